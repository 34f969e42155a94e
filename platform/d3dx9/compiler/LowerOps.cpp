// Lowering's instruction builders: operand legalisation, literal constants, folding of
// literal operands and the component-wise and special operations.
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <limits>

#include "Lower.h"

namespace hlslc {

namespace {

// Turns vector operations on lists of components (Comp: a literal value, or one lane of a register
// with a sign) into instructions appended to ir.insts. A builder first tries to answer without
// code by folding literals or returning an operand; otherwise MakeSource turns its operands into
// legal sources and Emit appends the instruction. Several maps (shared, sharedLanes, gathered)
// hand back registers computed earlier, so a returned register must be treated as read-only and
// its sources must not change afterwards. Emit stops at this many instructions, and once aborted
// is set it drops whatever follows.
constexpr size_t MAX_IR_INSTRUCTIONS = 200000;

// Computes one component at compile time with the conventions of the instruction: RSQ, LOG and POW
// take the absolute value of x, RCP and RSQ of 0 give infinity, and FRC is x minus its floor, so
// -0.25 gives 0.75. Op3 also sends the derivative operations here; they reach the default, and 0
// is the derivative of a constant.
float Fold(IrOp op, float x, float y, float z) {
    switch (op) {
    case OP_MOV: return x;
    case OP_ADD: return x + y;
    case OP_MUL: return x * y;
    case OP_MAD: return x * y + z;
    case OP_MIN: return x < y ? x : y;
    case OP_MAX: return x > y ? x : y;
    case OP_CMP: return x >= 0 ? y : z;
    case OP_LRP: return x * y + (1 - x) * z;
    case OP_FRC: return x - std::floor(x);
    case OP_ABS: return std::fabs(x);
    case OP_RCP: return x == 0 ? std::numeric_limits<float>::infinity() : 1 / x;
    case OP_RSQ: return x == 0 ? std::numeric_limits<float>::infinity() : 1 / std::sqrt(std::fabs(x));
    case OP_EXP: return std::exp2(x);
    case OP_LOG: return x == 0 ? -std::numeric_limits<float>::infinity() : std::log2(std::fabs(x));
    case OP_POW: return std::pow(std::fabs(x), y);
    case OP_SGE: return x >= y ? 1.0f : 0.0f;
    case OP_SLT: return x < y ? 1.0f : 0.0f;
    default: return 0;
    }
}

// These operations work on a single value per instruction, so Op3 emits them one component at a
// time instead of up to four together.
bool ScalarOnly(IrOp op) { return op == OP_RCP || op == OP_RSQ || op == OP_EXP || op == OP_LOG || op == OP_POW; }

// Identity must stay at index 0, because MakeSource tests that entry for identityOnly. The last
// four entries replicate one component, which is why a lone component can be read without a
// gather.
const uint8_t PS2_SWIZZLES[8][4] = {{0, 1, 2, 3}, {1, 2, 0, 3}, {2, 0, 1, 3}, {3, 2, 1, 0},
                                    {0, 0, 0, 0}, {1, 1, 1, 1}, {2, 2, 2, 2}, {3, 3, 3, 3}};

// Calls f with each placement of w components in distinct lanes (identity first) while it
// returns true.
template <typename F>
void ForEachLaneMap(size_t w, F f) {
    // The array must start sorted: next_permutation then runs through all orders from identity and
    // ends the loop when it wraps. For w = 2 the reversal leaves 12 placements instead of 24.
    std::array<uint8_t, 4> map = {0, 1, 2, 3};
    do {
        if (!f(map)) return;
        // Next placement of the first w lanes: permutations in order, skipping those that
        // differ only in the lanes after w.
        std::reverse(map.begin() + static_cast<long>(w), map.end());
    } while (std::next_permutation(map.begin(), map.end()));
}

// Whether components base..base+w of `a`, placed in lanes map[0..w), read as one source
// only through a gathering move on ps_2_0 (whose swizzles are few).
bool NeedsGather(const std::vector<Comp>& a, size_t base, size_t w, const std::array<uint8_t, 4>& map) {
    // One source carries one register and one sign, so all components are compared with the first.
    const Comp& first = a[base];
    bool allLit = true;
    for (size_t i = 0; i < w; ++i) allLit = allLit && a[base + i].lit;
    // Literals need no move: MakeSource puts them in the literal register in whatever lanes are
    // asked for.
    if (allLit) return false;
    for (size_t i = 0; i < w; ++i)
        if (a[base + i].lit || a[base + i].r != first.r || a[base + i].neg != first.neg) return true;
    // Only the lanes in map have to agree. Components x and z in lanes 0 and 1 fit no entry, but
    // in lanes 0 and 2 they fit identity.
    for (const auto& sw : PS2_SWIZZLES) {
        bool fits = true;
        for (size_t i = 0; i < w; ++i) fits = fits && sw[map[i]] == a[base + i].c;
        if (fits) return false;
    }
    return true;
}

}  // namespace

// Appends a copy of the instruction unless lowering has stopped. Callers get no failure result and
// go on with registers that were never written, so aborted has to be checked before the output is
// used.
void Lowerer::Emit(const Inst& inst) {
    if (aborted) return;
    // When only a constant is acceptable, reaching this point means folding did not remove the
    // operation. Setting aborted keeps the instructions that follow from repeating the error.
    if (constantOnly) {
        diag.Error(inst.loc, DIAG_CANNOT_CONVERT, "initializer is not a literal expression");
        aborted = true;
        return;
    }
    if (ir.insts.size() >= MAX_IR_INSTRUCTIONS) {
        diag.Error(inst.loc, DIAG_LIMIT, "shader too complex to compile");
        aborted = true;
        return;
    }
    ir.insts.push_back(inst);
}

// Writes register file, index, swizzle and sign as text, such as "0:3.0123+,". Two sources with
// equal text read the same value, provided the register has not been rewritten in between.
static void KeySrc(std::string& k, const Src& s) {
    k += std::to_string(s.reg.file) + ":" + std::to_string(s.reg.index) + "." + std::to_string(s.swizzle[0]) +
         std::to_string(s.swizzle[1]) + std::to_string(s.swizzle[2]) + std::to_string(s.swizzle[3]) + (s.neg ? "-" : "+") + ",";
}

// Emits the instruction into a new temporary, or returns the register of an equal one emitted
// before. The key covers operation, mask, saturate and sources; the caller's dst is ignored and
// overwritten.
RegRef Lowerer::EmitShared(Inst inst) {
    std::string key = std::to_string(inst.op) + "/" + std::to_string(inst.mask) + (inst.saturate ? "s" : "") + "/";
    for (int k = 0; k < inst.srcCount; ++k) KeySrc(key, inst.src[k]);
    auto it = shared.find(key);
    if (it != shared.end()) return it->second;
    inst.dst = NewTemp();
    Emit(inst);
    shared[key] = inst.dst;
    return inst.dst;
}

// Builds one source that yields comps[i] in each lane i of mask; other lanes are unspecified.
// Literals go to a literal register, components of one register and sign become a swizzle, and
// anything else is moved into a temporary. comps must have four entries. With identityOnly the
// swizzle has to be x, y, z, w.
Src Lowerer::MakeSource(const std::vector<Comp>& comps, uint8_t mask, bool identityOnly, const Location& loc) {
    Src s;
    int first = -1;
    bool allLit = true, allReg = true;
    for (int i = 0; i < 4; ++i) {
        if (!(mask & (1 << i))) continue;
        if (first < 0) first = i;
        if (comps[i].lit) allReg = false;
        else allLit = false;
    }
    // An empty mask reads nothing, so the default source will do; below, first is used as an
    // index.
    if (first < 0) return s;
    if (allLit) {
        // Literal registers are shared: a lane is fixed once a source reads it, free lanes
        // take new values.
        literalFixed.resize(ir.literals.size(), 0);
        bool same = true;
        for (int i = 0; i < 4; ++i)
            if ((mask & (1 << i)) && !(comps[i].v == comps[first].v)) same = false;
        // Plain equality treats 0 and -0 as the same, so the sign bit is compared too. A NaN
        // equals nothing and therefore never shares a lane.
        auto bitsEqual = [](float a, float b) { return a == b && std::signbit(a) == std::signbit(b); };
        // One value in all used lanes needs a single literal lane, read through a replicate
        // swizzle. A fixed lane already holding it is preferred, then the first free lane, then a
        // new register.
        if (same && !identityOnly) {
            float v = comps[first].v;
            int entry = -1, slot = -1;
            for (size_t e = 0; e < ir.literals.size() && entry < 0; ++e)
                for (int k = 0; k < 4 && entry < 0; ++k)
                    if ((literalFixed[e] & (1 << k)) && bitsEqual(ir.literals[e][k], v)) entry = static_cast<int>(e), slot = k;
            for (size_t e = 0; e < ir.literals.size() && entry < 0; ++e)
                for (int k = 0; k < 4 && entry < 0; ++k)
                    if (!(literalFixed[e] & (1 << k))) entry = static_cast<int>(e), slot = k;
            if (entry < 0) {
                ir.literals.push_back({0, 0, 0, 0});
                literalFixed.push_back(0);
                entry = static_cast<int>(ir.literals.size() - 1);
                slot = 0;
            }
            ir.literals[entry][slot] = v;
            literalFixed[entry] |= static_cast<uint8_t>(1 << slot);
            s.reg = {RF_LITERAL, entry};
            for (int j = 0; j < 4; ++j) s.swizzle[j] = static_cast<uint8_t>(slot);
            return s;
        }
        // Different values have to sit in their own lanes. A register is usable if its fixed lanes
        // agree: with x = 1 and y = 2 fixed, a request for y = 2, z = 5 matches y, fills z and
        // leaves x, y and z fixed.
        for (size_t e = 0; e < ir.literals.size(); ++e) {
            bool match = true;
            for (int i = 0; i < 4; ++i)
                if ((mask & (1 << i)) && (literalFixed[e] & (1 << i)) && !bitsEqual(ir.literals[e][i], comps[i].v)) match = false;
            if (!match) continue;
            for (int i = 0; i < 4; ++i)
                if (mask & (1 << i)) ir.literals[e][i] = comps[i].v;
            literalFixed[e] |= mask;
            s.reg = {RF_LITERAL, static_cast<int>(e)};
            return s;
        }
        std::array<float, 4> values{0, 0, 0, 0};
        for (int i = 0; i < 4; ++i)
            if (mask & (1 << i)) values[i] = comps[i].v;
        ir.literals.push_back(values);
        // Only the requested lanes become fixed; the others stay free for later literals.
        literalFixed.push_back(mask);
        s.reg = {RF_LITERAL, static_cast<int>(ir.literals.size() - 1)};
        return s;
    }
    if (allReg) {
        bool one = true;
        for (int i = 0; i < 4; ++i)
            if ((mask & (1 << i)) && (comps[i].r != comps[first].r || comps[i].neg != comps[first].neg)) one = false;
        if (one) {
            s.reg = comps[first].r;
            s.neg = comps[first].neg;
            auto fits = [&](const uint8_t* sw) {
                for (int i = 0; i < 4; ++i)
                    if ((mask & (1 << i)) && sw[i] != comps[i].c) return false;
                return true;
            };
            // If the components are not already in their own lanes, control falls through to the
            // gathering below, whose temporary reads with the identity swizzle.
            if (identityOnly) {
                if (fits(PS2_SWIZZLES[0])) return s;
            } else if (AnySwizzle()) {
                // Unused lanes repeat the first used component, so equal reads get equal swizzles
                // and therefore equal keys in EmitShared.
                for (int i = 0; i < 4; ++i) s.swizzle[i] = (mask & (1 << i)) ? comps[i].c : comps[first].c;
                return s;
            } else {
                // Lanes outside mask are not tested, so y and z in lanes 0 and 1 match the entry
                // {1, 2, 0, 3}.
                for (const auto& sw : PS2_SWIZZLES)
                    if (fits(sw)) {
                        for (int i = 0; i < 4; ++i) s.swizzle[i] = sw[i];
                        return s;
                    }
            }
        }
    }
    // Gather the components into a fresh temporary, one move per source register where the
    // swizzle allows, one per component otherwise.
    std::string key = std::to_string(mask) + (identityOnly ? "i" : "") + "/";
    for (int i = 0; i < 4; ++i) {
        if (!(mask & (1 << i))) continue;
        const Comp& c = comps[i];
        if (c.lit) key += "L" + std::to_string(c.v) + ",";
        else key += std::to_string(c.r.file) + ":" + std::to_string(c.r.index) + "." + std::to_string(c.c) + (c.neg ? "-" : "+") + ",";
    }
    auto memo = gathered.find(key);
    if (memo != gathered.end()) return memo->second;
    RegRef t = NewTemp();
    uint8_t done = 0;
    for (int i = 0; i < 4; ++i) {
        if (!(mask & (1 << i)) || (done & (1 << i))) continue;
        // Collects the lanes still to be written that one move might fill: all literals together,
        // or all components with the register and sign of component i.
        uint8_t group = 0;
        for (int j = i; j < 4; ++j) {
            if (!(mask & (1 << j)) || (done & (1 << j))) continue;
            bool sameGroup = comps[j].lit ? comps[i].lit : (!comps[i].lit && comps[j].r == comps[i].r && comps[j].neg == comps[i].neg);
            if (sameGroup) group |= static_cast<uint8_t>(1 << j);
        }
        Inst mov;
        mov.op = OP_MOV;
        mov.dst = t;
        mov.mask = group;
        mov.srcCount = 1;
        mov.loc = loc;
        // The whole group when its swizzle is expressible, else the most of its lanes one
        // ps_2_0 swizzle reaches (with component i; a replicate always reaches it).
        if (!comps[i].lit && !AnySwizzle()) {
            // Take x, z, y in lanes 0 to 2. For lane 0 no swizzle also reaches another lane, so it
            // is moved alone; for lane 1 the entry {3, 2, 1, 0} gives z and y together, making two
            // moves instead of three.
            uint8_t widest = static_cast<uint8_t>(1 << i);
            int widestCount = 1;
            for (const auto& sw : PS2_SWIZZLES) {
                if (sw[i] != comps[i].c) continue;
                uint8_t lanes = 0;
                int count = 0;
                for (int j = 0; j < 4; ++j)
                    if ((group & (1 << j)) && sw[j] == comps[j].c) lanes |= static_cast<uint8_t>(1 << j), ++count;
                if (count > widestCount) widest = lanes, widestCount = count;
            }
            group = mov.mask = widest;
        }
        // The recursion goes one level deep: the group is all literal, or one register and sign
        // with a swizzle that fits, so it returns before gathering again.
        mov.src[0] = MakeSource(comps, group, false, loc);
        Emit(mov);
        // Lanes the chosen swizzle missed are not marked, and a later turn of the loop moves them.
        done |= group;
    }
    s = Src();  // the temporary holds the components as they are, signs included
    s.reg = t;
    gathered[key] = s;
    return s;
}

// Costs no instruction: a literal changes its value, while a register component toggles the sign
// that MakeSource turns into a source modifier.
std::vector<Comp> Lowerer::Neg(std::vector<Comp> a) {
    for (Comp& c : a) {
        if (c.lit) c.v = -c.v;
        else c.neg = !c.neg;
    }
    return a;
}

static std::vector<Comp> Result(RegRef t, size_t n) {
    std::vector<Comp> out(n);
    for (size_t i = 0; i < n; ++i) out[i] = Comp{false, 0, t, static_cast<uint8_t>(i), false};
    return out;
}

static bool AllLit(const std::vector<Comp>& a) {
    for (const Comp& c : a)
        if (!c.lit) return false;
    return true;
}
// The comparison is by value, so -0 counts as 0. A single register component makes the answer
// false, whatever it might hold at run time.
static bool AllValue(const std::vector<Comp>& a, float v) {
    for (const Comp& c : a)
        if (!c.lit || c.v != v) return false;
    return true;
}

// Applies op component by component and returns as many components as a has; the operands op reads
// must be at least that long. The simplifications and folds come first, then the vertex form of
// CMP, then single-component operations, and last groups of up to four. The result may mix
// literals, operands and lanes of several registers, so callers must use the returned components.
std::vector<Comp> Lowerer::Op3(IrOp op, const std::vector<Comp>& a, const std::vector<Comp>& b,
                               const std::vector<Comp>& c, const Location& loc) {
    size_t n = a.size();
    int count = op == OP_MOV || op == OP_FRC || op == OP_ABS || op == OP_DSX || op == OP_DSY || ScalarOnly(op) ? 1
                : op == OP_MAD || op == OP_CMP || op == OP_LRP ? 3 : 2;
    // ScalarOnly gave POW a count of 1 above, but it reads a base and an exponent.
    if (op == OP_POW) count = 2;
    const std::vector<Comp>* in[3] = {&a, &b, &c};
    // Adding 0 or multiplying by 1 returns the other operand unchanged, so no register or
    // instruction is used.
    if (op == OP_ADD && AllValue(b, 0)) return a;
    if (op == OP_ADD && AllValue(a, 0)) return b;
    if (op == OP_MUL && AllValue(b, 1)) return a;
    if (op == OP_MUL && AllValue(a, 1)) return b;
    if (op == OP_MAD && AllValue(c, 0)) return Op3(OP_MUL, a, b, c, loc);
    bool lit = true;
    for (int k = 0; k < count; ++k) lit = lit && AllLit(*in[k]);
    // A literal selector settles each component even when b and c are registers: for a = {1, -1}
    // the result is b[0], c[1].
    if (op == OP_CMP && AllLit(a)) {
        std::vector<Comp> out(n);
        for (size_t i = 0; i < n; ++i) out[i] = a[i].v >= 0 ? b[i] : c[i];
        return out;
    }
    if (lit) {
        std::vector<Comp> out(n);
        for (size_t i = 0; i < n; ++i)
            out[i] = Lit(Fold(op, a[i].v, count > 1 ? b[i].v : 0, count > 2 ? c[i].v : 0));
        return out;
    }
    // Vertex shaders have no cmp instruction. This stands after the folds so that literal cases
    // still emit nothing.
    if (op == OP_CMP && Vertex()) return VertexCmp(a, b, c, loc);
    if (ScalarOnly(op)) {
        // One instruction per component, each writing its own lane of one temporary (per four
        // components), so that the results read as one register with the identity swizzle.
        std::vector<Comp> out(n);
        RegRef t{};
        // No value of i / 4 equals this, so the first component that needs an instruction
        // allocates the temporary, and none is taken if all are folded or found.
        size_t tBase = SIZE_MAX;
        for (size_t i = 0; i < n; ++i) {
            // Literal components are folded singly here even though others in the same vector need
            // an instruction.
            if (a[i].lit && (count < 2 || b[i].lit)) {
                out[i] = Lit(Fold(op, a[i].v, count > 1 ? b[i].v : 0, 0));
                continue;
            }
            Inst inst;
            inst.op = op;
            inst.srcCount = count;
            inst.loc = loc;
            for (int k = 0; k < count; ++k) {
                // The component is repeated in four lanes, which gives a replicate swizzle that
                // each target can express.
                std::vector<Comp> rep(4, (*in[k])[i]);
                inst.src[k] = MakeSource(rep, 0xF, false, loc);
            }
            std::string key = std::to_string(op) + "/";  // the same operation computed before
            for (int k = 0; k < inst.srcCount; ++k) KeySrc(key, inst.src[k]);
            auto known = sharedLanes.find(key);
            if (known != sharedLanes.end()) {
                out[i] = known->second;
                continue;
            }
            // A new temporary starts with each group of four: of six components, 0 to 3 share one
            // and 4 and 5 use lanes 0 and 1 of the next.
            if (tBase != i / 4) t = NewTemp(), tBase = i / 4;
            const uint8_t lane = static_cast<uint8_t>(i % 4);
            inst.dst = t;
            inst.mask = static_cast<uint8_t>(1 << lane);
            Emit(inst);
            out[i] = Comp{false, 0, t, lane, false};
            sharedLanes[key] = out[i];
        }
        return out;
    }
    std::vector<Comp> out;
    // Vectors longer than a register are cut into groups of four, so six components give one
    // instruction of width 4 and one of width 2.
    for (size_t base = 0; base < n; base += 4) {
        size_t w = std::min<size_t>(4, n - base);
        // The lane each component is computed in: the first (identity first) with which the
        // fewest operands need gathering into a temporary.
        std::array<uint8_t, 4> lanes = {0, 1, 2, 3};
        // A single component is left out because a replicate swizzle already reads it from any
        // lane.
        if (!AnySwizzle() && w > 1) {
            int best = INT32_MAX;
            ForEachLaneMap(w, [&](const std::array<uint8_t, 4>& map) {
                int gathers = 0;
                for (int k = 0; k < count; ++k) gathers += NeedsGather(*in[k], base, w, map) ? 1 : 0;
                // The strict comparison keeps the earliest of equally good placements, and
                // returning false at 0 gathers ends the search. Adding a.xz and b.xz needs two
                // gathers in lanes 0 and 1 but none in lanes 0 and 2, so the mask becomes 5.
                if (gathers < best) best = gathers, lanes = map;
                return best > 0;
            });
        }
        Inst inst;
        inst.op = op;
        inst.mask = 0;
        for (size_t i = 0; i < w; ++i) inst.mask |= static_cast<uint8_t>(1 << lanes[i]);
        inst.srcCount = count;
        inst.loc = loc;
        for (int k = 0; k < count; ++k) {
            // The zeros fill lanes outside inst.mask, which MakeSource does not look at.
            std::vector<Comp> part(4, Lit(0));
            for (size_t i = 0; i < w; ++i) part[lanes[i]] = (*in[k])[base + i];
            inst.src[k] = MakeSource(part, inst.mask, false, loc);
        }
        // The components are pushed in their original order with the lane they were computed in,
        // so a caller never sees that lanes were rearranged.
        RegRef t = EmitShared(inst);
        for (size_t i = 0; i < w; ++i) out.push_back(Comp{false, 0, t, lanes[i], false});
    }
    return out;
}

// Op3 takes three references, so Op1 and Op2 repeat an operand in the places that the operation
// does not read.
std::vector<Comp> Lowerer::Op1(IrOp op, const std::vector<Comp>& a, const Location& loc) { return Op3(op, a, a, a, loc); }
std::vector<Comp> Lowerer::Op2(IrOp op, const std::vector<Comp>& a, const std::vector<Comp>& b, const Location& loc) {
    return Op3(op, a, b, b, loc);
}

// Sums the products of a and b, which have one to four components, and returns where the sum is.
// With into, the instruction writes that lane of the caller's register, but a literal result or a
// single component does not touch it, so the caller must go by the returned Comp.
Comp Lowerer::Dot(const std::vector<Comp>& a, const std::vector<Comp>& b, const Location& loc, const RegRef* into,
                  int lane) {
    size_t n = a.size();
    if (AllLit(a) && AllLit(b)) {
        float s = 0;
        for (size_t i = 0; i < n; ++i) s += a[i].v * b[i].v;
        return Lit(s);
    }
    if (n == 1) return Op2(OP_MUL, a, b, loc)[0];
    RegRef t = into ? *into : NewTemp();
    if (!into) lane = 0;
    Inst inst;
    inst.dst = t;
    inst.mask = static_cast<uint8_t>(1 << lane);
    inst.loc = loc;
    std::vector<Comp> pa(4, Lit(0)), pb(4, Lit(0));
    for (size_t i = 0; i < n; ++i) pa[i] = a[i], pb[i] = b[i];
    // The lowest n bits are the lanes read, for example 7 for three components.
    uint8_t m = static_cast<uint8_t>((1 << n) - 1);
    if (n == 2 && Vertex()) {
        // Vertex shaders have no dp2add: x*x' into the lane, then y*y' added.
        Comp first = Op2(OP_MUL, {a[0]}, {b[0]}, loc)[0];
        // This one instruction yields a.y * b.y + first, so the two-component sum costs a
        // multiplication and a MAD.
        inst.op = OP_MAD;
        inst.srcCount = 3;
        inst.src[0] = MakeSource(Broadcast(a[1], 4), 0xF, false, loc);
        inst.src[1] = MakeSource(Broadcast(b[1], 4), 0xF, false, loc);
        inst.src[2] = MakeSource(Broadcast(first, 4), 0xF, false, loc);
    } else if (n == 2) {
        inst.op = OP_DP2ADD;
        inst.srcCount = 3;
        inst.src[0] = MakeSource(pa, m, false, loc);
        inst.src[1] = MakeSource(pb, m, false, loc);
        // The instruction adds a third operand to the two-component dot product; 0 leaves the sum
        // as it is.
        inst.src[2] = MakeSource(std::vector<Comp>(4, Lit(0)), 0xF, false, loc);
    } else {
        inst.op = n == 3 ? OP_DP3 : OP_DP4;
        inst.srcCount = 2;
        // Operands are read as whole registers by the dot product; only the used lanes matter.
        inst.src[0] = MakeSource(pa, m, false, loc);
        inst.src[1] = MakeSource(pb, m, false, loc);
    }
    // Emit is used instead of EmitShared because the latter would replace the chosen destination
    // with a temporary of its own.
    Emit(inst);
    return Comp{false, 0, t, static_cast<uint8_t>(lane), false};
}

// Returns a where cond is true and b otherwise. A cond in a register must be 0 or positive, as
// ToBool delivers it, because the test emitted below looks at its sign.
std::vector<Comp> Lowerer::Select(const Comp& cond, const std::vector<Comp>& a, const std::vector<Comp>& b,
                                  const Location& loc) {
    if (cond.lit) return cond.v != 0 ? a : b;
    bool differ = false;
    // If both sides are the same components, the condition does not matter and no instruction is
    // needed.
    for (size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i])) differ = true;
    if (!differ) return a;
    // CMP picks its second operand when the first is >= 0. With cond = 1 the negated value is -1
    // and a is taken; with cond = 0 it is -0, which counts as >= 0, and b is taken.
    std::vector<Comp> nc = Neg({cond});
    return Op3(OP_CMP, Broadcast(nc[0], a.size()), b, a, loc);
}

