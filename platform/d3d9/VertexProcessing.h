// Software vertex processing: untransformed (D3DFVF_XYZ) triangles are transformed by
// world·view·projection, lit by the model of a device without lights (emissive plus global
// ambient), clipped against the view volume and mapped to the viewport, giving the
// pre-transformed triangle list the pipeline draws.
#pragma once

#include <vector>

#include "DeviceState.h"

namespace d3d9 {

struct ProcessedTriangles {
    std::vector<uint8_t> vertices;  // D3DFVF_XYZRHW | DIFFUSE | SPECULAR and the input's texture sets
    DWORD fvf = 0;
    UINT stride = 0;
    UINT triangleCount = 0;
};

// D3DERR_INVALIDCALL for point and line primitives and for blended positions (XYZB*, XYZW).
HRESULT ProcessTriangles(const DeviceState& state, D3DPRIMITIVETYPE type, UINT primitiveCount, const uint8_t* vertices,
                         UINT stride, ProcessedTriangles& out);

}  // namespace d3d9
