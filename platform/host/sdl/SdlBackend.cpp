// The SDL2 host backend: real top-level windows, display modes, fullscreen, keyboard,
// mouse, cursor and clock.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "host/Host.h"
#include "sdl/SdlKeys.h"
#include "sdl/SdlX11.h"

namespace host {

namespace {

// Sleep between polls while waiting for an event: short enough for input to feel immediate.
constexpr Uint32 WAIT_POLL_MILLISECONDS = 2;
// How long the motion caused by a warp of the pointer is waited for before it is forgotten.
constexpr Uint32 WARP_ECHO_MILLISECONDS = 500;

// Folds SDL's formats into the three the host uses. The two 16-bit layouts map exactly; any other
// is returned as X8R8G8B8, so a caller must look at usable before relying on the result.
PixelFormat FormatOf(uint32_t sdlFormat, bool& usable) {
    usable = true;
    switch (sdlFormat) {
        case SDL_PIXELFORMAT_RGB565: return PixelFormat::R5G6B5;
        case SDL_PIXELFORMAT_RGB555: return PixelFormat::X1R5G5B5;
        default:
            // SDL counts meaningful bits here, so the padded RGB888 layout gives 24 and ARGB8888
            // gives 32, and both pass. A 12-bit or 8-bit palette mode fails and comes back with
            // usable false.
            usable = SDL_BITSPERPIXEL(sdlFormat) >= 24;
            return PixelFormat::X8R8G8B8;
    }
}

// Passes FormatOf's verdict through usable and fills in the size and rate either way. A refresh
// rate of 0, SDL's value for an unspecified rate, stays 0.
DisplayMode ModeOf(const SDL_DisplayMode& m, bool& usable) {
    DisplayMode d;
    d.width = static_cast<uint32_t>(m.w);
    d.height = static_cast<uint32_t>(m.h);
    d.refreshRate = static_cast<uint32_t>(m.refresh_rate);
    d.format = FormatOf(m.format, usable);
    return d;
}

// Lends the caller's memory to SDL without copying it: the pixels must outlive the surface, and
// SDL_FreeSurface releases just the wrapper. The const_cast holds because the callers use the
// surface as a source and do not draw on it. The format argument decides whether the top byte
// counts as alpha. Null means SDL failed.
SDL_Surface* WrapPixels(int width, int height, int pitch, const uint32_t* pixels, uint32_t format) {
    return SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(pixels), width, height, 32, pitch, format);
}

class SdlBackend : public Backend {
public:
    // On X11 SDL passes on the X events it handles; the server's key presses among them tell
    // the presses SDL makes up itself apart.
    SdlBackend()
        : serverKeys_(std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0),
          nativeFramebuffer_(serverKeys_ && !SDL_GetHintBoolean(SDL_HINT_FRAMEBUFFER_ACCELERATION, SDL_FALSE)) {
        if (serverKeys_) {
            SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
            x11::EndOnConnectionLoss();
        }
    }
    ~SdlBackend() override {
        if (cursor_) SDL_FreeCursor(cursor_);
        for (auto& [id, w] : windows_) {
            x11::PrepareDestroy(w);
            SDL_DestroyWindow(w);
        }
        x11::ForgetAll();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    const char* Name() const override { return "sdl"; }

    // SDL reports failure as a negative number; clamped to 0, it makes the range checks in Display
    // and EnterFullscreen reject any index.
    int DisplayCount() override { return std::max(0, SDL_GetNumVideoDisplays()); }

    // Collects the usable modes without repeats, in SDL's order, then adds the desktop mode. An
    // index out of range yields a default DisplayInfo.
    DisplayInfo Display(int index) override {
        DisplayInfo info;
        if (index < 0 || index >= DisplayCount()) return info;
        const char* name = SDL_GetDisplayName(index);
        // SDL may return null for the name, and a std::string must not be built from null.
        info.name = name ? name : "Display";
        SDL_Rect r{};
        SDL_GetDisplayBounds(index, &r);
        info.bounds = {r.x, r.y, r.w, r.h};
        int count = SDL_GetNumDisplayModes(index);
        for (int i = 0; i < count; ++i) {
            SDL_DisplayMode m;
            bool usable = false;
            if (SDL_GetDisplayMode(index, i, &m) != 0) continue;
            DisplayMode d = ModeOf(m, usable);
            if (!usable) continue;
            // Distinct SDL formats can become equal after ModeOf: 1920x1080 at 60 Hz in RGB888 and
            // in ARGB8888 both turn into X8R8G8B8, and the second is dropped.
            bool duplicate = false;
            for (const DisplayMode& e : info.modes)
                duplicate = duplicate || (e.width == d.width && e.height == d.height && e.refreshRate == d.refreshRate &&
                                          e.format == d.format);
            if (!duplicate) info.modes.push_back(d);
        }
        SDL_DisplayMode desktop;
        if (SDL_GetDesktopDisplayMode(index, &desktop) == 0) {
            // The desktop mode is recorded whatever its format, so this flag is not read. It also
            // serves as the single listed mode when the filter above left none.
            bool usable = false;
            info.desktop = ModeOf(desktop, usable);
            if (info.modes.empty()) info.modes.push_back(info.desktop);
        }
        return info;
    }

    SurfaceId CreateSurface(const SurfaceDesc& desc) override {
        // High-DPI aware: on a scaled display (Wayland at 2x) the window's pixels are the
        // display's, and Present fills them; sizes and positions stay in the display's points.
        Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
        if (desc.flags & SURFACE_RESIZABLE) flags |= SDL_WINDOW_RESIZABLE;
        if (desc.flags & SURFACE_BORDERLESS) flags |= SDL_WINDOW_BORDERLESS;
        if (desc.flags & SURFACE_POPUP) flags |= SDL_WINDOW_POPUP_MENU | SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR;
        int w = std::max(1, desc.clientRect.width), h = std::max(1, desc.clientRect.height);
        // Where SDL draws a window's pixels through an OpenGL renderer (no native framebuffer,
        // as on Wayland), the window is made for OpenGL from the start: SDL would otherwise
        // replace it by a new one at the first present, losing what the window manager was
        // told about it (owner, type, position). On X11 the pixels go through the server's
        // own image transfer and no window needs OpenGL.
        SDL_Window* window = nullptr;
        if (!nativeFramebuffer_)
            window = SDL_CreateWindow(desc.title.c_str(), desc.clientRect.x, desc.clientRect.y, w, h,
                                      flags | SDL_WINDOW_OPENGL);
        if (!window) window = SDL_CreateWindow(desc.title.c_str(), desc.clientRect.x, desc.clientRect.y, w, h, flags);
        if (!window) {
            std::fprintf(stderr, "filterdemo: SDL could not create a window: %s\n", SDL_GetError());
            return NO_SURFACE;
        }
        SurfaceId id = SDL_GetWindowID(window);
        windows_[id] = window;
        flags_[id] = desc.flags;
        x11::Watch(window);
        if (desc.owner != NO_SURFACE && !(desc.flags & SURFACE_POPUP))
            if (SDL_Window* owner = Find(desc.owner)) SDL_SetWindowModalFor(window, owner);
        if (desc.flags & SURFACE_DIALOG) x11::MakeDialog(window);
        if (desc.flags & SURFACE_PLACED_BY_HOST) x11::LeavePlacementToWindowManager(window);
        if (!(desc.flags & SURFACE_HIDDEN)) SDL_ShowWindow(window);
        return id;
    }

    void DestroySurface(SurfaceId id) override {
        auto it = windows_.find(id);
        if (it != windows_.end()) {
            SDL_Window* w = it->second;
            x11::PrepareDestroy(w);
            x11::Forget(w);
            SDL_DestroyWindow(w);
            windows_.erase(id);
            flags_.erase(id);
            lost_.erase(id);
            frameBeforeFullscreen_.erase(id);
        }
    }

    void SetTitle(SurfaceId id, const std::string& title) override {
        if (SDL_Window* w = Find(id)) SDL_SetWindowTitle(w, title.c_str());
    }

    void SetClientRect(SurfaceId id, const Rect& rect) override {
        SDL_Window* w = Find(id);
        if (!w || (SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN)) return;
        int x, y, cw, ch;
        SDL_GetWindowPosition(w, &x, &y);
        SDL_GetWindowSize(w, &cw, &ch);
        // SDL places the window's frame by the frame extents it last saw; just back from
        // fullscreen it has none yet, and the window would land offset by its title bar, so
        // the extents from before fullscreen stand in until the window manager's come.
        int dx = 0, dy = 0;
        auto frame = frameBeforeFullscreen_.find(id);
        if (frame != frameBeforeFullscreen_.end()) {
            int top = 0, left = 0;
            SDL_GetWindowBordersSize(w, &top, &left, nullptr, nullptr);
            if (top == 0 && left == 0) dx = frame->second.first, dy = frame->second.second;
            else frameBeforeFullscreen_.erase(frame);
        }
        if (x != rect.x || y != rect.y) SDL_SetWindowPosition(w, rect.x - dx, rect.y - dy);
        if (cw != rect.width || ch != rect.height) SDL_SetWindowSize(w, std::max(1, rect.width), std::max(1, rect.height));
    }

    // SDL ignores frame and sizing changes of a fullscreen window, so the flags are kept and
    // applied again when it leaves fullscreen.
    void SetFlags(SurfaceId id, uint32_t flags) override {
        SDL_Window* w = Find(id);
        if (!w) return;
        flags_[id] = flags;
        ApplyFlags(w, flags);
    }

    void Show(SurfaceId id, bool visible) override {
        if (SDL_Window* w = Find(id)) visible ? SDL_ShowWindow(w) : SDL_HideWindow(w);
    }
    void Minimize(SurfaceId id) override {
        if (SDL_Window* w = Find(id)) SDL_MinimizeWindow(w);
    }
    void Maximize(SurfaceId id) override {
        if (SDL_Window* w = Find(id)) SDL_MaximizeWindow(w);
    }
    void Restore(SurfaceId id) override {
        if (SDL_Window* w = Find(id)) SDL_RestoreWindow(w);
    }

    bool EnterFullscreen(SurfaceId id, int display, const DisplayMode& mode) override {
        PointerStays keep(*this);
        SDL_Window* w = Find(id);
        if (!w || display < 0 || display >= DisplayCount()) return false;
        SDL_DisplayMode want{};
        want.w = static_cast<int>(mode.width);
        want.h = static_cast<int>(mode.height);
        want.refresh_rate = static_cast<int>(mode.refreshRate);
        SDL_DisplayMode got;
        if (!SDL_GetClosestDisplayMode(display, &want, &got) || got.w != want.w || got.h != want.h) return false;
        int top = 0, left = 0;
        if (SDL_GetWindowBordersSize(w, &top, &left, nullptr, nullptr) == 0 && (top || left))
            frameBeforeFullscreen_[id] = {left, top};
        SDL_Rect bounds;
        SDL_GetDisplayBounds(display, &bounds);
        SDL_SetWindowPosition(w, bounds.x, bounds.y);
        // The window covers the mode even where no window manager carries out the request.
        SDL_SetWindowSize(w, got.w, got.h);
        if (SDL_SetWindowDisplayMode(w, &got) != 0) return false;
        return SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN) == 0;
    }

