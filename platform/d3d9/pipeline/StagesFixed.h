// Fixed-function texture stages: the COLOROP/ALPHAOP cascade over diffuse, textures and factors.
#pragma once

#include "PixelQuad.h"
#include "SampleTexture.h"

namespace d3d9pipe {

struct FixedStage {
    DWORD colorOp = D3DTOP_DISABLE, colorArg[3] = {};  // arg0, arg1, arg2
    DWORD alphaOp = D3DTOP_DISABLE, alphaArg[3] = {};
    DWORD resultArg = D3DTA_CURRENT;
    uint32_t texCoordSet = 0;
    bool projected = false;
    uint32_t projectComponent = 3;  // which coordinate divides when projected
    const TextureView* texture = nullptr;  // null or unusable = reads as opaque white
    SamplerSettings sampler;
    Color4 constant;
};

// Texture-stage state decoded once per draw.
struct FixedStages {
    uint32_t count = 0;  // stages before the first disabled one
    FixedStage stage[8];
    Color4 textureFactor;
    bool specularAdd = false;
};

FixedStages ReadFixedStages(const DrawState& state);

// Runs the stage cascade for one quad; output colours are in 0..1.
void RunFixedStages(const FixedStages& stages, const QuadAttributes& in, QuadOutput* out);

}  // namespace d3d9pipe
