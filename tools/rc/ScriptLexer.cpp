// The resource script's tokenizer: numbers, strings, identifiers and punctuation over
// preprocessed text, with comments skipped.
#include "ScriptTokens.h"

#include <cctype>

namespace rc {

namespace {

// ---- Tokenizer over preprocessed text ----

class Lexer {
public:
    Lexer(const std::string& text, const std::vector<int>& lines) : s_(text), lines_(lines) {}

    std::vector<Token> All() {
        std::vector<Token> out;
        for (;;) {
            Token t = Next();
            out.push_back(t);
            if (t.kind == Tok::End) return out;
        }
    }

private:
    int Line() const { return pos_ < lines_.size() ? lines_[pos_] : (lines_.empty() ? 1 : lines_.back()); }

    Token Next() {
        SkipSpace();
        Token t;
        t.line = Line();
        if (pos_ >= s_.size()) return t;
        char c = s_[pos_];
        if (c == '"') return String(t);
        if (std::isdigit(static_cast<unsigned char>(c))) return Number(t);
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            size_t start = pos_;
            while (pos_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '_')) ++pos_;
            t.kind = Tok::Ident;
            t.text = s_.substr(start, pos_ - start);
            for (char ch : t.text) t.upper += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            return t;
        }
        if (std::string(",|(){}-+~").find(c) != std::string::npos) {
            ++pos_;
            t.kind = Tok::Punct;
            t.text = std::string(1, c);
            return t;
        }
        Fail(t.line, std::string("unexpected character '") + (std::isprint(static_cast<unsigned char>(c)) ? std::string(1, c) : "?") + "'");
    }

    void SkipSpace() {
        while (pos_ < s_.size()) {
            if (std::isspace(static_cast<unsigned char>(s_[pos_]))) {
                ++pos_;
            } else if (s_.compare(pos_, 2, "//") == 0) {
                while (pos_ < s_.size() && s_[pos_] != '\n') ++pos_;
            } else if (s_.compare(pos_, 2, "/*") == 0) {
                int line = Line();
                size_t end = s_.find("*/", pos_ + 2);
                if (end == std::string::npos) Fail(line, "comment not closed");
                pos_ = end + 2;
            } else {
                break;
            }
        }
    }

    Token Number(Token& t) {
        size_t start = pos_;
        long long v = 0;
        if (s_.compare(pos_, 2, "0x") == 0 || s_.compare(pos_, 2, "0X") == 0) {
            pos_ += 2;
            if (pos_ >= s_.size() || !std::isxdigit(static_cast<unsigned char>(s_[pos_]))) Fail(t.line, "bad hexadecimal number");
            while (pos_ < s_.size() && std::isxdigit(static_cast<unsigned char>(s_[pos_]))) {
                int d = std::isdigit(static_cast<unsigned char>(s_[pos_])) ? s_[pos_] - '0' : (std::tolower(s_[pos_]) - 'a' + 10);
                v = v * 16 + d;
                if (v > 0xFFFFFFFFll) Fail(t.line, "number out of range");
                ++pos_;
            }
        } else {
            while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) {
                v = v * 10 + (s_[pos_] - '0');
                if (v > 0xFFFFFFFFll) Fail(t.line, "number out of range");
                ++pos_;
            }
        }
        while (pos_ < s_.size() && (s_[pos_] == 'L' || s_[pos_] == 'l' || s_[pos_] == 'U' || s_[pos_] == 'u')) ++pos_;
        if (pos_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '_'))
            Fail(t.line, "bad number '" + s_.substr(start, pos_ - start + 1) + "'");
        t.kind = Tok::Number;
        t.value = v;
        return t;
    }

    Token String(Token& t) {
        ++pos_;
        std::string out;
        for (;;) {
            if (pos_ >= s_.size() || s_[pos_] == '\n') Fail(t.line, "string not closed");
            char c = s_[pos_++];
            if (c == '"') {
                if (pos_ < s_.size() && s_[pos_] == '"') {  // "" stands for one quote
                    out += '"';
                    ++pos_;
                    continue;
                }
                break;
            }
            if (c == '\\' && pos_ < s_.size()) {
                char e = s_[pos_++];
                switch (e) {
                    case 'n': out += '\n'; break;
                    case 't': out += '\t'; break;
                    case 'r': out += '\r'; break;
                    case 'a': out += '\b'; break;
                    case '0': out += '\0'; break;
                    case '\\': out += '\\'; break;
                    case '"': out += '"'; break;
                    case 'x': {
                        int v = 0, digits = 0;
                        while (digits < 2 && pos_ < s_.size() && std::isxdigit(static_cast<unsigned char>(s_[pos_]))) {
                            char d = s_[pos_++];
                            v = v * 16 + (std::isdigit(static_cast<unsigned char>(d)) ? d - '0' : std::tolower(d) - 'a' + 10);
                            ++digits;
                        }
                        if (!digits) Fail(t.line, "bad \\x escape in string");
                        out += static_cast<char>(v);
                        break;
                    }
                    default: out += '\\'; out += e; break;
                }
                continue;
            }
            out += c;
        }
        t.kind = Tok::String;
        t.text = out;
        return t;
    }

    const std::string& s_;
    const std::vector<int>& lines_;
    size_t pos_ = 0;
};

}  // namespace

std::vector<Token> Tokenize(const std::string& text, const std::vector<int>& lines) { return Lexer(text, lines).All(); }

}  // namespace rc
