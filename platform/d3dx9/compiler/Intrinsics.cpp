// The intrinsic functions: argument checking, result types, and their lowering onto
// ps_2_0/ps_3_0 instructions (macros like smoothstep expand to several).
#include <algorithm>
#include <cmath>
#include <functional>

#include "Lower.h"

namespace hlslc {

namespace {

// Checks an intrinsic call's arguments and expands it into component-wise IR operations, trying
// one group of names after another until a branch returns. Values are flat component lists,
// matrices row by row, and components may be literals, which lets several branches compute their
// result here instead of emitting instructions. Where components pair up, the arguments are first
// converted to one common float shape. Failed calls give Bad(), composite intrinsics call back
// into CallIntrinsic, and output arguments are resolved through currentCall and written with
// Store.
bool AllLit(const std::vector<Comp>& a) {
    for (const Comp& c : a)
        if (!c.lit) return false;
    return true;
}

}  // namespace

// A Bad() result with *found still true means the name is known but the call failed; *found turns
// false only when no branch matches the name. The args may be changed in place, because the
// common-shape step writes its converted values back into them.
Value Lowerer::CallIntrinsic(const std::string& name, std::vector<Value>& args, const Location& loc, bool* found) {
    *found = true;
    const size_t n = args.size();
    auto arity = [&](size_t want) {
        if (n == want) return true;
        diag.Error(loc, DIAG_NO_OVERLOAD, "'" + name + "': no matching " + std::to_string(n) + " parameter intrinsic function");
        return false;
    };
    auto numeric = [&](size_t k) {
        if (args[k].type.IsNumeric()) return true;
        diag.Error(loc, DIAG_NO_OVERLOAD, "'" + name + "': no matching " + std::to_string(n) + " parameter intrinsic function (argument " +
                                              std::to_string(k + 1) + " is '" + args[k].type.Name() + "')");
        return false;
    };
    // Changes the base type alone; rows, columns and component count stay as they were.
    auto floatOf = [&](const Value& v) {
        Type t = v.type;
        t.base = Type::Float;
        return Convert(v, t, loc, true);
    };
    // Common float shape of the arguments (scalars broadcast, vectors truncate).
    auto common = [&](std::vector<Value*> vs, Type* shape) {
        // Matrices and vectors (beyond one component) do not mix in an intrinsic's arguments.
        bool matrices = false, vectors = false;
        // One-component values count as neither kind, so a scalar can be combined with a matrix or
        // with a vector.
        for (Value* v : vs) {
            if (v->type.Components() == 1) continue;
            (v->type.isMatrix ? matrices : vectors) = true;
        }
        if (matrices && vectors) {
            diag.Error(loc, DIAG_NO_OVERLOAD, "'" + name + "': no matching " + std::to_string(n) + " parameter intrinsic function");
            return false;
        }
        Value acc = *vs[0];
        for (size_t k = 1; k < vs.size(); ++k) {
            // The additions serve to find the shape: float3 with float gives float3. Their
            // components never reach the intrinsic's result, so whatever they emit is dead code.
            Value sum = Arith("+", acc, *vs[k], loc);
            if (sum.bad) return false;
            acc = sum;
        }
        *shape = acc.type;
        shape->base = Type::Float;
        // Converting through the pointers updates the caller's args, which is why the branches
        // read args[k].c again after this call.
        for (Value* v : vs) *v = Convert(*v, *shape, loc, true);
        return true;
    };
    auto result = [&](const Type& t, std::vector<Comp> c) {
        Value r;
        r.type = t;
        r.c = std::move(c);
        return r;
    };
    auto scalarType = Type::Scalar(Type::Float);
    // An output needs a place to write, which the evaluated args do not hold, so the argument's
    // expression is resolved from the call node. currentCall must therefore still be this very
    // call. Callers have to test ok before storing.
    auto outArg = [&](size_t k) -> LRef {
        if (!currentCall || k >= currentCall->kids.size()) return LRef();
        return ResolveLValue(*currentCall->kids[k]);
    };

    // Each name here needs its own test in the chain below: the final else takes whatever is left
    // and treats it as ddx or ddy.
    static const char* const UNARY[] = {"abs",   "ceil",    "floor", "frac",    "exp",   "exp2",    "log",  "log2",
                                        "log10", "sqrt",    "rsqrt", "sin",     "cos",   "tan",     "degrees",
                                        "radians", "saturate", "round", "sign",  "ddx",   "ddy",     "trunc"};
    for (const char* u : UNARY) {
        if (name != u) continue;
        if (!arity(1) || !numeric(0)) return Bad();
        Value a = floatOf(args[0]);
        const std::vector<Comp>& x = a.c;
        size_t w = x.size();
        std::vector<Comp> r;
        // floor is x - frac(x): for -1.25 the fraction is 0.75, giving -2. The exp and log
        // operations work in base 2, so exp, log and log10 scale by a constant: exp(x) is 2 to the
        // power x * log2(e), and log(x) is log2(x) * ln(2).
        if (name == "abs") r = Op1(OP_ABS, x, loc);
        else if (name == "frac") r = Op1(OP_FRC, x, loc);
        else if (name == "floor") r = Op2(OP_ADD, x, Neg(Op1(OP_FRC, x, loc)), loc);
        else if (name == "ceil") {
            std::vector<Comp> nx = Neg(x);
            // This is -floor(-x): 1.25 is negated to -1.25, floored to -2 and negated again to 2.
            r = Neg(Op2(OP_ADD, nx, Neg(Op1(OP_FRC, nx, loc)), loc));
        } else if (name == "round") {
            std::vector<Comp> h = Op2(OP_ADD, x, Broadcast(Lit(0.5f), w), loc);
            // Taking floor(x + 0.5) sends halves upward: 2.5 gives 3 and -2.5 gives -2.
            r = Op2(OP_ADD, h, Neg(Op1(OP_FRC, h, loc)), loc);
        } else if (name == "trunc") r = Trunc(x, loc);
        else if (name == "exp2") r = Op1(OP_EXP, x, loc);
        else if (name == "exp") r = Op1(OP_EXP, Op2(OP_MUL, x, Broadcast(Lit(1.44269504f), w), loc), loc);
        else if (name == "log2") r = Op1(OP_LOG, x, loc);
        else if (name == "log") r = Op2(OP_MUL, Op1(OP_LOG, x, loc), Broadcast(Lit(0.693147181f), w), loc);
        else if (name == "log10") r = Op2(OP_MUL, Op1(OP_LOG, x, loc), Broadcast(Lit(0.301029996f), w), loc);
        else if (name == "rsqrt") r = Op1(OP_RSQ, x, loc);
        else if (name == "sqrt") {
            if (AllLit(x)) {
                for (const Comp& c : x) r.push_back(Lit(std::sqrt(c.v)));
            } else {
                // The square root is formed as the reciprocal of the reciprocal square root;
                // length and distance use the same pair.
                r = Op1(OP_RCP, Op1(OP_RSQ, x, loc), loc);
            }
        } else if (name == "sin" || name == "cos" || name == "tan") {
            for (const Comp& c : x) {
                // The two flags ask for the sine and the cosine, so that a lone sin or cos does
                // not request the other; tan needs both. The result holds the cosine at index 0
                // and the sine at index 1.
                std::vector<Comp> sc = Sincos(c, name != "cos", name != "sin", loc);
                if (name == "sin") r.push_back(sc[1]);
                else if (name == "cos") r.push_back(sc[0]);
                else r.push_back(Op2(OP_MUL, {sc[1]}, Op1(OP_RCP, {sc[0]}, loc), loc)[0]);
            }
        } else if (name == "degrees") r = Op2(OP_MUL, x, Broadcast(Lit(57.2957795f), w), loc);
        else if (name == "radians") r = Op2(OP_MUL, x, Broadcast(Lit(0.0174532925f), w), loc);
        else if (name == "saturate") {
            // Literals are clamped at once; other values need a mov carrying the saturate
            // modifier.
            if (AllLit(x)) {
                for (const Comp& c : x) r.push_back(Lit(c.v < 0 ? 0 : c.v > 1 ? 1 : c.v));
            } else {
                // A register has four lanes, so wider values are split: the 9 components of a
                // float3x3 take three movs with masks 0xF, 0xF and 0x1.
                for (size_t base = 0; base < w; base += 4) {
                    size_t cw = std::min<size_t>(4, w - base);
                    // A source always describes four lanes; the zero padding falls in lanes the
                    // write mask leaves out.
                    std::vector<Comp> part(4, Lit(0));
                    for (size_t i = 0; i < cw; ++i) part[i] = x[base + i];
                    RegRef t = NewTemp();
                    Inst mov;
                    mov.op = OP_MOV;
                    mov.dst = t;
                    mov.mask = static_cast<uint8_t>((1 << cw) - 1);
                    mov.saturate = true;
                    mov.srcCount = 1;
                    mov.src[0] = MakeSource(part, mov.mask, false, loc);
                    mov.loc = loc;
                    Emit(mov);
                    // From here on the result refers to the lanes of the saturated temporary, not
                    // to x.
                    for (size_t i = 0; i < cw; ++i) r.push_back(Comp{false, 0, t, static_cast<uint8_t>(i), false});
                }
            }
        } else if (name == "sign") {
            // CMP picks its second operand when the first is >= 0, else the third. Testing -x
            // therefore yields 1 just for x > 0, and testing x yields 1 just for x < 0. For -3 the
            // flags are 0 and 1, so the difference is -1; for 0 both are 0.
            std::vector<Comp> pos = Op3(OP_CMP, Neg(x), Broadcast(Lit(0), w), Broadcast(Lit(1), w), loc);
            std::vector<Comp> negv = Op3(OP_CMP, x, Broadcast(Lit(0), w), Broadcast(Lit(1), w), loc);
            r = Op2(OP_ADD, pos, Neg(negv), loc);
            Type t = args[0].type;
            t.base = Type::Int;
            // Returns early because sign has an int type in the argument's shape, while the shared
            // return after the chain uses the float type.
            return result(t, r);
        } else {  // ddx, ddy
            // Tested before the ps_3_0 check so that a vertex shader gets its own message.
            if (Vertex()) {
                diag.Error(loc, DIAG_CANNOT_MAP, "'" + name + "' is not available in vertex shaders");
                return Bad();
            }
            if (!Ps3()) {
                diag.Error(loc, DIAG_CANNOT_MAP, "cannot map expression to pixel shader instruction set ('" + name + "' needs ps_3_0)");
                return Bad();
            }
            if (flowDepth > 0)
                diag.Warning(loc, WARN_GRADIENT_IN_FLOW, "gradient-based operations must be moved out of flow control to prevent divergence");
            // A literal is the same for every pixel, so its derivative is zero and no gradient
            // instruction is needed.
            r = AllLit(x) ? Broadcast(Lit(0), w) : Op1(name == "ddx" ? OP_DSX : OP_DSY, x, loc);
        }
        return result(a.type, r);
    }

    if (name == "min" || name == "max" || name == "pow" || name == "step" || name == "fmod" || name == "atan2x") {
        if (!arity(2) || !numeric(0) || !numeric(1)) return Bad();
        Type t;
        if (!common({&args[0], &args[1]}, &t)) return Bad();
        const std::vector<Comp>&a = args[0].c, &b = args[1].c;
        size_t w = a.size();
        if (name == "min") return result(t, Op2(OP_MIN, a, b, loc));
        if (name == "max") return result(t, Op2(OP_MAX, a, b, loc));
        if (name == "pow") return result(t, Op2(OP_POW, a, b, loc));
        // Tests b - a >= 0, so equal arguments give 1: step(2, 2) compares 0 and picks the 1.
        if (name == "step") return result(t, Op3(OP_CMP, Op2(OP_ADD, b, Neg(a), loc), Broadcast(Lit(1), w), Broadcast(Lit(0), w), loc));
        // fmod: a - b * trunc(a / b)
        std::vector<Comp> q = Op2(OP_MUL, a, Op1(OP_RCP, b, loc), loc);
        // Literals go through std::fmod, which avoids the rounding of a multiplication by 1 / b.
        if (AllLit(a) && AllLit(b)) {
            std::vector<Comp> r;
            for (size_t i = 0; i < w; ++i) r.push_back(Lit(std::fmod(a[i].v, b[i].v)));
            return result(t, r);
        }
        // Truncating toward zero gives the result the sign of a: for fmod(-7, 3), q is about
        // -2.33, truncated to -2, and -3 * -2 + -7 = -1.
        return result(t, Op3(OP_MAD, Neg(b), Trunc(q, loc), a, loc));
    }

    if (name == "clamp" || name == "lerp" || name == "smoothstep") {
        if (!arity(3) || !numeric(0) || !numeric(1) || !numeric(2)) return Bad();
        Type t;
        if (!common({&args[0], &args[1], &args[2]}, &t)) return Bad();
        const std::vector<Comp>&a = args[0].c, &b = args[1].c, &c = args[2].c;
        size_t w = a.size();
        // The upper bound is applied last and wins when the bounds are crossed: clamp(5, 8, 3)
        // goes to 8, then to 3.
        if (name == "clamp") return result(t, Op2(OP_MIN, Op2(OP_MAX, a, b, loc), c, loc));
        if (name == "lerp") {
            if (AllLit(a) && AllLit(b) && AllLit(c)) {
                std::vector<Comp> r;
                for (size_t i = 0; i < w; ++i) r.push_back(Lit(a[i].v + (b[i].v - a[i].v) * c[i].v));
                return result(t, r);
            }
            // The operand order is weight, end, start, the reverse of the HLSL arguments. With a =
            // 2, b = 6 and c = 0.25 the result is 3, as in the literal formula above.
            return result(t, Op3(OP_LRP, c, b, a, loc));
        }
        // smoothstep(a, b, x): t = saturate((x - a) / (b - a)); t * t * (3 - 2 t)
        std::vector<Comp> d = Op2(OP_MUL, Op2(OP_ADD, c, Neg(a), loc), Op1(OP_RCP, Op2(OP_ADD, b, Neg(a), loc), loc), loc);
        std::vector<Value> sat{result(t, d)};
        // Reusing the saturate branch also brings its literal folding and its splitting into
        // groups of four.
        Value s = CallIntrinsic("saturate", sat, loc, found);
        // This is the factor 3 - 2t: at t = 0.5 it is 2, and 0.25 * 2 gives 0.5.
        std::vector<Comp> poly = Op3(OP_MAD, s.c, Broadcast(Lit(-2), w), Broadcast(Lit(3), w), loc);
        return result(t, Op2(OP_MUL, Op2(OP_MUL, s.c, s.c, loc), poly, loc));
    }

    if (name == "dot" || name == "distance" || name == "reflect") {
        if (!arity(2) || !numeric(0) || !numeric(1)) return Bad();
        // Checked ahead of the common shape, which would accept two matrices.
        if (args[0].type.isMatrix || args[1].type.isMatrix) {
            diag.Error(loc, DIAG_NO_OVERLOAD, "'" + name + "': no matching 2 parameter intrinsic function");
            return Bad();
        }
        Type t;
        if (!common({&args[0], &args[1]}, &t)) return Bad();
        const std::vector<Comp>&a = args[0].c, &b = args[1].c;
        if (name == "dot") return result(scalarType, {Dot(a, b, loc)});
        if (name == "distance") {
            std::vector<Comp> d = Op2(OP_ADD, a, Neg(b), loc);
            Comp dd = Dot(d, d, loc);
            if (dd.lit) return result(scalarType, {Lit(std::sqrt(dd.v))});
            return result(scalarType, Op1(OP_RCP, Op1(OP_RSQ, {dd}, loc), loc));
        }
        // reflect(i, n) = i - 2 dot(n, i) n
        Comp d = Dot(b, a, loc);
        // The factor -2 * dot(n, i) is made once and then broadcast. For i = (1, -1) and n = (0,
        // 1) the dot is -1 and the factor 2, so the result is (1, 1).
        std::vector<Comp> k = Op2(OP_MUL, {d}, {Lit(-2)}, loc);
        return result(t, Op3(OP_MAD, Broadcast(k[0], a.size()), b, a, loc));
    }

    if (name == "refract") {
        if (!arity(3) || !numeric(0) || !numeric(1) || !numeric(2)) return Bad();
        if (args[0].type.isMatrix || args[1].type.isMatrix || args[2].type.isMatrix) {
            diag.Error(loc, DIAG_NO_OVERLOAD, "'refract': no matching 3 parameter intrinsic function");
            return Bad();
        }
        // The ratio is a scalar, so it stays out of the common shape of i and n; of a wider
        // argument only the first component is used.
        if (args[2].type.Components() > 1) diag.Warning(loc, WARN_TRUNCATION, "implicit truncation of vector type");
        Type t;
        if (!common({&args[0], &args[1]}, &t)) return Bad();
        const std::vector<Comp>&i = args[0].c, &nv = args[1].c;
        Comp eta = floatOf(args[2]).c[0];
        size_t w = i.size();
        // k = 1 - eta^2 (1 - dot(n, i)^2); k < 0 gives 0, else eta i - (eta dot(n, i) + sqrt(k)) n.
        Comp d = Dot(nv, i, loc);
        // This is 1 - dot(n, i)^2, which the next steps multiply by eta^2 and subtract from 1 to
        // get k.
        Comp d2 = Op3(OP_MAD, {Neg({d})[0]}, {d}, {Lit(1)}, loc)[0];
        Comp e2 = Op2(OP_MUL, {eta}, {eta}, loc)[0];
        Comp k = Op3(OP_MAD, {Neg({e2})[0]}, {d2}, {Lit(1)}, loc)[0];
        // A literal k is clamped so that std::sqrt never gets a negative number. For a computed
        // negative k the root is meaningless, but the final CMP discards everything built from it.
        Comp root = k.lit ? Lit(std::sqrt(std::max(k.v, 0.0f))) : Op1(OP_RCP, Op1(OP_RSQ, {k}, loc), loc)[0];
        Comp scale = Op3(OP_MAD, {eta}, {d}, {root}, loc)[0];
        std::vector<Comp> r = Op3(OP_MAD, Broadcast(eta, w), i, Neg(Op2(OP_MUL, Broadcast(scale, w), nv, loc)), loc);
        // Selects per pixel or vertex without a branch. With eta = 1.5 and dot = -0.5, k is 1 -
        // 2.25 * 0.75 = -0.6875, so each component becomes 0.
        return result(t, Op3(OP_CMP, Broadcast(k, w), r, Broadcast(Lit(0), w), loc));
    }

    if (name == "determinant") {
        if (!arity(1) || !numeric(0)) return Bad();
        Value a = floatOf(args[0]);
        // A matrix that is not square gives the determinant of its leading square part.
        int n = a.type.isMatrix ? std::min(a.type.rows, a.type.cols) : a.type.cols;
        // The stride remains the full column count even if only the leading square is used: in a
        // 2x3 matrix, row 1 starts at component 3.
        int stride = a.type.isMatrix ? a.type.cols : 1;
        // A plain scalar passes as a 1x1 matrix; longer vectors are rejected.
        if (!a.type.isMatrix && a.type.cols != 1) {
            diag.Error(loc, DIAG_NO_OVERLOAD, "'determinant': no matching 1 parameter intrinsic function");
            return Bad();
        }
        // Expansion along the first row, recursively on the minors.
        std::function<Comp(const std::vector<int>&, const std::vector<int>&)> det = [&](const std::vector<int>& rows,
                                                                                         const std::vector<int>& cols) {
            // The row and column lists hold indices into the original matrix, so a minor is chosen
            // by dropping indices and no components are copied.
            if (rows.size() == 1) return a.c[size_t(rows[0] * stride + cols[0])];
            Comp acc = Lit(0);
            for (size_t j = 0; j < cols.size(); ++j) {
                std::vector<int> subRows(rows.begin() + 1, rows.end()), subCols = cols;
                subCols.erase(subCols.begin() + long(j));
                Comp minor = det(subRows, subCols);
                Comp e = a.c[size_t(rows[0] * stride + cols[j])];
                // Signs alternate along the row. For {1, 2, 3, 4} as a 2x2 matrix, j = 0 adds 1 *
                // 4 and j = 1 adds -2 * 3, giving -2.
                if (j % 2) e = Neg({e})[0];
                acc = Op3(OP_MAD, {e}, {minor}, {acc}, loc)[0];
            }
            return acc;
        };
        std::vector<int> idx;
        for (int k = 0; k < n; ++k) idx.push_back(k);
        return result(scalarType, {det(idx, idx)});
    }

    if (name == "dst") {
        if (!arity(2) || !numeric(0) || !numeric(1)) return Bad();
        Value v[2];
        for (int k = 0; k < 2; ++k) {
            // Each argument must be a scalar, replicated to four components, or a full float4;
            // float2 and float3 are refused rather than padded.
            if (args[size_t(k)].type.Components() == 1 && !args[size_t(k)].type.isMatrix) {
                v[k] = floatOf(args[size_t(k)]);
                v[k].c.assign(4, v[k].c[0]);
            } else if (!args[size_t(k)].type.isMatrix && args[size_t(k)].type.Components() == 4) {
                v[k] = floatOf(args[size_t(k)]);
            } else {
                diag.Error(loc, DIAG_NO_OVERLOAD, "'dst': no matching 2 parameter intrinsic function");
                return Bad();
            }
        }
        Comp y = Op2(OP_MUL, {v[0].c[1]}, {v[1].c[1]}, loc)[0];
        // Follows the dst instruction's layout (1, a.y * b.y, a.z, b.w). Given (-, d*d, d*d, -)
        // and (-, 1/d, -, 1/d) it yields (1, d, d*d, 1/d).
        return result(Type::Vector(Type::Float, 4), {Lit(1), y, v[0].c[2], v[1].c[3]});
    }

    if (name == "fwidth") {
        if (!arity(1) || !numeric(0)) return Bad();
        std::vector<Value> one{args[0]};
        Value dx = CallIntrinsic("ddx", one, loc, found);
        // Starts again from the caller's argument, since CallIntrinsic takes its list by mutable
        // reference and is free to convert it.
        one = {args[0]};
        Value dy = CallIntrinsic("ddy", one, loc, found);
        // Both derivatives are requested before this test, so on an unsupported target an error is
        // raised for ddx and for ddy.
        if (dx.bad || dy.bad) return Bad();
        return result(dx.type, Op2(OP_ADD, Op1(OP_ABS, dx.c, loc), Op1(OP_ABS, dy.c, loc), loc));
    }

    if (name == "length" || name == "normalize" || name == "all" || name == "any") {
        if (!arity(1) || !numeric(0)) return Bad();
        Value a = floatOf(args[0]);
        const std::vector<Comp>& x = a.c;
        size_t w = x.size();
        if (name == "length") {
            if (a.type.isMatrix) {
                diag.Error(loc, DIAG_NO_OVERLOAD, "'length': no matching 1 parameter intrinsic function");
                return Bad();
            }
            Comp dd = Dot(x, x, loc);
            if (dd.lit) return result(scalarType, {Lit(std::sqrt(dd.v))});
            return result(scalarType, Op1(OP_RCP, Op1(OP_RSQ, {dd}, loc), loc));
        }
        if (name == "normalize") {
            if (a.type.isMatrix) {
                diag.Error(loc, DIAG_NO_OVERLOAD, "'normalize': no matching 1 parameter intrinsic function");
                return Bad();
            }
            // Three components have a dedicated helper; other widths multiply by the reciprocal
            // square root of the dot product.
            if (w == 3) return result(a.type, Normalize3(x, loc));
            Comp dd = Dot(x, x, loc);
            std::vector<Comp> inv = Op1(OP_RSQ, {dd}, loc);
            return result(a.type, Op2(OP_MUL, x, Broadcast(inv[0], w), loc));
        }
        std::vector<Comp> b = ToBool(x, loc);
        Comp acc = b[0];
        // Over flags of 0 and 1 a product acts as AND and a maximum as OR: (1, 0, 1) gives 0 for
        // all and 1 for any. This relies on ToBool producing only those two values.
        for (size_t i = 1; i < w; ++i) acc = Op2(name == "all" ? OP_MUL : OP_MAX, {acc}, {b[i]}, loc)[0];
        return result(Type::Scalar(Type::Bool), {acc});
    }

    if (name == "cross") {
        if (!arity(2) || !numeric(0) || !numeric(1)) return Bad();
        // Exactly three components are required; a float4 is rejected, not truncated.
        if (args[0].type.Components() != 3 || args[1].type.Components() != 3 || args[0].type.isMatrix || args[1].type.isMatrix) {
            diag.Error(loc, DIAG_NO_OVERLOAD, "'cross': no matching 2 parameter intrinsic function");
            return Bad();
        }
        Value a = floatOf(args[0]), b = floatOf(args[1]);
        // These are reordered component lists and emit nothing; the swizzles appear when the
        // operations below read them.
        std::vector<Comp> ayzx{a.c[1], a.c[2], a.c[0]}, bzxy{b.c[2], b.c[0], b.c[1]};
        std::vector<Comp> azxy{a.c[2], a.c[0], a.c[1]}, byzx{b.c[1], b.c[2], b.c[0]};
        std::vector<Comp> p = Op2(OP_MUL, azxy, byzx, loc);
        // Each lane is one product minus another, x being a.y * b.z - a.z * b.y. For (1, 0, 0) and
        // (0, 1, 0) only the z lane is non-zero, giving (0, 0, 1).
        return result(Type::Vector(Type::Float, 3), Op3(OP_MAD, ayzx, bzxy, Neg(p), loc));
    }

    if (name == "mul") {
        if (!arity(2) || !numeric(0) || !numeric(1)) return Bad();
        Value a = floatOf(args[0]), b = floatOf(args[1]);
        const Type &ta = a.type, &tb = b.type;
        // With a scalar on either side mul is ordinary multiplication, so the row and column logic
        // below sees only vectors and matrices.
        if (ta.Components() == 1 || tb.Components() == 1) return Arith("*", a, b, loc);
        // Shapes as (rows, cols): a row vector on the left, a column vector on the right.
        int ar = ta.isMatrix ? ta.rows : 1, ac = ta.isMatrix ? ta.cols : ta.cols;
        int br = tb.isMatrix ? tb.rows : tb.cols, bc = tb.isMatrix ? tb.cols : 1;
        // Mismatched inner sizes use the smaller one: float4x4 times float3 sums three terms per
        // row and ignores the fourth column.
        int k = std::min(ac, br);
        if (ac != br) diag.Warning(loc, WARN_TRUNCATION, "implicit truncation of vector type");
        std::vector<Comp> out;
        for (int i = 0; i < ar; ++i) {
            // The components of one result row share a register, one lane per dot product.
            RegRef rowReg = NewTemp();
            for (int j = 0; j < bc; ++j) {
                std::vector<Comp> row, col;
                for (int q = 0; q < k; ++q) {
                    // Indexing uses the true widths ac and bc, not k, so that truncation skips
                    // components instead of shifting the later rows.
                    row.push_back(a.c[i * ac + q]);
                    col.push_back(b.c[q * bc + j]);
                }
                // The shared register is passed only for 2 to 4 result columns, as it has four
                // lanes and a single column has nothing to share, and only for sums of more than
                // one term. Otherwise Dot gets no target register.
                out.push_back(Dot(row, col, loc, bc > 1 && bc <= 4 && k > 1 ? &rowReg : nullptr, j));
            }
        }
        Type t;
        if (!ta.isMatrix) t = Type::Vector(Type::Float, bc);
        else if (!tb.isMatrix) t = Type::Vector(Type::Float, ar);
        else t = Type::Matrix(Type::Float, ar, bc);
        // Has to come after the cases above, which type vector times vector as a one-component
        // vector; the product is a true scalar.
        if (!ta.isMatrix && !tb.isMatrix) t = scalarType;
        return result(t, out);
    }

    if (name == "transpose") {
        if (!arity(1) || !numeric(0)) return Bad();
        const Value& a = args[0];
        if (!a.type.isMatrix && a.type.cols > 1) {
            diag.Error(loc, DIAG_NO_OVERLOAD, "'transpose': no matching 1 parameter intrinsic function");
            return Bad();
        }
        // A scalar is its own transpose and keeps its type.
        if (!a.type.isMatrix) return a;
        // Only the component order changes, so no instructions are emitted and the base type is
        // kept. A 2x3 matrix with components 0 to 5 becomes 0, 3, 1, 4, 2, 5.
        Type t = Type::Matrix(a.type.base, a.type.cols, a.type.rows);
        std::vector<Comp> out;
        for (int r = 0; r < t.rows; ++r)
            for (int c = 0; c < t.cols; ++c) out.push_back(a.c[c * a.type.cols + r]);
        return result(t, out);
    }

    if (name == "lit") {
        if (!arity(3)) return Bad();
        for (size_t k = 0; k < 3; ++k)
            if (!numeric(k) || args[k].type.Components() != 1) {
                diag.Error(loc, DIAG_NO_OVERLOAD, "'lit': no matching 3 parameter intrinsic function");
                return Bad();
            }
        Comp nl = floatOf(args[0]).c[0], nh = floatOf(args[1]).c[0], m = floatOf(args[2]).c[0];
        Comp diffuse = Op2(OP_MAX, {nl}, {Lit(0)}, loc)[0];
        // Clamping n.h keeps a negative base out of the power; the flags below then decide whether
        // the result counts at all.
        Comp specular = Op2(OP_POW, Op2(OP_MAX, {nh}, {Lit(0)}, loc), {m}, loc)[0];
        // specular is 0 when n.l < 0 or n.h < 0
        Comp okL = Op3(OP_CMP, {nl}, {Lit(1)}, {Lit(0)}, loc)[0];
        Comp okH = Op3(OP_CMP, {nh}, {Lit(1)}, {Lit(0)}, loc)[0];
        // The product is 1 only if both dots are >= 0. With n.l = 0.5 and n.h = -0.2 the flags are
        // 1 and 0, so specular is 0 while diffuse stays 0.5.
        Comp ok = Op2(OP_MUL, {okL}, {okH}, loc)[0];
        specular = Op2(OP_MUL, {specular}, {ok}, loc)[0];
        return result(Type::Vector(Type::Float, 4), {Lit(1), diffuse, specular, Lit(1)});
    }

    if (name == "modf") {
        // Only the first argument has to be numeric here; the second is a destination.
        if (!arity(2) || !numeric(0)) return Bad();
        Value a = floatOf(args[0]);
        // Truncation toward zero leaves both parts with the sign of the input: -2.75 splits into
        // -2 and -0.75.
        std::vector<Comp> ip = Trunc(a.c, loc);
        LRef ref = outArg(1);
        if (!ref.ok) return Bad();
        Value ipv = result(a.type, ip);
        Store(ref, ipv, loc);
        return result(a.type, Op2(OP_ADD, a.c, Neg(ip), loc));
    }

    if (name == "sincos") {
        if (!arity(3) || !numeric(0)) return Bad();
        Value a = floatOf(args[0]);
        std::vector<Comp> s, c;
        // All components are computed before the first Store, so an output that names the input
        // variable cannot disturb the later ones.
        for (const Comp& x : a.c) {
            std::vector<Comp> sc = Sincos(x, true, true, loc);
            c.push_back(sc[0]);
            s.push_back(sc[1]);
        }
        LRef rs = outArg(1), rc = outArg(2);
        // Both destinations are resolved before either is written, so a failure stores nothing.
        if (!rs.ok || !rc.ok) return Bad();
        Store(rs, result(a.type, s), loc);
        Store(rc, result(a.type, c), loc);
        return result(Type::Scalar(Type::Void), {});
    }

    if (name == "clip") {
        if (!arity(1) || !numeric(0)) return Bad();
        if (Vertex()) {
            diag.Error(loc, DIAG_CANNOT_MAP, "'clip' is not available in vertex shaders");
            return Bad();
        }
        Value a = floatOf(args[0]);
        // any component < 0 kills the pixel
        std::vector<Comp> lt = Op3(OP_CMP, a.c, Broadcast(Lit(0), a.c.size()), Broadcast(Lit(1), a.c.size()), loc);
        // Each flag is 1 where the component is below 0; exactly 0 passes the CMP and keeps the
        // pixel.
        Comp acc = lt[0];
        for (size_t i = 1; i < lt.size(); ++i) acc = Op2(OP_MAX, {acc}, {lt[i]}, loc)[0];
        // Merges with the flags of earlier clip calls instead of replacing them, so one failing
        // call is enough. No kill instruction is emitted at this point.
        st.killed = Op2(OP_MAX, {st.killed}, {acc}, loc)[0];
        return result(Type::Scalar(Type::Void), {});
    }

    // coords is the number of coordinate components the two-argument form takes, and -1 marks a
    // name that has only the gradient form. dim is 1, 2 or 3 for the texture's dimensions, with 6
    // for a cube map.
    struct TexForm {
        const char* name;
        IrOp op;
        int coords;
        int dim;
    };
    static const TexForm TEX[] = {{"tex2D", OP_TEX, 2, 2},         {"tex2Dbias", OP_TEXBIAS, 4, 2},
                                  {"tex2Dproj", OP_TEXPROJ, 4, 2}, {"tex2Dlod", OP_TEXLOD, 4, 2},
                                  {"tex1D", OP_TEX, 1, 1},         {"tex3D", OP_TEX, 3, 3},
                                  {"texCUBE", OP_TEX, 3, 6},       {"tex3Dlod", OP_TEXLOD, 4, 3},
                                  {"texCUBElod", OP_TEXLOD, 4, 6}, {"tex2Dgrad", OP_TEX, -1, 2},
                                  {"tex1Dlod", OP_TEXLOD, 4, 1},   {"tex1Dbias", OP_TEXBIAS, 4, 1},
                                  {"tex3Dbias", OP_TEXBIAS, 4, 3}, {"texCUBEbias", OP_TEXBIAS, 4, 6},
                                  {"tex1Dproj", OP_TEXPROJ, 4, 1}, {"tex3Dproj", OP_TEXPROJ, 4, 3},
                                  {"texCUBEproj", OP_TEXPROJ, 4, 6}};
    for (const TexForm& f : TEX) {
        if (name != f.name) continue;
        // Only OP_TEX rows gain a four-argument form; tex2Dbias with four arguments goes on to the
        // two-argument check and fails there.
        if (f.coords < 0 || (f.op == OP_TEX && n == 4)) {
            // tex2Dgrad(s, c, ddx, ddy) and the four-argument tex2D/tex1D/tex3D/texCUBE:
            // sampling with given gradients, ps_3_0's texldd.
            if (!arity(4)) return Bad();
            if (!Ps3() && !Vertex()) {
                diag.Error(loc, DIAG_CANNOT_MAP, "cannot map expression to pixel shader instruction set ('" + name + "' with gradients needs ps_3_0)");
                return Bad();
            }
            if (args[0].type.base != Type::Sampler || args[0].sampler == -1 || !numeric(1) || !numeric(2) || !numeric(3)) {
                diag.Error(loc, DIAG_NO_OVERLOAD, "'" + name + "': no matching 4 parameter intrinsic function");
                return Bad();
            }
            // A cube map is addressed by a direction, so its code 6 means three components, for
            // the gradients too.
            size_t dims = f.dim == 6 ? 3 : size_t(f.dim);
            Value c = floatOf(args[1]), dx = floatOf(args[2]), dy = floatOf(args[3]);
            for (Value* v : {&c, &dx, &dy}) {
                // Coordinates and gradients follow one rule: a scalar is replicated, anything else
                // too short is an error, and extra components are dropped with a warning.
                if (v->c.size() == 1) v->c.assign(dims, v->c[0]);
                if (v->c.size() < dims) {
                    diag.Error(loc, DIAG_NO_OVERLOAD, "'" + name + "': no matching 4 parameter intrinsic function");
                    return Bad();
                }
                if (v->c.size() > dims) {
                    diag.Warning(loc, WARN_TRUNCATION, "implicit truncation of vector type");
                    v->c.resize(dims);
                }
            }
            return result(Type::Vector(Type::Float, 4), Texture(OP_TEXGRAD, c.c, args[0].sampler, f.dim, loc, &dx.c, &dy.c));
        }
        if (!arity(2)) return Bad();
        if (args[0].type.base != Type::Sampler || args[0].sampler == -1) {
            diag.Error(loc, DIAG_NO_OVERLOAD, "'" + name + "': no matching 2 parameter intrinsic function (the first argument must be a sampler)");
            return Bad();
        }
        if (!numeric(1)) return Bad();
        // Explicit-level sampling is allowed in vertex shaders and on ps_3_0; only lower pixel
        // targets are refused.
        if (f.op == OP_TEXLOD && !Ps3() && !Vertex()) {
            diag.Error(loc, DIAG_CANNOT_MAP, "cannot map expression to pixel shader instruction set ('" + name + "' needs ps_3_0)");
            return Bad();
        }
        Value c = floatOf(args[1]);
        if (static_cast<int>(c.c.size()) < f.coords) {
            // Only a scalar may be widened: tex2Dlod needs four components, so a float is
            // replicated but a float3 is an error.
            if (c.c.size() == 1) c.c.assign(f.coords, c.c[0]);
            else {
                diag.Error(loc, DIAG_NO_OVERLOAD, "'" + name + "': no matching 2 parameter intrinsic function (coordinate is '" + args[1].type.Name() + "')");
                return Bad();
            }
        }
        if (static_cast<int>(c.c.size()) > f.coords) {
            diag.Warning(loc, WARN_TRUNCATION, "implicit truncation of vector type");
            // tex2D given a float4 keeps x and y.
            c.c.resize(f.coords);
        }
        return result(Type::Vector(Type::Float, 4), Texture(f.op, c.c, args[0].sampler, f.dim, loc));
    }

    *found = false;
    // No error is reported for an unknown name; *found is what tells the caller.
    return Bad();
}

}  // namespace hlslc
