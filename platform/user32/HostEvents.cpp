// Host events become the messages the platform would send or post for them: keys and mouse
// are posted as input, window-manager changes are sent (size/move loop, WM_SIZE types,
// activation and focus), the close box becomes WM_SYSCOMMAND/SC_CLOSE.
#include "WindowSystem.h"

using namespace user32;

namespace {

uint32_t buttonsDown = 0;  // MK_* bits of the mouse buttons held

bool InputWaiting() {
    for (const QueuedMessage& q : S().queue)
        if (q.input) return true;
    return false;
}
HWND focusLossPending = nullptr;  // lost the host focus; deactivated unless it comes back in this pump

// Menus and other tool popups take the host's keyboard focus on some hosts but are never
// active windows: their owner stays active, and their keys are its keys.
Window* ActivationTarget(Window* w) {
    // The climb repeats for nested popups: a submenu owned by a menu owned by the main window ends
    // at the main window. If an owner no longer exists, the last window reached is used.
    while (w && (w->style & WS_POPUP) && (w->exStyle & WS_EX_TOOLWINDOW) && w->owner) {
        Window* owner = TopLevelOf(FindWindowRecord(w->owner));
        if (!owner) break;
        w = owner;
    }
    return w;
}

// Combines held buttons with modifiers: the left button with Shift is 1 | 4 = 5.
WPARAM MouseKeys(uint32_t modifiers) {
    WPARAM mk = buttonsDown;
    if (modifiers & host::MOD_SHIFT_DOWN) mk |= MK_SHIFT;
    if (modifiers & host::MOD_CONTROL_DOWN) mk |= MK_CONTROL;
    return mk;
}

// The deepest visible, enabled child of w at a point in w's client coordinates.
Window* ChildAt(Window* w, POINT& p) {
    // Children are searched from the end of the list, so the later one wins where siblings
    // overlap.
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
        Window* c = FindWindowRecord(*it);
        if (!c || !(c->style & WS_VISIBLE)) continue;
        if (p.x >= c->rect.left && p.x < c->rect.right && p.y >= c->rect.top && p.y < c->rect.bottom) {
            POINT cp{p.x - c->rect.left, p.y - c->rect.top};
            int f = FrameThickness(c->style, c->exStyle);
            cp.x -= f;
            cp.y -= f + CaptionHeight(c->style);
            // The caller's point is rewritten to match the window returned. A point at (50, 40) in
            // a child at (30, 25) with a frame of 1 and no caption becomes (19, 14). If no child
            // is hit, the point stays as it was.
            p = cp;
            return ChildAt(c, p);
        }
    }
    return w;
}

// The window that has the keyboard within the top-level window w.
Window* KeyTarget(Window* top) {
    Window* f = FindWindowRecord(S().focus);
    // The focus counts only when it lies inside this top-level window; otherwise the top-level
    // window takes the keys itself.
    if (f && TopLevelOf(f) == top) return f;
    return top;
}

// An enabled window owned by w (a modal box or dialog), to be activated instead of w.
Window* EnabledOwnedPopup(Window* w) {
    for (auto it = S().topLevel.rbegin(); it != S().topLevel.rend(); ++it) {
        Window* o = FindWindowRecord(*it);
        if (o && o->owner == w->handle && (o->style & WS_VISIBLE) && !(o->style & WS_DISABLED)) return o;
    }
    return nullptr;
}

