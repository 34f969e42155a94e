// Native code for the wide shader form (x86-64, AVX2, through the Xbyak assembler): the program
// runs once per 8-lane half of the block, each arithmetic operation as straight-line vector code
// with the interpreter's exact operations and order (no fused multiply-add). Temporary rows live
// in eight ymm registers while they fit (the value read furthest ahead is spilled first; values
// never read again are never stored); texture loads sample inline where they can, and kill and
// the rarer instructions call back into the block machine for the half.
#include "ShaderWide.h"

#if defined(FILTERDEMO_HAVE_XBYAK) && defined(__x86_64__)
#define FILTERDEMO_WIDE_JIT 1
#include <xbyak/xbyak.h>
#endif

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

namespace d3d9pipe {

struct WideJitCode {
#if defined(FILTERDEMO_WIDE_JIT)
    std::unique_ptr<Xbyak::CodeGenerator> code;
#endif
};

void DestroyWideJit(WideJitCode* code) { delete code; }

#if defined(FILTERDEMO_WIDE_JIT)
namespace {

using namespace Xbyak;

constexpr int CMP_EQ_OQ = 0x00, CMP_LT_OQ = 0x11, CMP_GE_OQ = 0x1D;  // ordered, as C's ==, < and >=
constexpr int ROUND_FLOOR = 0x09;                   // toward -inf, no precision exception

class Emitter : public CodeGenerator {
public:
    // tabled: the body for blocks whose every tap has tables (ops deadWhenTabled left out,
    // tap coordinates not read).
    Emitter(const WideProgram& w, bool tabled, size_t size)
        : CodeGenerator(size, DontSetProtectRWE), w_(w), tabled_(tabled), ops_(w.ops, w.ops + w.opCount) {
        if (!tabled) return;
        for (WideOp& op : ops_) {
            if (op.deadWhenTabled) op.kind = WIDE_NOP;
            if (op.kind == WIDE_TEXTURE && op.tap >= 0)
                for (WideRow& r : op.source[0].origin) r = WideRowRef(WIDE_AREA_ZERO, 0);
        }
    }
    void Build();
    bool callsBack() const { return calls_; }

private:
    const Reg64& Base(uint32_t area) const {
        switch (area) {
        case WIDE_AREA_FRAME: return rbx;
        case WIDE_AREA_INPUT: return r12;
        case WIDE_AREA_CONST: return r13;
        default: return r14;
        }
    }
    Address At(WideRow r, int half) { return ptr[Base(r >> 24) + int((r & 0xFFFFFFu) + 32u * uint32_t(half))]; }

    // ---- Register cache: temporary rows of the current half in ymm4..ymm15 ----
    static constexpr int CACHE_FIRST = 4, CACHE_SLOTS = 12;
    static constexpr uint32_t NO_USE = ~0u;
    struct Slot {
        WideRow row = 0;
        bool used = false, dirty = false;
    };
    static bool Cacheable(WideRow r) {
        return (r >> 24) == WIDE_AREA_FRAME && (r & 0xFFFFFFu) < WIDE_FRAME_PREDICATE * WIDE_ROW_BYTES;
    }
    int Cached(WideRow r) const {
        for (int i = 0; i < CACHE_SLOTS; ++i)
            if (slots_[i].used && slots_[i].row == r) return CACHE_FIRST + i;
        return -1;
    }
    uint32_t NextUse(WideRow r, uint32_t after) const;
    void ListUses();
    int TakeRegister(const WideOp& op, const bool* picked, int half);
    void PickResults(const WideOp& op, int half);
    void PickTexelResults(const WideOp& op, int half);
    void CommitResults(const WideOp& op, int half);
    void SpillDirty(int half);
    void ReloadCached(int half);
    // A source component's row as an operand: its cache register or its memory.
    template <class Use>
    void RowOperand(WideRow r, int half, Use use) {
        int reg = Cached(r);
        if (reg >= 0) {
            use(Ymm(reg));
        } else {
            use(At(r, half));
        }
    }

    // A source component in a register: its cache register when it needs no modifier, else
    // loaded (and modified) into scratch.
    Ymm Reg(const WideSource& s, uint32_t c, int half, const Ymm& scratch) {
        int reg = (s.origin[c] >> 24) != WIDE_AREA_ZERO && s.modifier == WIDE_MOD_NONE ? Cached(s.origin[c]) : -1;
        if (reg >= 0) return Ymm(reg);
        Load(scratch, s, c, half);
        return scratch;
    }

