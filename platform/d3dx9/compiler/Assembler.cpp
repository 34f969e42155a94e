// The shader assembler: ps/vs 2.0, 2.x and 3.0 assembly text (after the preprocessor, with ';'
// and '//' comments) into Direct3D 9 bytecode. One instruction a line: an optional predicate,
// the instruction with its suffixes, a destination and sources with their modifiers,
// swizzles, masks and relative addresses.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Preprocessor.h"
#include "ShaderOpcodes.h"
#include "hlslc/Hlslc.h"

namespace hlslc {

namespace {

// Blanks out ';' comments, preprocesses the text and encodes the resulting tokens one source line
// at a time. Assemble owns the Diagnostics and lends it to an Assembler, whose Run copies each
// line into a shared buffer with a cursor; the parsing methods advance that cursor and return
// false once something cannot be read. The version line has to come first, because the shader kind
// and major version it sets decide which registers and how many sources later lines take. A line's
// tokens join the output only when the whole line parsed, so reading goes on after a bad line to
// gather more messages. Any error leaves the result without tokens.
enum AsmCode : int {
    ASM_VERSION = 5500,      // missing or unknown version line
    ASM_INSTRUCTION = 5501,  // unknown instruction or suffix
    ASM_OPERANDS = 5502,     // wrong number or form of operands
    ASM_REGISTER = 5503,     // unknown register, or one this version has not
    ASM_MODIFIER = 5504,     // a modifier, swizzle or mask that cannot be read
    ASM_NUMBER = 5505,       // a literal that is not a number
    ASM_LIMIT = 5506,        // too many instructions
};

// Counted in 32-bit tokens, not instructions: 1,048,576 of them. Run tests it after each line, so
// the output can pass it by one instruction at most before assembly stops.
constexpr size_t MAX_TOKENS = 1u << 20;

// ';' starts a comment to the end of the line (outside /* */ and strings); lines stay put.
std::string StripSemicolonComments(const std::string& text) {
    std::string out = text;
    // At most one of the three states is set at a time. A newline ends a line comment and an
    // unclosed string, while a block comment carries on to the next line.
    bool block = false, line = false, quote = false;
    for (size_t i = 0; i < out.size(); ++i) {
        char c = out[i], next = i + 1 < out.size() ? out[i + 1] : '\0';
        if (c == '\n') {
            line = quote = false;
            continue;
        }
        if (block) {
            if (c == '*' && next == '/') block = false, ++i;
            continue;
        }
        if (line) continue;
        if (quote) {
            if (c == '"') quote = false;
            continue;
        }
        if (c == '"') quote = true;
        else if (c == '/' && next == '*') block = true, ++i;
        else if (c == '/' && next == '/') line = true;
        else if (c == ';') {
            while (i < out.size() && out[i] != '\n') out[i++] = ' ';
            // The inner loop stops on the newline or the end of the text. Stepping back lets the
            // outer loop's increment land on that newline, so that it resets the states as usual.
            // Overwriting with spaces instead of erasing keeps the columns as well as the lines.
            --i;
        }
    }
    return out;
}

// One encoded operand. When hasRelative is set, token carries bit 0x2000 and the address
// register's token in relative has to follow it directly in the output.
struct Operand {
    uint32_t token = 0;
    bool hasRelative = false;
    uint32_t relative = 0;
};

// State carries over from line to line and is not reset by Run, so an instance serves for one
// shader. The Diagnostics is held by reference and must outlive it.
class Assembler {
public:
    Assembler(Diagnostics& diag) : diag(diag) {}