void KeyEvent(const host::Event& ev, Window* w) {
    // A key event without a known surface goes to the active window.
    Window* top = w ? w : TopLevelOf(FindWindowRecord(S().active));
    if (!top || !AcceptsInput(top)) return;
    Window* target = KeyTarget(top);
    bool up = ev.type == host::EventType::KeyUp;
    bool alt = (ev.modifiers & host::MOD_ALT_DOWN) != 0;
    bool control = (ev.modifiers & host::MOD_CONTROL_DOWN) != 0;
    uint32_t vk = ev.virtualKey & 0xFF;
    // Alt with Control held stays an ordinary key, as AltGr produces that pair. F10 and Alt count
    // as system keys by their own codes, so the release of Alt is still one when the modifier is
    // already gone.
    bool sys = (alt && !control) || vk == VK_F10 || (vk == VK_MENU && !control);
    UINT message = up ? (sys ? WM_SYSKEYUP : WM_KEYUP) : (sys ? WM_SYSKEYDOWN : WM_KEYDOWN);
    LPARAM lParam = 1;
    // Bit 29 is the Alt flag that DefWindowProcA checks for Alt+F4 and menu mnemonics.
    if (alt) lParam |= 1 << 29;
    // A release sets bit 30, key was down before, and bit 31, key is going up. A repeated press
    // sets only bit 30 of the two.
    if (up) lParam |= (1u << 30) | (1u << 31);
    else if (ev.repeat) lParam |= 1 << 30;
    PostInput(target->handle, message, vk, lParam, ev.modifiers);
}

void MouseEvent(const host::Event& ev, Window* w) {
    if (!w) return;
    int menu = MenuBarHeight(w);
    POINT screen{0, 0};
    host::Rect sr = SurfaceRectOf(w);
    screen = {sr.x + ev.x, sr.y + ev.y};
    if (ev.type == host::EventType::MouseDown) buttonsDown |= ev.button == 1 ? MK_LBUTTON : ev.button == 2 ? MK_RBUTTON : MK_MBUTTON;
    if (ev.type == host::EventType::MouseUp) buttonsDown &= ~static_cast<uint32_t>(ev.button == 1 ? MK_LBUTTON : ev.button == 2 ? MK_RBUTTON : MK_MBUTTON);
    if (!AcceptsInput(w)) {
        if (ev.type == host::EventType::MouseDown)
            if (Window* popup = EnabledOwnedPopup(w)) ActivateWindow(popup);
        return;
    }
    // A click activates the window, or the owner of a tool popup (a menu, a drop-down list).
    if (ev.type == host::EventType::MouseDown) {
        Window* target = ActivationTarget(w);
        if (target && S().active != target->handle) ActivateWindow(target);
    }
    LPARAM screenPos = MAKELPARAM(screen.x, screen.y);
    if (ev.y < menu && !S().capture) {
        UINT message = ev.type == host::EventType::MouseMove   ? WM_NCMOUSEMOVE
                       : ev.type == host::EventType::MouseDown ? (ev.button == 1 ? WM_NCLBUTTONDOWN : 0)
                       : ev.type == host::EventType::MouseUp   ? (ev.button == 1 ? WM_NCLBUTTONUP : 0)
                                                               : 0;
        if (message) {
            SendMessageA(w->handle, WM_SETCURSOR, reinterpret_cast<WPARAM>(w->handle), MAKELPARAM(HTMENU, message));
            PostInput(w->handle, message, HTMENU, screenPos, ev.modifiers);
        }
        return;
    }
    Window* target = nullptr;
    POINT p{ev.x, ev.y - menu};
    if (Window* c = FindWindowRecord(S().capture)) {
        target = c;
        p = screen;
        ScreenToClient(c->handle, &p);
    } else {
        target = ChildAt(w, p);
    }
    if (ev.type == host::EventType::MouseWheel) {
        Window* f = KeyTarget(w);
        PostInput(f->handle, WM_MOUSEWHEEL, MAKEWPARAM(MouseKeys(ev.modifiers), ev.wheel * WHEEL_DELTA), screenPos,
                  ev.modifiers);
        return;
    }
    UINT message = WM_MOUSEMOVE;
    if (ev.type == host::EventType::MouseDown)
        message = ev.button == 1 ? WM_LBUTTONDOWN : ev.button == 2 ? WM_RBUTTONDOWN : WM_MBUTTONDOWN;
    else if (ev.type == host::EventType::MouseUp)
        message = ev.button == 1 ? WM_LBUTTONUP : ev.button == 2 ? WM_RBUTTONUP : WM_MBUTTONUP;
    if (!S().capture)
        SendMessageA(target->handle, WM_SETCURSOR, reinterpret_cast<WPARAM>(target->handle), MAKELPARAM(HTCLIENT, message));
    PostInput(target->handle, message, MouseKeys(ev.modifiers), MAKELPARAM(p.x, p.y), ev.modifiers);
}

