// The button class: push and default push buttons, check boxes, radio buttons (the auto
// ones check themselves and clear the rest of their group) and group boxes, drawn with gdi32.
#include <algorithm>
#include <string>

#include "Controls.h"
#include "Painter.h"

using namespace user32;

namespace {

constexpr int BOX_SIZE = 13;  // check box and radio circle, pixels
constexpr int BOX_GAP = 4;    // between the box and the text

// State of one button, kept in the window record's extension and created by ButtonProc. The button
// type is not stored here; it stays in the window style.
struct ButtonState : WindowExtension {
    UINT check = BST_UNCHECKED;
    // While tracking is set, this follows whether the pointer is over the button. Without
    // tracking, it comes from the space bar or BM_SETSTATE.
    bool pushed = false;    // held down by the mouse or the space bar
    bool tracking = false;  // the mouse went down on it and holds the capture
    bool focused = false;
    // Holds the handle WM_SETFONT passed in, null until then; nothing here deletes it.
    HFONT font = nullptr;
};

// Reads the style anew on each call, so a type changed by BM_SETSTYLE counts at once. The result
// is one number out of a list, not a set of flags: compare it with ==.
DWORD TypeOf(HWND h) { return static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE)) & BS_TYPEMASK; }

bool IsRadio(DWORD type) { return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON; }
bool IsCheckBox(DWORD type) {
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
}
bool IsPush(DWORD type) { return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON; }

// Shared by clicks and BM_SETCHECK. Push buttons and group boxes have no check state, so the call
// leaves them alone.
void SetCheck(HWND h, ButtonState* b, UINT check) {
    DWORD type = TypeOf(h);
    if (!IsRadio(type) && !IsCheckBox(type)) return;
    // Values out of range become checked, and so does the indeterminate state on a type with only
    // two states: 2 sent to a radio button is stored as 1.
    if (check > BST_INDETERMINATE || (check == BST_INDETERMINATE && type != BS_3STATE && type != BS_AUTO3STATE))
        check = BST_CHECKED;
    // The tab stop is settled before the check value is compared, so it is corrected even when the
    // check itself does not change.
    if (IsRadio(type)) {
        // The checked radio button of a group is the one Tab reaches.
        DWORD style = static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE));
        DWORD wanted = check ? (style | WS_TABSTOP) : (style & ~static_cast<DWORD>(WS_TABSTOP));
        if (wanted != style) {
            if (Window* w = FindWindowRecord(h)) w->style = wanted;
        }
    }
    if (b->check != check) {
        b->check = check;
        InvalidateRect(h, nullptr, FALSE);
    }
}

// The other auto radio buttons of the button's group (between WS_GROUP marks).
void ClearGroup(HWND h) {
    Window* w = FindWindowRecord(h);
    Window* parent = w ? FindWindowRecord(w->parent) : nullptr;
    if (!parent) return;
    const std::vector<HWND>& kids = parent->children;
    size_t at = 0;
    while (at < kids.size() && kids[at] != h) ++at;
    if (at == kids.size()) return;
    // Walks back to the nearest sibling with WS_GROUP, the button itself included, or to the first
    // child. With children A(group), B, C, D(group) and a click on C, start lands on A; the loop
    // below then clears A and B and stops at D.
    size_t start = at;
    while (start > 0 && !(GetWindowLongA(kids[start], GWL_STYLE) & WS_GROUP)) --start;
    for (size_t i = start; i < kids.size(); ++i) {
        if (i > start && (GetWindowLongA(kids[i], GWL_STYLE) & WS_GROUP)) break;
        if (kids[i] == h || lstrcmpiA(FindWindowRecord(kids[i])->cls->name.c_str(), BUTTON_CLASS) != 0) continue;
        // Going through the message lets each sibling update its own state, which also takes away
        // its WS_TABSTOP and leaves the clicked button as the group's tab stop.
        if (TypeOf(kids[i]) == BS_AUTORADIOBUTTON) SendMessageA(kids[i], BM_SETCHECK, BST_UNCHECKED, 0);
    }
}

