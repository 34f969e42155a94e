// Native code for the wide shader form (x86-64, AVX2, through the Xbyak assembler): each
// arithmetic operation becomes straight-line vector code over the block's register rows, with
// the interpreter's exact operations and order (no fused multiply-add); texture loads, kill and
// the rarer instructions call back into the block machine.
#include "ShaderWide.h"

#if defined(FILTERDEMO_HAVE_XBYAK) && defined(__x86_64__)
#define FILTERDEMO_WIDE_JIT 1
#include <xbyak/xbyak.h>
#endif

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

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
    Emitter(const WideProgram& w, size_t size) : CodeGenerator(size, DontSetProtectRWE), w_(w) {}
    void Build();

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
    void Load(const Ymm& dst, const WideSource& s, uint32_t c, int half) {
        WideRow r = s.origin[c];
        if ((r >> 24) == WIDE_AREA_ZERO) {
            vxorps(dst, dst, dst);
        } else {
            vmovups(dst, At(r, half));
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
            use(At(r, half));
        } else {
            Load(scratch, s, c, half);
            use(scratch);
        }
    }
    // The running sum of products from 0.0f, in the interpreter's order.
    void Dot(const Ymm& sum, const WideSource& a, const WideSource& b, uint32_t n, int half) {
        vxorps(sum, sum, sum);
        for (uint32_t i = 0; i < n; ++i) {
            Load(ymm0, a, i, half);
            WithSource(ymm1, b, i, half, [&](const Operand& y) { vmulps(ymm0, ymm0, y); });
            vaddps(sum, sum, ymm0);
        }
    }
    bool Inline(const WideOp& op) const;
    void Arithmetic(const WideOp& op, int half);
    void Store(const WideOp& op, int half);
    void Callout(uint32_t pc);
    void Texture(const WideOp& op, uint32_t pc);
    void SnapClamped(const Ymm& index, const WideSource& coord, uint32_t component, int half, uint32_t sampler, bool small);
    void FetchClamped(const WideOp& op, bool small);
    void FetchTabled(const WideOp& op, int at);
    void TexelRows(const WideOp& op, int h);

    const WideProgram& w_;
    Label sign_, abs_, one_, end_, edge_, bias_;
};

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

// Results of one half (8 lanes) of every written component, in ymm8..ymm11.
void Emitter::Arithmetic(const WideOp& op, int h) {
    const WideSource* s = op.source;
    auto result = [](uint32_t c) { return Ymm(int(8 + c)); };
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
            Load(ymm0, s[0], c, h);
            vroundps(ymm1, ymm0, ROUND_FLOOR);
            vsubps(r, ymm0, ymm1);
        });
        break;
    case WIDE_ADD: case WIDE_SUB: case WIDE_MUL: case WIDE_MIN: case WIDE_MAX: case WIDE_SLT: case WIDE_SGE:
        eachComponent([&](uint32_t c, const Ymm& r) {
            Load(ymm0, s[0], c, h);
            switch (op.kind) {
            case WIDE_ADD: WithSource(ymm1, s[1], c, h, [&](const Operand& y) { vaddps(r, ymm0, y); }); return;
            case WIDE_SUB: WithSource(ymm1, s[1], c, h, [&](const Operand& y) { vsubps(r, ymm0, y); }); return;
            case WIDE_MUL: WithSource(ymm1, s[1], c, h, [&](const Operand& y) { vmulps(r, ymm0, y); }); return;
            case WIDE_MIN: WithSource(ymm1, s[1], c, h, [&](const Operand& y) { vminps(r, ymm0, y); }); return;  // x < y ? x : y
            default: break;
            }
            Load(ymm1, s[1], c, h);
            switch (op.kind) {
            case WIDE_MAX:                                 // x >= y ? x : y
                vcmpps(ymm2, ymm0, ymm1, CMP_GE_OQ);
                vblendvps(r, ymm1, ymm0, ymm2);
                break;
            case WIDE_SLT:
                vcmpps(ymm2, ymm0, ymm1, CMP_LT_OQ);
                vandps(r, ymm2, ptr[rip + one_]);
                break;
            default:
                vcmpps(ymm2, ymm0, ymm1, CMP_GE_OQ);
                vandps(r, ymm2, ptr[rip + one_]);
                break;
            }
        });
        break;
    case WIDE_MAD:
        eachComponent([&](uint32_t c, const Ymm& r) {
            Load(ymm0, s[0], c, h);
            WithSource(ymm1, s[1], c, h, [&](const Operand& y) { vmulps(ymm0, ymm0, y); });
            WithSource(ymm2, s[2], c, h, [&](const Operand& z) { vaddps(r, ymm0, z); });
        });
        break;
    case WIDE_LRP: case WIDE_CMP:
        eachComponent([&](uint32_t c, const Ymm& r) {
            Load(ymm0, s[0], c, h);
            Load(ymm1, s[1], c, h);
            Load(ymm2, s[2], c, h);
            if (op.kind == WIDE_LRP) {  // x * (y - z) + z
                vsubps(ymm1, ymm1, ymm2);
                vmulps(ymm0, ymm0, ymm1);
                vaddps(r, ymm0, ymm2);
            } else {  // x >= 0 ? y : z
                vcmpps(ymm3, ymm0, ymm7, CMP_GE_OQ);
                vblendvps(r, ymm2, ymm1, ymm3);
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
            Load(ymm0, s[0], A[c][0], h);
            Load(ymm1, s[1], A[c][1], h);
            vmulps(ymm4, ymm0, ymm1);
            Load(ymm0, s[0], A[c][2], h);
            Load(ymm1, s[1], A[c][3], h);
            vmulps(ymm0, ymm0, ymm1);
            vsubps(result(c), ymm4, ymm0);
        }
        vxorps(result(3), result(3), result(3));
        break;
    }
    case WIDE_NRM:
        Dot(ymm3, s[0], s[0], 3, h);
        vsqrtps(ymm3, ymm3);
        vmovups(ymm1, ptr[rip + one_]);
        vdivps(ymm3, ymm1, ymm3);
        eachComponent([&](uint32_t c, const Ymm& r) {
            Load(ymm4, s[0], c, h);
            vmulps(r, ymm4, ymm3);
        });
        break;
    case WIDE_MATRIX:
        for (uint32_t c = 0; c < 4; ++c) {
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
        if (!(op.mask & (1u << c))) continue;
        Ymm r(int(8 + c));
        if (op.saturate) {                  // x > 0 ? (x < 1 ? x : 1) : 0
            vmaxps(r, r, ymm7);             // x > 0 ? x : 0
            vminps(r, r, ptr[rip + one_]);  // x < 1 ? x : 1
        }
        vmovups(At(op.dest[c], h), r);
    }
}