    bool Run(const std::vector<Token>& tokens, std::vector<uint32_t>& out) {
        size_t i = 0;
        while (i < tokens.size() && tokens[i].kind != TokenKind::End) {
            size_t end = i;
            while (end < tokens.size() && tokens[end].kind != TokenKind::End &&
                   tokens[end].loc.line == tokens[i].loc.line && tokens[end].loc.file == tokens[i].loc.file)
                ++end;
            line.assign(tokens.begin() + long(i), tokens.begin() + long(end));
            // The parsing helpers all read through line and pos, so both must be set before
            // Statement runs.
            pos = 0;
            Statement(out);
            i = end;
            if (out.size() > MAX_TOKENS) {
                Error(ASM_LIMIT, "the shader is too long");
                return false;
            }
        }
        // Reached with no version only if there was no statement at all, since Version sets
        // haveVersion even when it fails. Error cannot serve here as it takes its place from the
        // current line, which is empty; the last token's place is used instead.
        if (!haveVersion && errors == 0) {
            Location at = tokens.empty() ? Location{} : tokens.back().loc;
            diag.ErrorAt(diag.files[size_t(at.file)] + "(" + std::to_string(at.line) + ")", ASM_VERSION,
                         "the shader has no version instruction (ps_2_0, vs_3_0 ...)");
            ++errors;
        }
        // The end token that closes Direct3D 9 shader bytecode. It is added after errors too, but
        // Assemble then discards the whole vector.
        out.push_back(0x0000FFFFu);
        return errors == 0;
    }

private:
    Diagnostics& diag;
    std::vector<Token> line;
    // Index in line of the next unread token; equal to line.size() once the line is used up.
    size_t pos = 0;
    // Counts every error raised here, including those past the hundredth that are no longer
    // printed, so Run still fails on them.
    int errors = 0;
    // Pixel shader, major version 2, is what later lines are checked against when the version line
    // could not be read.
    bool haveVersion = false, pixel = true;
    uint32_t major = 2, minor = 0;

    // Null past the end of the line, which is how the parsing methods notice missing operands;
    // they test it before looking at the token.
    const Token* Peek(size_t ahead = 0) const { return pos + ahead < line.size() ? &line[pos + ahead] : nullptr; }
    bool IsPunct(const char* p, size_t ahead = 0) const {
        const Token* t = Peek(ahead);
        return t && t->kind == TokenKind::Punct && t->text == p;
    }
    bool Accept(const char* p) {
        if (!IsPunct(p)) return false;
        ++pos;
        return true;
    }
    // Always returns false so that a caller can report and fail in one return statement. The place
    // reported is that of the next unread token, or of the line's last token when none is left.
    bool Error(int code, const std::string& message) {
        const Location at = line.empty() ? Location{} : (Peek() ? Peek()->loc : line.back().loc);
        if (errors < 100)
            diag.ErrorAt(diag.files[size_t(at.file)] + "(" + std::to_string(at.line) + ")", code, message);
        ++errors;
        return false;
    }
    std::string Near() const { return Peek() ? "'" + Peek()->text + "'" : "the end of the line"; }

    void Statement(std::vector<uint32_t>& out) {
        if (!haveVersion) {
            Version(out);
            return;
        }
        // Built apart from out, so a line that fails halfway leaves no partial instruction behind.
        std::vector<uint32_t> ins;
        if (Instruction(ins)) out.insert(out.end(), ins.begin(), ins.end());
    }

    void Version(std::vector<uint32_t>& out) {
        const Token* t = Peek();
        static const char* const NAMES[] = {"ps_2_0", "ps_2_x", "ps_3_0", "vs_2_0", "vs_2_x", "vs_3_0"};
        static const uint32_t VERSIONS[] = {0xFFFF0200, 0xFFFF0201, 0xFFFF0300, 0xFFFE0200, 0xFFFE0201, 0xFFFE0300};
        for (size_t k = 0; t && k < 6; ++k)
            if (t->text == NAMES[k] && line.size() == 1) {
                out.push_back(VERSIONS[k]);
                // Relies on the order of NAMES: the first three entries are pixel shaders. The
                // major version sits in bits 8 to 15, so 0xFFFE0300 gives 3.
                pixel = k < 3;
                major = (VERSIONS[k] >> 8) & 0xFF;
                minor = VERSIONS[k] & 0xFF;
                haveVersion = true;
                return;
            }
        Error(ASM_VERSION,
              "expected a version instruction (ps_2_0, ps_2_x, ps_3_0, vs_2_0, vs_2_x, vs_3_0), found " + Near());
        haveVersion = true;  // one report; the rest is read as ps_2_0
    }

