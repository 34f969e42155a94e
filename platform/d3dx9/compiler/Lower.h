// Lowering: type-checks the functions a shader uses and turns them into the vector IR,
// inlining calls, unrolling loops, flattening branches and folding constants.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "Ast.h"
#include "Ir.h"
#include "hlslc/Hlslc.h"

namespace hlslc {

// One scalar component of a value: a literal or one component of a register.
struct Comp {
    bool lit = true;
    float v = 0;
    RegRef r;
    uint8_t c = 0;
    bool neg = false;
    bool operator==(const Comp& o) const {
        return lit == o.lit && (lit ? v == o.v || (v != v && o.v != o.v) : (r == o.r && c == o.c && neg == o.neg));
    }
};

struct Value {
    Type type;
    std::vector<Comp> c;
    int sampler = -1;  // SamplerKey for sampler values (-2: unknown while checking)
    bool bad = false;  // an error was reported for it already
    bool IsConst() const {
        for (const Comp& x : c)
            if (!x.lit) return false;
        return true;
    }
};

// The parts of an effect a shader may reference.
struct EffectScope {
    const Program* program = nullptr;
    std::map<std::string, int> globalIndex;  // name -> index in program->globals
    std::map<int, int> paramOfGlobal;        // global index -> effect parameter index
    bool packRowMajor = false;
    std::set<std::string> entryUniforms;  // entry parameters compiled as uniforms ("$name" in the table)
};

struct Var {
    Value val;
    bool isConst = false;
    bool initialized = true;
};

struct Frame {
    std::vector<std::map<std::string, Var>> scopes;
    Value ret;
    Comp returned;  // 0/1
    std::vector<std::pair<Comp, Comp>> loops;  // (broke, continued) per active loop
};

struct ExecState {
    std::vector<Frame> frames;
    std::map<std::string, Var> statics;  // static globals, per shader
    Comp killed;                        // 0/1: discard or clip fired
};

bool AllLitHelper(const std::vector<Comp>& a);

// The most components a local variable or a global loaded into registers may have.
constexpr int MAX_LOCAL_COMPONENTS = 4096;

class Lowerer {
public:
    Lowerer(const EffectScope& scope, Diagnostics& diag, ShaderIR& ir, uint32_t version)
        : scope(scope), diag(diag), ir(ir), version(version) {}

    bool LowerEntry(const Function& entry, const std::vector<const Expr*>& uniformArgs);
    // Type-checks a function no pass compiles: parameters are unknown values, loops whose
    // condition depends on them run once. Reports errors; emits nothing anyone uses.
    void CheckFunction(const Function& fn);
    std::vector<const Function*> called;  // user functions inlined so far
    // Evaluates a global initializer; literals only.
    bool ConstantInitializer(const Expr& init, const Type& type, std::vector<float>& out);

    // ---- used by the intrinsics ----
    const EffectScope& scope;
    Diagnostics& diag;
    ShaderIR& ir;
    uint32_t version;
    bool constantOnly = false;
    bool checkOnly = false;
    bool aborted = false;
    ExecState st;
    int callDepth = 0;
    long totalIterations = 0;  // unrolled iterations in this shader, all loops together
    int repDepth = 0;          // rep loops enclosing the statement being lowered
    long repBodyRuns = 0;      // bodies of rep loops lowered, trials included
    int flowDepth = 0;  // non-literal branches enclosing the current statement
    const Expr* currentCall = nullptr;
    bool resolvingLValue = false;  // indexing an l-value: the index must be a literal  // the intrinsic call being lowered (for out arguments)

