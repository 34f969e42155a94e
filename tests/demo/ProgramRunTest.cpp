// The built program as a user runs it: from the folder that holds its media, headless,
// ended after a few frames, with a snapshot of its window and exit code 0.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "FilterReference.h"
#include "support/PngFile.h"

namespace {

namespace fs = std::filesystem;

// The demo's picture: the clear colour around three 320x160 panels 340 pixels apart, with
// the labels over the panels' top rows.
constexpr uint32_t CLEAR_RGB = 0x0080FF;
constexpr int PANEL_LEFT = 10, PANEL_TOP = 10, PANEL_STRIDE = 340, PANEL_WIDTH = 320, PANEL_HEIGHT = 160;
constexpr int BELOW_LABELS = 24;  // the labels' line is under 24 pixels high

TEST(ProgramRunTest, RunsHeadlessBesideItsMediaAndWritesTheSnapshot) {
    const fs::path snapshot = fs::temp_directory_path() / ("filterdemo-run-" + std::to_string(getpid()) + ".png");
    fs::remove(snapshot);
    const std::string command = "cd '" FILTERDEMO_PROGRAM_DIR "' && FILTERDEMO_HOST=headless FILTERDEMO_FRAMES=3 "
                                "FILTERDEMO_SNAPSHOT='" + snapshot.string() + "' ./filterdemo 2>/dev/null";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const PngPixels png = ReadPng(snapshot.string());
    fs::remove(snapshot);
    ASSERT_EQ(png.width, 1020);
    ASSERT_EQ(png.height, 180);

    // Below the labels: the point panel shows the texel each pixel centre falls in, and
    // everything outside the panels is the clear colour.
    const demo_reference::Image src = demo_reference::LoadBmp24(FILTERDEMO_PROGRAM_DIR "/src.bmp");
    ASSERT_GT(src.width, 0);
    for (int y = BELOW_LABELS; y < png.height; ++y) {
        for (int x = 0; x < png.width; ++x) {
            const uint32_t rgb = png.At(x, y) & 0xFFFFFF;
            const int panel = (x - PANEL_LEFT) / PANEL_STRIDE;
            const int inPanelX = x - PANEL_LEFT - panel * PANEL_STRIDE;
            const bool inPanel = x >= PANEL_LEFT && panel < 3 && inPanelX < PANEL_WIDTH && y < PANEL_TOP + PANEL_HEIGHT;
            if (!inPanel) {
                ASSERT_EQ(rgb, CLEAR_RGB) << "background at " << x << "," << y;
            } else if (panel == 0) {
                const double u = demo_reference::PanelCoordinate(x, PANEL_LEFT, PANEL_WIDTH);
                const double v = demo_reference::PanelCoordinate(y, PANEL_TOP, PANEL_HEIGHT);
                ASSERT_EQ(rgb, demo_reference::PointSample(src, u, v) & 0xFFFFFF) << "point panel at " << x << "," << y;
            }
        }
    }
}

TEST(ProgramRunTest, WithoutItsImageItReportsMissingMediaAndStillExitsZero) {
    const fs::path dir = fs::temp_directory_path() / ("filterdemo-nomedia-" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::copy_file(fs::path(FILTERDEMO_PROGRAM_DIR) / "hlsl.fx", dir / "hlsl.fx", fs::copy_options::overwrite_existing);
    const fs::path errors = dir / "stderr.txt";
    // No frame count is set here, and system() waits for the program, so the run has to end by
    // itself.
    const std::string command = "cd '" + dir.string() + "' && FILTERDEMO_HOST=headless '" FILTERDEMO_PROGRAM_DIR
                                "/filterdemo' 2>'" + errors.string() + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream in(errors);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A substring search, so other output on stderr does not matter.
    EXPECT_NE(text.find("Could not load required media.\n\nThis sample will now exit."), std::string::npos) << text;
    fs::remove_all(dir);
}

// Fault and run-limit variables that are not understood are ignored with a warning each:
// the run goes on as without them (a success code as the fault once gave a null device).
TEST(ProgramRunTest, MalformedVariablesAreIgnoredWithAWarning) {
    const fs::path errors = fs::temp_directory_path() / ("filterdemo-badenv-" + std::to_string(getpid()) + ".txt");
    const std::string command = "cd '" FILTERDEMO_PROGRAM_DIR "' && FILTERDEMO_HOST=headless "
                                "FILTERDEMO_D3D_FAIL_CREATE=1:0 FILTERDEMO_D3D_FAIL_RESET=-1 "
                                "FILTERDEMO_D3D_VIDEO_MEMORY=-1 FILTERDEMO_FRAMES=' 5' ./filterdemo 2>'" +
                                errors.string() + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream in(errors);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const char* warning : {"ignoring FILTERDEMO_D3D_FAIL_CREATE=1:0", "ignoring FILTERDEMO_D3D_FAIL_RESET=-1",
                                "ignoring FILTERDEMO_D3D_VIDEO_MEMORY=-1", "FILTERDEMO_FRAMES= 5 is not"})
        EXPECT_NE(text.find(warning), std::string::npos) << warning << " in\n" << text;
    EXPECT_EQ(text.find("message box"), std::string::npos) << text;  // the run went on as usual
    fs::remove(errors);
}

}  // namespace
