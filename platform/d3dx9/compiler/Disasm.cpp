// Disassembly of Direct3D 9 pixel and vertex shader bytecode (versions 2.0 to 3.0) into the
// assembler's text, one instruction a line as the platform's disassembler writes it; the
// assembler reads it back to the same tokens. Tolerates malformed input: it stops at the
// first token it cannot read.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ShaderOpcodes.h"
#include "hlslc/Hlslc.h"

namespace hlslc {

namespace {

struct Reader {
    bool pixel;
    uint32_t major;

    std::string Reg(uint32_t tok) const { return RegisterName(TokenRegisterType(tok), tok & 0x7FF, pixel, major); }

    // A full mask prints nothing, as the assembler's default. Otherwise bit 0 is x and bit 3 is w,
    // so the nibble 5 prints .xz.
    static std::string Mask(uint32_t tok) {
        uint32_t m = (tok >> 16) & 0xF;
        if (m == 0xF) return "";
        std::string s = ".";
        for (int i = 0; i < 4; ++i)
            if (m & (1u << i)) s += "xyzw"[i];
        return s;
    }

    // Each lane takes two bits, lowest lane first. 0xE4 is the identity and prints nothing, 0x55
    // selects y four times and shortens to .y, and 0xA4 is written out as .xyzz.
    static std::string Swizzle(uint32_t tok) {
        uint32_t sw = (tok >> 16) & 0xFF;
        if (sw == 0xE4) return "";
        int c[4];
        for (int i = 0; i < 4; ++i) c[i] = (sw >> (2 * i)) & 3;
        std::string s = ".";
        if (c[0] == c[1] && c[1] == c[2] && c[2] == c[3]) return s + "xyzw"[c[0]];
        for (int i = 0; i < 4; ++i) s += "xyzw"[c[i]];
        return s;
    }

    // A source: modifier, register, relative address (its own token, consumed), swizzle.
    std::string Source(const uint32_t* p, size_t n, size_t* k) const {
        uint32_t tok = p[*k];
        std::string r = Reg(tok);
        // Bit 13 says that an address token follows. On return k stands on the last token
        // consumed, not after it, so callers still step once. The bound keeps the read inside this
        // instruction's parameters.
        if ((tok & 0x2000) && *k + 1 < n) {
            uint32_t addr = p[++*k];
            std::string a = Reg(addr);
            uint32_t component = (addr >> 16) & 3;
            bool plainLoop = TokenRegisterType(addr) == 15 && ((addr >> 16) & 0xFF) == 0xE4;  // aL as such
            r += "[" + a + (plainLoop ? "" : std::string(".") + "xyzw"[component]) + "]";
        }
        std::string sw = Swizzle(tok);
        switch ((tok >> 24) & 0xF) {
        case 1: return "-" + r + sw;
        case 2: return r + "_bias" + sw;
        case 3: return "-" + r + "_bias" + sw;
        case 4: return r + "_bx2" + sw;
        case 5: return "-" + r + "_bx2" + sw;
        case 6: return "1 - " + r + sw;
        case 7: return r + "_x2" + sw;
        case 8: return "-" + r + "_x2" + sw;
        case 9: return r + "_dz" + sw;
        case 10: return r + "_dw" + sw;
        case 11: return r + "_abs" + sw;
        case 12: return "-" + r + "_abs" + sw;
        case 13: return "!" + r + sw;
        default: return r + sw;
        }
    }

    // The modifier bits can combine, as in _sat_pp. The shift is a four-bit signed exponent: 1
    // gives _x2, while 15 stands for -1 and gives _d2. Values 4 to 11 print no suffix.
    static std::string DestSuffix(uint32_t tok) {
        std::string s;
        uint32_t mod = (tok >> 20) & 0xF;
        if (mod & 1) s += "_sat";
        if (mod & 2) s += "_pp";
        if (mod & 4) s += "_centroid";
        static const char* const SHIFTS[] = {"", "_x2", "_x4", "_x8", "",     "",    "",    "",
                                             "", "",    "",    "",    "_d16", "_d8", "_d4", "_d2"};
        return s + SHIFTS[(tok >> 24) & 0xF];
    }

    std::string Dest(const uint32_t* p, size_t n, size_t* k) const {
        uint32_t tok = p[*k];
        std::string r = Reg(tok);
        if ((tok & 0x2000) && *k + 1 < n) r += "[" + Reg(p[++*k]) + "]";
        return r + Mask(tok);
    }
};

// The shortest decimal text that reads back as the same float.
std::string FloatText(float f) {
    char buf[48];
    // Precision grows until the text parses back to the same float: 0.1f stops at one digit. Nine
    // digits are enough for every finite float. A NaN never compares equal, so it runs through the
    // loop and keeps the last text.
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, double(f));
        if (std::strtof(buf, nullptr) == f) break;
    }
    return buf;
}

