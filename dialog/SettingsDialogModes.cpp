// The upper half of the settings cascade: adapter, device type, windowed or fullscreen
// use, and (fullscreen) the adapter format, resolution and refresh rate.
#include <windows.h>

#include "dialog/SettingsDialog.h"
#include "dialog/SettingsDialogTexts.h"
#include "foundation/Names.h"
#include "foundation/StringCopy.h"

namespace {

// Turns the enumerated adapters, devices and modes into lists, working downwards from the adapter.
// A handler reads the selections above it, stores them in the windowed or fullscreen half of the
// settings, and refills the list below, whose posted selection change starts the next handler. In
// windowed use the format, resolution and refresh rate lists hold one fixed entry each. Adapter
// and device entries keep record pointers as item data, so the enumerator's records must stay
// alive and in place while the dialog is open.
const int ADAPTER_DESCRIPTION_CAPACITY = 512;

// The cast is unchecked, so the array must hold D3DDISPLAYMODE elements, as an adapter's
// displayModes does.
const D3DDISPLAYMODE* ModeAt(const GrowArray* modes, UINT index) {
    return static_cast<const D3DDISPLAYMODE*>(modes->GetAt(index));
}

// Disabling blocks the user alone; code can still fill and select in a disabled list.
void EnableControl(HWND dialog, int id, bool enable) { EnableWindow(GetDlgItem(dialog, id), enable ? TRUE : FALSE); }

}  // namespace

void SettingsDialog::OnInitDialog(HWND dialogWindow) {
    // Stored before anything else, because the list operations find their controls through this
    // handle.
    window = dialogWindow;

    ListReset(SETTINGSDLG_ADAPTER);
    const UINT currentOrdinal = settings.CurrentAdapterOrdinal();
    const GrowArray* adapters = enumerator.adapterRecords;
    // With no adapter array the list stays empty, nothing is posted and the cascade does not
    // start.
    for (UINT i = 0; adapters != nullptr && i < adapters->Count(); i++) {
        AdapterRecord* adapter = AdapterAt(adapters, i);
        // The Description field may fill all its characters without a terminator.
        char strDescription[ADAPTER_DESCRIPTION_CAPACITY];
        CopyStringBounded(strDescription, adapter->adapterIdentifier.Description, ADAPTER_DESCRIPTION_CAPACITY);
        // The current adapter is recognised by its ordinal, and selecting it posts the change that
        // leads to OnAdapterChanged.
        ListAppendRestoring(SETTINGSDLG_ADAPTER, reinterpret_cast<LPARAM>(adapter), strDescription,
                            adapter->adapterOrdinal == currentOrdinal);
    }
    ListSelectFirstIfNone(SETTINGSDLG_ADAPTER);
}

void SettingsDialog::OnAdapterChanged() {
    AdapterRecord* adapter = reinterpret_cast<AdapterRecord*>(ListSelectedValue(SETTINGSDLG_ADAPTER));
    // An empty selection reads as 0, which becomes a null pointer here.
    if (adapter == nullptr) return;
    (settings.isWindowed ? settings.windowedAdapter : settings.fullscreenAdapter) = adapter;

    ListReset(SETTINGSDLG_DEVICE);
    // The device is matched by type and not by record, since the new adapter has its own device
    // records. If a HAL device was in use on the old adapter, the HAL entry of the new one is
    // selected.
    const D3DDEVTYPE currentType = settings.CurrentDeviceType();
    for (UINT i = 0; i < adapter->deviceRecords->Count(); i++) {
        DeviceRecord* device = DeviceAt(adapter->deviceRecords, i);
        ListAppendRestoring(SETTINGSDLG_DEVICE, reinterpret_cast<LPARAM>(device), DeviceTypeName(device->deviceType),
                            device->deviceType == currentType);
    }
    ListSelectFirstIfNone(SETTINGSDLG_DEVICE);
}

void SettingsDialog::OnDeviceChanged() {
    DeviceRecord* device = reinterpret_cast<DeviceRecord*>(ListSelectedValue(SETTINGSDLG_DEVICE));
    if (device == nullptr) return;

    bool windowedAvailable = false;
    bool fullscreenAvailable = false;
    // One combination of a kind is enough to make that mode available, so the whole list is
    // scanned for both.
    for (UINT i = 0; i < device->combinations->Count(); i++) {
        if (CombinationAt(device->combinations, i)->isWindowed) windowedAvailable = true;
        else fullscreenAvailable = true;
    }

    // Windowed when that is wanted and possible, and also when fullscreen is impossible, so
    // a disabled button is never the one turned on. The device goes into the half it will
    // be used in; the other half keeps a device that can run it.
    const bool useWindowed = windowedAvailable && (settings.isWindowed || !fullscreenAvailable);
    // With fullscreen wanted but only windowed combinations present, the test gives true && (false
    // || true), so the dialog switches to windowed. With both kinds present, the mode already set
    // is kept.
    settings.isWindowed = useWindowed;
    (useWindowed ? settings.windowedDevice : settings.fullscreenDevice) = device;

    EnableControl(window, SETTINGSDLG_WINDOWED, windowedAvailable);
    EnableControl(window, SETTINGSDLG_FULLSCREEN, fullscreenAvailable);
    // Has to come before OnWindowModeChanged, which takes the mode from the button state.
    CheckRadioButton(window, SETTINGSDLG_WINDOWED, SETTINGSDLG_FULLSCREEN,
                     useWindowed ? SETTINGSDLG_WINDOWED : SETTINGSDLG_FULLSCREEN);
    // Called directly because CheckRadioButton sets the buttons without sending a click
    // notification.
    OnWindowModeChanged();
}

