// Windows: creation and destruction, visibility, enabling, window longs, texts, relations,
// activation, focus and capture.
//
// Sections: helpers: default position, surfaces, showing, destruction; activation and
// focus inside the window system; creation and destruction; visibility, enabling and
// showing; window longs; texts; relations; the desktop, activation, focus and capture.
#include <algorithm>
#include <cstring>

#include "Controls.h"
#include "WindowSystem.h"

using namespace user32;

// ---- Helpers: default position, surfaces, showing, destruction ----

namespace {

// Position for CW_USEDEFAULT until the host's window manager has placed the window (and for
// good on a host without one): cascade top-level windows on the first display.
POINT DefaultPosition() {
    // Implements the window calls of the API on top of the shared State: each window is a record
    // found by handle, and top-level windows also own a host surface. Creation registers the
    // record before sending any message, and destruction sends all its messages before removing
    // records, so window procedures can look themselves up throughout. Since a procedure may
    // destroy windows while handling a message, several functions look the handle up again after
    // sending one. Showing, activation and focus changes are funnelled through ShowInternal,
    // ActivateWindow, DeactivateWindow and SetFocusInternal, which pair the state change with its
    // messages.
    static int next = 0;
    // The offset cycles through eight steps of 32 pixels: 0, 32, up to 224, then 0 again for the
    // ninth window. On a display at (0,0) the first window lands at (48,48) and the second at
    // (80,80).
    int step = (next++ % 8) * 32;
    host::DisplayInfo d = host::Current().DisplayCount() > 0 ? host::Current().Display(0) : host::DisplayInfo{};
    return {d.bounds.x + 48 + step, d.bounds.y + 48 + step};
}

void CreateSurface(Window* w) {
    host::SurfaceDesc desc;
    desc.title = w->title;
    desc.clientRect = SurfaceRectOf(w);
    // The surface starts hidden whatever the requested style; ShowInternal reveals it once the
    // window has handled its creation messages.
    desc.flags = SurfaceFlagsOf(w->style, w->exStyle, false) | host::SURFACE_HIDDEN;
    if (w->owner) {
        Window* owner = TopLevelOf(FindWindowRecord(w->owner));
        if (owner) desc.owner = owner->surface;
    }
    // A dialog of an owner goes where the window manager puts dialogs (centred over the
    // owner, where it is now); the position computed here holds where there is none.
    if (w->placedByHost || ((desc.flags & host::SURFACE_DIALOG) && desc.owner != host::NO_SURFACE))
        desc.flags |= host::SURFACE_PLACED_BY_HOST;
    w->surface = host::Current().CreateSurface(desc);
    ResizeStore(w);
    if (w->cls && w->cls->icon) {
        // The class icon becomes the host window's icon.
        SetSurfaceIcon(w, w->cls->icon);
    }
}

void ShowInternal(Window* w, bool visible) {
    bool was = (w->style & WS_VISIBLE) != 0;
    if (visible) w->style |= WS_VISIBLE;
    else w->style &= ~static_cast<DWORD>(WS_VISIBLE);
    // The style bit is already updated here, so a WM_SHOWWINDOW handler sees the new state. Asking
    // for the state the window already has sends nothing and repaints nothing.
    if (was == visible) return;
    SendMessageA(w->handle, WM_SHOWWINDOW, visible, 0);
    if (w->surface) host::Current().Show(w->surface, visible);
    if (visible) {
        InvalidateWindow(w, true);
        if (w->surface) PresentStore(w);
    }
}

// Sends the destruction messages for a whole subtree but removes no records; DestroyWindow does
// that afterwards. The destroying flag makes a DestroyWindow call from inside one of these
// handlers return at once.
void DestroyRecursive(Window* w) {
    w->destroying = true;
    SendMessageA(w->handle, WM_DESTROY, 0, 0);
    // Children go first after the parent's WM_DESTROY, as on the platform.
    std::vector<HWND> kids = w->children;
    // Iterates over a copy and looks each child up again, because handlers may change the list of
    // children or destroy some of them.
    for (HWND c : kids)
        if (Window* cw = FindWindowRecord(c)) DestroyRecursive(cw);
    SendMessageA(w->handle, WM_NCDESTROY, 0, 0);
}

}  // namespace

