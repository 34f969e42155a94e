// What user32's dialog manager and its standard controls (button, static, combo box and its
// drop-down list) share: class names, registration, per-window state and notifications.
#pragma once

#include <windows.h>

#include <string>

#include "WindowSystem.h"

namespace user32 {

constexpr char DIALOG_CLASS[] = "#32770";
constexpr char BUTTON_CLASS[] = "Button";
constexpr char STATIC_CLASS[] = "Static";
constexpr char COMBOBOX_CLASS[] = "ComboBox";
constexpr char COMBOLIST_CLASS[] = "ComboLBox";

// Registers the dialog class and the standard control classes that are missing (a test's
// reset forgets every class, so this runs before each use).
void EnsureStandardClasses();
void RegisterDialogClass();
void RegisterButtonClass();
void RegisterStaticClass();
void RegisterComboClasses();

// Registers one of user32's own classes.
void RegisterSystemClass(const char* name, WNDPROC proc, HBRUSH background, int wndExtra = 0);

// The state a window of one of user32's classes keeps in its record, or null.
template <typename T>
T* ExtensionOf(HWND window) {
    Window* w = FindWindowRecord(window);
    return w ? dynamic_cast<T*>(w->extension.get()) : nullptr;
}

// Sends WM_COMMAND with the control's id and a notification code to its parent.
void NotifyParent(HWND control, WORD code);

// The font a control draws with: the one WM_SETFONT gave it (null: the UI font).
HFONT ControlFont(HWND control);

// Focus moved to a control inside a dialog: the push buttons are drawn again, since which
// one shows the default frame follows the focus.
void NoteDialogFocus(HWND control);
// True when a push button is the one Enter would press: the focused push button, or the
// dialog's default button while the focus is on no push button.
bool ShowsDefaultFrame(HWND button);

// The dialog that a control belongs to (its nearest ancestor of the dialog class), or null.
HWND DialogOf(HWND control);

// Drawing colours of a control, as its parent answers WM_CTLCOLORSTATIC/BTN/LISTBOX.
struct ControlColors {
    HBRUSH background;
    COLORREF text;
};
ControlColors ColorsFromParent(HWND control, HDC dc, UINT ctlColorMessage);

// Begins a control's WM_PAINT: its DC, with the client rectangle in client. Null when there is
// no DC to draw on, the paint already ended; otherwise the caller ends it with EndPaint.
HDC BeginControlPaint(HWND control, PAINTSTRUCT& paint, RECT& client);

// A control's window text.
std::string ControlText(HWND control);

}  // namespace user32
