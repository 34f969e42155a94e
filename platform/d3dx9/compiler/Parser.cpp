// Recursive-descent parser for the effect language: declarations, functions, statements,
// expressions, sampler_state blocks, techniques and passes.
//
// Sections: token helpers; types; top level; statements; expressions.
#include "Parser.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>

namespace hlslc {

namespace {

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Walks the token list with one position, pos, and fills prog as it goes. The first error in a
// construct sets panic; the functions then return early, with null or false, until SyncStatement
// or SyncTop skips ahead and clears it. That way one mistake gives one syntax message and parsing
// resumes at the next declaration or statement.
class Parser {
public:
    Parser(const std::vector<Token>& toks, Program& prog, Diagnostics& diag) : toks(toks), prog(prog), diag(diag) {}

    void Run() {
        while (!AtEnd() && !diag.TooMany()) {
            size_t before = pos;
            TopLevel();
            if (panic) SyncTop();
            // Some failures consume nothing, so without this step the same token would be tried
            // again without end.
            if (pos == before) ++pos;  // always progress
        }
    }

private:
    const std::vector<Token>& toks;
    Program& prog;
    Diagnostics& diag;
    size_t pos = 0;
    // While set, SyntaxError stays silent. Code that reports through diag.Error and wants its
    // callers to give up must set it by hand.
    bool panic = false;
    // Current recursion depth, raised by Deeper and lowered by DepthGuard.
    int depth = 0;
    bool inAnnotations = false;
    // One flat table for the whole program; a later typedef of the same name replaces the earlier
    // one.
    std::map<std::string, Type> typedefs;
    std::map<std::string, double> constants;  // constant scalars with literal values, by name
    std::map<std::string, std::vector<double>> constantArrays;  // constant arrays of literal scalars

    // ---- token helpers ----
    const Token& Peek(size_t k = 0) const { return toks[std::min(pos + k, toks.size() - 1)]; }
    // The token list must be non-empty and end with an End token. Peek clamps to the last token,
    // so looking beyond the end keeps giving End and the skipping loops that test AtEnd stop.
    bool AtEnd() const { return Peek().kind == TokenKind::End; }
    bool Is(const char* text, size_t k = 0) const {
        // Keywords arrive as identifiers, so both kinds are compared by text. A string literal is
        // left out, which keeps one containing a brace or a keyword from being taken for syntax.
        const Token& t = Peek(k);
        return (t.kind == TokenKind::Punct || t.kind == TokenKind::Ident) && t.text == text;
    }
    bool Accept(const char* text) {
        if (Is(text)) {
            ++pos;
            return true;
        }
        return false;
    }
    void SyntaxError() {
        if (panic) return;
        panic = true;
        const Token& t = Peek();
        if (t.kind == TokenKind::End) diag.Error(t.loc, DIAG_SYNTAX, "syntax error: unexpected end of file");
        else diag.Error(t.loc, DIAG_SYNTAX, "syntax error: unexpected token '" + t.text + "'");
    }
    bool Expect(const char* text) {
        if (Accept(text)) return true;
        SyntaxError();
        return false;
    }
    bool ExpectIdent(std::string& name) {
        // Names already known as types are refused, so float float; is a syntax error rather than
        // a variable called float.
        if (Peek().kind == TokenKind::Ident && !IsTypeStart()) {
            name = Peek().text;
            ++pos;
            return true;
        }
        SyntaxError();
        return false;
    }
    // Skips to just after the next ';' or before a '}' at the current nesting.
    void SyncStatement() {
        // nest counts braces opened while skipping. A '}' met at 0 closes the enclosing block and
        // is left for the caller's own Expect; one that closes a block opened during the skip is
        // consumed and ends it.
        int nest = 0;
        while (!AtEnd()) {
            if (Is("{")) ++nest;
            if (Is("}")) {
                if (nest == 0) break;
                --nest;
                if (nest == 0) {
                    ++pos;
                    break;
                }
            }
            if (Is(";") && nest == 0) {
                ++pos;
                break;
            }
            ++pos;
        }
        panic = false;
    }
    void SyncTop() {
        int nest = 0;
        while (!AtEnd()) {
            if (Is("{")) ++nest;
            if (Is("}")) {
                // At top level no caller waits for a '}', so a stray one is consumed too, which
                // can take nest below zero; hence the tests against <= 0. The optional ';' is the
                // one after a struct body.
                --nest;
                if (nest <= 0) {
                    ++pos;
                    Accept(";");
                    break;
                }
            }
            if (Is(";") && nest <= 0) {
                ++pos;
                break;
            }
            ++pos;
        }
        panic = false;
    }
    bool Deeper() {
        // Bounds the recursion of statements, expressions and initializer lists. A caller that
        // gets true creates a DepthGuard at once, so that every way out lowers the count again.
        if (++depth > HLSLC_MAX_NESTING) {
            if (!panic) diag.Error(Peek().loc, DIAG_LIMIT, "expression or statement nested too deeply");
            panic = true;
            return false;
        }
        return true;
    }
    // Gives a new node its height from its operands. Chains such as a+b+c+... are built in
    // loops, not by recursion, so this bound (not the recursion bound above) is what keeps
    // every later walk of the tree, and its destruction, within the stack.
    bool Sized(Expr& e) {
        // Must run after the operands are attached. A node without operands gets 1 and others one
        // more than their tallest operand, so a + b + c, built as (a + b) + c, is one higher than
        // a + b.
        int below = 0;
        for (const ExprPtr& k : e.kids)
            if (k) below = std::max(below, k->height);
        e.height = below + 1;
        if (e.height <= HLSLC_MAX_EXPRESSION_HEIGHT) return true;
        if (!panic)
            diag.Error(e.loc, DIAG_LIMIT, "expression nested too deeply (more than " +
                                              std::to_string(HLSLC_MAX_EXPRESSION_HEIGHT) + " operators on one path)");
        panic = true;
        return false;
    }
    struct DepthGuard {
        int& d;
        ~DepthGuard() { --d; }
    };

