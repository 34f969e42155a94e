// The whole-run harness: host, runtime and shell state per test, media in a scratch
// folder, standard error captured to read the debugger output, and the scripted demo.
#include "demo/DemoHarness.h"

#include <windows.h>
#include <commctrl.h>
#include <d3d9.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "d3d9/Testing.h"
#include "foundation/FrameTimerTesting.h"
#include "shell/ShellTesting.h"
#include "user32/Presentation.h"
#include "user32/Testing.h"

namespace demo_test {

namespace fs = std::filesystem;

const char* MediaDir() { return FILTERDEMO_MEDIA_DIR; }

// ---- ScriptedDemo ----

void ScriptedDemo::Log(const char* hook) { hooks.push_back(std::string(hook) + " pause=" + std::to_string(pauseCount)); }

// Cuts each entry at its first space, so "OnStartup pause=0" becomes "OnStartup" and tests can
// compare the order of hooks without the pause counts.
std::vector<std::string> ScriptedDemo::HookNames() const {
    std::vector<std::string> names;
    for (const std::string& entry : hooks) names.push_back(entry.substr(0, entry.find(' ')));
    return names;
}

// Like the hooks below, it logs before calling the base class, so a hook that fails still appears
// in the list.
HRESULT ScriptedDemo::OnStartup() {
    Log("OnStartup");
    return FilterDemo::OnStartup();
}
HRESULT ScriptedDemo::OnDeviceCreated() {
    Log("OnDeviceCreated");
    return FilterDemo::OnDeviceCreated();
}
HRESULT ScriptedDemo::OnDeviceReset() {
    Log("OnDeviceReset");
    return FilterDemo::OnDeviceReset();
}
HRESULT ScriptedDemo::OnDeviceLost() {
    Log("OnDeviceLost");
    return FilterDemo::OnDeviceLost();
}
HRESULT ScriptedDemo::OnDeviceDestroyed() {
    Log("OnDeviceDestroyed");
    return FilterDemo::OnDeviceDestroyed();
}
HRESULT ScriptedDemo::OnShutdown() {
    Log("OnShutdown");
    return FilterDemo::OnShutdown();
}

HRESULT ScriptedDemo::AdvanceFrame() {
    ++advances;
    return FilterDemo::AdvanceFrame();
}

HRESULT ScriptedDemo::DrawScene() {
    if (!active) return FilterDemo::DrawScene();  // a repaint while paused
    // Runs before the frame is drawn and receives the number of frames already completed, so the
    // script sees 0 on the first draw and 1 on the second.
    if (script) script(*this, framesPresented);
    // Ends a run whose script never closes it. The test for equality reports the failure and posts
    // the close message once, even if a few more frames follow.
    if (framesPresented == FRAME_LIMIT) {
        ADD_FAILURE() << "the run did not end within " << FRAME_LIMIT << " frames";
        PostMessageA(window, WM_CLOSE, 0, 0);
    }
    HRESULT hr = FilterDemo::DrawScene();
    ++framesPresented;  // RenderFrame presents right after
    if (host::HeadlessBackend* h = host::Headless()) h->AdvanceClockMilliseconds(frameMilliseconds);
    return hr;
}

// Checks `active` after the base call, so the clock moves only if the demo is running once the
// change has been applied.
void ScriptedDemo::SetPaused(bool pause) {
    FilterDemo::SetPaused(pause);
    // The virtual clock only moves when told: give the first frame after a pause some time.
    if (active)
        if (host::HeadlessBackend* h = host::Headless()) h->AdvanceClockMilliseconds(16);
}

LRESULT ScriptedDemo::HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT && loading) ++paints;
    const LRESULT result = FilterDemo::HandleMessage(hwnd, message, wParam, lParam);
    // Called after the base class has handled the message, so the callback sees the demo's state
    // after the resize.
    if (message == WM_SIZE && onSize) onSize(*this);
    return result;
}

// ---- DemoRun ----

namespace {

// A duplicate of the real standard error while it is redirected, and -1 otherwise, which tells
// TearDown whether there is anything to restore.
int savedStderr = -1;
std::string stderrPath;

}  // namespace

