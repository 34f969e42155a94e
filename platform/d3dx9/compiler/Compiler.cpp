// The compiler driver: preprocess, parse, build the parameter and technique tables, and
// compile every shader a pass names.
#include <cstring>
#include <map>
#include <set>

#include "ConstantTableComment.h"
#include "Emit.h"
#include "Lower.h"
#include "Parser.h"
#include "Preprocessor.h"
#include "States.h"
#include "hlslc/Hlslc.h"

namespace hlslc {

namespace {

// Only an exact match fills *version, so on false the caller must not read it. *vertex comes from
// the "vs_" prefix alone and is set either way. "vs_2_a" gives 0xFFFE0201, and "ps_2_b" is not in
// the list and gives false.
bool TargetVersion(const std::string& target, uint32_t* version, bool* vertex) {
    *vertex = target.compare(0, 3, "vs_") == 0;
    static const std::pair<const char*, uint32_t> targets[] = {
        {"ps_2_0", 0xFFFF0200}, {"ps_3_0", 0xFFFF0300}, {"vs_1_1", 0xFFFE0101}, {"vs_2_0", 0xFFFE0200},
        {"vs_2_a", 0xFFFE0201}, {"vs_3_0", 0xFFFE0300}};
    for (auto& t : targets)
        if (target == t.first) {
            *version = t.second;
            return true;
        }
    return false;
}

class EffectBuilder {
public:
    EffectBuilder(const Program& prog, Diagnostics& diag, const CompileOptions& options, Effect& fx)
        : prog(prog), diag(diag), options(options), fx(fx) {}

    // Fills the scope and the effect in dependency order: globals first, then the sampler and
    // shader values that refer to them by parameter number, then functions, then passes, whose
    // states may compile shaders. CheckUnused has to come after it, because only the compilations
    // here mark functions as checked.
    void Build() {
        scope.program = &prog;
        scope.packRowMajor = (options.flags & HLSLC_FLAG_PACKMATRIX_ROWMAJOR) != 0;
        for (size_t g = 0; g < prog.globals.size(); ++g) {
            const VarDecl& d = prog.globals[g];
            // The first declaration keeps the name. The later one gets neither an index entry nor
            // a parameter, so the loop below finds no parameter for it and skips it too.
            if (scope.globalIndex.count(d.name)) {
                diag.Error(d.loc, DIAG_REDEFINITION, "redefinition of '" + d.name + "'");
                continue;
            }
            scope.globalIndex[d.name] = static_cast<int>(g);
            // A static global stays known by name but is not a parameter, so global and parameter
            // numbers drift apart: after "static float a; float b;" b is global 1 but parameter 0.
            // Go through paramOfGlobal to get from one to the other.
            if (d.isStatic) continue;
            scope.paramOfGlobal[static_cast<int>(g)] = static_cast<int>(fx.parameters.size());
            fx.parameters.push_back(MakeParameter(d));
        }
        // A second pass, so that a sampler may name a texture declared further down. No parameter
        // is added from here on, which keeps the references into fx.parameters valid while shaders
        // are compiled.
        for (size_t g = 0; g < prog.globals.size(); ++g) {
            const VarDecl& d = prog.globals[g];
            auto pi = scope.paramOfGlobal.find(static_cast<int>(g));
            if (pi == scope.paramOfGlobal.end()) continue;
            if (d.hasSamplerState) SamplerStates(d, fx.parameters[pi->second]);
            if (d.type.base == Type::PixelShader || d.type.base == Type::VertexShader) ShaderObjects(d, fx.parameters[pi->second]);
        }
        for (const auto& f : prog.functions)
            if (f->body) fx.functions.push_back({f->name, MakeAnnotations(f->annotations)});
        for (const TechniqueDecl& t : prog.techniques) {
            Technique tech;
            tech.name = t.name;
            tech.annotations = MakeAnnotations(t.annotations);
            for (const PassDecl& p : t.passes) {
                Pass pass;
                pass.name = p.name;
                pass.annotations = MakeAnnotations(p.annotations);
                for (const StateEntry& e : p.states) PassState(e, pass);
                tech.passes.push_back(std::move(pass));
            }
            fx.techniques.push_back(std::move(tech));
        }
    }