    // ---- types ----
    static bool ParseNumericName(const std::string& s, Type& t) {
        struct Spelling {
            const char* name;
            Type::Base base;
            Type::Flavor flavor;
        };
        static const Spelling bases[] = {
            {"float", Type::Float, Type::Plain},         {"half", Type::Float, Type::Half},
            {"double", Type::Float, Type::Double},       {"int", Type::Int, Type::Plain},
            {"uint", Type::Int, Type::Unsigned},         {"bool", Type::Bool, Type::Plain},
            {"dword", Type::Int, Type::Unsigned},        {"min16float", Type::Float, Type::MinPrecision},
            {"DWORD", Type::Int, Type::Unsigned},
            {"min10float", Type::Float, Type::MinPrecision}, {"min16int", Type::Int, Type::MinPrecision},
            {"min12int", Type::Int, Type::MinPrecision}, {"min16uint", Type::Int, Type::MinPrecision}};
        for (auto& b : bases) {
            size_t n = std::char_traits<char>::length(b.name);
            if (s.compare(0, n, b.name) != 0) continue;
            // The rest after the base word selects the shape: "float" leaves nothing and is a
            // scalar, "float3" leaves "3", "float3x4" leaves "3x4". With another rest, as in
            // "float5" or "floaty", no entry fits, t stays untouched and the word is an ordinary
            // name.
            std::string rest = s.substr(n);
            if (rest.empty()) {
                t = Type::Scalar(b.base);
                t.flavor = b.flavor;
                return true;
            }
            if (rest.size() == 1 && rest[0] >= '1' && rest[0] <= '4') {
                t = Type::Vector(b.base, rest[0] - '0');
                t.flavor = b.flavor;
                return true;
            }
            if (rest.size() == 3 && rest[1] == 'x' && rest[0] >= '1' && rest[0] <= '4' && rest[2] >= '1' && rest[2] <= '4') {
                t = Type::Matrix(b.base, rest[0] - '0', rest[2] - '0');
                t.flavor = b.flavor;
                return true;
            }
        }
        return false;
    }
    bool IsTypeName(const Token& tok) const {
        if (tok.kind != TokenKind::Ident) return false;
        const std::string& s = tok.text;
        Type t;
        if (ParseNumericName(s, t)) return true;
        static const char* const others[] = {"void",      "vector",    "matrix",      "sampler",      "sampler1D",
                                             "sampler2D", "sampler3D", "samplerCUBE", "texture",      "texture1D",
                                             "texture2D", "texture3D", "textureCUBE", "Texture",      "Texture2D",
                                             "Texture1D", "Texture3D", "TextureCube", "SamplerState", "sampler_state",
                                             "string",    "struct",    "sampler_state"};
        for (const char* o : others)
            if (s == o) return true;
        const std::string lower = Lower(s);
        if (lower == "string" || lower == "texture") return true;
        // PixelShader and VertexShader, in either of their two keyword spellings, are types;
        // other letter cases are types only where a name follows (else they name a variable).
        if (lower == "pixelshader" || lower == "vertexshader") {
            if (s == "PixelShader" || s == "pixelshader" || s == "VertexShader" || s == "vertexshader") return true;
            // The index of tok comes from its address, so tok must be an element of toks, as Peek
            // returns, and not a copy.
            size_t at = static_cast<size_t>(&tok - toks.data());
            return &tok >= toks.data() && at + 1 < toks.size() && toks[at + 1].kind == TokenKind::Ident;
        }
        if (s == "unsigned") {  // when a type follows
            size_t at = static_cast<size_t>(&tok - toks.data());
            // The call repeats for the next token, so unsigned int starts a type while a lone
            // unsigned can still be a name.
            return at + 1 < toks.size() && &tok >= toks.data() && IsTypeName(toks[at + 1]);
        }
        if (typedefs.count(s)) return true;
        for (auto& st : prog.structs)
            if (st->name == s) return true;
        return false;
    }
    bool IsTypeStart() const { return IsTypeName(Peek()) && Peek().text != "sampler_state"; }
    bool IsModifier(const Token& t) const {
        static const char* const mods[] = {"static", "const", "uniform", "extern", "shared",     "volatile", "in",
                                           "out",    "inout", "row_major", "column_major", "inline", "nointerpolation",
                                           "linear", "centroid", "precise"};
        if (t.kind != TokenKind::Ident) return false;
        for (const char* m : mods)
            if (t.text == m) return true;
        return false;
    }

    // Reads one type name and leaves pos after it. Lookup order matters: numeric names, typedefs
    // and structs come before the keywords below, so a typedef that respells string in other
    // letters wins over the built-in meaning.
    bool ParseType(Type& t) {
        const Token& tok = Peek();
        if (tok.kind != TokenKind::Ident) {
            SyntaxError();
            return false;
        }
        const std::string s = tok.text;
        if (ParseNumericName(s, t)) {
            ++pos;
            return true;
        }
        if (typedefs.count(s)) {
            t = typedefs[s];
            ++pos;
            return true;
        }
        for (auto& st : prog.structs)
            if (st->name == s) {
                t = Type::Scalar(Type::Struct);
                t.structDef = st.get();
                ++pos;
                return true;
            }
        // Stepped over here for the keyword branches below; the struct branch and the failure at
        // the end step back, since ParseStruct skips the word itself and an error should point at
        // it.
        ++pos;
        if (s == "void") {
            t = Type::Scalar(Type::Void);
            return true;
        }
        if (s == "unsigned" && Peek().kind == TokenKind::Ident) {  // "unsigned int": uint
            Type inner;
            // of int (or an int typedef), not of uint itself nor of an array typedef
            if (!ParseType(inner) || inner.base != Type::Int || inner.flavor == Type::Unsigned || inner.arraySize) {
                // A failure inside the inner ParseType has already set panic, so this call reports
                // only the wrong kinds of type.
                SyntaxError();
                return false;
            }
            t = inner;
            t.flavor = Type::Unsigned;
            return true;
        }
        // string and texture are names of any letter case.
        const std::string lower = Lower(s);
        if (lower == "string") {
            t = Type::Scalar(Type::String);
            return true;
        }
        if (lower == "texture") {
            t = Type::Scalar(Type::Texture);
            return true;
        }
        if (lower == "pixelshader" || lower == "vertexshader") {
            t = Type::Scalar(lower == "pixelshader" ? Type::PixelShader : Type::VertexShader);
            return true;
        }
        if (s == "SamplerState") {
            t = Type::Scalar(Type::Sampler);
            return true;
        }
        if (s.compare(0, 7, "sampler") == 0) {
            t = Type::Scalar(Type::Sampler);
            // The dimension is 1, 2 or 3, with 6 for a cube; plain sampler counts as 2. The
            // texture names below follow the same numbers.
            t.samplerDim = s == "sampler1D" ? 1 : s == "sampler3D" ? 3 : s == "samplerCUBE" ? 6 : 2;
            return true;
        }
        if (s.compare(0, 7, "texture") == 0 || s.compare(0, 7, "Texture") == 0) {
            t = Type::Scalar(Type::Texture);
            t.samplerDim = s.find("1D") != std::string::npos ? 1 : s.find("3D") != std::string::npos ? 3
                           : s.find("CUBE") != std::string::npos || s.find("Cube") != std::string::npos ? 6 : 2;
            return true;
        }
        if (s == "vector" || s == "matrix") {
            // Without angle brackets vector means float4 and matrix means float4x4.
            if (!Accept("<")) {
                t = s == "vector" ? Type::Vector(Type::Float, 4) : Type::Matrix(Type::Float, 4, 4);
                return true;
            }
            Type elem;
            if (!ParseType(elem) || !elem.IsScalar()) {
                SyntaxError();
                return false;
            }
            int dims[2] = {1, 1};
            int count = s == "vector" ? 1 : 2;
            for (int k = 0; k < count; ++k) {
                if (!Expect(",")) return false;
                if (Peek().kind != TokenKind::Int) {
                    SyntaxError();
                    return false;
                }
                dims[k] = std::atoi(Peek().text.c_str());
                if (dims[k] < 1 || dims[k] > 4) {
                    diag.Error(Peek().loc, DIAG_SYNTAX, "dimension out of range: " + Peek().text);
                    // A size outside 1 to 4 is reported without panic and replaced, so the rest of
                    // the declaration is still parsed.
                    dims[k] = 4;
                }
                ++pos;
            }
            if (!Expect(">")) return false;
            t = s == "vector" ? Type::Vector(elem.base, dims[0]) : Type::Matrix(elem.base, dims[0], dims[1]);
            return true;
        }
        if (s == "struct") {
            --pos;
            return ParseStruct(t);
        }
        --pos;
        SyntaxError();
        return false;
    }

