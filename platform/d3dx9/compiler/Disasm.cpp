// Disassembly of Direct3D 9 pixel and vertex shader bytecode into the assembler's text form,
// for debugging listings. Tolerates malformed input: it stops at the first bad token.
#include <cstdio>
#include <cstring>

#include "hlslc/Hlslc.h"

namespace hlslc {

namespace {

const char* OpName(uint32_t op) {
    switch (op) {
    case 0: return "nop";
    case 1: return "mov";
    case 2: return "add";
    case 3: return "sub";
    case 4: return "mad";
    case 5: return "mul";
    case 6: return "rcp";
    case 7: return "rsq";
    case 8: return "dp3";
    case 9: return "dp4";
    case 10: return "min";
    case 11: return "max";
    case 12: return "slt";
    case 13: return "sge";
    case 14: return "exp";
    case 15: return "log";
    case 16: return "lit";
    case 18: return "lrp";
    case 19: return "frc";
    case 32: return "pow";
    case 33: return "crs";
    case 34: return "sgn";
    case 35: return "abs";
    case 36: return "nrm";
    case 37: return "sincos";
    case 27: return "loop";
    case 29: return "endloop";
    case 38: return "rep";
    case 39: return "endrep";
    case 46: return "mova";
    case 65: return "texkill";
    case 66: return "texld";
    case 80: return "cnd";
    case 88: return "cmp";
    case 90: return "dp2add";
    case 91: return "dsx";
    case 92: return "dsy";
    case 93: return "texldd";
    case 95: return "texldl";
    default: return nullptr;
    }
}

// Vertex shader register files that pixel shaders number differently or lack.
const char* VertexPrefix(uint32_t type, uint32_t num, bool three) {
    switch (type) {
    case 3: return "a";
    case 4: return num == 0 ? "oPos" : num == 1 ? "oFog" : "oPts";
    case 5: return "oD";
    case 6: return three ? "o" : "oT";
    default: return nullptr;
    }
}

const char* const USAGE_NAMES[] = {"position", "blendweight", "blendindices", "normal", "psize", "texcoord", "tangent",
                                   "binormal", "tessfactor", "positiont", "color", "fog", "depth", "sample"};

std::string RegName(uint32_t tok, bool ps3, bool vertex = false) {
    uint32_t type = ((tok >> 28) & 7) | ((tok >> 8) & 0x18);
    uint32_t num = tok & 0x7FF;
    const char* prefix;
    if (vertex && VertexPrefix(type, num, ps3)) {
        if (type == 4) return VertexPrefix(type, num, ps3);
        return VertexPrefix(type, num, ps3) + std::to_string(num);
    }
    switch (type) {
    case 0: prefix = "r"; break;
    case 1: prefix = "v"; break;
    case 2: prefix = "c"; break;
    case 3: prefix = ps3 ? "a" : "t"; break;
    case 7: prefix = "i"; break;
    case 8: prefix = "oC"; break;
    case 9: return "oDepth";
    case 10: prefix = "s"; break;
    case 14: prefix = "b"; break;
    case 15: return "aL";
    case 17: return num == 0 ? "vPos" : "vFace";
    case 19: prefix = "p"; break;
    default: prefix = "?"; break;
    }
    return prefix + std::to_string(num);
}

std::string Mask(uint32_t tok) {
    uint32_t m = (tok >> 16) & 0xF;
    if (m == 0xF) return "";
    std::string s = ".";
    for (int i = 0; i < 4; ++i)
        if (m & (1u << i)) s += "xyzw"[i];
    return s;
}

std::string Swizzle(uint32_t tok) {
    uint32_t sw = (tok >> 16) & 0xFF;
    if (sw == 0xE4) return "";
    int c[4];
    for (int i = 0; i < 4; ++i) c[i] = (sw >> (2 * i)) & 3;
    std::string s = ".";
    if (c[0] == c[1] && c[1] == c[2] && c[2] == c[3]) return s + "xyzw"[c[0]];
    for (int i = 0; i < 4; ++i) s += "xyzw"[c[i]];
    return s;
}

std::string Source(uint32_t tok, bool ps3, bool vertex, const uint32_t* address) {
    uint32_t mod = (tok >> 24) & 0xF;
    std::string r = RegName(tok, ps3, vertex) + Swizzle(tok);
    if (address)  // c[a0.x + n]
        r = RegName(tok, ps3, vertex).substr(0, 1) + "[" + RegName(*address, ps3, vertex) + Swizzle(*address) + " + " +
            std::to_string(tok & 0x7FF) + "]" + Swizzle(tok);
    switch (mod) {
    case 1: return "-" + r;
    case 11: return "|" + r + "|";
    case 12: return "-|" + r + "|";
    case 13: return "!" + r;
    default: return r;
    }
}

}  // namespace

std::string Disassemble(const uint32_t* tokens, size_t count) {
    std::string out;
    if (!tokens || count == 0) return "// empty\n";
    uint32_t version = tokens[0];
    const bool vertex = (version & 0xFFFF0000u) == 0xFFFE0000u;
    if ((version & 0xFFFF0000u) != 0xFFFF0000u && !vertex) return "// not a shader\n";
    bool ps3 = ((version >> 8) & 0xFF) >= 3;  // (or vs_3_0)
    out += std::string(vertex ? "vs_" : "ps_") + std::to_string((version >> 8) & 0xFF) + "_" + std::to_string(version & 0xFF) + "\n";
    size_t i = 1;
    while (i < count) {
        uint32_t tok = tokens[i];
        uint32_t op = tok & 0xFFFF;
        if (op == 0xFFFF) return out;
        if (op == 0xFFFE) {
            i += 1 + ((tok >> 16) & 0x7FFF);
            continue;
        }
        uint32_t len = (tok >> 24) & 0xF;
        if (i + 1 + len > count) break;
        const uint32_t* p = tokens + i + 1;
        char buf[128];
        if (op == 81 && len == 5) {
            float f[4];
            std::memcpy(f, p + 1, sizeof f);
            std::snprintf(buf, sizeof buf, "def %s, %.9g, %.9g, %.9g, %.9g\n", RegName(p[0], ps3).c_str(), f[0], f[1], f[2], f[3]);
            out += buf;
        } else if (op == 31 && len == 2) {
            uint32_t type = ((p[1] >> 28) & 7) | ((p[1] >> 8) & 0x18);
            std::string name = "dcl";
            if (type == 10) {
                uint32_t tt = (p[0] >> 27) & 0xF;
                name += tt == 2 ? "_2d" : tt == 3 ? "_cube" : tt == 4 ? "_volume" : "";
            } else if ((ps3 || vertex) && type != 17) {  // vPos and vFace have no usage
                uint32_t usage = p[0] & 0x1F, index = (p[0] >> 16) & 0xF;
                name += usage < 14 ? std::string("_") + USAGE_NAMES[usage] : "_usage" + std::to_string(usage);
                name += std::to_string(index);
            }
            out += name + " " + RegName(p[1], ps3, vertex) + Mask(p[1]) + "\n";
        } else {
            const char* n = OpName(op);
            std::string line = n ? n : "op" + std::to_string(op);
            if (op == 66 && ((tok >> 16) & 3) == 1) line = "texldp";
            if (op == 66 && ((tok >> 16) & 3) == 2) line = "texldb";
            for (uint32_t k = 0; k < len; ++k) {
                if (k == 0 && op != 38 && op != 27) {  // rep and loop have sources only
                    if ((p[0] >> 20) & 1) line += "_sat";
                    line += " " + RegName(p[0], ps3, vertex) + Mask(p[0]);
                } else {
                    const bool relative = (vertex || ps3) && (p[k] & (1u << 13)) && k + 1 < len;
                    line += std::string(k == 0 ? " " : ", ") + Source(p[k], ps3, vertex, relative ? &p[k + 1] : nullptr);
                    if (relative) ++k;
                }
            }
            out += line + "\n";
        }
        i += 1 + len;
    }
    out += "// truncated\n";
    return out;
}

}  // namespace hlslc
