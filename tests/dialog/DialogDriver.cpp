// The settings-dialog driver: a recording dialog procedure in front of SettingsDialogProc
// and the scripted steps run from a message posted at initialisation.
#include "dialog/DialogDriver.h"

#include <ostream>
#include <string>

namespace dialog_test {

namespace {

const UINT WM_RUN_SCRIPT = WM_APP + 1;
// The dialog procedure is a static callback with no instance of its own, so it finds its driver
// here. Only one driver can run at a time.
DialogDriver* running = nullptr;

}  // namespace

std::ostream& operator<<(std::ostream& out, const Command& command) { return out << command.id << "/" << command.code; }

INT_PTR CALLBACK DialogDriver::RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DialogDriver* driver = running;
    if (message == WM_INITDIALOG) {
        driver->window = window;
        const INT_PTR result = SettingsDialogProc(window, message, wParam, lParam);
        // Posted after the real procedure has initialised, so it queues behind the commands that
        // initialisation posted.
        PostMessageA(window, WM_RUN_SCRIPT, 0, 0);
        return result;
    }
    if (message == WM_RUN_SCRIPT) {
        // The script runs inside this message's handler, where the modal loop is not pumping, so
        // follow-up commands move on only through Settle.
        driver->Settle();
        if (driver->script_) driver->script_(*driver);
        // Sent rather than posted, and through this same procedure, so the fallback Cancel is
        // recorded too and the modal run can end.
        if (!driver->ended_) SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return TRUE;
    }
    if (message == WM_COMMAND) {
        // Recorded before it is handled, so commands sent during the handling come after the one
        // that caused them.
        driver->commands.push_back({LOWORD(wParam), HIWORD(wParam)});
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) driver->ended_ = true;
    }
    return SettingsDialogProc(window, message, wParam, lParam);
}

int DialogDriver::Run(SettingsDialog& /*dialog*/, HWND owner, Script script) {
    script_ = std::move(script);
    ended_ = false;
    commands.clear();
    failures.clear();
    // Must be set before the call below, since WM_INITDIALOG arrives while the dialog is still
    // being created.
    running = this;
    const INT_PTR result =
        DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(SETTINGSDLG_TEMPLATE), owner, RecordingProc, 0);
    running = nullptr;
    return static_cast<int>(result);
}

ListState DialogDriver::List(int id) const {
    ListState state;
    const LRESULT count = SendDlgItemMessageA(window, id, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; i++) {
        const LRESULT length = SendDlgItemMessageA(window, id, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
        // The reported length leaves out the terminator, so one more byte is reserved and then
        // trimmed: "abc" needs 4 bytes and ends at 3. An error result, which is negative, counts
        // as length 0.
        std::string text(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
        SendDlgItemMessageA(window, id, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&text[0]));
        text.resize(static_cast<size_t>(length > 0 ? length : 0));
        state.texts.push_back(text);
        state.data.push_back(SendDlgItemMessageA(window, id, CB_GETITEMDATA, static_cast<WPARAM>(i), 0));
    }
    state.selected = static_cast<int>(SendDlgItemMessageA(window, id, CB_GETCURSEL, 0, 0));
    state.enabled = Enabled(id);
    return state;
}

bool DialogDriver::Checked(int id) const { return IsDlgButtonChecked(window, id) == BST_CHECKED; }

bool DialogDriver::Enabled(int id) const { return IsWindowEnabled(GetDlgItem(window, id)) != FALSE; }

void DialogDriver::Choose(int id, int index) {
    if (SendDlgItemMessageA(window, id, CB_SETCURSEL, static_cast<WPARAM>(index), 0) == CB_ERR) {
        failures.push_back("list " + std::to_string(id) + " has no item " + std::to_string(index));
        return;
    }
    // CB_SETCURSEL does not notify the parent, so the CBN_SELCHANGE a user's choice would cause is
    // sent by hand.
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(window, id)));
    Settle();
}

void DialogDriver::Choose(int id, const std::string& text) {
    const ListState list = List(id);
    // The match is exact, and the first of several equal texts wins.
    for (size_t i = 0; i < list.texts.size(); i++)
        if (list.texts[i] == text) return Choose(id, static_cast<int>(i));
    failures.push_back("list " + std::to_string(id) + " has no item \"" + text + "\"");
}

void DialogDriver::Click(int id) {
    SendDlgItemMessageA(window, id, BM_CLICK, 0, 0);
    Settle();
}

void DialogDriver::Settle() {
    // The queue is peeked again after each dispatch, so commands posted by a handler are handled
    // as well. The filter leaves other posted messages, such as paints and timers, to the modal
    // loop.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, WM_COMMAND, WM_COMMAND, PM_REMOVE)) DispatchMessageA(&msg);
}

}  // namespace dialog_test