    bool ParseStruct(Type& t) {
        Location loc = Peek().loc;
        ++pos;  // struct
        std::string name;
        if (Peek().kind == TokenKind::Ident && !Is("{")) {
            name = Peek().text;
            ++pos;
        }
        // A known name without a '{' after it refers to the existing struct, as in struct Light
        // a;. With a '{' it goes on as a definition, and the clash is reported once the body has
        // been read.
        for (auto& st : prog.structs)
            if (!name.empty() && st->name == name && !Is("{", 0)) {
                t = Type::Scalar(Type::Struct);
                t.structDef = st.get();
                return true;
            }
        auto def = std::make_unique<StructDef>();
        def->name = name.empty() ? "<unnamed>" : name;
        def->loc = loc;
        size_t inherited = 0;
        if (Accept(":")) {  // "struct b : a": a's members come first
            Type base;
            if (!ParseType(base)) return false;
            // After this error the struct is still parsed, with no inherited members, so its own
            // members get checked.
            if (base.base != Type::Struct || !base.structDef || base.arraySize) {
                diag.Error(toks[pos - 1].loc, DIAG_TYPE_MISMATCH, "a struct can only derive from a struct");
            } else {
                for (const VarDecl& m : base.structDef->members) {
                    // Copied field by field because VarDecl owns its initializer through an
                    // ExprPtr, which can be moved but not copied.
                    VarDecl copy;
                    copy.loc = m.loc;
                    copy.type = m.type;
                    copy.name = m.name;
                    copy.semantic = m.semantic;
                    copy.rowMajor = m.rowMajor;
                    copy.columnMajor = m.columnMajor;
                    def->members.push_back(std::move(copy));
                }
                inherited = def->members.size();
            }
        }
        if (!Expect("{")) return false;
        while (!Is("}") && !AtEnd()) {
            VarDecl m;
            m.loc = Peek().loc;
            while (IsModifier(Peek())) ++pos;
            if (!ParseType(m.type) || !ExpectIdent(m.name)) {
                // A bad member is dropped and the others are kept; SyncStatement also clears
                // panic, so the loop can go on to the closing brace.
                SyncStatement();
                continue;
            }
            m.loc = toks[pos - 1].loc;
            ParseArrayAndSemantic(m);
            if (m.unsized) diag.Error(m.loc, DIAG_INVALID_SUBSCRIPT, "'" + m.name + "': struct members need an array size");
            for (size_t k = inherited; k < def->members.size(); ++k)  // an own member may shadow an inherited one
                if (def->members[k].name == m.name) diag.Error(m.loc, DIAG_REDEFINITION, "redefinition of '" + m.name + "'");
            def->members.push_back(std::move(m));
            if (!Expect(";")) SyncStatement();
        }
        Expect("}");
        for (auto& st : prog.structs)
            if (st->name == def->name && !name.empty()) diag.Error(loc, DIAG_REDEFINITION, "redefinition of '" + name + "'");
        // The struct becomes known only now, after its body, so a member cannot have the struct's
        // own type. After a redefinition error it is still added, but lookups by name find the
        // earlier one first.
        prog.structs.push_back(std::move(def));
        t = Type::Scalar(Type::Struct);
        // Types refer to a struct by raw pointer. prog.structs owns the definitions through
        // unique_ptr, so growing the vector moves the owners and not the structs, and the pointers
        // hold as long as the program does.
        t.structDef = prog.structs.back().get();
        return true;
    }

    // The value of an array dimension: literals, operators, casts and names of constant
    // integers declared before.
    bool ConstantInt(const Expr& e, double& out) {
        // Values are carried as doubles and the result tells whether the expression is constant;
        // out means nothing after false.
        double a, b;
        switch (e.kind) {
        case Expr::Number: out = e.number; return true;
        case Expr::BoolLit: out = e.number; return true;
        case Expr::Ident: {
            auto it = constants.find(e.op);
            if (it == constants.end()) return false;
            out = it->second;
            return true;
        }
        case Expr::Index: {  // an element of a constant array of numbers
            // The range is tested before the conversion to size_t, so a negative or too large
            // index makes the expression non-constant. After static const int N[2] = {4, 8}; the
            // expression N[1] gives 8.
            if (e.kids.size() != 2 || e.kids[0]->kind != Expr::Ident || !ConstantInt(*e.kids[1], b)) return false;
            auto it = constantArrays.find(e.kids[0]->op);
            if (it == constantArrays.end() || b < 0 || b >= double(it->second.size())) return false;
            out = it->second[size_t(b)];
            return true;
        }
        case Expr::Cast:
            if (e.kids.size() != 1 || !ConstantInt(*e.kids[0], a)) return false;
            // A cast to a float type keeps the fraction and others cut it towards zero: (int)2.7
            // gives 2.
            out = e.type.base == Type::Float ? a : std::trunc(a);
            return true;
        case Expr::Unary:
            if (e.kids.size() != 1 || !ConstantInt(*e.kids[0], a)) return false;
            if (e.op == "-") out = -a;
            else if (e.op == "+") out = a;
            else return false;
            return true;
        case Expr::Binary:
            if (e.kids.size() != 2 || !ConstantInt(*e.kids[0], a) || !ConstantInt(*e.kids[1], b)) return false;
            // Division and remainder by zero fall through to the last branch, so the expression
            // counts as not constant. Comparisons, shifts and bit operators end there too.
            if (e.op == "+") out = a + b;
            else if (e.op == "-") out = a - b;
            else if (e.op == "*") out = a * b;
            else if (e.op == "/" && b != 0) out = a / b;
            else if (e.op == "%" && b != 0) out = std::fmod(a, b);
            else return false;
            return true;
        default: return false;
        }
    }

    // Components of an initializer made of literals, constructors and brace lists; -1 when
    // it holds anything else (whose size only the lowering knows).
    static int LiteralComponents(const Expr& e) {
        switch (e.kind) {
        case Expr::Number:
        case Expr::BoolLit:
        case Expr::StringLit: return 1;
        case Expr::Unary:
            return (e.op == "-" || e.op == "+") && e.kids.size() == 1 ? LiteralComponents(*e.kids[0]) : -1;
        case Expr::Constructor: return e.type.Components();
        case Expr::InitList: {
            // Sizes add up through nested lists: {float2(1, 2), 3} gives 2 + 1 = 3. One part of
            // unknown size makes the whole sum -1.
            int n = 0;
            for (const ExprPtr& k : e.kids) {
                int c = k ? LiteralComponents(*k) : -1;
                if (c < 0) return -1;
                n += c;
            }
            return n;
        }
        default: return -1;
        }
    }

    // "a[] = {...}" at global scope or in an annotation: as many outer elements as the
    // initializer fills (locals are sized by the lowering, which knows every expression).
    void SizeFromInitializer(VarDecl& d) {
        if (!d.unsized || !d.init || d.init->kind != Expr::InitList) return;
        const int per = d.type.ElementComponents() * d.type.InnerElements(), have = LiteralComponents(*d.init);
        // The size is unknown here, so d stays unsized and is left to the lowering.
        if (have < 0) return;
        if (per <= 0 || have == 0 || have % per != 0) {
            diag.Error(d.init->loc, DIAG_CONSTRUCTOR_ARGS, "'" + d.name + "': the initializer does not fill whole array elements");
            return;
        }
        // arraySize counts innermost elements over the dimensions together. For float a[][2] = {1,
        // 2, 3, 4}, per is 2 and have is 4, which gives arraySize 4: two outer elements of two
        // floats.
        d.type.arraySize = have / d.type.ElementComponents();
        d.unsized = false;
    }