    void LeaveFullscreen(SurfaceId id) override {
        PointerStays keep(*this);
        SDL_Window* w = Find(id);
        if (!w) return;
        SDL_SetWindowFullscreen(w, 0);
        auto kept = flags_.find(id);
        if (kept != flags_.end()) ApplyFlags(w, kept->second);
    }

    // Rows must be tightly packed, width * 4 bytes apart, and the top byte is alpha. SDL keeps its
    // own copy of the icon, so the wrapper can be freed at once.
    void SetIcon(SurfaceId id, int width, int height, const uint32_t* bgra) override {
        SDL_Window* w = Find(id);
        if (!w || width <= 0 || height <= 0 || !bgra) return;
        if (SDL_Surface* s = WrapPixels(width, height, width * 4, bgra, SDL_PIXELFORMAT_ARGB8888)) {
            SDL_SetWindowIcon(w, s);
            SDL_FreeSurface(s);
        }
    }

    // Only a change reaches SDL: on X11 it also moves the window back to where SDL last knew
    // it, which undoes the window manager's placement when that has not come in yet.
    void SetMinimumSize(SurfaceId id, int width, int height) override {
        SDL_Window* w = Find(id);
        if (!w) return;
        width = std::max(1, width), height = std::max(1, height);
        int cw = 0, ch = 0;
        SDL_GetWindowMinimumSize(w, &cw, &ch);
        if (cw != width || ch != height) SDL_SetWindowMinimumSize(w, width, height);
    }

