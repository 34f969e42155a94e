// Bytecode queries (version, size, comments, declared semantics) and the device's profiles.
#include <d3dx9.h>

#include <cstring>
#include <vector>

#include "ShaderBytecode.h"

namespace {

// Answers questions about Direct3D 9 shader bytecode and about the shader profiles a device
// supports. The size, comment and semantics queries first measure the code with ShaderTokenCount,
// where a count of 0 marks bytecode that cannot be walked. Both semantics exports share Semantics,
// which visits each instruction, gathers distinct usage and index pairs in a vector and passes
// them to Report. The profile queries look only at the device's caps.
constexpr DWORD PARAM_MARKER = 0x80000000u;

// The type is split over two bit fields, and the second shift puts its bits above the three low
// ones. Token 0x80000800 gives 0 | 8 = 8, which is D3DSPR_COLOROUT.
DWORD RegisterType(DWORD token) {
    return ((token & D3DSP_REGTYPE_MASK) >> D3DSP_REGTYPE_SHIFT) |
           ((token & D3DSP_REGTYPE_MASK2) >> D3DSP_REGTYPE_SHIFT2);
}

// Keeps the order of first appearance, so a register written by several instructions is listed
// once.
void Add(std::vector<D3DXSEMANTIC>& out, UINT usage, UINT index) {
    for (const D3DXSEMANTIC& s : out)
        if (s.Usage == usage && s.UsageIndex == index) return;
    out.push_back({usage, index});
}

// No capacity is passed in, so the array must have room for every semantic found. A call with null
// semantics fetches just the count.
HRESULT Report(const std::vector<D3DXSEMANTIC>& found, D3DXSEMANTIC* semantics, UINT* count) {
    if (semantics) std::memcpy(semantics, found.data(), found.size() * sizeof(D3DXSEMANTIC));
    if (count) *count = static_cast<UINT>(found.size());
    return D3D_OK;
}

// Inputs: what dcl declares on v# (and on t# of ps_2_0, which are texture coordinates).
// Outputs: dcl on o# (vs_3_0), else every output register an instruction writes.
HRESULT Semantics(const DWORD* function, bool outputs, D3DXSEMANTIC* semantics, UINT* count) {
    size_t n = d3dx::ShaderTokenCount(function);
    if (!n) return D3DERR_INVALIDCALL;
    // The high word tells the shader kind: 0xFFFF0200 is ps_2_0, 0xFFFE0200 is vs_2_0.
    const bool pixel = (function[0] & 0xFFFF0000u) == 0xFFFF0000u;
    const bool major3 = D3DSHADER_VERSION_MAJOR(function[0]) >= 3;
    std::vector<D3DXSEMANTIC> found;
    d3dx::ForEachInstruction(function, n, [&](DWORD op, const DWORD* p, size_t len) {
        DWORD opcode = op & D3DSI_OPCODE_MASK;
        // The literals of these instructions may have bit 31 set, as -1.0f (0xBF800000) does, and
        // would pass for register tokens below.
        if (opcode == D3DSIO_DEF || opcode == D3DSIO_DEFI || opcode == D3DSIO_DEFB) return;
        if (opcode == D3DSIO_DCL && len == 2) {
            DWORD type = RegisterType(p[1]);
            // p[0] describes the semantic and p[1] the register: 0x80010005 gives usage 5, index
            // 1, which is TEXCOORD1.
            UINT usage = p[0] & 0x1F, index = (p[0] >> 16) & 0xF;
            if (!outputs && type == D3DSPR_INPUT) {
                // Before ps_3_0 the v# registers are colours, so the register number serves as the
                // index: v1 becomes COLOR1.
                if (pixel && !major3) Add(found, D3DDECLUSAGE_COLOR, p[1] & D3DSP_REGNUM_MASK);
                else Add(found, usage, index);
            } else if (!outputs && type == D3DSPR_TEXTURE && pixel) {
                Add(found, D3DDECLUSAGE_TEXCOORD, p[1] & D3DSP_REGNUM_MASK);
            } else if (outputs && type == D3DSPR_OUTPUT && !pixel && major3) {
                Add(found, usage, index);
            }
            return;
        }
        // Shaders of vs_3_0 must stop here: their o# registers share the type number of the older
        // oT#, so the scan would report them as texture coordinates.
        if (!outputs || (!pixel && major3)) return;
        for (size_t k = 0; k < len; ++k) {
            if (!(p[k] & PARAM_MARKER)) continue;
            DWORD type = RegisterType(p[k]), reg = p[k] & D3DSP_REGNUM_MASK;
            if (pixel) {
                if (type == D3DSPR_COLOROUT) Add(found, D3DDECLUSAGE_COLOR, reg);
                else if (type == D3DSPR_DEPTHOUT) Add(found, D3DDECLUSAGE_DEPTH, 0);
            } else if (type == D3DSPR_RASTOUT) {
                // Indexed by register number within the rasteriser outputs: oPos is 0, oFog 1,
                // oPts 2.
                static const UINT RASTER[] = {D3DDECLUSAGE_POSITION, D3DDECLUSAGE_FOG, D3DDECLUSAGE_PSIZE};
                if (reg < 3) Add(found, RASTER[reg], 0);
            } else if (type == D3DSPR_ATTROUT) {
                Add(found, D3DDECLUSAGE_COLOR, reg);
            } else if (type == D3DSPR_TEXCRDOUT) {
                Add(found, D3DDECLUSAGE_TEXCOORD, reg);
            }
        }
    });
    return Report(found, semantics, count);
}

}  // namespace

