// The dialog-item calls: finding a control by id, sending it messages, its text, and the
// check state of buttons (CheckRadioButton, CheckDlgButton, IsDlgButtonChecked).
#include "Dialog.h"

using namespace user32;

extern "C" {

HWND WINAPI GetDlgItem(HWND dialog, int id) {
    Window* w = FindWindowRecord(dialog);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // Widening through the signed type turns -1 into a value with all bits set, the same
    // conversion CreateFromTemplate applies to the item ids it passes on.
    const UINT_PTR wanted = static_cast<UINT_PTR>(static_cast<INT_PTR>(id));
    // Only direct children are searched, and with duplicate ids the first one in the list wins.
    for (HWND h : w->children)
        if (Window* c = FindWindowRecord(h); c && c->id == wanted) return h;
    return nullptr;
}

int WINAPI GetDlgCtrlID(HWND control) {
    Window* w = FindWindowRecord(control);
    // A window without a parent has no control id, so it yields 0, as an unknown handle does.
    return w && w->parent ? static_cast<int>(static_cast<INT_PTR>(w->id)) : 0;
}

LRESULT WINAPI SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND control = GetDlgItem(dialog, id);
    return control ? SendMessageA(control, message, wParam, lParam) : 0;
}

BOOL WINAPI SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
    HWND control = GetDlgItem(dialog, id);
    return control ? SetWindowTextA(control, text) : FALSE;
}

UINT WINAPI GetDlgItemTextA(HWND dialog, int id, LPSTR text, int maxCount) {
    HWND control = GetDlgItem(dialog, id);
    if (!control) {
        // The buffer is emptied when the control is missing, so a caller that ignores the return
        // value still reads a valid string.
        if (text && maxCount > 0) text[0] = '\0';
        return 0;
    }
    return static_cast<UINT>(GetWindowTextA(control, text, maxCount));
}

BOOL WINAPI CheckDlgButton(HWND dialog, int id, UINT check) {
    HWND control = GetDlgItem(dialog, id);
    if (!control) return FALSE;
    SendMessageA(control, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT WINAPI IsDlgButtonChecked(HWND dialog, int id) {
    HWND control = GetDlgItem(dialog, id);
    return control ? static_cast<UINT>(SendMessageA(control, BM_GETCHECK, 0, 0)) : 0;
}

BOOL WINAPI CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId) {
    if (!FindWindowRecord(dialog) || firstId > lastId) return FALSE;
    // Every button with an id in the range, whatever its place in the template.
    for (HWND h : DialogControls(dialog)) {
        int id = GetDlgCtrlID(h);
        // Both ends of the range count. With 10 to 12 and checkId 11, buttons 10 and 12 are
        // cleared and 11 is checked; a checkId outside the range clears them all. The loop runs
        // over a copy of the child list, so handlers may change the real one.
        if (id >= firstId && id <= lastId)
            SendMessageA(h, BM_SETCHECK, id == checkId ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    return TRUE;
}

}  // extern "C"
