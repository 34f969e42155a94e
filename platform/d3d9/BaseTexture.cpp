// Creation rules shared by 2-D, cube and volume textures.
#include "BaseTexture.h"

#include "FormatRules.h"

namespace d3d9 {

// Stops at the first rule broken, and every refusal gives the same D3DERR_INVALIDCALL, so a caller
// cannot tell pool, usage and format errors apart.
HRESULT CheckTextureUsage(D3DPOOL pool, DWORD usage, D3DFORMAT format, bool renderTargets) {
    if (pool != D3DPOOL_DEFAULT && pool != D3DPOOL_MANAGED && pool != D3DPOOL_SYSTEMMEM && pool != D3DPOOL_SCRATCH)
        return D3DERR_INVALIDCALL;
    const DWORD known = D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL | D3DUSAGE_DYNAMIC | D3DUSAGE_AUTOGENMIPMAP |
                        D3DUSAGE_WRITEONLY | D3DUSAGE_SOFTWAREPROCESSING | D3DUSAGE_DMAP;
    if (usage & ~known) return D3DERR_INVALIDCALL;
    if (usage & (D3DUSAGE_DEPTHSTENCIL | D3DUSAGE_DMAP)) return D3DERR_INVALIDCALL;  // no depth textures
    if ((usage & D3DUSAGE_RENDERTARGET) && (!renderTargets || pool != D3DPOOL_DEFAULT)) return D3DERR_INVALIDCALL;
    if ((usage & D3DUSAGE_DYNAMIC) && (pool == D3DPOOL_MANAGED || pool == D3DPOOL_SCRATCH)) return D3DERR_INVALIDCALL;
    // The usage picks the format test: a render target is checked with IsRenderTargetFormat alone,
    // any other texture with IsTextureFormat.
    if ((usage & D3DUSAGE_RENDERTARGET) ? !IsRenderTargetFormat(format) : !IsTextureFormat(format))
        return D3DERR_INVALIDCALL;
    return D3D_OK;
}

UINT TextureLevelCount(UINT width, UINT height, UINT depth, UINT levels, DWORD usage) {
    // Halves every extent, rounding down and holding at 1, so the largest one sets the count:
    // 8x2x1, 4x1x1, 2x1x1, 1x1x1 gives 4.
    UINT fullChain = 1;
    for (UINT w = width, h = height, d = depth; w > 1 || h > 1 || d > 1;
         w = w > 1 ? w / 2 : 1, h = h > 1 ? h / 2 : 1, d = d > 1 ? d / 2 : 1)
        ++fullChain;
    if (usage & D3DUSAGE_AUTOGENMIPMAP) {
        if (levels > 1) return 0;
        levels = 1;  // no automatic generation: the single level is all there is
    }
    if (levels == 0) levels = fullChain;
    // Comes after 0 has become the full chain, so a chain longer than MAX_MIP_LEVELS is refused
    // too, not shortened.
    if (levels > fullChain || levels > d3d9pipe::MAX_MIP_LEVELS) return 0;
    return levels;
}

}  // namespace d3d9
