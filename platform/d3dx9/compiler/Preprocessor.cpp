// Directive handling (#define/#undef/#if family/#include/#line/#error/#pragma) and macro
// expansion with argument substitution, # and ##.
//
// Sections: files, lines and their tokens; macro expansion; #if expressions; directives.
#include "Preprocessor.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <map>
#include <set>

namespace hlslc {

namespace {

constexpr size_t MAX_EXPANDED_TOKENS = 1u << 20;  // bounds exponential macro expansion

// For an object-like macro, function stays false and params stays empty. The two flavours must
// stay distinct because a function-like macro without parameters still needs "()" after its name
// to be expanded.
struct Macro {
    bool function = false;
    std::vector<std::string> params;
    std::vector<Token> body;
};

// State of one open #if group. It stays on the stack from its #if to the matching #endif, and
// #elif and #else rewrite active and taken in place.
struct Conditional {
    bool active;      // this branch's tokens are kept
    bool taken;       // some branch of this group was taken
    // Recorded at the #if so that #elif and #else cannot switch a branch on inside a group that is
    // itself being skipped.
    bool parentActive;
    bool elseSeen;
    // Where the group was opened, which is the position reported when its #endif is missing.
    Location at;
};

// Turns source text into one flat token list with directives carried out and macros expanded.
// ProcessFile gathers ordinary tokens into a chunk and hands each directive line to Directive. A
// chunk is expanded by Flush before any directive takes effect, so tokens see the macros as they
// stood at that point. Includes recurse into ProcessFile and append to the same output, sharing
// the macro table and the expansion budget. Run moves the output out, so an instance serves for
// one source.
class Preprocessor {
public:
    Preprocessor(const CompileOptions& options, Diagnostics& diag) : options(options), diag(diag) {}

    // ---- files, lines and their tokens ----

    std::vector<Token> Run(const std::string& source) {
        // Macros from the options go in before the source is read, so the source can test,
        // redefine or undefine them. They are object-like, and one given without a value becomes
        // 1.
        for (const Define& d : options.defines) {
            int file = 0;
            Macro m;
            // Tokenizer diagnostics for option values go to scratch and are not passed on to the
            // caller.
            std::vector<Token> toks = Tokenize(d.value.empty() ? std::string("1") : d.value, file, scratch);
            // The list's closing End token must not become part of the macro body, or it would
            // turn up in the middle of the output.
            toks.pop_back();
            m.body = toks;
            macros[d.name] = m;
        }
        ProcessFile(source, 0, 0);
        Token end;
        end.kind = TokenKind::End;
        // End takes the position of the last expanded token, so an error at end of input points at
        // real source.
        end.loc = lastLoc;
        out.push_back(end);
        return std::move(out);
    }

private:
    const CompileOptions& options;
    Diagnostics& diag;
    Diagnostics scratch;
    std::map<std::string, Macro> macros;
    std::vector<Token> out;
    Location lastLoc;
    // Runs over the whole compile, not per macro or per file. Tokens visited in arguments and #if
    // lines count as well.
    size_t expandedTokens = 0;

