// Software vertex processing: untransformed (D3DFVF_XYZ) primitives are transformed by
// world·view·projection, lit by the enabled lights and the material (or left with their
// vertex colours), given their vertex fog factor (in the specular alpha), clipped against the
// near and far planes and the guard band and mapped to the viewport, giving the
// pre-transformed point, line or triangle list the pipeline draws.
#pragma once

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

// D3DERR_INVALIDCALL for blended positions (XYZB*, XYZW) and unknown primitive types.
HRESULT ProcessPrimitives(const DeviceState& state, D3DPRIMITIVETYPE type, UINT primitiveCount,
                          const uint8_t* vertices, UINT stride, ProcessedPrimitives& out);

}  // namespace d3d9