    void Present(SurfaceId id, int width, int height, int pitchBytes, const uint32_t* bgra) override {
        SDL_Window* w = Find(id);
        if (!w || width <= 0 || height <= 0 || !bgra) return;
        // SDL owns this surface, so it is not freed here. It is fetched on each call because a
        // resize invalidates the previous one.
        SDL_Surface* target = SDL_GetWindowSurface(w);
        // RGB888 makes SDL ignore the top byte. With an alpha format the blit would blend, and
        // pixels whose top byte is 0 would vanish.
        SDL_Surface* source = WrapPixels(width, height, pitchBytes, bgra, SDL_PIXELFORMAT_RGB888);
        if (target && source) {
            // A window surface at a higher pixel density than the window's points takes each
            // pixel as a block of whole pixels (nearest, so it stays sharp at 2x).
            if (target->w == width && target->h == height) SDL_BlitSurface(source, nullptr, target, nullptr);
            else SDL_BlitScaled(source, nullptr, target, nullptr);
            SDL_UpdateWindowSurface(w);
        }
        if (source) SDL_FreeSurface(source);
    }

    void Raise(SurfaceId id) override {
        SDL_Window* w = Find(id);
        // A hidden window is skipped because X refuses input focus for a window that is not
        // viewable.
        if (!w || !(SDL_GetWindowFlags(w) & SDL_WINDOW_SHOWN)) return;
        SDL_RaiseWindow(w);
        // Without a window manager raising does not move the keyboard focus; ask for it.
        SDL_SetWindowInputFocus(w);
    }

