// The block shader against the interpreter: programs covering each instruction family,
// modifiers, texture loads, kill, depth output, derivatives and flow control run on random
// blocks with partial coverage through both, at every dispatch level the CPU has; every live
// lane must agree bit for bit.
#include "PixelBlock.h"
#include "PipelineFixture.h"
#include "ShaderAssembler.h"
#include "ShaderPrograms.h"
#include "ShaderTextures.h"
#include "ShaderWide.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <thread>
#include <vector>

namespace d3d9pipe::test {
namespace {

// Feeds the same random pixels to two shader executors, RunShaderBlock and RunShaderQuad, and
// requires identical bits from both. A test translates assembly text, fills a DrawState, prepares
// a ShaderContext from the two, and passes it with blocks from RandomBlock to
// ExpectBlockMatchesQuads, which splits the block into quads for the second executor. The dispatch
// level is shared state outside the tests, so those that force it hold a DispatchGuard first. The
// comparison reports through ASSERT, which leaves only the helper, so its callers look at
// HasFatalFailure afterwards. The last test covers threads asking for native bodies together.
struct Fixture {
    // Must stay declared ahead of textures: members are initialised in declaration order, and
    // textures draws its texels from this generator. The fixed seed repeats the same texels and
    // constants on each run.
    std::mt19937 rng{5};
    ShaderTextures textures{rng};
    DrawState state;

    Fixture() {
        // Defaults come first because Bind sets only the states in which s0 and s1 differ from
        // them.
        SetDefaultStates(state, false);
        textures.Bind(state);
        state.textures[2] = nullptr;  // unbound: opaque black
        std::uniform_real_distribution<float> value(-2.0f, 2.0f);
        for (auto& c : state.psConstantsF)
            for (float& x : c) x = value(rng);
        // Makes "if b0" take its first branch and "callnz l2, b0" enter the subroutine in the
        // shared programs.
        state.psConstantsB[0] = TRUE;
    }
};

// Fills dead lanes too, since a partly covered quad still needs its neighbours' values for
// derivatives. Coordinates run from -1.5 to 2.5, so they leave the texture on both sides and bring
// the address modes into play.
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
        // Lays the quads side by side in one strip two pixels high, each quad ordered left to
        // right, then down. Lane 6 is lane 2 of quad 1: x is 2 * 1 + 0 + 20 = 22 and y is 1 + 6 =
        // 7.
        in.posX[l] = float(2 * (l / 4) + (l & 1)) + 20.0f;
        in.posY[l] = float((l >> 1) & 1) + 6.0f;
    }
    in.liveMask = liveMask;
    // One facing for the whole block, matching the single flag that each quad receives below.
    in.frontFacing = (rng() & 1) != 0;
    return in;
}

