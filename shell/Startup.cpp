// Start-up of the shell: runtime, enumeration, window, settings choice, clock, the
// application's start hook and the device; plus the window procedure and the window style
// that follows windowed or fullscreen mode.
#include <windows.h>

#include "shell/AppShell.h"
#include "shell/ShellErrors.h"

namespace {

// RegisterClassA and CreateWindowExA both take this name, so the two calls in Start must keep
// using the same constant.
const char WINDOW_CLASS_NAME[] = "D3D Window";
const WORD RESOURCE_ICON_MAIN = 101;
const WORD RESOURCE_MENU_MAIN = 141;
const DWORD WINDOW_STYLE_FULLSCREEN = WS_POPUP | WS_SYSMENU | WS_VISIBLE;

}  // namespace

LRESULT CALLBACK ShellWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // A message for a window that outlived the application object gets default handling.
    if (AppShell::instance == nullptr) return DefWindowProcA(window, message, wParam, lParam);
    return AppShell::instance->HandleMessage(window, message, wParam, lParam);
}

// Builds the shell in dependency order: the enumerator needs the runtime, the settings choice
// reads the enumerator, and OnStartup runs after the clock has started but before
// CreateEnvironment. Each failure returns through ReportError with REPORT_FATAL.
HRESULT AppShell::Start(HINSTANCE instanceHandle) {
    runtime = Direct3DCreate9(D3D_SDK_VERSION);
    if (runtime == nullptr) return ReportError(SHELLERR_NO_RUNTIME, REPORT_FATAL);

    enumerator.SetRuntime(runtime);
    enumerator.acceptDeviceCallback = AcceptDeviceBridge;
    HRESULT hr = enumerator.Enumerate();
    if (FAILED(hr)) {
        // The pointer is cleared after the release because the WM_CLOSE handler releases a runtime
        // that is still set.
        runtime->Release();
        runtime = nullptr;
        return ReportError(hr, REPORT_FATAL);
    }

    // A window handle that is already set is kept, and class registration and creation are
    // skipped.
    if (window == nullptr) {
        WNDCLASSA windowClass = {};
        windowClass.style = 0;
        windowClass.lpfnWndProc = ShellWindowProc;
        windowClass.cbClsExtra = 0;
        windowClass.cbWndExtra = 0;
        windowClass.hInstance = instanceHandle;
        windowClass.hIcon = LoadIconA(instanceHandle, MAKEINTRESOURCEA(RESOURCE_ICON_MAIN));
        windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        windowClass.lpszMenuName = nullptr;
        windowClass.lpszClassName = WINDOW_CLASS_NAME;
        RegisterClassA(&windowClass);

        windowStyle = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
        RECT outer;
        SetRect(&outer, 0, 0, static_cast<int>(requestedWidth), static_cast<int>(requestedHeight));
        // Grows the wanted client size by the frame, the caption and, through TRUE, a menu row.
        // The rectangle's left and top can become negative, so the outer size is taken as
        // differences.
        AdjustWindowRect(&outer, windowStyle, TRUE);

        window =
            CreateWindowExA(0, WINDOW_CLASS_NAME, windowTitle, windowStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                            outer.right - outer.left, outer.bottom - outer.top, nullptr,
                            LoadMenuA(instanceHandle, MAKEINTRESOURCEA(RESOURCE_MENU_MAIN)), instanceHandle, nullptr);
    }
    if (focusWindow == nullptr) focusWindow = window;

    // Read back from the window because one supplied beforehand can have another style.
    // FitWindowToMode puts this value back in windowed mode.
    windowStyle = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
    GetWindowRect(window, &windowRect);
    GetClientRect(window, &clientRect);

    // Every later failure releases the runtime first and then reports; the fatal report
    // closes the window, which tears down whatever was built.
    auto fail = [this](HRESULT code) {
        if (runtime != nullptr) {
            runtime->Release();
            runtime = nullptr;
        }
        return ReportError(code, REPORT_FATAL);
    };

    hr = PickStartupSettings();
    if (FAILED(hr)) return fail(hr);

    FrameTimer(TimerCommand::Start);

    hr = OnStartup();
    if (FAILED(hr)) return fail(hr);

    hr = CreateEnvironment();
    if (FAILED(hr)) return fail(hr);

    SetPaused(false);
    return S_OK;
}

// Changes only the style and the menu. A non-null hiddenMenu marks the menu as detached, so a
// second fullscreen call keeps the saved handle instead of overwriting it with the null that
// GetMenu would then return.
HRESULT AppShell::FitWindowToMode() {
    if (windowed) {
        SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(windowStyle));
        if (hiddenMenu != nullptr) {
            SetMenu(window, hiddenMenu);
            hiddenMenu = nullptr;
        }
    } else {
        SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(WINDOW_STYLE_FULLSCREEN));
        if (hiddenMenu == nullptr) {
            hiddenMenu = GetMenu(window);
            SetMenu(window, nullptr);
        }
    }
    return S_OK;
}
