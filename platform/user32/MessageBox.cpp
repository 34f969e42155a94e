// MessageBoxA: a real modal box (icon, multi-line text, buttons; Enter, Space, Esc, Tab,
// arrows and the mouse) run in its own loop that keeps dispatching; every box is also written
// to standard error, and on the headless host it is answered with its default button.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "Painter.h"
#include "WindowSystem.h"
#include "user32/Testing.h"

using namespace user32;

namespace {

// Turns the type flags into buttons, an icon and default and Esc answers, lays them out, and runs
// a nested message loop until one answer is set. RunBox keeps the state in a Box on its stack and
// publishes it through activeBox, from which the window procedure paints and handles input. An
// answer goes through Finish, which only sets fields; RunBox sees them after the dispatch and does
// the teardown itself. Where the loop ends without an answer, the default button's answer is
// returned.
constexpr char BOX_CLASS[] = "MessageBox";
constexpr int BOX_MARGIN = 12;
constexpr int BOX_ICON = 32;
constexpr int BOX_BUTTON_W = 75;
constexpr int BOX_BUTTON_H = 23;
constexpr int BOX_BUTTON_GAP = 6;

// The label keeps its & marker for the mnemonic. The rectangle is in client coordinates and stays
// empty until RunBox lays out the buttons.
struct Button {
    int answer;
    const char* label;
    RECT rect;
};

struct Box {
    std::string text;
    std::vector<std::string> lines;
    HICON icon = nullptr;
    std::vector<Button> buttons;
    // Must stay a valid index into buttons, as Enter and Space use it unchecked. DefaultIndex, the
    // wrap in BoxProc and the test on a mouse press keep it so.
    int focused = 0;
    // Index of the button the mouse went down on, or -1 for none.
    int pressed = -1;
    int escapeAnswer = 0;  // 0: Esc and the close box do nothing
    int answer = 0;
    bool done = false;
};

// The box that BoxProc serves. RunBox saves the previous value and puts it back, so a box opened
// from within another's loop can nest.
Box* activeBox = nullptr;

std::vector<Button> ButtonsOf(UINT type) {
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL: return {{IDOK, "OK", {}}, {IDCANCEL, "Cancel", {}}};
        case MB_ABORTRETRYIGNORE: return {{IDABORT, "&Abort", {}}, {IDRETRY, "&Retry", {}}, {IDIGNORE, "&Ignore", {}}};
        case MB_YESNOCANCEL: return {{IDYES, "&Yes", {}}, {IDNO, "&No", {}}, {IDCANCEL, "Cancel", {}}};
        case MB_YESNO: return {{IDYES, "&Yes", {}}, {IDNO, "&No", {}}};
        case MB_RETRYCANCEL: return {{IDRETRY, "&Retry", {}}, {IDCANCEL, "Cancel", {}}};
        case MB_CANCELTRYCONTINUE:
            return {{IDCANCEL, "Cancel", {}}, {IDTRYAGAIN, "&Try Again", {}}, {IDCONTINUE, "&Continue", {}}};
        default: return {{IDOK, "OK", {}}};
    }
}

int DefaultIndex(UINT type, size_t buttons) {
    // The default button is stored from bit 8 up: MB_DEFBUTTON2 is 0x100 and gives index 1.
    // MB_DEFBUTTON3 on a box with two buttons gives 2, which is out of range and falls back to 0.
    size_t index = (type & MB_DEFMASK) >> 8;
    return static_cast<int>(index < buttons ? index : 0);
}

// Cancel wins where there is one, and a lone OK also answers Esc. Yes/No and Abort/Retry/Ignore
// give 0, so those boxes cannot be dismissed without a choice.
int EscapeAnswer(const std::vector<Button>& buttons) {
    for (const Button& b : buttons)
        if (b.answer == IDCANCEL) return IDCANCEL;
    return buttons.size() == 1 ? buttons[0].answer : 0;
}

