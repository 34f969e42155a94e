// Lowering of a shader's entry point: its inputs and outputs by semantic, the uniform
// arguments, checks of functions that are not called, and constant initializers.
#include "Lower.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace hlslc {

namespace {

// Binds an entry function to the shader's registers and lowers its body in between. LowerEntry
// fills the parameters from compile arguments or, through InputValue, from input registers, runs
// the body, then collects the results with StoreOutputs and emits the final moves. Only then do
// NumberSamplers and NumberConstants settle the register numbers, since they rewrite the finished
// instruction list. CheckFunction and ConstantInitializer use the same evaluator without producing
// a shader, one for type errors and the other for literal values.
std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Splits "TEXCOORD3" into ("TEXCOORD", 3).
void SplitSemantic(const std::string& sem, std::string& name, int& index) {
    std::string u = Upper(sem);
    size_t k = u.size();
    while (k > 0 && std::isdigit(static_cast<unsigned char>(u[k - 1]))) --k;
    name = u.substr(0, k);
    // Without trailing digits the index is 0, so "TEXCOORD" and "TEXCOORD0" are the same semantic.
    // Upper-casing comes first, so "sv_target1" becomes ("COLOR", 1).
    index = k < u.size() ? std::atoi(u.c_str() + k) : 0;
    // System-value semantics name the shader model 2/3 registers they stand for.
    if (name == "SV_TARGET") name = "COLOR";
    else if (name == "SV_DEPTH") name = "DEPTH";
    else if (name == "SV_POSITION") name = "VPOS";
    else if (name == "SV_ISFRONTFACE") name = "VFACE";
}

}  // namespace

// ---------------------------------------------------------------- entry points