extern "C" DWORD WINAPI D3DXGetShaderVersion(const DWORD* pFunction) { return pFunction ? pFunction[0] : 0; }

extern "C" UINT WINAPI D3DXGetShaderSize(const DWORD* pFunction) {
    return static_cast<UINT>(d3dx::ShaderTokenCount(pFunction) * sizeof(DWORD));
}

extern "C" HRESULT WINAPI D3DXFindShaderComment(const DWORD* pFunction, DWORD FourCC, LPCVOID* ppData,
                                                UINT* pSizeInBytes) {
    // Cleared first, so that a failure and S_FALSE both leave null and 0. S_FALSE passes
    // SUCCEEDED, so callers must check for it.
    if (ppData) *ppData = nullptr;
    if (pSizeInBytes) *pSizeInBytes = 0;
    if (!pFunction || !d3dx::ShaderTokenCount(pFunction)) return D3DERR_INVALIDCALL;
    const DWORD* data = nullptr;
    UINT bytes = 0;
    if (!d3dx::FindComment(pFunction, FourCC, &data, &bytes)) return S_FALSE;
    if (ppData) *ppData = data;
    if (pSizeInBytes) *pSizeInBytes = bytes;
    return D3D_OK;
}

extern "C" HRESULT WINAPI D3DXGetShaderInputSemantics(const DWORD* pFunction, D3DXSEMANTIC* pSemantics, UINT* pCount) {
    return Semantics(pFunction, false, pSemantics, pCount);
}

extern "C" HRESULT WINAPI D3DXGetShaderOutputSemantics(const DWORD* pFunction, D3DXSEMANTIC* pSemantics, UINT* pCount) {
    return Semantics(pFunction, true, pSemantics, pCount);
}

extern "C" LPCSTR WINAPI D3DXGetPixelShaderProfile(LPDIRECT3DDEVICE9 pDevice) {
    if (!pDevice) return nullptr;
    D3DCAPS9 caps;
    std::memset(&caps, 0, sizeof caps);
    if (FAILED(pDevice->GetDeviceCaps(&caps))) return nullptr;
    // Version numbers grow with major, then minor, so testing from the highest down finds the best
    // profile. A device limited to ps_1_4 gets null.
    if (caps.PixelShaderVersion >= D3DPS_VERSION(3, 0)) return "ps_3_0";
    if (caps.PixelShaderVersion >= D3DPS_VERSION(2, 0)) return "ps_2_0";
    return nullptr;
}

extern "C" LPCSTR WINAPI D3DXGetVertexShaderProfile(LPDIRECT3DDEVICE9 pDevice) {
    if (!pDevice) return nullptr;
    D3DCAPS9 caps;
    std::memset(&caps, 0, sizeof caps);
    if (FAILED(pDevice->GetDeviceCaps(&caps))) return nullptr;
    if (caps.VertexShaderVersion >= D3DVS_VERSION(3, 0)) return "vs_3_0";
    if (caps.VertexShaderVersion >= D3DVS_VERSION(2, 0)) return "vs_2_0";
    if (caps.VertexShaderVersion >= D3DVS_VERSION(1, 1)) return "vs_1_1";
    return nullptr;
}
