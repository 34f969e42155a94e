// The dialog manager: dialogs made from the application's templates (DialogBoxParamA,
// CreateDialogParamA), the dialog class's default processing (DefDlgProcA), the modal loop
// that keeps dispatching while the owner is disabled, and EndDialog.
#include <algorithm>
#include <cstdio>
#include <string>

#include "Dialog.h"
#include "DialogTemplate.h"
#include "user32/Resources.h"

using namespace user32;

namespace {

std::vector<HWND>& ModalStack() {
    // The stack is built on first use. DialogBoxParamA pushes and removes the entries, and
    // RunningModalDialogs exposes the same vector read-only.
    static std::vector<HWND> stack;
    return stack;
}

// Messages whose dialog-procedure result is the message result itself.
bool ReturnsDirectly(UINT message) {
    // The colour messages answer with a brush and WM_INITDIALOG with the focus choice that
    // CreateFromTemplate reads, so these values must not be replaced by DWLP_MSGRESULT.
    switch (message) {
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC:
        case WM_INITDIALOG: return true;
        default: return false;
    }
}

// Gives the focus back to the control that had it, or to the first tab stop.
void RestoreFocus(HWND dialog, DialogState* state) {
    HWND focus = GetFocus();
    // A focus already on a control of this dialog is kept, which stops an activation from moving
    // it.
    if (focus && focus != dialog && IsInDialog(dialog, focus)) return;
    HWND target = state->savedFocus;
    // The saved control may have been destroyed, disabled or hidden since it was recorded, so it
    // is checked again before use.
    if (!target || !IsInDialog(dialog, target) || !IsWindowEnabled(target) || !IsWindowVisible(target))
        target = GetNextDlgTabItem(dialog, nullptr, FALSE);
    if (target) FocusDialogControl(dialog, target);
}

void SaveFocus(HWND dialog, DialogState* state) {
    HWND focus = GetFocus();
    // Focus on the dialog itself or outside it is not recorded, so the last control saved stays
    // the one to return to.
    if (focus && focus != dialog && IsInDialog(dialog, focus)) state->savedFocus = focus;
}

// The default processing of the dialog class.
LRESULT DialogDefault(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    DialogState* state = ExtensionOf<DialogState>(dialog);
    // While CreateWindowExA is still running the state is not attached yet, and messages sent then
    // take the plain window default.
    if (!state) return DefWindowProcA(dialog, message, wParam, lParam);
    switch (message) {
        case WM_ERASEBKGND: {
            RECT r;
            GetClientRect(dialog, &r);
            FillRect(reinterpret_cast<HDC>(wParam), &r, GetSysColorBrush(COLOR_BTNFACE));
            return 1;
        }
        case WM_CLOSE:
            // The close box is Cancel, as long as there is a way to cancel.
            SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
            return 0;
        case WM_ACTIVATE:
            if (LOWORD(wParam) == WA_INACTIVE) SaveFocus(dialog, state);
            else RestoreFocus(dialog, state);
            return 0;
        case WM_SETFOCUS: RestoreFocus(dialog, state); return 0;
        case WM_SHOWWINDOW:
            if (!wParam) SaveFocus(dialog, state);
            return 0;
        case WM_GETFONT: return reinterpret_cast<LRESULT>(state->font);
        // The id travels in the low word and the DC_HASDEFID mark in the high word. A plain 0
        // means no default is set, which makes callers fall back to IDOK.
        case DM_GETDEFID: return state->defaultId ? MAKELRESULT(state->defaultId, DC_HASDEFID) : 0;
        case DM_SETDEFID:
            state->defaultId = static_cast<int>(wParam);
            // A new default id can move the default frame, so the push buttons are redrawn.
            NoteDialogFocus(GetFocus());
            return TRUE;
        case WM_NEXTDLGCTL: {
            // With a nonzero low word in lParam, wParam is the handle to focus; otherwise wParam
            // is a direction, nonzero meaning the previous tab stop.
            HWND target = LOWORD(lParam) ? reinterpret_cast<HWND>(wParam)
                                         : GetNextDlgTabItem(dialog, GetFocus(), wParam != 0);
            if (target && IsInDialog(dialog, target)) FocusDialogControl(dialog, target);
            return 0;
        }
        default: return DefWindowProcA(dialog, message, wParam, lParam);
    }
}

LRESULT CALLBACK DialogWindowProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrA(dialog, DWLP_DLGPROC));
    if (proc && ExtensionOf<DialogState>(dialog)) {
        // Clearing the slot keeps the result of an earlier message from being returned for this
        // one. A message sent to the same dialog from inside the procedure clears it too, so the
        // procedure should store its result after such calls.
        SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 0);
        INT_PTR handled = proc(dialog, message, wParam, lParam);
        // The procedure may have destroyed the dialog, and then neither its window data nor the
        // default processing may be used.
        if (!IsWindow(dialog)) return handled;
        if (handled) return ReturnsDirectly(message) ? handled : GetWindowLongPtrA(dialog, DWLP_MSGRESULT);
    }
    return DialogDefault(dialog, message, wParam, lParam);
}

