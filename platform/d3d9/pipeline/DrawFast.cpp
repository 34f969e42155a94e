// The fast pixel path: a state key picks a specialised quad routine; the same arithmetic as the
// reference path, without its per-pixel dispatch on state and unused attributes.
#include "DrawContext.h"
#include "PixelBlock.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

namespace d3d9pipe {
namespace {

bool IsArg(DWORD arg, DWORD select) { return arg == select; }

// Maps a stage operation onto texture, diffuse or their product; false if it is anything else.
bool StageSource(DWORD op, const DWORD* args, DWORD disabledCurrentIs, uint8_t* source) {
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
        a = *source;
        if (!single(args[2])) return false;
        b = *source;
        if (a == b) return false;  // texture squared or diffuse squared: leave to the generic routine
        *source = FAST_SOURCE_MODULATE;
        return true;
    }
    case D3DTOP_DISABLE: *source = uint8_t(disabledCurrentIs); return true;
    default: return false;
    }
}

bool TexturedKey(const DrawContext& c, FastSetup* f) {
    const FixedStages& st = c.stages;
    const MergeSettings& m = c.merge;
    if (c.shader || st.count != 1 || st.specularAdd) return false;
    const FixedStage& stage = st.stage[0];
    if (!stage.texture || stage.projected || stage.resultArg != D3DTA_CURRENT) return false;
    const SurfaceView& level0 = stage.texture->levels[0];
    if (level0.format != D3DFMT_A8R8G8B8 && level0.format != D3DFMT_X8R8G8B8) return false;
    // With equal filters and no mip selection the level of detail cannot change the result.
    const SamplerSettings& sm = stage.sampler;
    bool point = sm.magFilter == D3DTEXF_POINT && sm.minFilter == D3DTEXF_POINT;
    bool linear = sm.magFilter == D3DTEXF_LINEAR && sm.minFilter == D3DTEXF_LINEAR;
    if (!point && !linear) return false;
    if (sm.mipFilter != D3DTEXF_NONE && stage.texture->levelCount != 1) return false;
    if (!StageSource(stage.colorOp, stage.colorArg, FAST_SOURCE_DIFFUSE, &f->key.colorSource)) return false;
    if (stage.colorOp == D3DTOP_DISABLE) return false;
    if (!StageSource(stage.alphaOp, stage.alphaArg, FAST_SOURCE_DIFFUSE, &f->key.alphaSource)) return false;
    if (m.target.format != D3DFMT_A8R8G8B8 && m.target.format != D3DFMT_X8R8G8B8) return false;
    if (m.stencil || m.colorWriteMask != 0xF || c.fog.enabled) return false;
    if (m.blend) {
        bool srcAlpha = m.srcBlend == D3DBLEND_SRCALPHA && m.destBlend == D3DBLEND_INVSRCALPHA &&
                        m.blendOp == D3DBLENDOP_ADD && m.srcBlendAlpha == m.srcBlend &&
                        m.destBlendAlpha == m.destBlend && m.blendOpAlpha == m.blendOp;
        if (!srcAlpha) return false;
        f->key.blend = 1;
    }
    f->key.routine = FAST_ROUTINE_TEXTURED_8888;
    f->key.linear = linear;
    f->key.alphaTest = m.alphaTest;
    f->key.depth = m.depthTest;
    f->key.targetHasAlpha = m.target.format == D3DFMT_A8R8G8B8;
    f->texSet = stage.texCoordSet;
    f->level = &stage.texture->levels[std::min(sm.maxMipLevel, stage.texture->levelCount - 1)];
    f->sampler = sm;
    return true;
}

// ---- The textured routine ----

inline Color4 Texel8888(const SurfaceView& level, const SamplerSettings& s, bool hasAlpha, int64_t i, int64_t j) {
    int64_t x, y;
    if (!AddressTexel(s.addressU, i, level.width, &x) || !AddressTexel(s.addressV, j, level.height, &y))
        return s.border;
    uint32_t t;
    std::memcpy(&t, level.bits + ptrdiff_t(y) * level.pitch + size_t(x) * 4, 4);
    return {Unorm8(t >> 16), Unorm8(t >> 8), Unorm8(t), hasAlpha ? Unorm8(t >> 24) : 1.0f};
}

