// Vertex shader tokens: vs_2_0's fixed output registers or vs_3_0's declared ones, the
// input declarations by usage, and relative constant reads.
#include "EmitVertex.h"

#include "ShaderTokens.h"

namespace hlslc {

namespace {

// Builds the raw tokens that vertex shaders need beyond ordinary instructions: register bits for
// inputs and outputs, dcl tokens, and the mova/mov pair behind an indexed constant read. The
// version's low 16 bits choose between fixed and declared output registers, and declarations get
// their registers from the same slot mapping that callers can query. RelativeLoads keeps state
// between calls, so register writes must be reported to it in emission order.
constexpr uint32_t OPCODE_MOV = 1, OPCODE_MOVA = 46, OPCODE_DCL = 31;
constexpr uint32_t ADDRESS_RELATIVE = 1u << 13;
constexpr int USAGE_POSITION = 0, USAGE_PSIZE = 4, USAGE_COLOR = 10, USAGE_FOG = 11;

// The parameter count starts at bit 24: a dcl with 2 parameters is 31 | 2 << 24 = 0x0200001F.
uint32_t Instruction(uint32_t opcode, uint32_t parameters) { return opcode | (parameters << 24); }
uint32_t UsageToken(int usage, int index) {
    return 0x80000000u | static_cast<uint32_t>(usage) | (static_cast<uint32_t>(index) << 16);
}

}  // namespace

VertexTarget VertexTargetOf(uint32_t version) {
    if ((version & 0xFFFF) >= 0x0300) return {"vs_3_0", 512, 32};
    if ((version & 0xFFFF) == 0x0201) return {"vs_2_a", 256, 13};
    return {"vs_2_0", 256, 12};
}

uint32_t VertexInputBits(int slot) { return RegBits(REG_INPUT, static_cast<uint32_t>(slot)); }

uint32_t VertexOutputBits(const ShaderIR& ir, int slot) {
    if ((ir.version & 0xFFFF) >= 0x0300) return RegBits(REG_OUTPUT, static_cast<uint32_t>(slot));
    // The slot indexes the outputs unchecked, so it must be below ir.vertexOutputs.size().
    const VertexOutputDecl& d = ir.vertexOutputs[size_t(slot)];
    switch (d.usage) {
    case USAGE_POSITION: return RegBits(REG_RASTOUT, 0);
    case USAGE_FOG: return RegBits(REG_RASTOUT, 1);
    case USAGE_PSIZE: return RegBits(REG_RASTOUT, 2);
    case USAGE_COLOR: return RegBits(REG_ATTROUT, static_cast<uint32_t>(d.usageIndex));
    default: return RegBits(REG_OUTPUT, static_cast<uint32_t>(d.usageIndex));  // texture coordinates
    }
}

void EmitVertexDeclarations(const ShaderIR& ir, std::vector<uint32_t>& t) {
    for (size_t k = 0; k < ir.inputs.size(); ++k) {
        t.push_back(Instruction(OPCODE_DCL, 2));
        t.push_back(UsageToken(ir.inputs[k].usage, ir.inputs[k].usageIndex));
        t.push_back(0x80000000u | VertexInputBits(static_cast<int>(k)) | 0x000F0000u);
    }
    if ((ir.version & 0xFFFF) < 0x0300) return;
    for (size_t k = 0; k < ir.vertexOutputs.size(); ++k) {
        const VertexOutputDecl& d = ir.vertexOutputs[k];
        t.push_back(Instruction(OPCODE_DCL, 2));
        t.push_back(UsageToken(d.usage, d.usageIndex));
        // The mask lands in the write-mask bits: 0x7 (xyz) becomes 0x00070000.
        t.push_back(0x80000000u | VertexOutputBits(ir, static_cast<int>(k)) | (static_cast<uint32_t>(d.mask) << 16));
    }
}

void RelativeLoads::Load(uint32_t dst, uint32_t index, uint32_t constant, std::vector<uint32_t>& t) {
    const uint32_t a0 = 0x80000000u | RegBits(REG_ADDR, 0);
    if (index != address_) {
        t.push_back(Instruction(OPCODE_MOVA, 2));
        t.push_back(a0 | 0x00010000u);  // a0.x
        t.push_back(index);
        address_ = index;
    }
    t.push_back(Instruction(OPCODE_MOV, 3));
    t.push_back(dst);
    t.push_back(constant | ADDRESS_RELATIVE);
    t.push_back(a0);  // .x replicated
    // The mov may overwrite the very register the index came from, after which an equal token no
    // longer means an equal value.
    Written(dst);
}

void RelativeLoads::Written(uint32_t dst) {
    const uint32_t reg = 0x70001FFFu;  // register type and number
    const uint32_t lane = (address_ >> 16) & 3;  // the index is a replicated component
    // With an index token of r3.y the lane is 1, so writing r3.xy (mask bits 0 and 1) forgets it,
    // while writing r3.x keeps a0 valid.
    if ((dst & reg) == (address_ & reg) && (dst >> 16) & (1u << lane)) address_ = 0;
}

}  // namespace hlslc