// The display that holds a point, else the first one.
host::Rect DisplayAt(POINT p) {
    host::Backend& h = host::Current();
    host::Rect d{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    for (int i = 0; i < h.DisplayCount(); ++i) {
        host::Rect b = h.Display(i).bounds;
        bool inside = p.x >= b.x && p.x < b.x + b.width && p.y >= b.y && p.y < b.y + b.height;
        // The first display is taken as the fallback and replaced only by one that contains the
        // point. The right and bottom edges are exclusive, so a point on a shared border belongs
        // to one display. The system metrics remain only when no display is listed.
        if (i == 0 || inside) d = b;
        if (inside) break;
    }
    return d;
}

// Where a dialog goes: centred on the owner's display (DS_CENTER), else at the template's
// position from the owner's client area (from the screen with DS_ABSALIGN or no owner);
// either way its top-left corner stays on that display.
POINT PlaceDialog(const DialogLayout& layout, HWND owner, int width, int height) {
    POINT p = layout.origin;
    host::Rect d{};
    if (layout.style & DS_CENTER) {
        RECT o{};
        // Without a usable owner the point stays at the screen origin, so the display holding (0,
        // 0) is chosen.
        POINT centre{0, 0};
        if (owner && GetWindowRect(owner, &o)) centre = {(o.left + o.right) / 2, (o.top + o.bottom) / 2};
        d = DisplayAt(centre);
        // On a 1920 by 1080 display at the origin, a 400 by 300 dialog lands at (760, 390).
        p = {d.x + (d.width - width) / 2, d.y + (d.height - height) / 2};
    } else {
        if (owner && !(layout.style & DS_ABSALIGN)) ClientToScreen(owner, &p);
        d = DisplayAt(p);
    }
    // The far limit is applied first and the near edge last, so the near edge wins for a dialog
    // larger than the display. On an 800 wide display at 0, a 300 wide dialog asked for at 700
    // moves to 500, while a 1000 wide one gets the limit -200 and then 0.
    p.x = std::max<LONG>(d.x, std::min<LONG>(p.x, d.x + d.width - width));
    p.y = std::max<LONG>(d.y, std::min<LONG>(p.y, d.y + d.height - height));
    return p;
}

// Makes a dialog and its controls from a template and runs WM_INITDIALOG; null, with
// nothing left behind, when the template is bad or a control cannot be made.
HWND CreateFromTemplate(HINSTANCE instance, const res::DialogData& data, HWND owner, DLGPROC proc, LPARAM param,
                        bool modal) {
    EnsureStandardClasses();
    DialogLayout layout;
    std::string error;
    if (!ReadDialogTemplate(data, layout, error)) {
        std::fprintf(stderr, "filterdemo: the dialog template cannot be used: %s\n", error.c_str());
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The dialog is made hidden and shown only after its controls exist and WM_INITDIALOG has run.
    // It is also forced to be a popup, whatever the template says.
    DWORD style = layout.style & ~static_cast<DWORD>(WS_VISIBLE | WS_CHILD);
    if (!(style & WS_POPUP)) style |= WS_POPUP;
    RECT frame{0, 0, layout.clientSize.cx, layout.clientSize.cy};
    // The template gives the client size; this grows it by the borders and caption, with FALSE for
    // no menu.
    AdjustWindowRectEx(&frame, style, FALSE, layout.exStyle);
    int width = frame.right - frame.left, height = frame.bottom - frame.top;
    POINT at = PlaceDialog(layout, owner, width, height);

    HWND dialog = CreateWindowExA(layout.exStyle, DIALOG_CLASS, layout.caption.c_str(), style, at.x, at.y, width, height,
                                  owner, nullptr, instance, nullptr);
    Window* w = FindWindowRecord(dialog);
    if (!w) return nullptr;
    auto state = std::make_unique<DialogState>();
    state->font = layout.font;
    state->baseUnits = layout.baseUnits;
    state->modal = modal;
    // The window record owns the state from here on, and this raw pointer is valid only as long as
    // the dialog lives. That is why it is fetched again after WM_INITDIALOG.
    DialogState* st = state.get();
    w->extension = std::move(state);

    for (const DialogItemLayout& item : layout.items) {
        const RECT& r = item.rect;
        HWND control = CreateWindowExA(item.exStyle | WS_EX_NOPARENTNOTIFY, item.className.c_str(), item.text.c_str(),
                                       item.style & ~static_cast<DWORD>(WS_VISIBLE), r.left, r.top, r.right - r.left,
                                       r.bottom - r.top, dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(item.id)),
                                       instance, nullptr);
        if (!control) {
            std::fprintf(stderr, "filterdemo: the dialog template cannot be used: no control of class \"%s\"\n",
                         item.className.c_str());
            // Destroying the dialog also takes the controls made so far with it.
            if (IsWindow(dialog)) DestroyWindow(dialog);
            return nullptr;
        }
        SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(st->font), FALSE);
        if (item.style & WS_VISIBLE) ShowWindow(control, SW_SHOWNA);
        // The first default push button in the template supplies the default id; later ones do not
        // replace it.
        if (!st->defaultId && lstrcmpiA(item.className.c_str(), BUTTON_CLASS) == 0 &&
            (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            st->defaultId = item.id;
    }
    // The procedure is installed only now, so messages sent while the controls were being made
    // went to DialogDefault and the application never sees a half-built dialog.
    SetWindowLongPtrA(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
    if (layout.style & DS_SETFONT) SendMessageA(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(st->font), FALSE);
    HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE);
    LRESULT setFocus = SendMessageA(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
    if (!(st = ExtensionOf<DialogState>(dialog))) return nullptr;  // the procedure destroyed it
    // A nonzero answer asks for the focus to go to the first tab stop; zero means the procedure
    // chose the focus itself. The control is checked again because the procedure may have
    // destroyed it.
    if (setFocus && first && IsWindow(first)) {
        SetFocusInternal(first);
        st->savedFocus = first;
    } else {
        SaveFocus(dialog, st);  // wherever the procedure put it
    }
    // A modal dialog is shown by DialogBoxParamA instead, which skips this if the dialog has
    // already ended.
    if (!modal && (layout.style & WS_VISIBLE)) ShowWindow(dialog, SW_SHOW);
    return dialog;
}

}  // namespace

namespace user32 {

const std::vector<HWND>& RunningModalDialogs() { return ModalStack(); }

bool IsInDialog(HWND dialog, HWND window) {
    // The walk starts at the window itself, so a dialog counts as being in itself, and a handle
    // without a record gives false.
    for (Window* w = FindWindowRecord(window); w; w = FindWindowRecord(w->parent))
        if (w->handle == dialog) return true;
    return false;
}

std::vector<HWND> DialogControls(HWND dialog) {
    Window* w = FindWindowRecord(dialog);
    // The list is returned by value, so callers can send messages while looping over it even if
    // controls come or go.
    return w ? w->children : std::vector<HWND>{};
}

HWND DialogOf(HWND control) {
    // A dialog is recognised by the state attached to it, not by its class name, and the nearest
    // one up the parent chain wins.
    for (Window* w = FindWindowRecord(control); w; w = FindWindowRecord(w->parent))
        if (dynamic_cast<DialogState*>(w->extension.get())) return w->handle;
    return nullptr;
}

void FocusDialogControl(HWND dialog, HWND control) {
    if (!IsInDialog(dialog, control)) return;
    if (S().active == TopLevelOf(FindWindowRecord(dialog))->handle) SetFocus(control);
    else SetFocusInternal(control);
    // The control is remembered in both cases, so RestoreFocus comes back to it at the next
    // activation.
    if (DialogState* st = ExtensionOf<DialogState>(dialog)) st->savedFocus = control;
}

void RegisterDialogClass() {
    // The extra bytes must reach past DWLP_USER to hold the message result, the procedure and the
    // user value: 16 + 8 = 24 bytes with 8-byte pointers.
    RegisterSystemClass(DIALOG_CLASS, DialogWindowProc, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1),
                        static_cast<int>(DWLP_USER + sizeof(LONG_PTR)));
}

}  // namespace user32

extern "C" {

LRESULT WINAPI DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // This goes straight to the default processing without calling the dialog procedure, so it
    // does not recurse into a procedure that calls it.
    return DialogDefault(dialog, message, wParam, lParam);
}

HWND WINAPI CreateDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param) {
    const res::DialogData* data = res::FindDialog(templateName);
    if (!data) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // An owner given as a child control is replaced by its top-level window.
    Window* ownerRecord = TopLevelOf(FindWindowRecord(owner));
    return CreateFromTemplate(instance, *data, ownerRecord ? ownerRecord->handle : nullptr, proc, param, false);
}

