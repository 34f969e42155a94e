// Headless host backend: virtual displays, in-memory surfaces, scripted events, clock.
#include "headless/HeadlessBackend.h"

#include "host/EnvNumber.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace host {

namespace {

// Models a desktop as plain records: calls on a surface look up its id in a map and change its
// stored state, and unknown ids are ignored or reported as false. Displays come from an
// environment list or a built-in default. Events leave a queue in order, and mouse events also
// move the stored pointer on the way out. Time comes from either the steady clock or a counter
// advanced by hand, and Sleep and timed waits follow whichever is in use.
std::vector<DisplayMode> DefaultModes() {
    std::vector<DisplayMode> modes;
    const uint32_t sizes[][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 720}, {1280, 1024}};
    for (auto& s : sizes) modes.push_back({s[0], s[1], 60, PixelFormat::X8R8G8B8});
    return modes;
}

// Nanoseconds, to match the 1,000,000,000 ticks per second that CounterFrequency reports for the
// real clock.
uint64_t RealTicks() {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

HeadlessBackend::HeadlessBackend() {
    const char* list = std::getenv("FILTERDEMO_DISPLAYS");
    std::string error;
    if (list && *list) {
        if (!ParseDisplays(list, displays_, error)) {
            std::fprintf(stderr, "filterdemo: FILTERDEMO_DISPLAYS=%s: %s; using one 1280x1024 display\n", list,
                         error.c_str());
            displays_.clear();
        }
    }
    // Reached when the variable is unset or empty as well as after a parse failure, so the
    // constructor ends with one display in those cases.
    if (displays_.empty()) ParseDisplays("1280x1024@60", displays_, error);
}

// All or nothing: the first bad item empties the list and fills error, so displays accepted
// earlier in the same string are dropped too.
bool ParseDisplays(const std::string& list, std::vector<DisplayInfo>& displays, std::string& error) {
    displays.clear();
    int x = 0;
    size_t start = 0;
    // The <= lets an empty item be seen and refused: after "800x600;" start is 8, equal to the
    // size, and the empty text has no width to read. An empty list fails the same way.
    while (start <= list.size()) {
        size_t end = list.find(';', start);
        std::string item = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
        uint64_t w64 = 0, h64 = 0, hz64 = 60, bits = 32;
        const char* p = ReadDecimal(item.c_str(), 16384, w64);
        // Each successful read moves p past its digits, and && stops at the first failure, so a
        // null p is not dereferenced here or in the checks below.
        bool ok = p && *p == 'x' && (p = ReadDecimal(p + 1, 16384, h64));
        // Depth is looked for only after a rate: "800x600@75:16" is valid, while "800x600:16"
        // leaves ':' unread and fails on the *p test below.
        if (ok && *p == '@') ok = (p = ReadDecimal(p + 1, 1000, hz64)) && (*p != ':' || (p = ReadDecimal(p + 1, 32, bits)));
        if (!ok || *p || w64 < 320 || h64 < 200 || (bits != 16 && bits != 32)) {
            error = "\"" + item + "\" is not WIDTHxHEIGHT[@HZ[:16|32]] from 320x200 to 16384x16384";
            displays.clear();
            return false;
        }
        const unsigned w = static_cast<unsigned>(w64), h = static_cast<unsigned>(h64), hz = static_cast<unsigned>(hz64);
        PixelFormat format = bits == 16 ? PixelFormat::R5G6B5 : PixelFormat::X8R8G8B8;
        DisplayInfo d;
        d.name = "Virtual Display " + std::to_string(displays.size() + 1);
        d.bounds = {x, 0, static_cast<int32_t>(w), static_cast<int32_t>(h)};
        // The usual lower modes in the desktop's format, then the desktop mode itself.
        for (DisplayMode m : DefaultModes())
            if (m.width <= w && m.height <= h && !(m.width == w && m.height == h)) {
                m.refreshRate = hz;
                m.format = format;
                d.modes.push_back(m);
            }
        d.desktop = {w, h, hz, format};
        d.modes.push_back(d.desktop);
        displays.push_back(d);
        // The next display starts at this one's right edge: in "800x600;1024x768" the second has x
        // = 800.
        x += static_cast<int>(w);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return !displays.empty();
}

int HeadlessBackend::DisplayCount() { return static_cast<int>(displays_.size()); }

DisplayInfo HeadlessBackend::Display(int index) {
    if (index < 0 || index >= DisplayCount()) return {};
    return displays_[index];
}

SurfaceId HeadlessBackend::CreateSurface(const SurfaceDesc& desc) {
    // Ids count up from 1, which leaves 0 for NO_SURFACE, and destroying a surface does not
    // release its id for the next one.
    SurfaceId id = nextSurface_++;
    SurfaceState& s = surfaces_[id];
    s.desc = desc;
    // SURFACE_HIDDEN matters only here; a later SetFlags stores the new bits without touching
    // visible, which Show changes.
    s.visible = (desc.flags & SURFACE_HIDDEN) == 0;
    return id;
}

void HeadlessBackend::DestroySurface(SurfaceId id) { surfaces_.erase(id); }

void HeadlessBackend::SetTitle(SurfaceId id, const std::string& title) {
    auto it = surfaces_.find(id);
    if (it != surfaces_.end()) it->second.desc.title = title;
}

void HeadlessBackend::SetClientRect(SurfaceId id, const Rect& rect) {
    auto it = surfaces_.find(id);
    if (it != surfaces_.end()) it->second.desc.clientRect = rect;
}

void HeadlessBackend::SetFlags(SurfaceId id, uint32_t flags) {
    auto it = surfaces_.find(id);
    if (it != surfaces_.end()) it->second.desc.flags = flags;
}

void HeadlessBackend::Show(SurfaceId id, bool visible) {
    auto it = surfaces_.find(id);
    if (it != surfaces_.end()) it->second.visible = visible;
}

void HeadlessBackend::Minimize(SurfaceId id) {
    auto it = surfaces_.find(id);
    // The maximized mark is left alone, so both can be set at once; Restore clears the two
    // together.
    if (it != surfaces_.end()) it->second.minimized = true;
}

void HeadlessBackend::Maximize(SurfaceId id) {
    auto it = surfaces_.find(id);
    if (it != surfaces_.end()) it->second.maximized = true, it->second.minimized = false;
}

void HeadlessBackend::Restore(SurfaceId id) {
    auto it = surfaces_.find(id);
    if (it != surfaces_.end()) it->second.maximized = false, it->second.minimized = false;
}

// Fails only for an unknown surface or a display index out of range. The mode is recorded as
// given, and the display's own desktop mode stays the same.
bool HeadlessBackend::EnterFullscreen(SurfaceId id, int display, const DisplayMode& mode) {
    auto it = surfaces_.find(id);
    if (it == surfaces_.end() || display < 0 || display >= DisplayCount()) return false;
    it->second.fullscreen = true;
    it->second.fullscreenDisplay = display;
    it->second.fullscreenMode = mode;
    return true;
}

void HeadlessBackend::LeaveFullscreen(SurfaceId id) {
    auto it = surfaces_.find(id);
    if (it != surfaces_.end()) it->second.fullscreen = false, it->second.fullscreenDisplay = -1;
}

void HeadlessBackend::SetIcon(SurfaceId id, int width, int height, const uint32_t* bgra) {
    auto it = surfaces_.find(id);
    if (it == surfaces_.end() || width <= 0 || height <= 0 || !bgra) return;
    it->second.icon.assign(bgra, bgra + static_cast<size_t>(width) * height);
    it->second.iconWidth = width;
    it->second.iconHeight = height;
}

void HeadlessBackend::SetMinimumSize(SurfaceId id, int width, int height) {
    auto it = surfaces_.find(id);
    if (it != surfaces_.end()) it->second.minWidth = width, it->second.minHeight = height;
}

void HeadlessBackend::Present(SurfaceId id, int width, int height, int pitchBytes, const uint32_t* bgra) {
    auto it = surfaces_.find(id);
    if (it == surfaces_.end() || width <= 0 || height <= 0 || !bgra) return;
    SurfaceState& s = it->second;
    s.width = width;
    s.height = height;
    s.pixels.resize(static_cast<size_t>(width) * height);
    const auto* row = reinterpret_cast<const uint8_t*>(bgra);
    // The pitch is in bytes, so the source advances through a byte pointer while the destination
    // is packed by width. With width 3 and pitch 16, each row copies 12 bytes and skips 4.
    for (int y = 0; y < height; ++y, row += pitchBytes) {
        const auto* src = reinterpret_cast<const uint32_t*>(row);
        std::copy(src, src + width, s.pixels.begin() + static_cast<size_t>(y) * width);
    }
}

bool HeadlessBackend::PresentAdopting(SurfaceId id, int width, int height, std::vector<uint32_t>& pixels) {
    auto it = surfaces_.find(id);
    // The block carries no pitch, so its size must be exactly width times height. On refusal the
    // caller's vector is untouched.
    if (it == surfaces_.end() || width <= 0 || height <= 0 || pixels.size() != static_cast<size_t>(width) * height)
        return false;
    SurfaceState& s = it->second;
    s.width = width;
    s.height = height;
    // Swapping avoids a copy and gives the caller the previous block, which may have another size
    // or be empty.
    s.pixels.swap(pixels);
    return true;
}

bool HeadlessBackend::CopyPresented(SurfaceId id, int width, int height, int rows, std::vector<uint32_t>& out) {
    auto it = surfaces_.find(id);
    if (it == surfaces_.end()) return false;
    const SurfaceState& s = it->second;
    const size_t size = static_cast<size_t>(width) * height;
    // The caller must size out beforehand, and the dimensions must match the last frame, whether
    // Present or PresentAdopting stored it. Zero rows is valid and copies nothing.
    if (s.width != width || s.height != height || s.pixels.size() != size || out.size() != size || rows < 0 ||
        rows > height)
        return false;
    std::copy(s.pixels.begin(), s.pixels.begin() + static_cast<ptrdiff_t>(width) * rows, out.begin());
    return true;
}

void HeadlessBackend::Raise(SurfaceId) {}

// A queued event is returned without any delay. With an empty queue, only a positive time-out
// passes time; zero and negative ones return false at once.
bool HeadlessBackend::WaitEvent(Event& event, int timeoutMs) {
    if (!events_.empty()) {
        event = events_.front();
        events_.pop_front();
        FollowPointer(event);
        return true;
    }
    if (timeoutMs > 0) Sleep(static_cast<uint32_t>(timeoutMs));
    return false;
}

// A scripted mouse event puts the virtual pointer where it happened, as a real pointer's
// motion does on a desktop (an event for an unknown surface leaves it where it was).
void HeadlessBackend::FollowPointer(const Event& event) {
    if (event.type != EventType::MouseMove && event.type != EventType::MouseDown && event.type != EventType::MouseUp)
        return;
    auto it = surfaces_.find(event.surface);
    if (it == surfaces_.end()) return;
    // Event positions are relative to the client area, so its origin is added: x = 5 in a surface
    // at x = 100 puts the pointer at 105.
    cursorX_ = it->second.desc.clientRect.x + event.x;
    cursorY_ = it->second.desc.clientRect.y + event.y;
}

void HeadlessBackend::ShowCursor(bool visible) { cursorVisible_ = visible; }
// The hot spot is not stored; only the size and a copy of the pixels are kept.
void HeadlessBackend::SetCursorImage(int width, int height, const uint32_t* bgra, int, int) {
    if (width <= 0 || height <= 0 || !bgra) return;
    cursorWidth_ = width;
    cursorHeight_ = height;
    cursorPixels_.assign(bgra, bgra + static_cast<size_t>(width) * height);
}
void HeadlessBackend::WarpCursor(int x, int y) { cursorX_ = x, cursorY_ = y; }
void HeadlessBackend::ConfineCursor(const Rect* rect) {
    // Releasing clears only the flag. The old rectangle stays in confinement_, but
    // CursorConfinement returns null while the flag is off.
    confined_ = rect != nullptr;
    if (rect) confinement_ = *rect;
}
void HeadlessBackend::CursorPosition(int& x, int& y) { x = cursorX_, y = cursorY_; }

bool HeadlessBackend::HasPerformanceCounter() { return counterAvailable_; }

uint64_t HeadlessBackend::CounterFrequency() { return virtualClock_ ? virtualFrequency_ : 1'000'000'000ull; }

uint64_t HeadlessBackend::Counter() { return virtualClock_ ? virtualTicks_ : RealTicks(); }

uint32_t HeadlessBackend::Milliseconds() {
    uint64_t ticks = Counter();
    uint64_t freq = CounterFrequency();
    return static_cast<uint32_t>(ticks / (freq / 1000));
}

void HeadlessBackend::Sleep(uint32_t milliseconds) {
    if (virtualClock_) {
        AdvanceClockMilliseconds(milliseconds);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void HeadlessBackend::UseVirtualClock(bool on, uint64_t frequency) {
    virtualClock_ = on;
    virtualFrequency_ = frequency ? frequency : 1;
    // Every call restarts virtual time at zero, including one that only changes the frequency.
    virtualTicks_ = 0;
}

// Counter reads these ticks only while the virtual clock is on, so advancing has no visible effect
// on real time.
void HeadlessBackend::AdvanceClock(uint64_t ticks) { virtualTicks_ += ticks; }

void HeadlessBackend::AdvanceClockMilliseconds(uint32_t milliseconds) {
    // Multiplying first keeps the sub-millisecond part of the frequency: 10 ms at 3,579,545 Hz
    // adds 35,795 ticks, where dividing first would add 35,790. Each call rounds down separately.
    virtualTicks_ += virtualFrequency_ * milliseconds / 1000;
}

// Changes only what HasPerformanceCounter answers; Counter and Milliseconds keep working.
void HeadlessBackend::SetPerformanceCounterAvailable(bool available) { counterAvailable_ = available; }

void HeadlessBackend::SetDisplays(std::vector<DisplayInfo> displays) { displays_ = std::move(displays); }

void HeadlessBackend::QueueEvent(const Event& event) { events_.push_back(event); }

// The pointer refers to the live map entry, so it shows later changes and stays valid until that
// surface is destroyed.
const HeadlessBackend::SurfaceState* HeadlessBackend::Surface(SurfaceId id) const {
    auto it = surfaces_.find(id);
    return it == surfaces_.end() ? nullptr : &it->second;
}

// Ids come out in ascending order, which is also creation order, because the map is sorted by id.
std::vector<SurfaceId> HeadlessBackend::Surfaces() const {
    std::vector<SurfaceId> ids;
    for (auto& [id, s] : surfaces_) ids.push_back(id);
    return ids;
}

HeadlessBackend* Headless() { return dynamic_cast<HeadlessBackend*>(&Current()); }

}  // namespace host
