// The modal menu loop: a menu bar title selected, its popup shown as a window of its own,
// keyboard (arrows, Enter, Esc, Alt, F10, mnemonics) and mouse tracking, dispatching every
// other message meanwhile; the chosen command is posted as WM_COMMAND afterwards.
#include <algorithm>

#include "Painter.h"
#include "WindowSystem.h"

using namespace user32;

namespace {

// Runs a nested message loop over one Tracking record on the stack of RunMenuLoop. Input sees each
// message first and turns keys and mouse events into calls that move the bar highlight, open or
// close the popup, or set the result; what it declines is dispatched normally. Handlers of the
// owning window run in between and may destroy windows or menus, which is why handles are looked
// up again at several points. The popup's painting reaches the same record through a global
// pointer, which also guards against a second loop.
constexpr int MENU_ITEM_HEIGHT = 20;
constexpr int MENU_SEPARATOR_HEIGHT = 8;
constexpr int MENU_TEXT_LEFT = 24;  // room for a check mark
constexpr int MENU_ACCEL_GAP = 24;
constexpr int MENU_RIGHT_PAD = 16;
constexpr char MENU_CLASS[] = "#32768";

// ClosePopup resets the three popup fields together. An index of -1 means that nothing is
// highlighted.
struct Tracking {
    HWND window = nullptr;  // the window whose menu bar is tracked
    Menu* bar = nullptr;
    int barItem = -1;
    HMENU popup = nullptr;
    HWND popupWindow = nullptr;
    int popupItem = -1;
    // Stays 0 when the menu is cancelled, and 0 posts no command.
    UINT_PTR chosen = 0;
    bool done = false;
};

// Set only while a loop runs. PaintPopup gets just a window handle, so it finds the menu and its
// highlighted item through this pointer.
Tracking* current = nullptr;

bool Selectable(const MenuItem& i) { return !(i.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED)); }

// Sums the row heights above the item, below a 2 pixel border. For an entry, a separator and an
// entry the tops are 2, 22 and 30. ItemAtY and the height computed in OpenPopup must follow the
// same sums.
int ItemTop(Menu* m, int index) {
    int y = 2;
    for (int i = 0; i < index; ++i) y += (m->items[i].flags & MF_SEPARATOR) ? MENU_SEPARATOR_HEIGHT : MENU_ITEM_HEIGHT;
    return y;
}

int ItemAtY(Menu* m, int y) {
    int top = 2;
    for (size_t i = 0; i < m->items.size(); ++i) {
        int h = (m->items[i].flags & MF_SEPARATOR) ? MENU_SEPARATOR_HEIGHT : MENU_ITEM_HEIGHT;
        // With those three rows, y = 25 gives the separator, index 1, so callers must cope with
        // rows that cannot be chosen. The border gives -1.
        if (y >= top && y < top + h) return static_cast<int>(i);
        top += h;
    }
    return -1;
}

void PaintPopup(HWND hwnd) {
    PAINTSTRUCT ps;
    // BeginPaint and EndPaint run even when the menu is gone, since a window left invalid would go
    // on receiving WM_PAINT.
    HDC dc = BeginPaint(hwnd, &ps);
    Menu* m = current ? FindMenuRecord(current->popup) : nullptr;
    if (dc && m) {
        Painter p(dc);
        RECT r;
        GetClientRect(hwnd, &r);
        p.Fill(r, GetSysColor(COLOR_MENU));
        p.Frame(r, GetSysColor(COLOR_BTNSHADOW));
        int lh = p.LineHeight();
        for (size_t i = 0; i < m->items.size(); ++i) {
            const MenuItem& item = m->items[i];
            int top = ItemTop(m, static_cast<int>(i));
            if (item.flags & MF_SEPARATOR) {
                p.Fill({2, top + MENU_SEPARATOR_HEIGHT / 2, r.right - 2, top + MENU_SEPARATOR_HEIGHT / 2 + 1},
                       GetSysColor(COLOR_BTNSHADOW));
                continue;
            }
            bool selected = static_cast<int>(i) == current->popupItem;
            bool disabled = !Selectable(item);
            if (selected) p.Fill({2, top, r.right - 2, top + MENU_ITEM_HEIGHT}, GetSysColor(COLOR_MENUHILIGHT));
            COLORREF color = selected ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                             : disabled ? GetSysColor(COLOR_GRAYTEXT)
                                        : GetSysColor(COLOR_MENUTEXT);
            std::string label, accel;
            SplitAtTab(item.text, label, accel);
            int ty = top + (MENU_ITEM_HEIGHT - lh) / 2;
            if (item.flags & MF_CHECKED) p.Text(8, ty, "v", color);
            p.Label(MENU_TEXT_LEFT, ty, label, color);
            // Accelerator texts are right-aligned against the right margin.
            if (!accel.empty()) p.Text(r.right - MENU_RIGHT_PAD - p.Measure(accel).cx, ty, accel, color);
        }
    }
    EndPaint(hwnd, &ps);
}

