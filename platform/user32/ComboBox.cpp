// The combo box class as a drop-down list (CBS_DROPDOWNLIST): its items with their data, the
// CB_* messages with their CB_ERR cases, the closed face with its arrow, and the keys that
// change the selection or open the list (Up/Down/Home/End/PageUp/PageDown, first letters,
// F4 and Alt+Down).
#include <algorithm>
#include <cctype>
#include <cstring>

#include "ComboBox.h"
#include "Painter.h"

using namespace user32;

namespace {

bool Valid(const ComboState& c, WPARAM index) { return index < c.items.size(); }

// One cell of the font and a pixel above and below it.
int ItemHeightFor(HFONT font) {
    HDC dc = GetDC(nullptr);
    int height;
    {
        // The inner scope ends the Painter's life before ReleaseDC, so its destructor still has a
        // live DC.
        Painter p(dc, font);
        height = p.LineHeight() + 2;
    }
    ReleaseDC(nullptr, dc);
    return height;
}

// The closed face is one item high plus its frame; the template height is the dropped height.
void FitClosedHeight(HWND h, ComboState& c) {
    // itemHeight has to follow the font first, as the closed height here and the row count in
    // ListRows derive from it. An item height of 14 gives a closed height of 20.
    c.itemHeight = ItemHeightFor(c.font);
    RECT r;
    GetWindowRect(h, &r);
    int closed = c.itemHeight + 6;
    // Resizes only on a real difference and keeps position, width and z-order; the zeros are
    // ignored because of SWP_NOMOVE.
    if (r.bottom - r.top != closed)
        SetWindowPos(h, nullptr, 0, 0, r.right - r.left, closed, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Repaint(HWND h) { InvalidateRect(h, nullptr, FALSE); }

// Takes the index unchecked, so callers pass a valid one or -1. It sends no notification;
// SelectByUser adds that for changes the user makes.
void SetSelection(HWND h, ComboState& c, int index) {
    if (index == c.selection) return;
    c.selection = index;
    Repaint(h);
}

// The next item after the selection whose text starts with the letter (wrapping round).
int ItemByLetter(const ComboState& c, unsigned char letter, int after) {
    int n = static_cast<int>(c.items.size());
    int want = std::tolower(letter);
    for (int k = 1; k <= n; ++k) {
        // With 5 items and after 3 the order is 4, 0, 1, 2, 3, so the current item is tried last
        // and is found again if it is the sole match. With no selection, -1 makes item 0 the first
        // one tried.
        int i = ((after < 0 ? -1 : after) + k) % n;
        const std::string& t = c.items[i].text;
        // The cast keeps characters above 127 from reaching tolower as negative values, for which
        // its behaviour is undefined.
        if (!t.empty() && std::tolower(static_cast<unsigned char>(t[0])) == want) return i;
    }
    return -1;
}

// Where a navigation key moves from the current item; -1 when it does not move.
int Step(const ComboState& c, int from, WPARAM key) {
    int n = static_cast<int>(c.items.size());
    if (n == 0) return -1;
    // A page is one row less than the list shows, so one row stays in view as context: 6 rows move
    // by 5. A one-row list still moves by 1.
    int page = std::max(1, c.rows - 1);
    switch (key) {
        case VK_UP:
        case VK_LEFT: return from < 0 ? 0 : std::max(0, from - 1);
        case VK_DOWN:
        case VK_RIGHT: return from < 0 ? 0 : std::min(n - 1, from + 1);
        case VK_HOME: return 0;
        case VK_END: return n - 1;
        case VK_PRIOR: return from < 0 ? 0 : std::max(0, from - page);
        case VK_NEXT: return from < 0 ? 0 : std::min(n - 1, from + page);
        default: return -1;
    }
}

void PaintFace(HWND h, ComboState& c) {
    PAINTSTRUCT ps;
    RECT r;
    HDC dc = BeginControlPaint(h, ps, r);
    if (!dc) return;
    bool enabled = IsWindowEnabled(h) != FALSE;
    Painter p(dc, c.font);
    // The field: white when enabled, the face colour when not, in a sunken frame.
    p.Fill(r, enabled ? GetSysColor(COLOR_WINDOW) : GetSysColor(COLOR_BTNFACE));
    p.Edge(r, true);
    // The button sits inside the 2-pixel frame: on a face 100 wide and 20 high it spans 81 to 98
    // across and 2 to 18 down.
    RECT arrow{r.right - 2 - COMBO_ARROW_WIDTH, r.top + 2, r.right - 2, r.bottom - 2};
    p.Fill(arrow, GetSysColor(COLOR_BTNFACE));
    if (c.list) p.Frame(arrow, GetSysColor(COLOR_BTNSHADOW));
    else p.Edge(arrow, false);
    COLORREF glyph = enabled ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_GRAYTEXT);
    // While the list is open the glyph moves one pixel right and down, so the button looks
    // pressed.
    int cx = (arrow.left + arrow.right) / 2 + (c.list ? 1 : 0), cy = (arrow.top + arrow.bottom) / 2 - 1 + (c.list ? 1 : 0);
    // Four one-pixel rows, 7, 5, 3 and 1 wide, form the downward triangle.
    for (int i = 0; i < 4; ++i) p.Fill({cx - 3 + i, cy + i - 1, cx + 4 - i, cy + i}, glyph);

    RECT text{r.left + 3, r.top + 3, arrow.left - 1, r.bottom - 3};
    // With the list open the highlight belongs to the hot row there, so the face shows its text
    // plain even though it has the focus.
    bool highlight = c.focused && !c.list && enabled;
    if (highlight) p.Fill(text, GetSysColor(COLOR_HIGHLIGHT));
    if (c.selection >= 0 && c.selection < static_cast<int>(c.items.size())) {
        const std::string& s = c.items[c.selection].text;
        SetTextColor(dc, highlight ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                         : enabled ? GetSysColor(COLOR_WINDOWTEXT)
                                   : GetSysColor(COLOR_GRAYTEXT));
        // Centres the line in the field: a field from 3 to 17 and a line height of 12 put the text
        // at 4.
        int y = text.top + (text.bottom - text.top - p.LineHeight()) / 2;
        ExtTextOutA(dc, text.left + 2, y, ETO_CLIPPED, &text, s.c_str(), static_cast<UINT>(s.size()), nullptr);
    }
    if (highlight) p.FocusFrame(text, GetSysColor(COLOR_HIGHLIGHTTEXT));
    EndPaint(h, &ps);
}

// Returns the length without the terminator but writes it too, so the caller's buffer needs
// CB_GETLBTEXTLEN plus one bytes; the message carries no buffer size to check against.
LRESULT CopyText(const ComboState& c, WPARAM index, LPARAM buffer) {
    if (!Valid(c, index) || !buffer) return CB_ERR;
    const std::string& t = c.items[index].text;
    std::memcpy(reinterpret_cast<char*>(buffer), t.c_str(), t.size() + 1);
    return static_cast<LRESULT>(t.size());
}

// CB_FINDSTRING (prefix) and CB_FINDSTRINGEXACT: case-insensitive, after start, wrapping.
LRESULT Find(const ComboState& c, WPARAM start, LPARAM text, bool exact) {
    if (!text || c.items.empty()) return CB_ERR;
    const char* want = reinterpret_cast<const char*>(text);
    size_t len = std::strlen(want);
    int n = static_cast<int>(c.items.size());
    // The signed cast turns a WPARAM of -1 back into -1, which starts the search at item 0.
    int from = static_cast<int>(static_cast<INT_PTR>(start));
    if (from < -1 || from >= n) from = -1;
    // Running k up to n tests the start item last: with 4 items and start 2 the order is 3, 0, 1,
    // 2.
    for (int k = 1; k <= n; ++k) {
        int i = (from + k) % n;
        const std::string& t = c.items[i].text;
        // The prefix case cuts the item to the length of the wanted text before comparing. An
        // empty wanted text therefore matches the first item tried.
        bool match = exact ? lstrcmpiA(t.c_str(), want) == 0
                           : t.size() >= len && lstrcmpiA(t.substr(0, len).c_str(), want) == 0;
        if (match) return i;
    }
    return CB_ERR;
}

// Serves CB_ADDSTRING (add is true, at is ignored) and CB_INSERTSTRING, which places the item by
// index even in a CBS_SORT box. A null text is stored as an empty string, with item data 0.
LRESULT Insert(HWND h, ComboState& c, WPARAM at, LPARAM text, bool add) {
    ComboItem item{text ? reinterpret_cast<const char*>(text) : "", 0};
    size_t index = c.items.size();
    DWORD style = static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE));
    if (add && (style & CBS_SORT)) {
        // upper_bound puts a new item behind those that compare equal: adding "apple" to "Apple",
        // "Pear" gives index 1. The binary search relies on the items already being in this order.
        auto pos = std::upper_bound(c.items.begin(), c.items.end(), item, [](const ComboItem& a, const ComboItem& b) {
            return lstrcmpiA(a.text.c_str(), b.text.c_str()) < 0;
        });
        index = static_cast<size_t>(pos - c.items.begin());
    } else if (!add && static_cast<INT_PTR>(at) != -1) {
        if (at > c.items.size()) return CB_ERR;
        index = at;
    }
    c.items.insert(c.items.begin() + static_cast<std::ptrdiff_t>(index), std::move(item));
    // Keeps the selection on the same item: with selection 2, inserting at 2 makes it 3, and
    // inserting at 3 leaves it. The text on the face stays the same, so it needs no repaint.
    if (c.selection >= static_cast<int>(index)) ++c.selection;
    if (c.list) ShowListChange(h, false);
    return static_cast<LRESULT>(index);
}