// Runs for a click on either radio button and at the end of OnDeviceChanged. The selected adapter
// and device are written into the half being switched to, so a change of mode carries both over.
void SettingsDialog::OnWindowModeChanged() {
    AdapterRecord* adapter = reinterpret_cast<AdapterRecord*>(ListSelectedValue(SETTINGSDLG_ADAPTER));
    DeviceRecord* device = reinterpret_cast<DeviceRecord*>(ListSelectedValue(SETTINGSDLG_DEVICE));
    if (adapter == nullptr || device == nullptr) return;

    if (IsDlgButtonChecked(window, SETTINGSDLG_WINDOWED) == BST_CHECKED) {
        settings.isWindowed = true;
        settings.windowedAdapter = adapter;
        settings.windowedDevice = device;

        // The desktop mode the window runs in, shown but not editable.
        const D3DDISPLAYMODE& mode = settings.windowedDisplayMode;
        ListReset(SETTINGSDLG_ADAPTER_FORMAT);
        ListAppend(SETTINGSDLG_ADAPTER_FORMAT, static_cast<LPARAM>(mode.Format), FormatName(mode.Format, true));
        // The posted change is needed even for a fixed entry: OnAdapterFormatChanged then skips
        // the resolutions and refills the back-buffer formats.
        ListSelectAt(SETTINGSDLG_ADAPTER_FORMAT, 0);
        EnableControl(window, SETTINGSDLG_ADAPTER_FORMAT, false);

        char strResolution[SETTINGSDLG_SHORT_TEXT_CAPACITY];
        FormatResolution(strResolution, mode.Width, mode.Height);
        ListReset(SETTINGSDLG_RESOLUTION);
        ListAppend(SETTINGSDLG_RESOLUTION, static_cast<LPARAM>(PackResolution(mode.Width, mode.Height)), strResolution);
        // This change and the refresh rate's are posted as well, but their handlers return at once
        // in windowed use.
        ListSelectAt(SETTINGSDLG_RESOLUTION, 0);
        EnableControl(window, SETTINGSDLG_RESOLUTION, false);

        char strRefreshRate[SETTINGSDLG_SHORT_TEXT_CAPACITY];
        FormatRefreshRate(strRefreshRate, mode.RefreshRate);
        ListReset(SETTINGSDLG_REFRESH_RATE);
        ListAppend(SETTINGSDLG_REFRESH_RATE, static_cast<LPARAM>(mode.RefreshRate), strRefreshRate);
        ListSelectAt(SETTINGSDLG_REFRESH_RATE, 0);
        EnableControl(window, SETTINGSDLG_REFRESH_RATE, false);
        return;
    }

    settings.isWindowed = false;
    settings.fullscreenAdapter = adapter;
    settings.fullscreenDevice = device;

    ListReset(SETTINGSDLG_ADAPTER_FORMAT);
    const D3DFORMAT currentFormat = settings.fullscreenDisplayMode.Format;
    for (UINT i = 0; i < device->combinations->Count(); i++) {
        const D3DFORMAT format = CombinationAt(device->combinations, i)->adapterFormat;
        // Combinations that differ only in back-buffer format or window mode share an adapter
        // format, so two such combinations give one entry here.
        ListAppendUniqueRestoring(SETTINGSDLG_ADAPTER_FORMAT, static_cast<LPARAM>(format), FormatName(format, true),
                                  format == currentFormat);
    }
    ListSelectFirstIfNone(SETTINGSDLG_ADAPTER_FORMAT);
    // Undoes the disabling done by the windowed branch, which may have run earlier.
    EnableControl(window, SETTINGSDLG_ADAPTER_FORMAT, true);
    EnableControl(window, SETTINGSDLG_RESOLUTION, true);
    EnableControl(window, SETTINGSDLG_REFRESH_RATE, true);
}

