// D3DXCompileShader and D3DXCompileShaderFromFileA: macros, include handlers (local and
// system, with the including file's data), messages in the compiler's format, profiles and
// flags; and the bytecode queries on what they return.
#include <fstream>
#include <map>

#include "d3dx9/shader/ShaderCompileFixture.h"
#include "support/ProcessTempDir.h"

namespace {

using d3dx9test::CompileShaderCode;
using d3dx9test::Float4;

// Serves named texts and records each Open and Close.
class RecordingInclude : public ID3DXInclude {
public:
    // Texts are looked up by the exact name in the #include directive. Open hands out pointers
    // into these strings, so an entry must not be changed or erased while a compile is running.
    std::map<std::string, std::string> files;
    // One successful Open call. The parent is the data pointer that was handed out for the
    // including file, which lets a test link a nested include to its includer by comparing
    // pointers.
    struct Opened {
        D3DXINCLUDE_TYPE type;
        std::string name;
        LPCVOID parent;
        LPCVOID data;
    };
    // Kept in call order. A name that isn't found returns before the record is made, so a failed
    // lookup leaves no entry here.
    std::vector<Opened> opens;
    // Pointers in the order they were closed, to compare with the data pointers in opens.
    std::vector<LPCVOID> closes;

    // Gives the compiler a pointer straight into the map's string, with no copy, so Close has
    // nothing to free. The text is bounded by its byte count.
    STDMETHOD(Open)(D3DXINCLUDE_TYPE type, LPCSTR name, LPCVOID parent, LPCVOID* data, UINT* bytes) override {
        auto it = files.find(name);
        if (it == files.end()) return E_FAIL;
        *data = it->second.data();
        *bytes = UINT(it->second.size());
        // The recorded pointer serves as the file's identity: it comes back as the parent of
        // nested includes and as the argument of Close.
        opens.push_back({type, name, parent, *data});
        return S_OK;
    }
    STDMETHOD(Close)(LPCVOID data) override {
        closes.push_back(data);
        return S_OK;
    }
};

// A null buffer gives an empty string, which matters because this is streamed into failure
// messages where no message buffer may exist. A buffer that is present must hold zero-terminated
// text.
std::string Text(ID3DXBuffer* b) { return b ? static_cast<const char*>(b->GetBufferPointer()) : ""; }

class ShaderCompileTest : public d3dx9test::ShaderDeviceTest {};

// Compiles a source that needs both the handler and the macro list to resolve, checks the order of
// handler calls, then draws with the result to prove that the substituted values reached the
// bytecode.
TEST_F(ShaderCompileTest, MacrosAndIncludesThroughTheHandler) {
    RecordingInclude include;
    // The nesting is deliberate: local.h includes system.h and uses TWO from it, so the second
    // Open comes from inside the first file and has a parent to report.
    include.files["local.h"] = "#include <system.h>\n#define VALUE float4(TWO, 0, 0, 1)\n";
    include.files["system.h"] = "#define TWO 2\n";
    const std::string src = "#include \"local.h\"\nfloat4 main() : COLOR { return VALUE * SCALE; }\n";
    // The list has no count; the pair of null pointers ends it.
    const D3DXMACRO defines[] = {{"SCALE", "0.25"}, {nullptr, nullptr}};
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    ASSERT_EQ(D3DXCompileShader(src.data(), UINT(src.size()), defines, &include, "main", "ps_2_0", 0, &code, &errors,
                                nullptr),
              D3D_OK)
        << Text(errors);
    // Asserted before indexing, since the checks below read entries 0 and 1.
    ASSERT_EQ(include.opens.size(), 2u);
    EXPECT_EQ(include.opens[0].type, D3DXINC_LOCAL);
    // The outermost source came from memory and not through the handler, so there is no earlier
    // data pointer to report as its parent.
    EXPECT_EQ(include.opens[0].parent, nullptr);
    EXPECT_EQ(include.opens[1].type, D3DXINC_SYSTEM);
    EXPECT_EQ(include.opens[1].parent, include.opens[0].data);
    // Every opened file is closed once, the nested one first.
    EXPECT_EQ(include.closes, (std::vector<LPCVOID>{include.opens[1].data, include.opens[0].data}));
    const DWORD* p = static_cast<const DWORD*>(code->GetBufferPointer());
    // The buffer size is in bytes and a token has four, hence the division. The tokens are copied
    // into the vector, so the buffer can be released afterwards.
    Float4 got = DrawWith(std::vector<DWORD>(p, p + code->GetBufferSize() / 4));
    code->Release();
    if (errors) errors->Release();
    // VALUE is (2, 0, 0, 1) and SCALE is 0.25, so red is 2 * 0.25 = 0.5 and alpha is 1 * 0.25 =
    // 0.25.
    EXPECT_EQ(got, (Float4{0.5f, 0, 0, 0.25f}));
}

// Runs a table of sources that must not compile, then passes invalid arguments directly to the
// API, where the result code and the output pointer are what counts.
TEST_F(ShaderCompileTest, ErrorsAreReportedInTheCompilersFormat) {
    struct Case {
        const char* source;
        const char* entry;
        const char* profile;
        const char* message;
    };
    const Case cases[] = {
        {"float4 main() : COLOR {\n  return nothing; }", "main", "ps_2_0",
         "memory(2,10): error X3004: undeclared identifier 'nothing'"},
        {"float4 main() : COLOR { return 1; }", "other", "ps_2_0", "error X3501: 'other': entrypoint not found"},
        {"float4 main() : COLOR { return 1; }", "main", "ps_1_1", "error X3539"},
        {"#include \"missing.h\"\nfloat4 main() : COLOR { return 1; }", "main", "ps_2_0",
         "failed to open source file: 'missing.h'"},
    };
    for (const Case& c : cases) {
        std::string errors;
        // An empty vector is how CompileShaderCode reports failure; the messages arrive through
        // the errors string.
        EXPECT_TRUE(CompileShaderCode(c.source, c.profile, &errors, c.entry).empty()) << c.source;
        EXPECT_NE(errors.find(c.message), std::string::npos) << c.source << "\n" << errors;
    }
    // Starts as a non-null dummy that is never dereferenced, so finding null afterwards proves
    // that the failing call cleared the output.
    ID3DXBuffer* code = reinterpret_cast<ID3DXBuffer*>(1);
    EXPECT_EQ(D3DXCompileShader(nullptr, 0, nullptr, nullptr, "main", "ps_2_0", 0, &code, nullptr, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(code, nullptr);
    EXPECT_EQ(D3DXCompileShader("x", 1, nullptr, nullptr, "main", nullptr, 0, &code, nullptr, nullptr),
              D3DERR_INVALIDCALL);
}

// Compiles from disk with a null include handler, so the include has to be found beside the source
// file. It covers a good file, one with an error and one that doesn't exist.
TEST_F(ShaderCompileTest, FromFileIncludesBesideItAndNamesItInMessages) {
    const std::string dir = ProcessTempDir() + "compile/";
    std::filesystem::create_directories(dir);
    // Each stream is a temporary destroyed at the end of its statement, which flushes and closes
    // the file before the compiler opens it.
    std::ofstream(dir + "part.h") << "float4 Tint() { return float4(0.25, 0.5, 1, 1); }\n";
    std::ofstream(dir + "good.hlsl") << "#include \"part.h\"\nfloat4 main() : COLOR { return Tint(); }\n";
    std::ofstream(dir + "bad.hlsl") << "float4 main() : COLOR {\n  return Tint(); }\n";
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    ID3DXConstantTable* table = nullptr;
    ASSERT_EQ(D3DXCompileShaderFromFileA((dir + "good.hlsl").c_str(), nullptr, nullptr, "main", "ps_3_0", 0, &code,
                                         &errors, &table),
              D3D_OK)
        << Text(errors);
    ASSERT_NE(table, nullptr);
    D3DXCONSTANTTABLE_DESC desc;
    EXPECT_EQ(table->GetDesc(&desc), D3D_OK);
    // The shader uses no global variables or uniform parameters, so its table exists but lists
    // nothing.
    EXPECT_EQ(desc.Constants, 0u);
    // The high half 0xFFFF marks a pixel shader and the low half 0x0300 is version 3.0, matching
    // the ps_3_0 profile.
    EXPECT_EQ(desc.Version, 0xFFFF0300u);
    table->Release();
    const DWORD* p = static_cast<const DWORD*>(code->GetBufferPointer());
    EXPECT_EQ(DrawWith(std::vector<DWORD>(p, p + code->GetBufferSize() / 4)), (Float4{0.25f, 0.5f, 1, 1}));
    code->Release();

    EXPECT_EQ(D3DXCompileShaderFromFileA((dir + "bad.hlsl").c_str(), nullptr, nullptr, "main", "ps_2_0", 0, &code,
                                         &errors, nullptr),
              E_FAIL);
    // The path given to the call stands in the message where in-memory source has "memory".
    EXPECT_NE(Text(errors).find(dir + "bad.hlsl(2,10): error X3004"), std::string::npos) << Text(errors);
    errors->Release();
    // A file that can't be opened has its own result code, distinct from the E_FAIL of a compile
    // error, and still yields a message buffer that must be released.
    EXPECT_EQ(D3DXCompileShaderFromFileA((dir + "none.hlsl").c_str(), nullptr, nullptr, "main", "ps_2_0", 0, &code,
                                         &errors, nullptr),
              HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_NE(Text(errors).find("error X1507: failed to open source file"), std::string::npos);
    errors->Release();
}

// Compiles one source under several pixel profiles and has the device accept each result, then
// checks two flags by their visible effect: the disassembly for partial precision and the constant
// table for matrix packing.
TEST_F(ShaderCompileTest, ProfilesAndFlags) {
    const std::string src = "float4x4 m; float4 main(float4 t : TEXCOORD0) : COLOR { return mul(t, m) * 0.5; }";
    for (const char* profile : {"ps_2_0", "ps_2_a", "ps_2_b", "ps_3_0"}) {
        std::string errors;
        std::vector<DWORD> code = CompileShaderCode(src, profile, &errors);
        // Stops here on failure, because CreatePixelShader would otherwise be given the data
        // pointer of an empty vector.
        ASSERT_FALSE(code.empty()) << profile << "\n" << errors;
        IDirect3DPixelShader9* shader = nullptr;
        EXPECT_EQ(device->CreatePixelShader(code.data(), &shader), D3D_OK) << profile;
        if (shader) shader->Release();
    }
    // Partial precision marks every written register; the runtime takes the modifier.
    std::vector<DWORD> pp = CompileShaderCode(src, "ps_2_0", nullptr, "main", D3DXSHADER_PARTIALPRECISION);
    ASSERT_FALSE(pp.empty());
    ID3DXBuffer* listing = nullptr;
    ASSERT_EQ(D3DXDisassembleShader(pp.data(), FALSE, nullptr, &listing), D3D_OK);
    EXPECT_NE(Text(listing).find("mul_pp"), std::string::npos) << Text(listing);
    // The modifier belongs on arithmetic results such as the mul above; the declarations in the
    // listing must stay without it.
    EXPECT_EQ(Text(listing).find("dcl_pp"), std::string::npos) << Text(listing);
    listing->Release();
    IDirect3DPixelShader9* shader = nullptr;
    EXPECT_EQ(device->CreatePixelShader(pp.data(), &shader), D3D_OK);
    if (shader) shader->Release();
    // The packing flag decides the matrix class the table reports.
    for (DWORD flags : {DWORD(0), DWORD(D3DXSHADER_PACKMATRIX_ROWMAJOR)}) {
        std::vector<DWORD> code = CompileShaderCode(src, "ps_2_0", nullptr, "main", flags);
        ID3DXConstantTable* table = nullptr;
        ASSERT_EQ(D3DXGetShaderConstantTable(code.data(), &table), D3D_OK);
        D3DXCONSTANT_DESC d;
        // Goes in as the room available at d, which is one description.
        UINT count = 1;
        ASSERT_EQ(table->GetConstantDesc("m", &d, &count), D3D_OK);
        // With flags 0 the matrix is reported as columns, and with the row-major flag as rows.
        // Both passes use the same source, so the flag alone makes the difference.
        EXPECT_EQ(d.Class, flags ? D3DXPC_MATRIX_ROWS : D3DXPC_MATRIX_COLUMNS);
        table->Release();
    }
}

// Uniform parameters of the entry point are constants of the shader, "$name" in its table.
TEST_F(ShaderCompileTest, UniformParametersOfTheEntryPointAreConstants) {
    std::string errors;
    std::vector<DWORD> code = CompileShaderCode(
        "float4 scale;\nfloat4 main(uniform float4 tint, float2 t : TEXCOORD0) : COLOR { return tint * scale; }",
        "ps_2_0", &errors);
    ASSERT_FALSE(code.empty()) << errors;
    ID3DXConstantTable* table = nullptr;
    ASSERT_EQ(D3DXGetShaderConstantTable(code.data(), &table), D3D_OK);
    // The bare name must not resolve: an entry point parameter is reachable only with the "$"
    // prefix, while the global scale below keeps its plain name.
    EXPECT_EQ(table->GetConstantByName(nullptr, "tint"), nullptr);
    const D3DXVECTOR4 tint(0.5f, 1, 2, 4), scale(2, 0.5f, 0.25f, 0.125f);
    // SetVector writes the value to the device's constant registers, so the table can be released
    // before the draw that uses it.
    ASSERT_EQ(table->SetVector(device, "$tint", &tint), D3D_OK);
    ASSERT_EQ(table->SetVector(device, "scale", &scale), D3D_OK);
    table->Release();
    // Component by component: 0.5 * 2 = 1, 1 * 0.5 = 0.5, 2 * 0.25 = 0.5 and 4 * 0.125 = 0.5. A
    // swapped or unset constant would change at least one of them.
    EXPECT_EQ(DrawWith(code), (Float4{1, 0.5f, 0.5f, 0.5f}));
}

// Vertex profiles: bytecode the runtime takes, a table of the vertex stage, and (through
// CompileShaderCode) a disassembly that assembles back, relative addressing included.
TEST_F(ShaderCompileTest, VertexProfilesCompileWithTheirTable) {
    // The index into k comes from a vertex input, so it is known only at run time and the compiler
    // needs relative addressing to read the array.
    const std::string src =
        "float4x4 wvp; float4 k[4];\n"
        "struct Out { float4 p : POSITION; float2 t : TEXCOORD0; };\n"
        "Out main(float4 p : POSITION, float2 t : TEXCOORD0) {\n"
        "  Out o; o.p = mul(p, wvp); o.t = t + k[int(t.x)].xy; return o; }\n";
    for (const char* profile : {"vs_2_0", "vs_3_0"}) {
        std::string errors;
        std::vector<DWORD> code = CompileShaderCode(src, profile, &errors);
        ASSERT_FALSE(code.empty()) << profile << "\n" << errors;
        IDirect3DVertexShader9* shader = nullptr;
        EXPECT_EQ(device->CreateVertexShader(code.data(), &shader), D3D_OK) << profile;
        if (shader) shader->Release();
        ID3DXConstantTable* table = nullptr;
        ASSERT_EQ(D3DXGetShaderConstantTable(code.data(), &table), D3D_OK);
        D3DXCONSTANTTABLE_DESC desc;
        ASSERT_EQ(table->GetDesc(&desc), D3D_OK);
        // The mask drops the version number and leaves the stage tag, so one check serves both
        // profiles; 0xFFFE marks a vertex shader where pixel shaders have 0xFFFF.
        EXPECT_EQ(desc.Version & 0xFFFF0000u, 0xFFFE0000u);
        D3DXCONSTANT_DESC d;
        UINT count = 1;
        ASSERT_EQ(table->GetConstantDesc("wvp", &d, &count), D3D_OK);
        // A 4x4 matrix takes one four-component register for each of its four vectors.
        EXPECT_EQ(d.RegisterCount, 4u);
        // The table writes the vertex stage's registers.
        D3DXVECTOR4 v(1, 2, 3, 4);
        ASSERT_EQ(table->SetVector(device, "k[3]", &v), D3D_OK);
        ASSERT_EQ(table->GetConstantDesc("k", &d, &count), D3D_OK);
        float got[4] = {};
        // Element 3 lies three registers after the start of k. Reading it from the vertex
        // constants shows that both the element offset and the stage were right; the pixel stage
        // has a separate register set.
        ASSERT_EQ(device->GetVertexShaderConstantF(d.RegisterIndex + 3, got, 1), D3D_OK);
        EXPECT_EQ(got[2], 3.0f);
        table->Release();
    }
}

// Needs no device, since these queries only read the token stream. The last shader is written as
// raw tokens, which makes its output registers independent of the compiler.
TEST(ShaderQueries, VersionSizeCommentsAndSemantics) {
    std::vector<DWORD> code = CompileShaderCode(
        "sampler2D s; float4 main(float2 t : TEXCOORD1, float4 c : COLOR0) : COLOR { return tex2D(s, t) * c; }",
        "ps_2_0");
    ASSERT_FALSE(code.empty());
    EXPECT_EQ(D3DXGetShaderVersion(code.data()), 0xFFFF0200u);
    // The query answers in bytes and the vector counts four-byte tokens. Equality means the size
    // runs to the very end of the compiled buffer.
    EXPECT_EQ(D3DXGetShaderSize(code.data()), code.size() * 4);
    EXPECT_EQ(D3DXGetShaderSize(nullptr), 0u);
    LPCVOID data = nullptr;
    // Starts at 1 so that the 0 expected below shows the call wrote it.
    UINT bytes = 1;
    // S_FALSE is a success code, so a comment that isn't there can't be detected with FAILED or
    // SUCCEEDED; the exact value has to be compared.
    EXPECT_EQ(D3DXFindShaderComment(code.data(), MAKEFOURCC('D', 'B', 'U', 'G'), &data, &bytes), S_FALSE);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(bytes, 0u);
    D3DXSEMANTIC in[8] = {}, out[8] = {};
    UINT inCount = 0, outCount = 0;
    // A null array asks for the count alone; the second call fills the array, whose eight entries
    // are more than this shader's two inputs.
    ASSERT_EQ(D3DXGetShaderInputSemantics(code.data(), nullptr, &inCount), D3D_OK);
    EXPECT_EQ(inCount, 2u);
    ASSERT_EQ(D3DXGetShaderInputSemantics(code.data(), in, &inCount), D3D_OK);
    ASSERT_EQ(D3DXGetShaderOutputSemantics(code.data(), out, &outCount), D3D_OK);
    // Searches by usage and index, so the checks don't depend on the order in which semantics are
    // reported.
    auto has = [](const D3DXSEMANTIC* s, UINT n, UINT usage, UINT index) {
        for (UINT k = 0; k < n; ++k)
            if (s[k].Usage == usage && s[k].UsageIndex == index) return true;
        return false;
    };
    EXPECT_TRUE(has(in, inCount, D3DDECLUSAGE_TEXCOORD, 1));
    EXPECT_TRUE(has(in, inCount, D3DDECLUSAGE_COLOR, 0));
    ASSERT_EQ(outCount, 1u);
    EXPECT_TRUE(has(out, outCount, D3DDECLUSAGE_COLOR, 0));

    std::vector<DWORD> ps3 = CompileShaderCode("float4 main(float4 c : COLOR1) : COLOR { return c; }", "ps_3_0");
    ASSERT_FALSE(ps3.empty());
    // Reuses the array from the ps_2_0 query, where old entries may remain past the new count. The
    // count is therefore asserted first, and the search stops at it.
    ASSERT_EQ(D3DXGetShaderInputSemantics(ps3.data(), in, &inCount), D3D_OK);
    ASSERT_EQ(inCount, 1u);
    EXPECT_TRUE(has(in, inCount, D3DDECLUSAGE_COLOR, 1));
    // vs_2_0 outputs are the registers written.
    const DWORD vs[] = {0xFFFE0200, 0x0200001F, 0x80000000, 0x900F0000,  // dcl_position v0
                        0x02000001, 0xC00F0000, 0x90E40000,              // mov oPos, v0
                        0x02000001, 0xE0030002, 0x90E40000,              // mov oT2.xy, v0
                        0x0000FFFF};
    // These tokens declare no outputs, so the semantics must come from the destination registers:
    // oPos gives POSITION 0 and oT2 gives TEXCOORD 2. The input v0 must not be counted.
    ASSERT_EQ(D3DXGetShaderOutputSemantics(vs, out, &outCount), D3D_OK);
    ASSERT_EQ(outCount, 2u);
    EXPECT_TRUE(has(out, outCount, D3DDECLUSAGE_POSITION, 0));
    EXPECT_TRUE(has(out, outCount, D3DDECLUSAGE_TEXCOORD, 2));
}

}  // namespace
