// The headless host: virtual displays, surfaces in memory, scripted input and a clock
// that tests can drive. Used on machines without a display and by the tests.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "host/Host.h"

namespace host {

class HeadlessBackend : public Backend {
public:
    HeadlessBackend();

    const char* Name() const override { return "headless"; }

    int DisplayCount() override;
    DisplayInfo Display(int index) override;

    SurfaceId CreateSurface(const SurfaceDesc& desc) override;
    void DestroySurface(SurfaceId id) override;
    void SetTitle(SurfaceId id, const std::string& title) override;
    void SetClientRect(SurfaceId id, const Rect& rect) override;
    void SetFlags(SurfaceId id, uint32_t flags) override;
    void Show(SurfaceId id, bool visible) override;
    void Minimize(SurfaceId id) override;
    void Maximize(SurfaceId id) override;
    void Restore(SurfaceId id) override;
    bool EnterFullscreen(SurfaceId id, int display, const DisplayMode& mode) override;
    void LeaveFullscreen(SurfaceId id) override;
    void SetIcon(SurfaceId id, int width, int height, const uint32_t* bgra) override;
    void SetMinimumSize(SurfaceId id, int width, int height) override;
    void Present(SurfaceId id, int width, int height, int pitchBytes, const uint32_t* bgra) override;
    // Keeps the caller's block as the surface's pixels, handing back the previous one.
    bool PresentAdopting(SurfaceId id, int width, int height, std::vector<uint32_t>& pixels) override;
    bool CopyPresented(SurfaceId id, int width, int height, int rows, std::vector<uint32_t>& out) override;
    void Raise(SurfaceId id) override;

    bool WaitEvent(Event& event, int timeoutMs) override;
    bool InputExhausted() override { return events_.empty(); }
    void QueueScriptedEvent(const Event& event) override { QueueEvent(event); }

    void ShowCursor(bool visible) override;
    void SetCursorImage(int width, int height, const uint32_t* bgra, int hotX, int hotY) override;
    void WarpCursor(int x, int y) override;
    void ConfineCursor(const Rect* rect) override;
    void CursorPosition(int& x, int& y) override;

    bool HasPerformanceCounter() override;
    uint64_t CounterFrequency() override;
    uint64_t Counter() override;
    uint32_t Milliseconds() override;
    void Sleep(uint32_t milliseconds) override;

    // ---- Testing interface ----

    // Virtual clock: when on, time moves only by AdvanceClock (and Sleep, which advances it).
    void UseVirtualClock(bool on, uint64_t frequency = 10'000'000);
    void AdvanceClock(uint64_t ticks);
    void AdvanceClockMilliseconds(uint32_t milliseconds);
    // Makes the performance counter missing, so QueryPerformanceFrequency fails.
    void SetPerformanceCounterAvailable(bool available);

    // Displays: replaces the virtual displays.
    void SetDisplays(std::vector<DisplayInfo> displays);

    // Input: queued events are returned by WaitEvent in order.
    void QueueEvent(const Event& event);
    size_t PendingEventCount() const { return events_.size(); }

    struct SurfaceState {
        SurfaceDesc desc;
        bool visible = false;
        bool minimized = false;
        bool maximized = false;
        bool fullscreen = false;
        int fullscreenDisplay = -1;
        DisplayMode fullscreenMode;
        int minWidth = 0, minHeight = 0;
        int width = 0, height = 0;         // size of the last presented pixels
        std::vector<uint32_t> pixels;      // last presented pixels, tightly packed
        std::vector<uint32_t> icon;
        int iconWidth = 0, iconHeight = 0;
    };
    const SurfaceState* Surface(SurfaceId id) const;
    std::vector<SurfaceId> Surfaces() const;

    // Cursor as the program last set it.
    bool CursorVisible() const { return cursorVisible_; }
    int CursorWidth() const { return cursorWidth_; }
    int CursorHeight() const { return cursorHeight_; }
    const std::vector<uint32_t>& CursorPixels() const { return cursorPixels_; }
    const Rect* CursorConfinement() const { return confined_ ? &confinement_ : nullptr; }

private:
    void FollowPointer(const Event& event);

    std::vector<DisplayInfo> displays_;
    std::map<SurfaceId, SurfaceState> surfaces_;
    SurfaceId nextSurface_ = 1;
    std::deque<Event> events_;
    bool virtualClock_ = false;
    bool counterAvailable_ = true;
    uint64_t virtualFrequency_ = 10'000'000;
    uint64_t virtualTicks_ = 0;
    bool cursorVisible_ = true;
    int cursorX_ = 0, cursorY_ = 0;
    int cursorWidth_ = 0, cursorHeight_ = 0;
    std::vector<uint32_t> cursorPixels_;
    bool confined_ = false;
    Rect confinement_;
};

// Parses a display list "WxH[@HZ[:BITS]];WxH..." (FILTERDEMO_DISPLAYS): each display gets
// the usual lower modes (640x480 up) and its desktop mode; displays sit side by side.
bool ParseDisplays(const std::string& list, std::vector<DisplayInfo>& displays, std::string& error);

// The headless backend if it is the active one, otherwise null.
HeadlessBackend* Headless();

}  // namespace host