LRESULT CALLBACK PopupProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: PaintPopup(hwnd); return 0;
        // A click on the popup must not activate it, so that the menu's window stays the active
        // one.
        case WM_MOUSEACTIVATE: return 3;  // MA_NOACTIVATE
        // PaintPopup fills the whole client area itself, so erasing first would only add flicker.
        case WM_ERASEBKGND: return 1;
        default: return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

void EnsureClass() {
    if (FindClassRecord(MENU_CLASS)) return;
    WNDCLASSA wc{};
    wc.lpfnWndProc = PopupProc;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = MENU_CLASS;
    RegisterClassA(&wc);
    if (WindowClass* c = FindClassRecord(MENU_CLASS)) c->system = true;
}

void Select(Tracking& t, HMENU menu, int index) {
    Menu* m = FindMenuRecord(menu);
    if (!m || index < 0 || static_cast<size_t>(index) >= m->items.size()) return;
    const MenuItem& i = m->items[index];
    UINT flags = i.flags & (MF_POPUP | MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR);
    // WM_MENUSELECT names an item that opens a popup by its position and a command by its id.
    WORD idOrIndex = (i.flags & MF_POPUP) ? static_cast<WORD>(index) : static_cast<WORD>(i.id);
    SendMessageA(t.window, WM_MENUSELECT, MAKEWPARAM(idOrIndex, flags | MF_HILITE), reinterpret_cast<LPARAM>(menu));
}

void HighlightBar(Tracking& t, int index) {
    t.barItem = index;
    if (Window* w = FindWindowRecord(t.window)) {
        w->menuHighlight = index;
        w->menuBarDirty = true;
        PresentStore(w);
    }
    Select(t, t.bar->handle, index);
}

void ClosePopup(Tracking& t) {
    if (t.popupWindow) {
        // Hosts that gave the popup the keyboard hand it back to the menu's window first, so
        // no key pressed while the popup goes finds no window to take it.
        if (Window* w = FindWindowRecord(t.window)) host::Current().Raise(w->surface);
        DestroyWindow(t.popupWindow);
    }
    t.popupWindow = nullptr;
    t.popup = nullptr;
    t.popupItem = -1;
}

void RepaintPopup(Tracking& t) {
    if (!t.popupWindow) return;
    InvalidateRect(t.popupWindow, nullptr, FALSE);
    UpdateWindow(t.popupWindow);
}

void SelectPopupItem(Tracking& t, int index) {
    // Keeps mouse moves within one row from sending WM_MENUSELECT and repainting each time.
    if (index == t.popupItem) return;
    t.popupItem = index;
    if (index >= 0) Select(t, t.popup, index);
    RepaintPopup(t);
}

// Skips only separators: grayed items can be highlighted, and Choose refuses them. Gives -1 for a
// menu that is empty or all separators.
int NextSelectable(Menu* m, int from, int step) {
    int n = static_cast<int>(m->items.size());
    for (int k = 1; k <= n; ++k) {
        // The second % n lifts negative remainders: from 0 with step -1 among 4 items, -1 % 4 is
        // -1, and adding 4 gives 3. A start of -1 with step 1 tries item 0 first.
        int i = ((from + step * k) % n + n) % n;
        if (!(m->items[i].flags & MF_SEPARATOR)) return i;
    }
    return -1;
}

