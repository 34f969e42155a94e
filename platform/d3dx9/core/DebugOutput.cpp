// Failure reports of the library on the debug output.
#include "core/DebugOutput.h"

#include <unistd.h>
#include <windows.h>

#include <climits>
#include <string>

namespace d3dx {

namespace {

// A file name as the user can read it: control bytes show as '?'.
std::string Shown(const char* path) {
    std::string out = path ? path : "";
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return out;
}

std::string WorkingDirectory() {
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string("(unknown)");
}

}  // namespace

void DebugFileFailure(const char* call, const char* path, const std::string& reason) {
    std::string line = std::string("D3DX: ") + call + ": cannot use '" + Shown(path) + "' (" + reason +
                       "); the working directory is " + WorkingDirectory() + "\n";
    OutputDebugStringA(line.c_str());
}

void DebugFailureText(const char* call, const std::string& text) {
    std::string out = std::string("D3DX: ") + call + " failed:\n" + text;
    if (out.back() != '\n') out += '\n';
    OutputDebugStringA(out.c_str());
}

}  // namespace d3dx
