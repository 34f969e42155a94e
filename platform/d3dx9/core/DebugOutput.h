// What the library writes to the debug output (standard error) when a call fails, as the
// platform's debug runtime does: which file, where it was looked for, and why.
#pragma once

#include <string>

namespace d3dx {

// "D3DX: CALL: cannot use 'PATH' (REASON); the working directory is DIR".
void DebugFileFailure(const char* call, const char* path, const std::string& reason);

// "D3DX: CALL failed:" followed by the text (a compiler's messages), one line each.
void DebugFailureText(const char* call, const std::string& text);

}  // namespace d3dx
