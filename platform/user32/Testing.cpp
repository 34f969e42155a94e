// The window system's testing interface.
#include "user32/Testing.h"

#include "WindowSystem.h"
#include "host/Host.h"

using namespace user32;

namespace user32::testing {

namespace {

// Lets a test drive the window system and look at the result. Input helpers build host events and
// hand them to the current host's script, so they arrive by the same path as other host events,
// while the query helpers copy window facts and pixels out of the shared state. Message boxes and
// failures are collected in one Records object. Reset comes first in a test: it empties the state
// left by the previous one and switches test mode on.
struct Records {
    bool underTest = false;
    bool interactiveBoxes = false;
    std::vector<MessageBoxRecord> boxes;
    std::vector<std::string> failures;
};

Records& R() {
    static Records records;
    return records;
}

void Queue(host::Event e) {
    host::Current().QueueScriptedEvent(e);
}

WindowInfo InfoOf(Window* w) {
    return {w->handle, w->title, w->cls ? w->cls->name : "", (w->style & WS_VISIBLE) != 0, !(w->style & WS_DISABLED)};
}

}  // namespace

void Reset() {
    State& s = S();
    // Works on a copy because DestroyWindow removes entries from s.topLevel. Windows go before the
    // menus and classes: destroying one still uses its menu handle, and its record points into the
    // class map.
    for (HWND h : std::vector<HWND>(s.topLevel)) DestroyWindow(h);
    s.menus.clear();
    s.classes.clear();
    s.queue.clear();
    s.quitPending = false;
    s.quitCode = 0;
    s.active = s.focus = s.capture = nullptr;
    s.appActive = false;
    for (auto& k : s.keys) k = 0;
    s.modifiers = 0;
    s.menuKeyPending = false;
    s.modalDepth = 0;
    // The marker count has to match the markers in the queue, which was emptied above.
    ResetSteps();
    R().boxes.clear();
    R().failures.clear();
    R().interactiveBoxes = false;
    R().underTest = true;
    ReloadRunLimits();
}

bool UnderTest() { return R().underTest; }

void QueueKeyDown(uint32_t vk, uint32_t modifiers, host::SurfaceId surface) {
    host::Event e;
    e.type = host::EventType::KeyDown;
    e.virtualKey = vk;
    e.modifiers = modifiers;
    e.surface = surface;
    Queue(e);
}

void QueueKeyUp(uint32_t vk, uint32_t modifiers, host::SurfaceId surface) {
    host::Event e;
    e.type = host::EventType::KeyUp;
    e.virtualKey = vk;
    e.modifiers = modifiers;
    e.surface = surface;
    Queue(e);
}

void QueueKey(uint32_t vk, uint32_t modifiers, host::SurfaceId surface) {
    QueueKeyDown(vk, modifiers, surface);
    QueueKeyUp(vk, modifiers, surface);
}

// Coordinates count from the client area of the top-level window, even when a child's handle is
// passed. The surface starts with the menu bar, so its height is added: with a bar of 19 rows, y =
// 10 becomes 29.
static host::Event MouseAt(HWND window, int x, int y, host::EventType type) {
    host::Event e;
    e.type = type;
    Window* w = TopLevelOf(FindWindowRecord(window));
    if (!w) return e;
    e.surface = w->surface;
    e.x = x;
    e.y = y + MenuBarHeight(w);
    e.button = 1;
    return e;
}

void QueueClick(HWND window, int x, int y) {
    Queue(MouseAt(window, x, y, host::EventType::MouseMove));
    Queue(MouseAt(window, x, y, host::EventType::MouseDown));
    Queue(MouseAt(window, x, y, host::EventType::MouseUp));
}

void QueueMouseMove(HWND window, int x, int y) { Queue(MouseAt(window, x, y, host::EventType::MouseMove)); }

void QueueHostEvent(const host::Event& event) { Queue(event); }

std::vector<uint32_t> ClientPixels(HWND window, int& width, int& height) {
    width = height = 0;
    Window* w = FindWindowRecord(window);
    Window* top = TopLevelOf(w);
    // The store may be lent to the host and hold an older frame, so it is taken back before being
    // read.
    ReclaimStore(top);
    if (!w || !top || top->pixels.empty()) return {};
    RECT c = ClientRectOnScreen(w);
    host::Rect sr = SurfaceRectOf(top);
    // Moves the client rectangle from screen coordinates to store coordinates, whose origin is the
    // top left of the menu bar row.
    OffsetRect(&c, -sr.x, -sr.y);
    RECT store{0, 0, top->storeWidth, top->storeHeight};
    // Clipping keeps the copy loop inside the pixel block; width and height report the clipped
    // size, not the full client size.
    IntersectRect(&c, &c, &store);
    width = c.right - c.left;
    height = c.bottom - c.top;
    std::vector<uint32_t> out;
    out.reserve(static_cast<size_t>(width) * height);
    for (int y = c.top; y < c.bottom; ++y)
        for (int x = c.left; x < c.right; ++x) out.push_back(top->pixels[static_cast<size_t>(y) * top->storeWidth + x]);
    return out;
}

std::vector<WindowInfo> TopLevelWindows() {
    std::vector<WindowInfo> out;
    for (HWND h : S().topLevel)
        if (Window* w = FindWindowRecord(h)) out.push_back(InfoOf(w));
    return out;
}

std::vector<WindowInfo> ChildWindows(HWND parent) {
    std::vector<WindowInfo> out;
    if (Window* p = FindWindowRecord(parent))
        for (HWND h : p->children)
            if (Window* w = FindWindowRecord(h)) out.push_back(InfoOf(w));
    return out;
}

const std::vector<MessageBoxRecord>& MessageBoxes() { return R().boxes; }
void SetInteractiveMessageBoxes(bool interactive) { R().interactiveBoxes = interactive; }
bool InteractiveMessageBoxes() { return R().interactiveBoxes; }
const std::vector<std::string>& Failures() { return R().failures; }
void RecordFailure(const std::string& what) { R().failures.push_back(what); }
void RecordMessageBox(const MessageBoxRecord& record) { R().boxes.push_back(record); }

}  // namespace user32::testing
