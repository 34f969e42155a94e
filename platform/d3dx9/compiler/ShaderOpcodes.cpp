// The instruction, register and usage names of shader assembly.
#include "ShaderOpcodes.h"

#include <cstring>

namespace hlslc {

namespace {

// Maps the numbers in shader tokens to assembly names, and instruction names back to their
// opcodes. Both opcode lookups scan this one table and return pointers into it, so an entry stays
// valid for the whole run and the caller frees nothing. Usages and comparisons use small arrays
// indexed by number, while register names are built from type, number, shader kind and major
// version.
const OpcodeInfo OPCODES[] = {
    {0, "nop", false, 0},    {1, "mov", true, 1},       {2, "add", true, 2},      {3, "sub", true, 2},
    {4, "mad", true, 3},     {5, "mul", true, 2},       {6, "rcp", true, 1},      {7, "rsq", true, 1},
    {8, "dp3", true, 2},     {9, "dp4", true, 2},       {10, "min", true, 2},     {11, "max", true, 2},
    {12, "slt", true, 2},    {13, "sge", true, 2},      {14, "exp", true, 1},     {15, "log", true, 1},
    {16, "lit", true, 1},    {17, "dst", true, 2},      {18, "lrp", true, 3},     {19, "frc", true, 1},
    {20, "m4x4", true, 2},   {21, "m4x3", true, 2},     {22, "m3x4", true, 2},    {23, "m3x3", true, 2},
    {24, "m3x2", true, 2},   {25, "call", false, 1},    {26, "callnz", false, 2}, {27, "loop", false, 2},
    {28, "ret", false, 0},   {29, "endloop", false, 0}, {30, "label", false, 1},  {31, "dcl", false, 0},
    {32, "pow", true, 2},    {33, "crs", true, 2},      {34, "sgn", true, 3},     {35, "abs", true, 1},
    {36, "nrm", true, 1},    {37, "sincos", true, 3},   {38, "rep", false, 1},    {39, "endrep", false, 0},
    {40, "if", false, 1},    {41, "ifc", false, 2},     {42, "else", false, 0},   {43, "endif", false, 0},
    {44, "break", false, 0}, {45, "breakc", false, 2},  {46, "mova", true, 1},    {47, "defb", false, 0},
    {48, "defi", false, 0},  {65, "texkill", true, 0},  {66, "texld", true, 2},   {78, "expp", true, 1},
    {79, "logp", true, 1},   {80, "cnd", true, 3},      {81, "def", false, 0},    {88, "cmp", true, 3},
    {90, "dp2add", true, 3}, {91, "dsx", true, 1},      {92, "dsy", true, 1},     {93, "texldd", true, 4},
    {94, "setp", true, 2},   {95, "texldl", true, 2},   {96, "breakp", false, 1},
};

}  // namespace

// The scan compares the opcode field because the numbers have gaps (48 is followed by 65), so an
// opcode is not an index into the table.
const OpcodeInfo* FindOpcode(uint32_t opcode) {
    for (const OpcodeInfo& o : OPCODES)
        if (o.opcode == opcode) return &o;
    return nullptr;
}

const OpcodeInfo* FindOpcodeByName(const std::string& name) {
    for (const OpcodeInfo& o : OPCODES)
        if (name == o.name) return &o;
    return nullptr;
}

// Sources exclude the destination. For sincos (37) the table's 3 holds below major version 3, and
// from 3 on the answer is 1.
int SourceCount(const OpcodeInfo& info, uint32_t major) { return info.opcode == 37 && major >= 3 ? 1 : info.sources; }

const char* ComparisonName(uint32_t c) {
    static const char* const NAMES[] = {"gt", "eq", "ge", "lt", "ne", "le"};
    // Comparisons count from 1, so 1 gives "gt" and 6 gives "le"; testing the lower bound first
    // keeps 0 from wrapping in c - 1.
    return c >= 1 && c <= 6 ? NAMES[c - 1] : nullptr;
}

const char* UsageName(uint32_t usage) {
    static const char* const NAMES[] = {"position", "blendweight", "blendindices", "normal",     "psize",
                                        "texcoord", "tangent",     "binormal",     "tessfactor", "positiont",
                                        "color",    "fog",         "depth",        "sample"};
    // The bound must match the length of NAMES, so a new usage changes both.
    return usage < 14 ? NAMES[usage] : nullptr;
}

std::string RegisterName(uint32_t type, uint32_t n, bool pixel, uint32_t major) {
    const std::string num = std::to_string(n);
    switch (type) {
    case 0: return "r" + num;
    case 1: return "v" + num;
    case 2: return "c" + num;
    case 3: return (pixel ? "t" : "a") + num;
    // Type 3 is shared: a texture register in pixel shaders, the address register in vertex
    // shaders.
    case 4: return n == 0 ? "oPos" : n == 1 ? "oFog" : n == 2 ? "oPts" : "oRast" + num;
    case 5: return "oD" + num;
    case 6: return (major >= 3 ? "o" : "oT") + num;
    case 7: return "i" + num;
    case 8: return "oC" + num;
    case 9: return "oDepth";
    case 10: return "s" + num;
    case 11: return "c" + std::to_string(n + 2048);
    // A token's number field has 11 bits, so types 11 to 13 continue the constants in steps of
    // 2048: type 12 with number 5 is c4101.
    case 12: return "c" + std::to_string(n + 4096);
    case 13: return "c" + std::to_string(n + 6144);
    case 14: return "b" + num;
    case 15: return "aL";
    case 17: return n == 0 ? "vPos" : "vFace";
    case 18: return "l" + num;
    case 19: return "p" + num;
    // An unlisted type still yields text, such as "?16_2" for type 16, number 2.
    default: return "?" + std::to_string(type) + "_" + num;
    }
}

}  // namespace hlslc
