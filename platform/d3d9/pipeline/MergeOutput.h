// Output merger: alpha test, stencil and depth tests, blending, colour write mask, target write.
#pragma once

#include "Pipeline.h"

namespace d3d9pipe {

struct StencilFace {
    DWORD func = D3DCMP_ALWAYS, fail = D3DSTENCILOP_KEEP, zFail = D3DSTENCILOP_KEEP, pass = D3DSTENCILOP_KEEP;
};

// Per-pixel operation state decoded once per draw.
struct MergeSettings {
    SurfaceView target;
    SurfaceView depthStencil;
    bool alphaTest = false;
    DWORD alphaFunc = D3DCMP_ALWAYS;
    uint32_t alphaRef = 0;
    bool depthTest = false, depthWrite = false;
    DWORD depthFunc = D3DCMP_LESSEQUAL;
    bool stencil = false, twoSided = false;
    StencilFace front, back;  // back is used for counter-clockwise triangles in two-sided mode
    uint32_t stencilRef = 0, stencilMask = 0, stencilWriteMask = 0;
    bool blend = false;
    DWORD srcBlend = D3DBLEND_ONE, destBlend = D3DBLEND_ZERO, blendOp = D3DBLENDOP_ADD;
    DWORD srcBlendAlpha = D3DBLEND_ONE, destBlendAlpha = D3DBLEND_ZERO, blendOpAlpha = D3DBLENDOP_ADD;
    Color4 blendFactor;
    uint32_t colorWriteMask = 0xF;
    bool quantizeSource = true;  // source colours are rounded to 8 bits before blending
    bool floatTarget = false;    // source colours reach a float target unclamped
    // Render targets 1..3 as target 0 above: the view (bits null = unbound), D3DRS_COLORWRITEENABLE1..3
    // and how source colours reach it.
    struct ExtraTarget {
        SurfaceView view;
        uint32_t colorWriteMask = 0xF;
        bool quantizeSource = true;
        bool floatTarget = false;
    };
    ExtraTarget extra[MAX_RENDER_TARGETS - 1];
    uint32_t extraMask = 0;  // bit i - 1: render target i is bound
};

MergeSettings ReadMerge(const DrawState& state);

bool CompareValues(DWORD func, uint32_t value, uint32_t reference);

// Rounds a shader or stage colour to what the blender receives: clamped, 8-bit steps.
float ToBlenderInput(float c, bool quantize);

// Runs the per-pixel operations for the pixel at (x, y), which must lie inside the target.
void MergePixel(const MergeSettings& m, int32_t x, int32_t y, const float color[4], float depth,
                bool clockwise);

// The same with a colour for each render target: the alpha test reads oC0, depth and stencil run
// once, then each bound target in written (bit i = oCi) is blended and written with its mask.
void MergePixelTargets(const MergeSettings& m, int32_t x, int32_t y, const float* const colors[MAX_RENDER_TARGETS],
                       uint32_t written, float depth, bool clockwise);

}  // namespace d3d9pipe
