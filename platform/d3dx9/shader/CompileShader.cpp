// D3DXCompileShader and D3DXCompileShaderFromFileA: one function of an HLSL source compiled
// for a profile, its bytecode (with the constant table comment), messages and constant table.
#include <d3dx9.h>

#include <cstring>
#include <string>

#include "ShaderBytecode.h"
#include "core/CompileInput.h"
#include "core/DebugOutput.h"
#include "hlslc/Hlslc.h"

namespace {

// The compiler's target for a profile: ps_2_a and ps_2_b are compiled to ps_2_0 bytecode,
// which every device of those profiles runs and the runtime here accepts.
std::string CompilerTarget(const std::string& profile) {
    if (profile == "ps_2_a" || profile == "ps_2_b") return "ps_2_0";
    return profile;
}

// Instructions without a destination token: declarations, definitions, flow control, texkill.
bool WritesRegister(uint32_t op) {
    // An opcode not listed counts as writing a register. Anything whose next token is not a
    // destination has to be listed, or MarkPartialPrecision would set a bit in an unrelated token,
    // such as the label of a call.
    switch (op) {
    case D3DSIO_NOP:
    case D3DSIO_CALL:
    case D3DSIO_CALLNZ:
    case D3DSIO_LOOP:
    case D3DSIO_RET:
    case D3DSIO_ENDLOOP:
    case D3DSIO_LABEL:
    case D3DSIO_DCL:
    case D3DSIO_REP:
    case D3DSIO_ENDREP:
    case D3DSIO_IF:
    case D3DSIO_IFC:
    case D3DSIO_ELSE:
    case D3DSIO_ENDIF:
    case D3DSIO_BREAK:
    case D3DSIO_BREAKC:
    case D3DSIO_BREAKP:
    case D3DSIO_DEFB:
    case D3DSIO_DEFI:
    case D3DSIO_DEF:
    case D3DSIO_TEXKILL: return false;
    default: return true;
    }
}

// D3DXSHADER_PARTIALPRECISION: every pixel shader instruction that writes a register does so
// at partial precision (vertex shaders have no such modifier).
void MarkPartialPrecision(std::vector<uint32_t>& tokens) {
    // The upper half of the version token is 0xFFFF for a pixel shader (ps_2_0 is 0xFFFF0200) and
    // 0xFFFE for a vertex shader, which is left as it is.
    if (tokens.empty() || (tokens[0] & 0xFFFF0000u) != 0xFFFF0000u) return;
    for (size_t i = 1; i < tokens.size();) {
        uint32_t t = tokens[i];
        uint32_t op = t & D3DSI_OPCODE_MASK;
        if (op == D3DSIO_END) break;
        if (op == D3DSIO_COMMENT) {
            // Comments keep their length in a field of their own. They are skipped whole, since
            // the constant table is stored in one and its data must not be taken for instructions:
            // a comment of 30 tokens advances i by 31.
            i += 1 + ((t & D3DSI_COMMENTSIZE_MASK) >> D3DSI_COMMENTSIZE_SHIFT);
            continue;
        }
        // The length counts the tokens after the opcode. An add with one destination and two
        // sources has length 3, so its destination is at i + 1 and the next instruction at i + 4.
        // Testing len > 0 keeps an instruction without operands from changing the opcode that
        // follows it.
        size_t len = (t & D3DSI_INSTLENGTH_MASK) >> D3DSI_INSTLENGTH_SHIFT;
        if (WritesRegister(op) && len > 0 && i + 1 < tokens.size()) tokens[i + 1] |= D3DSPDM_PARTIALPRECISION;
        i += 1 + len;
    }
}

HRESULT Compile(const std::string& source, const std::string& fileName, const D3DXMACRO* defines, LPD3DXINCLUDE include,
                LPCSTR function, LPCSTR profile, DWORD flags, LPD3DXBUFFER* shader, LPD3DXBUFFER* errors,
                LPD3DXCONSTANTTABLE* table) {
    hlslc::CompileOptions options;
    options.fileName = fileName;
    options.flags = flags;
    // The list ends at the entry with a null name. A macro without a definition is passed on as
    // empty text.
    for (const D3DXMACRO* m = defines; m && m->Name; ++m)
        options.defines.push_back({m->Name, m->Definition ? m->Definition : ""});
    // The session is a local of this function, so it stays alive while the compiler calls the
    // loader.
    d3dx::IncludeSession includes(include);
    options.include = includes.Loader();
    hlslc::Result r = hlslc::CompileFunction(source, function, CompilerTarget(profile), options);
    // A run that reports success but yields no shader is treated as a failure too.
    if (!r.ok || r.effect.shaders.empty()) {
        d3dx::DebugFailureText("D3DXCompileShader", hlslc::PrintableText(r.messages));
        d3dx::SetMessageBuffer(r.messages, errors);
        return E_FAIL;
    }
    std::vector<uint32_t> tokens = std::move(r.effect.shaders[0].tokens);
    // The tokens have to be changed before they are copied into the buffer below.
    if (flags & D3DXSHADER_PARTIALPRECISION) MarkPartialPrecision(tokens);
    LPD3DXBUFFER code = nullptr;
    HRESULT hr = d3dx::MakeBuffer(tokens.data(), tokens.size() * sizeof(uint32_t), &code);
    if (FAILED(hr)) return hr;
    if (table) {
        // The table is read from the constant table comment in the finished bytecode. This happens
        // before the code is handed out, so on failure it can be released here and *shader stays
        // null.
        hr = D3DXGetShaderConstantTable(static_cast<const DWORD*>(code->GetBufferPointer()), table);
        if (FAILED(hr)) {
            code->Release();
            return hr;
        }
    }
    d3dx::SetMessageBuffer(r.messages, errors);  // warnings
    // The caller takes over the only reference to the buffer. If it did not ask for the code, the
    // buffer is released here.
    if (shader) *shader = code;
    else code->Release();
    return D3D_OK;
}

void ClearOutputs(LPD3DXBUFFER* shader, LPD3DXBUFFER* errors, LPD3DXCONSTANTTABLE* table) {
    if (shader) *shader = nullptr;
    if (errors) *errors = nullptr;
    if (table) *table = nullptr;
}

}  // namespace