    // Waits by polling in short sleeps rather than with SDL_WaitEventTimeout: SDL's blocking
    // wait arms a wake-up event that is sent to a window over a second X connection, and
    // when that window is already gone the X error ends the process.
    bool WaitEvent(Event& event, int timeoutMs) override {
        const Uint32 start = SDL_GetTicks();
        SDL_Event e;
        for (;;) {
            while (SDL_PollEvent(&e)) {
                if (Translate(e, event)) return true;
                // An ignored event ends a timed wait early; poll what is left. The raw system
                // events come with every other one and do not count.
                if (timeoutMs > 0 && e.type != SDL_SYSWMEVENT) timeoutMs = 0;
            }
            if (SurfaceLostEvent(event)) return true;
            if (timeoutMs == 0) return false;
            if (timeoutMs > 0 && SDL_GetTicks() - start >= static_cast<Uint32>(timeoutMs)) return false;
            SDL_Delay(WAIT_POLL_MILLISECONDS);
        }
    }

    void ShowCursor(bool visible) override { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

    void SetCursorImage(int width, int height, const uint32_t* bgra, int hotX, int hotY) override {
        if (width <= 0 || height <= 0 || !bgra) return;
        SDL_Surface* s = WrapPixels(width, height, width * 4, bgra, SDL_PIXELFORMAT_ARGB8888);
        if (!s) return;
        SDL_Cursor* c = SDL_CreateColorCursor(s, hotX, hotY);
        SDL_FreeSurface(s);
        // If SDL rejects the image, for instance because the hot spot lies outside it, the
        // previous cursor stays in use.
        if (!c) return;
        // The new cursor is set before the old one is freed, since freeing the active cursor makes
        // SDL fall back to its default.
        SDL_SetCursor(c);
        if (cursor_) SDL_FreeCursor(cursor_);
        cursor_ = c;
    }

    // Moves the pointer only because the program asked (SetCursorPos); the motion the move
    // makes on the server is the program's own doing and is not reported back as input.
    void WarpCursor(int x, int y) override {
        int cx, cy;
        GlobalPointer(cx, cy);
        if (cx == x && cy == y) return;
        SDL_WarpMouseGlobal(x, y);
        IgnoreMotionAt(x, y);
    }

    // Takes desktop coordinates, while SDL wants them relative to each window: a rectangle at
    // (300,200) becomes (50,50) for a window at (250,150). The offset is worked out once, so
    // windows moved or created later need another call. Null lifts the limit.
    void ConfineCursor(const Rect* rect) override {
        for (auto& [id, w] : windows_) {
            if (!rect) {
                SDL_SetWindowMouseRect(w, nullptr);
                continue;
            }
            int x, y;
            SDL_GetWindowPosition(w, &x, &y);
            SDL_Rect r{rect->x - x, rect->y - y, rect->width, rect->height};
            SDL_SetWindowMouseRect(w, &r);
        }
    }

    void CursorPosition(int& x, int& y) override { GlobalPointer(x, y); }

    bool HasPerformanceCounter() override { return SDL_GetPerformanceFrequency() != 0; }
    uint64_t CounterFrequency() override { return SDL_GetPerformanceFrequency(); }
    uint64_t Counter() override { return SDL_GetPerformanceCounter(); }
    // Cut to 32 bits, the count wraps after about 49.7 days, so intervals should be taken by
    // unsigned subtraction.
    uint32_t Milliseconds() override { return static_cast<uint32_t>(SDL_GetTicks64()); }
    void Sleep(uint32_t milliseconds) override { SDL_Delay(milliseconds); }

private:
    // Where the pointer is on the desktop now.
    void GlobalPointer(int& x, int& y) {
        if (!windows_.empty() && x11::PointerPosition(windows_.begin()->second, x, y)) return;
        SDL_GetGlobalMouseState(&x, &y);
    }

    // Reports, once, a window that another program destroyed.
    bool SurfaceLostEvent(Event& out) {
        for (auto& [id, w] : windows_) {
            if (lost_.count(id) || !x11::Gone(w)) continue;
            lost_.insert(id);
            out = Event{};
            out.type = EventType::SurfaceLost;
            out.surface = id;
            return true;
        }
        return false;
    }

    static void ApplyFlags(SDL_Window* w, uint32_t flags) {
        SDL_SetWindowBordered(w, (flags & SURFACE_BORDERLESS) ? SDL_FALSE : SDL_TRUE);
        SDL_SetWindowResizable(w, (flags & SURFACE_RESIZABLE) ? SDL_TRUE : SDL_FALSE);
    }

    // The SDL window of a surface that can still be used: SDL waits for the server's answer
    // on some calls (hiding waits for the unmap), which never comes for a destroyed window.
    SDL_Window* Find(SurfaceId id) {
        auto it = windows_.find(id);
        if (it == windows_.end() || lost_.count(id) || x11::Gone(it->second)) return nullptr;
        return it->second;
    }

    bool Translate(const SDL_Event& e, Event& out) {
        out = Event{};
        switch (e.type) {
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                // When one of its windows gains the X focus SDL reports the modifiers held
                // then as new presses (and on the loss it releases every key). A held Alt is
                // no keystroke: pressed again, it closed a menu whose popup took the focus,
                // or made an Alt tap that opened the menu bar. Only a press the server sent
                // is a press.
                if (e.type == SDL_KEYDOWN && serverKeys_ && !std::exchange(serverKeyPress_, false)) return false;
                out.type = e.type == SDL_KEYDOWN ? EventType::KeyDown : EventType::KeyUp;
                out.surface = e.key.windowID;
                out.virtualKey = VirtualKeyOf(e.key.keysym.sym);
                out.modifiers = ModifiersOf(e.key.keysym.mod);
                // The modifier key itself counts as held while it is down.
                if (out.virtualKey == 0x12 && e.type == SDL_KEYDOWN) out.modifiers |= MOD_ALT_DOWN;
                if (out.virtualKey == 0x12 && e.type == SDL_KEYUP) out.modifiers &= ~static_cast<uint32_t>(MOD_ALT_DOWN);
                out.repeat = e.key.repeat != 0;
                return out.virtualKey != 0;
            case SDL_MOUSEMOTION:
                if (CausedByWarp()) return false;
                out.type = EventType::MouseMove;
                out.surface = e.motion.windowID;
                out.x = e.motion.x, out.y = e.motion.y;
                out.modifiers = ModifiersOf(static_cast<uint16_t>(SDL_GetModState()));
                return true;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                out.type = e.type == SDL_MOUSEBUTTONDOWN ? EventType::MouseDown : EventType::MouseUp;
                out.surface = e.button.windowID;
                out.x = e.button.x, out.y = e.button.y;
                out.button = e.button.button == SDL_BUTTON_LEFT ? 1 : e.button.button == SDL_BUTTON_RIGHT ? 2 : 3;
                out.modifiers = ModifiersOf(static_cast<uint16_t>(SDL_GetModState()));
                return true;
            case SDL_MOUSEWHEEL:
                out.type = EventType::MouseWheel;
                out.surface = e.wheel.windowID;
                out.wheel = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
                return out.wheel != 0;
            case SDL_WINDOWEVENT:
                out.surface = e.window.windowID;
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_CLOSE: out.type = EventType::CloseRequest; return true;
                    case SDL_WINDOWEVENT_MOVED:
                        out.type = EventType::Moved;
                        out.x = e.window.data1, out.y = e.window.data2;
                        return true;
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        out.type = EventType::Resized;
                        out.width = e.window.data1, out.height = e.window.data2;
                        return true;
                    case SDL_WINDOWEVENT_MINIMIZED: out.type = EventType::Minimized; return true;
                    case SDL_WINDOWEVENT_MAXIMIZED: out.type = EventType::Maximized; return true;
                    case SDL_WINDOWEVENT_RESTORED: out.type = EventType::Restored; return true;
                    case SDL_WINDOWEVENT_FOCUS_GAINED: out.type = EventType::FocusGained; return true;
                    case SDL_WINDOWEVENT_FOCUS_LOST: out.type = EventType::FocusLost; return true;
                    case SDL_WINDOWEVENT_EXPOSED: out.type = EventType::Exposed; return true;
                    default: return false;
                }
            case SDL_DISPLAYEVENT:
                out.type = EventType::DisplayModeChanged;
                out.display = static_cast<int32_t>(e.display.display);
                return true;
            case SDL_QUIT: out.type = EventType::Quit; return true;
            case SDL_SYSWMEVENT:
                x11::NoteEvent(e.syswm.msg);
                serverKeyPress_ = x11::IsKeyPress(e.syswm.msg);
                return false;
            default: return false;
        }
    }

