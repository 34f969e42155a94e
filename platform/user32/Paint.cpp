// Painting: each top-level window's backing store (menu bar rows, then the client area),
// device contexts over it, invalidation, WM_PAINT validation and hand-over to the host.
#include <algorithm>
#include <map>
#include <vector>

#include "WindowSystem.h"
#include "gdi32/Surface.h"

using namespace user32;

namespace {

std::map<HDC, HWND>& WindowDCs() {
    static std::map<HDC, HWND> dcs;
    return dcs;
}

// Backing stores replaced while device contexts still drew into them; freed once the last
// window DC is released, so a DC never writes into freed memory.
std::vector<std::vector<uint32_t>>& RetiredStores() {
    static std::vector<std::vector<uint32_t>> stores;
    return stores;
}

// The client area of w inside its top-level window's backing store.
RECT ClientInStore(Window* w, Window* top) {
    RECT client = ClientRectOnScreen(w);
    host::Rect sr = SurfaceRectOf(top);
    OffsetRect(&client, -sr.x, -sr.y);
    RECT store{0, 0, top->storeWidth, top->storeHeight};
    IntersectRect(&client, &client, &store);
    return client;
}

HDC DCForWindow(Window* w) {
    Window* top = TopLevelOf(w);
    ReclaimStore(top);
    if (!top || top->pixels.empty()) {
        // A window without pixels still gets a working DC that draws nothing.
        RECT c;
        GetClientRect(w->handle, &c);
        return gdi32::CreateDCForPixels(nullptr, c.right, c.bottom, 0);
    }
    HDC dc = gdi32::CreateDCForPixels(top->pixels.data(), top->storeWidth, top->storeHeight, top->storeWidth * 4);
    if (!dc) return nullptr;
    RECT clip = ClientInStore(w, top);
    RECT c = ClientRectOnScreen(w);
    host::Rect sr = SurfaceRectOf(top);
    SetViewportOrgEx(dc, c.left - sr.x, c.top - sr.y, nullptr);
    gdi32::SetDCDeviceClip(dc, &clip);
    return dc;
}

// True when the top-level window or a visible window inside it still waits for WM_PAINT.
bool PaintPending(Window* top) {
    std::vector<Window*> order{top};
    for (size_t i = 0; i < order.size(); ++i) {
        Window* w = order[i];
        if (w->needsPaint && IsWindowVisible(w->handle)) return true;
        for (HWND c : w->children)
            if (Window* child = FindWindowRecord(c)) order.push_back(child);
    }
    return false;
}

bool ReleaseWindowDC(HWND window, HDC dc, bool present) {
    if (!dc) return false;
    auto it = WindowDCs().find(dc);
    HWND owner = it != WindowDCs().end() ? it->second : nullptr;
    if (it != WindowDCs().end()) WindowDCs().erase(it);
    DeleteDC(dc);
    if (WindowDCs().empty()) RetiredStores().clear();
    // What was drawn becomes visible at once, as drawing into a window DC does.
    if (present)
        if (Window* w = FindWindowRecord(owner ? owner : window)) PresentStore(TopLevelOf(w));
    return true;
}

}  // namespace

