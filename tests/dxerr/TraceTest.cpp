// DXTraceA's one line on the debug output and its return value; the HRESULT names.
#include <dxerr.h>

#include <d3d9.h>
#include <d3dx9core.h>

#include <gtest/gtest.h>

namespace {

TEST(ErrorNames, NameTheCodesOfThePlatformHeaders) {
    struct Case {
        HRESULT hr;
        const char* name;
    };
    // The casts turn unsigned literals above the signed 32-bit range into HRESULT values.
    // 0x80070002 is the Win32 facility (7) with code 2, so its expected name is the Win32 one. The
    // last entry covers a code without a name.
    const Case cases[] = {
        {S_OK, "S_OK"},
        {E_FAIL, "E_FAIL"},
        {E_OUTOFMEMORY, "E_OUTOFMEMORY"},
        {E_INVALIDARG, "E_INVALIDARG"},
        {HRESULT(0x80070002), "ERROR_FILE_NOT_FOUND"},
        {D3DERR_INVALIDCALL, "D3DERR_INVALIDCALL"},
        {D3DERR_NOTAVAILABLE, "D3DERR_NOTAVAILABLE"},
        {D3DXERR_INVALIDDATA, "D3DXERR_INVALIDDATA"},
        {HRESULT(0x8BADF00D), "Unknown"},
    };
    for (const Case& c : cases) EXPECT_STREQ(DXGetErrorStringA(c.hr), c.name) << std::hex << c.hr;
    EXPECT_STREQ(DXGetErrorDescriptionA(HRESULT(0x80070002)), "The system cannot find the file specified.");
    EXPECT_STREQ(DXGetErrorDescriptionA(HRESULT(0x8BADF00D)), "n/a");
}

TEST(Trace, WritesOneLineAndReturnsTheCode) {
    testing::internal::CaptureStderr();
    // The last argument turns the message box off, so the call can finish unattended. Capturing is
    // restarted for the second call, so each comparison sees one line.
    HRESULT returned = DXTraceA("main", 123, E_FAIL, "CreateEffectFromFile", FALSE);
    std::string written = testing::internal::GetCapturedStderr();
    EXPECT_EQ(returned, E_FAIL);
    EXPECT_EQ(written, "main(123): CreateEffectFromFile hr=E_FAIL (0x80004005)\n");

    testing::internal::CaptureStderr();
    returned = DXTraceA("loader.cpp", 7, HRESULT(0x80070002), "open", FALSE);
    written = testing::internal::GetCapturedStderr();
    EXPECT_EQ(returned, HRESULT(0x80070002));
    EXPECT_EQ(written, "loader.cpp(7): open hr=ERROR_FILE_NOT_FOUND (0x80070002)\n");
}

TEST(Trace, ToleratesMissingTexts) {
    testing::internal::CaptureStderr();
    // Null texts are written as empty ones. The separators around them stay, which is why two
    // spaces follow the colon in the expected line.
    EXPECT_EQ(DXTraceA(nullptr, 0, S_OK, nullptr, FALSE), S_OK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "(0):  hr=S_OK (0x00000000)\n");
}

}  // namespace