    // Remembers a constant scalar with a literal initializer, for later array dimensions; an
    // array sized by its initializer must have one.
    void NoteConstant(const VarDecl& d) {
        if (d.unsized && !d.init)
            diag.Error(d.loc, DIAG_INVALID_SUBSCRIPT, "'" + d.name + "': an implicit array size needs an initializer");
        double v;
        // Integer constants are truncated when stored, so const int n = 2.5 counts as 2. A
        // redeclaration that does not qualify erases the name, since an older value must not size
        // a later array.
        if (d.isConst && d.init && d.type.IsScalar() && ConstantInt(*d.init, v))
            constants[d.name] = d.type.base == Type::Float ? v : std::trunc(v);
        else
            constants.erase(d.name);
        // A constant one-dimensional array of scalars with a flat list of literals.
        constantArrays.erase(d.name);
        // Elements are kept one by one for ConstantInt's Index case. A nested list or a computed
        // value ends the attempt, and so does a count that differs from the declared size; the
        // erase above has by then removed an older entry.
        if (d.isConst && d.init && d.init->kind == Expr::InitList && d.type.arraySize && !d.type.innerDims[0] &&
            d.type.Element().IsScalar()) {
            std::vector<double> values;
            for (const ExprPtr& k : d.init->kids) {
                if (!k || !ConstantInt(*k, v)) return;
                values.push_back(d.type.base == Type::Float ? v : std::trunc(v));
            }
            if (static_cast<int>(values.size()) == d.type.arraySize) constantArrays[d.name] = std::move(values);
        }
    }

    void ParseArrayAndSemantic(VarDecl& d) {
        bool first = true;
        while (Accept("[")) {
            Location at = Peek().loc;
            // Stays 1 after a bad dimension, so the array still has a valid size and parsing goes
            // on after the message.
            long long n = 1;
            if (first && Is("]")) {
                d.unsized = true;  // sized by the initializer
            } else {
                ExprPtr e = Assignment();
                double v;
                // This function returns nothing, so failure reaches the callers through panic,
                // which Assignment has set.
                if (!e) return;
                if (!ConstantInt(*e, v)) {
                    diag.Error(at, DIAG_INVALID_SUBSCRIPT, "array dimensions must be literal scalar expressions");
                } else if (v < 1 || v > 65536) {
                    diag.Error(at, DIAG_INVALID_SUBSCRIPT, "array dimension must be between 1 and 65536");
                } else {
                    n = static_cast<long long>(v);
                }
            }
            // arraySize holds the product so far and innerDims the sizes after the first. For
            // a[2][3][4] it goes 2, then 6 with innerDims[0] = 3, then 24 with innerDims[1] = 4. A
            // filled innerDims[1] means a fourth dimension. n is a long long because 65536 * 65536
            // overflows an int.
            if (d.type.arraySize) {  // a further dimension: elements of the outer one are arrays
                if (n * d.type.arraySize > 65536 || d.type.innerDims[1]) {
                    diag.Error(at, DIAG_INVALID_SUBSCRIPT, "array has more than 65536 elements or 3 dimensions");
                    n = 1;
                }
                (d.type.innerDims[0] ? d.type.innerDims[1] : d.type.innerDims[0]) = static_cast<int>(n);
                n *= d.type.arraySize;
            }
            first = false;
            d.type.arraySize = static_cast<int>(n);
            if (!Expect("]")) return;
        }
        // A semantic and a register may both be given, in either order, as in : COLOR0 :
        // register(c3); a repeated one replaces the earlier.
        while (Accept(":")) {
            if (Is("register")) {
                ++pos;
                if (!Expect("(")) return;
                const Token& r = Peek();
                if (r.kind != TokenKind::Ident || r.text.size() < 2 ||
                    (r.text[0] != 'c' && r.text[0] != 's' && r.text[0] != 't' && r.text[0] != 'b' && r.text[0] != 'i')) {
                    diag.Error(r.loc, DIAG_SYNTAX, "invalid register binding '" + r.text + "'");
                    panic = true;
                    return;
                }
                // The letter is the class and the rest the number: c12 gives 'c' and 12.
                d.registerClass = r.text[0];
                d.registerIndex = std::atoi(r.text.c_str() + 1);
                ++pos;
                if (!Expect(")")) return;
            } else if (Peek().kind == TokenKind::Ident) {
                d.semantic = Peek().text;
                ++pos;
            } else {
                SyntaxError();
                return;
            }
        }
        if (Is("<") && !inAnnotations) Annotations(d.annotations);
    }

    // < type name = value; ... >: typed constants attached to a parameter, function,
    // technique or pass. Values are literal expressions, strings or brace lists.
    void Annotations(std::vector<VarDecl>& out) {
        Expect("<");
        inAnnotations = true;  // annotations do not nest
        // Clears the flag on each way out, errors included. If it stayed set, later declarations
        // would no longer read their annotations.
        struct Reset {
            bool& flag;
            ~Reset() { flag = false; }
        } reset{inAnnotations};
        while (!panic && !Is(">") && !AtEnd()) {
            // The type and the matrix order are shared by the names after it: float a = 1, b = 2;
            // gives two annotations.
            VarDecl proto;
            bool rowMajor = Accept("row_major"), columnMajor = !rowMajor && Accept("column_major");
            if (IsModifier(Peek()) || Is("struct")) {
                diag.Error(Peek().loc, DIAG_SYNTAX, "'" + Peek().text + "' is not allowed in an annotation");
                panic = true;
                return;
            }
            if (!ParseType(proto.type)) return;
            for (;;) {
                VarDecl a;
                a.type = proto.type;
                a.rowMajor = rowMajor;
                a.columnMajor = columnMajor;
                a.loc = Peek().loc;
                if (!ExpectIdent(a.name)) return;
                while (Is("[")) {  // dimensions only; an annotation has no semantic nor annotations
                    size_t before = pos;
                    ParseArrayAndSemantic(a);
                    if (panic || pos == before) return;
                }
                if (!Expect("=")) return;
                a.init = Initializer();
                if (!a.init) return;
                SizeFromInitializer(a);
                for (const VarDecl& other : out)
                    if (other.name == a.name) diag.Error(a.loc, DIAG_REDEFINITION, "redefinition of '" + a.name + "'");
                out.push_back(std::move(a));
                if (!Accept(",")) break;
            }
            // The ';' is required after the last value too. It ends the expression before the
            // closing '>', which BinaryExpr would otherwise read as greater-than.
            if (!Expect(";")) return;
        }
        Expect(">");
    }

