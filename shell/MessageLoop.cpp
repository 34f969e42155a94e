// The message pump and the frame: RunLoop dispatches messages and renders whenever the
// queue is empty; RenderFrame draws one frame and recovers a lost device.
#include <windows.h>

#include "shell/AppShell.h"

namespace {

const WORD RESOURCE_ACCELERATORS_MAIN = 113;
const DWORD LOST_DEVICE_POLL_MS = 100;

}  // namespace

int AppShell::RunLoop() {
    HACCEL accelerators = LoadAcceleratorsA(nullptr, MAKEINTRESOURCEA(RESOURCE_ACCELERATORS_MAIN));

    MSG msg = {};
    msg.message = WM_NULL;
    // PM_NOREMOVE leaves a waiting message for the loop to fetch. If the queue is empty, the
    // WM_NULL stored above lets the loop start.
    PeekMessageA(&msg, nullptr, 0U, 0U, PM_NOREMOVE);

    while (msg.message != WM_QUIT) {
        // While active, PeekMessageA returns at once and an empty queue means a frame can be
        // drawn. While paused, GetMessageA blocks and uses no processor time; it returns 0 for
        // WM_QUIT, so the branch below tests active again before rendering.
        const bool obtained =
            active ? PeekMessageA(&msg, nullptr, 0U, 0U, PM_REMOVE) != 0 : GetMessageA(&msg, nullptr, 0U, 0U) != 0;
        if (obtained) {
            const bool translated =
                accelerators != nullptr && window != nullptr && TranslateAcceleratorA(window, accelerators, &msg) != 0;
            // A translated accelerator has already reached the window as a command; dispatching
            // its key as well would handle it twice.
            if (!translated) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        } else {
            if (deviceLost) Sleep(LOST_DEVICE_POLL_MS);
            if (active && FAILED(RenderFrame())) SendMessageA(window, WM_CLOSE, 0, 0);
        }
    }

    if (accelerators != nullptr) DestroyAcceleratorTable(accelerators);
    return static_cast<int>(msg.wParam);
}

HRESULT AppShell::RenderFrame() {
    if (device == nullptr) return S_OK;  // nothing to draw to (between a failed switch and the close)

    // A lost device is polled until it can be reset. deviceLost stays true through the reset, and
    // the next frame's successful test clears it.
    if (deviceLost) {
        HRESULT hr = device->TestCooperativeLevel();
        if (hr == D3DERR_DEVICELOST) return S_OK;
        if (hr == D3DERR_DEVICENOTRESET) {
            if (windowed) {
                // Follow a desktop format change made while the device was lost.
                AdapterRecord* adapter = settings.CurrentAdapter();
                runtime->GetAdapterDisplayMode(adapter->adapterOrdinal, &settings.windowedDisplayMode);
                presentParams.BackBufferFormat = settings.windowedDisplayMode.Format;
            }
            return ResetEnvironment();
        }
        if (FAILED(hr)) return hr;
        deviceLost = false;
    }

    const float runningTime = FrameTimer(TimerCommand::RunningTime);
    const float frameDelta = FrameTimer(TimerCommand::FrameDelta);
    // No measurable time has passed, so the frame is skipped. With time stopped, drawing
    // continues.
    if (frameDelta == 0.0f && timeAdvancing) return S_OK;

    if (timeAdvancing || advanceOnce) {
        time = runningTime;
        elapsedTime = frameDelta;
        HRESULT hr = AdvanceFrame();
        if (FAILED(hr)) return hr;
        advanceOnce = false;
    }

    HRESULT hr = DrawScene();
    if (FAILED(hr)) return hr;

    RefreshStatistics();

    hr = device->Present(nullptr, nullptr, nullptr, nullptr);
    // Loss is not treated as a failure: S_OK keeps RunLoop from closing the window, and the next
    // frame begins the recovery above.
    if (hr == D3DERR_DEVICELOST) deviceLost = true;
    return S_OK;
}
