// The combo box's drop-down list: a popup window of its own below (or, without room, above)
// the closed face, as tall as the template says, with a scroll bar when the items do not
// fit; it holds the mouse capture while open and hands its keys to the combo box.
#include <algorithm>

#include "ComboBox.h"
#include "Painter.h"

using namespace user32;

namespace {

// Shows the open list as a popup and turns mouse input into a highlight, a scroll position or a
// choice. OpenComboList sizes and places the window, attaches a ListState, records the handle in
// the combo's ComboState and takes the mouse capture; CloseComboList undoes this and notifies the
// parent. The items, highlight and scroll position stay in ComboState, so both window procedures
// work on the same values, and ListState adds just the link back and the thumb drag. Changes to
// the highlight or position go through ShowListChange, which brings them into range and redraws at
// once. Closing destroys the popup, so handlers return right after it.
constexpr int SCROLL_WIDTH = 16;
// Keeps the thumb large enough to grab in a long list, where its proportional height would shrink
// towards nothing.
constexpr int MIN_THUMB = 8;

struct ListState : WindowExtension {
    HWND combo = nullptr;
    bool dragging = false;  // the scroll thumb is held
    int dragOffset = 0;     // from the thumb's top to the mouse
};

// Finds the combo's state afresh through the stored handle instead of keeping a pointer. The
// result is null until OpenComboList has attached the ListState.
ComboState* ComboOfList(HWND list, HWND* comboOut = nullptr) {
    auto* l = ExtensionOf<ListState>(list);
    if (!l) return nullptr;
    if (comboOut) *comboOut = l->combo;
    return ExtensionOf<ComboState>(l->combo);
}

// Painting and mouse handling share this test, so the strip on the right counts as a scroll bar
// just when one is drawn.
bool Scrolls(const ComboState& c) { return static_cast<int>(c.items.size()) > c.rows; }

// The last page stays full: 10 items with 4 rows allow a top from 0 to 6. If everything fits, top
// is 0.
void ClampTop(ComboState& c) {
    int n = static_cast<int>(c.items.size());
    c.top = std::max(0, std::min(c.top, std::max(0, n - c.rows)));
}

// Scrolls no further than needed: with 5 rows and top 0, a highlight on 7 gives top 3; with top 4,
// a highlight on 2 gives top 2.
void KeepHotVisible(ComboState& c) {
    if (c.hot >= 0) {
        if (c.hot < c.top) c.top = c.hot;
        if (c.hot >= c.top + c.rows) c.top = c.hot - c.rows + 1;
    }
    ClampTop(c);
}

// The scroll bar's parts in the list's client coordinates.
struct ScrollParts {
    RECT up, down, track, thumb;
};

ScrollParts PartsOf(const ComboState& c, const RECT& client) {
    ScrollParts s{};
    int left = client.right - 1 - SCROLL_WIDTH, top = client.top + 1, bottom = client.bottom - 1;
    s.up = {left, top, left + SCROLL_WIDTH, top + SCROLL_WIDTH};
    s.down = {left, bottom - SCROLL_WIDTH, left + SCROLL_WIDTH, bottom};
    s.track = {left, s.up.bottom, left + SCROLL_WIDTH, s.down.top};
    // In a list one row high the two buttons overlap: a client height of 16 would give a track of
    // -18, so it counts as 0.
    int trackHeight = std::max(0, static_cast<int>(s.track.bottom - s.track.top));
    int n = std::max(1, static_cast<int>(c.items.size()));
    // The thumb takes the share of the track that the visible rows take of the items. A track of
    // 38 with 5 of 20 items gives 9. The outer min keeps the thumb inside a very short track.
    int thumb = std::min(trackHeight, std::max(MIN_THUMB, trackHeight * c.rows / n));
    int range = std::max(1, n - c.rows);
    // Maps top 0 to the start of the track and the last top to its end. With track 38, thumb 9 and
    // range 15, top 5 lies 9 pixels down and top 15 lies 29 down. The range is at least 1, so the
    // division holds when nothing scrolls.
    int y = s.track.top + (trackHeight - thumb) * c.top / range;
    s.thumb = {left, y, left + SCROLL_WIDTH, y + thumb};
    return s;
}

void Arrow(Painter& p, const RECT& r, bool up) {
    int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    for (int i = 0; i < 4; ++i) {
        // Both directions cover the same four lines, cy - 2 to cy + 1; the up arrow draws its
        // widest row at the bottom, the down arrow at the top.
        int y = up ? cy + 1 - i : cy - 2 + i;
        p.Fill({cx - 3 + i, y, cx + 4 - i, y + 1}, GetSysColor(COLOR_BTNTEXT));
    }
}

void Paint(HWND list) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(list, &ps);
    ComboState* c = ComboOfList(list);
    // EndPaint stays outside this block, so the paint cycle is completed even without a combo
    // state, and the Painter is gone before the DC is given back.
    if (dc && c) {
        RECT r;
        GetClientRect(list, &r);
        Painter p(dc, c->font);
        p.Fill(r, GetSysColor(COLOR_WINDOW));
        p.Frame(r, GetSysColor(COLOR_WINDOWFRAME));
        int right = r.right - 1 - (Scrolls(*c) ? SCROLL_WIDTH : 0);
        int n = static_cast<int>(c->items.size());
        int lh = p.LineHeight();
        for (int row = 0; row < c->rows && c->top + row < n; ++row) {
            int i = c->top + row;
            // Rows start below the one-pixel frame: with items 14 high, row 2 runs from 29 to 43.
            // RowAt reverses this and has to change with it.
            RECT item{1, 1 + row * c->itemHeight, right, 1 + (row + 1) * c->itemHeight};
            bool hot = i == c->hot;
            if (hot) p.Fill(item, GetSysColor(COLOR_HIGHLIGHT));
            SetTextColor(dc, hot ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetSysColor(COLOR_WINDOWTEXT));
            const std::string& t = c->items[i].text;
            ExtTextOutA(dc, item.left + 2, item.top + (c->itemHeight - lh) / 2, ETO_CLIPPED, &item, t.c_str(),
                        static_cast<UINT>(t.size()), nullptr);
        }
        if (Scrolls(*c)) {
            ScrollParts s = PartsOf(*c, r);
            p.Fill(s.track, GetSysColor(COLOR_SCROLLBAR));
            for (const RECT* b : {&s.up, &s.down, &s.thumb}) {
                p.Fill(*b, GetSysColor(COLOR_BTNFACE));
                p.Edge(*b, false);
            }
            Arrow(p, s.up, true);
            Arrow(p, s.down, false);
        }
    }
    EndPaint(list, &ps);
}

