// Length, comment and instruction walks over shader bytecode.
#include "ShaderBytecode.h"

namespace d3dx {

namespace {

// Walks shader bytecode to measure it, find a tagged comment or visit its instructions. Each walk
// starts after the version token and uses Length to step from one instruction or comment to the
// next. FindComment measures the shader first to bound its search, while ForEachInstruction relies
// on the count its caller passes.
constexpr size_t MAX_SHADER_TOKENS = 1u << 20;

bool IsShaderVersion(DWORD v) { return (v & 0xFFFF0000u) == 0xFFFF0000u || (v & 0xFFFF0000u) == 0xFFFE0000u; }

size_t Length(DWORD token) {
    if ((token & D3DSI_OPCODE_MASK) == D3DSIO_COMMENT)
        return 1 + ((token & D3DSI_COMMENTSIZE_MASK) >> D3DSI_COMMENTSIZE_SHIFT);
    return 1 + ((token & D3DSI_INSTLENGTH_MASK) >> D3DSI_INSTLENGTH_SHIFT);
}

}  // namespace

size_t ShaderTokenCount(const DWORD* tokens) {
    if (!tokens || !IsShaderVersion(tokens[0])) return 0;
    // Gives up with 0 when no end token turns up within the limit.
    for (size_t i = 1; i < MAX_SHADER_TOKENS; i += Length(tokens[i]))
        if (tokens[i] == D3DSIO_END) return i + 1;
    return 0;
}

bool FindComment(const DWORD* tokens, DWORD fourCC, const DWORD** data, UINT* bytes) {
    size_t count = ShaderTokenCount(tokens);
    for (size_t i = 1; i + 1 < count; i += Length(tokens[i])) {
        DWORD t = tokens[i];
        if ((t & D3DSI_OPCODE_MASK) != D3DSIO_COMMENT) continue;
        size_t size = Length(t) - 1;
        // `size` includes the FOURCC token, so a comment of 9 tokens yields 32 bytes of data.
        if (size >= 1 && i + 1 + size <= count && tokens[i + 1] == fourCC) {
            *data = tokens + i + 2;
            *bytes = static_cast<UINT>((size - 1) * 4);
            return true;
        }
    }
    return false;
}

void ForEachInstruction(const DWORD* tokens, size_t count,
                        const std::function<void(DWORD, const DWORD*, size_t)>& visit) {
    for (size_t i = 1; i + 1 < count; i += Length(tokens[i])) {
        DWORD t = tokens[i];
        if ((t & D3DSI_OPCODE_MASK) == D3DSIO_COMMENT) continue;
        size_t n = Length(t) - 1;
        if (i + 1 + n > count) return;
        visit(t, tokens + i + 1, n);
    }
}

}  // namespace d3dx
