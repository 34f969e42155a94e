// The demo's failure paths as the user sees them: the message boxes shown (caption, text,
// icon), in order, and the exit code.
#include <gtest/gtest.h>

#include <windows.h>

#include "d3d9/Testing.h"
#include "demo/DemoHarness.h"
#include "shell/ShellErrors.h"
#include "user32/Testing.h"

namespace demo_test {
namespace {

// Closes the text of fatal reports. The tests append it to the message they expect, or compare
// only the end of the text when the message itself may vary.
const std::string EXIT_NOTE = "\n\nThis sample will now exit.";
// Closes the warning shown before a retry on the reference device. It stands where EXIT_NOTE would
// stand in a fatal report, so the two endings tell a retry from a give-up.
const std::string REF_NOTE =
    "\n\nSwitching to the reference rasterizer,\na software device that implements the entire\nDirect3D "
    "feature set, but runs very slowly.";
const std::string MEDIA_TEXT = "Could not load required media.";

class DemoFailureTest : public DemoRun {
protected:
    // Runs the real entry point with scripted Esc so that a run that does start also ends.
    int RunToEnd() {
        // Queued before the call because RunWinMain takes no application object: there is no
        // script that could press the key later. A run that fails during start-up simply ends with
        // the key unread.
        PressKey(VK_ESCAPE);
        return RunWinMain();
    }
};

// The runtime is switched off after SetUp, whose ResetAll would otherwise undo the setting.
TEST_F(DemoFailureTest, NoRuntimeShowsOneBoxAndNoWindow) {
    d3d9::testing::SetRuntimeAvailable(false);
    ScriptedDemo app;
    // Run also returns 0 when Start fails, so the exit code proves little here. The box, the null
    // window and the empty hook list are what show where the run stopped.
    EXPECT_EQ(Run(app), 0);

    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "main");
    EXPECT_EQ(boxes[0].text,
              "Could not initialize Direct3D. You may\nwant to check that the latest version of\nDirectX is "
              "correctly installed on your\nsystem.  Also make sure that this program\nwas compiled with header "
              "files that match\nthe installed DirectX DLLs." +
                  EXIT_NOTE);
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_ICONERROR));
    EXPECT_EQ(app.window, nullptr);
    // Not even OnStartup was logged, so the failure comes before the first hook.
    EXPECT_TRUE(app.hooks.empty());
    EXPECT_TRUE(user32::testing::TopLevelWindows().empty());
}

TEST_F(DemoFailureTest, NoDeviceWithPixelShader2IsFatal) {
    // Pixel shader 1.4 lies just below the 2.0 that the test's name asks for. The override goes to
    // the hardware and the reference type alike; with only the first, the demo would fall back to
    // the reference device and run, as the next test shows.
    d3d9::testing::CapsOverride ps14;
    ps14.pixelShaderVersion = D3DPS_VERSION(1, 4);
    d3d9::testing::SetCapsOverride(d3d9::testing::ALL_ADAPTERS, D3DDEVTYPE_HAL, ps14);
    d3d9::testing::SetCapsOverride(d3d9::testing::ALL_ADAPTERS, D3DDEVTYPE_REF, ps14);

    EXPECT_EQ(RunToEnd(), 0);

    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "main");
    EXPECT_EQ(boxes[0].text, "Could not find any compatible Direct3D\ndevices." + EXIT_NOTE);
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_ICONERROR));
    EXPECT_TRUE(user32::testing::TopLevelWindows().empty());
}

// The reference type keeps its own caps here, so one usable device remains. It is picked from the
// start and no box appears, unlike the case where creating a hardware device fails and a warning
// comes first.
TEST_F(DemoFailureTest, AHalWithoutPixelShader2FallsBackToTheReferenceDevice) {
    d3d9::testing::CapsOverride ps14;
    ps14.pixelShaderVersion = D3DPS_VERSION(1, 4);
    d3d9::testing::SetCapsOverride(d3d9::testing::ALL_ADAPTERS, D3DDEVTYPE_HAL, ps14);
    ScriptedDemo app;
    std::string deviceText;
    app.script = [&](ScriptedDemo& a, int presented) {
        if (presented == 1) {
            // Copied during the run, while the text still describes a working device, and compared
            // after Run has returned.
            deviceText = a.deviceText;
            PressKey(VK_ESCAPE);
        }
    };
    EXPECT_EQ(Run(app), 0);
    // rfind with position 0 can only match at the start of the string, so this is a "starts with"
    // test: 0 on a match, npos otherwise.
    EXPECT_EQ(deviceText.rfind("REF", 0), 0u) << deviceText;
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(DemoFailureTest, MissingImageReportsMissingMediaWithoutTryingTheReferenceDevice) {
    // Deletes the copy in the scratch folder that SetUp made; the media the build placed stay as
    // they are for the next test.
    RemoveMedia(DEMO_IMAGE_FILE);
    ScriptedDemo app;
    EXPECT_EQ(Run(app), 0);

    const auto boxes = Boxes();
    // A try on the reference device would add a warning box and a second OnDeviceCreated, so this
    // count and the hook list below both rule it out.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, MEDIA_TEXT + EXIT_NOTE);
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_ICONERROR));
    // One device, created once and released; no frame was drawn.
    EXPECT_EQ(app.HookNames(), (std::vector<std::string>{"OnStartup", "OnDeviceCreated", "OnDeviceDestroyed",
                                                         "OnShutdown"}));
    EXPECT_EQ(app.framesPresented, 0);
}

