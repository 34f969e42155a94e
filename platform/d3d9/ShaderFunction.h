// GetFunction of the shader objects: copies a shader's bytecode out as the platform does.
#pragma once

#include <d3d9.h>

#include <cstring>
#include <vector>

namespace d3d9 {

// With pData null only the size in bytes is returned; a buffer smaller than the bytecode
// gives D3DERR_MOREDATA.
inline HRESULT CopyShaderFunction(const std::vector<DWORD>& tokens, void* pData, UINT* pSizeOfData) {
    if (!pSizeOfData) return D3DERR_INVALIDCALL;
    const UINT size = UINT(tokens.size() * sizeof(DWORD));
    if (!pData) {
        *pSizeOfData = size;
        return D3D_OK;
    }
    if (*pSizeOfData < size) return D3DERR_MOREDATA;
    std::memcpy(pData, tokens.data(), size);
    *pSizeOfData = size;
    return D3D_OK;
}

}  // namespace d3d9