// Gives 1 for nonzero components and 0 for zero. -|x| is >= 0 just when x is 0, so x = -3 gives -3
// and then 1.
std::vector<Comp> Lowerer::ToBool(const std::vector<Comp>& a, const Location& loc) {
    std::vector<Comp> ab = Neg(Op1(OP_ABS, a, loc));
    return Op3(OP_CMP, ab, Broadcast(Lit(0), a.size()), Broadcast(Lit(1), a.size()), loc);
}

// Rounds toward zero by taking the floor for a >= 0 and the ceiling otherwise. For -1.25 the
// fraction is 0.75, the floor -2 and the ceiling -1, which is chosen. For -2 the fraction is 0,
// nothing is added, and the result stays -2.
std::vector<Comp> Lowerer::Trunc(const std::vector<Comp>& a, const Location& loc) {
    size_t n = a.size();
    std::vector<Comp> f = Op1(OP_FRC, a, loc);
    std::vector<Comp> fl = Op2(OP_ADD, a, Neg(f), loc);  // floor
    // ceil = floor + (frac > 0)
    std::vector<Comp> fracPos = Op3(OP_CMP, Neg(f), Broadcast(Lit(0), n), Broadcast(Lit(1), n), loc);
    std::vector<Comp> ce = Op2(OP_ADD, fl, fracPos, loc);
    return Op3(OP_CMP, a, fl, ce, loc);
}