TEST_F(DemoFailureTest, MissingEffectNamesTheFileTracesAndReportsMissingMedia) {
    RemoveMedia(DEMO_EFFECT_FILE);
    EXPECT_EQ(RunToEnd(), 0);

    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, "ERROR");
    EXPECT_NE(boxes[0].text.find("hlsl.fx"), std::string::npos) << boxes[0].text;
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK));
    EXPECT_EQ(boxes[1].caption, "main");
    EXPECT_EQ(boxes[1].text, MEDIA_TEXT + EXIT_NOTE);

    // The trace line comes between the two boxes (the host echoes each box on standard
    // error as it is shown); before them the effect loader has said which file it missed.
    int traces = 0;
    size_t loaderLine = 0, errorBoxLine = 0, traceLine = 0, mediaBoxLine = 0;
    const std::vector<std::string> lines = DebugLines();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find("D3DX: D3DXCreateEffectFromFile: cannot use 'hlsl.fx'") != std::string::npos) loaderLine = i + 1;
        if (lines[i].find("CreateEffectFromFile hr=") != std::string::npos) {
            ++traces;
            traceLine = i + 1;
        }
        if (lines[i].find("message box \"ERROR\"") != std::string::npos) errorBoxLine = i + 1;
        if (lines[i].find("message box \"main\"") != std::string::npos) mediaBoxLine = i + 1;
    }
    EXPECT_EQ(traces, 1);
    EXPECT_GT(loaderLine, 0u);
    EXPECT_GT(errorBoxLine, loaderLine);
    EXPECT_GT(traceLine, errorBoxLine);
    EXPECT_GT(mediaBoxLine, traceLine);
}

// An effect that compiles but has no "TShader" (an empty file, another technique's name) is
// unusable media: said so, and no panel is drawn without its filter.
class EffectWithoutItsTechnique : public DemoFailureTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(EffectWithoutItsTechnique, IsUnusableMedia) {
    WriteMedia(DEMO_EFFECT_FILE, GetParam());
    ScriptedDemo app;
    app.script = [&](ScriptedDemo&, int) { PressKey(VK_ESCAPE); };
    EXPECT_EQ(Run(app), 0);

    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, "ERROR");
    EXPECT_EQ(boxes[0].text, "hlsl.fx: the effect has no technique \"TShader\".");
    EXPECT_EQ(boxes[1].text, MEDIA_TEXT + EXIT_NOTE);
    EXPECT_EQ(app.framesPresented, 0);
}

INSTANTIATE_TEST_SUITE_P(Effects, EffectWithoutItsTechnique,
                         ::testing::Values("", "float4 Main() : COLOR { return 1; }\n"
                                               "technique Other { pass P0 { PixelShader = compile ps_2_0 Main(); } }\n"));

TEST_F(DemoFailureTest, EffectWithASyntaxErrorSwitchesToTheReferenceDeviceThenGivesUp) {
    // The first line of the effect is valid and the broken compile statement, which names no
    // function, is on the second. That is why the compiler's text is expected to contain
    // "hlsl.fx(2,".
    WriteMedia(DEMO_EFFECT_FILE, "float4 vSize;\ntechnique TShader { pass P0 { PixelShader = compile ps_2_0 ; } }\n");
    EXPECT_EQ(RunToEnd(), 0);

    const auto boxes = Boxes();
    // Compiler error, warning with the switch to the reference device, compiler error again, fatal
    // report. Unlike a missing file, a broken effect does get the second try.
    ASSERT_EQ(boxes.size(), 4u);
    // The compiler's text, on the hardware device and again on the reference device.
    for (size_t i : {0u, 2u}) {
        EXPECT_EQ(boxes[i].caption, "ERROR");
        EXPECT_NE(boxes[i].text.find("hlsl.fx(2,"), std::string::npos) << boxes[i].text;
        EXPECT_NE(boxes[i].text.find(": error X"), std::string::npos) << boxes[i].text;
    }
    EXPECT_EQ(boxes[1].caption, "main");
    EXPECT_EQ(boxes[1].type, static_cast<UINT>(MB_ICONWARNING));
    // Searched for instead of compared whole, so the test does not depend on the message in front
    // of the note.
    EXPECT_NE(boxes[1].text.find(REF_NOTE), std::string::npos) << boxes[1].text;
    EXPECT_EQ(boxes[3].caption, "main");
    EXPECT_EQ(boxes[3].type, static_cast<UINT>(MB_ICONERROR));
    // Only the tail is compared: the last EXIT_NOTE.size() characters of the text.
    EXPECT_EQ(boxes[3].text.substr(boxes[3].text.size() - EXIT_NOTE.size()), EXIT_NOTE);
}