bool Lowerer::InputValue(const Type& t, const std::string& semantic, const Location& loc, Value& out) {
    // Calls itself for structs, arrays and matrices until one vector or scalar is left, which
    // reads one register. Components are appended in the type's own order; on false an error has
    // been reported and out may be partly filled.
    out.type = t;
    if (t.base == Type::Struct && t.structDef) {
        // Every element of an array of structs reads the same registers.
        for (int e = 0; e < (t.arraySize ? t.arraySize : 1); ++e)
            for (const VarDecl& m : t.structDef->members) {
                Value mv;
                // A member's own semantic wins over the one inherited from the enclosing parameter
                // or struct.
                if (!InputValue(m.type, m.semantic.empty() ? semantic : m.semantic, m.loc, mv)) return false;
                out.c.insert(out.c.end(), mv.c.begin(), mv.c.end());
            }
        return true;
    }
    if (t.arraySize && !t.innerDims[0] && t.base != Type::Struct && !semantic.empty()) {
        // Array elements read successive registers: TEXCOORD0, TEXCOORD1, ... (a matrix
        // element as many as it has registers).
        std::string name;
        int index;
        SplitSemantic(semantic, name, index);
        const Type el = t.Element();
        // With column packing, an array of float4x4 at TEXCOORD0 has its second element start at
        // TEXCOORD4. A matrix with one row or column fits one register, so its step is 1.
        const int step = el.isMatrix && el.rows > 1 && el.cols > 1 ? (scope.packRowMajor ? el.rows : el.cols) : 1;
        for (int e = 0; e < t.arraySize; ++e) {
            Value ev;
            if (!InputValue(el, name + std::to_string(index + e * step), loc, ev)) return false;
            out.c.insert(out.c.end(), ev.c.begin(), ev.c.end());
        }
        return true;
    }
    if (t.isMatrix && t.rows > 1 && t.cols > 1 && !semantic.empty()) {
        // A matrix reads one register per column (per row when packed by rows) from the
        // semantic's index on; component (r, c) is lane r of column c's register.
        std::string name;
        int index;
        SplitSemantic(semantic, name, index);
        const bool byRows = scope.packRowMajor;
        const int registers = byRows ? t.rows : t.cols, lanes = byRows ? t.cols : t.rows;
        std::vector<Value> parts(static_cast<size_t>(registers));
        for (int k = 0; k < registers; ++k)
            if (!InputValue(Type::Vector(t.base, lanes), name + std::to_string(index + k), loc, parts[size_t(k)])) return false;
        // Components go out row by row whichever way the registers are packed. A float3x2 packed
        // by columns reads two registers of three lanes, and its component (2, 1) is lane 2 of the
        // second.
        for (int r = 0; r < t.rows; ++r)
            for (int c = 0; c < t.cols; ++c) out.c.push_back(byRows ? parts[size_t(r)].c[size_t(c)] : parts[size_t(c)].c[size_t(r)]);
        return true;
    }
    // A matrix of one row or one column reads one register, as a vector.
    bool vectorShaped = !t.isMatrix || t.rows == 1 || t.cols == 1;
    // The array and matrix branches above need a semantic, so one without it also ends here and
    // gets a single "missing semantics" error.
    if (!t.IsNumeric() || !vectorShaped || semantic.empty()) {
        diag.Error(loc, DIAG_BAD_SEMANTIC, semantic.empty() ? "input parameter is missing semantics"
                                                             : "invalid input semantic '" + semantic + "'");
        return false;
    }
    // Must precede the checks below, whose names and index limits are those of pixel shaders.
    if (Vertex()) return VertexInput(t, semantic, loc, out);
    std::string name;
    int index;
    SplitSemantic(semantic, name, index);
    bool color = name == "COLOR";
    int maxTex = Ps3() ? 10 : 8;
    // ps_3_0 also has the pixel position (x, y) and the face register (> 0 front, < 0 back).
    int misc = !Ps3() || index != 0 ? -1 : name == "VPOS" ? 0 : name == "VFACE" ? 1 : -1;
    if (misc < 0 && !(color && index < 2) && !(name == "TEXCOORD" && index < maxTex)) {
        diag.Error(loc, DIAG_BAD_SEMANTIC, "invalid input semantic '" + semantic + "'");
        return false;
    }
    if (misc >= 0) color = false, index = 0;
    // Parameters with the same semantic share one entry. misc has to be compared too, because VPOS
    // is stored with the same color and index values as TEXCOORD0. The slot is a position in
    // ir.inputs, not a hardware register number.
    int slot = -1;
    for (size_t k = 0; k < ir.inputs.size(); ++k)
        if (ir.inputs[k].misc == misc && (misc >= 0 || (ir.inputs[k].color == color && ir.inputs[k].index == index)))
            slot = static_cast<int>(k);
    if (slot < 0) {
        ir.inputs.push_back({color, index, misc, 0});
        slot = static_cast<int>(ir.inputs.size() - 1);
    }
    for (int c = 0; c < t.Components() && c < 4; ++c)
        out.c.push_back(Comp{false, 0, RegRef{RF_INPUT, slot}, static_cast<uint8_t>(c), false});
    return true;
}

void Lowerer::StoreOutputs(const Type& t, const std::string& semantic, const Value& v, const Location& loc,
                           std::vector<std::pair<std::string, std::vector<Comp>>>& outs) {
    // Walks a struct's members in declaration order and cuts each one's components out of v. The
    // offsets hold only if v has as many components as the members together.
    if (t.base == Type::Struct && t.structDef) {
        int off = 0;
        for (const VarDecl& m : t.structDef->members) {
            Value mv;
            mv.type = m.type;
            mv.c.assign(v.c.begin() + off, v.c.begin() + off + m.type.Components());
            off += m.type.Components();
            StoreOutputs(m.type, m.semantic.empty() ? semantic : m.semantic, mv, m.loc, outs);
        }
        return;
    }
    if (semantic.empty()) {
        diag.Error(loc, DIAG_BAD_SEMANTIC, "output is missing semantics");
        return;
    }
    if (Vertex()) {
        std::string key;
        // The key built by VertexOutputSemantic is what LowerEntry later compares with
        // "POSITION0". When it fails, nothing is recorded and the reported error stops the
        // lowering.
        if (VertexOutputSemantic(semantic, t, loc, key)) outs.push_back({key, v.c});
        return;
    }
    std::string name;
    int index;
    SplitSemantic(semantic, name, index);
    // Outputs are vectors (a matrix of one row or one column counts as one).
    bool vectorShaped = !t.isMatrix || t.rows == 1 || t.cols == 1;
    if (!((name == "COLOR" && index < 4) || (name == "DEPTH" && index == 0)) || !t.IsNumeric() || !vectorShaped) {
        diag.Error(loc, DIAG_BAD_SEMANTIC, "invalid output semantic '" + semantic + "'");
        return;
    }
    // The index is a single digit here, at most 3, and LowerEntry relies on that when it reads the
    // colour number back from the key.
    outs.push_back({name + std::to_string(index), v.c});
}