    // Handles one file or include. The conditional stack and the #line state are local, so an #if
    // must be closed in the file that opened it, and a #line inside an include does not affect the
    // includer.
    void ProcessFile(const std::string& source, int file, int depth) {
        std::vector<Token> toks = Tokenize(source, file, diag);
        std::vector<Conditional> conds;
        std::vector<Token> chunk;
        int64_t lineDelta = 0;  // added to raw line numbers after a #line
        int fileIndex = file;
        // Looking at the innermost group is enough, because a nested group can be active only if
        // its parent was.
        auto active = [&] { return conds.empty() || conds.back().active; };
        size_t i = 0;
        while (i < toks.size() && toks[i].kind != TokenKind::End) {
            const Token& t = toks[i];
            // A "#" that is not first on its line is an ordinary token and does not start a
            // directive.
            if (t.kind == TokenKind::Punct && t.text == "#" && t.atLineStart) {
                Location at = t.loc;
                std::vector<Token> line;
                ++i;
                while (i < toks.size() && toks[i].kind != TokenKind::End && !toks[i].atLineStart) line.push_back(toks[i++]);
                for (Token& l : line) Relocate(l, lineDelta, fileIndex);
                Relocate(at, lineDelta, fileIndex);
                // Must come before Directive. With A on one line and #define A 2 on the next, the
                // first A has to be expanded under the old definition. It also puts the tokens
                // before an #include ahead of the included ones.
                Flush(chunk);
                // The raw line number is passed besides the relocated position because #line
                // computes its offset from raw lines. lineDelta and fileIndex are updated by
                // reference and apply to the lines that follow.
                Directive(at, t.loc.line, line, conds, depth, lineDelta, fileIndex, file);
                continue;
            }
            if (active()) {
                Token copy = t;
                Relocate(copy, lineDelta, fileIndex);
                // Tokens collect across line ends, so a macro call may spread its arguments over
                // several lines.
                chunk.push_back(copy);
            }
            ++i;
        }
        Flush(chunk);
        if (!conds.empty()) diag.Error(conds.back().at, DIAG_PREPROCESSOR, "unexpected end of file in a conditional (missing #endif)");
    }

    static void Relocate(Token& t, int64_t lineDelta, int fileIndex) { Relocate(t.loc, lineDelta, fileIndex); }
    // Lines past the largest number #line accepts stay at that number.
    static void Relocate(Location& l, int64_t lineDelta, int fileIndex) {
        // The sum is formed in 64 bits and capped before it is narrowed to int.
        l.line = static_cast<int>(std::min<int64_t>(l.line + lineDelta, HLSLC_MAX_LINE_NUMBER));
        l.file = fileIndex;
    }

    void Flush(std::vector<Token>& chunk) {
        if (chunk.empty()) return;
        // Starts empty for each chunk, since no macro is being expanded at file level.
        std::set<std::string> activeMacros;
        Expand(chunk, 0, chunk.size(), activeMacros, out, 0, nullptr);
        if (!out.empty()) lastLoc = out.back().loc;
        chunk.clear();
    }

    // ---- macro expansion ----

    // Collects the arguments of a function-like macro call starting at in[i] == "(".
    // Returns the index after ")" or npos when unbalanced.
    static size_t CollectArgs(const std::vector<Token>& in, size_t i, size_t end, std::vector<std::vector<Token>>& args) {
        // Counts parentheses nested inside the call, so commas within them do not split. F(a, (b,
        // c)) yields two arguments: a and (b, c).
        int depth = 0;
        args.clear();
        // There is one argument from the start, so "()" yields a single empty argument. Expand
        // sorts out whether that means none.
        args.emplace_back();
        for (++i; i < end; ++i) {
            const Token& t = in[i];
            if (t.kind == TokenKind::Punct) {
                if (t.text == "(") ++depth;
                if (t.text == ")") {
                    if (depth == 0) return i + 1;
                    --depth;
                }
                if (t.text == "," && depth == 0) {
                    args.emplace_back();
                    continue;
                }
            }
            args.back().push_back(t);
        }
        return std::string::npos;
    }

