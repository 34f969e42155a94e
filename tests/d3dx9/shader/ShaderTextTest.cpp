// D3DXDisassembleShader's listing (constant table block, then the instructions) and
// D3DXAssembleShader(FromFileA): macros, include handler, messages, and vertex shaders the
// runtime accepts.
#include <fstream>

#include "d3dx9/shader/ShaderCompileFixture.h"
#include "support/ProcessTempDir.h"

namespace {

// Checks the text side of shaders in both directions: compiled bytecode is disassembled and its
// listing searched for expected fragments, and assembly text is turned into bytecode that the
// device must accept. The pixel shader assembled from a file is also drawn, so its output is
// checked and not just its acceptance. Message and listing buffers are read through a helper that
// turns a null buffer into an empty string.
std::string Text(ID3DXBuffer* b) { return b ? static_cast<const char*>(b->GetBufferPointer()) : ""; }

class ShaderTextTest : public d3dx9test::ShaderDeviceTest {};

TEST_F(ShaderTextTest, ListingOpensWithTheConstantTable) {
    std::vector<DWORD> code = d3dx9test::CompileShaderCode(
        "float4 k; sampler2D s; float4 main(float2 t : TEXCOORD0) : COLOR { return tex2D(s, t) * k; }", "ps_2_0");
    ASSERT_FALSE(code.empty());
    ID3DXBuffer* listing = nullptr;
    ASSERT_EQ(D3DXDisassembleShader(code.data(), TRUE, "header", &listing), D3D_OK);
    // Copied out so that the buffer can be released before the checks, which then need no cleanup
    // on failure.
    const std::string text = Text(listing);
    listing->Release();
    // Fragments are searched one at a time, so this loop says nothing about their order. The last
    // one stops at "r", which leaves the choice of temporary register open.
    for (const char* part : {"// header\n", "//   float4 k;\n", "//   sampler2D s;\n", "//   k            c0       1\n",
                             "//   s            s0       1\n", "\n    ps_2_0\n", "    dcl t0\n", "    dcl_2d s0\n",
                             "    texld r0, t0, s0\n", "    mov oC0, r"})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    // Settles the order: the register table precedes the instructions. A missing table also fails,
    // because npos is not less than a found position.
    EXPECT_LT(text.find("// Registers:"), text.find("    ps_2_0"));
}

TEST_F(ShaderTextTest, AssemblesVertexShadersWithMacrosAndIncludes) {
    // Owns the one text it serves for as long as the test runs, so Close has nothing to release.
    struct Include : ID3DXInclude {
        std::string text = "#define POS v0\n";
        STDMETHOD(Open)(D3DXINCLUDE_TYPE, LPCSTR name, LPCVOID, LPCVOID* data, UINT* bytes) override {
            if (std::string(name) != "common.inc") return E_FAIL;
            *data = text.data();
            *bytes = UINT(text.size());
            return S_OK;
        }
        STDMETHOD(Close)(LPCVOID) override { return S_OK; }
    } include;
    // WVP comes from this list and POS from the included file, so a body assembles only if both
    // sources of macros work.
    const D3DXMACRO defines[] = {{"WVP", "c0"}, {nullptr, nullptr}};
    // The two versions name their position output differently: vs_2_0 has the fixed register oPos,
    // while vs_3_0 writes a general o0 that must first be declared as position.
    for (const char* body :
         {"vs_2_0\n#include \"common.inc\"\ndcl_position POS\nm4x4 oPos, POS, WVP ; to clip space\n",
          "vs_3_0\n#include \"common.inc\"\ndcl_position POS\ndcl_position o0\nm4x4 o0, POS, WVP\n"}) {
        const std::string src = body;
        ID3DXBuffer* code = nullptr;
        ID3DXBuffer* errors = nullptr;
        ASSERT_EQ(D3DXAssembleShader(src.data(), UINT(src.size()), defines, &include, 0, &code, &errors), D3D_OK)
            << Text(errors);
        IDirect3DVertexShader9* shader = nullptr;
        EXPECT_EQ(device->CreateVertexShader(static_cast<const DWORD*>(code->GetBufferPointer()), &shader), D3D_OK)
            << body;
        if (shader) shader->Release();
        code->Release();
    }
    const std::string bad = "ps_2_0\nmov r0, q0\n";
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    EXPECT_EQ(D3DXAssembleShader(bad.data(), UINT(bad.size()), nullptr, nullptr, 0, &code, &errors),
              D3DXERR_INVALIDDATA);
    EXPECT_EQ(code, nullptr);
    EXPECT_NE(Text(errors).find("memory(2): error X5503: 'q0' is not a register"), std::string::npos) << Text(errors);
    errors->Release();

    const std::string dir = ProcessTempDir() + "asm/";
    std::filesystem::create_directories(dir);
    // The colour is defined inside the shader with def, so the draw needs no constants set on the
    // device and must return exactly (1, 0, 0, 1).
    std::ofstream(dir + "a.psh") << "ps_3_0\ndef c0, 1, 0, 0, 1\nmov oC0, c0\n";
    ASSERT_EQ(D3DXAssembleShaderFromFileA((dir + "a.psh").c_str(), nullptr, nullptr, 0, &code, nullptr), D3D_OK);
    EXPECT_EQ(
        DrawWith(std::vector<DWORD>(static_cast<const DWORD*>(code->GetBufferPointer()),
                                    static_cast<const DWORD*>(code->GetBufferPointer()) + code->GetBufferSize() / 4)),
        (d3dx9test::Float4{1, 0, 0, 1}));
    code->Release();
    EXPECT_EQ(D3DXAssembleShaderFromFileA((dir + "none.psh").c_str(), nullptr, nullptr, 0, &code, &errors),
              HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_NE(Text(errors).find("error X1507"), std::string::npos);
    errors->Release();
}

}  // namespace
