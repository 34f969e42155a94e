// The compiler's disassembly of a shader assembles back to its tokens, the comments (which
// the assembler does not write) left out.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "hlslc/Hlslc.h"

namespace hlslctest {

inline void ExpectAssemblesBack(const std::vector<uint32_t>& tokens) {
    std::vector<uint32_t> plain;
    for (size_t i = 0; i < tokens.size();) {
        bool comment = i > 0 && (tokens[i] & 0xFFFF) == 0xFFFE;
        if (!comment) plain.push_back(tokens[i]);
        i += comment ? 1 + ((tokens[i] >> 16) & 0x7FFF) : 1;
    }
    const std::string text = hlslc::Disassemble(tokens.data(), tokens.size());
    hlslc::AssembleResult back = hlslc::Assemble(text, hlslc::CompileOptions());
    EXPECT_EQ(back.tokens, plain) << back.messages << text;
}

}  // namespace hlslctest