    // Whether x + y or x * y is better taken as y + x: x in memory, y in a register (the sum
    // and the product are the same either way).
    bool Commutes(const WideSource& x, const WideSource& y, uint32_t c) const {
        auto plain = [](const WideSource& s, uint32_t c) {
            return s.modifier == WIDE_MOD_NONE && (s.origin[c] >> 24) != WIDE_AREA_ZERO;
        };
        return plain(x, c) && plain(y, c) && Cached(x.origin[c]) < 0 && Cached(y.origin[c]) >= 0;
    }

    void Load(const Ymm& dst, const WideSource& s, uint32_t c, int half) {
        WideRow r = s.origin[c];
        if ((r >> 24) == WIDE_AREA_ZERO) {
            vxorps(dst, dst, dst);
        } else {
            int reg = Cached(r);
            if (reg < 0) {
                vmovups(dst, At(r, half));
            } else if (reg != dst.getIdx()) {
                vmovaps(dst, Ymm(reg));
            }
        }
        switch (s.modifier) {
        case WIDE_MOD_NEG: vxorps(dst, dst, ptr[rip + sign_]); break;
        case WIDE_MOD_ABS: vandps(dst, dst, ptr[rip + abs_]); break;
        case WIDE_MOD_ABSNEG: vorps(dst, dst, ptr[rip + sign_]); break;
        default: break;
        }
    }
    // Passes a source component to an instruction as its row in memory when it is one without
    // a modifier, else loaded (and modified) into scratch.
    template <class Use>
    void WithSource(const Ymm& scratch, const WideSource& s, uint32_t c, int half, Use use) {
        WideRow r = s.origin[c];
        if ((r >> 24) != WIDE_AREA_ZERO && s.modifier == WIDE_MOD_NONE) {
            RowOperand(r, half, use);
        } else {
            Load(scratch, s, c, half);
            use(scratch);
        }
    }
    // The running sum of products from 0.0f, in the interpreter's order.
    void Dot(const Ymm& sum, const WideSource& a, const WideSource& b, uint32_t n, int half) {
        vxorps(sum, sum, sum);
        for (uint32_t i = 0; i < n; ++i) {
            Ymm x = Reg(a, i, half, ymm0);
            WithSource(ymm1, b, i, half, [&](const Operand& y) { vmulps(ymm0, x, y); });
            vaddps(sum, sum, ymm0);
        }
    }
    bool Inline(const WideOp& op) const;
    void Arithmetic(const WideOp& op, int half);
    void Store(const WideOp& op, int half);
    void Callout(uint32_t pc, int half);
    void Texture(const WideOp& op, uint32_t pc, int half);
    void SnapClamped(const Ymm& index, const WideSource& coord, uint32_t component, int half, uint32_t sampler, bool small);
    void FetchClamped(const WideOp& op, bool small, int half);
    void FetchTexels(int half);
    void FetchTexelRow(const WideOp& op, int half);
    void CopyRepeatedChannels(const WideOp& op);
    void TapPosition() {  // r8, r9 for the tabled body
        mov(r8, qword[rbx + int(offsetof(WideFrame, tapX))]);
        mov(r9, qword[rbx + int(offsetof(WideFrame, tapY))]);
    }
    void TexelRows(const WideOp& op);

