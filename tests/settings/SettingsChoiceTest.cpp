// The initial choice of windowed and fullscreen settings over enumerated scripted machines:
// HAL and format preferences, the fullscreen display mode, and the start-up rules.
#include <gtest/gtest.h>

#include <memory>

#include "enumeration/ScriptedRuntime.h"
#include "enumeration/TreeHelpers.h"
#include "settings/SettingsChoice.h"

namespace {

// Checks which adapter, device, format and display mode are chosen for the windowed and fullscreen
// halves. A test describes a machine in a ScriptedRuntime, with its adapters, capabilities and
// answers to format queries, and a DeviceEnumerator turns that into records. The pickers then
// choose from those records and ask the same runtime for the desktop mode. The description has to
// be complete before Enumerate runs, because later changes are not seen in records already built.
// PickStartupHalves fills both halves and decides which one is in force.
const HRESULT NO_COMPATIBLE_DEVICES = static_cast<HRESULT>(0x82000003);

class SettingsChoiceTest : public ::testing::Test {
protected:
    // Enumerates the scripted machine as it stands.
    void Enumerate() {
        // Each call starts with a new enumerator, so a test can change the machine and enumerate
        // again without old records mixing in. The runtime, the depth buffer wish and the callback
        // must be set before Enumerate uses them.
        enumerator = std::make_unique<DeviceEnumerator>();
        enumerator->SetRuntime(&runtime);
        enumerator->wantsDepthBuffer = wantsDepthBuffer;
        enumerator->acceptDeviceCallback = accept;
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_EQ(enumerator->Enumerate(), S_OK);
    }
    // The reference points into the adapter list, and adding another adapter may invalidate it, so
    // finish changing one adapter before adding the next.
    ScriptedAdapter& AddAdapter(ScriptedAdapter adapter = ScriptedRuntime::TypicalAdapter()) {
        runtime.adapters.push_back(adapter);
        return runtime.adapters.back();
    }

