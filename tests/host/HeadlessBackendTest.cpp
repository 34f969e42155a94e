// The headless host: virtual displays from FILTERDEMO_DISPLAYS, scripted events, in-memory
// surfaces, and the PNG writer.
#include <gtest/gtest.h>

#include <cstdlib>

#include "headless/HeadlessBackend.h"
#include "support/PngFile.h"
#include "support/ProcessTempDir.h"
#include "host/Snapshot.h"

namespace {

// The variable is removed before the backend is constructed, so a value inherited from the shell
// cannot replace the built-in display. The mode list runs upward from 640 wide and ends at the
// desktop's own height.
TEST(HeadlessBackendTest, DefaultIsOne1280By1024DisplayAt60HzWithLowerModes) {
    unsetenv("FILTERDEMO_DISPLAYS");
    host::HeadlessBackend h;
    ASSERT_EQ(h.DisplayCount(), 1);
    host::DisplayInfo d = h.Display(0);
    EXPECT_EQ(d.desktop.width, 1280u);
    EXPECT_EQ(d.desktop.height, 1024u);
    EXPECT_EQ(d.desktop.refreshRate, 60u);
    EXPECT_EQ(d.desktop.format, host::PixelFormat::X8R8G8B8);
    ASSERT_EQ(d.modes.size(), 5u);
    EXPECT_EQ(d.modes[0].width, 640u);
    EXPECT_EQ(d.modes.back().height, 1024u);
}

TEST(HeadlessBackendTest, DisplaysComeFromTheEnvironment) {
    // Displays are separated by semicolons, each as width x height, then @ and the refresh rate,
    // then an optional colon and bit depth; 16 gives R5G6B5.
    setenv("FILTERDEMO_DISPLAYS", "1024x768@75;800x600@60:16", 1);
    host::HeadlessBackend h;
    // Clearing the variable here keeps it from later tests. The checks below still expect two
    // displays, so the constructor has to have read the list already.
    unsetenv("FILTERDEMO_DISPLAYS");
    ASSERT_EQ(h.DisplayCount(), 2);
    EXPECT_EQ(h.Display(0).desktop.refreshRate, 75u);
    EXPECT_EQ(h.Display(0).modes.size(), 3u);  // 640x480, 800x600, 1024x768
    // Displays lie side by side: the second begins at x 1024, the width of the first.
    EXPECT_EQ(h.Display(1).bounds.x, 1024);
    EXPECT_EQ(h.Display(1).desktop.format, host::PixelFormat::R5G6B5);
    // An index past the last display yields an empty description with no modes.
    EXPECT_EQ(h.Display(5).modes.size(), 0u);
}

TEST(HeadlessBackendTest, MalformedDisplayListsAreRejected) {
    // Two entries probe 32-bit wrap-around: 4294967616 is 2^32 + 320 and 4294967356 is 2^32 + 60,
    // so truncation would turn them into a width of 320 and a rate of 60.
    for (const char* bad : {"", "1280", "1280x", "axb", "1280x1024@", "1280x1024@60:24", "100x100", "1280x1024;;",
                            "1280x1024foo", "4294967616x1024", "1280x1024@4294967356", "16385x1024"}) {
        std::vector<host::DisplayInfo> displays;
        std::string error;
        EXPECT_FALSE(host::ParseDisplays(bad, displays, error)) << bad;
        EXPECT_TRUE(displays.empty());
    }
    ::testing::internal::CaptureStderr();
    setenv("FILTERDEMO_DISPLAYS", "huge", 1);
    // A malformed variable does not stop construction: the backend names it on stderr and still
    // offers one display. The capture has to start before this line to see the message.
    host::HeadlessBackend h;
    unsetenv("FILTERDEMO_DISPLAYS");
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("FILTERDEMO_DISPLAYS"), std::string::npos);
    EXPECT_EQ(h.DisplayCount(), 1);
}

TEST(HeadlessBackendTest, EventsComeBackInOrderAndPresentKeepsTheLastPixels) {
    host::HeadlessBackend h;
    host::SurfaceDesc desc;
    desc.clientRect = {0, 0, 2, 2};
    host::SurfaceId id = h.CreateSurface(desc);
    for (int i = 0; i < 3; ++i) {
        host::Event e;
        e.type = host::EventType::KeyDown;
        e.virtualKey = static_cast<uint32_t>(i);
        h.QueueEvent(e);
    }
    host::Event e;
    for (uint32_t i = 0; i < 3; ++i) {
        // All three events are queued beforehand, so the -1 timeout has nothing to wait for.
        ASSERT_TRUE(h.WaitEvent(e, -1));
        EXPECT_EQ(e.virtualKey, i);
    }
    EXPECT_TRUE(h.InputExhausted());
    EXPECT_FALSE(h.WaitEvent(e, 0));
    const uint32_t px[6] = {1, 2, 99, 3, 4, 99};  // pitch of three pixels
    // The pitch is in bytes: 12 is three 4-byte pixels, so the second row starts at px[3] and both
    // 99s are dropped from the stored surface.
    h.Present(id, 2, 2, 12, px);
    EXPECT_EQ(h.Surface(id)->pixels, (std::vector<uint32_t>{1, 2, 3, 4}));
}

TEST(HeadlessBackendTest, WritePngRefusesBadInputAndUnwritablePaths) {
    std::string error;
    const uint32_t px[1] = {0};
    EXPECT_FALSE(host::WritePng("/nonexistent-dir/x.png", 1, 1, 4, px, error));
    EXPECT_NE(error.find("cannot open"), std::string::npos);
    EXPECT_FALSE(host::WritePng(ProcessTempDir() + "x.png", 0, 1, 4, px, error));
    // The same path and pixels succeed once the width is 1, which shows that the zero width caused
    // the refusal above.
    EXPECT_TRUE(host::WritePng(ProcessTempDir() + "x.png", 1, 1, 4, px, error)) << error;
}

TEST(HeadlessBackendTest, WritePngKeepsEveryPixelsColourAndSkipsThePitchPadding) {
    // Two rows of three pixels, four pixels apart; the fourth of each row must not appear.
    const uint32_t px[8] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00DEAD00,
                            0xFF123456, 0x00FFFFFF, 0x00000000, 0x00DEAD00};
    const std::string path = ProcessTempDir() + "pixels.png";
    std::string error;
    // A pitch of 16 bytes puts the second row at px[4], although only three pixels of each row are
    // written.
    ASSERT_TRUE(host::WritePng(path, 3, 2, 16, px, error)) << error;
    // Reading the file back checks channel order too: 0x00FF0000 must return as 0xFFFF0000, and
    // 123456 has three different channels, so a red and blue swap would show.
    const PngPixels png = ReadPng(path);
    ASSERT_EQ(png.width, 3);
    ASSERT_EQ(png.height, 2);
    // An RGB file: every pixel reads back opaque, whatever the top byte was.
    EXPECT_EQ(png.pixels,
              (std::vector<uint32_t>{0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF123456, 0xFFFFFFFF, 0xFF000000}));
}

}  // namespace