// Runs the block once, then rebuilds each quad that has a live lane and compares lane by lane. The
// where text goes into the failure message to identify the level and program.
void ExpectBlockMatchesQuads(const ShaderContext& context, const BlockAttributes& in, const std::string& where) {
    BlockOutput out;
    RunShaderBlock(context, in, &out);
    for (uint32_t q = 0; q < BLOCK_QUADS; ++q) {
        // Bit l of the mask stands for lane l, so four bits belong to each quad: with 0x137F, quad
        // 2 gets (0x137F >> 8) & 0xF = 3, its upper two pixels.
        uint32_t live = (in.liveMask >> (4 * q)) & 0xF;
        if (!live) continue;
        QuadAttributes qa;
        qa.frontFacing = in.frontFacing;
        for (uint32_t k = 0; k < QUAD_LANES; ++k) {
            // The two layouts are transposed: the block stores a channel's lanes together, the
            // quad a lane's channels together. Lane k of quad q is block lane 4 * q + k.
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
        // Kill bits of dead lanes are masked off on both sides, because the executors are free to
        // differ there.
        ASSERT_EQ(blockKill & live, expected.killMask & live) << where << " quad " << q;
        ASSERT_EQ(out.depthWritten, expected.depthWritten) << where;
        for (uint32_t k = 0; k < QUAD_LANES; ++k) {
            uint32_t l = 4 * q + k;
            // A dead or killed lane has no defined result to compare, even though its quad was run
            // for the sake of its neighbours.
            if (!(live & (1u << k)) || (expected.killMask & (1u << k))) continue;
            // Compares bytes, not values: a NaN then matches the same NaN, which == would reject,
            // and -0 differs from +0, which == would accept.
            for (uint32_t ch = 0; ch < 4; ++ch)
                ASSERT_EQ(std::memcmp(&out.color[ch][l], &expected.color[k][ch], 4), 0)
                    << where << " lane " << l << " channel " << ch << ": " << out.color[ch][l] << " against "
                    << expected.color[k][ch];
            // Depth holds a meaningful value only when the program writes it; the flags were
            // already found equal above.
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
    // Read at construction, so the guard has to be declared before the first ForceShaderDispatch.
    // Its destructor also runs when a failed ASSERT returns early, which keeps a forced level from
    // leaking into later tests.
    ShaderDispatch saved = ShaderDispatchInUse();
    ~DispatchGuard() { ForceShaderDispatch(saved); }
};

TEST(ShaderBlock, EveryProgramMatchesTheInterpreterOnPartialBlocksAtEveryDispatchLevel) {
    DispatchGuard guard;
    Fixture fixture;
    // Whole blocks, single lanes, a lone live quad, triangle-edge shapes, and dead quads between.
    const uint32_t masks[] = {0xFFFF, 0x0001, 0x00F0, 0x8000, 0x137F, 0xF00F, 0x0E70, 0x4821};
    for (ShaderDispatch level : LEVELS) {
        // A level this processor lacks is refused and skipped, so the same list serves any
        // machine.
        if (!ForceShaderDispatch(level)) continue;
        for (const ShaderCase& program : SHADER_CASES) {
            std::vector<DWORD> tokens = ShaderAssembler::Assemble(program.text);
            ShaderProgramPtr p;
            std::string error;
            ASSERT_EQ(TranslatePixelShader(tokens.data(), ShaderLimits(), &p, nullptr, &error), D3D_OK)
                << program.name << ": " << error;
            ASSERT_TRUE(p->wide) << program.name;
            // s1 point-sampled (decoded per draw) or bilinear (the pipeline's block sampler).
            for (DWORD cull : {D3DCULL_CCW, D3DCULL_CW}) {
                // The cull mode and the filter of s1 change together, so two passes cover both
                // values of each without running the four combinations.
                fixture.state.renderStates[D3DRS_CULLMODE] = cull;
                DWORD filter = cull == D3DCULL_CCW ? D3DTEXF_POINT : D3DTEXF_LINEAR;
                fixture.state.samplerStates[1][D3DSAMP_MINFILTER] = filter;
                fixture.state.samplerStates[1][D3DSAMP_MAGFILTER] = filter;
                ShaderContext context;
                // Prepared again after the states change, as the context is built from the state
                // and the program for one draw.
                PrepareShaderContext(fixture.state, *p, &context);
                // Reseeded here so that each program, filter and level sees the same eight blocks;
                // a failure at one level can be set against the same input at another.
                std::mt19937 rng(11);
                for (uint32_t mask : masks) {
                    BlockAttributes in = RandomBlock(rng, mask);
                    ExpectBlockMatchesQuads(context, in, std::string(ShaderDispatchName(level)) + " / " + program.name);
                    if (HasFatalFailure()) return;
                }
            }
        }
    }
}

// Each coordinate list entry is used for u and, at another offset, for v, so that the lanes meet
// many pairs of edge cases.
TEST(ShaderBlock, DecodedPointSamplesFollowTheSamplerRuleAtEdgesAndExtremes) {
    // Texel boundaries and one ulp either side, far outside, infinite and NaN coordinates,
    // through every address mode, on a 32-bit and a 16-bit texture, unprojected and projected;
    // clamped power-of-two widths up to 128 and above take native code's two inline snaps.
    DispatchGuard guard;
    OwnedTexture argb(7, 4, D3DFMT_A8R8G8B8), small(4, 2, D3DFMT_A4R4G4B4), edge(128, 2, D3DFMT_X8R8G8B8),
        wide(256, 2, D3DFMT_A8R8G8B8);
    std::mt19937 rng(9);
    for (OwnedTexture* t : {&argb, &small, &edge, &wide}) t->level.FillRandom(rng);
    std::vector<float> coords;
    // Steps through texel edges for the sizes of the two small textures. With size 4, k from -9 to
    // 16 covers -2.25 to 4, several repeats on either side.
    for (int k = -9; k <= 16; ++k) {
        for (float size : {7.0f, 4.0f, 2.0f}) {
            float c = float(k) / size;
            coords.insert(coords.end(), {c, std::nextafter(c, -10.0f), std::nextafter(c, 10.0f)});
        }
    }
    const float inf = std::numeric_limits<float>::infinity();
    // From 2^24 on, neighbouring floats are at least two apart, so a coordinate that scales to
    // this size has no sub-texel part left.
    coords.insert(coords.end(),
                  {-0.0f, 1e9f, -1e9f, 3e38f, inf, -inf, std::nanf(""), 16777216.0f / 7, -16777217.0f / 4});
    // Just below a texel edge where a float has no fraction left: 65536 * 129 - 1 sub-texels.
    for (float size : {4.0f, 2.0f})
        coords.insert(coords.end(), {8454143.0f / 65536 / size, -8454143.0f / 65536 / size});
    // Half a sub-texel below a texel edge: rounding half up reaches the edge.
    for (float size : {4.0f, 2.0f})
        for (float k : {1.0f, 3.0f, -2.0f}) coords.push_back((65536.0f * k - 0.5f) / 65536 / size);
    // The wide textures' last texels and edges, where a float's fraction runs out.
    for (float size : {128.0f, 256.0f}) {
        // In float arithmetic the half sub-texel offset survives only up to k = 128, where 65536 *
        // 128 - 0.5 is 8388607.5. At k = 129 the result rounds to 8454144, the edge itself. The
        // last term lies a whole sub-texel below the edge and stays distinct even at 256.
        for (float k : {1.0f, 126.0f, 127.0f, 128.0f, 129.0f, 255.0f, 256.0f}) {
            float c = k / size;
            coords.insert(coords.end(),
                          {c, std::nextafter(c, -10.0f), std::nextafter(c, 10.0f), (65536.0f * k - 0.5f) / 65536 / size,
                           (131072.0f * k - 1) / 131072 / size, (131072.0f * k - 2) / 131072 / size});
        }
        coords.push_back(8454143.0f / 65536 / size);
    }
    // The programs differ only in the load: texld ignores the w set below, while texldp divides by
    // it.
    std::vector<DWORD> tokens[2] = {
        ShaderAssembler::Assemble("ps_2_0\ndcl t0\ndcl_2d s0\ntexld r0, t0, s0\nmov oC0, r0\n"),
        ShaderAssembler::Assemble("ps_2_0\ndcl t0\ndcl_2d s0\ntexldp r0, t0, s0\nmov oC0, r0\n")};
    for (ShaderDispatch level : LEVELS) {
        if (!ForceShaderDispatch(level)) continue;
        for (const std::vector<DWORD>& t : tokens) {
            ShaderProgramPtr p;
            ASSERT_EQ(TranslatePixelShader(t.data(), ShaderLimits(), &p, nullptr, nullptr), D3D_OK);
            for (const TextureView* view : {&argb.view, &small.view, &edge.view, &wide.view}) {
                for (DWORD mode : {D3DTADDRESS_WRAP, D3DTADDRESS_MIRROR, D3DTADDRESS_CLAMP, D3DTADDRESS_BORDER,
                                   D3DTADDRESS_MIRRORONCE}) {
                    DrawState s;
                    SetDefaultStates(s, false);
                    s.textures[0] = view;
                    s.samplerStates[0][D3DSAMP_ADDRESSU] = mode;
                    // In the border pass v wraps, so a lane gets the border colour because of u
                    // alone.
                    s.samplerStates[0][D3DSAMP_ADDRESSV] = mode == D3DTADDRESS_BORDER ? DWORD(D3DTADDRESS_WRAP) : mode;
                    // Four different channel values, so that swapped channels would show up in the
                    // comparison.
                    s.samplerStates[0][D3DSAMP_BORDERCOLOR] = 0x80402010;
                    ShaderContext context;
                    PrepareShaderContext(s, *p, &context);
                    // Without this check the comparisons could pass while exercising some other
                    // sampling path.
                    ASSERT_TRUE(context.pointTextures[0].texels) << "the decoded path is not taken";
                    for (size_t i = 0; i < coords.size(); i += BLOCK_LANES) {
                        BlockAttributes in = RandomBlock(rng, 0xFFFF);
                        for (uint32_t l = 0; l < BLOCK_LANES; ++l) {
                            in.tex[0][0][l] = coords[(i + l) % coords.size()];
                            // The stride of 5 pairs u with a different v in each lane: at i = 0,
                            // lane 2 takes coords[2] and coords[13]. The modulo lets the last
                            // block wrap to the start of the list.
                            in.tex[0][1][l] = coords[(i + 5 * l + 3) % coords.size()];
                            // Lanes 0, 3, 6 and so on divide by zero when projected, giving
                            // infinities or NaN; the others use ordinary values, such as 1.0 in
                            // lane 4.
                            in.tex[0][3][l] = l % 3 == 0 ? 0.0f : 0.5f + float(l) / 8;
                        }
                        ExpectBlockMatchesQuads(
                            context, in, std::string(ShaderDispatchName(level)) + " mode " + std::to_string(mode));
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
            // Only an accepted level is read back; the state after a refusal is left open.
            EXPECT_EQ(ShaderDispatchInUse(), level);
        }
    }
}

TEST(ShaderBlock, NativeBodiesAreMadeOnceWhenManyThreadsAskAtOnce) {
    // Tiles on several workers reach a fresh program's bodies together: every caller gets the
    // same body, built once (the thread sanitizer run checks the publication).
    std::vector<DWORD> tokens = ShaderAssembler::Assemble("ps_2_0\ndcl t0.xy\ndcl_2d s0\ntexld r0, t0, s0\nmov oC0, r0\n");
    ShaderProgramPtr program;
    ASSERT_EQ(TranslatePixelShader(tokens.data(), ShaderLimits(), &program, nullptr, nullptr), D3D_OK);
    // Refers into the program, which has to outlive the threads; they are joined before this
    // function ends.
    const WideProgram& w = *program->wide;
    if (!w.nativeAllowed) GTEST_SKIP() << "no native code on this build or processor";
    ASSERT_GT(w.tapCount, 0u);
    constexpr int THREADS = 8;
    // Each thread writes its own slot and the slots are read after the joins, so the array needs
    // no lock.
    const WideNativeBody* got[THREADS] = {};
    std::atomic<int> waiting{THREADS};
    std::vector<std::thread> threads;
    for (int i = 0; i < THREADS; ++i)
        threads.emplace_back([&, i] {
            // Each thread counts itself in and then spins until the count reaches zero, so the
            // requests start close together.
            waiting.fetch_sub(1);
            while (waiting.load() > 0) std::this_thread::yield();  // all ask together
            // Even threads ask with false and odd ones with true, so four compete for each of the
            // two bodies.
            got[i] = NativeBody(w, i % 2 == 1);
        });
    for (std::thread& t : threads) t.join();
    for (int i = 0; i < THREADS; ++i) {
        ASSERT_NE(got[i], nullptr) << i;
        // Equal addresses show that the callers share the body stored in the program and did not
        // receive copies.
        EXPECT_EQ(got[i], &w.native[i % 2]) << i;
        EXPECT_NE(got[i]->entry, nullptr) << i;
    }
}

}  // namespace
}  // namespace d3d9pipe::test
