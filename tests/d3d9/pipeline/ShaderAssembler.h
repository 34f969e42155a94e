// Test-only assembler: turns readable pixel shader assembly into Direct3D 9 bytecode tokens.
//
//   ps_2_0
//   dcl t0.xy
//   dcl_2d s0
//   def c0, 1, 0.5, 0, 1
//   texld r0, t0, s0
//   mad_sat oC0, r0, c0.x, -c1.yyyy
//
// Operands: r# c# t# v# s# i# b# oC# oDepth aL p0 vPos vFace, optional leading '-',
// trailing "_abs", ".mask" on destinations, ".swizzle" (1 to 4 letters) on sources.
// Opcode suffixes: _sat, _pp, and _gt/_eq/_ge/_lt/_ne/_le on ifc/breakc/setp; dcl_2d/_cube/
// _volume for samplers and dcl_texcoordN/_colorN for ps_3_0 inputs; a leading "(p0.x)" or
// "(!p0)" predicates an instruction. Throws on bad input.
#pragma once

#include <d3d9.h>

#include <cstring>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace d3d9pipe::test {

// Each non-empty line goes through Instruction, which parses its operands with Dest and PushSource
// and appends a finished token group through Emit; the first such line goes to Version instead.
// The methods are static and share no state beyond the output vector passed along. Unknown names
// and missing first operands throw, but operand counts and shader-model rules are not checked, so
// a test can also assemble a shader that is not valid.
class ShaderAssembler {
public:
    static std::vector<DWORD> Assemble(const std::string& text) {
        std::vector<DWORD> out;
        std::istringstream lines(text);
        std::string line;
        bool first = true;
        while (std::getline(lines, line)) {
            // Without a comment, find returns npos and substr keeps the whole line.
            line = Trim(line.substr(0, line.find("//")));
            // Skipping empty lines before the version check lets blank or comment lines precede
            // the version.
            if (line.empty()) continue;
            if (first) {
                out.push_back(Version(line));
                first = false;
                continue;
            }
            Instruction(line, out);
        }
        // The end token that closes Direct3D 9 bytecode. Text with no code lines yields this token
        // alone.
        out.push_back(0x0000FFFF);
        return out;
    }

private:
    static std::string Trim(const std::string& s) {
        size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
        // A line of nothing but blanks has no first character to keep, so it must be caught before
        // the length is computed.
        return a == std::string::npos ? "" : s.substr(a, b - a + 1);
    }
    static DWORD Version(const std::string& v) {
        if (v == "ps_2_0") return D3DPS_VERSION(2, 0);
        if (v == "ps_3_0") return D3DPS_VERSION(3, 0);
        throw std::runtime_error("unknown version " + v);
    }
    static DWORD RegisterType(uint32_t type) {
        // The five-bit type is split in the token: the low three bits go to bits 28 to 30 and the
        // high two to bits 11 and 12. A sampler, type 10, becomes 0x20000800.
        return ((type & 7) << D3DSP_REGTYPE_SHIFT) | ((type & 0x18) << D3DSP_REGTYPE_SHIFT2);
    }
    // Parses a register name into its type and index.
    static void Register(const std::string& name, uint32_t* type, uint32_t* index) {
        // Looked up before the prefix split because most of these names have no digit, and "p0"
        // would leave a prefix that the second table lacks. vPos and vFace share one register type
        // and differ by index.
        static const std::map<std::string, std::pair<uint32_t, uint32_t>> fixed = {
            {"oDepth", {D3DSPR_DEPTHOUT, 0}}, {"aL", {D3DSPR_LOOP, 0}}, {"p0", {D3DSPR_PREDICATE, 0}},
            {"vPos", {D3DSPR_MISCTYPE, D3DSMO_POSITION}}, {"vFace", {D3DSPR_MISCTYPE, D3DSMO_FACE}}};
        auto f = fixed.find(name);
        if (f != fixed.end()) {
            *type = f->second.first;
            *index = f->second.second;
            return;
        }
        // Splits at the first digit: "oC0" becomes prefix "oC" and index 0.
        size_t digits = name.find_first_of("0123456789");
        if (digits == std::string::npos) throw std::runtime_error("bad register " + name);
        std::string prefix = name.substr(0, digits);
        *index = uint32_t(std::stoul(name.substr(digits)));
        static const std::map<std::string, uint32_t> types = {
            {"l", D3DSPR_LABEL},    {"r", D3DSPR_TEMP},     {"c", D3DSPR_CONST},         {"t", D3DSPR_TEXTURE},    {"v", D3DSPR_INPUT},
            {"s", D3DSPR_SAMPLER},  {"i", D3DSPR_CONSTINT},      {"b", D3DSPR_CONSTBOOL},  {"oC", D3DSPR_COLOROUT}};
        auto t = types.find(prefix);
        if (t == types.end()) throw std::runtime_error("bad register " + name);
        *type = t->second;
    }
    // Position and colour letters are interchangeable, for masks and swizzles alike.
    static uint32_t Component(char c) {
        switch (c) {
        case 'x': case 'r': return 0;
        case 'y': case 'g': return 1;
        case 'z': case 'b': return 2;
        case 'w': case 'a': return 3;
        default: throw std::runtime_error(std::string("bad component ") + c);
        }
    }
    // Without a mask all four components are written. The modifiers arrive already shifted into
    // place by their D3DSPDM constants. Also used for the register operand of def and dcl.
    static DWORD Dest(std::string op, DWORD modifiers) {
        std::string mask = "xyzw";
        size_t dot = op.find('.');
        if (dot != std::string::npos) {
            mask = op.substr(dot + 1);
            op = op.substr(0, dot);
        }
        uint32_t type, index;
        Register(op, &type, &index);
        DWORD bits = 0;
        // Bits 16 to 19 hold the mask, so the order of the letters is irrelevant. "oC0.xy" sets
        // 0x00030000 and gives 0x80030800 in total.
        for (char c : mask) bits |= 1u << (16 + Component(c));
        return 0x80000000u | RegisterType(type) | index | bits | modifiers;
    }
    // Strips the operand from the outside in until Register gets a bare name: for "-c1_abs.x"
    // first the sign, then the swizzle, then "_abs", leaving "c1".
    static DWORD Source(std::string op) {
        DWORD mod = D3DSPSM_NONE;
        bool neg = !op.empty() && op[0] == '-';
        if (neg) op = op.substr(1);
        bool absolute = false, isNot = !op.empty() && op[0] == '!';
        if (isNot) op = op.substr(1);
        std::string swz = "xyzw";
        size_t dot = op.find('.');
        if (dot != std::string::npos) {
            swz = op.substr(dot + 1);
            op = op.substr(0, dot);
        }
        bool relative = false;
        size_t bracket = op.find("[aL]");
        if (bracket != std::string::npos) {
            relative = true;
            op = op.substr(0, bracket);
        }
        size_t abs = op.find("_abs");
        if (abs != std::string::npos) {
            absolute = true;
            op = op.substr(0, abs);
        }
        // Negation applies after the absolute value, so both together mean -|x|, which has its own
        // modifier code.
        if (absolute) mod = neg ? D3DSPSM_ABSNEG : D3DSPSM_ABS;
        else if (neg) mod = D3DSPSM_NEG;
        // '!' is meant for predicates and replaces a modifier chosen above, as the field holds one
        // code.
        if (isNot) mod = D3DSPSM_NOT;
        while (swz.size() < 4) swz += swz.back();
        // Two bits per component, x lowest. A short swizzle was padded with its last letter above,
        // so ".xy" reads as xyyy and gives 0x00540000.
        DWORD sw = 0;
        for (int i = 0; i < 4; ++i) sw |= Component(swz[size_t(i)]) << (D3DSP_SWIZZLE_SHIFT + 2 * i);
        uint32_t type, index;
        Register(op, &type, &index);
        DWORD token = 0x80000000u | RegisterType(type) | index | sw | mod;
        return relative ? token | D3DSHADER_ADDRMODE_RELATIVE : token;
    }
    // Relative sources are followed by the aL token.
    static void PushSource(std::vector<DWORD>& p, const std::string& op) {
        DWORD token = Source(op);
        p.push_back(token);
        // The extra token goes into the parameter list, so Emit counts it in the instruction
        // length.
        if (token & D3DSHADER_ADDRMODE_RELATIVE) p.push_back(0x80000000u | RegisterType(D3DSPR_LOOP) | D3DSP_NOSWIZZLE);
    }
    static std::vector<std::string> Operands(const std::string& rest) {
        std::vector<std::string> ops;
        std::string cur;
        std::istringstream in(rest);
        while (std::getline(in, cur, ',')) {
            cur = Trim(cur);
            // Empty pieces are dropped, so an instruction without operands gives an empty list and
            // a trailing comma does no harm.
            if (!cur.empty()) ops.push_back(cur);
        }
        return ops;
    }
    static void Emit(std::vector<DWORD>& out, DWORD opcode, DWORD control, const std::vector<DWORD>& params) {
        // The length field counts the tokens after this one, so params must be complete, with
        // predicate and aL tokens included. "mov r0, c0" has two and gives 0x02000001.
        out.push_back(opcode | (control << 16) | (DWORD(params.size()) << D3DSI_INSTLENGTH_SHIFT));
        out.insert(out.end(), params.begin(), params.end());
    }
    static DWORD FloatBits(const std::string& s) {
        float f = std::stof(s);
        DWORD d;
        // Copies the bit pattern, so 1 becomes 0x3F800000 and not the integer 1.
        std::memcpy(&d, &f, 4);
        return d;
    }

