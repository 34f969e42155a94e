// DefWindowProcA: the default processing the platform gives every message.
#include <cstring>

#include "WindowSystem.h"

using namespace user32;

namespace {

// Supplies the standard reaction to messages a window procedure passes on: title text, background
// erasing, hit testing, cursor, focus, control colours and the menu keys. DefWindowProcA switches
// on the message and leaves the longer jobs to the helpers here. Mouse and keyboard menu access
// both turn into WM_SYSCOMMAND first, so a window procedure can intercept the command before
// SysCommand starts the menu loop. The menuKeyPending flag in the shared state links WM_SYSCHAR
// with the later WM_SYSKEYUP.
HBRUSH BackgroundBrush(Window* w) {
    HBRUSH b = w->cls ? w->cls->background : nullptr;
    uintptr_t v = reinterpret_cast<uintptr_t>(b);
    // A class may store a small number instead of a real brush handle. COLOR_WINDOW is 5, so a
    // stored 6 becomes GetSysColorBrush(5); zero stays null and means no background.
    if (v > 0 && v <= COLOR_MENUBAR + 1) return GetSysColorBrush(static_cast<int>(v - 1));  // COLOR_* + 1
    return b;
}

// Tests run from the inside out in screen coordinates: client area, menu bar, caption, then
// whatever frame is left.
LRESULT HitTest(Window* w, POINT screen) {
    RECT wr;
    GetWindowRect(w->handle, &wr);
    if (!PtInRect(&wr, screen)) return HTNOWHERE;
    RECT client = ClientRectOnScreen(w);
    if (PtInRect(&client, screen)) return HTCLIENT;
    // The menu bar lies directly above the client area, so its band runs from client.top - menu up
    // to, but not including, client.top.
    int menu = MenuBarHeight(w);
    if (menu && screen.y >= client.top - menu && screen.y < client.top && screen.x >= client.left &&
        screen.x < client.right)
        return HTMENU;
    int f = FrameThickness(w->style, w->exStyle);
    if (screen.y < wr.top + f + CaptionHeight(w->style) && screen.y >= wr.top + f) return HTCAPTION;
    return (w->style & WS_THICKFRAME) ? HTBORDER : HTNOWHERE;
}

void SysCommand(Window* w, WPARAM command, LPARAM lParam) {
    // The low four bits can carry extra data and are masked off. The menu click below sends
    // SC_MOUSEMENU | HTMENU, 0xF095, which still matches 0xF090.
    switch (command & 0xFFF0) {
        case SC_CLOSE: SendMessageA(w->handle, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(w->handle, SW_MINIMIZE); break;
        case SC_MAXIMIZE: ShowWindow(w->handle, SW_MAXIMIZE); break;
        case SC_RESTORE: ShowWindow(w->handle, SW_RESTORE); break;
        case SC_KEYMENU: {
            Window* top = TopLevelOf(w);
            Menu* bar = top ? FindMenuRecord(top->menu) : nullptr;
            if (!bar || bar->items.empty()) break;
            // The low byte is the mnemonic typed with Alt. Zero comes from WM_SYSKEYUP and means
            // no letter; a space is ignored without a beep.
            unsigned char c = static_cast<unsigned char>(lParam & 0xFF);
            if (c == 0) {
                RunMenuLoop(top, 0, false, false);  // Alt or F10 alone: the bar is selected
            } else if (c != ' ') {
                int index = MnemonicIndex(bar, c);
                if (index >= 0) RunMenuLoop(top, index, true, false);
                else MessageBeep(0);
            }
            break;
        }
        case SC_MOUSEMENU: {
            Window* top = TopLevelOf(w);
            if (!top || !FindMenuRecord(top->menu)) break;
            // The casts keep the sign, so a point on a display left of the origin survives: 0xFFF6
            // reads as -10, not 65526.
            POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
            RECT client = ClientRectOnScreen(top);
            int index = MenuBarItemAt(top, p.x - client.left);
            if (index >= 0) RunMenuLoop(top, index, true, true);
            break;
        }
        default: break;
    }
}

}  // namespace

extern "C" {

LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = FindWindowRecord(window);
    if (!w) return 0;
    State& s = S();
    switch (message) {
        case WM_NCCREATE: {
            auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
            // The name may be an integer resource id in place of a pointer, and such a value must
            // not be read as a string.
            if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) w->title = cs->lpszName;
            return TRUE;
        }
        case WM_SETTEXT:
            w->title = lParam ? reinterpret_cast<const char*>(lParam) : "";
            if (w->surface) host::Current().SetTitle(w->surface, w->title);
            // A child has its title drawn inside its own area, so a new text needs a repaint.
            if (w->parent) InvalidateWindow(w, true);
            return TRUE;
        case WM_GETTEXT: {
            if (wParam == 0 || !lParam) return 0;
            // wParam counts the terminator too: with "Hello" and a size of 4, the buffer gets
            // "Hel" and the result is 3.
            lstrcpynA(reinterpret_cast<char*>(lParam), w->title.c_str(), static_cast<int>(wParam));
            return lstrlenA(reinterpret_cast<char*>(lParam));
        }
        case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->title.size());
        case WM_CLOSE: DestroyWindow(window); return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            // The empty pair validates the update region; under the Win32 rules a bare return
            // would leave the paint request pending.
            if (BeginPaint(window, &ps)) EndPaint(window, &ps);
            return 0;
        }
        case WM_ERASEBKGND: {
            HBRUSH brush = BackgroundBrush(w);
            if (!brush) return 0;
            RECT r;
            GetClientRect(window, &r);
            FillRect(reinterpret_cast<HDC>(wParam), &r, brush);
            return 1;
        }
        case WM_SETCURSOR: {
            // A child asks its parent first; then the class cursor applies in the client area.
            if (w->parent && SendMessageA(w->parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
            if (LOWORD(lParam) == HTCLIENT) {
                ApplyCursor(w->cls ? w->cls->cursor : nullptr);
                return TRUE;
            }
            if (LOWORD(lParam) == HTMENU || LOWORD(lParam) == HTCAPTION) {
                ApplyCursor(LoadCursorA(nullptr, IDC_ARROW));
                return TRUE;
            }
            return FALSE;
        }
        case WM_NCHITTEST:
            return HitTest(w, {static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))});
        case WM_MOUSEACTIVATE: return 1;  // MA_ACTIVATE
        case WM_ACTIVATE:
            // The high word is set when the window is minimized; it then becomes active without
            // taking the keyboard focus.
            if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam)) SetFocusInternal(window);
            return 0;
        case WM_NCACTIVATE: return TRUE;
        case WM_SYSCOMMAND: SysCommand(w, wParam, lParam); return 0;
        case WM_NCLBUTTONDOWN:
            if (wParam == HTMENU) SendMessageA(window, WM_SYSCOMMAND, SC_MOUSEMENU | HTMENU, lParam);
            return 0;
        case WM_KEYDOWN: return 0;
        case WM_SYSKEYDOWN:
            // Bit 29 says Alt was held. The close is posted, so it runs after this key message has
            // been handled.
            if (wParam == VK_F4 && (lParam & (1 << 29))) PostMessageA(TopLevelOf(w)->handle, WM_SYSCOMMAND, SC_CLOSE, 0);
            return 0;
        case WM_SYSKEYUP:
            // Releasing Alt or F10 selects the bar only while the flag is still set. WM_SYSCHAR
            // clears it, so Alt+F opens one menu and the later release of Alt does nothing more.
            if ((wParam == VK_MENU || wParam == VK_F10) && s.menuKeyPending) {
                s.menuKeyPending = false;
                SendMessageA(TopLevelOf(w)->handle, WM_SYSCOMMAND, SC_KEYMENU, 0);
            }
            return 0;
        case WM_SYSCHAR:
            s.menuKeyPending = false;
            if (wParam != '\r' && wParam != 0x1B && (lParam & (1 << 29)))
                SendMessageA(TopLevelOf(w)->handle, WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(wParam));
            return 0;
        case WM_CHAR:
        case WM_KEYUP: return 0;
        case WM_MOUSEWHEEL:
            // An unhandled wheel message climbs from parent to parent until a procedure keeps it
            // or a window without a parent is reached.
            if (w->parent) return SendMessageA(w->parent, message, wParam, lParam);
            return 0;
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC: {
            HDC dc = reinterpret_cast<HDC>(wParam);
            SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
            SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
            // The brush matches the background colour just set, so text cells blend into the
            // control. It is the shared cached brush, so the receiver must not delete it.
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        }
        case WM_WINDOWPOSCHANGING:
        case WM_WINDOWPOSCHANGED:
        case WM_GETMINMAXINFO:
        case WM_DESTROY:
        case WM_NCDESTROY:
        case WM_CREATE: return 0;
        default: return 0;
    }
}

}  // extern "C"
