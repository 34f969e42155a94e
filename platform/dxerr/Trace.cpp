// DXTraceA: one line on the debug output naming the source position, the code and the message.
#include <dxerr.h>

#include <cstdio>
#include <string>

// user32's message box, when the program links user32 (every windowed program does); the
// trace line is written either way.
extern "C" int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) __attribute__((weak));

extern "C" HRESULT WINAPI DXTraceA(const char* strFile, DWORD dwLine, HRESULT hr, const char* strMsg,
                                   BOOL bPopMsgBox) {
    const char* file = strFile ? strFile : "";
    const char* message = strMsg ? strMsg : "";
    const char* name = DXGetErrorStringA(hr);
    unsigned code = static_cast<unsigned>(hr);

    // "FILE(LINE): MESSAGE hr=NAME (0xCODE)"
    int length = std::snprintf(nullptr, 0, "%s(%u): %s hr=%s (0x%08x)\n", file, unsigned(dwLine), message, name, code);
    if (length > 0) {
        std::string line(size_t(length) + 1, '\0');
        std::snprintf(&line[0], line.size(), "%s(%u): %s hr=%s (0x%08x)\n", file, unsigned(dwLine), message, name,
                      code);
        line.resize(size_t(length));
        OutputDebugStringA(line.c_str());
    }

    if (bPopMsgBox && MessageBoxA) {
        int boxLength = std::snprintf(nullptr, 0, "File: %s\nLine: %u\nError Code: %s (0x%08x)\nCalling: %s", file,
                                      unsigned(dwLine), name, code, message);
        if (boxLength > 0) {
            std::string text(size_t(boxLength) + 1, '\0');
            std::snprintf(&text[0], text.size(), "File: %s\nLine: %u\nError Code: %s (0x%08x)\nCalling: %s", file,
                          unsigned(dwLine), name, code, message);
            text.resize(size_t(boxLength));
            MessageBoxA(nullptr, text.c_str(), "Unexpected error encountered", 0x10 /* MB_ICONERROR */);
        }
    }
    return hr;
}
