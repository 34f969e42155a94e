// The preprocessor: directives, macro expansion and #include, producing the token stream
// the parser reads.
#pragma once

#include <string>
#include <vector>

#include "Lexer.h"
#include "hlslc/Hlslc.h"

namespace hlslc {

// Preprocesses the main source (registered as file 0 in diag) and returns its tokens,
// ending with one End token.
std::vector<Token> Preprocess(const std::string& source, const CompileOptions& options, Diagnostics& diag);

}  // namespace hlslc