    bool Ps3() const { return version >= 0xFFFF0300; }
    bool Vertex() const { return (version >> 16) == 0xFFFE; }
    bool Model3() const { return (version & 0xFFFF) >= 0x0300; }  // vs_3_0 or ps_3_0
    bool AnySwizzle() const { return Ps3() || Vertex(); }
    int MaxConstants() const { return Vertex() ? 256 : Ps3() ? 224 : 32; }
    // ---- vertex shaders (LowerVertex.cpp) ----
    // An input register read by semantic; false with an error when the semantic is not one.
    bool VertexInput(const Type& t, const std::string& semantic, const Location& loc, Value& out);
    // Checks an output semantic and records the output; false with an error.
    bool VertexOutputSemantic(const std::string& semantic, const Type& t, const Location& loc, std::string& key);
    void VertexOutputMoves(std::vector<std::pair<std::string, std::vector<Comp>>>& outs, const Location& loc);
    // cmp (a >= 0 ? b : c) from sge, slt and products, vertex shaders having no cmp.
    std::vector<Comp> VertexCmp(const std::vector<Comp>& a, const std::vector<Comp>& b, const std::vector<Comp>& c,
                                const Location& loc);
    // base[index] for a uniform array in consecutive constant registers through a0; false
    // when base is not such an array.
    bool RelativeIndex(const Value& base, const Comp& index, int count, int stride, const Type& el, const Location& loc,
                       Value& out);
    Value Eval(const Expr& e);
    Value Convert(const Value& v, const Type& to, const Location& loc, bool explicitCast);
    Value ConvertComponents(const Value& v, const Type& to, const Location& loc);
    // The value of a declaration's initializer (it has one), converted to the declared type;
    // a brace list must give exactly the type's components.
    Value Initializer(const VarDecl& d);
    Value Bad() {
        Value v;
        v.type = Type::Scalar(Type::Error);
        v.bad = true;
        return v;
    }
    static Value Literal(float f, Type::Base base = Type::Float) {
        Value v;
        v.type = Type::Scalar(base);
        v.c.push_back(Comp{true, f, {}, 0, false});
        return v;
    }
    // Component-wise operations on equal-width component lists (folded when literal).
    std::vector<Comp> Op1(IrOp op, const std::vector<Comp>& a, const Location& loc);
    std::vector<Comp> Op2(IrOp op, const std::vector<Comp>& a, const std::vector<Comp>& b, const Location& loc);
    std::vector<Comp> Op3(IrOp op, const std::vector<Comp>& a, const std::vector<Comp>& b, const std::vector<Comp>& c,
                          const Location& loc);
    // into: write the result into lane `lane` of an existing temporary (one register for
    // all components of a matrix product) instead of a fresh one.
    Comp Dot(const std::vector<Comp>& a, const std::vector<Comp>& b, const Location& loc, const RegRef* into = nullptr,
             int lane = 0);
    std::vector<Comp> Select(const Comp& cond, const std::vector<Comp>& a, const std::vector<Comp>& b, const Location& loc);
    std::vector<Comp> Sincos(const Comp& a, bool wantSin, bool wantCos, const Location& loc);  // {cos, sin}
    std::vector<Comp> Normalize3(const std::vector<Comp>& a, const Location& loc);
    // dim: the tex* family (1, 2, 3 or 6 for texCUBE), which decides the sampler's declaration.
    std::vector<Comp> Texture(IrOp op, const std::vector<Comp>& coord, int samplerParam, int dim, const Location& loc,
                              const std::vector<Comp>* ddx = nullptr, const std::vector<Comp>* ddy = nullptr);
    std::vector<Comp> Neg(std::vector<Comp> a);
    std::vector<Comp> Broadcast(const Comp& c, size_t n) { return std::vector<Comp>(n, c); }
    std::vector<Comp> ToBool(const std::vector<Comp>& a, const Location& loc);  // != 0 as 0/1
    std::vector<Comp> Trunc(const std::vector<Comp>& a, const Location& loc);
    Comp Lit(float f) { return Comp{true, f, {}, 0, false}; }
    Src MakeSource(const std::vector<Comp>& comps, uint8_t mask, bool identityOnly, const Location& loc);
    RegRef NewTemp() { return RegRef{RF_TEMP, ir.vregCount++}; }
    void Emit(const Inst& inst);
    // Emits inst into a fresh temporary unless the same computation exists (values are
    // never overwritten, so common subexpressions can always be shared).
    RegRef EmitShared(Inst inst);
    std::map<std::string, RegRef> shared;
    std::map<std::string, Comp> sharedLanes;  // scalar-only operations: the lane holding each result
    std::map<std::string, Src> gathered;
    std::vector<uint8_t> literalFixed;  // per literal register: lanes some source reads
    int SamplerRegister(int key, const Location& loc);
    int SamplerBinding(int key) const;
    Value CallIntrinsic(const std::string& name, std::vector<Value>& args, const Location& loc, bool* found);

private:
    // ---- statements ----
    void ExecBlock(const std::vector<StmtPtr>& stmts);
    void Exec(const Stmt& s);
    void ExecGuarded(const Stmt& s);
    void ExecIf(const Stmt& s);
    bool ConditionIsScalar(const Value& c, const Stmt& s);
    void ExecLoop(const Stmt& s);
    // Vertex shaders: a loop counted by a uniform int, run by rep (LowerLoops.cpp).
    void RepLoop(const Stmt& s);
    // ps_3_0: the counter of the loop being emitted, while it counts like aL (from 0 by 1,
    // written only by the loop's step); uniform arrays read at it use aL.
    Comp loopCounter;
    bool loopCounterValid = false;
    bool loopCounterUsed = false;
    std::map<std::pair<int, uint8_t>, RegRef> counterLoads;  // (register, lanes) read at aL in this loop
    // The lanes `mask` of `reg` read at aL into a temporary, once per loop for each key.
    RegRef LoopCounterLoad(RegRef reg, int key, uint8_t mask, const Location& loc);
    // An input array whose elements are successive input registers, read at aL.
    bool CounterIndexedInput(const Value& base, int count, int stride, const Type& el, const Location& loc, Value& out);
    bool RepCount(const Stmt& s, int* param);
    void ExecSwitch(const Stmt& s);
    void ExecUnder(const Comp& cond, const std::vector<StmtPtr>& stmts, const Location& loc);
    void Declare(const VarDecl& d, bool isParamStatic);
    Comp Stopped();
    void MergeState(const Comp& cond, ExecState& thenState, const ExecState& elseState, const Location& loc);
    void MergeVars(const Comp& cond, std::map<std::string, Var>& a, const std::map<std::string, Var>& b, const Location& loc);
    Comp MergeComp(const Comp& cond, const Comp& a, const Comp& b, const Location& loc);