// ---- Activation and focus inside the window system ----

namespace user32 {

// Order matters to handlers: the old window is told first, while s.active still names it, then the
// application-wide message goes out if the application was inactive, and then the new window
// becomes active and is told. Activating the window that is already active does nothing, and focus
// is not moved here.
void ActivateWindow(Window* w) {
    State& s = S();
    if (!w || s.active == w->handle) return;
    HWND previous = s.active;
    if (Window* old = FindWindowRecord(previous)) {
        SendMessageA(old->handle, WM_NCACTIVATE, FALSE, 0);
        SendMessageA(old->handle, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(w->handle));
    }
    if (!s.appActive) {
        s.appActive = true;
        // Copied because a handler may create or destroy top-level windows during the loop.
        for (HWND h : std::vector<HWND>(s.topLevel)) SendMessageA(h, WM_ACTIVATEAPP, TRUE, 0);
    }
    s.active = w->handle;
    SendMessageA(w->handle, WM_NCACTIVATE, TRUE, 0);
    // The high word of wParam tells the window whether it is being activated while minimized.
    SendMessageA(w->handle, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, w->minimized ? 1 : 0),
                 reinterpret_cast<LPARAM>(previous));
}

// The two halves are independent: the first runs when w is the active window, the second when the
// whole application loses focus, so a null w with appLosesFocus set still sends WM_ACTIVATEAPP.
// Unlike in ActivateWindow, s.active is cleared before the messages, so handlers already see no
// active window.
void DeactivateWindow(Window* w, bool appLosesFocus) {
    State& s = S();
    if (w && s.active == w->handle) {
        s.active = nullptr;
        SendMessageA(w->handle, WM_NCACTIVATE, FALSE, 0);
        SendMessageA(w->handle, WM_ACTIVATE, WA_INACTIVE, 0);
        if (s.focus) SetFocusInternal(nullptr);
    }
    if (appLosesFocus && s.appActive) {
        s.appActive = false;
        for (HWND h : std::vector<HWND>(s.topLevel)) SendMessageA(h, WM_ACTIVATEAPP, FALSE, 0);
    }
}

