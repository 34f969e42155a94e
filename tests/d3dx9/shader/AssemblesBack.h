// The disassembly of a shader assembles back to its tokens (comments, which the assembler
// does not write, left out): checked on every shader the compiler tests compile.
#pragma once

#include <d3dx9.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace d3dx9test {

inline void ExpectAssemblesBack(const DWORD* function) {
    std::vector<DWORD> plain;
    for (UINT i = 0, n = D3DXGetShaderSize(function) / 4; i < n;) {
        DWORD t = function[i];
        UINT len = (t & 0xFFFF) == 0xFFFE ? 1 + ((t >> 16) & 0x7FFF) : 1;
        if ((t & 0xFFFF) != 0xFFFE) plain.push_back(t);
        i += len;
    }
    ID3DXBuffer* text = nullptr;
    ASSERT_EQ(D3DXDisassembleShader(function, FALSE, nullptr, &text), D3D_OK);
    const std::string listing = static_cast<const char*>(text->GetBufferPointer());
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    HRESULT hr = D3DXAssembleShader(listing.data(), UINT(listing.size()), nullptr, nullptr, 0, &code, &errors);
    EXPECT_EQ(hr, D3D_OK) << listing << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
    if (code) {
        const DWORD* p = static_cast<const DWORD*>(code->GetBufferPointer());
        EXPECT_EQ(std::vector<DWORD>(p, p + code->GetBufferSize() / 4), plain) << listing;
        code->Release();
    }
    if (errors) errors->Release();
    text->Release();
}

}  // namespace d3dx9test
