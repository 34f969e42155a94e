// The constant table comment ('CTAB') that a compiled shader carries after its version
// token: which uniforms and samplers the shader reads, in which registers, of which types,
// with which defaults. The D3DX constant table interface and the disassembler read it.
#pragma once

#include <string>

#include "Lower.h"
#include "hlslc/Hlslc.h"

namespace hlslc {

constexpr uint32_t CTAB_FOURCC = 0x42415443;  // 'C','T','A','B' in bytecode byte order
extern const char* const HLSLC_CREATOR;

// Inserts the table for `shader` (compiled from `target` with `flags`) into its tokens.
void AddConstantTable(Shader& shader, const Effect& fx, const EffectScope& scope, const std::string& target,
                      uint32_t flags);

}  // namespace hlslc
