// The dialog manager's record of a dialog window, shared by its files (creation and the
// modal loop, the dialog items, keyboard navigation).
#pragma once

#include <windows.h>

#include <vector>

#include "Controls.h"

namespace user32 {

struct DialogState : WindowExtension {
    HFONT font = nullptr;  // shared by the dialogs of its face and size; not deleted with one
    SIZE baseUnits{8, 16};
    bool modal = false;
    bool ended = false;
    INT_PTR result = 0;
    int defaultId = 0;         // DM_SETDEFID; 0: IDOK is pressed by Enter
    HWND savedFocus = nullptr;  // the control that had the focus when the dialog lost it
};

// The modal dialogs now running, innermost last.
const std::vector<HWND>& RunningModalDialogs();

// Moves the keyboard focus to a control of a dialog, as the dialog manager does.
void FocusDialogControl(HWND dialog, HWND control);

// True when window is dialog or one of its descendants.
bool IsInDialog(HWND dialog, HWND window);

// The controls of a dialog in template (z) order.
std::vector<HWND> DialogControls(HWND dialog);

}  // namespace user32
