// The settings dialog over the runtime's virtual adapters on two headless displays: the
// queued cascade and its order, and every list's texts, data and selection in windowed and
// fullscreen use, across both adapters and onto the reference device.
#include <gtest/gtest.h>

#include <d3d9.h>

#include "dialog/DialogFixture.h"
#include "dialog/SettingsDialogTexts.h"
#include "foundation/Names.h"

namespace dialog_test {
namespace {

using Texts = std::vector<std::string>;
using Commands = std::vector<Command>;
using host::DisplayMode;
using host::PixelFormat;

const int SELCHANGE = CBN_SELCHANGE;

// Names of the values of a tree list, in order.
Texts NamesOf(const GrowArray* values, const char* (*name)(UINT)) {
    // The lists hold plain DWORDs, so the caller supplies the function that turns one into text.
    // Building the expected texts from the enumerated list in its own order makes a comparison
    // with a dialog list check order as well as content. The list pointer must not be null.
    Texts texts;
    for (UINT i = 0; i < values->Count(); i++) texts.push_back(name(DwordAt(values, i)));
    return texts;
}
// The commands without the focus notifications the lists send as the focus moves.
Commands WithoutFocusChanges(const Commands& commands) {
    // Focus notifications depend on which control held the focus before, not on the cascade, so
    // they would blur a comparison of exact command sequences. The remaining commands keep their
    // order.
    Commands kept;
    for (const Command& c : commands)
        if (c.code != CBN_SETFOCUS && c.code != CBN_KILLFOCUS) kept.push_back(c);
    return kept;
}
// Adapts the two-argument FormatName to the one-argument shape NamesOf expects; true asks for the
// full text with its D3DFMT_ prefix.
const char* DepthName(UINT format) { return FormatName(static_cast<D3DFORMAT>(format), true); }

// Gives every test two adapters whose modes differ in size, rate and format, so that a list filled
// from the wrong adapter, format or size shows up as wrong texts. The fixture holds its own
// reference to the runtime from SetUp until after the base class has torn down.
class VirtualSetupTest : public DialogTest {
protected:
    // "Left": a 1280x1024 desktop at 60 Hz, several rates per size, a mode without a rate
    // and two 16-bit modes. "Right": a 1024x768 desktop at 75 Hz.
    void SetUp() override {
        // The displays must be in place before the runtime is created and enumerated, because the
        // adapter records the tests compare against come from that enumeration.
        DialogTest::SetUp();
        const PixelFormat x8 = PixelFormat::X8R8G8B8;
        const PixelFormat r5 = PixelFormat::R5G6B5;
        // Left has ten modes but only four sizes and two formats, so lists that failed to merge
        // duplicates would be longer than expected. 800 by 600 has both a rate of 0 and one of 60,
        // and the 16-bit modes cover just two of the sizes.
        headless->SetDisplays({
            Display("Left", 0, {1280, 1024, 60, x8},
                    {{640, 480, 60, x8},
                     {640, 480, 75, x8},
                     {800, 600, 0, x8},
                     {800, 600, 60, x8},
                     {1024, 768, 60, x8},
                     {1024, 768, 75, x8},
                     {1024, 768, 85, x8},
                     {1280, 1024, 60, x8},
                     {800, 600, 60, r5},
                     {1024, 768, 60, r5}}),
            Display("Right", 1280, {1024, 768, 75, x8}, {{640, 480, 60, x8}, {800, 600, 72, x8}, {1024, 768, 75, x8}}),
        });
        runtime = Direct3DCreate9(D3D_SDK_VERSION);
        // A fatal failure here skips the test body, but TearDown still runs, which is why the
        // release there checks for null.
        ASSERT_NE(runtime, nullptr);
        EnumerateWith(runtime);
        // The tests index Adapter(1) directly, so they must not start with fewer than two records.
        ASSERT_EQ(enumerator->adapterRecords->Count(), 2u);
    }
    void TearDown() override {
        // The base class goes first so that the runtime is released last, the same order the final
        // test in this file writes out by hand.
        DialogTest::TearDown();
        if (runtime != nullptr) runtime->Release();
    }

