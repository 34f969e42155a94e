// Translation of a validated pixel shader into its wide form: operands resolved to register
// rows, constants listed for broadcasting, flow control kept one operation per instruction.
#include "PixelBlock.h"
#include "ShaderWide.h"

#include <cstddef>
#include <cstring>
#include <vector>

namespace d3d9pipe {

// The three arrays come from new[] in WideTranslator::Run, and the deleted copy operations of
// WideProgram keep this object their one owner. Both native bodies go as well, whichever of them
// were compiled.
WideProgram::~WideProgram() {
    delete[] ops;
    delete[] constRows;
    delete[] inputRows;
    DestroyWideJit(native[0].code);
    DestroyWideJit(native[1].code);
}

namespace {

// Turns a frame row number into a packed reference by scaling it to bytes: a row is 16 floats, 64
// bytes, so row 22 (r5.z) becomes offset 1408 in the frame area.
constexpr uint32_t FrameRow(uint32_t row) { return WideRowRef(WIDE_AREA_FRAME, row * WIDE_ROW_BYTES); }
// Stands in for reads that have no register behind them, so a kernel can load its operand without
// a branch.
constexpr WideRow ZERO_ROW = WideRowRef(WIDE_AREA_ZERO, 0);

void FindTaps(WideProgram* wide);

// Offsets are taken from the start of BlockAttributes, so one base pointer serves each of its
// members; row counts 64-byte rows within the member, so t1.y is row 5 of tex.
uint32_t InputRow(size_t memberOffset, uint32_t row) {
    return WideRowRef(WIDE_AREA_INPUT, uint32_t(memberOffset) + row * WIDE_ROW_BYTES);
}

// Holds the state of one translation: Source and Dest collect constants, inputs and temporary
// usage while Run walks the instructions in order, and Run copies the results into the WideProgram
// at the end. The sets are not reset between runs, so TranslateWide makes a fresh translator for
// each program.
class WideTranslator {
public:
    explicit WideTranslator(const ShaderProgram& p) : p_(p) {}
    bool Run(WideProgram* wide);

private:
    WideRow ConstRow(uint8_t file, uint32_t index, uint32_t component);
    WideRow SourceRow(uint32_t file, uint32_t index, uint32_t component);
    WideSource Source(const ShaderSource& s);
    void Dest(const ShaderInstruction& ins, WideOp* op);
    void NoteReads(const WideSource& s, uint32_t components);
    // Keeps inputs_ free of duplicates, so an attribute row read by several instructions is listed
    // once.
    void NoteInput(uint32_t offset) {
        for (uint32_t o : inputs_)
            if (o == offset) return;
        inputs_.push_back(offset);
    }

