// A small test dialog in the test's own resource table (and broken ones), a dialog
// procedure that records what it is told, and helpers to run a dialog on scripted input.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "WindowFixture.h"
#include "user32/Resources.h"
#include "user32/Testing.h"

namespace dialogtest {

constexpr int TEST_DIALOG = 500;
constexpr int NO_CONTROL_TABLE = 501;
constexpr int UNKNOWN_CLASS = 502;
constexpr int NO_CLASS_NAME = 503;
constexpr int MISSING = 599;

constexpr int ID_ADAPTER = 101;
constexpr int ID_MODE = 102;
constexpr int ID_WINDOWED = 201;
constexpr int ID_FULLSCREEN = 202;
constexpr int ID_VSYNC = 301;

constexpr uint32_t CHILD = WS_CHILD | WS_VISIBLE;
constexpr uint32_t LIST = CHILD | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;

// Template order is the tab order: the group box, a label and list twice, a radio group
// (no tab stops: the checked one becomes one), a check box, OK (default) and Cancel.
inline const user32::res::DialogControlData TEST_CONTROLS[] = {
    {"BUTTON", "Choices", -1, CHILD | BS_GROUPBOX, 0, 4, 4, 180, 90},
    {"STATIC", "&Adapter:", -1, CHILD | WS_GROUP, 0, 10, 16, 50, 8},
    {"COMBOBOX", "", ID_ADAPTER, LIST, 0, 70, 14, 100, 60},
    {"STATIC", "&Mode:", -1, CHILD | WS_GROUP, 0, 10, 34, 50, 8},
    {"COMBOBOX", "", ID_MODE, LIST, 0, 70, 32, 100, 200},
    {"BUTTON", "&Windowed", ID_WINDOWED, CHILD | BS_AUTORADIOBUTTON | WS_GROUP, 0, 10, 50, 60, 12},
    {"BUTTON", "&Fullscreen", ID_FULLSCREEN, CHILD | BS_AUTORADIOBUTTON, 0, 10, 64, 60, 12},
    {"BUTTON", "&Vsync", ID_VSYNC, CHILD | BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, 0, 90, 50, 60, 12},
    {"BUTTON", "OK", IDOK, CHILD | BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 0, 40, 100, 50, 14},
    {"BUTTON", "Cancel", IDCANCEL, CHILD | BS_PUSHBUTTON | WS_TABSTOP, 0, 100, 100, 50, 14},
};
inline const user32::res::DialogControlData UNKNOWN_CLASS_CONTROLS[] = {
    {"BUTTON", "OK", IDOK, CHILD | BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 4, 4, 50, 14},
    {"NoSuchClass", "", 7, CHILD, 0, 4, 20, 50, 14},
};
inline const user32::res::DialogControlData NO_CLASS_CONTROLS[] = {
    {nullptr, "", 7, CHILD, 0, 4, 20, 50, 14},
};

constexpr uint32_t DIALOG_STYLE = DS_MODALFRAME | DS_CENTER | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU;

inline const user32::res::DialogData DIALOGS[] = {
    {{TEST_DIALOG, nullptr}, DIALOG_STYLE, 0, 0, 0, 190, 120, "Test Settings", "MS Shell Dlg", 8, TEST_CONTROLS,
     sizeof TEST_CONTROLS / sizeof TEST_CONTROLS[0]},
    {{NO_CONTROL_TABLE, nullptr}, DIALOG_STYLE, 0, 0, 0, 100, 50, "Broken", "MS Shell Dlg", 8, nullptr, 2},
    {{UNKNOWN_CLASS, nullptr}, DIALOG_STYLE, 0, 0, 0, 100, 50, "Broken", "MS Shell Dlg", 8, UNKNOWN_CLASS_CONTROLS, 2},
    {{NO_CLASS_NAME, nullptr}, DIALOG_STYLE, 0, 0, 0, 100, 50, "Broken", "MS Shell Dlg", 8, NO_CLASS_CONTROLS, 1},
};

inline void RegisterTestDialogs() {
    static const user32::res::Module module = {nullptr, 0, nullptr, 0, nullptr, 0, DIALOGS, 4};
    static bool registered = false;
    if (!registered) user32::res::RegisterModule(&module);
    registered = true;
}

}  // namespace dialogtest

// A dialog test: an owner window, the test templates, and a dialog procedure that records
// the WM_COMMAND notifications it gets, ends the dialog on IDOK and IDCANCEL and runs the
// test's own handler first.
class DialogTest : public WindowTest {
protected:
    struct Command {
        int id;
        int code;
    };

    void SetUp() override {
        WindowTest::SetUp();
        dialogtest::RegisterTestDialogs();
        owner = Create();
        dialogCurrent = this;
    }
    void TearDown() override {
        dialogCurrent = nullptr;
        WindowTest::TearDown();
    }

    INT_PTR Run(int templateId, HWND ownerWindow) {
        return DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(templateId), ownerWindow, DialogProc, 77);
    }
    INT_PTR Run(int templateId = dialogtest::TEST_DIALOG) { return Run(templateId, owner); }

    // The commands with a given notification code, in order.
    std::vector<int> CommandsWith(int code) const {
        std::vector<int> out;
        for (const Command& c : commands)
            if (c.code == code) out.push_back(c.id);
        return out;
    }

    static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
        DialogTest* t = dialogCurrent;
        if (!t) return FALSE;
        if (t->dialogHandler) {
            INT_PTR r = 0;
            if (t->dialogHandler(dialog, message, wParam, lParam, r)) return r;
        }
        switch (message) {
            case WM_INITDIALOG:
                t->initParam = lParam;
                return TRUE;
            case WM_COMMAND:
                t->commands.push_back({LOWORD(wParam), HIWORD(wParam)});
                if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(dialog, LOWORD(wParam));
                return TRUE;
            default: return FALSE;
        }
    }

    static inline DialogTest* dialogCurrent = nullptr;
    HWND owner = nullptr;
    LPARAM initParam = 0;
    std::vector<Command> commands;
    // Returns true when it handled the message (with the dialog-procedure result in r).
    std::function<bool(HWND, UINT, WPARAM, LPARAM, INT_PTR&)> dialogHandler;
};