template <bool LINEAR>
inline Color4 Sample8888(const SurfaceView& level, const SamplerSettings& s, bool hasAlpha, float u, float v) {
    if (!LINEAR) {
        double tx = SnapTexel(double(u) * level.width), ty = SnapTexel(double(v) * level.height);
        return Texel8888(level, s, hasAlpha, FloorToInt(tx), FloorToInt(ty));
    }
    double tx = SnapTexel(double(u) * level.width) - 0.5, ty = SnapTexel(double(v) * level.height) - 0.5;
    int64_t i = FloorToInt(tx), j = FloorToInt(ty);
    float fx = float(tx - double(i)), fy = float(ty - double(j));
    Color4 c00 = Texel8888(level, s, hasAlpha, i, j), c10 = Texel8888(level, s, hasAlpha, i + 1, j);
    Color4 c01 = Texel8888(level, s, hasAlpha, i, j + 1), c11 = Texel8888(level, s, hasAlpha, i + 1, j + 1);
    auto mix = [fx, fy](float a, float b, float c, float d) {
        return (a * (1.0f - fx) + b * fx) * (1.0f - fy) + (c * (1.0f - fx) + d * fx) * fy;
    };
    return {mix(c00.r, c10.r, c01.r, c11.r), mix(c00.g, c10.g, c01.g, c11.g), mix(c00.b, c10.b, c01.b, c11.b),
            mix(c00.a, c10.a, c01.a, c11.a)};
}

inline float Sat(float x) { return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f; }

inline uint32_t To8(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 1.0f) return 255;
    return uint32_t(v * 255.0f + 0.5f);
}

inline float Pick(uint8_t source, float texel, float diffuse) {
    switch (source) {
    case FAST_SOURCE_TEXTURE: return texel;
    case FAST_SOURCE_DIFFUSE: return diffuse;
    default: return Sat(texel * diffuse);
    }
}

template <bool LINEAR>
void TexturedTriangle(const DrawContext& c, const Triangle& t, const RasterRect& clip) {
    const FastSetup& f = c.fast;
    const FastKey k = f.key;
    const SurfaceView& level = *f.level;
    bool texHasAlpha = level.format == D3DFMT_A8R8G8B8;
    bool needDiffuse = k.colorSource != FAST_SOURCE_TEXTURE || k.alphaSource != FAST_SOURCE_TEXTURE;
    const MergeSettings& m = c.merge;
    const SurfaceView& rt = m.target;
    const uint32_t set = f.texSet;
    RasterizeTriangle(t, clip, [&](const Quad& q) {
        for (uint32_t lane = 0; lane < QUAD_LANES; ++lane) {
            if (!(q.mask & (1u << lane))) continue;
            double p[3];
            PerspectiveWeights(t, q.w[lane], p);
            float u = Interpolate(p, t.v[0]->tex[set][0], t.v[1]->tex[set][0], t.v[2]->tex[set][0]);
            float v = Interpolate(p, t.v[0]->tex[set][1], t.v[1]->tex[set][1], t.v[2]->tex[set][1]);
            Color4 tx = Sample8888<LINEAR>(level, f.sampler, texHasAlpha, u, v);
            float d[4] = {1, 1, 1, 1};
            if (needDiffuse) {
                for (int ch = 0; ch < 4; ++ch) {
                    d[ch] = c.flatShading ? QuantizeColor(t.flat->diffuse[ch])
                                          : QuantizeColor(Interpolate(p, t.v[0]->diffuse[ch], t.v[1]->diffuse[ch],
                                                                      t.v[2]->diffuse[ch]));
                }
            }
            float s[4] = {Sat(Pick(k.colorSource, tx.r, d[0])), Sat(Pick(k.colorSource, tx.g, d[1])),
                          Sat(Pick(k.colorSource, tx.b, d[2])), Sat(Pick(k.alphaSource, tx.a, d[3]))};
            for (float& x : s) x = ToBlenderInput(x, true);
            if (k.alphaTest && !CompareValues(m.alphaFunc, To8(s[3]), m.alphaRef)) continue;
            int32_t x = q.x + int32_t(lane & 1), y = q.y + int32_t(lane >> 1);
            if (k.depth) {
                const SurfaceView& ds = m.depthStencil;
                uint8_t* dp = ds.bits + ptrdiff_t(y) * ds.pitch + size_t(x) * BytesPerPixel(ds.format);
                uint32_t z = DepthFromFloat(ds.format, InterpolateDepth(t, q.w[lane]));
                if (!CompareValues(m.depthFunc, z, ReadDepth(ds.format, dp))) continue;
                if (m.depthWrite) WriteDepth(ds.format, z, dp);
            }
            uint8_t* px = rt.bits + ptrdiff_t(y) * rt.pitch + size_t(x) * 4;
            if (k.blend) {
                uint32_t old;
                std::memcpy(&old, px, 4);
                float dc[4] = {Unorm8(old >> 16), Unorm8(old >> 8), Unorm8(old), k.targetHasAlpha ? Unorm8(old >> 24) : 1.0f};
                float sa = s[3], inv = 1.0f - s[3];
                for (int ch = 0; ch < 4; ++ch) s[ch] = s[ch] * sa + dc[ch] * inv;
            }
            uint32_t out = (To8(s[0]) << 16) | (To8(s[1]) << 8) | To8(s[2]);
            out |= k.targetHasAlpha ? To8(s[3]) << 24 : 0xFF000000u;
            std::memcpy(px, &out, 4);
        }
    });
}