    // ---- top level ----
    void TopLevel() {
        if (Accept(";")) return;
        if (Is("technique") || Is("technique9")) {
            Technique();
            return;
        }
        if (Is("technique10") || Is("technique11") || Is("fxgroup")) {
            SkipLaterEffectBlock();
            return;
        }
        if (Is("typedef")) {
            ++pos;
            while (IsModifier(Peek())) ++pos;
            Type t;
            std::string name;
            if (!ParseType(t)) return;
            // A typedef may take a spelling of string or texture in another letter case.
            std::string lower = Lower(Peek().text);
            bool respelled = Peek().kind == TokenKind::Ident && (lower == "string" || lower == "texture") &&
                             Peek().text != "string" && Peek().text != "String" && Peek().text != "texture" &&
                             Peek().text != "Texture";
            if (respelled) name = Peek().text, ++pos;
            else if (!ExpectIdent(name)) return;
            VarDecl d;
            d.type = t;
            ParseArrayAndSemantic(d);
            typedefs[name] = d.type;
            Expect(";");
            return;
        }
        if (Is("cbuffer") || Is("tbuffer")) {
            // A constant buffer's members are ordinary globals on these targets.
            ++pos;
            std::string name;
            if (!ExpectIdent(name)) return;
            if (Accept(":")) {
                // The buffer's register is read past and has no effect.
                if (!Expect("register") || !Expect("(")) return;
                while (!Is(")") && !AtEnd()) ++pos;
                if (!Expect(")")) return;
            }
            if (!Expect("{")) return;
            while (!Is("}") && !AtEnd()) {
                size_t before = pos;
                TopLevel();
                // The recursive TopLevel call puts members into prog.globals. Recovery uses
                // SyncStatement because it stops before the '}' that closes the buffer, while
                // SyncTop would consume it.
                if (panic) SyncStatement();
                if (pos == before) ++pos;
            }
            Expect("}");
            Accept(";");
            return;
        }
        VarDecl proto;
        proto.loc = Peek().loc;
        while (IsModifier(Peek())) ApplyModifier(proto, Peek().text), ++pos;
        // Looks ahead to tell a definition from a use: struct {, struct Light { and struct Light :
        // Base { are definitions, with the brace at offset 1, 2 or 4. struct Light x; goes to
        // ParseType instead.
        if (Is("struct") && (Is("{", 1) || Is("{", 2) || (Is(":", 2) && Is("{", 4)))) {
            Type t;
            if (!ParseStruct(t)) return;
            // A ';' right after the body ends the declaration; otherwise variables or a function
            // of the new type follow.
            if (Accept(";")) return;
            proto.type = t;
        } else if (!ParseType(proto.type)) {
            return;
        }
        std::string name;
        Location nameLoc = Peek().loc;
        if (!ExpectIdent(name)) return;
        // Up to here a function and a variable look alike; the parenthesis decides.
        if (Is("(")) {
            FunctionDecl(proto, name, nameLoc);
            return;
        }
        for (;;) {
            VarDecl d;
            d.type = proto.type;
            d.isStatic = proto.isStatic;
            d.isConst = proto.isConst;
            d.isUniform = proto.isUniform;
            d.isShared = proto.isShared;
            d.rowMajor = proto.rowMajor;
            d.columnMajor = proto.columnMajor;
            d.name = name;
            d.loc = nameLoc;
            ParseArrayAndSemantic(d);
            if (panic) return;
            if (Accept("=")) {
                if (Is("sampler_state")) {
                    ++pos;
                    d.hasSamplerState = true;
                    StateBlock(d.samplerStates);
                } else {
                    d.init = Initializer();
                    if (d.init) SizeFromInitializer(d);
                }
            } else if (Is("{") && d.type.base == Type::Sampler) {
                d.hasSamplerState = true;  // sampler s { ... } shorthand
                StateBlock(d.samplerStates);
            }
            if (panic) return;
            // Must come before the move on the next line, which empties d, and before the next
            // declarator, so that in const int n = 2, m = n * 2; the second can use the first.
            NoteConstant(d);
            prog.globals.push_back(std::move(d));
            if (!Accept(",")) break;
            nameLoc = Peek().loc;
            if (!ExpectIdent(name)) return;
        }
        Expect(";");
    }

    void ApplyModifier(VarDecl& d, const std::string& m) {
        // Words that IsModifier accepts but that have no branch here, such as volatile, inline or
        // precise, are dropped without effect.
        if (m == "static") d.isStatic = true;
        else if (m == "const") d.isConst = true;
        else if (m == "uniform" || m == "extern") d.isUniform = true;
        else if (m == "shared") d.isShared = true;
        else if (m == "out") d.isOut = true, d.isIn = false;
        else if (m == "inout") d.isOut = true, d.isIn = true;
        else if (m == "in") d.isIn = true;
        else if (m == "row_major") d.rowMajor = true;
        else if (m == "column_major") d.columnMajor = true;
    }

    void FunctionDecl(VarDecl& proto, const std::string& name, Location nameLoc) {
        auto fn = std::make_unique<Function>();
        fn->loc = nameLoc;
        fn->returnType = proto.type;
        fn->name = name;
        Expect("(");
        // f(void) has no parameters. The test for ')' after void keeps it from being read as the
        // type of a nameless parameter.
        if (!Is(")") && !(Is("void") && Is(")", 1))) {
            for (;;) {
                VarDecl p;
                p.loc = Peek().loc;
                while (IsModifier(Peek())) ApplyModifier(p, Peek().text), ++pos;
                if (!ParseType(p.type)) return;
                p.loc = Peek().loc;
                if (!ExpectIdent(p.name)) return;
                ParseArrayAndSemantic(p);
                // Assignment and not Expression, so that the comma after a default value separates
                // parameters.
                if (Accept("=")) p.init = Assignment();
                if (panic) return;
                for (const VarDecl& other : fn->params)
                    if (other.name == p.name) diag.Error(p.loc, DIAG_REDEFINITION, "redefinition of '" + p.name + "'");
                fn->params.push_back(std::move(p));
                if (!Accept(",")) break;
            }
        } else if (Is("void")) {
            ++pos;
        }
        if (!Expect(")")) return;
        while (Accept(":")) {
            if (Peek().kind != TokenKind::Ident) {
                SyntaxError();
                return;
            }
            fn->semantic = Peek().text;
            ++pos;
        }
        if (Is("<")) Annotations(fn->annotations);
        if (panic) return;
        // A prototype is stored with a null body. Block returns a node even after an error, so a
        // null body marks a prototype without doubt.
        if (Accept(";")) {
            prog.functions.push_back(std::move(fn));
            return;
        }
        if (!Is("{")) {
            SyntaxError();
            return;
        }
        fn->body = Block();
        // Functions may share a name if their parameter types differ. The return type is not
        // compared, so two bodies that differ in it alone clash. Prototypes are passed over, so
        // one may come before its definition.
        for (auto& other : prog.functions)
            if (other->name == fn->name && other->body && other->params.size() == fn->params.size()) {
                bool same = true;
                for (size_t k = 0; k < fn->params.size(); ++k)
                    same = same && other->params[k].type == fn->params[k].type;
                if (same) diag.Error(nameLoc, DIAG_REDEFINITION, "redefinition of '" + name + "'");
            }
        prog.functions.push_back(std::move(fn));
    }

    void StateBlock(std::vector<StateEntry>& states) {
        // A missing brace is what leaves panic set for the caller; a bad entry is dropped and
        // panic cleared inside the loop.
        if (!Expect("{")) return;
        while (!Is("}") && !AtEnd()) {
            StateEntry e;
            e.loc = Peek().loc;
            if (Peek().kind != TokenKind::Ident) {
                SyntaxError();
                SyncStatement();
                continue;
            }
            e.name = Peek().text;
            ++pos;
            if (Accept("[")) {
                if (Peek().kind != TokenKind::Int) SyntaxError();
                else e.index = std::atoi(Peek().text.c_str()), ++pos;
                Expect("]");
            }
            // Each step runs only while the earlier ones held, so the first error is the one
            // reported and the entry is left out of states.
            if (!panic) Expect("=");
            if (!panic) e.value = StateValue();
            if (!panic) Expect(";");
            if (panic) {
                SyncStatement();
                continue;
            }
            states.push_back(std::move(e));
        }
        Expect("}");
    }