void DemoRun::SetUp() {
    auto backend = std::make_unique<ScriptedHeadless>();
    // Keeps a plain pointer before ownership moves to the host, because the harness still needs
    // the backend to drive the clock.
    headless = backend.get();
    host::Install(std::move(backend));
    headless->UseVirtualClock(true);
    headless->AdvanceClockMilliseconds(10000);  // absolute time well past the statistics' first second
    d3d9::testing::ResetAll();
    user32::testing::Reset();

    ResetShellStateForTesting();
    ResetFrameTimerForTesting();

    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/filterdemo-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    workDir = pattern;
    // Tests delete and rewrite these files, so each one works on copies and the shared media stay
    // as they are.
    for (const char* name : {DEMO_IMAGE_FILE, DEMO_EFFECT_FILE})
        fs::copy_file(fs::path(MediaDir()) / name, fs::path(workDir) / name);
    previousDir = fs::current_path().string();
    fs::current_path(workDir);

    stderrPath = workDir + "/stderr.txt";
    // Sends text buffered so far to the real standard error before descriptor 2 is switched to the
    // file.
    std::fflush(stderr);
    savedStderr = dup(2);
    const int fd = open(stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 2);
    close(fd);
}

void DemoRun::TearDown() {
    // Flushed while descriptor 2 still points at the file, so the end of the run's output is
    // captured there and does not leak to the terminal.
    std::fflush(stderr);
    if (savedStderr >= 0) {
        dup2(savedStderr, 2);
        close(savedStderr);
        savedStderr = -1;
    }
    // Show what the run wrote when the test failed.
    if (HasFailure()) {
        std::ifstream in(stderrPath);
        std::cerr << "---- standard error of the run ----\n" << in.rdbuf() << "\n";
    }
    // Leaves the scratch folder before deleting it. The captured output had to be printed first,
    // since its file lies in that folder.
    fs::current_path(previousDir);
    std::error_code ignored;
    fs::remove_all(workDir, ignored);
}

// A failed start returns 0, just as a normal end may, so tests recognise failures by the message
// boxes and hooks and not by the exit code.
int DemoRun::Run(FilterDemo& app) {
    InitCommonControls();
    if (FAILED(app.Start(GetModuleHandleA(nullptr)))) return 0;
    return app.RunLoop();
}

int DemoRun::RunWinMain() { return WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<LPSTR>(""), 10); }

std::vector<std::string> DemoRun::DebugLines() const {
    // Pushes out buffered text first, so that lines written just before the call are found in the
    // file.
    std::fflush(stderr);
    std::ifstream in(stderrPath);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

void DemoRun::PressKey(UINT virtualKey, uint32_t modifiers) { user32::testing::QueueKey(virtualKey, modifiers); }

void DemoRun::QueueWindowEvent(HWND window, host::EventType type, int width, int height) {
    host::Event event;
    event.type = type;
    event.surface = user32::HostSurfaceOf(window);
    event.width = width;
    event.height = height;
    user32::testing::QueueHostEvent(event);
}

std::vector<ShownBox> DemoRun::Boxes() const {
    std::vector<ShownBox> boxes;
    for (const user32::testing::MessageBoxRecord& record : user32::testing::MessageBoxes())
        boxes.push_back({record.caption, record.text, record.type});
    return boxes;
}

DemoRun::ClientPixels DemoRun::ReadClient(HWND window) const {
    ClientPixels out;
    // The call fills in width and height as well as returning the pixels.
    out.pixels = user32::testing::ClientPixels(window, out.width, out.height);
    return out;
}

void DemoRun::Tick() const { headless->AdvanceClockMilliseconds(16); }

void DemoRun::RemoveMedia(const char* name) const { fs::remove(fs::path(workDir) / name); }

void DemoRun::WriteMedia(const char* name, const std::string& contents) const {
    // Binary mode and writing a whole std::string keep the contents byte for byte, including
    // embedded NULs, which some effect tests rely on.
    std::ofstream out(fs::path(workDir) / name, std::ios::binary | std::ios::trunc);
    out << contents;
}

}  // namespace demo_test
