// The seam to the Direct3D 9 runtime: the host surface of a window, presenting rendered
// pixels as its client area, activation; also the run limits of FILTERDEMO_FRAMES and
// FILTERDEMO_SNAPSHOT, which count the frames presented here.
#include "user32/Presentation.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "WindowSystem.h"
#include "host/EnvNumber.h"
#include "host/Snapshot.h"
#include "user32/Testing.h"

using namespace user32;

namespace {

// Brings rendered frames to the screen and ends a run after a set number of them.
// PresentClientPixels copies the pixels into the top-level window's store, hands the store to the
// host and then counts the frame, in that order, so a snapshot taken while counting contains the
// frame just shown. The limits and the running count share one static record, filled from the
// environment when the first frame is counted. Reaching the limit posts WM_CLOSE and leaves the
// shutdown to the window.
constexpr int RUN_SNAPSHOT_DEFAULT_FRAMES = 5;    // frames before a snapshot when only the file is asked
constexpr int RUN_HEADLESS_DEFAULT_FRAMES = 60;  // a headless run with no limit ends after these

struct RunLimits {
    bool loaded = false;
    int frameLimit = 0;  // 0: none
    std::string snapshotPath;
    // Set when the headless default was applied, so the closing message can tell the user why the
    // run ended.
    bool announceDefault = false;
    // The window whose frames count: the first to present, replaced by the next one that presents
    // once it no longer exists.
    HWND mainWindow = nullptr;
    int presented = 0;
    bool closing = false;
};

RunLimits& Limits() {
    static RunLimits limits;
    return limits;
}

void LoadLimits() {
    RunLimits& r = Limits();
    if (r.loaded) return;
    r.loaded = true;
    const char* frames = std::getenv("FILTERDEMO_FRAMES");
    const char* snapshot = std::getenv("FILTERDEMO_SNAPSHOT");
    if (snapshot && *snapshot) r.snapshotPath = snapshot;
    if (frames && *frames) {
        uint64_t n = 0;
        if (host::ParseDecimal(frames, 1, 999999999, n)) r.frameLimit = static_cast<int>(n);
        else std::fprintf(stderr, "filterdemo: FILTERDEMO_FRAMES=%s is not a positive number; ignored\n", frames);
    }
    if (!r.frameLimit && !r.snapshotPath.empty()) r.frameLimit = RUN_SNAPSHOT_DEFAULT_FRAMES;
    if (!r.frameLimit && std::string(host::Current().Name()) == "headless" && !testing::UnderTest()) {
        r.frameLimit = RUN_HEADLESS_DEFAULT_FRAMES;
        r.announceDefault = true;
    }
}

// Copies (stretching with nearest texels when the sizes differ) into the client part of the store.
void CopyIntoClient(Window* top, Window* w, int width, int height, int pitchBytes, const uint32_t* bgra) {
    RECT c = ClientRectOnScreen(w);
    host::Rect sr = SurfaceRectOf(top);
    // The client origin inside the store; rows above it, such as the menu bar, are left untouched.
    int ox = c.left - sr.x, oy = c.top - sr.y;
    int cw = c.right - c.left, ch = c.bottom - c.top;
    const auto* base = reinterpret_cast<const uint8_t*>(bgra);
    for (int y = 0; y < ch; ++y) {
        // Nearest row by integer division: with 480 source rows on 960 client rows, y = 959 gives
        // 479, so the result stays below height. The 64-bit product avoids overflow.
        int sy = (ch == height) ? y : static_cast<int>(static_cast<int64_t>(y) * height / ch);
        int dy = oy + y;
        if (dy < 0 || dy >= top->storeHeight) continue;
        // The pitch is in bytes and may exceed width * 4, so rows are found through a byte
        // pointer.
        const auto* src = reinterpret_cast<const uint32_t*>(base + static_cast<size_t>(sy) * pitchBytes);
        uint32_t* dst = top->pixels.data() + static_cast<size_t>(dy) * top->storeWidth;
        // Whole rows are copied just when the client area lies fully inside the store
        // horizontally; otherwise the loop below tests each column.
        if (cw == width && ox >= 0 && ox + cw <= top->storeWidth) {
            std::copy(src, src + cw, dst + ox);  // same width: whole rows
            continue;
        }
        for (int x = 0; x < cw; ++x) {
            int dx = ox + x;
            if (dx < 0 || dx >= top->storeWidth) continue;
            int sx = (cw == width) ? x : static_cast<int>(static_cast<int64_t>(x) * width / cw);
            dst[dx] = src[sx];
        }
    }
}

// True when the pixels fill all the store below the menu bar at their own size (no stretching).
bool CoversClientAtItsSize(Window* top, Window* w, int width, int height) {
    RECT c = ClientRectOnScreen(w);
    host::Rect sr = SurfaceRectOf(top);
    const int above = c.top - sr.y;
    return c.left == sr.x && c.right - c.left == width && c.bottom - c.top == height && width == top->storeWidth &&
           above >= 0 && above + height == top->storeHeight;
}

void CountFrame(Window* top) {
    RunLimits& r = Limits();
    LoadLimits();
    if (!r.mainWindow || !FindWindowRecord(r.mainWindow)) r.mainWindow = top->handle;
    if (r.mainWindow != top->handle) return;
    ++r.presented;
    if (!r.frameLimit || r.closing || r.presented < r.frameLimit) return;
    r.closing = true;
    if (!r.snapshotPath.empty()) {
        RECT c;
        GetClientRect(top->handle, &c);
        int menu = MenuBarHeight(top);
        std::string error;
        ReclaimStore(top);
        if (c.right > 0 && c.bottom > 0 &&
            host::WritePng(r.snapshotPath, c.right, c.bottom, top->storeWidth * 4,
                           top->pixels.data() + static_cast<size_t>(menu) * top->storeWidth, error))
            std::fprintf(stderr, "filterdemo: wrote %s (%ldx%ld) after %d frames\n", r.snapshotPath.c_str(),
                         static_cast<long>(c.right), static_cast<long>(c.bottom), r.presented);
        else
            std::fprintf(stderr, "filterdemo: could not write the snapshot %s: %s\n", r.snapshotPath.c_str(),
                         error.empty() ? "empty client area" : error.c_str());
    }
    if (r.announceDefault)
        std::fprintf(stderr, "filterdemo: headless run ends after %d frames (set FILTERDEMO_FRAMES to change)\n",
                     r.presented);
    // Closing as the user would: the window procedure gets WM_CLOSE from the queue.
    PostMessageA(top->handle, WM_CLOSE, 0, 0);
}

}  // namespace