// Reads two parameters, the usage token p[0] and the register token p[1], so the caller checks for
// a length of 2 first. Samplers take their suffix from the dimension bits of p[0]; pixel inputs
// before version 3 get a bare dcl because their usage token carries nothing to print.
std::string Declaration(const Reader& rd, const uint32_t* p) {
    uint32_t type = TokenRegisterType(p[1]);
    std::string name = "dcl";
    if (type == 10) {
        uint32_t tt = (p[0] >> 27) & 0xF;
        name += tt == 1 ? "_1d" : tt == 2 ? "_2d" : tt == 3 ? "_cube" : tt == 4 ? "_volume" : "";
    } else if ((!rd.pixel || rd.major >= 3) && type != 17) {  // vPos and vFace have no usage
        uint32_t usage = p[0] & 0x1F, index = (p[0] >> 16) & 0xF;
        const char* u = UsageName(usage);
        name += std::string("_") + (u ? u : "usage" + std::to_string(usage));
        if (index) name += std::to_string(index);
    }
    name += Reader::DestSuffix(p[1]);
    return name + " " + rd.Reg(p[1]) + Reader::Mask(p[1]);
}

}  // namespace

// Walks the stream one instruction at a time, using the length field in each opcode token.
// Reaching the end token is the only way out of the loop that omits the truncated marker; lines
// decoded before a bad token are still returned.
std::string Disassemble(const uint32_t* tokens, size_t count) {
    std::string out;
    if (!tokens || count == 0) return "// empty\n";
    uint32_t version = tokens[0];
    bool pixel = (version & 0xFFFF0000u) == 0xFFFF0000u;
    if (!pixel && (version & 0xFFFF0000u) != 0xFFFE0000u) return "// not a shader\n";
    Reader rd{pixel, (version >> 8) & 0xFF};
    uint32_t minor = version & 0xFF;
    out += std::string("    ") + (pixel ? "ps_" : "vs_") + std::to_string(rd.major) + "_" +
           (minor == 1 ? std::string("x") : std::to_string(minor)) + "\n";
    size_t i = 1;
    int depth = 0;  // flow-control nesting, for indentation
    while (i < count) {
        uint32_t tok = tokens[i];
        uint32_t op = tok & 0xFFFF;
        if (op == 0xFFFF) return out;
        // A comment block gives its own length in 15 bits, not counting this token. A length that
        // runs past the buffer simply ends the loop.
        if (op == 0xFFFE) {
            i += 1 + ((tok >> 16) & 0x7FFF);
            continue;
        }
        uint32_t len = (tok >> 24) & 0xF;
        // Parameter tokens have bit 31 set and opcode tokens do not, so meeting it here means the
        // walk has lost step. The length is checked before any parameter is read.
        if (i + 1 + len > count || (tok & 0x80000000u)) break;
        const uint32_t* p = tokens + i + 1;
        const OpcodeInfo* info = FindOpcode(op);
        if (!info) break;
        std::string line;
        if (op == 81 && len == 5) {
            float f[4];
            std::memcpy(f, p + 1, sizeof f);
            line = "def " + rd.Reg(p[0]) + ", " + FloatText(f[0]) + ", " + FloatText(f[1]) + ", " + FloatText(f[2]) +
                   ", " + FloatText(f[3]);
        } else if (op == 48 && len == 5) {
            line = "defi " + rd.Reg(p[0]);
            for (int k = 1; k <= 4; ++k) line += ", " + std::to_string(int32_t(p[k]));
        } else if (op == 47 && len == 2) {
            line = "defb " + rd.Reg(p[0]) + (p[1] ? ", true" : ", false");
        } else if (op == 31 && len == 2) {
            line = Declaration(rd, p);
        } else {
            // Closing instructions step out before their line is printed, and opening ones step in
            // after it. Opcode 42 is in both lists, so its own line sits one level out and the
            // lines after it are indented again.
            if (op == 29 || op == 39 || op == 43 || op == 42) --depth;
            line = info->name;
            uint32_t control = (tok >> 16) & 0xFF;
            if (op == 66) line = control == 1 ? "texldp" : control == 2 ? "texldb" : "texld";
            // The comparison is held in the control bits and becomes part of the name. When the
            // bits name no comparison, the name from the opcode table stays.
            if ((op == 41 || op == 45 || op == 94) && ComparisonName(control)) {
                line = (op == 41 ? "if" : op == 45 ? "break" : "setp");
                line += std::string("_") + ComparisonName(control);
            }
            std::vector<std::string> params;
            size_t k = 0;
            std::string predicate;
            if (info->dest && k < len) {
                line += Reader::DestSuffix(p[0]);
                params.push_back(rd.Dest(p, len, &k));
                ++k;
            }
            if ((tok & 0x10000000u) && k < len) {  // predicated: the predicate follows the destination
                predicate = "(" + rd.Source(p, len, &k) + ") ";
                ++k;
            }
            // Source may consume an address token as well, so one pass can advance k by two.
            for (; k < len; ++k) params.push_back(rd.Source(p, len, &k));
            line = predicate + line;
            for (size_t j = 0; j < params.size(); ++j) line += (j ? ", " : " ") + params[j];
        }
        // Unbalanced closing instructions can drive depth below zero; the clamp keeps the space
        // count from wrapping to a huge size.
        out += std::string(size_t(4 + 2 * std::max(depth, 0)), ' ') + line + "\n";
        if (op == 27 || op == 38 || op == 40 || op == 41 || op == 42) ++depth;
        i += 1 + len;
    }
    out += "// truncated\n";
    return out;
}

}  // namespace hlslc
