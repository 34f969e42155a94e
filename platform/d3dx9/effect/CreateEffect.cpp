// D3DXCreateEffect and D3DXCreateEffectFromFileA: compile the source, report diagnostics
// in an ID3DXBuffer, and wrap the result in an Effect bound to the device.
#include <d3dx9.h>

#include <cstring>
#include <string>
#include <vector>

#include "Effect.h"
#include "core/CompileInput.h"
#include "core/DebugOutput.h"
#include "hlslc/Hlslc.h"

namespace {

// Turns effect source text into an Effect bound to a device. The two exported functions clear the
// caller's outputs, check the arguments and get the source into a string, one from memory and one
// from a file. Both then call CreateFromSource, which compiles, wraps the compiled data in an
// Effect and creates its device shaders. Messages reach the error buffer on failure and on success
// alike, while the effect pointer is set only once creation has succeeded.
HRESULT CreateFromSource(LPDIRECT3DDEVICE9 device, const std::string& source, const std::string& fileName,
                         const D3DXMACRO* defines, LPD3DXINCLUDE include, DWORD flags, LPD3DXEFFECTPOOL pool,
                         LPD3DXEFFECT* effect, LPD3DXBUFFER* errors) {
    hlslc::CompileOptions options;
    options.fileName = fileName;
    options.flags = flags;
    // The macro list ends at the entry whose Name is null; a null list adds nothing.
    for (const D3DXMACRO* m = defines; m && m->Name; ++m) options.defines.push_back({m->Name, m->Definition ? m->Definition : ""});
    D3DCAPS9 caps;
    // The vertex shader test below runs even when GetDeviceCaps fails, so the zeros make it false
    // and leave the compiler's default limit.
    std::memset(&caps, 0, sizeof caps);
    if (SUCCEEDED(device->GetDeviceCaps(&caps)) && caps.PixelShaderVersion >= D3DPS_VERSION(2, 0))
        options.maxPixelShaderVersion = caps.PixelShaderVersion >= D3DPS_VERSION(3, 0) ? D3DPS_VERSION(3, 0) : D3DPS_VERSION(2, 0);
    if (caps.VertexShaderVersion >= D3DVS_VERSION(2, 0))
        options.maxVertexShaderVersion = caps.VertexShaderVersion >= D3DVS_VERSION(3, 0) ? D3DVS_VERSION(3, 0) : D3DVS_VERSION(2, 1);
    d3dx::IncludeSession includes(include);
    options.include = includes.Loader();
    hlslc::Result r = hlslc::CompileEffect(source, options);
    if (!r.ok) {
        d3dx::DebugFailureText("D3DXCreateEffect", hlslc::PrintableText(r.messages));
        d3dx::SetMessageBuffer(r.messages, errors);
        return E_FAIL;
    }
    // The compiled data is moved out here; from now on r is good for its messages alone.
    d3dx9fx::Effect* fx = new d3dx9fx::Effect(device, std::move(r.effect));
    fx->UsePool(static_cast<d3dx9fx::EffectPool*>(pool));  // pools come from D3DXCreateEffectPool
    std::string createError;
    HRESULT hr = fx->Create(&createError);
    if (FAILED(hr)) {
        fx->Release();
        d3dx::DebugFailureText("D3DXCreateEffect", hlslc::PrintableText(fileName + ": " + createError));
        // Warnings from the successful compile come first, then the creation error.
        d3dx::SetMessageBuffer(r.messages + fileName + ": " + createError, errors);
        return hr;
    }
    d3dx::SetMessageBuffer(r.messages, errors);  // warnings
    *effect = fx;
    return S_OK;
}

}  // namespace

extern "C" HRESULT WINAPI D3DXCreateEffect(LPDIRECT3DDEVICE9 pDevice, LPCVOID pSrcData, UINT SrcDataLen,
                                           const D3DXMACRO* pDefines, LPD3DXINCLUDE pInclude, DWORD Flags,
                                           LPD3DXEFFECTPOOL pPool, LPD3DXEFFECT* ppEffect, LPD3DXBUFFER* ppCompilationErrors) {
    // Cleared before the argument check, so a refused call does not leave an old pointer with the
    // caller.
    if (ppCompilationErrors) *ppCompilationErrors = nullptr;
    if (!pDevice || !pSrcData || !ppEffect) return D3DERR_INVALIDCALL;
    *ppEffect = nullptr;
    // The length is passed explicitly, so the source needs no terminating zero.
    std::string source(static_cast<const char*>(pSrcData), SrcDataLen);
    return CreateFromSource(pDevice, source, "memory", pDefines, pInclude, Flags, pPool, ppEffect, ppCompilationErrors);
}

extern "C" HRESULT WINAPI D3DXCreateEffectFromFileA(LPDIRECT3DDEVICE9 pDevice, LPCSTR pSrcFile, const D3DXMACRO* pDefines,
                                                    LPD3DXINCLUDE pInclude, DWORD Flags, LPD3DXEFFECTPOOL pPool,
                                                    LPD3DXEFFECT* ppEffect, LPD3DXBUFFER* ppCompilationErrors) {
    if (ppCompilationErrors) *ppCompilationErrors = nullptr;
    if (!pDevice || !pSrcFile || !ppEffect) return D3DERR_INVALIDCALL;
    *ppEffect = nullptr;
    std::string source, reason;
    if (!d3dx::ReadSourceFile(pSrcFile, &source, &reason)) {
        d3dx::DebugFileFailure("D3DXCreateEffectFromFile", pSrcFile,
                               reason.empty() ? "no such file, or it cannot be opened" : reason);
        d3dx::SetMessageBuffer(std::string(pSrcFile) + ": error X1507: " + d3dx::OpenFailureText(pSrcFile, reason) + "\n", ppCompilationErrors);
        // Whatever the reason for the failed read, the code returned is this one; the message text
        // carries the reason.
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    }
    return CreateFromSource(pDevice, source, pSrcFile, pDefines, pInclude, Flags, pPool, ppEffect, ppCompilationErrors);
}