    // Appends the expansion of in[begin, end) to dst. A macro's replacement is built in a
    // temporary list and expanded recursively, so macros named in it are replaced too. With a
    // callSite, tokens take that position instead of their place in the macro definition, so later
    // errors point at the use.
    void Expand(const std::vector<Token>& in, size_t begin, size_t end, std::set<std::string>& activeMacros,
                std::vector<Token>& dst, int depth, const Location* callSite) {
        for (size_t i = begin; i < end; ++i) {
            Token t = in[i];
            if (callSite) t.loc = *callSite;
            // Reports once, on the first token over the limit. Later calls return at once without
            // repeating the error, because the counter is never reset.
            if (++expandedTokens > MAX_EXPANDED_TOKENS) {
                if (expandedTokens == MAX_EXPANDED_TOKENS + 1) diag.Error(t.loc, DIAG_LIMIT, "macro expansion too large");
                return;
            }
            auto it = t.kind == TokenKind::Ident ? macros.find(t.text) : macros.end();
            // A macro's own name is left alone while that macro is being expanded, which ends
            // recursion. With #define A A + 1, the text A becomes A + 1.
            if (it == macros.end() || activeMacros.count(t.text)) {
                dst.push_back(t);
                continue;
            }
            if (depth > HLSLC_MAX_NESTING) {
                diag.Error(t.loc, DIAG_LIMIT, "macro '" + t.text + "' nested too deeply");
                return;
            }
            const Macro& m = it->second;
            std::vector<Token> body;
            size_t next = i + 1;
            if (m.function) {
                // The name of a function-like macro without a following "(" is an ordinary
                // identifier.
                if (next >= end || in[next].kind != TokenKind::Punct || in[next].text != "(") {
                    dst.push_back(t);
                    continue;
                }
                std::vector<std::vector<Token>> args;
                size_t after = CollectArgs(in, next, end, args);
                if (after == std::string::npos) {
                    diag.Error(t.loc, DIAG_PREPROCESSOR, "unexpected end of file in macro '" + t.text + "' arguments");
                    return;
                }
                // F() has one empty argument after collection. It counts as zero for a macro
                // without parameters but stays one empty argument for a macro with a single
                // parameter.
                if (args.size() == 1 && args[0].empty() && m.params.empty()) args.clear();
                if (args.size() != m.params.size()) {
                    diag.Error(t.loc, DIAG_PREPROCESSOR,
                               "macro '" + t.text + "' expects " + std::to_string(m.params.size()) + " arguments");
                    // Skips the whole faulty call, which leaves no tokens behind. The loop's
                    // increment then lands on the token after ")".
                    i = after - 1;
                    continue;
                }
                Substitute(m, args, body, activeMacros, depth);
                next = after;
            } else {
                body = m.body;
            }
            std::string name = t.text;
            // The outermost call site is passed down unchanged, so tokens from nested macros also
            // point at the place in the source where expansion began.
            Location site = callSite ? *callSite : t.loc;
            activeMacros.insert(name);
            Expand(body, 0, body.size(), activeMacros, dst, depth + 1, &site);
            // The name was not in the set before the insert, so erasing it restores the caller's
            // set. A later sibling use of the macro expands again.
            activeMacros.erase(name);
            i = next - 1;
        }
    }

    // Builds the replacement list for one call by putting arguments in place of parameters and
    // applying # and ##. The result is not final, as Expand scans it again. The caller has already
    // matched the number of arguments to the parameters, so indexing args by parameter is in
    // range.
    void Substitute(const Macro& m, const std::vector<std::vector<Token>>& args, std::vector<Token>& body,
                    std::set<std::string>& activeMacros, int depth) {
        auto paramIndex = [&](const Token& t) -> int {
            if (t.kind != TokenKind::Ident) return -1;
            for (size_t p = 0; p < m.params.size(); ++p)
                if (m.params[p] == t.text) return static_cast<int>(p);
            return -1;
        };
        for (size_t k = 0; k < m.body.size(); ++k) {
            const Token& bt = m.body[k];
            // "#" makes a string only when a parameter follows. In other cases it is copied
            // through as a token.
            if (bt.kind == TokenKind::Punct && bt.text == "#" && k + 1 < m.body.size() && paramIndex(m.body[k + 1]) >= 0) {
                Token s = bt;
                s.kind = TokenKind::String;
                std::string text;
                // Uses the argument as written, without expanding it. Tokens are joined by one
                // space whatever the source spacing, so a+b becomes "a + b".
                for (const Token& a : args[paramIndex(m.body[k + 1])]) text += (text.empty() ? "" : " ") + a.text;
                s.text = "\"" + text + "\"";
                body.push_back(s);
                ++k;
                continue;
            }
            // Glues the right operand's text onto the last token already emitted. With x and 1
            // passed for a and b, a ## b gives x1. Chains such as a ## b ## c work because each
            // step extends the same token.
            if (bt.kind == TokenKind::Punct && bt.text == "##" && !body.empty() && k + 1 < m.body.size()) {
                const Token& rhs = m.body[k + 1];
                int p = paramIndex(rhs);
                std::string rtext;
                if (p >= 0) {
                    for (const Token& a : args[p]) rtext += a.text;
                } else {
                    rtext = rhs.text;
                }
                body.back().text += rtext;
                if (body.back().kind == TokenKind::Int && rhs.kind == TokenKind::Ident) body.back().kind = TokenKind::Ident;
                ++k;
                continue;
            }
            int p = paramIndex(bt);
            if (p >= 0) {
                // An argument next to ## is used unexpanded, so the paste joins the names as
                // written. Elsewhere it is expanded first.
                bool pasted = k + 1 < m.body.size() && m.body[k + 1].text == "##";
                if (pasted) {
                    for (const Token& a : args[p]) body.push_back(a);
                } else {
                    Expand(args[p], 0, args[p].size(), activeMacros, body, depth + 1, nullptr);
                }
                continue;
            }
            body.push_back(bt);
        }
    }

