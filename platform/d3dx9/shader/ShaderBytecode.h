// Walking Direct3D 9 shader bytecode from the caller: its length, its comments and the
// instructions between them, without trusting anything past the end token.
#pragma once

#include <d3dx9.h>

#include <cstddef>
#include <functional>

namespace d3dx {

constexpr DWORD FOURCC_CTAB = MAKEFOURCC('C', 'T', 'A', 'B');

// Tokens up to and including the end token; 0 when there is no pixel or vertex shader
// version token or no end token within the length limit.
size_t ShaderTokenCount(const DWORD* tokens);

// The data of the first comment whose first DWORD is `fourCC` (after that DWORD) and its
// size in bytes; false when there is none.
bool FindComment(const DWORD* tokens, DWORD fourCC, const DWORD** data, UINT* bytes);

// Calls `visit(opcode token, parameter tokens, parameter count)` for every instruction
// (comments left out) of a shader of ShaderTokenCount tokens.
void ForEachInstruction(const DWORD* tokens, size_t count,
                        const std::function<void(DWORD, const DWORD*, size_t)>& visit);

}  // namespace d3dx
