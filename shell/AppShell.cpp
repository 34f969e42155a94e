// AppShell construction and destruction, the base hooks, and the counted pause.
#include "shell/AppShell.h"

#include <string.h>

AppShell* AppShell::instance = nullptr;
LONG pauseCount = 0;

AppShell::AppShell() {
    // The enumerator is constructed first, as the first member; then the instance pointer.
    instance = this;

    runtime = nullptr;
    device = nullptr;
    window = nullptr;
    focusWindow = nullptr;
    hiddenMenu = nullptr;
    windowed = true;
    active = false;
    deviceLost = false;
    minimized = false;
    maximized = false;
    sizeChangesSuspended = false;
    createHookDone = false;
    resetHookDone = false;
    behaviorFlags = 0;
    timeAdvancing = true;
    advanceOnce = false;
    time = 0.0f;
    elapsedTime = 0.0f;
    fps = 0.0f;
    deviceText[0] = '\0';
    frameRateText[0] = '\0';
    windowTitle = "D3D9 Application";
    requestedWidth = 400;
    requestedHeight = 300;
    useDeviceCursor = false;
    preferFullscreen = false;
    memset(&presentParams, 0, sizeof(presentParams));
    memset(&deviceCaps, 0, sizeof(deviceCaps));
    memset(&backBufferDesc, 0, sizeof(backBufferDesc));
    windowStyle = 0;
    memset(&windowRect, 0, sizeof(windowRect));
    memset(&clientRect, 0, sizeof(clientRect));

    // The shell starts paused (this also stops the frame timer); Start lifts the pause last.
    SetPaused(true);

    confineCursor = false;
}

AppShell::~AppShell() {
    // The enumerator member destroys the tree. Forget the instance rather than leave it dangling.
    if (instance == this) instance = nullptr;
}

HRESULT AppShell::AcceptDevice(const D3DCAPS9*, DWORD, D3DFORMAT) { return S_OK; }
HRESULT AppShell::OnStartup() { return S_OK; }
HRESULT AppShell::OnDeviceCreated() { return S_OK; }
HRESULT AppShell::OnDeviceReset() { return S_OK; }
HRESULT AppShell::AdvanceFrame() { return S_OK; }
HRESULT AppShell::DrawScene() { return S_OK; }
HRESULT AppShell::OnDeviceLost() { return S_OK; }
HRESULT AppShell::OnDeviceDestroyed() { return S_OK; }
HRESULT AppShell::OnShutdown() { return S_OK; }

void AppShell::SetPaused(bool pause) {
    pauseCount += pause ? 1 : -1;
    active = pauseCount == 0;
    // The clock stops at the first pause and starts again when the last one is lifted.
    if (pause && pauseCount == 1 && timeAdvancing) FrameTimer(TimerCommand::Stop);
    if (pauseCount == 0 && timeAdvancing) FrameTimer(TimerCommand::Start);
}