// Stores the new focus before sending anything, so GetFocus inside WM_KILLFOCUS returns the new
// window. It neither checks the handle nor activates the top-level window; SetFocus does both
// before calling. Null clears the focus.
HWND SetFocusInternal(HWND window) {
    State& s = S();
    HWND old = s.focus;
    if (old == window) return old;
    s.focus = window;
    if (FindWindowRecord(old)) SendMessageA(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
    if (FindWindowRecord(window)) SendMessageA(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

}  // namespace user32

extern "C" {

// ---- Creation and destruction ----

HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                            int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    State& s = S();
    WindowClass* cls = FindClassRecord(className);
    if (!cls) {
        // The standard control classes exist from the start, as on the platform.
        EnsureStandardClasses();
        cls = FindClassRecord(className);
    }
    if (!cls) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return nullptr;
    }
    // HWND_MESSAGE is a special value, not a window, so it counts as having no parent record.
    Window* parentRecord = parent && parent != HWND_MESSAGE ? FindWindowRecord(parent) : nullptr;
    if ((style & WS_CHILD) && !parentRecord) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    auto record = std::make_unique<Window>();
    Window* w = record.get();
    // Handles are plain numbers that grow by 4 and are not reused: 0x10010, 0x10014 and so on.
    // They start above 0x10000, which GetDesktopWindow returns.
    w->handle = reinterpret_cast<HWND>(s.nextWindow);
    s.nextWindow += 4;
    w->cls = cls;
    w->proc = cls->proc;
    // WS_VISIBLE is held back so that the ShowWindow call at the end finds a hidden window and
    // goes through the full showing sequence.
    w->style = style & ~static_cast<DWORD>(WS_VISIBLE);
    w->exStyle = exStyle;
    w->title = windowName && !IS_INTRESOURCE(windowName) ? windowName : "";
    w->instance = instance;
    w->extra.assign(static_cast<size_t>(cls->wndExtra), 0);
    if (style & WS_CHILD) {
        w->parent = parent;
        // For a child window the menu argument carries the control id instead of a menu handle.
        w->id = reinterpret_cast<UINT_PTR>(menu);
    } else {
        // A top-level window's "parent" argument is its owner.
        if (parentRecord) w->owner = TopLevelOf(parentRecord)->handle;
        // A handle that names no live menu is treated like none, and the class menu is loaded in
        // its place.
        w->menu = FindMenuRecord(menu) ? menu : nullptr;
        if (!w->menu && !cls->menuName.empty()) w->menu = LoadMenuA(instance, cls->menuName.c_str());
    }
    // CW_USEDEFAULT in x decides for both coordinates; y is then ignored. The width does the same
    // for the height below.
    if (x == CW_USEDEFAULT) {
        if (style & WS_CHILD) x = y = 0;
        else {
            POINT p = DefaultPosition();
            x = p.x, y = p.y;
            w->placedByHost = true;
            w->defaultPosition = p;
        }
    }
    if (width == CW_USEDEFAULT) {
        if (style & WS_CHILD) width = height = 0;
        else width = 640, height = 480;
    }
    // Negative sizes become zero, so the right and bottom edges are not placed before the left and
    // top ones.
    w->rect = {x, y, x + std::max(0, width), y + std::max(0, height)};
    // The record must be in the map before the surface is made and the first message is sent,
    // since message handlers find windows by handle. Moving the unique_ptr leaves the record where
    // it is, so w stays valid.
    s.windows[reinterpret_cast<uintptr_t>(w->handle)] = std::move(record);
    if (w->parent) parentRecord->children.push_back(w->handle);
    else {
        s.topLevel.push_back(w->handle);
        CreateSurface(w);
    }

    CREATESTRUCTA cs{};
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menu;
    cs.hwndParent = parent;
    cs.cx = width;
    cs.cy = height;
    // Position and size are passed with the defaults already filled in, while cs.style keeps the
    // caller's bits, WS_VISIBLE included.
    cs.x = x;
    cs.y = y;
    cs.style = static_cast<LONG>(style);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;
    HWND handle = w->handle;
    if (!w->parent) ApplyMinimumSize(w);
    // A zero from WM_NCCREATE or -1 from WM_CREATE cancels the creation; after the first kind of
    // refusal WM_CREATE is not sent. The handler may already have destroyed the window, hence the
    // lookup before DestroyWindow.
    if (!SendMessageA(handle, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) ||
        SendMessageA(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        if (FindWindowRecord(handle)) DestroyWindow(handle);
        return nullptr;
    }
    // WM_CREATE may have destroyed the window even though it reported success, so the pointer is
    // fetched again.
    w = FindWindowRecord(handle);
    if (!w) return nullptr;
    w->created = true;
    RECT client;
    GetClientRect(handle, &client);
    SendMessageA(handle, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
    // WM_MOVE carries the client origin in screen coordinates for a top-level window, but the
    // position within the parent's client area for a child.
    POINT origin{0, 0};
    if (!w->parent) origin = ClientOrigin(w);
    else {
        RECT r = w->rect;
        origin = {r.left, r.top};
    }
    SendMessageA(handle, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
    // Tests the caller's style, because the record's copy had WS_VISIBLE removed above.
    if (style & WS_VISIBLE) {
        if (style & WS_MINIMIZE) ShowWindow(handle, SW_SHOWMINIMIZED);
        else if (style & WS_MAXIMIZE) ShowWindow(handle, SW_SHOWMAXIMIZED);
        else ShowWindow(handle, SW_SHOW);
    }
    return handle;
}

BOOL WINAPI DestroyWindow(HWND window) {
    State& s = S();
    Window* w = FindWindowRecord(window);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Reached when a handler destroys a window that is already going away; the outer call finishes
    // the work.
    if (w->destroying) return TRUE;
    // Owned top-level windows (boxes, popups) go before their owner.
    for (HWND h : std::vector<HWND>(s.topLevel)) {
        Window* o = FindWindowRecord(h);
        if (o && o->owner == window) DestroyWindow(h);
    }
    // Hiding and deactivation come first, while the record is complete, so their messages still
    // reach a working window.
    if (!w->parent && (w->style & WS_VISIBLE)) ShowInternal(w, false);
    if (s.active == window) DeactivateWindow(w, false);
    if (s.capture == window) s.capture = nullptr;
    DestroyRecursive(w);

    // Remove the record and its children.
    std::vector<HWND> doomed{window};
    // Collects the window and all its descendants, parents before children. For A with child B,
    // whose child is C, the list grows from {A} to {A, B} to {A, B, C}. The index loop is needed
    // because push_back may move the elements while the list is being walked.
    for (size_t i = 0; i < doomed.size(); ++i)
        if (Window* d = FindWindowRecord(doomed[i]))
            for (HWND c : d->children) doomed.push_back(c);
    for (HWND h : doomed) {
        Window* d = FindWindowRecord(h);
        if (!d) continue;
        if (s.focus == h) s.focus = nullptr;
        if (s.capture == h) s.capture = nullptr;
        if (d->surface) host::Current().DestroySurface(d->surface);
        // A child is skipped here because its menu argument was stored as an id.
        if (!d->parent && d->menu) {
            // A menu attached to a window is destroyed with it.
            DestroyMenu(d->menu);
        }
        // This matters for the window being destroyed itself. The parents of its descendants come
        // earlier in the list, so their records are already gone.
        if (Window* p = FindWindowRecord(d->parent)) {
            auto& kids = p->children;
            kids.erase(std::remove(kids.begin(), kids.end(), h), kids.end());
        }
        s.topLevel.erase(std::remove(s.topLevel.begin(), s.topLevel.end(), h), s.topLevel.end());
        s.windows.erase(reinterpret_cast<uintptr_t>(h));
    }
    // Drop messages queued for the destroyed windows.
    auto& q = s.queue;
    q.erase(std::remove_if(q.begin(), q.end(),
                           [&](const QueuedMessage& m) {
                               // Messages without a window stay in the queue, among them step
                               // markers, whose count would otherwise no longer match.
                               return m.msg.hwnd && std::find(doomed.begin(), doomed.end(), m.msg.hwnd) != doomed.end();
                           }),
            q.end());
    return TRUE;
}

// ---- Visibility, enabling and showing ----

BOOL WINAPI IsWindow(HWND window) { return FindWindowRecord(window) != nullptr; }

// Visible means that the window and every ancestor carry WS_VISIBLE. The walk follows parents, not
// owners, so a hidden owner does not make an owned window count as hidden.
BOOL WINAPI IsWindowVisible(HWND window) {
    for (Window* w = FindWindowRecord(window); w; w = FindWindowRecord(w->parent)) {
        if (!(w->style & WS_VISIBLE)) return FALSE;
        if (!w->parent) return TRUE;
    }
    return FALSE;
}

BOOL WINAPI IsWindowEnabled(HWND window) {
    Window* w = FindWindowRecord(window);
    // Looks at the window's own bit; a disabled parent does not change the answer.
    return w && !(w->style & WS_DISABLED);
}

BOOL WINAPI EnableWindow(HWND window, BOOL enable) {
    Window* w = FindWindowRecord(window);
    if (!w) return FALSE;
    BOOL wasDisabled = (w->style & WS_DISABLED) != 0;
    if (enable) w->style &= ~static_cast<DWORD>(WS_DISABLED);
    else w->style |= WS_DISABLED;
    // True when the state really changes. Disabling an enabled window compares 0 with 1 and goes
    // on; enabling it again compares 0 with 0 and sends nothing.
    if (wasDisabled != !enable) {
        SendMessageA(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
        Window* focus = FindWindowRecord(S().focus);
        // A disabled window must not keep the focus. For a top-level window this covers focus in
        // any of its descendants; for a child it covers the child itself.
        if (!enable && focus && (focus == w || TopLevelOf(focus) == w)) SetFocusInternal(nullptr);
        if (w->parent) InvalidateWindow(w, true);
    }
    // The result is the earlier disabled state, not success: nonzero means the window was disabled
    // before the call.
    return wasDisabled;
}

BOOL WINAPI IsIconic(HWND window) {
    Window* w = FindWindowRecord(window);
    return w && w->minimized;
}

BOOL WINAPI IsZoomed(HWND window) {
    Window* w = FindWindowRecord(window);
    return w && w->maximized;
}

// Returns whether the window was visible before the call, not whether the command worked.
// Minimizing, maximizing and restoring affect windows with a surface; for a child those commands
// do no more than show it.
BOOL WINAPI ShowWindow(HWND window, int command) {
    Window* w = FindWindowRecord(window);
    if (!w) return FALSE;
    BOOL wasVisible = (w->style & WS_VISIBLE) != 0;
    host::Backend& h = host::Current();
    switch (command) {
        case SW_HIDE:
            ShowInternal(w, false);
            // The hiding message may have destroyed the window, so it is looked up again before
            // its activation is dropped.
            if ((w = FindWindowRecord(window)) && S().active == window) DeactivateWindow(w, false);
            break;
        case SW_MINIMIZE:
        case SW_SHOWMINIMIZED:
        case SW_SHOWMINNOACTIVE:
            ShowInternal(w, true);
            if (!(w = FindWindowRecord(window))) return wasVisible;  // WM_SHOWWINDOW may destroy it
            // The maximized flag is left set, which is how SW_RESTORE later knows to return to the
            // maximized state.
            if (w->surface && !w->minimized) {
                w->minimized = true;
                w->style |= WS_MINIMIZE;
                h.Minimize(w->surface);
                SendMessageA(window, WM_SIZE, SIZE_MINIMIZED, 0);
            }
            break;
        case SW_MAXIMIZE:
            ShowInternal(w, true);
            if (!(w = FindWindowRecord(window))) return wasVisible;  // WM_SHOWWINDOW may destroy it
            if (w->surface && (!w->maximized || w->minimized)) {
                // The restore rectangle is saved just on entering the maximized state. Going from
                // minimized back to maximized must not overwrite it, as w->rect is then the
                // maximized rectangle.
                if (!w->maximized) {
                    w->restoreRect = w->rect;
                    w->hasRestoreRect = true;
                }
                w->maximized = true;
                w->minimized = false;
                w->style = (w->style | WS_MAXIMIZE) & ~static_cast<DWORD>(WS_MINIMIZE);
                // The window takes its display at once, as on the platform; a host whose
                // window manager chooses another size reports it as a resize afterwards.
                RECT before, c;
                GetClientRect(window, &before);
                ApplyWindowRect(w, MaximizedRect(w), true);
                if (!(w = FindWindowRecord(window))) return wasVisible;
                h.Maximize(w->surface);
                GetClientRect(window, &c);
                // ApplyWindowRect reports a changed size itself. If the client size is the same as
                // before, as when a window minimized from maximized comes back, no size change
                // occurs and WM_SIZE is sent here so the window still learns its new state.
                if (c.right == before.right && c.bottom == before.bottom)
                    SendMessageA(window, WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(c.right, c.bottom));
            }
            if ((w = FindWindowRecord(window))) ActivateWindow(w);
            break;
        case SW_RESTORE:
        case SW_SHOWNORMAL:
        case SW_SHOWDEFAULT:
            // A window minimized from maximized is restored to maximized.
            if (command == SW_RESTORE && w->minimized && w->maximized) {
                // The nested call shows the window, clears the minimized state and activates it;
                // the visibility noted before it is what gets returned.
                ShowWindow(window, SW_MAXIMIZE);
                return wasVisible;
            }
            ShowInternal(w, true);
            if (!(w = FindWindowRecord(window))) return wasVisible;  // WM_SHOWWINDOW may destroy it
            if (w->surface && (w->minimized || w->maximized)) {
                // Worked out before the flags are cleared below. A window that was merely
                // minimized keeps its rectangle, so there is nothing to move back.
                bool leavesMaximized = w->maximized && w->hasRestoreRect;
                w->minimized = w->maximized = false;
                w->hasRestoreRect = false;
                w->style &= ~static_cast<DWORD>(WS_MINIMIZE | WS_MAXIMIZE);
                h.Restore(w->surface);
                RECT before, c;
                GetClientRect(window, &before);
                if (leavesMaximized) ApplyWindowRect(w, w->restoreRect, true);
                if (!(w = FindWindowRecord(window))) return wasVisible;
                GetClientRect(window, &c);
                // Covers a return from minimized with an unchanged client size, where
                // ApplyWindowRect is not called.
                if (c.right == before.right && c.bottom == before.bottom)
                    SendMessageA(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.right, c.bottom));
            }
            if ((w = FindWindowRecord(window)) && !w->parent) ActivateWindow(w);
            break;
        case SW_SHOWNOACTIVATE:
        case SW_SHOWNA:
            // Shows the window without touching activation or the stacking order.
            ShowInternal(w, true);
            break;
        default:  // SW_SHOW and anything else
            ShowInternal(w, true);
            if ((w = FindWindowRecord(window)) && !w->parent) {
                ActivateWindow(w);
                // Raised after activation, and for top-level windows alone; a child is just made
                // visible.
                if (w->surface) h.Raise(w->surface);
            }
            break;
    }
    return wasVisible;
}

// ---- Window longs ----

LONG_PTR WINAPI GetWindowLongPtrA(HWND window, int index) {
    Window* w = FindWindowRecord(window);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    switch (index) {
        case GWL_STYLE: return static_cast<LONG>(w->style);
        case GWL_EXSTYLE: return static_cast<LONG>(w->exStyle);
        case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
        case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
        // A child reports its parent, a top-level window its owner, or null if it has none.
        case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
        case GWLP_ID: return static_cast<LONG_PTR>(w->id);
        case GWLP_USERDATA: return w->userData;
        default:
            // Non-negative indexes address the class's extra bytes. With 8 extra bytes and 8-byte
            // pointers, index 0 reads a full LONG_PTR, index 4 falls through to the 4-byte LONG
            // below, and index 5 fails because 5 + 4 exceeds 8.
            if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG_PTR) <= w->extra.size()) {
                LONG_PTR v;
                // Copied byte by byte since the index need not be aligned for the type.
                std::memcpy(&v, &w->extra[index], sizeof v);
                return v;
            }
            if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG) <= w->extra.size()) {
                LONG v;
                std::memcpy(&v, &w->extra[index], sizeof v);
                return v;
            }
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
    }
}

