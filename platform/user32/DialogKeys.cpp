// Keyboard navigation in dialogs (IsDialogMessageA): Tab and Shift+Tab over the tab stops
// in template order, arrow keys inside a group, mnemonics (Alt+letter, or the letter alone
// where the focused control takes no characters), Enter for the default button and Esc
// for Cancel; GetNextDlgTabItem and GetNextDlgGroupItem.
#include <cctype>
#include <string>

#include "Dialog.h"
#include "Painter.h"

using namespace user32;

namespace {

DWORD StyleOf(HWND h) { return static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE)); }

bool Usable(HWND h) { return IsWindowVisible(h) && IsWindowEnabled(h); }

UINT CodeOf(HWND h, const MSG* msg = nullptr) {
    return static_cast<UINT>(SendMessageA(h, WM_GETDLGCODE, msg ? msg->wParam : 0, reinterpret_cast<LPARAM>(msg)));
}

int IndexOf(const std::vector<HWND>& kids, HWND h) {
    for (size_t i = 0; i < kids.size(); ++i)
        if (kids[i] == h) return static_cast<int>(i);
    return -1;
}

// The dialog's direct child that holds (or is) the window, or null.
HWND ControlHolding(HWND dialog, HWND h) {
    for (Window* w = FindWindowRecord(h); w; w = FindWindowRecord(w->parent))
        if (w->parent == dialog) return w->handle;
    return nullptr;
}

// The mnemonic character of a control's text, lower case, or 0.
int MnemonicOf(HWND h) {
    if (lstrcmpiA(FindWindowRecord(h)->cls->name.c_str(), STATIC_CLASS) == 0 && (StyleOf(h) & SS_NOPREFIX)) return 0;
    char text[256];
    GetWindowTextA(h, text, sizeof text);
    int at = -1;
    std::string plain = StripMnemonic(text, &at);
    return at >= 0 ? std::tolower(static_cast<unsigned char>(plain[at])) : 0;
}

// The control a label's mnemonic leads to: the next one after it that takes the focus.
HWND AfterLabel(HWND dialog, HWND label) {
    std::vector<HWND> kids = DialogControls(dialog);
    int at = IndexOf(kids, label);
    int n = static_cast<int>(kids.size());
    for (int k = 1; k < n; ++k) {
        HWND h = kids[(at + k) % n];
        if (Usable(h) && !(CodeOf(h) & DLGC_STATIC)) return h;
    }
    return nullptr;
}

// Runs the control whose mnemonic is the character; false when none has it.
bool Mnemonic(HWND dialog, unsigned char ch, HWND focus) {
    int want = std::tolower(ch);
    if (!want || want == ' ') return false;
    std::vector<HWND> kids = DialogControls(dialog);
    int n = static_cast<int>(kids.size());
    int from = IndexOf(kids, ControlHolding(dialog, focus));
    for (int k = 1; k <= n; ++k) {
        HWND h = kids[((from < 0 ? -1 : from) + k) % n];
        if (!IsWindowVisible(h) || MnemonicOf(h) != want) continue;
        UINT code = CodeOf(h);
        if (code & DLGC_STATIC) {
            if (HWND next = AfterLabel(dialog, h)) FocusDialogControl(dialog, next);
            return true;
        }
        if (!IsWindowEnabled(h)) continue;
        if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
            SendMessageA(h, BM_CLICK, 0, 0);
        } else {
            FocusDialogControl(dialog, h);
            if (code & DLGC_BUTTON) SendMessageA(h, BM_CLICK, 0, 0);
        }
        return true;
    }
    return false;
}

