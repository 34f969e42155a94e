// The device's lifecycle: CreateEnvironment builds the device and the application's device
// objects (falling back to a windowed reference device when a hardware device fails),
// ResetEnvironment resets it, DestroyEnvironment takes everything down.
#include <windows.h>

#include "shell/AppShell.h"
#include "shell/ShellErrors.h"
#include "shell/WindowPlacement.h"
#include "text/DeviceCursor.h"

namespace {

// Appends the vertex processing note for the behaviour flags to the device text.
void AppendVertexProcessingNote(char* text, bool hal, DWORD flags) {
    // The pure test comes first because a pure device also carries the hardware flag: on a HAL
    // device both flags together give " (pure hw vp)", where the plain hardware test would have
    // given " (hw vp)". The longest note is 23 characters, and the caller's buffer must have room
    // for it.
    if ((flags & D3DCREATE_HARDWARE_VERTEXPROCESSING) && (flags & D3DCREATE_PUREDEVICE))
        lstrcatA(text, hal ? " (pure hw vp)" : " (simulated pure hw vp)");
    else if (flags & D3DCREATE_HARDWARE_VERTEXPROCESSING)
        lstrcatA(text, hal ? " (hw vp)" : " (simulated hw vp)");
    else if (flags & D3DCREATE_MIXED_VERTEXPROCESSING)
        lstrcatA(text, hal ? " (mixed vp)" : " (simulated mixed vp)");
    else if (flags & D3DCREATE_SOFTWARE_VERTEXPROCESSING)
        lstrcatA(text, " (sw vp)");
}

// Reads the description of back buffer 0; leaves the record as it was when there is none.
void ReadBackBufferDesc(IDirect3DDevice9* device, D3DSURFACE_DESC& desc) {
    IDirect3DSurface9* backBuffer = nullptr;
    // GetBackBuffer adds a reference to the surface. Without the Release below, a later Reset
    // would fail and the device's own last Release would leave a non-zero count.
    if (SUCCEEDED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer)) && backBuffer != nullptr) {
        backBuffer->GetDesc(&desc);
        backBuffer->Release();
    }
}

// Shows the device cursor in fullscreen and confines or frees the system cursor, as the
// shell's options ask; shared by creation and reset.
void SetUpCursor(IDirect3DDevice9* device, HWND window, bool windowed, bool useDeviceCursor, bool confineCursor) {
    if (useDeviceCursor && !windowed) {
        HCURSOR cursor = reinterpret_cast<HCURSOR>(GetClassLongPtrA(window, GCLP_HCURSOR));
        DeviceCursorFromIcon(device, cursor, TRUE);
        device->ShowCursor(TRUE);
    }
    // With confineCursor false the clip rectangle is left alone. Otherwise windowed mode has to
    // lift it explicitly, since one set in fullscreen would outlast the switch.
    if (confineCursor) {
        if (windowed) {
            ClipCursor(nullptr);
        } else {
            RECT rcWindow;
            GetWindowRect(window, &rcWindow);
            ClipCursor(&rcWindow);
        }
    }
}

}  // namespace

// SetWindowPos takes a size, not a right and bottom edge, hence the subtractions: left 100 and
// right 520 give a width of 420. HWND_NOTOPMOST also takes the window out of the topmost group.
void PlaceWindowAt(HWND window, const RECT& rect) {
    SetWindowPos(window, HWND_NOTOPMOST, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                 SWP_SHOWWINDOW);
}

