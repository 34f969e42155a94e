// Formats and collects compiler diagnostics.
#include "Diagnostics.h"

#include "hlslc/Hlslc.h"

namespace hlslc {

// Bytes outside printable ASCII come out as a backslash, x and two hex digits, so a tab becomes
// \x09. Newlines pass through, since messages end in one. The cast to unsigned char keeps a
// negative char from indexing outside HEX.
std::string PrintableText(const std::string& text) {
    static const char HEX[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        unsigned char u = static_cast<unsigned char>(c);
        if ((u >= 0x20 && u < 0x7F) || c == '\n') {
            out += c;
        } else {
            out += "\\x";
            out += HEX[u >> 4];
            out += HEX[u & 15];
        }
    }
    return out;
}

std::string Diagnostics::Where(const Location& at) const {
    std::string file = at.file >= 0 && at.file < static_cast<int>(files.size()) ? files[at.file] : "memory";
    return file + "(" + std::to_string(at.line) + "," + std::to_string(at.col) + ")";
}

// The set holds the raw line while text gets the escaped one. False means a duplicate, which
// Warning uses to leave its count alone.
bool Diagnostics::Add(const std::string& line) {
    if (!seen.insert(line).second) return false;
    text += PrintableText(line);
    return true;
}

// The lookup string must match the one passed to Add exactly, so that a repeat is dropped before
// it is counted. Error 100 is printed along with the limit message; later ones only raise the
// count.
void Diagnostics::Error(const Location& at, int code, const std::string& message) {
    if (seen.count(Where(at) + ": error X" + std::to_string(code) + ": " + message + "\n")) return;
    ++errorCount;
    if (errorCount > 100) return;  // keep the buffer bounded for pathological input
    Add(Where(at) + ": error X" + std::to_string(code) + ": " + message + "\n");
    if (errorCount == 100) text += PrintableText(Where(at)) + ": error X" + std::to_string(DIAG_LIMIT) + ": too many errors, stopping\n";
}

void Diagnostics::Warning(const Location& at, int code, const std::string& message) {
    if (warningCount >= 100) return;
    if (Add(Where(at) + ": warning X" + std::to_string(code) + ": " + message + "\n")) ++warningCount;
}

void Diagnostics::ErrorAt(const std::string& file, int code, const std::string& message) {
    ++errorCount;
    if (errorCount > 100) return;
    Add(file + ": error X" + std::to_string(code) + ": " + message + "\n");
}

}  // namespace hlslc