// Returns true only if this call added no error and lowering was not aborted. uniformArgs are the
// compile statement's arguments, used up in parameter order.
bool Lowerer::LowerEntry(const Function& entry, const std::vector<const Expr*>& uniformArgs) {
    ir.version = version;
    ir.entryLoc = entry.loc;
    Frame frame;
    frame.scopes.emplace_back();
    frame.returned = Lit(0);
    frame.ret.type = entry.returnType;
    // The maximum keeps a negative component count from turning into a huge size in assign.
    frame.ret.c.assign(std::max(0, entry.returnType.Components()), Lit(0));
    st.killed = Lit(0);
    size_t uniformIndex = 0;
    // Errors are counted from here, so those already in diag do not fail this shader.
    int errorsBefore = diag.errorCount;
    // The arguments are evaluated in an empty frame of their own, so their expressions cannot see
    // the entry's parameters. It is popped before the real frame goes on the stack.
    st.frames.push_back(Frame());
    st.frames.back().scopes.emplace_back();
    st.frames.back().returned = Lit(0);
    for (const VarDecl& p : entry.params) {
        Var v;
        // A parameter without a semantic counts as uniform while arguments remain: f(float2 uv :
        // TEXCOORD0, int n) compiled with one argument gives it to n.
        if (p.isUniform || (p.semantic.empty() && uniformIndex < uniformArgs.size())) {
            if (uniformIndex >= uniformArgs.size()) {
                diag.Error(p.loc, DIAG_CONSTRUCTOR_ARGS, "'" + entry.name + "': uniform parameter '" + p.name + "' has no value in the compile statement");
                continue;
            }
            v.val = Convert(Eval(*uniformArgs[uniformIndex++]), p.type, p.loc, false);
            v.isConst = true;
        } else if (p.isOut && !p.isIn) {
            v.val.type = p.type;
            v.val.c.assign(std::max(0, p.type.Components()), Lit(0));
            v.initialized = false;
        } else if (!InputValue(p.type, p.semantic, p.loc, v.val)) {
            // The body is still lowered, so its own errors are reported in the same run; the error
            // count then makes the function return false.
            v.val = Bad();
        }
        frame.scopes.back()[p.name] = v;
    }
    st.frames.pop_back();
    if (uniformIndex < uniformArgs.size())
        diag.Error(entry.loc, DIAG_CONSTRUCTOR_ARGS, "'" + entry.name + "': too many arguments in the compile statement");
    st.frames.push_back(std::move(frame));
    if (entry.body) ExecBlock(entry.body->body);
    if (aborted || diag.errorCount > errorsBefore) return false;
    Frame done = std::move(st.frames.back());
    std::vector<std::pair<std::string, std::vector<Comp>>> outs;
    if (entry.returnType.base != Type::Void) StoreOutputs(entry.returnType, entry.semantic, done.ret, entry.loc, outs);
    // Parameters live in the outermost scope, so their final values are taken from there. The
    // return value comes first in outs, then the out parameters in order.
    for (const VarDecl& p : entry.params)
        if (p.isOut) StoreOutputs(p.type, p.semantic, done.scopes.front()[p.name].val, p.loc, outs);
    if (diag.errorCount > errorsBefore) return false;
    if (Vertex()) {
        bool position = false;
        for (auto& o : outs) position = position || o.first == "POSITION0";
        if (!position) {
            diag.Error(entry.loc, DIAG_OUTPUT_NOT_WRITTEN, "'" + entry.name + "': a vertex shader must write a POSITION output");
            return false;
        }
        VertexOutputMoves(outs, entry.loc);
        NumberSamplers();
        NumberConstants();
        return !aborted && diag.errorCount == errorsBefore;
    }
    if (outs.empty()) {
        diag.Error(entry.loc, DIAG_OUTPUT_NOT_WRITTEN, "'" + entry.name + "': a pixel shader must write a COLOR output");
        return false;
    }
    // Kill first (texkill reads xyzw < 0), then the outputs in full-register moves.
    if (!(st.killed.lit && st.killed.v == 0)) {
        Comp k = st.killed;
        // killed is 0 or 1 while texkill fires on a negative component, so a literal 1 becomes -1
        // in all four lanes.
        std::vector<Comp> v = Broadcast(k.lit ? Lit(k.v != 0 ? -1.0f : 0.0f) : k, 4);
        // The same mapping for a value known only at run time: 0 negated passes cmp's >= 0 test
        // and gives 0, while 1 becomes -1, fails it and gives -1.
        if (!k.lit) v = Op3(OP_CMP, Neg(v), Broadcast(Lit(0), 4), Broadcast(Lit(-1), 4), entry.loc);
        Src s = MakeSource(v, 0xF, true, entry.loc);
        // The kill reads a temporary or an input register, so a value in any other register file
        // is copied to a temporary first.
        if (s.reg.file != RF_TEMP && s.reg.file != RF_INPUT) {
            RegRef t = NewTemp();
            Inst mov;
            mov.op = OP_MOV;
            mov.dst = t;
            mov.srcCount = 1;
            mov.src[0] = s;
            mov.loc = entry.loc;
            Emit(mov);
            s = Src();
            s.reg = t;
        }
        Inst kill;
        kill.op = OP_TEXKILL;
        kill.srcCount = 1;
        kill.src[0] = s;
        kill.loc = entry.loc;
        kill.dst = s.reg;  // texkill's operand is encoded as a destination
        Emit(kill);
    }
    for (auto& [name, comps] : outs) {
        bool depth = name == "DEPTH0";
        // Short colours are widened to four lanes: a float fills all of them, a float2 becomes (x,
        // y, 0, 1) and a float3 (r, g, b, 1).
        std::vector<Comp> v(4, Lit(0));
        for (size_t i = 0; i < comps.size() && i < 4; ++i) v[i] = comps[i];
        if (comps.size() == 1)
            for (int i = 1; i < 4; ++i) v[i] = comps[0];
        if (comps.size() < 4 && !depth) v[3] = comps.size() == 1 ? comps[0] : Lit(1);
        // Output moves read a temporary (ps_2_0 writes oC#/oDepth only with mov).
        Src s = MakeSource(v, depth ? 1 : 0xF, false, entry.loc);
        RegRef t;
        // OutputWrite holds a bare register without swizzle or sign, so a source can be used
        // directly only if it is a plain temporary in xyzw order. Anything else needs the mov.
        if (s.reg.file == RF_TEMP && !s.neg && s.swizzle[0] == 0 && s.swizzle[1] == 1 && s.swizzle[2] == 2 && s.swizzle[3] == 3) {
            t = s.reg;
        } else {
            t = NewTemp();
            Inst mov;
            mov.op = OP_MOV;
            mov.dst = t;
            mov.mask = depth ? 1 : 0xF;
            mov.srcCount = 1;
            mov.src[0] = s;
            mov.loc = entry.loc;
            Emit(mov);
        }
        ir.outputs.push_back({depth ? RF_DEPTHOUT : RF_COLOROUT, depth ? 0 : name[5] - '0', t});
    }
    // Must follow the last Emit: instructions added later would keep the old register numbers, and
    // NumberConstants would miss their reads when it sizes the uniforms.
    NumberSamplers();
    NumberConstants();
    return !aborted && diag.errorCount == errorsBefore;
}