    // Returns the new shader's index in fx.shaders, or -1 once an error stops it. Nothing is
    // cached: two passes that name the same function and target get two shaders.
    int CompileShader(const Function* fn, const std::string& target, const std::vector<const Expr*>& args, const Location& at) {
        uint32_t version;
        bool vertex;
        if (!TargetVersion(target, &version, &vertex)) {
            diag.Error(at, DIAG_BAD_TARGET, "unrecognized compiler target '" + target + "'");
            return -1;
        }
        // vs_1_1 is in the target table only to get this message instead of "unrecognized compiler
        // target".
        if (vertex && version < 0xFFFE0200) {
            diag.Error(at, DIAG_BAD_TARGET, "'" + target + "': vertex shaders before vs_2_0 are not supported");
            return -1;
        }
        // Pixel versions begin with 0xFFFF and vertex versions with 0xFFFE, so each is compared
        // with the limit of its own kind. Within one kind a plain integer comparison orders them:
        // 0xFFFE0201 is above 0xFFFE0200.
        if (vertex ? version > options.maxVertexShaderVersion : version > options.maxPixelShaderVersion) {
            diag.Error(at, DIAG_BAD_TARGET, "'" + target + "' is not supported by this device");
            return -1;
        }
        ShaderIR ir;
        Lowerer low(scope, diag, ir, version);
        // Marked before the lowering, and its callees right after it whether or not it succeeded,
        // so that CheckUnused does not go over a function that has already failed here.
        checked.insert(fn);
        bool lowered = low.LowerEntry(*fn, args);
        checked.insert(low.called.begin(), low.called.end());
        if (!lowered) return -1;
        Shader sh;
        if (!EmitShader(ir, fn->loc, fn->name, diag, sh)) return -1;
        // Needs the emitted shader, since it reads the register bindings and puts the table into
        // the finished token stream.
        AddConstantTable(sh, fx, scope, target, options.flags);
        fx.shaders.push_back(std::move(sh));
        return static_cast<int>(fx.shaders.size() - 1);
    }

    // Type-checks the functions no pass compiled, so their mistakes are reported too.
    void CheckUnused() {
        for (auto& f : prog.functions) {
            if (!f->body || checked.count(f.get()) || diag.TooMany()) continue;
            ShaderIR ir;
            // With no compile statement to name a target, the body is checked as ps_3_0. The IR is
            // scratch and is dropped after each function.
            Lowerer low(scope, diag, ir, 0xFFFF0300);
            low.CheckFunction(*f);
            checked.insert(f.get());
            checked.insert(low.called.begin(), low.called.end());
        }
    }

    // Public because CompileFunction sets entryUniforms before Build runs. Each Lowerer and the
    // constant table writer work from this same scope.
    EffectScope scope;

private:
    // Functions already lowered, as entry points or as their callees; CheckUnused skips them.
    std::set<const Function*> checked;
    const Program& prog;
    Diagnostics& diag;
    const CompileOptions& options;
    Effect& fx;

    // Starts from the zero values of Describe and replaces them only where an initializer can be
    // evaluated, so a failed one leaves a parameter of the right size. Annotations come through
    // here too, and their own annotations by recursion through MakeAnnotations.
    Parameter MakeParameter(const VarDecl& d) {
        Parameter p = Describe(d.name, d.type, d.rowMajor, d.columnMajor);
        p.semantic = d.semantic;
        p.registerHint = d.registerIndex;
        p.isShared = d.isShared;
        p.annotations = MakeAnnotations(d.annotations);
        const Type& t = d.type;
        if (d.init && t.base == Type::String) {
            // A string, or a brace list of them for an array (whose elements keep no text here).
            const Expr* first = d.init.get();
            bool literals = true;
            if (first->kind == Expr::InitList) {
                for (const ExprPtr& k : first->kids) literals = literals && k && k->kind == Expr::StringLit;
                first = first->kids.empty() ? nullptr : first->kids[0].get();
            }
            // For { "a", "b" } the text becomes "a". An empty list leaves first null and is
            // reported, as is a list with one element that is not a string literal.
            if (literals && first && first->kind == Expr::StringLit) p.text = first->op;
            else diag.Error(d.init->loc, DIAG_CANNOT_CONVERT, "cannot convert to 'string': expected a string literal");
        }
        // The initializer is folded to floats whatever the base type, since Parameter keeps its
        // values as floats. Struct initializers take this way as well; only object types are left
        // out.
        if (d.init && !t.IsObject()) {
            ShaderIR scratch;
            Lowerer low(scope, diag, scratch, 0xFFFF0300);
            std::vector<float> v;
            if (low.ConstantInitializer(*d.init, t, v)) p.value = v;
        }
        return p;
    }

