// The assembly names of Direct3D 9 shader instructions, registers, usages and modifiers for
// versions 2.0 to 3.0, shared by the disassembler and the assembler.
#pragma once

#include <cstdint>
#include <string>

namespace hlslc {

struct OpcodeInfo {
    uint16_t opcode;
    const char* name;
    bool dest;        // writes a destination (texkill: names its register in a destination token)
    uint8_t sources;  // source tokens after it (sincos: the 2.x form; see SourceCount)
};

// The entry for an opcode, or null.
const OpcodeInfo* FindOpcode(uint32_t opcode);
// The entry for an instruction name without suffixes ("texld", "if"), or null.
const OpcodeInfo* FindOpcodeByName(const std::string& name);
// Sources of an instruction as a shader of `major` encodes it (sincos has two fewer in 3.0).
int SourceCount(const OpcodeInfo& info, uint32_t major);

// Comparison suffixes of ifc, breakc and setp ("gt" for 1 .. "le" for 6); null outside.
const char* ComparisonName(uint32_t comparison);
// Declaration usages ("position" .. "sample"); null outside.
const char* UsageName(uint32_t usage);

// A register's name in assembly ("r0", "oC1", "vPos"), as the shader kind and version name it.
std::string RegisterName(uint32_t type, uint32_t number, bool pixel, uint32_t major);

// The register type field of a parameter token, and a token's type bits for a type.
inline uint32_t TokenRegisterType(uint32_t token) { return ((token >> 28) & 7) | ((token >> 8) & 0x18); }
inline uint32_t RegisterTypeBits(uint32_t type) { return ((type & 7) << 28) | ((type & 0x18) << 8); }

}  // namespace hlslc
