// Loops counted by a uniform int (vertex shaders, ps_3_0): for (int i = 0; i < count; i++)
// becomes rep i#, with the count parameter bound to the integer register. The state the body
// changes lives in loop registers: each is set before rep and written back at the end of the
// body. On ps_3_0 a body reading uniform arrays at i makes it loop aL, i#, and the reads c#[aL].
#include <algorithm>

#include "Lower.h"

namespace hlslc {

namespace {

constexpr int INT_REGISTERS = 16;
constexpr int MAX_REP_DEPTH = 4;         // the targets' loop nesting limit
constexpr long MAX_REP_BODY_RUNS = 4096;  // trials multiply with nesting; a bound on the work

bool IsIdent(const Expr* e, const std::string& name) { return e && e->kind == Expr::Ident && e->op == name; }

// Every component of the execution state, in an order that depends only on its shape.
void StateComps(ExecState& s, std::vector<Comp*>& out) {
    out.clear();
    for (Frame& f : s.frames) {
        for (auto& scope : f.scopes)
            for (auto& [name, var] : scope)
                for (Comp& c : var.val.c) out.push_back(&c);
        for (Comp& c : f.ret.c) out.push_back(&c);
        out.push_back(&f.returned);
        for (auto& l : f.loops) {
            out.push_back(&l.first);
            out.push_back(&l.second);
        }
    }
    for (auto& [name, var] : s.statics)
        for (Comp& c : var.val.c) out.push_back(&c);
    out.push_back(&s.killed);
}

bool ReadsAny(const std::vector<Comp>& cs, const std::vector<RegRef>& regs) {
    for (const Comp& c : cs)
        for (const RegRef& r : regs)
            if (!c.lit && c.r == r) return true;
    return false;
}

}  // namespace

// for (int i = 0; i < count; i++) (or count > i, ++i, i += 1) with count a uniform int and i
// still 0: the loop rep runs. *param: count's effect parameter.
bool Lowerer::RepCount(const Stmt& s, int* param) {
    if (s.kind != Stmt::For || !s.expr || !s.step || s.expr->kind != Expr::Binary || s.expr->kids.size() != 2) return false;
    const Expr& cond = *s.expr;
    const Expr* counter = cond.op == "<" ? cond.kids[0].get() : cond.op == ">" ? cond.kids[1].get() : nullptr;
    const Expr* bound = cond.op == "<" ? cond.kids[1].get() : cond.kids[0].get();
    if (!counter || counter->kind != Expr::Ident || !bound || bound->kind != Expr::Ident) return false;
    const std::string& name = counter->op;
    const Expr& step = *s.step;
    bool increments = ((step.kind == Expr::PostIncDec || step.kind == Expr::PreIncDec) && step.op == "++" &&
                       IsIdent(step.kids[0].get(), name)) ||
                      (step.kind == Expr::Assign && step.op == "+=" && IsIdent(step.kids[0].get(), name) &&
                       step.kids[1]->kind == Expr::Number && step.kids[1]->number == 1);
    Var* v = FindVar(name);
    if (!increments || !v || v->val.c.size() != 1 || !v->val.c[0].lit || v->val.c[0].v != 0) return false;
    // The bound: a uniform int global (a local of that name would hide it).
    if (FindVar(bound->op)) return false;
    auto gi = scope.globalIndex.find(bound->op);
    if (gi == scope.globalIndex.end()) return false;
    const VarDecl& g = scope.program->globals[size_t(gi->second)];
    auto pi = scope.paramOfGlobal.find(gi->second);
    if (g.isStatic || pi == scope.paramOfGlobal.end() || g.type != Type::Scalar(Type::Int)) return false;
    if (param) *param = pi->second;
    return true;
}

// Element k of the array is input slot slot0 + k, with element 0's lanes; ps_3_0 numbers
// successive non-misc slots successively, so the element is v[aL + first].
bool Lowerer::CounterIndexedInput(const Value& base, int count, int stride, const Type& el, const Location& loc, Value& out) {
    if (count < 1 || stride < 1 || stride > 4 || base.c.size() < static_cast<size_t>(count * stride)) return false;
    const Comp& first = base.c[0];
    if (first.lit || first.r.file != RF_INPUT) return false;
    uint8_t mask = 0;
    for (int k = 0; k < count; ++k)
        for (int j = 0; j < stride; ++j) {
            const Comp& at = base.c[size_t(k * stride + j)];
            const Comp& zero = base.c[size_t(j)];
            if (at.lit || at.neg || at.r.file != RF_INPUT || at.r.index != first.r.index + k || at.c != zero.c) return false;
            if (k == 0) mask |= static_cast<uint8_t>(1 << at.c);
        }
    for (int k = 0; k < count; ++k) {
        const InputDecl& d = ir.inputs[size_t(first.r.index + k)];
        if (d.misc >= 0) return false;
    }
    const RegRef loaded = LoopCounterLoad(first.r, -1 - first.r.index, mask, loc);  // inputs keyed apart from constants
    out = Value();
    out.type = el;
    for (int j = 0; j < stride; ++j) out.c.push_back(Comp{false, 0, loaded, base.c[size_t(j)].c, false});
    return true;
}

RegRef Lowerer::LoopCounterLoad(RegRef reg, int key, uint8_t mask, const Location& loc) {
    auto known = counterLoads.find({key, mask});
    if (known != counterLoads.end()) return known->second;
    Inst ld;
    ld.op = OP_LDLOOP;
    ld.dst = NewTemp();
    ld.mask = mask;
    ld.srcCount = 1;
    ld.loc = loc;
    ld.src[0].reg = reg;
    Emit(ld);
    loopCounterUsed = true;
    return counterLoads[{key, mask}] = ld.dst;
}

void Lowerer::RepLoop(const Stmt& s) {
    if (repDepth >= MAX_REP_DEPTH) {
        diag.Error(s.loc, DIAG_UNROLL, "loops counted by a uniform nest at most " + std::to_string(MAX_REP_DEPTH) + " deep");
        return;
    }
    struct Nested {
        int& depth;
        explicit Nested(int& d) : depth(++d) {}
        ~Nested() { --depth; }
    } nested(repDepth);
    int param = -1;
    RepCount(s, &param);
    int reg = -1;
    for (auto& [p, r] : ir.intUniforms)
        if (p == param) reg = r;
    if (reg < 0) {
        if (ir.intUniforms.size() >= INT_REGISTERS) {
            diag.Error(s.loc, DIAG_CANNOT_MAP, "too many loop counts (more than 16 integer registers)");
            return;
        }
        reg = static_cast<int>(ir.intUniforms.size());
        ir.intUniforms.push_back({param, reg});
    }
    const std::vector<StmtPtr>& body = s.body[0]->kind == Stmt::Block ? s.body[0]->body : s.body;
    const std::string counter = s.expr->op == "<" ? s.expr->kids[0]->op : s.expr->kids[1]->op;
    bool counterWritten = false;  // rep's count cannot follow a counter the body changes
    // ps_3_0: the counter as aL of this loop while it is emitted; none while its body is
    // tried (the enclosing loop's aL is not this one's).
    struct OuterCounter {
        Lowerer& low;
        const Comp counter;
        const bool valid, used;
        const std::map<std::pair<int, uint8_t>, RegRef> loads;
        ~OuterCounter() {
            low.loopCounter = counter;
            low.loopCounterValid = valid;
            low.loopCounterUsed = used;
            low.counterLoads = loads;
        }
    } outer{*this, loopCounter, loopCounterValid, loopCounterUsed, counterLoads};
    loopCounterValid = false;
    auto runBody = [&] {
        if (++repBodyRuns > MAX_REP_BODY_RUNS) {
            if (!aborted) diag.Error(s.loc, DIAG_UNROLL, "loops counted by a uniform are too complex to compile");
            aborted = true;
            return;
        }
        ++flowDepth;
        const std::vector<Comp> before = FindVar(counter)->val.c;
        st.frames.back().scopes.emplace_back();
        ExecBlock(body);
        st.frames.back().scopes.pop_back();
        counterWritten = counterWritten || FindVar(counter)->val.c != before;
        st.frames.back().loops.back().second = Lit(0);
        Eval(*s.step);
        --flowDepth;
    };
    // The state that enters the loop, with the carried components in loop registers: runs of
    // consecutive components (a vector's) share one register, up to four lanes.
    std::vector<size_t> carried;  // ascending
    std::vector<RegRef> loopRegs;
    std::vector<std::pair<size_t, uint8_t>> slot;  // per carried component: loop register, lane
    auto place = [&] {
        std::sort(carried.begin(), carried.end());
        slot.clear();
        for (size_t k = 0; k < carried.size(); ++k) {
            bool extends = k > 0 && carried[k] == carried[k - 1] + 1 && slot.back().second < 3;
            slot.push_back(extends ? std::make_pair(slot.back().first, uint8_t(slot.back().second + 1))
                                   : std::make_pair(k == 0 ? size_t(0) : slot.back().first + 1, uint8_t(0)));
        }
        while (loopRegs.size() < (slot.empty() ? 0 : slot.back().first + 1)) loopRegs.push_back(NewTemp());
    };
    auto held = [&](size_t k) { return Comp{false, 0, loopRegs[slot[k].first], slot[k].second, false}; };
    auto entering = [&](const ExecState& base) {
        ExecState e = base;
        std::vector<Comp*> comps;
        StateComps(e, comps);
        for (size_t k = 0; k < carried.size(); ++k) *comps[carried[k]] = held(k);
        return e;
    };
    // One move per loop register of the lanes the components give.
    auto moveLanes = [&](RegRef to, const std::vector<Comp>& lanes) {
        Inst mov;
        mov.op = OP_MOV;
        mov.dst = to;
        mov.mask = static_cast<uint8_t>((1 << lanes.size()) - 1);
        std::vector<Comp> v(4, Lit(0));
        for (size_t i = 0; i < lanes.size(); ++i) v[i] = lanes[i];
        mov.srcCount = 1;
        mov.src[0] = MakeSource(v, mov.mask, false, s.loc);
        mov.loc = s.loc;
        Emit(mov);
    };
    // The components of each loop register, from a list in carried order.
    auto byRegister = [&](const std::vector<Comp>& values) {
        std::vector<std::vector<Comp>> regs(loopRegs.size());
        for (size_t k = 0; k < carried.size(); ++k) regs[slot[k].first].push_back(values[k]);
        return regs;
    };

    // Find the components the body changes: run it on trial (its code and messages dropped;
    // its unrolled iterations count) until the set of changed components no longer grows.
    const auto memoShared = shared;
    const auto memoSharedLanes = sharedLanes;
    const auto memoGathered = gathered;
    ExecState base = st;
    for (int round = 0;; ++round) {
        const size_t insts = ir.insts.size();
        const Diagnostics before = diag;
        place();
        st = entering(base);
        ExecState start = st;
        runBody();
        std::vector<Comp*> a, b;
        StateComps(start, a);
        StateComps(st, b);
        // Statics first read in the body join the entering state with their initial value.
        std::vector<std::string> fresh;
        for (auto& [name, var] : st.statics)
            if (!base.statics.count(name)) fresh.push_back(name);
        const bool failed = aborted || diag.errorCount > before.errorCount;
        bool grew = false;
        if (!failed && fresh.empty() && a.size() == b.size()) {
            for (size_t k = 0; k < a.size(); ++k)
                if (!(*a[k] == *b[k]) && std::find(carried.begin(), carried.end(), k) == carried.end()) {
                    carried.push_back(k);
                    grew = true;
                }
        }
        ir.insts.resize(insts);
        shared = memoShared;
        sharedLanes = memoSharedLanes;
        gathered = memoGathered;
        if (failed) {  // the real run below reports the body's mistakes once (an abort stops here)
            if (!aborted) diag = before;
            break;
        }
        diag = before;
        if (!fresh.empty()) {
            st = base;
            for (const std::string& name : fresh) {
                bool found = false;
                LoadGlobal(name, s.loc, &found);
            }
            base = st;
            carried.clear();
            continue;
        }
        if (!grew) break;
        if (round > 4 * static_cast<int>(a.size()) + 4) break;  // each round adds one at least; a bound all the same
    }

    // The real run: loop registers set, rep, the body, the registers written back, endrep.
    place();
    st = base;
    {
        std::vector<Comp*> comps;
        StateComps(st, comps);
        std::vector<Comp> initial;
        for (size_t k : carried) initial.push_back(*comps[k]);
        std::vector<std::vector<Comp>> regs = byRegister(initial);
        for (size_t r = 0; r < regs.size(); ++r) moveLanes(loopRegs[r], regs[r]);
    }
    st = entering(base);
    const ExecState inLoop = st;
    if (Ps3()) {  // counted from 0 by 1 like aL: the body may not change it
        Var* v = FindVar(counter);
        loopCounterValid = v && v->val.c.size() == 1 && !v->val.c[0].lit;
        if (loopCounterValid) loopCounter = v->val.c[0];
    }
    loopCounterUsed = false;
    counterLoads.clear();
    const size_t repAt = ir.insts.size();
    Inst rep;
    rep.op = OP_REP;
    rep.dst = RegRef{RF_INTCONST, reg};
    rep.srcCount = 1;
    rep.src[0].reg = RegRef{RF_INTCONST, reg};
    rep.loc = s.loc;
    Emit(rep);
    runBody();
    if (counterWritten) {
        diag.Error(s.loc, DIAG_UNROLL, "'" + counter + "' counts a loop run by rep and cannot be changed in its body");
        return;
    }
    std::vector<Comp*> after;
    StateComps(st, after);
    std::vector<Comp> values, unchanged;
    for (size_t k = 0; k < carried.size(); ++k) {
        values.push_back(carried[k] < after.size() ? *after[carried[k]] : Lit(0));
        unchanged.push_back(held(k));
    }
    std::vector<std::vector<Comp>> regs = byRegister(values), same = byRegister(unchanged);
    // Values that read a loop register are copied first, so no write-back reads a register
    // another write-back has already replaced.
    for (size_t r = 0; r < regs.size(); ++r) {
        if (regs[r] == same[r] || !ReadsAny(regs[r], loopRegs)) continue;
        RegRef t = NewTemp();
        moveLanes(t, regs[r]);
        for (size_t i = 0; i < regs[r].size(); ++i) regs[r][i] = Comp{false, 0, t, static_cast<uint8_t>(i), false};
    }
    for (size_t r = 0; r < regs.size(); ++r)
        if (regs[r] != same[r]) moveLanes(loopRegs[r], regs[r]);
    // Uniform arrays read at the counter: the loop is loop aL, i#, which counts as rep does.
    const bool byCounter = loopCounterUsed && repAt < ir.insts.size() && ir.insts[repAt].op == OP_REP;
    if (byCounter) ir.insts[repAt].op = OP_LOOP;
    Inst end;
    end.op = byCounter ? OP_ENDLOOP : OP_ENDREP;
    end.dst = RegRef{RF_INTCONST, -1};
    end.loc = s.loc;
    Emit(end);
    // After the loop the state is the loop registers; values computed in the body are not
    // shared with the code after it (the body may have run any number of times).
    st = inLoop;
    shared = memoShared;
    sharedLanes = memoSharedLanes;
    gathered = memoGathered;
}

}  // namespace hlslc
