// The static class: text labels (left, centred or right, wrapped, the mnemonic underlined
// unless SS_NOPREFIX), a disabled look, and the plain rectangles and frames.
#include <string>

#include "Controls.h"
#include "Painter.h"

using namespace user32;

namespace {

// Window procedure and painting for the built-in text label and simple rectangle class. The
// procedure attaches a StaticState to the window record on the first message it gets, and later
// messages reach the same state through that record. Setting the font or changing the enabled
// state just invalidates the window; the look is worked out afresh in Paint from the style bits,
// the enabled bit, the text and the stored font. RegisterStaticClass ties the procedure to its
// class name.
struct StaticState : WindowExtension {
    HFONT font = nullptr;
};

void Paint(HWND h, StaticState* st) {
    PAINTSTRUCT ps;
    RECT r;
    HDC dc = BeginControlPaint(h, ps, r);
    if (!dc) return;
    DWORD style = static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE));
    DWORD type = style & SS_TYPEMASK;
    ControlColors colors = ColorsFromParent(h, dc, WM_CTLCOLORSTATIC);
    switch (type) {
        case SS_BLACKRECT:
        case SS_GRAYRECT:
        case SS_WHITERECT:
        case SS_BLACKFRAME:
        case SS_GRAYFRAME:
        case SS_WHITEFRAME: {
            int colour = (type == SS_BLACKRECT || type == SS_BLACKFRAME)  ? COLOR_WINDOWFRAME
                         : (type == SS_GRAYRECT || type == SS_GRAYFRAME) ? COLOR_BTNSHADOW
                                                                        : COLOR_WINDOW;
            Painter p(dc);
            // The style constants run 4 to 6 for the filled rectangles and 7 to 9 for the frames,
            // so this one comparison separates them: SS_GRAYRECT (5) is filled, SS_GRAYFRAME (8)
            // is outlined.
            if (type <= SS_WHITERECT) p.Fill(r, GetSysColor(colour));
            else p.Frame(r, GetSysColor(colour));
            break;
        }
        default: {
            FillRect(dc, &r, colors.background);
            std::string text = ControlText(h);
            UINT format = DT_NOCLIP | DT_EXPANDTABS;
            if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
            if (type == SS_CENTER) format |= DT_CENTER | DT_WORDBREAK;
            else if (type == SS_RIGHT) format |= DT_RIGHT | DT_WORDBREAK;
            else if (type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP) format |= DT_SINGLELINE;
            else format |= DT_WORDBREAK;
            Painter p(dc, st->font);
            SetBkMode(dc, TRANSPARENT);
            if (!IsWindowEnabled(h)) {
                // Disabled text: grey with a light shadow, as the platform etches it.
                RECT shadow = r;
                // The highlight copy goes one pixel right and down and is drawn first, so the grey
                // text lands on top of it.
                OffsetRect(&shadow, 1, 1);
                SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
                DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &shadow, format);
                SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
            } else {
                SetTextColor(dc, colors.text);
            }
            DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
            break;
        }
    }
    EndPaint(h, &ps);
}

LRESULT CALLBACK StaticProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = FindWindowRecord(h);
    if (!w) return 0;
    if (!w->extension) w->extension = std::make_unique<StaticState>();
    auto* st = dynamic_cast<StaticState*>(w->extension.get());
    // An extension of another type means the window belongs to a different control class, so its
    // state is left alone.
    if (!st) return DefWindowProcA(h, message, wParam, lParam);
    switch (message) {
        case WM_PAINT: Paint(h, st); return 0;
        // Reports the background as erased; the text branch of Paint fills it together with the
        // text.
        case WM_ERASEBKGND: return 1;
        case WM_GETDLGCODE: return DLGC_STATIC;
        // Lets mouse input fall through to the window underneath.
        case WM_NCHITTEST: return HTTRANSPARENT;
        case WM_SETFONT:
            st->font = reinterpret_cast<HFONT>(wParam);
            // The low word of lParam is the caller's redraw flag.
            if (LOWORD(lParam)) InvalidateRect(h, nullptr, FALSE);
            return 0;
        case WM_GETFONT: return reinterpret_cast<LRESULT>(st->font);
        case WM_ENABLE: InvalidateRect(h, nullptr, FALSE); return 0;
        default: return DefWindowProcA(h, message, wParam, lParam);
    }
}

}  // namespace

namespace user32 {

void RegisterStaticClass() { RegisterSystemClass(STATIC_CLASS, StaticProc, nullptr); }

}  // namespace user32