// ---- The generic routine with only the attributes the pixel routine reads ----

void MergeQuad(const DrawContext& c, const Triangle& t, const Quad& q, const QuadAttributes& in, uint32_t live,
               const float (*color)[4], const float* depth) {
    for (uint32_t lane = 0; lane < QUAD_LANES; ++lane) {
        if (!(live & (1u << lane))) continue;
        float rgba[4] = {color[lane][0], color[lane][1], color[lane][2], color[lane][3]};
        if (c.fog.enabled) ApplyFog(c.fog, in.specular[lane][3], in.depth[lane], rgba);
        MergePixel(c.merge, q.x + int32_t(lane & 1), q.y + int32_t(lane >> 1), rgba, depth[lane], t.clockwise);
    }
}

void StagesTriangle(const DrawContext& c, const Triangle& t, const RasterRect& clip) {
    const FastSetup& f = c.fast;
    RasterizeTriangle(t, clip, [&](const Quad& q) {
        QuadAttributes in;
        InterpolateQuad(c, t, q, f.texSetMask, f.colors, &in);
        QuadOutput out;
        RunFixedStages(c.stages, in, &out);
        MergeQuad(c, t, q, in, q.mask & ~out.killMask, out.color, in.depth);
    });
}

// Quads are gathered four at a time into a block for the shader, then merged in raster order.
void ShaderTriangle(const DrawContext& c, const Triangle& t, const RasterRect& clip) {
    const FastSetup& f = c.fast;
    Quad quads[BLOCK_QUADS];
    QuadAttributes attrs[BLOCK_QUADS];
    uint32_t count = 0;
    BlockAttributes in;
    BlockOutput out;
    auto flush = [&]() {
        in.liveMask = 0;
        in.frontFacing = t.clockwise;
        for (uint32_t b = 0; b < count; ++b) {
            const QuadAttributes& a = attrs[b];
            in.liveMask |= quads[b].mask << (4 * b);
            for (uint32_t l = 0; l < QUAD_LANES; ++l) {
                uint32_t i = 4 * b + l;
                for (uint32_t ch = 0; ch < 4; ++ch) {
                    if (f.colors) {
                        in.diffuse[ch][i] = a.diffuse[l][ch];
                        in.specular[ch][i] = a.specular[l][ch];
                    }
                    for (uint32_t set = 0; set < 8; ++set)
                        if (f.texSetMask & (1u << set)) in.tex[set][ch][i] = a.tex[set][l][ch];
                }
                in.depth[i] = a.depth[l];
                in.posX[i] = a.position[l][0];
                in.posY[i] = a.position[l][1];
            }
        }
        RunShaderBlock(*c.shader, in, &out);
        for (uint32_t b = 0; b < count; ++b) {
            float color[QUAD_LANES][4], depth[QUAD_LANES];
            for (uint32_t l = 0; l < QUAD_LANES; ++l) {
                uint32_t i = 4 * b + l;
                for (uint32_t ch = 0; ch < 4; ++ch) color[l][ch] = out.color[ch][i];
                depth[l] = out.depthWritten ? out.depth[i] : attrs[b].depth[l];
            }
            uint32_t live = quads[b].mask & ~(out.killMask >> (4 * b));
            MergeQuad(c, t, quads[b], attrs[b], live, color, depth);
        }
        count = 0;
    };
    RasterizeTriangle(t, clip, [&](const Quad& q) {
        quads[count] = q;
        attrs[count] = QuadAttributes();
        InterpolateQuad(c, t, q, f.texSetMask, f.colors, &attrs[count]);
        if (++count == BLOCK_QUADS) flush();
    });
    if (count) flush();
}

