// Parses preprocessed tokens into a Program, recovering after syntax errors so that
// several independent mistakes are reported in one compile.
#pragma once

#include <vector>

#include "Ast.h"
#include "Lexer.h"
#include "hlslc/Hlslc.h"

namespace hlslc {

void Parse(const std::vector<Token>& tokens, Program& program, Diagnostics& diag);

}  // namespace hlslc