    // The register named by an identifier such as r0, oC1, vPos; type and number.
    bool Register(const std::string& name, uint32_t* type, uint32_t* number) {
        struct Fixed {
            const char* name;
            uint32_t type, number;
        };
        // Whole names are tried before the prefixes. Numbers are Direct3D 9 register types, and
        // several names share a type and differ by number: oPos, oFog and oPts are 0, 1 and 2 of
        // type 4.
        static const Fixed FIXED[] = {{"oPos", 4, 0},  {"oFog", 4, 1},   {"oPts", 4, 2}, {"oDepth", 9, 0},
                                      {"vPos", 17, 0}, {"vFace", 17, 1}, {"aL", 15, 0}};
        for (const Fixed& f : FIXED)
            if (name == f.name) {
                *type = f.type;
                *number = f.number;
                return true;
            }
        struct Prefix {
            const char* prefix;
            int type;  // -1: t in pixel shaders, a in vertex shaders
        };
        // Type 3 serves for both t and a, so t0 in a pixel shader and a0 in a vertex shader get
        // the same type and number. A prefix counts only if nothing but digits follows, which is
        // why "oC1" cannot match plain "o".
        static const Prefix PREFIXES[] = {{"oC", 8}, {"oD", 5}, {"oT", 6}, {"o", 6},  {"r", 0},  {"v", 1},  {"c", 2},
                                          {"t", -1}, {"a", -1}, {"i", 7},  {"b", 14}, {"s", 10}, {"p", 19}, {"l", 18}};
        for (const Prefix& p : PREFIXES) {
            size_t n = std::strlen(p.prefix);
            if (name.compare(0, n, p.prefix) != 0) continue;
            std::string digits = name.substr(n);
            if (digits.empty() && p.type == 2) digits = "0";  // "c[a0.x + 3]"
            // At most four digits, so atoi below cannot overflow.
            if (digits.empty() || digits.size() > 4 || digits.find_first_not_of("0123456789") != std::string::npos)
                continue;
            if ((name[0] == 't' && !pixel) || (name[0] == 'a' && pixel)) continue;
            // Plain o registers exist only in vs_3_0, oD and oT only in vertex shaders below 3.0.
            // Since oT and o share type 6, the prefix length tells them apart.
            if ((p.prefix == std::string("o") && (pixel || major < 3)) ||
                ((p.type == 5 || (p.type == 6 && n == 2)) && (pixel || major >= 3)))
                continue;
            *type = p.type < 0 ? 3 : uint32_t(p.type);
            *number = uint32_t(std::atoi(digits.c_str()));
            // The register number has eleven bits in a token, so 2047 is the highest; c2048 is
            // refused as an unknown register.
            return *number <= 0x7FF;
        }
        return false;
    }

    // Turns component letters into a write mask or a swizzle. The two letter sets map to the same
    // indices 0 to 3. Empty text, more than four letters or any other letter fails, and the caller
    // reports it.
    bool Components(const std::string& text, bool mask, uint32_t* bits) {
        static const char* const SETS[] = {"xyzw", "rgba"};
        int comps[4], n = 0;
        for (char c : text) {
            const char* at = nullptr;
            int which = -1;
            // strchr also finds the terminating zero of the set, so a zero character has to be
            // excluded by the test on c.
            for (const char* set : SETS)
                if ((at = std::strchr(set, c)) && c) which = int(at - set);
            if (which < 0 || n == 4) return false;
            comps[n++] = which;
        }
        if (n == 0) return false;
        if (mask) {
            uint32_t m = 0;
            for (int k = 0; k < n; ++k) {
                // "xz" gives 1 | 4 = 5, while "zx" and "xx" are refused.
                if (k && comps[k] <= comps[k - 1]) return false;  // a mask names components in order
                m |= 1u << comps[k];
            }
            *bits = m;
            return true;
        }
        uint32_t sw = 0;
        // Two bits per component, the last one repeated to fill four: "xy" reads as x, y, y, y and
        // gives 0x54, "x" gives 0, and the full "xyzw" gives 0xE4, the default used for sources.
        for (int k = 0; k < 4; ++k) sw |= uint32_t(comps[k < n ? k : n - 1]) << (2 * k);
        *bits = sw;
        return true;
    }