    // ---- expressions ----
    Var* FindVar(const std::string& name);
    Value LoadGlobal(const std::string& name, const Location& loc, bool* found);
    Value Binary(const std::string& op, Value a, Value b, const Location& loc);
    Value Arith(const std::string& op, const Value& a, const Value& b, const Location& loc);
    Value Member(const Value& base, const std::string& name, const Location& loc);
    Value Index(const Value& base, const Expr& indexExpr, const Location& loc);
    Value CallFunction(const Expr& call);
    Value CallTextureMethod(const Expr& call);
    Value Construct(const Type& t, const std::vector<Value>& args, const Location& loc);

  public:
    struct LRef {
        std::string name;
        std::vector<int> idx;
        Type type;
        bool ok = false;
    };
    LRef ResolveLValue(const Expr& e);
    void Store(const LRef& ref, const Value& v, const Location& loc);
    Value LoadLValue(const LRef& ref);

  private:
    Value Assign(const Expr& e);
    Value IncDec(const Expr& e, bool post);

    bool BindInputs(const Function& entry, std::vector<Value>& args, const std::vector<const Expr*>& uniformArgs);
    bool InputValue(const Type& t, const std::string& semantic, const Location& loc, Value& out);
    void StoreOutputs(const Type& t, const std::string& semantic, const Value& v, const Location& loc,
                      std::vector<std::pair<std::string, std::vector<Comp>>>& outs);
    void NumberSamplers();
    void NumberConstants();
    void StructRegisters(const Type& t, bool rowMajor, int& reg, std::vector<uint16_t>& layout);
    std::map<int, int> uniformBase;  // param -> first register
    std::vector<bool> constUsed = std::vector<bool>(256, false);
    std::map<int, int> samplerOfParam;  // SamplerKey -> sampler register
};

}  // namespace hlslc