    std::vector<Parameter> MakeAnnotations(const std::vector<VarDecl>& decls) {
        std::vector<Parameter> out;
        for (const VarDecl& a : decls) {
            if (a.type.IsObject() && a.type.base != Type::String) {
                diag.Error(a.loc, DIAG_CANNOT_CONVERT, "'" + a.name + "': annotations hold numbers and strings only");
                continue;
            }
            out.push_back(MakeParameter(a));
        }
        return out;
    }

    // Name, type, class and shape of a parameter or struct member, with zero values.
    Parameter Describe(const std::string& name, const Type& t, bool rowMajor, bool columnMajor) {
        // Calls itself for struct members, so nested structs become a tree of parameters.
        Parameter p;
        p.name = name;
        // The total over all dimensions, 6 for a[2][3], and 0 rather than 1 for something that is
        // not an array.
        p.elements = static_cast<uint32_t>(t.arraySize);
        switch (t.base) {
        case Type::Bool: p.type = PT_BOOL; break;
        case Type::Int: p.type = PT_INT; break;
        case Type::Float: p.type = PT_FLOAT; break;
        case Type::String: p.type = PT_STRING; break;
        case Type::Texture: p.type = t.samplerDim == 2 ? PT_TEXTURE2D : PT_TEXTURE; break;
        case Type::Sampler: p.type = t.samplerDim == 2 ? PT_SAMPLER2D : PT_SAMPLER; break;
        case Type::Struct: p.type = PT_STRUCT; break;
        case Type::PixelShader: p.type = PT_PIXELSHADER; break;
        case Type::VertexShader: p.type = PT_VERTEXSHADER; break;
        default: p.type = PT_VOID; break;
        }
        if (t.IsObject()) p.cls = PC_OBJECT;
        else if (t.base == Type::Struct) p.cls = PC_STRUCT;
        else if (t.isMatrix) p.cls = (rowMajor || (!columnMajor && scope.packRowMajor)) ? PC_MATRIX_ROWS : PC_MATRIX_COLUMNS;
        else p.cls = t.cols > 1 ? PC_VECTOR : PC_SCALAR;
        // An object counts as one by one, while the block below gives a struct one row as wide as
        // all the components of a single element.
        p.rows = t.IsObject() ? 1 : static_cast<uint32_t>(t.rows);
        p.columns = t.IsObject() ? 1 : static_cast<uint32_t>(t.cols);
        if (t.base == Type::Struct) {
            p.rows = 1;
            p.columns = static_cast<uint32_t>(t.ElementComponents());
            if (t.structDef)
                for (size_t m = 0; m < t.structDef->members.size(); ++m) {
                    const VarDecl& md = t.structDef->members[m];
                    Parameter member = Describe(md.name, md.type, md.rowMajor || rowMajor, md.columnMajor || columnMajor);
                    member.semantic = md.semantic;
                    // Counted in components, not bytes or registers: in { float3 a; float b; } b
                    // has offset 3.
                    member.offset = static_cast<uint32_t>(t.structDef->MemberOffset(m));
                    p.members.push_back(std::move(member));
                }
        }
        // One float for each component of every element, so float3 v[2] starts with six zeros.
        // Objects hold no numbers and get an empty vector.
        p.value.assign(t.IsObject() ? 0 : static_cast<size_t>(t.Components()), 0.0f);
        return p;
    }

