// The device cursor: a monochrome cursor's AND and XOR masks become alpha and colour, the
// mark is merged into its corner, the hot spot is kept, and bad handles fail cleanly.
#include <gtest/gtest.h>

#include <vector>

#include "text/DeviceCursor.h"
#include "text/TextTestDevice.h"

namespace {

// The headless host, keeping the last cursor image it was given.
class CursorHost : public host::HeadlessBackend {
public:
    void SetCursorImage(int width, int height, const uint32_t* bgra, int hotX, int hotY) override {
        image.assign(bgra, bgra + static_cast<size_t>(width) * height);
        imageWidth = width;
        hot = {hotX, hotY};
        host::HeadlessBackend::SetCursorImage(width, height, bgra, hotX, hotY);
    }
    std::vector<uint32_t> image;
    int imageWidth = 0;
    POINT hot = {-1, -1};
};

class DeviceCursorTest : public TextTestDevice {
protected:
    void SetUp() override {
        TextTestDevice::SetUp();
        auto backend = std::make_unique<CursorHost>();
        cursorHost = backend.get();
        host::Install(std::move(backend));
        user32::testing::Reset();
        CreateDevice();
    }
    void TearDown() override {
        if (cursor != nullptr) DestroyIcon(cursor);
        TextTestDevice::TearDown();
    }

    // A 32x32 monochrome cursor, hot spot (3, 7): columns 4 and right are transparent
    // (AND 1); the opaque columns are white in rows 0-7 (XOR 1) and black below.
    void MakeMonochromeCursor() {
        std::vector<BYTE> bits(4 * 64, 0);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 32; ++x) {
                const bool set = y < 32 ? x >= 4 : (y - 32 < 8 && x < 4);
                if (set) bits[y * 4 + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
            }
        HBITMAP mask = CreateBitmap(32, 64, 1, 1, bits.data());
        ASSERT_NE(mask, nullptr);
        ICONINFO info = {};
        info.fIcon = FALSE;
        info.xHotspot = 3;
        info.yHotspot = 7;
        info.hbmMask = mask;
        cursor = CreateIconIndirect(&info);
        DeleteObject(mask);
        ASSERT_NE(cursor, nullptr);
    }

    uint32_t Pixel(int x, int y) const { return cursorHost->image[static_cast<size_t>(y) * cursorHost->imageWidth + x]; }

    CursorHost* cursorHost = nullptr;
    HCURSOR cursor = nullptr;
};

TEST_F(DeviceCursorTest, MasksBecomeAlphaAndColour) {
    MakeMonochromeCursor();
    ASSERT_EQ(DeviceCursorFromIcon(device, cursor, FALSE), S_OK);
    device->ShowCursor(TRUE);
    ASSERT_EQ(cursorHost->imageWidth, 32);
    ASSERT_EQ(cursorHost->image.size(), 32u * 32u);
    EXPECT_EQ(cursorHost->hot.x, 3);
    EXPECT_EQ(cursorHost->hot.y, 7);
    EXPECT_EQ(Pixel(0, 0), 0xFFFFFFFFu);   // AND 0, XOR 1
    EXPECT_EQ(Pixel(3, 20), 0xFF000000u);  // AND 0, XOR 0
    EXPECT_EQ(Pixel(4, 0), 0x00000000u);   // AND 1
    EXPECT_EQ(Pixel(31, 31), 0x00000000u);
}

TEST_F(DeviceCursorTest, TheMarkIsMergedIntoTheTopLeftCorner) {
    MakeMonochromeCursor();
    ASSERT_EQ(DeviceCursorFromIcon(device, cursor, TRUE), S_OK);
    device->ShowCursor(TRUE);
    ASSERT_EQ(cursorHost->imageWidth, 32);
    EXPECT_EQ(Pixel(0, 0), 0xFFFFFFFFu);  // marked, already white
    EXPECT_EQ(Pixel(2, 0), 0xFFFFFFFFu);  // not marked
    EXPECT_EQ(Pixel(4, 0), 0xFF808080u);  // marked, was transparent
    EXPECT_EQ(Pixel(6, 0), 0x00000000u);  // not marked
    EXPECT_EQ(Pixel(10, 1), 0xFF808080u);
    EXPECT_EQ(Pixel(11, 1), 0x00000000u);
    EXPECT_EQ(Pixel(8, 5), 0x00000000u);  // the mark is five rows high
}

TEST_F(DeviceCursorTest, AnInvalidHandleFailsAndKeepsTheCursor) {
    EXPECT_EQ(DeviceCursorFromIcon(device, reinterpret_cast<HCURSOR>(0x1234), TRUE), E_FAIL);
    EXPECT_EQ(DeviceCursorFromIcon(device, nullptr, TRUE), E_FAIL);
    device->ShowCursor(TRUE);
    EXPECT_TRUE(cursorHost->image.empty());
}

TEST_F(DeviceCursorTest, TheStandardArrowIsAccepted) {
    EXPECT_EQ(DeviceCursorFromIcon(device, LoadCursorA(nullptr, IDC_ARROW), TRUE), S_OK);
}

}  // namespace
