// Lowering for vertex shader targets: inputs and outputs by declaration usage, the select
// vertex shaders build from sge/slt (they have no cmp), and uniform arrays read through a0.
#include <cctype>
#include <cstdlib>

#include "Lower.h"

namespace hlslc {

namespace {

// Declaration usages as the token format numbers them (D3DDECLUSAGE).
struct UsageName {
    const char* name;
    int usage;
};
constexpr UsageName USAGES[] = {
    {"POSITION", 0}, {"BLENDWEIGHT", 1}, {"BLENDINDICES", 2}, {"NORMAL", 3}, {"PSIZE", 4},  {"TEXCOORD", 5},  {"TANGENT", 6},
    {"BINORMAL", 7}, {"TESSFACTOR", 8},  {"POSITIONT", 9},    {"COLOR", 10}, {"FOG", 11},   {"DEPTH", 12},    {"SAMPLE", 13},
};
constexpr int USAGE_POSITION = 0, USAGE_PSIZE = 4, USAGE_TEXCOORD = 5, USAGE_COLOR = 10, USAGE_FOG = 11;
constexpr int MAX_INPUTS = 16, MAX_OUTPUTS_3_0 = 12;

// "texcoord3" -> (TEXCOORD, 5, 3); SV_Position names POSITION. False for any other name.
bool ParseUsage(const std::string& semantic, std::string& name, int& usage, int& index) {
    std::string u;
    for (char c : semantic) u += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Digits at the end form the index and a missing one means 0: "texcoord12" gives TEXCOORD and
    // 12. Limiting them to two keeps atoi well in range, and the test against 16 below refuses the
    // rest.
    size_t k = u.size();
    while (k > 0 && std::isdigit(static_cast<unsigned char>(u[k - 1]))) --k;
    name = u.substr(0, k);
    if (u.size() - k > 2) return false;  // no usage index has more than two digits
    index = k < u.size() ? std::atoi(u.c_str() + k) : 0;
    // Renamed after the split, so SV_Position and POSITION0 give the same name and index, and
    // therefore the same output key.
    if (name == "SV_POSITION") name = "POSITION";
    for (const UsageName& n : USAGES)
        if (name == n.name) {
            usage = n.usage;
            return index < 16;
        }
    return false;
}

// A matrix with one row or one column counts as a vector; a larger one does not fit a single
// output register.
bool VectorShaped(const Type& t) { return t.IsNumeric() && (!t.isMatrix || t.rows == 1 || t.cols == 1); }

// A component that is not a literal makes this false, whatever it may hold at run time.
bool AllEqual(const std::vector<Comp>& a, float v) {
    for (const Comp& c : a)
        if (!c.lit || c.v != v) return false;
    return true;
}

}  // namespace

bool Lowerer::VertexInput(const Type& t, const std::string& semantic, const Location& loc, Value& out) {
    std::string name;
    int usage = 0, index = 0;
    if (!ParseUsage(semantic, name, usage, index)) {
        diag.Error(loc, DIAG_BAD_SEMANTIC, "invalid vertex shader input semantic '" + semantic + "'");
        return false;
    }
    int slot = -1;
    // Two parameters with the same usage and index share one input register, so the limit of 16
    // counts distinct pairs.
    for (size_t k = 0; k < ir.inputs.size(); ++k)
        if (ir.inputs[k].usage == usage && ir.inputs[k].usageIndex == index) slot = static_cast<int>(k);
    if (slot < 0) {
        if (ir.inputs.size() >= MAX_INPUTS) {
            diag.Error(loc, DIAG_BAD_SEMANTIC, "'" + semantic + "': a vertex shader reads at most 16 input registers");
            return false;
        }
        InputDecl d;
        d.usage = usage;
        d.usageIndex = index;
        d.mask = 0xF;
        ir.inputs.push_back(d);
        slot = static_cast<int>(ir.inputs.size() - 1);
    }
    // Lane c of the register feeds component c, so a float2 reads x and y although the declaration
    // has the full mask.
    for (int c = 0; c < t.Components() && c < 4; ++c)
        out.c.push_back(Comp{false, 0, RegRef{RF_INPUT, slot}, static_cast<uint8_t>(c), false});
    return true;
}

bool Lowerer::VertexOutputSemantic(const std::string& semantic, const Type& t, const Location& loc, std::string& key) {
    std::string name;
    int usage = 0, index = 0;
    bool ok = ParseUsage(semantic, name, usage, index) && VectorShaped(t);
    // vs_2_0 has fixed output registers: oPos, oD0-1, oT0-7, oFog and oPts.
    if (ok && !Model3())
        ok = (usage == USAGE_POSITION && index == 0) || (usage == USAGE_COLOR && index < 2) ||
             (usage == USAGE_TEXCOORD && index < 8) || ((usage == USAGE_FOG || usage == USAGE_PSIZE) && index == 0);
    if (!ok) {
        diag.Error(loc, DIAG_BAD_SEMANTIC, "invalid vertex shader output semantic '" + semantic + "'");
        return false;
    }
    // The key is the normalized name with an explicit index, "sv_position" giving POSITION0;
    // VertexOutputMoves takes it apart again with ParseUsage.
    key = name + std::to_string(index);
    return true;
}

// Each output is one move of the components its type has (fog and point size: one).
void Lowerer::VertexOutputMoves(std::vector<std::pair<std::string, std::vector<Comp>>>& outs, const Location& loc) {
    for (auto& [key, comps] : outs) {
        std::string name;
        int usage = 0, index = 0;
        ParseUsage(key, name, usage, index);
        bool twice = false;
        for (const VertexOutputDecl& d : ir.vertexOutputs) twice = twice || (d.usage == usage && d.usageIndex == index);
        if (twice) {
            diag.Error(loc, DIAG_BAD_SEMANTIC, "output semantic '" + key + "' is written by two outputs");
            return;
        }
        if (ir.vertexOutputs.size() >= MAX_OUTPUTS_3_0) {
            diag.Error(loc, DIAG_BAD_SEMANTIC, "a vertex shader writes at most 12 output registers");
            return;
        }
        size_t n = std::min<size_t>(comps.size(), 4);
        if (usage == USAGE_FOG || usage == USAGE_PSIZE) n = std::min<size_t>(n, 1);
        if (n == 0) continue;
        // The low n bits: three components give (1 << 3) - 1 = 7, that is x, y and z. The other
        // entries of v are zeros outside the mask.
        uint8_t mask = static_cast<uint8_t>((1 << n) - 1);
        std::vector<Comp> v(4, Lit(0));
        for (size_t i = 0; i < n; ++i) v[i] = comps[i];
        Src s = MakeSource(v, mask, false, loc);
        // A temporary that already holds the components in lane order, without negation, becomes
        // the output itself. Other sources, such as inputs, constants or shuffled lanes, are first
        // moved to a new temporary.
        bool identity = s.reg.file == RF_TEMP && !s.neg;
        for (size_t i = 0; i < n; ++i) identity = identity && s.swizzle[i] == i;
        RegRef t = s.reg;
        if (!identity) {
            t = NewTemp();
            Inst mov;
            mov.op = OP_MOV;
            mov.dst = t;
            mov.mask = mask;
            mov.srcCount = 1;
            mov.src[0] = s;
            mov.loc = loc;
            Emit(mov);
        }
        // The register number is the current length of ir.vertexOutputs, so this must come before
        // the push on the next line, which fills that very place.
        ir.outputs.push_back({RF_VSOUT, static_cast<int>(ir.vertexOutputs.size()), t, mask});
        ir.vertexOutputs.push_back({usage, index, mask});
    }
}

std::vector<Comp> Lowerer::VertexCmp(const std::vector<Comp>& a, const std::vector<Comp>& b, const std::vector<Comp>& c,
                                     const Location& loc) {
    std::vector<Comp> zero = Broadcast(Lit(0), a.size());
    // Picks b where a >= 0 and c elsewhere. The choice between 1 and 0 is a bare comparison, so it
    // needs no multiplication.
    if (AllEqual(b, 1) && AllEqual(c, 0)) return Op2(OP_SGE, a, zero, loc);
    if (AllEqual(b, 0) && AllEqual(c, 1)) return Op2(OP_SLT, a, zero, loc);
    // b * (a >= 0) + c * (a < 0): exact for finite values, as only one factor is 1.
    std::vector<Comp> taken = AllEqual(b, 0) ? zero : Op2(OP_MUL, b, Op2(OP_SGE, a, zero, loc), loc);
    if (AllEqual(c, 0)) return taken;
    std::vector<Comp> below = Op2(OP_SLT, a, zero, loc);
    if (AllEqual(b, 0)) return Op2(OP_MUL, c, below, loc);
    // For a = -2, b = 5, c = 7: sge gives 0, so taken is 0; slt gives 1, and 7 * 1 + 0 = 7, which
    // is c.
    return Op3(OP_MAD, c, below, taken, loc);
}

bool Lowerer::RelativeIndex(const Value& base, const Comp& index, int count, int stride, const Type& el,
                            const Location& loc, Value& out) {
    // The checks that return false come before the first instruction is emitted, so a refusal
    // leaves the shader unchanged and out untouched.
    if (count < 1 || stride < 1 || base.c.size() < static_cast<size_t>(count * stride)) return false;
    // A literal, negated or non-constant component cannot be fetched by register arithmetic, so
    // one such component refuses the whole array.
    for (size_t k = 0; k < static_cast<size_t>(count * stride); ++k)
        if (base.c[k].lit || base.c[k].r.file != RF_CONST || base.c[k].neg) return false;
    // Element k's components sit `registers` registers after element 0's, in the same lanes.
    int registers = count > 1 ? base.c[size_t(stride)].r.index - base.c[0].r.index : 1;
    if (registers < 1) return false;
    const bool byLoop = !Vertex();  // ps_3_0: aL counts elements, one register each
    if (byLoop && registers != 1) return false;
    // The spacing taken from the first two elements must hold for the rest: component j of element
    // k lies k * registers further on, in the same lane.
    for (int k = 1; k < count; ++k)
        for (int j = 0; j < stride; ++j) {
            const Comp& first = base.c[size_t(j)];
            const Comp& at = base.c[size_t(k * stride + j)];
            if (at.r.index != first.r.index + k * registers || at.c != first.c) return false;
        }
    std::map<int, uint8_t> lanes;  // register of element 0 -> lanes read
    // An element may spread over several registers; collecting lanes by register gives one load
    // for each, masked to what is read.
    for (int j = 0; j < stride; ++j) lanes[base.c[size_t(j)].r.index] |= static_cast<uint8_t>(1 << base.c[size_t(j)].c);
    std::map<int, RegRef> loaded;
    for (auto& [reg, mask] : lanes) {
        if (byLoop) {  // shared within this loop only: each loop has its own aL
            loaded[reg] = LoopCounterLoad(RegRef{RF_CONST, reg}, reg, mask, loc);
            continue;
        }
        // The index counts elements and the offset counts registers: element 3 of an array whose
        // elements take 2 registers lies 6 registers on.
        const Comp offset = Op2(OP_MUL, {index}, {Lit(float(registers))}, loc)[0];
        Inst ld;
        ld.op = OP_LDREL;
        ld.mask = mask;
        ld.srcCount = 2;
        ld.loc = loc;
        ld.src[0] = MakeSource(Broadcast(offset, 4), 0xF, false, loc);
        ld.src[1].reg = RegRef{RF_CONST, reg};
        loaded[reg] = EmitShared(ld);
    }
    out = Value();
    out.type = el;
    for (int j = 0; j < stride; ++j) {
        const Comp& first = base.c[size_t(j)];
        out.c.push_back(Comp{false, 0, loaded[first.r.index], first.c, false});
    }
    return true;
}

}  // namespace hlslc
