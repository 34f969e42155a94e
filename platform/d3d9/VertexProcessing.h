// Software vertex processing: untransformed (D3DFVF_XYZ) primitives are transformed by
// world·view·projection, lit by the enabled lights and the material (or left with their
// vertex colours), given their vertex fog factor (in the specular alpha) and point size,
// clipped against the near and far planes and the guard band and mapped to the viewport,
// giving the pre-transformed point, line or triangle list the pipeline draws.
#pragma once

#include <functional>
#include <vector>

#include "DeviceState.h"
#include "TextureTransform.h"
#include "VertexLighting.h"

namespace d3d9 {

// Screen coordinates the rasterizer takes without clipping (the caps' guard band).
constexpr float GUARD_BAND_MIN = -32768.0f;
constexpr float GUARD_BAND_MAX = 32767.0f;

struct ProcessedPrimitives {
    std::vector<uint8_t> vertices;  // D3DFVF_XYZRHW | DIFFUSE | SPECULAR (| PSIZE for points) and texture sets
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
    float pointSize;  // in pixels, before D3DRS_POINTSIZE_MIN/MAX clamp it
};

// The screen position (x, y, z, 1/w) of a clip-space position by the viewport.
void ScreenPosition(const D3DVIEWPORT9& viewport, const float clip[4], float screen[4]);

// The fixed-function vertex stage of one draw for an untransformed FVF: world·view·projection,
// lighting, vertex fog, texture-coordinate transforms and the point size (D3DFVF_PSIZE or
// D3DRS_POINTSIZE, scaled by distance with D3DRS_POINTSCALEENABLE).
class FixedFunctionVertices {
public:
    FixedFunctionVertices(const DeviceState& state, DWORD fvf);
    // False for formats the stage does not read: no D3DFVF_XYZ position, or texture sets that
    // do not fill the vertex.
    bool Valid() const { return valid_; }
    ClipVertex Transform(const uint8_t* vertex) const;

    const TextureTransforms& TexTransforms() const { return texTransforms_; }
    const D3DMATRIX& WorldToClip() const { return viewProjection_; }  // for user clip planes
    // What the stage computes rather than carries over from the vertex.
    bool ComputesColors() const { return lighting_; }
    bool ComputesFog() const { return fogMode_ != D3DFOG_NONE; }
    bool ComputesPointSize() const { return pointScale_; }

private:
    const DeviceState& state_;
    bool valid_ = false;
    TextureTransforms texTransforms_;
    D3DMATRIX view_, worldView_, worldViewProjection_, viewProjection_;
    VertexLighting lights_;
    int normalAt_ = -1, pointSizeAt_ = -1, diffuseAt_ = -1, specularAt_ = -1, texAt_ = 0;
    bool lighting_ = false, rangeFog_ = false, pointScale_ = false;
    DWORD fogMode_ = D3DFOG_NONE;
    float fogStart_ = 0, fogEnd_ = 0, fogDensity_ = 0;
    float pointSize_ = 1, scaleA_ = 1, scaleB_ = 0, scaleC_ = 0, viewportHeight_ = 1;
};

// Clips the primitives of vertices given in clip space (load(i) is the i-th vertex in draw
// order) and maps them to the viewport; texFormat holds the output's D3DFVF_TEXCOUNT and
// coordinate size bits and texBytes the bytes of its coordinate sets. User clip planes are in
// world space when worldToClip (view · projection) is given, else in clip space (shaders).
HRESULT ClipPrimitives(const DeviceState& state, D3DPRIMITIVETYPE type, UINT primitiveCount, DWORD texFormat,
                       UINT texBytes, const std::function<ClipVertex(UINT)>& load, ProcessedPrimitives& out,
                       const D3DMATRIX* worldToClip = nullptr);

// D3DERR_INVALIDCALL for blended positions (XYZB*, XYZW) and unknown primitive types. Point lists
// come out with D3DFVF_PSIZE.
HRESULT ProcessPrimitives(const DeviceState& state, D3DPRIMITIVETYPE type, UINT primitiveCount,
                          const uint8_t* vertices, UINT stride, ProcessedPrimitives& out);

}  // namespace d3d9
