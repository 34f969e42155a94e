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

    void Build() {
        scope.program = &prog;
        scope.packRowMajor = (options.flags & HLSLC_FLAG_PACKMATRIX_ROWMAJOR) != 0;
        for (size_t g = 0; g < prog.globals.size(); ++g) {
            const VarDecl& d = prog.globals[g];
            if (scope.globalIndex.count(d.name)) {
                diag.Error(d.loc, DIAG_REDEFINITION, "redefinition of '" + d.name + "'");
                continue;
            }
            scope.globalIndex[d.name] = static_cast<int>(g);
            if (d.isStatic) continue;
            scope.paramOfGlobal[static_cast<int>(g)] = static_cast<int>(fx.parameters.size());
            fx.parameters.push_back(MakeParameter(d));
        }
        for (size_t g = 0; g < prog.globals.size(); ++g) {
            const VarDecl& d = prog.globals[g];
            auto pi = scope.paramOfGlobal.find(static_cast<int>(g));
            if (pi != scope.paramOfGlobal.end() && d.hasSamplerState) SamplerStates(d, fx.parameters[pi->second]);
        }
        for (const TechniqueDecl& t : prog.techniques) {
            Technique tech;
            tech.name = t.name;
            for (const PassDecl& p : t.passes) {
                Pass pass;
                pass.name = p.name;
                for (const StateEntry& e : p.states) PassState(e, pass);
                tech.passes.push_back(std::move(pass));
            }
            fx.techniques.push_back(std::move(tech));
        }
    }

    int CompileShader(const Function* fn, const std::string& target, const std::vector<const Expr*>& args, const Location& at) {
        uint32_t version;
        bool vertex;
        if (!TargetVersion(target, &version, &vertex)) {
            diag.Error(at, DIAG_BAD_TARGET, "unrecognized compiler target '" + target + "'");
            return -1;
        }
        if (vertex && version < 0xFFFE0200) {
            diag.Error(at, DIAG_BAD_TARGET, "'" + target + "': vertex shaders before vs_2_0 are not supported");
            return -1;
        }
        if (vertex ? version > options.maxVertexShaderVersion : version > options.maxPixelShaderVersion) {
            diag.Error(at, DIAG_BAD_TARGET, "'" + target + "' is not supported by this device");
            return -1;
        }
        ShaderIR ir;
        Lowerer low(scope, diag, ir, version);
        checked.insert(fn);
        bool lowered = low.LowerEntry(*fn, args);
        checked.insert(low.called.begin(), low.called.end());
        if (!lowered) return -1;
        Shader sh;
        if (!EmitShader(ir, fn->loc, fn->name, diag, sh)) return -1;
        AddConstantTable(sh, fx, scope, target, options.flags);
        fx.shaders.push_back(std::move(sh));
        return static_cast<int>(fx.shaders.size() - 1);
    }

    // Type-checks the functions no pass compiled, so their mistakes are reported too.
    void CheckUnused() {
        for (auto& f : prog.functions) {
            if (!f->body || checked.count(f.get()) || diag.TooMany()) continue;
            ShaderIR ir;
            Lowerer low(scope, diag, ir, 0xFFFF0300);
            low.CheckFunction(*f);
            checked.insert(f.get());
            checked.insert(low.called.begin(), low.called.end());
        }
    }

    EffectScope scope;