HICON IconOf(UINT type) {
    switch (type & MB_ICONMASK) {
        case MB_ICONHAND: return LoadIconA(nullptr, IDI_HAND);
        case MB_ICONQUESTION: return LoadIconA(nullptr, IDI_QUESTION);
        case MB_ICONEXCLAMATION: return LoadIconA(nullptr, IDI_EXCLAMATION);
        case MB_ICONASTERISK: return LoadIconA(nullptr, IDI_ASTERISK);
        default: return nullptr;
    }
}

std::vector<std::string> SplitLines(const std::string& text) {
    // Starts with one line, so empty text still yields one empty line. Carriage returns are
    // dropped: "a\r\nb" gives "a" and "b".
    std::vector<std::string> lines(1);
    for (char c : text) {
        if (c == '\n') lines.emplace_back();
        else if (c != '\r') lines.back() += c;
    }
    return lines;
}

// Breaks every line that is wider than width at its last space that fits (or anywhere, for
// a word wider than the line).
std::vector<std::string> WrapLines(Painter& p, const std::vector<std::string>& lines, int width) {
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        std::string rest = line;
        // A single character is never split, even when it is wider than the line, so the loop
        // ends.
        while (p.Measure(rest).cx > width && rest.size() > 1) {
            // The longest prefix that fits, by halving (text width grows with length).
            size_t fit = 1, hi = rest.size();
            // Throughout, hi is a length that is too wide, and fit is one that fits or the minimum
            // of 1. For 10 characters of which 6 fit, mid runs 5, 7, 6 and the search stops with
            // fit = 6 and hi = 7.
            while (fit + 1 < hi) {
                size_t mid = (fit + hi) / 2;
                if (p.Measure(rest.substr(0, mid)).cx <= width) fit = mid;
                else hi = mid;
            }
            // The search includes position fit itself, so a space just after the longest fitting
            // prefix counts and no word is broken needlessly.
            size_t cut = rest.rfind(' ', fit);
            // A cut at 0 would push an empty line, so a leading space does not count as a break.
            if (cut == std::string::npos || cut == 0) cut = fit;
            out.push_back(rest.substr(0, cut));
            // The space at the break is dropped; further spaces stay at the start of the next
            // line.
            rest = rest.substr(cut < rest.size() && rest[cut] == ' ' ? cut + 1 : cut);
        }
        out.push_back(rest);
    }
    return out;
}

void Finish(Box& b, int answer) {
    b.answer = answer;
    b.done = true;
}

void Paint(HWND hwnd, Box& b) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (dc) {
        Painter p(dc);
        RECT r;
        GetClientRect(hwnd, &r);
        // Must match the layout in RunBox, which places the button rectangles by the same margins.
        // The margin above the buttons belongs to the lower band.
        int buttonTop = r.bottom - BOX_MARGIN - BOX_BUTTON_H;
        p.Fill({0, 0, r.right, buttonTop - BOX_MARGIN}, GetSysColor(COLOR_WINDOW));
        p.Fill({0, buttonTop - BOX_MARGIN, r.right, r.bottom}, GetSysColor(COLOR_BTNFACE));
        int textX = BOX_MARGIN;
        if (b.icon) {
            p.Icon(BOX_MARGIN, BOX_MARGIN, b.icon);
            textX += BOX_ICON + BOX_MARGIN;
        }
        int lh = p.LineHeight();
        int textHeight = lh * static_cast<int>(b.lines.size());
        // Text shorter than the icon is centred beside it: one line of 14 pixels starts at 12 +
        // (32 - 14) / 2 = 21. Taller text starts at the margin.
        int y = BOX_MARGIN + (textHeight < BOX_ICON && b.icon ? (BOX_ICON - textHeight) / 2 : 0);
        for (const std::string& line : b.lines) {
            p.Text(textX, y, line, GetSysColor(COLOR_WINDOWTEXT));
            y += lh;
        }
        for (size_t i = 0; i < b.buttons.size(); ++i) {
            const Button& button = b.buttons[i];
            bool focused = static_cast<int>(i) == b.focused;
            RECT br = button.rect;
            p.Fill(br, b.pressed == static_cast<int>(i) ? GetSysColor(COLOR_3DLIGHT) : RGB(225, 225, 225));
            p.Frame(br, focused ? GetSysColor(COLOR_HIGHLIGHT) : GetSysColor(COLOR_BTNSHADOW));
            if (focused) p.Frame({br.left + 1, br.top + 1, br.right - 1, br.bottom - 1}, GetSysColor(COLOR_HIGHLIGHT));
            // The label is measured without its marker, so that the centring follows the visible
            // text.
            std::string plain = StripMnemonic(button.label);
            SIZE s = p.Measure(plain);
            p.Label(br.left + (BOX_BUTTON_W - s.cx) / 2, br.top + (BOX_BUTTON_H - lh) / 2, button.label,
                    GetSysColor(COLOR_BTNTEXT));
        }
    }
    EndPaint(hwnd, &ps);
}

