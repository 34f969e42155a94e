// Pixel shader bytecode validation and translation into the interpreter's instruction list.
#include "ShaderProgram.h"

#include <cstring>
#include <string>

namespace d3d9pipe {

// Checks ps_2_0 and ps_3_0 bytecode token by token and turns it into the flat instruction list the
// interpreter runs, then builds the block form from that list. A Translator walks the tokens once:
// Run reads the version and loops, ParseInstruction decodes each instruction through ParseDest and
// ParseSource, and CheckInstruction applies the per-opcode rules and links flow control before the
// instruction is appended. The steps share one cursor, the declared and written register masks,
// and the stack of open blocks, so declarations must come before the reads that need them. The
// first failure ends the walk and its reason goes back to the caller. The deleter's plain delete
// matches the make_unique that allocates a program here.
void ShaderProgramDeleter::operator()(ShaderProgram* program) const { delete program; }

namespace {

constexpr size_t SHADER_MAX_TOKENS = 65536;  // bound on what is read from an unsized pointer
// Counts if, ifc, rep and loop blocks together, whatever their mix.
constexpr uint32_t SHADER_MAX_NESTING = 24;

// Register counts by version; 0 = the file does not exist in that version.
struct RegisterLimits {
    // The columns are positional in the two tables below, so a new field must be inserted at the
    // same place in both.
    uint32_t temp, input, constF, constI, constB, texture, sampler, colorOut, depthOut, loop, misc, predicate;
    // Budgets for the sums of OpInfo slot costs, not for the number of instructions.
    uint32_t arithmeticSlots, textureSlots;
    // Zero for ps_2_0, which makes every label operand fail CheckRegister there.
    uint32_t label;
};

constexpr RegisterLimits PS_2_0_LIMITS = {12, 2, 32, 0, 0, 8, 16, 4, 1, 0, 0, 0, 64, 32, 0};
// The texture column is zero because ps_3_0 has no t# registers: texture coordinates arrive
// through declared v# inputs instead.
constexpr RegisterLimits PS_3_0_LIMITS = {32, 10, 224, 16, 16, 0, 16, 4, 1, 1, 2, 1, 65535, 65535, 2048};

// Maps a register file to its count in the active version. Unknown files give 0 as well, so
// CheckRegister reports them the same way as a file the version lacks.
uint32_t FileLimit(const RegisterLimits& l, uint32_t file) {
    switch (file) {
    case D3DSPR_TEMP: return l.temp;
    case D3DSPR_INPUT: return l.input;
    case D3DSPR_CONST: return l.constF;
    case D3DSPR_TEXTURE: return l.texture;
    case D3DSPR_CONSTINT: return l.constI;
    case D3DSPR_CONSTBOOL: return l.constB;
    case D3DSPR_SAMPLER: return l.sampler;
    case D3DSPR_COLOROUT: return l.colorOut;
    case D3DSPR_DEPTHOUT: return l.depthOut;
    case D3DSPR_LOOP: return l.loop;
    case D3DSPR_MISCTYPE: return l.misc;
    case D3DSPR_PREDICATE: return l.predicate;
    case D3DSPR_LABEL: return l.label;
    default: return 0;
    }
}

// Operand shape and cost of each instruction.
struct OpInfo {
    // Number of destination tokens, 0 or 1. It counts tokens, not writes: texkill has one although
    // it only reads that register.
    uint8_t dests;
    // Source operands only. A predicate token, or the extra aL token of a relative operand, is not
    // included, which is why the length of an instruction is checked after parsing and not from
    // these counts.
    uint8_t sources;
    uint8_t minMajor;     // first pixel shader version that has it
    uint8_t arithSlots;   // instruction slots it takes
    uint8_t textureSlots;
    const char* name;
};

// Returns false for an opcode it does not list. A listed opcode may still be too new for the
// shader, so the caller must compare minMajor with the version itself. The matrix opcodes cost one
// arithmetic slot per row, for example 3 for m4x3.
bool FindOp(uint32_t opcode, uint32_t major, OpInfo* info) {
    switch (opcode) {
    case D3DSIO_NOP: *info = {0, 0, 2, 1, 0, "nop"}; return true;
    case D3DSIO_MOV: *info = {1, 1, 2, 1, 0, "mov"}; return true;
    case D3DSIO_ADD: *info = {1, 2, 2, 1, 0, "add"}; return true;
    case D3DSIO_SUB: *info = {1, 2, 2, 1, 0, "sub"}; return true;
    case D3DSIO_MAD: *info = {1, 3, 2, 1, 0, "mad"}; return true;
    case D3DSIO_MUL: *info = {1, 2, 2, 1, 0, "mul"}; return true;
    case D3DSIO_RCP: *info = {1, 1, 2, 1, 0, "rcp"}; return true;
    case D3DSIO_RSQ: *info = {1, 1, 2, 1, 0, "rsq"}; return true;
    case D3DSIO_DP3: *info = {1, 2, 2, 1, 0, "dp3"}; return true;
    case D3DSIO_DP4: *info = {1, 2, 2, 1, 0, "dp4"}; return true;
    case D3DSIO_MIN: *info = {1, 2, 2, 1, 0, "min"}; return true;
    case D3DSIO_MAX: *info = {1, 2, 2, 1, 0, "max"}; return true;
    case D3DSIO_SLT: *info = {1, 2, 2, 1, 0, "slt"}; return true;
    case D3DSIO_SGE: *info = {1, 2, 2, 1, 0, "sge"}; return true;
    case D3DSIO_EXP: *info = {1, 1, 2, 1, 0, "exp"}; return true;
    case D3DSIO_LOG: *info = {1, 1, 2, 1, 0, "log"}; return true;
    case D3DSIO_LRP: *info = {1, 3, 2, 2, 0, "lrp"}; return true;
    case D3DSIO_FRC: *info = {1, 1, 2, 1, 0, "frc"}; return true;
    case D3DSIO_M4x4: *info = {1, 2, 2, 4, 0, "m4x4"}; return true;
    case D3DSIO_M4x3: *info = {1, 2, 2, 3, 0, "m4x3"}; return true;
    case D3DSIO_M3x4: *info = {1, 2, 2, 4, 0, "m3x4"}; return true;
    case D3DSIO_M3x3: *info = {1, 2, 2, 3, 0, "m3x3"}; return true;
    case D3DSIO_M3x2: *info = {1, 2, 2, 2, 0, "m3x2"}; return true;
    case D3DSIO_POW: *info = {1, 2, 2, 3, 0, "pow"}; return true;
    case D3DSIO_CRS: *info = {1, 2, 2, 2, 0, "crs"}; return true;
    case D3DSIO_ABS: *info = {1, 1, 2, 1, 0, "abs"}; return true;
    case D3DSIO_NRM: *info = {1, 1, 2, 3, 0, "nrm"}; return true;
    // The one entry whose shape depends on the version: ps_2_0 passes two extra constant operands,
    // which CheckInstruction requires to be c registers.
    case D3DSIO_SINCOS: *info = {1, uint8_t(major >= 3 ? 1 : 3), 2, 8, 0, "sincos"}; return true;
    case D3DSIO_CMP: *info = {1, 3, 2, 1, 0, "cmp"}; return true;
    case D3DSIO_DP2ADD: *info = {1, 3, 2, 2, 0, "dp2add"}; return true;
    case D3DSIO_TEXKILL: *info = {1, 0, 2, 0, 1, "texkill"}; return true;
    case D3DSIO_TEX: *info = {1, 2, 2, 0, 1, "texld"}; return true;
    case D3DSIO_DSX: *info = {1, 1, 3, 2, 0, "dsx"}; return true;
    case D3DSIO_DSY: *info = {1, 1, 3, 2, 0, "dsy"}; return true;
    case D3DSIO_TEXLDD: *info = {1, 4, 3, 0, 3, "texldd"}; return true;
    case D3DSIO_TEXLDL: *info = {1, 2, 3, 0, 2, "texldl"}; return true;
    case D3DSIO_SETP: *info = {1, 2, 3, 1, 0, "setp"}; return true;
    case D3DSIO_IF: *info = {0, 1, 3, 3, 0, "if"}; return true;
    case D3DSIO_IFC: *info = {0, 2, 3, 3, 0, "ifc"}; return true;
    case D3DSIO_ELSE: *info = {0, 0, 3, 1, 0, "else"}; return true;
    case D3DSIO_ENDIF: *info = {0, 0, 3, 1, 0, "endif"}; return true;
    case D3DSIO_LOOP: *info = {0, 2, 3, 3, 0, "loop"}; return true;
    case D3DSIO_ENDLOOP: *info = {0, 0, 3, 2, 0, "endloop"}; return true;
    case D3DSIO_REP: *info = {0, 1, 3, 3, 0, "rep"}; return true;
    case D3DSIO_ENDREP: *info = {0, 0, 3, 2, 0, "endrep"}; return true;
    case D3DSIO_BREAK: *info = {0, 0, 3, 1, 0, "break"}; return true;
    case D3DSIO_BREAKC: *info = {0, 2, 3, 3, 0, "breakc"}; return true;
    case D3DSIO_BREAKP: *info = {0, 1, 3, 3, 0, "breakp"}; return true;
    case D3DSIO_LABEL: *info = {0, 1, 3, 0, 0, "label"}; return true;
    case D3DSIO_CALL: *info = {0, 1, 3, 2, 0, "call"}; return true;
    case D3DSIO_CALLNZ: *info = {0, 2, 3, 3, 0, "callnz"}; return true;
    case D3DSIO_RET: *info = {0, 0, 3, 1, 0, "ret"}; return true;
    default: return false;
    }
}

// Holds the state of one pass over one shader. An instance serves a single Run, because a
// successful Run gives program_ away and no member is reset.
class Translator {
public:
    Translator(const DWORD* tokens, const ShaderLimits& limits) : tokens_(tokens), limits_(limits) {}

