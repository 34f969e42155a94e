// Vertex shader bytecode validation: the token format, register files and limits of vs_2_0,
// vs_2_x and vs_3_0, operand rules and flow-control structure.
#include <cstring>

#include "VertexShaderProgram.h"

namespace d3d9 {

namespace {

constexpr size_t MAX_TOKENS = 1u << 20;  // bound on what is read from an unsized pointer
// Checked against the stack of open blocks before a push, so a 24th nested block is accepted and a
// 25th is refused.
constexpr size_t MAX_NESTING = 24;

// Register counts by version; 0 = the file does not exist in that version.
struct Limits {
    // The tables below fill these fields by position, so a field added or moved here must be added
    // or moved in all three tables too.
    uint32_t temp, input, constF, addr, rastout, attrout, texcrdout, output, constI, constB, loop, predicate, label,
        sampler;
    uint32_t slots;
};

constexpr Limits VS_2_0 = {12, 16, 256, 1, 3, 2, 8, 0, 16, 16, 1, 0, 16, 0, 256};
constexpr Limits VS_2_X = {32, 16, 256, 1, 3, 2, 8, 0, 16, 16, 1, 1, 16, 0, 256};
// The 2.x output files (rastout, attrout, texcrdout) are 0 here and output takes their place, so a
// vs_3_0 shader that names oPos fails as a register type that does not exist.
constexpr Limits VS_3_0 = {32, 16, 256, 1, 0, 0, 0, 12, 16, 16, 1, 1, 2048, 4, VS_3_0_INSTRUCTION_SLOTS};

uint32_t FileLimit(const Limits& l, uint32_t file) {
    switch (file) {
        case D3DSPR_TEMP: return l.temp;
        case D3DSPR_INPUT: return l.input;
        case D3DSPR_CONST: return l.constF;
        case D3DSPR_ADDR: return l.addr;
        case D3DSPR_RASTOUT: return l.rastout;
        case D3DSPR_ATTROUT: return l.attrout;
        // Texture coordinate outputs and vs_3_0 outputs share one register type number. A nonzero
        // texcrdout marks a 2.x table and gives 8; vs_3_0 has 0 there and falls through to its 12
        // outputs.
        case D3DSPR_OUTPUT: return l.texcrdout ? l.texcrdout : l.output;
        case D3DSPR_CONSTINT: return l.constI;
        case D3DSPR_CONSTBOOL: return l.constB;
        case D3DSPR_LOOP: return l.loop;
        case D3DSPR_PREDICATE: return l.predicate;
        case D3DSPR_LABEL: return l.label;
        case D3DSPR_SAMPLER: return l.sampler;
        default: return 0;
    }
}

// Operand shape of each instruction and the version (major << 8 | minor) that first has it.
struct Op {
    uint8_t dests, sources;
    uint16_t since;
    // Cost charged against Limits::slots, which can be more than one per instruction; a label
    // costs nothing.
    uint8_t slots;
    bool scalar;  // the source needs a replicate swizzle
};

constexpr uint16_t V20 = 0x200, V2X = 0x201, V30 = 0x300;

// Returns false and leaves op unset for an opcode it does not list. A listed opcode returns true
// even if the version is too old for it, so the caller must also compare op.since.
bool FindOp(uint32_t opcode, uint16_t version, Op& op) {
    switch (opcode) {
        case D3DSIO_NOP: op = {0, 0, V20, 1, false}; return true;
        case D3DSIO_MOV:
        case D3DSIO_FRC:
        case D3DSIO_ABS:
        case D3DSIO_LIT: op = {1, 1, V20, 1, false}; return true;
        case D3DSIO_MOVA: op = {1, 1, V20, 1, false}; return true;
        case D3DSIO_NRM: op = {1, 1, V20, 3, false}; return true;
        case D3DSIO_ADD:
        case D3DSIO_SUB:
        case D3DSIO_MUL:
        case D3DSIO_DP3:
        case D3DSIO_DP4:
        case D3DSIO_MIN:
        case D3DSIO_MAX:
        case D3DSIO_SLT:
        case D3DSIO_SGE:
        case D3DSIO_DST: op = {1, 2, V20, 1, false}; return true;
        case D3DSIO_CRS: op = {1, 2, V20, 2, false}; return true;
        case D3DSIO_MAD:
        case D3DSIO_LRP: op = {1, 3, V20, 2, false}; return true;
        // The operand count depends on the version: three sources below vs_3_0, one from there on.
        // A wrong count would shift the reading of the tokens that follow.
        case D3DSIO_SGN: op = {1, uint8_t(version >= V30 ? 1 : 3), V20, 3, false}; return true;
        case D3DSIO_RCP:
        case D3DSIO_RSQ:
        case D3DSIO_EXP:
        case D3DSIO_LOG:
        case D3DSIO_EXPP:
        case D3DSIO_LOGP: op = {1, 1, V20, 1, true}; return true;
        case D3DSIO_POW: op = {1, 2, V20, 3, true}; return true;
        // As with sgn, the two extra sources exist only below vs_3_0. The scalar flag then covers
        // just the first source, as Instruction applies it.
        case D3DSIO_SINCOS: op = {1, uint8_t(version >= V30 ? 1 : 3), V20, 8, true}; return true;
        case D3DSIO_M4x4:
        case D3DSIO_M3x4: op = {1, 2, V20, 4, false}; return true;
        case D3DSIO_M4x3:
        case D3DSIO_M3x3: op = {1, 2, V20, 3, false}; return true;
        case D3DSIO_M3x2: op = {1, 2, V20, 2, false}; return true;
        case D3DSIO_CALL: op = {0, 1, V20, 2, false}; return true;
        case D3DSIO_CALLNZ: op = {0, 2, V20, 3, false}; return true;
        case D3DSIO_LOOP: op = {0, 2, V20, 3, false}; return true;
        case D3DSIO_ENDLOOP: op = {0, 0, V20, 2, false}; return true;
        case D3DSIO_REP: op = {0, 1, V20, 3, false}; return true;
        case D3DSIO_ENDREP: op = {0, 0, V20, 2, false}; return true;
        case D3DSIO_RET: op = {0, 0, V20, 1, false}; return true;
        case D3DSIO_LABEL: op = {0, 1, V20, 0, false}; return true;
        case D3DSIO_IF: op = {0, 1, V20, 3, false}; return true;
        case D3DSIO_IFC: op = {0, 2, V2X, 3, false}; return true;
        case D3DSIO_ELSE: op = {0, 0, V20, 1, false}; return true;
        case D3DSIO_ENDIF: op = {0, 0, V20, 1, false}; return true;
        case D3DSIO_BREAK: op = {0, 0, V2X, 1, false}; return true;
        case D3DSIO_BREAKC: op = {0, 2, V2X, 3, false}; return true;
        case D3DSIO_BREAKP: op = {0, 1, V2X, 3, false}; return true;
        case D3DSIO_SETP: op = {1, 2, V2X, 1, false}; return true;
        case D3DSIO_TEXLDL: op = {1, 2, V30, 2, false}; return true;
        default: return false;  // the pixel-only instructions are refused
    }
}

// The register type is split over two bit fields: the low three bits sit at bit 28, the upper two
// at bit 11. A sampler, type 10, is stored as 2 in the first field and 1 in the second; shifting
// the second right by 8 gives 8, and 2 | 8 = 10.
uint32_t FileOf(DWORD token) {
    return ((token & D3DSP_REGTYPE_MASK) >> D3DSP_REGTYPE_SHIFT) | ((token & D3DSP_REGTYPE_MASK2) >> 8);
}

// Walks the token stream once, checking each instruction against the state gathered so far and
// building the decoded program as it goes. Run reads the version and loops; Instruction decodes
// operands through Dest and Source, then Flow links blocks and labels. Declarations and
// definitions take their own path and never become instructions. Since masks and flags are filled
// in stream order, a register must be declared or written earlier in the stream than the use that
// checks it. An object serves one Run, which moves the result out.
class Validator {
public:
    // Only the pointer is kept, so the tokens must stay valid until Run returns.
    explicit Validator(const DWORD* tokens) : tokens_(tokens) {}
    HRESULT Run(VertexShaderProgram& program, size_t& tokenCount, std::string& error);

private:
    // Always returns false, so a check can end in return Fail(...). The first reason is kept and
    // later ones are dropped. The number reported is the next unread token, one past the last
    // token read.
    bool Fail(const std::string& reason) {
        if (error_.empty()) error_ = reason + " (token " + std::to_string(pos_) + ")";
        return false;
    }
    bool Read(DWORD& token) {
        if (pos_ >= MAX_TOKENS) return Fail("no end token within the token limit");
        token = tokens_[pos_++];
        return true;
    }
    // The index comes from an 11-bit field, so adding the span cannot overflow. A four-register
    // matrix at c252 ends at 256 and passes; at c253 it ends at 257 and fails. Callers run this
    // before they use an index in a shift or an array.
    bool CheckRegister(uint32_t file, uint32_t index, uint32_t span = 1) {
        const uint32_t limit = FileLimit(limits_, file);
        if (limit == 0) return Fail("register type " + std::to_string(file) + " does not exist in this version");
        if (index + span > limit) return Fail("register index " + std::to_string(index) + " out of range");
        return true;
    }
    bool Instruction(DWORD token);
    bool Declaration(size_t end);
    bool Definition(uint32_t opcode, size_t end);
    bool Dest(DWORD token, VsDest& dest, uint32_t opcode);
    bool Source(DWORD token, VsSource& src, uint32_t opcode, uint32_t position, bool scalar);
    bool Flow(VsInstruction& ins);