    static void Instruction(const std::string& text, std::vector<DWORD>& out) {
        std::string line = text, predicate;
        // The predicate is cut off first so that the opcode starts the line; its text is kept
        // without brackets and encoded later as a source.
        if (!line.empty() && line[0] == '(') {  // "(p0.x) mov ...", "(!p0) ..."
            size_t close = line.find(')');
            if (close == std::string::npos) throw std::runtime_error("unclosed predicate in " + text);
            predicate = line.substr(1, close - 1);
            line = Trim(line.substr(close + 1));
        }
        size_t space = line.find_first_of(" \t");
        std::string name = line.substr(0, space);
        std::vector<std::string> ops = Operands(space == std::string::npos ? "" : line.substr(space + 1));
        // Must come before the suffix loop, which knows no "_2d" or "_cube" and would end in an
        // unknown opcode.
        if (name.rfind("dcl", 0) == 0) return Declaration(name, ops, out);
        // Constants need their own path because the operands after the register are literals,
        // which PushSource would try to parse as registers. A def with four floats emits five
        // parameter tokens.
        if (name == "def" || name == "defi" || name == "defb") {
            std::vector<DWORD> p = {Dest(ops.at(0), 0)};
            for (size_t i = 1; i < ops.size(); ++i) {
                if (name == "def") p.push_back(FloatBits(ops[i]));
                else if (name == "defi") p.push_back(DWORD(std::stol(ops[i])));
                else p.push_back(ops[i] == "true" ? 1 : 0);
            }
            return Emit(out, name == "def" ? D3DSIO_DEF : name == "defi" ? D3DSIO_DEFI : D3DSIO_DEFB, 0, p);
        }
        // dstMod ends up in the destination token, control in the opcode token.
        DWORD dstMod = 0, control = 0;
        static const std::map<std::string, DWORD> cmps = {{"gt", D3DSPC_GT}, {"eq", D3DSPC_EQ}, {"ge", D3DSPC_GE},
                                                          {"lt", D3DSPC_LT}, {"ne", D3DSPC_NE}, {"le", D3DSPC_LE}};
        std::string base = name;
        // Peels known suffixes from the right, so "_sat_pp" and "_pp_sat" are equal. "setp_gt"
        // leaves "setp" with control D3DSPC_GT. An unknown suffix stops the loop and stays in
        // base, so the table lookup below rejects it.
        for (;;) {
            size_t us = base.rfind('_');
            if (us == std::string::npos) break;
            std::string suffix = base.substr(us + 1);
            if (suffix == "sat") dstMod |= D3DSPDM_SATURATE;
            else if (suffix == "pp") dstMod |= D3DSPDM_PARTIALPRECISION;
            else if (cmps.count(suffix)) control = cmps.at(suffix);
            else break;
            base = base.substr(0, us);
        }
        // The number says whether the first operand is encoded as a destination. texkill is marked
        // 1 because its register takes a write mask, and the texld variants share one opcode that
        // control tells apart.
        static const std::map<std::string, std::pair<DWORD, int>> table = {
            {"nop", {D3DSIO_NOP, 0}},     {"mov", {D3DSIO_MOV, 1}},         {"add", {D3DSIO_ADD, 1}},
            {"sub", {D3DSIO_SUB, 1}},     {"mad", {D3DSIO_MAD, 1}},         {"mul", {D3DSIO_MUL, 1}},
            {"rcp", {D3DSIO_RCP, 1}},     {"rsq", {D3DSIO_RSQ, 1}},         {"dp3", {D3DSIO_DP3, 1}},
            {"dp4", {D3DSIO_DP4, 1}},     {"min", {D3DSIO_MIN, 1}},         {"max", {D3DSIO_MAX, 1}},
            {"slt", {D3DSIO_SLT, 1}},     {"sge", {D3DSIO_SGE, 1}},         {"exp", {D3DSIO_EXP, 1}},
            {"log", {D3DSIO_LOG, 1}},     {"lrp", {D3DSIO_LRP, 1}},         {"frc", {D3DSIO_FRC, 1}},
            {"m4x4", {D3DSIO_M4x4, 1}},   {"m4x3", {D3DSIO_M4x3, 1}},       {"m3x4", {D3DSIO_M3x4, 1}},
            {"m3x3", {D3DSIO_M3x3, 1}},   {"m3x2", {D3DSIO_M3x2, 1}},       {"pow", {D3DSIO_POW, 1}},
            {"crs", {D3DSIO_CRS, 1}},     {"abs", {D3DSIO_ABS, 1}},         {"nrm", {D3DSIO_NRM, 1}},
            {"sincos", {D3DSIO_SINCOS, 1}}, {"cmp", {D3DSIO_CMP, 1}},       {"dp2add", {D3DSIO_DP2ADD, 1}},
            {"texkill", {D3DSIO_TEXKILL, 1}}, {"texld", {D3DSIO_TEX, 1}},   {"texldp", {D3DSIO_TEX, 1}},
            {"texldb", {D3DSIO_TEX, 1}},  {"dsx", {D3DSIO_DSX, 1}},         {"dsy", {D3DSIO_DSY, 1}},
            {"texldd", {D3DSIO_TEXLDD, 1}}, {"texldl", {D3DSIO_TEXLDL, 1}}, {"setp", {D3DSIO_SETP, 1}},
            {"if", {D3DSIO_IF, 0}},       {"ifc", {D3DSIO_IFC, 0}},         {"else", {D3DSIO_ELSE, 0}},
            {"endif", {D3DSIO_ENDIF, 0}}, {"loop", {D3DSIO_LOOP, 0}},       {"endloop", {D3DSIO_ENDLOOP, 0}},
            {"rep", {D3DSIO_REP, 0}},     {"endrep", {D3DSIO_ENDREP, 0}},   {"break", {D3DSIO_BREAK, 0}},
            {"breakc", {D3DSIO_BREAKC, 0}}, {"breakp", {D3DSIO_BREAKP, 0}}, {"label", {D3DSIO_LABEL, 0}},
            {"call", {D3DSIO_CALL, 0}},   {"callnz", {D3DSIO_CALLNZ, 0}},   {"ret", {D3DSIO_RET, 0}},
        };
        auto it = table.find(base);
        if (it == table.end()) throw std::runtime_error("unknown opcode " + name);
        // Control 1 asks for projection, division by the last coordinate, and 2 for a
        // level-of-detail bias.
        if (base == "texldp") control = 1;
        if (base == "texldb") control = 2;
        std::vector<DWORD> p;
        size_t first = 0;
        if (it->second.second) {
            p.push_back(Dest(ops.at(0), dstMod));
            first = 1;
        }
        // The predicate token belongs after the destination and before the sources; without a
        // destination it comes first. The flag in the opcode token below announces it.
        if (!predicate.empty()) PushSource(p, predicate);
        for (size_t i = first; i < ops.size(); ++i) PushSource(p, ops[i]);
        Emit(out, it->second.first | (predicate.empty() ? 0 : D3DSHADER_INSTRUCTION_PREDICATED), control, p);
    }