    ExprPtr StateValue() {
        Location loc = Peek().loc;
        if (Accept("<")) {
            // A reference such as <name> becomes a unary node with the made-up operator "<>" over
            // an identifier, so later code can tell it from a plain name.
            auto ref = std::make_unique<Expr>(Expr::Unary, loc);
            ref->op = "<>";
            auto id = std::make_unique<Expr>(Expr::Ident, Peek().loc);
            if (Peek().kind != TokenKind::Ident) {
                SyntaxError();
                return nullptr;
            }
            id->op = Peek().text;
            ++pos;
            ref->kids.push_back(std::move(id));
            Expect(">");
            return ref;
        }
        // compile target f(args), and its other spelling CompileShader(target, f(args)).
        const bool spelled = Is("CompileShader") && Is("(", 1);
        if (spelled || Is("compile")) {
            // The second spelling also steps over its opening parenthesis, which is matched by the
            // ')' expected at the end.
            pos += spelled ? 2 : 1;
            auto c = std::make_unique<Expr>(Expr::Compile, loc);
            if (Peek().kind != TokenKind::Ident) {
                SyntaxError();
                return nullptr;
            }
            c->op = Peek().text;
            ++pos;
            if (spelled && !Expect(",")) return nullptr;
            // Postfix reads f(args) and stops, leaving the closing parenthesis or ';' in place.
            // The node keeps the target word in op and the call as its one operand.
            ExprPtr call = Postfix();
            if (!call) return nullptr;
            if (call->kind != Expr::Call) {
                diag.Error(call->loc, DIAG_SYNTAX,
                           std::string("syntax error: ") + (spelled ? "CompileShader" : "compile") + " expects a function call");
                panic = true;
                return nullptr;
            }
            c->kids.push_back(std::move(call));
            if ((spelled && !Expect(")")) || !Sized(*c)) return nullptr;
            return c;
        }
        // State values are full expressions, so flags joined with | arrive as Binary nodes.
        return Expression();
    }

    // technique10, technique11 and fxgroup blocks belong to later runtimes' effects: their
    // contents are skipped (braces balanced), as these targets' compiler does.
    void SkipLaterEffectBlock() {
        ++pos;
        if (Peek().kind == TokenKind::Ident) ++pos;  // its name
        // Parsed only to get past them; the list is thrown away.
        std::vector<VarDecl> annotations;
        if (Is("<")) Annotations(annotations);
        if (panic || !Expect("{")) return;
        // Expect took the opening brace, so nest starts at 1, and pos ends just past the '}' that
        // brings it to 0.
        for (int nest = 1; !AtEnd() && nest > 0; ++pos) nest += Is("{") ? 1 : Is("}") ? -1 : 0;
        if (AtEnd() && !panic) SyntaxError();
    }

    void Technique() {
        TechniqueDecl t;
        ++pos;
        t.loc = Peek().loc;
        if (Peek().kind == TokenKind::Ident) {
            t.name = Peek().text;
            ++pos;
        }
        if (Is("<")) Annotations(t.annotations);
        if (panic || !Expect("{")) return;
        while (!Is("}") && !AtEnd()) {
            // Passes are the one thing allowed here; after something else, SyncStatement skips it
            // and the search for pass goes on.
            if (!Is("pass")) {
                SyntaxError();
                SyncStatement();
                continue;
            }
            ++pos;
            PassDecl p;
            p.loc = Peek().loc;
            if (Peek().kind == TokenKind::Ident) {
                p.name = Peek().text;
                ++pos;
            }
            if (Is("<")) Annotations(p.annotations);
            if (panic) return;
            StateBlock(p.states);
            if (panic) {
                SyncStatement();
                continue;
            }
            t.passes.push_back(std::move(p));
        }
        Expect("}");
        // Techniques without a name do not clash. A named duplicate is reported but still added,
        // in source order.
        for (const TechniqueDecl& other : prog.techniques)
            if (!t.name.empty() && other.name == t.name) diag.Error(t.loc, DIAG_REDEFINITION, "redefinition of '" + t.name + "'");
        prog.techniques.push_back(std::move(t));
    }

    // ---- statements ----
    StmtPtr Block() {
        auto b = std::make_unique<Stmt>(Stmt::Block, Peek().loc);
        if (!Expect("{")) return b;
        while (!Is("}") && !AtEnd() && !diag.TooMany()) {
            size_t before = pos;
            StmtPtr s = Statement();
            // A failed statement is null and is left out, while the rest of the block is still
            // read, so one run can report several errors.
            if (panic) SyncStatement();
            if (s) b->body.push_back(std::move(s));
            if (pos == before) ++pos;
        }
        Expect("}");
        return b;
    }

    bool IsDeclStart() const {
        size_t k = 0;
        while (IsModifier(Peek(k))) ++k;
        // A modifier settles it, as no expression starts with one.
        if (k > 0) return true;
        if (!IsTypeName(Peek())) return false;
        // "float4(...)" is a constructor expression, "float4 x" a declaration.
        return !Is("(", 1);
    }

    StmtPtr Statement() {
        if (!Deeper()) return nullptr;
        DepthGuard guard{depth};
        Location loc = Peek().loc;
        if (Is("[")) {  // attributes like [unroll] and [loop] are accepted and ignored
            while (!Is("]") && !AtEnd()) ++pos;
            Accept("]");
            // The location moves from the attribute to the statement itself.
            loc = Peek().loc;
        }
        if (Is("{")) return Block();
        if (Accept(";")) return std::make_unique<Stmt>(Stmt::Empty, loc);
        if (Accept("if")) {
            auto s = std::make_unique<Stmt>(Stmt::If, loc);
            if (!Expect("(")) return nullptr;
            s->expr = Expression();
            if (!s->expr || !Expect(")")) return nullptr;
            // body[0] is the then branch and body[1], when present, the else branch; ExecIf relies
            // on that order. An else goes to the nearest if, because the inner Statement call sees
            // it first.
            s->body.push_back(Statement());
            if (!s->body[0]) return nullptr;
            if (Accept("else")) {
                s->body.push_back(Statement());
                if (!s->body[1]) return nullptr;
            }
            return s;
        }
        if (Accept("for")) {
            auto s = std::make_unique<Stmt>(Stmt::For, loc);
            if (!Expect("(")) return nullptr;
            if (!Accept(";")) {
                // Both functions consume the ';' themselves, which is why none is expected after
                // them; an empty first part is taken by the Accept above.
                s->init = IsDeclStart() ? Declaration() : ExprStatement();
                if (!s->init) return nullptr;
            }
            // A missing condition leaves expr null, and ExecLoop then runs no test, so for (;;)
            // ends by break, return or an iteration limit.
            if (!Is(";")) s->expr = Expression();
            if (panic || !Expect(";")) return nullptr;
            if (!Is(")")) s->step = Expression();
            if (panic || !Expect(")")) return nullptr;
            s->body.push_back(Statement());
            return s->body[0] ? std::move(s) : nullptr;
        }
        if (Accept("while")) {
            auto s = std::make_unique<Stmt>(Stmt::While, loc);
            if (!Expect("(")) return nullptr;
            s->expr = Expression();
            if (!s->expr || !Expect(")")) return nullptr;
            s->body.push_back(Statement());
            return s->body[0] ? std::move(s) : nullptr;
        }
        if (Accept("do")) {
            auto s = std::make_unique<Stmt>(Stmt::Do, loc);
            s->body.push_back(Statement());
            if (!s->body[0] || !Expect("while") || !Expect("(")) return nullptr;
            s->expr = Expression();
            if (!s->expr || !Expect(")") || !Expect(";")) return nullptr;
            return s;
        }
        if (Accept("switch")) {
            auto s = std::make_unique<Stmt>(Stmt::Switch, loc);
            if (!Expect("(")) return nullptr;
            s->expr = Expression();
            if (!s->expr || !Expect(")") || !Expect("{")) return nullptr;
            while (!Is("}") && !AtEnd()) {
                // A switch is a list of Case statements, each with its own statements in body. A
                // null expr marks default, which is how ExecSwitch recognizes it.
                auto label = std::make_unique<Stmt>(Stmt::Case, Peek().loc);
                if (Accept("case")) {
                    label->expr = Expression();
                    if (!label->expr) return nullptr;
                } else if (!Accept("default")) {
                    // The word is known to be missing, so this call serves to raise the syntax
                    // error.
                    Expect("case");
                    return nullptr;
                }
                if (!Expect(":")) return nullptr;
                // Statements run up to the next label or the closing brace. A failure gives up the
                // whole switch, and Block then resynchronizes.
                while (!Is("case") && !Is("default") && !Is("}") && !AtEnd()) {
                    size_t before = pos;
                    StmtPtr body = Statement();
                    if (!body) return nullptr;
                    label->body.push_back(std::move(body));
                    if (pos == before) ++pos;
                }
                s->body.push_back(std::move(label));
            }
            if (!Expect("}")) return nullptr;
            return s;
        }
        if (Accept("return")) {
            auto s = std::make_unique<Stmt>(Stmt::Return, loc);
            if (!Is(";")) s->expr = Expression();
            if (panic || !Expect(";")) return nullptr;
            return s;
        }
        if (Accept("break") || Accept("continue") || Accept("discard")) {
            // Accept has already moved on, so the word is read back from the token before pos.
            const std::string& w = toks[pos - 1].text;
            auto s = std::make_unique<Stmt>(w == "break" ? Stmt::Break : w == "continue" ? Stmt::Continue : Stmt::Discard, loc);
            if (!Expect(";")) return nullptr;
            return s;
        }
        if (IsDeclStart()) return Declaration();
        return ExprStatement();
    }

