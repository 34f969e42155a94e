// HandleMessage: the shell's window procedure body (sizing, painting while paused, the
// cursor in fullscreen, commands, system commands, modal loops and the close sequence).
#include <windows.h>

#include "shell/AppShell.h"
#include "shell/ShellCommands.h"
#include "shell/ShellErrors.h"

namespace {

const int WINDOW_MIN_TRACK_SIZE = 100;

}  // namespace

// Cases that return a value end the handling of their message, while those that break go on to
// DefWindowProcA. Modal cases pair SetPaused(true) with a later SetPaused(false), and a new early
// exit between the two would leave the shell paused.
LRESULT AppShell::HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SIZE:
        // Fullscreen styles are not recorded, since FitWindowToMode writes windowStyle back when
        // the shell returns to windowed mode.
        if (windowed && window != nullptr) windowStyle = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
        if (wParam == SIZE_MINIMIZED) {
            if (confineCursor && !windowed) ClipCursor(nullptr);
            // The matching SetPaused(false) comes with the next maximize or restore, which finds
            // minimized set.
            SetPaused(true);
            minimized = true;
            maximized = false;
        } else if (wParam == SIZE_MAXIMIZED) {
            if (minimized) SetPaused(false);
            minimized = false;
            maximized = true;
            CheckClientResize();
        } else if (wParam == SIZE_RESTORED) {
            // Minimizing clears maximized, so a window that goes from maximized to minimized and
            // back to normal size takes the second branch and is unpaused there.
            if (maximized) {
                maximized = false;
                CheckClientResize();
            } else if (minimized) {
                SetPaused(false);
                minimized = false;
                CheckClientResize();
            }
            // Otherwise a restore that ends a drag-resize: WM_EXITSIZEMOVE handles it.
        }
        break;

    case WM_PAINT:
        // The break leads to DefWindowProcA, which validates the painted area; without that
        // Windows would keep sending WM_PAINT.
        if (device != nullptr && !active && windowed && createHookDone && resetHookDone) {
            DrawScene();
            device->Present(nullptr, nullptr, nullptr, nullptr);
        }
        break;

    case WM_CLOSE:
        // The environment goes before the runtime it was built from. The menu is fetched while
        // hwnd still exists, and returning 0 keeps default handling from destroying the window
        // again.
        DestroyEnvironment();
        if (runtime != nullptr) {
            runtime->Release();
            runtime = nullptr;
        }
        OnShutdown();
        if (HMENU menu = GetMenu(hwnd)) DestroyMenu(menu);
        // A menu detached for fullscreen is no longer owned by the window: destroy it too.
        if (hiddenMenu != nullptr) {
            DestroyMenu(hiddenMenu);
            hiddenMenu = nullptr;
        }
        DestroyWindow(hwnd);
        PostQuitMessage(0);
        window = nullptr;
        return 0;

    case WM_SETCURSOR:
        if (active && !windowed) {
            SetCursor(nullptr);
            if (useDeviceCursor && device != nullptr) device->ShowCursor(TRUE);
            // TRUE stops default processing from bringing back the class's arrow cursor.
            return TRUE;
        }
        break;

    case WM_GETMINMAXINFO: {
        MINMAXINFO* info = reinterpret_cast<MINMAXINFO*>(lParam);
        if (info != nullptr) {
            info->ptMinTrackSize.x = WINDOW_MIN_TRACK_SIZE;
            info->ptMinTrackSize.y = WINDOW_MIN_TRACK_SIZE;
        }
        break;
    }

    case WM_NCHITTEST:
        // Reporting the whole window as client area leaves no caption or border to drag in
        // fullscreen.
        if (!windowed) return HTCLIENT;
        break;

    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case CMD_CONFIG_DISPLAY:
            SetPaused(true);
            RunSettingsDialog();
            SetPaused(false);
            return 0;
        case CMD_TOGGLE_FULLSCREEN:
            SetPaused(true);
            if (FAILED(SwitchWindowMode())) ReportError(SHELLERR_RESET_FAILED, REPORT_FATAL);
            SetPaused(false);
            return 0;
        case CMD_EXIT:
            // SendMessageA runs the whole close sequence before it returns.
            SendMessageA(hwnd, WM_CLOSE, 0, 0);
            return 0;
        default:
            break;
        }
        break;

    case WM_SYSCOMMAND:
        if (!windowed) {
            // Windows uses the low four bits of wParam internally, so they are masked off before
            // the comparison.
            switch (wParam & 0xFFF0) {
            case SC_MAXIMIZE:
            case SC_SIZE:
            case SC_MOVE:
            case SC_KEYMENU:
            case SC_MONITORPOWER:
                return 1;
            default:
                break;
            }
        }
        break;

    case WM_MOUSEMOVE:
        if (active && device != nullptr) {
            POINT cursor;
            GetCursorPos(&cursor);
            if (!windowed) ScreenToClient(window, &cursor);
            device->SetCursorPosition(cursor.x, cursor.y, 0);
        }
        break;

    case WM_ENTERMENULOOP:
        SetPaused(true);
        break;

    case WM_EXITMENULOOP:
        SetPaused(false);
        break;

    case WM_POWERBROADCAST:
        if (wParam == PBT_APMQUERYSUSPEND || wParam == PBT_APMRESUMESUSPEND) return TRUE;
        break;

    case WM_ENTERSIZEMOVE:
        SetPaused(true);
        break;

    case WM_EXITSIZEMOVE:
        // Size changes during the drag were left alone, so the final client size is checked once
        // here.
        SetPaused(false);
        CheckClientResize();
        break;

    default:
        break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}
