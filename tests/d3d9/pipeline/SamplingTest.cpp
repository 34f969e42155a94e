// Texture sampling: point and bilinear by the formula, address modes, border colour, mips.
#include "BlockSampler.h"
#include "CpuDispatch.h"
#include "PipelineFixture.h"
#include "PixelMath.h"
#include "SampleTexture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace d3d9pipe::test {
namespace {

// A 64x32 texture whose texels all differ.
D3DCOLOR Pattern(uint32_t i, uint32_t j) {
    // The products are cut to eight bits, so channels wrap instead of growing steadily; texel (1,
    // 0) is red 4, green 37, blue 3. Alpha is always 0xFF.
    return D3DCOLOR_ARGB(0xFF, (i * 4 + j * 7) & 0xFF, (i * 37 + j * 11) & 0xFF, (i * j * 5 + 3) & 0xFF);
}

// Set writes through level.view.bits, and view.levels[0] points at the same bytes, so the texture
// sees the texels without a second copy step. Returning t by value relies on a moved vector
// keeping its heap buffer; a copied OwnedTexture would still point at the memory of its source.
OwnedTexture MakePatternTexture() {
    OwnedTexture t(64, 32, D3DFMT_A8R8G8B8);
    for (uint32_t j = 0; j < 32; ++j)
        for (uint32_t i = 0; i < 64; ++i) t.level.Set(i, j, Pattern(i, j));
    return t;
}

// Stores the address of tex and a view of rt's memory, so both must outlive the returned state.
DrawState PanelState(OwnedSurface& rt, const TextureView& tex, DWORD filter) {
    DrawState s = MakeState(rt);
    s.fvf = TEX_FVF;
    s.textures[0] = &tex;
    // Stage 0 passes the texture colour through unchanged and stage 1 ends the chain, so a target
    // pixel can be compared directly with a texel.
    s.textureStageStates[0][D3DTSS_COLOROP] = D3DTOP_SELECTARG1;
    s.textureStageStates[0][D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    s.textureStageStates[1][D3DTSS_COLOROP] = D3DTOP_DISABLE;
    s.samplerStates[0][D3DSAMP_MINFILTER] = filter;
    s.samplerStates[0][D3DSAMP_MAGFILTER] = filter;
    // Clamping keeps bilinear reads at the panel's edge on the edge texel; under the default wrap
    // mode they would blend in the opposite side. Tests of other modes overwrite these two states
    // afterwards.
    s.samplerStates[0][D3DSAMP_ADDRESSU] = D3DTADDRESS_CLAMP;
    s.samplerStates[0][D3DSAMP_ADDRESSV] = D3DTADDRESS_CLAMP;
    return s;
}

// The panel spreads 64 texels over 320 pixels and 32 over 160, so each texel covers a 5x5 block.
// Direct3D 9 has pixel centres at whole coordinates, so column k samples u = k / 320: at k = 7, u
// * 64 is 1.4, which is texel 1, or 7 / 5 in integer division.
TEST(Sampling, PointSampledPanelShowsTexelKOverFiveAtColumnK) {
    OwnedTexture tex = MakePatternTexture();
    for (PipelineKind kind : {PipelineKind::Reference, PipelineKind::Fast}) {
        OwnedSurface rt(340, 180, D3DFMT_X8R8G8B8);
        DrawState s = PanelState(rt, tex.view, D3DTEXF_POINT);
        ASSERT_EQ(DrawFan(s, PanelFan(10, 10, 320, 160), kind), D3D_OK);
        for (uint32_t m = 0; m < 160; ++m)
            for (uint32_t k = 0; k < 320; ++k)
                ASSERT_EQ(rt.Get(10 + k, 10 + m), Pattern(k / 5, m / 5)) << k << "," << m;
    }
}

// Recomputes the filter in double precision from Pattern itself, not from the texture's memory,
// and holds both pipeline kinds to the same result.
TEST(Sampling, BilinearPanelMatchesTheFormulaWithClamping) {
    OwnedTexture tex = MakePatternTexture();
    for (PipelineKind kind : {PipelineKind::Reference, PipelineKind::Fast}) {
        OwnedSurface rt(340, 180, D3DFMT_X8R8G8B8);
        DrawState s = PanelState(rt, tex.view, D3DTEXF_LINEAR);
        ASSERT_EQ(DrawFan(s, PanelFan(10, 10, 320, 160), kind), D3D_OK);
        for (uint32_t m = 0; m < 160; ++m) {
            for (uint32_t k = 0; k < 320; ++k) {
                // Texel centres lie at half coordinates, hence the 0.5 subtracted. Column 7 gives
                // x = 1.4 - 0.5 = 0.9, so texel 0 weighs 0.1 and texel 1 weighs 0.9.
                double x = k / 320.0 * 64 - 0.5, y = m / 160.0 * 32 - 0.5;
                // floor, not truncation, keeps the fractions in 0..1 for negative positions: at k
                // = 0, x is -0.5, i is -1 and fx is 0.5.
                double fx = x - std::floor(x), fy = y - std::floor(y);
                int i = int(std::floor(x)), j = int(std::floor(y));
                // Clamping the index here mirrors the sampler's clamp mode: at k = 0, texels -1
                // and 0 both become texel 0, so the edge colour comes out unblended.
                auto texel = [](int a, int b, int shift) {
                    return double(Channel(Pattern(uint32_t(std::clamp(a, 0, 63)), uint32_t(std::clamp(b, 0, 31))), shift));
                };
                D3DCOLOR got = rt.Get(10 + k, 10 + m);
                for (int shift : {0, 8, 16}) {
                    // Kept unrounded: a correctly rounded channel is at most 0.5 away from it, and
                    // the further 0.001 absorbs small arithmetic differences at a tie.
                    double exact = (texel(i, j, shift) * (1 - fx) + texel(i + 1, j, shift) * fx) * (1 - fy) +
                                   (texel(i, j + 1, shift) * (1 - fx) + texel(i + 1, j + 1, shift) * fx) * fy;
                    // Round to nearest; an exact tie may go either way.
                    ASSERT_LE(std::fabs(Channel(got, shift) - exact), 0.5 + 1e-3) << k << "," << m << " shift " << shift;
                }
            }
        }
    }
}

TEST(Sampling, AddressModesMapTexelIndices) {
    struct Case {
        DWORD mode;
        int64_t in;
        int64_t out;  // -1 = border
    };
    // The size is 4. Mirror repeats every 8 indices, so 4 reflects to 3, 8 starts again at 0, and
    // -5 is equivalent to 3. Mirror-once reflects about zero a single time and then clamps: -3
    // becomes 2, while -9 becomes 8 and is held at 3.
    const Case cases[] = {
        {D3DTADDRESS_WRAP, -1, 3},       {D3DTADDRESS_WRAP, 4, 0},        {D3DTADDRESS_WRAP, 9, 1},
        {D3DTADDRESS_MIRROR, 4, 3},      {D3DTADDRESS_MIRROR, 7, 0},      {D3DTADDRESS_MIRROR, 8, 0},
        {D3DTADDRESS_MIRROR, -1, 0},     {D3DTADDRESS_MIRROR, -5, 3},     {D3DTADDRESS_CLAMP, -3, 0},
        {D3DTADDRESS_CLAMP, 9, 3},       {D3DTADDRESS_BORDER, 2, 2},      {D3DTADDRESS_BORDER, 4, -1},
        {D3DTADDRESS_BORDER, -1, -1},    {D3DTADDRESS_MIRRORONCE, -1, 0}, {D3DTADDRESS_MIRRORONCE, -3, 2},
        {D3DTADDRESS_MIRRORONCE, -9, 3}, {D3DTADDRESS_MIRRORONCE, 6, 3},
    };
    for (const Case& c : cases) {
        int64_t out = -1;
        // A false return means the border colour applies; the comparison below then uses -1 and
        // ignores whatever out holds.
        bool inside = AddressTexel(c.mode, c.in, 4, &out);
        EXPECT_EQ(inside ? out : -1, c.out) << "mode " << c.mode << " index " << c.in;
    }
}

TEST(Sampling, BorderColourShowsOutsideTheTexture) {
    OwnedTexture tex(2, 2, D3DFMT_A8R8G8B8);
    tex.level.Fill(0xFF00FF00);
    OwnedSurface rt(8, 2, D3DFMT_A8R8G8B8);
    DrawState s = PanelState(rt, tex.view, D3DTEXF_POINT);
    // Only U changes to border; V keeps the clamp from PanelState. The target format stores alpha,
    // so the border's 0x80 alpha is checked as well.
    s.samplerStates[0][D3DSAMP_ADDRESSU] = D3DTADDRESS_BORDER;
    s.samplerStates[0][D3DSAMP_BORDERCOLOR] = 0x80FF0000;
    // u runs from 0 to 2 over 8 pixels, a quarter per pixel. Pixel 5 has u = 1.25, which is
    // position 2.5 in a texture two texels wide, so index 2 falls outside.
    std::vector<TexVertex> quad = {{0, 0, 0, 1, 0, 0}, {8, 0, 0, 1, 2, 0}, {8, 2, 0, 1, 2, 1}, {0, 2, 0, 1, 0, 1}};
    ASSERT_EQ(DrawFan(s, quad), D3D_OK);
    EXPECT_EQ(rt.Get(1, 0), 0xFF00FF00u);  // u = 0.25
    EXPECT_EQ(rt.Get(5, 0), 0x80FF0000u);  // u = 1.25
}

TEST(Sampling, MipLevelFollowsTheLevelOfDetailFilterBiasAndMaxLevel) {
    // Five levels 16..1, each a solid grey of 40 * level.
    std::vector<OwnedSurface> levels;
    // view.bits in each surface points into that surface's own vector. The pointer survives a move
    // of the surface but not a copy, and growing levels depends on that.
    TextureView view;
    for (uint32_t i = 0; i < 5; ++i) {
        levels.emplace_back(16u >> i, 16u >> i, D3DFMT_X8R8G8B8);
        // Equal steps of 40 make the grey reveal the level used, including a blend: halfway
        // between levels 2 and 3 reads 100.
        levels.back().Fill(D3DCOLOR_XRGB(40 * i, 40 * i, 40 * i));
    }
    view.levelCount = 5;
    for (uint32_t i = 0; i < 5; ++i) view.levels[i] = levels[i].view;

    // The base level of detail is log2(4) = 2, grey 80. A bias of 0.5 makes it 2.5, which point
    // filtering takes to level 3 (120) and linear blends to 100. A maxLevel of 3 is the finest
    // level allowed, so 2 rises to 3. A bias of 9 is held at the last level, 4 (160). Without a
    // mip filter the expected level is 0, even with maxLevel 3.
    struct Case {
        DWORD mipFilter;
        float bias;
        DWORD maxLevel;
        uint8_t grey;
    };
    // A 4x4-pixel quad over the 16-texel texture: four texels per pixel, level of detail 2.
    const Case cases[] = {
        {D3DTEXF_NONE, 0, 0, 0},    {D3DTEXF_POINT, 0, 0, 80},   {D3DTEXF_LINEAR, 0, 0, 80},
        {D3DTEXF_POINT, 0.5f, 0, 120}, {D3DTEXF_LINEAR, 0.5f, 0, 100}, {D3DTEXF_POINT, -1.0f, 0, 40},
        {D3DTEXF_POINT, 0, 3, 120}, {D3DTEXF_NONE, 0, 3, 0},   {D3DTEXF_POINT, 9.0f, 0, 160},
    };
    for (const Case& c : cases) {
        OwnedSurface rt(4, 4, D3DFMT_X8R8G8B8);
        DrawState s = PanelState(rt, view, D3DTEXF_POINT);
        s.samplerStates[0][D3DSAMP_MIPFILTER] = c.mipFilter;
        // The state slot is a DWORD that carries the float's bit pattern; assigning the value
        // would convert 0.5 to 0.
        std::memcpy(&s.samplerStates[0][D3DSAMP_MIPMAPLODBIAS], &c.bias, 4);
        s.samplerStates[0][D3DSAMP_MAXMIPLEVEL] = c.maxLevel;
        ASSERT_EQ(DrawFan(s, PanelFan(0, 0, 4, 4)), D3D_OK);
        EXPECT_EQ(Channel(rt.Get(1, 2), 0), c.grey) << "mip " << c.mipFilter << " bias " << c.bias << " max " << c.maxLevel;
    }
}

// The block sampler gives SampleAtLod's bits for every lane, at every instruction set: texel
// edges (k/size and an ulp either side), far and non-finite coordinates, each address mode on
// power-of-two and odd sizes, point and bilinear, 8888, X888 and 4444 levels.
TEST(Sampling, BlockSamplerMatchesTheSamplerLaneByLane) {
    // The fixed seed repeats the same coordinates and texels on each run, so a failure can be
    // reproduced.
    std::mt19937 rng(11);
    std::vector<float> coords;
    for (uint32_t size : {4u, 13u, 64u})
        for (int k = -3; k <= int(size) + 3; ++k) {
            // k starts three texels before the texture and ends three past it, so the edges cover
            // both out-of-range sides. The neighbouring floats catch a lane that lands on the
            // wrong side of an edge.
            float edge = float(k) / float(size);
            coords.insert(coords.end(), {edge, std::nextafter(edge, -10.0f), std::nextafter(edge, 10.0f),
                                         (float(k) + 0.5f) / float(size)});
        }
    // Half a sub-texel either side of a texel edge and of a sub-texel step (rounding half up).
    for (float size : {4.0f, 8.0f})
        for (float k : {1.0f, 3.0f, -2.0f, 0.25f})
            for (float half : {-0.5f, 0.5f}) coords.push_back((65536.0f * k + half) / 65536 / size);
    const float inf = std::numeric_limits<float>::infinity();
    coords.insert(coords.end(), {-0.0f, 1e9f, -1e9f, 3e38f, inf, -inf, std::nanf(""), 262144.5f, -70000.25f});
    // Random values pad the list to a whole number of blocks, since the loops below read
    // BLOCK_SAMPLER_LANES entries at a time without a tail case.
    std::uniform_real_distribution<float> any(-3.0f, 4.0f);
    while (coords.size() % BLOCK_SAMPLER_LANES) coords.push_back(any(rng));
    struct Level {
        uint32_t w, h;
        D3DFORMAT format;
    };
    for (const Level& lv : {Level{8, 4, D3DFMT_A8R8G8B8}, Level{13, 7, D3DFMT_X8R8G8B8}, Level{8, 8, D3DFMT_A4R4G4B4},
                            Level{5, 3, D3DFMT_A4R4G4B4}, Level{4, 4, D3DFMT_R5G6B5}}) {
        OwnedTexture tex(lv.w, lv.h, lv.format);
        for (uint32_t j = 0; j < lv.h; ++j)
            for (uint32_t i = 0; i < lv.w; ++i) tex.level.Set(i, j, D3DCOLOR(rng()));
        for (DWORD filter : {D3DTEXF_POINT, D3DTEXF_LINEAR})
            for (DWORD address : {D3DTADDRESS_WRAP, D3DTADDRESS_MIRROR, D3DTADDRESS_CLAMP, D3DTADDRESS_BORDER,
                                  D3DTADDRESS_MIRRORONCE}) {
                DrawState st;
                SetDefaultStates(st, false);
                DWORD* ss = st.samplerStates[0];
                ss[D3DSAMP_MINFILTER] = ss[D3DSAMP_MAGFILTER] = filter;
                ss[D3DSAMP_ADDRESSU] = address;
                // In the border case V clamps, so the border colour can come from u alone and one
                // sampler runs with two different address modes.
                ss[D3DSAMP_ADDRESSV] = address == D3DTADDRESS_BORDER ? DWORD(D3DTADDRESS_CLAMP) : address;
                ss[D3DSAMP_BORDERCOLOR] = 0x80FF4020;
                SamplerSettings sampler = ReadSampler(ss);
                BlockSampler block;
                // Prepared once and reused at each CPU level below, so the levels are compared on
                // identical prepared data.
                ASSERT_TRUE(PrepareBlockSampler(tex.view, sampler, &block));
                for (CpuLevel level : {CpuLevel::Baseline, CpuLevel::Avx2, CpuLevel::Avx512}) {
                    // A level that cannot be forced is skipped, not failed, so the test also runs
                    // on machines without the wider instruction sets.
                    if (!ForceCpuLevel(level)) continue;
                    for (size_t first = 0; first < coords.size(); first += BLOCK_SAMPLER_LANES) {
                        // u runs through the coordinates, v through them backwards.
                        float u[BLOCK_SAMPLER_LANES], v[BLOCK_SAMPLER_LANES];
                        for (uint32_t l = 0; l < BLOCK_SAMPLER_LANES; ++l) {
                            u[l] = coords[first + l];
                            // The list length is a multiple of the lane count, so this index stays
                            // in range: it starts at the last entry and reaches 0 in the last lane
                            // of the last block. Reversing v pairs special values with ordinary
                            // ones.
                            v[l] = coords[coords.size() - 1 - first - l];
                        }
                        float rows[4][BLOCK_SAMPLER_LANES];
                        // SampleBlock writes one row per channel, in the order r, g, b, a, which
                        // expected below must follow.
                        float* out[4] = {rows[0], rows[1], rows[2], rows[3]};
                        SampleBlock(block, u, v, out);
                        for (uint32_t l = 0; l < BLOCK_SAMPLER_LANES; ++l) {
                            Color4 want = SampleAtLod(tex.view, sampler, u[l], v[l], 0.0f);
                            const float expected[4] = {want.r, want.g, want.b, want.a};
                            // Comparing bytes is stricter than ==: it tells -0 from 0 and lets
                            // NaNs with equal bits match.
                            for (int ch = 0; ch < 4; ++ch)
                                ASSERT_EQ(std::memcmp(&rows[ch][l], &expected[ch], 4), 0)
                                    << "format " << lv.format << " filter " << filter << " address " << address
                                    << " level " << CpuLevelName(level) << " u " << u[l] << " v " << v[l] << " channel "
                                    << ch << ": " << rows[ch][l] << " against " << expected[ch];
                        }
                    }
                }
                // A forced level stays in force after the loop, so it is set back here before the
                // next combination.
                ForceCpuLevel(SupportedCpuLevel());
            }
    }
}

}  // namespace
}  // namespace d3d9pipe::test

