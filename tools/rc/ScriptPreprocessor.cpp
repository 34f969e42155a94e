// The resource script's preprocessor: #define, #undef, #include (definitions only),
// #if/#ifdef/#ifndef/#elif/#else/#endif and line continuations.
#include "ScriptTokens.h"

#include <cctype>
#include <cstdlib>
#include <initializer_list>

namespace rc {

namespace {

constexpr int RC_MAX_INCLUDE_DEPTH = 8;

// ---- Preprocessor ----

std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r");
    size_t b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

bool IsIdentifier(const std::string& s) {
    if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    return true;
}

// The platform's headers that resource scripts include for styles, keys and control ids.
bool IsPlatformHeader(std::string name) {
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* known : {"windows.h", "winuser.h", "winresrc.h", "winres.h", "commctrl.h"})
        if (name == known) return true;
    return false;
}

class Preprocessor {
public:
    Preprocessor(const FileLoader& load, Defines& defines) : load_(load), defines_(defines) {}

    // Expands directives; with definitionsOnly (an included header) the rest is dropped.
    void Run(const std::string& text, Preprocessed& out, bool definitionsOnly, int depth) {
        std::vector<bool> active;  // one entry per open #if; the text is kept while all are true
        std::vector<bool> taken;
        int line = 0;
        size_t pos = 0;
        while (pos <= text.size()) {
            size_t end = text.find('\n', pos);
            if (end == std::string::npos) end = text.size();
            std::string raw = text.substr(pos, end - pos);
            ++line;
            // Backslash-newline continues a directive.
            while (!raw.empty() && raw.back() == '\\' && end < text.size()) {
                raw.pop_back();
                pos = end + 1;
                end = text.find('\n', pos);
                if (end == std::string::npos) end = text.size();
                raw += text.substr(pos, end - pos);
                ++line;
            }
            bool on = true;
            for (bool a : active) on = on && a;
            std::string trimmed = Trim(raw);
            if (!trimmed.empty() && trimmed[0] == '#') {
                Directive(trimmed.substr(1), line, on, active, taken, depth);
            } else if (on && !definitionsOnly) {
                out.text += raw;
                out.lines.insert(out.lines.end(), raw.size(), line);
            }
            out.text += '\n';
            out.lines.push_back(line);
            if (end >= text.size()) break;
            pos = end + 1;
        }
        if (!active.empty()) Fail(line, "#if without #endif");
    }

private:
    // `depth` counts the definitions the condition went through, so that one that refers to
    // itself is an error instead of endless recursion.
    long long Evaluate(const std::string& expr, int line, int depth = 0) {
        if (depth > RC_MAX_EXPRESSION_NESTING) Fail(line, "#if condition nests definitions too deeply (or one refers to itself)");
        std::string e = Trim(expr);
        size_t nots = 0;
        while (nots + 1 < e.size() && e[nots] == '!') ++nots;
        if (nots) {
            long long v = Evaluate(e.substr(nots), line, depth + 1) != 0;
            return nots % 2 ? !v : v;
        }
        if (e.rfind("defined", 0) == 0) {
            std::string name = Trim(e.substr(7));
            if (!name.empty() && name.front() == '(' && name.back() == ')') name = Trim(name.substr(1, name.size() - 2));
            return defines_.count(name) || BuiltinSymbols().count(name);
        }
        if (IsIdentifier(e)) {
            auto it = defines_.find(e);
            if (it != defines_.end()) return Evaluate(it->second, line, depth + 1);
            return 0;  // undefined identifiers count as 0, as in C
        }
        char* endp = nullptr;
        long long v = std::strtoll(e.c_str(), &endp, 0);
        if (!endp || (*endp && std::string(endp).find_first_not_of("lLuU") != std::string::npos))
            Fail(line, "cannot evaluate #if condition '" + e + "'");
        return v;
    }

    void Directive(const std::string& body, int line, bool on, std::vector<bool>& active, std::vector<bool>& taken,
                   int depth) {
        std::string d = Trim(body);
        size_t sp = d.find_first_of(" \t(");
        std::string word = d.substr(0, sp);
        std::string rest = sp == std::string::npos ? std::string() : Trim(d.substr(sp));
        if (word == "if" || word == "ifdef" || word == "ifndef") {
            bool cond = false;
            if (on) {
                if (word == "if") cond = Evaluate(rest, line) != 0;
                else {
                    bool defined = defines_.count(rest) || BuiltinSymbols().count(rest);
                    cond = word == "ifdef" ? defined : !defined;
                }
            }
            active.push_back(cond);
            taken.push_back(cond);
            return;
        }
        if (word == "elif" || word == "else" || word == "endif") {
            if (active.empty()) Fail(line, "#" + word + " without #if");
            if (word == "endif") {
                active.pop_back();
                taken.pop_back();
                return;
            }
            bool outer = true;
            for (size_t i = 0; i + 1 < active.size(); ++i) outer = outer && active[i];
            bool cond = !taken.back() && outer && (word == "else" || Evaluate(rest, line) != 0);
            active.back() = cond;
            if (cond) taken.back() = true;
            return;
        }
        if (!on) return;
        if (word == "define") {
            size_t nameEnd = rest.find_first_of(" \t(");
            std::string name = rest.substr(0, nameEnd);
            if (!IsIdentifier(name)) Fail(line, "#define needs a name");
            if (nameEnd != std::string::npos && rest[nameEnd] == '(') Fail(line, "macros with parameters are not supported");
            defines_[name] = nameEnd == std::string::npos ? std::string() : Trim(rest.substr(nameEnd));
            return;
        }
        if (word == "undef") {
            defines_.erase(rest);
            return;
        }
        if (word == "include") {
            if (rest.size() < 2 || !((rest.front() == '"' && rest.back() == '"') || (rest.front() == '<' && rest.back() == '>')))
                Fail(line, "#include needs \"file\" or <file>");
            std::string name = rest.substr(1, rest.size() - 2);
            // The platform's headers for resource scripts are not read: their symbols are built in.
            if (rest.front() == '<' && IsPlatformHeader(name)) return;
            std::string path;
            std::vector<uint8_t> bytes;
            if (!load_(name, path, bytes)) Fail(line, "cannot open include file \"" + name + "\"");
            if (depth >= RC_MAX_INCLUDE_DEPTH) Fail(line, "#include nested too deeply");
            Preprocessed ignored;
            try {
                Run(std::string(bytes.begin(), bytes.end()), ignored, true, depth + 1);
            } catch (const ParseError& e) {
                Fail(line, "in \"" + name + "\" line " + std::to_string(e.line) + ": " + e.message);
            }
            return;
        }
        if (word == "pragma" || word == "error" || word == "line" || word.empty()) {
            if (word == "error") Fail(line, "#error " + rest);
            return;
        }
        Fail(line, "unknown directive #" + word);
    }

    const FileLoader& load_;
    Defines& defines_;
};

}  // namespace

void Preprocess(const FileLoader& load, Defines& defines, const std::string& text, Preprocessed& out,
                bool definitionsOnly, int depth) {
    Preprocessor(load, defines).Run(text, out, definitionsOnly, depth);
}

}  // namespace rc