    // PixelShader ps = compile ps_2_0 f(); or an array of such (NULL allowed).
    void ShaderObjects(const VarDecl& d, Parameter& p) {
        size_t count = d.type.arraySize ? static_cast<size_t>(d.type.arraySize) : 1;
        // UINT32_MAX stands for "no shader". Elements that are NULL, have no initializer or failed
        // to compile keep it.
        p.shaders.assign(count, UINT32_MAX);
        if (!d.init) return;
        std::vector<const Expr*> values;
        if (d.init->kind == Expr::InitList)
            for (const ExprPtr& k : d.init->kids) values.push_back(k.get());
        else
            values.push_back(d.init.get());
        // The list must match the array exactly; the loop below indexes values by element and
        // relies on that.
        if (values.size() != count) {
            diag.Error(d.init->loc, DIAG_CANNOT_CONVERT, "'" + d.name + "': expected " + std::to_string(count) + " shaders");
            return;
        }
        for (size_t k = 0; k < count; ++k) {
            int sh = -1;
            if (ShaderValue(*values[k], d.type.base == Type::PixelShader ? "PixelShader" : "VertexShader", &sh)) p.shaders[k] = sh < 0 ? UINT32_MAX : static_cast<uint32_t>(sh);
        }
    }

    // Tries the named values of this kind of state first and a constant expression second, so a
    // state name wins over a global that is spelled the same.
    bool StateNumber(const Expr& e, StateValueKind kind, uint32_t* value) {
        if (e.kind == Expr::Ident && StateValueName(kind, e.op, value)) return true;
        ShaderIR scratch;
        Lowerer low(scope, diag, scratch, 0xFFFF0300);
        std::vector<float> v;
        // Remembered so that the general message is added only when the evaluation has not
        // reported something more exact itself.
        int before = diag.errorCount;
        if (e.kind == Expr::Ident && !scope.globalIndex.count(e.op)) {
            diag.Error(e.loc, DIAG_UNDECLARED, "undeclared identifier '" + e.op + "'");
            return false;
        }
        if (!low.ConstantInitializer(e, Type::Scalar(kind == SV_FLOAT ? Type::Float : Type::Float), v) || v.empty()) {
            if (diag.errorCount == before) diag.Error(e.loc, DIAG_CANNOT_CONVERT, "state value is not a literal expression");
            return false;
        }
        // A float state keeps its bit pattern, so 1.0 is stored as 0x3F800000. Other kinds go
        // through a signed 64-bit integer, because converting a negative float straight to
        // unsigned is undefined; this way -1 becomes 0xFFFFFFFF.
        if (kind == SV_FLOAT) std::memcpy(value, &v[0], 4);
        else *value = static_cast<uint32_t>(static_cast<long long>(v[0]));
        return true;
    }

    // <name>, (name) or name naming a global of the wanted object type.
    int ObjectParam(const Expr* e, Type::Base want, const char* what) {
        while (e && e->kind == Expr::Unary && e->op == "<>") e = e->kids[0].get();
        if (!e || e->kind != Expr::Ident) {
            diag.Error(e ? e->loc : Location{}, DIAG_CANNOT_CONVERT, std::string("expected a ") + what + " name");
            return -1;
        }
        auto gi = scope.globalIndex.find(e->op);
        if (gi == scope.globalIndex.end()) {
            diag.Error(e->loc, DIAG_UNDECLARED, "undeclared identifier '" + e->op + "'");
            return -1;
        }
        const VarDecl& g = prog.globals[gi->second];
        auto pi = scope.paramOfGlobal.find(gi->second);
        // A static global is found by name but has no parameter to refer to, so it is refused even
        // when its type is the wanted one.
        if (g.type.base != want || pi == scope.paramOfGlobal.end()) {
            diag.Error(e->loc, DIAG_CANNOT_CONVERT, "cannot convert from '" + g.type.Name() + "' to '" + what + "'");
            return -1;
        }
        return pi->second;
    }

