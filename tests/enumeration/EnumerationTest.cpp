// Enumeration against a scripted runtime: filtering and sorting of modes, device types,
// combinations and their option lists, and the requirements that shape them.
#include <gtest/gtest.h>

#include <algorithm>

#include "ScriptedRuntime.h"
#include "TreeHelpers.h"
#include "enumeration/DeviceEnumerator.h"
#include "foundation/CountingAllocator.h"

namespace {

// Fixture with one typical adapter. The enumerator is given the runtime's address, so a test may
// still change the adapters, the answers or the requirements after SetUp, as long as it does so
// before Enumerate. The record pointers handed out by Adapter and Device point into the
// enumerator's tree and must not outlive it.
class EnumerationTest : public ::testing::Test {
protected:
    void SetUp() override {
        runtime.adapters.push_back(ScriptedRuntime::TypicalAdapter());
        enumerator.SetRuntime(&runtime);
    }
    // Takes a position in the list, which differs from the adapter's ordinal once an adapter has
    // been dropped.
    AdapterRecord* Adapter(UINT position) { return AdapterAt(enumerator.adapterRecords, position); }
    DeviceRecord* Device(UINT adapter, UINT position) { return DeviceAt(Adapter(adapter)->deviceRecords, position); }

    // Declared before the enumerator, so it is destroyed after it and the enumerator's runtime
    // pointer stays valid for its whole life.
    ScriptedRuntime runtime;
    DeviceEnumerator enumerator;
};

TEST(DeviceEnumeratorDefaults, RequirementsAndEmptyTree) {
    // Counts from before construction until after destruction, so the zero at the end covers the
    // constructor as well as the Enumerate call that fails.
    CountingAllocator allocator;
    {
        DeviceEnumerator enumerator;
        EXPECT_EQ(enumerator.runtime, nullptr);
        EXPECT_EQ(enumerator.adapterRecords, nullptr);
        EXPECT_EQ(enumerator.displayFormatList, nullptr);
        EXPECT_EQ(enumerator.acceptDeviceCallback, nullptr);
        EXPECT_EQ(enumerator.minModeWidth, 640u);
        EXPECT_EQ(enumerator.minModeHeight, 480u);
        EXPECT_EQ(enumerator.minColorBits, 5u);
        EXPECT_EQ(enumerator.minAlphaBits, 0u);
        EXPECT_EQ(enumerator.minDepthBits, 15u);
        EXPECT_EQ(enumerator.minStencilBits, 0u);
        EXPECT_FALSE(enumerator.wantsDepthBuffer);
        EXPECT_FALSE(enumerator.allowMixedVP);
        EXPECT_FALSE(enumerator.windowedOnly);
        EXPECT_FALSE(enumerator.fullscreenOnly);
        EXPECT_EQ(enumerator.Enumerate(), E_FAIL);  // no runtime: nothing is created
        EXPECT_EQ(enumerator.adapterRecords, nullptr);
    }
    EXPECT_EQ(allocator.allocations, 0u);
}

TEST_F(EnumerationTest, BuildsTheTreeInCandidateOrder) {
    ASSERT_EQ(enumerator.Enumerate(), S_OK);
    ExpectTreeInvariants(enumerator);
    // The list holds four formats, although the combinations checked below use just two of them as
    // adapter format.
    EXPECT_EQ(Values(enumerator.displayFormatList),
              (std::vector<DWORD>{D3DFMT_X8R8G8B8, D3DFMT_X1R5G5B5, D3DFMT_R5G6B5, D3DFMT_A2R10G10B10}));
    ASSERT_EQ(enumerator.adapterRecords->Count(), 1u);
    EXPECT_STREQ(Adapter(0)->adapterIdentifier.Description, "Scripted Adapter");

    // SW has no caps here: it is skipped silently and REF follows HAL.
    ASSERT_EQ(Adapter(0)->deviceRecords->Count(), 2u);
    EXPECT_EQ(Device(0, 0)->deviceType, D3DDEVTYPE_HAL);
    EXPECT_EQ(Device(0, 1)->deviceType, D3DDEVTYPE_REF);
    // Device type 3 is D3DDEVTYPE_SW. The log entry proves that the type was asked for and then
    // left out, not passed over without a question.
    EXPECT_NE(std::find(runtime.log.begin(), runtime.log.end(), "GetDeviceCaps 0 3"), runtime.log.end());
    EXPECT_EQ(runtime.log.front(), "GetAdapterIdentifier 0 0");  // flags 0

    // Adapter format, then back-buffer format, then fullscreen before windowed; windowed
    // only on the desktop format (the scripted runtime's rule).
    struct Expected {
        D3DFORMAT adapterFormat, backBufferFormat;
        bool windowed;
    } expected[] = {{D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, false}, {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, true},
                    {D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, false}, {D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, true},
                    {D3DFMT_R5G6B5, D3DFMT_R5G6B5, false}};
    std::vector<DeviceCombination*> combinations = Combinations(Device(0, 0));
    // Two back-buffer formats on X8R8G8B8, each fullscreen and windowed, make four, and R5G6B5
    // fullscreen makes the fifth. The check is fatal because the loop uses the same index for the
    // expected table.
    ASSERT_EQ(combinations.size(), 5u);
    for (size_t i = 0; i < combinations.size(); i++) {
        EXPECT_EQ(combinations[i]->adapterFormat, expected[i].adapterFormat) << i;
        EXPECT_EQ(combinations[i]->backBufferFormat, expected[i].backBufferFormat) << i;
        EXPECT_EQ(combinations[i]->isWindowed, expected[i].windowed) << i;
        EXPECT_EQ(combinations[i]->depthStencilFormats->Count(), 0u);  // no depth buffer wanted
    }
}

TEST_F(EnumerationTest, DisplayModesAreFilteredAndSorted) {
    ASSERT_EQ(enumerator.Enumerate(), S_OK);
    const GrowArray* modes = Adapter(0)->displayModes;
    ASSERT_EQ(modes->Count(), 4u);  // 320x240 is below the minimum
    // The initialisers follow the structure's order: width, height, refresh rate, format. The sort
    // puts 800x600 between the other sizes despite its different format, and orders the two
    // 1024x768 modes by refresh rate.
    const D3DDISPLAYMODE expected[] = {{640, 480, 60, D3DFMT_X8R8G8B8},
                                       {800, 600, 60, D3DFMT_R5G6B5},
                                       {1024, 768, 60, D3DFMT_X8R8G8B8},
                                       {1024, 768, 75, D3DFMT_X8R8G8B8}};
    for (UINT i = 0; i < 4; i++) {
        const D3DDISPLAYMODE* mode = static_cast<const D3DDISPLAYMODE*>(modes->GetAt(i));
        EXPECT_EQ(CompareDisplayModes(*mode, expected[i]), 0) << i;
    }
}

TEST(CompareDisplayModes, OrdersByWidthHeightFormatRefresh) {
    // Neighbouring values differ in the field under test while a lower-ranking field often points
    // the other way, so a wrong order of comparison would show.
    const D3DDISPLAYMODE a60 = {640, 480, 60, D3DFMT_X8R8G8B8}, a75 = {640, 480, 75, D3DFMT_X8R8G8B8},
                         a565 = {640, 480, 60, D3DFMT_R5G6B5}, b = {800, 600, 60, D3DFMT_R5G6B5},
                         tall = {640, 4000, 0, D3DFMT_X8R8G8B8}, huge = {0x80000000u, 1, 0, D3DFMT_X8R8G8B8};
    EXPECT_LT(CompareDisplayModes(a60, a75), 0);
    EXPECT_LT(CompareDisplayModes(a75, a565), 0);  // format 22 before 23, whatever the refresh
    EXPECT_LT(CompareDisplayModes(a565, b), 0);
    // The height decides before the refresh rate: 480 against 4000 puts a75 first, although its 75
    // Hz is above the 0 of the other mode.
    EXPECT_LT(CompareDisplayModes(a75, tall), 0);
    // Read as a signed number, 0x80000000 would be negative and would sort before 800.
    EXPECT_LT(CompareDisplayModes(b, huge), 0);  // widths compare unsigned
    EXPECT_GT(CompareDisplayModes(b, a60), 0);
    EXPECT_EQ(CompareDisplayModes(a75, a75), 0);
}

TEST_F(EnumerationTest, AdaptersWithoutUsableModesLeaveOrdinalGaps) {
    ScriptedAdapter small = ScriptedRuntime::TypicalAdapter();
    // The first mode is below both minimums. The second meets the width of 640 but has 400 lines
    // where 480 are needed, so the adapter is left without a mode.
    small.modes = {{320, 240, 60, D3DFMT_X8R8G8B8}, {640, 400, 60, D3DFMT_X8R8G8B8}};
    ScriptedAdapter third = ScriptedRuntime::TypicalAdapter();
    third.description = "Third";
    runtime.adapters.push_back(small);
    runtime.adapters.push_back(third);
    ASSERT_EQ(enumerator.Enumerate(), S_OK);
    // Three adapters give two records: position 0 has ordinal 0 and position 1 has ordinal 2. The
    // ordinal is the number the runtime knows the adapter by, so it must not be replaced by the
    // list position.
    ASSERT_EQ(enumerator.adapterRecords->Count(), 2u);
    EXPECT_EQ(Adapter(0)->adapterOrdinal, 0u);
    EXPECT_EQ(Adapter(1)->adapterOrdinal, 2u);
    EXPECT_STREQ(Adapter(1)->adapterIdentifier.Description, "Third");
    EXPECT_EQ(Device(1, 0)->adapterOrdinal, 2u);
}

TEST_F(EnumerationTest, ColourBitMinimumDropsModesAndTheirFormats) {
    // R5G6B5 has 5 bits in its narrowest channels: enough for the default minimum of 5, too few
    // for 8. X8R8G8B8 meets 8 exactly.
    enumerator.minColorBits = 8;
    ASSERT_EQ(enumerator.Enumerate(), S_OK);
    EXPECT_EQ(Adapter(0)->displayModes->Count(), 3u);  // the R5G6B5 mode is gone
    for (DeviceCombination* c : Combinations(Device(0, 0))) EXPECT_EQ(c->adapterFormat, D3DFMT_X8R8G8B8);

    // A separate enumerator on the same runtime leaves the first tree untouched. An empty result
    // still counts as success.
    DeviceEnumerator strict;
    strict.SetRuntime(&runtime);
    strict.minColorBits = 11;  // no allowed format has that many: the adapter is dropped
    ASSERT_EQ(strict.Enumerate(), S_OK);
    EXPECT_EQ(strict.adapterRecords->Count(), 0u);
}

TEST_F(EnumerationTest, WindowedOnlyAndFullscreenOnly) {
    enumerator.windowedOnly = true;
    ASSERT_EQ(enumerator.Enumerate(), S_OK);
    for (DeviceCombination* c : Combinations(Device(0, 0))) EXPECT_TRUE(c->isWindowed);
    // The five combinations of the unrestricted run split into two windowed ones here and three
    // fullscreen ones below.
    EXPECT_EQ(Device(0, 0)->combinations->Count(), 2u);

    DeviceEnumerator fullscreen;
    fullscreen.SetRuntime(&runtime);
    fullscreen.fullscreenOnly = true;
    ASSERT_EQ(fullscreen.Enumerate(), S_OK);
    DeviceRecord* hal = DeviceAt(AdapterAt(fullscreen.adapterRecords, 0)->deviceRecords, 0);
    for (DeviceCombination* c : Combinations(hal)) EXPECT_FALSE(c->isWindowed);
    EXPECT_EQ(hal->combinations->Count(), 3u);
}

TEST_F(EnumerationTest, AlphaMinimumSkipsBackBufferFormats) {
    runtime.AcceptEveryDeviceType();
    // The formats expected below have 8, 2 and 1 alpha bits, so each meets a minimum of 1.
    // X8R8G8B8, a back-buffer format in the default run, has no alpha bits and drops out.
    enumerator.minAlphaBits = 1;
    ASSERT_EQ(enumerator.Enumerate(), S_OK);
    std::vector<DWORD> formats;
    // Restricted to one adapter format and to fullscreen, so that each back-buffer format is
    // listed once and the order can be compared.
    for (DeviceCombination* c : Combinations(Device(0, 0)))
        if (c->adapterFormat == D3DFMT_X8R8G8B8 && !c->isWindowed) formats.push_back(c->backBufferFormat);
    EXPECT_EQ(formats, (std::vector<DWORD>{D3DFMT_A8R8G8B8, D3DFMT_A2R10G10B10, D3DFMT_A1R5G5B5}));
}

// Vertex processing types offered for given caps, requirements and callback.
struct VertexProcessingCase {
    const char* name;
    DWORD devCaps;
    bool allowMixed;
    // When set, RejectPureHardware is installed as the callback; otherwise the callback stays null
    // and the caps and allowMixed alone decide.
    bool rejectPure;
    std::vector<DWORD> expected;
};

// Shared with the callback, a plain function whose parameters carry no context. The test must
// clear it before each case, or the calls of earlier cases would be counted too.
std::vector<DWORD> consultedTypes;
bool RejectPureHardware(const D3DCAPS9*, VertexProcessingType type, D3DFORMAT) {
    // Recorded before the answer is given, so a type that is refused counts as consulted as well.
    consultedTypes.push_back(type);
    return type != PURE_HARDWARE_VP;
}

TEST_F(EnumerationTest, VertexProcessingTypesFollowCapsRequirementsAndCallback) {
    const DWORD tnl = D3DDEVCAPS_HWTRANSFORMANDLIGHT, pure = D3DDEVCAPS_PUREDEVICE;
    // The expected lists run from pure hardware down to software. The pure-device bit without
    // hardware transform and lighting gives software alone, even with mixed processing allowed.
    const VertexProcessingCase cases[] = {
        {"pure hardware", tnl | pure, false, false, {PURE_HARDWARE_VP, HARDWARE_VP, SOFTWARE_VP}},
        {"mixed allowed", tnl | pure, true, false, {PURE_HARDWARE_VP, HARDWARE_VP, MIXED_VP, SOFTWARE_VP}},
        {"hardware, not pure", tnl, false, false, {HARDWARE_VP, SOFTWARE_VP}},
        {"pure without T&L", pure, true, false, {SOFTWARE_VP}},
        {"callback rejects pure", tnl | pure, false, true, {HARDWARE_VP, SOFTWARE_VP}},
    };
    for (const VertexProcessingCase& c : cases) {
        ScriptedRuntime local;
        local.adapters.push_back(ScriptedRuntime::TypicalAdapter());
        // Without REF the HAL device is the one that leads to callback calls, so their number can
        // be compared with the HAL combinations alone.
        local.adapters[0].caps.erase(D3DDEVTYPE_REF);
        // Replaces the whole word, so no capability bit of the typical adapter remains beside
        // those of the case.
        local.adapters[0].caps[D3DDEVTYPE_HAL].DevCaps = c.devCaps;
        DeviceEnumerator e;
        e.SetRuntime(&local);
        e.allowMixedVP = c.allowMixed;
        consultedTypes.clear();
        if (c.rejectPure) e.acceptDeviceCallback = RejectPureHardware;
        ASSERT_EQ(e.Enumerate(), S_OK) << c.name;
        DeviceRecord* hal = DeviceAt(AdapterAt(e.adapterRecords, 0)->deviceRecords, 0);
        for (DeviceCombination* combination : Combinations(hal))
            EXPECT_EQ(Values(combination->vertexProcessingTypes), c.expected) << c.name;
        if (c.rejectPure) {
            // Asked once per type per combination, in order; MIXED_VP never without allowMixedVP.
            EXPECT_EQ(consultedTypes.size(), 3u * hal->combinations->Count()) << c.name;
            EXPECT_EQ(std::count(consultedTypes.begin(), consultedTypes.end(), MIXED_VP), 0) << c.name;
        }
    }
}

bool RejectEverything(const D3DCAPS9*, VertexProcessingType, D3DFORMAT) { return false; }

TEST_F(EnumerationTest, DeviceWhoseEveryTypeIsRejectedDisappears) {
    // Rejection works its way upwards: without a vertex processing type a combination is dropped,
    // without combinations its device, and without devices the adapter. The call still returns
    // S_OK.
    enumerator.acceptDeviceCallback = RejectEverything;
    ASSERT_EQ(enumerator.Enumerate(), S_OK);
    EXPECT_EQ(enumerator.adapterRecords->Count(), 0u);
}

TEST_F(EnumerationTest, PresentIntervalsFollowCapsAndWindowedUse) {
    // D3DPRESENT_INTERVAL_DEFAULT is 0 and so has no capability bit of its own. It is expected in
    // every list here, even for REF, whose caps are set to 0 below.
    runtime.adapters[0].caps[D3DDEVTYPE_HAL].PresentationIntervals =
        D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_TWO |
        D3DPRESENT_INTERVAL_THREE | D3DPRESENT_INTERVAL_FOUR;
    runtime.adapters[0].caps[D3DDEVTYPE_REF].PresentationIntervals = 0;
    ASSERT_EQ(enumerator.Enumerate(), S_OK);
    DeviceRecord* hal = Device(0, 0);
    EXPECT_EQ(Values(FindCombination(hal, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, false)->presentIntervals),
              (std::vector<DWORD>{D3DPRESENT_INTERVAL_IMMEDIATE, D3DPRESENT_INTERVAL_DEFAULT, D3DPRESENT_INTERVAL_ONE,
                                  D3DPRESENT_INTERVAL_TWO, D3DPRESENT_INTERVAL_THREE, D3DPRESENT_INTERVAL_FOUR}));
    // The same device and formats as above, but windowed: intervals of two and more are left out
    // although the caps report them.
    EXPECT_EQ(Values(FindCombination(hal, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, true)->presentIntervals),
              (std::vector<DWORD>{D3DPRESENT_INTERVAL_IMMEDIATE, D3DPRESENT_INTERVAL_DEFAULT, D3DPRESENT_INTERVAL_ONE}));
    DeviceRecord* ref = Device(0, 1);
    for (DeviceCombination* c : Combinations(ref))
        EXPECT_EQ(Values(c->presentIntervals), (std::vector<DWORD>{D3DPRESENT_INTERVAL_DEFAULT}));
}

TEST_F(EnumerationTest, DepthStencilFormatsFollowBitsAndChecks) {
    enumerator.wantsDepthBuffer = true;
    // With the default minimum of 15 depth bits, D15S1 just qualifies on both counts. D16 has
    // depth enough but no stencil bits and is dropped.
    enumerator.minStencilBits = 1;
    // Answers yes just for depth-stencil surfaces, so a query with another usage or resource type
    // would leave the lists empty. D24X4S4 has bits enough, which means its absence below comes
    // from this check.
    runtime.checkDeviceFormat = [](UINT, D3DDEVTYPE, D3DFORMAT, DWORD usage, D3DRESOURCETYPE type, D3DFORMAT format) {
        return usage == D3DUSAGE_DEPTHSTENCIL && type == D3DRTYPE_SURFACE && format != D3DFMT_D24X4S4;
    };
    // Refuses D24S8 for one render target, so the two lists below differ by this answer alone.
    runtime.checkDepthStencilMatch = [](UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT renderTarget, D3DFORMAT depth) {
        return !(renderTarget == D3DFMT_R5G6B5 && depth == D3DFMT_D24S8);
    };
    ASSERT_EQ(enumerator.Enumerate(), S_OK);
    ExpectTreeInvariants(enumerator);
    DeviceRecord* hal = Device(0, 0);
    EXPECT_EQ(Values(FindCombination(hal, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, true)->depthStencilFormats),
              (std::vector<DWORD>{D3DFMT_D15S1, D3DFMT_D24S8}));
    EXPECT_EQ(Values(FindCombination(hal, D3DFMT_R5G6B5, D3DFMT_R5G6B5, false)->depthStencilFormats),
              (std::vector<DWORD>{D3DFMT_D15S1}));

    DeviceEnumerator none;
    none.SetRuntime(&runtime);
    none.wantsDepthBuffer = true;
    none.minDepthBits = 33;  // no candidate has that many: every combination, device and adapter goes
    ASSERT_EQ(none.Enumerate(), S_OK);
    EXPECT_EQ(none.adapterRecords->Count(), 0u);
}

TEST_F(EnumerationTest, MultisampleTypesQualitiesAndConflicts) {
    enumerator.wantsDepthBuffer = true;
    // Leaves two depth formats, one of which conflicts with a multisample type below while the
    // other does not.
    runtime.checkDeviceFormat = [](UINT, D3DDEVTYPE, D3DFORMAT, DWORD, D3DRESOURCETYPE, D3DFORMAT format) {
        return format == D3DFMT_D16 || format == D3DFMT_D24S8;
    };
    // A result of -1 means unsupported; other results are the number of quality levels, which the
    // test finds again in multisampleQualityCounts.
    runtime.checkMultisample = [](UINT, D3DDEVTYPE, D3DFORMAT surface, bool, D3DMULTISAMPLE_TYPE type) -> long {
        // Must come before the general answer for four samples. After it, D24S8 would get 2 like
        // the other formats and there would be no conflict to find.
        if (surface == D3DFMT_D24S8 && type == D3DMULTISAMPLE_4_SAMPLES) return -1;
        if (type == D3DMULTISAMPLE_NONE) return 1;
        if (type == D3DMULTISAMPLE_2_SAMPLES) return 4;
        if (type == D3DMULTISAMPLE_4_SAMPLES) return 2;
        return -1;
    };
    ASSERT_EQ(enumerator.Enumerate(), S_OK);
    DeviceCombination* c = FindCombination(Device(0, 0), D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, true);
    ASSERT_NE(c, nullptr);
    // The two lists run in parallel: index 1 holds two samples in the first and their 4 quality
    // levels in the second. Anything that adds to one has to add to the other.
    EXPECT_EQ(Values(c->multisampleTypes), (std::vector<DWORD>{0, 2, 4}));
    EXPECT_EQ(Values(c->multisampleQualityCounts), (std::vector<DWORD>{1, 4, 2}));
    // Two depth formats with three multisample types make six pairs, and the runtime refuses one
    // of them. The type stays in the list above because the back buffer supports it; the conflict
    // records the pair that cannot be combined.
    ASSERT_EQ(c->conflicts->Count(), 1u);
    const DepthMultisampleConflict* conflict = static_cast<const DepthMultisampleConflict*>(c->conflicts->GetAt(0));
    EXPECT_EQ(conflict->depthStencilFormat, D3DFMT_D24S8);
    EXPECT_EQ(conflict->multisampleType, D3DMULTISAMPLE_4_SAMPLES);

    runtime.checkMultisample = [](UINT, D3DDEVTYPE, D3DFORMAT, bool, D3DMULTISAMPLE_TYPE) { return -1L; };
    // This enumerator does not ask for a depth buffer, so the missing multisample types are what
    // empties the tree.
    DeviceEnumerator none;
    none.SetRuntime(&runtime);
    ASSERT_EQ(none.Enumerate(), S_OK);
    EXPECT_EQ(none.adapterRecords->Count(), 0u);  // no multisample type: nothing usable
}

// Unlike a call without a runtime, which leaves adapterRecords null, this run creates the list and
// leaves it empty.
TEST_F(EnumerationTest, NoAdaptersIsNotAnError) {
    runtime.adapters.clear();
    ASSERT_EQ(enumerator.Enumerate(), S_OK);
    EXPECT_EQ(enumerator.adapterRecords->Count(), 0u);
}

}  // namespace
