// Fixed-function texture stages: decodes the stage states and runs the colour/alpha cascade.
#include "StagesFixed.h"

#include <algorithm>

namespace d3d9pipe {
namespace {

// Turns fixed-function texture state into pixel colours in two steps. ReadFixedStages unpacks the
// raw stage states into a FixedStages record, and RunFixedStages applies that record to a quad
// without going back to the draw state. Within a stage the texture is sampled for the whole quad
// first; then each lane fetches its arguments, combines them and stores the result in current or
// temp for later stages to read. What current holds at the end, plus specular if enabled, is the
// output.
Color4 ColorFromD3D(D3DCOLOR c) {
    // D3DCOLOR has alpha in the top byte, then red, green and blue: 0x80FF0000 becomes r = 1, g =
    // b = 0, a = 128/255, about 0.502.
    return {float((c >> 16) & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f, float(c & 0xFF) / 255.0f,
            float(c >> 24) / 255.0f};
}

// A NaN fails the first comparison and comes out as 0.
float Saturate(float x) { return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f; }

// Tells whether a stage needs its texture sampled. All three arguments of both operations are
// checked, even those the operation ignores, so it errs towards sampling. The texture-alpha blends
// count too, because they read the texel's alpha without naming it as an argument.
bool ReadsTexture(const FixedStage& s) {
    auto uses = [](DWORD arg) { return (arg & D3DTA_SELECTMASK) == D3DTA_TEXTURE; };
    for (int i = 0; i < 3; ++i) {
        if (uses(s.colorArg[i]) || uses(s.alphaArg[i])) return true;
    }
    return s.colorOp == D3DTOP_BLENDTEXTUREALPHA || s.colorOp == D3DTOP_BLENDTEXTUREALPHAPM ||
           s.alphaOp == D3DTOP_BLENDTEXTUREALPHA || s.alphaOp == D3DTOP_BLENDTEXTUREALPHAPM;
}

// The values an operation may blend by, besides its arguments.
struct BlendAlphas {
    float diffuse, texture, factor, current;
};

// One channel of a texture operation.
float Combine(DWORD op, float a0, float a1, float a2, float arg1Alpha, const BlendAlphas& b) {
    // Results are not clamped here, so the caller saturates: MODULATE4X of 0.5 and 0.75 gives 1.5.
    // a0 matters only to MULTIPLYADD and LERP. arg1Alpha is the alpha of argument 1 even while a
    // colour channel is computed.
    switch (op) {
    case D3DTOP_SELECTARG1: return a1;
    case D3DTOP_SELECTARG2: return a2;
    case D3DTOP_MODULATE: return a1 * a2;
    case D3DTOP_MODULATE2X: return a1 * a2 * 2.0f;
    case D3DTOP_MODULATE4X: return a1 * a2 * 4.0f;
    case D3DTOP_ADD: return a1 + a2;
    case D3DTOP_ADDSIGNED: return a1 + a2 - 0.5f;
    case D3DTOP_ADDSIGNED2X: return (a1 + a2 - 0.5f) * 2.0f;
    case D3DTOP_SUBTRACT: return a1 - a2;
    case D3DTOP_ADDSMOOTH: return a1 + a2 - a1 * a2;
    case D3DTOP_BLENDDIFFUSEALPHA: return a1 * b.diffuse + a2 * (1.0f - b.diffuse);
    case D3DTOP_BLENDTEXTUREALPHA: return a1 * b.texture + a2 * (1.0f - b.texture);
    case D3DTOP_BLENDFACTORALPHA: return a1 * b.factor + a2 * (1.0f - b.factor);
    // The first argument is taken as already multiplied by the texture alpha, so only the second
    // is scaled.
    case D3DTOP_BLENDTEXTUREALPHAPM: return a1 + a2 * (1.0f - b.texture);
    case D3DTOP_BLENDCURRENTALPHA: return a1 * b.current + a2 * (1.0f - b.current);
    case D3DTOP_PREMODULATE: return a1;
    case D3DTOP_MODULATEALPHA_ADDCOLOR: return a1 + arg1Alpha * a2;
    case D3DTOP_MODULATECOLOR_ADDALPHA: return a1 * a2 + arg1Alpha;
    case D3DTOP_MODULATEINVALPHA_ADDCOLOR: return (1.0f - arg1Alpha) * a2 + a1;
    case D3DTOP_MODULATEINVCOLOR_ADDALPHA: return (1.0f - a1) * a2 + arg1Alpha;
    case D3DTOP_MULTIPLYADD: return a0 + a1 * a2;
    case D3DTOP_LERP: return a0 * a1 + (1.0f - a0) * a2;
    default: return a1;  // bump mapping is not implemented: passes the first argument
    }
}

}  // namespace

FixedStages ReadFixedStages(const DrawState& state) {
    FixedStages f;
    f.textureFactor = ColorFromD3D(state.renderStates[D3DRS_TEXTUREFACTOR]);
    f.specularAdd = state.renderStates[D3DRS_SPECULARENABLE] != 0;
    for (uint32_t i = 0; i < TEXTURE_STAGE_COUNT; ++i) {
        const DWORD* ts = state.textureStageStates[i];
        // An operation of 0 ends the cascade like D3DTOP_DISABLE. Later stages are ignored even if
        // enabled, so the filled stages run contiguously from 0.
        if (ts[D3DTSS_COLOROP] == D3DTOP_DISABLE || ts[D3DTSS_COLOROP] == 0) break;
        FixedStage& s = f.stage[i];
        s.colorOp = ts[D3DTSS_COLOROP];
        s.colorArg[0] = ts[D3DTSS_COLORARG0];
        s.colorArg[1] = ts[D3DTSS_COLORARG1];
        s.colorArg[2] = ts[D3DTSS_COLORARG2];
        s.alphaOp = ts[D3DTSS_ALPHAOP];
        s.alphaArg[0] = ts[D3DTSS_ALPHAARG0];
        s.alphaArg[1] = ts[D3DTSS_ALPHAARG1];
        s.alphaArg[2] = ts[D3DTSS_ALPHAARG2];
        s.resultArg = (ts[D3DTSS_RESULTARG] & D3DTA_SELECTMASK) == D3DTA_TEMP ? D3DTA_TEMP : D3DTA_CURRENT;
        // The high word carries coordinate-generation flags, so only the low word is the set
        // index.
        s.texCoordSet = std::min<DWORD>(ts[D3DTSS_TEXCOORDINDEX] & 0xFFFF, 7);
        DWORD ttf = ts[D3DTSS_TEXTURETRANSFORMFLAGS];
        DWORD count = ttf & 0xFF;
        // The count sits in the low byte, below the projected flag: with D3DTTFF_PROJECTED and a
        // count of 3, component 2 divides. Counts outside 2 to 4 switch projection off.
        s.projected = (ttf & D3DTTFF_PROJECTED) && count >= 2 && count <= 4;
        s.projectComponent = s.projected ? count - 1 : 3;
        // ReadsTexture inspects the operations and arguments, so this must come after they are
        // filled in.
        s.texture = IsSampleable(state.textures[i]) && ReadsTexture(s) ? state.textures[i] : nullptr;
        s.sampler = ReadSampler(state.samplerStates[i]);
        s.constant = ColorFromD3D(ts[D3DTSS_CONSTANT]);
        f.count = i + 1;
    }
    return f;
}

void RunFixedStages(const FixedStages& f, const QuadAttributes& in, QuadOutput* out) {
    // current starts as diffuse, which therefore passes through when there are no stages; temp
    // starts at zero for stages that read it before one writes it.
    Color4 current[QUAD_LANES], temp[QUAD_LANES] = {};
    for (uint32_t lane = 0; lane < QUAD_LANES; ++lane) {
        const float* d = in.diffuse[lane];
        current[lane] = {d[0], d[1], d[2], d[3]};
    }
    for (uint32_t si = 0; si < f.count; ++si) {
        const FixedStage& s = f.stage[si];
        Color4 texel[QUAD_LANES];
        for (auto& t : texel) t = {1, 1, 1, 1};
        if (s.texture && s.texture->kind != TEXTURE_PLANAR) {
            // Cube and volume textures read three coordinates.
            float c[QUAD_LANES][3];
            for (uint32_t lane = 0; lane < QUAD_LANES; ++lane) {
                const float* tc = in.tex[s.texCoordSet][lane];
                // A zero divisor leaves the coordinates undivided instead of producing infinities
                // or NaNs.
                bool project = s.projected && tc[s.projectComponent] != 0.0f;
                for (int i = 0; i < 3; ++i) c[lane][i] = project ? tc[i] / tc[s.projectComponent] : tc[i];
            }
            // One level of detail serves the whole quad and is computed from every lane's
            // coordinates, so the loop above must finish before sampling starts.
            float lod = LodMatters(*s.texture, s.sampler) ? TextureQuadLod(*s.texture, c) : 0.0f;
            for (uint32_t lane = 0; lane < QUAD_LANES; ++lane) texel[lane] = SampleTextureAt(*s.texture, s.sampler, c[lane], lod);
        } else if (s.texture) {
            float u[QUAD_LANES], v[QUAD_LANES];
            for (uint32_t lane = 0; lane < QUAD_LANES; ++lane) {
                const float* tc = in.tex[s.texCoordSet][lane];
                u[lane] = tc[0];
                v[lane] = tc[1];
                if (s.projected && tc[s.projectComponent] != 0.0f) {
                    u[lane] /= tc[s.projectComponent];
                    v[lane] /= tc[s.projectComponent];
                }
            }
            float lod = LodMatters(*s.texture, s.sampler) ? QuadLod(*s.texture, u, v) : 0.0f;
            for (uint32_t lane = 0; lane < QUAD_LANES; ++lane)
                texel[lane] = SampleAtLod(*s.texture, s.sampler, u[lane], v[lane], lod);
        }
        for (uint32_t lane = 0; lane < QUAD_LANES; ++lane) {
            const float* d = in.diffuse[lane];
            const float* sp = in.specular[lane];
            // Fetches one argument for this lane, then applies its modifiers. With both flags set,
            // an alpha of 0.25 gives 0.75 in all four channels.
            auto arg = [&](DWORD a) {
                Color4 c;
                switch (a & D3DTA_SELECTMASK) {
                case D3DTA_DIFFUSE: c = {d[0], d[1], d[2], d[3]}; break;
                case D3DTA_CURRENT: c = current[lane]; break;
                case D3DTA_TEXTURE: c = texel[lane]; break;
                case D3DTA_TFACTOR: c = f.textureFactor; break;
                case D3DTA_SPECULAR: c = {sp[0], sp[1], sp[2], sp[3]}; break;
                case D3DTA_TEMP: c = temp[lane]; break;
                case D3DTA_CONSTANT: c = s.constant; break;
                default: c = current[lane]; break;
                }
                if (a & D3DTA_ALPHAREPLICATE) c.r = c.g = c.b = c.a;
                if (a & D3DTA_COMPLEMENT) c = {1.0f - c.r, 1.0f - c.g, 1.0f - c.b, 1.0f - c.a};
                return c;
            };
            // Blend alphas and arguments are gathered before the result is stored, so a stage can
            // read the register it overwrites.
            BlendAlphas alphas = {d[3], texel[lane].a, f.textureFactor.a, current[lane].a};
            Color4 c0 = arg(s.colorArg[0]), c1 = arg(s.colorArg[1]), c2 = arg(s.colorArg[2]);
            Color4 result;
            if (s.colorOp == D3DTOP_DOTPRODUCT3) {
                // Each channel is re-centred around zero, and the 4 is a doubling of both sides:
                // (0.5, 0.5, 1) with itself gives 4 * 0.25 = 1. The result fills alpha too, so the
                // alpha operation is not consulted.
                float dot = 4.0f * ((c1.r - 0.5f) * (c2.r - 0.5f) + (c1.g - 0.5f) * (c2.g - 0.5f) +
                                    (c1.b - 0.5f) * (c2.b - 0.5f));
                dot = Saturate(dot);
                result = {dot, dot, dot, dot};
            } else {
                // Clamping in each stage means brightness above 1 is not carried into the next.
                result.r = Saturate(Combine(s.colorOp, c0.r, c1.r, c2.r, c1.a, alphas));
                result.g = Saturate(Combine(s.colorOp, c0.g, c1.g, c2.g, c1.a, alphas));
                result.b = Saturate(Combine(s.colorOp, c0.b, c1.b, c2.b, c1.a, alphas));
                // Without an alpha operation, alpha comes from current even when the result goes
                // to temp.
                if (s.alphaOp == D3DTOP_DISABLE || s.alphaOp == 0) {
                    result.a = current[lane].a;
                } else {
                    float a0 = arg(s.alphaArg[0]).a, a1 = arg(s.alphaArg[1]).a, a2 = arg(s.alphaArg[2]).a;
                    result.a = Saturate(s.alphaOp == D3DTOP_DOTPRODUCT3
                                            ? 4.0f * (a1 - 0.5f) * (a2 - 0.5f)
                                            : Combine(s.alphaOp, a0, a1, a2, a1, alphas));
                }
            }
            (s.resultArg == D3DTA_TEMP ? temp : current)[lane] = result;
        }
    }
    for (uint32_t lane = 0; lane < QUAD_LANES; ++lane) {
        Color4 c = current[lane];
        // Specular is added after the cascade and to colour only; alpha stays as current left it.
        if (f.specularAdd) {
            const float* sp = in.specular[lane];
            c.r = Saturate(c.r + sp[0]);
            c.g = Saturate(c.g + sp[1]);
            c.b = Saturate(c.b + sp[2]);
        }
        out->color[lane][0] = c.r;
        out->color[lane][1] = c.g;
        out->color[lane][2] = c.b;
        out->color[lane][3] = c.a;
    }
}

}  // namespace d3d9pipe