private:
    std::set<const Function*> checked;
    const Program& prog;
    Diagnostics& diag;
    const CompileOptions& options;
    Effect& fx;

    Parameter MakeParameter(const VarDecl& d) {
        Parameter p;
        p.name = d.name;
        p.semantic = d.semantic;
        p.registerHint = d.registerIndex;
        p.elements = static_cast<uint32_t>(d.type.arraySize);
        const Type& t = d.type;
        switch (t.base) {
        case Type::Bool: p.type = PT_BOOL; break;
        case Type::Int: p.type = PT_INT; break;
        case Type::Float: p.type = PT_FLOAT; break;
        case Type::String: p.type = PT_STRING; break;
        case Type::Texture: p.type = t.samplerDim == 2 ? PT_TEXTURE2D : PT_TEXTURE; break;
        case Type::Sampler: p.type = t.samplerDim == 2 ? PT_SAMPLER2D : PT_SAMPLER; break;
        case Type::Struct: p.type = PT_STRUCT; break;
        default: p.type = PT_VOID; break;
        }
        if (t.IsObject()) p.cls = PC_OBJECT;
        else if (t.base == Type::Struct) p.cls = PC_STRUCT;
        else if (t.isMatrix) p.cls = (d.rowMajor || (!d.columnMajor && scope.packRowMajor)) ? PC_MATRIX_ROWS : PC_MATRIX_COLUMNS;
        else p.cls = t.cols > 1 ? PC_VECTOR : PC_SCALAR;
        p.rows = t.IsObject() ? 1 : static_cast<uint32_t>(t.rows);
        p.columns = t.IsObject() ? 1 : static_cast<uint32_t>(t.cols);
        if (t.base == Type::Struct) {
            p.rows = 1;
            p.columns = static_cast<uint32_t>(t.ElementComponents());
        }
        p.value.assign(t.IsObject() ? 0 : static_cast<size_t>(t.Components()), 0.0f);
        if (d.init && !t.IsObject()) {
            ShaderIR scratch;
            Lowerer low(scope, diag, scratch, 0xFFFF0300);
            std::vector<float> v;
            if (low.ConstantInitializer(*d.init, t, v)) p.value = v;
        }
        return p;
    }

    bool StateNumber(const Expr& e, StateValueKind kind, uint32_t* value) {
        if (e.kind == Expr::Ident && StateValueName(kind, e.op, value)) return true;
        ShaderIR scratch;
        Lowerer low(scope, diag, scratch, 0xFFFF0300);
        std::vector<float> v;
        int before = diag.errorCount;
        if (e.kind == Expr::Ident && !scope.globalIndex.count(e.op)) {
            diag.Error(e.loc, DIAG_UNDECLARED, "undeclared identifier '" + e.op + "'");
            return false;
        }
        if (!low.ConstantInitializer(e, Type::Scalar(kind == SV_FLOAT ? Type::Float : Type::Float), v) || v.empty()) {
            if (diag.errorCount == before) diag.Error(e.loc, DIAG_CANNOT_CONVERT, "state value is not a literal expression");
            return false;
        }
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

    void PassState(const StateEntry& e, Pass& pass) {
        StateAssignment a;
        a.index = static_cast<uint32_t>(e.index);
        if (e.name == "PixelShader" || e.name == "VertexShader") {
            bool pixel = e.name == "PixelShader";
            a.kind = pixel ? SK_PIXEL_SHADER : SK_VERTEX_SHADER;
            const Expr& v = *e.value;
            if (v.kind == Expr::Ident && (v.op == "NULL" || v.op == "null")) {
                a.value = UINT32_MAX;
                pass.states.push_back(a);
                return;
            }
            if (v.kind != Expr::Compile) {
                diag.Error(v.loc, DIAG_CANNOT_CONVERT, e.name + " expects 'compile <target> <function>(...)' or NULL");
                return;
            }
            const Expr& call = *v.kids[0];
            uint32_t version;
            bool vertex;
            if (TargetVersion(v.op, &version, &vertex) && vertex != !pixel) {
                diag.Error(v.loc, DIAG_BAD_TARGET, "'" + v.op + "' cannot be assigned to " + e.name);
                return;
            }
            const Function* fn = nullptr;
            for (auto& f : prog.functions)
                if (f->name == call.op && f->body) fn = f.get();
            if (!fn) {
                diag.Error(call.loc, DIAG_ENTRY_NOT_FOUND, "'" + call.op + "': entrypoint not found");
                return;
            }
            std::vector<const Expr*> args;
            for (auto& k : call.kids) args.push_back(k.get());
            int sh = CompileShader(fn, v.op, args, v.loc);
            if (sh < 0) return;
            a.value = static_cast<uint32_t>(sh);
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
    if (source.size() > HLSLC_MAX_SOURCE_BYTES) {
        diag.Error(Location{0, 1, 1}, DIAG_LIMIT, "source is too large (" + std::to_string(source.size()) + " bytes)");
        return false;
    }
    std::vector<Token> tokens = Preprocess(source, options, diag);
    // Illegal characters are left out of the tokens, so the parser and the checks after it
    // can still report the mistakes that follow; any other error stops here.
    if (diag.errorCount > diag.illegalCharacters) return false;
    Parse(tokens, prog, diag);
    return diag.errorCount == diag.illegalCharacters;
}

}  // namespace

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

Result CompileFunction(const std::string& source, const std::string& entry, const std::string& target,
                       const CompileOptions& options) {
    Diagnostics diag;
    Program prog;
    Effect fx;
    if (Front(source, options, diag, prog)) {
        CheckReturns(prog, diag);
        EffectBuilder b(prog, diag, options, fx);
        b.Build();
        const Function* fn = nullptr;
        for (auto& f : prog.functions)
            if (f->name == entry && f->body) fn = f.get();
        if (!fn) diag.Error(Location{0, 1, 1}, DIAG_ENTRY_NOT_FOUND, "'" + entry + "': entrypoint not found");
        else if (diag.errorCount == 0) b.CompileShader(fn, target, {}, fn->loc);
    }
    return Finish(diag, std::move(fx));
}

}  // namespace hlslc
