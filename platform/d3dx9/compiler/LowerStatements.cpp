// Lowering of statements: blocks, declarations, flattened branches with merged state, and
// unrolled loops.
#include "Lower.h"

#include <algorithm>

namespace hlslc {

// ---------------------------------------------------------------- statements

Comp Lowerer::Stopped() {
    // The flags are components holding 0 or 1, so max acts as a logical or. ExecBlock uses the
    // result: literal 1 means no path goes on, literal 0 means that none has stopped, and a
    // runtime value means that some paths may have.
    Frame& f = st.frames.back();
    Comp s = f.returned;
    // Break and Continue write to the innermost entry alone, so outer entries need no look here:
    // the ExecBlock running the inner loop as a statement has already dealt with them.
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
    // Changes a in place, choosing a's value where cond holds and b's elsewhere. A name that b
    // lacks, or whose width differs there, keeps a's value, so a variable declared in one branch
    // does not disturb the merge.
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
        // A return on one side alone turns a literal flag into a runtime one here: cond ? 1 : 0.
        // That is what later makes Stopped() give a non-literal answer and sends ExecBlock down
        // its merging path.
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
        // The old state is the side taken where stop holds, the reverse of ExecIf, where the new
        // state comes first. With x = 1 before and the statement x = 2, x becomes stop ? 1 : 2.
        MergeState(stop, st, after, s->loc);
    }
}

void Lowerer::Declare(const VarDecl& d, bool) {
    Var v;
    v.isConst = d.isConst;
    v.val.type = d.type;
    // The size test comes before the initializer, so an oversized array is refused without
    // lowering its values. Failed declarations still reach the scope map below with a bad value,
    // so later uses find the name.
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
        // Lowered before the name enters the scope, so in float x = x; the right side can refer
        // only to an x declared earlier.
        v.val = Initializer(d);
    } else {
        // The maximum with 0 keeps a negative component count from becoming a huge size. The zeros
        // give reads a defined value while the flag still marks the variable as unset, samplers
        // aside.
        v.val.c.assign(std::max(0, d.type.Components()), Lit(0));
        v.initialized = d.type.base == Type::Sampler;
    }
    // Only the innermost scope is searched, so a local may hide one of the same name further out.
    // After a redefinition error the first variable stays in place.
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
        // Fetched again rather than through f: ExecBlock may move whole states in and out of st,
        // which leaves f referring to a frame that is gone.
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
        // Set as a literal even under a runtime condition; the MergeState call of the enclosing
        // branch turns it into a value that depends on that condition.
        st.frames.back().returned = Lit(1);
        return;
    }
    case Stmt::Break:
    case Stmt::Continue:
        // ExecSwitch pushes an entry here too, so this check passes for a continue inside a switch
        // with no loop around it; ExecSwitch reports that case itself.
        if (f.loops.empty()) {
            diag.Error(s.loc, DIAG_SYNTAX, std::string(s.kind == Stmt::Break ? "break" : "continue") + " must be inside a loop");
            return;
        }
        (s.kind == Stmt::Break ? f.loops.back().first : f.loops.back().second) = Lit(1);
        return;
    case Stmt::Discard:
        if (Vertex()) diag.Error(s.loc, DIAG_CANNOT_MAP, "discard is not available in vertex shaders");
        st.killed = Lit(1);
        return;
    case Stmt::Switch: ExecSwitch(s); return;
    case Stmt::Case: return;  // run by ExecSwitch
    }
}

// Conditions of if and loops take one numeric component (a scalar, float1, float1x1); wider
// values are not truncated there but refused.
bool Lowerer::ConditionIsScalar(const Value& c, const Stmt& s) {
    if (c.type.IsNumeric() && c.type.Components() == 1) return true;
    const char* what = s.kind == Stmt::If ? "if" : s.kind == Stmt::For ? "for" : s.kind == Stmt::While ? "while" : "do";
    diag.Error(s.expr->loc, DIAG_CONDITION_NOT_SCALAR,
               std::string(what) + " statement conditional expressions must evaluate to a scalar (not '" + c.type.Name() + "')");
    return false;
}

