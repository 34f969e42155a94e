// The settings dialog over a scripted runtime where the tree has what the virtual adapters
// lack: multisample types with quality levels, a depth/multisample conflict, a device with
// only windowed combinations, no depth buffer, and an adapter name that fills its field.
#include <gtest/gtest.h>

#include <string.h>

#include "dialog/DialogFixture.h"
#include "enumeration/ScriptedRuntime.h"

namespace dialog_test {
namespace {

using Texts = std::vector<std::string>;

class ScriptedTreeTest : public DialogTest {
protected:
    // One adapter (1024x768 desktop) with HAL and REF. HAL: no multisampling, 2 samples
    // with three quality levels, 4 samples with one, except 4 samples with D24S8. REF: only
    // windowed combinations. Depth formats: D16 and D24S8.
    void SetUp() override {
        DialogTest::SetUp();
        runtime.adapters.push_back(ScriptedRuntime::TypicalAdapter());
        const ScriptedRuntime::DeviceTypeCheck realistic = runtime.checkDeviceType;
        runtime.checkDeviceType = [realistic](UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                              D3DFORMAT backBufferFormat, bool windowed) {
            if (type == D3DDEVTYPE_REF && !windowed) return false;
            return realistic(adapter, type, adapterFormat, backBufferFormat, windowed);
        };
        runtime.checkDeviceFormat = [](UINT, D3DDEVTYPE, D3DFORMAT, DWORD usage, D3DRESOURCETYPE, D3DFORMAT format) {
            return (usage & D3DUSAGE_DEPTHSTENCIL) == 0 || format == D3DFMT_D16 || format == D3DFMT_D24S8;
        };
        runtime.checkMultisample = [](UINT, D3DDEVTYPE type, D3DFORMAT surface, bool, D3DMULTISAMPLE_TYPE samples) {
            if (samples == D3DMULTISAMPLE_NONE) return 1L;
            if (type != D3DDEVTYPE_HAL) return -1L;
            if (samples == D3DMULTISAMPLE_2_SAMPLES) return 3L;
            if (samples == D3DMULTISAMPLE_4_SAMPLES) return surface == D3DFMT_D24S8 ? -1L : 1L;
            return -1L;
        };
    }