    // Identifier with an optional "_mod" suffix (r0_abs); returns the modifier text.
    bool RegisterWithSuffix(std::string* suffix, uint32_t* type, uint32_t* number) {
        const Token* t = Peek();
        if (!t || t->kind != TokenKind::Ident) return Error(ASM_OPERANDS, "expected a register, found " + Near());
        std::string name = t->text;
        ++pos;
        // Splits at the first underscore, so "r0_abs" becomes r0 and abs. Without one the suffix
        // string is left as the caller passed it.
        size_t us = name.find('_');
        if (us != std::string::npos) {
            *suffix = name.substr(us + 1);
            name = name.substr(0, us);
        }
        if (!Register(name, type, number))
            return Error(ASM_REGISTER, "'" + name + "' is not a register of this shader version");
        return true;
    }

    // "[a0.x]", "[aL]", "[a0.x + 3]": the address token; adds the offset to *number.
    bool Relative(Operand& op, uint32_t* number) {
        if (!Accept("[")) return true;
        const Token* t = Peek();
        uint32_t type = 0, num = 0;
        // Type 3 means a0 only in a vertex shader; in a pixel shader it is a t register, which
        // cannot index. Loop register aL is type 15.
        if (!t || t->kind != TokenKind::Ident || !Register(t->text, &type, &num) || (type != 3 && type != 15) ||
            (type == 3 && pixel))
            return Error(ASM_REGISTER, "relative addressing needs a0 or aL, found " + Near());
        ++pos;
        // The identity swizzle, kept for aL when no component is given.
        uint32_t sw = 0xE4;
        if (Accept(".")) {
            const Token* c = Peek();
            uint32_t bits;
            if (!c || c->kind != TokenKind::Ident || c->text.size() != 1 || !Components(c->text, false, &bits))
                return Error(ASM_MODIFIER, "expected one address component, found " + Near());
            sw = bits;
            ++pos;
        } else if (type == 3) {
            sw = 0;  // a0 means a0.x
        }
        if (Accept("+")) {
            const Token* n = Peek();
            if (!n || n->kind != TokenKind::Int)
                return Error(ASM_NUMBER, "expected a register offset, found " + Near());
            *number += uint32_t(std::atoi(n->text.c_str()));
            ++pos;
        }
        if (!Accept("]")) return Error(ASM_OPERANDS, "expected ']', found " + Near());
        op.hasRelative = true;
        op.relative = 0x80000000u | RegisterTypeBits(type) | num | (sw << 16);
        return true;
    }