    // ---- #if expressions ----

    struct ExprParser {
        const std::vector<Token>& toks;
        size_t pos = 0;
        // Set on a syntax error while parsing carries on with 0. EvalCondition checks it once at
        // the end, so the parse methods need no error return.
        bool failed = false;
        bool divZero = false;
        const Token* Peek() { return pos < toks.size() ? &toks[pos] : nullptr; }
        bool Accept(const char* p) {
            const Token* t = Peek();
            if (t && t->kind == TokenKind::Punct && t->text == p) {
                ++pos;
                return true;
            }
            return false;
        }
        long long Primary(int depth) {
            const Token* t = Peek();
            // The depth limit keeps long runs of parentheses or unary operators from exhausting
            // the call stack.
            if (!t || depth > HLSLC_MAX_NESTING) {
                failed = true;
                return 0;
            }
            if (Accept("(")) {
                long long v = Ternary(depth + 1);
                if (!Accept(")")) failed = true;
                return v;
            }
            if (Accept("!")) return !Primary(depth + 1);
            // Negating in unsigned arithmetic avoids the signed overflow that the smallest 64-bit
            // value would cause.
            if (Accept("-")) return Wrap(0ULL - static_cast<unsigned long long>(Primary(depth + 1)));
            if (Accept("+")) return Primary(depth + 1);
            if (Accept("~")) return ~Primary(depth + 1);
            ++pos;
            // Base 0 follows the literal's prefix: 0x10 is 16 and 010 is 8. Parsing stops at the
            // first character that does not fit, so a suffix as in 10u is ignored.
            if (t->kind == TokenKind::Int) return std::strtoll(t->text.c_str(), nullptr, 0);
            if (t->kind == TokenKind::Float) {
                double d = std::strtod(t->text.c_str(), nullptr);
                // Converting an out-of-range double to an integer is undefined, so the range is
                // checked before the cast and large values are clamped.
                if (!(d > -9.2e18 && d < 9.2e18)) return d > 0 ? LLONG_MAX : d < 0 ? LLONG_MIN : 0;  // also NaN
                return static_cast<long long>(d);
            }
            // Macros were replaced before parsing, so an identifier left here counts as 0.
            if (t->kind == TokenKind::Ident) return 0;
            failed = true;
            return 0;
        }
        // #if arithmetic wraps around in 64 bits instead of overflowing.
        static long long Wrap(unsigned long long v) {
            long long r;
            std::memcpy(&r, &v, sizeof r);
            return r;
        }
        // A higher number binds tighter. 0 means the token is not a binary operator, which ends
        // the operand loop in Binary; ")", "?" and ":" stop it this way.
        int Prec(const std::string& op) {
            static const std::map<std::string, int> table = {
                {"||", 1}, {"&&", 2}, {"|", 3},  {"^", 4},  {"&", 5},  {"==", 6}, {"!=", 6}, {"<", 7}, {">", 7},
                {"<=", 7}, {">=", 7}, {"<<", 8}, {">>", 8}, {"+", 9}, {"-", 9},  {"*", 10}, {"/", 10}, {"%", 10}};
            auto it = table.find(op);
            return it == table.end() ? 0 : it->second;
        }
        // Precedence climbing: takes one operand, then folds in operators that bind at least as
        // tightly as minPrec. For 1 + 2 * 3 it holds 1, reads the right side with minimum 10, gets
        // 6 and returns 7.
        long long Binary(int minPrec, int depth) {
            long long lhs = Primary(depth);
            for (;;) {
                const Token* t = Peek();
                if (!t || t->kind != TokenKind::Punct) return lhs;
                int p = Prec(t->text);
                if (p == 0 || p < minPrec) return lhs;
                std::string op = t->text;
                ++pos;
                // Asking for p + 1 makes equal operators group to the left. In 10 - 4 - 3 the
                // right side stops at the second minus, giving 6 and then 3.
                long long rhs = Binary(p + 1, depth + 1);
                if (op == "||") lhs = lhs || rhs;
                else if (op == "&&") lhs = lhs && rhs;
                else if (op == "|") lhs |= rhs;
                else if (op == "^") lhs ^= rhs;
                else if (op == "&") lhs &= rhs;
                else if (op == "==") lhs = lhs == rhs;
                else if (op == "!=") lhs = lhs != rhs;
                else if (op == "<") lhs = lhs < rhs;
                else if (op == ">") lhs = lhs > rhs;
                else if (op == "<=") lhs = lhs <= rhs;
                else if (op == ">=") lhs = lhs >= rhs;
                else if (op == "<<") lhs = rhs >= 0 && rhs < 63 ? Wrap(static_cast<unsigned long long>(lhs) << rhs) : 0;
                else if (op == ">>") lhs = rhs >= 0 && rhs < 63 ? lhs >> rhs : 0;
                else if (op == "+") lhs = Wrap(static_cast<unsigned long long>(lhs) + static_cast<unsigned long long>(rhs));
                else if (op == "-") lhs = Wrap(static_cast<unsigned long long>(lhs) - static_cast<unsigned long long>(rhs));
                else if (op == "*") lhs = Wrap(static_cast<unsigned long long>(lhs) * static_cast<unsigned long long>(rhs));
                else if (rhs == 0 || (lhs == LLONG_MIN && rhs == -1)) {
                    // Besides a zero divisor, this covers the smallest value divided by -1, whose
                    // quotient does not fit in 64 bits.
                    divZero = true;
                    lhs = 0;
                } else if (op == "/") lhs /= rhs;
                else lhs %= rhs;
            }
        }
        long long Ternary(int depth) {
            long long c = Binary(1, depth);
            if (Accept("?")) {
                // Both branches are parsed whatever the condition, since the tokens must be
                // consumed. Recursing on the second makes a ? b : c ? d : e group to the right.
                long long a = Ternary(depth + 1);
                if (!Accept(":")) failed = true;
                long long b = Ternary(depth + 1);
                return c ? a : b;
            }
            return c;
        }
    };