    void SamplerStates(const VarDecl& d, Parameter& p) {
        for (const StateEntry& e : d.samplerStates) {
            StateAssignment a;
            a.index = static_cast<uint32_t>(e.index);
            if (e.name == "Texture" || e.name == "texture") {
                a.kind = SK_TEXTURE;
                a.param = ObjectParam(e.value.get(), Type::Texture, "texture");
                // A failed entry is dropped and the loop goes on, so one run reports the mistakes
                // in all of a sampler's states.
                if (a.param >= 0) p.samplerStates.push_back(a);
                continue;
            }
            const StateInfo* info = FindSamplerState(e.name);
            if (!info) {
                diag.Error(e.loc, DIAG_UNDECLARED, "unknown sampler state '" + e.name + "'");
                continue;
            }
            a.kind = SK_SAMPLER;
            a.state = info->state;
            if (StateNumber(*e.value, info->kind, &a.value)) p.samplerStates.push_back(a);
        }
    }

    // NULL (*shader = -1) or compile <target> <function>(args) for the state `state`
    // ("PixelShader", "VertexShader"); false after an error.
    bool ShaderValue(const Expr& v, const std::string& state, int* shader) {
        bool pixel = state == "PixelShader";
        // Success with -1 means NULL, while a failed compile also leaves -1 but returns false.
        // Callers have to look at the return value before the index.
        if (v.kind == Expr::Ident && (v.op == "NULL" || v.op == "null")) {
            *shader = -1;
            return true;
        }
        if (v.kind != Expr::Compile) {
            diag.Error(v.loc, DIAG_CANNOT_CONVERT, state + " expects 'compile <target> <function>(...)', a shader variable or NULL");
            return false;
        }
        const Expr& call = *v.kids[0];
        uint32_t version;
        bool vertex;
        // Only a known target of the wrong kind is refused here. An unknown one passes on to
        // CompileShader, which reports it.
        if (TargetVersion(v.op, &version, &vertex) && vertex != !pixel) {
            diag.Error(v.loc, DIAG_BAD_TARGET, "'" + v.op + "' cannot be assigned to " + state);
            return false;
        }
        // Prototypes are passed over, and with several definitions of one name the last one is
        // used. CompileFunction picks its entry point by the same rule.
        const Function* fn = nullptr;
        for (auto& f : prog.functions)
            if (f->name == call.op && f->body) fn = f.get();
        if (!fn) {
            diag.Error(call.loc, DIAG_ENTRY_NOT_FOUND, "'" + call.op + "': entrypoint not found");
            return false;
        }
        std::vector<const Expr*> args;
        for (auto& k : call.kids) args.push_back(k.get());
        *shader = CompileShader(fn, v.op, args, v.loc);
        return *shader >= 0;
    }

    // A pass's shader state naming a shader parameter: ps, (ps), <ps>, ps[2] or ps[n] with
    // n an int parameter. False when the value is not of that form (nothing is reported);
    // true with a.param < 0 after an error.
    bool ShaderVariable(const Expr& value, const std::string& state, StateAssignment& a) {
        const Expr* v = &value;
        while (v->kind == Expr::Unary && v->op == "<>") v = v->kids[0].get();
        const Expr* index = nullptr;
        // Only a plain name may be indexed. Anything else keeps its Index kind, fails the test
        // below and is left to ShaderValue.
        if (v->kind == Expr::Index && v->kids.size() == 2 && v->kids[0]->kind == Expr::Ident) {
            index = v->kids[1].get();
            v = v->kids[0].get();
        }
        // A compile expression or NULL is not a variable; false hands it to ShaderValue, with
        // nothing reported so far.
        if (v->kind != Expr::Ident || v->op == "NULL" || v->op == "null") return false;
        Type::Base want = state == "PixelShader" ? Type::PixelShader : Type::VertexShader;
        a.param = ObjectParam(v, want, state == "PixelShader" ? "pixelshader" : "vertexshader");
        if (a.param < 0) return true;
        const Parameter& p = fx.parameters[a.param];
        a.value = 0;
        if (!index) {
            if (p.elements) diag.Error(v->loc, DIAG_CANNOT_CONVERT, "'" + p.name + "' is an array: name one element");
            return true;
        }
        auto gi = index->kind == Expr::Ident ? scope.globalIndex.find(index->op) : scope.globalIndex.end();
        // A const int has a known value and is folded like a literal further down. Any other
        // global has to be an int parameter, whose number goes into selector so that the element
        // can be chosen from its value later.
        if (gi != scope.globalIndex.end() && !prog.globals[gi->second].isConst) {
            const VarDecl& g = prog.globals[gi->second];
            auto pi = scope.paramOfGlobal.find(gi->second);
            if (pi == scope.paramOfGlobal.end() || !g.type.IsScalar() || g.type.base != Type::Int) {
                diag.Error(index->loc, DIAG_CANNOT_CONVERT, "a shader array is indexed by a literal or an int parameter");
                a.param = -1;
                return true;
            }
            a.selector = pi->second;
            return true;
        }
        uint32_t element = 0;
        if (!StateNumber(*index, SV_INT, &element)) {
            a.param = -1;
            return true;
        }
        // A parameter that is not an array has elements 0 and is treated as having one, so ps[0]
        // is accepted and ps[1] is not. A negative index has wrapped to a huge unsigned value by
        // now: -1 is 0xFFFFFFFF and fails here as well.
        if (element >= std::max(1u, p.elements)) {
            diag.Error(index->loc, DIAG_INVALID_SUBSCRIPT, "array index out of bounds");
            a.param = -1;
            return true;
        }
        a.value = element;
        return true;
    }