    // Reads the parts in the order they are written: prefix, register, brackets, suffix, swizzle.
    // The prefix and the suffix share one modifier field in the token, so they must be merged into
    // a single code.
    bool Source(Operand& op) {
        uint32_t mod = 0;
        // Codes of the Direct3D source modifier field: 1 negates, 13 is the logical not for
        // predicates, and 6 is the complement written as "1-r0", which arrives as two tokens
        // before the register.
        if (Accept("-")) mod = 1;
        else if (Accept("!")) mod = 13;
        else if (Peek() && Peek()->kind == TokenKind::Int && Peek()->text == "1" && IsPunct("-", 1)) {
            pos += 2;
            mod = 6;
        }
        std::string suffix;
        uint32_t type, number;
        if (!RegisterWithSuffix(&suffix, &type, &number)) return false;
        if (!Relative(op, &number)) return false;
        // After a bracket the suffix is an identifier of its own, since it no longer touches the
        // register name.
        if (suffix.empty() && Peek() && Peek()->kind == TokenKind::Ident && Peek()->text[0] == '_') {
            suffix = Peek()->text.substr(1);  // c3[a0.x]_abs
            ++pos;
        }
        if (!suffix.empty()) {
            static const char* const NAMES[] = {"bias", "bx2", "x2", "dz", "dw", "db", "da", "abs"};
            // Runs parallel to NAMES. The suffixes db and da are other spellings of dz and dw and
            // share their codes 9 and 10.
            static const uint32_t PLAIN[] = {2, 4, 7, 9, 10, 9, 10, 11};
            bool found = false;
            for (int k = 0; k < 8; ++k)
                if (suffix == NAMES[k]) {
                    found = true;
                    // Negation has combined codes for bias, bx2, x2 and abs only: "-r0_abs"
                    // becomes 12, "-r0_x2" becomes 8. Everything else, such as "-r0_dz" or
                    // "1-r0_bias", has no code and turns into 0xFF, which is reported below.
                    if (mod == 1)
                        mod = PLAIN[k] == 2 ? 3 : PLAIN[k] == 4 ? 5 : PLAIN[k] == 7 ? 8 : PLAIN[k] == 11 ? 12 : 0xFF;
                    else if (mod == 0) mod = PLAIN[k];
                    else mod = 0xFF;
                }
            if (!found || mod == 0xFF) return Error(ASM_MODIFIER, "unknown source modifier '_" + suffix + "'");
        }
        uint32_t sw = 0xE4;
        if (Accept(".")) {
            const Token* c = Peek();
            if (!c || c->kind != TokenKind::Ident || !Components(c->text, false, &sw))
                return Error(ASM_MODIFIER, "invalid swizzle " + Near());
            ++pos;
        }
        op.token =
            0x80000000u | RegisterTypeBits(type) | number | (sw << 16) | (mod << 24) | (op.hasRelative ? 0x2000u : 0u);
        return true;
    }

    // The modifiers come from the instruction's or declaration's suffixes, already shifted into
    // place: bits 20 to 23 for sat, pp and centroid, 24 to 27 for the result shift. The mask fills
    // bits 16 to 19 and defaults to all four components.
    bool Dest(Operand& op, uint32_t modifiers) {
        std::string suffix;
        uint32_t type, number;
        if (!RegisterWithSuffix(&suffix, &type, &number)) return false;
        if (!suffix.empty()) return Error(ASM_MODIFIER, "a destination takes no '_" + suffix + "' modifier");
        if (!Relative(op, &number)) return false;
        uint32_t mask = 0xF;
        if (Accept(".")) {
            const Token* c = Peek();
            if (!c || c->kind != TokenKind::Ident || !Components(c->text, true, &mask))
                return Error(ASM_MODIFIER, "invalid write mask " + Near());
            ++pos;
        }
        op.token =
            0x80000000u | RegisterTypeBits(type) | number | (mask << 16) | modifiers | (op.hasRelative ? 0x2000u : 0u);
        return true;
    }

    // Takes one optional sign. With integer set a floating-point literal is refused, so "defi i0,
    // 1.5, 0, 0, 0" fails. A double holds every 32-bit integer exactly, so one return type serves
    // both kinds.
    bool Number(double* v, bool integer) {
        bool neg = Accept("-");
        if (!neg) Accept("+");
        const Token* t = Peek();
        if (!t || (t->kind != TokenKind::Int && t->kind != TokenKind::Float) || (integer && t->kind != TokenKind::Int))
            return Error(ASM_NUMBER,
                         std::string("expected ") + (integer ? "an integer" : "a number") + ", found " + Near());
        std::string text = t->text;
        if (!text.empty() && (text.back() == 'f' || text.back() == 'F' || text.back() == 'h' || text.back() == 'H'))
            text.pop_back();
        errno = 0;
        bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
        *v = t->kind == TokenKind::Int ? double(std::strtoll(text.c_str(), nullptr, hex ? 16 : 10))
                                       : std::strtod(text.c_str(), nullptr);
        if (neg) *v = -*v;
        ++pos;
        return true;
    }

    bool Comma() { return Accept(",") || Error(ASM_OPERANDS, "expected ',', found " + Near()); }