    const ShaderProgram& p_;
    // The position of an entry is its row number in the CONST area. Entries may be appended but
    // not reordered or removed, because operands already translated hold that offset.
    std::vector<WideConstRow> consts_;
    std::vector<uint32_t> inputs_;
    // One bit per temporary row, 4 * register + component, over two words: r17.z is row 70, bit 6
    // of word 1. written_ has the rows surely written so far, read_ the rows read anywhere,
    // readFirst_ those read while their written_ bit was clear.
    uint64_t written_[2] = {}, readFirst_[2] = {}, read_[2] = {};
    uint32_t colorWritten_ = 0;  // oC0 components written unpredicated
    bool relativeInput_ = false;  // an input read with a run-time index: any row may be read
};

// Finds or adds the row for one constant component, so repeated uses share a broadcast row. If
// c4.x, c4.y and c7.x are first met in that order they get rows 0, 1 and 2, and a later read of
// c4.y returns byte offset 64 again.
WideRow WideTranslator::ConstRow(uint8_t file, uint32_t index, uint32_t component) {
    for (size_t i = 0; i < consts_.size(); ++i) {
        const WideConstRow& r = consts_[i];
        if (r.file == file && r.index == index && r.component == component)
            return WideRowRef(WIDE_AREA_CONST, uint32_t(i) * WIDE_ROW_BYTES);
    }
    consts_.push_back({file, uint16_t(index), uint8_t(component)});
    return WideRowRef(WIDE_AREA_CONST, uint32_t(consts_.size() - 1) * WIDE_ROW_BYTES);
}

// Maps one component of a directly addressed register to its row. Registers out of range or
// without a value here read as the row of zeros. The component must already be swizzled, and a
// constant looked up here is added to the broadcast list as a side effect.
WideRow WideTranslator::SourceRow(uint32_t file, uint32_t index, uint32_t component) {
    switch (file) {
    case SHADER_FILE_TEMP: return index < SHADER_MAX_TEMPS ? FrameRow(WIDE_FRAME_TEMP + 4 * index + component) : ZERO_ROW;
    case SHADER_FILE_CONST: return index < PS_FLOAT_CONSTANTS ? ConstRow(SHADER_FILE_CONST, index, component) : ZERO_ROW;
    case SHADER_FILE_TEXTURE: return InputRow(offsetof(BlockAttributes, tex), 4 * (index & 7) + component);
    case SHADER_FILE_INPUT: {
        // Before ps_3_0 the input registers are the two interpolated colours by position: v0 is
        // diffuse and the other one specular.
        if (p_.version < D3DPS_VERSION(3, 0))
            return InputRow(index == 0 ? offsetof(BlockAttributes, diffuse) : offsetof(BlockAttributes, specular), component);
        if (index >= SHADER_MAX_INPUTS || !p_.inputDeclared[index]) return ZERO_ROW;
        // From ps_3_0 an input register means what its declaration says, so the row follows usage
        // and usage index rather than the register number. A v3 declared as TEXCOORD2 reads rows 8
        // to 11 of tex. Usages with no row in BlockAttributes read zeros.
        uint32_t usage = p_.inputUsage[index], ui = p_.inputUsageIndex[index];
        if (usage == D3DDECLUSAGE_TEXCOORD && ui < 8) return InputRow(offsetof(BlockAttributes, tex), 4 * ui + component);
        if (usage == D3DDECLUSAGE_COLOR && ui < 2)
            return InputRow(ui == 0 ? offsetof(BlockAttributes, diffuse) : offsetof(BlockAttributes, specular), component);
        return ZERO_ROW;
    }
    case SHADER_FILE_CONSTINT: return ConstRow(SHADER_FILE_CONSTINT, index & 15, component);
    // A boolean has one value for all four swizzles, so component 0 is used throughout and they
    // share a row.
    case SHADER_FILE_CONSTBOOL: return ConstRow(SHADER_FILE_CONSTBOOL, index & 15, 0);
    case SHADER_FILE_LOOP: return FrameRow(WIDE_FRAME_LOOP);
    case SHADER_FILE_MISC:
        // The pixel position has only x and y, each a row of its own; z and w read zero. The other
        // register of this file is the face, whose single row answers for all components.
        if (index == D3DSMO_POSITION) {
            if (component == 0) return InputRow(offsetof(BlockAttributes, posX), 0);
            if (component == 1) return InputRow(offsetof(BlockAttributes, posY), 0);
            return ZERO_ROW;
        }
        return FrameRow(WIDE_FRAME_FACE);
    case SHADER_FILE_PREDICATE: return FrameRow(WIDE_FRAME_PREDICATE + component);
    default: return ZERO_ROW;
    }
}

// Translates an operand into rows with the swizzle already applied, so that row[c] is what
// component c of the operation reads. A relative operand cannot be resolved yet: it keeps file,
// index and swizzle for run time and has zero rows as its origin. Run later redirects row to
// scratch for operands that are not direct, while origin goes on naming the real register.
WideSource WideTranslator::Source(const ShaderSource& s) {
    WideSource w;
    w.relative = s.relative;
    w.file = s.file;
    w.index = s.index;
    std::memcpy(w.swizzle, s.swizzle, 4);
    if (s.file == SHADER_FILE_PREDICATE) {
        // On the predicate register the negate modifier means logical not, since its rows hold
        // truth values rather than numbers.
        w.modifier = s.modifier == SHADER_SRC_NEG ? WIDE_MOD_NOT : WIDE_MOD_NONE;
    } else {
        static const uint8_t MODS[4] = {WIDE_MOD_NONE, WIDE_MOD_NEG, WIDE_MOD_ABS, WIDE_MOD_ABSNEG};
        w.modifier = MODS[s.modifier & 3];
    }
    w.direct = !w.relative && w.modifier == WIDE_MOD_NONE;
    // The zero origin of a relative operand hides which input rows it reads, so this flag makes
    // Run request the texture coordinates as a whole.
    if (w.relative && (s.file == SHADER_FILE_INPUT || s.file == SHADER_FILE_TEXTURE)) relativeInput_ = true;
    for (uint32_t c = 0; c < 4; ++c) {
        w.origin[c] = w.relative ? ZERO_ROW : SourceRow(s.file, s.index, s.swizzle[c]);
        w.row[c] = w.origin[c];
        if ((w.origin[c] >> 24) == WIDE_AREA_INPUT) NoteInput(w.origin[c] & 0xFFFFFFu);
    }
    return w;
}

// Temporary rows read before an unpredicated write in program order must start at zero.
void WideTranslator::NoteReads(const WideSource& s, uint32_t components) {
    if (s.file != SHADER_FILE_TEMP || s.relative) return;
    for (uint32_t c = 0; c < 4; ++c) {
        if (!(components & (1u << c))) continue;
        uint32_t row = 4 * s.index + s.swizzle[c];
        if (row >= 128) continue;
        read_[row / 64] |= uint64_t(1) << (row % 64);
        if (!(written_[row / 64] & (uint64_t(1) << (row % 64)))) readFirst_[row / 64] |= uint64_t(1) << (row % 64);
    }
}

// Resolves the destination to four rows and records which components are surely written.
// Components with no storage, such as the last three of the depth output, go to the sink row, so
// each dest entry is a valid place to write. A predicated write may leave lanes untouched and so
// counts neither as a write to a temporary nor towards a complete oC0.
void WideTranslator::Dest(const ShaderInstruction& ins, WideOp* op) {
    const ShaderDest& d = ins.dest;
    op->mask = d.mask;
    op->saturate = d.saturate;
    op->predicated = ins.predicated;
    if (ins.predicated) op->predicate = Source(ins.predicate);
    for (uint32_t c = 0; c < 4; ++c) {
        WideRow row = FrameRow(WIDE_FRAME_SINK);
        switch (d.file) {
        case SHADER_FILE_TEMP:
            row = FrameRow(WIDE_FRAME_TEMP + 4 * d.index + c);
            if (!ins.predicated && (d.mask & (1u << c))) {
                uint32_t r = 4 * d.index + c;
                written_[r / 64] |= uint64_t(1) << (r % 64);
            }
            break;
        case SHADER_FILE_COLOROUT:
            if (d.index == 0) {
                row = WideRowRef(WIDE_AREA_OUTPUT, uint32_t(offsetof(BlockOutput, color)) + c * WIDE_ROW_BYTES);
                if (!ins.predicated && (d.mask & (1u << c))) colorWritten_ |= 1u << c;
            } else if (d.index < MAX_RENDER_TARGETS) {
                // The extra targets lie one after another from oC1: oC2.y is row 4 * 1 + 1 = 5 of
                // extraColor.
                row = WideRowRef(WIDE_AREA_OUTPUT,
                                 uint32_t(offsetof(BlockOutput, extraColor)) + (4 * (d.index - 1) + c) * WIDE_ROW_BYTES);
            }
            break;
        case SHADER_FILE_DEPTHOUT:
            if (c == 0) row = WideRowRef(WIDE_AREA_OUTPUT, uint32_t(offsetof(BlockOutput, depth)));
            break;
        case SHADER_FILE_PREDICATE:
            row = FrameRow(WIDE_FRAME_PREDICATE + c);
            op->predicateDest = true;
            break;
        default: break;
        }
        op->dest[c] = row;
    }
}

// Sets the kind by a linear search of the table, and fails for an opcode with no wide form.
// Related opcodes share a kind: the five matrix products are one kernel, told apart by matrixRows
// and matrixWidth, and the three texture loads by textureKind, both filled in by Run.
bool KernelOf(uint16_t opcode, WideOp* op) {
    static const struct {
        uint16_t opcode;
        uint8_t kind;
    } TABLE[] = {
        {D3DSIO_MOV, WIDE_MOV},       {D3DSIO_ADD, WIDE_ADD},       {D3DSIO_SUB, WIDE_SUB},
        {D3DSIO_MUL, WIDE_MUL},       {D3DSIO_MAD, WIDE_MAD},       {D3DSIO_MIN, WIDE_MIN},
        {D3DSIO_MAX, WIDE_MAX},       {D3DSIO_SLT, WIDE_SLT},       {D3DSIO_SGE, WIDE_SGE},
        {D3DSIO_RCP, WIDE_RCP},       {D3DSIO_RSQ, WIDE_RSQ},       {D3DSIO_EXP, WIDE_EXP},
        {D3DSIO_LOG, WIDE_LOG},       {D3DSIO_POW, WIDE_POW},       {D3DSIO_DP3, WIDE_DP3},
        {D3DSIO_DP4, WIDE_DP4},       {D3DSIO_DP2ADD, WIDE_DP2ADD}, {D3DSIO_LRP, WIDE_LRP},
        {D3DSIO_FRC, WIDE_FRC},       {D3DSIO_ABS, WIDE_ABS},       {D3DSIO_CMP, WIDE_CMP},
        {D3DSIO_CRS, WIDE_CRS},       {D3DSIO_NRM, WIDE_NRM},       {D3DSIO_SINCOS, WIDE_SINCOS},
        {D3DSIO_M4x4, WIDE_MATRIX},   {D3DSIO_M4x3, WIDE_MATRIX},   {D3DSIO_M3x4, WIDE_MATRIX},
        {D3DSIO_M3x3, WIDE_MATRIX},   {D3DSIO_M3x2, WIDE_MATRIX},   {D3DSIO_SETP, WIDE_SETP},
        {D3DSIO_DSX, WIDE_DSX},       {D3DSIO_DSY, WIDE_DSY},       {D3DSIO_TEX, WIDE_TEXTURE},
        {D3DSIO_TEXLDD, WIDE_TEXTURE}, {D3DSIO_TEXLDL, WIDE_TEXTURE}, {D3DSIO_TEXKILL, WIDE_KILL},
        {D3DSIO_IF, WIDE_IF},         {D3DSIO_IFC, WIDE_IF},        {D3DSIO_ELSE, WIDE_ELSE},
        {D3DSIO_ENDIF, WIDE_ENDIF},   {D3DSIO_REP, WIDE_LOOP},      {D3DSIO_LOOP, WIDE_LOOP},
        {D3DSIO_ENDREP, WIDE_ENDLOOP}, {D3DSIO_ENDLOOP, WIDE_ENDLOOP}, {D3DSIO_BREAK, WIDE_BREAK},
        {D3DSIO_BREAKC, WIDE_BREAKC}, {D3DSIO_BREAKP, WIDE_BREAKP}, {D3DSIO_CALL, WIDE_CALL},
        {D3DSIO_CALLNZ, WIDE_CALLNZ}, {D3DSIO_RET, WIDE_RET},       {D3DSIO_LABEL, WIDE_LABEL},
        {D3DSIO_NOP, WIDE_NOP},
    };
    for (const auto& e : TABLE) {
        if (e.opcode == opcode) {
            op->kind = e.kind;
            return true;
        }
    }
    return false;
}

// Translates instruction by instruction, then moves the collected lists into the program. An
// opcode without a wide form returns false before anything in wide has been written.
bool WideTranslator::Run(WideProgram* wide) {
    std::vector<WideOp> ops(p_.code.size());
    for (size_t pc = 0; pc < p_.code.size(); ++pc) {
        const ShaderInstruction& ins = p_.code[pc];
        WideOp& op = ops[pc];
        if (!KernelOf(ins.opcode, &op)) return false;
        // The jump target can be copied as it is because there is exactly one operation per
        // instruction, nops and labels included, so indices in both forms agree.
        op.jump = ins.jump;
        op.compare = uint8_t(ins.control >> 16);
        // The limit of five is the size of WideOp::source.
        op.sourceCount = uint8_t(ins.sourceCount < 5 ? ins.sourceCount : 5);
        for (uint32_t i = 0; i < op.sourceCount; ++i) op.source[i] = Source(ins.source[i]);
        switch (ins.opcode) {
        case D3DSIO_M4x4: case D3DSIO_M4x3: case D3DSIO_M3x4: case D3DSIO_M3x3: case D3DSIO_M3x2: {
            bool four = ins.opcode == D3DSIO_M4x4 || ins.opcode == D3DSIO_M4x3;
            // The opcode name gives width by rows: m4x3 takes dot products of four components with
            // three rows, so width is 4 and rows is 3.
            op.matrixWidth = four ? 4 : 3;
            op.matrixRows = ins.opcode == D3DSIO_M4x4 || ins.opcode == D3DSIO_M3x4 ? 4 : ins.opcode == D3DSIO_M3x2 ? 2 : 3;
            for (uint32_t i = 0; i < op.matrixRows; ++i) {
                // The instruction names only the first matrix row and the others are the registers
                // after it: m4x3 with c4 reads c4, c5 and c6 and ends with sourceCount 4.
                // Offsetting the index before Source also works for a relative operand, whose base
                // index is kept for run time. m4x4 fills all five sources.
                ShaderSource row = ins.source[1];
                row.index = uint16_t(ins.source[1].index + i);
                op.source[1 + i] = Source(row);
            }
            op.sourceCount = uint8_t(1 + op.matrixRows);
            break;
        }
        case D3DSIO_TEX:
        case D3DSIO_TEXLDD:
        case D3DSIO_TEXLDL:
            // For the plain texture opcode the control bits already tell texld, texldp and texldb
            // apart as 0, 1 and 2; the other two opcodes take 3 and 4.
            op.textureKind = ins.opcode == D3DSIO_TEXLDD ? 3 : ins.opcode == D3DSIO_TEXLDL ? 4 : uint8_t(ins.control);
            op.sampler = uint8_t(ins.source[1].index & 15);
            // The swizzle on the sampler operand applies to the fetched texel, not to the
            // coordinate, so it is kept apart from the sources.
            std::memcpy(op.texSwizzle, ins.source[1].swizzle, 4);
            break;
        case D3DSIO_TEXKILL: {
            // texkill tests the register as it is: no swizzle, no modifier.
            ShaderSource raw;
            raw.file = ins.source[0].file;
            raw.index = ins.source[0].index;
            op.source[0] = Source(raw);
            op.mask = ins.dest.mask;
            break;
        }
        // loop names aL first and its integer constant second, while rep has the constant as its
        // only operand.
        case D3DSIO_LOOP: op.operand = ins.source[1].index & 15u; break;
        case D3DSIO_REP: op.operand = ins.source[0].index & 15u; break;
        case D3DSIO_CALL:
        case D3DSIO_CALLNZ: op.operand = ins.source[0].index; break;
        default: break;
        }
        // Reads of every operand, then the write: "add r0, r0, c0" reads r0 first.
        for (uint32_t i = 0; i < op.sourceCount; ++i) NoteReads(op.source[i], ins.opcode == D3DSIO_TEXKILL ? ins.dest.mask : 0xF);
        if (ins.hasDest) Dest(ins, &op);
        // Sources that need a modifier or a run-time index are read from their slot's scratch.
        for (uint32_t i = 0; i < op.sourceCount; ++i)
            if (!op.source[i].direct)
                for (uint32_t c = 0; c < 4; ++c) op.source[i].row[c] = FrameRow(WIDE_FRAME_SCRATCH + 4 * i + c);
        // The predicate has a scratch slot of its own, rows 155 to 158, clear of the slots 0 to 4
        // that the sources of the same operation may occupy.
        if (op.predicated && !op.predicate.direct)
            for (uint32_t c = 0; c < 4; ++c) op.predicate.row[c] = FrameRow(WIDE_FRAME_SCRATCH + 4 * WIDE_SLOT_PREDICATE + c);
        if (op.kind == WIDE_TEXTURE) {
            static const uint8_t IDENTITY[4] = {0, 1, 2, 3};
            // Each condition rules out a step between the sampler result and the destination; when
            // all hold, the texel can go to the destination rows as sampled.
            op.plainWrite = op.mask == 0xF && !op.saturate && !op.predicated && !op.predicateDest &&
                            std::memcmp(op.texSwizzle, IDENTITY, 4) == 0;
        }
        if (ins.opcode == D3DSIO_CALL || ins.opcode == D3DSIO_CALLNZ || ins.opcode == D3DSIO_LABEL || ins.opcode == D3DSIO_LOOP ||
            ins.opcode == D3DSIO_REP || ins.opcode == D3DSIO_IF || ins.opcode == D3DSIO_IFC) {
            written_[0] = written_[1] = 0;  // from here on, writes may be partial or skipped
        }
    }
    // With flow control, program order does not prove that an earlier write ran on a lane, so
    // every temporary row noted as read is cleared. In straight-line code only rows read ahead of
    // their first full write need it.
    for (int i = 0; i < 2; ++i) wide->zeroTemps[i] = p_.usesFlowControl ? read_[i] : readFirst_[i];
    // Without flow control every instruction runs on every lane the block runs.
    wide->writesColor = !p_.usesFlowControl && colorWritten_ == 0xF;
    wide->opCount = uint32_t(ops.size());
    // The operations are final only here, and FindTaps and AllowWideJit below work on this copy,
    // not on the local vector.
    wide->ops = new WideOp[ops.size() ? ops.size() : 1];
    for (size_t i = 0; i < ops.size(); ++i) wide->ops[i] = ops[i];
    wide->inputRowCount = uint32_t(inputs_.size());
    wide->inputRows = new uint32_t[inputs_.size() ? inputs_.size() : 1];
    for (size_t i = 0; i < inputs_.size(); ++i) wide->inputRows[i] = inputs_[i];
    // The texture coordinates are a run of 64-byte rows inside BlockAttributes, so an input offset
    // within this range gives its bit by division: t2.x is row 8, bit 8.
    constexpr uint32_t TEX_FIRST = offsetof(BlockAttributes, tex), TEX_END = TEX_FIRST + sizeof(BlockAttributes::tex);
    wide->texComponents = 0;
    for (uint32_t offset : inputs_)
        if (offset >= TEX_FIRST && offset < TEX_END) wide->texComponents |= 1u << ((offset - TEX_FIRST) / WIDE_ROW_BYTES);
    // A run-time index may reach any coordinate set the shader uses, so all four components of
    // each set in texCoordMask are requested.
    if (relativeInput_)
        for (uint32_t set = 0; set < 8; ++set)
            if (p_.texCoordMask & (1u << set)) wide->texComponents |= 0xFu << (4 * set);
    wide->constRowCount = uint32_t(consts_.size());
    wide->constRows = new WideConstRow[consts_.size() ? consts_.size() : 1];
    for (size_t i = 0; i < consts_.size(); ++i) wide->constRows[i] = consts_[i];
    bool predicated = false;
    for (const ShaderInstruction& ins : p_.code) predicated = predicated || ins.predicated;
    // Tap tables and native code cover 2-D samplers and oC0: programs writing more targets or
    // declaring cube or volume samplers run on the kernels alone, sampling lane by lane.
    bool planarOnly = (p_.colorOutMask & ~1u) == 0;
    for (uint32_t s = 0; s < SAMPLER_COUNT; ++s)
        if ((p_.samplerMask & (1u << s)) && p_.samplerType[s] != (D3DSTT_2D >> D3DSP_TEXTURETYPE_SHIFT)) planarOnly = false;
    // This is still a successful translation; such a program just has no taps and no native code.
    if (!planarOnly) return true;
    // Taps are traced only in straight-line code without predicates, because PlainWriteOf takes
    // the nearest earlier write in program order as the one that supplied the value.
    if (!p_.usesFlowControl && !predicated) FindTaps(wide);
    AllowWideJit(wide, !p_.usesFlowControl && !predicated);
    return true;
}

// The last operation before pc writing a frame row, and the component it writes there; null
// when none does (the row is read as it starts) or the write is not a plain one (saturated,
// predicated, or with modified or relative sources).
const WideOp* PlainWriteOf(const WideOp* ops, uint32_t pc, WideRow row, uint32_t* at, uint32_t* component) {
    // The nearest write decides: if it is not plain, the search ends with null instead of going on
    // to an older write whose value has been replaced. A write counts only for components in its
    // mask, so a mov to r0.x is passed over when r0.y is wanted.
    for (uint32_t j = pc; j-- > 0;) {
        const WideOp& w = ops[j];
        uint32_t c = 0;
        while (c < 4 && !((w.mask & (1u << c)) && w.dest[c] == row)) ++c;
        if (c == 4) continue;
        if (w.saturate || w.predicated || w.predicateDest) return nullptr;
        for (uint32_t i = 0; i < w.sourceCount; ++i)
            if (!w.source[i].direct) return nullptr;
        *at = j;
        *component = c;
        return &w;
    }
    return nullptr;
}

// The CONST row whose value a row holds at operation pc (itself, or a temporary last written
// by plain movs of it), or WIDE_TAP_NO_CONST.
WideRow ConstantSource(const WideOp* ops, uint32_t pc, WideRow row, int depth = 0) {
    // A constant row cannot change while the program runs, so it is the same at any pc.
    if ((row >> 24) == WIDE_AREA_CONST) return row;
    if ((row >> 24) != WIDE_AREA_FRAME || depth > 8) return WIDE_TAP_NO_CONST;
    uint32_t j = 0, c = 0;
    const WideOp* w = PlainWriteOf(ops, pc, row, &j, &c);
    if (!w || w->kind != WIDE_MOV) return WIDE_TAP_NO_CONST;
    // The search goes on from the mov at j, not from pc, because the source register may have been
    // overwritten after the mov read it. The origin rows are already swizzled, so component c of
    // the destination pairs with origin[c].
    return ConstantSource(ops, j, w->source[0].origin[c], depth + 1);
}

// The interpolated component a coordinate row of operation pc holds, as it is or plus one
// constant: an input texture row, or a temporary whose last write before pc is a plain mov of
// such a row, or an add of a constant row and such a row without a constant yet (each value
// exactly the float sum the tables compute).
bool TapSource(const WideOp* ops, uint32_t pc, WideRow row, uint8_t* component, WideRow* constant, int depth = 0) {
    constexpr uint32_t TEX_FIRST = offsetof(BlockAttributes, tex), TEX_END = TEX_FIRST + sizeof(BlockAttributes::tex);
    *constant = WIDE_TAP_NO_CONST;
    uint32_t offset = row & 0xFFFFFFu;
    if ((row >> 24) == WIDE_AREA_INPUT && offset >= TEX_FIRST && offset < TEX_END) {
        *component = uint8_t((offset - TEX_FIRST) / WIDE_ROW_BYTES);
        return true;
    }
    if ((row >> 24) != WIDE_AREA_FRAME || depth > 8) return false;
    uint32_t j = 0, c = 0;
    const WideOp* w = PlainWriteOf(ops, pc, row, &j, &c);
    if (!w) return false;
    if (w->kind == WIDE_MOV) return TapSource(ops, j, w->source[0].origin[c], component, constant, depth + 1);
    if (w->kind != WIDE_ADD) return false;
    // The second operand is tried as the constant first, then the first one. Both are looked up as
    // of the add at j, so later writes to those registers do not matter.
    WideRow a = w->source[0].origin[c], b = ConstantSource(ops, j, w->source[1].origin[c]);
    if (b == WIDE_TAP_NO_CONST) {  // the sum is the same either way round
        b = ConstantSource(ops, j, a);
        a = w->source[1].origin[c];
    }
    // A second constant is refused: float addition is not associative, so (t + a) + b could differ
    // from a table built with one combined constant and pick another texel.
    if (b == WIDE_TAP_NO_CONST || !TapSource(ops, j, a, component, constant, depth + 1) || *constant != WIDE_TAP_NO_CONST)
        return false;
    *constant = b;
    return true;
}

// Marks the plain texld operations whose coordinates TapSource traces (straight-line programs).
void FindTaps(WideProgram* wide) {
    wide->tapCount = 0;
    for (uint32_t pc = 0; pc < wide->opCount && wide->tapCount < WIDE_MAX_TAPS; ++pc) {
        WideOp& op = wide->ops[pc];
        // Projection, bias, gradients and explicit level are excluded by kind, and a modified or
        // relative coordinate by direct, since the tables hold only a component and an optional
        // constant.
        if (op.kind != WIDE_TEXTURE || op.textureKind != 0 || op.predicated || !op.source[0].direct) continue;
        WideTap tap;
        tap.sampler = op.sampler;
        bool traced = true;
        for (uint32_t axis = 0; axis < 2 && traced; ++axis)
            traced = TapSource(wide->ops, pc, op.source[0].origin[axis], &tap.component[axis], &tap.constant[axis]);
        if (!traced) continue;
        op.tap = int16_t(wide->tapCount);
        wide->taps[wide->tapCount++] = tap;
    }
    if (!wide->tapCount) return;
    // With every tap tabled its coordinate is not read: backwards from the end (where only
    // outputs are live), arithmetic whose results nothing live reads is dead.
    constexpr uint32_t TEX_FIRST = offsetof(BlockAttributes, tex), TEX_END = TEX_FIRST + sizeof(BlockAttributes::tex);
    // Frame rows whose present value a later operation still reads, seen from the operation being
    // visited. Rows are pushed only when absent, and constants and inputs are not tracked.
    std::vector<WideRow> live;
    auto isLive = [&](WideRow r) {
        if ((r >> 24) != WIDE_AREA_FRAME) return true;  // outputs
        for (WideRow x : live)
            if (x == r) return true;
        return false;
    };
    wide->tabledTexComponents = 0;
    for (uint32_t pc = wide->opCount; pc-- > 0;) {
        WideOp& op = wide->ops[pc];
        if (op.kind == WIDE_NOP || op.kind == WIDE_RET || op.kind == WIDE_LABEL) continue;
        // Kinds from WIDE_KERNEL_COUNT upwards act beyond their destination rows or are not
        // arithmetic, so they are kept whether or not a result is live.
        bool needed = op.kind >= WIDE_KERNEL_COUNT;  // texture loads and kill stay
        for (uint32_t c = 0; c < 4 && !needed; ++c)
            needed = (op.mask & (1u << c)) && isLive(op.dest[c]);
        // For "mov r0.xy, t1; texld r1, r0", the texld is a tap and does not make r0 live, so the
        // mov is dead unless something later reads r0 as well.
        op.deadWhenTabled = !needed;
        // A dead operation adds none of its sources to the live set, so a whole chain that only
        // computes a coordinate falls away in one backward pass.
        if (!needed) continue;
        for (uint32_t c = 0; c < 4; ++c)
            if (op.mask & (1u << c))
                for (size_t i = 0; i < live.size(); ++i)
                    if (live[i] == op.dest[c]) live.erase(live.begin() + long(i--));
        // Sources are added after the destinations were removed, so "add r0, r0, c0" leaves r0
        // live above it. A tap skips source 0, its coordinate. All four components of the other
        // sources count as read even if the kernel uses fewer, which can keep extra work but not
        // drop a needed value.
        for (uint32_t i = op.tap >= 0 ? 1 : 0; i < op.sourceCount; ++i) {
            for (uint32_t c = 0; c < 4; ++c) {
                // The origin is used because row may point to scratch, which would hide the
                // register that is really read.
                WideRow r = op.source[i].origin[c];
                uint32_t offset = r & 0xFFFFFFu;
                if ((r >> 24) == WIDE_AREA_INPUT && offset >= TEX_FIRST && offset < TEX_END)
                    wide->tabledTexComponents |= 1u << ((offset - TEX_FIRST) / WIDE_ROW_BYTES);
                if ((r >> 24) == WIDE_AREA_FRAME && !isLive(r)) live.push_back(r);
            }
        }
    }
    // What is live at the start is read before written: temporaries among it start at zero.
    wide->tabledZeroTemps[0] = wide->tabledZeroTemps[1] = 0;
    for (WideRow r : live) {
        uint32_t row = (r & 0xFFFFFFu) / WIDE_ROW_BYTES;
        // Live rows can also be the predicate, face or loop rows; only the 128 temporary rows have
        // bits in this mask.
        if (row >= WIDE_FRAME_TEMP && row < WIDE_FRAME_PREDICATE)
            wide->tabledZeroTemps[(row - WIDE_FRAME_TEMP) / 64] |= uint64_t(1) << ((row - WIDE_FRAME_TEMP) % 64);
    }
}

}  // namespace

// The caller must discard the program when this returns false, as its operation list was not
// built.
bool TranslateWide(const ShaderProgram& program, WideProgram* wide) {
    WideTranslator t(program);
    return t.Run(wide);
}

// Row i of the output belongs to constRows[i], the same numbering ConstRow put into the operands,
// so rows must have room for constRowCount * 16 floats. Each value is repeated for all lanes:
// constant row 2 fills floats 32 to 47. Integers are converted to float and booleans become 1 or
// 0.
void BroadcastWideConstants(const ShaderContext& c, float* rows) {
    const WideProgram& w = *c.program->wide;
    for (uint32_t i = 0; i < w.constRowCount; ++i) {
        const WideConstRow& r = w.constRows[i];
        float v = 0.0f;
        // The index needs no check here: SourceRow sent indices from PS_FLOAT_CONSTANTS upwards to
        // the zero row, so they were not listed.
        if (r.file == SHADER_FILE_CONST) v = c.constF[r.index][r.component];
        if (r.file == SHADER_FILE_CONSTINT) v = float(c.constI[r.index & 15][r.component]);
        if (r.file == SHADER_FILE_CONSTBOOL) v = c.constB[r.index & 15] ? 1.0f : 0.0f;
        for (uint32_t l = 0; l < WIDE_LANES; ++l) rows[i * WIDE_LANES + l] = v;
    }
}

}  // namespace d3d9pipe