// What a click does: auto buttons change their state, then the parent hears BN_CLICKED.
void Click(HWND h, ButtonState* b) {
    switch (TypeOf(h)) {
        case BS_AUTOCHECKBOX: SetCheck(h, b, b->check ? BST_UNCHECKED : BST_CHECKED); break;
        // Cycles unchecked, checked, indeterminate: 0, 1, 2, then 0 again.
        case BS_AUTO3STATE: SetCheck(h, b, (b->check + 1) % 3); break;
        case BS_AUTORADIOBUTTON:
            SetCheck(h, b, BST_CHECKED);
            ClearGroup(h);
            break;
        // The types that are not automatic keep their check as it is; the parent has to send
        // BM_SETCHECK when it hears of the click.
        default: break;
    }
    // The parent is told last, so a handler that asks for the check state already sees the new
    // one.
    NotifyParent(h, BN_CLICKED);
}

void DrawCircle(Painter& p, int left, int top, bool checked, bool enabled) {
    // Rows of a circle of diameter BOX_SIZE: a white disc, a grey ring, a dot when checked.
    const double r = BOX_SIZE / 2.0, cx = left + r, cy = top + r;
    COLORREF ring = GetSysColor(COLOR_BTNSHADOW);
    COLORREF inside = enabled ? GetSysColor(COLOR_WINDOW) : GetSysColor(COLOR_BTNFACE);
    COLORREF dot = enabled ? GetSysColor(COLOR_WINDOWTEXT) : GetSysColor(COLOR_GRAYTEXT);
    for (int y = 0; y < BOX_SIZE; ++y)
        for (int x = 0; x < BOX_SIZE; ++x) {
            // Distances are taken from pixel centres. With a size of 13, r is 6.5 and pixel 6 has
            // distance 0, so the circle is symmetric about its middle pixel.
            double dx = left + x + 0.5 - cx, dy = top + y + 0.5 - cy, d2 = dx * dx + dy * dy;
            COLORREF c;
            // Corner pixels outside the disc are not written, so the background filled by Paint
            // shows there.
            if (d2 > r * r) continue;
            if (d2 > (r - 1.2) * (r - 1.2)) c = ring;
            else if (checked && d2 <= 2.6 * 2.6) c = dot;
            else c = inside;
            SetPixel(p.dc(), left + x, top + y, c);
        }
}

void DrawCheckBox(Painter& p, int left, int top, UINT check, bool enabled) {
    RECT box{left, top, left + BOX_SIZE, top + BOX_SIZE};
    // The indeterminate state gets the same tick as the checked one; only the face-coloured fill
    // tells them apart on an enabled box.
    p.Fill(box, enabled && check != BST_INDETERMINATE ? GetSysColor(COLOR_WINDOW) : GetSysColor(COLOR_BTNFACE));
    p.Frame(box, GetSysColor(COLOR_BTNSHADOW));
    if (!check) return;
    COLORREF mark = enabled ? GetSysColor(COLOR_WINDOWTEXT) : GetSysColor(COLOR_GRAYTEXT);
    // A tick: down from (3,6) to (5,8), then up to (9,4), three pixels thick.
    for (int i = 0; i < 7; ++i) {
        int x = left + 3 + i;
        // For i = 0, 1, 2 the rows are 6, 7, 8; for i = 3 to 6 they climb through 7, 6, 5, 4.
        int y = top + (i <= 2 ? 6 + i : 8 - (i - 2));
        p.Fill({x, y - 1, x + 1, y + 2}, mark);
    }
}

