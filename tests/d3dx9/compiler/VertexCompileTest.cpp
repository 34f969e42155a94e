// The vertex shader bytecode the compiler emits: input declarations by usage (every usage,
// any letter case, SV_Position), vs_2_0's fixed output registers against vs_3_0's declared
// ones, relative constant reads, sincos's operands and texldl by target.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AssemblesBack.h"
#include "hlslc/Hlslc.h"

namespace {

// One decoded instruction. The opcode is the low 16 bits of its first token, and params are the
// raw tokens after it, destination first. For a dcl, params[0] is instead the usage token and
// params[1] the declared register.
struct Instruction {
    uint32_t opcode;
    std::vector<uint32_t> params;
};

// The instructions of a token stream (comments skipped).
std::vector<Instruction> Instructions(const std::vector<uint32_t>& t) {
    std::vector<Instruction> out;
    // Token 0 is the version, so decoding starts at 1. It stops at the end token 0x0000FFFF, or at
    // the end of the vector if there is none.
    for (size_t i = 1; i < t.size() && t[i] != 0x0000FFFFu;) {
        if ((t[i] & 0xFFFF) == 0xFFFE) {
            // A comment keeps its length in bits 16 to 30, counted in tokens after its own:
            // 0x0003FFFE skips four tokens, itself and three more. Without this skip its payload
            // would be read as instructions.
            i += 1 + ((t[i] >> 16) & 0x7FFF);
            continue;
        }
        // Bits 24 to 27 hold the number of parameter tokens. For 0x02000001, a mov, n is 2, so the
        // two tokens after it are copied and i moves on by 3.
        const size_t n = (t[i] >> 24) & 0xF;
        out.push_back({t[i] & 0xFFFF, std::vector<uint32_t>(t.begin() + long(i) + 1, t.begin() + long(i + 1 + n))});
        i += 1 + n;
    }
    return out;
}

// The register type is split across the token: its low three bits sit in bits 28 to 30 and its
// upper two in bits 11 and 12, which the shift by 8 brings down to bits 3 and 4. A sampler has 2
// in the first field and bit 11 set, which gives 2 | 8 = 10.
uint32_t RegType(uint32_t token) { return ((token >> 28) & 7) | ((token >> 8) & 0x18); }
uint32_t RegNum(uint32_t token) { return token & 0x7FF; }
uint32_t Mask(uint32_t token) { return (token >> 16) & 0xF; }

constexpr uint32_t DCL = 31, MOV = 1, MOVA = 46, SINCOS = 37, TEXLDL = 95;
// Type 6 is read in two ways by target: the texture coordinate outputs oT# in vs_2_0 and the
// general outputs o# in vs_3_0. RASTOUT numbers its registers 0 for oPos, 1 for oFog and 2 for
// oPts.
constexpr uint32_t INPUT = 1, CONST = 2, ADDR = 3, RASTOUT = 4, ATTROUT = 5, OUTPUT = 6, SAMPLER = 10;

// Compiles the function VS and checks that its tokens survive disassembly and assembly. A function
// that returns a value cannot use ASSERT, so a failure is recorded and the caller goes on with a
// default Shader.
hlslc::Shader CompileVertex(const std::string& src, const char* target) {
    hlslc::Result r = hlslc::CompileFunction(src, "VS", target, hlslc::CompileOptions());
    EXPECT_TRUE(r.ok) << target << "\n" << r.messages;
    if (r.ok) hlslctest::ExpectAssemblesBack(r.effect.shaders.at(0).tokens);
    return r.ok ? r.effect.shaders.at(0) : hlslc::Shader();
}

TEST(VertexCompile, InputsAreDeclaredByUsageInParameterOrder) {
    const char* src =
        "float4 VS(float4 p : SV_Position, float3 n : normal, float2 t : TexCoord2, float4 c : COLOR1,\n"
        "          float4 w : BLENDWEIGHT, float4 i : BLENDINDICES0, float3 ta : TANGENT, float3 b : BINORMAL1,\n"
        "          float s : PSIZE, float f : FOG) : POSITION {\n"
        "  return p + float4(n + ta + b, s + f) + t.xyxy + c + w + i;\n}\n";
    // (usage, index) in the order of the parameters: D3DDECLUSAGE values.
    const std::pair<uint32_t, uint32_t> expected[] = {{0, 0}, {3, 0}, {5, 2}, {10, 1}, {1, 0}, {2, 0}, {6, 0}, {7, 1}, {4, 0}, {11, 0}};
    for (const char* target : {"vs_2_0", "vs_3_0"}) {
        hlslc::Shader sh = CompileVertex(src, target);
        std::vector<std::pair<uint32_t, uint32_t>> inputs;
        for (const Instruction& in : Instructions(sh.tokens))
            if (in.opcode == DCL && RegType(in.params[1]) == INPUT) {
                // inputs.size() is the number of declarations seen so far, so this requires v0,
                // v1, v2 and so on, without gaps, in the order of the parameters.
                EXPECT_EQ(RegNum(in.params[1]), inputs.size()) << target;
                // The usage token holds the usage in bits 0 to 4 and its index in bits 16 to 19.
                // TexCoord2 therefore becomes {5, 2}, and a semantic without a number has index 0.
                inputs.push_back({in.params[0] & 0x1F, (in.params[0] >> 16) & 0xF});
            }
        const std::vector<std::pair<uint32_t, uint32_t>> want(std::begin(expected), std::end(expected));
        EXPECT_EQ(inputs, want) << target;
        // The upper half 0xFFFE marks a vertex shader, and the lower half holds the major and
        // minor version.
        EXPECT_EQ(sh.tokens.at(0), std::string(target) == "vs_2_0" ? 0xFFFE0200u : 0xFFFE0300u);
    }
}

// A matrix input (an instance's transform) takes one register per column from its semantic's
// index on, so mul(p, m) is one dot product of p with each column's register.
TEST(VertexCompile, AMatrixInputReadsOneRegisterPerColumn) {
    const char* src = "float4 VS(float4 p : POSITION, float4x4 m : TEXCOORD4) : POSITION { return mul(p, m); }\n";
    constexpr uint32_t DP4 = 9;
    for (const char* target : {"vs_2_0", "vs_3_0"}) {
        hlslc::Shader sh = CompileVertex(src, target);
        std::vector<std::pair<uint32_t, uint32_t>> inputs;
        std::vector<uint32_t> columns;
        for (const Instruction& in : Instructions(sh.tokens)) {
            if (in.opcode == DCL && RegType(in.params[1]) == INPUT) inputs.push_back({in.params[0] & 0x1F, (in.params[0] >> 16) & 0xF});
            // The loop starts at 1 to pass over the destination. Register v0 is p, which each dot
            // product reads too, so only input numbers above 0 are matrix columns.
            if (in.opcode == DP4)
                for (size_t k = 1; k < in.params.size(); ++k)
                    if (RegType(in.params[k]) == INPUT && RegNum(in.params[k]) > 0) columns.push_back(RegNum(in.params[k]));
        }
        // p takes v0 as POSITION 0, and the matrix takes v1 to v4 as TEXCOORD 4 to 7.
        const std::vector<std::pair<uint32_t, uint32_t>> want = {{0, 0}, {5, 4}, {5, 5}, {5, 6}, {5, 7}};
        EXPECT_EQ(inputs, want) << target;
        EXPECT_EQ(columns, (std::vector<uint32_t>{1, 2, 3, 4})) << target;
    }
}

TEST(VertexCompile, OutputsUseFixedRegistersOnVs2AndDeclaredOnesOnVs3) {
    const char* src =
        "struct Out { float4 p : SV_POSITION; float4 c : COLOR1; float2 t : TEXCOORD3; float f : FOG; float s : PSIZE; };\n"
        "Out VS(float4 p : POSITION) { Out o; o.p = p; o.c = p * 2; o.t = p.yx; o.f = p.z; o.s = p.w; return o; }\n";
    struct Written {
        // A write to a register, reduced to what tells one output from another. The comparison
        // operator is there for the comparison of whole vectors below.
        uint32_t type, num, mask;
        bool operator==(const Written& o) const { return type == o.type && num == o.num && mask == o.mask; }
    };
    // vs_2_0: oPos, oD1, oT3.xy, oFog.x, oPts.x.
    const std::vector<Written> fixed = {{RASTOUT, 0, 0xF}, {ATTROUT, 1, 0xF}, {OUTPUT, 3, 0x3}, {RASTOUT, 1, 0x1}, {RASTOUT, 2, 0x1}};
    hlslc::Shader two = CompileVertex(src, "vs_2_0");
    std::vector<Written> written;
    // Type 0 is the temporary registers, so moves into those are left out. Only mov is collected,
    // hence the comparison also requires that each output is written by one full move, in the
    // order of the struct's members.
    for (const Instruction& in : Instructions(two.tokens))
        if (in.opcode == MOV && RegType(in.params[0]) != 0) written.push_back({RegType(in.params[0]), RegNum(in.params[0]), Mask(in.params[0])});
    EXPECT_EQ(written, fixed);
    // vs_3_0: o0..o4 declared with the usages (POSITION 0, COLOR 10, TEXCOORD 5, FOG 11, PSIZE 4).
    hlslc::Shader three = CompileVertex(src, "vs_3_0");
    // Both tables are indexed by output register number, which follows the order of the struct's
    // members. For example o2 is t: TEXCOORD 3 with mask 0x3, as a float2 fills only x and y.
    const std::pair<uint32_t, uint32_t> usages[] = {{0, 0}, {10, 1}, {5, 3}, {11, 0}, {4, 0}};
    const uint32_t masks[] = {0xF, 0xF, 0x3, 0x1, 0x1};
    std::vector<uint32_t> declared;
    for (const Instruction& in : Instructions(three.tokens)) {
        if (in.opcode == DCL && RegType(in.params[1]) == OUTPUT) {
            const uint32_t o = RegNum(in.params[1]);
            // This must be fatal, since o indexes the five-entry tables on the next lines.
            ASSERT_LT(o, 5u);
            EXPECT_EQ(in.params[0] & 0x1F, usages[o].first);
            EXPECT_EQ((in.params[0] >> 16) & 0xF, usages[o].second);
            EXPECT_EQ(Mask(in.params[1]), masks[o]);
            declared.push_back(o);
        }
        if (in.opcode == MOV) {
            EXPECT_NE(RegType(in.params[0]), RASTOUT) << "vs_3_0 has no oPos";
        }
    }
    // The exact list also catches an output that is declared twice, left out or declared out of
    // order.
    EXPECT_EQ(declared, (std::vector<uint32_t>{0, 1, 2, 3, 4}));
}

TEST(VertexCompile, ComputedIndexReadsConstantsThroughA0) {
    const char* src = "float4x3 bones[20];\nfloat4 VS(float4 p : POSITION, float4 i : BLENDINDICES) : POSITION {\n"
                      "  return float4(mul(p, bones[i.x]), 1);\n}\n";
    hlslc::Shader sh = CompileVertex(src, "vs_2_0");
    std::vector<Instruction> code = Instructions(sh.tokens);
    int relative = 0, movas = 0;
    for (const Instruction& in : code) {
        // Counted in stream order, so that a relative read further down can tell whether an
        // address load came before it.
        if (in.opcode == MOVA) {
            EXPECT_EQ(RegType(in.params[0]), ADDR);
            ++movas;
        }
        // Bit 13 of a source token marks relative addressing. Moves without it read a fixed
        // register and are of no interest here.
        if (in.opcode != MOV || in.params.size() < 2 || !(in.params[1] & (1u << 13))) continue;
        EXPECT_GT(movas, 0) << "a0 is loaded first";
        // From vs_2_0 on, the address register has a token of its own after the source it applies
        // to, so such a mov has three parameters instead of two.
        ASSERT_EQ(in.params.size(), 3u) << "destination, relative source, address token";
        EXPECT_EQ(RegType(in.params[1]), CONST);
        EXPECT_EQ(RegType(in.params[2]), ADDR);
        ++relative;
    }
    // A float4x3 takes three registers (its columns): three relative reads of one a0 load.
    EXPECT_EQ(relative, 3) << sh.listing;
    EXPECT_EQ(movas, 1) << sh.listing;
    // The whole array stays bound, though only a computed element is read.
    ASSERT_EQ(sh.constants.size(), 1u);
    // 20 matrices of 3 registers each make 60.
    EXPECT_EQ(sh.constants[0].registerCount, 60u);
}

TEST(VertexCompile, SincosOperandsAndTexldlFollowTheTarget) {
    const char* src = "sampler heights;\nfloat4 VS(float4 p : POSITION) : POSITION {\n"
                      "  float s, c; sincos(p.x, s, c); return float4(s, c, 0, 1)%s;\n}\n";
    // Puts extra in place of the %s by plain text replacement, not by printf. An empty string
    // leaves just the sincos result.
    auto with = [&](const char* extra) {
        std::string s = src;
        s.replace(s.find("%s"), 2, extra);
        return s;
    };
    for (const char* target : {"vs_2_0", "vs_3_0"}) {
        hlslc::Shader sh = CompileVertex(with(""), target);
        for (const Instruction& in : Instructions(sh.tokens))
            if (in.opcode == SINCOS) {
                // In vs_2_0 the instruction takes two constant operands after the destination and
                // the angle, four parameters in all. In vs_3_0 it takes only the destination and
                // the angle.
                EXPECT_EQ(in.params.size(), std::string(target) == "vs_2_0" ? 4u : 2u) << target;
            }
    }
    // Only vs_3_0 is tried, because vs_2_0 has no texture fetch in the vertex shader.
    hlslc::Shader fetch = CompileVertex(with(" + tex2Dlod(heights, float4(p.xy, 0, 0))"), "vs_3_0");
    bool sampler = false, texldl = false;
    for (const Instruction& in : Instructions(fetch.tokens)) {
        // The fetch needs two things in the bytecode: a declaration of the sampler register and
        // the texldl itself. Each flag stays set once its instruction has been met.
        sampler = sampler || (in.opcode == DCL && RegType(in.params[1]) == SAMPLER);
        texldl = texldl || in.opcode == TEXLDL;
    }
    EXPECT_TRUE(sampler);
    EXPECT_TRUE(texldl);
}

}  // namespace