LONG_PTR WINAPI SetWindowLongPtrA(HWND window, int index, LONG_PTR value) {
    Window* w = FindWindowRecord(window);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // The old value is read before anything changes, as it is the return value.
    LONG_PTR old = GetWindowLongPtrA(window, index);
    switch (index) {
        case GWL_STYLE: {
            DWORD style = static_cast<DWORD>(value);
            bool visibilityChanged = ((style ^ w->style) & WS_VISIBLE) != 0;
            DWORD oldStyle = w->style;
            // The visibility bit keeps its old value for now. ShowInternal below compares against
            // it, and would take the change as already made and send no WM_SHOWWINDOW if it were
            // written here.
            w->style = (style & ~static_cast<DWORD>(WS_VISIBLE)) | (w->style & WS_VISIBLE);
            if (w->surface) {
                host::Current().SetFlags(w->surface, SurfaceFlagsOf(w->style, w->exStyle, true));
                // The frame changed: the window rectangle stays, the client area follows.
                ApplyWindowRect(w, w->rect, true);
                ApplyMinimumSize(w);
            }
            if (visibilityChanged) ShowInternal(w, (style & WS_VISIBLE) != 0);
            if (oldStyle != w->style) {
                struct {
                    DWORD oldStyle, newStyle;
                } change{oldStyle, w->style};
                // The local struct has the layout of STYLESTRUCT, old style first, which is what
                // WM_STYLECHANGED handlers expect. It lives on the stack, so the pointer is good
                // for the duration of the message.
                SendMessageA(window, WM_STYLECHANGED, static_cast<WPARAM>(GWL_STYLE), reinterpret_cast<LPARAM>(&change));
            }
            break;
        }
        case GWL_EXSTYLE:
            w->exStyle = static_cast<DWORD>(value);
            if (w->surface) ApplyWindowRect(w, w->rect, true);
            break;
        case GWLP_WNDPROC: w->proc = reinterpret_cast<WNDPROC>(value); break;
        case GWLP_HINSTANCE: w->instance = reinterpret_cast<HINSTANCE>(value); break;
        case GWLP_ID: w->id = static_cast<UINT_PTR>(value); break;
        case GWLP_USERDATA: w->userData = value; break;
        case GWLP_HWNDPARENT:
            // Changes the owner of a top-level window. For a child the request is ignored, though
            // the current parent is still returned.
            if (!w->parent) w->owner = reinterpret_cast<HWND>(value);
            break;
        default:
            // Uses the same bounds as the getter, so a given index is written with the width it is
            // read with.
            if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG_PTR) <= w->extra.size())
                std::memcpy(&w->extra[index], &value, sizeof value);
            else if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG) <= w->extra.size()) {
                LONG v = static_cast<LONG>(value);
                std::memcpy(&w->extra[index], &v, sizeof v);
            } else {
                SetLastError(ERROR_INVALID_PARAMETER);
                return 0;
            }
            break;
    }
    return old;
}

