// The block shader against the interpreter: programs covering each instruction family,
// modifiers, texture loads, kill, depth output, derivatives and flow control run on random
// blocks with partial coverage through both, at every dispatch level the CPU has; every live
// lane must agree bit for bit.
#include "PixelBlock.h"
#include "PipelineFixture.h"
#include "ShaderAssembler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace d3d9pipe::test {
namespace {

struct BlockProgram {
    const char* name;
    const char* text;
};

const BlockProgram PROGRAMS[] = {
    {"componentwise, modifiers, masks, saturate, aliasing",
     "ps_2_0\ndcl t0\ndcl t1\ndcl v0\ndcl v1\n"
     "mov r0, t0\nadd r1, r0.yzxw, -c0\nsub r2.xz, t1, r1.w\nmul r2.yw, r1, c1.x\n"
     "mad_sat r3, r2, c2, -r0\nmin r4, r3, r1.zzzz\nmax r4.xy, r4, -c3\nslt r5, r0, t1\nsge r5.zw, r4.x, c0\n"
     "mul r0, r0.wzyx, r0\nlrp r6, v0, r0, t1\nfrc r7, r6\ncmp r7.yw, -r2, r7, c1\nabs r8, -r6\n"
     "add r8, r8, r7\nmad r8, r8, r5, r4\nadd r8, r8, v1\nmov_sat oC0.xzw, r8\nmov oC0.y, r3.x\n"},
    {"scalar, dot, matrix and transcendental instructions",
     "ps_2_0\ndef c7, 0.5, -1.5, 2, 0.25\ndcl t0\ndcl t1\n"
     "rcp r0.x, t0.x\nrsq r0.y, t0.y\nexp r0.z, t1.z\nlog r0.w, t1.w\npow r1, t0.z, t1.x\n"
     "dp3 r2.x, t0, t1\ndp4 r2.y, t0.wzyx, c0\ndp2add r2.z, t0, t1, c7.w\ncrs r3.xyz, t0, t1\nnrm r4, t1\n"
     "sincos r5.xy, t0.x, c1, c2\nm4x4 r6, t0, c0\nm3x3 r7.xyz, t1, c2\nm3x2 r8.xy, t0, c4\nm4x3 r9.xyz, t1, c3\n"
     "m3x4 r10, t0, c1\nadd r0, r0, r1\nadd r2, r2, r3\nadd r4, r4, r5\nadd r6, r6, r7\nadd r8.xy, r8, r9\n"
     "add r9, r9, r10\nmad r0, r0, c7, r2\nmad r4, r4, c7.x, r6\nadd r0, r0, r4\nadd r0.xy, r0, r8\nadd oC0, r0, r9\n"},
    {"texture loads, projection, bias, kill and depth",
     "ps_2_0\ndcl t0\ndcl t1\ndcl t2\ndcl_2d s0\ndcl_2d s1\ndcl_2d s2\n"
     "texld r0, t0, s0\ntexldp r1, t1, s1\ntexldb r2, t2, s0\ntexld r3, t1, s2\nadd r4, r0, -c0.x\ntexkill r4\n"
     "texld r5, r0, s1\nmad r0, r0, c1, r1\nadd r0, r0, r2\nmad r0, r5, c2, r0\nadd r0, r0, r3\nmov oC0, r0\n"
     "mov oDepth, r1.z\n"},
    {"flow control, predication and the loop counter",
     "ps_3_0\ndefi i0, 3, 1, 1, 0\ndefi i1, 4, 0, 0, 0\ndef c8, 1, 0, 0.5, 2\n"
     "dcl_texcoord0 v0\ndcl_texcoord1 v1\ndcl_color0 v2\n"
     "mov r0, c8.y\nmov r1, c8.y\n"
     "rep i1\n  add r0.x, r0.x, c8.x\n  breakc_ge r0.x, v0.x\nendrep\n"
     "loop aL, i0\n  add r0.y, r0.y, c0[aL].x\n  ifc_gt v1.x, c8.z\n    add r0.z, r0.z, aL\n  else\n"
     "    add r0.z, r0.z, -v1.y\n  endif\nendloop\n"
     "if b0\n  mov r1.x, c8.w\nelse\n  mov r1.x, -c8.w\nendif\n"
     "if b1\n  mov r1.y, c8.w\nendif\n"
     "setp_gt p0, v0.yzwx, c8.z\n(p0) mov r1.zw, v2.x\n(!p0.y) add r1.z, r1.z, c8.w\n"
     "rep i1\n  setp_lt p0.x, v1.z, r0.x\n  breakp p0.x\n  add r0.w, r0.w, c8.z\nendrep\n"
     "if p0.x\n  mov r2, v2\nelse\n  mov r2, -v2\nendif\n"
     "add r0, r0, r1\nadd oC0, r0, r2\n"},
    {"derivatives, gradients, explicit level, position, face, abs and subroutines",
     "ps_3_0\ndef c8, 0.25, 0, 4, -1\ndefi i0, 2, 0, 0, 0\n"
     "dcl_texcoord0 v0\ndcl_texcoord1 v1\ndcl vPos.xy\ndcl vFace\ndcl_2d s0\ndcl_2d s1\n"
     "dsx r0, v0\ndsy r1, v0_abs\nmul r2, v0, vPos.xyxy\ndsx r3, r2\ndsy r4, r2.yxwz\n"
     "texldd r5, v0, s0, r0, r1\ntexldl r6, v1, s0\ntexld r7, v0, s0\n"
     "mov r8, -v1_abs\nmul r8.x, r8.x, vFace\n"
     "call l1\ncallnz l2, b0\nsetp_ge p0, v0, c8.y\ncallnz l3, !p0.x\n"
     "add r0, r0, r1\nadd r0, r0, r3\nadd r0, r0, r4\nadd r0, r0, r5\nadd r0, r0, r6\nadd r0, r0, r7\n"
     "add r0, r0, r8\nmov oC0, r0\nret\n"
     "label l1\nadd r3, r3, c8.x\nret\n"
     "label l2\nrep i0\n  add r4, r4, c8.z\nendrep\nret\n"
     "label l3\nmul r8, r8, c8.w\nret\n"},
    {"kill under flow control and depth from a temporary",
     "ps_3_0\ndef c8, 0.5, 0, 1, 0\ndcl_texcoord0 v0\ndcl_texcoord1 v1\n"
     "mov r0, v0\nifc_lt v1.x, c8.x\n  texkill v1\n  mov r0.y, c8.z\nendif\n"
     "mov oC0, r0\nmov oDepth, v1.w\n"},
};

struct Fixture {
    OwnedTexture tex0{8, 4, D3DFMT_A8R8G8B8}, tex1{5, 3, D3DFMT_X8R8G8B8};
    OwnedSurface mip1{4, 2, D3DFMT_A8R8G8B8};
    TextureView mipped;
    DrawState state;