    StmtPtr ExprStatement() {
        auto s = std::make_unique<Stmt>(Stmt::ExprStmt, Peek().loc);
        s->expr = Expression();
        if (!s->expr || !Expect(";")) return nullptr;
        return s;
    }

    StmtPtr Declaration() {
        auto s = std::make_unique<Stmt>(Stmt::Decl, Peek().loc);
        VarDecl proto;
        while (IsModifier(Peek())) ApplyModifier(proto, Peek().text), ++pos;
        if (!ParseType(proto.type)) return nullptr;
        // ParseType has by now stored a new struct in prog, so the statement stays empty.
        if (proto.type.base == Type::Struct && Accept(";")) return s;  // a struct definition alone
        for (;;) {
            VarDecl d;
            d.type = proto.type;
            d.isConst = proto.isConst;
            d.isStatic = proto.isStatic;
            d.loc = Peek().loc;
            if (!ExpectIdent(d.name)) return nullptr;
            ParseArrayAndSemantic(d);
            if (!d.annotations.empty())  // an empty < > is accepted
                diag.Error(d.annotations[0].loc, DIAG_SYNTAX, "'" + d.name + "': local variables cannot have annotations");
            // SizeFromInitializer is not called for locals, so float a[] = {...} stays unsized
            // here; NoteConstant below still insists on an initializer.
            if (Accept("=")) d.init = Initializer();
            if (panic) return nullptr;
            // Local constants enter the same table as globals, so they can size later arrays.
            NoteConstant(d);
            s->decls.push_back(std::move(d));
            if (!Accept(",")) break;
        }
        if (!Expect(";")) return nullptr;
        return s;
    }

    ExprPtr Initializer() {
        if (Is("compile") || (Is("CompileShader") && Is("(", 1))) return StateValue();  // a shader object's value
        if (Is("{")) {
            auto list = std::make_unique<Expr>(Expr::InitList, Peek().loc);
            ++pos;
            if (!Deeper()) return nullptr;
            DepthGuard guard{depth};
            // Testing for '}' at the top of the loop allows an empty list and a trailing comma, as
            // in {1, 2,}.
            while (!Is("}") && !AtEnd()) {
                ExprPtr e = Initializer();
                if (!e) return nullptr;
                list->kids.push_back(std::move(e));
                if (!Accept(",")) break;
            }
            if (!Expect("}") || !Sized(*list)) return nullptr;
            return list;
        }
        return Assignment();
    }

    // ---- expressions ----
    ExprPtr Expression() {
        ExprPtr e = Assignment();
        // Commas group to the left. Places where a comma separates items, such as arguments and
        // parameters, call Assignment instead of this function.
        while (e && Is(",")) {
            auto c = std::make_unique<Expr>(Expr::Comma, Peek().loc);
            ++pos;
            c->kids.push_back(std::move(e));
            ExprPtr rhs = Assignment();
            if (!rhs) return nullptr;
            c->kids.push_back(std::move(rhs));
            if (!Sized(*c)) return nullptr;
            e = std::move(c);
        }
        return e;
    }

    ExprPtr Assignment() {
        if (!Deeper()) return nullptr;
        DepthGuard guard{depth};
        ExprPtr lhs = Conditional();
        if (!lhs) return nullptr;
        static const char* const ops[] = {"=", "+=", "-=", "*=", "/=", "%=", "<<=", ">>=", "&=", "|=", "^="};
        // The left side may be whatever Conditional returns; whether it can be assigned to is not
        // tested here. The recursive call for the right side makes a = b = c mean a = (b = c).
        for (const char* op : ops)
            if (Is(op)) {
                auto a = std::make_unique<Expr>(Expr::Assign, Peek().loc);
                a->op = op;
                ++pos;
                ExprPtr rhs = Assignment();
                if (!rhs) return nullptr;
                a->kids.push_back(std::move(lhs));
                a->kids.push_back(std::move(rhs));
                if (!Sized(*a)) return nullptr;
                return a;
            }
        return lhs;
    }

    ExprPtr Conditional() {
        ExprPtr c = BinaryExpr(1);
        if (!c || !Is("?")) return c;
        auto t = std::make_unique<Expr>(Expr::Ternary, Peek().loc);
        ++pos;
        // Both results go through Assignment, so x ? 1 : y ? 2 : 3 groups as x ? 1 : (y ? 2 : 3).
        // The operands are stored as condition, true value, false value.
        ExprPtr a = Assignment();
        if (!a || !Expect(":")) return nullptr;
        ExprPtr b = Assignment();
        if (!b) return nullptr;
        t->kids.push_back(std::move(c));
        t->kids.push_back(std::move(a));
        t->kids.push_back(std::move(b));
        if (!Sized(*t)) return nullptr;
        return t;
    }

    static int Precedence(const Token& t) {
        // 0 means that the token is not a binary operator, which ends the loop in BinaryExpr;
        // higher numbers bind tighter.
        if (t.kind != TokenKind::Punct) return 0;
        static const std::map<std::string, int> table = {
            {"||", 1}, {"&&", 2}, {"|", 3},  {"^", 4},  {"&", 5},  {"==", 6}, {"!=", 6}, {"<", 7}, {">", 7},
            {"<=", 7}, {">=", 7}, {"<<", 8}, {">>", 8}, {"+", 9}, {"-", 9},  {"*", 10}, {"/", 10}, {"%", 10}};
        auto it = table.find(t.text);
        return it == table.end() ? 0 : it->second;
    }

    ExprPtr BinaryExpr(int minPrec) {
        if (!Deeper()) return nullptr;
        DepthGuard guard{depth};
        ExprPtr lhs = UnaryExpr();
        while (lhs) {
            int p = Precedence(Peek());
            if (p == 0 || p < minPrec) break;
            auto b = std::make_unique<Expr>(Expr::Binary, Peek().loc);
            b->op = Peek().text;
            ++pos;
            // Asking for p + 1 makes equal operators group to the left. In a - b - c the right
            // side of the first '-' needs at least 10, stops before the second '-' (9), and the
            // loop builds (a - b) - c. In a + b * c the '*' (10) qualifies, so b * c becomes the
            // right operand.
            ExprPtr rhs = BinaryExpr(p + 1);
            if (!rhs) return nullptr;
            b->kids.push_back(std::move(lhs));
            b->kids.push_back(std::move(rhs));
            if (!Sized(*b)) return nullptr;
            lhs = std::move(b);
        }
        return lhs;
    }