// Samplers without a register binding take the lowest free registers in the order they are
// declared (not the order the shader first samples them), as the platform's compiler does;
// the samplers of texture objects' methods before all others.
void Lowerer::NumberSamplers() {
    std::vector<bool> bound(16, false);
    std::vector<int> free;
    for (auto& [key, reg] : ir.samplers) {
        if (SamplerBinding(key) == reg) bound[size_t(reg)] = true;
        else free.push_back(key);
    }
    // Texture objects' own samplers come first, then the others.
    std::sort(free.begin(), free.end(), [](int a, int b) {
        // Combined keys have the texture above bit 20 and are larger than plain ones, so a plain
        // numeric order would put them last.
        if (IsCombinedSampler(a) != IsCombinedSampler(b)) return IsCombinedSampler(a);
        return a < b;
    });
    // Collects all changes before any instruction is touched, because registers can trade places.
    // If keys 64 and 160 hold s1 and s0, they become s0 and s1, and rewriting one after the other
    // would merge them.
    std::map<int, int> renumbered;  // old register -> new
    int next = 0;
    for (int param : free) {
        while (next < 16 && bound[size_t(next)]) ++next;
        if (next >= 16) return;
        // The old register has to be read before the next line overwrites it.
        renumbered[samplerOfParam[param]] = next;
        samplerOfParam[param] = next++;
    }
    for (auto& [param, reg] : ir.samplers) reg = samplerOfParam[param];
    for (Inst& inst : ir.insts)
        for (int k = 0; k < inst.srcCount; ++k)
            if (inst.src[k].reg.file == RF_SAMPLER && renumbered.count(inst.src[k].reg.index))
                inst.src[k].reg.index = renumbered[inst.src[k].reg.index];
}