    bool Definition(const std::string& name, std::vector<uint32_t>& ins) {
        uint32_t opcode = name == "def" ? 81 : name == "defi" ? 48 : 47;
        Operand reg;
        if (!Dest(reg, 0)) return false;
        if (reg.hasRelative) return Error(ASM_OPERANDS, name + " names its register without relative addressing");
        // The constant register type that each instruction may fill: c for def, i for defi, b for
        // defb.
        uint32_t want = opcode == 81 ? 2 : opcode == 48 ? 7 : 14;
        if (TokenRegisterType(reg.token) != want)
            return Error(ASM_REGISTER, name + " defines a register of another kind");
        // The length in bits 24 to 27 counts the tokens after the first: the register and one
        // value for defb, the register and four values for the others.
        ins = {opcode | ((opcode == 47 ? 2u : 5u) << 24), reg.token};
        if (opcode == 47) {
            if (!Comma()) return false;
            const Token* t = Peek();
            if (!t || (t->text != "true" && t->text != "false"))
                return Error(ASM_NUMBER, "defb expects true or false, found " + Near());
            ins.push_back(t->text == "true" ? 1u : 0u);
            ++pos;
            return true;
        }
        for (int k = 0; k < 4; ++k) {
            double v = 0;
            if (!Comma() || !Number(&v, opcode == 48)) return false;
            if (opcode == 81) {
                float f = float(v);
                uint32_t bits;
                // The constant is stored as the bit pattern of a 32-bit float, so 1.0 becomes
                // 0x3F800000.
                std::memcpy(&bits, &f, 4);
                ins.push_back(bits);
            } else {
                // Clamped first because converting a double outside the target range to an integer
                // is undefined in C++. A value of 4294967295 is stored as 2147483647.
                ins.push_back(uint32_t(int32_t(std::max(-2147483648.0, std::min(2147483647.0, v)))));
            }
        }
        return true;
    }

    // Builds the three-token dcl from the name's parts, so "dcl_texcoord1_pp" arrives as dcl,
    // texcoord1 and pp. The sampler type or usage goes into the second token, the precision and
    // similar flags into the register token.
    bool Declaration(const std::vector<std::string>& parts, std::vector<uint32_t>& ins) {
        uint32_t usageToken = 0x80000000u, modifiers = 0;
        bool sampler = false, usage = false;
        for (size_t k = 1; k < parts.size(); ++k) {
            const std::string& p = parts[k];
            static const char* const TYPES[] = {"1d", "2d", "cube", "volume"};
            bool done = false;
            // Sampler types are tried first because "2d" begins with a digit and would otherwise
            // be split into an empty usage name with index 2. It gives 2 << 27, which makes the
            // token 0x90000000.
            for (uint32_t t = 0; t < 4 && !done; ++t)
                if (p == TYPES[t]) usageToken |= (t + 1) << 27, sampler = done = true;
            if (done) continue;
            if (p == "pp") modifiers |= 2u << 20;
            else if (p == "centroid") modifiers |= 4u << 20;
            else if (p == "sat") modifiers |= 1u << 20;
            else {
                size_t digits = p.find_first_of("0123456789");
                std::string base = p.substr(0, digits);
                // A usage without a number means index 0, and the index goes into bits 16 to 19,
                // hence the limit of 15. So "texcoord1" sets the usage number plus 0x10000.
                uint32_t index = digits == std::string::npos ? 0 : uint32_t(std::atoi(p.c_str() + digits));
                uint32_t u = 0;
                while (UsageName(u) && base != UsageName(u)) ++u;
                if (!UsageName(u) || index > 15) return Error(ASM_INSTRUCTION, "unknown declaration 'dcl_" + p + "'");
                usageToken |= u | (index << 16);
                usage = true;
            }
        }
        Operand reg;
        if (!Dest(reg, modifiers)) return false;
        if (reg.hasRelative) return Error(ASM_OPERANDS, "a declaration names its register without relative addressing");
        uint32_t type = TokenRegisterType(reg.token);
        // Holds both ways: a sampler register needs a texture type, and a texture type needs a
        // sampler register.
        if ((type == 10) != sampler)
            return Error(ASM_OPERANDS, sampler ? "a sampler type declares a sampler register"
                                               : "a sampler needs its type (dcl_2d ...)");
        if (usage && pixel && major < 3) return Error(ASM_INSTRUCTION, "declaration usages need ps_3_0");
        ins = {31u | (2u << 24), usageToken, reg.token};
        return true;
    }