    ExprPtr UnaryExpr() {
        if (!Deeper()) return nullptr;
        DepthGuard guard{depth};
        Location loc = Peek().loc;
        if (Is("-") || Is("+") || Is("!") || Is("~")) {
            auto u = std::make_unique<Expr>(Expr::Unary, loc);
            u->op = Peek().text;
            ++pos;
            // The operand is again a UnaryExpr, so -!x works from the inside out, and binary
            // operators are left to the caller: -a * b is (-a) * b.
            ExprPtr e = UnaryExpr();
            if (!e) return nullptr;
            u->kids.push_back(std::move(e));
            if (!Sized(*u)) return nullptr;
            return u;
        }
        if (Is("++") || Is("--")) {
            auto u = std::make_unique<Expr>(Expr::PreIncDec, loc);
            u->op = Peek().text;
            ++pos;
            ExprPtr e = UnaryExpr();
            if (!e) return nullptr;
            u->kids.push_back(std::move(e));
            if (!Sized(*u)) return nullptr;
            return u;
        }
        // Three readings share this start: (float3)v is a cast, (float3(1, 2, 3)) a constructor in
        // parentheses, and (v) a plain group. The test of the third token sends the second form on
        // to Postfix.
        if (Is("(") && IsTypeName(Peek(1)) && !Is("(", 2)) {
            size_t save = pos;
            ++pos;
            Type t;
            bool typed = ParseType(t);
            if (typed && Is("[")) {  // a cast to an array type, "(float[4])"
                VarDecl d;
                d.type = t;
                ParseArrayAndSemantic(d);
                t = d.type;
            }
            if (typed && Accept(")")) {
                auto c = std::make_unique<Expr>(Expr::Cast, loc);
                c->type = t;
                // Takes a unary operand, so (int)a * b casts a alone.
                ExprPtr e = UnaryExpr();
                if (!e) return nullptr;
                c->kids.push_back(std::move(e));
                if (!Sized(*c)) return nullptr;
                return c;
            }
            if (panic) return nullptr;
            // A type not followed by ')' was no cast. (vector<float, 3>(a, b, c)) gets this far,
            // as its third token is '<', and is read again from the parenthesis by Postfix.
            pos = save;
        }
        return Postfix();
    }

    ExprPtr Postfix() {
        ExprPtr e = Primary();
        // Each suffix wraps what has been read so far, so a.b[1] becomes an Index over a Member
        // and the leftmost name ends up deepest.
        while (e) {
            Location loc = Peek().loc;
            if (Accept(".")) {
                auto m = std::make_unique<Expr>(Expr::Member, loc);
                if (Peek().kind != TokenKind::Ident) {
                    SyntaxError();
                    return nullptr;
                }
                // Errors about a member point at its name, not at the dot.
                m->loc = Peek().loc;
                m->op = Peek().text;
                ++pos;
                if (Is("(")) {  // a method of a texture object: a call named ".Method", the object first
                    auto call = std::make_unique<Expr>(Expr::Call, m->loc);
                    call->op = "." + m->op;
                    call->kids.push_back(std::move(e));
                    if (!Arguments(*call) || !Sized(*call)) return nullptr;
                    e = std::move(call);
                    continue;
                }
                m->kids.push_back(std::move(e));
                if (!Sized(*m)) return nullptr;
                e = std::move(m);
            } else if (Accept("[")) {
                auto ix = std::make_unique<Expr>(Expr::Index, loc);
                ExprPtr i = Expression();
                if (!i || !Expect("]")) return nullptr;
                ix->kids.push_back(std::move(e));
                ix->kids.push_back(std::move(i));
                if (!Sized(*ix)) return nullptr;
                e = std::move(ix);
            } else if (Is("++") || Is("--")) {
                auto u = std::make_unique<Expr>(Expr::PostIncDec, loc);
                u->op = Peek().text;
                ++pos;
                u->kids.push_back(std::move(e));
                if (!Sized(*u)) return nullptr;
                e = std::move(u);
            } else {
                break;
            }
        }
        return e;
    }

    bool Arguments(Expr& call) {
        if (!Expect("(")) return false;
        if (Accept(")")) return true;
        for (;;) {
            ExprPtr a = Assignment();
            if (!a) return false;
            // Appended after what is there, so a method's object stays first in kids. An argument
            // must follow each comma, so f(a,) is a syntax error.
            call.kids.push_back(std::move(a));
            if (Accept(")")) return true;
            if (!Expect(",")) return false;
        }
    }

    ExprPtr Primary() {
        const Token& t = Peek();
        Location loc = t.loc;
        if (t.kind == TokenKind::Int || t.kind == TokenKind::Float) {
            auto n = std::make_unique<Expr>(Expr::Number, loc);
            n->isInt = t.kind == TokenKind::Int;
            // Base 0 lets strtoull read 0x10 as 16 and 010 as 8. The result is kept as a double,
            // exact for integers up to 2^53.
            n->number = n->isInt ? static_cast<double>(std::strtoull(t.text.c_str(), nullptr, 0)) : std::strtod(t.text.c_str(), nullptr);
            ++pos;
            return n;
        }
        if (t.kind == TokenKind::String) {
            auto s = std::make_unique<Expr>(Expr::StringLit, loc);
            // Token text still has its quotes; the first and last characters are cut, so "ab" "cd"
            // becomes abcd.
            for (; Peek().kind == TokenKind::String; ++pos)  // adjacent literals join
                s->op += Peek().text.substr(1, Peek().text.size() - 2);
            return s;
        }
        if (Is("true") || Is("false")) {
            auto b = std::make_unique<Expr>(Expr::BoolLit, loc);
            b->number = Is("true") ? 1 : 0;
            ++pos;
            return b;
        }
        if (Accept("(")) {
            // Parentheses leave no node of their own; the grouping lives in the shape of the tree.
            ExprPtr e = Expression();
            if (!e || !Expect(")")) return nullptr;
            return e;
        }
        if (Is("{")) return Initializer();
        // Covers float4(...) and struct names as well as vector<float, 3>(...), whose '(' comes
        // only after the angle brackets.
        if (IsTypeName(t) && (Is("(", 1) || ((t.text == "vector" || t.text == "matrix") && Is("<", 1)))) {
            auto c = std::make_unique<Expr>(Expr::Constructor, loc);
            if (!ParseType(c->type)) return nullptr;
            if (!Arguments(*c) || !Sized(*c)) return nullptr;
            return c;
        }
        if (t.kind == TokenKind::Ident && !IsTypeName(t)) {
            ++pos;
            // t refers into toks and does not follow pos, so t.text is still the name after the
            // step.
            if (Is("(")) {
                auto c = std::make_unique<Expr>(Expr::Call, loc);
                c->op = t.text;
                if (!Arguments(*c) || !Sized(*c)) return nullptr;
                return c;
            }
            auto id = std::make_unique<Expr>(Expr::Ident, loc);
            id->op = t.text;
            return id;
        }
        // A type name not followed by a parenthesis ends here too, as it cannot be a value.
        SyntaxError();
        return nullptr;
    }
};

}  // namespace

// Fills program even when errors are found, leaving out parts that failed, so the caller must look
// at diag before relying on it. tokens must end with an End token, and struct pointers in the
// types need program to stay alive.
void Parse(const std::vector<Token>& tokens, Program& program, Diagnostics& diag) {
    Parser p(tokens, program, diag);
    p.Run();
}

}  // namespace hlslc
