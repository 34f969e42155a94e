// Register allocation and token emission for ps_2_0/ps_3_0 and the vertex targets, with
// slot, temporary, constant and dependent-read limits checked against the target.
#include "Emit.h"

#include "EmitVertex.h"
#include "ShaderTokens.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <set>

namespace hlslc {

namespace {


// The opcode field may also carry control bits from bit 16 up, as for the biased and projected
// texture reads, so it can be OR-ed into an instruction token as it is. The slot counts feed only
// the limit checks and the reported totals.
struct OpInfo {
    uint32_t opcode;
    int arithmeticSlots;
    int textureSlots;
};

OpInfo Info(IrOp op) {
    switch (op) {
    case OP_MOV: return {1, 1, 0};
    case OP_ADD: return {2, 1, 0};
    case OP_MUL: return {5, 1, 0};
    case OP_MAD: return {4, 1, 0};
    case OP_DP3: return {8, 1, 0};
    case OP_DP4: return {9, 1, 0};
    case OP_DP2ADD: return {90, 2, 0};
    case OP_RCP: return {6, 1, 0};
    case OP_RSQ: return {7, 1, 0};
    case OP_EXP: return {14, 1, 0};
    case OP_LOG: return {15, 1, 0};
    case OP_POW: return {32, 3, 0};
    case OP_MIN: return {10, 1, 0};
    case OP_MAX: return {11, 1, 0};
    case OP_CMP: return {88, 1, 0};
    case OP_LRP: return {18, 2, 0};
    case OP_FRC: return {19, 1, 0};
    case OP_ABS: return {35, 1, 0};
    case OP_NRM: return {36, 3, 0};
    case OP_SINCOS: return {37, 8, 0};
    case OP_TEX: return {66, 0, 1};
    case OP_TEXBIAS: return {66 | (2u << 16), 0, 1};
    case OP_TEXPROJ: return {66 | (1u << 16), 0, 1};
    case OP_TEXLOD: return {95, 0, 1};
    case OP_TEXGRAD: return {93, 0, 1};
    case OP_TEXKILL: return {65, 0, 1};
    case OP_DSX: return {91, 1, 0};
    case OP_DSY: return {92, 1, 0};
    case OP_SGE: return {13, 1, 0};
    case OP_SLT: return {12, 1, 0};
    // Counted as two slots because a relative load can need an address register write before the
    // move itself.
    case OP_LDREL: return {1, 2, 0};  // mova and mov
    case OP_REP: return {38, 3, 0};
    case OP_LOOP: return {27, 3, 0};
    case OP_ENDLOOP: return {29, 2, 0};
    case OP_LDLOOP: return {1, 1, 0};
    case OP_ENDREP: return {39, 2, 0};
    }
    return {0, 1, 0};
}

bool IsLoopBoundary(IrOp op) { return op == OP_REP || op == OP_ENDREP || op == OP_LOOP || op == OP_ENDLOOP; }

constexpr uint32_t ADDRESS_RELATIVE = 1u << 13;
// The identity swizzle 0xE4 is what makes the disassembler print plain aL rather than aL with a
// component.
const uint32_t LOOP_COUNTER = 0x80000000u | RegBits(REG_LOOP, 0) | 0x00E40000u;  // aL

bool IsTex(IrOp op) {
    return op == OP_TEX || op == OP_TEXBIAS || op == OP_TEXPROJ || op == OP_TEXLOD || op == OP_TEXGRAD;
}

uint32_t FloatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

}  // namespace

// Works in a fixed order: fuse, drop dead code, check limits, assign registers, then write tokens.
// Each stage indexes the instruction list left by the one before. Every check runs before the
// single failure return, so several limits can be reported at once. On failure out is untouched,
// but ir.insts has already been rewritten.
bool EmitShader(ShaderIR& ir, const Location& where, const std::string& entryName, Diagnostics& diag, Shader& out) {
    const bool ps3 = ir.version >= 0xFFFF0300;
    const bool vertex = IsVertexVersion(ir.version);
    const VertexTarget vs = VertexTargetOf(ir.version);
    const std::string target = vertex ? vs.name : ps3 ? "ps_3_0" : "ps_2_0";
    std::vector<Inst>& insts = ir.insts;

    // ---- a*b + c becomes one mad when the product has no other use ----
    {
        // Indexed by virtual temporary: how often it is written, how often it is read, and where
        // it was last written. A texkill is left out of the writes because its dst is not a
        // result.
        std::vector<int> defs(ir.vregCount, 0), uses(ir.vregCount, 0), defAt(ir.vregCount, -1);
        for (size_t k = 0; k < insts.size(); ++k) {
            const Inst& in = insts[k];
            for (int s = 0; s < in.srcCount; ++s)
                if (in.src[s].reg.file == RF_TEMP) ++uses[in.src[s].reg.index];
            if (in.dst.file == RF_TEMP && in.op != OP_TEXKILL) ++defs[in.dst.index], defAt[in.dst.index] = static_cast<int>(k);
        }
        // Counting an output as two uses rules out the test for exactly one use below, so a
        // product that is also an output is never folded away. Output values must be temporaries,
        // since their index goes straight into these tables.
        for (const OutputWrite& o : ir.outputs) uses[o.value.index] += 2;
        // A product moves to its sum only within one stretch between loop boundaries, and only
        // when its operands are not written again (loop registers are).
        std::vector<int> region(insts.size(), 0);
        for (size_t k = 0, r = 0; k < insts.size(); ++k) {
            if (IsLoopBoundary(insts[k].op)) ++r;
            region[k] = static_cast<int>(r);
        }
        auto movable = [&](const Inst& mul, size_t m, size_t k) {
            if (region[m] != region[k]) return false;
            for (int s = 0; s < mul.srcCount; ++s)
                if (mul.src[s].reg.file == RF_TEMP && defs[mul.src[s].reg.index] > 1) return false;
            return true;
        };
        // Products are only marked here and dropped after the loop, because defAt holds positions
        // in the unshortened list.
        std::vector<bool> removed(insts.size(), false);
        for (size_t k = 0; k < insts.size(); ++k) {
            Inst& add = insts[k];
            // A saturated add is left alone, as is a saturated product further down: the clamp on
            // the product would be lost inside a mad.
            if (add.op != OP_ADD || add.saturate) continue;
            for (int s = 0; s < 2; ++s) {
                const Src& p = add.src[s];
                if (p.reg.file != RF_TEMP || defs[p.reg.index] != 1 || uses[p.reg.index] != 1) continue;
                int m = defAt[p.reg.index];
                if (m < 0 || removed[m]) continue;
                const Inst& mul = insts[m];
                if (mul.op != OP_MUL || mul.saturate || !movable(mul, size_t(m), k)) continue;
                bool lanes = true;
                // The mad takes the product's operands with their own swizzles, so every lane the
                // add writes must read the same lane of the product, and the product must have
                // written it. An add to .xy that reads the product as .xy qualifies; one that
                // reads it as .yx does not.
                for (int i = 0; i < 4; ++i)
                    if ((add.mask & (1 << i)) && (p.swizzle[i] != i || !(mul.mask & (1 << i)))) lanes = false;
                if (!lanes) continue;
                Src other = add.src[1 - s];
                Inst mad = add;
                mad.op = OP_MAD;
                mad.srcCount = 3;
                mad.src[0] = mul.src[0];
                mad.src[1] = mul.src[1];
                mad.src[2] = other;
                // A negated product moves its sign to one factor: c - a*b becomes (-a)*b + c.
                // Flipping the flag also handles a factor that was already negative. Note that p
                // refers into add, so it must be read before add is overwritten on the next line.
                if (p.neg) mad.src[0].neg = !mad.src[0].neg;
                add = mad;
                removed[m] = true;
                break;
            }
        }
        std::vector<Inst> fused;
        for (size_t k = 0; k < insts.size(); ++k)
            if (!removed[k]) fused.push_back(insts[k]);
        insts.swap(fused);
    }

    // ---- dead code: keep what reaches an output or a texkill ----
    std::vector<bool> liveVreg(ir.vregCount, false);
    for (const OutputWrite& o : ir.outputs) liveVreg[o.value.index] = true;
    std::vector<bool> keep(insts.size(), false);
    // Repeated until nothing changes: in a loop, a value read early in the body may be
    // written late in it, for the next pass.
    for (bool changed = true; changed;) {
        changed = false;
        // Walking backwards marks a reader before its writers, so straight code settles in one
        // pass. Every writer of a live temporary is kept, including partial writes. Loop
        // boundaries always stay, even around a body that becomes empty.
        for (size_t k = insts.size(); k-- > 0;) {
            const Inst& in = insts[k];
            bool live = in.op == OP_TEXKILL || IsLoopBoundary(in.op) ||
                        (in.dst.file == RF_TEMP && liveVreg[in.dst.index]);
            if (!live || keep[k]) continue;
            keep[k] = changed = true;
            for (int s = 0; s < in.srcCount; ++s)
                if (in.src[s].reg.file == RF_TEMP) liveVreg[in.src[s].reg.index] = true;
        }
    }
    std::vector<Inst> kept;
    for (size_t k = 0; k < insts.size(); ++k)
        if (keep[k]) kept.push_back(insts[k]);
    insts.swap(kept);

    // ---- limits: slots and dependent reads ----
    int arith = 0, tex = 0;
    for (const Inst& in : insts) {
        OpInfo info = Info(in.op);
        arith += info.arithmeticSlots;
        tex += info.textureSlots;
    }
    // Each output is written by one mov at the end of the shader; those moves are not in insts, so
    // they are added to the count here.
    arith += static_cast<int>(ir.outputs.size());  // the output moves
    bool ok = true;
    Location at = where;
    if (vertex) {
        if (arith + tex > vs.slots) {
            diag.Error(at, DIAG_ARITH_SLOTS, "Compiled shader code uses too many instruction slots (" + std::to_string(arith + tex) +
                                                 "). Max. allowed by the target (" + target + ") is " + std::to_string(vs.slots) + ".");
            ok = false;
        }
    } else if (!ps3) {
        if (arith > 64) {
            diag.Error(at, DIAG_ARITH_SLOTS, "Compiled shader code uses too many arithmetic instruction slots (" + std::to_string(arith) +
                                                 "). Max. allowed by the target (" + target + ") is 64.");
            ok = false;
        }
        if (tex > 32) {
            diag.Error(at, DIAG_TEXTURE_SLOTS, "Compiled shader code uses too many texture instruction slots (" + std::to_string(tex) +
                                                   "). Max. allowed by the target (" + target + ") is 32.");
            ok = false;
        }
        std::vector<int> level(ir.vregCount, 0);  // texture-read chain length reaching each temp
        int worst = 0;
        for (const Inst& in : insts) {
            int srcLevel = 0;
            for (int s = 0; s < in.srcCount; ++s)
                if (in.src[s].reg.file == RF_TEMP) srcLevel = std::max(srcLevel, level[in.src[s].reg.index]);
            if (in.dst.file != RF_TEMP || in.op == OP_TEXKILL) continue;
            // A texture read is one level deeper than its deepest source, and arithmetic passes
            // the level on. Sampling at a coordinate taken from another sample gives level 2. A
            // temporary written in parts keeps the highest level of its writers.
            int l = IsTex(in.op) ? srcLevel + 1 : srcLevel;
            level[in.dst.index] = std::max(level[in.dst.index], l);
            worst = std::max(worst, l);
        }
        if (worst > 4) {
            diag.Error(at, DIAG_DEPENDENT_READS, "too many dependent texture reads (" + std::to_string(worst) +
                                                     " levels). Max. allowed by the target (" + target + ") is 4.");
            ok = false;
        }
    } else if (arith + tex > 512) {
        diag.Error(at, DIAG_ARITH_SLOTS, "Compiled shader code uses too many instruction slots (" + std::to_string(arith + tex) +
                                             "). Max. allowed by the target (" + target + ") is 512.");
        ok = false;
    }

    // ---- temporaries: linear scan over first definition .. last use ----
    std::vector<int> firstDef(ir.vregCount, -1), lastUse(ir.vregCount, -1);
    for (size_t k = 0; k < insts.size(); ++k) {
        const Inst& in = insts[k];
        for (int s = 0; s < in.srcCount; ++s)
            if (in.src[s].reg.file == RF_TEMP) lastUse[in.src[s].reg.index] = static_cast<int>(k);
        // A write also counts as a use, so a temporary whose final write is never read still holds
        // its register at that point and cannot overwrite a neighbour.
        if (in.dst.file == RF_TEMP && in.op != OP_TEXKILL) {
            if (firstDef[in.dst.index] < 0) firstDef[in.dst.index] = static_cast<int>(k);
            lastUse[in.dst.index] = std::max(lastUse[in.dst.index], static_cast<int>(k));
        }
    }
    // One past the last instruction, so that no register holding an output is reused before the
    // closing moves.
    for (const OutputWrite& o : ir.outputs) lastUse[o.value.index] = static_cast<int>(insts.size());
    // A temporary that enters a loop lives to its end: later passes read it again.
    {
        std::vector<int> open;
        for (size_t k = 0; k < insts.size(); ++k) {
            if (insts[k].op == OP_REP || insts[k].op == OP_LOOP) open.push_back(static_cast<int>(k));
            if ((insts[k].op != OP_ENDREP && insts[k].op != OP_ENDLOOP) || open.empty()) continue;
            const int start = open.back(), end = static_cast<int>(k);
            open.pop_back();
            // Inner loops close first, so an extension carries outwards. With loops at 3 to 12 and
            // 5 to 8, a temporary defined at 1 and last read at 6 is extended to 8 and then to 12.
            // One defined at 4 stops at 8, as it does not enter the outer loop.
            for (int v = 0; v < ir.vregCount; ++v)
                if (firstDef[v] >= 0 && firstDef[v] < start && lastUse[v] >= start && lastUse[v] < end) lastUse[v] = end;
        }
    }
    // Scalars share registers lane by lane: a one-lane temporary written by a
    // component-wise or dot instruction and read only by arithmetic can live in any lane.
    std::vector<int> width(ir.vregCount, 0);
    std::vector<bool> packable(ir.vregCount, true);
    for (const Inst& in : insts) {
        if (in.dst.file == RF_TEMP && in.op != OP_TEXKILL) {
            // The width is the highest written lane plus one, so only a temporary written solely
            // in x has width 1. A lone write to y gives 2 and is not packed. Texture reads count
            // as 4 because their destination is emitted with a full mask.
            int w = 0;
            for (int i = 0; i < 4; ++i)
                if (in.mask & (1 << i)) w = i + 1;
            if (IsTex(in.op)) w = 4;
            width[in.dst.index] = std::max(width[in.dst.index], w);
            if (IsTex(in.op) || in.op == OP_SINCOS || in.op == OP_NRM) packable[in.dst.index] = false;
        }
        // The operand of a texkill is emitted in destination form, without a swizzle, so a lane
        // choice could not be expressed there. Texture coordinates are likewise kept in their
        // original lanes.
        if (IsTex(in.op) || in.op == OP_TEXKILL)
            if (in.src[0].reg.file == RF_TEMP) packable[in.src[0].reg.index] = false;
    }
    // The closing output moves do not pass through the lane rewrite below, so their values have to
    // stay in the lanes where they were computed.
    for (const OutputWrite& o : ir.outputs) packable[o.value.index] = false;
    for (int v = 0; v < ir.vregCount; ++v)
        if (width[v] != 1) packable[v] = false;
    std::vector<int> phys(ir.vregCount, -1), lane(ir.vregCount, 0);
    std::vector<std::array<int, 4>> owner;  // physical register -> vreg per lane
    // The comparison is strict: a lane last read by instruction k is free only from k + 1, so an
    // instruction never receives a register that one of its own sources still occupies.
    auto freeLane = [&](int p, int l, int k) { return owner[p][l] < 0 || lastUse[owner[p][l]] < k; };
    for (size_t k = 0; k < insts.size(); ++k) {
        const Inst& in = insts[k];
        // A register is assigned once, at the first write; later writes to the same temporary
        // reuse it.
        if (in.dst.file != RF_TEMP || in.op == OP_TEXKILL || firstDef[in.dst.index] != static_cast<int>(k)) continue;
        int v = in.dst.index;
        int kk = static_cast<int>(k);
        int reg = -1, ln = 0;
        // First fit, lowest register and then lowest lane. Three scalars alive together get r0.x,
        // r0.y and r0.z, and a vector that follows needs four free lanes and so opens r1. Wide
        // temporaries claim all four lanes even if they write fewer.
        for (size_t p = 0; p < owner.size() && reg < 0; ++p) {
            int pi = static_cast<int>(p);
            if (packable[v]) {
                for (int l = 0; l < 4 && reg < 0; ++l)
                    if (freeLane(pi, l, kk)) reg = pi, ln = l;
            } else if (freeLane(pi, 0, kk) && freeLane(pi, 1, kk) && freeLane(pi, 2, kk) && freeLane(pi, 3, kk)) {
                reg = pi;
            }
        }
        if (reg < 0) {
            owner.push_back({-1, -1, -1, -1});
            reg = static_cast<int>(owner.size() - 1);
        }
        if (packable[v]) {
            owner[reg][ln] = v;
        } else {
            for (int l = 0; l < 4; ++l) owner[reg][l] = v;
        }
        phys[v] = reg;
        lane[v] = ln;
    }
    // Move packed scalars to their lanes: writers get the lane's mask (component-wise
    // writers read their operands replicated), readers a replicate swizzle of the lane.
    for (Inst& in : insts) {
        for (int s = 0; s < in.srcCount; ++s) {
            Src& src = in.src[s];
            // A packed scalar has a single meaningful lane, so every swizzle position can point to
            // it, whatever the reader selected before.
            if (src.reg.file == RF_TEMP && packable[src.reg.index])
                for (int i = 0; i < 4; ++i) src.swizzle[i] = static_cast<uint8_t>(lane[src.reg.index]);
        }
        if (in.dst.file == RF_TEMP && in.op != OP_TEXKILL && packable[in.dst.index] && lane[in.dst.index] != 0) {
            // Dot products combine several source lanes and give the same result in any
            // destination lane, so only their mask changes; replicating their operands would
            // change the sum.
            bool dot = in.op == OP_DP3 || in.op == OP_DP4 || in.op == OP_DP2ADD;
            if (!dot)
                for (int s = 0; s < in.srcCount; ++s) {
                    Src& src = in.src[s];
                    if (src.reg.file == RF_TEMP && packable[src.reg.index]) continue;  // already a replicate
                    // The result used to be computed in x, so the operand's first selector is the
                    // one that counts. If t.x = a.z * b.x moves to lane 2, it becomes t.z = a.zzzz
                    // * b.xxxx. Lane 0 needs none of this.
                    uint8_t c = src.swizzle[0];
                    for (int i = 0; i < 4; ++i) src.swizzle[i] = c;
                }
            in.mask = static_cast<uint8_t>(1 << lane[in.dst.index]);
        }
    }
    int maxTemps = vertex ? vs.temps : ps3 ? 32 : 12;
    int temps = static_cast<int>(owner.size());
    if (temps > maxTemps) {
        diag.Error(at, DIAG_TOO_MANY_TEMPS, "maximum temp register index exceeded: the shader needs " + std::to_string(temps) +
                                                " temporaries. Max. allowed by the target (" + target + ") is " + std::to_string(maxTemps) + ".");
        ok = false;
    }

    // ---- constants: uniforms keep their registers, literals take the free ones ----
    int maxConst = vertex ? 256 : ps3 ? 224 : 32;
    std::vector<bool> taken(256, false);
    // Clipped to 256 entries to stay inside the table. A uniform that reaches further is still
    // caught, because highest is computed from its full range.
    for (const UniformBinding& u : ir.uniforms)
        for (int k = 0; k < u.count && u.base + k < 256; ++k) taken[u.base + k] = true;
    // Collected after dead code removal, so a literal that only deleted instructions read takes no
    // register. The set keeps the numbering in index order, the same for each run.
    std::set<int> usedLiterals;
    for (const Inst& in : insts)
        for (int s = 0; s < in.srcCount; ++s)
            if (in.src[s].reg.file == RF_LITERAL) usedLiterals.insert(in.src[s].reg.index);
    std::map<int, int> literalReg;
    int next = 0;
    int highest = -1;
    for (const UniformBinding& u : ir.uniforms) highest = std::max(highest, u.base + u.count - 1);
    // With uniforms in c0 to c3 and c5, the literals get c4, c6, c7 and so on. If the table is
    // full, next reaches 256 or beyond, which exceeds every target's limit and is reported below.
    for (int lit : usedLiterals) {
        while (next < 256 && taken[next]) ++next;
        literalReg[lit] = next;
        highest = std::max(highest, next);
        ++next;
    }
    if (highest >= maxConst) {
        diag.Error(at, DIAG_TOO_MANY_CONSTANTS, "maximum constant register index exceeded: the shader needs c" + std::to_string(highest) +
                                                    ". Max. allowed by the target (" + target + ") is c" + std::to_string(maxConst - 1) + ".");
        ok = false;
    }
    if (!ok) return false;

    // ---- tokens ----
    std::vector<uint32_t>& t = out.tokens;
    t.clear();
    t.push_back(ir.version);
    // ps_3_0 input registers are numbered in order of first use, leaving out vPos and vFace.
    std::vector<uint32_t> inputNumber(ir.inputs.size(), 0);
    for (size_t k = 0, next = 0; k < ir.inputs.size(); ++k)
        if (ir.inputs[k].misc < 0) inputNumber[k] = static_cast<uint32_t>(next++);
    // Both the declarations and the instructions get their input registers here, so the two cannot
    // disagree. In ps_2_0 colors and texture coordinates live in separate register files, numbered
    // by semantic index.
    auto inputReg = [&](int slot) -> uint32_t {
        const InputDecl& d = ir.inputs[slot];
        if (vertex) return VertexInputBits(slot);
        if (d.misc >= 0) return RegBits(REG_MISCTYPE, static_cast<uint32_t>(d.misc));
        if (ps3) return RegBits(REG_INPUT, inputNumber[slot]);
        return d.color ? RegBits(REG_INPUT, d.index) : RegBits(REG_TEXTURE, d.index);
    };
    auto regOf = [&](const RegRef& r) -> uint32_t {
        switch (r.file) {
        // A temporary that no remaining instruction writes has no assigned register and is encoded
        // as r0.
        case RF_TEMP: return RegBits(REG_TEMP, phys[r.index] < 0 ? 0 : phys[r.index]);
        case RF_INPUT: return inputReg(r.index);
        case RF_CONST: return RegBits(REG_CONST, r.index);
        case RF_LITERAL: return RegBits(REG_CONST, literalReg[r.index]);
        case RF_SAMPLER: return RegBits(REG_SAMPLER, r.index);
        case RF_COLOROUT: return RegBits(REG_COLOROUT, r.index);
        case RF_DEPTHOUT: return RegBits(REG_DEPTHOUT, 0);
        case RF_VSOUT: return VertexOutputBits(ir, r.index);
        case RF_INTCONST: return RegBits(REG_CONSTINT, r.index);
        }
        return 0;
    };
    auto srcToken = [&](const Src& s) {
        // Two bits per lane, lowest lane first, so the identity packs to 0xE4. The sign goes in
        // the modifier field at bit 24, and bit 31 marks a parameter token.
        uint32_t sw = s.swizzle[0] | (s.swizzle[1] << 2) | (s.swizzle[2] << 4) | (s.swizzle[3] << 6);
        return 0x80000000u | regOf(s.reg) | (sw << 16) | (s.neg ? (1u << 24) : 0u);
    };
    auto dstToken = [&](const RegRef& r, uint8_t mask, bool sat) {
        return 0x80000000u | regOf(r) | (static_cast<uint32_t>(mask & 0xF) << 16) | (sat ? (1u << 20) : 0u);
    };
    for (auto& [lit, reg] : literalReg) {
        // The length field counts the parameters, here the register and four floats, so each
        // literal must hold exactly four values. These definitions come ahead of the instructions
        // that read them.
        t.push_back(81u | (5u << 24));
        t.push_back(0x80000000u | RegBits(REG_CONST, reg) | 0x000F0000u);
        for (float f : ir.literals[lit]) t.push_back(FloatBits(f));
    }
    if (vertex) EmitVertexDeclarations(ir, t);
    for (size_t k = 0; k < ir.inputs.size() && !vertex; ++k) {
        const InputDecl& d = ir.inputs[k];
        t.push_back(31u | (2u << 24));
        // Only ps_3_0 inputs name a usage, since their v registers say nothing about the semantic.
        // In ps_2_0 the register file and number already tell, and vPos and vFace are told apart
        // by the register itself.
        if (ps3 && d.misc < 0) t.push_back(0x80000000u | (d.color ? 10u : 5u) | (static_cast<uint32_t>(d.index) << 16));
        else t.push_back(0x80000000u);
        uint32_t mask = d.misc == 0 ? 0x00030000u : d.misc == 1 ? 0x00010000u : 0x000F0000u;  // vPos.xy, vFace.x
        t.push_back(0x80000000u | inputReg(static_cast<int>(k)) | mask);
    }
    // Sorted in a copy, so declarations and bindings come out by register number while the order
    // in ir stays as it was.
    std::vector<std::pair<int, int>> samplers = ir.samplers;
    std::sort(samplers.begin(), samplers.end(), [](auto& a, auto& b) { return a.second < b.second; });
    for (auto& [key, reg] : samplers) {
        t.push_back(31u | (2u << 24));
        // D3DSTT_2D, D3DSTT_CUBE or D3DSTT_VOLUME by what the sampler is sampled as.
        auto dim = ir.samplerDim.find(key);
        uint32_t type = dim == ir.samplerDim.end() ? 2u : dim->second == 6 ? 3u : dim->second == 3 ? 4u : 2u;
        t.push_back(0x80000000u | (type << 27));
        t.push_back(0x80000000u | RegBits(REG_SAMPLER, reg) | 0x000F0000u);
        out.samplers.push_back({SamplerParam(key), static_cast<uint32_t>(reg)});
    }
    // Follows the emitted instructions in order. It is told of each destination through Written,
    // straight after the push because it takes t.back(), and it is reset at every loop boundary,
    // where control can arrive from another place. A new branch that writes a register has to do
    // the same.
    RelativeLoads relative;
    for (const Inst& in : insts) {
        OpInfo info = Info(in.op);
        if (in.op == OP_TEXKILL) {
            t.push_back(info.opcode | (1u << 24));
            // The only operand is written in destination form with a full mask, so its swizzle and
            // sign are not encoded.
            t.push_back(dstToken(in.src[0].reg, 0xF, false));
            continue;
        }
        if (in.op == OP_REP) {
            relative.Forget();
            t.push_back(info.opcode | (1u << 24));
            t.push_back(srcToken(in.src[0]));
            continue;
        }
        if (in.op == OP_LOOP) {
            relative.Forget();
            t.push_back(info.opcode | (2u << 24));
            t.push_back(LOOP_COUNTER);
            t.push_back(srcToken(in.src[0]));
            continue;
        }
        if (in.op == OP_ENDREP || in.op == OP_ENDLOOP) {
            relative.Forget();
            t.push_back(info.opcode);
            continue;
        }
        if (in.op == OP_LDLOOP) {  // mov dst, c#[aL]
            // Three parameters although there is one source: the relative bit in the source token
            // announces the extra token for aL that follows it.
            t.push_back(info.opcode | (3u << 24));
            t.push_back(dstToken(in.dst, in.mask, in.saturate));
            relative.Written(t.back());
            t.push_back(srcToken(in.src[0]) | ADDRESS_RELATIVE);
            t.push_back(LOOP_COUNTER);
            continue;
        }
        if (in.op == OP_LDREL) {
            relative.Load(dstToken(in.dst, in.mask, in.saturate), srcToken(in.src[0]), srcToken(in.src[1]), t);
            continue;
        }
        // The length is the destination plus the sources. It would be wrong for a source that
        // carries an address token, which is why relative loads leave the loop body earlier.
        t.push_back(info.opcode | (static_cast<uint32_t>(1 + in.srcCount) << 24));
        t.push_back(dstToken(in.dst, IsTex(in.op) ? 0xF : in.mask, in.saturate));
        relative.Written(t.back());
        for (int s = 0; s < in.srcCount; ++s) t.push_back(srcToken(in.src[s]));
    }
    for (const OutputWrite& o : ir.outputs) {
        t.push_back(1u | (2u << 24));
        RegRef dst{o.file, o.index};
        t.push_back(dstToken(dst, o.mask, false));
        Src s;
        s.reg = o.value;
        // Depth is a scalar, so all four selectors are set to x, where the value was computed.
        if (o.file == RF_DEPTHOUT) std::memset(s.swizzle, 0, 4);
        t.push_back(srcToken(s));
    }
    t.push_back(0x0000FFFFu);

    out.version = ir.version;
    // These totals include the closing output moves, in line with the limit checks above.
    out.arithmeticSlots = static_cast<uint32_t>(arith);
    out.textureSlots = static_cast<uint32_t>(tex);
    out.temps = static_cast<uint32_t>(temps);
    for (const UniformBinding& u : ir.uniforms)
        out.constants.push_back({u.param, static_cast<uint32_t>(u.base), static_cast<uint32_t>(u.count), u.rowMajor, u.layout});
    // Integer uniforms take one register each and are marked with their own register set, since i0
    // and c0 are different registers with the same number.
    for (auto& [param, reg] : ir.intUniforms) {
        ConstantBinding b{param, static_cast<uint32_t>(reg), 1, false, {}};
        b.registerSet = REGISTER_SET_INT4;
        out.constants.push_back(b);
    }
    // The listing is decoded from the finished tokens rather than from the instruction list, so it
    // shows what was really emitted.
    out.listing = "// " + entryName + ": " + std::to_string(arith) + " arithmetic, " + std::to_string(tex) + " texture slots, " +
                  std::to_string(temps) + " temporaries\n" + Disassemble(t.data(), t.size());
    return true;
}

}  // namespace hlslc
