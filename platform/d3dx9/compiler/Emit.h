// Bytecode emission: dead-code removal, register allocation, the target's limits and
// the Direct3D 9 shader token stream.
#pragma once

#include <string>

#include "Diagnostics.h"
#include "Ir.h"
#include "hlslc/Hlslc.h"

namespace hlslc {

// Turns lowered IR into a Shader. Limit violations are reported against `where`
// (the entry point's location) and make it return false.
bool EmitShader(ShaderIR& ir, const Location& where, const std::string& entryName, Diagnostics& diag, Shader& out);

}  // namespace hlslc
