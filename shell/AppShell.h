// AppShell: the application base class. It owns the window, the graphics runtime object,
// the device, the enumeration tree and the settings in force, and drives start-up, the
// message and frame loops and the device's lifecycle.
//
// How to build an application on it:
//   1. Derive from AppShell. In the constructor change plain fields after the base has
//      stored its defaults: windowTitle, requestedWidth/requestedHeight, the enumerator's
//      requirements (enumerator.wantsDepthBuffer, minAlphaBits, ...), preferFullscreen,
//      useDeviceCursor, confineCursor.
//   2. Override the hooks you need: AcceptDevice to veto devices during enumeration,
//      OnStartup, OnDeviceCreated/OnDeviceDestroyed for managed-pool objects,
//      OnDeviceReset/OnDeviceLost for default-pool objects, AdvanceFrame, DrawScene,
//      OnShutdown. Every hook returns an HRESULT; a failure is reported and ends the run.
//   3. In WinMain: construct the object, InitCommonControls, Start(instance), and when
//      that succeeds return RunLoop().
// Exactly one AppShell exists per process; AppShell::instance points to it.
#pragma once

#include <windows.h>
#include <d3d9.h>

#include "enumeration/DeviceEnumerator.h"
#include "foundation/FrameTimer.h"
#include "foundation/Names.h"
#include "foundation/StringCopy.h"
#include "settings/DisplaySettings.h"
#include "settings/SettingsChoice.h"

// Length, terminator included, of the device and frame-rate statistics texts.
const int SHELL_STATS_TEXT_LENGTH = 90;

// The process-wide pause counter (0 at start): raised and lowered in pairs by SetPaused;
// AppShell::active is true exactly while it is 0.
extern LONG pauseCount;

class AppShell {
public:
    AppShell();
    AppShell(const AppShell&) = delete;
    AppShell& operator=(const AppShell&) = delete;

    // ---- Virtual operations, in slot order ----
    virtual HRESULT FitWindowToMode();    // 0: window style and menu for `windowed`
    virtual void RefreshStatistics();     // 1: rebuilds frameRateText about once a second
    // 2: veto during enumeration; the base accepts everything (S_OK).
    virtual HRESULT AcceptDevice(const D3DCAPS9* caps, DWORD behaviorFlags, D3DFORMAT backBufferFormat);
    virtual HRESULT OnStartup();          // 3: once, before the device exists
    virtual HRESULT OnDeviceCreated();    // 4: managed-pool objects
    virtual HRESULT OnDeviceReset();      // 5: default-pool objects and device state
    virtual HRESULT AdvanceFrame();       // 6: animation, with `time` and `elapsedTime` set
    virtual HRESULT DrawScene();          // 7: render one frame
    virtual HRESULT OnDeviceLost();       // 8: release what OnDeviceReset made
    virtual HRESULT OnDeviceDestroyed();  // 9: release what OnDeviceCreated made
    virtual HRESULT OnShutdown();         // 10: the window is about to close
    virtual HRESULT Start(HINSTANCE instanceHandle);  // 11: the start-up sequence
    virtual int RunLoop();                // 12: message pump and frames; returns the exit code
    virtual LRESULT HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);  // 13
    virtual void SetPaused(bool pause);   // 14: counted pause of frames and application time
    virtual ~AppShell();                  // 15: destroys the enumeration tree only

    // ---- Non-virtual operations ----
    HRESULT RenderFrame();
    HRESULT ReportError(HRESULT code, DWORD kind);  // returns `code`
    HRESULT CreateEnvironment();
    HRESULT ResetEnvironment();
    void DestroyEnvironment();
    HRESULT CheckClientResize();
    HRESULT SwitchWindowMode();
    HRESULT RunSettingsDialog();
    void FillPresentParameters();  // presentParams from the settings in force
    bool PickWindowedSettings(bool requireHAL, bool requireREF);
    bool PickFullscreenSettings(bool requireHAL, bool requireREF);
    HRESULT PickStartupSettings();  // S_OK or SHELLERR_NO_COMPATIBLE_DEVICES

    // The one application object; set by the constructor.
    static AppShell* instance;

    // ---- Fields, in declared order (defaults as the constructor stores them) ----
    DeviceEnumerator enumerator;   // the enumeration tree and its requirements
    DisplaySettings settings;      // the settings in force; all zero until PickStartupSettings
    bool windowed;                 // the device runs windowed (true)
    bool active;                   // pauseCount is 0 (false)
    bool deviceLost;               // Present reported a lost device (false)
    bool minimized;                // minimized and paused for it (false)
    bool maximized;                // (false)
    bool sizeChangesSuspended;     // CheckClientResize ignores size changes (false)
    bool createHookDone;           // OnDeviceCreated succeeded for this device (false)
    bool resetHookDone;            // OnDeviceReset succeeded for this device state (false)
    bool timeAdvancing;            // application time advances, AdvanceFrame runs each frame (true)
    bool advanceOnce;              // run AdvanceFrame once although time stands still (false)
    D3DPRESENT_PARAMETERS presentParams;  // for creation and reset (all zero)
    HWND window;                   // the main window (null)
    HWND focusWindow;              // focus window for CreateDevice (null; Start uses the main window)
    HMENU hiddenMenu;              // the menu detached while fullscreen (null)
    IDirect3D9* runtime;           // owned (null)
    IDirect3DDevice9* device;      // owned (null)
    D3DCAPS9 deviceCaps;           // caps of the current device (all zero)
    D3DSURFACE_DESC backBufferDesc;  // back buffer 0 (all zero)
    DWORD behaviorFlags;           // D3DCREATE_* flags of the device (0)
    DWORD windowStyle;             // GWL_STYLE restored in windowed mode (set by Start)
    RECT windowRect;               // windowed screen rectangle (set by Start)
    RECT clientRect;               // windowed client rectangle (set by Start)
    float time;                    // application time of the current frame, seconds (0)
    float elapsedTime;             // seconds since the previous frame (0)
    float fps;                     // frames per second of the last statistics interval (0)
    char deviceText[SHELL_STATS_TEXT_LENGTH];     // device description (empty)
    char frameRateText[SHELL_STATS_TEXT_LENGTH];  // frame rate and formats (empty)
    const char* windowTitle;       // window title and message-box caption ("D3D9 Application")
    DWORD requestedWidth;          // client width of the created window (400)
    DWORD requestedHeight;         // client height of the created window (300)
    bool useDeviceCursor;          // fullscreen: a device cursor from the class cursor (false)
    bool confineCursor;            // fullscreen: keep the cursor inside the window (false)
    bool preferFullscreen;         // start fullscreen when a fullscreen half exists (false)
};

// The window procedure of the "D3D Window" class: forwards to AppShell::instance->HandleMessage.
LRESULT CALLBACK ShellWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The enumerator's acceptance callback: asks AppShell::instance->AcceptDevice with the
// behaviour flags of the type and accepts when the result is not a failure.
bool AcceptDeviceBridge(const D3DCAPS9* caps, VertexProcessingType vertexProcessingType, D3DFORMAT backBufferFormat);