// A key chose item to: an open list's hot item moves there, a closed box selects it.
void ChooseByKey(HWND h, ComboState& c, int to) {
    if (c.list) {
        c.hot = to;
        ShowListChange(h, true);
    } else {
        SelectByUser(h, to);
    }
}

LRESULT CALLBACK ComboProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = FindWindowRecord(h);
    if (!w) return 0;
    // The state is made on demand, so it exists by the time WM_CREATE or any earlier message is
    // handled. The cast below leaves a window that carries another kind of extension to the
    // default procedure.
    if (!w->extension) w->extension = std::make_unique<ComboState>();
    auto* cp = dynamic_cast<ComboState*>(w->extension.get());
    if (!cp) return DefWindowProcA(h, message, wParam, lParam);
    ComboState& c = *cp;
    switch (message) {
        case WM_CREATE: {
            auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
            c.droppedHeight = cs ? cs->cy : 0;
            FitClosedHeight(h, c);
            return 0;
        }
        case WM_SETFONT:
            c.font = reinterpret_cast<HFONT>(wParam);
            FitClosedHeight(h, c);
            if (LOWORD(lParam)) Repaint(h);
            return 0;
        case WM_GETFONT: return reinterpret_cast<LRESULT>(c.font);
        case WM_PAINT: PaintFace(h, c); return 0;
        // PaintFace fills the whole face itself, so erasing first would only add flicker.
        case WM_ERASEBKGND: return 1;
        case WM_GETDLGCODE: {
            // While the list is open, Enter and Esc close it instead of ending the dialog.
            auto* m = reinterpret_cast<const MSG*>(lParam);
            // Tab is left to the dialog even with the list open; when the focus then moves,
            // WM_KILLFOCUS closes the list.
            bool tab = m && m->message == WM_KEYDOWN && m->wParam == VK_TAB;
            return DLGC_WANTARROWS | DLGC_WANTCHARS | (c.list && !tab ? DLGC_WANTALLKEYS : 0);
        }

        case CB_ADDSTRING: return Insert(h, c, 0, lParam, true);
        case CB_INSERTSTRING: return Insert(h, c, wParam, lParam, false);
        case CB_DELETESTRING:
            if (!Valid(c, wParam)) return CB_ERR;
            c.items.erase(c.items.begin() + static_cast<std::ptrdiff_t>(wParam));
            // Deleting the selected item clears the selection. Deleting one before it shifts the
            // index so it names the same item: selection 3 becomes 2 after item 1 goes.
            if (c.selection == static_cast<int>(wParam)) c.selection = -1;
            else if (c.selection > static_cast<int>(wParam)) --c.selection;
            if (c.list) ShowListChange(h, false);
            Repaint(h);
            return static_cast<LRESULT>(c.items.size());
        case CB_RESETCONTENT:
            c.items.clear();
            c.selection = c.hot = -1;
            c.top = 0;
            if (c.list) ShowListChange(h, false);
            Repaint(h);
            return CB_OKAY;
        case CB_GETCOUNT: return static_cast<LRESULT>(c.items.size());
        case CB_GETCURSEL: return c.selection >= 0 ? c.selection : CB_ERR;
        case CB_SETCURSEL:
            // Out of range (or -1) clears the selection and answers CB_ERR; no notification.
            if (!Valid(c, wParam)) {
                SetSelection(h, c, -1);
                return CB_ERR;
            }
            SetSelection(h, c, static_cast<int>(wParam));
            // An open list moves its highlight to the new selection and scrolls it into view.
            if (c.list) {
                c.hot = c.selection;
                ShowListChange(h, true);
            }
            return c.selection;
        case CB_GETLBTEXT: return CopyText(c, wParam, lParam);
        case CB_GETLBTEXTLEN: return Valid(c, wParam) ? static_cast<LRESULT>(c.items[wParam].text.size()) : CB_ERR;
        case CB_GETITEMDATA: return Valid(c, wParam) ? c.items[wParam].data : CB_ERR;
        case CB_SETITEMDATA:
            if (!Valid(c, wParam)) return CB_ERR;
            c.items[wParam].data = lParam;
            return CB_OKAY;
        case CB_FINDSTRING: return Find(c, wParam, lParam, false);
        case CB_FINDSTRINGEXACT: return Find(c, wParam, lParam, true);
        case CB_SELECTSTRING: {
            LRESULT i = Find(c, wParam, lParam, false);
            // Without a match the selection stays as it was, unlike CB_SETCURSEL with a bad index.
            // No notification is sent.
            if (i != CB_ERR) SetSelection(h, c, static_cast<int>(i));
            return i;
        }
        case CB_SHOWDROPDOWN:
            if (wParam && !c.list) OpenComboList(h);
            else if (!wParam && c.list) CloseComboList(h, false);
            return TRUE;
        case CB_GETDROPPEDSTATE: return c.list ? TRUE : FALSE;
        case CB_GETITEMHEIGHT: return c.itemHeight;
        case CB_GETTOPINDEX: return c.top;
        case CB_GETDROPPEDCONTROLRECT: {
            auto* out = reinterpret_cast<RECT*>(lParam);
            if (!out) return CB_ERR;
            GetWindowRect(h, out);
            // The dropped rectangle is at least as high as the closed face, even if the template
            // height was smaller or 0.
            out->bottom = out->top + std::max<LONG>(c.droppedHeight, out->bottom - out->top);
            return TRUE;
        }

        case WM_KEYDOWN: {
            bool open = c.list != nullptr;
            // A closed box works out how many rows its list would show, so PageUp and PageDown
            // move by the same distance as in the open list.
            if (!open) c.rows = ListRows(h, c);
            if (wParam == VK_F4) {
                if (open) CloseComboList(h, true);
                else OpenComboList(h);
                return 0;
            }
            if (open && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
                CloseComboList(h, wParam == VK_RETURN);
                return 0;
            }
            int to = Step(c, open ? c.hot : c.selection, wParam);
            if (to >= 0) ChooseByKey(h, c, to);
            return 0;
        }
        case WM_SYSKEYDOWN:
            if (wParam == VK_DOWN || wParam == VK_UP) {
                // Alt+Up and Alt+Down both close an open list and take its highlight; on a closed
                // box only Alt+Down acts.
                if (c.list) CloseComboList(h, true);
                else if (wParam == VK_DOWN) OpenComboList(h);
                return 0;
            }
            return DefWindowProcA(h, message, wParam, lParam);
        case WM_CHAR: {
            unsigned char ch = static_cast<unsigned char>(wParam);
            // Drops control characters such as those sent for Enter, Esc and Tab, which WM_KEYDOWN
            // or the dialog deals with.
            if (ch < 0x20 || c.items.empty()) return 0;
            int to = ItemByLetter(c, ch, c.list ? c.hot : c.selection);
            if (to >= 0) ChooseByKey(h, c, to);
            return 0;
        }
        case WM_MOUSEWHEEL:
            if (c.list) {
                int n = static_cast<int>(c.items.size());
                // Three rows for each full notch, against the sign of the wheel: 120 gives -3, so
                // the list moves up, and -240 gives 6. The division drops part of a notch, so 60
                // gives 0.
                int delta = -static_cast<SHORT>(HIWORD(wParam)) / WHEEL_DELTA * 3;
                c.top = std::max(0, std::min(std::max(0, n - c.rows), c.top + delta));
                ShowListChange(h, false);
            }
            return 0;
        case WM_LBUTTONDOWN:
            if (!IsWindowEnabled(h)) return 0;  // a disabled list takes no clicks
            if (GetFocus() != h) SetFocus(h);
            // SetFocus runs focus handlers, which can destroy this window and with it the state c
            // refers to, so the record is looked up again before c is used.
            if (!FindWindowRecord(h)) return 0;
            if (c.list) CloseComboList(h, false);
            else OpenComboList(h);
            return 0;
        case WM_SETFOCUS:
            c.focused = true;
            Repaint(h);
            NoteDialogFocus(h);
            NotifyParent(h, CBN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            c.focused = false;
            // The list cannot stay open without the focus; closing it this way drops the highlight
            // and keeps the selection.
            if (c.list) CloseComboList(h, false);
            Repaint(h);
            NotifyParent(h, CBN_KILLFOCUS);
            return 0;
        case WM_ENABLE:
            if (!wParam && c.list) CloseComboList(h, false);
            Repaint(h);
            return 0;
        case WM_DESTROY:
            if (c.list) {
                // c.list is cleared before the popup is destroyed, so the popup's own WM_DESTROY
                // and WM_CAPTURECHANGED handling finds no open list and sends the parent no
                // closing notifications.
                HWND list = c.list;
                c.list = nullptr;
                DestroyWindow(list);
            }
            return 0;
        default: return DefWindowProcA(h, message, wParam, lParam);
    }
}

}  // namespace

