// Types and the syntax tree the parser builds and the lowering walks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Diagnostics.h"

namespace hlslc {

// Holds a parsed shader or effect source as plain data, from types and expressions up to whole
// techniques. Expressions and statements are tagged nodes whose kind decides which of the shared
// fields carry meaning. Ownership runs downwards through unique_ptr, from Program to functions,
// statements and expressions, so dropping the root frees the tree. Types are copied by value but
// point to their struct definition without owning it, so the Program must outlive any Type taken
// from it.
struct StructDef;

struct Type {
    enum Base { Void, Bool, Int, Float, Sampler, Texture, String, Struct, Error, PixelShader, VertexShader };
    Base base = Error;
    int rows = 1, cols = 1;
    bool isMatrix = false;
    int arraySize = 0;  // 0 = not an array; all elements of all dimensions
    // Dimensions after the first of a multi-dimensional array (a[2][3][4]: 3, 4), 0 = none.
    int innerDims[2] = {0, 0};
    const StructDef* structDef = nullptr;
    int samplerDim = 2;  // 1, 2, 3 or 6 (cube) for samplers and textures
    // The spelling of a numeric base that these targets hold alike but overloads tell apart:
    // uint (of Int), half, double and the min-precision types (of Float and Int).
    enum Flavor : uint8_t { Plain, Unsigned, Half, Double, MinPrecision };
    Flavor flavor = Plain;

    static Type Scalar(Base b) {
        Type t;
        t.base = b;
        return t;
    }
    static Type Vector(Base b, int n) {
        Type t = Scalar(b);
        t.cols = n;
        return t;
    }
    static Type Matrix(Base b, int r, int c) {
        Type t = Scalar(b);
        t.rows = r;
        t.cols = c;
        t.isMatrix = true;
        return t;
    }
    bool IsNumeric() const { return (base == Bool || base == Int || base == Float) && arraySize == 0; }
    bool IsScalar() const { return IsNumeric() && !isMatrix && cols == 1; }
    bool IsVector() const { return IsNumeric() && !isMatrix; }  // scalars count as 1-vectors
    bool IsObject() const {
        return base == Sampler || base == Texture || base == String || base == PixelShader || base == VertexShader;
    }
    int ElementComponents() const;  // components of one array element
    int Components() const { return ElementComponents() * (arraySize ? arraySize : 1); }
    int InnerElements() const { return (innerDims[0] ? innerDims[0] : 1) * (innerDims[1] ? innerDims[1] : 1); }
    int OuterCount() const { return arraySize / InnerElements(); }
    // One element of the outermost dimension: a sub-array of a multi-dimensional array.
    Type Element() const {
        Type t = *this;
        t.arraySize = innerDims[0] ? InnerElements() : 0;
        t.innerDims[0] = innerDims[1];
        t.innerDims[1] = 0;
        return t;
    }
    std::string Name() const;
    bool operator==(const Type& o) const {
        return base == o.base && rows == o.rows && cols == o.cols && isMatrix == o.isMatrix && arraySize == o.arraySize &&
               innerDims[0] == o.innerDims[0] && innerDims[1] == o.innerDims[1] && structDef == o.structDef &&
               flavor == o.flavor;
    }
    bool operator!=(const Type& o) const { return !(*this == o); }
};

struct Expr;
using ExprPtr = std::unique_ptr<Expr>;

struct Expr {
    enum Kind {
        Number, BoolLit, StringLit, Ident, Unary, Binary, Assign, Ternary, Call, Constructor, Cast, Member, Index,
        PreIncDec, PostIncDec, InitList, Comma, Compile
    };
    Kind kind;
    Location loc;
    std::string op;    // operator text, member name, identifier, function name, compile target
    double number = 0;
    bool isInt = false;
    Type type;         // Constructor/Cast target
    std::vector<ExprPtr> kids;
    int height = 1;    // nodes on the longest path down from here, this one included
    explicit Expr(Kind k, Location l) : kind(k), loc(l) {}
};

struct StateEntry {
    std::string name;
    int index = 0;
    Location loc;
    ExprPtr value;  // expression, <ident> reference (Ident with op "<>"), or Compile
};

struct VarDecl {
    Location loc;
    Type type;
    std::string name;
    std::string semantic;
    int registerIndex = -1;
    char registerClass = 0;  // 'c', 's', 't'
    bool isStatic = false, isConst = false, isUniform = false, isShared = false;
    bool isIn = true, isOut = false;
    bool rowMajor = false, columnMajor = false;
    bool unsized = false;  // "a[]": the first dimension comes from the initializer
    ExprPtr init;
    std::vector<StateEntry> samplerStates;  // sampler_state { ... }
    bool hasSamplerState = false;
    std::vector<VarDecl> annotations;  // < type name = value; ... >
};

struct Stmt;
using StmtPtr = std::unique_ptr<Stmt>;

struct Stmt {
    // Switch: expr is the selector, body its Case statements in order; Case: expr is the
    // label's value (null for default), body the statements up to the next label.
    enum Kind { Block, ExprStmt, Decl, If, For, While, Do, Return, Break, Continue, Discard, Empty, Switch, Case };
    Kind kind;
    Location loc;
    std::vector<StmtPtr> body;  // Block statements; If: then, else; loops: body
    std::vector<VarDecl> decls;
    ExprPtr expr;  // ExprStmt/Return value, loop or if condition
    ExprPtr step;  // For increment
    StmtPtr init;  // For initializer
    explicit Stmt(Kind k, Location l) : kind(k), loc(l) {}
};

struct StructDef {
    std::string name;
    std::vector<VarDecl> members;
    Location loc;
    // Sums the sizes of the earlier members in components, not bytes, with no padding: members of
    // 3 and 2 components put index 2 at offset 5. An index equal to the member count gives the
    // total size; a larger one reads out of range.
    int MemberOffset(size_t index) const {
        int off = 0;
        for (size_t i = 0; i < index; ++i) off += members[i].type.Components();
        return off;
    }
};

struct Function {
    Location loc;
    Type returnType;
    std::string name;
    std::string semantic;
    std::vector<VarDecl> params;
    StmtPtr body;  // null for a prototype
    std::vector<VarDecl> annotations;
};

struct PassDecl {
    std::string name;
    Location loc;
    std::vector<StateEntry> states;
    std::vector<VarDecl> annotations;
};

struct TechniqueDecl {
    std::string name;
    Location loc;
    std::vector<PassDecl> passes;
    std::vector<VarDecl> annotations;
};

struct Program {
    // Each definition has its own allocation, so the pointers held by Type stay valid when this
    // vector grows.
    std::vector<std::unique_ptr<StructDef>> structs;
    std::vector<VarDecl> globals;
    std::vector<std::unique_ptr<Function>> functions;
    std::vector<TechniqueDecl> techniques;
};

}  // namespace hlslc
