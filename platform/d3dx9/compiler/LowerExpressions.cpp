// Lowering of expressions: conversions, variables and globals, operators, members and
// indexing, l-values and assignments, and inlined function calls.
//
// Sections: conversions; variables; expressions; l-values; calls.
#include "Lower.h"

#include <algorithm>
#include <cmath>

namespace hlslc {

namespace {

// Sets index to the lane (0 to 3) and set to 0 for xyzw or 1 for rgba; on false both outputs are
// left as they were. Member compares set between letters, which is how a mixed name such as "xg"
// is refused.
bool IsSwizzleChar(char c, int& index, int& set) {
    const char* xyzw = "xyzw";
    const char* rgba = "rgba";
    for (int k = 0; k < 4; ++k) {
        if (c == xyzw[k]) {
            index = k;
            set = 0;
            return true;
        }
        if (c == rgba[k]) {
            index = k;
            set = 1;
            return true;
        }
    }
    return false;
}

// The scalar type of each component of t, in component order.
void ComponentBases(const Type& t, std::vector<Type::Base>& out) {
    // An arraySize of 0 marks a type that is not an array, so it counts as one element. For a
    // struct { float2 a; int b; } in an array of 2 the list comes out as Float, Float, Int, Float,
    // Float, Int, which lines up index for index with the components of a Value of that type.
    int count = t.arraySize ? t.arraySize : 1;
    for (int e = 0; e < count; ++e) {
        if (t.base == Type::Struct && t.structDef) {
            for (const VarDecl& m : t.structDef->members) ComponentBases(m.type, out);
        } else {
            for (int k = 0; k < t.ElementComponents(); ++k) out.push_back(t.base);
        }
    }
}

// Whether t holds an object (sampler, texture, string) anywhere.
bool HoldsObject(const Type& t) {
    if (t.IsObject()) return true;
    if (t.base == Type::Struct && t.structDef)
        for (const VarDecl& m : t.structDef->members)
            if (HoldsObject(m.type)) return true;
    return false;
}

// Structs holding textures convert component-wise when the textures sit at the same
// components on both sides (of the components kept) and nothing else is an object.
bool ObjectsLineUp(const Type& from, const Type& to) {
    std::vector<Type::Base> x, y;
    ComponentBases(from, x);
    ComponentBases(to, y);
    auto object = [](Type::Base b) { return b == Type::Sampler || b == Type::Texture || b == Type::String; };
    // The walk covers the source's components. Those past the end of the target are about to be
    // dropped: a dropped texture is accepted, but a dropped sampler or string makes the match
    // fail. Where both sides have a component, an object must face an object and both must be
    // textures.
    for (size_t k = 0; k < x.size(); ++k) {
        if (k >= y.size()) {
            if (object(x[k]) && x[k] != Type::Texture) return false;
            continue;
        }
        if (object(x[k]) != object(y[k]) || (object(x[k]) && (x[k] != Type::Texture || y[k] != Type::Texture))) return false;
    }
    return true;
}

// Implicitly, a struct or array converts only to another struct or array of the same
// component types in the same order (a[3][2] to a[2][3]).
bool SameComponentTypes(const Type& a, const Type& b) {
    // Plain vectors and matrices are turned away first, because their implicit conversions follow
    // the rules further down in Convert. Comparing the flattened lists also compares their
    // lengths, so a different component count fails here as well.
    if (!(a.arraySize || a.base == Type::Struct) || !(b.arraySize || b.base == Type::Struct)) return false;
    std::vector<Type::Base> x, y;
    ComponentBases(a, x);
    ComponentBases(b, y);
    return x == y;
}

// A vector, or a matrix of one row or one column.
bool VectorShaped(const Type& t) { return t.arraySize == 0 && t.base != Type::Struct && (!t.isMatrix || t.rows == 1 || t.cols == 1); }

}  // namespace

// Converts component by component between numeric types of any shape (structs, arrays,
// vectors, matrices), taking the first components of v.
Value Lowerer::ConvertComponents(const Value& v, const Type& to, const Location& loc) {
    std::vector<Type::Base> from, into;
    ComponentBases(v.type, from);
    ComponentBases(to, into);
    Value r;
    r.type = to;
    for (size_t k = 0; k < into.size(); ++k) {
        // A target component with no source is filled with literal 0 and treated as a float, so an
        // int or bool target gets its own form of zero.
        Comp c = k < v.c.size() ? v.c[k] : Lit(0);
        Type::Base src = k < from.size() ? from[k] : Type::Float;
        if (into[k] == Type::Texture) {  // a texture's placeholder passes along
            r.c.push_back(c);
            continue;
        }
        // Components are carried as floats whatever their scalar type, so code is needed only
        // where the value itself may change: a nonzero test for bool, and truncation for float to
        // int. Bool to int, bool to float and int to float pass the component through untouched.
        if (into[k] == Type::Bool && src != Type::Bool) c = ToBool({c}, loc)[0];
        else if (into[k] == Type::Int && src == Type::Float) c = Trunc({c}, loc)[0];
        r.c.push_back(c);
    }
    return r;
}

// ---------------------------------------------------------------- conversions

Value Lowerer::Convert(const Value& v, const Type& to, const Location& loc, bool explicitCast) {
    // A bad input stays bad without a second message, but it still receives the target's type and
    // a full set of zero components, so a caller that indexes the components stays in range. The
    // max with 0 keeps a negative component count from turning into a huge size.
    if (v.bad || to.base == Type::Error) {
        Value b = Bad();
        b.type = to;
        b.c.assign(std::max(0, to.Components()), Lit(0));
        return b;
    }
    if (v.type == to) return v;
    // Reports the mismatch once and returns a bad value with the target's shape. Callers test bad
    // and stop there, which keeps one mistake from causing a chain of errors.
    auto fail = [&]() {
        diag.Error(loc, DIAG_CANNOT_CONVERT, "cannot convert from '" + v.type.Name() + "' to '" + to.Name() + "'");
        Value b = Bad();
        b.type = to;
        b.c.assign(std::max(0, to.Components()), Lit(0));
        return b;
    };
    // An explicit cast of one number to a struct or array fills every component with it.
    if (explicitCast && v.type.IsNumeric() && v.type.Components() == 1 && (to.base == Type::Struct || to.arraySize) &&
        !HoldsObject(to) && to.Components() > 0) {
        // The number is first repeated as an array of its own scalar type, and ConvertComponents
        // then adapts each copy to the member it lands in. Casting 1.7 to a struct { float a; int
        // b; bool c; } gives 1.7, 1 and 1.
        Value filled = v;
        filled.type = Type::Scalar(v.type.base);
        filled.type.arraySize = to.Components();
        filled.c.assign(size_t(to.Components()), v.c[0]);
        return ConvertComponents(filled, to, loc);
    }
    // Structs and arrays convert component-wise to any numeric type: an explicit cast may drop
    // trailing components, an implicit conversion needs the same number.
    if ((to.base == Type::Struct || v.type.base == Type::Struct || to.arraySize || v.type.arraySize) &&
        ObjectsLineUp(v.type, to) && to.base != Type::Void && v.type.base != Type::Void && to.Components() > 0 &&
        ((v.type.Components() == to.Components() && (explicitCast || SameComponentTypes(v.type, to))) ||
         (explicitCast && v.type.Components() > to.Components() && (!to.isMatrix || to.rows == 1) &&
          (!v.type.isMatrix || VectorShaped(v.type)))))
        return ConvertComponents(v, to, loc);
    if (to.base == Type::Struct || v.type.base == Type::Struct || to.IsObject() || v.type.IsObject()) {
        // A sampler's identity is its key in the sampler field, not a component, so the copy keeps
        // that key and changes the type only. Samplers of different array sizes do not convert.
        if (to.base == Type::Sampler && v.type.base == Type::Sampler && to.arraySize == v.type.arraySize) {
            Value r = v;
            r.type = to;
            return r;
        }
        if (v.type.base == Type::Struct && to.base == Type::Struct && v.type.Components() == to.Components() && explicitCast &&
            ObjectsLineUp(v.type, to)) {
            Value r = v;
            r.type = to;
            return r;
        }
        return fail();
    }
    if (to.base == Type::Void || v.type.base == Type::Void) return fail();
    if (to.arraySize || v.type.arraySize) {
        if (to.arraySize == v.type.arraySize && to.ElementComponents() == v.type.ElementComponents()) {
            Value r = v;
            r.type = to;
            return r;
        }
        return fail();
    }
    std::vector<Comp> comps;
    int n = to.Components();
    int m = v.type.Components();
    // One component spreads over the whole target, whether that is a vector or a matrix; this
    // holds for implicit conversions too and gives no warning.
    if (m == 1) {
        comps.assign(n, v.c[0]);
    } else if (to.isMatrix && v.type.isMatrix) {
        // A matrix can shrink but not grow, and it keeps its upper left corner. Values are stored
        // row by row, so the source column count is the stride: float4x4 to float3x3 takes
        // components 0, 1, 2, 4, 5, 6, 8, 9 and 10.
        if (to.rows > v.type.rows || to.cols > v.type.cols) return fail();
        if (!explicitCast && (to.rows < v.type.rows || to.cols < v.type.cols)) diag.Warning(loc, WARN_TRUNCATION, "implicit truncation of vector type");
        for (int r = 0; r < to.rows; ++r)
            for (int c = 0; c < to.cols; ++c) comps.push_back(v.c[r * v.type.cols + c]);
    } else if (!to.isMatrix && !v.type.isMatrix) {
        // A vector may lose trailing components but cannot gain them; only the one-component case
        // above widens. An explicit cast asks for the loss, so it gives no warning.
        if (n > m) return fail();
        if (n < m && !explicitCast) diag.Warning(loc, WARN_TRUNCATION, "implicit truncation of vector type");
        comps.assign(v.c.begin(), v.c.begin() + n);
    } else if (n == m) {
        comps.assign(v.c.begin(), v.c.begin() + n);  // vector <-> matrix of matching size
    } else if (n < m && VectorShaped(to) && VectorShaped(v.type) && !(to.isMatrix && to.cols == 1 && !v.type.isMatrix)) {
        // floatNx1 and float1xN behave as vectors: truncated with a warning.
        diag.Warning(loc, WARN_TRUNCATION, "implicit truncation of vector type");
        comps.assign(v.c.begin(), v.c.begin() + n);
    } else {
        return fail();
    }
    // The scalar type is converted after the shape, so no code is spent on components that were
    // dropped. Int to float, bool to float and bool to int need no step because those values are
    // already held as floats.
    if (to.base != v.type.base) {
        if (to.base == Type::Bool) comps = ToBool(comps, loc);
        else if (to.base == Type::Int && v.type.base == Type::Float) comps = Trunc(comps, loc);
    }
    Value r;
    r.type = to;
    r.c = std::move(comps);
    return r;
}

// Evaluates the initializer, works out the outer size of an unsized array, gives a brace list its
// target type, and leaves other mismatches to an implicit Convert. Both locals and static globals
// depend on the returned value having the full declared type, or being bad.
Value Lowerer::Initializer(const VarDecl& d) {
    Value init = Eval(*d.init);
    Type type = d.type;
    if (d.unsized && !init.bad) {
        // "a[] = ...": as many outer elements as the initializer fills.
        int per = type.ElementComponents() * type.InnerElements();
        // For float2 a[][3] one outer element takes 2 * 3 = 6 components, so 12 components are
        // accepted and 8 are an error. The arraySize set below counts innermost elements over
        // every dimension: 12 / 2 = 6, not 2.
        int have = static_cast<int>(init.c.size());
        if (per <= 0 || have == 0 || have % per != 0) {
            diag.Error(d.init->loc, DIAG_CONSTRUCTOR_ARGS, "'" + d.name + "': the initializer does not fill whole array elements");
            return Bad();
        }
        type.arraySize = have / type.ElementComponents();
        if (d.init->kind != Expr::InitList) init.type = type;
    }
    if (d.init->kind == Expr::InitList && !init.bad) {
        // A brace list must supply exactly as many components as the type holds; there is no
        // padding with zeros and no truncation. Nested braces were already flattened by Eval, so
        // only the total matters here.
        if (static_cast<int>(init.c.size()) != type.Components()) {
            diag.Error(d.init->loc, DIAG_CONSTRUCTOR_ARGS, "initializer does not match the type of '" + d.name + "'");
            init = Bad();
        } else {
            init.type = type;
            // Literal components take the integer and bool values of the members they fill.
            std::vector<Type::Base> bases;
            ComponentBases(type, bases);
            // The list has just been given the target type, so the Convert at the end returns it
            // unchanged. Literals therefore have to be adjusted here: for an int member 1.7
            // becomes 1 and -1.7 becomes -1, and for a bool member 0.5 becomes 1.
            for (size_t k = 0; k < init.c.size() && k < bases.size(); ++k) {
                Comp& c = init.c[k];
                if (!c.lit) continue;
                if (bases[k] == Type::Int) c.v = std::trunc(c.v);
                else if (bases[k] == Type::Bool) c.v = c.v != 0 ? 1.0f : 0.0f;
            }
        }
    }
    return Convert(init, type, d.init->loc, false);
}

// ---------------------------------------------------------------- variables

Var* Lowerer::FindVar(const std::string& name) {
    // Looks in the newest function frame only, from its innermost scope outwards, and then among
    // the statics already loaded. An inlined callee therefore cannot see its caller's locals, and
    // an inner declaration hides an outer one. The pointer leads into st, which evaluation
    // changes, so l-values keep the name and look it up again.
    if (!st.frames.empty()) {
        Frame& f = st.frames.back();
        for (auto it = f.scopes.rbegin(); it != f.scopes.rend(); ++it) {
            auto v = it->find(name);
            if (v != it->end()) return &v->second;
        }
    }
    auto s = st.statics.find(name);
    if (s != st.statics.end()) return &s->second;
    return nullptr;
}

// Produces the value of a global on first use, entering statics as variables and giving uniforms
// their constant registers. The found flag tells whether the name is declared, even when the
// result is bad, so that the caller reports an undeclared identifier only when that is the real
// cause.
Value Lowerer::LoadGlobal(const std::string& name, const Location& loc, bool* found) {
    *found = false;
    auto gi = scope.globalIndex.find(name);
    if (gi == scope.globalIndex.end()) return Bad();
    const VarDecl& g = scope.program->globals[gi->second];
    *found = true;
    if (g.isStatic) {
        if (g.type.Components() > MAX_LOCAL_COMPONENTS) {
            diag.Error(g.loc, DIAG_CANNOT_MAP, "'" + g.name + "': static variable is too large (" +
                                                   std::to_string(g.type.Components()) + " components)");
            return Bad();
        }
        // First use of a static global in this shader: evaluate its initializer.
        Var var;
        var.isConst = g.isConst;
        var.val.type = g.type;
        if (g.init) {
            var.val = Initializer(g);
        } else {
            // A static without an initializer starts as literal zeros, and so it is not treated as
            // uninitialized.
            var.val.c.assign(g.type.Components(), Lit(0));
        }
        // From here on FindVar finds the static before LoadGlobal is consulted, so later reads see
        // what the shader has written instead of evaluating the initializer again.
        st.statics[name] = var;
        return var.val;
    }
    auto pi = scope.paramOfGlobal.find(gi->second);
    if (pi == scope.paramOfGlobal.end()) return Bad();
    int param = pi->second;
    Value v;
    v.type = g.type;
    if (g.type.base == Type::Sampler) {
        // The key names element 0 of the parameter. For a sampler array, Index adds the element
        // number to it.
        v.sampler = SamplerKey(param, 0);
        return v;
    }
    if (g.type.base == Type::Texture && !g.type.arraySize) {
        // A texture is a value only to be passed along (into a struct member, say); it holds
        // one placeholder component. Only methods sample it.
        v.c.push_back(Lit(0));
        return v;
    }
    if (g.type.IsObject()) {
        diag.Error(loc, DIAG_CANNOT_MAP, "'" + name + "' cannot be used in an expression");
        return Bad();
    }
    // An explicit packing keyword on the declaration beats the scope's default, and row_major is
    // tested first. The result decides which registers hold the matrix, not the order of
    // components in the Value, which stays row by row.
    bool rowMajor = g.rowMajor || (!g.columnMajor && scope.packRowMajor);
    Type el = g.type.Element();
    // A float4x3 takes 3 registers when packed by columns and 4 when packed by rows, so an array
    // of two needs 6 or 8. A vector or scalar element takes a whole register whatever its width.
    int regsPerElement = el.isMatrix ? (rowMajor ? el.rows : el.cols) : 1;
    int elements = g.type.arraySize ? g.type.arraySize : 1;
    int count = regsPerElement * elements;
    std::vector<uint16_t> layout;
    if (g.type.base == Type::Struct) {
        if (HoldsObject(g.type)) {
            diag.Error(loc, DIAG_CANNOT_MAP, "uniform structures with object members are not supported ('" + name + "')");
            return Bad();
        }
        // The walk starts at register 0, so the layout it fills is relative to the start of the
        // struct and count ends as the number of registers used. The real base is chosen
        // afterwards and added when the components are built.
        count = 0;
        StructRegisters(g.type, rowMajor, count, layout);
    }
    // A uniform is placed once. Later loads find its base here, so they refer to the same
    // registers and add no second entry to ir.uniforms.
    auto ub = uniformBase.find(param);
    int base;
    if (ub != uniformBase.end()) {
        base = ub->second;
    } else {
        base = -1;
        int limit = MaxConstants();
        if (g.registerClass == 'c' && g.registerIndex >= 0) {
            base = g.registerIndex;
        } else {
            // First fit from c0. Registers where explicit c bindings start are held back even if
            // those globals have not been loaded yet, so the order of use cannot hand them out.
            // With c0 and c2 taken, a uniform of 2 registers goes to c3, while one of a single
            // register fits in c1.
            std::vector<bool> taken = constUsed;
            for (const VarDecl& d : scope.program->globals)
                if (d.registerClass == 'c' && d.registerIndex >= 0 && d.registerIndex < 256) taken[d.registerIndex] = true;
            for (int r = 0; r + count <= 256 && base < 0; ++r) {
                bool free = true;
                for (int k = 0; k < count; ++k) free = free && !taken[r + k];
                if (free) base = r;
            }
        }
        // The search runs over 256 registers whatever the target, so a uniform that fits there but
        // not within the limit is refused here with its real last register. With base 30, count 4
        // and a limit of 32, the message says c33 is needed and c0 to c31 are allowed.
        if (base < 0 || base + count > limit) {
            diag.Error(loc, DIAG_TOO_MANY_CONSTANTS,
                       "maximum constant register index exceeded - '" + name + "' needs c" + std::to_string(std::max(base, 0) + count - 1) +
                           ", the target allows c0 to c" + std::to_string(limit - 1));
            return Bad();
        }
        for (int k = 0; k < count && base + k < 256; ++k) constUsed[base + k] = true;
        uniformBase[param] = base;
        ir.uniforms.push_back({param, base, count, rowMajor, layout});
    }
    if (!layout.empty()) {
        // Each entry packs a register and a lane as register * 4 + lane, so an entry of 13 means
        // register base + 3, lane 1.
        for (uint16_t at : layout)
            v.c.push_back(Comp{false, 0, RegRef{RF_CONST, base + at / 4}, static_cast<uint8_t>(at % 4), false});
        return v;
    }
    // Components are produced row by row for either packing; only the register and lane they point
    // at change places. For a float4x4 at c8, row 1 column 2 is lane 1 of c10 when packed by
    // columns and lane 2 of c9 when packed by rows.
    for (int e = 0; e < elements; ++e)
        for (int r = 0; r < el.rows; ++r)
            for (int c = 0; c < el.cols; ++c) {
                int reg = base + e * regsPerElement + (el.isMatrix ? (rowMajor ? r : c) : 0);
                int comp = el.isMatrix ? (rowMajor ? c : r) : c;
                v.c.push_back(Comp{false, 0, RegRef{RF_CONST, reg}, static_cast<uint8_t>(comp), false});
            }
    return v;
}

// Registers of a uniform struct: every member starts a register, every array element and
// every matrix row or column (by its packing) takes one. Appends register * 4 + lane for
// each component in value order and advances reg past them.
void Lowerer::StructRegisters(const Type& t, bool rowMajor, int& reg, std::vector<uint16_t>& layout) {
    // For struct { float3 a; float2x2 m; float b[2]; } packed by columns, a gives 0, 1, 2, then m
    // gives 4, 8, 5, 9 over registers 1 and 2, and b gives 12 and 16. The register counter ends at
    // 5.
    int elements = t.arraySize ? t.arraySize : 1;
    for (int e = 0; e < elements; ++e) {
        if (t.base == Type::Struct && t.structDef) {
            // A member's packing comes from its own keywords or the scope default; the rowMajor
            // passed in for the enclosing struct is not handed down. Members are visited in the
            // same order as in ComponentBases, which keeps the layout in step with the Value's
            // components.
            for (const VarDecl& m : t.structDef->members)
                StructRegisters(m.type, m.rowMajor || (!m.columnMajor && scope.packRowMajor), reg, layout);
        } else if (t.isMatrix) {
            for (int r = 0; r < t.rows; ++r)
                for (int c = 0; c < t.cols; ++c)
                    layout.push_back(static_cast<uint16_t>((reg + (rowMajor ? r : c)) * 4 + (rowMajor ? c : r)));
            reg += rowMajor ? t.rows : t.cols;
        } else {
            for (int c = 0; c < t.cols; ++c) layout.push_back(static_cast<uint16_t>(reg * 4 + c));
            reg += 1;
        }
    }
}

// ---------------------------------------------------------------- expressions

Value Lowerer::Eval(const Expr& e) {
    // Once a call has nested too deeply, aborted is set and expressions stop lowering at once, so
    // the inlining unwinds without emitting more code or messages.
    if (aborted) return Bad();
    switch (e.kind) {
    case Expr::Number: {
        // Integers are held as floats too, so whole numbers are exact only up to 2^24; 16777217
        // turns into 16777216.
        Value v = Literal(static_cast<float>(e.number), e.isInt ? Type::Int : Type::Float);
        return v;
    }
    case Expr::BoolLit: return Literal(static_cast<float>(e.number), Type::Bool);
    case Expr::StringLit: {
        diag.Error(e.loc, DIAG_CANNOT_MAP, "strings cannot be used in shader code");
        return Bad();
    }
    case Expr::Ident: {
        // Variables are tried before globals, so a local or parameter hides a global of the same
        // name. A static that was loaded earlier is also found here, with its current value.
        if (Var* v = FindVar(e.op)) {
            if (!v->initialized && !v->val.bad) {
                diag.Warning(e.loc, WARN_UNINITIALIZED, "use of potentially uninitialized variable " + e.op);
                // Marking the variable as initialized limits the warning to its first read.
                v->initialized = true;
            }
            return v->val;
        }
        bool found = false;
        Value g = LoadGlobal(e.op, e.loc, &found);
        if (found) return g;
        diag.Error(e.loc, DIAG_UNDECLARED, "undeclared identifier '" + e.op + "'");
        return Bad();
    }
    case Expr::Unary: {
        if (e.op == "<>") {
            diag.Error(e.loc, DIAG_SYNTAX, "syntax error: unexpected token '<'");
            return Bad();
        }
        Value a = Eval(*e.kids[0]);
        if (a.bad) return a;
        if (!a.type.IsNumeric()) {
            diag.Error(e.loc, DIAG_TYPE_MISMATCH, "type mismatch: operator '" + e.op + "' needs a numeric operand");
            return Bad();
        }
        if (e.op == "+") return a;
        if (e.op == "-") {
            if (a.type.base == Type::Bool) a = Convert(a, Type::Vector(Type::Int, a.type.cols), e.loc, true), a.type = Type::Scalar(Type::Int);
            a.c = Neg(a.c);
            return a;
        }
        if (e.op == "!") {
            Value r;
            r.type = a.type;
            r.type.base = Type::Bool;
            std::vector<Comp> b = a.type.base == Type::Bool ? a.c : ToBool(a.c, e.loc);
            // A bool component is exactly 0 or 1 at this point, so 1 - b is its logical opposite:
            // 1 gives 0 and 0 gives 1.
            r.c = Op2(OP_ADD, Broadcast(Lit(1), b.size()), Neg(b), e.loc);
            return r;
        }
        diag.Error(e.loc, DIAG_CANNOT_MAP, "bitwise operations are not supported on this target");
        return Bad();
    }
    case Expr::Binary: {
        // Both operands are lowered in order, left first, for && and || as well. There is no short
        // circuit, so an assignment or call on the right takes effect whatever the left side is.
        Value a = Eval(*e.kids[0]);
        Value b = Eval(*e.kids[1]);
        return Binary(e.op, a, b, e.loc);
    }
    case Expr::Assign: return Assign(e);
    case Expr::PreIncDec: return IncDec(e, false);
    case Expr::PostIncDec: return IncDec(e, true);
    case Expr::Ternary: {
        // The condition and both arms are lowered before one is picked, so side effects in either
        // arm happen regardless of the condition. The choice itself is made on finished values.
        Value c = Eval(*e.kids[0]);
        Value a = Eval(*e.kids[1]);
        Value b = Eval(*e.kids[2]);
        if (c.bad || a.bad || b.bad) return Bad();
        if (!c.type.IsNumeric() || !a.type.IsNumeric() || !b.type.IsNumeric()) {
            // Arms that are not numeric, such as structs or samplers, cannot be blended by an
            // instruction. They are accepted only when their types are equal and the condition is
            // known now, in which case one arm is returned as it is.
            if (c.type.IsScalar() && a.type == b.type && c.IsConst()) return c.c[0].v != 0 ? a : b;
            diag.Error(e.loc, DIAG_TYPE_MISMATCH, "type mismatch in conditional expression");
            return Bad();
        }
        Value sum = Arith("+", a, b, e.loc);  // result type of the two arms
        if (sum.bad) return sum;
        Type t = sum.type;
        // Arith works with bools as integers and reports int for two bool arms, so the bool type
        // is put back here.
        if (a.type.base == Type::Bool && b.type.base == Type::Bool) t.base = Type::Bool;
        else if (a.type.base != Type::Float && b.type.base != Type::Float) t.base = Type::Int;
        // Matrix arms must fit one inside the other; the condition must be one component,
        // or the result must, or both have the same shape (a vector matching a 1xN matrix).
        auto fits = [](const Type& x, const Type& y) {
            return (x.rows <= y.rows && x.cols <= y.cols) || (y.rows <= x.rows && y.cols <= x.cols);
        };
        const Type& ct = c.type;
        bool sameShape = ct.rows == t.rows && ct.cols == t.cols && (ct.isMatrix == t.isMatrix || ct.rows == 1);
        if ((a.type.isMatrix && b.type.isMatrix && !fits(a.type, b.type)) ||
            !(ct.Components() == 1 || t.Components() == 1 || sameShape)) {
            diag.Error(e.loc, DIAG_TYPE_MISMATCH, "type mismatch: condition and result sizes differ");
            return Bad();
        }
        // A vector condition selects per component: scalar arms widen to its size.
        // (Any one-component arm counts as a scalar: float1x1 too.)
        if (t.IsNumeric() && t.Components() == 1 && c.type.IsVector() && !c.type.IsScalar()) {
            Type::Flavor flavor = t.flavor;
            t = Type::Vector(t.base, c.type.cols);
            t.flavor = flavor;
        }
        a = Convert(a, t, e.loc, false);
        b = Convert(b, t, e.loc, false);
        std::vector<Comp> cb = c.type.base == Type::Bool ? c.c : ToBool(c.c, e.loc);
        Value r;
        r.type = t;
        if (cb.size() == 1) {
            r.c = Select(cb[0], a.c, b.c, e.loc);
        } else if (static_cast<int>(cb.size()) == t.Components()) {
            // CMP takes its second operand where the first is at least 0 and its third otherwise.
            // With the condition negated, true is -1 and picks a, while false is 0 and picks b;
            // that is why b comes before a.
            r.c = Op3(OP_CMP, Neg(cb), b.c, a.c, e.loc);
        } else {
            diag.Error(e.loc, DIAG_TYPE_MISMATCH, "type mismatch: condition and result sizes differ");
            return Bad();
        }
        return r;
    }
    case Expr::Call: return CallFunction(e);
    case Expr::Constructor: {
        std::vector<Value> args;
        for (auto& k : e.kids) args.push_back(Eval(*k));
        return Construct(e.type, args, e.loc);
    }
    case Expr::Cast: {
        Value v = Eval(*e.kids[0]);
        if (v.bad) return v;
        // A cast may repeat a single component or drop some, but it cannot make up missing ones:
        // float to float4 passes, float3 to float4 is an error.
        if (v.type.IsNumeric() && e.type.IsNumeric() && v.type.Components() > 1 && e.type.Components() > v.type.Components()) {
            diag.Error(e.loc, DIAG_CANNOT_CONVERT, "cannot convert from '" + v.type.Name() + "' to '" + e.type.Name() + "'");
            return Bad();
        }
        return Convert(v, e.type, e.loc, true);
    }
    case Expr::Member: {
        Value base = Eval(*e.kids[0]);
        if (base.bad) return base;
        return Member(base, e.op, e.loc);
    }
    case Expr::Index: {
        Value base = Eval(*e.kids[0]);
        if (base.bad) return base;
        return Index(base, *e.kids[1], e.loc);
    }
    case Expr::InitList: {
        Value r;
        // A brace list is flattened and knows nothing of its target, so this type is provisional:
        // a float vector for 1 to 4 components, and otherwise a scalar type that does not match
        // the component count. Initializer and Assign check the count and then set the real type.
        r.type = Type::Scalar(Type::Float);
        for (auto& k : e.kids) {
            Value v = Eval(*k);
            if (v.bad) return v;
            if (v.type.IsObject() && !(v.type.base == Type::Texture && v.c.size() == 1)) {
                diag.Error(k->loc, DIAG_CANNOT_CONVERT, "cannot convert from '" + v.type.Name() + "' in an initializer list");
                return Bad();
            }
            r.c.insert(r.c.end(), v.c.begin(), v.c.end());
        }
        if (r.c.size() >= 1 && r.c.size() <= 4) r.type = Type::Vector(Type::Float, static_cast<int>(r.c.size()));
        return r;
    }
    case Expr::Comma: {
        // The left side is lowered for its effects alone, and its value is dropped.
        Eval(*e.kids[0]);
        return Eval(*e.kids[1]);
    }
    case Expr::Compile:
        diag.Error(e.loc, DIAG_SYNTAX, "syntax error: unexpected token 'compile'");
        return Bad();
    }
    return Bad();
}

Value Lowerer::Construct(const Type& t, const std::vector<Value>& args, const Location& loc) {
    for (const Value& a : args)
        if (a.bad) return Bad();
    if (!t.IsNumeric()) {
        diag.Error(loc, DIAG_CANNOT_CONVERT, "constructors are only available for numeric types, not '" + t.Name() + "'");
        return Bad();
    }
    std::vector<Comp> comps;
    for (const Value& a : args) {
        if (!a.type.IsNumeric() && !HoldsObject(a.type) && a.type.Components() > 0 &&
            (a.type.base == Type::Struct || a.type.arraySize)) {
            // Structs and arrays give their components in order.
            Type flat = Type::Scalar(t.base);
            // Flattening to an array of the constructed scalar type lets ConvertComponents convert
            // each member from its own type, so a struct mixing int and float gives correct
            // components.
            flat.arraySize = a.type.Components();
            Value conv = ConvertComponents(a, flat, loc);
            comps.insert(comps.end(), conv.c.begin(), conv.c.end());
            continue;
        }
        if (!a.type.IsNumeric()) {
            diag.Error(loc, DIAG_CANNOT_CONVERT, "cannot convert from '" + a.type.Name() + "' to '" + t.Name() + "'");
            return Bad();
        }
        // The argument keeps its shape and changes only its scalar type, so its components go into
        // the list in order. int3(1.5, float2(2.7, 3)) collects 1, 2 and 3.
        Type as = a.type;
        as.base = t.base;
        Value conv = a;
        if (a.type.base != t.base) {
            conv = Convert(a, as, loc, true);
        }
        comps.insert(comps.end(), conv.c.begin(), conv.c.end());
    }
    Value r;
    r.type = t;
    int n = t.Components();
    // A single one-component argument is repeated, so float3(0) is three zeros. Otherwise the
    // total must match exactly: float4(v) with a float3 v is an error, as is passing too many
    // components.
    if (comps.size() == 1 && n > 1 && args.size() == 1) comps.assign(n, comps[0]);
    if (static_cast<int>(comps.size()) != n) {
        diag.Error(loc, DIAG_CONSTRUCTOR_ARGS, "incorrect number of arguments to numeric-type constructor");
        return Bad();
    }
    r.c = std::move(comps);
    return r;
}

// Settles a common type for both operands, converts them to it, and emits the operation. Binary
// and the ternary operator also call it with "+" merely to learn the result type or to have a
// mismatch reported.
Value Lowerer::Arith(const std::string& op, const Value& a, const Value& b, const Location& loc) {
    if (a.bad || b.bad) return Bad();
    if (!a.type.IsNumeric() || !b.type.IsNumeric()) {
        diag.Error(loc, DIAG_TYPE_MISMATCH, "type mismatch: cannot apply '" + op + "' to '" + a.type.Name() + "' and '" + b.type.Name() + "'");
        return Bad();
    }
    Type t;
    int na = a.type.Components(), nb = b.type.Components();
    // A one-component operand takes the other's shape. A vector and a matrix combine only with
    // equal counts and give a vector. Otherwise the common part remains, with a warning: float4
    // with float3 gives float3, and float4x3 with float3x4 gives float3x3.
    if (na == 1) t = b.type;
    else if (nb == 1) t = a.type;
    else if (a.type.isMatrix != b.type.isMatrix) {
        if (na != nb) {
            diag.Error(loc, DIAG_TYPE_MISMATCH, "type mismatch between '" + a.type.Name() + "' and '" + b.type.Name() + "'");
            return Bad();
        }
        t = a.type.isMatrix ? b.type : a.type;
    } else if (a.type.isMatrix) {
        t = Type::Matrix(Type::Float, std::min(a.type.rows, b.type.rows), std::min(a.type.cols, b.type.cols));
        if (t.rows != a.type.rows || t.cols != a.type.cols || t.rows != b.type.rows || t.cols != b.type.cols)
            diag.Warning(loc, WARN_TRUNCATION, "implicit truncation of vector type");
    } else {
        t = Type::Vector(Type::Float, std::min(na, nb));
        if (na != nb) diag.Warning(loc, WARN_TRUNCATION, "implicit truncation of vector type");
    }
    // A float on either side makes the result float; int and bool in any mix give int.
    t.base = (a.type.base == Type::Float || b.type.base == Type::Float) ? Type::Float : Type::Int;
    // half with half stays half, float with anything float is float (and likewise for ints).
    const Type& wide = a.type.base == t.base ? (b.type.base == t.base && b.type.flavor == Type::Plain ? b.type : a.type) : b.type;
    // Equal scalar types keep their flavor. Otherwise it comes from an operand that has the
    // result's scalar type, and a plain one is preferred: half with float gives float, while half
    // with int gives half.
    t.flavor = a.type.base == b.type.base && a.type.flavor == b.type.flavor ? a.type.flavor : wide.flavor;
    // These conversions are marked explicit because any truncation has already been warned about
    // above; an implicit one would repeat the message.
    Value ca = Convert(a, t, loc, true), cb = Convert(b, t, loc, true);
    Value r;
    r.type = t;
    if (op == "+") r.c = Op2(OP_ADD, ca.c, cb.c, loc);
    else if (op == "-") r.c = Op2(OP_ADD, ca.c, Neg(cb.c), loc);
    else if (op == "*") r.c = Op2(OP_MUL, ca.c, cb.c, loc);
    else if (op == "/" || op == "%") {
        bool zero = false;
        // Only divisors known at this point can be checked. A literal zero is an error for
        // integers but merely a warning for floats, where lowering goes on.
        for (const Comp& c : cb.c) zero = zero || (c.lit && c.v == 0);
        if (zero && t.base == Type::Int) {
            diag.Error(loc, DIAG_TYPE_MISMATCH, "division by zero");
            return Bad();
        }
        if (zero) diag.Warning(loc, WARN_DIVIDE_BY_ZERO, "floating point division by zero");
        std::vector<Comp> q = Op2(OP_MUL, ca.c, Op1(OP_RCP, cb.c, loc), loc);
        if (AllLitHelper(ca.c) && AllLitHelper(cb.c)) {
            // With both sides known, the quotient is computed directly instead of by the
            // reciprocal. A product with a rounded reciprocal can land just below a whole number,
            // and the integer truncation that follows would then give a result one too small.
            for (size_t i = 0; i < q.size(); ++i) q[i] = Lit(ca.c[i].v / cb.c[i].v);
        }
        if (op == "/") {
            // Integer division drops the fraction toward zero: -7 / 2 gives -3.5 and then -3.
            r.c = t.base == Type::Int ? Trunc(q, loc) : q;
        } else {
            // fmod semantics: a - b * trunc(a / b)
            std::vector<Comp> tq = Trunc(q, loc);
            // MAD computes -b * trunc(a / b) + a, so the result takes the sign of a: 7 % 3 is 7 -
            // 3 * 2 = 1 and -7 % 3 is -7 + 6 = -1. For literals fmod replaces it and avoids the
            // rounding of the intermediate steps.
            r.c = Op3(OP_MAD, Neg(cb.c), tq, ca.c, loc);
            if (AllLitHelper(ca.c) && AllLitHelper(cb.c))
                for (size_t i = 0; i < r.c.size(); ++i) r.c[i] = Lit(std::fmod(ca.c[i].v, cb.c[i].v));
        }
    }
    return r;
}

// Also true for an empty list. Arith uses it to decide whether a quotient or remainder can be
// computed right here.
bool AllLitHelper(const std::vector<Comp>& a) {
    for (const Comp& c : a)
        if (!c.lit) return false;
    return true;
}

Value Lowerer::Binary(const std::string& op, Value a, Value b, const Location& loc) {
    if (a.bad || b.bad) return Bad();
    if (op == "+" || op == "-" || op == "*" || op == "/" || op == "%") return Arith(op, a, b, loc);
    if (op == "&" || op == "|" || op == "^" || op == "<<" || op == ">>") {
        diag.Error(loc, DIAG_CANNOT_MAP, "bitwise operations are not supported on this target");
        return Bad();
    }
    // Comparisons and logical operators: shape of the arithmetic result, bool components.
    Value shape = Arith("+", a, b, loc);
    if (shape.bad) return shape;
    Type t = shape.type;
    Type ft = t;
    ft.base = Type::Float;
    // The operands are compared as floats in the common shape. Going to float rather than to int
    // keeps the fraction when a float meets an int, and it leaves bools as the 0 or 1 they already
    // are.
    Value ca = Convert(a, ft, loc, true), cb = Convert(b, ft, loc, true);
    size_t n = ca.c.size();
    std::vector<Comp> zero = Broadcast(Lit(0), n), one = Broadcast(Lit(1), n);
    Value r;
    r.type = t;
    r.type.base = Type::Bool;
    if (op == "&&" || op == "||") {
        std::vector<Comp> ba = a.type.base == Type::Bool ? ca.c : ToBool(ca.c, loc);
        std::vector<Comp> bb = b.type.base == Type::Bool ? cb.c : ToBool(cb.c, loc);
        // On values that are exactly 0 or 1, multiplication is "and" and the maximum is "or": 1 *
        // 0 = 0, max(1, 0) = 1. This is why operands that are not bool go through ToBool first.
        r.c = Op2(op == "&&" ? OP_MUL : OP_MAX, ba, bb, loc);
        return r;
    }
    // Every comparison is a difference fed to CMP, which picks its second operand at 0 or above.
    // For 2 < 3 the difference is -1, which picks one; for 3 < 3 it is 0, which picks zero. The >
    // and <= forms swap the operands. For == the test is -|a - b| >= 0, which holds only at a
    // difference of 0.
    auto diff = [&](const std::vector<Comp>& x, const std::vector<Comp>& y) { return Op2(OP_ADD, x, Neg(y), loc); };
    if (op == "<") r.c = Op3(OP_CMP, diff(ca.c, cb.c), zero, one, loc);
    else if (op == ">=") r.c = Op3(OP_CMP, diff(ca.c, cb.c), one, zero, loc);
    else if (op == ">") r.c = Op3(OP_CMP, diff(cb.c, ca.c), zero, one, loc);
    else if (op == "<=") r.c = Op3(OP_CMP, diff(cb.c, ca.c), one, zero, loc);
    else if (op == "==") r.c = Op3(OP_CMP, Neg(Op1(OP_ABS, diff(ca.c, cb.c), loc)), one, zero, loc);
    else if (op == "!=") r.c = Op3(OP_CMP, Neg(Op1(OP_ABS, diff(ca.c, cb.c), loc)), zero, one, loc);
    else {
        diag.Error(loc, DIAG_SYNTAX, "syntax error: unexpected token '" + op + "'");
        return Bad();
    }
    return r;
}

Value Lowerer::Member(const Value& base, const std::string& name, const Location& loc) {
    if (base.type.base == Type::Struct && base.type.arraySize == 0 && base.type.structDef) {
        const StructDef& sd = *base.type.structDef;
        for (size_t k = sd.members.size(); k-- > 0;)  // the last of a name: a derived struct's own member
            if (sd.members[k].name == name) {
                // The offset counts components from the start of the struct, so a member is a
                // slice of the flat component list. The size check after it refuses a value with
                // fewer components than its type calls for before the slice can run past the end.
                int off = sd.MemberOffset(k);
                Value r;
                r.type = sd.members[k].type;
                if (static_cast<size_t>(off + r.type.Components()) > base.c.size()) {
                    diag.Error(loc, DIAG_CANNOT_MAP, "cannot map expression to pixel shader instruction set (member '" + name + "')");
                    return Bad();
                }
                r.c.assign(base.c.begin() + off, base.c.begin() + off + r.type.Components());
                return r;
            }
        diag.Error(loc, DIAG_INVALID_SUBSCRIPT, "invalid subscript '" + name + "'");
        return Bad();
    }
    if (base.type.IsNumeric() && base.type.isMatrix && name.size() >= 3 && name[0] == '_') {
        // _m00 / _11 style matrix swizzles
        Value r;
        r.type = base.type;
        std::vector<Comp> comps;
        size_t i = 0;
        while (i < name.size()) {
            int row, col;
            // The zero-based _m form must be tested before the one-based form, since both begin
            // with an underscore. On a float2x2, _m01_m10 picks components 1 and 2, and _12 also
            // picks component 1.
            if (i + 4 <= name.size() && name.compare(i, 2, "_m") == 0) {
                row = name[i + 2] - '0';
                col = name[i + 3] - '0';
                i += 4;
            } else if (i + 3 <= name.size() && name[i] == '_') {
                row = name[i + 1] - '1';
                col = name[i + 2] - '1';
                i += 3;
            } else {
                break;
            }
            if (row < 0 || row >= base.type.rows || col < 0 || col >= base.type.cols) {
                // An index outside the matrix empties the list, and a piece that fits neither form
                // ends the loop early. Both cases then meet the single check below, which also
                // refuses more than four components.
                comps.clear();
                break;
            }
            comps.push_back(base.c[row * base.type.cols + col]);
        }
        if (i != name.size() || comps.empty() || comps.size() > 4) {
            diag.Error(loc, DIAG_INVALID_SUBSCRIPT, "invalid subscript '" + name + "'");
            return Bad();
        }
        r.type = Type::Vector(base.type.base, static_cast<int>(comps.size()));
        r.c = comps;
        return r;
    }
    if (base.type.IsVector() && name.size() <= 4) {
        std::vector<Comp> comps;
        int set = -1;
        for (char ch : name) {
            int idx, s;
            // A letter is refused when it lies past the vector's width, such as z on a float2, or
            // when it comes from the other naming set than the letters before it. Repeats such as
            // xx are fine for reading; ResolveLValue rejects them for writing.
            if (!IsSwizzleChar(ch, idx, s) || idx >= base.type.cols || (set >= 0 && s != set)) {
                diag.Error(loc, DIAG_INVALID_SUBSCRIPT, "invalid subscript '" + name + "'");
                return Bad();
            }
            set = s;
            comps.push_back(base.c[idx]);
        }
        Value r;
        r.type = Type::Vector(base.type.base, static_cast<int>(comps.size()));
        r.c = comps;
        return r;
    }
    diag.Error(loc, DIAG_INVALID_SUBSCRIPT, "invalid subscript '" + name + "'");
    return Bad();
}

Value Lowerer::Index(const Value& base, const Expr& indexExpr, const Location& loc) {
    // ResolveLValue sets this flag around the call. It is saved and cleared before the index is
    // evaluated, so in a[b[i]] the inner lookup follows the rules for reading and only the outer
    // one those for writing.
    const bool lvalue = resolvingLValue;
    resolvingLValue = false;  // the index itself is an ordinary expression
    Value idx = Eval(indexExpr);
    if (idx.bad) return idx;
    if (!idx.type.IsScalar()) {
        diag.Error(indexExpr.loc, DIAG_TYPE_MISMATCH, "array index must be a scalar");
        return Bad();
    }
    // A computed index can be lowered only by choosing among component values that exist. A write
    // needs to know its target now, and a sampler has a key rather than components, so both
    // require a constant.
    if (!idx.IsConst() && (lvalue || base.type.base == Type::Sampler || base.c.empty())) {
        diag.Error(indexExpr.loc, DIAG_CANNOT_MAP, "array index must be a literal expression on this target");
        return Bad();
    }
    // A literal index is rounded down, so 1.7 gives 1 and -0.5 gives -1, which the range check
    // below rejects. A computed index leaves i at 0, and its branch returns before i is read.
    int i = idx.IsConst() ? static_cast<int>(std::floor(idx.c[0].v)) : 0;
    Type el;
    int stride;
    int count;
    // One level is peeled off per index: an array's outer dimension, then a matrix row, then a
    // vector component. For float2 a[3][2], a[i] is a float2[2] with a stride of 4 components and
    // a count of 3.
    if (base.type.arraySize) {
        el = base.type.Element();
        stride = el.Components();
        count = base.type.OuterCount();
    } else if (base.type.isMatrix) {
        el = Type::Vector(base.type.base, base.type.cols);
        stride = base.type.cols;
        count = base.type.rows;
    } else if (base.type.IsVector()) {
        el = Type::Scalar(base.type.base);
        stride = 1;
        count = base.type.cols;
    } else {
        diag.Error(loc, DIAG_INVALID_SUBSCRIPT, "invalid subscript on '" + base.type.Name() + "'");
        return Bad();
    }
    if (!idx.IsConst()) {
        // A computed index selects among the elements by comparison (pixel shaders have no
        // relative addressing): the element whose number the index rounds to.
        if (static_cast<size_t>(count * stride) > base.c.size()) {
            diag.Error(indexExpr.loc, DIAG_CANNOT_MAP, "cannot map expression to pixel shader instruction set (indexing '" +
                                                           base.type.Name() + "')");
            return Bad();
        }
        Value r;
        Comp at = Convert(idx, Type::Scalar(Type::Float), indexExpr.loc, false).c[0];
        // Vertex shaders address a uniform array's registers through a0 instead.
        if (Vertex() && RelativeIndex(base, at, count, stride, el, indexExpr.loc, r)) return r;
        // ps_3_0 reads them at a loop's counter through aL.
        if (Ps3() && loopCounterValid && at == loopCounter &&
            (RelativeIndex(base, at, count, stride, el, indexExpr.loc, r) || CounterIndexedInput(base, count, stride, el, indexExpr.loc, r)))
            return r;
        r.type = el;
        // The result starts as element 0 and is replaced by whichever later element matches, so an
        // index outside the array yields element 0. The cost grows with the array, as every
        // further element adds a distance test and a select.
        r.c.assign(base.c.begin(), base.c.begin() + stride);
        for (int k = 1; k < count; ++k) {
            std::vector<Comp> off = Op1(OP_ABS, Op2(OP_ADD, {at}, {Lit(-float(k))}, indexExpr.loc), indexExpr.loc);
            // An element matches when the distance to its number is below one half. With an index
            // of 2.3, element 2 gives 0.3 - 0.5 = -0.2 and so 1, while element 1 gives 1.3 - 0.5 =
            // 0.8 and so 0.
            Comp near = Op3(OP_CMP, Op2(OP_ADD, off, {Lit(-0.5f)}, indexExpr.loc), {Lit(0)}, {Lit(1)}, indexExpr.loc)[0];
            std::vector<Comp> elem(base.c.begin() + k * stride, base.c.begin() + (k + 1) * stride);
            r.c = Select(near, elem, r.c, indexExpr.loc);
        }
        return r;
    }
    if (i < 0 || i >= count) {
        diag.Error(indexExpr.loc, DIAG_INVALID_SUBSCRIPT, "array index out of bounds");
        return Bad();
    }
    if (!base.c.empty() && static_cast<size_t>((i + 1) * stride) > base.c.size()) {
        // The value holds fewer components than its type: an internal inconsistency, reported
        // rather than read past.
        diag.Error(indexExpr.loc, DIAG_CANNOT_MAP, "cannot map expression to pixel shader instruction set (indexing '" +
                                                       base.type.Name() + "')");
        return Bad();
    }
    Value r;
    r.type = el;
    r.sampler = base.sampler;
    if (base.type.base == Type::Sampler && base.sampler >= 0) {  // an element of a sampler array
        if (i >= SAMPLER_ELEMENTS || base.type.innerDims[0]) {
            diag.Error(indexExpr.loc, DIAG_CANNOT_MAP, "sampler arrays of more than one dimension or 32 elements are not supported");
            return Bad();
        }
        // The elements of one sampler array have consecutive keys starting at the array's own,
        // which is why the element number is simply added and why it must stay below
        // SAMPLER_ELEMENTS.
        r.sampler = base.sampler + i;
    }
    if (!base.c.empty()) r.c.assign(base.c.begin() + i * stride, base.c.begin() + (i + 1) * stride);
    return r;
}

// ---------------------------------------------------------------- l-values

Lowerer::LRef Lowerer::ResolveLValue(const Expr& e) {
    // Turns an assignable expression into a variable name, a type and the list of component
    // numbers it covers. A failed result has ok false, and the error has then been reported, here
    // or when the variable itself went bad.
    LRef ref;
    if (e.kind == Expr::Ident) {
        Var* v = FindVar(e.op);
        if (!v) {
            bool found = false;
            // Called for its effect: a static global is entered among the variables on first use,
            // and the second FindVar then finds it. If the name was found but is still no
            // variable, it is not writable.
            LoadGlobal(e.op, e.loc, &found);
            v = FindVar(e.op);
            if (!v) {
                if (found) diag.Error(e.loc, DIAG_CONST_LVALUE, "l-value specifies const object ('" + e.op + "' is a uniform parameter)");
                else diag.Error(e.loc, DIAG_UNDECLARED, "undeclared identifier '" + e.op + "'");
                return ref;
            }
        }
        if (v->isConst) {
            diag.Error(e.loc, DIAG_CONST_LVALUE, "l-value specifies const object");
            return ref;
        }
        if (v->val.bad) return ref;
        ref.name = e.op;
        ref.type = v->val.type;
        for (int k = 0; k < static_cast<int>(v->val.c.size()); ++k) ref.idx.push_back(k);
        ref.ok = true;
        return ref;
    }
    if (e.kind == Expr::Member || e.kind == Expr::Index) {
        LRef base = ResolveLValue(*e.kids[0]);
        if (!base.ok) return base;
        Value shape;
        shape.type = base.type;
        for (int k : base.idx) shape.c.push_back(Comp{true, static_cast<float>(k), {}, 0, false});
        // Makes Index insist on a constant index. It has to be cleared afterwards because Member
        // does not touch it, and a later read would otherwise be treated as a write.
        resolvingLValue = true;
        Value sub = e.kind == Expr::Member ? Member(shape, e.op, e.loc) : Index(shape, *e.kids[1], e.loc);
        resolvingLValue = false;
        if (sub.bad) return LRef();
        if (e.kind == Expr::Member && base.type.IsVector()) {
            // A write through v.xx would give one component two values, so repeated components in
            // a vector swizzle are refused.
            for (size_t a = 0; a < sub.c.size(); ++a)
                for (size_t b = a + 1; b < sub.c.size(); ++b)
                    if (sub.c[a].v == sub.c[b].v) {
                        diag.Error(e.loc, DIAG_INVALID_SUBSCRIPT, "invalid write mask '" + e.op + "'");
                        return LRef();
                    }
        }
        ref.name = base.name;
        ref.type = sub.type;
        for (const Comp& c : sub.c) ref.idx.push_back(static_cast<int>(c.v));
        ref.ok = true;
        return ref;
    }
    diag.Error(e.loc, DIAG_CONST_LVALUE, "l-value specifies const object");
    return ref;
}

// The reference must have ok set: the variable pointer is used without a test. Components come
// back in the order of the reference, so v.zx reads z first.
Value Lowerer::LoadLValue(const LRef& ref) {
    Var* v = FindVar(ref.name);
    Value r;
    r.type = ref.type;
    for (int k : ref.idx) r.c.push_back(v->val.c[k]);
    return r;
}

void Lowerer::Store(const LRef& ref, const Value& val, const Location& loc) {
    // The conversion is implicit, so storing a wider vector warns and truncates, and a narrower
    // one of more than one component is an error that leaves the variable unchanged.
    Value conv = Convert(val, ref.type, loc, false);
    Var* v = FindVar(ref.name);
    if (!v || conv.bad) return;
    // Writing part of a variable marks the whole of it as initialized; reads of its other
    // components then give no warning.
    v->initialized = true;
    if (ref.type.base == Type::Sampler) {
        v->val.sampler = conv.sampler;
        return;
    }
    // Only the components named by the reference change. Storing (5, 6) through v.zx puts 5 in z
    // and 6 in x and leaves y and w alone.
    for (size_t k = 0; k < ref.idx.size() && k < conv.c.size(); ++k) v->val.c[ref.idx[k]] = conv.c[k];
}

Value Lowerer::Assign(const Expr& e) {
    // The right side is lowered before the target is resolved, so its side effects are visible to
    // an index on the left: a[i] = i++ uses the new i.
    Value rhs = Eval(*e.kids[1]);
    LRef ref = ResolveLValue(*e.kids[0]);
    if (!ref.ok || rhs.bad) return Bad();
    Value result = rhs;
    if (e.op != "=") {
        Value cur = LoadLValue(ref);
        // Dropping the trailing "=" gives the plain operator, so += follows the rules of + and <<=
        // is refused along with <<.
        result = Binary(e.op.substr(0, e.op.size() - 1), cur, rhs, e.loc);
        if (result.bad) return result;
    } else if (e.kids[1]->kind == Expr::InitList) {
        // A brace list takes the target's type directly, so the count has to match exactly; Store
        // then has nothing left to convert.
        if (static_cast<int>(rhs.c.size()) != ref.type.Components()) {
            diag.Error(e.loc, DIAG_CONSTRUCTOR_ARGS, "initializer does not match the target type");
            return Bad();
        }
        result.type = ref.type;
    }
    Store(ref, result, e.loc);
    // The value is read back after the store, so an assignment used inside an expression has the
    // target's type and precision: for an int i, (i = 2.7) is 2.
    return LoadLValue(ref);
}

Value Lowerer::IncDec(const Expr& e, bool post) {
    LRef ref = ResolveLValue(*e.kids[0]);
    if (!ref.ok) return Bad();
    // This copy is the old value that the postfix form returns; the prefix form reads the variable
    // again after the store. The target is resolved once, so an index with side effects runs a
    // single time.
    Value cur = LoadLValue(ref);
    if (!cur.type.IsNumeric()) {
        diag.Error(e.loc, DIAG_TYPE_MISMATCH, "type mismatch: '" + e.op + "' needs a numeric operand");
        return Bad();
    }
    Value next = Arith(e.op == "++" ? "+" : "-", cur, Literal(1, Type::Int), e.loc);
    Store(ref, next, e.loc);
    return post ? cur : LoadLValue(ref);
}

// ---------------------------------------------------------------- calls

// tex.Sample(s, c), tex.SampleLevel(s, c, lod) and tex.SampleBias(s, c, bias) on a texture
// object: these targets sample through the sampler alone, as tex2D, tex2Dlod and tex2Dbias
// (tex1D/tex3D/texCUBE forms by the texture's dimension).
Value Lowerer::CallTextureMethod(const Expr& call) {
    const Expr& obj = *call.kids[0];
    // The object must be the plain name of a global texture that is not an array. The declaration
    // is needed because it supplies the dimension and the parameter number; the placeholder
    // component of a texture value carries neither.
    auto gi = obj.kind == Expr::Ident ? scope.globalIndex.find(obj.op) : scope.globalIndex.end();
    if (gi == scope.globalIndex.end() || scope.program->globals[gi->second].type.base != Type::Texture ||
        scope.program->globals[gi->second].type.arraySize) {
        diag.Error(call.loc, DIAG_INVALID_SUBSCRIPT, "invalid method call '" + call.op.substr(1) + "': the object is not a texture");
        return Bad();
    }
    int dim = scope.program->globals[gi->second].type.samplerDim;
    std::vector<Value> args;
    for (size_t k = 1; k < call.kids.size(); ++k) args.push_back(Eval(*call.kids[k]));
    for (const Value& a : args)
        if (a.bad) return Bad();
    const std::string method = call.op.substr(1);
    // A dimension of 6 stands for a cube map; the others go straight into the name, so 2 gives
    // tex2D.
    const std::string prefix = dim == 6 ? "texCUBE" : "tex" + std::to_string(dim) + "D";
    auto tp = scope.paramOfGlobal.find(gi->second);
    // The hardware sampler here covers both texture and state, so the pair gets a key of its own.
    // Using one sampler with two textures thus yields two keys. A key that is already combined is
    // left as it is.
    if (!args.empty() && args[0].type.base == Type::Sampler && args[0].sampler >= 0 && !IsCombinedSampler(args[0].sampler) &&
        tp != scope.paramOfGlobal.end())
        args[0].sampler = CombinedSamplerKey(tp->second, args[0].sampler);
    bool found = false;
    if (method == "Sample" && args.size() == 2) return CallIntrinsic(prefix, args, call.loc, &found);
    if ((method == "SampleLevel" || method == "SampleBias") && args.size() == 3 && args[1].type.IsNumeric() &&
        args[2].type.Components() == 1) {
        // The coordinate in xyz (padded with 0), the level or bias in w.
        Value c = Convert(args[1], Type::Vector(Type::Float, args[1].type.Components()), call.loc, true);
        Value w = Convert(args[2], Type::Scalar(Type::Float), call.loc, true);
        // Cut to three components at most, then filled up to three, so that the level or bias
        // lands in w. SampleLevel(s, float2(u, v), 2) becomes tex2Dlod(s, float4(u, v, 0, 2)).
        c.c.resize(std::min<size_t>(c.c.size(), 3), Lit(0));
        c.c.resize(3, Lit(0));
        c.c.push_back(w.c[0]);
        c.type = Type::Vector(Type::Float, 4);
        std::vector<Value> forward{args[0], c};
        return CallIntrinsic(prefix + (method == "SampleLevel" ? "lod" : "bias"), forward, call.loc, &found);
    }
    diag.Error(call.loc, DIAG_CANNOT_MAP, "cannot map expression to pixel shader instruction set ('" + method + "' with " +
                                              std::to_string(args.size()) + " arguments)");
    return Bad();
}

Value Lowerer::CallFunction(const Expr& call) {
    if (!call.op.empty() && call.op[0] == '.') return CallTextureMethod(call);
    std::vector<Value> args;
    // Arguments are evaluated once, before the overload is known, because their types decide it.
    // The values are reused for whichever function or intrinsic is chosen.
    for (auto& k : call.kids) args.push_back(Eval(*k));
    for (const Value& a : args)
        if (a.bad) return Bad();
    // User functions first (they may overload intrinsics' names), best match by conversion.
    const Function* best = nullptr;
    int bestScore = -1;
    bool ambiguous = false;
    bool anyNamed = false;
    for (auto& f : scope.program->functions) {
        if (f->name != call.op) continue;
        anyNamed = true;
        // Parameters with a default value may be left out, so a candidate accepts any count from
        // the number without defaults up to its full list.
        size_t required = 0;
        for (const VarDecl& p : f->params)
            if (!p.init) ++required;
        if (args.size() < required || args.size() > f->params.size()) continue;
        int score = 0;
        bool ok = true;
        for (size_t k = 0; k < args.size() && ok; ++k) {
            const Type& pt = f->params[k].type;
            const Type& at = args[k].type;
            // Exact types first, then same shapes, then truncations and broadcasts; among
            // those, the same scalar type (int over uint for an int argument) wins.
            bool sameScalar = pt.base == at.base && pt.flavor == at.flavor;
            // For a float3 argument, a float3 parameter scores 7, an int3 parameter 4 and a float2
            // parameter 2 + 1 = 3, while float4 rules the function out because it would need a
            // component that is not there. Scores add up over the arguments, and a single unfit
            // one disqualifies the candidate.
            if (pt == at) score += 7;
            else if (pt.IsNumeric() && at.IsNumeric() && (at.Components() == 1 || at.Components() >= pt.Components()) &&
                     pt.isMatrix == at.isMatrix)
                score += (at.Components() == pt.Components() ? 4 : 2) + (sameScalar ? 1 : 0);
            else if (pt.base == Type::Sampler && at.base == Type::Sampler) score += 7;
            else if (pt.arraySize && at.arraySize && !HoldsObject(pt) && SameComponentTypes(pt, at))
                score += 4;  // arrays of another shape with as many components of the same type
            else ok = false;
        }
        if (!ok) continue;
        // A tie counts as ambiguous only while it stands at the top; a later, better candidate
        // clears it.
        if (score > bestScore) {
            best = f.get();
            bestScore = score;
            ambiguous = false;
        } else if (score == bestScore) {
            ambiguous = true;
        }
    }
    if (!best) {
        // Intrinsics are tried only if no user function has this name. A user function that shares
        // an intrinsic's name hides it, even when none of its overloads accepts the arguments.
        if (!anyNamed) {
            bool found = false;
            const Expr* saved = currentCall;
            currentCall = &call;
            Value r = CallIntrinsic(call.op, args, call.loc, &found);
            currentCall = saved;
            if (found) return r;
            diag.Error(call.loc, DIAG_UNDECLARED, "undeclared identifier '" + call.op + "'");
            return Bad();
        }
        diag.Error(call.loc, DIAG_NO_OVERLOAD, "'" + call.op + "': no matching " + std::to_string(args.size()) + " parameter function");
        return Bad();
    }
    if (ambiguous) {
        diag.Error(call.loc, DIAG_NO_OVERLOAD, "'" + call.op + "': ambiguous function call");
        return Bad();
    }
    if (!best->body) {
        diag.Error(call.loc, DIAG_ENTRY_NOT_FOUND, "'" + call.op + "': function declared but not defined");
        return Bad();
    }
    // Calls are expanded in place, so a recursive function would expand without end. The limit
    // ends this at 32 levels, and setting aborted also stops the expressions still pending in the
    // outer calls.
    if (callDepth >= 32) {
        diag.Error(call.loc, DIAG_RECURSION, "recursive or too deeply nested function call to '" + call.op + "'");
        aborted = true;
        return Bad();
    }
    called.push_back(best);
    Frame frame;
    frame.scopes.emplace_back();
    frame.returned = Lit(0);
    for (size_t k = 0; k < best->params.size(); ++k) {
        const VarDecl& p = best->params[k];
        Var v;
        if (k < args.size()) {
            if (p.isIn) {
                // An in parameter receives a converted copy, so changes inside the function stay
                // there unless the parameter is also out. A pure out parameter starts as zeros
                // marked uninitialized, so reading it before writing gives the usual warning.
                v.val = Convert(args[k], p.type, call.kids[k]->loc, false);
            } else {
                v.val.type = p.type;
                v.val.c.assign(p.type.Components(), Lit(0));
                v.initialized = false;
            }
        } else {
            Value d = Eval(*p.init);
            v.val = Convert(d, p.type, p.loc, false);
        }
        frame.scopes.back()[p.name] = v;
    }
    frame.ret.type = best->returnType;
    // The return value begins as zeros of the full size, so the caller gets a complete value even
    // if the body ends without setting it.
    frame.ret.c.assign(std::max(0, best->returnType.Components()), Lit(0));
    // The frame goes on the stack only after the arguments and defaults have been evaluated and
    // converted. From here on FindVar looks in it and no longer sees the caller's locals.
    st.frames.push_back(std::move(frame));
    ++callDepth;
    ExecBlock(best->body->body);
    --callDepth;
    // The finished frame is taken off the stack before the copying back, because the argument
    // expressions have to be resolved among the caller's variables. Its contents are moved out
    // first, since the parameter values and the return value are still needed.
    Frame done = std::move(st.frames.back());
    st.frames.pop_back();
    // Copy out/inout parameters back to their arguments.
    for (size_t k = 0; k < best->params.size() && k < args.size(); ++k) {
        const VarDecl& p = best->params[k];
        if (!p.isOut) continue;
        LRef ref = ResolveLValue(*call.kids[k]);
        if (!ref.ok) continue;
        // The parameters live in the frame's first scope. Copying runs in parameter order, so if
        // one variable is passed to two out parameters the later one wins. Store converts from the
        // parameter's type to the argument's, so this direction must be convertible as well.
        Store(ref, done.scopes.front()[p.name].val, call.kids[k]->loc);
    }
    Value r = done.ret;
    r.type = best->returnType;
    return r;
}

}  // namespace hlslc
