// D3DXCreateEffect and D3DXCreateEffectFromFileA: compile the source, report diagnostics
// in an ID3DXBuffer, and wrap the result in an Effect bound to the device.
#include <d3dx9.h>

#include <cstring>
#include <string>
#include <vector>

#include "Effect.h"
#include "core/DebugOutput.h"
#include "core/FileRead.h"
#include "hlslc/Hlslc.h"

namespace {

// Zero-terminated printable text in a new buffer; null when the text is empty or
// allocation fails.
void SetErrors(const std::string& raw, LPD3DXBUFFER* out) {
    if (!out) return;
    *out = nullptr;
    if (raw.empty()) return;
    const std::string text = hlslc::PrintableText(raw);  // file names may hold any bytes
    LPD3DXBUFFER buf = nullptr;
    if (FAILED(D3DXCreateBuffer(static_cast<DWORD>(text.size() + 1), &buf)) || !buf) return;
    std::memcpy(buf->GetBufferPointer(), text.c_str(), text.size() + 1);
    *out = buf;
}

// Reads an effect or include file. On failure returns false with why in `reason` (empty
// when the file is missing or cannot be opened); a pipe or device is refused unread.
bool ReadSource(const std::string& path, std::string* contents, std::string* reason) {
    std::vector<uint8_t> bytes;
    switch (d3dx::ReadWholeFile(path.c_str(), hlslc::HLSLC_MAX_SOURCE_BYTES, bytes)) {
    case d3dx::FileRead::OK:
        contents->assign(bytes.begin(), bytes.end());
        return true;
    case d3dx::FileRead::IS_DIRECTORY: *reason = "it is a folder"; break;
    case d3dx::FileRead::NOT_REGULAR: *reason = "it is not a regular file"; break;
    case d3dx::FileRead::TOO_LARGE:
        *reason = "it is larger than " + std::to_string(hlslc::HLSLC_MAX_SOURCE_BYTES) + " bytes";
        break;
    default: reason->clear(); break;
    }
    return false;
}

// The platform compiler's text for a file it could not open, with the reason when known.
std::string OpenFailure(const std::string& path, const std::string& reason) {
    return "failed to open source file: '" + path + "'" + (reason.empty() ? "" : " (" + reason + ")");
}

std::string DirectoryOf(const std::string& file) {
    size_t slash = file.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

HRESULT CreateFromSource(LPDIRECT3DDEVICE9 device, const std::string& source, const std::string& fileName,
                         const D3DXMACRO* defines, LPD3DXINCLUDE include, DWORD flags, LPD3DXEFFECTPOOL pool,
                         LPD3DXEFFECT* effect, LPD3DXBUFFER* errors) {
    hlslc::CompileOptions options;
    options.fileName = fileName;
    options.flags = flags;
    for (const D3DXMACRO* m = defines; m && m->Name; ++m) options.defines.push_back({m->Name, m->Definition ? m->Definition : ""});
    D3DCAPS9 caps;
    std::memset(&caps, 0, sizeof caps);
    if (SUCCEEDED(device->GetDeviceCaps(&caps)) && caps.PixelShaderVersion >= D3DPS_VERSION(2, 0))
        options.maxPixelShaderVersion = caps.PixelShaderVersion >= D3DPS_VERSION(3, 0) ? D3DPS_VERSION(3, 0) : D3DPS_VERSION(2, 0);
    if (caps.VertexShaderVersion >= D3DVS_VERSION(2, 0))
        options.maxVertexShaderVersion = caps.VertexShaderVersion >= D3DVS_VERSION(3, 0) ? D3DVS_VERSION(3, 0) : D3DVS_VERSION(2, 1);
    // Includes: through the caller's handler, else from disk relative to the including file.
    options.include = [include](const std::string& includer, const std::string& name, std::string* contents,
                                std::string* resolved) {
        if (include) {
            LPCVOID data = nullptr;
            UINT bytes = 0;
            if (FAILED(include->Open(D3DXINC_LOCAL, name.c_str(), nullptr, &data, &bytes)) || (!data && bytes)) return false;
            contents->assign(static_cast<const char*>(data), bytes);
            include->Close(data);
            *resolved = name;
            return true;
        }
        std::string path = (!name.empty() && (name[0] == '/' || name[0] == '\\')) ? name : DirectoryOf(includer) + name;
        *resolved = path;
        std::string reason;
        if (ReadSource(path, contents, &reason)) return true;
        *contents = reason;  // the loader's contract: the reason for the failure, if known
        return false;
    };
    hlslc::Result r = hlslc::CompileEffect(source, options);
    if (!r.ok) {
        d3dx::DebugFailureText("D3DXCreateEffect", hlslc::PrintableText(r.messages));
        SetErrors(r.messages, errors);
        return E_FAIL;
    }
    d3dx9fx::Effect* fx = new d3dx9fx::Effect(device, std::move(r.effect));
    fx->UsePool(static_cast<d3dx9fx::EffectPool*>(pool));  // pools come from D3DXCreateEffectPool
    std::string createError;
    HRESULT hr = fx->Create(&createError);
    if (FAILED(hr)) {
        fx->Release();
        d3dx::DebugFailureText("D3DXCreateEffect", hlslc::PrintableText(fileName + ": " + createError));
        SetErrors(r.messages + fileName + ": " + createError, errors);
        return hr;
    }
    SetErrors(r.messages, errors);  // warnings
    *effect = fx;
    return S_OK;
}

}  // namespace

extern "C" HRESULT WINAPI D3DXCreateEffect(LPDIRECT3DDEVICE9 pDevice, LPCVOID pSrcData, UINT SrcDataLen,
                                           const D3DXMACRO* pDefines, LPD3DXINCLUDE pInclude, DWORD Flags,
                                           LPD3DXEFFECTPOOL pPool, LPD3DXEFFECT* ppEffect, LPD3DXBUFFER* ppCompilationErrors) {
    if (ppCompilationErrors) *ppCompilationErrors = nullptr;
    if (!pDevice || !pSrcData || !ppEffect) return D3DERR_INVALIDCALL;
    *ppEffect = nullptr;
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
    if (!ReadSource(pSrcFile, &source, &reason)) {
        d3dx::DebugFileFailure("D3DXCreateEffectFromFile", pSrcFile,
                               reason.empty() ? "no such file, or it cannot be opened" : reason);
        SetErrors(std::string(pSrcFile) + ": error X1507: " + OpenFailure(pSrcFile, reason) + "\n", ppCompilationErrors);
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    }
    return CreateFromSource(pDevice, source, pSrcFile, pDefines, pInclude, Flags, pPool, ppEffect, ppCompilationErrors);
}