// Returns the cosine first and the sine second, the lanes x and y in which SINCOS writes them. If
// the angle is not literal, a result that was not asked for is left out of the mask, and its
// component must not be read.
std::vector<Comp> Lowerer::Sincos(const Comp& a, bool wantSin, bool wantCos, const Location& loc) {
    const float PI = 3.14159265358979f;
    if (a.lit) return {Lit(std::cos(a.v)), Lit(std::sin(a.v))};
    // Both targets take the angle in [-pi, pi]; reduce it first.
    Comp x = a;
    // Computes frac(x / 2pi + 0.5) * 2pi - pi, which shifts the angle by whole turns. For 3pi/2
    // that is 0.75 + 0.5 = 1.25, fraction 0.25, and pi/2 - pi = -pi/2.
    std::vector<Comp> t = Op3(OP_MAD, {x}, {Lit(1 / (2 * PI))}, {Lit(0.5f)}, loc);
    t = Op1(OP_FRC, t, loc);
    t = Op3(OP_MAD, t, {Lit(2 * PI)}, {Lit(-PI)}, loc);
    RegRef r = NewTemp();
    Inst inst;
    inst.op = OP_SINCOS;
    inst.dst = r;
    inst.mask = static_cast<uint8_t>((wantCos ? 1 : 0) | (wantSin ? 2 : 0));
    inst.loc = loc;
    inst.src[0] = MakeSource(Broadcast(t[0], 4), 0xF, false, loc);
    inst.srcCount = 1;
    // Before shader model 3 the instruction takes two further constant operands, whose values must
    // stay in this lane order.
    if (!Model3()) {
        inst.srcCount = 3;
        inst.src[1] = MakeSource({Lit(-1.5500992e-006f), Lit(-2.1701389e-005f), Lit(0.0026041667f), Lit(0.00026041668f)},
                                 0xF, true, loc);
        inst.src[2] = MakeSource({Lit(-0.020833334f), Lit(-0.125f), Lit(1.0f), Lit(0.5f)}, 0xF, true, loc);
    }
    Emit(inst);
    return {Comp{false, 0, r, 0, false}, Comp{false, 0, r, 1, false}};
}

