// Test harness for whole runs of the demo on the headless host: a fresh host and runtime
// per test, the media in a scratch working directory, the shell's process-wide values
// back at their start, and a FilterDemo that logs its hooks and runs a script per frame.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "demo/FilterDemo.h"
#include "headless/HeadlessBackend.h"
#include "host/Host.h"

namespace demo_test {

// The demo with every hook logged ("OnDeviceReset pause=1") and a script run at the start
// of every frame's drawing, with the number of frames presented before it.
class ScriptedDemo : public FilterDemo {
public:
    std::vector<std::string> hooks;
    std::function<void(ScriptedDemo&, int framesPresented)> script;
    std::function<void(ScriptedDemo&)> onSize;  // after each WM_SIZE has been handled
    int framesPresented = 0;
    int advances = 0;  // AdvanceFrame calls
    uint32_t frameMilliseconds = 16;  // virtual time each frame takes
    int paints = 0;  // WM_PAINT messages seen while the loading notice was armed

    static constexpr int FRAME_LIMIT = 400;  // a run still going then fails and is closed

    HRESULT OnStartup() override;
    HRESULT OnDeviceCreated() override;
    HRESULT OnDeviceReset() override;
    HRESULT OnDeviceLost() override;
    HRESULT OnDeviceDestroyed() override;
    HRESULT OnShutdown() override;
    HRESULT AdvanceFrame() override;
    HRESULT DrawScene() override;
    void SetPaused(bool pause) override;
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

    // The hook names in order, without the pause counts.
    std::vector<std::string> HookNames() const;

private:
    void Log(const char* hook);
};

// The headless host with a hook on its sleeps (the shell sleeps while its device is lost).
class ScriptedHeadless : public host::HeadlessBackend {
public:
    std::function<void(uint32_t milliseconds)> onSleep;
    void Sleep(uint32_t milliseconds) override {
        if (onSleep) onSleep(milliseconds);
        host::HeadlessBackend::Sleep(milliseconds);
    }
};

// One message box as the user saw it.
struct ShownBox {
    std::string caption;
    std::string text;
    UINT type = 0;
};

class DemoRun : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // What WinMain does, with the given application object: exit code of the run.
    int Run(FilterDemo& app);
    // The real entry point.
    int RunWinMain();

    // Every message box shown since SetUp, in order.
    std::vector<ShownBox> Boxes() const;
    // Lines written to the debugger output since SetUp.
    std::vector<std::string> DebugLines() const;

    // Input as the host reports it.
    void PressKey(UINT virtualKey, uint32_t modifiers = 0);
    // A host event for the main window's surface (resize, minimize, focus ...).
    void QueueWindowEvent(HWND window, host::EventType type, int width = 0, int height = 0);

    // The main window's client area as last presented: 0x00RRGGBB, rows top first.
    struct ClientPixels {
        int width = 0;
        int height = 0;
        std::vector<uint32_t> pixels;
        uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x] & 0x00FFFFFF; }
    };
    ClientPixels ReadClient(HWND window) const;

    // Advances the virtual clock by one 60 Hz frame.
    void Tick() const;

    void RemoveMedia(const char* name) const;
    void WriteMedia(const char* name, const std::string& contents) const;

    ScriptedHeadless* headless = nullptr;
    std::string workDir;
    std::string previousDir;
};

// Where the build placed the media.
const char* MediaDir();

}  // namespace demo_test