int RowAt(const ComboState& c, int y) {
    int row = (y - 1) / std::max(1, c.itemHeight);
    int i = c.top + row;
    // The y test is needed because division rounds towards zero, so y 0 would otherwise count as
    // row 0. With items 14 high and top 3, y 15 is row 1, item 4. The frame line below the last
    // row gives -1.
    return (y >= 1 && row < c.rows && i < static_cast<int>(c.items.size())) ? i : -1;
}

void MouseDown(HWND list, ListState& l, HWND combo, ComboState& c, POINT pt) {
    RECT r;
    GetClientRect(list, &r);
    // The capture sends clicks from outside the popup here as well, with coordinates beyond the
    // client area.
    if (!PtInRect(&r, pt)) {
        CloseComboList(combo, false);  // a click anywhere else closes the list
        return;
    }
    if (Scrolls(c) && pt.x >= r.right - 1 - SCROLL_WIDTH) {
        ScrollParts s = PartsOf(c, r);
        // The steps may run past either end; the ClampTop call below brings top back into range.
        if (PtInRect(&s.up, pt)) --c.top;
        else if (PtInRect(&s.down, pt)) ++c.top;
        else if (PtInRect(&s.thumb, pt)) {
            l.dragging = true;
            // Remembers where the thumb was gripped, so it does not jump to the mouse at the first
            // move.
            l.dragOffset = pt.y - s.thumb.top;
        } else if (pt.y < s.thumb.top) c.top -= c.rows;
        else c.top += c.rows;
        ClampTop(c);
        ShowListChange(combo, false);
        return;
    }
    int i = RowAt(c, pt.y);
    // Pressing only highlights; the item is taken when the button is released, in MouseUp.
    if (i >= 0 && i != c.hot) {
        c.hot = i;
        ShowListChange(combo, false);
    }
}

