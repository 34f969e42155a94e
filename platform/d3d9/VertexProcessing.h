// Software vertex processing: untransformed (D3DFVF_XYZ) primitives are transformed by
// world·view·projection, lit by the enabled lights and the material (or left with their
// vertex colours), given their vertex fog factor (in the specular alpha), clipped against the
// near and far planes and the guard band and mapped to the viewport, giving the
// pre-transformed point, line or triangle list the pipeline draws.
#pragma once

#include <functional>
#include <vector>

#include "DeviceState.h"

namespace d3d9 {

// Screen coordinates the rasterizer takes without clipping (the caps' guard band).
constexpr float GUARD_BAND_MIN = -32768.0f;
constexpr float GUARD_BAND_MAX = 32767.0f;

struct ProcessedPrimitives {
    std::vector<uint8_t> vertices;  // D3DFVF_XYZRHW | DIFFUSE | SPECULAR and the input's texture sets
    DWORD fvf = 0;
    UINT stride = 0;
    D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST;  // strips and fans come out as lists
    UINT count = 0;                              // primitives left after clipping
};

constexpr int MAX_TEX_FLOATS = 32;  // eight sets of up to four coordinates

// A vertex in clip space, as the fixed-function transform or a vertex shader leaves it.
struct ClipVertex {
    float pos[4];
    float diffuse[4];
    float specular[4];
    float tex[MAX_TEX_FLOATS];
};

// Clips the primitives of vertices given in clip space (load(i) is the i-th vertex in draw
// order) and maps them to the viewport; texFormat holds the output's D3DFVF_TEXCOUNT and
// coordinate size bits and texBytes the bytes of its coordinate sets. User clip planes are in
// world space when worldToClip (view · projection) is given, else in clip space (shaders).
HRESULT ClipPrimitives(const DeviceState& state, D3DPRIMITIVETYPE type, UINT primitiveCount, DWORD texFormat,
                       UINT texBytes, const std::function<ClipVertex(UINT)>& load, ProcessedPrimitives& out,
                       const D3DMATRIX* worldToClip = nullptr);

// D3DERR_INVALIDCALL for blended positions (XYZB*, XYZW) and unknown primitive types.
HRESULT ProcessPrimitives(const DeviceState& state, D3DPRIMITIVETYPE type, UINT primitiveCount,
                          const uint8_t* vertices, UINT stride, ProcessedPrimitives& out);

}  // namespace d3d9