    bool Instruction(std::vector<uint32_t>& ins) {
        uint32_t predicated = 0;
        Operand predicate;
        if (Accept("(")) {
            if (!Source(predicate) || TokenRegisterType(predicate.token) != 19)
                return errors ? false : Error(ASM_OPERANDS, "expected a predicate register");
            if (!Accept(")")) return Error(ASM_OPERANDS, "expected ')', found " + Near());
            // Bit 28 of the instruction token marks it as predicated. The predicate's own token is
            // kept until the destination has been read.
            predicated = 0x10000000u;
        }
        const Token* t = Peek();
        if (!t || t->kind != TokenKind::Ident)
            return Error(ASM_INSTRUCTION, "expected an instruction, found " + Near());
        ++pos;
        std::vector<std::string> parts;
        // The bound includes the text's length so that a trailing underscore yields an empty last
        // part, which is then refused as an unknown modifier.
        for (size_t s = 0, e; s <= t->text.size(); s = e + 1) {
            e = t->text.find('_', s);
            if (e == std::string::npos) e = t->text.size();
            parts.push_back(t->text.substr(s, e - s));
        }
        std::string name = parts[0];
        if (name == "def" || name == "defi" || name == "defb") {
            if (parts.size() > 1 || predicated)
                return Error(ASM_INSTRUCTION, "'" + t->text + "' is not an instruction");
            if (!Definition(name, ins)) return false;
            return End();
        }
        if (name == "dcl") {
            if (predicated) return Error(ASM_INSTRUCTION, "a declaration cannot be predicated");
            if (!Declaration(parts, ins)) return false;
            return End();
        }
        uint32_t control = 0;
        // Both are texld with a different control value, 1 for projection and 2 for bias, so the
        // table is searched under the common name.
        if (name == "texldp") name = "texld", control = 1;
        else if (name == "texldb") name = "texld", control = 2;
        const OpcodeInfo* info = FindOpcodeByName(name);
        if (!info || info->opcode == 31 || info->opcode == 81 || info->opcode == 47 || info->opcode == 48)
            return Error(ASM_INSTRUCTION, "unknown instruction '" + t->text + "'");
        uint32_t modifiers = 0;
        for (size_t k = 1; k < parts.size(); ++k) {
            const std::string& p = parts[k];
            uint32_t c = 1;
            while (ComparisonName(c) && p != ComparisonName(c)) ++c;
            // Only if, break and setp take a comparison, and just one. With it, if and break
            // switch to their comparing opcodes, 40 to 41 and 44 to 45, which take two sources; a
            // plain "if b0" stays 40. A second comparison falls through to the modifiers and is
            // refused.
            if (ComparisonName(c) && (info->opcode == 40 || info->opcode == 44 || info->opcode == 94) && control == 0) {
                control = c;
                if (info->opcode == 40) info = FindOpcode(41);
                if (info->opcode == 44) info = FindOpcode(45);
                continue;
            }
            // The remaining suffixes are stored in the destination token, so an instruction
            // without a destination has nowhere to keep them.
            if (!info->dest) return Error(ASM_INSTRUCTION, "unknown instruction '" + t->text + "'");
            static const char* const SHIFTS[] = {"x2", "x4", "x8", "d8", "d4", "d2"};
            // A signed four-bit power of two: x8 is 3, and d2, d4 and d8 are -1, -2 and -3, stored
            // as 15, 14 and 13.
            static const uint32_t SHIFT_BITS[] = {1, 2, 3, 13, 14, 15};
            bool found = false;
            for (int s = 0; s < 6; ++s)
                if (p == SHIFTS[s]) modifiers |= SHIFT_BITS[s] << 24, found = true;
            if (p == "sat") modifiers |= 1u << 20, found = true;
            if (p == "pp") modifiers |= 2u << 20, found = true;
            if (p == "centroid") modifiers |= 4u << 20, found = true;
            if (!found) return Error(ASM_INSTRUCTION, "unknown instruction modifier '_" + p + "' of '" + name + "'");
        }
        if ((info->opcode == 41 || info->opcode == 45 || info->opcode == 94) && control == 0)
            return Error(ASM_INSTRUCTION, "'" + name + "' needs a comparison (_gt, _eq, _ge, _lt, _ne, _le)");
        std::vector<uint32_t> params;
        // An address token has to follow the operand it belongs to, and each one counts towards
        // the instruction's length.
        auto push = [&](const Operand& op) {
            params.push_back(op.token);
            if (op.hasRelative) params.push_back(op.relative);
        };
        // Stays true when there is no destination, so that the first source is read without a
        // leading comma.
        bool first = true;
        if (info->dest) {
            Operand d;
            if (!Dest(d, modifiers)) return false;
            push(d);
            first = false;
        }
        // In the bytecode the predicate comes after the destination and before the sources,
        // although the text puts it first.
        if (predicated) push(predicate);
        // The count depends on the major version, as some instructions take different operands in
        // 2.x and 3.0.
        int sources = SourceCount(*info, major);
        for (int s = 0; s < sources; ++s) {
            if (!first && !Comma()) return false;
            first = false;
            Operand src;
            if (!Source(src)) return false;
            push(src);
        }
        // The length field has four bits. A count of 16 shifted by 24 would be 0x10000000, the
        // very bit that marks a predicated instruction.
        if (params.size() > 15) return Error(ASM_OPERANDS, "too many operand tokens");
        // For example "texldp r0, t0, s0" has opcode 66, control 1 and three operand tokens, which
        // gives 0x03010042.
        ins.push_back(info->opcode | (control << 16) | (uint32_t(params.size()) << 24) | predicated);
        ins.insert(ins.end(), params.begin(), params.end());
        return End();
    }