int ButtonAt(Box& b, LPARAM lParam) {
    // The SHORT casts keep negative coordinates negative, so a point left of or above the client
    // area hits no button.
    POINT pt{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
    for (size_t i = 0; i < b.buttons.size(); ++i)
        if (PtInRect(&b.buttons[i].rect, pt)) return static_cast<int>(i);
    return -1;
}

LRESULT CALLBACK BoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Box* b = activeBox;
    // With no box active, messages get default handling.
    if (!b) return DefWindowProcA(hwnd, message, wParam, lParam);
    switch (message) {
        case WM_PAINT: Paint(hwnd, *b); return 0;
        case WM_ERASEBKGND: return 1;
        case WM_KEYDOWN:
            switch (wParam) {
                case VK_RETURN:
                case VK_SPACE: Finish(*b, b->buttons[b->focused].answer); break;
                case VK_ESCAPE:
                    // With no Esc answer the key does nothing, and the user has to pick a button.
                    if (b->escapeAnswer) Finish(*b, b->escapeAnswer);
                    break;
                case VK_TAB:
                case VK_RIGHT:
                case VK_LEFT: {
                    int n = static_cast<int>(b->buttons.size());
                    bool back = wParam == VK_LEFT || (wParam == VK_TAB && GetKeyState(VK_SHIFT) < 0);
                    // Adding n - 1 steps back without going negative: among 3 buttons, from 0 it
                    // gives 2 % 3 = 2.
                    b->focused = (b->focused + (back ? n - 1 : 1)) % n;
                    InvalidateRect(hwnd, nullptr, FALSE);
                    break;
                }
                default: break;
            }
            return 0;
        case WM_CHAR: {
            // A button's mnemonic answers with it.
            for (const Button& button : b->buttons) {
                int m = -1;
                std::string plain = StripMnemonic(button.label, &m);
                // Setting bit 0x20 folds ASCII letter case, so 'y' and 'Y' both match the Y of
                // "&Yes".
                if (m >= 0 && (plain[m] | 0x20) == (static_cast<char>(wParam) | 0x20)) Finish(*b, button.answer);
            }
            return 0;
        }
        case WM_LBUTTONDOWN:
            b->pressed = ButtonAt(*b, lParam);
            if (b->pressed >= 0) b->focused = b->pressed;
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        case WM_LBUTTONUP: {
            int at = ButtonAt(*b, lParam);
            // Press and release must hit the same button, so dragging off it before letting go
            // cancels the click.
            if (at >= 0 && at == b->pressed) Finish(*b, b->buttons[at].answer);
            b->pressed = -1;
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        }
        // Not passed to DefWindowProcA, which would destroy the window; RunBox destroys it after
        // its loop.
        case WM_CLOSE:
            if (b->escapeAnswer) Finish(*b, b->escapeAnswer);
            return 0;
        default: return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

void EnsureClass() {
    if (FindClassRecord(BOX_CLASS)) return;
    WNDCLASSA wc{};
    wc.lpfnWndProc = BoxProc;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = BOX_CLASS;
    RegisterClassA(&wc);
    if (WindowClass* c = FindClassRecord(BOX_CLASS)) c->system = true;
}

int RunBox(HWND owner, const std::string& text, const std::string& caption, UINT type) {
    Box b;
    b.text = text;
    b.lines = SplitLines(text);
    b.icon = IconOf(type);
    b.buttons = ButtonsOf(type);
    b.focused = DefaultIndex(type, b.buttons.size());
    b.escapeAnswer = EscapeAnswer(b.buttons);
    int defaultAnswer = b.buttons[b.focused].answer;

    // Layout in client coordinates; lines wider than a share of the screen wrap at spaces.
    int textWidth = 0, lh = 14;
    // Three quarters of the screen, kept between 200 and 900: a width of 800 gives 600, and 1920
    // gives 1440, cut to 900.
    const int wrapWidth = std::max(200, std::min(900, GetSystemMetrics(SM_CXSCREEN) * 3 / 4));
    {
        HDC measure = GetDC(nullptr);
        Painter p(measure);
        lh = p.LineHeight();
        b.lines = WrapLines(p, b.lines, wrapWidth);
        for (const std::string& line : b.lines) textWidth = std::max(textWidth, static_cast<int>(p.Measure(line).cx));
        ReleaseDC(nullptr, measure);
    }
    // A box never grows past the screen; text beyond it is cut off.
    const int maxLines = std::max(1, (GetSystemMetrics(SM_CYSCREEN) - 160) / std::max(1, lh));
    if (static_cast<int>(b.lines.size()) > maxLines) b.lines.resize(static_cast<size_t>(maxLines));
    int n = static_cast<int>(b.buttons.size());
    int buttonsWidth = n * BOX_BUTTON_W + (n - 1) * BOX_BUTTON_GAP;
    int contentWidth = (b.icon ? BOX_ICON + BOX_MARGIN : 0) + textWidth;
    // One button, an icon and 100 pixels of text need 44 + 100 + 24 = 168, so the minimum of 180
    // applies.
    int width = std::max({contentWidth + 2 * BOX_MARGIN, buttonsWidth + 2 * BOX_MARGIN, 180});
    int contentHeight = std::max(b.icon ? BOX_ICON : 0, lh * static_cast<int>(b.lines.size()));
    // Content of 32 gives 12 + 32 + 24 + 23 + 12 = 103, with the buttons at y = 68 and the lower
    // band starting at 56.
    int height = BOX_MARGIN + contentHeight + 2 * BOX_MARGIN + BOX_BUTTON_H + BOX_MARGIN;
    int bx = (width - buttonsWidth) / 2, by = height - BOX_MARGIN - BOX_BUTTON_H;
    for (int i = 0; i < n; ++i) {
        int x = bx + i * (BOX_BUTTON_W + BOX_BUTTON_GAP);
        b.buttons[i].rect = {x, by, x + BOX_BUTTON_W, by + BOX_BUTTON_H};
    }

    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    RECT wr{0, 0, width, height};
    // The layout is in client pixels; this adds the caption and borders to get the outer size.
    AdjustWindowRectEx(&wr, style, FALSE, WS_EX_DLGMODALFRAME);
    int ww = wr.right - wr.left, wh = wr.bottom - wr.top;
    // Centred over the owner, or on the first display. A box without an owner is still shown
    // as a dialog of the program's active window (above it, centred on it, no taskbar entry
    // of its own), but, as the platform's unowned box, leaves that window enabled.
    RECT over{};
    Window* ownerRecord = TopLevelOf(FindWindowRecord(owner));
    bool disableOwner = ownerRecord != nullptr;
    if (!ownerRecord) {
        ownerRecord = TopLevelOf(FindWindowRecord(GetActiveWindow()));
        if (ownerRecord && !IsWindowVisible(ownerRecord->handle)) ownerRecord = nullptr;
    }
    if (ownerRecord) GetWindowRect(ownerRecord->handle, &over);
    else SetRect(&over, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    int x = over.left + ((over.right - over.left) - ww) / 2, y = over.top + ((over.bottom - over.top) - wh) / 2;

    EnsureClass();
    Box* outer = activeBox;
    // Set before the window is created, as BoxProc needs it for messages sent from creation
    // onwards.
    activeBox = &b;
    HWND previousActive = GetActiveWindow();
    // Remembered so that an owner already disabled by something else is not enabled when this box
    // ends.
    bool ownerWasEnabled = disableOwner && IsWindowEnabled(ownerRecord->handle);
    HWND box = CreateWindowExA(WS_EX_DLGMODALFRAME | WS_EX_TOPMOST, BOX_CLASS, caption.c_str(), style, x, y, ww, wh,
                               ownerRecord ? ownerRecord->handle : nullptr, nullptr, nullptr, nullptr);
    // The owner is not disabled yet at this point, so a failed creation has only activeBox to
    // restore.
    if (!box) {
        activeBox = outer;
        return 0;
    }
    // The owner (if any) is disabled for the box's lifetime, as a modal box does.
    if (ownerWasEnabled) EnableWindow(ownerRecord->handle, FALSE);
    ShowWindow(box, SW_SHOW);
    SetFocus(box);
    UpdateWindow(box);
    ++S().modalDepth;
    while (!b.done) {
        MSG m;
        // With no further message to wait for, the default answer stands in for the user's.
        if (!NextMessage(m, "a message box")) {
            b.answer = defaultAnswer;
            break;
        }
        if (m.message == WM_QUIT) {
            // The quit message was taken off the queue here, so it is posted again for the outer
            // loop to end too.
            PostQuitMessage(static_cast<int>(m.wParam));
            b.answer = defaultAnswer;
            break;
        }
        TranslateMessage(&m);
        DispatchMessageA(&m);
        // A handler may destroy the window without any answer; the return below then falls back to
        // the default.
        if (!IsWindow(box)) break;
    }
    --S().modalDepth;
    // Enabled before the box is destroyed, because a disabled window could not take the activation
    // and another one might come forward.
    if (ownerWasEnabled && IsWindow(ownerRecord->handle)) EnableWindow(ownerRecord->handle, TRUE);
    if (IsWindow(box)) DestroyWindow(box);
    activeBox = outer;
    if (IsWindow(previousActive)) SetActiveWindow(previousActive);
    return b.answer ? b.answer : defaultAnswer;
}

}  // namespace

extern "C" {

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    std::string t = text ? text : "";
    // A null caption becomes "Error", while an empty one is kept as it is.
    std::string c = caption ? caption : "Error";
    std::vector<Button> buttons = ButtonsOf(type);
    int defaultAnswer = buttons[DefaultIndex(type, buttons.size())].answer;
    bool headless = std::string(host::Current().Name()) == "headless";
    // Every box is said on standard error too, so a user at a terminal sees what went wrong.
    std::fprintf(stderr, "filterdemo: message box \"%s\":\n%s\n", c.c_str(), t.c_str());
    // Flushed before the box starts waiting, so the text can be read while the box is still open.
    std::fflush(stderr);
    int answer;
    // Tests can turn interactive boxes on, which sends even the headless host through RunBox.
    if (headless && !testing::InteractiveMessageBoxes()) {
        // Nobody can see a box here: take the default button.
        answer = defaultAnswer;
    } else {
        answer = RunBox(owner, t, c, type);
    }
    // Recorded once the answer is known, for boxes that were shown and boxes answered
    // automatically alike.
    testing::RecordMessageBox({c, t, type, answer});
    return answer;
}

// Plays no sound and reports success.
BOOL WINAPI MessageBeep(UINT) { return TRUE; }

}  // extern "C"