    const WideProgram& w_;
    const bool tabled_;
    bool calls_ = false;
    std::vector<WideOp> ops_;
    uint32_t pc_ = 0;  // the operation being emitted
    uint32_t end_ = 0;  // operations of the main program
    struct Use {
        uint32_t pc;
        bool read;
    };
    std::unordered_map<WideRow, std::vector<Use>> uses_;
    Slot slots_[CACHE_SLOTS];
    Ymm dst_[4] = {ymm0, ymm0, ymm0, ymm0};   // the registers the operation's results go to
    Ymm chan_[4] = {ymm0, ymm0, ymm0, ymm0};  // texture loads: the channel registers (r, g, b, a)
    Ymm copy_[4] = {ymm0, ymm0, ymm0, ymm0};  // and a result's own register where it repeats a channel
    Label sign_, abs_, one_, zero_, edge_, bias_;
};

// Whether op reads row r (any component of any source, as the machine would for a call-back).
bool ReadsRow(const WideOp& op, WideRow r) {
    for (uint32_t i = 0; i < op.sourceCount; ++i)
        for (uint32_t c = 0; c < 4; ++c)
            if (op.source[i].origin[c] == r) return true;
    return false;
}

// The next operation after `after` that reads r before a write replaces it; NO_USE if none
// (temporaries are not read once the program ends).
uint32_t Emitter::NextUse(WideRow r, uint32_t after) const {
    auto it = uses_.find(r);
    if (it == uses_.end()) return NO_USE;
    for (const Use& u : it->second)  // in program order
        if (u.pc > after) return u.read ? u.pc : NO_USE;
    return NO_USE;
}

// Every read and write of every temporary row by the main program, in order (a read before
// the write of the same operation).
void Emitter::ListUses() {
    for (uint32_t pc = 0; pc < end_; ++pc) {
        const WideOp& op = ops_[pc];
        auto note = [&](WideRow r, bool read) {
            if (!Cacheable(r)) return;
            std::vector<Use>& list = uses_[r];
            if (list.empty() || list.back().pc != pc) list.push_back({pc, read});
        };
        for (uint32_t i = 0; i < op.sourceCount; ++i)
            for (uint32_t c = 0; c < 4; ++c) note(op.source[i].origin[c], true);
        for (uint32_t c = 0; c < 4; ++c)
            if (op.mask & (1u << c)) note(op.dest[c], false);
    }
}

// A register of the cache for a result of op: a free one, else the one whose row is read
// furthest ahead (a source of op last: its row is then read from memory, where it is stored).
int Emitter::TakeRegister(const WideOp& op, const bool* picked, int h) {
    int victim = -1;
    uint32_t furthest = 0;
    for (int i = 0; i < CACHE_SLOTS; ++i) {
        if (picked[i]) continue;
        if (!slots_[i].used) return CACHE_FIRST + i;
        uint32_t next = ReadsRow(op, slots_[i].row) ? pc_ : NextUse(slots_[i].row, pc_);
        if (victim < 0 || next > furthest) {
            victim = i;
            furthest = next;
        }
    }
    if (slots_[victim].dirty && furthest != NO_USE) vmovups(At(slots_[victim].row, h), Ymm(CACHE_FIRST + victim));
    slots_[victim] = Slot();
    return CACHE_FIRST + victim;
}

// Registers for op's results, none holding a source: a temporary's own register when op does
// not read it, others taken from the cache.
void Emitter::PickResults(const WideOp& op, int h) {
    bool picked[CACHE_SLOTS] = {};
    for (uint32_t c = 0; c < 4; ++c) {
        if (!(op.mask & (1u << c))) continue;
        int reg = Cacheable(op.dest[c]) && !ReadsRow(op, op.dest[c]) ? Cached(op.dest[c]) : -1;
        if (reg < 0) reg = TakeRegister(op, picked, h);
        picked[reg - CACHE_FIRST] = true;
        dst_[c] = Ymm(reg);
    }
}

// Registers for a texture load: one per channel (the first component taking a channel gets
// its register; components repeating one get their own), none holding a source.
void Emitter::PickTexelResults(const WideOp& op, int h) {
    bool picked[CACHE_SLOTS] = {};
    for (uint32_t ch = 0; ch < 4; ++ch) {
        int reg = TakeRegister(op, picked, h);
        picked[reg - CACHE_FIRST] = true;
        chan_[ch] = Ymm(reg);
    }
    bool claimed[4] = {};
    for (uint32_t c = 0; c < 4; ++c) {
        if (!(op.mask & (1u << c))) continue;
        const uint32_t ch = op.texSwizzle[c] & 3;
        if (!claimed[ch]) {
            claimed[ch] = true;
            dst_[c] = chan_[ch];
            copy_[c] = ymm0;  // none
            continue;
        }
        int reg = TakeRegister(op, picked, h);
        picked[reg - CACHE_FIRST] = true;
        dst_[c] = copy_[c] = Ymm(reg);
    }
}

// The results become their rows' values: temporaries in their registers (only there), other
// rows in memory.
void Emitter::CommitResults(const WideOp& op, int h) {
    for (uint32_t c = 0; c < 4; ++c) {
        if (!(op.mask & (1u << c))) continue;
        const int reg = dst_[c].getIdx();
        if (!Cacheable(op.dest[c])) {
            vmovups(At(op.dest[c], h), dst_[c]);
            continue;
        }
        int old = Cached(op.dest[c]);
        if (old >= 0 && old != reg) slots_[old - CACHE_FIRST] = Slot();
        slots_[reg - CACHE_FIRST] = {op.dest[c], true, true};
    }
}

// Before a call-back: memory gets every value only a register holds (the state is unchanged,
// so that code paths with and without the call meet in the same state).
void Emitter::SpillDirty(int h) {
    for (int i = 0; i < CACHE_SLOTS; ++i)
        if (slots_[i].used && slots_[i].dirty) vmovups(At(slots_[i].row, h), Ymm(CACHE_FIRST + i));
}

// After a call-back (which may have written rows, and keeps no ymm register): the registers again.
void Emitter::ReloadCached(int h) {
    for (int i = 0; i < CACHE_SLOTS; ++i)
        if (slots_[i].used) vmovups(Ymm(CACHE_FIRST + i), At(slots_[i].row, h));
}

bool Emitter::Inline(const WideOp& op) const {
    if (op.predicated || op.predicateDest) return false;
    for (uint32_t i = 0; i < op.sourceCount; ++i)
        if (op.source[i].relative || op.source[i].modifier == WIDE_MOD_NOT) return false;
    switch (op.kind) {
    case WIDE_MOV: case WIDE_ADD: case WIDE_SUB: case WIDE_MUL: case WIDE_MAD: case WIDE_MIN: case WIDE_MAX:
    case WIDE_SLT: case WIDE_SGE: case WIDE_RCP: case WIDE_RSQ: case WIDE_DP3: case WIDE_DP4: case WIDE_DP2ADD:
    case WIDE_LRP: case WIDE_FRC: case WIDE_ABS: case WIDE_CMP: case WIDE_CRS: case WIDE_NRM: case WIDE_MATRIX:
    case WIDE_DSX: case WIDE_DSY: return true;
    default: return false;
    }
}

// Results of one half (8 lanes) of every written component, in dst_ (ymm0..ymm3 scratch).
void Emitter::Arithmetic(const WideOp& op, int h) {
    const WideSource* s = op.source;
    auto result = [&](uint32_t c) { return dst_[c]; };
    auto eachComponent = [&](auto body) {
        for (uint32_t c = 0; c < 4; ++c)
            if (op.mask & (1u << c)) body(c, result(c));
    };
    auto replicate = [&](const Ymm& from) {
        eachComponent([&](uint32_t, const Ymm& r) {
            if (r.getIdx() != from.getIdx()) vmovaps(r, from);
        });
    };
    switch (op.kind) {
    case WIDE_MOV: eachComponent([&](uint32_t c, const Ymm& r) { Load(r, s[0], c, h); }); break;
    case WIDE_ABS:
        eachComponent([&](uint32_t c, const Ymm& r) {
            Load(r, s[0], c, h);
            vandps(r, r, ptr[rip + abs_]);
        });
        break;
    case WIDE_FRC:
        eachComponent([&](uint32_t c, const Ymm& r) {
            Ymm x = Reg(s[0], c, h, ymm0);
            vroundps(ymm1, x, ROUND_FLOOR);
            vsubps(r, x, ymm1);
        });
        break;
    case WIDE_ADD: case WIDE_SUB: case WIDE_MUL: case WIDE_MIN: case WIDE_MAX: case WIDE_SLT: case WIDE_SGE:
        eachComponent([&](uint32_t c, const Ymm& r) {
            if ((op.kind == WIDE_ADD || op.kind == WIDE_MUL) && Commutes(s[0], s[1], c)) {  // y op x, x from memory
                if (op.kind == WIDE_ADD) vaddps(r, Ymm(Cached(s[1].origin[c])), At(s[0].origin[c], h));
                if (op.kind == WIDE_MUL) vmulps(r, Ymm(Cached(s[1].origin[c])), At(s[0].origin[c], h));
                return;
            }
            Ymm x = Reg(s[0], c, h, ymm0);
            switch (op.kind) {
            case WIDE_ADD: WithSource(ymm1, s[1], c, h, [&](const Operand& y) { vaddps(r, x, y); }); return;
            case WIDE_SUB: WithSource(ymm1, s[1], c, h, [&](const Operand& y) { vsubps(r, x, y); }); return;
            case WIDE_MUL: WithSource(ymm1, s[1], c, h, [&](const Operand& y) { vmulps(r, x, y); }); return;
            case WIDE_MIN: WithSource(ymm1, s[1], c, h, [&](const Operand& y) { vminps(r, x, y); }); return;  // x < y ? x : y
            default: break;
            }
            Ymm y = Reg(s[1], c, h, ymm1);
            switch (op.kind) {
            case WIDE_MAX:                                 // x >= y ? x : y
                vcmpps(ymm2, x, y, CMP_GE_OQ);
                vblendvps(r, y, x, ymm2);
                break;
            case WIDE_SLT:
                vcmpps(ymm2, x, y, CMP_LT_OQ);
                vandps(r, ymm2, ptr[rip + one_]);
                break;
            default:
                vcmpps(ymm2, x, y, CMP_GE_OQ);
                vandps(r, ymm2, ptr[rip + one_]);
                break;
            }
        });
        break;
    case WIDE_MAD:
        eachComponent([&](uint32_t c, const Ymm& r) {
            if (Commutes(s[0], s[1], c)) {
                vmulps(ymm0, Ymm(Cached(s[1].origin[c])), At(s[0].origin[c], h));
            } else {
                Ymm x = Reg(s[0], c, h, ymm0);
                WithSource(ymm1, s[1], c, h, [&](const Operand& y) { vmulps(ymm0, x, y); });
            }
            WithSource(ymm2, s[2], c, h, [&](const Operand& z) { vaddps(r, ymm0, z); });
        });
        break;
    case WIDE_LRP: case WIDE_CMP:
        eachComponent([&](uint32_t c, const Ymm& r) {
            Ymm x = Reg(s[0], c, h, ymm0), y = Reg(s[1], c, h, ymm1), z = Reg(s[2], c, h, ymm2);
            if (op.kind == WIDE_LRP) {  // x * (y - z) + z
                vsubps(ymm1, y, z);
                vmulps(ymm0, x, ymm1);
                vaddps(r, ymm0, z);
            } else {  // x >= 0 ? y : z
                vcmpps(ymm3, x, ptr[rip + zero_], CMP_GE_OQ);
                vblendvps(r, z, y, ymm3);
            }
        });
        break;
    case WIDE_RCP:
    case WIDE_RSQ:
        Load(ymm0, s[0], 0, h);
        if (op.kind == WIDE_RSQ) {
            vandps(ymm0, ymm0, ptr[rip + abs_]);
            vsqrtps(ymm0, ymm0);
        }
        vmovups(ymm1, ptr[rip + one_]);
        vdivps(ymm3, ymm1, ymm0);
        replicate(ymm3);
        break;
    case WIDE_DP3:
    case WIDE_DP4:
        Dot(ymm3, s[0], s[1], op.kind == WIDE_DP3 ? 3 : 4, h);
        replicate(ymm3);
        break;
    case WIDE_DP2ADD:  // x0 * y0 + x1 * y1 + z0
        Load(ymm0, s[0], 0, h);
        Load(ymm1, s[1], 0, h);
        vmulps(ymm3, ymm0, ymm1);
        Load(ymm0, s[0], 1, h);
        Load(ymm1, s[1], 1, h);
        vmulps(ymm0, ymm0, ymm1);
        vaddps(ymm3, ymm3, ymm0);
        Load(ymm0, s[2], 0, h);
        vaddps(ymm3, ymm3, ymm0);
        replicate(ymm3);
        break;
    case WIDE_CRS: {
        static const uint32_t A[3][4] = {{1, 2, 2, 1}, {2, 0, 0, 2}, {0, 1, 1, 0}};  // x[a]*y[b] - x[c]*y[d]
        for (uint32_t c = 0; c < 3; ++c) {
            if (!(op.mask & (1u << c))) continue;
            Load(ymm0, s[0], A[c][0], h);
            Load(ymm1, s[1], A[c][1], h);
            vmulps(ymm3, ymm0, ymm1);
            Load(ymm0, s[0], A[c][2], h);
            Load(ymm1, s[1], A[c][3], h);
            vmulps(ymm0, ymm0, ymm1);
            vsubps(result(c), ymm3, ymm0);
        }
        if (op.mask & 8u) vxorps(result(3), result(3), result(3));
        break;
    }
    case WIDE_NRM:
        Dot(ymm3, s[0], s[0], 3, h);
        vsqrtps(ymm3, ymm3);
        vmovups(ymm1, ptr[rip + one_]);
        vdivps(ymm3, ymm1, ymm3);
        eachComponent([&](uint32_t c, const Ymm& r) {
            Load(ymm0, s[0], c, h);
            vmulps(r, ymm0, ymm3);
        });
        break;
    case WIDE_MATRIX:
        for (uint32_t c = 0; c < 4; ++c) {
            if (!(op.mask & (1u << c))) continue;
            if (c < op.matrixRows) {
                Dot(result(c), s[0], s[1 + c], op.matrixWidth, h);
            } else {
                vxorps(result(c), result(c), result(c));
            }
        }
        break;
    case WIDE_DSX:
    case WIDE_DSY:
        // Within each quad (four lanes, a 128-bit half of the register): to - from.
        eachComponent([&](uint32_t c, const Ymm& r) {
            Load(ymm0, s[0], c, h);
            vpermilps(ymm1, ymm0, op.kind == WIDE_DSX ? 0xF5 : 0xEE);  // lanes 1,1,3,3 / 2,3,2,3
            vpermilps(ymm2, ymm0, op.kind == WIDE_DSX ? 0xA0 : 0x44);  // lanes 0,0,2,2 / 0,1,0,1
            vsubps(r, ymm1, ymm2);
        });
        break;
    default: break;
    }
}

void Emitter::Store(const WideOp& op, int h) {
    for (uint32_t c = 0; c < 4; ++c) {
        if (!(op.mask & (1u << c)) || !op.saturate) continue;
        const Ymm& r = dst_[c];             // x > 0 ? (x < 1 ? x : 1) : 0
        vmaxps(r, r, ptr[rip + zero_]);  // x > 0 ? x : 0
        vminps(r, r, ptr[rip + one_]);   // x < 1 ? x : 1
    }
    CommitResults(op, h);
}

// Runs operation pc on the half's lanes in the block machine.
void Emitter::Callout(uint32_t pc, int h) {
    calls_ = true;
    SpillDirty(h);
    vzeroupper();
    mov(rdi, r15);
    mov(esi, pc);
    mov(edx, h);
    mov(rax, reinterpret_cast<size_t>(&WideJitCallout));
    call(rax);
    ReloadCached(h);
    if (tabled_) TapPosition();
}

// A point-sample texel index of 8 lanes with the sampler's snap and clamp addressing, for
// power-of-two sizes. The snap's two floors (of t * 65536 + 0.5, then of that over 65536) are
// one floor of t + 2^-17 (t = u * size, exact in float), and clamping that to 0..last equals
// the floor of t clamped to 0..last first (NaN reads as 0, as the limit of 2^24 texels does
// nothing more then). Below 128 the float sum t + 2^-17 is exact enough that truncating it is
// that floor; above, the floor of t gains one where its fraction (exact) reaches 1 - 2^-17.
void Emitter::SnapClamped(const Ymm& index, const WideSource& coord, uint32_t component, int h, uint32_t sampler,
                          bool small) {
    const size_t at = sampler * sizeof(WidePointTexture);
    Load(ymm0, coord, component, h);
    vbroadcastss(ymm1, ptr[rbp + int(at + offsetof(WidePointTexture, sizeFloat) + 4 * (component & 1))]);
    vmulps(ymm0, ymm0, ymm1);
    vmaxps(ymm0, ymm0, ptr[rip + zero_]);  // NaN takes the second operand, 0
    vbroadcastss(ymm1, ptr[rbp + int(at + offsetof(WidePointTexture, lastFloat) + 4 * (component & 1))]);
    vminps(ymm0, ymm0, ymm1);
    if (small) {
        vaddps(ymm0, ymm0, ptr[rip + bias_]);
        vcvttps2dq(index, ymm0);
        return;
    }
    vroundps(ymm1, ymm0, ROUND_FLOOR);
    vsubps(ymm2, ymm0, ymm1);
    vcmpps(ymm2, ymm2, ptr[rip + edge_], CMP_GE_OQ);
    vcvttps2dq(index, ymm1);
    vpsubd(index, index, ymm2);  // a true comparison is -1
}

// Four rgba texels per 128-bit half of ymm0..ymm3 (lanes 0-3 low, 4-7 high) turned into
// the channel registers, and repeated channels copied.
void Emitter::TexelRows(const WideOp& op) {
    const Ymm &r = chan_[0], &g = chan_[1], &b = chan_[2], &a = chan_[3];
    vunpcklps(g, ymm0, ymm1);  // r0 r1 g0 g1 (each 128-bit half)
    vunpckhps(a, ymm0, ymm1);  // b0 b1 a0 a1
    vunpcklps(ymm0, ymm2, ymm3);
    vunpckhps(ymm1, ymm2, ymm3);
    vunpcklpd(r, g, ymm0);
    vunpckhpd(g, g, ymm0);
    vunpcklpd(b, a, ymm1);
    vunpckhpd(a, a, ymm1);
    CopyRepeatedChannels(op);
}

void Emitter::CopyRepeatedChannels(const WideOp& op) {
    for (uint32_t c = 0; c < 4; ++c)
        if ((op.mask & (1u << c)) && copy_[c].getIdx() != 0) vmovaps(copy_[c], chan_[op.texSwizzle[c] & 3]);
}

// A point sample of a decoded clamped texture of power-of-two size, 8 lanes: texel offsets
// through the stack. (Gathers measured slower here: the cubic shader alone 1.7 to 2.8 ms.)
void Emitter::FetchClamped(const WideOp& op, bool small, int h) {
    const size_t at = op.sampler * sizeof(WidePointTexture);
    mov(r10, qword[rbp + int(at + offsetof(WidePointTexture, texels))]);
    const Ymm &x = chan_[0], &y = chan_[1];  // free until the texels arrive
    SnapClamped(x, op.source[0], 0, h, op.sampler, small);
    SnapClamped(y, op.source[0], 1, h, op.sampler, small);
    vpbroadcastd(ymm1, ptr[rbp + int(at + offsetof(WidePointTexture, rowShift))]);
    vpsllvd(y, y, ymm1);  // row bytes
    vpslld(x, x, 4);      // bytes: four floats per texel
    vpaddd(y, y, x);
    vmovdqu(ptr[rsp], y);
    for (int l = 0; l < 8; ++l) {
        mov(eax, dword[rsp + 4 * l]);
        if (l < 4) {
            vmovups(Xmm(l), ptr[r10 + rax]);
        } else {
            vinsertf128(Ymm(l - 4), Ymm(l - 4), ptr[r10 + rax], 1);
        }
    }
    TexelRows(op);
}

// A tap's texels for one half from the tables: r10 and r11 the texel rows of the block's two
// pixel rows, rax the texel column byte offsets (the block's first at r8): lane 4q + corner
// reads column 2q + (corner & 1) of the half in row r10 or r11.
void Emitter::FetchTexels(int h) {
    const RegExp col = rax + r8 * 4;
    mov(ecx, dword[col + 16 * h]);
    mov(edx, dword[col + 16 * h + 4]);
    mov(esi, dword[col + 16 * h + 8]);
    mov(edi, dword[col + 16 * h + 12]);
    vmovups(xmm0, ptr[r10 + rcx]);
    vmovups(xmm1, ptr[r10 + rdx]);
    vmovups(xmm2, ptr[r11 + rcx]);
    vmovups(xmm3, ptr[r11 + rdx]);
    vinsertf128(ymm0, ymm0, ptr[r10 + rsi], 1);
    vinsertf128(ymm1, ymm1, ptr[r10 + rdi], 1);
    vinsertf128(ymm2, ymm2, ptr[r11 + rsi], 1);
    vinsertf128(ymm3, ymm3, ptr[r11 + rdi], 1);
}

// FetchTexels and TexelRows where both pixel rows read texel row r10: lanes 4q + 2 and 4q + 3
// repeat lanes 4q and 4q + 1.
void Emitter::FetchTexelRow(const WideOp& op, int h) {
    const RegExp col = rax + r8 * 4;
    mov(ecx, dword[col + 16 * h]);
    mov(edx, dword[col + 16 * h + 4]);
    mov(esi, dword[col + 16 * h + 8]);
    mov(edi, dword[col + 16 * h + 12]);
    vmovups(xmm0, ptr[r10 + rcx]);
    vmovups(xmm1, ptr[r10 + rdx]);
    vinsertf128(ymm0, ymm0, ptr[r10 + rsi], 1);
    vinsertf128(ymm1, ymm1, ptr[r10 + rdi], 1);
    const Ymm &r = chan_[0], &g = chan_[1], &b = chan_[2], &a = chan_[3];
    vunpcklps(g, ymm0, ymm1);  // r0 r1 g0 g1 (each 128-bit half)
    vunpckhps(a, ymm0, ymm1);  // b0 b1 a0 a1
    vunpcklpd(r, g, g);
    vunpckhpd(g, g, g);
    vunpcklpd(b, a, a);
    vunpckhpd(a, a, a);
    CopyRepeatedChannels(op);
}

// One half of a texture load: from the tap tables when the triangle has them, inline for
// clamped power-of-two textures (small ones with the shorter snap), else through the block
// machine. Every way ends with the results in dst_ and one write, so that the register cache
// is the same whichever ran.
void Emitter::Texture(const WideOp& op, uint32_t pc, int h) {
    const size_t at = op.sampler * sizeof(WidePointTexture);
    Label small, pow2, write;
    PickTexelResults(op, h);
    if (tabled_ && op.tap >= 0) {
        // r8, r9: the block's column and row in the tables.
        mov(rax, qword[rbx + int(offsetof(WideFrame, tapColumns) + 8 * size_t(op.tap))]);
        mov(r10, qword[rbx + int(offsetof(WideFrame, tapRows) + 8 * size_t(op.tap))]);
        mov(r11, qword[r10 + r9 * 8 + 8]);
        mov(r10, qword[r10 + r9 * 8]);
        // Both pixel rows in one texel row (most blocks when magnifying): half the loads.
        Label twoRows, fetched;
        cmp(r10, r11);
        jne(twoRows, T_NEAR);
        FetchTexelRow(op, h);
        jmp(fetched, T_NEAR);
        L(twoRows);
        FetchTexels(h);
        TexelRows(op);
        L(fetched);
        Store(op, h);
        return;
    }
    cmp(dword[rbp + int(at + offsetof(WidePointTexture, clampPow2))], WIDE_CLAMP_SMALL);
    je(small, T_NEAR);
    cmp(dword[rbp + int(at + offsetof(WidePointTexture, clampPow2))], WIDE_CLAMP_POW2);
    je(pow2, T_NEAR);
    Callout(pc, h);  // its write, saturated, in memory: read back (saturating again changes nothing)
    for (uint32_t c = 0; c < 4; ++c)
        if (op.mask & (1u << c)) vmovups(dst_[c], At(op.dest[c], h));
    jmp(write, T_NEAR);
    L(small);
    FetchClamped(op, true, h);
    jmp(write, T_NEAR);
    L(pow2);
    FetchClamped(op, false, h);
    L(write);
    Store(op, h);
}

void Emitter::Build() {
    push(rbx);
    push(rbp);
    push(r12);
    push(r13);
    push(r14);
    push(r15);
    sub(rsp, 40);  // 32 bytes of scratch; with six pushes the stack stays 16-byte aligned for calls
    mov(rbx, rdi);
    mov(r12, rsi);
    mov(r13, rdx);
    mov(r14, rcx);
    mov(r15, r8);
    mov(rbp, r9);
    end_ = 0;
    while (end_ < ops_.size() && ops_[end_].kind != WIDE_RET && ops_[end_].kind != WIDE_LABEL) ++end_;
    ListUses();
    for (int h = 0; h < 2; ++h) {
        for (Slot& slot : slots_) slot = Slot();  // the other half's values are dead
        if (tabled_) TapPosition();
        for (uint32_t pc = 0; pc < end_; ++pc) {
            const WideOp& op = ops_[pc];
            pc_ = pc;
            if (op.kind == WIDE_NOP) continue;
            if (op.kind == WIDE_TEXTURE && op.textureKind != 1 && !op.predicated && op.source[0].modifier != WIDE_MOD_NOT &&
                !op.source[0].relative) {
                Texture(op, pc, h);
            } else if (!Inline(op)) {
                Callout(pc, h);
            } else {
                PickResults(op, h);
                Arithmetic(op, h);
                Store(op, h);
            }
        }
    }
    vzeroupper();
    add(rsp, 40);
    pop(r15);
    pop(r14);
    pop(r13);
    pop(r12);
    pop(rbp);
    pop(rbx);
    ret();
    align(32);
    L(sign_);
    for (int i = 0; i < 8; ++i) dd(0x80000000u);
    L(abs_);
    for (int i = 0; i < 8; ++i) dd(0x7FFFFFFFu);
    L(one_);
    for (int i = 0; i < 8; ++i) dd(0x3F800000u);
    L(zero_);
    for (int i = 0; i < 8; ++i) dd(0u);
    auto splat = [this](Label& label, float value) {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        L(label);
        for (int i = 0; i < 8; ++i) dd(bits);
    };
    splat(edge_, 1.0f - 1.0f / 131072.0f);
    splat(bias_, 1.0f / 131072.0f);
}

// One body's code, or null when it cannot be made (no executable memory, an encoding limit).
WideJitCode* Compile(const WideProgram& wide, bool tabled, WideJitEntry* entry, bool* callsBack) {
    try {
        // An operation takes at most about two kilobytes (a texture load per half: its four ways).
        auto emitter = std::make_unique<Emitter>(wide, tabled, 4096 + size_t(wide.opCount) * 4096);
        emitter->Build();
        emitter->ready();
        if (!emitter->setProtectModeRE(false)) return nullptr;
        auto code = new (std::nothrow) WideJitCode;
        if (!code) return nullptr;
        *entry = emitter->getCode<WideJitEntry>();
        *callsBack = emitter->callsBack();
        code->code = std::move(emitter);
        return code;
    } catch (const std::exception&) {
        return nullptr;
    }
}

}  // namespace

void AllowWideJit(WideProgram* wide, bool straightLine) {
    wide->nativeAllowed = straightLine && __builtin_cpu_supports("avx2");
}

const WideNativeBody* MakeNativeBody(const WideProgram& wide, bool tabled) {
    WideNativeBody& body = wide.native[tabled];
    {
        // Tiles on several workers may reach a body first at once: one compiles, the others wait.
        std::lock_guard<std::mutex> hold(body.making);
        if (!body.ready.load(std::memory_order_relaxed)) {
            if (wide.nativeAllowed && (!tabled || wide.tapCount))
                body.code = Compile(wide, tabled, &body.entry, &body.callsBack);
            if (!body.code) body.entry = nullptr;
            body.ready.store(true, std::memory_order_release);
        }
    }
    return body.entry ? &body : nullptr;
}

#else

void AllowWideJit(WideProgram*, bool) {}

const WideNativeBody* MakeNativeBody(const WideProgram& wide, bool tabled) {
    wide.native[tabled].ready.store(true, std::memory_order_release);  // never any: entry stays null
    return nullptr;
}

#endif

}  // namespace d3d9pipe