void SettingsDialog::OnAdapterFormatChanged() {
    // The resolution list is rebuilt for fullscreen use alone; the back-buffer part further down
    // runs in both modes.
    if (IsDlgButtonChecked(window, SETTINGSDLG_WINDOWED) != BST_CHECKED) {
        AdapterRecord* adapter = reinterpret_cast<AdapterRecord*>(ListSelectedValue(SETTINGSDLG_ADAPTER));
        if (adapter == nullptr) return;
        const D3DFORMAT format = static_cast<D3DFORMAT>(ListSelectedValue(SETTINGSDLG_ADAPTER_FORMAT));
        D3DDISPLAYMODE& target = settings.fullscreenDisplayMode;
        target.Format = format;

        // One entry per size although the adapter lists several refresh rates per size.
        ListReset(SETTINGSDLG_RESOLUTION);
        for (UINT i = 0; i < adapter->displayModes->Count(); i++) {
            const D3DDISPLAYMODE* mode = ModeAt(adapter->displayModes, i);
            // A mode belongs to one format, so sizes offered only in other formats are left out.
            if (mode->Format != format) continue;
            char strResolution[SETTINGSDLG_SHORT_TEXT_CAPACITY];
            FormatResolution(strResolution, mode->Width, mode->Height);
            ListAppendUniqueRestoring(SETTINGSDLG_RESOLUTION,
                                      static_cast<LPARAM>(PackResolution(mode->Width, mode->Height)), strResolution,
                                      mode->Width == target.Width && mode->Height == target.Height);
        }
        // If the old size does not exist in the new format, the first size is taken and
        // OnResolutionChanged stores it.
        ListSelectFirstIfNone(SETTINGSDLG_RESOLUTION);
    }

    DeviceRecord* device = reinterpret_cast<DeviceRecord*>(ListSelectedValue(SETTINGSDLG_DEVICE));
    if (device == nullptr) return;

    ListReset(SETTINGSDLG_BACK_BUFFER_FORMAT);
    const D3DFORMAT adapterFormat = settings.CurrentDisplayMode().Format;
    const D3DFORMAT currentBackBuffer = settings.CurrentBackBufferFormat();
    for (UINT i = 0; i < device->combinations->Count(); i++) {
        const DeviceCombination* combination = CombinationAt(device->combinations, i);
        // Both the window mode and the adapter format must match, the same conditions
        // OnBackBufferFormatChanged uses to find the combination again.
        if (combination->isWindowed != settings.isWindowed || combination->adapterFormat != adapterFormat) continue;
        const D3DFORMAT format = combination->backBufferFormat;
        ListAppendUniqueRestoring(SETTINGSDLG_BACK_BUFFER_FORMAT, static_cast<LPARAM>(format), FormatName(format, true),
                                  format == currentBackBuffer);
    }
    // In fullscreen use the resolution change was queued earlier, so OnResolutionChanged runs
    // before OnBackBufferFormatChanged.
    ListSelectFirstIfNone(SETTINGSDLG_BACK_BUFFER_FORMAT);
}

void SettingsDialog::OnResolutionChanged() {
    // The windowed entry shows the desktop size, which must not overwrite the fullscreen one.
    if (settings.isWindowed) return;
    AdapterRecord* adapter = reinterpret_cast<AdapterRecord*>(ListSelectedValue(SETTINGSDLG_ADAPTER));
    if (adapter == nullptr) return;

    const DWORD packed = static_cast<DWORD>(ListSelectedValue(SETTINGSDLG_RESOLUTION));
    D3DDISPLAYMODE& target = settings.fullscreenDisplayMode;
    // The width sits in the low 16 bits and the height in the high 16 bits: 0x04380780 splits into
    // 0x0780 = 1920 and 0x0438 = 1080. Neither side can exceed 65535.
    target.Width = LOWORD(packed);
    target.Height = HIWORD(packed);
    const D3DFORMAT format = static_cast<D3DFORMAT>(ListSelectedValue(SETTINGSDLG_ADAPTER_FORMAT));

    ListReset(SETTINGSDLG_REFRESH_RATE);
    for (UINT i = 0; i < adapter->displayModes->Count(); i++) {
        const D3DDISPLAYMODE* mode = ModeAt(adapter->displayModes, i);
        // The size was stored just above, so this compares with the newly chosen size and not the
        // previous one.
        if (mode->Format != format || mode->Width != target.Width || mode->Height != target.Height) continue;
        char strRefreshRate[SETTINGSDLG_SHORT_TEXT_CAPACITY];
        FormatRefreshRate(strRefreshRate, mode->RefreshRate);
        ListAppendUniqueRestoring(SETTINGSDLG_REFRESH_RATE, static_cast<LPARAM>(mode->RefreshRate), strRefreshRate,
                                  mode->RefreshRate == target.RefreshRate);
    }
    // If 75 Hz was set and the new size offers 60 and 85, nothing was restored, so the first entry
    // is selected and OnRefreshRateChanged stores its rate.
    ListSelectFirstIfNone(SETTINGSDLG_REFRESH_RATE);
}

void SettingsDialog::OnRefreshRateChanged() {
    if (settings.isWindowed) return;
    // This branch of the cascade ends here: no list depends on the refresh rate, so nothing more
    // is posted.
    settings.fullscreenDisplayMode.RefreshRate = static_cast<UINT>(ListSelectedValue(SETTINGSDLG_REFRESH_RATE));
}
