// The built program as a user runs it: from the folder that holds its media, headless,
// ended after a few frames, with a snapshot of its window and exit code 0.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Width and height from a PNG's header; 0 when the file is not a PNG.
std::pair<unsigned, unsigned> PngSize(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char header[24] = {};
    in.read(reinterpret_cast<char*>(header), sizeof(header));
    if (!in || header[1] != 'P' || header[2] != 'N' || header[3] != 'G') return {0, 0};
    auto u32 = [&](int at) {
        return (unsigned(header[at]) << 24) | (unsigned(header[at + 1]) << 16) | (unsigned(header[at + 2]) << 8) |
               unsigned(header[at + 3]);
    };
    return {u32(16), u32(20)};
}

TEST(ProgramRunTest, RunsHeadlessBesideItsMediaAndWritesTheSnapshot) {
    const fs::path snapshot = fs::temp_directory_path() / ("filterdemo-run-" + std::to_string(getpid()) + ".png");
    fs::remove(snapshot);
    const std::string command = "cd '" FILTERDEMO_PROGRAM_DIR "' && FILTERDEMO_HOST=headless FILTERDEMO_FRAMES=3 "
                                "FILTERDEMO_SNAPSHOT='" + snapshot.string() + "' ./filterdemo 2>/dev/null";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(PngSize(snapshot), std::make_pair(1020u, 180u));
    fs::remove(snapshot);
}

TEST(ProgramRunTest, WithoutItsImageItReportsMissingMediaAndStillExitsZero) {
    const fs::path dir = fs::temp_directory_path() / ("filterdemo-nomedia-" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::copy_file(fs::path(FILTERDEMO_PROGRAM_DIR) / "hlsl.fx", dir / "hlsl.fx", fs::copy_options::overwrite_existing);
    const fs::path errors = dir / "stderr.txt";
    const std::string command = "cd '" + dir.string() + "' && FILTERDEMO_HOST=headless '" FILTERDEMO_PROGRAM_DIR
                                "/filterdemo' 2>'" + errors.string() + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream in(errors);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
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
