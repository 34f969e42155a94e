// ReportError: the fixed message for each code, the notes and icons of each report kind,
// the code handed back, and the latch that silences everything after a fatal report.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/FrameTimerTesting.h"
#include "headless/HeadlessBackend.h"
#include "shell/AppShell.h"
#include "shell/ShellErrors.h"
#include "shell/ShellTesting.h"
#include "user32/Testing.h"

namespace {

// Passes error codes and report kinds to AppShell::ReportError and compares the code returned and
// the message box recorded by the user32 test support. The expected text is a fixed message for
// the code followed by a note for the kind, which is why the two notes are kept here as constants.
// SetUp clears the recorded boxes and resets the shell state, because a fatal report changes how
// later reports behave.
const std::string EXIT_NOTE = "\n\nThis sample will now exit.";
// The line breaks belong to the expected text, since whole strings are compared.
const std::string REF_NOTE =
    "\n\nSwitching to the reference rasterizer,\na software device that implements the entire\nDirect3D "
    "feature set, but runs very slowly.";

class ReportErrorTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::Install(std::make_unique<host::HeadlessBackend>());
        user32::testing::Reset();
        ResetFrameTimerForTesting();
        ResetShellStateForTesting();
    }
    void TearDown() override { ResetShellStateForTesting(); }

    const std::vector<user32::testing::MessageBoxRecord>& Boxes() { return user32::testing::MessageBoxes(); }
};

TEST_F(ReportErrorTest, ShowsTheFixedMessageWithTheKindsNoteAndIcon) {
    struct Case {
        HRESULT code;
        DWORD kind;
        std::string text;
        UINT icon;
    };
    // Two rows reach a fallback: kind 7 gets the warning icon and no note, and 0x82000002 gets the
    // same generic text as E_FAIL. That code needs its cast because the unsigned literal does not
    // fit a signed HRESULT inside braces.
    const Case cases[] = {
        {E_OUTOFMEMORY, REPORT_WARN, "Not enough memory.", MB_ICONWARNING},
        {SHELLERR_MEDIA_NOT_FOUND, REPORT_WARN, "Could not load required media.", MB_ICONWARNING},
        {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), REPORT_WARN, "Could not load required media.", MB_ICONWARNING},
        {D3DERR_OUTOFVIDEOMEMORY, REPORT_WARN, "Not enough video memory.", MB_ICONWARNING},
        {SHELLERR_RESET_FAILED, 7, "Could not reset the Direct3D device.", MB_ICONWARNING},  // unknown kind
        {E_FAIL, REPORT_SWITCHED_TO_REF,
         "Generic application error. Enable\ndebug output for detailed information." + REF_NOTE, MB_ICONWARNING},
        {SHELLERR_NO_COMPATIBLE_DEVICES, REPORT_SWITCHED_TO_REF,
         "Could not find any compatible Direct3D\ndevices." + REF_NOTE, MB_ICONWARNING},
        {static_cast<HRESULT>(0x82000002), REPORT_WARN,
         "Generic application error. Enable\ndebug output for detailed information.", MB_ICONWARNING},
    };
    // One shell serves all rows because none of them is a fatal report, which would silence the
    // rows after it.
    AppShell app;
    app.windowTitle = "main";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Without this the boxes of earlier rows would still be counted and index 0 would be the
        // first row's box.
        user32::testing::Reset();
        EXPECT_EQ(app.ReportError(c.code, c.kind), c.code);
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0].caption, "main");
        EXPECT_EQ(Boxes()[0].text, c.text);
        EXPECT_EQ(Boxes()[0].type, c.icon);
    }
}

TEST_F(ReportErrorTest, TheFirstFatalReportIsTheLastBoxShown) {
    AppShell app;
    // Before any window exists: the box shows, nothing is closed.
    EXPECT_EQ(app.ReportError(SHELLERR_NO_RUNTIME, REPORT_FATAL), SHELLERR_NO_RUNTIME);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].type, static_cast<UINT>(MB_ICONERROR));
    // The first 30 characters are exactly the fixed message, full stop included; the next check
    // covers the note at the end.
    EXPECT_EQ(Boxes()[0].text.substr(0, 30), "Could not initialize Direct3D.");
    EXPECT_EQ(Boxes()[0].text.substr(Boxes()[0].text.size() - EXIT_NOTE.size()), EXIT_NOTE);

    // A second fatal report and a later warning return their codes and show nothing.
    EXPECT_EQ(app.ReportError(SHELLERR_RESET_FAILED, REPORT_FATAL), SHELLERR_RESET_FAILED);
    EXPECT_EQ(app.ReportError(E_OUTOFMEMORY, REPORT_WARN), E_OUTOFMEMORY);
    EXPECT_EQ(Boxes().size(), 1u);
}

}  // namespace