void Paint(HWND h, ButtonState* b) {
    PAINTSTRUCT ps;
    RECT r;
    HDC dc = BeginControlPaint(h, ps, r);
    if (!dc) return;
    DWORD type = TypeOf(h);
    DWORD style = static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE));
    bool enabled = IsWindowEnabled(h) != FALSE;
    std::string text = ControlText(h);
    ControlColors colors = ColorsFromParent(h, dc, WM_CTLCOLORBTN);
    Painter p(dc, b->font);
    COLORREF textColor = enabled ? colors.text : GetSysColor(COLOR_GRAYTEXT);
    int lh = p.LineHeight();
    std::string plain = StripMnemonic(text);
    auto label = [&](int x, int y) {
        // The light copy goes first, one pixel right and down, so the grey text drawn next lies on
        // top of it.
        if (!enabled) p.Label(x + 1, y + 1, text, GetSysColor(COLOR_BTNHIGHLIGHT));  // etched look
        p.Label(x, y, text, textColor);
    };

    if (type == BS_GROUPBOX) {
        // Only the frame and its title: the controls inside draw themselves.
        int top = lh / 2;
        // The top line runs at half the text height, level with the middle of the title. Two
        // frames one pixel apart make the groove, the darker one drawn last.
        RECT frame{r.left, r.top + top, r.right, r.bottom};
        p.Frame({frame.left + 1, frame.top + 1, frame.right, frame.bottom}, GetSysColor(COLOR_BTNHIGHLIGHT));
        p.Frame({frame.left, frame.top, frame.right - 1, frame.bottom - 1}, GetSysColor(COLOR_BTNSHADOW));
        if (!plain.empty()) {
            int w = p.Measure(plain).cx;
            // Clears the frame line behind the title with two pixels to spare on each side: a
            // title 40 wide clears 8 to 52 and its text covers 10 to 50.
            RECT title{8, 0, std::min<LONG>(r.right, 8 + w + 4), lh};
            FillRect(dc, &title, colors.background);
            label(10, 0);
        }
    } else if (IsPush(type)) {
        bool isDefault = ShowsDefaultFrame(h);
        p.Fill(r, GetSysColor(COLOR_BTNFACE));
        RECT face = r;
        if (isDefault) {
            p.Frame(face, GetSysColor(COLOR_WINDOWFRAME));
            // The edge and the focus frame are placed relative to the shrunken face, so they do
            // not paint over the default frame.
            InflateRect(&face, -1, -1);
        }
        if (b->pushed) {
            p.Frame(face, GetSysColor(COLOR_BTNSHADOW));
        } else {
            p.Edge(face, false);
        }
        SIZE s = p.Measure(plain);
        // Centring uses the width of the stripped text, while label draws the raw one. A pressed
        // button moves its text one pixel right and down.
        int x = (r.right - s.cx) / 2 + (b->pushed ? 1 : 0), y = (r.bottom - lh) / 2 + (b->pushed ? 1 : 0);
        label(x, y);
        if (b->focused) p.FocusFrame({face.left + 3, face.top + 3, face.right - 3, face.bottom - 3}, colors.text);
    } else {
        // Check box or radio button: the box on the left, the text after it.
        FillRect(dc, &r, colors.background);
        int boxTop = (r.bottom - BOX_SIZE) / 2;
        bool leftText = (style & BS_LEFTTEXT) != 0;
        int boxLeft = leftText ? r.right - BOX_SIZE : 0;
        // A box held down is drawn with the disabled colours, which serves as its pressed look;
        // the label keeps its normal colour.
        if (IsRadio(type)) DrawCircle(p, boxLeft, boxTop, b->check == BST_CHECKED, enabled && !b->pushed);
        else DrawCheckBox(p, boxLeft, boxTop, b->check, enabled && !b->pushed);
        // Text starts at 13 + 4 = 17 when the box is on the left, or at 0 when BS_LEFTTEXT moves
        // the box to the right edge.
        int x = leftText ? 0 : BOX_SIZE + BOX_GAP;
        int y = (r.bottom - lh) / 2;
        label(x, y);
        if (b->focused && !plain.empty()) {
            SIZE s = p.Measure(plain);
            p.FocusFrame({x - 1, y, std::min<LONG>(r.right, x + s.cx + 2), std::min<LONG>(r.bottom, y + lh + 1)},
                         colors.text);
        }
    }
    EndPaint(h, &ps);
}

