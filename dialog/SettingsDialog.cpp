// SettingsDialog construction, the modal run, and the dispatch of the dialog's messages
// to its handlers.
#include <windows.h>

#include "dialog/SettingsDialog.h"

// A Win32 dialog procedure carries no object of its own, so one static pointer links it to the
// dialog object. The constructor sets the pointer, ShowModal blocks while Windows passes messages
// through the procedure to OnMessage, and the handlers called from there edit the object's
// settings. IDCANCEL undoes none of those edits, so the caller decides from ShowModal's result
// whether to fetch them with GetSettings.
SettingsDialog* SettingsDialog::instance = nullptr;

SettingsDialog::SettingsDialog(DeviceEnumerator& enumeratorToRead, const DisplaySettings& settingsToEdit)
    : window(NULL), enumerator(enumeratorToRead), settings(settingsToEdit) {
    // Has to be set before ShowModal, because messages arrive while the dialog is still being
    // created.
    instance = this;
}

int SettingsDialog::ShowModal(HWND parent) {
    return static_cast<int>(
        DialogBoxParamA(GetModuleHandleA(NULL), MAKEINTRESOURCEA(SETTINGSDLG_TEMPLATE), parent, SettingsDialogProc, 0));
}

void SettingsDialog::GetSettings(DisplaySettings* destination) const {
    if (destination != nullptr) *destination = settings;
}

INT_PTR CALLBACK SettingsDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (SettingsDialog::instance == nullptr) return FALSE;
    return SettingsDialog::instance->OnMessage(window, message, wParam, lParam);
}

INT_PTR SettingsDialog::OnMessage(HWND dialogWindow, UINT message, WPARAM wParam, LPARAM /*lParam*/) {
    if (message == WM_INITDIALOG) {
        // Fills just the adapter list; the lists below it follow once the modal loop delivers the
        // posted changes.
        OnInitDialog(dialogWindow);
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;

    const int id = LOWORD(wParam);
    // A change in the adapter list arrives as id 1002 in the low word and CBN_SELCHANGE in the
    // high word.
    const bool selectionChanged = HIWORD(wParam) == CBN_SELCHANGE;
    switch (id) {
    case IDOK:
    case IDCANCEL: EndDialog(dialogWindow, id); break;
    case SETTINGSDLG_WINDOWED:
    case SETTINGSDLG_FULLSCREEN: OnWindowModeChanged(); break;
    default:
        // Focus and drop-down notifications stop here; without this test they would refill the
        // dependent lists too.
        if (!selectionChanged) break;
        switch (id) {
        case SETTINGSDLG_ADAPTER: OnAdapterChanged(); break;
        case SETTINGSDLG_DEVICE: OnDeviceChanged(); break;
        case SETTINGSDLG_ADAPTER_FORMAT: OnAdapterFormatChanged(); break;
        case SETTINGSDLG_RESOLUTION: OnResolutionChanged(); break;
        case SETTINGSDLG_REFRESH_RATE: OnRefreshRateChanged(); break;
        case SETTINGSDLG_BACK_BUFFER_FORMAT: OnBackBufferFormatChanged(); break;
        case SETTINGSDLG_DEPTH_STENCIL_FORMAT: OnDepthStencilFormatChanged(); break;
        case SETTINGSDLG_MULTISAMPLE_TYPE: OnMultisampleTypeChanged(); break;
        case SETTINGSDLG_MULTISAMPLE_QUALITY: OnMultisampleQualityChanged(); break;
        case SETTINGSDLG_VERTEX_PROCESSING: OnVertexProcessingChanged(); break;
        case SETTINGSDLG_PRESENT_INTERVAL: OnPresentIntervalChanged(); break;
        default: break;
        }
        break;
    }
    return TRUE;
}