void Lowerer::ExecIf(const Stmt& s) {
    Value c = Eval(*s.expr);
    if (c.bad) return;
    if (!ConditionIsScalar(c, s)) return;
    Comp cond = c.type.base == Type::Bool ? c.c[0] : ToBool(c.c, s.loc)[0];
    if (cond.lit) {
        if (cond.v != 0) Exec(*s.body[0]);
        else if (s.body.size() > 1) Exec(*s.body[1]);
        return;
    }
    // Both branches start from this same state and their results are joined by select. For x = 1;
    // if (c) x = 2; the then side ends with 2, the other side with 1, and x becomes c ? 2 : 1.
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

namespace {

// Whether a case's statement holds a break, return or continue of its own (one in a nested
// loop or switch leaves only that). The platform's compiler wants one in every non-empty case.
bool LeavesCase(const Stmt& s) {
    switch (s.kind) {
    case Stmt::Break:
    case Stmt::Return:
    case Stmt::Continue: return true;
    case Stmt::Block:
    case Stmt::If:
        // One leaving branch is enough: if (x) break; satisfies the check, and ExecSwitch handles
        // the paths that do not take it.
        for (const StmtPtr& k : s.body)
            if (k && LeavesCase(*k)) return true;
        return false;
    default: return false;
    }
}

// Literals combined by operators and casts only (a case label may not name a variable).
bool LiteralExpression(const Expr& e) {
    switch (e.kind) {
    case Expr::Number:
    case Expr::BoolLit: return true;
    case Expr::Unary:
    case Expr::Binary:
    case Expr::Ternary:
    case Expr::Cast:
        for (const ExprPtr& k : e.kids)
            if (!k || !LiteralExpression(*k)) return false;
        return true;
    default: return false;
    }
}

}  // namespace

// Runs stmts where cond (0/1) holds and keeps the old state elsewhere.
void Lowerer::ExecUnder(const Comp& cond, const std::vector<StmtPtr>& stmts, const Location& loc) {
    if (cond.lit) {
        if (cond.v != 0) ExecBlock(stmts);
        return;
    }
    ExecState before = st;
    ++flowDepth;
    ExecBlock(stmts);
    --flowDepth;
    ExecState thenState = std::move(st);
    st = std::move(before);
    for (auto& [name, var] : thenState.statics)
        if (!st.statics.count(name)) st.statics[name] = var;
    MergeState(cond, thenState, st, loc);
    st = std::move(thenState);
}

// A switch runs each label's statements where the selector matched that label or an earlier
// one (falling through), until a break; default matches when no label does. break leaves
// the switch, continue the enclosing loop.
void Lowerer::ExecSwitch(const Stmt& s) {
    Value sel = Eval(*s.expr);
    if (sel.bad) return;
    if (!sel.type.IsNumeric() || sel.type.Components() != 1) {
        diag.Error(s.expr->loc, DIAG_CONDITION_NOT_SCALAR, "switch statement conditional expressions must evaluate to a scalar");
        return;
    }
    Value selInt = Convert(sel, Type::Scalar(Type::Int), s.expr->loc, false);
    // On these targets a label with statements must leave the switch (no falling through
    // into the next label) and the last label must have statements.
    for (size_t k = 0; k < s.body.size(); ++k) {
        const Stmt& label = *s.body[k];
        bool leaves = std::any_of(label.body.begin(), label.body.end(), [](const StmtPtr& b) { return b && LeavesCase(*b); });
        // An empty label may share the next one's statements, as in case 1: case 2: x = 1; break;
        // but an empty last label has nothing to share and is refused.
        if (label.body.empty() ? k + 1 == s.body.size() : !leaves) {
            diag.Error(label.loc, DIAG_CASE_FALLTHROUGH, "a case with statements must break or return");
            return;
        }
    }
    std::vector<Comp> matches;
    std::vector<float> seen;
    int defaults = 0;
    for (const StmtPtr& label : s.body) {
        // The 0 only keeps matches in step with the labels; a default's real condition is none,
        // which needs the whole list first.
        if (!label->expr) {
            if (++defaults > 1) diag.Error(label->loc, DIAG_REDEFINITION, "more than one default label in a switch");
            matches.push_back(Lit(0));
            continue;
        }
        Value v = Eval(*label->expr);
        if (v.bad) return;
        if (!v.type.IsNumeric() || v.type.Components() != 1 || !v.IsConst() || !LiteralExpression(*label->expr) ||
            (v.type.base == Type::Float && sel.type.base == Type::Float)) {
            diag.Error(label->expr->loc, DIAG_TYPE_MISMATCH, "case labels must be literal integer expressions");
            return;
        }
        float value = Convert(v, Type::Scalar(Type::Int), label->expr->loc, false).c[0].v;
        if (std::find(seen.begin(), seen.end(), value) != seen.end())
            diag.Error(label->expr->loc, DIAG_REDEFINITION, "duplicate case label " + std::to_string(long(value)));
        seen.push_back(value);
        // The label matches where selector minus value is zero. For value 3, a selector of 3 gives
        // 0, then differs 0 and match 1; a selector of 5 gives 2, then differs 1 and match 0.
        std::vector<Comp> differs = ToBool(Op2(OP_ADD, selInt.c, {Lit(-value)}, label->expr->loc), label->expr->loc);
        matches.push_back(Op2(OP_ADD, {Lit(1)}, Neg(differs), label->expr->loc)[0]);
    }
    // The minimum over 1 - match stays 1 only if no label matched. Since it is taken over the
    // whole list before running anything, default may stand ahead of other labels.
    Comp none = Lit(1);
    for (size_t k = 0; k < s.body.size(); ++k)
        if (s.body[k]->expr) none = Op2(OP_MIN, {none}, Op2(OP_ADD, {Lit(1)}, Neg({matches[k]}), s.loc), s.loc)[0];
    Frame& f = st.frames.back();
    f.scopes.emplace_back();
    // The switch borrows a loop entry: its first flag collects breaks, which end here, and its
    // second collects continues, which are handed on below.
    f.loops.push_back({Lit(0), Lit(0)});
    Comp entered = Lit(0);
    for (size_t k = 0; k < s.body.size(); ++k) {
        Comp m = s.body[k]->expr ? matches[k] : none;
        // Once set, entered stays set for the later labels; the break flag, seen by Stopped()
        // inside ExecBlock, is what ends the run. Selector 2 over labels 1, 2, 3 gives entered 0,
        // 1, 1, and a break under label 2 keeps label 3 from acting.
        entered = Op2(OP_MAX, {entered}, {m}, s.loc)[0];
        ExecUnder(entered, s.body[k]->body, s.body[k]->loc);
    }
    Frame& after = st.frames.back();
    Comp continued = after.loops.back().second;
    after.loops.pop_back();
    after.scopes.pop_back();
    if (!(continued.lit && continued.v == 0)) {
        if (after.loops.empty()) {
            diag.Error(s.loc, DIAG_SYNTAX, "continue must be inside a loop");
            return;
        }
        after.loops.back().second = Op2(OP_MAX, {after.loops.back().second}, {continued}, s.loc)[0];
    }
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
            if (c.bad || !ConditionIsScalar(c, s)) break;
            Comp cond = c.type.base == Type::Bool ? c.c[0] : ToBool({c.c[0]}, s.loc)[0];
            if (!cond.lit && checkOnly && iterations == 0) {
                // checking only: look at the body once
            } else if (!cond.lit && checkOnly) {
                break;
            } else if (!cond.lit && (Vertex() || Ps3()) && iterations == 0 && RepCount(s, nullptr)) {
                RepLoop(s);
                break;
            } else if (!cond.lit) {
                diag.Error(s.expr->loc, DIAG_UNROLL,
                           std::string("unable to unroll loop, loop does not appear to terminate in a timely manner; the condition must be known at compile time on this target") +
                               (Vertex() || Ps3() ? " (or take the form for (int i = 0; i < count; i++) with count a uniform int)" : ""));
                break;
            }
            if (cond.lit && cond.v == 0) break;
        }
        first = false;
        Comp brk = st.frames.back().loops.back().first;
        if (brk.lit && brk.v != 0) break;
        // Counts unrolled passes over the whole shader, since nested loops can each stay under
        // their own limit and still multiply. Going over it sets aborted, which stops the
        // remaining statements too.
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
        // continue lasts for one pass, so its flag is cleared here; break and return flags stay
        // set for the passes that follow.
        st.frames.back().loops.back().second = Lit(0);
        Comp returned = st.frames.back().returned;
        brk = st.frames.back().loops.back().first;
        // Literal flags end the unrolling. Runtime ones do not: further passes are lowered, and
        // ExecBlock keeps the old state on the paths that have stopped.
        if ((returned.lit && returned.v != 0) || (brk.lit && brk.v != 0)) break;
        // Evaluated outside the stop flag, so a literal counter stays literal after a runtime
        // break and the condition can still be decided on the next pass.
        if (s.kind == Stmt::For && s.step) Eval(*s.step);
    }
    st.frames.back().loops.pop_back();
    st.frames.back().scopes.pop_back();
}

}  // namespace hlslc
