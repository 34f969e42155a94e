// What the dialog manager and the standard controls share: registering user32's own
// classes, notifications to the parent, fonts, colours, the default-button look, and the
// start of a control's paint.
#include "Controls.h"

#include "Dialog.h"

namespace user32 {

void RegisterSystemClass(const char* name, WNDPROC proc, HBRUSH background, int wndExtra) {
    // A name that already has a record is left as it is, so EnsureStandardClasses can run before
    // each use without registering a class twice.
    if (FindClassRecord(name)) return;
    WNDCLASSA wc{};
    wc.style = CS_GLOBALCLASS;
    wc.lpfnWndProc = proc;
    wc.cbWndExtra = wndExtra;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = background;
    wc.lpszClassName = name;
    RegisterClassA(&wc);
    // The record is looked up afresh because registration may have failed; only a class that
    // really exists is marked as a system one.
    if (WindowClass* c = FindClassRecord(name)) c->system = true;
}

void EnsureStandardClasses() {
    RegisterDialogClass();
    RegisterButtonClass();
    RegisterStaticClass();
    RegisterComboClasses();
}

void NotifyParent(HWND control, WORD code) {
    Window* w = FindWindowRecord(control);
    if (!w || !w->parent) return;
    // The id is cut to 16 bits to share wParam with the code, so an id of -1 reaches the parent as
    // 65535.
    SendMessageA(w->parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(w->id), code), reinterpret_cast<LPARAM>(control));
}

HFONT ControlFont(HWND control) { return reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)); }

ControlColors ColorsFromParent(HWND control, HDC dc, UINT ctlColorMessage) {
    ControlColors colors{GetSysColorBrush(COLOR_BTNFACE), GetSysColor(COLOR_BTNTEXT)};
    Window* w = FindWindowRecord(control);
    if (!w || !w->parent || !dc) return colors;
    // The default text colour goes into the DC before the parent is asked. A parent that sets no
    // colour therefore leaves the default to be read back below, and a null brush likewise keeps
    // the default background.
    SetTextColor(dc, colors.text);
    auto brush = reinterpret_cast<HBRUSH>(
        SendMessageA(w->parent, ctlColorMessage, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)));
    if (brush) colors.background = brush;
    colors.text = GetTextColor(dc);
    return colors;
}

HDC BeginControlPaint(HWND control, PAINTSTRUCT& paint, RECT& client) {
    HDC dc = BeginPaint(control, &paint);
    if (!dc) {
        EndPaint(control, &paint);
        return nullptr;
    }
    GetClientRect(control, &client);
    return dc;
}

std::string ControlText(HWND control) {
    // One extra character makes room for the terminator, and the resize then trims to what was
    // copied: "OK" gets a buffer of 3 and ends with size 2.
    std::string text(static_cast<size_t>(GetWindowTextLengthA(control)) + 1, '\0');
    text.resize(static_cast<size_t>(GetWindowTextA(control, text.data(), static_cast<int>(text.size()))));
    return text;
}

namespace {

bool IsPushButton(HWND h) {
    Window* w = FindWindowRecord(h);
    // Check boxes, radio buttons and group boxes share the button class, so the type bits of the
    // style must be tested as well as the class name.
    if (!w || !w->cls || lstrcmpiA(w->cls->name.c_str(), BUTTON_CLASS) != 0) return false;
    DWORD type = w->style & BS_TYPEMASK;
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

}  // namespace

void NoteDialogFocus(HWND control) {
    HWND dialog = DialogOf(control);
    if (!dialog) return;
    for (HWND h : DialogControls(dialog))
        if (IsPushButton(h)) InvalidateRect(h, nullptr, FALSE);
}

bool ShowsDefaultFrame(HWND button) {
    HWND focus = GetFocus();
    HWND dialog = DialogOf(button);
    // A focused push button takes the frame from the default button. Outside a dialog only the
    // button's own style counts; inside one, the DM_GETDEFID answer decides, with IDOK standing in
    // when no default id is set.
    if (focus && dialog && IsInDialog(dialog, focus) && IsPushButton(focus)) return focus == button;
    if (!dialog) return (GetWindowLongA(button, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
    LRESULT def = SendMessageA(dialog, DM_GETDEFID, 0, 0);
    int id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
    return GetDlgCtrlID(button) == id;
}

}  // namespace user32