namespace user32 {

void SelectByUser(HWND combo, int index) {
    auto* c = ExtensionOf<ComboState>(combo);
    // The range is checked here because CloseComboList calls this after notifying the parent,
    // whose handlers may have removed items. Choosing the current item again sends nothing.
    if (!c || index < 0 || index >= static_cast<int>(c->items.size()) || index == c->selection) return;
    // The selection changes before the notification, so a parent that asks for CB_GETCURSEL in its
    // handler gets the new index.
    SetSelection(combo, *c, index);
    NotifyParent(combo, CBN_SELCHANGE);
}

int ListRows(HWND combo, const ComboState& c) {
    RECT r;
    GetWindowRect(combo, &r);
    // Template height less the closed face and the list's two frame lines: 100 - 20 - 2 leaves 78,
    // or 5 rows of 14. With 3 items the result is 3, and an empty box still gets one row.
    int space = std::max(c.itemHeight, c.droppedHeight - static_cast<int>(r.bottom - r.top) - 2);
    int rows = std::max(1, space / std::max(1, c.itemHeight));
    return std::max(1, std::min(rows, static_cast<int>(c.items.size())));
}

// Both classes are needed, since opening a combo box creates a window of the list class.
void RegisterComboClasses() {
    RegisterSystemClass(COMBOBOX_CLASS, ComboProc, nullptr);
    RegisterComboListClass();
}

}  // namespace user32