// Enter: the focused push button, else the default one (IDOK without one).
void PressDefault(HWND dialog, HWND focus) {
    HWND control = ControlHolding(dialog, focus);
    if (control && (CodeOf(control) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
        if (IsWindowEnabled(control)) SendMessageA(control, BM_CLICK, 0, 0);
        return;
    }
    LRESULT def = SendMessageA(dialog, DM_GETDEFID, 0, 0);
    int id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
    HWND button = GetDlgItem(dialog, id);
    if (button && !IsWindowEnabled(button)) return;
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

void Arrow(HWND dialog, HWND focus, WPARAM key) {
    HWND control = ControlHolding(dialog, focus);
    HWND next = GetNextDlgGroupItem(dialog, control, key == VK_LEFT || key == VK_UP);
    if (!next || next == control) return;
    FocusDialogControl(dialog, next);
    // Moving onto an auto radio button checks it, as clicking it would.
    if ((CodeOf(next) & DLGC_RADIOBUTTON) && (StyleOf(next) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
        SendMessageA(next, BM_CLICK, 0, 0);
}

}  // namespace

extern "C" {

HWND WINAPI GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
    std::vector<HWND> kids = DialogControls(dialog);
    int n = static_cast<int>(kids.size());
    if (n == 0) return nullptr;
    int at = IndexOf(kids, ControlHolding(dialog, control));
    if (at < 0) at = previous ? 0 : n - 1;  // from nothing: the first (or last) tab stop
    for (int k = 1; k <= n; ++k) {
        HWND h = kids[((at + (previous ? -k : k)) % n + n) % n];
        if ((StyleOf(h) & WS_TABSTOP) && Usable(h)) return h;
    }
    return control;
}

HWND WINAPI GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
    std::vector<HWND> kids = DialogControls(dialog);
    int at = IndexOf(kids, ControlHolding(dialog, control));
    if (at < 0) return nullptr;
    // The group runs from the nearest WS_GROUP control at or before this one to the next.
    int first = at;
    while (first > 0 && !(StyleOf(kids[first]) & WS_GROUP)) --first;
    int end = at + 1;
    while (end < static_cast<int>(kids.size()) && !(StyleOf(kids[end]) & WS_GROUP)) ++end;
    int size = end - first;
    for (int k = 1; k < size; ++k) {
        int i = first + (((at - first) + (previous ? -k : k)) % size + size) % size;
        if (Usable(kids[i]) && !(CodeOf(kids[i]) & DLGC_STATIC)) return kids[i];
    }
    return control;
}

BOOL WINAPI IsDialogMessageA(HWND dialog, LPMSG msg) {
    if (!msg || !FindWindowRecord(dialog) || !IsInDialog(dialog, msg->hwnd)) return FALSE;
    HWND focus = GetFocus();
    if (!IsInDialog(dialog, focus)) focus = nullptr;
    switch (msg->message) {
        case WM_KEYDOWN: {
            UINT code = CodeOf(msg->hwnd, msg);
            if (code & DLGC_WANTALLKEYS) break;
            switch (msg->wParam) {
                case VK_TAB:
                    if (code & DLGC_WANTTAB) break;
                    if (HWND next = GetNextDlgTabItem(dialog, focus, GetKeyState(VK_SHIFT) < 0))
                        FocusDialogControl(dialog, next);
                    return TRUE;
                case VK_LEFT:
                case VK_RIGHT:
                case VK_UP:
                case VK_DOWN:
                    if (code & DLGC_WANTARROWS) break;
                    Arrow(dialog, focus, msg->wParam);
                    return TRUE;
                case VK_RETURN: PressDefault(dialog, focus); return TRUE;
                case VK_ESCAPE:
                    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
                    return TRUE;
                default: break;
            }
            break;
        }
        case WM_CHAR: {
            // A letter is a mnemonic where the focused control does not take characters.
            UINT code = CodeOf(msg->hwnd, msg);
            if (code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) break;
            if (msg->wParam > ' ' && Mnemonic(dialog, static_cast<unsigned char>(msg->wParam), focus)) return TRUE;
            break;
        }
        case WM_SYSCHAR:
            if (Mnemonic(dialog, static_cast<unsigned char>(msg->wParam), focus)) return TRUE;
            break;
        default: break;
    }
    TranslateMessage(msg);
    DispatchMessageA(msg);
    return TRUE;
}

}  // extern "C"