void Resized(Window* w, int width, int height) {
    int menu = MenuBarHeight(w);
    RECT client;
    GetClientRect(w->handle, &client);
    int clientHeight = height - menu;
    if (width == client.right && clientHeight == client.bottom) return;
    int f = FrameThickness(w->style, w->exStyle);
    RECT r = w->rect;
    r.right = r.left + width + 2 * f;
    r.bottom = r.top + height + 2 * f + CaptionHeight(w->style);
    MINMAXINFO mmi{};
    SendMessageA(w->handle, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    bool clamped = false;
    if (mmi.ptMinTrackSize.x > 0 && r.right - r.left < mmi.ptMinTrackSize.x)
        r.right = r.left + mmi.ptMinTrackSize.x, clamped = true;
    if (mmi.ptMinTrackSize.y > 0 && r.bottom - r.top < mmi.ptMinTrackSize.y)
        r.bottom = r.top + mmi.ptMinTrackSize.y, clamped = true;
    // Only a user's drag of a sizable frame is a size/move loop; fullscreen switches and the
    // window manager's own changes (maximizing) are plain size changes.
    if (w->minimized || w->maximized || !(w->style & WS_THICKFRAME)) {
        ApplyWindowRect(w, r, true, clamped);
        return;
    }
    HWND h = w->handle;
    SendMessageA(h, WM_ENTERSIZEMOVE, 0, 0);
    if ((w = FindWindowRecord(h))) ApplyWindowRect(w, r, true, clamped);
    SendMessageA(h, WM_EXITSIZEMOVE, 0, 0);
}

void Moved(Window* w, int x, int y) {
    host::Rect sr = SurfaceRectOf(w);
    if (sr.x == x && sr.y == y) return;
    RECT r = w->rect;
    OffsetRect(&r, x - sr.x, y - sr.y);
    if ((w->style & WS_CAPTION) != WS_CAPTION || w->minimized || w->maximized) {
        ApplyWindowRect(w, r, true, false);
        return;
    }
    HWND h = w->handle;
    SendMessageA(h, WM_ENTERSIZEMOVE, 0, 0);
    if ((w = FindWindowRecord(h))) ApplyWindowRect(w, r, true, false);
    SendMessageA(h, WM_EXITSIZEMOVE, 0, 0);
}

void Translate(const host::Event& ev) {
    Window* w = WindowOfSurface(ev.surface);
    switch (ev.type) {
        case host::EventType::KeyDown:
        case host::EventType::KeyUp: KeyEvent(ev, w); break;
        case host::EventType::Char: break;  // TranslateMessage makes the characters from the keys
        case host::EventType::MouseMove:
        case host::EventType::MouseDown:
        case host::EventType::MouseUp:
        case host::EventType::MouseWheel: MouseEvent(ev, w); break;
        case host::EventType::CloseRequest:
            if (w && AcceptsInput(w)) PostInput(w->handle, WM_SYSCOMMAND, SC_CLOSE, 0, ev.modifiers);
            break;
        case host::EventType::SurfaceLost:
            // Gone for good: the program closes the window as if the user had asked.
            if (w) PostMessageA(w->handle, WM_CLOSE, 0, 0);
            break;
        case host::EventType::Moved:
            if (w) Moved(w, ev.x, ev.y);
            break;
        case host::EventType::Resized:
            if (w) Resized(w, ev.width, ev.height);
            break;
        case host::EventType::Minimized:
            if (w && !w->minimized) {
                w->minimized = true;
                w->style |= WS_MINIMIZE;
                SendMessageA(w->handle, WM_SIZE, SIZE_MINIMIZED, 0);
            }
            break;
        case host::EventType::Maximized:
            if (w && !w->maximized) {
                w->restoreRect = w->rect;
                w->hasRestoreRect = true;
                w->maximized = true;
                w->minimized = false;
                w->style = (w->style | WS_MAXIMIZE) & ~static_cast<DWORD>(WS_MINIMIZE);
                RECT c;
                GetClientRect(w->handle, &c);
                SendMessageA(w->handle, WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(c.right, c.bottom));
            }
            break;
        case host::EventType::Restored:
            if (w && (w->minimized || w->maximized)) {
                w->minimized = w->maximized = false;
                w->hasRestoreRect = false;  // the host's window manager gives the size back
                w->style &= ~static_cast<DWORD>(WS_MINIMIZE | WS_MAXIMIZE);
                RECT c;
                GetClientRect(w->handle, &c);
                SendMessageA(w->handle, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.right, c.bottom));
            }
            break;
        case host::EventType::FocusGained:
            w = ActivationTarget(w);
            if (!w) break;
            if (focusLossPending == w->handle) {
                focusLossPending = nullptr;  // the focus went to its own popup and back: no change
                break;
            }
            focusLossPending = nullptr;
            if (!AcceptsInput(w)) {
                if (Window* popup = EnabledOwnedPopup(w)) {
                    host::Current().Raise(popup->surface);
                    ActivateWindow(popup);
                }
            } else {
                ActivateWindow(w);
            }
            break;
        case host::EventType::FocusLost:
            w = ActivationTarget(w);
            if (w && S().active == w->handle) focusLossPending = w->handle;
            break;
        case host::EventType::Exposed:
            if (w) {
                PresentStore(w);
                w->needsPaint = true;
            }
            break;
        case host::EventType::DisplayModeChanged: {
            host::DisplayInfo d = host::Current().Display(ev.display);
            SendMessageA(HWND_BROADCAST, WM_DISPLAYCHANGE, 32, MAKELPARAM(d.desktop.width, d.desktop.height));
            break;
        }
        case host::EventType::Quit:
            for (HWND h : S().topLevel) {
                Window* t = FindWindowRecord(h);
                if (t && !t->owner && AcceptsInput(t)) {
                    PostInput(h, WM_SYSCOMMAND, SC_CLOSE, 0, 0);
                    break;
                }
            }
            break;
        case host::EventType::None:
            if (IsStepEvent(ev)) PostStepMarker(ev);
            break;
    }
}

}  // namespace

namespace user32 {

void TranslateHostEvent(const host::Event& event) { Translate(event); }

void PumpHost(int timeoutMs) {
    // A scripted step waits in the queue: the input after it stays with the host until it ran.
    if (StepPending()) return;
    // Input is read when the input before it has been taken, so the window it goes to (the
    // focus, the capture, a dialog opened meanwhile) is decided as the earlier input left
    // things. Only a caller that found nothing to retrieve reads on regardless.
    if (timeoutMs >= 0 && InputWaiting()) return;
    host::Backend& h = host::Current();
    host::Event ev;
    bool first = true, drained = true;
    // One event at a time: a handler that runs a nested loop keeps pulling in order.
    while (h.WaitEvent(ev, first ? timeoutMs : 0)) {
        first = false;
        Translate(ev);
        if (StepPending() || InputWaiting()) {
            drained = false;
            break;
        }
    }
    // A focus loss counts once the host has nothing more to say: the focus may be on its way
    // back (to a popup of the same window) in the events not read yet.
    if (focusLossPending && drained) {
        Window* lost = FindWindowRecord(focusLossPending);
        focusLossPending = nullptr;
        if (lost && S().active == lost->handle) DeactivateWindow(lost, true);
    }
}

}  // namespace user32
