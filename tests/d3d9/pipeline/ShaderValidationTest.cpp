// Shader bytecode validation: malformed or out-of-limit streams are refused and never run.
#include "PipelineFixture.h"
#include "ShaderAssembler.h"
#include "ShaderProgram.h"

#include <gtest/gtest.h>

#include <functional>

namespace d3d9pipe::test {
namespace {

// Feeds token streams to TranslatePixelShader and checks its verdict, without running a shader.
// This small program is the sound starting point: one test extends it with harmless extra tokens,
// and the table of broken cases damages single tokens in it or supplies a faulty program of its
// own. Further tests probe the instruction limits from both sides and a null stream. The table
// edits tokens by position, so a change to this text shifts the indices those edits rely on.
const char* const VALID = "ps_2_0\ndcl t0\ndcl_2d s0\ntexld r0, t0, s0\nmov oC0, r0\n";

TEST(ShaderValidation, AcceptsAValidStreamAndReportsItsLength) {
    std::vector<DWORD> tokens = ShaderAssembler::Assemble(VALID);
    // Goes in right after the version token. The comment token announces two data words, and the
    // reader must skip them by that length without taking them for instructions.
    tokens.insert(tokens.begin() + 1, {D3DSHADER_COMMENT(2), 0x42415443, 0xFFFFFFFF});  // a comment block
    tokens.push_back(0xDEADBEEF);  // after the end token: never read
    ShaderProgramPtr program;
    // Receives the stream's length in tokens, so a caller that holds only a pointer can tell where
    // the program ends.
    size_t count = 0;
    EXPECT_EQ(TranslatePixelShader(tokens.data(), ShaderLimits(), &program, &count, nullptr), D3D_OK);
    EXPECT_TRUE(program);
    // The count takes in the version, the comment block and the end token, but not the word behind
    // it: 15 assembled tokens plus 3 for the comment give 18, out of a vector of 19.
    EXPECT_EQ(count, tokens.size() - 1);
}

struct BrokenCase {
    const char* name;
    // Assembled first, so it has to be something the test assembler accepts even when the
    // validator must refuse it.
    std::string text;
    std::function<void(std::vector<DWORD>&)> mutate;  // applied to the assembled tokens
    // Cases about ps_3_0 rules raise this to 3.0; otherwise they would be refused for their
    // version before the intended defect is reached.
    uint32_t maxVersion = D3DPS_VERSION(2, 0);
};

// Stands in for cases whose text is already faulty. Calling an empty std::function throws, so the
// field has to hold something callable.
void NoChange(std::vector<DWORD>&) {}

// Most token edits aim at the mov at index 11. Adding 1 << 24 raises its length field from 2 to 3,
// so it claims the end token as a parameter; subtracting it leaves one parameter uncounted. The
// case without an end token is padded to 70000 zero words, so the reader has memory to walk
// through until the validator's limit stops it.
TEST(ShaderValidation, RefusesEveryBrokenStreamWithInvalidCall) {
    // Token indices in VALID: 0 version, 1-3 dcl t0, 4-6 dcl s0, 7-10 texld, 11-13 mov, 14 end.
    const BrokenCase cases[] = {
        {"vertex shader version", VALID, [](auto& t) { t[0] = D3DVS_VERSION(2, 0); }},
        {"ps_1_4", VALID, [](auto& t) { t[0] = D3DPS_VERSION(1, 4); }},
        {"ps_2_x", VALID, [](auto& t) { t[0] = D3DPS_VERSION(2, 1); }},
        {"ps_3_0 above the device's limit", "ps_3_0\nmov oC0, c0\n", NoChange, D3DPS_VERSION(2, 0)},
        {"unknown opcode", VALID, [](auto& t) { t[11] = (t[11] & ~0xFFFFu) | 0x00AB; }},
        {"ps_1_x opcode", VALID, [](auto& t) { t[11] = (t[11] & ~0xFFFFu) | D3DSIO_TEXCOORD; }},
        {"length too long", VALID, [](auto& t) { t[11] += 1u << 24; }},
        {"length too short", VALID, [](auto& t) { t[11] -= 1u << 24; }},
        {"dcl length", VALID, [](auto& t) { t[1] += 1u << 24; }},
        {"no end token", VALID, [](auto& t) { t.pop_back(); t.resize(70000, 0); }},  // nops forever
        {"comment past the limit", VALID, [](auto& t) { t.insert(t.begin() + 1, D3DSHADER_COMMENT(0x7FFF) | 0); t.resize(66000, D3DSHADER_COMMENT(0x7FFF)); }},
        {"parameter marker bit", VALID, [](auto& t) { t[12] &= 0x7FFFFFFF; }},
        {"instruction with parameter bit", VALID, [](auto& t) { t[11] |= 0x80000000u; }},
        {"coissue", VALID, [](auto& t) { t[11] |= D3DSI_COISSUE; }},
        {"predicated in ps_2_0", VALID, [](auto& t) { t[11] |= D3DSHADER_INSTRUCTION_PREDICATED; }},
        {"temp out of range", "ps_2_0\ndef c0, 1, 1, 1, 1\nmov r12, c0\nmov oC0, r12\n", NoChange},
        {"constant out of range", "ps_2_0\nmov oC0, c32\n", NoChange},
        {"texture coordinate out of range", "ps_2_0\ndcl t8\nmov oC0, t8\n", NoChange},
        {"sampler out of range", "ps_2_0\ndcl t0\ndcl_2d s16\ntexld r0, t0, s16\nmov oC0, r0\n", NoChange},
        {"colour output out of range", "ps_2_0\nmov oC4, c0\n", NoChange},
        {"input out of range", "ps_2_0\ndcl v2\nmov oC0, v2\n", NoChange},
        {"write to a constant", "ps_2_0\nmov c0, c1\nmov oC0, c0\n", NoChange},
        {"write to a texture coordinate", "ps_2_0\ndcl t0\nmov t0, c1\nmov oC0, c0\n", NoChange},
        {"write to an input", "ps_2_0\ndcl v0\nmov v0, c1\nmov oC0, c0\n", NoChange},
        {"write to a sampler", "ps_2_0\ndcl_2d s0\nmov s0, c1\nmov oC0, c0\n", NoChange},
        {"read of an output", "ps_2_0\nmov oC0, c0\nmov r0, oC0\nmov oC0, r0\n", NoChange},
        {"undeclared sampler", "ps_2_0\ndcl t0\ndcl_2d s0\ntexld r0, t0, s1\nmov oC0, r0\n", NoChange},
        {"undeclared texture coordinate", "ps_2_0\nmov oC0, t1\n", NoChange},
        {"undeclared colour input", "ps_2_0\nmov oC0, v0\n", NoChange},
        {"temporary read before written", "ps_2_0\nmov oC0, r5\n", NoChange},
        {"sampler as a plain source", "ps_2_0\ndcl_2d s0\nmov oC0, s0\n", NoChange},
        {"texture coordinate as the sampler", "ps_2_0\ndcl t0\ntexld r0, t0, t0\nmov oC0, r0\n", NoChange},
        {"declared twice", "ps_2_0\ndcl t0\ndcl t0\nmov oC0, t0\n", NoChange},
        {"1-D sampler type", VALID, [](auto& t) { t[5] = (t[5] & ~D3DSP_TEXTURETYPE_MASK) | (1u << D3DSP_TEXTURETYPE_SHIFT); }},
        {"abs modifier in ps_2_0", "ps_2_0\nmov oC0, c0_abs\n", NoChange},
        {"bias source modifier", VALID, [](auto& t) { t[13] |= D3DSPSM_BIAS; }},
        {"destination shift", VALID, [](auto& t) { t[12] |= 1u << D3DSP_DSTSHIFT_SHIFT; }},
        {"relative addressing in ps_2_0", VALID, [](auto& t) { t[13] |= D3DSHADER_ADDRMODE_RELATIVE; }},
        {"empty write mask", VALID, [](auto& t) { t[12] &= ~D3DSP_WRITEMASK_ALL; }},
        {"texld control", VALID, [](auto& t) { t[7] |= 3u << 16; }},
        {"sincos writing z", "ps_2_0\ndef c1, 1, 1, 1, 1\nsincos r0.z, c0.x, c1, c1\nmov oC0, r0\n", NoChange},
        {"defi in ps_2_0", "ps_2_0\ndefi i0, 1, 0, 0, 0\nmov oC0, c0\n", NoChange},
        {"def of a temp", VALID, [](auto& t) { t.insert(t.begin() + 11, {D3DSIO_DEF | (5u << 24), 0x800F0000u, 0, 0, 0, 0}); }},
        {"else without if", "ps_3_0\nelse\nmov oC0, c0\n", NoChange, D3DPS_VERSION(3, 0)},
        {"if left open", "ps_3_0\ndefb b0, true\nif b0\nmov oC0, c0\n", NoChange, D3DPS_VERSION(3, 0)},
        {"break outside a loop", "ps_3_0\nbreak\nmov oC0, c0\n", NoChange, D3DPS_VERSION(3, 0)},
        {"mismatched end", "ps_3_0\ndefi i0, 2, 0, 0, 0\nrep i0\nendif\nmov oC0, c0\n", NoChange, D3DPS_VERSION(3, 0)},
        {"call of an undefined label", "ps_3_0\ncall l3\nmov oC0, c0\nret\nlabel l1\nret\n", NoChange, D3DPS_VERSION(3, 0)},
        {"label before the main ret", "ps_3_0\nmov oC0, c0\nlabel l1\nret\n", NoChange, D3DPS_VERSION(3, 0)},
        {"code after the main ret", "ps_3_0\nmov oC0, c0\nret\nmov oC0, c1\n", NoChange, D3DPS_VERSION(3, 0)},
        {"aL outside a loop", "ps_3_0\nmov oC0, c0[aL]\n", NoChange, D3DPS_VERSION(3, 0)},
        {"texture register in ps_3_0", "ps_3_0\ndcl t0\nmov oC0, t0\n", NoChange, D3DPS_VERSION(3, 0)},
    };
    // Checks use EXPECT, so one case that is wrongly accepted does not hide the results of those
    // after it.
    for (const BrokenCase& c : cases) {
        std::vector<DWORD> tokens = ShaderAssembler::Assemble(c.text);
        // Damage is done after assembly, so a defect need not be something that assembly text can
        // express.
        c.mutate(tokens);
        ShaderProgramPtr program(new ShaderProgram);  // must be cleared on failure
        std::string error;
        ShaderLimits limits;
        // Set for each case, since the limit itself is what the case of ps_3_0 above the device's
        // limit tests.
        limits.maxVersion = c.maxVersion;
        EXPECT_EQ(TranslatePixelShader(tokens.data(), limits, &program, nullptr, &error), D3DERR_INVALIDCALL) << c.name;
        // The pointer went in non-null, so a null here shows that the failed call cleared it and
        // did not merely leave it alone.
        EXPECT_FALSE(program) << c.name;
        // Only the presence of a message is checked, not its wording. A new case should therefore
        // be sound apart from its one defect, or it may be refused for another reason.
        EXPECT_FALSE(error.empty()) << c.name;
    }
}

// Pairs a program that exactly fits, or nearly so, with one a single step larger. Texture loads
// and arithmetic are counted apart: 32 loads pass together with a mov, and 33 do not.
TEST(ShaderValidation, InstructionSlotLimitsOfPs20) {
    auto repeat = [](const std::string& line, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += line;
        return s;
    };
    // Shared by the arithmetic bodies as well, which leave both declarations unused. Declarations
    // take no arithmetic slot, or the body that fills all 64 would be refused.
    const std::string head = "ps_2_0\ndcl t0\ndcl_2d s0\n";
    struct Case {
        std::string body;
        bool ok;
    };
    // The two movs count as well: 62 adds make 1 + 62 + 1 = 64 slots and pass, while 63 make 65.
    // With m4x4 at four slots, 15 make 62 and pass, while 16 make 66.
    const Case cases[] = {
        {repeat("texld r0, t0, s0\n", 32) + "mov oC0, r0\n", true},
        {repeat("texld r0, t0, s0\n", 33) + "mov oC0, r0\n", false},
        {"mov r0, c0\n" + repeat("add r0, r0, c0\n", 62) + "mov oC0, r0\n", true},
        {"mov r0, c0\n" + repeat("add r0, r0, c0\n", 63) + "mov oC0, r0\n", false},
        {"mov r0, c0\n" + repeat("m4x4 r0, r0, c0\n", 15) + "mov oC0, r0\n", true},  // 4 slots each
        {"mov r0, c0\n" + repeat("m4x4 r0, r0, c0\n", 16) + "mov oC0, r0\n", false},
    };
    for (const Case& c : cases) {
        std::vector<DWORD> tokens = ShaderAssembler::Assemble(head + c.body);
        ShaderProgramPtr program;
        // Compares success with the expected outcome, so a refusal may carry any error code. The
        // body is cut to 40 characters because the repeated lines would swamp the message.
        EXPECT_EQ(TranslatePixelShader(tokens.data(), ShaderLimits(), &program, nullptr, nullptr) == D3D_OK, c.ok)
            << c.body.substr(0, 40);
    }
}

TEST(ShaderValidation, NullBytecodeIsRefused) {
    ShaderProgramPtr program;
    // The length and message pointers are null too, so the refusal has to come without writing
    // through either.
    EXPECT_EQ(TranslatePixelShader(nullptr, ShaderLimits(), &program, nullptr, nullptr), D3DERR_INVALIDCALL);
}

}  // namespace
}  // namespace d3d9pipe::test