    ScriptedRuntime runtime;
    bool wantsDepthBuffer = false;
    // Null means that no device is turned down by a callback.
    AcceptDeviceCallback accept = nullptr;
    std::unique_ptr<DeviceEnumerator> enumerator;
    DisplaySettings settings;
};

TEST_F(SettingsChoiceTest, WindowedPrefersHalWithMatchingFormatsAndStopsAtTheFirst) {
    ScriptedAdapter& refOnly = AddAdapter();
    refOnly.caps.erase(D3DDEVTYPE_HAL);
    // Adapter 0 gets a desktop mode of its own, so the last check can tell whose mode was taken.
    // Having no HAL, it also must not win by being first.
    refOnly.desktop = {1280, 1024, 75, D3DFMT_X8R8G8B8};
    AddAdapter().description = "first HAL";
    AddAdapter().description = "second HAL";
    Enumerate();

    // Drops the calls logged during enumeration, so the comparison covers the picker alone.
    runtime.log.clear();
    ASSERT_TRUE(PickWindowedHalf(settings, *enumerator, &runtime, false, false));
    EXPECT_EQ(runtime.log, (std::vector<std::string>{"GetAdapterDisplayMode 0"}));  // once, adapter 0 only
    EXPECT_TRUE(settings.isWindowed);
    EXPECT_STREQ(settings.windowedAdapter->adapterIdentifier.Description, "first HAL");
    EXPECT_EQ(settings.windowedDevice->deviceType, D3DDEVTYPE_HAL);
    EXPECT_EQ(settings.windowedCombination->backBufferFormat, D3DFMT_X8R8G8B8);
    EXPECT_TRUE(settings.windowedCombination->isWindowed);
    // Always adapter 0's desktop mode, even for a combination of another adapter.
    EXPECT_EQ(CompareDisplayModes(settings.windowedDisplayMode, runtime.adapters[0].desktop), 0);
}

TEST_F(SettingsChoiceTest, WindowedTakesAMismatchingHalFormatOnlyWithoutABetterOne) {
    AddAdapter();
    // Allows a single pairing, an X8R8G8B8 desktop with an A8R8G8B8 back buffer, so no combination
    // has equal formats and the HAL has to be taken with unequal ones.
    runtime.checkDeviceType = [](UINT, D3DDEVTYPE, D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat, bool) {
        return adapterFormat == D3DFMT_X8R8G8B8 && backBufferFormat == D3DFMT_A8R8G8B8;
    };
    Enumerate();
    ASSERT_TRUE(PickWindowedHalf(settings, *enumerator, &runtime, false, false));
    EXPECT_EQ(settings.windowedDevice->deviceType, D3DDEVTYPE_HAL);
    EXPECT_EQ(settings.windowedCombination->backBufferFormat, D3DFMT_A8R8G8B8);

    // With the matching format available after it, the matching one wins.
    ScriptedRuntime typical;
    // This second machine keeps the default answers, so both back buffer formats are on offer and
    // the search must go on past the unequal one.
    typical.adapters.push_back(ScriptedRuntime::TypicalAdapter());
    DeviceEnumerator e;
    e.SetRuntime(&typical);
    ASSERT_EQ(e.Enumerate(), S_OK);
    DisplaySettings other;
    ASSERT_TRUE(PickWindowedHalf(other, e, &typical, false, false));
    EXPECT_EQ(other.windowedCombination->backBufferFormat, D3DFMT_X8R8G8B8);
}

TEST_F(SettingsChoiceTest, WindowedHalfTakesTheFirstEntriesOfItsCombination) {
    AddAdapter();
    wantsDepthBuffer = true;
    // With D16 refused, D15S1 becomes the first depth format in the list and so the one chosen.
    runtime.checkDeviceFormat = [](UINT, D3DDEVTYPE, D3DFORMAT, DWORD, D3DRESOURCETYPE, D3DFORMAT format) {
        return format != D3DFMT_D16;
    };
    runtime.checkMultisample = [](UINT, D3DDEVTYPE, D3DFORMAT, bool, D3DMULTISAMPLE_TYPE type) -> long {
        // Two multisample types are supported with 3 quality levels each, and -1 marks the others
        // as unsupported. The picker still takes the first type, none, at quality 0 and not the
        // best one.
        return type == D3DMULTISAMPLE_NONE || type == D3DMULTISAMPLE_4_SAMPLES ? 3 : -1;
    };
    Enumerate();
    ASSERT_TRUE(PickWindowedHalf(settings, *enumerator, &runtime, false, false));
    EXPECT_EQ(settings.windowedDepthStencilFormat, D3DFMT_D15S1);
    EXPECT_EQ(settings.windowedMultisampleType, D3DMULTISAMPLE_NONE);
    EXPECT_EQ(settings.windowedMultisampleQuality, 0u);
    EXPECT_EQ(settings.windowedVertexProcessingType, PURE_HARDWARE_VP);
    EXPECT_EQ(settings.windowedPresentInterval, static_cast<DWORD>(D3DPRESENT_INTERVAL_IMMEDIATE));
}

TEST_F(SettingsChoiceTest, PickersThatFindNothingLeaveTheSettingsUntouched) {
    ScriptedAdapter& adapter = AddAdapter();
    adapter.desktop.Format = D3DFMT_R5G6B5;  // on the primary desktop ...
    runtime.checkDeviceType = [](UINT, D3DDEVTYPE, D3DFORMAT adapterFormat, D3DFORMAT, bool) {
        return adapterFormat == D3DFMT_X8R8G8B8;  // ... while only X8R8G8B8 works
    };
    Enumerate();
    // isWindowed is false beforehand, so a picker that set it before finding a combination would
    // be caught.
    EXPECT_FALSE(PickWindowedHalf(settings, *enumerator, &runtime, false, false));
    EXPECT_EQ(settings.windowedCombination, nullptr);
    EXPECT_FALSE(settings.isWindowed);

    // Without a reference device, a search that requires one must fail even though a HAL is
    // present. The machine is enumerated again so that the records lose the device too.
    runtime.adapters[0].caps.erase(D3DDEVTYPE_REF);
    Enumerate();
    // Set to true first, because a fullscreen pick that succeeds clears the flag and a failed one
    // must not.
    settings.isWindowed = true;
    EXPECT_FALSE(PickFullscreenHalf(settings, *enumerator, &runtime, false, true));  // no reference device
    EXPECT_EQ(settings.fullscreenCombination, nullptr);
    EXPECT_TRUE(settings.isWindowed);
}

// Fullscreen display mode choice from an adapter's sorted mode list.
struct ModeCase {
    const char* name;
    D3DDISPLAYMODE desktop;
    std::vector<D3DDISPLAYMODE> modes;
    D3DDISPLAYMODE expected;
};

TEST_F(SettingsChoiceTest, FullscreenModeIsTheDesktopModeOrTheBestOfItsWidth) {
    const D3DFORMAT X8 = D3DFMT_X8R8G8B8;
    // In the first case the 60 Hz desktop mode wins although 75 Hz is listed after it. In the
    // second, 1024x768 at 70 Hz is missing, so the last mode 1024 wide is taken, 1024x1024 at 85
    // Hz, even though its height differs. In the third, no mode is 1152 wide; the R5G6B5 mode is
    // skipped for its format, and 800x600 is the first that fits.
    const ModeCase cases[] = {
        {"desktop mode listed",
         {1024, 768, 60, X8},
         {{800, 600, 60, X8}, {1024, 768, 60, X8}, {1024, 768, 75, X8}, {1280, 1024, 60, X8}},
         {1024, 768, 60, X8}},
        {"desktop refresh missing: the last mode of the desktop's width",
         {1024, 768, 70, X8},
         {{1024, 768, 60, X8}, {1024, 768, 75, X8}, {1024, 1024, 60, X8}, {1024, 1024, 85, X8}, {1280, 960, 60, X8}},
         {1024, 1024, 85, X8}},
        {"no mode of the desktop's width: the first mode of the format",
         {1152, 864, 60, X8},
         {{640, 480, 60, D3DFMT_R5G6B5}, {800, 600, 75, X8}, {1024, 768, 60, X8}},
         {800, 600, 75, X8}},
    };
    for (const ModeCase& c : cases) {
        // Each case has its own machine, enumerator and settings, so no choice from an earlier
        // case can carry over.
        ScriptedRuntime machine;
        ScriptedAdapter adapter = ScriptedRuntime::TypicalAdapter();
        adapter.desktop = c.desktop;
        adapter.modes = c.modes;
        machine.adapters.push_back(adapter);
        DeviceEnumerator e;
        e.SetRuntime(&machine);
        ASSERT_EQ(e.Enumerate(), S_OK) << c.name;
        DisplaySettings s;
        ASSERT_TRUE(PickFullscreenHalf(s, e, &machine, false, false)) << c.name;
        EXPECT_EQ(CompareDisplayModes(s.fullscreenDisplayMode, c.expected), 0)
            << c.name << ": got " << s.fullscreenDisplayMode.Width << "x" << s.fullscreenDisplayMode.Height << "@"
            << s.fullscreenDisplayMode.RefreshRate;
        EXPECT_EQ(s.fullscreenCombination->adapterFormat, X8) << c.name;
        EXPECT_FALSE(s.isWindowed);
    }
}

TEST_F(SettingsChoiceTest, FullscreenPrefersTheDesktopFormatOnHal) {
    // Desktop in R5G6B5: the X8R8G8B8 combinations come first but the desktop's format wins.
    ScriptedAdapter& adapter = AddAdapter();
    // The mode is given in full because the expected display mode below is this exact desktop
    // mode.
    adapter.desktop = {800, 600, 60, D3DFMT_R5G6B5};
    Enumerate();
    ASSERT_TRUE(PickFullscreenHalf(settings, *enumerator, &runtime, false, false));
    EXPECT_EQ(settings.fullscreenCombination->adapterFormat, D3DFMT_R5G6B5);
    EXPECT_EQ(settings.fullscreenCombination->backBufferFormat, D3DFMT_R5G6B5);
    EXPECT_EQ(CompareDisplayModes(settings.fullscreenDisplayMode, adapter.desktop), 0);
    EXPECT_EQ(settings.fullscreenPresentInterval, static_cast<DWORD>(D3DPRESENT_INTERVAL_DEFAULT));
    EXPECT_EQ(settings.fullscreenMultisampleQuality, 0u);
}

TEST_F(SettingsChoiceTest, FullscreenTakesTheDesktopFormatEvenWithAMismatchingBackBuffer) {
    ScriptedAdapter& adapter = AddAdapter();
    adapter.modes.push_back({800, 600, 60, D3DFMT_X1R5G5B5});
    adapter.desktop = {800, 600, 60, D3DFMT_X1R5G5B5};
    runtime.checkDeviceType = [](UINT, D3DDEVTYPE, D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat, bool) {
        // Removes X1R5G5B5 as a back buffer, so no combination can match the desktop in both
        // formats. A combination with equal formats in another adapter format must still lose to
        // the one that keeps the desktop's format.
        return ScriptedRuntime::CompatibleBackBuffer(adapterFormat, backBufferFormat) &&
               backBufferFormat != D3DFMT_X1R5G5B5;
    };
    Enumerate();
    ASSERT_TRUE(PickFullscreenHalf(settings, *enumerator, &runtime, false, false));
    EXPECT_EQ(settings.fullscreenCombination->adapterFormat, D3DFMT_X1R5G5B5);
    EXPECT_EQ(settings.fullscreenCombination->backBufferFormat, D3DFMT_A1R5G5B5);
}

TEST_F(SettingsChoiceTest, FullscreenPrefersHalOverAnEarlierReference) {
    // The reference-only adapter comes first, so the picker must not settle for it before it has
    // looked at the adapter with a HAL.
    ScriptedAdapter& refOnly = AddAdapter();
    refOnly.caps.erase(D3DDEVTYPE_HAL);
    AddAdapter().description = "HAL";
    Enumerate();
    runtime.log.clear();
    ASSERT_TRUE(PickFullscreenHalf(settings, *enumerator, &runtime, false, false));
    // Each adapter's own desktop mode, by its ordinal.
    EXPECT_EQ(runtime.log, (std::vector<std::string>{"GetAdapterDisplayMode 0", "GetAdapterDisplayMode 1"}));
    EXPECT_EQ(settings.fullscreenDevice->deviceType, D3DDEVTYPE_HAL);
    EXPECT_STREQ(settings.fullscreenAdapter->adapterIdentifier.Description, "HAL");

    DisplaySettings reference;
    // With the last argument true only reference devices count, and the search ends at adapter 0,
    // the first to have one.
    ASSERT_TRUE(PickFullscreenHalf(reference, *enumerator, &runtime, false, true));
    EXPECT_EQ(reference.fullscreenDevice->deviceType, D3DDEVTYPE_REF);
    EXPECT_EQ(reference.fullscreenAdapter->adapterOrdinal, 0u);
}

TEST_F(SettingsChoiceTest, StartupPrefersWindowedUnlessAskedOrForced) {
    AddAdapter();
    Enumerate();
    // Both halves are filled in, although only the windowed one is put in force.
    ASSERT_EQ(PickStartupHalves(settings, *enumerator, &runtime, false), S_OK);
    EXPECT_TRUE(settings.isWindowed);
    ASSERT_NE(settings.fullscreenCombination, nullptr);
    EXPECT_EQ(settings.windowedMultisampleQuality, 0u);
    EXPECT_EQ(settings.fullscreenMultisampleQuality, 0u);
    EXPECT_EQ(settings.fullscreenPresentInterval, static_cast<DWORD>(D3DPRESENT_INTERVAL_DEFAULT));

    DisplaySettings preferred;
    ASSERT_EQ(PickStartupHalves(preferred, *enumerator, &runtime, true), S_OK);
    EXPECT_FALSE(preferred.isWindowed);
    EXPECT_NE(preferred.windowedCombination, nullptr);  // the other half is still chosen
}

TEST_F(SettingsChoiceTest, StartupFallsBackToTheHalfThatExists) {
    AddAdapter();
    // Refuses every windowed pairing and answers as usual for fullscreen, so the machine has
    // fullscreen combinations only.
    runtime.checkDeviceType = [](UINT, D3DDEVTYPE, D3DFORMAT a, D3DFORMAT b, bool windowed) {
        return !windowed && ScriptedRuntime::CompatibleBackBuffer(a, b);
    };
    Enumerate();
    ASSERT_EQ(PickStartupHalves(settings, *enumerator, &runtime, false), S_OK);
    EXPECT_FALSE(settings.isWindowed);
    EXPECT_EQ(settings.windowedCombination, nullptr);

    // preferFullscreen without any fullscreen half starts windowed.
    ScriptedRuntime windowedOnly;
    windowedOnly.adapters.push_back(ScriptedRuntime::TypicalAdapter());
    DeviceEnumerator e;
    e.SetRuntime(&windowedOnly);
    // Must be set before Enumerate, which then builds no fullscreen combinations for the picker to
    // find.
    e.windowedOnly = true;
    ASSERT_EQ(e.Enumerate(), S_OK);
    DisplaySettings s;
    ASSERT_EQ(PickStartupHalves(s, e, &windowedOnly, true), S_OK);
    EXPECT_TRUE(s.isWindowed);
    EXPECT_EQ(s.fullscreenCombination, nullptr);
}

TEST_F(SettingsChoiceTest, StartupWithNothingUsableReportsNoCompatibleDevices) {
    Enumerate();  // no adapters at all
    // Enumerating an empty machine succeeds, as the helper asserts, so it is the picker that has
    // to report the error.
    EXPECT_EQ(PickStartupHalves(settings, *enumerator, &runtime, false), NO_COMPATIBLE_DEVICES);
    EXPECT_EQ(settings.windowedAdapter, nullptr);
    EXPECT_EQ(settings.fullscreenAdapter, nullptr);
}

// The version macro puts the major number above the minor one, so a plain comparison orders
// versions correctly: 1.4 is below 2.0.
bool NeedsPixelShader2(const D3DCAPS9* caps, VertexProcessingType, D3DFORMAT) {
    return caps->PixelShaderVersion >= D3DPS_VERSION(2, 0);
}

TEST_F(SettingsChoiceTest, HalWithoutPixelShader2StartsWindowedOnTheReferenceDevice) {
    ScriptedAdapter& adapter = AddAdapter();
    // Only the HAL is lowered to 1.4. The callback then turns down every way of using it, while
    // the reference device still passes.
    adapter.caps[D3DDEVTYPE_HAL].PixelShaderVersion = D3DPS_VERSION(1, 4);
    accept = NeedsPixelShader2;
    Enumerate();
    ASSERT_EQ(AdapterAt(enumerator->adapterRecords, 0)->deviceRecords->Count(), 1u);  // the HAL is gone
    ASSERT_EQ(PickStartupHalves(settings, *enumerator, &runtime, false), S_OK);
    EXPECT_TRUE(settings.isWindowed);
    EXPECT_EQ(settings.CurrentDeviceType(), D3DDEVTYPE_REF);
    // Format matching only ranks HAL combinations: the first reference one is kept.
    EXPECT_EQ(settings.CurrentBackBufferFormat(), D3DFMT_A8R8G8B8);
    EXPECT_EQ(settings.windowedVertexProcessingType, SOFTWARE_VP);  // the reference caps have no T&L
}

TEST_F(SettingsChoiceTest, RequireReferencePicksReferenceEvenWithHal) {
    AddAdapter();
    Enumerate();
    // The last argument restricts the choice to reference devices, which overrides the usual
    // preference for the HAL on this machine.
    ASSERT_TRUE(PickWindowedHalf(settings, *enumerator, &runtime, false, true));
    EXPECT_EQ(settings.windowedDevice->deviceType, D3DDEVTYPE_REF);
    DisplaySettings hal;
    // The argument before it does the same for the HAL.
    ASSERT_TRUE(PickWindowedHalf(hal, *enumerator, &runtime, true, false));
    EXPECT_EQ(hal.windowedDevice->deviceType, D3DDEVTYPE_HAL);
}

// The values are Direct3D creation flags: 0x20 software, 0x40 hardware and 0x80 mixed vertex
// processing. The pure type adds the pure device flag 0x10 to hardware, which makes 0x50.
TEST(BehaviorFlags, FollowTheVertexProcessingType) {
    EXPECT_EQ(BehaviorFlagsFor(SOFTWARE_VP), 0x20u);
    EXPECT_EQ(BehaviorFlagsFor(MIXED_VP), 0x80u);
    EXPECT_EQ(BehaviorFlagsFor(HARDWARE_VP), 0x40u);
    EXPECT_EQ(BehaviorFlagsFor(PURE_HARDWARE_VP), 0x50u);
    // A value outside the four types gives no flags at all, not one of the valid choices.
    EXPECT_EQ(BehaviorFlagsFor(static_cast<VertexProcessingType>(4)), 0u);
}

}  // namespace
