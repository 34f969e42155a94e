// Lowering of statements: blocks, declarations, flattened branches with merged state, and
// unrolled loops.
#include "Lower.h"

#include <algorithm>

namespace hlslc {

// ---------------------------------------------------------------- statements

Comp Lowerer::Stopped() {
    Frame& f = st.frames.back();
    Comp s = f.returned;
    if (!f.loops.empty()) {
        Comp b = f.loops.back().first, c = f.loops.back().second;
        s = Op2(OP_MAX, {s}, {b}, {})[0];
        s = Op2(OP_MAX, {s}, {c}, {})[0];
    }
    return s;
}

Comp Lowerer::MergeComp(const Comp& cond, const Comp& a, const Comp& b, const Location& loc) {
    return Select(cond, {a}, {b}, loc)[0];
}

void Lowerer::MergeVars(const Comp& cond, std::map<std::string, Var>& a, const std::map<std::string, Var>& b,
                        const Location& loc) {
    for (auto& [name, var] : a) {
        auto it = b.find(name);
        if (it == b.end() || var.val.c.size() != it->second.val.c.size()) continue;
        var.val.c = Select(cond, var.val.c, it->second.val.c, loc);
        var.initialized = var.initialized && it->second.initialized;
    }
}

// thenState becomes: cond ? thenState : elseState.
void Lowerer::MergeState(const Comp& cond, ExecState& a, const ExecState& b, const Location& loc) {
    for (size_t f = 0; f < a.frames.size() && f < b.frames.size(); ++f) {
        Frame& fa = a.frames[f];
        const Frame& fb = b.frames[f];
        for (size_t s = 0; s < fa.scopes.size() && s < fb.scopes.size(); ++s) MergeVars(cond, fa.scopes[s], fb.scopes[s], loc);
        if (fa.ret.c.size() == fb.ret.c.size()) fa.ret.c = Select(cond, fa.ret.c, fb.ret.c, loc);
        fa.returned = MergeComp(cond, fa.returned, fb.returned, loc);
        for (size_t l = 0; l < fa.loops.size() && l < fb.loops.size(); ++l) {
            fa.loops[l].first = MergeComp(cond, fa.loops[l].first, fb.loops[l].first, loc);
            fa.loops[l].second = MergeComp(cond, fa.loops[l].second, fb.loops[l].second, loc);
        }
    }
    // Statics first used inside only one branch keep their initial value on the other.
    for (auto& [name, var] : b.statics)
        if (!a.statics.count(name)) a.statics[name] = var;
    MergeVars(cond, a.statics, b.statics, loc);
    a.killed = MergeComp(cond, a.killed, b.killed, loc);
}

void Lowerer::ExecBlock(const std::vector<StmtPtr>& stmts) {
    for (const StmtPtr& s : stmts) {
        if (aborted || !s) return;
        Comp stop = Stopped();
        if (stop.lit && stop.v != 0) return;
        if (stop.lit) {
            Exec(*s);
            continue;
        }
        // Some path may have returned, broken or continued: keep the old state there.
        ExecState before = st;
        ++flowDepth;
        Exec(*s);
        --flowDepth;
        ExecState after = std::move(st);
        st = std::move(before);
        // statics may be created inside; make sure both sides know them
        for (auto& [name, var] : after.statics)
            if (!st.statics.count(name)) st.statics[name] = var;
        MergeState(stop, st, after, s->loc);
    }
}

void Lowerer::Declare(const VarDecl& d, bool) {
    Var v;
    v.isConst = d.isConst;
    v.val.type = d.type;
    if (d.type.base == Type::Void) {
        diag.Error(d.loc, DIAG_TYPE_MISMATCH, "'" + d.name + "': void variables are not allowed");
        v.val = Bad();
    } else if (d.type.Components() > MAX_LOCAL_COMPONENTS) {
        // Locals live in registers: anything this large cannot run, and would only make
        // the compiler slow.
        diag.Error(d.loc, DIAG_CANNOT_MAP, "'" + d.name + "': local variable is too large (" +
                                               std::to_string(d.type.Components()) + " components)");
        v.val = Bad();
    } else if (d.init) {
        v.val = Initializer(d);
    } else {
        v.val.c.assign(std::max(0, d.type.Components()), Lit(0));
        v.initialized = d.type.base == Type::Sampler;
    }
    auto& scopeMap = st.frames.back().scopes.back();
    if (scopeMap.count(d.name)) {
        diag.Error(d.loc, DIAG_REDEFINITION, "redefinition of '" + d.name + "'");
        return;
    }
    scopeMap[d.name] = v;
}

void Lowerer::Exec(const Stmt& s) {
    if (aborted) return;
    Frame& f = st.frames.back();
    switch (s.kind) {
    case Stmt::Empty: return;
    case Stmt::Block:
        f.scopes.emplace_back();
        ExecBlock(s.body);
        st.frames.back().scopes.pop_back();
        return;
    case Stmt::ExprStmt: Eval(*s.expr); return;
    case Stmt::Decl:
        for (const VarDecl& d : s.decls) Declare(d, false);
        return;
    case Stmt::If: ExecIf(s); return;
    case Stmt::For:
    case Stmt::While:
    case Stmt::Do: ExecLoop(s); return;
    case Stmt::Return: {
        if (s.expr) {
            Value v = Eval(*s.expr);
            Frame& fr = st.frames.back();
            if (fr.ret.type.base == Type::Void) {
                if (!v.bad) diag.Error(s.loc, DIAG_TYPE_MISMATCH, "void functions cannot return a value");
            } else {
                Value c = Convert(v, fr.ret.type, s.expr->loc, false);
                if (!c.bad) fr.ret.c = c.c;
            }
        } else if (st.frames.back().ret.type.base != Type::Void) {
            diag.Error(s.loc, DIAG_TYPE_MISMATCH, "non-void functions must return a value");
        }
        st.frames.back().returned = Lit(1);
        return;
    }
    case Stmt::Break:
    case Stmt::Continue:
        if (f.loops.empty()) {
            diag.Error(s.loc, DIAG_SYNTAX, std::string(s.kind == Stmt::Break ? "break" : "continue") + " must be inside a loop");
            return;
        }
        (s.kind == Stmt::Break ? f.loops.back().first : f.loops.back().second) = Lit(1);
        return;
    case Stmt::Discard: st.killed = Lit(1); return;
    }
}

void Lowerer::ExecIf(const Stmt& s) {
    Value c = Eval(*s.expr);
    if (c.bad) return;
    if (!c.type.IsScalar()) {
        if (c.type.IsNumeric()) {
            diag.Warning(s.expr->loc, WARN_TRUNCATION, "implicit truncation of vector type");
            c.c.resize(1);
            c.type = Type::Scalar(c.type.base);
        } else {
            diag.Error(s.expr->loc, DIAG_CANNOT_CONVERT, "cannot convert from '" + c.type.Name() + "' to 'bool'");
            return;
        }
    }
    Comp cond = c.type.base == Type::Bool ? c.c[0] : ToBool(c.c, s.loc)[0];
    if (cond.lit) {
        if (cond.v != 0) Exec(*s.body[0]);
        else if (s.body.size() > 1) Exec(*s.body[1]);
        return;
    }
    ExecState before = st;
    ++flowDepth;
    Exec(*s.body[0]);
    ExecState thenState = std::move(st);
    st = std::move(before);
    for (auto& [name, var] : thenState.statics)
        if (!st.statics.count(name)) st.statics[name] = var;
    if (s.body.size() > 1) Exec(*s.body[1]);
    --flowDepth;
    MergeState(cond, thenState, st, s.loc);
    st = std::move(thenState);
}

void Lowerer::ExecLoop(const Stmt& s) {
    Frame& f0 = st.frames.back();
    f0.scopes.emplace_back();
    if (s.kind == Stmt::For && s.init) Exec(*s.init);
    st.frames.back().loops.push_back({Lit(0), Lit(0)});
    int iterations = 0;
    bool first = true;
    for (;;) {
        if (aborted) break;
        if (!(s.kind == Stmt::Do && first) && s.expr) {
            Value c = Eval(*s.expr);
            if (c.bad) break;
            Comp cond = c.type.base == Type::Bool ? c.c[0] : ToBool({c.c[0]}, s.loc)[0];
            if (!cond.lit && checkOnly && iterations == 0) {
                // checking only: look at the body once
            } else if (!cond.lit && checkOnly) {
                break;
            } else if (!cond.lit) {
                diag.Error(s.expr->loc, DIAG_UNROLL,
                           "unable to unroll loop, loop does not appear to terminate in a timely manner; the condition must be known at compile time on this target");
                break;
            }
            if (cond.lit && cond.v == 0) break;
        }
        first = false;
        Comp brk = st.frames.back().loops.back().first;
        if (brk.lit && brk.v != 0) break;
        if (++totalIterations > 16L * HLSLC_MAX_LOOP_ITERATIONS) {
            diag.Error(s.loc, DIAG_UNROLL, "unable to unroll loops, more than " + std::to_string(16 * HLSLC_MAX_LOOP_ITERATIONS) +
                                               " iterations in one shader");
            aborted = true;
            break;
        }
        if (++iterations > HLSLC_MAX_LOOP_ITERATIONS) {
            diag.Error(s.loc, DIAG_UNROLL, "unable to unroll loop, loop does not appear to terminate in a timely manner (" +
                                               std::to_string(HLSLC_MAX_LOOP_ITERATIONS) + " iterations)");
            break;
        }
        st.frames.back().scopes.emplace_back();
        // A single-statement body runs as a block of one, so that after an earlier iteration
        // returned or broke on some pixels only, it still takes effect on the others alone.
        ExecBlock(s.body[0]->kind == Stmt::Block ? s.body[0]->body : s.body);
        st.frames.back().scopes.pop_back();
        st.frames.back().loops.back().second = Lit(0);
        Comp returned = st.frames.back().returned;
        brk = st.frames.back().loops.back().first;
        if ((returned.lit && returned.v != 0) || (brk.lit && brk.v != 0)) break;
        if (s.kind == Stmt::For && s.step) Eval(*s.step);
    }
    st.frames.back().loops.pop_back();
    st.frames.back().scopes.pop_back();
}

}  // namespace hlslc