    Fixture() {
        std::mt19937 rng(5);
        for (uint32_t y = 0; y < 4; ++y)
            for (uint32_t x = 0; x < 8; ++x) tex0.level.Set(x, y, D3DCOLOR(rng()));
        for (uint32_t y = 0; y < 3; ++y)
            for (uint32_t x = 0; x < 5; ++x) tex1.level.Set(x, y, D3DCOLOR(rng()));
        for (uint32_t y = 0; y < 2; ++y)
            for (uint32_t x = 0; x < 4; ++x) mip1.Set(x, y, D3DCOLOR(rng()));
        mipped.levelCount = 2;
        mipped.levels[0] = tex0.level.view;
        mipped.levels[1] = mip1.view;
        SetDefaultStates(state, false);
        state.textures[0] = &mipped;  // linear below, point above one texel per pixel, mip levels
        state.samplerStates[0][D3DSAMP_MINFILTER] = D3DTEXF_LINEAR;
        state.samplerStates[0][D3DSAMP_MIPFILTER] = D3DTEXF_POINT;
        state.textures[1] = &tex1.view;
        state.samplerStates[1][D3DSAMP_ADDRESSU] = D3DTADDRESS_CLAMP;
        state.samplerStates[1][D3DSAMP_ADDRESSV] = D3DTADDRESS_MIRROR;
        state.textures[2] = nullptr;  // unbound: opaque black
        std::uniform_real_distribution<float> value(-2.0f, 2.0f);
        for (auto& c : state.psConstantsF)
            for (float& x : c) x = value(rng);
        state.psConstantsB[0] = TRUE;
    }
};

BlockAttributes RandomBlock(std::mt19937& rng, uint32_t liveMask) {
    BlockAttributes in;
    std::uniform_real_distribution<float> color(0.0f, 1.0f), coord(-1.5f, 2.5f);
    for (uint32_t ch = 0; ch < 4; ++ch)
        for (uint32_t l = 0; l < BLOCK_LANES; ++l) {
            in.diffuse[ch][l] = color(rng);
            in.specular[ch][l] = color(rng);
            for (auto& set : in.tex) set[ch][l] = coord(rng);
        }
    for (uint32_t l = 0; l < BLOCK_LANES; ++l) {
        in.depth[l] = color(rng);
        in.posX[l] = float(2 * (l / 4) + (l & 1)) + 20.0f;
        in.posY[l] = float((l >> 1) & 1) + 6.0f;
    }
    in.liveMask = liveMask;
    in.frontFacing = (rng() & 1) != 0;
    return in;
}

void ExpectBlockMatchesQuads(const ShaderContext& context, const BlockAttributes& in, const std::string& where) {
    BlockOutput out;
    RunShaderBlock(context, in, &out);
    for (uint32_t q = 0; q < BLOCK_QUADS; ++q) {
        uint32_t live = (in.liveMask >> (4 * q)) & 0xF;
        if (!live) continue;
        QuadAttributes qa;
        qa.frontFacing = in.frontFacing;
        for (uint32_t k = 0; k < QUAD_LANES; ++k) {
            uint32_t l = 4 * q + k;
            for (uint32_t ch = 0; ch < 4; ++ch) {
                qa.diffuse[k][ch] = in.diffuse[ch][l];
                qa.specular[k][ch] = in.specular[ch][l];
                for (uint32_t set = 0; set < 8; ++set) qa.tex[set][k][ch] = in.tex[set][ch][l];
            }
            qa.depth[k] = in.depth[l];
            qa.position[k][0] = in.posX[l];
            qa.position[k][1] = in.posY[l];
        }
        QuadOutput expected;
        RunShaderQuad(context, qa, &expected);
        uint32_t blockKill = (out.killMask >> (4 * q)) & 0xF;
        ASSERT_EQ(blockKill & live, expected.killMask & live) << where << " quad " << q;
        ASSERT_EQ(out.depthWritten, expected.depthWritten) << where;
        for (uint32_t k = 0; k < QUAD_LANES; ++k) {
            uint32_t l = 4 * q + k;
            if (!(live & (1u << k)) || (expected.killMask & (1u << k))) continue;
            for (uint32_t ch = 0; ch < 4; ++ch)
                ASSERT_EQ(std::memcmp(&out.color[ch][l], &expected.color[k][ch], 4), 0)
                    << where << " lane " << l << " channel " << ch << ": " << out.color[ch][l] << " against "
                    << expected.color[k][ch];
            if (expected.depthWritten) {
                ASSERT_EQ(std::memcmp(&out.depth[l], &expected.depth[k], 4), 0) << where << " depth lane " << l;
            }
        }
    }
}

const ShaderDispatch LEVELS[] = {ShaderDispatch::Portable, ShaderDispatch::Avx2, ShaderDispatch::Avx512,
                                 ShaderDispatch::Native};

// Restores the default dispatch level when a test ends.
struct DispatchGuard {
    ShaderDispatch saved = ShaderDispatchInUse();
    ~DispatchGuard() { ForceShaderDispatch(saved); }
};

TEST(ShaderBlock, EveryProgramMatchesTheInterpreterOnPartialBlocksAtEveryDispatchLevel) {
    DispatchGuard guard;
    Fixture fixture;
    // Whole blocks, single lanes, a lone live quad, triangle-edge shapes, and dead quads between.
    const uint32_t masks[] = {0xFFFF, 0x0001, 0x00F0, 0x8000, 0x137F, 0xF00F, 0x0E70, 0x4821};
    for (ShaderDispatch level : LEVELS) {
        if (!ForceShaderDispatch(level)) continue;
        for (const BlockProgram& program : PROGRAMS) {
            std::vector<DWORD> tokens = ShaderAssembler::Assemble(program.text);
            ShaderProgramPtr p;
            std::string error;
            ASSERT_EQ(TranslatePixelShader(tokens.data(), ShaderLimits(), &p, nullptr, &error), D3D_OK)
                << program.name << ": " << error;
            ASSERT_TRUE(p->wide) << program.name;
            for (DWORD cull : {D3DCULL_CCW, D3DCULL_CW}) {
                fixture.state.renderStates[D3DRS_CULLMODE] = cull;
                ShaderContext context;
                PrepareShaderContext(fixture.state, *p, &context);
                std::mt19937 rng(11);
                for (uint32_t mask : masks) {
                    BlockAttributes in = RandomBlock(rng, mask);
                    ExpectBlockMatchesQuads(context, in,
                                            std::string(ShaderDispatchName(level)) + " / " + program.name);
                    if (HasFatalFailure()) return;
                }
            }
        }
    }
}

TEST(ShaderBlock, DecodedPointSamplesFollowTheSamplerRuleAtEdgesAndExtremes) {
    // Texel boundaries and one ulp either side, far outside, infinite and NaN coordinates,
    // through every address mode, on a 32-bit and a 16-bit texture, unprojected and projected.
    DispatchGuard guard;
    OwnedTexture argb(7, 4, D3DFMT_A8R8G8B8), small(4, 2, D3DFMT_A4R4G4B4);
    std::mt19937 rng(9);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 7; ++x) argb.level.Set(x, y, D3DCOLOR(rng()));
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 4; ++x) small.level.Set(x, y, D3DCOLOR(rng()));
    std::vector<float> coords;
    for (int k = -9; k <= 16; ++k) {
        for (float size : {7.0f, 4.0f, 2.0f}) {
            float c = float(k) / size;
            coords.insert(coords.end(), {c, std::nextafter(c, -10.0f), std::nextafter(c, 10.0f)});
        }
    }
    const float inf = std::numeric_limits<float>::infinity();
    coords.insert(coords.end(), {-0.0f, 1e9f, -1e9f, 3e38f, inf, -inf, std::nanf(""), 16777216.0f / 7, -16777217.0f / 4});
    // Just below a texel edge where a float has no fraction left: 65536 * 129 - 1 sub-texels.
    for (float size : {4.0f, 2.0f}) coords.insert(coords.end(), {8454143.0f / 65536 / size, -8454143.0f / 65536 / size});
    std::vector<DWORD> tokens[2] = {ShaderAssembler::Assemble("ps_2_0\ndcl t0\ndcl_2d s0\ntexld r0, t0, s0\nmov oC0, r0\n"),
                                    ShaderAssembler::Assemble("ps_2_0\ndcl t0\ndcl_2d s0\ntexldp r0, t0, s0\nmov oC0, r0\n")};
    for (ShaderDispatch level : LEVELS) {
        if (!ForceShaderDispatch(level)) continue;
        for (const std::vector<DWORD>& t : tokens) {
            ShaderProgramPtr p;
            ASSERT_EQ(TranslatePixelShader(t.data(), ShaderLimits(), &p, nullptr, nullptr), D3D_OK);
            for (const TextureView* view : {&argb.view, &small.view}) {
                for (DWORD mode : {D3DTADDRESS_WRAP, D3DTADDRESS_MIRROR, D3DTADDRESS_CLAMP, D3DTADDRESS_BORDER,
                                   D3DTADDRESS_MIRRORONCE}) {
                    DrawState s;
                    SetDefaultStates(s, false);
                    s.textures[0] = view;
                    s.samplerStates[0][D3DSAMP_ADDRESSU] = mode;
                    s.samplerStates[0][D3DSAMP_ADDRESSV] = mode == D3DTADDRESS_BORDER ? DWORD(D3DTADDRESS_WRAP) : mode;
                    s.samplerStates[0][D3DSAMP_BORDERCOLOR] = 0x80402010;
                    ShaderContext context;
                    PrepareShaderContext(s, *p, &context);
                    ASSERT_TRUE(context.pointTextures[0].texels) << "the decoded path is not taken";
                    for (size_t i = 0; i < coords.size(); i += BLOCK_LANES) {
                        BlockAttributes in = RandomBlock(rng, 0xFFFF);
                        for (uint32_t l = 0; l < BLOCK_LANES; ++l) {
                            in.tex[0][0][l] = coords[(i + l) % coords.size()];
                            in.tex[0][1][l] = coords[(i + 5 * l + 3) % coords.size()];
                            in.tex[0][3][l] = l % 3 == 0 ? 0.0f : 0.5f + float(l) / 8;
                        }
                        ExpectBlockMatchesQuads(context, in, std::string(ShaderDispatchName(level)) + " mode " +
                                                                 std::to_string(mode));
                        if (HasFatalFailure()) return;
                    }
                }
            }
        }
    }
}

TEST(ShaderBlock, TheBaselineLevelIsAlwaysAvailableAndForcingSticks) {
    DispatchGuard guard;
    EXPECT_TRUE(ShaderDispatchSupported(ShaderDispatch::Portable));
    for (ShaderDispatch level : LEVELS) {
        bool forced = ForceShaderDispatch(level);
        EXPECT_EQ(forced, ShaderDispatchSupported(level)) << ShaderDispatchName(level);
        if (forced) {
            EXPECT_EQ(ShaderDispatchInUse(), level);
        }
    }
}

}  // namespace
}  // namespace d3d9pipe::test
