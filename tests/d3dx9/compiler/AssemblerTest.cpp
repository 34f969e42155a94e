// The assembler: token encodings checked against the documented bit layout, its error
// messages, and assemble(disassemble(x)) == x over a table of ps/vs 2.0-3.0 programs, the
// pixel shaders among them accepted by the runtime's validator.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Pipeline.h"
#include "hlslc/Hlslc.h"

namespace {

// Turns assembly text into shader tokens and checks the result from three sides: exact words for
// chosen operands, error text for faulty lines, and a round trip through the disassembler. The
// tests go through this helper, which returns the tokens and passes the messages out on request.
// It also checks that the success flag agrees with whether tokens came back, so callers can treat
// an empty vector as failure. The round trip finally hands ps_2_0 and ps_3_0 programs to the
// runtime's translator, tying the two components together.
std::vector<uint32_t> Assemble(const std::string& text, std::string* messages = nullptr) {
    hlslc::AssembleResult r = hlslc::Assemble(text, hlslc::CompileOptions());
    if (messages) *messages = r.messages;
    EXPECT_EQ(r.ok, !r.tokens.empty());
    return r.tokens;
}

// Token words are written out by hand instead of being taken from the disassembler, so an error
// shared by both directions would still be caught here.
TEST(Assembler, EncodesModifiersSwizzlesPredicatesAndRelativeAddresses) {
    struct Case {
        const char* text;
        std::vector<uint32_t> tokens;  // after the version token, before the end token
    };
    // In the first case 0x02000001 is mov (opcode 1) with two parameters. In 0x80150000 the 5 is
    // the write mask, x = 1 plus z = 4, and the 1 above it is saturate. In 0x91F10002 the low
    // digit is register 2, and F1 is the swizzle yxww, two bits for each component from the lowest
    // up: 1, 0, 3, 3. The 1 above it negates.
    const Case cases[] = {
        {"ps_3_0\ndcl_texcoord1 v2.xy\nmov_sat r0.xz, -v2.yxww",
         {0x0200001F, 0x80010005, 0x90030002, 0x02000001, 0x80150000, 0x91F10002}},
        {"ps_3_0\ndef c0, 0.5, -1, 2, 0 ; a comment\n// another\ndefi i1, 1, -2, 3, 0x10\ndefb b2, true",
         {0x05000051, 0xA00F0000, 0x3F000000, 0xBF800000, 0x40000000, 0x00000000, 0x05000030, 0xF00F0001, 1, 0xFFFFFFFE,
          3, 16, 0x0200002F, 0xE00F0802, 1}},
        // Predicated, with a relative constant through aL and a not-modifier on the predicate.
        {"ps_3_0\n(!p0.x) add_pp r1, c3[aL], r0_abs",
         {0x15000002 | 0x10000000, 0x802F0001, 0xBD001000, 0xA0E42003, 0xF0E40800, 0x8BE40000}},
        {"ps_2_0\ndcl_2d s1\ndcl t0.xy\ntexldp r0, t0, s1\nif_gt r0.x, c0.x",
         {0x0200001F, 0x90000000, 0xA00F0801, 0x0200001F, 0x80000000, 0xB0030000, 0x03010042, 0x800F0000, 0xB0E40000,
          0xA0E40801, 0x02010029, 0x80000000, 0xA0000000}},
        {"vs_2_0\ndcl_texcoord3 v1\nmova a0.x, v1.x\nmov oT2.xy, c[a0.x + 4]\nmov oPos, -v1_abs",
         {0x0200001F, 0x80030005, 0x900F0001, 0x0200002E, 0xB0010000, 0x90000001, 0x03000001, 0xE0030002, 0xA0E42004,
          0xB0000000, 0x02000001, 0xC00F0000, 0x9CE40001}},
    };
    for (const Case& c : cases) {
        std::string messages;
        std::vector<uint32_t> got = Assemble(c.text, &messages);
        // Has to stop the test here: the next check steps one past begin and one back from end,
        // which is invalid on an empty vector.
        ASSERT_FALSE(got.empty()) << c.text << "\n" << messages;
        // Strips the version and end tokens, which the table leaves out.
        EXPECT_EQ(std::vector<uint32_t>(got.begin() + 1, got.end() - 1), c.tokens) << c.text;
        EXPECT_EQ(got.back(), 0x0000FFFFu);
    }
}

TEST(Assembler, ErrorsNameTheLine) {
    struct Case {
        const char* text;
        // Searched for as a substring, so a case may give just the position and code, or enough of
        // the wording to pin it down.
        const char* message;
    };
    const Case cases[] = {
        {"mov r0, r1", "memory(1): error X5500"},
        {"ps_2_0\n\nmvo r0, r1", "memory(3): error X5501: unknown instruction 'mvo'"},
        {"vs_2_0\nmov r0, t0", "memory(2): error X5503: 't0' is not a register"},
        {"ps_2_0\nmov r0.xq, c0", "memory(2): error X5504: invalid write mask"},
        {"ps_2_0\nmov r0.yx, c0", "memory(2): error X5504"},
        {"ps_2_0\nadd r0, c0", "memory(2): error X5502: expected ','"},
        {"ps_2_0\nmov r0, c0, c1", "memory(2): error X5502: unexpected ','"},
        {"ps_2_0\ndef c0, 1, 2, x, 4", "memory(2): error X5505"},
        {"ps_2_0\nmov r0, r1_neg", "memory(2): error X5504: unknown source modifier '_neg'"},
        {"ps_2_0\nif_xx r0.x, c0.x", "memory(2): error X5501"},
        {"ps_2_0\ndcl_texcoord0 t0", "memory(2): error X5501: declaration usages need ps_3_0"},
        {"vs_2_0\ndcl_position c[a0.x + 4]", "memory(2): error X5502: a declaration names its register without"},
        {"#define BAD(\nps_2_0", "error X1507"},
    };
    for (const Case& c : cases) {
        std::string messages;
        // A faulty line must yield no tokens at all, not the part that was assembled before it.
        EXPECT_TRUE(Assemble(c.text, &messages).empty()) << c.text;
        EXPECT_NE(messages.find(c.message), std::string::npos) << c.text << "\n" << messages;
    }
}

// Programs in each version and with each kind of operand; macros go through the preprocessor.
const char* const PROGRAMS[] = {
    // Cube and volume samplers: the runtime here samples 2-D textures only.
    "ps_2_0\ndcl_2d s0\ndcl_cube s1\ndcl_volume s2\ndcl t0\ntexld r0, t0, s1\ntexld r1, t0, s2\nmov oC0, r0",
    "ps_2_0\n#define ONE 1.0\ndef c0, ONE, 0.25, -0.125, 3.40282347e+38\ndcl t0.xy\ndcl_centroid t1\ndcl v0\n"
    "dcl_2d s0\ndcl_2d s1\ndcl_2d s2\ntexld r0, t0, s0\ntexldb r1, t1, s1\ntexldp_pp r2, t1, s2\n"
    "mad_sat r0, r0, c0.x, -r1\ncmp r1, -r0, c0.y, c0.z\nlrp r2.xyz, r0.w, r1, r2\ndp2add r3.x, r0, r1, c0.w\n"
    "sincos r4.xy, r0.x, c1, c2\nrcp r5.w, r0.x\nnrm r6.xyz, r2\ntexkill r6\nmov oC0, r0\nmov oDepth, r1.x",
    "ps_2_x\ndcl t0\nsetp_ne p0, t0, c0\n(p0) mov r0, t0\nif_lt t0.x, c1.y\nmov r0, c0\nelse\nmov r0, c1\nendif\n"
    "rep i0\nadd r0, r0, c2\nbreakp p0.y\nendrep\ndsx r1, r0\ndsy r2, r0\nmov oC0, r0",
    "ps_3_0\ndefi i0, 4, 0, 1, 0\ndefb b0, false\ndcl_texcoord v0\ndcl_color1 v1.xyz\ndcl vPos.xy\ndcl vFace\n"
    "dcl_2d s0\nmov r0, c3\nloop aL, i0\nadd r0, r0, v0[aL]\nbreak_ge r0.x, c0.x\nendloop\nif b0\ncall l1\nendif\n"
    "texldl r1, v0, s0\ntexldd r2, v0, s0, c1, c2\nmov r3, -r1_abs\nabs r4, vPos.xyxy\ncmp r5, vFace, c0, c1\n"
    "sincos r6.xy, r0.x\nmov oC0, r1\nmov oC1, r2\nret\nlabel l1\ncallnz l2, b0\nret\nlabel l2\nret",
    "vs_2_0\ndcl_position v0\ndcl_normal v1\ndcl_blendindices v2\ndcl_texcoord2 v3\ndef c95, 1, 0, 0, 0\n"
    "m4x4 oPos, v0, c0\nmova a0.x, v2.x\nm3x3 r0.xyz, v1, c[a0.x + 10]\nlit r1, r0\ndst r2, r0, r1\n"
    "expp r3, r0.x\nlogp r4, r0.y\nsgn r5, r0, r6, r7\ncrs r8.xyz, r0, r1\nslt r9, r0, r1\nsge r10, r0, r1\n"
    "frc r11, r0\nmov oD0, r1\nmov_sat oD1, r2\nmov oT0.xy, v3\nmov oFog, r3.x\nmov oPts, r4.x",
    "vs_3_0\ndcl_position v0\ndcl_position o0\ndcl_texcoord1 o1.xy\ndcl_psize o2.x\ndcl_2d s0\n"
    "texldl r0, v0, s0\nmov o0, v0\nmova a0.xy, r0\nmov o1.xy, c2[a0.y]\nmov o2.x, r0.w\npow r1, r0.x, r0.y\n"
    "exp r2, r1.x\nlog r3, r1.x\nrsq r4, r1.x\nmin r5, r1, r2\nmax r6, r1, r2\nsub r7, r6, r5",
};

// Compares tokens, not text, because macros and the spelling of numbers do not survive the trip.
// The constant 3.40282347e+38 is the largest float, so the disassembler has to print enough digits
// to restore its exact bits.
TEST(Assembler, DisassemblyAssemblesBackToTheSameTokens) {
    for (const char* program : PROGRAMS) {
        std::string messages;
        std::vector<uint32_t> a = Assemble(program, &messages);
        ASSERT_FALSE(a.empty()) << program << "\n" << messages;
        std::string text = hlslc::Disassemble(a.data(), a.size());
        // Replaces the first run's messages, so a failure below shows what the assembler said
        // about the disassembled text.
        std::vector<uint32_t> b = Assemble(text, &messages);
        EXPECT_EQ(a, b) << text << "\n" << messages;
        // Lets through only ps_2_0 and ps_3_0; the vertex shaders and the ps_2_x program have
        // other version words. Comparing pointers is enough to leave out the first program, since
        // the loop variable is a copy of the table's own pointer.
        if ((a[0] == 0xFFFF0200u || a[0] == 0xFFFF0300u) && program != PROGRAMS[0]) {
            d3d9pipe::ShaderProgramPtr translated;
            size_t count = 0;
            std::string error;
            d3d9pipe::ShaderLimits limits;
            // Raised to ps_3_0 so that both versions let through above fall within the limit.
            limits.maxVersion = 0xFFFF0300;
            // The cast is needed because DWORD and uint32_t may be distinct types although both
            // are 32 bits wide.
            EXPECT_EQ(d3d9pipe::TranslatePixelShader(reinterpret_cast<const DWORD*>(a.data()), limits, &translated,
                                                     &count, &error),
                      D3D_OK)
                << text << "\n"
                << error;
        }
    }
}

}  // namespace