// Bytes the font cannot draw never reach the box: a NUL no longer ends the text early, and
// control bytes and invalid UTF-8 are reported at their place and quoted as \xNN.
TEST_F(DemoFailureTest, ControlBytesInTheEffectAreReportedAndQuotedPrintably) {
    using namespace std::string_literals;
    WriteMedia(DEMO_EFFECT_FILE, "float4 vSize;\0\x01\n#error \"\xFF\x1B[2J\"\n"s);
    EXPECT_EQ(RunToEnd(), 0);

    const auto boxes = Boxes();
    ASSERT_GE(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "ERROR");
    const std::string& text = boxes[0].text;
    EXPECT_NE(text.find("hlsl.fx(1,14): error X3000: Illegal character in shader file"), std::string::npos) << text;
    EXPECT_NE(text.find("hlsl.fx(2,10): error X3000: Illegal character in shader file"), std::string::npos) << text;
    EXPECT_NE(text.find("hlsl.fx(2,1): error X1507: #error \"\\xFF\\x1B[2J\""), std::string::npos) << text;
    for (char c : text) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << int(static_cast<unsigned char>(c));
}

TEST_F(DemoFailureTest, OutOfVideoMemoryOnTheToggleShowsOneBoxAndRestoresTheWindow) {
    ScriptedDemo app;
    app.script = [&](ScriptedDemo&, int presented) {
        if (presented == 1) {
            // Armed from inside the first scripted frame, when the start-up resources already
            // exist, so the failure meets the reset caused by Alt+Enter and not an earlier step.
            d3d9::testing::FailReset(1, D3DERR_OUTOFVIDEOMEMORY);
            PressKey(VK_RETURN, host::MOD_ALT_DOWN);
        }
        // From frame 31 on Esc is pressed in each frame, so a run that survives the failed toggle
        // ends far below FRAME_LIMIT.
        if (presented > 30) PressKey(VK_ESCAPE);  // the toggle did not end the run
    };
    EXPECT_EQ(Run(app), 0);

    // The toggle's own fatal report; the handler's second report is silent.
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Not enough video memory." + EXIT_NOTE);
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_ICONERROR));
    // The toggle was leaving windowed mode, so a true value here means the demo went back to it
    // after the failed reset.
    EXPECT_TRUE(app.windowed);
    EXPECT_TRUE(user32::testing::TopLevelWindows().empty());
}

TEST_F(DemoFailureTest, AFailedHardwareDeviceFallsBackToAWindowedReferenceDevice) {
    // Unlike a caps override, this leaves the hardware device eligible: it is chosen first and
    // fails only when it is created, which is why a warning is shown.
    d3d9::testing::FailCreateDevice(1, D3DERR_NOTAVAILABLE);
    ScriptedDemo app;
    std::string deviceText;
    app.script = [&](ScriptedDemo& a, int presented) {
        if (presented == 1) {
            deviceText = a.deviceText;
            PressKey(VK_ESCAPE);
        }
    };
    EXPECT_EQ(Run(app), 0);

    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_ICONWARNING));
    // D3DERR_NOTAVAILABLE gets the generic text here, whereas running out of video memory has a
    // message of its own.
    EXPECT_EQ(boxes[0].text,
              "Generic application error. Enable\ndebug output for detailed information." + REF_NOTE);
    EXPECT_EQ(deviceText.rfind("REF", 0), 0u) << deviceText;
    // No hook ran for the device that was never created.
    EXPECT_EQ(app.HookNames(), (std::vector<std::string>{"OnStartup", "OnDeviceCreated", "OnDeviceReset",
                                                         "OnDeviceLost", "OnDeviceDestroyed", "OnShutdown"}));
}

// A demo that keeps a reference to its device past the end.
class LeakingDemo : public ScriptedDemo {
public:
    // Takes the extra reference before the base hook runs, and keeps its own copy of the pointer
    // because the device member is null by the end of the run. The test must give the reference
    // back.
    HRESULT OnDeviceCreated() override {
        device->AddRef();
        leaked = device;
        return ScriptedDemo::OnDeviceCreated();
    }
    IDirect3DDevice9* leaked = nullptr;
};

TEST_F(DemoFailureTest, AReferenceLeftOnTheDeviceIsReportedAtTheEnd) {
    LeakingDemo app;
    app.script = [&](ScriptedDemo&, int presented) {
        if (presented == 1) PressKey(VK_ESCAPE);
    };
    EXPECT_EQ(Run(app), 0);

    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              "A D3D object has a non-zero reference\ncount (meaning things were not properly\ncleaned up)." +
                  EXIT_NOTE);
    EXPECT_EQ(app.device, nullptr);
    // Release returns the count that is left. Zero means the reference taken in OnDeviceCreated
    // was the only one outstanding, and the call also frees the device for the tests that follow.
    EXPECT_EQ(app.leaked->Release(), 0u);
}

}  // namespace
}  // namespace demo_test