    HRESULT Run(ShaderProgramPtr* program, size_t* tokenCount, std::string* error);

private:
    // Returns false so that a check can end with "return Fail(...)". Only the first reason is
    // kept. The number reported is the cursor, which has already moved past the last token read: a
    // bad instruction token at index 7 is reported as token 8.
    bool Fail(const std::string& reason) {
        if (error_.empty()) error_ = reason + " (token " + std::to_string(pos_) + ")";
        return false;
    }
    // The bytecode comes without a length, so this bound is what stops a stream with no end token
    // from being read on and on.
    bool Read(DWORD* token) {
        if (pos_ >= SHADER_MAX_TOKENS) return Fail("no end token within the first 65536 tokens");
        *token = tokens_[pos_++];
        return true;
    }
    bool ParseInstruction(DWORD token);
    bool ParseDeclaration(size_t end);
    bool ParseDefinition(uint32_t opcode, size_t end);
    bool ParseDest(DWORD token, ShaderDest* dest, uint32_t opcode);
    bool ParseSource(DWORD token, ShaderSource* src, uint32_t opcode, uint32_t position);
    bool CheckRegister(uint32_t file, uint32_t index, uint32_t span = 1);
    bool CheckInstruction(ShaderInstruction& ins);

    const DWORD* tokens_;
    ShaderLimits limits_;
    // Index of the next unread token. After a complete walk it equals the shader's length, version
    // and end tokens included.
    size_t pos_ = 0;
    std::string error_;
    // Placeholder until Run has read the version; major_ and regs_ must be set together, before
    // the first instruction is parsed.
    RegisterLimits regs_ = PS_2_0_LIMITS;
    uint32_t major_ = 2;
    // Filled in as parsing goes, even by instructions that later fail. That does no harm, since a
    // failed Run never hands it out.
    std::unique_ptr<ShaderProgram> program_ = std::make_unique<ShaderProgram>();
    // One bit per r#, set by a write to any of its components in textual order. Branches are not
    // followed, so a write inside an if counts for the code after it.
    uint32_t tempWritten_ = 0;
    // One bit per declared t#, v# and vPos/vFace register, by register number.
    uint32_t declaredTexture_ = 0, declaredInput_ = 0, declaredMisc_ = 0;
    uint32_t arithSlots_ = 0, textureSlots_ = 0;
    // Indices into program_->code of the blocks still open, innermost last. Indices are used
    // because appending to the vector may move its elements.
    std::vector<size_t> flowStack_;
    // Counts open loop blocks but not rep blocks, since only loop supplies the aL that relative
    // operands need.
    uint32_t loopDepth_ = 0;
    bool sawCall_ = false;
    bool inSubroutines_ = false;   // a label has been seen: main has ended
    bool mainReturned_ = false;    // a top-level ret has been seen
    // Labels called so far. They are checked at the end of the walk because subroutines follow the
    // main program, so a call usually comes before its label.
    std::vector<uint32_t> calledLabels_;
    uint32_t labelsDefined_[64] = {};  // bit per label index 0..2047
};

// Checks that registers index to index + span - 1 exist. In ps_2_0 a four-row matrix at c28 passes
// (28 + 4 = 32) and one at c29 does not. The register masks are shifted by index, so this check
// has to come before any such shift.
bool Translator::CheckRegister(uint32_t file, uint32_t index, uint32_t span) {
    uint32_t limit = FileLimit(regs_, file);
    if (limit == 0) return Fail("register type " + std::to_string(file) + " does not exist in this version");
    if (index + span > limit) return Fail("register index " + std::to_string(index) + " out of range");
    return true;
}

// Decodes a destination token and records depth and color outputs as written. Temporaries are not
// marked here: ParseInstruction does that after the sources have been checked.
bool Translator::ParseDest(DWORD token, ShaderDest* dest, uint32_t opcode) {
    if (!(token & 0x80000000u)) return Fail("parameter token without its marker bit");
    // The register type is split in the token: its low three bits sit at 28..30 and its high two
    // at 11..12. Type 10 (sampler) is stored as 2 in the upper field and 1 in the lower one,
    // giving 2 | 8.
    uint32_t file = ((token & D3DSP_REGTYPE_MASK) >> D3DSP_REGTYPE_SHIFT) | ((token & D3DSP_REGTYPE_MASK2) >> 8);
    uint32_t index = token & D3DSP_REGNUM_MASK;
    if (token & D3DSHADER_ADDRMODE_RELATIVE) return Fail("relative addressing of a destination");
    if (token & D3DSP_DSTSHIFT_MASK) return Fail("destination shift is not allowed in this version");
    uint32_t mods = (token & D3DSP_DSTMOD_MASK) >> D3DSP_DSTMOD_SHIFT;
    // Saturate (bit 0) and partial precision (bit 1) are accepted. Only saturate is kept; the
    // precision hint is dropped.
    if (mods & ~uint32_t(3)) return Fail("unknown destination modifier");
    dest->file = uint8_t(file);
    dest->index = uint16_t(index);
    dest->mask = uint8_t((token & D3DSP_WRITEMASK_ALL) >> 16);
    dest->saturate = (mods & 1) != 0;
    if (dest->mask == 0) return Fail("empty write mask");
    if (opcode == D3DSIO_TEXKILL) {
        // texkill names the register it tests in a destination token; it only reads it.
        bool ok = file == D3DSPR_TEMP || (major_ == 2 && file == D3DSPR_TEXTURE) || (major_ >= 3 && file == D3DSPR_INPUT);
        if (!ok) return Fail("texkill of an unsupported register type");
        if (!CheckRegister(file, index)) return false;
        if (file == D3DSPR_TEMP && !(tempWritten_ & (1u << index))) return Fail("temporary read before written");
        if (file == D3DSPR_TEXTURE) {
            if (!(declaredTexture_ & (1u << index))) return Fail("undeclared texture coordinate register");
            // In ps_2_0 the mask records coordinates that are read, not merely declared, so
            // texkill has to add its register just as ParseSource does.
            program_->texCoordMask |= 1u << index;
        }
        if (file == D3DSPR_INPUT && !(declaredInput_ & (1u << index))) return Fail("undeclared input register");
        return true;
    }
    bool writable = file == D3DSPR_TEMP || file == D3DSPR_COLOROUT || file == D3DSPR_DEPTHOUT ||
                    (file == D3DSPR_PREDICATE && major_ >= 3);
    if (!writable) return Fail("write to a read-only register");
    if (!CheckRegister(file, index)) return false;
    if (file == D3DSPR_DEPTHOUT) program_->writesDepth = true;
    if (file == D3DSPR_COLOROUT) program_->colorOutMask |= 1u << index;
    return true;
}

// Decodes one source operand and checks that this opcode may read it at this position. Position is
// the operand's number among the sources, and it decides where samplers, labels and matrices may
// appear. A relative operand consumes a second token.
bool Translator::ParseSource(DWORD token, ShaderSource* src, uint32_t opcode, uint32_t position) {
    if (!(token & 0x80000000u)) return Fail("parameter token without its marker bit");
    uint32_t file = ((token & D3DSP_REGTYPE_MASK) >> D3DSP_REGTYPE_SHIFT) | ((token & D3DSP_REGTYPE_MASK2) >> 8);
    uint32_t index = token & D3DSP_REGNUM_MASK;
    uint32_t mod = token & D3DSP_SRCMOD_MASK;
    uint32_t swz = (token & D3DSP_SWIZZLE_MASK) >> D3DSP_SWIZZLE_SHIFT;
    src->file = uint8_t(file);
    src->index = uint16_t(index);
    // Two bits per component, x lowest. The identity swizzle 0xE4 unpacks to 0, 1, 2, 3.
    for (int i = 0; i < 4; ++i) src->swizzle[i] = uint8_t((swz >> (2 * i)) & 3);
    switch (mod) {
    case D3DSPSM_NONE: src->modifier = SHADER_SRC_NONE; break;
    case D3DSPSM_NEG: src->modifier = SHADER_SRC_NEG; break;
    case D3DSPSM_ABS:
    case D3DSPSM_ABSNEG:
        if (major_ < 3) return Fail("abs source modifier needs ps_3_0");
        src->modifier = mod == D3DSPSM_ABS ? SHADER_SRC_ABS : SHADER_SRC_ABSNEG;
        break;
    case D3DSPSM_NOT:
        if (file != D3DSPR_PREDICATE) return Fail("not modifier on a non-predicate register");
        // A predicate has no arithmetic sign, so the negate value doubles as logical not. Code
        // that reads a predicate operand must interpret SHADER_SRC_NEG that way.
        src->modifier = SHADER_SRC_NEG;
        break;
    default: return Fail("source modifier not allowed in this version");
    }
    if (token & D3DSHADER_ADDRMODE_RELATIVE) {
        if (major_ < 3 || (file != D3DSPR_INPUT && file != D3DSPR_CONST)) return Fail("relative addressing not allowed");
        DWORD addr = 0;
        // The address register follows its operand directly and must be consumed here, or the next
        // operand would be parsed from it.
        if (!Read(&addr)) return false;
        uint32_t afile = ((addr & D3DSP_REGTYPE_MASK) >> D3DSP_REGTYPE_SHIFT) | ((addr & D3DSP_REGTYPE_MASK2) >> 8);
        if (!(addr & 0x80000000u) || afile != D3DSPR_LOOP) return Fail("relative addressing must use aL");
        if (loopDepth_ == 0) return Fail("aL used outside a loop");
        src->relative = true;
    }

    // Labels leave early because they are not readable registers and would fail the checks below.
    if (file == D3DSPR_LABEL) {
        bool labelOperand = (opcode == D3DSIO_LABEL || opcode == D3DSIO_CALL || opcode == D3DSIO_CALLNZ) && position == 0;
        if (!labelOperand) return Fail("label register outside label/call");
        return CheckRegister(file, index);
    }
    bool isSamplerOperand = (opcode == D3DSIO_TEX || opcode == D3DSIO_TEXLDD || opcode == D3DSIO_TEXLDL) && position == 1;
    // Works both ways: a texture instruction must have a sampler as operand 1, and a sampler is
    // refused at any other place.
    if (isSamplerOperand != (file == D3DSPR_SAMPLER)) return Fail("sampler register in the wrong operand");
    if (file == D3DSPR_SAMPLER) {
        if (!CheckRegister(file, index)) return false;
        if (!(program_->samplerMask & (1u << index))) return Fail("undeclared sampler");
        if (mod != D3DSPSM_NONE) return Fail("modifier on a sampler");
        return true;
    }
    bool readable = file == D3DSPR_TEMP || file == D3DSPR_INPUT || file == D3DSPR_CONST ||
                    (major_ == 2 && file == D3DSPR_TEXTURE) ||
                    (major_ >= 3 && (file == D3DSPR_CONSTINT || file == D3DSPR_CONSTBOOL || file == D3DSPR_LOOP ||
                                     file == D3DSPR_MISCTYPE || file == D3DSPR_PREDICATE));
    if (!readable) return Fail("read from a write-only or unknown register");
    // Operand 1 of a matrix opcode names only the first row; the rows after it are the following
    // registers. "m4x3 r0, r1, c4" reads c4, c5 and c6, so all three must be in range.
    uint32_t span = 1;
    if (position == 1) {
        switch (opcode) {
        case D3DSIO_M4x4: case D3DSIO_M3x4: span = 4; break;
        case D3DSIO_M4x3: case D3DSIO_M3x3: span = 3; break;
        case D3DSIO_M3x2: span = 2; break;
        default: break;
        }
    }
    // The final register depends on aL and is known only when the shader runs, so this merely
    // confirms that the file exists in this version.
    if (src->relative) {
        if (!CheckRegister(file, 0)) return false;
    } else if (!CheckRegister(file, index, span)) {
        return false;
    }
    switch (file) {
    case D3DSPR_TEMP:
        // Subroutines may write what their callers read, so the textual check stops at the first call.
        for (uint32_t i = 0; i < span && !sawCall_; ++i)
            if (!(tempWritten_ & (1u << (index + i)))) return Fail("temporary read before written");
        break;
    case D3DSPR_TEXTURE:
        if (!(declaredTexture_ & (1u << index))) return Fail("undeclared texture coordinate register");
        program_->texCoordMask |= 1u << index;
        break;
    case D3DSPR_INPUT:
        // A relative read cannot be matched to one declaration, so only direct reads are held to
        // the declared mask.
        if (!src->relative && !(declaredInput_ & (1u << index))) return Fail("undeclared input register");
        // In ps_2_0 v0 and v1 are the two colors, so the register number is the color number. In
        // ps_3_0 the mask comes from the declared usage instead.
        if (major_ == 2) program_->colorMask |= 1u << index;
        break;
    case D3DSPR_MISCTYPE:
        if (!(declaredMisc_ & (1u << index))) return Fail("undeclared vPos/vFace");
        break;
    default: break;
    }
    return true;
}

// Handles dcl, which adds no instruction and only records what later operands may use. The length
// is checked before anything is read, as a dcl is always two tokens: usage, then register.
bool Translator::ParseDeclaration(size_t end) {
    DWORD usage = 0, reg = 0;
    if (pos_ + 2 != end) return Fail("dcl has the wrong length");
    if (!Read(&usage) || !Read(&reg)) return false;
    if (!(usage & 0x80000000u) || !(reg & 0x80000000u)) return Fail("parameter token without its marker bit");
    uint32_t file = ((reg & D3DSP_REGTYPE_MASK) >> D3DSP_REGTYPE_SHIFT) | ((reg & D3DSP_REGTYPE_MASK2) >> 8);
    uint32_t index = reg & D3DSP_REGNUM_MASK;
    if (reg & (D3DSP_DSTSHIFT_MASK | D3DSHADER_ADDRMODE_RELATIVE)) return Fail("malformed dcl register");
    if (!CheckRegister(file, index)) return false;
    switch (file) {
    case D3DSPR_SAMPLER: {
        uint32_t type = usage & D3DSP_TEXTURETYPE_MASK;
        if (type != D3DSTT_2D && type != D3DSTT_CUBE && type != D3DSTT_VOLUME) return Fail("unknown sampler type");
        if (program_->samplerMask & (1u << index)) return Fail("sampler declared twice");
        program_->samplerMask |= 1u << index;
        // Stored shifted down so that it fits a byte.
        program_->samplerType[index] = uint8_t(type >> D3DSP_TEXTURETYPE_SHIFT);
        return true;
    }
    case D3DSPR_TEXTURE:
        if (declaredTexture_ & (1u << index)) return Fail("texture coordinate declared twice");
        declaredTexture_ |= 1u << index;
        return true;
    case D3DSPR_INPUT:
        if (declaredInput_ & (1u << index)) return Fail("input declared twice");
        declaredInput_ |= 1u << index;
        // ps_2_0 inputs have a fixed meaning, so only ps_3_0 needs the usage recorded per
        // register.
        if (major_ >= 3) {
            uint32_t u = usage & D3DSP_DCL_USAGE_MASK;
            uint32_t ui = (usage & D3DSP_DCL_USAGEINDEX_MASK) >> D3DSP_DCL_USAGEINDEX_SHIFT;
            program_->inputDeclared[index] = true;
            program_->inputUsage[index] = uint8_t(u);
            program_->inputUsageIndex[index] = uint8_t(ui);
            // The bit is the usage index, not the register: "dcl_texcoord3 v1" sets bit 3 here
            // while inputUsage[1] holds the usage. Usages outside texcoord0..7 and color0..1 stay
            // in the arrays but set no mask bit.
            if (u == D3DDECLUSAGE_TEXCOORD && ui < 8) program_->texCoordMask |= 1u << ui;
            if (u == D3DDECLUSAGE_COLOR && ui < 2) program_->colorMask |= 1u << ui;
        }
        return true;
    case D3DSPR_MISCTYPE:
        if (declaredMisc_ & (1u << index)) return Fail("vPos/vFace declared twice");
        declaredMisc_ |= 1u << index;
        return true;
    default: return Fail("dcl of a register type that cannot be declared");
    }
}

// Handles def, defi and defb, which add no instruction but append to the program's constant lists
// in the order met.
bool Translator::ParseDefinition(uint32_t opcode, size_t end) {
    DWORD reg = 0;
    // Counts the register token plus its values: four for def and defi, one for defb.
    size_t length = opcode == D3DSIO_DEFB ? 2 : 5;
    if (pos_ + length != end) return Fail("def has the wrong length");
    if (!Read(&reg)) return false;
    if (!(reg & 0x80000000u)) return Fail("parameter token without its marker bit");
    uint32_t file = ((reg & D3DSP_REGTYPE_MASK) >> D3DSP_REGTYPE_SHIFT) | ((reg & D3DSP_REGTYPE_MASK2) >> 8);
    uint32_t index = reg & D3DSP_REGNUM_MASK;
    uint32_t wanted = opcode == D3DSIO_DEF ? D3DSPR_CONST : opcode == D3DSIO_DEFI ? D3DSPR_CONSTINT : D3DSPR_CONSTBOOL;
    if (file != wanted) return Fail("def of the wrong register type");
    if (!CheckRegister(file, index)) return false;
    DWORD v[4] = {};
    for (size_t i = 0; i + 1 < length; ++i)
        if (!Read(&v[i])) return false;
    if (opcode == D3DSIO_DEF) {
        std::array<float, 4> f;
        // The tokens hold the bit patterns of the floats, so they are copied and not converted.
        std::memcpy(f.data(), v, sizeof v);
        program_->floatDefs.push_back({index, f});
    } else if (opcode == D3DSIO_DEFI) {
        std::array<int, 4> n;
        std::memcpy(n.data(), v, sizeof v);
        program_->intDefs.push_back({index, n});
    } else {
        // Any nonzero token becomes 1, so readers see just 0 or 1.
        program_->boolDefs.push_back({index, BOOL(v[0] != 0)});
    }
    return true;
}

// Applies the rules that need the whole instruction and links the jumps of flow control. It runs
// before the instruction is appended, so program_->code.size() is the index the instruction is
// about to get. References into the vector stay valid because nothing is appended here.
bool Translator::CheckInstruction(ShaderInstruction& ins) {
    switch (ins.opcode) {
    case D3DSIO_SINCOS:
        // Mask bits 0 and 1 are x and y; .z or .w sets a bit outside 0x3.
        if (ins.dest.mask & ~0x3u) return Fail("sincos writes only .x and .y");
        if (major_ == 2 && (ins.source[1].file != D3DSPR_CONST || ins.source[2].file != D3DSPR_CONST))
            return Fail("sincos needs its constants in c registers");
        break;
    case D3DSIO_TEX:
        if (ins.control > 2) return Fail("unknown texld control");
        break;
    case D3DSIO_IF:
    case D3DSIO_IFC:
    case D3DSIO_REP:
    case D3DSIO_LOOP:
        if (flowStack_.size() >= SHADER_MAX_NESTING) return Fail("flow control nested too deeply");
        // Records the opener's future index; the matching end reads it back to fill in the jumps.
        flowStack_.push_back(program_->code.size());
        if (ins.opcode == D3DSIO_LOOP) {
            if (ins.source[0].file != D3DSPR_LOOP || ins.source[1].file != D3DSPR_CONSTINT)
                return Fail("loop needs aL and an integer constant");
            ++loopDepth_;
        }
        if (ins.opcode == D3DSIO_REP && ins.source[0].file != D3DSPR_CONSTINT) return Fail("rep needs an integer constant");
        if (ins.opcode == D3DSIO_IF && ins.source[0].file != D3DSPR_CONSTBOOL && ins.source[0].file != D3DSPR_PREDICATE)
            return Fail("if needs a boolean constant or the predicate");
        program_->usesFlowControl = true;
        break;
    case D3DSIO_ELSE: {
        if (flowStack_.empty()) return Fail("else without if");
        ShaderInstruction& open = program_->code[flowStack_.back()];
        if (open.opcode != D3DSIO_IF && open.opcode != D3DSIO_IFC) return Fail("else without if");
        // A jump of -1 means not linked yet, so a value already set on an open if shows that an
        // else was seen.
        if (open.jump >= 0) return Fail("second else for one if");
        // The if jumps to its else, and the else gets its own jump at the endif. With if at 3,
        // else at 6 and endif at 9, the result is code[3].jump = 6 and code[6].jump = 9.
        open.jump = int32_t(program_->code.size());
        break;
    }
    case D3DSIO_ENDIF:
    case D3DSIO_ENDLOOP:
    case D3DSIO_ENDREP: {
        if (flowStack_.empty()) return Fail("end of a block that was not opened");
        size_t openIndex = flowStack_.back();
        ShaderInstruction& open = program_->code[openIndex];
        uint32_t wanted = ins.opcode == D3DSIO_ENDIF ? D3DSIO_IF : ins.opcode == D3DSIO_ENDLOOP ? D3DSIO_LOOP : D3DSIO_REP;
        bool matches = open.opcode == wanted || (wanted == D3DSIO_IF && open.opcode == D3DSIO_IFC);
        if (!matches) return Fail("mismatched end of block");
        flowStack_.pop_back();
        if (ins.opcode == D3DSIO_ENDIF) {
            if (open.jump >= 0) {
                program_->code[size_t(open.jump)].jump = int32_t(program_->code.size());  // else -> endif
            } else {
                // Without an else the if jumps straight to the endif.
                open.jump = int32_t(program_->code.size());
            }
        } else {
            // Loops are linked both ways: the opener to its end for leaving, the end back to its
            // opener for the next pass.
            open.jump = int32_t(program_->code.size());
            ins.jump = int32_t(openIndex);
            if (ins.opcode == D3DSIO_ENDLOOP) --loopDepth_;
        }
        break;
    }
    case D3DSIO_BREAK:
    case D3DSIO_BREAKC:
    case D3DSIO_BREAKP: {
        bool inLoop = false;
        // The whole stack is searched, not just its top, because a break usually sits in an if
        // inside the loop.
        for (size_t i : flowStack_) {
            uint16_t op = program_->code[i].opcode;
            if (op == D3DSIO_LOOP || op == D3DSIO_REP) inLoop = true;
        }
        if (!inLoop) return Fail("break outside a loop");
        break;
    }
    case D3DSIO_LABEL: {
        // One bit per label, 32 to a word: label 40 is bit 8 of word 1. The register number field
        // has 11 bits, so the word index stays within the 64 words.
        uint32_t label = ins.source[0].index;
        if (!flowStack_.empty()) return Fail("label inside a block");
        if (!mainReturned_) return Fail("label before the main program's ret");
        if (labelsDefined_[label / 32] & (1u << (label % 32))) return Fail("label defined twice");
        labelsDefined_[label / 32] |= 1u << (label % 32);
        inSubroutines_ = true;
        // Points at the label instruction itself, which is appended right after this.
        program_->labels.push_back({label, uint32_t(program_->code.size())});
        break;
    }
    case D3DSIO_CALL:
    case D3DSIO_CALLNZ:
        if (ins.opcode == D3DSIO_CALLNZ && ins.source[1].file != D3DSPR_CONSTBOOL &&
            ins.source[1].file != D3DSPR_PREDICATE)
            return Fail("callnz needs a boolean constant or the predicate");
        // From here on ParseSource no longer demands that a temporary was written earlier in the
        // text.
        sawCall_ = true;
        calledLabels_.push_back(ins.source[0].index);
        program_->usesFlowControl = true;
        break;
    case D3DSIO_RET:
        if (!flowStack_.empty()) return Fail("ret inside a block");
        // Only the ret that ends main counts; those of subroutines leave the flag as it is.
        if (!inSubroutines_) mainReturned_ = true;
        break;
    case D3DSIO_SETP:
        if (ins.dest.file != D3DSPR_PREDICATE) return Fail("setp writes the predicate register");
        // The comparison lies in the control bits at their token position, hence the shift. The
        // valid codes run from GT to LE without gaps.
        if ((ins.control >> 16) < D3DSPC_GT || (ins.control >> 16) > D3DSPC_LE) return Fail("unknown comparison");
        break;
    default: break;
    }
    if ((ins.opcode == D3DSIO_IFC || ins.opcode == D3DSIO_BREAKC) &&
        ((ins.control >> 16) < D3DSPC_GT || (ins.control >> 16) > D3DSPC_LE))
        return Fail("unknown comparison");
    if (ins.hasDest && ins.dest.file == D3DSPR_PREDICATE && ins.opcode != D3DSIO_SETP && ins.opcode != D3DSIO_MOV)
        return Fail("only setp and mov write the predicate");
    return true;
}

// Parses one instruction in token order: destination, predicate, sources. dcl and def variants
// branch off before the opcode table because they add no code and use no slots. The instruction is
// appended last, once every check has passed.
bool Translator::ParseInstruction(DWORD token) {
    uint32_t opcode = token & D3DSI_OPCODE_MASK;
    if (token & 0x80000000u) return Fail("instruction token with the parameter bit set");
    if (token & D3DSI_COISSUE) return Fail("co-issue is not allowed in this version");
    size_t length = (token & D3DSI_INSTLENGTH_MASK) >> D3DSI_INSTLENGTH_SHIFT;
    size_t end = pos_ + length;
    if (opcode == D3DSIO_DCL) return ParseDeclaration(end);
    if (opcode == D3DSIO_DEF || opcode == D3DSIO_DEFI || opcode == D3DSIO_DEFB) {
        if (opcode != D3DSIO_DEF && major_ < 3) return Fail("defi/defb need ps_3_0");
        return ParseDefinition(opcode, end);
    }
    OpInfo info;
    if (!FindOp(opcode, major_, &info) || info.minMajor > major_)
        return Fail("unknown or unsupported opcode " + std::to_string(opcode));
    ShaderInstruction ins;
    ins.opcode = uint16_t(opcode);
    ins.control = token & 0x00FF0000u;
    // Only texld has its control moved down, to 0 for plain, 1 for projected and 2 for biased.
    // Other opcodes keep it at bits 16..23, so readers must shift according to the opcode.
    if (opcode == D3DSIO_TEX) ins.control >>= 16;
    if (token & D3DSHADER_INSTRUCTION_PREDICATED) {
        if (major_ < 3) return Fail("predication needs ps_3_0");
        ins.predicated = true;
    }
    DWORD t = 0;
    if (info.dests) {
        if (!Read(&t) || !ParseDest(t, &ins.dest, opcode)) return false;
        // Left false for texkill, so that the tested register is not counted as written further
        // down.
        ins.hasDest = opcode != D3DSIO_TEXKILL;
        if (opcode == D3DSIO_TEXKILL) {
            // Keep the tested register as a source for the interpreter.
            ins.sourceCount = 1;
            ins.source[0].file = ins.dest.file;
            ins.source[0].index = ins.dest.index;
        }
    }
    if (ins.predicated) {
        // Position 9 matches no real operand, so the sampler, label and matrix rules tied to
        // positions 0 and 1 cannot apply to the predicate.
        if (!Read(&t) || !ParseSource(t, &ins.predicate, opcode, 9)) return false;
        if (ins.predicate.file != D3DSPR_PREDICATE) return Fail("predicate token names another register");
    }
    // Sources are checked before the destination counts as written ("mov r0, r0" reads garbage).
    for (uint32_t i = 0; i < info.sources; ++i) {
        if (!Read(&t) || !ParseSource(t, &ins.source[i], opcode, i)) return false;
    }
    if (ins.hasDest && ins.dest.file == D3DSPR_TEMP) tempWritten_ |= 1u << ins.dest.index;
    // The table lists no sources for texkill, so assigning its count would wipe out the 1 set
    // above.
    if (opcode != D3DSIO_TEXKILL) ins.sourceCount = info.sources;
    // The operands were read by what the opcode needs, not by the stated length. A mismatch means
    // the next instruction would start at the wrong token.
    if (pos_ != end) return Fail(std::string("wrong instruction length for ") + info.name);
    // Between main's ret and the first label nothing could be reached, so only a label may follow.
    // Once it is seen, inSubroutines_ lifts the restriction.
    if (mainReturned_ && !inSubroutines_ && opcode != D3DSIO_LABEL) return Fail("instruction after the main program's ret");
    if (!CheckInstruction(ins)) return false;
    arithSlots_ += info.arithSlots;
    textureSlots_ += info.textureSlots;
    // Costs are added first and compared after, so a budget may be used up exactly: 32 lrp at 2
    // slots each fill the 64 of ps_2_0, and one more fails.
    if (arithSlots_ > regs_.arithmeticSlots) return Fail("too many arithmetic instructions");
    if (textureSlots_ > regs_.textureSlots) return Fail("too many texture instructions");
    program_->code.push_back(ins);
    return true;
}

// Drives the walk from version to end token, then runs the checks that need the whole shader. On
// failure the caller's program is reset and tokenCount is left untouched. Each of the three output
// pointers may be null.
HRESULT Translator::Run(ShaderProgramPtr* program, size_t* tokenCount, std::string* error) {
    auto failed = [&]() {
        if (error) *error = error_;
        if (program) program->reset();
        return D3DERR_INVALIDCALL;
    };
    DWORD version = 0;
    if (!tokens_) {
        error_ = "no shader bytecode";
        return failed();
    }
    if (!Read(&version)) return failed();
    // The upper half 0xFFFF marks a pixel shader; the lower half holds major and minor version.
    if ((version & 0xFFFF0000u) != 0xFFFF0000u) {
        Fail("not a pixel shader version token");
        return failed();
    }
    if (version != D3DPS_VERSION(2, 0) && version != D3DPS_VERSION(3, 0)) {
        Fail("unsupported pixel shader version");
        return failed();
    }
    // Compared as whole tokens. The upper halves are equal, so the order is that of the version
    // numbers.
    if (version > limits_.maxVersion) {
        Fail("pixel shader version above what the device supports");
        return failed();
    }
    major_ = D3DSHADER_VERSION_MAJOR(version);
    regs_ = major_ >= 3 ? PS_3_0_LIMITS : PS_2_0_LIMITS;
    program_->version = version;
    for (;;) {
        DWORD token = 0;
        if (!Read(&token)) return failed();
        // Must be tested on the whole token before the opcode is looked at, as the end marker is
        // not an instruction.
        if (token == D3DPS_END()) break;
        uint32_t opcode = token & D3DSI_OPCODE_MASK;
        if (opcode == D3DSIO_COMMENT) {
            // Comments hold their length in a wider field than instructions do, so they are
            // skipped here and never reach ParseInstruction.
            size_t length = (token & D3DSI_COMMENTSIZE_MASK) >> D3DSI_COMMENTSIZE_SHIFT;
            if (token & 0x80000000u) {
                Fail("malformed comment token");
                return failed();
            }
            // Requires that at least one token within the limit remains after the comment, since
            // the end token must still follow.
            if (pos_ + length >= SHADER_MAX_TOKENS) {
                Fail("comment runs past the token limit");
                return failed();
            }
            pos_ += length;
            continue;
        }
        if (!ParseInstruction(token)) return failed();
    }
    if (!flowStack_.empty()) {
        Fail("block left open at the end of the shader");
        return failed();
    }
    for (uint32_t label : calledLabels_) {
        if (!(labelsDefined_[label / 32] & (1u << (label % 32)))) {
            Fail("call of an undefined label");
            return failed();
        }
    }
    uint32_t temps = 0;
    for (uint32_t i = 0; i < 32; ++i)
        if (tempWritten_ & (1u << i)) temps = i + 1;
    program_->tempCount = temps;
    // Copies the whole stream, comments included, so the program does not depend on the caller's
    // memory.
    program_->tokens.assign(tokens_, tokens_ + pos_);
    if (tokenCount) *tokenCount = pos_;
    // With a null output pointer the shader is only validated, and the Translator frees the result
    // when it is destroyed.
    if (program) program->reset(program_.release());
    return D3D_OK;
}

}  // namespace

// Validates first, then builds the block form from the finished instruction list. With a null
// program there is nothing to attach that form to, so the second step is skipped.
HRESULT TranslatePixelShader(const DWORD* tokens, const ShaderLimits& limits, ShaderProgramPtr* program,
                             size_t* tokenCount, std::string* error) {
    Translator t(tokens, limits);
    HRESULT hr = t.Run(program, tokenCount, error);
    // Every validated program has a wide form (the HAL device runs nothing else); one that
    // cannot be built is refused rather than run another way.
    if (hr == D3D_OK && program && *program) {
        // Built in a local and attached only on success, so a program that is returned never
        // carries a partly built block form.
        auto wide = std::make_unique<WideProgram>();
        if (!TranslateWide(**program, wide.get())) {
            // The interpreter form is already in the caller's pointer at this stage and has to be
            // withdrawn, so that failure leaves no program behind.
            program->reset();
            if (error) *error = "pixel shader: an instruction has no block form";
            return D3DERR_INVALIDCALL;
        }
        (*program)->wide = std::move(wide);
    }
    return hr;
}

}  // namespace d3d9pipe
