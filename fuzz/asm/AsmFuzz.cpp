// Fuzzes the shader assembler: any text either fails with messages or assembles to bytecode
// whose disassembly assembles back to the same tokens.
#include <cstdint>
#include <string>

#include "hlslc/Hlslc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string source(reinterpret_cast<const char*>(data), size);
    hlslc::CompileOptions options;
    options.fileName = "fuzz.asm";
    hlslc::AssembleResult r = hlslc::Assemble(source, options);
    if (!r.ok) {
        if (r.messages.empty() || !r.tokens.empty()) __builtin_trap();
        return 0;
    }
    if (r.tokens.empty() || r.tokens.back() != 0x0000FFFFu) __builtin_trap();
    hlslc::AssembleResult back = hlslc::Assemble(hlslc::Disassemble(r.tokens.data(), r.tokens.size()), options);
    if (!back.ok || back.tokens != r.tokens) __builtin_trap();
    return 0;
}