    static void Declaration(const std::string& name, const std::vector<std::string>& ops, std::vector<DWORD>& out) {
        DWORD usage = 0x80000000u;
        // Skips "dcl_", so "dcl_2d" leaves "2d"; a plain "dcl" leaves nothing and keeps the bare
        // usage token, as ps_2_0 inputs such as t0 need.
        std::string kind = name.size() > 4 ? name.substr(4) : "";
        if (kind == "2d") usage |= D3DSTT_2D;
        else if (kind == "cube") usage |= D3DSTT_CUBE;
        else if (kind == "volume") usage |= D3DSTT_VOLUME;
        else if (kind.rfind("texcoord", 0) == 0 || kind.rfind("color", 0) == 0) {
            bool tc = kind[0] == 't';
            std::string n = kind.substr(tc ? 8 : 5);
            // The usage index goes to bit 16 and is 0 when no number follows. "dcl_texcoord3"
            // gives 0x80030005.
            usage |= (tc ? D3DDECLUSAGE_TEXCOORD : D3DDECLUSAGE_COLOR) | (DWORD(n.empty() ? 0 : std::stoul(n)) << 16);
        } else if (!kind.empty()) {
            throw std::runtime_error("unknown dcl " + name);
        }
        Emit(out, D3DSIO_DCL, 0, {usage, Dest(ops.at(0), 0)});
    }
};

}  // namespace d3d9pipe::test
