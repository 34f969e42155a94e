// The fast pixel path: a state key picks a specialised block routine, selected once per draw;
// the same arithmetic as the reference path, without its per-pixel dispatch on state and
// unused attributes.
#include "CpuDispatch.h"
#include "DrawContext.h"
#include "PixelBlock.h"
#include "ShaderWide.h"

#include <algorithm>

namespace d3d9pipe {
namespace {

// Draws triangles with one of two quad routines, picked by a key that PrepareFast stores in the
// context before drawing starts. TexturedKey looks for a single plain textured stage on a 32-bit
// target and fills in the key, mip level and sampler; when it declines, the generic routine runs
// the stages or the shader on a reduced set of attributes. DrawTriangleFast bounds the triangle,
// then calls DrawBand once for the whole clip or from several threads over separate row bands. The
// context is only read while drawing; the threads share the target surfaces and an atomic band
// counter.
bool IsArg(DWORD arg, DWORD select) { return arg == select; }

// Maps a stage operation onto texture, diffuse or their product; false if it is anything else.
bool StageSource(DWORD op, const DWORD* args, DWORD disabledCurrentIs, uint8_t* source) {
    // Writes the source through the pointer as a side effect, so a later failure can leave a
    // partial value behind. CURRENT counts as diffuse because the caller accepts only stage 0,
    // where no earlier stage has produced a result.
    auto single = [&](DWORD arg) {
        if (IsArg(arg, D3DTA_TEXTURE)) return *source = FAST_SOURCE_TEXTURE, true;
        if (IsArg(arg, D3DTA_DIFFUSE) || IsArg(arg, D3DTA_CURRENT)) return *source = FAST_SOURCE_DIFFUSE, true;
        return false;
    };
    switch (op) {
    case D3DTOP_SELECTARG1: return single(args[1]);
    case D3DTOP_SELECTARG2: return single(args[2]);
    case D3DTOP_MODULATE: {
        uint8_t a, b;
        if (!single(args[1])) return false;
        // The second call to single overwrites *source, so the first operand has to be saved here.
        a = *source;
        if (!single(args[2])) return false;
        b = *source;
        if (a == b) return false;  // texture squared or diffuse squared: leave to the generic routine
        *source = FAST_SOURCE_MODULATE;
        return true;
    }
    // A disabled operation passes the current value through, and the caller says what that is. For
    // alpha on stage 0 it is the diffuse alpha.
    case D3DTOP_DISABLE: *source = uint8_t(disabledCurrentIs); return true;
    default: return false;
    }
}


// Whether the block merger takes the per-pixel state: a 32-bit target written whole, no
// stencil or fog, SRCALPHA/INVSRCALPHA blending or none, 16- or 24-bit depth or none.
bool MergeKey(const DrawContext& c, FastKey* k) {
    const MergeSettings& m = c.merge;
    if (m.target.format != D3DFMT_A8R8G8B8 && m.target.format != D3DFMT_X8R8G8B8) return false;
    if (m.stencil || m.colorWriteMask != 0xF || c.fog.enabled) return false;
    if (m.blend) {
        bool srcAlpha = m.srcBlend == D3DBLEND_SRCALPHA && m.destBlend == D3DBLEND_INVSRCALPHA &&
                        m.blendOp == D3DBLENDOP_ADD && m.srcBlendAlpha == m.srcBlend &&
                        m.destBlendAlpha == m.destBlend && m.blendOpAlpha == m.blendOp;
        if (!srcAlpha) return false;
        k->blend = 1;
    }
    k->alphaTest = m.alphaTest;
    k->alphaFunc = uint8_t(std::min<DWORD>(m.alphaFunc, 255));
    k->targetHasAlpha = m.target.format == D3DFMT_A8R8G8B8;
    if (m.depthTest) {
        switch (m.depthStencil.format) {
        case D3DFMT_D24S8:
        case D3DFMT_D24X8:
        case D3DFMT_D24X4S4: k->depth = FAST_DEPTH_D24; break;
        case D3DFMT_D16:
        case D3DFMT_D16_LOCKABLE: k->depth = FAST_DEPTH_D16; break;
        default: return false;
        }
        k->depthFunc = uint8_t(std::min<DWORD>(m.depthFunc, 255));
        k->depthWrite = m.depthWrite;
    }
    k->merge = 1;
    return true;
}

bool TexturedKey(const DrawContext& c, FastSetup* f) {
    const FixedStages& st = c.stages;
    if (c.shader || st.count != 1 || st.specularAdd) return false;
    const FixedStage& stage = st.stage[0];
    if (!stage.texture || stage.texture->kind != TEXTURE_PLANAR || stage.projected || stage.resultArg != D3DTA_CURRENT)
        return false;
    // With equal filters and no mip selection the level of detail cannot change the result.
    const SamplerSettings& sm = stage.sampler;
    bool point = sm.magFilter == D3DTEXF_POINT && sm.minFilter == D3DTEXF_POINT;
    bool linear = sm.magFilter == D3DTEXF_LINEAR && sm.minFilter == D3DTEXF_LINEAR;
    if (!point && !linear) return false;
    if (sm.mipFilter != D3DTEXF_NONE && stage.texture->levelCount != 1) return false;
    const SurfaceView& level = stage.texture->levels[std::min(sm.maxMipLevel, stage.texture->levelCount - 1)];
    FastKey& k = f->key;
    switch (level.format) {
    case D3DFMT_A8R8G8B8: k.texFormat = FAST_TEXEL_A8R8G8B8; break;
    case D3DFMT_X8R8G8B8: k.texFormat = FAST_TEXEL_X8R8G8B8; break;
    case D3DFMT_A4R4G4B4: k.texFormat = FAST_TEXEL_A4R4G4B4; break;
    default: return false;
    }
    if (level.width > (1u << 20) || level.height > (1u << 20)) return false;
    if (!StageSource(stage.colorOp, stage.colorArg, FAST_SOURCE_DIFFUSE, &k.colorSource)) return false;
    if (stage.colorOp == D3DTOP_DISABLE) return false;
    if (!StageSource(stage.alphaOp, stage.alphaArg, FAST_SOURCE_DIFFUSE, &k.alphaSource)) return false;
    k.addressU = FastAddressFor(sm.addressU, level.width);
    k.addressV = FastAddressFor(sm.addressV, level.height);
    // Border texels of a 4-bit texture are not in its channel scale: the generic routine.
    bool border = k.addressU == FAST_ADDRESS_BORDER || k.addressV == FAST_ADDRESS_BORDER;
    if (border && k.texFormat == FAST_TEXEL_A4R4G4B4) return false;
    k.merge = 0;
    MergeKey(c, &k);
    k.routine = FAST_ROUTINE_TEXTURED;
    k.linear = linear;
    // An 8-bit texel point-sampled and selected reaches an 8-bit target unchanged (the 8-bit
    // step of i / 255 is i), so such draws copy texels.
    k.copy = point && k.merge && !k.blend && !k.alphaTest && !border && k.texFormat != FAST_TEXEL_A4R4G4B4 &&
             k.colorSource == FAST_SOURCE_TEXTURE && k.alphaSource == FAST_SOURCE_TEXTURE;
    f->texSet = stage.texCoordSet;
    f->texSetMask = 1u << stage.texCoordSet;
    f->colors = k.colorSource != FAST_SOURCE_TEXTURE || k.alphaSource != FAST_SOURCE_TEXTURE;
    f->level = &level;
    f->sampler = sm;
    float max[4];
    ChannelMaxima(level.format, max);
    const uint32_t shifts[4] = {16, 8, 0, 24};
    for (int ch = 0; ch < 4; ++ch) f->border[ch] = float((sm.borderColor >> shifts[ch]) & 0xFF) * max[ch] / 255.0f;
    return true;
}

// ---- The generic routine, quad by quad, with only the attributes the pixel routine reads ----

// The HAL path never runs the reference interpreter: a lone quad runs as a block of one quad.
void RunShaderQuadAsBlock(const ShaderContext& shader, const QuadAttributes& in, QuadOutput* out) {
    BlockAttributes block;
    block.liveMask = 0xF;
    block.frontFacing = in.frontFacing;
    for (uint32_t l = 0; l < QUAD_LANES; ++l) {
        for (uint32_t ch = 0; ch < 4; ++ch) {
            block.diffuse[ch][l] = in.diffuse[l][ch];
            block.specular[ch][l] = in.specular[l][ch];
            for (uint32_t set = 0; set < 8; ++set) block.tex[set][ch][l] = in.tex[set][l][ch];
        }
        block.depth[l] = in.depth[l];
        block.posX[l] = in.position[l][0];
        block.posY[l] = in.position[l][1];
    }
    BlockOutput result;
    RunShaderBlock(shader, block, &result);
    for (uint32_t l = 0; l < QUAD_LANES; ++l) {
        for (uint32_t ch = 0; ch < 4; ++ch) out->color[l][ch] = result.color[ch][l];
        if (shader.program->colorOutMask & ~1u)
            for (uint32_t t = 0; t < MAX_RENDER_TARGETS - 1; ++t)
                for (uint32_t ch = 0; ch < 4; ++ch) out->extraColor[t][l][ch] = result.extraColor[t][ch][l];
        out->depth[l] = result.depth[l];
    }
    out->depthWritten = result.depthWritten;
    out->killMask = result.killMask & 0xF;
}

void GenericTriangle(const DrawContext& c, const Triangle& t, const RasterRect& clip) {
    const FastSetup& f = c.fast;
    RasterizeTriangle(t, clip, [&](const Quad& q) {
        QuadAttributes in;
        InterpolateQuad(c, t, q, f.texSetMask, f.colors, &in);
        QuadOutput out;
        if (c.shader) {
            RunShaderQuadAsBlock(*c.shader, in, &out);
        } else {
            RunFixedStages(c.stages, in, &out);
        }
        MergeQuad(c, t, q, in, out, q.mask & ~out.killMask);
    });
}

}  // namespace

uint8_t FastAddressFor(DWORD mode, uint32_t size) {
    bool pow2 = size && !(size & (size - 1));
    switch (mode) {
    case D3DTADDRESS_CLAMP: return FAST_ADDRESS_CLAMP;
    case D3DTADDRESS_BORDER: return FAST_ADDRESS_BORDER;
    case D3DTADDRESS_WRAP: return pow2 ? FAST_ADDRESS_WRAP_POW2 : FAST_ADDRESS_OTHER;
    default: return FAST_ADDRESS_OTHER;
    }
}

void PrepareFast(DrawContext& c) {
    FastSetup f;
    if (TexturedKey(c, &f)) {
        c.fast = f;
        return;
    }
    f = FastSetup();
    if (c.shader) {
        f.texSetMask = c.shader->program->texCoordMask;
        // The wide form reads only the components it names.
        const WideProgram* wide = c.shader->program->wide.get();
        f.texComponents = 0;
        for (uint32_t set = 0; set < 8; ++set)
            if (f.texSetMask & (1u << set)) f.texComponents |= 0xFu << (4 * set);
        if (wide && c.shader->wideConst.size() == size_t(wide->constRowCount) * BLOCK_LANES)
            f.texComponents &= wide->texComponents;
        f.colors = c.shader->program->colorMask != 0 || c.fog.enabled;
        // The block routine writes render target 0 only: a shader with more bound goes quad by quad.
        if (!c.fog.enabled && !c.merge.extraMask) {
            f.key.routine = FAST_ROUTINE_SHADER;
            MergeKey(c, &f.key);
        }
    } else {
        f.texSetMask = 0;
        for (uint32_t i = 0; i < c.stages.count; ++i)
            if (c.stages.stage[i].texture) f.texSetMask |= 1u << c.stages.stage[i].texCoordSet;
        f.colors = true;
    }
    c.fast = f;
}

const char* FastRoutineName(const DrawContext& c) {
    const FastKey& k = c.fast.key;
    switch (k.routine) {
    case FAST_ROUTINE_TEXTURED:
        if (k.texFormat == FAST_TEXEL_A4R4G4B4) return k.linear ? "textured-4444-linear" : "textured-4444-point";
        if (k.copy) return "textured-8888-copy";
        return k.linear ? "textured-8888-linear" : "textured-8888-point";
    case FAST_ROUTINE_SHADER: return "block-shader";
    default: return c.shader ? "generic-shader" : "generic-stages";
    }
}

void DrawTriangleFast(const DrawContext& c, const Triangle& t, const RasterRect& clip) {
    switch (c.fast.key.routine) {
    case FAST_ROUTINE_TEXTURED: c.routines->textured(c, t, clip); return;
    case FAST_ROUTINE_SHADER: c.routines->shader(c, t, clip); return;
    default: GenericTriangle(c, t, clip); return;
    }
}

}  // namespace d3d9pipe