void OpenPopup(Tracking& t, bool selectFirst) {
    // Comes before the checks, so moving to a title that is disabled or has no popup leaves the
    // old one closed.
    ClosePopup(t);
    if (t.barItem < 0) return;
    if (static_cast<size_t>(t.barItem) >= t.bar->items.size()) return;
    const MenuItem title = t.bar->items[t.barItem];
    if (!FindMenuRecord(title.popup) || !Selectable(title)) return;
    t.popup = title.popup;
    SendMessageA(t.window, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(t.popup), MAKELPARAM(t.barItem, FALSE));
    // The handler may have changed or destroyed the menus.
    Window* w = FindWindowRecord(t.window);
    Menu* m = FindMenuRecord(t.popup);
    if (!w || !m || !FindMenuRecord(t.bar->handle)) {
        // Cleared so that Key does not find a menu that has no window.
        t.popup = nullptr;
        return;
    }
    // Size from the widest label and the widest accelerator text.
    int labelWidth = 0, accelWidth = 0, height = 4;
    {
        HDC measure = GetDC(nullptr);
        Painter p(measure);
        for (const MenuItem& i : m->items) {
            // The initial 4 covers the border above and below; an entry, a separator and an entry
            // come to 52.
            height += (i.flags & MF_SEPARATOR) ? MENU_SEPARATOR_HEIGHT : MENU_ITEM_HEIGHT;
            std::string label, accel;
            SplitAtTab(i.text, label, accel);
            labelWidth = std::max(labelWidth, static_cast<int>(p.Measure(StripMnemonic(label)).cx));
            if (!accel.empty()) accelWidth = std::max(accelWidth, static_cast<int>(p.Measure(accel).cx));
        }
        ReleaseDC(nullptr, measure);
    }
    // A label of 60 and an accelerator of 40 give 24 + 60 + 24 + 40 + 16 = 164. With no
    // accelerator in the menu the gap goes too, leaving 100.
    int width = MENU_TEXT_LEFT + labelWidth + (accelWidth ? MENU_ACCEL_GAP + accelWidth : 0) + MENU_RIGHT_PAD;
    RECT client = ClientRectOnScreen(w);
    int x = client.left + MenuBarItemLeft(w, t.barItem);
    int y = client.top;
    EnsureClass();
    // Set before the window exists, so its first paint already shows the highlight. This bypasses
    // SelectPopupItem, hence the separate Select at the end.
    t.popupItem = selectFirst ? NextSelectable(m, -1, 1) : -1;
    t.popupWindow = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, MENU_CLASS, "", WS_POPUP, x, y, width, height,
                                    t.window, nullptr, nullptr, nullptr);
    if (t.popupWindow) ShowWindow(t.popupWindow, SW_SHOWNA);
    RepaintPopup(t);
    if (t.popupItem >= 0) Select(t, t.popup, t.popupItem);
}

void Choose(Tracking& t, int index) {
    Menu* m = FindMenuRecord(t.popup);
    if (!m || index < 0 || static_cast<size_t>(index) >= m->items.size()) return;
    const MenuItem& i = m->items[index];
    // A refused item leaves the menu open. The command of an accepted one is posted by RunMenuLoop
    // once the loop has ended.
    if (!Selectable(i) || (i.flags & MF_POPUP)) return;
    t.chosen = i.id;
    t.done = true;
}

void MoveBar(Tracking& t, int step) {
    int n = static_cast<int>(t.bar->items.size());
    if (!n) return;
    // An open popup is replaced by the neighbour's, while a closed menu only moves its highlight.
    // With 3 titles, step -1 from title 0 wraps to 2.
    bool wasOpen = t.popupWindow != nullptr;
    HighlightBar(t, ((t.barItem + step) % n + n) % n);
    if (wasOpen) OpenPopup(t, true);
}