void Emitter::Callout(uint32_t pc) {
    vzeroupper();
    mov(rdi, r15);
    mov(esi, pc);
    mov(rax, reinterpret_cast<size_t>(&WideJitCallout));
    call(rax);
    vxorps(ymm7, ymm7, ymm7);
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
    vmaxps(ymm0, ymm0, ymm7);  // NaN takes the second operand, 0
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

// Four rgba texels per 128-bit half of ymm0..ymm3 (lanes 0-3 low, 4-7 high) turned into the
// channel rows of one half, swizzled and written.
void Emitter::TexelRows(const WideOp& op, int h) {
    vunpcklps(ymm4, ymm0, ymm1);  // r0 r1 g0 g1 (each 128-bit half)
    vunpckhps(ymm5, ymm0, ymm1);  // b0 b1 a0 a1
    vunpcklps(ymm6, ymm2, ymm3);
    vunpckhps(ymm0, ymm2, ymm3);
    vunpcklpd(ymm12, ymm4, ymm6);  // r
    vunpckhpd(ymm13, ymm4, ymm6);  // g
    vunpcklpd(ymm14, ymm5, ymm0);  // b
    vunpckhpd(ymm15, ymm5, ymm0);  // a
    for (uint32_t c = 0; c < 4; ++c)
        if (op.mask & (1u << c)) vmovaps(Ymm(int(8 + c)), Ymm(int(12 + op.texSwizzle[c])));
    Store(op, h);
}

// A point sample of a decoded clamped texture of power-of-two size, 8 lanes at a time: texel
// offsets through the stack. (Gathers measured slower here: the cubic shader alone 1.7 to 2.8 ms.)
void Emitter::FetchClamped(const WideOp& op, bool small) {
    const size_t at = op.sampler * sizeof(WidePointTexture);
    mov(r10, qword[rbp + int(at + offsetof(WidePointTexture, texels))]);
    for (int h = 0; h < 2; ++h) {
        SnapClamped(ymm12, op.source[0], 0, h, op.sampler, small);
        SnapClamped(ymm13, op.source[0], 1, h, op.sampler, small);
        vpbroadcastd(ymm1, ptr[rbp + int(at + offsetof(WidePointTexture, rowShift))]);
        vpsllvd(ymm13, ymm13, ymm1);  // row bytes
        vpslld(ymm12, ymm12, 4);      // bytes: four floats per texel
        vpaddd(ymm13, ymm13, ymm12);
        vmovdqu(ptr[rsp], ymm13);
        for (int l = 0; l < 8; ++l) {
            mov(eax, dword[rsp + 4 * l]);
            if (l < 4) {
                vmovups(Xmm(l), ptr[r10 + rax]);
            } else {
                vinsertf128(Ymm(l - 4), Ymm(l - 4), ptr[r10 + rax], 1);
            }
        }
        TexelRows(op, h);
    }
}

// A tap from its block's tables (rax: the column offsets from the block's first column): lane
// 4q + corner reads column 2q + (corner & 1) of the block in texel row row0 or row1.
void Emitter::FetchTabled(const WideOp& op, int at) {
    mov(r10, qword[rbx + at + int(offsetof(WideTapBlock, row0))]);
    mov(r11, qword[rbx + at + int(offsetof(WideTapBlock, row1))]);
    for (int h = 0; h < 2; ++h) {
        mov(ecx, dword[rax + 16 * h]);
        mov(edx, dword[rax + 16 * h + 4]);
        mov(esi, dword[rax + 16 * h + 8]);
        mov(edi, dword[rax + 16 * h + 12]);
        vmovups(xmm0, ptr[r10 + rcx]);
        vmovups(xmm1, ptr[r10 + rdx]);
        vmovups(xmm2, ptr[r11 + rcx]);
        vmovups(xmm3, ptr[r11 + rdx]);
        vinsertf128(ymm0, ymm0, ptr[r10 + rsi], 1);
        vinsertf128(ymm1, ymm1, ptr[r10 + rdi], 1);
        vinsertf128(ymm2, ymm2, ptr[r11 + rsi], 1);
        vinsertf128(ymm3, ymm3, ptr[r11 + rdi], 1);
        TexelRows(op, h);
    }
}

// Clamped power-of-two textures sample inline (small ones with the shorter snap); others call back.
void Emitter::Texture(const WideOp& op, uint32_t pc) {
    const size_t at = op.sampler * sizeof(WidePointTexture);
    Label small, pow2, done;
    if (op.tap >= 0) {  // tables when the triangle has them for this tap
        const int tap = int(offsetof(WideFrame, taps) + size_t(op.tap) * sizeof(WideTapBlock));
        Label perLane;
        mov(rax, qword[rbx + tap + int(offsetof(WideTapBlock, col))]);
        test(rax, rax);
        jz(perLane, T_NEAR);
        FetchTabled(op, tap);
        jmp(done, T_NEAR);
        L(perLane);
    }
    cmp(dword[rbp + int(at + offsetof(WidePointTexture, clampPow2))], WIDE_CLAMP_SMALL);
    je(small, T_NEAR);
    cmp(dword[rbp + int(at + offsetof(WidePointTexture, clampPow2))], WIDE_CLAMP_POW2);
    je(pow2, T_NEAR);
    Callout(pc);
    jmp(done, T_NEAR);
    L(small);
    FetchClamped(op, true);
    jmp(done, T_NEAR);
    L(pow2);
    FetchClamped(op, false);
    L(done);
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
    vxorps(ymm7, ymm7, ymm7);
    for (uint32_t pc = 0; pc < w_.opCount; ++pc) {
        const WideOp& op = w_.ops[pc];
        if (op.kind == WIDE_NOP) continue;
        if (op.kind == WIDE_RET || op.kind == WIDE_LABEL) {  // the end of the main program
            jmp(end_, T_NEAR);
            continue;
        }
        if (op.kind == WIDE_TEXTURE && op.textureKind != 1 && !op.predicated && op.source[0].modifier != WIDE_MOD_NOT &&
            !op.source[0].relative) {
            Texture(op, pc);
            continue;
        }
        if (!Inline(op)) {
            Callout(pc);
            continue;
        }
        for (int h = 0; h < 2; ++h) {
            Arithmetic(op, h);
            Store(op, h);
        }
    }
    L(end_);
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
    auto splat = [this](Label& label, float value) {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        L(label);
        for (int i = 0; i < 8; ++i) dd(bits);
    };
    splat(edge_, 1.0f - 1.0f / 131072.0f);
    splat(bias_, 1.0f / 131072.0f);
}

}  // namespace

void CompileWideJit(WideProgram* wide, bool straightLine) {
    if (!straightLine || !__builtin_cpu_supports("avx2")) return;
    try {
        // An operation takes at most about a kilobyte (a texture load's two inline forms).
        auto emitter = std::make_unique<Emitter>(*wide, 4096 + size_t(wide->opCount) * 2048);
        emitter->Build();
        emitter->ready();
        if (!emitter->setProtectModeRE(false)) return;
        auto code = new (std::nothrow) WideJitCode;
        if (!code) return;
        wide->jit = emitter->getCode<WideJitEntry>();
        code->code = std::move(emitter);
        wide->jitCode = code;
    } catch (const std::exception&) {
        // No executable memory or an encoding limit: the kernels run the program instead.
        wide->jit = nullptr;
    }
}

#else

void CompileWideJit(WideProgram*, bool) {}

#endif

}  // namespace d3d9pipe
