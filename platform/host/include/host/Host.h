// The host seam: everything the platform layer asks of the operating system, as one
// table of operations that a backend (SDL2, headless) fills. user32 owns windows and the
// message queue; a backend only reports events and shows pixels.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace host {

enum class PixelFormat : uint32_t {
    X8R8G8B8,  // 32 bits, 8 per channel, top byte unused
    R5G6B5,
    X1R5G5B5,
};

struct DisplayMode {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t refreshRate = 0;  // Hz; 0 = unknown
    PixelFormat format = PixelFormat::X8R8G8B8;
};

struct Rect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

struct DisplayInfo {
    std::string name;                // human-readable display name
    Rect bounds;                     // position and size on the virtual desktop
    std::vector<DisplayMode> modes;  // every mode the display offers
    DisplayMode desktop;             // the mode in force now
};

using SurfaceId = uint32_t;  // 0 = none
constexpr SurfaceId NO_SURFACE = 0;

// Flags of a top-level surface.
enum SurfaceFlags : uint32_t {
    SURFACE_RESIZABLE = 1u << 0,   // the user may drag its edges
    SURFACE_BORDERLESS = 1u << 1,  // no frame or title bar from the window manager
    SURFACE_POPUP = 1u << 2,       // a transient box (message box, menu) above its owner
    SURFACE_HIDDEN = 1u << 3,      // created hidden
    SURFACE_DIALOG = 1u << 4,      // a box or dialog of its owner: above it, modal for it, no minimize/maximize
    SURFACE_PLACED_BY_HOST = 1u << 5,  // the window manager chooses where it goes; the given position is provisional
};

struct SurfaceDesc {
    std::string title;
    Rect clientRect;  // client area on the desktop: the pixels the surface shows
    uint32_t flags = 0;
    SurfaceId owner = NO_SURFACE;
};

enum class EventType : uint32_t {
    None,
    KeyDown,        // key, modifiers, repeat
    KeyUp,          // key, modifiers
    Char,           // character (one byte, Latin-1)
    MouseMove,      // x, y in client coordinates
    MouseDown,      // button, x, y
    MouseUp,        // button, x, y
    MouseWheel,     // delta in notches (positive away from the user)
    CloseRequest,   // the close box or the window manager's close
    SurfaceLost,    // another program destroyed the surface; nothing can be shown on it again
    Moved,          // x, y: new client-area origin on the desktop
    Resized,        // width, height: new client-area size (a drag or the window manager)
    Minimized,
    Maximized,
    Restored,
    FocusGained,
    FocusLost,
    Exposed,             // the surface must be repainted
    DisplayModeChanged,  // display: a desktop mode changed
    Quit,                // the session asks the program to end
};

enum Modifiers : uint32_t {
    MOD_SHIFT_DOWN = 1u << 0,
    MOD_CONTROL_DOWN = 1u << 1,
    MOD_ALT_DOWN = 1u << 2,
};

struct Event {
    EventType type = EventType::None;
    SurfaceId surface = NO_SURFACE;
    uint32_t virtualKey = 0;  // Win32 virtual-key code (VK_*) for key events
    uint32_t modifiers = 0;   // Modifiers bits at the time of the event
    bool repeat = false;      // key auto-repeat
    uint32_t character = 0;   // Char events
    int32_t x = 0, y = 0;     // mouse position or new origin
    int32_t width = 0, height = 0;
    int32_t button = 0;       // 1 left, 2 right, 3 middle
    int32_t wheel = 0;
    int32_t display = 0;      // DisplayModeChanged
};

// One backend. All calls are made on the application thread.
class Backend {
public:
    virtual ~Backend() = default;
    virtual const char* Name() const = 0;

    // Displays
    virtual int DisplayCount() = 0;
    virtual DisplayInfo Display(int index) = 0;

    // Top-level surfaces
    virtual SurfaceId CreateSurface(const SurfaceDesc& desc) = 0;
    virtual void DestroySurface(SurfaceId id) = 0;
    virtual void SetTitle(SurfaceId id, const std::string& title) = 0;
    virtual void SetClientRect(SurfaceId id, const Rect& rect) = 0;  // move and resize
    virtual void SetFlags(SurfaceId id, uint32_t flags) = 0;         // resizable / borderless
    virtual void Show(SurfaceId id, bool visible) = 0;
    virtual void Minimize(SurfaceId id) = 0;
    virtual void Maximize(SurfaceId id) = 0;
    virtual void Restore(SurfaceId id) = 0;
    // Fullscreen in the given mode of the given display; false when the mode cannot be set.
    virtual bool EnterFullscreen(SurfaceId id, int display, const DisplayMode& mode) = 0;
    virtual void LeaveFullscreen(SurfaceId id) = 0;
    virtual void SetIcon(SurfaceId id, int width, int height, const uint32_t* bgra) = 0;
    virtual void SetMinimumSize(SurfaceId id, int width, int height) = 0;
    // Shows a block of 32-bit pixels (blue in the low byte) as the surface's contents.
    virtual void Present(SurfaceId id, int width, int height, int pitchBytes, const uint32_t* bgra) = 0;
    // Shows a tightly packed block like Present, and may keep the block itself instead of a
    // copy: it then hands back in `pixels` a block of unspecified contents (the one it held
    // before) and returns true. A backend that returns true keeps the frame until the next
    // present and gives it back through CopyPresented. The default presents a copy.
    virtual bool PresentAdopting(SurfaceId id, int width, int height, std::vector<uint32_t>& pixels) {
        Present(id, width, height, width * 4, pixels.data());
        return false;
    }
    // Copies the first `rows` rows of the last frame PresentAdopting kept into `out`, a block
    // of the same width x height; false when the surface holds no such frame.
    virtual bool CopyPresented(SurfaceId id, int width, int height, int rows, std::vector<uint32_t>& out) {
        (void)id, (void)width, (void)height, (void)rows, (void)out;
        return false;
    }
    virtual void Raise(SurfaceId id) = 0;  // bring to front and give it the keyboard focus

    // Events: waits up to timeoutMs (0 = poll, negative = forever) for one event.
    virtual bool WaitEvent(Event& event, int timeoutMs) = 0;
    // True when no event can ever arrive again (a headless host with no scripted input
    // left), so a wait without time-out would never end.
    virtual bool InputExhausted() { return false; }
    // Scripted input (the window system's testing interface): queues an event that
    // WaitEvent returns as if the host had reported it. A backend without scripted input
    // (a real display) ignores it.
    virtual void QueueScriptedEvent(const Event& event) { (void)event; }

    // Cursor (desktop coordinates)
    virtual void ShowCursor(bool visible) = 0;
    virtual void SetCursorImage(int width, int height, const uint32_t* bgra, int hotX, int hotY) = 0;
    virtual void WarpCursor(int x, int y) = 0;
    virtual void ConfineCursor(const Rect* rect) = 0;  // null releases
    virtual void CursorPosition(int& x, int& y) = 0;

    // Clock
    virtual bool HasPerformanceCounter() = 0;
    virtual uint64_t CounterFrequency() = 0;  // ticks per second
    virtual uint64_t Counter() = 0;           // monotonic ticks
    virtual uint32_t Milliseconds() = 0;      // wraps at 2^32
    virtual void Sleep(uint32_t milliseconds) = 0;
};

// The active backend, chosen on first use: FILTERDEMO_HOST=sdl|headless, or SDL when a
// display can be opened and headless otherwise (with a one-line notice on stderr).
Backend& Current();

// Replaces the active backend (tests, and the selection above). Returns the old one.
std::unique_ptr<Backend> Install(std::unique_ptr<Backend> backend);

}  // namespace host