void Key(Tracking& t, WPARAM vk) {
    Menu* popup = FindMenuRecord(t.popup);
    switch (vk) {
        case VK_MENU:
        case VK_F10: t.done = true; return;
        case VK_ESCAPE:
            // Esc backs out one level at a time: the popup first, then the whole menu.
            if (t.popupWindow) ClosePopup(t);
            else t.done = true;
            return;
        case VK_LEFT: MoveBar(t, -1); return;
        case VK_RIGHT: MoveBar(t, 1); return;
        case VK_DOWN:
            if (!t.popupWindow) OpenPopup(t, true);
            else if (popup) SelectPopupItem(t, NextSelectable(popup, t.popupItem, 1));
            return;
        case VK_UP:
            if (!t.popupWindow) {
                OpenPopup(t, false);
                // Searching backwards from 0 wraps round to the last item that is not a separator.
                if (Menu* m = FindMenuRecord(t.popup)) SelectPopupItem(t, NextSelectable(m, 0, -1));
            } else if (popup) {
                SelectPopupItem(t, NextSelectable(popup, t.popupItem < 0 ? 0 : t.popupItem, -1));
            }
            return;
        case VK_RETURN:
            if (t.popupWindow && t.popupItem >= 0) Choose(t, t.popupItem);
            else if (!t.popupWindow) OpenPopup(t, true);
            return;
        default: break;
    }
    // Virtual key codes of letters and digits equal their upper-case ASCII codes, so vk can be
    // passed on as the character.
    bool mnemonicKey = (vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9');
    if (!mnemonicKey) return;
    if (popup) {
        int index = MnemonicIndex(popup, static_cast<unsigned char>(vk));
        if (index >= 0) {
            SelectPopupItem(t, index);
            Choose(t, index);
        }
    } else {
        int index = MnemonicIndex(t.bar, static_cast<unsigned char>(vk));
        if (index >= 0) {
            HighlightBar(t, index);
            OpenPopup(t, true);
        }
    }
}

// Handles the input messages of the menu; false for messages that are dispatched as usual.
bool Input(Tracking& t, const MSG& m) {
    Window* w = FindWindowRecord(t.window);
    switch (m.message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN: Key(t, m.wParam); return true;
        // Swallowed so that the window does not get the rest of keystrokes meant for the menu.
        case WM_KEYUP:
        case WM_SYSKEYUP:
        case WM_CHAR:
        case WM_SYSCHAR: return true;
        case WM_NCMOUSEMOVE:
        case WM_NCLBUTTONDOWN: {
            if (m.hwnd != t.window || m.wParam != HTMENU) {
                if (m.message == WM_NCLBUTTONDOWN) t.done = true;
                return true;
            }
            RECT client = ClientRectOnScreen(w);
            // Non-client messages carry screen coordinates, hence the subtraction. The SHORT cast
            // keeps positions left of the primary display negative: 0xFFF6 is -10, not 65526.
            int item = MenuBarItemAt(w, static_cast<SHORT>(LOWORD(m.lParam)) - client.left);
            if (m.message == WM_NCMOUSEMOVE) {
                // Hovering switches titles only once a popup is open.
                if (t.popupWindow && item >= 0 && item != t.barItem) {
                    HighlightBar(t, item);
                    OpenPopup(t, false);
                }
            } else if (item < 0 || (item == t.barItem && t.popupWindow)) {
                t.done = true;
            } else {
                HighlightBar(t, item);
                OpenPopup(t, false);
            }
            return true;
        }
        case WM_NCLBUTTONUP: return true;
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
            // The release, not the press, picks an item. Moves and left releases elsewhere are
            // ignored, so letting go after the click that opened the menu does not close it.
            if (t.popupWindow && m.hwnd == t.popupWindow) {
                int item = ItemAtY(FindMenuRecord(t.popup), static_cast<SHORT>(HIWORD(m.lParam)));
                if (m.message == WM_MOUSEMOVE) SelectPopupItem(t, item);
                else if (m.message == WM_LBUTTONUP && item >= 0) Choose(t, item);
            } else if (m.message != WM_MOUSEMOVE && m.message != WM_LBUTTONUP) {
                t.done = true;  // a click outside the menu closes it
            }
            return true;
        default: return false;
    }
}

}  // namespace

namespace user32 {

void RunMenuLoop(Window* w, int barItem, bool openPopup, bool byMouse) {
    if (current || !w) return;
    Menu* bar = FindMenuRecord(w->menu);
    if (!bar || bar->items.empty()) return;
    Tracking t;
    t.window = w->handle;
    t.bar = bar;
    // Set before the first message goes out, so that a handler cannot start a second loop.
    current = &t;
    HWND hwnd = w->handle;
    SendMessageA(hwnd, WM_ENTERMENULOOP, FALSE, 0);
    SendMessageA(hwnd, WM_INITMENU, reinterpret_cast<WPARAM>(bar->handle), 0);
    if (FindWindowRecord(hwnd) && FindMenuRecord(bar->handle)) {
        // Clamps the requested title: with 3 titles, -1 becomes 0 and 9 becomes 2.
        HighlightBar(t, std::max(0, std::min(barItem, static_cast<int>(bar->items.size()) - 1)));
        if (openPopup) OpenPopup(t, !byMouse);
    } else {
        t.done = true;
    }
    while (!t.done) {
        MSG m;
        if (!NextMessage(m, "the menu loop")) break;
        if (m.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(m.wParam));  // the outer loop sees it too
            break;
        }
        if (!FindWindowRecord(hwnd) || !FindMenuRecord(bar->handle)) break;
        if (Input(t, m)) continue;
        DispatchMessageA(&m);
        if (!FindWindowRecord(hwnd)) break;
    }
    ClosePopup(t);
    current = nullptr;
    // Handlers may have destroyed the window during the loop, so w is not used again; the record
    // is looked up by handle.
    if (Window* again = FindWindowRecord(hwnd)) {
        again->menuHighlight = -1;
        again->menuBarDirty = true;
        PresentStore(again);
        // Flags of 0xFFFF with a null menu are how WM_MENUSELECT reports that the menu has closed.
        SendMessageA(hwnd, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
        SendMessageA(hwnd, WM_EXITMENULOOP, FALSE, 0);
        // Posted last, with current already cleared, so the command's handler runs outside this
        // loop and can start a menu of its own.
        if (t.chosen) PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(t.chosen, 0), 0);
    }
}

}  // namespace user32
