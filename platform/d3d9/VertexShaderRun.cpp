// The vertex shader interpreter: one vertex at a time over the validated instruction list, with
// the address and loop registers, flow control, calls and the predicate.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "VertexShaderProgram.h"

namespace d3d9 {

namespace {

// Interprets a decoded shader by stepping a program counter through its instruction list. A runner
// builds one Machine, which copies the shader's own constants once; each run then clears the
// registers, executes and leaves its results in VsOutputs. Arithmetic instructions fetch their
// operands through Read, compute four components and pass them to Write, which applies the mask
// and predicate. Shaders below 3.0 write the output slots directly, while 3.0 shaders fill a
// register file that is sorted by usage at the end.
constexpr int MAX_CALL_DEPTH = 16;
constexpr int MAX_ITERATIONS = 255;  // loop and rep counts are clamped to this, as the platform does

// One active loop or rep, pushed when its opener runs with a count above zero and popped after the
// last pass or by a break. savedAL is the enclosing loop's counter, restored on leaving so that
// nested loops do not disturb it.
struct Frame {
    uint32_t opener;  // the loop or rep instruction
    int left;         // iterations still to run after this one
    int aL;           // the loop counter (loop only)
    int step;
    int savedAL;
};

float Dot(const float* a, const float* b, int n) {
    float s = 0;
    for (int i = 0; i < n; ++i) s += a[i] * b[i];
    return s;
}

}  // namespace

// Keeps references to the program and the constants, so both must outlive it. The registers are
// members that a run overwrites, so one machine can serve only one run at a time.
class VertexShaderRunner::Machine {
public:
    Machine(const VertexShaderProgram& p, const VsConstants& c) : p_(p), c_(c) {
        // Defs go into tables of their own with a flag per register, so they win over the
        // application's constants without touching the caller's arrays. Their indices must lie
        // within the tables.
        for (const auto& [index, value] : p.floatDefs) std::memcpy(defF_[index], value.data(), 16), hasDefF_[index] = true;
        for (const auto& [index, value] : p.intDefs) std::memcpy(defI_[index], value.data(), 16), hasDefI_[index] = true;
        for (const auto& [index, value] : p.boolDefs) defB_[index] = value, hasDefB_[index] = true;
    }
    // Runs on one vertex; the registers a run writes start from zero each time.
    void Run(const float (*inputs)[4], VsOutputs& out) {
        inputs_ = inputs;
        out_ = &out;
        std::memset(r_, 0, sizeof r_);
        std::memset(o_, 0, sizeof o_);
        std::memset(a0_, 0, sizeof a0_);
        std::memset(p0_, 0, sizeof p0_);
        aL_ = 0;
        out = VsOutputs();
        for (auto& t : out.texcoords) t[3] = 1.0f;  // texture coordinates not written are (0, 0, 0, 1)
        Execute();
    }

private:
    void Execute();
    // The range check comes before either table is touched, since relative addressing can give any
    // index: c[a0.x + 250] with a0.x = 10 asks for 260 and reads zero.
    const float* FloatConstant(int index) const {
        static const float ZERO[4] = {0, 0, 0, 0};
        if (index < 0 || index >= int(VS_FLOAT_CONSTANTS)) return ZERO;  // out of range reads give zero
        return hasDefF_[index] ? defF_[index] : c_.floats[index];
    }
    // The index comes straight from the instruction, without relative addressing, and must be
    // below VS_INT_CONSTANTS.
    const int* IntConstant(int index) const { return hasDefI_[index] ? defI_[index] : c_.ints[index]; }
    bool BoolConstant(int index) const { return (hasDefB_[index] ? defB_[index] : c_.bools[index]) != FALSE; }

    void Read(const VsSource& s, float out[4], int offset = 0) const;
    bool Condition(const VsSource& s) const;
    bool Compare(uint8_t comparison, float a, float b) const;
    void Write(const VsInstruction& ins, const float value[4]);
    int LabelTarget(uint32_t label) const {
        for (const auto& [l, at] : p_.labels)
            if (l == label) return int(at);
        return -1;
    }