    // SDL keeps the pointer at the same place in a window that enters or leaves fullscreen
    // by warping it; the pointer belongs to the user, so it is put back where it was, and the
    // motion of both moves is not input.
    class PointerStays {
    public:
        explicit PointerStays(SdlBackend& backend) : backend_(backend) { backend_.GlobalPointer(x_, y_); }
        ~PointerStays() {
            int x, y;
            backend_.GlobalPointer(x, y);
            if (x == x_ && y == y_) return;
            SDL_WarpMouseGlobal(x_, y_);
            backend_.IgnoreMotionAt(x_, y_);
        }

    private:
        SdlBackend& backend_;
        int x_ = 0, y_ = 0;
    };

    // The pointer was just moved to (x, y) by the platform: motion reported while it is still
    // there is the echo of that move.
    void IgnoreMotionAt(int x, int y) { warp_ = {true, x, y, SDL_GetTicks()}; }

    bool CausedByWarp() {
        if (!warp_.pending) return false;
        if (SDL_GetTicks() - warp_.ticks > WARP_ECHO_MILLISECONDS) {
            warp_.pending = false;
            return false;
        }
        int x, y;
        GlobalPointer(x, y);
        if (x == warp_.x && y == warp_.y) return true;
        warp_.pending = false;  // the user has moved it since
        return false;
    }