void MouseMove(HWND list, ListState& l, HWND combo, ComboState& c, POINT pt) {
    RECT r;
    GetClientRect(list, &r);
    // The drag comes before the client test, so it goes on when the mouse leaves the bar or the
    // popup.
    if (l.dragging) {
        ScrollParts s = PartsOf(c, r);
        int trackHeight = s.track.bottom - s.track.top, thumb = s.thumb.bottom - s.thumb.top;
        int range = std::max(1, static_cast<int>(c.items.size()) - c.rows);
        int y = pt.y - l.dragOffset - s.track.top;
        // The reverse of the thumb position in PartsOf, rounded to the nearest item. With track
        // 38, thumb 9 and range 15, y 9 gives (135 + 14) / 29 = 5; without the added half it would
        // be 4. A thumb that fills the track has no travel, so top is 0 and nothing is divided by
        // zero.
        c.top = trackHeight > thumb ? (y * range + (trackHeight - thumb) / 2) / (trackHeight - thumb) : 0;
        ClampTop(c);
        ShowListChange(combo, false);
        return;
    }
    // Away from the items the last highlight stays, so Enter can still take it.
    if (!PtInRect(&r, pt) || (Scrolls(c) && pt.x >= r.right - 1 - SCROLL_WIDTH)) return;
    int i = RowAt(c, pt.y);
    if (i >= 0 && i != c.hot) {
        c.hot = i;
        ShowListChange(combo, false);
    }
}

void MouseUp(HWND list, ListState& l, HWND combo, ComboState& c, POINT pt) {
    // The release that ends a drag does not pick an item, even with the mouse over one.
    if (l.dragging) {
        l.dragging = false;
        return;
    }
    RECT r;
    GetClientRect(list, &r);
    // Releasing over an item takes it (also after pressing on the face and dragging here);
    // releasing elsewhere leaves the list open.
    if (!PtInRect(&r, pt) || (Scrolls(c) && pt.x >= r.right - 1 - SCROLL_WIDTH)) return;
    int i = RowAt(c, pt.y);
    if (i < 0) return;
    // CloseComboList takes whatever is hot, so the item under the mouse is set first in case no
    // move came before the release.
    c.hot = i;
    CloseComboList(combo, true);
}

LRESULT CALLBACK ListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* l = ExtensionOf<ListState>(list);
    HWND combo = nullptr;
    ComboState* c = ComboOfList(list, &combo);
    // Messages sent while the window is being created arrive before OpenComboList attaches the
    // ListState, so they get the default handling.
    if (!l || !c) return DefWindowProcA(list, message, wParam, lParam);
    // The signed casts matter because captured mouse positions left of or above the popup are
    // negative.
    POINT pt{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
    switch (message) {
        case WM_PAINT: Paint(list); return 0;
        case WM_ERASEBKGND: return 1;
        // Clicking the list must not take activation from the dialog, since a combo box that loses
        // the focus closes its list.
        case WM_MOUSEACTIVATE: return 3;  // MA_NOACTIVATE
        case WM_LBUTTONDOWN: MouseDown(list, *l, combo, *c, pt); return 0;
        case WM_MOUSEMOVE: MouseMove(list, *l, combo, *c, pt); return 0;
        case WM_LBUTTONUP: MouseUp(list, *l, combo, *c, pt); return 0;
        case WM_DESTROY:
            // Destroyed with its dialog while open: the combo box no longer has a list.
            if (c->list == list) c->list = nullptr;
            return 0;
        case WM_CAPTURECHANGED:
            // Losing the capture to another window cancels the list. CloseComboList clears c->list
            // first, so a capture message that arrives during its own work stops at the second
            // test.
            if (reinterpret_cast<HWND>(lParam) != list && c->list == list) CloseComboList(combo, false);
            return 0;
        // Hosts that give the popup the keyboard: its keys are the combo box's.
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_CHAR:
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP:
        case WM_SYSCHAR:
        case WM_MOUSEWHEEL: return SendMessageA(combo, message, wParam, lParam);
        default: return DefWindowProcA(list, message, wParam, lParam);
    }
}

}  // namespace