    // Each instruction finishes here, so leftover tokens on a line are an error instead of being
    // ignored.
    bool End() {
        if (pos == line.size()) return true;
        return Error(ASM_OPERANDS, "unexpected " + Near() + " after the operands");
    }
};

}  // namespace

AssembleResult Assemble(const std::string& source, const CompileOptions& options) {
    Diagnostics diag;
    // Errors look up file names by index, so the main file has to be registered before anything
    // can be reported; it is index 0.
    diag.AddFile(options.fileName);
    AssembleResult r;
    if (source.size() > HLSLC_MAX_SOURCE_BYTES) {
        diag.Error(Location{0, 1, 1}, DIAG_LIMIT, "source is too large (" + std::to_string(source.size()) + " bytes)");
    } else {
        CompileOptions withComments = options;  // included files have ';' comments too
        // The callback is wrapped only if there is one, so a missing include handler still looks
        // missing to the preprocessor. The captured reference to options stays valid because the
        // copy is used only within this call.
        if (options.include)
            withComments.include = [&options](const std::string& includer, const std::string& name, bool system,
                                              std::string* contents, std::string* resolved) {
                if (!options.include(includer, name, system, contents, resolved)) return false;
                *contents = StripSemicolonComments(*contents);
                return true;
            };
        // Comments go before preprocessing, so that "#define N 4 ; count" does not carry its
        // comment into the macro.
        std::vector<Token> tokens = Preprocess(StripSemicolonComments(source), withComments, diag);
        if (diag.errorCount == 0) {
            Assembler a(diag);
            if (a.Run(tokens, r.tokens)) r.ok = true;
        }
    }
    // Both conditions are needed: Run may have counted errors, and the preprocessor reports
    // straight to diag. The messages are handed back on success as well.
    r.ok = r.ok && diag.errorCount == 0;
    if (!r.ok) r.tokens.clear();
    r.messages = diag.text;
    return r;
}

}  // namespace hlslc