    // Evaluates an #if or #elif line in three steps: resolve defined, expand macros, parse. With A
    // defined and B as 3, defined(A) && B > 2 becomes 1 && 3 > 2, which is true. A malformed line
    // is reported and counts as false.
    bool EvalCondition(const Location& at, const std::vector<Token>& line) {
        std::vector<Token> replaced;
        for (size_t k = 0; k < line.size(); ++k) {
            // Must happen before expansion, which would replace the very name being asked about:
            // with #define A 0, defined A would turn into defined 0.
            if (line[k].kind == TokenKind::Ident && line[k].text == "defined") {
                size_t j = k + 1;
                bool paren = j < line.size() && line[j].text == "(";
                if (paren) ++j;
                if (j >= line.size() || line[j].kind != TokenKind::Ident) {
                    diag.Error(at, DIAG_PREPROCESSOR, "invalid 'defined' in #if");
                    return false;
                }
                Token v = line[j];
                v.kind = TokenKind::Int;
                v.text = macros.count(line[j].text) ? "1" : "0";
                replaced.push_back(v);
                k = j;
                if (paren) {
                    if (k + 1 >= line.size() || line[k + 1].text != ")") {
                        diag.Error(at, DIAG_PREPROCESSOR, "missing ')' after 'defined'");
                        return false;
                    }
                    ++k;
                }
                continue;
            }
            replaced.push_back(line[k]);
        }
        std::vector<Token> expanded;
        std::set<std::string> activeMacros;
        Expand(replaced, 0, replaced.size(), activeMacros, expanded, 0, nullptr);
        ExprParser p{expanded};
        long long v = p.Ternary(0);
        // Tokens left over after a complete expression, as in 1 2, are an error too.
        if (p.failed || p.pos != expanded.size() || expanded.empty()) {
            diag.Error(at, DIAG_PREPROCESSOR, "invalid conditional expression");
            return false;
        }
        if (p.divZero) diag.Error(at, DIAG_PREPROCESSOR, "division by zero in conditional expression");
        return v != 0;
    }