    ScriptedRuntime runtime;
};

TEST_F(ScriptedTreeTest, AConflictingMultisampleTypeIsOfferedOnlyWithAnotherDepthFormat) {
    EnumerateWith(&runtime);
    ASSERT_EQ(settings.windowedDepthStencilFormat, D3DFMT_D16);
    RunDialog([&](DialogDriver& d) {
        EXPECT_EQ(d.List(1008).texts, (Texts{"D3DFMT_D16", "D3DFMT_D24S8"}));
        EXPECT_EQ(d.List(1005).texts,
                  (Texts{"D3DMULTISAMPLE_NONE", "D3DMULTISAMPLE_2_SAMPLES", "D3DMULTISAMPLE_4_SAMPLES"}));
        EXPECT_EQ(d.List(1011).texts, Texts{"0"});

        d.Choose(1005, "D3DMULTISAMPLE_2_SAMPLES");
        EXPECT_EQ(d.List(1011).texts, (Texts{"0", "1", "2"}));
        EXPECT_EQ(d.List(1011).data, (std::vector<LPARAM>{0, 1, 2}));
        d.Choose(1011, "2");
        EXPECT_EQ(dialog->settings.windowedMultisampleType, D3DMULTISAMPLE_2_SAMPLES);
        EXPECT_EQ(dialog->settings.windowedMultisampleQuality, 2u);

        // Another depth format: 4 samples drop out; type and quality are restored.
        d.Choose(1008, "D3DFMT_D24S8");
        EXPECT_EQ(dialog->settings.windowedDepthStencilFormat, D3DFMT_D24S8);
        EXPECT_EQ(d.List(1005).texts, (Texts{"D3DMULTISAMPLE_NONE", "D3DMULTISAMPLE_2_SAMPLES"}));
        EXPECT_EQ(d.List(1005).SelectedText(), "D3DMULTISAMPLE_2_SAMPLES");
        EXPECT_EQ(d.List(1011).SelectedText(), "2");

        // Back to D16, choose 4 samples, then D24S8 again: the first type replaces it.
        d.Choose(1008, "D3DFMT_D16");
        d.Choose(1005, "D3DMULTISAMPLE_4_SAMPLES");
        EXPECT_EQ(d.List(1011).texts, Texts{"0"});
        EXPECT_EQ(dialog->settings.windowedMultisampleQuality, 0u);
        d.Choose(1008, "D3DFMT_D24S8");
        EXPECT_EQ(d.List(1005).SelectedText(), "D3DMULTISAMPLE_NONE");
        EXPECT_EQ(dialog->settings.windowedMultisampleType, D3DMULTISAMPLE_NONE);
    });
}

TEST_F(ScriptedTreeTest, ADeviceWithOnlyWindowedCombinationsCannotBeFullscreen) {
    EnumerateWith(&runtime);
    ASSERT_EQ(Device(0, 1)->deviceType, D3DDEVTYPE_REF);
    RunDialog([&](DialogDriver& d) {
        d.Choose(1000, "D3DDEVTYPE_REF");
        EXPECT_TRUE(d.Enabled(1016));
        EXPECT_FALSE(d.Enabled(1018));
        EXPECT_TRUE(d.Checked(1016));
        EXPECT_EQ(dialog->settings.windowedDevice, Device(0, 1));

        // Chosen while fullscreen on the hardware device: windowed use, the one possible.
        d.Choose(1000, "D3DDEVTYPE_HAL");
        EXPECT_TRUE(d.Enabled(1018));
        d.Click(1018);
        ASSERT_FALSE(dialog->settings.isWindowed);
        d.Choose(1000, "D3DDEVTYPE_REF");
        EXPECT_TRUE(d.Checked(1016));
        EXPECT_FALSE(d.Checked(1018));
        EXPECT_TRUE(dialog->settings.isWindowed);
        EXPECT_EQ(dialog->settings.windowedDevice, Device(0, 1));
        EXPECT_EQ(dialog->settings.windowedCombination->deviceType, D3DDEVTYPE_REF);
        EXPECT_EQ(dialog->settings.fullscreenDevice, Device(0, 0));  // still one that can run it
        EXPECT_FALSE(d.List(1003).enabled);
        EXPECT_EQ(d.List(1007).texts, (Texts{"D3DFMT_A8R8G8B8", "D3DFMT_X8R8G8B8"}));
    });
}

TEST_F(ScriptedTreeTest, WithoutADepthBufferTheDepthListIsUnusedAndNeverWritten) {
    EnumerateWith(&runtime, false);
    settings.windowedDepthStencilFormat = D3DFMT_D32;
    settings.fullscreenDepthStencilFormat = D3DFMT_D32;
    RunDialog([&](DialogDriver& d) {
        for (int pass = 0; pass < 2; pass++) {
            const ListState depth = d.List(1008);
            EXPECT_EQ(depth.texts, Texts{"(not used)"});
            EXPECT_EQ(depth.data, std::vector<LPARAM>{0});
            EXPECT_EQ(depth.selected, 0);
            EXPECT_FALSE(depth.enabled);
            // The multisample types are still offered, with format 0 conflicting with none.
            EXPECT_EQ(d.List(1005).texts.size(), 3u);
            d.Click(1018);
        }
    });
    EXPECT_EQ(dialog->settings.windowedDepthStencilFormat, D3DFMT_D32);
    EXPECT_EQ(dialog->settings.fullscreenDepthStencilFormat, D3DFMT_D32);
}

TEST_F(ScriptedTreeTest, AnAdapterNameFillingItsFieldIsCutToItsFirst511Characters) {
    EnumerateWith(&runtime);
    memset(Adapter(0)->adapterIdentifier.Description, 'n', sizeof(Adapter(0)->adapterIdentifier.Description));
    RunDialog([&](DialogDriver& d) {
        const ListState adapters = d.List(1002);
        ASSERT_EQ(adapters.texts.size(), 1u);
        EXPECT_EQ(adapters.texts[0], std::string(511, 'n'));
        EXPECT_EQ(adapters.selected, 0);
    });
}

}  // namespace
}  // namespace dialog_test