    const VertexShaderProgram& p_;
    const VsConstants& c_;
    const float (*inputs_)[4] = nullptr;
    VsOutputs* out_ = nullptr;
    float defF_[VS_FLOAT_CONSTANTS][4] = {};
    bool hasDefF_[VS_FLOAT_CONSTANTS] = {};
    int defI_[VS_INT_CONSTANTS][4] = {};
    bool hasDefI_[VS_INT_CONSTANTS] = {};
    BOOL defB_[VS_BOOL_CONSTANTS] = {};
    bool hasDefB_[VS_BOOL_CONSTANTS] = {};
    float r_[VS_TEMPS][4] = {};
    float o_[VS_3_0_OUTPUTS][4] = {};
    int a0_[4] = {};
    int aL_ = 0;
    bool p0_[4] = {};
};

// Fetches a register, then applies the swizzle and last the modifier. The offset steps through
// consecutive registers for the matrix instructions: c4 with offset 2 reads c6. A file without a
// case reads as zero.
void VertexShaderRunner::Machine::Read(const VsSource& s, float out[4], int offset) const {
    float v[4] = {0, 0, 0, 0};
    int index = int(s.index) + offset;
    // With a0.x = 3, c[a0.x + 5] reads c8. Only the input and float constant files use this
    // shifted index.
    if (s.relative) index += s.relativeFile == D3DSPR_LOOP ? aL_ : a0_[s.relativeComponent];
    switch (s.file) {
        case D3DSPR_TEMP: std::memcpy(v, r_[s.index + offset], 16); break;
        case D3DSPR_INPUT:
            if (index >= 0 && index < int(VS_INPUTS)) std::memcpy(v, inputs_[index], 16);
            break;
        case D3DSPR_CONST: std::memcpy(v, FloatConstant(index), 16); break;
        case D3DSPR_CONSTINT:
            for (int i = 0; i < 4; ++i) v[i] = float(IntConstant(s.index)[i]);
            break;
        case D3DSPR_CONSTBOOL: v[0] = v[1] = v[2] = v[3] = BoolConstant(s.index) ? 1.0f : 0.0f; break;
        case D3DSPR_LOOP: v[0] = v[1] = v[2] = v[3] = float(aL_); break;
        case D3DSPR_PREDICATE:
            for (int i = 0; i < 4; ++i) v[i] = p0_[i] ? 1.0f : 0.0f;
            break;
        default: break;
    }
    for (int i = 0; i < 4; ++i) {
        float x = v[s.swizzle[i]];
        switch (s.modifier) {
            case VS_SRC_NEG: x = -x; break;
            case VS_SRC_ABS: x = std::fabs(x); break;
            case VS_SRC_ABSNEG: x = -std::fabs(x); break;
            case VS_SRC_NOT: x = x != 0.0f ? 0.0f : 1.0f; break;
            default: break;
        }
        out[i] = x;
    }
}

// Tests the first component after the swizzle. Read has already applied a not modifier, so a
// negated condition needs no case here.
bool VertexShaderRunner::Machine::Condition(const VsSource& s) const {
    float v[4];
    Read(s, v);
    return v[0] != 0.0f;
}

// Less-or-equal is the default branch. With a NaN on either side only not-equal holds.
bool VertexShaderRunner::Machine::Compare(uint8_t comparison, float a, float b) const {
    switch (comparison) {
        case D3DSPC_GT: return a > b;
        case D3DSPC_EQ: return a == b;
        case D3DSPC_GE: return a >= b;
        case D3DSPC_LT: return a < b;
        case D3DSPC_NE: return a != b;
        default: return a <= b;
    }
}

// Stores the components that both the write mask and the predicate allow: mask 0x5 (x and z) under
// an unswizzled predicate (true, true, false, false) writes x alone.
void VertexShaderRunner::Machine::Write(const VsInstruction& ins, const float value[4]) {
    const VsDest& d = ins.dest;
    bool enabled[4];
    for (int i = 0; i < 4; ++i) {
        enabled[i] = (d.mask >> i) & 1;
        if (ins.predicated) {
            bool p = p0_[ins.predicate.swizzle[i]];
            if (ins.predicate.modifier == VS_SRC_NOT) p = !p;
            enabled[i] = enabled[i] && p;
        }
    }
    float v[4];
    for (int i = 0; i < 4; ++i) v[i] = d.saturate ? std::clamp(value[i], 0.0f, 1.0f) : value[i];
    float* target = nullptr;
    switch (d.file) {
        case D3DSPR_TEMP: target = r_[d.index]; break;
        case D3DSPR_RASTOUT:
            // Index 0 is the position, 1 the fog and any other the point size. The last two are
            // scalars taken from x, so they are stored at once, with a flag that the shader set
            // them, and target stays null.
            if (d.index == 0) target = out_->position;
            else if (enabled[0] && d.index == 1) out_->fog = v[0], out_->fogWritten = true;
            else if (enabled[0]) out_->pointSize = v[0], out_->pointSizeWritten = true;
            break;
        case D3DSPR_ATTROUT: target = out_->colors[d.index]; break;
        case D3DSPR_OUTPUT:
            // Below 3.0 this file is the texture coordinates; from 3.0 on it is the general output
            // file, whose meaning comes from the declared usages after the run.
            if (p_.version < D3DVS_VERSION(3, 0)) {
                target = out_->texcoords[d.index];
            } else {
                // o[aL + n] beyond the output file writes nothing.
                const int index = int(d.index) + (d.relative ? aL_ : 0);
                if (index >= 0 && index < int(VS_3_0_OUTPUTS)) target = o_[index];
            }
            break;
        // Adding 0.5 before floor takes 2.5 to 3 and -2.5 to -2. The clamp keeps large and
        // infinite values within what an int can hold. Saturation is not applied to the address or
        // the predicate.
        case D3DSPR_ADDR:
            // mova rounds to the nearest integer.
            for (int i = 0; i < 4; ++i)
                if (enabled[i]) a0_[i] = int(std::clamp(std::floor(value[i] + 0.5f), -1e6f, 1e6f));
            return;
        case D3DSPR_PREDICATE:
            for (int i = 0; i < 4; ++i)
                if (enabled[i]) p0_[i] = value[i] != 0.0f;
            return;
        default: return;
    }
    if (!target) return;
    for (int i = 0; i < 4; ++i)
        if (enabled[i]) target[i] = v[i];
}

// Ends when pc reaches the end, through a ret outside a call or a label met in sequence, or when
// the instruction budget is spent; the 3.0 outputs are sorted in all these cases. Jumps only set
// next, so pc moves after the result is written.
void VertexShaderRunner::Machine::Execute() {
    std::vector<Frame> loops;
    std::vector<uint32_t> calls;
    uint32_t executed = 0;
    size_t pc = 0;
    const size_t end = p_.code.size();
    while (pc < end) {
        // Counts executed instructions, not slots, so deeply nested loops end too. At most
        // 1,048,576 run, and what was written by then stands as the result.
        if (++executed > VS_INSTRUCTIONS_EXECUTED) break;
        const VsInstruction& ins = p_.code[pc];
        float a[4], b[4], c[4], r[4] = {0, 0, 0, 0};
        if (ins.sourceCount > 0 && ins.source[0].file != D3DSPR_LABEL) Read(ins.source[0], a);
        if (ins.sourceCount > 1) Read(ins.source[1], b);
        if (ins.sourceCount > 2) Read(ins.source[2], c);
        size_t next = pc + 1;
        bool write = ins.hasDest;
        switch (ins.opcode) {
            case D3DSIO_NOP: break;
            case D3DSIO_MOV:
            case D3DSIO_MOVA: std::memcpy(r, a, 16); break;
            case D3DSIO_ADD: for (int i = 0; i < 4; ++i) r[i] = a[i] + b[i]; break;
            case D3DSIO_SUB: for (int i = 0; i < 4; ++i) r[i] = a[i] - b[i]; break;
            case D3DSIO_MUL: for (int i = 0; i < 4; ++i) r[i] = a[i] * b[i]; break;
            case D3DSIO_MAD: for (int i = 0; i < 4; ++i) r[i] = a[i] * b[i] + c[i]; break;
            // a weighs b against c: a = 0.25, b = 8, c = 4 gives 5.
            case D3DSIO_LRP: for (int i = 0; i < 4; ++i) r[i] = c[i] + a[i] * (b[i] - c[i]); break;
            case D3DSIO_MIN: for (int i = 0; i < 4; ++i) r[i] = a[i] < b[i] ? a[i] : b[i]; break;
            case D3DSIO_MAX: for (int i = 0; i < 4; ++i) r[i] = a[i] >= b[i] ? a[i] : b[i]; break;
            case D3DSIO_SLT: for (int i = 0; i < 4; ++i) r[i] = a[i] < b[i] ? 1.0f : 0.0f; break;
            case D3DSIO_SGE: for (int i = 0; i < 4; ++i) r[i] = a[i] >= b[i] ? 1.0f : 0.0f; break;
            case D3DSIO_FRC: for (int i = 0; i < 4; ++i) r[i] = a[i] - std::floor(a[i]); break;
            case D3DSIO_ABS: for (int i = 0; i < 4; ++i) r[i] = std::fabs(a[i]); break;
            case D3DSIO_SGN: for (int i = 0; i < 4; ++i) r[i] = a[i] > 0 ? 1.0f : a[i] < 0 ? -1.0f : 0.0f; break;
            case D3DSIO_DP3: r[0] = r[1] = r[2] = r[3] = Dot(a, b, 3); break;
            case D3DSIO_DP4: r[0] = r[1] = r[2] = r[3] = Dot(a, b, 4); break;
            case D3DSIO_RCP: r[0] = r[1] = r[2] = r[3] = 1.0f / a[0]; break;  // 1/0 is +infinity
            // The absolute value admits negative input: -4 gives 0.5. Zero gives infinity.
            case D3DSIO_RSQ: r[0] = r[1] = r[2] = r[3] = 1.0f / std::sqrt(std::fabs(a[0])); break;
            case D3DSIO_EXP:
            case D3DSIO_EXPP: r[0] = r[1] = r[2] = r[3] = std::exp2(a[0]); break;
            case D3DSIO_LOG:
            case D3DSIO_LOGP: r[0] = r[1] = r[2] = r[3] = std::log2(std::fabs(a[0])); break;  // log 0 is -infinity
            case D3DSIO_POW: r[0] = r[1] = r[2] = r[3] = std::pow(std::fabs(a[0]), b[0]); break;
            // x is the diffuse term, y the specular base and w its exponent: x = 0.5, y = 0.5, w =
            // 2 gives (1, 0.5, 0.25, 1). The specular term is zero unless x and y are both
            // positive.
            case D3DSIO_LIT: {
                const float power = std::clamp(a[3], -128.0f, 128.0f);
                r[0] = 1.0f;
                r[1] = std::max(a[0], 0.0f);
                r[2] = a[0] > 0 && a[1] > 0 ? std::pow(a[1], power) : 0.0f;
                r[3] = 1.0f;
                break;
            }
            // With d² in y and z of a, and 1/d in y and w of b, the result is (1, d, d², 1/d),
            // ready for distance attenuation.
            case D3DSIO_DST: r[0] = 1.0f, r[1] = a[1] * b[1], r[2] = a[2], r[3] = b[3]; break;
            case D3DSIO_CRS:
                r[0] = a[1] * b[2] - a[2] * b[1], r[1] = a[2] * b[0] - a[0] * b[2], r[2] = a[0] * b[1] - a[1] * b[0];
                break;
            case D3DSIO_NRM: {
                // The length is that of xyz, but w is scaled as well: (3, 0, 4, 10) becomes (0.6,
                // 0, 0.8, 2).
                const float scale = 1.0f / std::sqrt(Dot(a, a, 3));
                for (int i = 0; i < 4; ++i) r[i] = a[i] * scale;
                break;
            }
            case D3DSIO_SINCOS: r[0] = std::cos(a[0]), r[1] = std::sin(a[0]); break;
            case D3DSIO_M4x4:
            case D3DSIO_M4x3:
            case D3DSIO_M3x4:
            case D3DSIO_M3x3:
            case D3DSIO_M3x2: {
                // The first digit of the name is the width of each dot product, the second the
                // number of rows. M4x3 multiplies all of a by three consecutive registers and
                // leaves r[3] at zero.
                const int n = ins.opcode == D3DSIO_M4x4 || ins.opcode == D3DSIO_M4x3 ? 4 : 3;
                const int rows = ins.opcode == D3DSIO_M4x4 || ins.opcode == D3DSIO_M3x4   ? 4
                                 : ins.opcode == D3DSIO_M3x2                               ? 2
                                                                                           : 3;
                for (int row = 0; row < rows; ++row) {
                    float m[4];
                    Read(ins.source[1], m, row);
                    r[row] = Dot(a, m, n);
                }
                break;
            }
            case D3DSIO_SETP: for (int i = 0; i < 4; ++i) r[i] = Compare(ins.comparison, a[i], b[i]) ? 1.0f : 0.0f; break;
            case D3DSIO_TEXLDL: {
                float sample[4] = {0, 0, 0, 1};
                if (c_.textures) c_.textures->Sample(ins.source[1].index, a, sample);
                // The sampler's swizzle rearranges the sampled value; the coordinate's own was
                // applied by Read.
                for (int i = 0; i < 4; ++i) r[i] = sample[ins.source[1].swizzle[i]];
                break;
            }
            case D3DSIO_IF:
            case D3DSIO_IFC: {
                const bool taken = ins.opcode == D3DSIO_IF ? Condition(ins.source[0]) : Compare(ins.comparison, a[0], b[0]);
                // The target is one past the else, because executing the else itself would skip
                // the branch that has to run.
                if (!taken) {
                    next = size_t(ins.jump) + 1;  // past the else, or past the endif
                }
                break;
            }
            case D3DSIO_ELSE: next = size_t(ins.jump) + 1; break;  // the if part ran: skip to past endif
            case D3DSIO_ENDIF: break;
            case D3DSIO_LOOP:
            case D3DSIO_REP: {
                // loop takes its constant from the second source, rep from the first. The constant
                // (3, 2, 4) runs a loop body with aL = 2, 6 and 10.
                const int* i = IntConstant(ins.source[ins.opcode == D3DSIO_LOOP ? 1 : 0].index);
                const int count = std::clamp(i[0], 0, MAX_ITERATIONS);
                // A zero or negative count skips the body and pushes no frame, so the end
                // instruction must be jumped over too.
                if (count == 0) {
                    next = size_t(ins.jump) + 1;
                    break;
                }
                // The platform's ranges: start 0..255, step -128..127.
                const int start = std::clamp(i[1], 0, 255), step = std::clamp(i[2], -128, 127);
                // The pass about to start is already counted, hence count - 1. aL_ has to be saved
                // before the next line replaces it.
                loops.push_back({uint32_t(pc), count - 1, start, step, aL_});
                if (ins.opcode == D3DSIO_LOOP) aL_ = start;
                break;
            }
            case D3DSIO_ENDLOOP:
            case D3DSIO_ENDREP: {
                if (loops.empty()) break;
                Frame& f = loops.back();
                if (f.left > 0) {
                    --f.left;
                    if (ins.opcode == D3DSIO_ENDLOOP) aL_ += f.step;
                    // Returns to the first instruction of the body; going to the opener would push
                    // another frame and restart the count.
                    next = f.opener + 1;
                } else {
                    if (ins.opcode == D3DSIO_ENDLOOP) aL_ = f.savedAL;
                    loops.pop_back();
                }
                break;
            }
            case D3DSIO_BREAK:
            case D3DSIO_BREAKC:
            case D3DSIO_BREAKP: {
                bool taken = ins.opcode == D3DSIO_BREAK || (ins.opcode == D3DSIO_BREAKC && Compare(ins.comparison, a[0], b[0]));
                if (ins.opcode == D3DSIO_BREAKP) {
                    bool p = p0_[ins.source[0].swizzle[0]];
                    taken = ins.source[0].modifier == VS_SRC_NOT ? !p : p;
                }
                if (taken && !loops.empty()) {
                    // A copy, because pop_back destroys the frame while its fields are still
                    // needed. A break leaves the innermost loop only.
                    const Frame f = loops.back();
                    loops.pop_back();
                    if (p_.code[f.opener].opcode == D3DSIO_LOOP) aL_ = f.savedAL;
                    next = size_t(p_.code[f.opener].jump) + 1;
                }
                break;
            }
            case D3DSIO_CALL:
            case D3DSIO_CALLNZ: {
                bool taken = true;
                if (ins.opcode == D3DSIO_CALLNZ) {
                    taken = Condition(ins.source[1]);
                }
                const int target = LabelTarget(ins.source[0].index);
                // A call nested deeper than MAX_CALL_DEPTH, or to an unknown label, is passed over
                // and execution goes on after it. The target is one past the label, since
                // executing a label ends the program.
                if (taken && target >= 0 && int(calls.size()) < MAX_CALL_DEPTH) {
                    calls.push_back(uint32_t(pc + 1));
                    next = size_t(target) + 1;
                }
                break;
            }
            case D3DSIO_RET:
                if (calls.empty()) {
                    next = end;  // the main program's ret ends the shader
                } else {
                    next = calls.back();
                    calls.pop_back();
                }
                break;
            case D3DSIO_LABEL: next = end; break;  // running into a subroutine ends the main program
            default: break;
        }
        // Writing waits until the whole result is in r, so an instruction whose destination is
        // also a source, even a matrix row, works on the old values.
        if (write) Write(ins, r);
        pc = next;
    }
    if (p_.version >= D3DVS_VERSION(3, 0)) {
        // Outputs go to the slots of their usage.
        for (uint32_t i = 0; i < VS_3_0_OUTPUTS; ++i) {
            // Slots of undeclared outputs keep their defaults. A declared one is copied whole, so
            // components the shader left unwritten arrive as zero, not as the default.
            if (!(p_.outputMask & (1u << i))) continue;
            const VsSemantic s = p_.outputs[i];
            if (s.usage == D3DDECLUSAGE_POSITION && s.index == 0) std::memcpy(out_->position, o_[i], 16);
            else if (s.usage == D3DDECLUSAGE_COLOR && s.index < 2) std::memcpy(out_->colors[s.index], o_[i], 16);
            else if (s.usage == D3DDECLUSAGE_TEXCOORD && s.index < 8) std::memcpy(out_->texcoords[s.index], o_[i], 16);
            else if (s.usage == D3DDECLUSAGE_FOG) out_->fog = o_[i][0], out_->fogWritten = true;
            else if (s.usage == D3DDECLUSAGE_PSIZE) out_->pointSize = o_[i][0], out_->pointSizeWritten = true;
        }
    }
}

VertexShaderRunner::VertexShaderRunner(const VertexShaderProgram& program, const VsConstants& constants)
    : machine_(std::make_unique<Machine>(program, constants)) {}

// Defined here because unique_ptr needs the complete Machine to delete it, and the header only
// declares that class.
VertexShaderRunner::~VertexShaderRunner() = default;

void VertexShaderRunner::Run(const float (*inputs)[4], VsOutputs& outputs) { machine_->Run(inputs, outputs); }

// Copies the defs anew for this single vertex; for a run of vertices, one VertexShaderRunner does
// that once.
void RunVertexShader(const VertexShaderProgram& program, const float (*inputs)[4], const VsConstants& constants,
                     VsOutputs& outputs) {
    VertexShaderRunner(program, constants).Run(inputs, outputs);
}

}  // namespace d3d9