    // ---- directives ----

    // `at` is the directive's relocated position, `rawLine` its line in the file itself.
    void Directive(const Location& at, int rawLine, const std::vector<Token>& line, std::vector<Conditional>& conds,
                   int depth, int64_t& lineDelta, int& fileIndex, int file) {
        bool active = conds.empty() || conds.back().active;
        if (line.empty()) return;  // null directive
        const std::string& name = line[0].text;
        std::vector<Token> rest(line.begin() + 1, line.end());
        if (name == "if" || name == "ifdef" || name == "ifndef") {
            bool v = false;
            // In a skipped region the condition is not evaluated, but the group is still pushed so
            // that its #endif pairs with it.
            if (active) {
                if (name == "if") {
                    v = EvalCondition(at, rest);
                } else if (rest.empty() || rest[0].kind != TokenKind::Ident) {
                    diag.Error(at, DIAG_PREPROCESSOR, "#" + name + " needs an identifier");
                } else {
                    v = macros.count(rest[0].text) != 0;
                    if (name == "ifndef") v = !v;
                }
            }
            if (conds.size() > static_cast<size_t>(HLSLC_MAX_NESTING)) {
                diag.Error(at, DIAG_LIMIT, "conditionals nested too deeply");
                // The group is pushed even past the limit, as an untaken one, to keep later #endif
                // lines balanced.
                v = false;
            }
            conds.push_back({active && v, active && v, active, false, at});
            return;
        }
        if (name == "elif" || name == "else" || name == "endif") {
            if (conds.empty()) {
                diag.Error(at, DIAG_PREPROCESSOR, "#" + name + " without #if");
                return;
            }
            Conditional& c = conds.back();
            if (name == "endif") {
                conds.pop_back();
                return;
            }
            if (c.elseSeen) {
                diag.Error(at, DIAG_PREPROCESSOR, "#" + name + " after #else");
                // The rest of the group stays off until #endif.
                c.active = false;
                return;
            }
            if (name == "else") {
                c.elseSeen = true;
                c.active = c.parentActive && !c.taken;
            } else {
                // The condition is evaluated only if no earlier branch was taken, so errors in a
                // later #elif expression go unreported then.
                c.active = c.parentActive && !c.taken && EvalCondition(at, rest);
            }
            c.taken = c.taken || c.active;
            return;
        }
        // Conditionals were handled above because they must be tracked in skipped text. The
        // directives below have no effect there.
        if (!active) return;
        if (name == "define") {
            if (rest.empty() || rest[0].kind != TokenKind::Ident) {
                diag.Error(at, DIAG_PREPROCESSOR, "#define needs a macro name");
                return;
            }
            Macro m;
            size_t k = 1;
            // The "(" must touch the name: #define F(x) takes a parameter, while #define F (x) is
            // an object-like macro whose body is (x).
            if (k < rest.size() && rest[k].text == "(" && !rest[k].spaceBefore) {
                m.function = true;
                ++k;
                while (k < rest.size() && rest[k].text != ")") {
                    if (rest[k].kind == TokenKind::Ident) m.params.push_back(rest[k].text);
                    else if (rest[k].text != ",") {
                        diag.Error(rest[k].loc, DIAG_PREPROCESSOR, "invalid macro parameter '" + rest[k].text + "'");
                        return;
                    }
                    ++k;
                }
                if (k >= rest.size()) {
                    diag.Error(at, DIAG_PREPROCESSOR, "missing ')' in macro parameter list");
                    return;
                }
                ++k;
            }
            m.body.assign(rest.begin() + static_cast<long>(k), rest.end());
            // A later definition replaces an earlier one without a diagnostic.
            macros[rest[0].text] = m;
            return;
        }
        if (name == "undef") {
            if (!rest.empty()) macros.erase(rest[0].text);
            return;
        }
        if (name == "include") {
            if (rest.empty() || (rest[0].kind != TokenKind::String && rest[0].text != "<")) {
                diag.Error(at, DIAG_PREPROCESSOR, "#include expects \"FILENAME\" or <FILENAME>");
                return;
            }
            std::string target;
            if (rest[0].kind == TokenKind::String) {
                // The token text still has its quotes, so the first and last characters are cut
                // off.
                target = rest[0].text.substr(1, rest[0].text.size() - 2);
            } else {
                // The name between < and > arrives as separate tokens and is rebuilt by joining
                // their texts, without any spaces between them.
                for (size_t k = 1; k < rest.size() && rest[k].text != ">"; ++k) target += rest[k].text;
            }
            if (depth + 1 > HLSLC_MAX_INCLUDE_DEPTH) {
                diag.Error(at, DIAG_LIMIT, "#include nested too deeply");
                return;
            }
            std::string contents, resolved;
            // The includer is named by its real file entry, not by a name set with #line. The
            // callback also learns whether the <> form was used.
            if (!options.include || !options.include(diag.files[file], target, rest[0].kind != TokenKind::String, &contents, &resolved)) {
                // When the callback fails, whatever it left in contents is shown as the reason.
                diag.Error(at, DIAG_PREPROCESSOR, "failed to open source file: '" + target + "'" +
                                                      (contents.empty() ? "" : " (" + contents + ")"));
                return;
            }
            if (contents.size() > HLSLC_MAX_SOURCE_BYTES) {
                diag.Error(at, DIAG_LIMIT, "source file '" + target + "' is too large");
                return;
            }
            int inc = diag.AddFile(resolved.empty() ? target : resolved);
            // Included tokens land in the output right here, and macros defined by the include
            // stay defined afterwards.
            ProcessFile(contents, inc, depth + 1);
            return;
        }
        if (name == "line") {
            if (rest.empty() || rest[0].kind != TokenKind::Int) {
                diag.Error(at, DIAG_PREPROCESSOR, "#line expects a line number");
                return;
            }
            errno = 0;
            long long n = std::strtoll(rest[0].text.c_str(), nullptr, 10);
            if (errno == ERANGE || n > HLSLC_MAX_LINE_NUMBER) {
                diag.Error(at, DIAG_PREPROCESSOR, "#line expects a line number up to " + std::to_string(HLSLC_MAX_LINE_NUMBER));
                return;
            }
            // The line after the directive gets number n.
            lineDelta = n - (int64_t(rawLine) + 1);
            if (rest.size() > 1 && rest[1].kind == TokenKind::String) {
                fileIndex = diag.AddFile(rest[1].text.substr(1, rest[1].text.size() - 2));
            }
            return;
        }
        if (name == "error") {
            std::string text;
            for (const Token& t : rest) text += (text.empty() ? "" : " ") + t.text;
            diag.Error(at, DIAG_PREPROCESSOR, "#error " + text);
            return;
        }
        if (name == "pragma") return;
        diag.Error(at, DIAG_PREPROCESSOR, "invalid preprocessor command '" + name + "'");
    }
};

}  // namespace

// A new Preprocessor per call means no macros carry over between compiles. Problems are reported
// through diag, and a token list ending in End is returned even after errors.
std::vector<Token> Preprocess(const std::string& source, const CompileOptions& options, Diagnostics& diag) {
    Preprocessor pp(options, diag);
    return pp.Run(source);
}

}  // namespace hlslc