    IDirect3D9* runtime = nullptr;
};

TEST_F(VirtualSetupTest, OpeningRunsTheCascadeAsAQueueInDependencyOrder) {
    // With no script the dialog opens and is cancelled at once, so the recorded commands are the
    // opening cascade alone. The ids run from adapter (1002) and device (1000) through format,
    // resolution and rate (1003, 1004, 1006) to back buffer (1007), depth-stencil, vertex
    // processing, present interval (1008 to 1010), multisample type (1005) and its quality (1011).
    RunDialog(nullptr);
    // The opening chain, then the Cancel that ended the run.
    EXPECT_EQ(WithoutFocusChanges(driver.commands), (Commands{{1002, SELCHANGE},
                                                              {1000, SELCHANGE},
                                                              {1003, SELCHANGE},
                                                              {1004, SELCHANGE},
                                                              {1006, SELCHANGE},
                                                              {1007, SELCHANGE},
                                                              {1008, SELCHANGE},
                                                              {1009, SELCHANGE},
                                                              {1010, SELCHANGE},
                                                              {1005, SELCHANGE},
                                                              {1011, SELCHANGE},
                                                              {IDCANCEL, BN_CLICKED}}));
}

TEST_F(VirtualSetupTest, OpeningOnWindowedSettingsShowsTheDesktopModeAndRestoresEveryList) {
    ASSERT_TRUE(settings.isWindowed);
    // A copy by value, so it still holds the starting choice whatever the dialog does to its own
    // settings.
    const DisplaySettings chosen = settings;
    RunDialog([&](DialogDriver& d) {
        const ListState adapters = d.List(1002);
        EXPECT_EQ(adapters.texts,
                  (Texts{"filterdemo software rasterizer on Left", "filterdemo software rasterizer on Right"}));
        // Each item carries the address of its adapter record, so this checks identity and not
        // just matching names.
        EXPECT_EQ(adapters.data,
                  (std::vector<LPARAM>{reinterpret_cast<LPARAM>(Adapter(0)), reinterpret_cast<LPARAM>(Adapter(1))}));
        EXPECT_EQ(adapters.selected, 0);

        const ListState devices = d.List(1000);
        EXPECT_EQ(devices.texts, (Texts{"D3DDEVTYPE_HAL", "D3DDEVTYPE_REF"}));
        EXPECT_EQ(devices.SelectedData(), reinterpret_cast<LPARAM>(chosen.windowedDevice));

        // 1016 is the windowed button and 1018 the fullscreen one; both stay enabled so that
        // either half can be chosen.
        EXPECT_TRUE(d.Checked(1016));
        EXPECT_FALSE(d.Checked(1018));
        EXPECT_TRUE(d.Enabled(1016));
        EXPECT_TRUE(d.Enabled(1018));

        // One disabled entry each: the desktop mode.
        const ListState format = d.List(1003), resolution = d.List(1004), rate = d.List(1006);
        EXPECT_EQ(format.texts, Texts{"D3DFMT_X8R8G8B8"});
        EXPECT_EQ(format.data, std::vector<LPARAM>{D3DFMT_X8R8G8B8});
        EXPECT_EQ(resolution.texts, Texts{"1280 by 1024"});
        // A size is packed with the height in the high word and the width in the low word: 1024 *
        // 65536 + 1280 = 67110144.
        EXPECT_EQ(resolution.data, std::vector<LPARAM>{(1024 << 16) | 1280});
        EXPECT_EQ(rate.texts, Texts{"60 Hz"});
        EXPECT_EQ(rate.data, std::vector<LPARAM>{60});
        for (const ListState* list : {&format, &resolution, &rate}) {
            EXPECT_FALSE(list->enabled);
            EXPECT_EQ(list->selected, 0);
        }

        // Every windowed back-buffer format of the desktop format, once; the lower lists
        // are the combination's own, each restored to the chosen settings.
        const ListState backBuffer = d.List(1007);
        EXPECT_EQ(backBuffer.texts,
                  (Texts{"D3DFMT_A8R8G8B8", "D3DFMT_X8R8G8B8", "D3DFMT_R5G6B5", "D3DFMT_A1R5G5B5", "D3DFMT_X1R5G5B5"}));
        EXPECT_EQ(backBuffer.SelectedData(), static_cast<LPARAM>(chosen.windowedCombination->backBufferFormat));
        // The expected lists below are read from the chosen combination instead of being spelled
        // out, so they follow whatever the enumeration found for it.
        const DeviceCombination* combination = chosen.windowedCombination;
        EXPECT_EQ(d.List(1008).texts, NamesOf(combination->depthStencilFormats, DepthName));
        EXPECT_TRUE(d.List(1008).enabled);
        EXPECT_EQ(d.List(1008).SelectedData(), static_cast<LPARAM>(chosen.windowedDepthStencilFormat));
        EXPECT_EQ(d.List(1009).texts, NamesOf(combination->vertexProcessingTypes, VertexProcessingTypeName));
        EXPECT_EQ(d.List(1009).SelectedData(), static_cast<LPARAM>(chosen.windowedVertexProcessingType));
        EXPECT_EQ(d.List(1010).texts,
                  (Texts{"D3DPRESENT_INTERVAL_IMMEDIATE", "D3DPRESENT_INTERVAL_DEFAULT", "D3DPRESENT_INTERVAL_ONE"}));
        EXPECT_EQ(d.List(1010).SelectedData(), static_cast<LPARAM>(chosen.windowedPresentInterval));
        EXPECT_EQ(d.List(1005).texts, Texts{"D3DMULTISAMPLE_NONE"});
        EXPECT_EQ(d.List(1011).texts, Texts{"0"});
    });
    // Restoring wrote back what was there.
    ExpectSameSettings(chosen, dialog->settings);
}

TEST_F(VirtualSetupTest, FullscreenListsEachModeOnceAndTheRatesOfTheChosenSize) {
    const DisplaySettings chosen = settings;
    RunDialog([&](DialogDriver& d) {
        // Drops the commands of the opening cascade, so the comparison below starts with the click
        // itself.
        d.Forget();
        // Here 1007 comes before 1006, which shows the queue at work: the format change queues
        // resolution and back buffer together, and the rate that follows from the resolution lines
        // up behind them. Nested handling would give 1004, 1006, 1007.
        d.Click(1018);
        // The fullscreen chain: format, then resolution and back buffer, then the rest.
        EXPECT_EQ(WithoutFocusChanges(d.commands), (Commands{{1018, BN_CLICKED},
                                                             {1003, SELCHANGE},
                                                             {1004, SELCHANGE},
                                                             {1007, SELCHANGE},
                                                             {1006, SELCHANGE},
                                                             {1008, SELCHANGE},
                                                             {1009, SELCHANGE},
                                                             {1010, SELCHANGE},
                                                             {1005, SELCHANGE},
                                                             {1011, SELCHANGE}}));
        EXPECT_TRUE(d.Checked(1018));
        EXPECT_FALSE(d.Checked(1016));
        EXPECT_FALSE(dialog->settings.isWindowed);

        const ListState format = d.List(1003);
        EXPECT_TRUE(format.enabled);
        EXPECT_EQ(format.texts, (Texts{"D3DFMT_X8R8G8B8", "D3DFMT_R5G6B5"}));
        EXPECT_EQ(format.data, (std::vector<LPARAM>{D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}));

        // Restored to the fullscreen half chosen at start-up: the desktop's own mode.
        const ListState resolution = d.List(1004);
        EXPECT_TRUE(resolution.enabled);
        // Left's eight 32-bit modes collapse to four sizes; 1024 by 768, for example, occurs at
        // 60, 75 and 85 Hz but is listed once.
        EXPECT_EQ(resolution.texts, (Texts{"640 by 480", "800 by 600", "1024 by 768", "1280 by 1024"}));
        EXPECT_EQ(resolution.data,
                  (std::vector<LPARAM>{(480 << 16) | 640, (600 << 16) | 800, (768 << 16) | 1024, (1024 << 16) | 1280}));
        EXPECT_EQ(resolution.SelectedText(), "1280 by 1024");
        EXPECT_EQ(d.List(1006).texts, Texts{"60 Hz"});
        EXPECT_TRUE(d.List(1006).enabled);
        // Two entries against five in windowed use: a fullscreen back buffer has to match the
        // display format apart from alpha, while a windowed one may be converted.
        EXPECT_EQ(d.List(1007).texts, (Texts{"D3DFMT_A8R8G8B8", "D3DFMT_X8R8G8B8"}));

        d.Choose(1004, "1024 by 768");
        ListState rate = d.List(1006);
        EXPECT_EQ(rate.texts, (Texts{"60 Hz", "75 Hz", "85 Hz"}));
        EXPECT_EQ(rate.data, (std::vector<LPARAM>{60, 75, 85}));
        EXPECT_EQ(rate.SelectedText(), "60 Hz");  // the rate in the settings is still there
        // Sets up the next step by putting a rate into the settings that 800 by 600 does not have.
        d.Choose(1006, "85 Hz");

        d.Choose(1004, "800 by 600");
        rate = d.List(1006);
        EXPECT_EQ(rate.texts, (Texts{"Default Rate", "60 Hz"}));
        EXPECT_EQ(rate.data, (std::vector<LPARAM>{0, 60}));
        EXPECT_EQ(rate.selected, 0);  // 85 Hz is not offered: the first item
        const D3DDISPLAYMODE& mode = dialog->settings.fullscreenDisplayMode;
        EXPECT_EQ(mode.Width, 800u);
        EXPECT_EQ(mode.Height, 600u);
        // Falling back to the first item also writes its value to the settings, so the old 85 is
        // gone and 0, the default rate, takes its place.
        EXPECT_EQ(mode.RefreshRate, 0u);
        EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);

        // A 16-bit format has its own sizes and back buffers.
        d.Choose(1003, "D3DFMT_R5G6B5");
        EXPECT_EQ(d.List(1004).texts, (Texts{"800 by 600", "1024 by 768"}));
        // 800 by 600 exists in the 16-bit format too, so the choice survives the change of format.
        EXPECT_EQ(d.List(1004).SelectedText(), "800 by 600");
        EXPECT_EQ(d.List(1007).texts, Texts{"D3DFMT_R5G6B5"});
        const DeviceCombination* combination = dialog->settings.fullscreenCombination;
        // A failed ASSERT returns from this lambda only; the test function around it carries on.
        ASSERT_NE(combination, nullptr);
        EXPECT_FALSE(combination->isWindowed);
        EXPECT_EQ(combination->adapterFormat, D3DFMT_R5G6B5);
        EXPECT_EQ(combination->backBufferFormat, D3DFMT_R5G6B5);
        // The present interval does not depend on the mode, so the changes of size, rate and
        // format must leave it as it was.
        EXPECT_EQ(dialog->settings.fullscreenPresentInterval, chosen.fullscreenPresentInterval);

        // Back to windowed: the desktop mode again, the windowed half untouched.
        d.Click(1016);
        EXPECT_EQ(d.List(1004).texts, Texts{"1280 by 1024"});
        EXPECT_FALSE(d.List(1004).enabled);
        EXPECT_TRUE(dialog->settings.isWindowed);
        EXPECT_EQ(dialog->settings.windowedCombination, chosen.windowedCombination);
    });
}

TEST_F(VirtualSetupTest, TheSecondAdapterOffersItsOwnDevicesAndModes) {
    RunDialog([&](DialogDriver& d) {
        d.Click(1018);
        d.Choose(1002, 1);
        EXPECT_EQ(dialog->settings.fullscreenAdapter, Adapter(1));
        const ListState devices = d.List(1000);
        // Both adapters offer devices with the same type names, so only the record addresses can
        // show that the list belongs to the second one.
        EXPECT_EQ(devices.data, (std::vector<LPARAM>{reinterpret_cast<LPARAM>(Device(1, 0)),
                                                     reinterpret_cast<LPARAM>(Device(1, 1))}));
        EXPECT_EQ(d.List(1003).texts, Texts{"D3DFMT_X8R8G8B8"});
        EXPECT_EQ(d.List(1004).texts, (Texts{"640 by 480", "800 by 600", "1024 by 768"}));
        // 1280 by 1024 does not exist here: the first size, and its one rate.
        EXPECT_EQ(d.List(1004).selected, 0);
        d.Choose(1004, "800 by 600");
        // The 60 Hz in the settings is not available for this size on Right, so its single rate is
        // selected and stored.
        EXPECT_EQ(d.List(1006).texts, Texts{"72 Hz"});
        EXPECT_EQ(dialog->settings.fullscreenDisplayMode.RefreshRate, 72u);
        EXPECT_EQ(dialog->settings.fullscreenCombination->adapterOrdinal, 1u);

        // Windowed on the second adapter still shows the desktop mode the window runs in.
        d.Click(1016);
        // The adapter was chosen while fullscreen was in force, yet it carries over to the
        // windowed half on the switch.
        EXPECT_EQ(dialog->settings.windowedAdapter, Adapter(1));
        // This is Left's desktop size; Right's own would be 1024 by 768.
        EXPECT_EQ(d.List(1004).texts, Texts{"1280 by 1024"});
        EXPECT_EQ(dialog->settings.windowedCombination->adapterOrdinal, 1u);
    });
}

TEST_F(VirtualSetupTest, TheReferenceDeviceBecomesTheDeviceOfTheHalfInForce) {
    const DisplaySettings chosen = settings;
    const int result = RunDialog([&](DialogDriver& d) {
        // Windowed use is in force here, so only the windowed half may take the new device.
        d.Choose(1000, "D3DDEVTYPE_REF");
        d.Click(IDOK);
    });
    EXPECT_EQ(result, IDOK);
    DisplaySettings out;
    dialog->GetSettings(&out);
    ExpectSameSettings(dialog->settings, out);
    EXPECT_EQ(out.windowedDevice, Device(0, 1));
    EXPECT_EQ(out.windowedDevice->deviceType, D3DDEVTYPE_REF);
    EXPECT_EQ(out.windowedCombination->deviceType, D3DDEVTYPE_REF);
    // The combination is now a different record, one for the reference device, but the back-buffer
    // format is carried across.
    EXPECT_EQ(out.windowedCombination->backBufferFormat, chosen.windowedCombination->backBufferFormat);
    EXPECT_EQ(out.fullscreenDevice, chosen.fullscreenDevice);
}

TEST_F(VirtualSetupTest, CancelAfterManyChangesLeavesTheCallersSettingsAlone) {
    const DisplaySettings chosen = settings;
    const int result = RunDialog([&](DialogDriver& d) {
        d.Click(1018);
        d.Choose(1002, 1);
        // The first size, 640 by 480. The adapter is changed before size and device because a new
        // adapter refills both of those lists.
        d.Choose(1004, 0);
        d.Choose(1000, 1);
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    // The dialog edits a copy, so the caller's object must still equal the snapshot although every
    // list above was changed.
    ExpectSameSettings(chosen, settings);
    EXPECT_EQ(dialog->settings.fullscreenAdapter, Adapter(1));  // the working copy did change
}

// The desktop reports no refresh rate.
TEST_F(DialogTest, ADesktopWithoutARateShowsDefaultRate) {
    // Uses the base fixture, so this test creates its own runtime after setting the display. The
    // desktop's rate of 0 also appears in its mode list, while the smaller size has a real rate.
    headless->SetDisplays(
        {Display("Only", 0, {1024, 768, 0, host::PixelFormat::X8R8G8B8},
                 {{800, 600, 60, host::PixelFormat::X8R8G8B8}, {1024, 768, 0, host::PixelFormat::X8R8G8B8}})});
    IDirect3D9* runtime = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(runtime, nullptr);
    EnumerateWith(runtime);
    RunDialog([&](DialogDriver& d) {
        EXPECT_EQ(d.List(1006).texts, Texts{"Default Rate"});
        EXPECT_EQ(d.List(1006).data, std::vector<LPARAM>{0});
        d.Click(1018);
        // The desktop's size is selected although 800 by 600 comes first; had the first size been
        // taken, the rate below would read 60 Hz.
        EXPECT_EQ(d.List(1004).SelectedText(), "1024 by 768");
        EXPECT_EQ(d.List(1006).texts, Texts{"Default Rate"});
    });
    // No TearDown releases this local runtime, so the dialog and the enumerator that was given it
    // are destroyed before the reference is dropped.
    dialog.reset();
    enumerator.reset();
    runtime->Release();
}

}  // namespace
}  // namespace dialog_test