// Takes three components and returns three. The mask 7 leaves w of the temporary unwritten, and
// the literal zero put in lane 3 of the operand is not read.
std::vector<Comp> Lowerer::Normalize3(const std::vector<Comp>& a, const Location& loc) {
    if (AllLit(a)) {
        float l = std::sqrt(a[0].v * a[0].v + a[1].v * a[1].v + a[2].v * a[2].v);
        return {Lit(a[0].v / l), Lit(a[1].v / l), Lit(a[2].v / l)};
    }
    RegRef r = NewTemp();
    Inst inst;
    inst.op = OP_NRM;
    inst.dst = r;
    inst.mask = 7;
    inst.loc = loc;
    inst.srcCount = 1;
    std::vector<Comp> p(4, Lit(0));
    for (int i = 0; i < 3; ++i) p[i] = a[i];
    inst.src[0] = MakeSource(p, 7, false, loc);
    Emit(inst);
    return Result(r, 3);
}

// Emits a texture read and returns its four components. On a target that cannot sample this way it
// reports the error and returns zeros, so that lowering the surrounding expression can continue.
std::vector<Comp> Lowerer::Texture(IrOp op, const std::vector<Comp>& coord, int samplerParam, int dim,
                                   const Location& loc, const std::vector<Comp>* ddx, const std::vector<Comp>* ddy) {
    if (Vertex() && (!Model3() || op != OP_TEXLOD)) {
        diag.Error(loc, DIAG_CANNOT_MAP, Model3() ? "vertex shaders sample textures only at an explicit level of detail (tex2Dlod)"
                                                  : "texture sampling is not available in vs_2_0 (vertex textures need vs_3_0 and tex2Dlod)");
        return std::vector<Comp>(4, Lit(0));
    }
    int reg = SamplerRegister(samplerParam, loc);
    // emplace keeps the dimension recorded first for a sampler. Negative keys stand for unknown
    // samplers and are not recorded.
    if (samplerParam >= 0) ir.samplerDim.emplace(samplerParam, dim);
    std::vector<Comp> p(4, Lit(0));
    for (size_t i = 0; i < coord.size() && i < 4; ++i) p[i] = coord[i];
    uint8_t m = static_cast<uint8_t>((1 << std::min<size_t>(coord.size(), 4)) - 1);
    // Identity is demanded because texture coordinates cannot be freely swizzled on the older
    // targets; components in other lanes are gathered into a temporary first.
    Src c = MakeSource(p, m, true, loc);
    // Texture coordinates come from a temporary or an input register, with no source modifier.
    auto copyToTemp = [&] {
        RegRef t = NewTemp();
        Inst mov;
        mov.op = OP_MOV;
        mov.dst = t;
        mov.srcCount = 1;
        mov.src[0] = c;
        mov.loc = loc;
        Emit(mov);
        // The move has already applied the sign and swizzle, so the fresh source must carry
        // neither, or they would be applied twice.
        c = Src();
        c.reg = t;
    };
    if (c.reg.file != RF_TEMP && c.reg.file != RF_INPUT) copyToTemp();
    // A copy made on the line before has cleared neg, so at most one move is emitted.
    if (c.neg) copyToTemp();
    RegRef r = NewTemp();
    Inst inst;
    inst.op = op;
    inst.dst = r;
    inst.mask = 0xF;
    inst.srcCount = 2;
    inst.src[0] = c;
    inst.src[1].reg = {RF_SAMPLER, reg};
    if (ddx && ddy) {
        // Gradients, like the coordinate, come from temporaries or inputs without modifiers.
        int k = 2;
        for (const std::vector<Comp>* g : {ddx, ddy}) {
            std::vector<Comp> gp(4, Lit(0));
            for (size_t i = 0; i < g->size() && i < 4; ++i) gp[i] = (*g)[i];
            // c can be reused because the coordinate is already stored in inst.src[0]. The
            // gradients are read with the coordinate's mask, and missing components are 0.
            c = MakeSource(gp, m, true, loc);
            if (c.reg.file != RF_TEMP && c.reg.file != RF_INPUT) copyToTemp();
            if (c.neg) copyToTemp();
            inst.src[k++] = c;
        }
        inst.srcCount = 4;
    }
    inst.loc = loc;
    Emit(inst);
    return Result(r, 4);
}