extern "C" HRESULT WINAPI D3DXCompileShader(LPCSTR pSrcData, UINT SrcDataLen, const D3DXMACRO* pDefines,
                                            LPD3DXINCLUDE pInclude, LPCSTR pFunctionName, LPCSTR pProfile, DWORD Flags,
                                            LPD3DXBUFFER* ppShader, LPD3DXBUFFER* ppErrorMsgs,
                                            LPD3DXCONSTANTTABLE* ppConstantTable) {
    // Outputs are cleared before the arguments are checked, so the caller finds null in them after
    // any early return.
    ClearOutputs(ppShader, ppErrorMsgs, ppConstantTable);
    if (!pSrcData || !pFunctionName || !pProfile) return D3DERR_INVALIDCALL;
    // The source is taken by length, so it needs no terminating null. "memory" stands in as its
    // file name.
    return Compile(std::string(pSrcData, SrcDataLen), "memory", pDefines, pInclude, pFunctionName, pProfile, Flags,
                   ppShader, ppErrorMsgs, ppConstantTable);
}

extern "C" HRESULT WINAPI D3DXCompileShaderFromFileA(LPCSTR pSrcFile, const D3DXMACRO* pDefines, LPD3DXINCLUDE pInclude,
                                                     LPCSTR pFunctionName, LPCSTR pProfile, DWORD Flags,
                                                     LPD3DXBUFFER* ppShader, LPD3DXBUFFER* ppErrorMsgs,
                                                     LPD3DXCONSTANTTABLE* ppConstantTable) {
    ClearOutputs(ppShader, ppErrorMsgs, ppConstantTable);
    if (!pSrcFile || !pFunctionName || !pProfile) return D3DERR_INVALIDCALL;
    std::string source, reason;
    if (!d3dx::ReadSourceFile(pSrcFile, &source, &reason)) {
        d3dx::DebugFileFailure("D3DXCompileShaderFromFile", pSrcFile,
                               reason.empty() ? "no such file, or it cannot be opened" : reason);
        // The failure is also reported in the form of a compiler error, so a caller that only
        // shows the message buffer still sees which file could not be read. The result code is the
        // same whatever the reason was.
        d3dx::SetMessageBuffer(
            std::string(pSrcFile) + ": error X1507: " + d3dx::OpenFailureText(pSrcFile, reason) + "\n", ppErrorMsgs);
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    }
    return Compile(source, pSrcFile, pDefines, pInclude, pFunctionName, pProfile, Flags, ppShader, ppErrorMsgs,
                   ppConstantTable);
}