    // Sorts a state by name into shader, sampler or texture binding, or render state. An entry
    // that cannot be resolved is reported and left out, and Build carries on with the next one.
    void PassState(const StateEntry& e, Pass& pass) {
        StateAssignment a;
        a.index = static_cast<uint32_t>(e.index);
        if (e.name == "PixelShader" || e.name == "VertexShader") {
            a.kind = e.name == "PixelShader" ? SK_PIXEL_SHADER : SK_VERTEX_SHADER;
            // True also covers a variable that was reported as wrong, so ShaderValue must not run
            // after it or the same value would be reported twice.
            if (ShaderVariable(*e.value, e.name, a)) {
                if (a.param >= 0) pass.states.push_back(a);
                return;
            }
            int sh = -1;
            if (!ShaderValue(*e.value, e.name, &sh)) return;
            // NULL is still recorded as an assignment, with UINT32_MAX as its value, which keeps
            // it apart from a pass that does not mention the shader at all.
            a.value = sh < 0 ? UINT32_MAX : static_cast<uint32_t>(sh);
            pass.states.push_back(a);
            return;
        }
        if (e.name == "Sampler" || e.name == "Texture") {
            bool sampler = e.name == "Sampler";
            a.kind = sampler ? SK_SAMPLER_BIND : SK_TEXTURE;
            a.param = ObjectParam(e.value.get(), sampler ? Type::Sampler : Type::Texture, sampler ? "sampler" : "texture");
            if (a.param >= 0) pass.states.push_back(a);
            return;
        }
        const StateInfo* info = FindRenderState(e.name);
        if (!info) {
            diag.Error(e.loc, DIAG_UNDECLARED, "unknown state '" + e.name + "'");
            return;
        }
        a.kind = SK_RENDER;
        a.state = info->state;
        if (StateNumber(*e.value, info->kind, &a.value)) pass.states.push_back(a);
    }
};

// Asks only whether a value is returned somewhere, not on every path: "if (x) return 1;" is
// enough. Loops, branches and switch cases all keep their statements in body, so the recursion
// reaches them.
bool ReturnsAValue(const Stmt& s) {
    if (s.kind == Stmt::Return && s.expr) return true;
    if (s.kind == Stmt::Discard) return true;  // a pixel that is discarded writes nothing
    for (const StmtPtr& k : s.body)
        if (k && ReturnsAValue(*k)) return true;
    return false;
}

// A function with a result type and no return of a value anywhere would leave its result
// undefined; the platform's compiler refuses it whether or not a pass uses it.
void CheckReturns(const Program& prog, Diagnostics& diag) {
    for (const auto& f : prog.functions)
        if (f->body && f->returnType.base != Type::Void && f->returnType.base != Type::Error &&
            !ReturnsAValue(*f->body))
            diag.Error(f->loc, DIAG_MISSING_RETURN, "'" + f->name + "': function must return a value");
}

// Without a compile statement to give them values, the entry point's uniform parameters are
// uniforms of the program, which the constant table names "$name".
std::set<std::string> HoistEntryUniforms(Program& prog, const std::string& entry) {
    // Has to run before Build, which turns the moved declarations into parameters like any other
    // global. They go to the end of the list, so one that shares its name with a real global is
    // reported there as a redefinition.
    std::set<std::string> names;
    for (auto& f : prog.functions) {
        if (f->name != entry || !f->body) continue;
        std::vector<VarDecl> kept;
        for (VarDecl& p : f->params) {
            if (!p.isUniform) {
                kept.push_back(std::move(p));
                continue;
            }
            // The name has to be copied before the declaration is moved away on the next line.
            names.insert(p.name);
            prog.globals.push_back(std::move(p));
        }
        f->params = std::move(kept);
    }
    return names;
}

// The effect is handed over only when there were no errors; otherwise the result carries the
// messages and an empty effect.
Result Finish(Diagnostics& diag, Effect&& fx) {
    Result r;
    r.errorCount = diag.errorCount;
    r.ok = diag.errorCount == 0;
    r.messages = diag.text;
    if (r.ok) r.effect = std::move(fx);
    return r;
}

bool Front(const std::string& source, const CompileOptions& options, Diagnostics& diag, Program& prog) {
    diag.AddFile(options.fileName);
    // Checked before the preprocessor, so an oversized source costs no further work.
    if (source.size() > HLSLC_MAX_SOURCE_BYTES) {
        diag.Error(Location{0, 1, 1}, DIAG_LIMIT, "source is too large (" + std::to_string(source.size()) + " bytes)");
        return false;
    }
    std::vector<Token> tokens = Preprocess(source, options, diag);
    // Illegal characters are left out of the tokens, so the parser and the checks after it
    // can still report the mistakes that follow; any other error stops here.
    if (diag.errorCount > diag.illegalCharacters) return false;
    Parse(tokens, prog, diag);
    // True with illegal characters counted still lets the later checks run, but the error count
    // stays above zero and Finish will not return an effect.
    return diag.errorCount == diag.illegalCharacters;
}

}  // namespace

// Return checks come first, then the passes, then whatever the passes did not reach. If the front
// end fails, all three are skipped and only its messages are returned.
Result CompileEffect(const std::string& source, const CompileOptions& options) {
    Diagnostics diag;
    Program prog;
    Effect fx;
    if (Front(source, options, diag, prog)) {
        CheckReturns(prog, diag);
        EffectBuilder b(prog, diag, options, fx);
        b.Build();
        b.CheckUnused();
    }
    return Finish(diag, std::move(fx));
}

// Compiles one function without a technique: its uniform parameters become globals first, so the
// shader is compiled with no arguments. Build still compiles the passes the source contains, and
// the shader of the entry point is therefore the last one in fx.shaders.
Result CompileFunction(const std::string& source, const std::string& entry, const std::string& target,
                       const CompileOptions& options) {
    Diagnostics diag;
    Program prog;
    Effect fx;
    if (Front(source, options, diag, prog)) {
        CheckReturns(prog, diag);
        std::set<std::string> hoisted = HoistEntryUniforms(prog, entry);
        EffectBuilder b(prog, diag, options, fx);
        // Set before any shader is compiled, because the table writer uses it to decide which
        // names get the "$".
        b.scope.entryUniforms = hoisted;
        b.Build();
        const Function* fn = nullptr;
        for (auto& f : prog.functions)
            if (f->name == entry && f->body) fn = f.get();
        // After errors in the declarations or passes the entry point is not compiled at all.
        // CheckUnused is not called here, so functions that neither the entry point nor a pass
        // reaches are not type-checked.
        if (!fn) diag.Error(Location{0, 1, 1}, DIAG_ENTRY_NOT_FOUND, "'" + entry + "': entrypoint not found");
        else if (diag.errorCount == 0) b.CompileShader(fn, target, {}, fn->loc);
    }
    return Finish(diag, std::move(fx));
}

}  // namespace hlslc