// Gives a sampler its register on first use and the same one afterwards. A free register named in
// its declaration wins, then a free one that no global names, then any free one.
int Lowerer::SamplerRegister(int key, const Location& loc) {
    if (key < 0) return 0;  // an unknown sampler while checking a function
    auto it = samplerOfParam.find(key);
    if (it != samplerOfParam.end()) return it->second;
    const int param = SamplerParam(key), bound = SamplerBinding(key);
    std::vector<bool> used(16, false);
    for (auto& [p, r] : samplerOfParam) used[r] = true;
    int reg = -1;
    if (bound >= 0 && bound < 16 && !used[size_t(bound)]) {
        reg = bound;
    } else {
        // Keeps registers named by other globals out of the first search, even if those samplers
        // have not been used yet. If s0 is named elsewhere and nothing is taken, an unbound
        // sampler gets s1.
        std::vector<bool> hinted(16, false);
        for (const VarDecl& d : scope.program->globals)
            if (d.registerClass == 's' && d.registerIndex >= 0 && d.registerIndex < 16) hinted[d.registerIndex] = true;
        for (int k = 0; k < 16 && reg < 0; ++k)
            if (!used[k] && !hinted[k]) reg = k;
        // When only named registers are left, one of them is taken; the global that named it then
        // finds it used and goes through the same search.
        for (int k = 0; k < 16 && reg < 0; ++k)
            if (!used[k]) reg = k;
    }
    if (reg < 0) {
        diag.Error(loc, DIAG_CANNOT_MAP, "too many samplers (more than 16)");
        // Register 0 keeps the number within range so that lowering can go on, and storing it
        // below means that the error appears once for this key.
        reg = 0;
    }
    samplerOfParam[key] = reg;
    ir.samplers.push_back({key, reg});
    (void)param;
    return reg;
}

// The register a sampler (array element) is bound to with register(s#), or -1.
int Lowerer::SamplerBinding(int key) const {
    // A combined sampler has no declared register of its own to follow.
    if (IsCombinedSampler(key)) return -1;
    for (auto& [gi, pi] : scope.paramOfGlobal)
        if (pi == SamplerParam(key)) {
            const VarDecl& g = scope.program->globals[gi];
            // Array elements take consecutive registers, so element 3 of an array at s2 gives 5.
            // The sum may pass 15, which SamplerRegister checks before using it.
            if (g.registerClass == 's' && g.registerIndex >= 0) return g.registerIndex + SamplerElement(key);
        }
    return -1;
}

}  // namespace hlslc
