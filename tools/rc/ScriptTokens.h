// The tokens and preprocessed text that the resource script's preprocessor, lexer and
// parser hand to each other, and the error they stop with.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Script.h"

namespace rc {

// Unary operators and parentheses around one operand, and definitions an #if condition goes
// through: deeper is an error, so that no script can exhaust the stack.
constexpr int RC_MAX_EXPRESSION_NESTING = 256;

// The symbols a script may use without defining them.
const std::map<std::string, long long>& BuiltinSymbols();

struct ParseError {
    int line;
    std::string message;
};

[[noreturn]] inline void Fail(int line, const std::string& message) { throw ParseError{line, message}; }

enum class Tok { End, Number, String, Ident, Punct };

struct Token {
    Tok kind = Tok::End;
    std::string text;  // identifier (upper-cased copy in upper), string contents, or punctuation
    std::string upper;
    long long value = 0;
    int line = 0;
};

// Script-level definitions from #define, in addition to the built-in symbols.
using Defines = std::map<std::string, std::string>;

struct Preprocessed {
    std::string text;
    std::vector<int> lines;  // source line of every character of text
};

// Tokenizes preprocessed text; the last token is Tok::End.
std::vector<Token> Tokenize(const std::string& text, const std::vector<int>& lines);

// Expands #define, #include and conditionals into out; with definitionsOnly (an included
// header) only the definitions are kept.
void Preprocess(const FileLoader& load, Defines& defines, const std::string& text, Preprocessed& out,
                bool definitionsOnly, int depth);

}  // namespace rc