namespace user32 {

host::SurfaceId HostSurfaceOf(HWND window) {
    Window* top = TopLevelOf(FindWindowRecord(window));
    return top ? top->surface : host::NO_SURFACE;
}

bool PresentClientPixels(HWND window, int width, int height, int pitchBytes, const uint32_t* bgra) {
    Window* w = FindWindowRecord(window);
    Window* top = TopLevelOf(w);
    if (!w || !top || !top->surface) return false;
    w->presentedByDevice = true;
    if (bgra && width > 0 && height > 0 && pitchBytes >= width * 4 && !top->pixels.empty()) {
        // A frame that covers all the store below the menu bar replaces every pixel of it but the
        // bar's, which a lent store's block holds as presented last: the host may keep the
        // store's block itself, and the next such frame overwrites the block it hands back.
        const bool whole = CoversClientAtItsSize(top, w, width, height);
        if (whole) top->storeLent = false;
        else ReclaimStore(top);
        CopyIntoClient(top, w, width, height, pitchBytes, bgra);
        if (whole) PresentStoreLending(top);
        else PresentStore(top);
    } else {
        PresentStore(top);
    }
    CountFrame(top);
    return true;
}

bool IsWindowActive(HWND window) {
    Window* top = TopLevelOf(FindWindowRecord(window));
    return top && S().appActive && S().active == top->handle && !top->minimized;
}

}  // namespace user32

namespace user32::testing {

int PresentedFrames() { return Limits().presented; }

// Clears loaded as well as the count, so the environment is read again at the next counted frame.
void ReloadRunLimits() { Limits() = RunLimits{}; }

}  // namespace user32::testing
