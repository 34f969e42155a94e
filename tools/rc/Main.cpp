// filterdemo_rc: compiles a resource script into C++ tables for user32.
//   filterdemo_rc SCRIPT.rc OUTPUT.cpp [-I DIR]...
// A malformed script or icon stops the build with "FILE:LINE: error: reason".
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "Emit.h"
#include "Script.h"

namespace {

// Runs the whole compile: main sorts the arguments, reads the script, has ParseScript fill a
// Script and writes out the text EmitTables returns. Files the script refers to are fetched
// through a loader callback that searches the collected directories. The exit code is 2 for bad
// usage and 1 for a failed read, parse or write.
bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// For a file directly under the root this returns an empty string, which the loader's added slash
// turns back into a root path.
std::string DirectoryOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace

int main(int argc, char** argv) {
    std::string input, output;
    std::vector<std::string> dirs;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Both "-I inc" and "-Iinc" are accepted; this form also consumes the next argument.
        if (a == "-I" && i + 1 < argc) dirs.push_back(argv[++i]);
        else if (a.rfind("-I", 0) == 0 && a.size() > 2) dirs.push_back(a.substr(2));
        else if (input.empty()) input = a;
        else if (output.empty()) output = a;
        else {
            std::fprintf(stderr, "filterdemo_rc: unexpected argument %s\n", a.c_str());
            return 2;
        }
    }
    if (input.empty() || output.empty()) {
        std::fprintf(stderr, "usage: filterdemo_rc SCRIPT.rc OUTPUT.cpp [-I DIR]...\n");
        return 2;
    }
    std::vector<uint8_t> scriptBytes;
    if (!ReadFile(input, scriptBytes)) {
        std::fprintf(stderr, "%s: error: cannot read the resource script\n", input.c_str());
        return 1;
    }
    // Placed first so that files beside the script win over those in -I directories.
    dirs.insert(dirs.begin(), DirectoryOf(input));
    rc::FileLoader load = [&](const std::string& name, std::string& resolved, std::vector<uint8_t>& bytes) {
        if (!name.empty() && name[0] == '/') {
            resolved = name;
            return ReadFile(name, bytes);
        }
        for (const std::string& d : dirs) {
            // On success resolved keeps the path that was opened, so the caller learns which
            // directory matched.
            resolved = d + "/" + name;
            if (ReadFile(resolved, bytes)) return true;
        }
        return false;
    };
    rc::Script script;
    std::string error;
    if (!rc::ParseScript(input, std::string(scriptBytes.begin(), scriptBytes.end()), load, script, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // With no slash, npos + 1 wraps to 0 and the whole name is kept; "dir/app.rc" gives "app.rc".
    std::string code = rc::EmitTables(script, input.substr(input.find_last_of('/') + 1));
    std::ofstream out(output, std::ios::binary);
    out << code;
    out.close();
    if (!out) {
        std::fprintf(stderr, "%s: error: cannot write the output\n", output.c_str());
        return 1;
    }
    return 0;
}