// Builds the device for the half in force, then runs OnDeviceCreated and OnDeviceReset. A hook
// that fails is answered at once by its releasing partner while its done flag stays false, so
// DestroyEnvironment does not call that partner a second time.
HRESULT AppShell::CreateEnvironment() {
    AdapterRecord* adapterRecord = settings.CurrentAdapter();
    DeviceRecord* deviceRecord = settings.CurrentDevice();
    if (adapterRecord == nullptr || deviceRecord == nullptr) return E_FAIL;  // the half in force was never chosen

    // Set before the two calls below, which shape the window and the present parameters for this
    // mode.
    windowed = settings.isWindowed;
    FitWindowToMode();
    FillPresentParameters();

    if (deviceRecord->caps.PrimitiveMiscCaps & D3DPMISCCAPS_NULLREFERENCE)
        ReportError(SHELLERR_NULL_REFERENCE_DEVICE, REPORT_WARN);

    const DWORD flags = BehaviorFlagsFor(settings.CurrentVertexProcessingType());

    HRESULT hr = runtime->CreateDevice(settings.CurrentAdapterOrdinal(), deviceRecord->deviceType, focusWindow,
                                       flags, &presentParams, &device);
    if (SUCCEEDED(hr)) {
        if (windowed) PlaceWindowAt(window, windowRect);

        device->GetDeviceCaps(&deviceCaps);
        behaviorFlags = flags;

        const bool hal = deviceRecord->deviceType == D3DDEVTYPE_HAL;
        if (deviceRecord->deviceType == D3DDEVTYPE_HAL)
            lstrcpyA(deviceText, "HAL");
        else if (deviceRecord->deviceType == D3DDEVTYPE_REF)
            lstrcpyA(deviceText, "REF");
        else if (deviceRecord->deviceType == D3DDEVTYPE_SW)
            lstrcpyA(deviceText, "SW");
        else
            deviceText[0] = '\0';
        AppendVertexProcessingNote(deviceText, hal, flags);
        if (hal) {
            char szDescription[512];
            CopyStringBounded(szDescription, adapterRecord->adapterIdentifier.Description, 512);
            lstrcatA(deviceText, ": ");
            // The number of characters that still fit before the terminator. "HAL (pure hw vp): "
            // takes 18 of the 90 bytes, which leaves 71; lstrcpynA counts the terminator in its
            // limit, hence left + 1.
            const int left = SHELL_STATS_TEXT_LENGTH - 1 - lstrlenA(deviceText);
            if (left > 0) lstrcpynA(deviceText + lstrlenA(deviceText), szDescription, left + 1);
        }

        ReadBackBufferDesc(device, backBufferDesc);
        SetUpCursor(device, window, windowed, useDeviceCursor, confineCursor);

        hr = OnDeviceCreated();
        if (FAILED(hr)) {
            OnDeviceDestroyed();
        } else {
            createHookDone = true;
            hr = OnDeviceReset();
            if (FAILED(hr)) {
                OnDeviceLost();
            } else {
                resetHookDone = true;
                return S_OK;
            }
        }
        // Reached when either hook failed. After a failed OnDeviceReset createHookDone is already
        // true, so OnDeviceDestroyed runs from here.
        DestroyEnvironment();
    }

    // Fall back to a windowed reference device, unless media are missing.
    if (hr != SHELLERR_MEDIA_NOT_FOUND && hr != HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) &&
        deviceRecord->deviceType == D3DDEVTYPE_HAL && PickWindowedSettings(false, true)) {
        windowed = true;
        FitWindowToMode();
        PlaceWindowAt(window, windowRect);
        ReportError(hr, REPORT_SWITCHED_TO_REF);
        // The retry goes one level deep: the half just picked uses a REF device, so the HAL test
        // above stops a second fallback.
        return CreateEnvironment();
    }
    return hr;
}

HRESULT AppShell::ResetEnvironment() {
    // Default-pool objects must be released first, because Reset fails while any exist. The flag
    // stays false if Reset fails, so a later DestroyEnvironment does not repeat OnDeviceLost.
    if (resetHookDone) {
        resetHookDone = false;
        OnDeviceLost();
    }

    HRESULT hr = device->Reset(&presentParams);
    if (FAILED(hr)) return hr;

    ReadBackBufferDesc(device, backBufferDesc);
    SetUpCursor(device, window, windowed, useDeviceCursor, confineCursor);

    hr = OnDeviceReset();
    if (FAILED(hr)) {
        OnDeviceLost();
        return hr;
    }
    resetHookDone = true;

    // While time stands still RenderFrame skips AdvanceFrame; advanceOnce makes it run once for
    // the newly reset device.
    if (!timeAdvancing) {
        advanceOnce = true;
        FrameTimer(TimerCommand::Start);
        FrameTimer(TimerCommand::Stop);
    }
    return S_OK;
}

void AppShell::DestroyEnvironment() {
    if (device == nullptr) return;
    // Teardown reverses creation: default-pool objects go first, then managed ones, then the
    // device. Each flag limits its hook to one call per successful set-up.
    if (resetHookDone) {
        resetHookDone = false;
        OnDeviceLost();
    }
    if (createHookDone) {
        createHookDone = false;
        OnDeviceDestroyed();
    }
    // The member is cleared before the release, so code that runs while the report's message box
    // is open finds no device instead of a released one.
    IDirect3DDevice9* released = device;
    device = nullptr;
    if (released->Release() > 0) ReportError(SHELLERR_NONZERO_REFCOUNT, REPORT_FATAL);
}