// Keeps the low 32 bits, so on a 64-bit build pointer values need the LongPtr call.
LONG WINAPI GetWindowLongA(HWND window, int index) { return static_cast<LONG>(GetWindowLongPtrA(window, index)); }

LONG WINAPI SetWindowLongA(HWND window, int index, LONG value) {
    // Styles are unsigned bit sets; keep them from sign-extending into the pointer-sized value.
    LONG_PTR v = (index == GWL_STYLE || index == GWL_EXSTYLE) ? static_cast<LONG_PTR>(static_cast<DWORD>(value))
                                                               : static_cast<LONG_PTR>(value);
    return static_cast<LONG>(SetWindowLongPtrA(window, index, v));
}

// ---- Texts ----

BOOL WINAPI SetWindowTextA(HWND window, LPCSTR text) {
    Window* w = FindWindowRecord(window);
    if (!w) return FALSE;
    // Goes through WM_SETTEXT rather than writing the title, so a control's window procedure can
    // store the text its own way. Null is passed on as an empty text.
    return SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE : FALSE;
}

int WINAPI GetWindowTextA(HWND window, LPSTR text, int maxCount) {
    // Rejecting counts below 1 here keeps a negative value from turning into a huge unsigned
    // wParam.
    if (!FindWindowRecord(window) || !text || maxCount < 1) return 0;
    return static_cast<int>(SendMessageA(window, WM_GETTEXT, static_cast<WPARAM>(maxCount), reinterpret_cast<LPARAM>(text)));
}