namespace user32 {

void OpenComboList(HWND combo) {
    auto* c = ExtensionOf<ComboState>(combo);
    if (!c || c->list || !IsWindowEnabled(combo)) return;
    NotifyParent(combo, CBN_DROPDOWN);
    // The parent may fill, open or destroy the combo box while handling CBN_DROPDOWN, so the state
    // is fetched again, and the rows are counted only after this.
    if (!(c = ExtensionOf<ComboState>(combo)) || c->list) return;
    c->rows = ListRows(combo, *c);
    c->hot = c->selection;
    // Puts the selection at the top if enough items follow it. With 10 items, 5 rows and selection
    // 8, KeepHotVisible pulls top back to 5, so the last page is full.
    c->top = c->selection >= 0 ? c->selection : 0;
    KeepHotVisible(*c);

    RECT face;
    GetWindowRect(combo, &face);
    int width = face.right - face.left, height = c->rows * c->itemHeight + 2;
    // Below the face, or above it when the display has no room below.
    host::Backend& h = host::Current();
    // The whole screen is the fallback when no display contains the top left corner of the face.
    host::Rect d{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    for (int i = 0; i < h.DisplayCount(); ++i) {
        host::Rect b = h.Display(i).bounds;
        if (face.left >= b.x && face.left < b.x + b.width && face.top >= b.y && face.top < b.y + b.height) d = b;
    }
    int y = face.bottom;
    // Goes above only if it fits there: on a display 600 high, with a face from 560 to 580 and a
    // list of 72, y becomes 488. If neither side has room, the list stays below.
    if (y + height > d.y + d.height && face.top - height >= d.y) y = face.top - height;

    Window* top = TopLevelOf(FindWindowRecord(combo));
    HWND list = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, COMBOLIST_CLASS, "", WS_POPUP, face.left, y, width,
                                height, top ? top->handle : nullptr, nullptr, nullptr, nullptr);
    Window* lw = FindWindowRecord(list);
    // Creating the window can run other handlers, so the combo's state is looked up once more; if
    // it is gone, the new popup is destroyed again.
    if (!lw || !(c = ExtensionOf<ComboState>(combo))) {
        if (lw) DestroyWindow(list);
        return;
    }
    auto state = std::make_unique<ListState>();
    state->combo = combo;
    // The window record owns the ListState from here. It is attached before the popup is shown or
    // captured, because ListProc needs it to paint and to handle the mouse.
    lw->extension = std::move(state);
    c->list = list;
    // Shown without activation, so the focus and the keys stay with the combo box.
    ShowWindow(list, SW_SHOWNA);
    SetCapture(list);
    InvalidateRect(combo, nullptr, FALSE);
    UpdateWindow(list);
}

void CloseComboList(HWND combo, bool take) {
    auto* c = ExtensionOf<ComboState>(combo);
    if (!c || !c->list) return;
    HWND list = c->list;
    // The highlight is saved before the state is reset. Clearing c->list before the window goes
    // makes a nested call return early, so the parent is notified once.
    int chosen = c->hot;
    c->list = nullptr;
    c->hot = -1;
    if (GetCapture() == list) S().capture = nullptr;
    DestroyWindow(list);
    // Hosts that gave the popup the keyboard hand it back to the dialog.
    if (Window* top = TopLevelOf(FindWindowRecord(combo)); top && top->surface) host::Current().Raise(top->surface);
    InvalidateRect(combo, nullptr, FALSE);
    // The parent hears CBN_SELENDOK or CBN_SELENDCANCEL, then CBN_CLOSEUP, and CBN_SELCHANGE last
    // if the selection moved. Its handlers may destroy the combo box, so c is not used after this;
    // SelectByUser looks the state up again.
    NotifyParent(combo, take ? CBN_SELENDOK : CBN_SELENDCANCEL);
    NotifyParent(combo, CBN_CLOSEUP);
    if (take && chosen >= 0) SelectByUser(combo, chosen);
}

void ShowListChange(HWND combo, bool revealHot) {
    auto* c = ExtensionOf<ComboState>(combo);
    if (!c || !c->list) return;
    int n = static_cast<int>(c->items.size());
    // Removing items can leave the highlight past the end; it is dropped before KeepHotVisible
    // could scroll to it. The row count is not worked out again, since the popup keeps its height
    // while open.
    if (c->hot >= n) c->hot = -1;
    if (revealHot) KeepHotVisible(*c);
    else ClampTop(*c);
    InvalidateRect(c->list, nullptr, FALSE);
    // Paints at once instead of waiting for the next paint message, so the list keeps up with a
    // drag or a held key.
    UpdateWindow(c->list);
}

void RegisterComboListClass() { RegisterSystemClass(COMBOLIST_CLASS, ListProc, nullptr); }

}  // namespace user32
