// Window geometry: frame metrics, AdjustWindowRect, window and client rectangles, moving
// and sizing, coordinate conversion and the system metrics.
#include <algorithm>

#include "WindowSystem.h"

using namespace user32;

namespace user32 {

// The first match decides and thicknesses are not added up. WS_CAPTION contains the WS_DLGFRAME
// bit, so a captioned window that cannot be sized gets the dialog frame and not the thin border.
int FrameThickness(DWORD style, DWORD exStyle) {
    if (style & WS_THICKFRAME) return METRIC_FRAME;
    if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) return METRIC_DLGFRAME;
    if (style & WS_BORDER) return METRIC_BORDER;
    return 0;
}

// WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so both bits must be set; testing for a
// nonzero result would give a caption to a window that merely has a border.
int CaptionHeight(DWORD style) { return (style & WS_CAPTION) == WS_CAPTION ? METRIC_CAPTION : 0; }

// Child windows get 0 whatever their menu field holds, and so does a null window.
int MenuBarHeight(const Window* w) {
    return (w && !w->parent && !(w->style & WS_CHILD) && FindMenuRecord(w->menu)) ? METRIC_MENU : 0;
}

// The client area relative to the window's own top left corner. A window smaller than its frame
// gets an empty area instead of a negative one: with a frame of 4 and a width of 6, left is 4 and
// right would be 2, so right becomes 4.
static RECT ClientInWindow(const Window* w) {
    int f = FrameThickness(w->style, w->exStyle);
    int top = f + CaptionHeight(w->style) + MenuBarHeight(w);
    int width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
    RECT r{f, top, width - f, height - f};
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

POINT ClientOrigin(const Window* w) {
    RECT c = ClientInWindow(w);
    POINT p{w->rect.left + c.left, w->rect.top + c.top};
    // A child's rect is relative to its parent's client area, so each ancestor adds its position
    // and its own frame offset. A frameless child at (10, 10), in a parent at (100, 100) whose
    // client area starts at (4, 23), has its origin at (114, 133).
    for (Window* p2 = FindWindowRecord(w->parent); p2; p2 = FindWindowRecord(p2->parent)) {
        RECT pc = ClientInWindow(p2);
        p.x += p2->rect.left + pc.left;
        p.y += p2->rect.top + pc.top;
    }
    return p;
}

RECT ClientRectOnScreen(const Window* w) {
    RECT c = ClientInWindow(w);
    POINT o = ClientOrigin(w);
    return {o.x, o.y, o.x + (c.right - c.left), o.y + (c.bottom - c.top)};
}

// The host's surface covers the menu bar and the client area but not the frame and caption. With a
// window top of 100, a client top of 45, a menu bar of 19 and a client height of 300, it starts at
// y = 126 and is 319 high.
host::Rect SurfaceRectOf(const Window* w) {
    RECT c = ClientInWindow(w);
    int menu = MenuBarHeight(w);
    return {w->rect.left + c.left, w->rect.top + c.top - menu, c.right - c.left, c.bottom - c.top + menu};
}

uint32_t SurfaceFlagsOf(DWORD style, DWORD exStyle, bool visible) {
    uint32_t flags = 0;
    // Menus and other frameless tool popups are transient boxes above their owner.
    if ((style & WS_POPUP) && (style & WS_CAPTION) != WS_CAPTION && (exStyle & WS_EX_TOOLWINDOW))
        flags |= host::SURFACE_POPUP;
    // A modal frame is a dialog's (message boxes, dialog boxes).
    if ((exStyle & WS_EX_DLGMODALFRAME) && (style & WS_CAPTION) == WS_CAPTION) flags |= host::SURFACE_DIALOG;
    if (style & WS_THICKFRAME) flags |= host::SURFACE_RESIZABLE;
    if ((style & WS_CAPTION) != WS_CAPTION) flags |= host::SURFACE_BORDERLESS;
    if (!visible) flags |= host::SURFACE_HIDDEN;
    return flags;
}

// Callers pass tellHost as false when the host itself reported the new rectangle and it was taken
// unchanged, so the change is not sent back to it.
void ApplyWindowRect(Window* w, const RECT& rect, bool notify, bool tellHost) {
    // The old geometry must be measured before w->rect is overwritten, because these functions
    // compute it from that field.
    RECT oldClient = ClientInWindow(w);
    POINT oldOrigin = ClientOrigin(w);
    int oldMenu = MenuBarHeight(w);
    w->rect = rect;
    RECT client = ClientInWindow(w);
    POINT origin = ClientOrigin(w);
    if (w->surface) {
        if (tellHost) host::Current().SetClientRect(w->surface, SurfaceRectOf(w));
        ResizeStore(w);
    }
    bool resized = (client.right - client.left) != (oldClient.right - oldClient.left) ||
                   (client.bottom - client.top) != (oldClient.bottom - oldClient.top);
    bool moved = origin.x != oldOrigin.x || origin.y != oldOrigin.y;
    // A client area that a device fills whole is not erased first: until the device's next
    // frame the window keeps showing its last one, instead of the class background.
    if (resized || oldMenu != MenuBarHeight(w)) InvalidateWindow(w, !w->presentedByDevice);
    // A window still being created takes its new geometry silently, without WM_MOVE or WM_SIZE.
    if (!notify || !w->created) return;
    HWND handle = w->handle;  // the handlers below may destroy the window
    if (moved) {
        POINT p = w->parent ? POINT{rect.left, rect.top} : origin;
        SendMessageA(handle, WM_MOVE, 0, MAKELPARAM(p.x, p.y));
    }
    // The record is looked up again because the WM_MOVE handler may have destroyed the window.
    if (resized && (w = FindWindowRecord(handle))) {
        WPARAM type = w->minimized ? SIZE_MINIMIZED : w->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
        SendMessageA(handle, WM_SIZE, type, MAKELPARAM(client.right - client.left, client.bottom - client.top));
    }
}

RECT MaximizedRect(Window* w) {
    // The display that holds the window's centre, else the first one.
    host::Backend& h = host::Current();
    // This rectangle stands only while the host lists no display; otherwise the loop takes the
    // first display and replaces it with the one holding the centre.
    host::Rect b{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    POINT centre{(w->rect.left + w->rect.right) / 2, (w->rect.top + w->rect.bottom) / 2};
    for (int i = 0; i < h.DisplayCount(); ++i) {
        host::Rect d = h.Display(i).bounds;
        bool inside = centre.x >= d.x && centre.x < d.x + d.width && centre.y >= d.y && centre.y < d.y + d.height;
        if (i == 0 || inside) b = d;
        if (inside) break;
    }
    int f = FrameThickness(w->style, w->exStyle);
    MINMAXINFO mmi{};
    // The maximized window is larger than the display by its frame on each side, so the frame
    // falls outside. On a 1920 by 1080 display with a frame of 4, the size is 1928 by 1088 at (-4,
    // -4).
    mmi.ptMaxSize = {b.width + 2 * f, b.height + 2 * f};
    mmi.ptMaxPosition = {-f, -f};
    mmi.ptMinTrackSize = {2 * f + 112, 2 * f + CaptionHeight(w->style)};
    mmi.ptMaxTrackSize = {b.width + 2 * f + 12, b.height + 2 * f + 12};
    // The defaults are filled in before the message because the window procedure may change just
    // some of the fields; whatever it leaves is used below.
    SendMessageA(w->handle, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    return {b.x + mmi.ptMaxPosition.x, b.y + mmi.ptMaxPosition.y, b.x + mmi.ptMaxPosition.x + mmi.ptMaxSize.x,
            b.y + mmi.ptMaxPosition.y + mmi.ptMaxSize.y};
}

// Asks the window for its minimum tracking size and passes it to the host. It must run again when
// the frame styles change, since the frame and caption are part of the calculation.
void ApplyMinimumSize(Window* w) {
    if (!w->surface) return;
    MINMAXINFO mmi{};
    int f = FrameThickness(w->style, w->exStyle);
    mmi.ptMinTrackSize = {2 * f + 112, 2 * f + CaptionHeight(w->style)};
    host::DisplayInfo d = host::Current().DisplayCount() ? host::Current().Display(0) : host::DisplayInfo{};
    mmi.ptMaxSize = {d.bounds.width + 2 * f, d.bounds.height + 2 * f};
    mmi.ptMaxTrackSize = {d.bounds.width + 2 * f + 12, d.bounds.height + 2 * f + 12};
    mmi.ptMaxPosition = {-f, -f};
    SendMessageA(w->handle, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    // The host limits the surface (menu bar + client), so subtract the frame we draw ourselves.
    int minW = std::max(0, static_cast<int>(mmi.ptMinTrackSize.x) - 2 * f);
    // The menu bar is not subtracted, as it belongs to the surface. With a frame of 4 and a
    // caption of 19, a minimum of 300 by 200 becomes 292 by 173.
    int minH = std::max(0, static_cast<int>(mmi.ptMinTrackSize.y) - 2 * f - CaptionHeight(w->style));
    host::Current().SetMinimumSize(w->surface, minW, minH);
}

}  // namespace user32

extern "C" {

// The reverse of ClientInWindow: grows a wanted client area to the window around it. With a frame
// of 4 and a caption and menu bar of 19 each, {0, 0, 200, 100} becomes {-4, -42, 204, 104}. Both
// must count the same parts, or a window made from this result gets a client area of another size.
BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
    if (!rect) return FALSE;
    int f = FrameThickness(style, exStyle);
    rect->left -= f;
    rect->right += f;
    rect->top -= f + CaptionHeight(style) + (menu && !(style & WS_CHILD) ? METRIC_MENU : 0);
    rect->bottom += f;
    return TRUE;
}

BOOL WINAPI AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

BOOL WINAPI GetWindowRect(HWND window, LPRECT rect) {
    Window* w = FindWindowRecord(window);
    if (!w || !rect) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    *rect = w->rect;
    // A child's stored rectangle is relative to its parent's client area, so the parent's client
    // origin turns it into screen coordinates.
    if (Window* p = FindWindowRecord(w->parent)) {
        POINT o = ClientOrigin(p);
        OffsetRect(rect, o.x, o.y);
    }
    return TRUE;
}

// Left and top come out as 0, so callers can read right and bottom as the width and height.
BOOL WINAPI GetClientRect(HWND window, LPRECT rect) {
    Window* w = FindWindowRecord(window);
    if (!w || !rect) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    RECT c = ClientInWindow(w);
    *rect = {0, 0, c.right - c.left, c.bottom - c.top};
    return TRUE;
}

// Works out the wanted rectangle, lets the window adjust it through WM_WINDOWPOSCHANGING, applies
// it, then shows, hides or raises the window and ends with WM_WINDOWPOSCHANGED. Unless SWP_NOMOVE
// or SWP_NOSIZE is given, x and y are relative to the parent's client area for a child, and cx and
// cy are the outer size, frame included.
BOOL WINAPI SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    Window* w = FindWindowRecord(window);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    RECT r = w->rect;
    // A window left to the window manager stays where it put it when the program asks for the
    // provisional position it read back before that (GetWindowRect at start-up); any other
    // position is the program's own choice from then on.
    if (w->placedByHost && !(flags & SWP_NOMOVE)) {
        if (x == w->defaultPosition.x && y == w->defaultPosition.y) flags |= SWP_NOMOVE;
        else if (x != r.left || y != r.top) w->placedByHost = false;
    }
    // The move comes before the sizing because the new right and bottom are measured from the
    // moved corner.
    if (!(flags & SWP_NOMOVE)) OffsetRect(&r, x - r.left, y - r.top);
    if (!(flags & SWP_NOSIZE)) {
        // Negative sizes become 0, so the rectangle is never inverted.
        r.right = r.left + std::max(0, cx);
        r.bottom = r.top + std::max(0, cy);
    }
    if (!(flags & SWP_NOSIZE) && !w->parent) {
        // Dragging and programmatic sizing respect the minimum tracking size alike.
        MINMAXINFO mmi{};
        SendMessageA(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
        // The structure starts zeroed, so a minimum that the window procedure leaves at 0 sets no
        // limit.
        if (mmi.ptMinTrackSize.x > 0 && r.right - r.left < mmi.ptMinTrackSize.x) r.right = r.left + mmi.ptMinTrackSize.x;
        if (mmi.ptMinTrackSize.y > 0 && r.bottom - r.top < mmi.ptMinTrackSize.y) r.bottom = r.top + mmi.ptMinTrackSize.y;
    }
    WINDOWPOS pos{window, insertAfter, r.left, r.top, r.right - r.left, r.bottom - r.top, flags};
    if (!(flags & SWP_NOSENDCHANGING)) SendMessageA(window, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    // The handler may have destroyed the window, which would leave w dangling; the handle is
    // looked up before w is used. The check after ApplyWindowRect is there for the same reason, as
    // that sends WM_MOVE and WM_SIZE.
    if (!FindWindowRecord(window)) return FALSE;
    ApplyWindowRect(w, {pos.x, pos.y, pos.x + pos.cx, pos.y + pos.cy}, true);
    if (!FindWindowRecord(window)) return FALSE;
    // A style change can alter the frame and caption, so the host's minimum surface size has to be
    // worked out again.
    if ((flags & SWP_FRAMECHANGED) && w->surface) ApplyMinimumSize(w);
    if (flags & SWP_SHOWWINDOW) ShowWindow(window, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if (flags & SWP_HIDEWINDOW) ShowWindow(window, SW_HIDE);
    if (w->surface && !(flags & SWP_NOZORDER) && insertAfter == HWND_TOP) host::Current().Raise(w->surface);
    SendMessageA(window, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    return TRUE;
}

BOOL WINAPI MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
    // The null insertAfter equals HWND_TOP, so without SWP_NOZORDER each move would also raise the
    // window.
    return SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL WINAPI ClientToScreen(HWND window, LPPOINT point) {
    Window* w = FindWindowRecord(window);
    if (!w || !point) return FALSE;
    POINT o = ClientOrigin(w);
    point->x += o.x;
    point->y += o.y;
    return TRUE;
}

// Undoes ClientToScreen. Calling that for one window and this for another carries a point between
// their client areas, as ClickNow does.
BOOL WINAPI ScreenToClient(HWND window, LPPOINT point) {
    Window* w = FindWindowRecord(window);
    if (!w || !point) return FALSE;
    POINT o = ClientOrigin(w);
    point->x -= o.x;
    point->y -= o.y;
    return TRUE;
}

// Screen sizes come from the first display, the virtual screen from the rectangle around all
// displays. With 1920 by 1080 at x = 0 and 1280 by 1024 at x = -1280, SM_CXSCREEN is 1920,
// SM_XVIRTUALSCREEN is -1280 and SM_CXVIRTUALSCREEN is 3200.
int WINAPI GetSystemMetrics(int index) {
    host::Backend& h = host::Current();
    host::DisplayInfo d = h.DisplayCount() ? h.Display(0) : host::DisplayInfo{};
    int left = 0, top = 0, right = 0, bottom = 0;
    for (int i = 0; i < h.DisplayCount(); ++i) {
        host::Rect b = h.Display(i).bounds;
        // The first display sets the starting edges, so the point (0, 0) is not drawn into the
        // union when no display covers it.
        if (i == 0 || b.x < left) left = b.x;
        if (i == 0 || b.y < top) top = b.y;
        if (i == 0 || b.x + b.width > right) right = b.x + b.width;
        if (i == 0 || b.y + b.height > bottom) bottom = b.y + b.height;
    }
    switch (index) {
        case SM_CXSCREEN: return d.bounds.width;
        case SM_CYSCREEN: return d.bounds.height;
        case SM_CXVSCROLL:
        case SM_CYHSCROLL: return 16;
        case SM_CYCAPTION: return METRIC_CAPTION;
        case SM_CXBORDER:
        case SM_CYBORDER: return METRIC_BORDER;
        case SM_CXDLGFRAME:
        case SM_CYDLGFRAME: return METRIC_DLGFRAME;
        case SM_CXFRAME:
        case SM_CYFRAME: return METRIC_FRAME;
        case SM_CXICON:
        case SM_CYICON:
        case SM_CXCURSOR:
        case SM_CYCURSOR: return 32;
        case SM_CXSMICON:
        case SM_CYSMICON: return 16;
        case SM_CYMENU: return METRIC_MENU;
        case SM_CXFULLSCREEN: return d.bounds.width;
        case SM_CYFULLSCREEN: return d.bounds.height - METRIC_CAPTION;
        case SM_MOUSEPRESENT: return 1;
        case SM_CXMIN: return 112;
        case SM_CYMIN: return 27;
        case SM_CXSIZE:
        case SM_CYSIZE: return METRIC_CAPTION - 1;
        // These two equal the default minimum tracking size in MaximizedRect and ApplyMinimumSize
        // for a captioned window with a sizable frame, so they should change together.
        case SM_CXMINTRACK: return 112 + 2 * METRIC_FRAME;
        case SM_CYMINTRACK: return METRIC_CAPTION + 2 * METRIC_FRAME;
        case SM_CXMAXTRACK: return right - left + 12;
        case SM_CYMAXTRACK: return bottom - top + 12;
        case SM_CXMAXIMIZED: return d.bounds.width + 2 * METRIC_FRAME;
        case SM_CYMAXIMIZED: return d.bounds.height + 2 * METRIC_FRAME;
        case SM_XVIRTUALSCREEN: return left;
        case SM_YVIRTUALSCREEN: return top;
        case SM_CXVIRTUALSCREEN: return right - left;
        case SM_CYVIRTUALSCREEN: return bottom - top;
        case SM_CMONITORS: return h.DisplayCount();
        // An unlisted index gives 0, which a caller cannot tell from a metric whose value is 0.
        default: return 0;
    }
}

}  // extern "C"