int WINAPI GetWindowTextLengthA(HWND window) {
    if (!FindWindowRecord(window)) return 0;
    return static_cast<int>(SendMessageA(window, WM_GETTEXTLENGTH, 0, 0));
}

// ---- Relations ----

HWND WINAPI GetParent(HWND window) {
    Window* w = FindWindowRecord(window);
    if (!w) return nullptr;
    return w->parent ? w->parent : w->owner;
}

HWND WINAPI GetWindow(HWND window, UINT relation) {
    Window* w = FindWindowRecord(window);
    if (!w) return nullptr;
    // Siblings are the parent's children, or all top-level windows when there is no parent. Both
    // lists are in creation order, so GW_HWNDFIRST gives the oldest one.
    const std::vector<HWND>* siblings = &S().topLevel;
    if (Window* p = FindWindowRecord(w->parent)) siblings = &p->children;
    auto at = std::find(siblings->begin(), siblings->end(), window);
    switch (relation) {
        case GW_HWNDFIRST: return siblings->empty() ? nullptr : siblings->front();
        case GW_HWNDLAST: return siblings->empty() ? nullptr : siblings->back();
        case GW_HWNDNEXT: return (at != siblings->end() && at + 1 != siblings->end()) ? *(at + 1) : nullptr;
        case GW_HWNDPREV: return (at != siblings->end() && at != siblings->begin()) ? *(at - 1) : nullptr;
        case GW_OWNER: return w->owner;
        case GW_CHILD: return w->children.empty() ? nullptr : w->children.front();
        default: return nullptr;
    }
}

