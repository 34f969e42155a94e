// Splits HLSL source text into tokens with their line and column.
#pragma once

#include <string>
#include <vector>

#include "Diagnostics.h"

namespace hlslc {

enum class TokenKind { Ident, Int, Float, String, Punct, End };

struct Token {
    TokenKind kind = TokenKind::End;
    std::string text;
    Location loc;
    bool atLineStart = false;  // first token on its line (directives start there)
    bool spaceBefore = false;
};

// Tokenizes one file. Comments and line continuations vanish; an unterminated comment or
// string is reported and ends the file.
std::vector<Token> Tokenize(const std::string& source, int file, Diagnostics& diag);

}  // namespace hlslc