namespace d3d9pipe::test {
namespace {

// The rounding the fast path gives mixed 8-bit texels in place of divide-then-round: around
// every half step (where the division's rounding could tip it), at every whole step, below 0,
// above 255 and at the specials, the step equals the reference's Saturate(v / 255) rounded.
TEST(Sampling, ByteRoundingOfMixedTexelsEqualsDividingFirst) {
    // At v = 127.5 the division gives 0.5, scaling gives 127.5 again, and adding 0.5 before
    // truncation yields 128. NaN fails the first comparison and so becomes 0.
    auto reference = [](float v) {
        float c = v / 255.0f;
        c = c > 0.0f ? (c < 1.0f ? c : 1.0f) : 0.0f;  // Saturate, NaN to 0
        return uint32_t(c * 255.0f + 0.5f);
    };
    std::vector<float> values = {-1.0f, -0.0f, 0.0f, 255.0f, 256.0f, 1e30f, std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
    for (int k = 0; k <= 256; ++k) {
        for (float centre : {float(k), float(k) + 0.5f}) {
            float below = centre, above = centre;
            // Walks 300 adjacent floats down and up from each centre, the centre itself included.
            // From 0 the downward walk goes through tiny negative values, which must still give 0.
            for (int step = 0; step < 300; ++step) {
                values.push_back(below);
                values.push_back(above);
                below = std::nextafter(below, -1.0f);
                above = std::nextafter(above, 1000.0f);
            }
        }
    }
    for (float v : values) ASSERT_EQ(RoundScaledToUnorm8(v), reference(v)) << v;
}

}  // namespace
}  // namespace d3d9pipe::test