// ---- The desktop, activation, focus and capture ----

// The desktop is not a window of ours; a fixed non-null handle stands for it.
HWND WINAPI GetDesktopWindow(void) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x10000)); }

HWND WINAPI GetActiveWindow(void) { return S().active; }

HWND WINAPI SetActiveWindow(HWND window) {
    HWND old = S().active;
    // A child's handle activates the top-level window that contains it; null or a dead handle
    // changes nothing, and the current active window is still returned.
    Window* w = TopLevelOf(FindWindowRecord(window));
    if (w) ActivateWindow(w);
    return old;
}

// The active window counts as foreground just while the application itself is active.
HWND WINAPI GetForegroundWindow(void) { return S().appActive ? S().active : nullptr; }

BOOL WINAPI SetForegroundWindow(HWND window) {
    Window* w = TopLevelOf(FindWindowRecord(window));
    if (!w) return FALSE;
    if (w->surface) host::Current().Raise(w->surface);
    ActivateWindow(w);
    return TRUE;
}

HWND WINAPI GetFocus(void) { return S().focus; }

HWND WINAPI SetFocus(HWND window) {
    // A dead handle leaves the focus as it is, while null is a valid request to clear it.
    if (window && !FindWindowRecord(window)) return nullptr;
    if (window) {
        Window* top = TopLevelOf(FindWindowRecord(window));
        // Activation comes before the focus change, so any focus set by an activation handler is
        // replaced by the window asked for here.
        if (top && S().active != top->handle) ActivateWindow(top);
    }
    return SetFocusInternal(window);
}

HWND WINAPI GetCapture(void) { return S().capture; }

HWND WINAPI SetCapture(HWND window) {
    HWND old = S().capture;
    // Null or a dead handle ends the capture instead of storing a handle that no longer names a
    // window.
    S().capture = FindWindowRecord(window) ? window : nullptr;
    return old;
}

BOOL WINAPI ReleaseCapture(void) {
    HWND old = S().capture;
    // Cleared before the message, so a WM_CAPTURECHANGED handler that asks for the capture window
    // gets null.
    S().capture = nullptr;
    if (old) SendMessageA(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

}  // extern "C"