namespace user32 {

// A resized store keeps what the window showed, anchored at the top left, and carries its
// last column and row out into the new area, so that until the program draws again the
// host shows the old picture, never a blank one.
void ResizeStore(Window* w) {
    if (!w->surface) return;
    host::Rect sr = SurfaceRectOf(w);
    if (sr.width == w->storeWidth && sr.height == w->storeHeight) return;
    ReclaimStore(w);
    std::vector<uint32_t> old = std::move(w->pixels);
    int oldWidth = w->storeWidth, oldHeight = w->storeHeight;
    w->storeWidth = sr.width;
    w->storeHeight = sr.height;
    w->pixels = std::vector<uint32_t>();
    if (old.empty() || oldWidth <= 0 || oldHeight <= 0) {
        w->pixels.assign(static_cast<size_t>(sr.width) * sr.height, 0x00FFFFFF & GetSysColor(COLOR_WINDOW));
    } else {
        w->pixels.resize(static_cast<size_t>(sr.width) * sr.height);
        for (int y = 0; y < sr.height; ++y) {
            const uint32_t* src = old.data() + static_cast<size_t>(std::min(y, oldHeight - 1)) * oldWidth;
            uint32_t* dst = w->pixels.data() + static_cast<size_t>(y) * sr.width;
            int kept = std::min(sr.width, oldWidth);
            std::copy(src, src + kept, dst);
            std::fill(dst + kept, dst + sr.width, src[oldWidth - 1]);
        }
    }
    if (!WindowDCs().empty() && !old.empty()) RetiredStores().push_back(std::move(old));
    w->menuBarDirty = true;
}

void ReclaimStore(Window* w) {
    if (!w || !w->storeLent) return;
    w->storeLent = false;
    // The host kept the frame since it was presented, so this never fails while the surface lives.
    host::Current().CopyPresented(w->surface, w->storeWidth, w->storeHeight, w->storeHeight, w->pixels);
}

void PresentStore(Window* w) {
    ReclaimStore(w);
    if (!w || !w->surface || w->pixels.empty()) return;
    if (w->menuBarDirty) DrawMenuBar(w);
    host::Current().Present(w->surface, w->storeWidth, w->storeHeight, w->storeWidth * 4, w->pixels.data());
}

void PresentStoreLending(Window* w) {
    if (!w || !w->surface || w->pixels.empty()) return;
    if (w->menuBarDirty) DrawMenuBar(w);
    // A live window DC points into the store: it keeps its block while one exists.
    if (!WindowDCs().empty()) {
        PresentStore(w);
        return;
    }
    const size_t size = w->pixels.size();
    if (!host::Current().PresentAdopting(w->surface, w->storeWidth, w->storeHeight, w->pixels)) return;
    w->storeLent = true;
    // The block handed back is the frame presented before, menu bar rows and all; one of
    // another size (the first present, or one after a resize) is refilled from the new frame.
    if (w->pixels.size() != size) {
        w->pixels.resize(size);
        host::Current().CopyPresented(w->surface, w->storeWidth, w->storeHeight, w->storeHeight, w->pixels);
    }
}

void InvalidateWindow(Window* w, bool erase) {
    // Painting a window paints over its children, so they are due again too.
    w->needsPaint = true;
    if (erase) w->needsErase = true;
    for (HWND c : w->children)
        if (Window* child = FindWindowRecord(c)) InvalidateWindow(child, true);
}

}  // namespace user32

extern "C" {

BOOL WINAPI InvalidateRect(HWND window, const RECT*, BOOL erase) {
    if (!window) {
        for (HWND h : S().topLevel) InvalidateRect(h, nullptr, erase);
        return TRUE;
    }
    Window* w = FindWindowRecord(window);
    if (!w) return FALSE;
    InvalidateWindow(w, erase != FALSE);
    return TRUE;
}

BOOL WINAPI ValidateRect(HWND window, const RECT*) {
    Window* w = FindWindowRecord(window);
    if (!w) return FALSE;
    w->needsPaint = w->needsErase = false;
    return TRUE;
}

BOOL WINAPI GetUpdateRect(HWND window, LPRECT rect, BOOL) {
    Window* w = FindWindowRecord(window);
    if (!w) return FALSE;
    if (rect) {
        if (w->needsPaint) GetClientRect(window, rect);
        else SetRectEmpty(rect);
    }
    return w->needsPaint ? TRUE : FALSE;
}

BOOL WINAPI UpdateWindow(HWND window) {
    Window* w = FindWindowRecord(window);
    if (!w) return FALSE;
    if (w->needsPaint && IsWindowVisible(window)) SendMessageA(window, WM_PAINT, 0, 0);
    return TRUE;
}

HDC WINAPI GetDC(HWND window) {
    if (!window) {
        host::Backend& h = host::Current();
        host::DisplayInfo d = h.DisplayCount() ? h.Display(0) : host::DisplayInfo{};
        return gdi32::CreateDCForPixels(nullptr, d.bounds.width, d.bounds.height, 0);
    }
    Window* w = FindWindowRecord(window);
    if (!w) return nullptr;
    HDC dc = DCForWindow(w);
    if (dc) WindowDCs()[dc] = window;
    return dc;
}

int WINAPI ReleaseDC(HWND window, HDC dc) { return ReleaseWindowDC(window, dc, true) ? 1 : 0; }

HDC WINAPI BeginPaint(HWND window, LPPAINTSTRUCT paint) {
    Window* w = FindWindowRecord(window);
    if (!w || !paint) return nullptr;
    *paint = PAINTSTRUCT{};
    HDC dc = GetDC(window);
    paint->hdc = dc;
    GetClientRect(window, &paint->rcPaint);
    bool erase = w->needsErase;
    w->needsPaint = w->needsErase = false;
    if (erase && dc) paint->fErase = SendMessageA(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
    return dc;
}

BOOL WINAPI EndPaint(HWND window, const PAINTSTRUCT* paint) {
    if (!paint) return FALSE;
    // The store goes to the host once the window and everything in it that waits for
    // WM_PAINT is painted (a dialog and its controls), not once per control.
    Window* top = TopLevelOf(FindWindowRecord(window));
    if (paint->hdc) ReleaseWindowDC(window, paint->hdc, !top || !PaintPending(top));
    return TRUE;
}

}  // extern "C"