// Uniforms without a register binding get, as the platform's compiler gives them, only the
// registers up to the last one the shader reads, allocated in decreasing order of that size
// (ties in declaration order) after the registers bound ones reserve in full.
void Lowerer::NumberConstants() {
    std::vector<bool> reserved(256, false);
    struct Free {
        size_t binding;
        int used;
    };
    std::vector<Free> free;
    for (size_t k = 0; k < ir.uniforms.size(); ++k) {
        const UniformBinding& u = ir.uniforms[k];
        const VarDecl* g = nullptr;
        // Finds the global behind the parameter by searching the map backwards. g stays null for a
        // parameter that no global maps to, which is then placed freely.
        for (auto& [gi, pi] : scope.paramOfGlobal)
            if (pi == u.param) g = &scope.program->globals[gi];
        if (g && g->registerClass == 'c' && g->registerIndex == u.base) {
            for (int r = u.base; r < u.base + u.count && r < 256; ++r) reserved[size_t(r)] = true;
            continue;
        }
        // Reads of the first and third register of a four-register uniform give 3. A relative read
        // can reach any element, so it counts the whole uniform.
        int used = 0;
        for (const Inst& in : ir.insts)
            for (int s = 0; s < in.srcCount; ++s)
                if (in.src[s].reg.file == RF_CONST && in.src[s].reg.index >= u.base && in.src[s].reg.index < u.base + u.count)
                    used = std::max(used, in.op == OP_LDREL || in.op == OP_LDLOOP ? u.count : in.src[s].reg.index - u.base + 1);
        free.push_back({k, used});
    }
    std::stable_sort(free.begin(), free.end(), [&](const Free& a, const Free& b) {
        if (a.used != b.used) return a.used > b.used;
        return ir.uniforms[a.binding].param < ir.uniforms[b.binding].param;
    });
    std::map<int, int> moved;  // old register -> new
    std::vector<bool> drop(ir.uniforms.size(), false);
    // New bases are only noted here and ir is changed after the loop, so the return at the
    // register limit leaves the earlier placement whole.
    std::vector<std::pair<size_t, int>> placed;  // binding, new base
    int next = 0;
    for (const Free& f : free) {
        if (f.used == 0) {  // loaded, but every read folded away
            drop[f.binding] = true;
            continue;
        }
        // next only moves forward, so a gap too small for one uniform is not offered to later
        // ones. With c2 reserved and sizes 4 and 1, the first takes c3 to c6 and the second c7,
        // while c0 and c1 stay empty.
        for (;;) {
            bool fits = next + f.used <= 256;
            for (int r = next; fits && r < next + f.used; ++r) fits = !reserved[size_t(r)];
            if (fits || next + f.used > 256) break;
            ++next;
        }
        if (next + f.used > MaxConstants()) return;  // the first placement and its limit check stand
        placed.push_back({f.binding, next});
        next += f.used;
    }
    for (size_t k = 0; k < placed.size(); ++k) {
        UniformBinding& u = ir.uniforms[placed[k].first];
        int used = 0;
        for (const Free& f : free)
            if (f.binding == placed[k].first) used = f.used;
        // The old base must be read before it is replaced below. The count shrinks to the
        // registers in use, so the binding covers no more than the shader reads.
        for (int r = 0; r < used; ++r) moved[u.base + r] = placed[k].second + r;
        u.base = placed[k].second;
        u.count = used;
    }
    for (Inst& in : ir.insts)
        for (int s = 0; s < in.srcCount; ++s)
            if (in.src[s].reg.file == RF_CONST) {
                // Each source is looked up once in the finished map, as old and new ranges may
                // overlap: with sizes 1 at c0 and 4 at c1, c1 moves to c0 and c0 to c4. Registers
                // of bound uniforms are not in the map and keep their numbers.
                auto it = moved.find(in.src[s].reg.index);
                if (it != moved.end()) in.src[s].reg.index = it->second;
            }
    // Dropping comes last because placed and drop refer to uniforms by their position in
    // ir.uniforms.
    std::vector<UniformBinding> kept;
    for (size_t k = 0; k < ir.uniforms.size(); ++k)
        if (!drop[k]) kept.push_back(std::move(ir.uniforms[k]));
    ir.uniforms = std::move(kept);
}