    struct PendingWarp {
        bool pending = false;
        int x = 0, y = 0;
        Uint32 ticks = 0;
    };

    std::map<SurfaceId, SDL_Window*> windows_;
    std::map<SurfaceId, uint32_t> flags_;  // SURFACE_* as last asked
    std::set<SurfaceId> lost_;             // destroyed from outside, already reported
    std::map<SurfaceId, std::pair<int, int>> frameBeforeFullscreen_;  // left and top frame extents
    SDL_Cursor* cursor_ = nullptr;
    PendingWarp warp_;
    const bool serverKeys_;
    const bool nativeFramebuffer_;  // SDL presents windows without OpenGL (X11 unless asked otherwise)
    bool serverKeyPress_ = false;  // the X event SDL handled last is a key press
};

}  // namespace

std::unique_ptr<Backend> CreateSdlBackend() {
    // Closing the last window is the program's business, not a quit request.
    // With no display server named and no driver asked for there is nothing to open; asking
    // SDL anyway only prints its drivers' complaints.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("SDL_VIDEODRIVER")) return nullptr;
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // Where SDL itself scales a window's pixels to the display's density, nearest texels keep
    // them sharp.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // Window pixels go to the display through the video driver's own framebuffer where it has
    // one, not through an OpenGL renderer per window: on X11 with a software OpenGL (Mesa's
    // llvmpipe under Xvfb) every window and drop-down list would otherwise carry a context
    // whose memory the process keeps after the window is gone (about 20 MB over the first
    // forty openings of a dialog). The environment's SDL_FRAMEBUFFER_ACCELERATION still rules.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0 ||
        SDL_GetNumVideoDisplays() < 1) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    return std::make_unique<SdlBackend>();
}

}  // namespace host
