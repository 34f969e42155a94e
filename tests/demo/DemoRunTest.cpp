// Whole runs of the demo on the headless host: start-up, the window, ending the program,
// fullscreen toggles, device loss, resizing, minimizing and the statistics texts.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <regex>

#include "d3d9/Testing.h"
#include "demo/DemoHarness.h"
#include "shell/ShellCommands.h"
#include "user32/Presentation.h"
#include "user32/Testing.h"

namespace demo_test {
namespace {

using Hooks = std::vector<std::string>;

// Adds nothing to DemoRun; it only gives these tests a suite name of their own.
class DemoRunTest : public DemoRun {};

TEST_F(DemoRunTest, StartsPausedRunsTheHooksInOrderAndOpensTheMainWindow) {
    ScriptedDemo app;
    // Constructing the application already pauses it once. The count drops to 0 only after the
    // start-up hooks, as the logged entries below show.
    EXPECT_EQ(pauseCount, 1);
    std::string title;
    RECT client = {}, outer = {};
    // Starts at a value the run cannot be expected to give, so a script that never reaches frame 2
    // fails the check instead of passing with 0.
    LONG pauseWhileRunning = -1;
    app.script = [&](ScriptedDemo& a, int presented) {
        // The window is inspected while frames are running, because it no longer exists once Run
        // returns.
        if (presented != 2) return;
        char text[64] = "";
        GetWindowTextA(a.window, text, sizeof(text));
        title = text;
        GetClientRect(a.window, &client);
        GetWindowRect(a.window, &outer);
        pauseWhileRunning = pauseCount;
        PressKey(VK_ESCAPE);
    };

    EXPECT_EQ(Run(app), 0);

    EXPECT_EQ(app.hooks, (Hooks{"OnStartup pause=1", "OnDeviceCreated pause=1", "OnDeviceReset pause=1",
                                "OnDeviceLost pause=0", "OnDeviceDestroyed pause=0", "OnShutdown pause=0"}));
    EXPECT_EQ(pauseWhileRunning, 0);
    EXPECT_EQ(title, "main");
    EXPECT_EQ(client.right - client.left, 1020);
    EXPECT_EQ(client.bottom - client.top, 180);
    RECT expected = {0, 0, 1020, 180};
    // Grows the 1020 x 180 client rectangle by the frame, the caption and, through TRUE, one menu
    // row. The outer size is compared with that result, so no border widths are written into the
    // test.
    AdjustWindowRect(&expected, WS_OVERLAPPEDWINDOW | WS_VISIBLE, TRUE);
    EXPECT_EQ(outer.right - outer.left, expected.right - expected.left);
    EXPECT_EQ(outer.bottom - outer.top, expected.bottom - expected.top);
    EXPECT_EQ(app.paints, 1) << "the loading notice is painted once";
    // The message after << is built only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(Boxes().empty()) << Boxes().front().text;  // no leak report either
    EXPECT_EQ(app.window, nullptr);
    EXPECT_TRUE(user32::testing::TopLevelWindows().empty());
}

// The loading notice as the user sees it while the device and the media are created: the
// text in the window's default font, centred in the client area, and nothing else drawn.
class NoticeWatchingDemo : public ScriptedDemo {
public:
    // Reads the window before the base hook and before any frame is drawn, the last moment at
    // which the notice is sure to be alone in the client area.
    HRESULT OnDeviceCreated() override {
        // Only the first device counts. A later one would find rendered frames in the window and
        // overwrite the captured notice.
        if (!seen) {
            seen = true;
            int width = 0, height = 0;
            pixels = user32::testing::ClientPixels(window, width, height);
            clientWidth = width;
            clientHeight = height;
            HDC dc = GetDC(window);
            // 22 is the length of the string. It is measured on the window's own device context,
            // so the size belongs to the font the notice is expected to use.
            GetTextExtentPoint32A(dc, "Loading... Please wait", 22, &textSize);
            ReleaseDC(window, dc);
        }
        return ScriptedDemo::OnDeviceCreated();
    }
    bool seen = false;
    std::vector<uint32_t> pixels;
    int clientWidth = 0, clientHeight = 0;
    SIZE textSize = {};
};

TEST_F(DemoRunTest, TheLoadingNoticeIsCentredInTheClientArea) {
    NoticeWatchingDemo app;
    app.script = [&](ScriptedDemo&, int presented) {
        if (presented == 1) PressKey(VK_ESCAPE);
    };
    ASSERT_EQ(Run(app), 0);
    // Fatal checks, because the loops below index the pixel array with 1020 and 180 as fixed
    // numbers and would read out of bounds for a smaller window.
    ASSERT_EQ(app.clientWidth, 1020);
    ASSERT_EQ(app.clientHeight, 180);
    ASSERT_GT(app.textSize.cx, 0);

    // The text's cell, centred as DT_CENTER | DT_VCENTER place it.
    const int left = (1020 - app.textSize.cx) / 2, top = (180 - app.textSize.cy) / 2;
    // The top left pixel lies far from the centred text and so serves as the background colour.
    // The mask drops the unused top byte, here and in the loop.
    const uint32_t background = app.pixels[0] & 0x00FFFFFF;
    // An inside-out box: each limit starts beyond the opposite edge, so the first ink pixel sets
    // all four. If no pixel differs from the background, inkRight stays -1 and the assertion after
    // the loops reports it.
    int inkLeft = 1020, inkRight = -1, inkTop = 180, inkBottom = -1;
    for (int y = 0; y < 180; ++y)
        for (int x = 0; x < 1020; ++x) {
            if ((app.pixels[static_cast<size_t>(y) * 1020 + x] & 0x00FFFFFF) == background) continue;
            inkLeft = std::min(inkLeft, x);
            inkRight = std::max(inkRight, x);
            inkTop = std::min(inkTop, y);
            inkBottom = std::max(inkBottom, y);
        }
    ASSERT_GE(inkRight, 0) << "nothing was painted before the device was created";
    // One pixel of slack on the left and top allows for rounding when the leftover space is
    // halved.
    EXPECT_GE(inkLeft, left - 1);
    EXPECT_LE(inkRight, left + app.textSize.cx);
    EXPECT_GE(inkTop, top - 1);
    EXPECT_LE(inkBottom, top + app.textSize.cy);
    // The ink spans most of the text's width: the whole line is there, not a part.
    EXPECT_GT(inkRight - inkLeft, app.textSize.cx * 3 / 4);
    EXPECT_EQ(app.paints, 1);
}

TEST_F(DemoRunTest, DescribesTheDeviceAndTheFrameRate) {
    ScriptedDemo app;
    // Slow frames make the one-second statistics interval pass within a few frames and give a
    // round rate.
    app.frameMilliseconds = 100;
    std::string deviceText, firstStats, laterStats;
    app.script = [&](ScriptedDemo& a, int presented) {
        if (presented == 1) {
            deviceText = a.deviceText;
            firstStats = a.frameRateText;  // the first frame already rebuilt it
        }
        // Only about 0.6 seconds have gone by since the first text, so it must not have been
        // rebuilt yet.
        if (presented == 6) {
            EXPECT_EQ(a.frameRateText, firstStats) << "at most once a second";
        }
        // After 1.4 seconds one further rebuild has happened: 11 frames in 1.1 seconds give 10.00.
        // The next one would need another full second, so frame 14 still shows this text.
        if (presented == 14) {
            laterStats = a.frameRateText;
            PressKey(VK_ESCAPE);
        }
    };
    ASSERT_EQ(Run(app), 0);

    // "HAL", the vertex processing the device was created with, ": " and the adapter.
    const DWORD flags = app.behaviorFlags;
    // The pure flag is tested first because a pure device also has the hardware vertex processing
    // flag and would otherwise be described as plain "(hw vp)".
    const char* note = (flags & D3DCREATE_PUREDEVICE)                  ? " (pure hw vp)"
                       : (flags & D3DCREATE_HARDWARE_VERTEXPROCESSING) ? " (hw vp)"
                       : (flags & D3DCREATE_MIXED_VERTEXPROCESSING)    ? " (mixed vp)"
                                                                       : " (sw vp)";
    EXPECT_EQ(deviceText.rfind(std::string("HAL") + note + ": ", 0), 0u) << deviceText;
    // The right side is the length of the whole prefix, so a longer text means that some adapter
    // description follows it.
    EXPECT_GT(deviceText.size(), std::strlen("HAL: ") + std::strlen(note));
    EXPECT_LE(deviceText.size(), 89u);
    RecordProperty("device_text", deviceText);

    // The rate and the depth format are left open, as they depend on timing and on the device
    // chosen; the size and the back buffer format are fixed.
    const std::regex statsPattern(R"(^\d+\.\d\d fps \(1020x180\), X8R8G8B8 \(D\w+\)$)");
    EXPECT_TRUE(std::regex_match(firstStats, statsPattern)) << firstStats;
    // Eleven frames of 100 ms of virtual time: exactly 10 frames per second.
    EXPECT_EQ(laterStats.rfind("10.00 fps (1020x180), X8R8G8B8 (D", 0), 0u) << laterStats;
}

// A long adapter description is cut so that the device text keeps 89 characters.
TEST_F(DemoRunTest, ALongAdapterDescriptionIsCutToTheDeviceTextsLength) {
    // Copies the existing display so that only its name differs. It is installed before Run,
    // because the adapters are examined during start-up.
    std::vector<host::DisplayInfo> displays = {headless->Display(0)};
    displays[0].name = std::string(120, 'D');
    headless->SetDisplays(displays);
    ScriptedDemo app;
    std::string deviceText, description;
    app.script = [&](ScriptedDemo& a, int presented) {
        if (presented == 1) {
            deviceText = a.deviceText;
            D3DADAPTER_IDENTIFIER9 identifier = {};
            // The expected text is built from what the runtime reports, not from the name set
            // above, because the description need not equal that name.
            a.runtime->GetAdapterIdentifier(a.settings.CurrentAdapterOrdinal(), 0, &identifier);
            description = identifier.Description;
            PressKey(VK_ESCAPE);
        }
    };
    ASSERT_EQ(Run(app), 0);
    // Guards the test itself: with a shorter description nothing would be cut and the comparison
    // below would prove nothing.
    ASSERT_GT(description.size(), 89u);
    // Everything up to and including ": ". With "HAL (hw vp): " the head has 13 characters, which
    // leaves 76 of the 89 for the description.
    const std::string head = deviceText.substr(0, deviceText.find(": ") + 2);
    EXPECT_EQ(head.rfind("HAL (", 0), 0u) << deviceText;
    EXPECT_EQ(deviceText, head + description.substr(0, 89 - head.size()));
}

// Every way of ending the program closes it with exit code 0 and tears everything down.
TEST_F(DemoRunTest, EscAltXAndTheFileMenuEndTheProgram) {
    // Each route only queues input, so it takes effect when the shell next handles messages, after
    // the current frame.
    const std::vector<std::pair<const char*, std::function<void(HWND)>>> routes = {
        {"Esc", [](HWND) { user32::testing::QueueKey(VK_ESCAPE); }},
        {"Alt+X", [](HWND) { user32::testing::QueueKey('X', host::MOD_ALT_DOWN); }},
        {"File menu", [](HWND) {
             // Open "&File" with the keyboard and choose "E&xit".
             user32::testing::QueueKey('F', host::MOD_ALT_DOWN);
             // Without Alt, since the open menu takes the letter as its mnemonic.
             user32::testing::QueueKey('X');
         }},
    };
    for (const auto& route : routes) {
        SCOPED_TRACE(route.first);
        // SetUp runs once for the whole test, so the records and devices of the previous route are
        // cleared here before the next run.
        user32::testing::Reset();
        d3d9::testing::ResetAll();
        ScriptedDemo app;
        app.script = [&](ScriptedDemo& a, int presented) {
            if (presented == 1) route.second(a.window);
            // Keeps a route that does nothing from running on to FRAME_LIMIT. The frame count
            // check below still fails in that case, because more than 5 frames were presented.
            if (presented > 50) SendMessageA(a.window, WM_CLOSE, 0, 0);  // the route did nothing
        };
        EXPECT_EQ(Run(app), 0);
        EXPECT_LE(app.framesPresented, 5);
        const Hooks names = app.HookNames();
        // Must hold before names.end() - 3 is formed. Only the last three hooks are compared, as
        // the routes differ just in how the run ends.
        ASSERT_GE(names.size(), 3u);
        EXPECT_EQ(Hooks(names.end() - 3, names.end()), (Hooks{"OnDeviceLost", "OnDeviceDestroyed", "OnShutdown"}));
        EXPECT_TRUE(Boxes().empty());
        EXPECT_TRUE(user32::testing::TopLevelWindows().empty());
        EXPECT_TRUE(user32::testing::Failures().empty());
    }
}

TEST_F(DemoRunTest, WinMainReturnsZeroAfterEsc) {
    // Queued ahead of the run, since the entry point takes no scripted application.
    PressKey(VK_ESCAPE);
    EXPECT_EQ(RunWinMain(), 0);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(user32::testing::TopLevelWindows().empty());
}

TEST_F(DemoRunTest, AltEnterTogglesFullscreenAndBackWithResets) {
    ScriptedDemo app;
    D3DSURFACE_DESC fullscreenBuffer = {}, windowedBuffer = {};
    bool wasFullscreen = false;
    DWORD fullscreenStyle = 0;
    // Both start at the opposite of what is expected, so the checks fail if the script never
    // reaches the frames that set them.
    bool menuWhileFullscreen = true, menuAfter = false;
    app.script = [&](ScriptedDemo& a, int presented) {
        if (presented == 1) PressKey(VK_RETURN, host::MOD_ALT_DOWN);
        // The key pressed in frame 1 is handled between frames, so by frame 3 the toggle is
        // complete and a fullscreen frame has been drawn.
        if (presented == 3) {
            wasFullscreen = !a.windowed;
            fullscreenBuffer = a.backBufferDesc;
            fullscreenStyle = static_cast<DWORD>(GetWindowLongA(a.window, GWL_STYLE));
            menuWhileFullscreen = GetMenu(a.window) != nullptr;
            PressKey(VK_RETURN, host::MOD_ALT_DOWN);
        }
        if (presented == 5) {
            windowedBuffer = a.backBufferDesc;
            menuAfter = GetMenu(a.window) != nullptr;
            PressKey(VK_ESCAPE);
        }
    };
    ASSERT_EQ(Run(app), 0);

    EXPECT_TRUE(wasFullscreen);
    EXPECT_EQ(fullscreenStyle & WS_POPUP, static_cast<DWORD>(WS_POPUP));
    EXPECT_FALSE(menuWhileFullscreen);
    EXPECT_TRUE(menuAfter);
    // Compared with the mode the demo chose, not with fixed numbers, as that choice depends on the
    // displays the host offers.
    EXPECT_EQ(fullscreenBuffer.Width, app.settings.fullscreenDisplayMode.Width);
    EXPECT_EQ(fullscreenBuffer.Height, app.settings.fullscreenDisplayMode.Height);
    // The way back must restore the original client size and not keep that of the fullscreen mode.
    EXPECT_EQ(windowedBuffer.Width, 1020u);
    EXPECT_EQ(windowedBuffer.Height, 180u);
    // Both halves use the same adapter and device type: resets, no re-creation.
    EXPECT_EQ(app.HookNames(), (Hooks{"OnStartup", "OnDeviceCreated", "OnDeviceReset", "OnDeviceLost",
                                      "OnDeviceReset", "OnDeviceLost", "OnDeviceReset", "OnDeviceLost",
                                      "OnDeviceDestroyed", "OnShutdown"}));
    EXPECT_TRUE(Boxes().empty());
}

// After a failed hardware device the windowed half runs on the reference device while the
// fullscreen half stays on the hardware one: each toggle re-creates the device.
TEST_F(DemoRunTest, AltEnterAcrossDeviceTypesRecreatesTheDevice) {
    // Fails the first creation only. The later hardware device for the fullscreen half can then be
    // created, which is what makes the two halves use different types.
    d3d9::testing::FailCreateDevice(1, D3DERR_NOTAVAILABLE);
    ScriptedDemo app;
    std::vector<std::string> deviceTexts;
    std::vector<bool> windowedStates;
    app.script = [&](ScriptedDemo& a, int presented) {
        // Frames 1, 3 and 5 each follow a completed start or toggle, so the samples are windowed,
        // fullscreen and windowed again.
        if (presented == 1 || presented == 3 || presented == 5) {
            deviceTexts.push_back(a.deviceText);
            windowedStates.push_back(a.windowed);
        }
        if (presented == 1 || presented == 3) PressKey(VK_RETURN, host::MOD_ALT_DOWN);
        if (presented == 5) PressKey(VK_ESCAPE);
    };
    ASSERT_EQ(Run(app), 0);

    ASSERT_EQ(deviceTexts.size(), 3u);
    EXPECT_EQ(deviceTexts[0].rfind("REF", 0), 0u) << deviceTexts[0];
    EXPECT_EQ(deviceTexts[1].rfind("HAL", 0), 0u) << deviceTexts[1];
    EXPECT_EQ(deviceTexts[2].rfind("REF", 0), 0u) << deviceTexts[2];
    EXPECT_EQ(windowedStates, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(app.HookNames(),
              (Hooks{"OnStartup", "OnDeviceCreated", "OnDeviceReset",                           // reference, windowed
                     "OnDeviceLost", "OnDeviceDestroyed", "OnDeviceCreated", "OnDeviceReset",  // hardware, fullscreen
                     "OnDeviceLost", "OnDeviceDestroyed", "OnDeviceCreated", "OnDeviceReset",  // reference again
                     "OnDeviceLost", "OnDeviceDestroyed", "OnShutdown"}));
    // Only the warning of the first fallback; no leak report from the re-creations.
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].type, static_cast<UINT>(MB_ICONWARNING));
}

TEST_F(DemoRunTest, ClosingInFullscreenDestroysTheDetachedMenuToo) {
    ScriptedDemo app;
    HMENU menu = nullptr;
    app.script = [&](ScriptedDemo& a, int presented) {
        // Taken in the very first frame, while the menu is still attached; after the toggle
        // GetMenu would no longer return it.
        if (presented == 0) menu = GetMenu(a.window);
        if (presented == 1) PressKey(VK_RETURN, host::MOD_ALT_DOWN);
        if (presented == 3) {
            // While fullscreen, the detached menu is remembered here. Windows destroys a menu
            // together with its window only if it is attached, so the demo has to destroy this one
            // itself.
            EXPECT_EQ(a.hiddenMenu, menu);
            PressKey(VK_ESCAPE);
        }
    };
    ASSERT_EQ(Run(app), 0);
    ASSERT_NE(menu, nullptr);
    // The handle saved at the start is no longer a menu, which shows that it was destroyed and not
    // just forgotten.
    EXPECT_FALSE(IsMenu(menu));
    EXPECT_EQ(app.hiddenMenu, nullptr);
}

TEST_F(DemoRunTest, AFullscreenDeviceLostWithTheFocusIsResetAfterReactivation) {
    ScriptedDemo app;
    int lostPolls = 0;
    app.script = [&](ScriptedDemo& a, int presented) {
        if (presented == 1) PressKey(VK_RETURN, host::MOD_ALT_DOWN);
        // Losing the focus in fullscreen costs the demo its device. No frames are drawn from then
        // on until the focus returns.
        if (presented == 3) QueueWindowEvent(a.window, host::EventType::FocusLost);
        if (presented == 6) PressKey(VK_ESCAPE);
    };
    // The shell sleeps while the device is lost: the user comes back after a while.
    headless->onSleep = [&](uint32_t) {
        // The script cannot bring the focus back because it runs only with frames, so the sleep
        // hook does. Comparing with == queues the event once, on the third sleep, after the shell
        // has polled a lost device several times.
        if (++lostPolls == 3) QueueWindowEvent(app.window, host::EventType::FocusGained);
    };
    ASSERT_EQ(Run(app), 0);

    EXPECT_GE(lostPolls, 3);
    // Frame 6 is where Esc is pressed, so reaching it means that drawing went on after the
    // recovery.
    EXPECT_GE(app.framesPresented, 6) << "frames resume after the reset";
    // The toggle resets once; the recovery resets once more.
    EXPECT_EQ(app.HookNames(), (Hooks{"OnStartup", "OnDeviceCreated", "OnDeviceReset", "OnDeviceLost",
                                      "OnDeviceReset", "OnDeviceLost", "OnDeviceReset", "OnDeviceLost",
                                      "OnDeviceDestroyed", "OnShutdown"}));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(DemoRunTest, ResizingTheWindowResizesTheBackBuffer) {
    ScriptedDemo app;
    D3DSURFACE_DESC after = {};
    RECT client = {};
    app.script = [&](ScriptedDemo& a, int presented) {
        if (presented == 1) {
            // A move leaves the client size alone: no reset for it.
            host::Event move;
            move.type = host::EventType::Moved;
            move.surface = user32::HostSurfaceOf(a.window);
            move.x = 40;
            move.y = 60;
            user32::testing::QueueHostEvent(move);
            // Queued right behind the move, so both are handled before frame 3. The hook list then
            // shows a single extra lost and reset pair, which belongs to the resize.
            QueueWindowEvent(a.window, host::EventType::Resized, 700, 300);
        }
        if (presented == 3) {
            after = a.backBufferDesc;
            GetClientRect(a.window, &client);
            PressKey(VK_ESCAPE);
        }
    };
    ASSERT_EQ(Run(app), 0);
    EXPECT_EQ(client.right, 700);
    EXPECT_EQ(after.Width, 700u);
    // The height is compared with the real client area instead of 300; what matters is that buffer
    // and client agree.
    EXPECT_EQ(after.Height, static_cast<UINT>(client.bottom));
    EXPECT_EQ(app.presentParams.BackBufferWidth, 700u);
    EXPECT_EQ(app.presentParams.BackBufferHeight, static_cast<UINT>(client.bottom));
    // Reset, not re-created.
    EXPECT_EQ(app.HookNames(), (Hooks{"OnStartup", "OnDeviceCreated", "OnDeviceReset", "OnDeviceLost",
                                      "OnDeviceReset", "OnDeviceLost", "OnDeviceDestroyed", "OnShutdown"}));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(DemoRunTest, MinimizeAndRestoreReturnThePauseCount) {
    ScriptedDemo app;
    std::vector<std::pair<bool, LONG>> sizes;  // (minimized, pause count) after each WM_SIZE
    // Runs after the shell has handled WM_SIZE, so it records the state that the message left
    // behind.
    app.onSize = [&](ScriptedDemo& a) { sizes.push_back({a.minimized, pauseCount}); };
    app.script = [&](ScriptedDemo& a, int presented) {
        EXPECT_EQ(pauseCount, 0) << "frames run only unpaused";
        if (presented == 1) {
            // Both events are queued in the same frame. No frame is drawn while the window is
            // minimized, so the script would have no later chance to restore it.
            QueueWindowEvent(a.window, host::EventType::Minimized);
            QueueWindowEvent(a.window, host::EventType::Restored);
        }
        if (presented == 3) PressKey(VK_ESCAPE);
    };
    ASSERT_EQ(Run(app), 0);
    ASSERT_GE(sizes.size(), 2u);
    // Counted from the end, because start-up may have sent WM_SIZE messages of its own. The last
    // two entries are the minimize, with one pause, and the restore, which takes that pause back.
    EXPECT_EQ(sizes[sizes.size() - 2], std::make_pair(true, LONG(1)));
    EXPECT_EQ(sizes.back(), std::make_pair(false, LONG(0)));
    EXPECT_TRUE(user32::testing::Failures().empty());
}

TEST_F(DemoRunTest, WindowMessagesAnswerAsTheShellDecides) {
    ScriptedDemo app;
    // Answers are collected during the run, while the window exists, and compared after it, with
    // the label naming the message that went wrong.
    struct Answer {
        const char* what;
        LRESULT got, expected;
    };
    std::vector<Answer> answers;
    POINT minTrack = {};
    app.script = [&](ScriptedDemo& a, int presented) {
        HWND w = a.window;
        if (presented == 1) {
            MINMAXINFO info = {};
            // The shell writes its limits into this structure, which must stay alive during the
            // call; SendMessageA returns only after the message has been handled.
            SendMessageA(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
            minTrack = info.ptMinTrackSize;
            answers.push_back({"query suspend", SendMessageA(w, WM_POWERBROADCAST, PBT_APMQUERYSUSPEND, 0), TRUE});
            answers.push_back({"resume", SendMessageA(w, WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, 0), TRUE});
            PressKey(VK_RETURN, host::MOD_ALT_DOWN);
        }
        if (presented == 3) {
            // A fatal check inside the lambda leaves only the script, not the test; the number of
            // answers below would then be short as well.
            ASSERT_FALSE(a.windowed);
            answers.push_back({"fullscreen hit test", SendMessageA(w, WM_NCHITTEST, 0, 0), HTCLIENT});
            // The system uses the low four bits of the command for itself, so 0x3 is added to
            // prove that the shell masks them: SC_MOVE, 0xF010, arrives as 0xF013 and must still
            // be recognised.
            for (WPARAM command : {SC_KEYMENU, SC_MOVE, SC_SIZE, SC_MAXIMIZE, SC_MONITORPOWER})
                answers.push_back({"swallowed system command", SendMessageA(w, WM_SYSCOMMAND, command | 0x3, 0), 1});
            PressKey(VK_ESCAPE);
        }
    };
    ASSERT_EQ(Run(app), 0);
    EXPECT_EQ(minTrack.x, 100);
    EXPECT_EQ(minTrack.y, 100);
    // Two power answers, one hit test and five system commands. The size check catches a script
    // that did not reach frame 3.
    ASSERT_EQ(answers.size(), 8u);
    for (const Answer& answer : answers) EXPECT_EQ(answer.got, answer.expected) << answer.what;
    EXPECT_TRUE(Boxes().empty());
}

// An application whose time stands still advances its scene once after each reset.
class FrozenTimeDemo : public ScriptedDemo {
public:
    // Set in the constructor so that time already stands still when Start runs.
    FrozenTimeDemo() { timeAdvancing = false; }
};

TEST_F(DemoRunTest, WithTimeFrozenAResetAdvancesTheSceneExactlyOnce) {
    FrozenTimeDemo app;
    int advancesBeforeResize = -1;
    std::vector<float> timesAfterReset;
    app.script = [&](ScriptedDemo& a, int presented) {
        if (presented == 2) {
            // Taken just before the resize is queued. The value 0 shows that frames alone do not
            // advance the scene, so the single advance at the end belongs to the reset.
            advancesBeforeResize = a.advances;
            QueueWindowEvent(a.window, host::EventType::Resized, 800, 300);
        }
        // Samples frames 4, 5 and 6, which all come after the reset; hence the three values
        // expected below.
        if (presented >= 4) timesAfterReset.push_back(FrameTimer(TimerCommand::RunningTime));
        if (presented == 6) PressKey(VK_ESCAPE);
    };
    ASSERT_EQ(Run(app), 0);
    EXPECT_EQ(advancesBeforeResize, 0);
    EXPECT_EQ(app.advances, 1);
    // The reset left application time stopped: frames go by, it stays where it was.
    ASSERT_EQ(timesAfterReset.size(), 3u);
    // Compares the first and the last sample: virtual time went on between them, 16 ms per frame,
    // while application time did not.
    EXPECT_EQ(timesAfterReset[0], timesAfterReset[2]);
    EXPECT_EQ(app.time, timesAfterReset[0]);
}

// Alt+Enter toward a half that was never chosen changes nothing and the program runs on.
class WindowedOnlyDemo : public ScriptedDemo {
public:
    // Must be set before Start, which examines the devices. No fullscreen combination is then
    // chosen, and that is the unchosen half the test needs.
    WindowedOnlyDemo() { enumerator.windowedOnly = true; }
};

TEST_F(DemoRunTest, TogglingTowardAnUnchosenHalfChangesNothing) {
    WindowedOnlyDemo app;
    app.script = [&](ScriptedDemo& a, int presented) {
        if (presented == 1) {
            // Confirms the precondition before the toggle is tried; with a fullscreen choice
            // present, Alt+Enter would really switch.
            ASSERT_EQ(a.settings.fullscreenCombination, nullptr);
            PressKey(VK_RETURN, host::MOD_ALT_DOWN);
        }
        // Three frames after the key, so the toggle has had time to act if it were going to.
        if (presented == 4) {
            EXPECT_TRUE(a.windowed);
            PressKey(VK_ESCAPE);
        }
    };
    ASSERT_EQ(Run(app), 0);
    EXPECT_GE(app.framesPresented, 4);
    EXPECT_TRUE(Boxes().empty());
    // A single OnDeviceReset, the one from start-up: the refused toggle neither reset nor
    // re-created the device.
    EXPECT_EQ(app.HookNames(), (Hooks{"OnStartup", "OnDeviceCreated", "OnDeviceReset", "OnDeviceLost",
                                      "OnDeviceDestroyed", "OnShutdown"}));
}

}  // namespace
}  // namespace demo_test
