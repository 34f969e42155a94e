// SettingsDialog: the modal "Direct3D Settings" dialog, which edits a private copy of the
// display settings strictly from what the enumeration tree offers.
//
// Every list change posts a selection-change notification to the dialog itself, so a
// refill of one list runs the handlers of the lists that depend on it as a chain of queued
// notifications, first posted, first handled.
#pragma once

#include <windows.h>

#include <map>
#include <set>
#include <string>

#include "enumeration/DeviceEnumerator.h"
#include "settings/DisplaySettings.h"

// Dialog template 144 and its controls.
enum SettingsDialogControl {
    SETTINGSDLG_TEMPLATE = 144,
    SETTINGSDLG_DEVICE = 1000,
    SETTINGSDLG_ADAPTER = 1002,
    SETTINGSDLG_ADAPTER_FORMAT = 1003,
    SETTINGSDLG_RESOLUTION = 1004,
    SETTINGSDLG_MULTISAMPLE_TYPE = 1005,
    SETTINGSDLG_REFRESH_RATE = 1006,
    SETTINGSDLG_BACK_BUFFER_FORMAT = 1007,
    SETTINGSDLG_DEPTH_STENCIL_FORMAT = 1008,
    SETTINGSDLG_VERTEX_PROCESSING = 1009,
    SETTINGSDLG_PRESENT_INTERVAL = 1010,
    SETTINGSDLG_MULTISAMPLE_QUALITY = 1011,
    SETTINGSDLG_WINDOWED = 1016,
    SETTINGSDLG_FULLSCREEN = 1018,
};

class SettingsDialog {
public:
    // Makes this object the one SettingsDialogProc reaches and copies the settings.
    SettingsDialog(DeviceEnumerator& enumerator, const DisplaySettings& settings);
    SettingsDialog(const SettingsDialog&) = delete;
    SettingsDialog& operator=(const SettingsDialog&) = delete;

    // Runs template 144 modally, owned by `parent`: IDOK, IDCANCEL (Cancel, Esc, the close
    // box), or -1 when the dialog cannot be created.
    int ShowModal(HWND parent);
    // Copies the whole working record out.
    void GetSettings(DisplaySettings* destination) const;

    INT_PTR OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    // The most recently constructed dialog; never cleared.
    static SettingsDialog* instance;

    HWND window;                   // the dialog window, set at WM_INITDIALOG
    DeviceEnumerator& enumerator;  // read only: adapterRecords and wantsDepthBuffer
    DisplaySettings settings;      // the working copy

private:
    void OnInitDialog(HWND dialogWindow);
    void OnAdapterChanged();
    void OnDeviceChanged();
    void OnWindowModeChanged();
    void OnAdapterFormatChanged();
    void OnResolutionChanged();
    void OnRefreshRateChanged();
    void OnBackBufferFormatChanged();
    void OnDepthStencilFormatChanged();
    void OnMultisampleTypeChanged();
    void OnMultisampleQualityChanged();
    void OnVertexProcessingChanged();
    void OnPresentIntervalChanged();

    // Operations on one combo box of the dialog.
    void ListAppend(int id, LPARAM data, const char* text);
    void ListSelectValue(int id, LPARAM data);  // first item with that data, and notify
    void ListSelectAt(int id, int index);       // and notify
    LPARAM ListSelectedValue(int id) const;     // 0 when nothing is selected
    bool ListHasSelection(int id) const;
    UINT ListSize(int id) const;
    void ListReset(int id);
    // Case-sensitive; items of 200 or more characters never match.
    bool ListHasText(int id, const char* text) const;

    // A refill clears the list, appends its entries with these two (selecting, and so
    // notifying, the entry that restores the current setting), and ends with
    // ListSelectFirstIfNone.
    void ListAppendRestoring(int id, LPARAM data, const char* text, bool restore);
    // Skips an entry whose text the list already holds.
    void ListAppendUniqueRestoring(int id, LPARAM data, const char* text, bool restore);
    void ListSelectFirstIfNone(int id);
    // A refill from a list of 4-byte values, each shown by its name.
    void FillNamedValues(int id, const GrowArray* values, const char* (*name)(UINT), DWORD current);
    void NotifySelectionChange(int id);

    // The texts under 200 characters that each list holds, kept as items are added and the
    // list is reset, so that a refill unique by text does not read back every item for
    // every candidate (an adapter with thousands of modes would stall the dialog).
    std::map<int, std::set<std::string>> listTexts;
};

// The dialog procedure: forwards every message to SettingsDialog::instance.
INT_PTR CALLBACK SettingsDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
