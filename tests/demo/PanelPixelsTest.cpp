// The demo's picture, checked against the rules: the point panel texel by texel, the
// bilinear panel by its formula, the cubic panel against a Catmull-Rom reference, the
// labels' ink, and the clear colour everywhere else.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "demo/DemoHarness.h"
#include "demo/FilterReference.h"

namespace demo_test {
namespace {

using demo_reference::Image;

const uint32_t CLEAR_RGB = DEMO_CLEAR_COLOUR & 0x00FFFFFF;
const uint32_t LABEL_RGB = DEMO_LABEL_COLOUR & 0x00FFFFFF;
const int LABEL_X[3] = {140, 470, 810};

// Both filtered panels differ from the exact formulas by the rounding of the 8-bit result
// (half a level) plus the snapping of the interpolated coordinate to the sampler's
// sub-texel grid: at most 1/512 texel of phase, worth under half a level for the bilinear
// weights and under three quarters of a level for the Catmull-Rom weights (whose slope
// stays below 1.5 per texel) between full-range neighbours. The cubic shader itself runs
// in single precision, far below a level.
const double BILINEAR_TOLERANCE = 1.0;
const double CUBIC_TOLERANCE = 1.5;

// Where a label may have ink: from a little before its column, over the top rows (the
// font's line is under 24 pixels high).
bool InLabelBox(int x, int y) {
    for (int label = 0; label < 3; ++label)
        if (x >= LABEL_X[label] - 10 && x < LABEL_X[label] + 120 && y < 24) return true;
    return false;
}

bool InPanel(int x, int y, int panel) {
    const int left = DEMO_PANEL_LEFT + DEMO_PANEL_STRIDE * panel;
    return x >= left && x < left + DEMO_PANEL_WIDTH && y >= DEMO_PANEL_TOP && y < DEMO_PANEL_TOP + DEMO_PANEL_HEIGHT;
}

class PanelPixelsTest : public DemoRun {
protected:
    // Runs the demo for a few frames and keeps the picture of the last one.
    void CapturePicture() {
        ScriptedDemo app;
        app.script = [&](ScriptedDemo& a, int presented) {
            if (presented == 3) {
                picture = ReadClient(a.window);
                PostMessageA(a.window, WM_CLOSE, 0, 0);
            }
        };
        ASSERT_EQ(Run(app), 0);
        ASSERT_EQ(picture.width, 1020);
        ASSERT_EQ(picture.height, 180);
        image = demo_reference::LoadBmp24(std::string(MediaDir()) + "/" + DEMO_IMAGE_FILE);
        ASSERT_GT(image.width, 0);
    }

    // Rows 0 to 9 lie above the panels: there a pixel is either the clear colour or label ink.
    bool IsInk(int x, int y) const { return picture.At(x, y) != CLEAR_RGB; }

    ClientPixels picture;
    Image image;
};

TEST_F(PanelPixelsTest, PanelsFollowTheirFilters) {
    CapturePicture();
    // Every panel pixel from the panels' top row, except where a label may lie over it.
    int pointChecked = 0;
    double worstBilinear = 0, worstCubic = 0;
    for (int y = DEMO_PANEL_TOP; y < DEMO_PANEL_TOP + DEMO_PANEL_HEIGHT; ++y) {
        const double v = demo_reference::PanelCoordinate(y, DEMO_PANEL_TOP, DEMO_PANEL_HEIGHT);
        for (int i = 0; i < DEMO_PANEL_WIDTH; ++i) {
            const double u = static_cast<double>(i) / DEMO_PANEL_WIDTH;
            const int xPoint = DEMO_PANEL_LEFT + i;
            const int xBilinear = xPoint + DEMO_PANEL_STRIDE, xCubic = xPoint + 2 * DEMO_PANEL_STRIDE;
            if (!InLabelBox(xPoint, y)) {
                ASSERT_EQ(picture.At(xPoint, y), demo_reference::PointSample(image, u, v) & 0x00FFFFFF)
                    << "point panel at " << xPoint << "," << y;
                ++pointChecked;
            }
            if (!InLabelBox(xBilinear, y))
                worstBilinear = std::max(worstBilinear, demo_reference::ChannelError(
                                                            picture.At(xBilinear, y), demo_reference::BilinearSample(image, u, v)));
            if (!InLabelBox(xCubic, y))
                worstCubic = std::max(worstCubic, demo_reference::ChannelError(picture.At(xCubic, y),
                                                                              demo_reference::CubicSample(image, u, v)));
        }
    }
    EXPECT_GT(pointChecked, DEMO_PANEL_WIDTH * (DEMO_PANEL_HEIGHT - 14));
    EXPECT_LE(worstBilinear, BILINEAR_TOLERANCE);
    EXPECT_LE(worstCubic, CUBIC_TOLERANCE);
    std::printf("worst bilinear error %.3f, worst cubic error %.3f levels\n", worstBilinear, worstCubic);
    RecordProperty("worst_bilinear_error", std::to_string(worstBilinear));
    RecordProperty("worst_cubic_error", std::to_string(worstCubic));
}

TEST_F(PanelPixelsTest, LabelsInkStartsAtTheirColumnsFromRowZero) {
    CapturePicture();
    for (int label = 0; label < 3; ++label) {
        SCOPED_TRACE(LABEL_X[label]);
        const int from = LABEL_X[label] - 20, to = LABEL_X[label] + 150;
        int firstColumn = -1, firstRow = -1;
        bool fullInk = false;
        for (int x = from; x < to && firstColumn < 0; ++x)
            for (int y = 0; y < DEMO_PANEL_TOP; ++y)
                if (IsInk(x, y)) {
                    firstColumn = x;
                    break;
                }
        for (int y = 0; y < DEMO_PANEL_TOP && firstRow < 0; ++y)
            for (int x = from; x < to; ++x)
                if (IsInk(x, y)) {
                    firstRow = y;
                    break;
                }
        for (int y = 0; y < DEMO_PANEL_TOP; ++y)
            for (int x = from; x < to; ++x) fullInk = fullInk || picture.At(x, y) == LABEL_RGB;
        // Nothing before the label's column; the ink begins there, after the face's left
        // side bearing (one pixel for these capitals at this size).
        EXPECT_GE(firstColumn, LABEL_X[label]);
        EXPECT_LE(firstColumn, LABEL_X[label] + 1);
        // The line starts at row 0; the capitals' ink begins below the internal leading.
        EXPECT_GE(firstRow, 0);
        EXPECT_LE(firstRow, 4);
        RecordProperty("label_" + std::to_string(label) + "_first_ink",
                       std::to_string(firstColumn) + "," + std::to_string(firstRow));
        EXPECT_TRUE(fullInk) << "fully covered pixels are the label colour";
    }
}

TEST_F(PanelPixelsTest, EverythingOutsidePanelsAndLabelsIsTheClearColour) {
    CapturePicture();
    int checked = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            if (InPanel(x, y, 0) || InPanel(x, y, 1) || InPanel(x, y, 2) || InLabelBox(x, y)) continue;
            ASSERT_EQ(picture.At(x, y), CLEAR_RGB) << "at " << x << "," << y;
            ++checked;
        }
    EXPECT_GT(checked, 1020 * 20);
}

}  // namespace
}  // namespace demo_test