    const DWORD* tokens_;
    // Index of the next unread token. Operand readers must consume exactly their own tokens,
    // including an address token, or the length check in Instruction fails.
    size_t pos_ = 0;
    std::string error_;
    Limits limits_ = VS_2_0;
    uint16_t version_ = V20;
    VertexShaderProgram program_;
    // One bit per temporary, enough for the 32 of the largest version. It records whole registers,
    // not components, and a write inside a branch counts as much as one outside.
    uint32_t tempWritten_ = 0;
    bool addrWritten_ = false;
    bool positionWritten_ = false;
    uint32_t samplers_ = 0;
    uint32_t slots_ = 0;
    // Positions in program_.code of the instructions that opened the blocks still open, innermost
    // last. They are indexes because the vector may reallocate as code is added.
    std::vector<size_t> flow_;
    // Counts open loop blocks only. A rep block does not raise it, because rep provides no aL.
    uint32_t loopDepth_ = 0;
    // Set by the first call and never cleared. A subroutine's body comes later in the stream than
    // the call, so from then on the pass cannot tell what has been written and drops the
    // read-before-write checks for temporaries and a0.
    bool sawCall_ = false;
    // Set by the first label. Inside a subroutine aL is accepted without a visible loop, because
    // the loop may be around the call.
    bool inSubroutines_ = false;
    bool mainReturned_ = false;
    // Call targets are collected and checked at the end of Run, since labels may only follow the
    // main program's ret.
    std::vector<uint32_t> called_;
    // Sized for the largest label limit, 2048 in vs_3_0. Source has range-checked a label's index
    // before Flow or Run uses it here.
    std::vector<bool> defined_ = std::vector<bool>(2048);
};

bool Validator::Dest(DWORD token, VsDest& dest, uint32_t opcode) {
    if (!(token & 0x80000000u)) return Fail("parameter token without its marker bit");
    const uint32_t file = FileOf(token), index = token & D3DSP_REGNUM_MASK;
    if (token & D3DSHADER_ADDRMODE_RELATIVE) {
        // vs_3_0 writes outputs through the loop counter: o[aL + n], its own token after this one.
        DWORD address = 0;
        if (!Read(address)) return false;
        if (version_ < V30 || file != D3DSPR_OUTPUT) return Fail("relative addressing of this destination");
        if (!(address & 0x80000000u) || FileOf(address) != D3DSPR_LOOP || (address & D3DSP_REGNUM_MASK) != 0)
            return Fail("an output is indexed by aL only");
        if (loopDepth_ == 0 && !inSubroutines_) return Fail("aL used outside a loop");
        dest.relative = true;
    }
    if (token & D3DSP_DSTSHIFT_MASK) return Fail("destination shift is not allowed in vertex shaders");
    const uint32_t mods = (token & D3DSP_DSTMOD_MASK) >> D3DSP_DSTMOD_SHIFT;
    // Bit 0 is saturate and bit 1 is partial precision. Both are accepted but only saturate is
    // stored; any higher bit is refused.
    if (mods & ~uint32_t(3)) return Fail("unknown destination modifier");
    dest.file = uint8_t(file);
    dest.index = uint16_t(index);
    // Moves the mask to the low four bits with x as bit 0, so .xz becomes 5.
    dest.mask = uint8_t((token & D3DSP_WRITEMASK_ALL) >> 16);
    dest.saturate = (mods & 1) != 0;
    if (dest.mask == 0) return Fail("empty write mask");
    // The pairing is enforced both ways: mova may write nothing but a0, and a0 may be written by
    // nothing but mova. The flag that mova sets in Instruction is therefore enough to know a0 has
    // a value.
    if (opcode == D3DSIO_MOVA) {
        if (file != D3DSPR_ADDR) return Fail("mova writes the address register");
    } else if (file == D3DSPR_ADDR) {
        return Fail("only mova writes the address register");
    }
    if (opcode == D3DSIO_SETP && file != D3DSPR_PREDICATE) return Fail("setp writes the predicate register");
    if (file == D3DSPR_PREDICATE && opcode != D3DSIO_SETP && opcode != D3DSIO_MOV)
        return Fail("only setp and mov write the predicate");
    const bool writable = file == D3DSPR_TEMP || file == D3DSPR_ADDR || file == D3DSPR_RASTOUT ||
                          file == D3DSPR_ATTROUT || file == D3DSPR_OUTPUT || file == D3DSPR_PREDICATE;
    if (!writable) return Fail("write to a read-only register");
    if (!CheckRegister(file, index)) return false;
    // An indexed write skips this check because the register it reaches is known only at run time.
    // The range check above keeps the shift below 12.
    if (file == D3DSPR_OUTPUT && version_ >= V30 && !dest.relative && !(program_.outputMask & (1u << index)))
        return Fail("write to an undeclared output");
    // Register 0 of this file is oPos, the 2.x way of writing the position.
    if (file == D3DSPR_RASTOUT && index == 0) positionWritten_ = true;
    // An indexed write may reach any output from its base register on.
    for (uint32_t o = index; file == D3DSPR_OUTPUT && version_ >= V30 && o < VS_3_0_OUTPUTS; ++o) {
        if ((program_.outputMask & (1u << o)) && program_.outputs[o].usage == D3DDECLUSAGE_POSITION &&
            program_.outputs[o].index == 0)
            positionWritten_ = true;
        if (!dest.relative) break;
    }
    if ((file == D3DSPR_RASTOUT && index != 0 && (dest.mask & ~1u))) return Fail("oFog and oPts take .x only");
    return true;
}

// The position is the operand's place among the sources and selects the special rules for labels,
// samplers and matrix rows. Checks run in token order, since a relative operand has to consume its
// address token before the next operand can be read.
bool Validator::Source(DWORD token, VsSource& src, uint32_t opcode, uint32_t position, bool scalar) {
    if (!(token & 0x80000000u)) return Fail("parameter token without its marker bit");
    const uint32_t file = FileOf(token), index = token & D3DSP_REGNUM_MASK;
    const uint32_t swizzle = (token & D3DSP_SWIZZLE_MASK) >> D3DSP_SWIZZLE_SHIFT;
    src.file = uint8_t(file);
    src.index = uint16_t(index);
    // Each component takes two bits, lowest first: 0xE4 unpacks to 0, 1, 2, 3, which is .xyzw, and
    // 0x55 to 1, 1, 1, 1, which is .yyyy.
    for (int i = 0; i < 4; ++i) src.swizzle[i] = uint8_t((swizzle >> (2 * i)) & 3);
    if (scalar && !(src.swizzle[0] == src.swizzle[1] && src.swizzle[1] == src.swizzle[2] &&
                    src.swizzle[2] == src.swizzle[3]))
        return Fail("a scalar instruction needs a replicate swizzle");
    switch (token & D3DSP_SRCMOD_MASK) {
        case D3DSPSM_NONE: src.modifier = VS_SRC_NONE; break;
        case D3DSPSM_NEG: src.modifier = VS_SRC_NEG; break;
        case D3DSPSM_ABS:
            if (version_ < V30) return Fail("abs source modifier needs vs_3_0");
            src.modifier = VS_SRC_ABS;
            break;
        case D3DSPSM_ABSNEG:
            if (version_ < V30) return Fail("abs source modifier needs vs_3_0");
            src.modifier = VS_SRC_ABSNEG;
            break;
        case D3DSPSM_NOT:
            if (file != D3DSPR_PREDICATE) return Fail("not modifier on a register other than the predicate");
            src.modifier = VS_SRC_NOT;
            break;
        default: return Fail("source modifier not allowed in vertex shaders");
    }
    if (token & D3DSHADER_ADDRMODE_RELATIVE) {
        DWORD address = 0;
        if (!Read(address)) return false;
        const uint32_t afile = FileOf(address);
        if (!(address & 0x80000000u) || (afile != D3DSPR_ADDR && afile != D3DSPR_LOOP) ||
            (address & D3DSP_REGNUM_MASK) != 0)
            return Fail("relative addressing needs a0 or aL");
        // Float constants can be indexed by a0 or aL. The other allowed case is vs_3_0 inputs, and
        // those by aL alone.
        if (file != D3DSPR_CONST && !(version_ >= V30 && file == D3DSPR_INPUT && afile == D3DSPR_LOOP))
            return Fail("relative addressing of this register type");
        if (afile == D3DSPR_ADDR && !addrWritten_ && !sawCall_) return Fail("a0 read before mova");
        if (afile == D3DSPR_LOOP && loopDepth_ == 0 && !inSubroutines_) return Fail("aL used outside a loop");
        src.relative = true;
        src.relativeFile = uint8_t(afile);
        // The lowest swizzle pair of the address token names the component that supplies the
        // index, so a0.y gives 1.
        src.relativeComponent = uint8_t(((address & D3DSP_SWIZZLE_MASK) >> D3DSP_SWIZZLE_SHIFT) & 3);
    }
    // Labels are settled before the readable-file test below, which does not list them and would
    // refuse every call.
    if (file == D3DSPR_LABEL) {
        const bool labelOperand =
            (opcode == D3DSIO_LABEL || opcode == D3DSIO_CALL || opcode == D3DSIO_CALLNZ) && position == 0;
        if (!labelOperand) return Fail("label register outside label and call");
        return CheckRegister(file, index);
    }
    if (position == 0 && (opcode == D3DSIO_LABEL || opcode == D3DSIO_CALL || opcode == D3DSIO_CALLNZ))
        return Fail("label and call need a label register");
    const bool samplerOperand = opcode == D3DSIO_TEXLDL && position == 1;
    // One comparison covers both mistakes: a sampler anywhere but texldl's second operand, and any
    // other register in that place.
    if (samplerOperand != (file == D3DSPR_SAMPLER)) return Fail("texldl reads a sampler as its second operand only");
    if (samplerOperand) {
        // The sampler's swizzle selects from the sample; it takes no modifier and no index.
        if (src.modifier != VS_SRC_NONE || src.relative) return Fail("modifier or index on a sampler");
        if (!CheckRegister(file, index)) return false;
        if (!(samplers_ & (1u << index))) return Fail("undeclared sampler");
        return true;
    }
    const bool readable = file == D3DSPR_TEMP || file == D3DSPR_INPUT || file == D3DSPR_CONST ||
                          file == D3DSPR_CONSTINT || file == D3DSPR_CONSTBOOL || file == D3DSPR_LOOP ||
                          file == D3DSPR_PREDICATE;
    if (!readable) return Fail("read from a write-only or unknown register");
    uint32_t span = 1;
    // A matrix instruction names only the first row; the rest are the registers after it. The last
    // digit of the name is the row count, so m3x4 reads four registers and m4x3 three.
    if (position == 1) {
        switch (opcode) {
            case D3DSIO_M4x4:
            case D3DSIO_M3x4: span = 4; break;
            case D3DSIO_M4x3:
            case D3DSIO_M3x3: span = 3; break;
            case D3DSIO_M3x2: span = 2; break;
            default: break;
        }
    }
    // For an indexed operand the final register is unknown until run time, so only the span's size
    // and, on the next line, the base index are checked. A direct m4x4 at c254 fails as 258 > 256,
    // while an indexed one with base 254 passes.
    if (!CheckRegister(file, src.relative ? 0 : index, span)) return false;
    if (src.relative && index >= FileLimit(limits_, file)) return Fail("register index out of range");
    // All registers of the span must have been written, so a matrix held in r4 to r6 needs all
    // three bits set.
    if (file == D3DSPR_TEMP)
        for (uint32_t i = 0; i < span && !sawCall_; ++i)
            if (!(tempWritten_ & (1u << (index + i)))) return Fail("temporary read before written");
    if (file == D3DSPR_INPUT && !src.relative && !(program_.inputMask & (1u << index)))
        return Fail("undeclared input register");
    // The loop instruction itself names aL as its first source. Flow raises loopDepth_ only after
    // the operands are read, so without this exception an outermost loop could not open.
    const bool opensLoop = opcode == D3DSIO_LOOP && position == 0;
    if (file == D3DSPR_LOOP && !opensLoop && loopDepth_ == 0 && !inSubroutines_) return Fail("aL used outside a loop");
    return true;
}

// Handles a dcl after its opcode token: one usage token, then one register token. Each declaration
// sets a mask bit that Source and Dest test later.
bool Validator::Declaration(size_t end) {
    DWORD usage = 0, reg = 0;
    if (pos_ + 2 != end) return Fail("dcl has the wrong length");
    if (!Read(usage) || !Read(reg)) return false;
    if (!(usage & 0x80000000u) || !(reg & 0x80000000u)) return Fail("parameter token without its marker bit");
    const uint32_t file = FileOf(reg), index = reg & D3DSP_REGNUM_MASK;
    if (reg & (D3DSP_DSTSHIFT_MASK | D3DSHADER_ADDRMODE_RELATIVE | D3DSP_DSTMOD_MASK)) return Fail("malformed dcl register");
    if (!CheckRegister(file, index)) return false;
    // The usage is in the low bits and its index from bit 16, so 0x80010005 is usage 5, index 1,
    // the second texture coordinate. A sampler's token carries a texture type instead and this
    // value goes unused.
    const VsSemantic semantic = {uint8_t(usage & D3DSP_DCL_USAGE_MASK),
                                 uint8_t((usage & D3DSP_DCL_USAGEINDEX_MASK) >> D3DSP_DCL_USAGEINDEX_SHIFT)};
    if (file == D3DSPR_SAMPLER) {
        const DWORD type = usage & D3DSP_TEXTURETYPE_MASK;
        if (usage & ~(D3DSP_TEXTURETYPE_MASK | 0x80000000u)) return Fail("malformed sampler dcl");
        if (type != D3DSTT_2D && type != D3DSTT_CUBE && type != D3DSTT_VOLUME) return Fail("unknown sampler type");
        if (samplers_ & (1u << index)) return Fail("sampler declared twice");
        samplers_ |= 1u << index;
        program_.samplerType[index] = uint8_t(type >> D3DSP_TEXTURETYPE_SHIFT);
        return true;
    }
    if (usage & ~(D3DSP_DCL_USAGE_MASK | D3DSP_DCL_USAGEINDEX_MASK | 0x80000000u)) return Fail("malformed dcl usage");
    if (semantic.usage > D3DDECLUSAGE_SAMPLE) return Fail("unknown dcl usage");
    // Compares usage and index together, so texcoord0 and texcoord1 can coexist but texcoord0
    // cannot sit on two registers. Entries are read only where the mask has a bit, which keeps the
    // 16 steps within the shorter output table.
    auto twice = [&](const VsSemantic* table, uint32_t mask) {
        for (uint32_t i = 0; i < 16; ++i)
            if ((mask & (1u << i)) && table[i].usage == semantic.usage && table[i].index == semantic.index) return true;
        return false;
    };
    if (file == D3DSPR_INPUT) {
        if (program_.inputMask & (1u << index)) return Fail("input declared twice");
        if (twice(program_.inputs, program_.inputMask)) return Fail("input usage declared twice");
        program_.inputMask |= 1u << index;
        program_.inputs[index] = semantic;
        return true;
    }
    // Below vs_3_0 the same type number means the fixed texture coordinate outputs, which need no
    // declaration, so a dcl of one falls through to the failure below.
    if (file == D3DSPR_OUTPUT && version_ >= V30) {
        if (program_.outputMask & (1u << index)) return Fail("output declared twice");
        if (twice(program_.outputs, program_.outputMask)) return Fail("output usage declared twice");
        program_.outputMask |= 1u << index;
        program_.outputs[index] = semantic;
        return true;
    }
    return Fail("dcl of a register type that cannot be declared");
}

bool Validator::Definition(uint32_t opcode, size_t end) {
    DWORD reg = 0;
    // Counts the register token and the values: one value for defb, four for def and defi.
    const size_t length = opcode == D3DSIO_DEFB ? 2 : 5;
    if (pos_ + length != end) return Fail("def has the wrong length");
    if (!Read(reg)) return false;
    if (!(reg & 0x80000000u)) return Fail("parameter token without its marker bit");
    const uint32_t file = FileOf(reg), index = reg & D3DSP_REGNUM_MASK;
    const uint32_t wanted = opcode == D3DSIO_DEF ? D3DSPR_CONST : opcode == D3DSIO_DEFI ? D3DSPR_CONSTINT : D3DSPR_CONSTBOOL;
    if (file != wanted) return Fail("def of the wrong register type");
    if (!CheckRegister(file, index)) return false;
    DWORD v[4] = {};
    // The values are raw data, so the marker bit is not tested: a positive float has it clear and
    // a negative one has it set.
    for (size_t i = 0; i + 1 < length; ++i)
        if (!Read(v[i])) return false;
    if (opcode == D3DSIO_DEF) {
        std::array<float, 4> f;
        // Copies the bit pattern. Converting the integers instead would turn 0x3F800000 into a
        // huge number rather than 1.0.
        std::memcpy(f.data(), v, sizeof v);
        program_.floatDefs.push_back({index, f});
    } else if (opcode == D3DSIO_DEFI) {
        std::array<int, 4> n;
        std::memcpy(n.data(), v, sizeof v);
        program_.intDefs.push_back({index, n});
    } else {
        program_.boolDefs.push_back({index, BOOL(v[0] != 0)});
    }
    return true;
}

// Runs before ins is appended, so code.size() is the index ins is about to get. Nothing is
// appended in here, so the references into code stay valid. A negative jump means the target is
// not yet set.
bool Validator::Flow(VsInstruction& ins) {
    std::vector<VsInstruction>& code = program_.code;
    switch (ins.opcode) {
        case D3DSIO_IF:
        case D3DSIO_IFC:
        case D3DSIO_REP:
        case D3DSIO_LOOP:
            if (flow_.size() >= MAX_NESTING) return Fail("flow control nested too deeply");
            if (ins.opcode == D3DSIO_LOOP) {
                if (ins.source[0].file != D3DSPR_LOOP || ins.source[1].file != D3DSPR_CONSTINT)
                    return Fail("loop needs aL and an integer constant");
                ++loopDepth_;
            }
            if (ins.opcode == D3DSIO_REP && ins.source[0].file != D3DSPR_CONSTINT)
                return Fail("rep needs an integer constant");
            if (ins.opcode == D3DSIO_IF && ins.source[0].file != D3DSPR_CONSTBOOL &&
                ins.source[0].file != D3DSPR_PREDICATE)
                return Fail("if needs a boolean constant or the predicate");
            flow_.push_back(code.size());
            return true;
        case D3DSIO_ELSE: {
            if (flow_.empty()) return Fail("else without if");
            // The if jumps to its else for now, and that same value shows a second else up. The if
            // stays on the stack, since the endif has still to close it.
            VsInstruction& open = code[flow_.back()];
            if (open.opcode != D3DSIO_IF && open.opcode != D3DSIO_IFC) return Fail("else without if");
            if (open.jump >= 0) return Fail("second else for one if");
            open.jump = int32_t(code.size());
            return true;
        }
        case D3DSIO_ENDIF:
        case D3DSIO_ENDLOOP:
        case D3DSIO_ENDREP: {
            if (flow_.empty()) return Fail("end of a block that was not opened");
            const size_t at = flow_.back();
            VsInstruction& open = code[at];
            const uint32_t wanted =
                ins.opcode == D3DSIO_ENDIF ? D3DSIO_IF : ins.opcode == D3DSIO_ENDLOOP ? D3DSIO_LOOP : D3DSIO_REP;
            if (open.opcode != wanted && !(wanted == D3DSIO_IF && open.opcode == D3DSIO_IFC))
                return Fail("mismatched end of block");
            flow_.pop_back();
            if (ins.opcode == D3DSIO_ENDIF) {
                // With if at 3, else at 7 and endif at 10, the if keeps 7 and the else gets 10.
                // Without an else, the if itself gets 10.
                if (open.jump >= 0) code[size_t(open.jump)].jump = int32_t(code.size());  // else → endif
                else open.jump = int32_t(code.size());
            } else {
                // Loop blocks are linked in both directions. With loop at 4 and endloop at 9, the
                // loop gets 9 as its way out and the endloop gets 4 as its way back.
                open.jump = int32_t(code.size());
                ins.jump = int32_t(at);
                if (ins.opcode == D3DSIO_ENDLOOP) --loopDepth_;
            }
            return true;
        }
        case D3DSIO_BREAK:
        case D3DSIO_BREAKC:
        case D3DSIO_BREAKP:
            // The whole stack is searched, not just the top, because a break usually sits in an if
            // inside the loop.
            for (size_t i : flow_)
                if (code[i].opcode == D3DSIO_LOOP || code[i].opcode == D3DSIO_REP) return true;
            return Fail("break outside a loop");
        case D3DSIO_LABEL: {
            const uint32_t label = ins.source[0].index;
            if (!flow_.empty()) return Fail("label inside a block");
            // Subroutines must follow the main program. Together with the check in Instruction,
            // this makes the first label directly follow the main program's ret, apart from
            // comments.
            if (!mainReturned_) return Fail("label before the main program's ret");
            if (defined_[label]) return Fail("label defined twice");
            defined_[label] = true;
            inSubroutines_ = true;
            program_.labels.push_back({label, uint32_t(code.size())});
            return true;
        }
        case D3DSIO_CALL:
        case D3DSIO_CALLNZ:
            if (ins.opcode == D3DSIO_CALLNZ && ins.source[1].file != D3DSPR_CONSTBOOL &&
                ins.source[1].file != D3DSPR_PREDICATE)
                return Fail("callnz needs a boolean constant or the predicate");
            sawCall_ = true;
            called_.push_back(ins.source[0].index);
            return true;
        case D3DSIO_RET:
            if (!flow_.empty()) return Fail("ret inside a block");
            // A ret after the first label ends a subroutine and leaves this flag as it is.
            if (!inSubroutines_) mainReturned_ = true;
            return true;
        default: return true;
    }
}

bool Validator::Instruction(DWORD token) {
    const uint32_t opcode = token & D3DSI_OPCODE_MASK;
    if (token & 0x80000000u) return Fail("instruction token with the parameter bit set");
    if (token & D3DSI_COISSUE) return Fail("co-issue is not allowed in vertex shaders");
    // The length field counts the parameter tokens after the opcode token, and pos_ already stands
    // on the first of them, so end is one past the last.
    const size_t end = pos_ + ((token & D3DSI_INSTLENGTH_MASK) >> D3DSI_INSTLENGTH_SHIFT);
    if (mainReturned_ && !inSubroutines_ && opcode != D3DSIO_LABEL)
        return Fail("instruction after the main program's ret");
    if (opcode == D3DSIO_DCL) return Declaration(end);
    if (opcode == D3DSIO_DEF || opcode == D3DSIO_DEFI || opcode == D3DSIO_DEFB) return Definition(opcode, end);
    Op op;
    // The order matters: op is filled in only when FindOp returns true.
    if (!FindOp(opcode, version_, op) || op.since > version_)
        return Fail("unknown or unsupported opcode " + std::to_string(opcode));
    VsInstruction ins;
    ins.opcode = uint16_t(opcode);
    ins.comparison = uint8_t((token >> 16) & 0xFF);
    const bool compares = opcode == D3DSIO_IFC || opcode == D3DSIO_BREAKC || opcode == D3DSIO_SETP;
    // Comparison codes run from 1 (greater) to 6 (less or equal), so 0 and 7 are refused.
    if (compares && (ins.comparison < D3DSPC_GT || ins.comparison > D3DSPC_LE)) return Fail("unknown comparison");
    if (!compares && ins.comparison != 0) return Fail("instruction controls on an instruction without them");
    if (token & D3DSHADER_INSTRUCTION_PREDICATED) {
        if (version_ < V2X) return Fail("predication needs vs_2_x");
        ins.predicated = true;
    }
    DWORD t = 0;
    if (op.dests) {
        if (!Read(t) || !Dest(t, ins.dest, opcode)) return false;
        ins.hasDest = true;
    }
    // The predicate token comes after the destination and before the sources. It is read with
    // position 9, which no source has, so none of the rules tied to an operand's place apply to
    // it.
    if (ins.predicated) {
        if (!Read(t) || !Source(t, ins.predicate, opcode, 9, false)) return false;
        if (ins.predicate.file != D3DSPR_PREDICATE) return Fail("predicate token names another register");
    }
    // For a scalar instruction, pow needs a replicate swizzle on both sources, the others on the
    // first only. This leaves the extra sincos sources of the 2.x versions free.
    for (uint32_t i = 0; i < op.sources; ++i)
        if (!Read(t) || !Source(t, ins.source[i], opcode, i, op.scalar && i < (opcode == D3DSIO_POW ? 2u : 1u)))
            return false;
    ins.sourceCount = op.sources;
    // Catches a length field that disagrees with the operands actually read, which would put the
    // next instruction at the wrong token.
    if (pos_ != end) return Fail("wrong instruction length for opcode " + std::to_string(opcode));
    if (opcode == D3DSIO_SINCOS && (ins.dest.mask & ~0x3u)) return Fail("sincos writes only .x and .y");
    if (opcode == D3DSIO_CRS && (ins.dest.mask & 0x8u)) return Fail("crs writes only .xyz");
    // Marked only after the sources are checked, so add r0, r0, c0 as the first write of r0 is
    // refused.
    if (ins.hasDest && ins.dest.file == D3DSPR_TEMP) tempWritten_ |= 1u << ins.dest.index;
    if (opcode == D3DSIO_MOVA) addrWritten_ = true;
    if (!Flow(ins)) return false;
    // Counts the instructions as they stand in the stream, subroutines included; a loop body
    // counts once however often it runs. Declarations and definitions returned earlier and cost
    // nothing.
    slots_ += op.slots;
    if (slots_ > limits_.slots) return Fail("too many instructions for this version");
    program_.code.push_back(ins);
    return true;
}

// On failure only error is assigned, and the caller's program and tokenCount keep their values. On
// success both are set and error is left alone.
HRESULT Validator::Run(VertexShaderProgram& program, size_t& tokenCount, std::string& error) {
    auto failed = [&]() {
        error = error_;
        return D3DERR_INVALIDCALL;
    };
    DWORD version = 0;
    if (!tokens_) {
        error_ = "no shader bytecode";
        return failed();
    }
    if (!Read(version)) return failed();
    if (version == D3DVS_VERSION(2, 0)) limits_ = VS_2_0;
    else if (version == D3DVS_VERSION(2, 1)) limits_ = VS_2_X;
    else if (version == D3DVS_VERSION(3, 0)) limits_ = VS_3_0;
    else {
        Fail("not a vs_2_0, vs_2_x or vs_3_0 version token");
        return failed();
    }
    // The low half of the version token is major << 8 | minor, so vs_2_x, 0xFFFE0201, becomes
    // 0x201 and compares directly with Op::since.
    version_ = uint16_t(version & 0xFFFF);
    program_.version = version;
    for (;;) {
        DWORD token = 0;
        if (!Read(token)) return failed();
        if (token == 0x0000FFFFu) break;  // end token
        // Comments are skipped before Instruction sees them, because their upper bits hold a
        // length in tokens that would otherwise be taken for controls and flags.
        if ((token & D3DSI_OPCODE_MASK) == D3DSIO_COMMENT) {
            if (token & 0x80000000u) {
                Fail("malformed comment token");
                return failed();
            }
            const size_t length = (token & D3DSI_COMMENTSIZE_MASK) >> D3DSI_COMMENTSIZE_SHIFT;
            // Checked before pos_ moves. The >= leaves room for at least one more token, as an end
            // token must still follow.
            if (pos_ + length >= MAX_TOKENS) {
                Fail("comment runs past the token limit");
                return failed();
            }
            pos_ += length;
            continue;
        }
        if (!Instruction(token)) return failed();
    }
    // These last checks do not return at once; Fail keeps the first reason and the test of error_
    // below turns it into the failure.
    if (!flow_.empty()) Fail("block left open at the end of the shader");
    for (uint32_t label : called_)
        if (!defined_[label]) Fail("call of an undefined label");
    if (!positionWritten_) Fail("the shader never writes the position");
    if (!error_.empty()) return failed();
    // Counts everything consumed: the version token, comments and the end token. This gives the
    // caller the size of bytecode that arrived without one.
    tokenCount = pos_;
    program_.samplerMask = samplers_;
    program = std::move(program_);
    return D3D_OK;
}

}  // namespace

HRESULT ValidateVertexShader(const DWORD* tokens, VertexShaderProgram& program, size_t& tokenCount,
                             std::string& error) {
    // A new validator for each call, so no masks, flags or open blocks carry over from one shader
    // to the next.
    Validator v(tokens);
    return v.Run(program, tokenCount, error);
}

}  // namespace d3d9