// Answers WM_GETDLGCODE, from which dialog keyboard handling learns the kind of button. Check
// boxes fall through to plain DLGC_BUTTON.
UINT DialogCode(DWORD type) {
    if (type == BS_GROUPBOX) return DLGC_STATIC;
    if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    if (type == BS_PUSHBUTTON) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    if (IsRadio(type)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
    return DLGC_BUTTON;
}

LRESULT CALLBACK ButtonProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = FindWindowRecord(h);
    if (!w) return 0;
    // The state is made on the first message that finds no extension, so the cases below can rely
    // on it. If the record carries another kind of extension, the cast gives null and default
    // handling takes over.
    if (!w->extension) w->extension = std::make_unique<ButtonState>();
    auto* b = dynamic_cast<ButtonState*>(w->extension.get());
    if (!b) return DefWindowProcA(h, message, wParam, lParam);
    DWORD type = TypeOf(h);
    switch (message) {
        case WM_PAINT: Paint(h, b); return 0;
        case WM_ERASEBKGND: return 1;  // painting covers what it needs
        case WM_GETDLGCODE: return DialogCode(type);
        case WM_SETFONT:
            b->font = reinterpret_cast<HFONT>(wParam);
            if (LOWORD(lParam)) InvalidateRect(h, nullptr, FALSE);
            return 0;
        case WM_GETFONT: return reinterpret_cast<LRESULT>(b->font);
        case BM_GETCHECK: return b->check;
        case BM_SETCHECK: SetCheck(h, b, static_cast<UINT>(wParam)); return 0;
        case BM_GETSTATE: return b->check | (b->pushed ? BST_PUSHED : 0) | (b->focused ? BST_FOCUS : 0);
        case BM_SETSTATE:
            if (b->pushed != (wParam != 0)) {
                b->pushed = wParam != 0;
                InvalidateRect(h, nullptr, FALSE);
            }
            return 0;
        case BM_SETSTYLE:
            // Swaps only the type bits; the rest of the style, such as WS_TABSTOP or BS_LEFTTEXT,
            // is kept.
            w->style = (w->style & ~static_cast<DWORD>(BS_TYPEMASK)) | (static_cast<DWORD>(wParam) & BS_TYPEMASK);
            if (LOWORD(lParam)) InvalidateRect(h, nullptr, FALSE);
            return 0;
        case BM_CLICK:
            if (IsWindowEnabled(h) && type != BS_GROUPBOX) Click(h, b);
            return 0;
        case WM_LBUTTONDOWN:
            if (type == BS_GROUPBOX || !IsWindowEnabled(h)) return 0;  // a disabled button takes no clicks
            if (GetFocus() != h) SetFocus(h);
            // SetFocus runs other handlers, which may destroy this window. Its record is looked up
            // again because b belongs to it and must not be touched once it is gone.
            if (!(w = FindWindowRecord(h))) return 0;
            b->tracking = true;
            b->pushed = true;
            SetCapture(h);
            InvalidateRect(h, nullptr, FALSE);
            return 0;
        case WM_MOUSEMOVE:
            if (b->tracking) {
                RECT r;
                GetClientRect(h, &r);
                // Under capture the pointer can be left of or above the button. The SHORT casts
                // keep the sign: 0xFFFB is read as -5, not 65531.
                bool inside = PtInRect(&r, {static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))});
                if (inside != b->pushed) {
                    b->pushed = inside;
                    InvalidateRect(h, nullptr, FALSE);
                }
            }
            return 0;
        case WM_LBUTTONUP:
            if (b->tracking) {
                bool inside = b->pushed;
                // The flags are cleared before the capture is released, so the resulting
                // WM_CAPTURECHANGED finds no press to cancel. The saved value decides whether this
                // counts as a click.
                b->tracking = b->pushed = false;
                if (GetCapture() == h) ReleaseCapture();
                InvalidateRect(h, nullptr, FALSE);
                if (inside) Click(h, b);
            }
            return 0;
        case WM_CAPTURECHANGED:
            // Another window took the capture, so the press is dropped without a click.
            if (b->tracking && reinterpret_cast<HWND>(lParam) != h) {
                b->tracking = b->pushed = false;
                InvalidateRect(h, nullptr, FALSE);
            }
            return 0;
        case WM_KEYDOWN:
            // Key repeat sends this message again while space is held; the pushed test ignores the
            // repeats.
            if (wParam == VK_SPACE && type != BS_GROUPBOX && !b->pushed) {
                b->pushed = true;
                InvalidateRect(h, nullptr, FALSE);
            }
            return 0;
        case WM_KEYUP:
            // A release of space during a mouse press does nothing, since that press ends with the
            // mouse button.
            if (wParam == VK_SPACE && b->pushed && !b->tracking) {
                b->pushed = false;
                InvalidateRect(h, nullptr, FALSE);
                Click(h, b);
            }
            return 0;
        case WM_SETFOCUS:
            b->focused = true;
            InvalidateRect(h, nullptr, FALSE);
            NoteDialogFocus(h);
            return 0;
        case WM_KILLFOCUS:
            b->focused = false;
            // Losing focus cancels a press made with space, so a later key release cannot click. A
            // mouse press goes on until release or loss of capture.
            if (b->pushed && !b->tracking) b->pushed = false;
            InvalidateRect(h, nullptr, FALSE);
            return 0;
        case WM_ENABLE: InvalidateRect(h, nullptr, FALSE); return 0;
        default: return DefWindowProcA(h, message, wParam, lParam);
    }
}

}  // namespace

namespace user32 {

void RegisterButtonClass() { RegisterSystemClass(BUTTON_CLASS, ButtonProc, nullptr); }

}  // namespace user32