INT_PTR WINAPI DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param) {
    const res::DialogData* data = res::FindDialog(templateName);
    if (!data) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return -1;
    }
    Window* ownerRecord = TopLevelOf(FindWindowRecord(owner));
    HWND ownerTop = ownerRecord ? ownerRecord->handle : nullptr;
    HWND dialog = CreateFromTemplate(instance, *data, ownerTop, proc, param, true);
    if (!dialog) return -1;

    // The owner takes no input while the dialog runs.
    bool ownerDisabled = ownerTop && IsWindowEnabled(ownerTop);
    // Only an owner that was enabled is disabled, and the flag remembers it. An owner already
    // disabled, for instance by an outer modal dialog, thus stays disabled afterwards.
    if (ownerDisabled) EnableWindow(ownerTop, FALSE);
    ModalStack().push_back(dialog);
    DialogState* st = ExtensionOf<DialogState>(dialog);
    // EndDialog may have been called during WM_INITDIALOG. The dialog is then never shown, the
    // loop below does not run, and the stored result is returned.
    if (st && !st->ended) {
        ShowWindow(dialog, SW_SHOW);
        UpdateWindow(dialog);
    }
    // This value stands when the loop stops without EndDialog: the dialog was destroyed, a quit
    // message came, or no message could be had.
    INT_PTR result = -1;
    ++S().modalDepth;
    // The state is looked up again on each turn because any dispatched message may destroy the
    // dialog and its state.
    while ((st = ExtensionOf<DialogState>(dialog)) && !st->ended) {
        MSG m;
        if (!NextMessage(m, "a dialog box")) break;
        if (m.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(m.wParam));  // the outer loop sees it too
            break;
        }
        // IsDialogMessageA dispatches what belongs to the dialog itself; messages for other
        // windows are refused there and dispatched here, so those windows keep working.
        if (!IsDialogMessageA(dialog, &m)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    }
    --S().modalDepth;
    if ((st = ExtensionOf<DialogState>(dialog)) && st->ended) result = st->result;
    auto& stack = ModalStack();
    // The handle is removed by value, so the entry goes wherever it stands in the stack.
    stack.erase(std::remove(stack.begin(), stack.end(), dialog), stack.end());

    // The owner comes back before the dialog goes, so the activation returns to it.
    if (ownerDisabled && IsWindow(ownerTop)) EnableWindow(ownerTop, TRUE);
    if (IsWindow(dialog)) DestroyWindow(dialog);
    if (ownerTop && IsWindow(ownerTop)) SetForegroundWindow(ownerTop);
    return result;
}

BOOL WINAPI EndDialog(HWND dialog, INT_PTR result) {
    DialogState* st = ExtensionOf<DialogState>(dialog);
    if (!st) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Only a mark is set here. The modal loop destroys the dialog after the current message
    // returns, so the procedure can go on using its window after this call.
    st->ended = true;
    st->result = result;
    if (st->modal) PostMessageA(dialog, WM_NULL, 0, 0);  // wakes the modal loop if it waits
    else ShowWindow(dialog, SW_HIDE);  // a modeless dialog is destroyed by its owner
    return TRUE;
}

BOOL WINAPI MapDialogRect(HWND dialog, LPRECT rect) {
    DialogState* st = ExtensionOf<DialogState>(dialog);
    if (!st || !rect) return FALSE;
    *rect = DialogUnitsToPixels(*rect, st->baseUnits);
    return TRUE;
}

LONG WINAPI GetDialogBaseUnits(void) {
    SIZE base = BaseUnitsOf(static_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
    // The width is in the low word and the height in the high word. These are the units of the
    // system font, not those of a particular dialog, for which MapDialogRect uses the stored base
    // units.
    return MAKELONG(base.cx, base.cy);
}

}  // extern "C"