// Runs the body as LowerEntry does, but without semantics, outputs or register numbering. Findings
// are left in diag, and checkOnly stays set on return.
void Lowerer::CheckFunction(const Function& fn) {
    checkOnly = true;
    Frame frame;
    frame.scopes.emplace_back();
    frame.returned = Lit(0);
    frame.ret.type = fn.returnType;
    frame.ret.c.assign(std::max(0, fn.returnType.Components()), Lit(0));
    st.killed = Lit(0);
    for (const VarDecl& p : fn.params) {
        Var v;
        v.val.type = p.type;
        if (p.type.base == Type::Sampler) {
            v.val.sampler = -2;  // an unknown sampler
        } else {
            // Unknown values: components of a temporary nothing writes.
            RegRef t = NewTemp();
            // One temporary serves the whole parameter, so component 5 of a matrix shares lane 1
            // with component 1. What matters is that none is a literal, so nothing is folded on a
            // made-up value.
            for (int k = 0; k < p.type.Components(); ++k)
                v.val.c.push_back(Comp{false, 0, t, static_cast<uint8_t>(k % 4), false});
        }
        // A parameter that is only out starts unset, as it does in LowerEntry.
        v.initialized = p.isIn;
        frame.scopes.back()[p.name] = v;
    }
    st.frames.push_back(std::move(frame));
    if (fn.body) ExecBlock(fn.body->body);
    st.frames.pop_back();
}

// Appends the components to out without clearing it, and only after every check has passed, so a
// failure leaves out unchanged.
bool Lowerer::ConstantInitializer(const Expr& init, const Type& type, std::vector<float>& out) {
    constantOnly = true;
    st.frames.push_back(Frame());
    st.frames.back().scopes.emplace_back();
    st.frames.back().returned = Lit(0);
    int before = diag.errorCount;
    Value v = Eval(init);
    if (init.kind == Expr::InitList && !v.bad) {
        // A brace list must match exactly: {1, 2, 3} for a float4 is an error, not padded. Once
        // the count fits, the list simply takes the declared type.
        if (static_cast<int>(v.c.size()) != type.Components()) {
            diag.Error(init.loc, DIAG_CONSTRUCTOR_ARGS, "initializer does not match the parameter's type");
            return false;
        }
        v.type = type;
    }
    if (type.IsObject()) return false;
    v = Convert(v, type, init.loc, false);
    st.frames.pop_back();
    if (v.bad || diag.errorCount > before) return false;
    // Tested after the conversion, so what counts is whether the final components are literals;
    // c.v below has a meaning only for those.
    if (!v.IsConst()) {
        diag.Error(init.loc, DIAG_CANNOT_CONVERT, "initializer is not a literal expression");
        return false;
    }
    for (const Comp& c : v.c) out.push_back(c.v);
    return true;
}

}  // namespace hlslc