void GenericTriangle(const DrawContext& c, const Triangle& t, const RasterRect& clip) {
    if (c.shader) {
        ShaderTriangle(c, t, clip);
    } else {
        StagesTriangle(c, t, clip);
    }
}

}  // namespace

void PrepareFast(DrawContext& c) {
    FastSetup f;
    if (TexturedKey(c, &f)) {
        c.fast = f;
        return;
    }
    f.key = FastKey{};
    if (c.shader) {
        f.texSetMask = c.shader->program->texCoordMask;
        f.colors = c.shader->program->colorMask != 0 || c.fog.enabled;
    } else {
        f.texSetMask = 0;
        for (uint32_t i = 0; i < c.stages.count; ++i)
            if (c.stages.stage[i].texture) f.texSetMask |= 1u << c.stages.stage[i].texCoordSet;
        f.colors = true;
    }
    c.fast = f;
}

const char* FastRoutineName(const DrawContext& c) {
    switch (c.fast.key.routine) {
    case FAST_ROUTINE_TEXTURED_8888: return c.fast.key.linear ? "textured-8888-linear" : "textured-8888-point";
    default: return c.shader ? "generic-shader" : "generic-stages";
    }
}

namespace {

void DrawBand(const DrawContext& c, const Triangle& t, const RasterRect& band) {
    switch (c.fast.key.routine) {
    case FAST_ROUTINE_TEXTURED_8888:
        if (c.fast.key.linear) {
            TexturedTriangle<true>(c, t, band);
        } else {
            TexturedTriangle<false>(c, t, band);
        }
        return;
    default: GenericTriangle(c, t, band); return;
    }
}

constexpr int64_t FAST_PARALLEL_MIN_PIXELS = 16384;  // smaller triangles are not worth a thread
constexpr uint32_t FAST_MAX_THREADS = 8;

}  // namespace

// Large triangles are split into bands of whole quad rows drawn on several threads. A pixel's
// result depends only on its own quad and on earlier triangles, and bands share no pixels, so
// the image is the same as drawn on one thread.
void DrawTriangleFast(const DrawContext& c, const Triangle& t) {
    int64_t minY = std::min({t.fy[0], t.fy[1], t.fy[2]}) >> RASTER_SUBPIXEL_BITS;
    int64_t maxY = (std::max({t.fy[0], t.fy[1], t.fy[2]}) >> RASTER_SUBPIXEL_BITS) + 1;
    int64_t minX = std::min({t.fx[0], t.fx[1], t.fx[2]}) >> RASTER_SUBPIXEL_BITS;
    int64_t maxX = (std::max({t.fx[0], t.fx[1], t.fx[2]}) >> RASTER_SUBPIXEL_BITS) + 1;
    int64_t y0 = std::max<int64_t>(minY, c.clip.y0), y1 = std::min<int64_t>(maxY, c.clip.y1);
    int64_t x0 = std::max<int64_t>(minX, c.clip.x0), x1 = std::min<int64_t>(maxX, c.clip.x1);
    uint32_t threads = std::min(FAST_MAX_THREADS, std::max(1u, std::thread::hardware_concurrency()));
    int64_t rows = y1 - y0;
    if (y0 >= y1 || x0 >= x1 || (x1 - x0) * rows < FAST_PARALLEL_MIN_PIXELS || threads < 2 || rows < 32) {
        DrawBand(c, t, c.clip);
        return;
    }
    // Bands of a few quad rows, taken in turn by the workers so that wide and narrow parts of the
    // triangle spread evenly. Band edges fall on even rows: every quad lies in exactly one band.
    const int64_t step = 8;
    std::vector<RasterRect> bands;
    for (int64_t y = y0 & ~int64_t(1); y < y1; y += step) {
        RasterRect b = c.clip;
        b.y0 = int32_t(std::max<int64_t>(y, c.clip.y0));
        b.y1 = int32_t(std::min<int64_t>(y + step, c.clip.y1));
        if (b.y0 < b.y1) bands.push_back(b);
    }
    std::atomic<size_t> next{0};
    auto work = [&]() {
        for (size_t i = next++; i < bands.size(); i = next++) DrawBand(c, t, bands[i]);
    };
    std::vector<std::thread> workers;
    try {
        for (uint32_t i = 1; i < threads; ++i) workers.emplace_back(work);
    } catch (const std::system_error&) {
        // Fewer threads than asked: the ones started and this one share the bands.
    }
    work();
    for (std::thread& w : workers) w.join();
}

}  // namespace d3d9pipe
