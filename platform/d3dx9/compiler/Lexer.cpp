// Tokenizer for HLSL source: identifiers, numbers, strings and punctuators.
#include "Lexer.h"

#include <cctype>
#include <cstring>

namespace hlslc {

namespace {

// Scans the source bytes from front to back and cuts them into tokens, dropping blanks, comments
// and line continuations but keeping two flags about what came before each token. Tokenize moves
// through its advance lambda, which keeps line and column in step with the position, and the small
// character tests decide which branch takes a byte. Problems are reported to the diagnostics and
// scanning goes on where it can. The list ends with an End token, even after an error.
bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// NUL and the other control characters (those that are blanks are allowed outside strings,
// and a tab inside them too).
bool IsControlChar(char c) {
    // The cast matters where char is signed: a byte from 0x80 up would be negative, compare below
    // 0x20 and count as a control character.
    unsigned char u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
}

// Characters of the language outside comments and strings: printable ASCII and blanks.
bool IsSourceChar(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return u < 0x80 && (!IsControlChar(c) || std::isspace(u));
}

// Also counts the report in illegalCharacters, apart from the general error count. Callers limit
// it to one per line through illegalLine.
void IllegalCharacter(const Location& at, Diagnostics& diag) {
    diag.Error(at, DIAG_SYNTAX, "Illegal character in shader file");
    ++diag.illegalCharacters;
}

// The first match wins, so a longer punctuator must stand before its own prefixes: with "<<" ahead
// of "<<=", the latter would split into "<<" and "=".
const char* const PUNCTUATORS[] = {"<<=", ">>=", "...", "++", "--", "+=", "-=", "*=", "/=", "%=", "&=",
                                   "|=",  "^=",  "==",  "!=", "<=", ">=", "&&", "||", "<<", ">>", "::",
                                   "##"};

}  // namespace

std::vector<Token> Tokenize(const std::string& src, int file, Diagnostics& diag) {
    std::vector<Token> out;
    size_t i = 0, n = src.size();
    int line = 1, col = 1;
    bool lineStart = true, space = false;
    int illegalLine = 0;  // the last line with an illegal character reported
    // Only the position moves past the mark, so the first character after it is still column 1.
    if (src.compare(0, 3, "\xEF\xBB\xBF") == 0) i = 3;  // a UTF-8 byte order mark
    auto advance = [&](size_t count) {
        for (size_t k = 0; k < count && i < n; ++k, ++i) {
            if (src[i] == '\n') {
                ++line;
                col = 1;
            } else {
                ++col;
            }
        }
    };
    while (i < n) {
        char c = src[i];
        // A continuation leaves lineStart alone, so a directive carried over to the next line does
        // not look like a new line there. It does separate tokens, as a blank would.
        if (c == '\\' && i + 1 < n && (src[i + 1] == '\n' || (src[i + 1] == '\r' && i + 2 < n && src[i + 2] == '\n'))) {
            advance(src[i + 1] == '\r' ? 3 : 2);
            space = true;
            continue;
        }
        // Must come before the isspace test, which also accepts a newline and would leave
        // lineStart unset.
        if (c == '\n') {
            advance(1);
            lineStart = true;
            space = false;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c))) {
            advance(1);
            space = true;
            continue;
        }
        if (c == '/' && i + 1 < n && src[i + 1] == '/') {
            while (i < n && src[i] != '\n') advance(1);
            continue;
        }
        if (c == '/' && i + 1 < n && src[i + 1] == '*') {
            Location at{file, line, col};
            advance(2);
            while (i < n && !(src[i] == '*' && i + 1 < n && src[i + 1] == '/')) advance(1);
            if (i >= n) {
                diag.Error(at, DIAG_SYNTAX, "unterminated comment");
                break;
            }
            advance(2);
            space = true;
            continue;
        }
        if (!IsSourceChar(c)) {
            // One report per line: a binary file gives a few errors, not one per byte.
            if (line != illegalLine) IllegalCharacter(Location{file, line, col}, diag);
            illegalLine = line;
            advance(1);
            space = true;
            continue;
        }
        Token tok;
        tok.loc = {file, line, col};
        tok.atLineStart = lineStart;
        tok.spaceBefore = space;
        lineStart = false;
        space = false;
        size_t start = i;
        if (IsIdentStart(c)) {
            while (i < n && IsIdentChar(src[i])) advance(1);
            tok.kind = TokenKind::Ident;
        } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                   (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(src[i + 1])))) {
            bool isFloat = false;
            if (c == '0' && i + 1 < n && (src[i + 1] == 'x' || src[i + 1] == 'X')) {
                advance(2);
                while (i < n && std::isxdigit(static_cast<unsigned char>(src[i]))) advance(1);
            } else {
                while (i < n && std::isdigit(static_cast<unsigned char>(src[i]))) advance(1);
                if (i < n && src[i] == '.') {
                    isFloat = true;
                    advance(1);
                    while (i < n && std::isdigit(static_cast<unsigned char>(src[i]))) advance(1);
                }
                // An exponent is taken only if a digit follows. For "2em" the scan goes back to
                // the e, giving the Int "2" and then the identifier "em". Restoring the column is
                // enough, as no newline can have been passed.
                if (i < n && (src[i] == 'e' || src[i] == 'E')) {
                    size_t save = i;
                    int saveCol = col;
                    advance(1);
                    if (i < n && (src[i] == '+' || src[i] == '-')) advance(1);
                    if (i < n && std::isdigit(static_cast<unsigned char>(src[i]))) {
                        isFloat = true;
                        while (i < n && std::isdigit(static_cast<unsigned char>(src[i]))) advance(1);
                    } else {
                        i = save;
                        col = saveCol;
                    }
                }
            }
            // strchr also finds the terminating NUL of its string, so a NUL byte in the source
            // would pass as a suffix without the src[i] test.
            if (i < n && src[i] && std::strchr("fFhH", src[i])) {
                isFloat = true;
                advance(1);
            } else {
                while (i < n && src[i] && std::strchr("uUlL", src[i])) advance(1);
            }
            tok.kind = isFloat ? TokenKind::Float : TokenKind::Int;
        } else if (c == '"') {
            advance(1);
            while (i < n && src[i] != '"' && src[i] != '\n') {
                if (IsControlChar(src[i]) && src[i] != '\t' && line != illegalLine) {
                    IllegalCharacter(Location{file, line, col}, diag);
                    illegalLine = line;
                }
                // A backslash takes the next character with it, so an escaped quote does not close
                // the string.
                advance(src[i] == '\\' && i + 1 < n ? 2 : 1);
            }
            if (i >= n || src[i] != '"') {
                // No token is produced. Scanning resumes at the newline that cut the string short,
                // or stops at the end of the input.
                diag.Error(tok.loc, DIAG_SYNTAX, "unterminated string");
                continue;
            }
            advance(1);
            tok.kind = TokenKind::String;
        } else {
            size_t len = 1;
            for (const char* p : PUNCTUATORS) {
                size_t pl = std::strlen(p);
                if (src.compare(i, pl, p) == 0) {
                    len = pl;
                    break;
                }
            }
            advance(len);
            tok.kind = TokenKind::Punct;
        }
        // The text is the raw source slice: strings keep their quotes and escapes, and numbers
        // their suffixes.
        tok.text = src.substr(start, i - start);
        out.push_back(std::move(tok));
    }
    Token end;
    end.kind = TokenKind::End;
    end.loc = {file, line, col};
    end.atLineStart = true;
    out.push_back(end);
    return out;
}

}  // namespace hlslc
