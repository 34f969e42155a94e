// The pixel shader interpreter: every ps_2_0 instruction against a table of expected values,
// modifiers, texture loads, texkill, ps_3_0 flow control, and a 16-tap filter drawn end to end.
#include "DrawContext.h"
#include "PipelineFixture.h"
#include "ShaderAssembler.h"

#include <gtest/gtest.h>

#include <cmath>

namespace d3d9pipe::test {
namespace {

// Assembles shader text, translates it into a program and checks what it computes. Most tests run
// the program on one 2x2 quad with hand-made inputs, which leaves out the rasterizer; the last one
// draws a textured quad through both pipelines. Constants, textures and sampler states go into the
// DrawState first, because a context is prepared from it before the quad runs. A failed
// translation is recorded here without stopping the test, so callers check the returned program
// before using it.
ShaderProgramPtr Translate(const std::string& text, uint32_t maxVersion = D3DPS_VERSION(3, 0)) {
    std::vector<DWORD> tokens = ShaderAssembler::Assemble(text);
    ShaderProgramPtr program;
    std::string error;
    ShaderLimits limits;
    limits.maxVersion = maxVersion;
    HRESULT hr = TranslatePixelShader(tokens.data(), limits, &program, nullptr, &error);
    EXPECT_EQ(hr, D3D_OK) << error << "\n" << text;
    return program;
}

// Runs a program on one quad whose lanes all see the same inputs, unless `in` says otherwise.
QuadOutput RunQuad(const ShaderProgram& program, DrawState& state, const QuadAttributes& in = QuadAttributes()) {
    // The context is filled from the state and the program on each call, so changes made to the
    // state between calls take effect.
    ShaderContext context;
    PrepareShaderContext(state, program, &context);
    QuadOutput out;
    RunShaderQuad(context, in, &out);
    return out;
}

// Sets a constant the way an application would. A def of the same register inside the shader takes
// precedence over it.
void SetConstant(DrawState& s, int index, float x, float y, float z, float w) {
    s.psConstantsF[index][0] = x;
    s.psConstantsF[index][1] = y;
    s.psConstantsF[index][2] = z;
    s.psConstantsF[index][3] = w;
}

// A 9 in the expected values marks a component the instruction must leave alone, because of its
// write mask.
struct InstructionCase {
    const char* code;  // writes r0, which starts as (9, 9, 9, 9)
    float expected[4];
};

TEST(ShaderInstructions, EachArithmeticInstructionMatchesItsDefinition) {
    const float s15 = std::sin(1.5f), c15 = std::cos(1.5f);
    // c1.xyz is (3, 0.25, -0.5), whose squared length is 9 + 0.0625 + 0.25 = 9.3125. nrm measures
    // three components but scales all four, so w is expected to be n as well.
    const float n = 1.0f / std::sqrt(9.3125f);
    // The inputs are c0 = (0.5, -1.25, 2, 4), c1 = (3, 0.25, -0.5, 1) and c2 = (-2, 1.5, 0,
    // 0.125). For example, cmp takes c0 where c1 >= 0 and c2 elsewhere, so only its z comes from
    // c2. frc subtracts the floor, so -1.25 gives 0.75 and not 0.25. dp2add is 1.5 - 0.3125 + 1.5
    // = 2.6875.
    const InstructionCase cases[] = {
        {"mov r0, -c0", {-0.5f, 1.25f, -2, -4}},
        {"add r0, c0, c1", {3.5f, -1, 1.5f, 5}},
        {"sub r0, c0, c1", {-2.5f, -1.5f, 2.5f, 3}},
        {"mul r0, c0, c1", {1.5f, -0.3125f, -1, 4}},
        {"mad r0, c0, c1, c2", {-0.5f, 1.1875f, -1, 4.125f}},
        {"rcp r0, c0.w", {0.25f, 0.25f, 0.25f, 0.25f}},
        {"rsq r0, c0.w", {0.5f, 0.5f, 0.5f, 0.5f}},
        {"rsq r0.x, c1.z", {1 / std::sqrt(0.5f), 9, 9, 9}},  // of the absolute value
        {"dp3 r0, c0, c1", {0.1875f, 0.1875f, 0.1875f, 0.1875f}},
        {"dp4 r0, c0, c1", {4.1875f, 4.1875f, 4.1875f, 4.1875f}},
        {"min r0, c0, c1", {0.5f, -1.25f, -0.5f, 1}},
        {"max r0, c0, c1", {3, 0.25f, 2, 4}},
        {"slt r0, c0, c1", {1, 1, 0, 0}},
        {"sge r0, c0, c1", {0, 0, 1, 1}},
        {"exp r0, c0.z", {4, 4, 4, 4}},
        {"log r0, c0.w", {2, 2, 2, 2}},
        {"log r0.y, c0.y", {9, std::log2(1.25f), 9, 9}},
        {"lrp r0, c0.x, c1, c2", {0.5f, 0.875f, -0.25f, 0.5625f}},
        {"frc r0, c0", {0.5f, 0.75f, 0, 0}},
        {"pow r0, c0.w, c1.y", {std::sqrt(2.0f), std::sqrt(2.0f), std::sqrt(2.0f), std::sqrt(2.0f)}},
        {"crs r0.xyz, c0, c1", {0.125f, 6.25f, 3.875f, 9}},
        {"nrm r0, c1", {3 * n, 0.25f * n, -0.5f * n, 1 * n}},
        {"abs r0, c0", {0.5f, 1.25f, 2, 4}},
        {"sincos r0.xy, c2.y, c6, c7", {c15, s15, 9, 9}},
        {"sincos r0.y, c2.y, c6, c7", {9, s15, 9, 9}},
        {"cmp r0, c1, c0, c2", {0.5f, -1.25f, 0, 4}},
        {"dp2add r0, c0, c1, c2.y", {2.6875f, 2.6875f, 2.6875f, 2.6875f}},
        {"m4x4 r0, c0, c8", {0.5f, -1.25f, 2 + 4, 0.5f - 1.25f + 2 + 4}},
        {"m4x3 r0.xyz, c0, c8", {0.5f, -1.25f, 6, 9}},
        {"m3x4 r0, c0, c8", {0.5f, -1.25f, 2, 0.5f - 1.25f + 2}},
        {"m3x3 r0.xyz, c0, c8", {0.5f, -1.25f, 2, 9}},
        {"m3x2 r0.xy, c0, c8", {0.5f, -1.25f, 9, 9}},
        {"mov_sat r0, c0", {0.5f, 0, 1, 1}},
        {"mov_pp r0.yw, c0.wzyx", {9, 2, 9, 0.5f}},
        {"add r0, c0.x, -c1.yyzz", {0.25f, 0.25f, 1, 1}},
        {"mov r0, c5", {7, 7, 7, 7}},  // def wins over the application's constant
    };
    for (const InstructionCase& c : cases) {
        // Every case gets the same frame: c6 and c7 supply the two extra operands of sincos, r0 is
        // preloaded from c3 so that unwritten components show, and the result is copied to oC0.
        std::string text = std::string("ps_2_0\n"
                                       "def c5, 7, 7, 7, 7\n"
                                       "def c6, -1.5500992e-006, -2.1701389e-005, 0.0026041667, 0.00026041668\n"
                                       "def c7, -0.020833334, -0.12500000, 1.0, 0.50000000\n"
                                       "mov r0, c3\n") +
                           c.code + "\nmov oC0, r0\n";
        ShaderProgramPtr p = Translate(text, D3DPS_VERSION(2, 0));
        ASSERT_TRUE(p) << c.code;
        // A new state for each case keeps one case from affecting the next.
        DrawState s;
        SetDefaultStates(s, false);
        SetConstant(s, 0, 0.5f, -1.25f, 2, 4);
        SetConstant(s, 1, 3, 0.25f, -0.5f, 1);
        SetConstant(s, 2, -2, 1.5f, 0, 0.125f);
        SetConstant(s, 3, 9, 9, 9, 9);
        // This value must lose to the def of c5 in the shader text; if it won, the last case would
        // read -100 instead of 7.
        SetConstant(s, 5, -100, -100, -100, -100);
        // Matrix rows: identity-like, the third row sums z and w, the fourth sums everything.
        SetConstant(s, 8, 1, 0, 0, 0);
        SetConstant(s, 9, 0, 1, 0, 0);
        SetConstant(s, 10, 0, 0, 1, 1);
        SetConstant(s, 11, 1, 1, 1, 1);
        QuadOutput out = RunQuad(*p, s);
        // All lanes have equal inputs, so each of them must give the same answer. The tolerance
        // allows for rounding in the transcendental instructions.
        for (uint32_t lane = 0; lane < QUAD_LANES; ++lane)
            for (int i = 0; i < 4; ++i) ASSERT_NEAR(out.color[lane][i], c.expected[i], 1e-5f) << c.code << " [" << i << "]";
    }
}

TEST(ShaderInstructions, InputsTextureLoadsAndProjectionAndBias) {
    // Level 0 (4x4) red, level 1 (2x2) green; point filters with point mips.
    OwnedSurface level0(4, 4, D3DFMT_A8R8G8B8), level1(2, 2, D3DFMT_A8R8G8B8);
    level0.Fill(0xFFFF0000);
    level1.Fill(0xFF00FF00);
    // This odd texel is the one lane 0 samples: 0.375 * 4 = 1.5 falls in texel 1 on both axes.
    // Lane 3, at 0.625, falls in texel 2 and reads red, so a mix-up of lanes shows.
    level0.Set(1, 1, 0x80000080);
    TextureView tex;
    tex.levelCount = 2;
    tex.levels[0] = level0.view;
    tex.levels[1] = level1.view;
    DrawState s;
    SetDefaultStates(s, false);
    s.textures[0] = &tex;
    // Without a mip filter the biased load could not reach the green level.
    s.samplerStates[0][D3DSAMP_MIPFILTER] = D3DTEXF_POINT;
    QuadAttributes in;
    for (uint32_t lane = 0; lane < QUAD_LANES; ++lane) {
        // One texel per pixel: level of detail 0.
        float u = 0.375f + 0.25f * (lane & 1), v = 0.375f + 0.25f * (lane >> 1);
        // t1 is t0's position doubled with w = 2, so the projected load must divide its way back
        // to the same texel. The w of 1 in t0 leaves plain loads alone and acts as the bias for
        // texldb.
        float t0[4] = {u, v, 0.5f, 1.0f}, t1[4] = {2 * u, 2 * v, 0, 2};
        std::memcpy(in.tex[0][lane], t0, sizeof t0);
        std::memcpy(in.tex[1][lane], t1, sizeof t1);
        float d[4] = {0.25f, 0.5f, 0.75f, 1}, sp[4] = {1, 0, 0, 0};
        std::memcpy(in.diffuse[lane], d, sizeof d);
        std::memcpy(in.specular[lane], sp, sizeof sp);
    }
    struct Case {
        const char* code;
        float lane0[4];  // expected oC0 of lane 0
    };
    const Case cases[] = {
        {"texld r0, t0, s0", {0.5f * 0 + 0, 0, 128 / 255.0f, 128 / 255.0f}},
        {"texldp r0, t1, s0", {0, 0, 128 / 255.0f, 128 / 255.0f}},  // t1 / w = t0
        {"texldb r0, t0, s0", {0, 1, 0, 1}},                        // bias t0.w = 1 selects level 1
        {"add r0, v0, v1", {1.25f, 0.5f, 0.75f, 1}},
        {"mov r0, t0", {0.375f, 0.375f, 0.5f, 1}},
    };
    for (const Case& c : cases) {
        // All cases share one set of declarations, so a case may leave some inputs unused.
        std::string text = std::string("ps_2_0\ndcl t0\ndcl t1\ndcl v0\ndcl v1\ndcl_2d s0\n") + c.code + "\nmov oC0, r0\n";
        ShaderProgramPtr p = Translate(text, D3DPS_VERSION(2, 0));
        ASSERT_TRUE(p);
        QuadOutput out = RunQuad(*p, s, in);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(out.color[0][i], c.lane0[i], 1e-6f) << c.code << " [" << i << "]";
        // The lane 3 check fits the plain load only; the other cases produce different values
        // there.
        if (std::string(c.code) == "texld r0, t0, s0") {
            EXPECT_EQ(out.color[3][0], 1.0f);  // lane 3 reads red
        }
    }
}

TEST(ShaderInstructions, TexkillDiscardsLanesWithANegativeComponentAndOutputsDepth) {
    ShaderProgramPtr p = Translate("ps_2_0\ndcl t0\ntexkill t0\nmov r0, t0\nmov oC0, r0\nmov oDepth, r0.z\n",
                                   D3DPS_VERSION(2, 0));
    ASSERT_TRUE(p);
    DrawState s;
    SetDefaultStates(s, false);
    QuadAttributes in;
    for (uint32_t lane = 0; lane < QUAD_LANES; ++lane) {
        // Lane 2 has a barely negative y and lane 1 a negative w, while lanes 0 and 3 have none.
        // This shows that all four components are tested and that zero does not kill.
        float t[4] = {1, lane == 2 ? -0.001f : 0.0f, 0.25f * lane, lane == 1 ? -1.0f : 1.0f};
        std::memcpy(in.tex[0][lane], t, sizeof t);
    }
    QuadOutput out = RunQuad(*p, s, in);
    // One bit per lane: lanes 1 and 2 set bits 1 and 2, which makes 6.
    EXPECT_EQ(out.killMask, 0x6u);
    EXPECT_TRUE(out.depthWritten);
    // Depth is taken from r0.z, which is 0.25 * lane, so lane 3 gives 0.75.
    EXPECT_EQ(out.depth[3], 0.75f);
}

TEST(ShaderInstructions, Ps30FlowControlPredicationAndDerivatives) {
    const char* text =
        "ps_3_0\n"
        "defi i0, 3, 0, 0, 0\n"
        "defb b0, true\n"
        "def c0, 1, 0, 0, 0\n"
        "def c1, 10, 0, 0, 0\n"
        "dcl_texcoord0 v0\n"
        "dcl vPos.xy\n"
        "mov r0, c0.y\n"
        "rep i0\n"
        "  add r0.x, r0.x, c0.x\n"  // r0.x counts iterations
        "  breakc_ge r0.x, v0.x\n"   // lanes leave early when r0.x >= their v0.x
        "endrep\n"
        "if b0\n"
        "  mov r0.y, c1.x\n"
        "else\n"
        "  mov r0.y, -c1.x\n"
        "endif\n"
        "setp_gt p0, vPos.x, c0.y\n"
        "(p0) mov r0.z, c1.x\n"
        "dsx r1, vPos\n"
        "mov r0.w, r1.x\n"
        "mov oC0, r0\n";
    // The assembler has no syntax for a predicate prefix, so the five characters "(p0) " are
    // removed here and the predicate is added to the tokens below.
    std::vector<DWORD> tokens = ShaderAssembler::Assemble(std::string(text).replace(std::string(text).find("(p0) "), 5, ""));
    // Mark the predicated instruction: it is the mov right after setp.
    ShaderProgramPtr probe;
    ASSERT_EQ(TranslatePixelShader(tokens.data(), ShaderLimits{D3DPS_VERSION(3, 0)}, &probe, nullptr, nullptr), D3D_OK);
    // Zero can mean "not found" because token 0 is the version and never an instruction.
    size_t at = 0;
    // Walks the stream one instruction at a time. Jumping over the operands by the length in bits
    // 24 to 27 matters, since a literal in a def could otherwise look like an opcode. n becomes 1
    // at setp, and the next mov is the one wanted.
    for (size_t i = 1, n = 0; i < tokens.size(); ++i) {
        DWORD op = tokens[i] & 0xFFFF;
        if (op == D3DSIO_SETP) n = 1;
        else if (n == 1 && op == D3DSIO_MOV) { at = i; break; }
        if ((tokens[i] & 0x80000000u) == 0) i += (tokens[i] >> 24) & 0xF;
    }
    ASSERT_NE(at, 0u);
    // Besides the predicate flag, the length must grow by one for the token inserted next, or the
    // translator would lose its place in the stream.
    tokens[at] = (tokens[at] | D3DSHADER_INSTRUCTION_PREDICATED) + (1u << 24);
    // The predicate goes between destination and source: at + 1 is the destination, so the new
    // token is inserted at at + 2.
    tokens.insert(tokens.begin() + long(at) + 2, 0x80000000u | (3u << 28) | 0x1000u);  // p0.xxxx
    ShaderProgramPtr p;
    std::string error;
    ASSERT_EQ(TranslatePixelShader(tokens.data(), ShaderLimits{D3DPS_VERSION(3, 0)}, &p, nullptr, &error), D3D_OK) << error;
    DrawState s;
    SetDefaultStates(s, false);
    QuadAttributes in;
    for (uint32_t lane = 0; lane < QUAD_LANES; ++lane) {
        in.tex[0][lane][0] = float(lane);  // lane k leaves the loop after max(k, 1) iterations, at most 3
        // Left lanes get x = 0 and right lanes x = 3. That makes the predicate differ inside the
        // quad and gives a horizontal derivative of 3 in both rows.
        in.position[lane][0] = float(lane & 1) * 3;
        in.position[lane][1] = float(lane >> 1);
    }
    QuadOutput out = RunQuad(*p, s, in);
    // The test comes after the add, so lane 0 still completes one pass. Lane 2 leaves when the
    // count reaches 2, and lane 3 at 3, which is also the loop's limit.
    const float iterations[4] = {1, 1, 2, 3};
    for (uint32_t lane = 0; lane < QUAD_LANES; ++lane) {
        EXPECT_EQ(out.color[lane][0], iterations[lane]) << lane;
        EXPECT_EQ(out.color[lane][1], 10.0f);
        EXPECT_EQ(out.color[lane][2], (lane & 1) ? 10.0f : 0.0f);  // predicate from vPos.x > 0
        EXPECT_EQ(out.color[lane][3], 3.0f);                          // d(vPos.x)/dx
    }
}

TEST(ShaderInstructions, Ps30LoopCounterAddressingSubroutinesAndExplicitLod) {
    ShaderProgramPtr p = Translate(
        "ps_3_0\n"
        "defi i0, 3, 1, 1, 0\n"  // three iterations, aL = 1, 2, 3
        "def c0, 0, 0, 0, 0\ndef c1, 1, 0, 0, 0\ndef c2, 10, 0, 0, 0\ndef c3, 100, 0, 0, 0\n"
        "dcl_texcoord0 v0\ndcl_2d s0\n"
        "mov r0, c0\n"
        "loop aL, i0\n  add r0.x, r0.x, c0[aL].x\nendloop\n"
        "call l1\n"
        "callnz l2, b0\n"  // b0 is false: not called
        "texldl r1, v0, s0\n"
        "mov r0.w, r1.y\n"
        "mov oC0, r0\n"
        "ret\n"
        "label l1\nadd r0.y, r0.y, c1.x\nret\n"
        "label l2\nmov r0.z, c2.x\nret\n");
    ASSERT_TRUE(p);
    OwnedSurface level0(2, 2, D3DFMT_A8R8G8B8), level1(1, 1, D3DFMT_A8R8G8B8);
    level0.Fill(0xFFFF0000);
    level1.Fill(0xFF00FF00);
    TextureView tex;
    tex.levelCount = 2;
    tex.levels[0] = level0.view;
    tex.levels[1] = level1.view;
    DrawState s;
    SetDefaultStates(s, false);
    s.textures[0] = &tex;
    s.samplerStates[0][D3DSAMP_MIPFILTER] = D3DTEXF_POINT;
    QuadAttributes in;
    // texldl takes its level from the w component of the coordinate, so no derivatives are
    // involved.
    for (auto& lane : in.tex[0]) lane[3] = 1.0f;  // explicit level of detail 1: the green level
    QuadOutput out = RunQuad(*p, s, in);
    // aL takes the values 1, 2 and 3, so c0[aL] reads c1, c2 and c3: 1 + 10 + 100 = 111. A wrong
    // start or step would give a different sum.
    EXPECT_EQ(out.color[2][0], 111.0f);
    // The first subroutine ran exactly once and control came back to the main body.
    EXPECT_EQ(out.color[2][1], 1.0f);
    // The second subroutine would have stored 10 here.
    EXPECT_EQ(out.color[2][2], 0.0f);
    EXPECT_EQ(out.color[2][3], 1.0f);
}

TEST(ShaderInstructions, Ps30GradientLoadAndFaceRegister) {
    ShaderProgramPtr p = Translate(
        "ps_3_0\ndef c0, 0, 0, 0, 0\ndef c1, 1, 0, 0, 0\ndcl_texcoord0 v0\ndcl_2d s0\ndcl vFace\n"
        "texldd r0, v0, s0, c1, c0\n"  // one whole texture width per pixel along x
        "mov r0.w, vFace\nmov oC0, r0\n");
    ASSERT_TRUE(p);
    // Levels 4x4 red, 2x2 green, 1x1 blue: a derivative of one texture width is 4 texels, lod 2.
    OwnedSurface l0(4, 4, D3DFMT_X8R8G8B8), l1(2, 2, D3DFMT_X8R8G8B8), l2(1, 1, D3DFMT_X8R8G8B8);
    l0.Fill(0xFFFF0000);
    l1.Fill(0xFF00FF00);
    l2.Fill(0xFF0000FF);
    TextureView tex;
    tex.levelCount = 3;
    tex.levels[0] = l0.view;
    tex.levels[1] = l1.view;
    tex.levels[2] = l2.view;
    DrawState s;
    SetDefaultStates(s, false);
    s.textures[0] = &tex;
    s.samplerStates[0][D3DSAMP_MIPFILTER] = D3DTEXF_POINT;
    // Facing depends on the cull mode as well as the winding, so all four combinations are run.
    for (DWORD cull : {DWORD(D3DCULL_CCW), DWORD(D3DCULL_CW)}) {
        for (bool clockwise : {true, false}) {
            s.renderStates[D3DRS_CULLMODE] = cull;
            QuadAttributes in;
            in.frontFacing = clockwise;
            QuadOutput out = RunQuad(*p, s, in);
            // The level is chosen from the gradients passed in c1 and c0. The coordinates are the
            // same in all lanes, so derivatives taken from them would have picked the red level.
            EXPECT_EQ(out.color[1][2], 1.0f);  // blue: level 2
            EXPECT_EQ(out.color[1][0], 0.0f);
            // With CCW culling clockwise triangles face the viewer, and the other way round.
            bool front = (cull == D3DCULL_CCW) == clockwise;
            EXPECT_EQ(out.color[1][3], front ? 1.0f : -1.0f) << "cull " << cull << " clockwise " << clockwise;
        }
    }
}

TEST(ShaderDraw, SixteenTapFilterThroughEightCoordinateSetsMatchesTheCpuAverage) {
    // The demo's cubic-panel layout: eight coordinate sets for the two left columns, c0 = d2u for
    // the two right ones; here every tap weighs 1/16 (a 4x4 box filter).
    std::string text = "ps_2_0\ndef c1, 0.0625, 0.0625, 0.0625, 0.0625\n";
    for (int i = 0; i < 8; ++i) text += "dcl t" + std::to_string(i) + ".xy\n";
    // r9 starts as 1/16 and is cleared by multiplying with c2.x, which the application sets to
    // zero below. The sum is therefore right only if that constant reaches the shader.
    text += "dcl_2d s0\nmov r9, c1.x\nmul r9, r9, c2.x\n";  // r9 = 0
    // Each coordinate set serves two taps, one at its own position and one moved by c0, so eight
    // sets give sixteen. Every tap adds a sixteenth of its colour to r9.
    for (int i = 0; i < 8; ++i) {
        std::string t = "t" + std::to_string(i);
        text += "texld r0, " + t + ", s0\nmad r9, r0, c1, r9\n";
        text += "add r1.xy, " + t + ", c0\ntexld r1, r1, s0\nmad r9, r1, c1, r9\n";
    }
    text += "mov oC0, r9\n";
    ShaderProgramPtr p = Translate(text, D3DPS_VERSION(2, 0));
    ASSERT_TRUE(p);

    OwnedTexture tex(16, 8, D3DFMT_A8R8G8B8);
    auto texel = [](int i, int j) { return D3DCOLOR_ARGB(255, (i * 13 + j * 29) & 0xFF, (i * j * 7) & 0xFF, 200); };
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 16; ++i) tex.level.Set(uint32_t(i), uint32_t(j), texel(i, j));
    // Four position floats and eight pairs of coordinates, in the order that the XYZRHW and TEX8
    // format below describes.
    struct Vertex8 {
        float x, y, z, rhw, uv[16];
    };
    const float du = 1.0f / 16, dv = 1.0f / 8;
    // Offsets in texels for the two left columns, four rows each. Adding the two texels of c0
    // turns -1.5 and -0.5 into 0.5 and 1.5, which completes the 4x4 grid.
    const float offU[8] = {-1.5f, -1.5f, -1.5f, -1.5f, -0.5f, -0.5f, -0.5f, -0.5f};
    const float offV[8] = {-1.5f, -0.5f, 0.5f, 1.5f, -1.5f, -0.5f, 0.5f, 1.5f};
    // Each row is x, y, u, v: an 80 by 40 pixel quad with its top left corner at (2, 1), showing
    // the whole texture.
    const float corner[4][4] = {{2, 1, 0, 0}, {82, 1, 1, 0}, {82, 41, 1, 1}, {2, 41, 0, 1}};
    std::vector<Vertex8> v(4);
    for (int k = 0; k < 4; ++k) {
        v[size_t(k)] = {corner[k][0], corner[k][1], 0, 1, {}};
        for (int set = 0; set < 8; ++set) {
            // A set's offset is the same at all four corners, so interpolation keeps it constant
            // over the quad.
            v[size_t(k)].uv[2 * set] = corner[k][2] + offU[set] * du;
            v[size_t(k)].uv[2 * set + 1] = corner[k][3] + offV[set] * dv;
        }
    }
    for (PipelineKind kind : {PipelineKind::Reference, PipelineKind::Fast}) {
        OwnedSurface rt(84, 42, D3DFMT_X8R8G8B8);
        DrawState s = MakeState(rt);
        s.fvf = D3DFVF_XYZRHW | D3DFVF_TEX8;
        // The state holds a plain pointer, so p must stay alive until the draws are done.
        s.pixelShader = p.get();
        s.textures[0] = &tex.view;
        s.samplerStates[0][D3DSAMP_ADDRESSU] = D3DTADDRESS_CLAMP;
        s.samplerStates[0][D3DSAMP_ADDRESSV] = D3DTADDRESS_CLAMP;
        // Two texels to the right, in texture coordinates.
        SetConstant(s, 0, 2 * du, 0, 0, 0);
        SetConstant(s, 2, 0, 0, 0, 0);
        ASSERT_EQ(DrawFan(s, v, kind), D3D_OK);
        for (uint32_t y = 1; y < 41; ++y) {
            for (uint32_t x = 2; x < 82; ++x) {
                // The pixel's sample point in texels, and the 4x4 neighbourhood around it.
                double tx = (x - 2) / 80.0 * 16, ty = (y - 1) / 40.0 * 8;
                for (int shift : {16, 8, 0}) {
                    double sum = 0;
                    for (int a = 0; a < 4; ++a)
                        for (int b = 0; b < 4; ++b) {
                            // Each tap reads the texel it falls in, and the clamp repeats the
                            // address mode at the borders. In the first column tx is 0, so the
                            // taps at -1.5, -0.5, 0.5 and 1.5 read texels 0, 0, 0 and 1. Both axes
                            // move 0.2 texel per pixel, so no tap lands exactly on a texel
                            // boundary, where rounding could pick either side; another quad size
                            // may lose that property.
                            int i = std::clamp(int(std::floor(tx - 1.5 + a)), 0, 15);
                            int j = std::clamp(int(std::floor(ty - 1.5 + b)), 0, 7);
                            sum += Channel(texel(i, j), shift);
                        }
                    // Half a step is the error of rounding to the nearest 8-bit value, and the
                    // small extra covers float arithmetic.
                    ASSERT_LE(std::fabs(Channel(rt.Get(x, y), shift) - sum / 16), 0.5 + 1e-3) << x << "," << y;
                }
            }
        }
    }
}

}  // namespace
}  // namespace d3d9pipe::test
