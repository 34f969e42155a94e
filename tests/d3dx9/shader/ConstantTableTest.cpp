// The constant table a compiled shader carries: its comment layout read byte by byte, the
// ID3DXConstantTable queries over it, and the setters checked through the device's constant
// registers and by drawing with the shader.
#include <cstring>

#include "d3dx9/shader/ShaderCompileFixture.h"

namespace {

using d3dx9test::CompileShaderCode;
using d3dx9test::Float4;

const char* const TABLE_SHADER =
    "float4 a = {1, 2, 3, 4};\n"
    "float3x2 m;\n"
    "row_major float2x3 r;\n"
    "struct S { float2 p; float4x4 q; };\n"
    "S s;\n"
    "float4 arr[8];\n"
    "bool flag;\n"
    "sampler2D tex;\n"
    "float4 main(float2 t : TEXCOORD0) : COLOR {\n"
    "  float4 v = a + arr[1] + float4(mul(float3(t, 1), m), mul(float2(t.y, 1), r).xy);\n"
    "  v += mul(float4(t, s.p), s.q) + tex2D(tex, t);\n"
    "  return flag ? v : -v;\n"
    "}\n";

struct Blob {
    const BYTE* base;
    UINT size;
    template <typename T>
    const T& At(DWORD offset) const {
        EXPECT_LE(offset + sizeof(T), size);
        return *reinterpret_cast<const T*>(base + offset);
    }
    std::string String(DWORD offset) const { return reinterpret_cast<const char*>(base + offset); }
};

TEST(ConstantTableComment, LaidOutAsHeaderEntriesTypesAndDefaults) {
    std::string errors;
    std::vector<DWORD> code = CompileShaderCode(TABLE_SHADER, "ps_2_0", &errors);
    ASSERT_FALSE(code.empty()) << errors;
    // The comment sits right after the version token and opens with its FOURCC.
    ASSERT_EQ(code[1] & 0xFFFF, 0xFFFEu);
    EXPECT_EQ(code[2], DWORD(MAKEFOURCC('C', 'T', 'A', 'B')));
    LPCVOID data = nullptr;
    UINT size = 0;
    ASSERT_EQ(D3DXFindShaderComment(code.data(), MAKEFOURCC('C', 'T', 'A', 'B'), &data, &size), D3D_OK);
    EXPECT_EQ(data, &code[3]);
    EXPECT_EQ(size, ((code[1] >> 16) - 1) * 4);
    Blob b{static_cast<const BYTE*>(data), size};
    const auto& header = b.At<D3DXSHADER_CONSTANTTABLE>(0);
    EXPECT_EQ(header.Size, sizeof(D3DXSHADER_CONSTANTTABLE));
    EXPECT_EQ(header.Version, 0xFFFF0200u);
    EXPECT_EQ(b.String(header.Target), "ps_2_0");
    EXPECT_FALSE(b.String(header.Creator).empty());
    ASSERT_EQ(header.Constants, 7u);

    struct Want {
        const char* name;
        WORD set, count, cls, type, rows, columns, elements, members;
    };
    // Sorted by name; arr is cut at the last element read, the matrices take their columns
    // (column-major) or rows (row_major) in registers.
    const Want want[] = {
        {"a", D3DXRS_FLOAT4, 1, D3DXPC_VECTOR, D3DXPT_FLOAT, 1, 4, 1, 0},
        {"arr", D3DXRS_FLOAT4, 2, D3DXPC_VECTOR, D3DXPT_FLOAT, 1, 4, 8, 0},
        {"flag", D3DXRS_FLOAT4, 1, D3DXPC_SCALAR, D3DXPT_BOOL, 1, 1, 1, 0},
        {"m", D3DXRS_FLOAT4, 2, D3DXPC_MATRIX_COLUMNS, D3DXPT_FLOAT, 3, 2, 1, 0},
        {"r", D3DXRS_FLOAT4, 2, D3DXPC_MATRIX_ROWS, D3DXPT_FLOAT, 2, 3, 1, 0},
        {"s", D3DXRS_FLOAT4, 5, D3DXPC_STRUCT, D3DXPT_VOID, 1, 18, 1, 2},
        {"tex", D3DXRS_SAMPLER, 1, D3DXPC_OBJECT, D3DXPT_SAMPLER2D, 1, 1, 1, 0},
    };
    std::vector<bool> used(32, false);
    for (DWORD k = 0; k < header.Constants; ++k) {
        const auto& info = b.At<D3DXSHADER_CONSTANTINFO>(header.ConstantInfo + k * sizeof(D3DXSHADER_CONSTANTINFO));
        const Want& w = want[k];
        SCOPED_TRACE(w.name);
        EXPECT_EQ(b.String(info.Name), w.name);
        EXPECT_EQ(info.RegisterSet, w.set);
        EXPECT_EQ(info.RegisterCount, w.count);
        const auto& type = b.At<D3DXSHADER_TYPEINFO>(info.TypeInfo);
        EXPECT_EQ(type.Class, w.cls);
        EXPECT_EQ(type.Type, w.type);
        EXPECT_EQ(type.Rows, w.rows);
        EXPECT_EQ(type.Columns, w.columns);
        EXPECT_EQ(type.Elements, w.elements);
        EXPECT_EQ(type.StructMembers, w.members);
        if (w.set == D3DXRS_FLOAT4)
            for (UINT r = info.RegisterIndex; r < UINT(info.RegisterIndex + info.RegisterCount); ++r) {
                EXPECT_FALSE(used[r]) << "c" << r << " given twice";
                used[r] = true;
            }
        // Only a has an initializer: its register's four floats.
        if (std::string(w.name) == "a") {
            ASSERT_NE(info.DefaultValue, 0u);
            const float* def = &b.At<float>(info.DefaultValue);
            EXPECT_EQ(std::vector<float>(def, def + 4), (std::vector<float>{1, 2, 3, 4}));
        } else {
            EXPECT_EQ(info.DefaultValue, 0u);
        }
        if (w.members) {
            const auto* members = &b.At<D3DXSHADER_STRUCTMEMBERINFO>(type.StructMemberInfo);
            EXPECT_EQ(b.String(members[0].Name), "p");
            EXPECT_EQ(b.String(members[1].Name), "q");
            const auto& q = b.At<D3DXSHADER_TYPEINFO>(members[1].TypeInfo);
            EXPECT_EQ(q.Class, D3DXPC_MATRIX_COLUMNS);
            EXPECT_EQ(q.Rows * 10 + q.Columns, 44);
        }
    }
}

class ConstantTableTest : public d3dx9test::ShaderDeviceTest {
protected:
    void SetUp() override {
        ShaderDeviceTest::SetUp();
        std::string errors;
        code = CompileShaderCode(TABLE_SHADER, "ps_2_0", &errors);
        ASSERT_FALSE(code.empty()) << errors;
        ASSERT_EQ(D3DXGetShaderConstantTable(code.data(), &table), D3D_OK);
    }
    void TearDown() override {
        if (table) table->Release();
        table = nullptr;
        ShaderDeviceTest::TearDown();
    }
    D3DXCONSTANT_DESC Desc(D3DXHANDLE h) {
        D3DXCONSTANT_DESC d = {};
        UINT count = 1;
        EXPECT_EQ(table->GetConstantDesc(h, &d, &count), D3D_OK);
        EXPECT_EQ(count, 1u);
        return d;
    }
    std::vector<float> Registers(const char* name) {
        D3DXCONSTANT_DESC d = Desc(name);
        return Constants(d.RegisterIndex, d.RegisterCount);
    }
    std::vector<DWORD> code;
    ID3DXConstantTable* table = nullptr;
};

TEST_F(ConstantTableTest, QueriesByIndexNameMemberAndElement) {
    D3DXCONSTANTTABLE_DESC desc;
    ASSERT_EQ(table->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Version, 0xFFFF0200u);
    EXPECT_EQ(desc.Constants, 7u);
    EXPECT_NE(std::string(desc.Creator).find("4.09.00.1126"), std::string::npos);
    EXPECT_EQ(std::string(Desc(table->GetConstant(nullptr, 1)).Name), "arr");
    EXPECT_EQ(table->GetConstant(nullptr, 7), nullptr);

    // A member, an element and their spelled-out names name the same constant.
    D3DXHANDLE s = table->GetConstantByName(nullptr, "s");
    D3DXHANDLE q = table->GetConstant(s, 1);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(table->GetConstantByName(nullptr, "s.q"), q);
    EXPECT_EQ(table->GetConstantByName(s, "q"), q);
    D3DXCONSTANT_DESC sd = Desc(s), qd = Desc(q);
    EXPECT_EQ(std::string(qd.Name), "q");
    EXPECT_EQ(qd.RegisterIndex, sd.RegisterIndex + 1);  // after p's one register
    EXPECT_EQ(qd.RegisterCount, 4u);
    EXPECT_EQ(qd.Bytes, 64u);
    EXPECT_EQ(sd.Bytes, 72u);

    D3DXHANDLE arr = table->GetConstantByName(nullptr, "arr");
    D3DXHANDLE second = table->GetConstantElement(arr, 1);
    EXPECT_EQ(table->GetConstantByName(nullptr, "arr[1]"), second);
    D3DXCONSTANT_DESC ad = Desc(arr), ed = Desc(second);
    EXPECT_EQ(ed.Elements, 1u);
    EXPECT_EQ(ed.RegisterIndex, ad.RegisterIndex + 1);
    EXPECT_EQ(ed.RegisterCount, 1u);
    EXPECT_EQ(Desc(table->GetConstantElement(arr, 5)).RegisterCount, 0u);  // past what the shader reads
    EXPECT_EQ(ad.Bytes, 128u);

    // Sampler registers, and names that are not there.
    EXPECT_EQ(table->GetSamplerIndex("tex"), Desc("tex").RegisterIndex);
    EXPECT_EQ(table->GetSamplerIndex("a"), UINT(-1));
    for (const char* bad : {"nothing", "s.nothing", "arr[8]", "arr[", "a.x", "s.q[0]x", ""})
        EXPECT_EQ(table->GetConstantByName(nullptr, bad), nullptr) << bad;
    EXPECT_EQ(table->GetConstantElement("a", 0), nullptr);
    D3DXCONSTANT_DESC d;
    UINT count = 1;
    EXPECT_EQ(table->GetConstantDesc("nothing", &d, &count), D3DERR_INVALIDCALL);
    EXPECT_EQ(table->GetBufferSize() % 4, 0u);
    EXPECT_EQ(static_cast<const DWORD*>(table->GetBufferPointer())[0], sizeof(D3DXSHADER_CONSTANTTABLE));
}

TEST_F(ConstantTableTest, SettersWriteTheRegistersOfEachClass) {
    D3DXMATRIX mat;
    for (int k = 0; k < 16; ++k) (&mat._11)[k] = float(k + 1);  // row i, column j = 4i + j + 1

    // Column-major float3x2: one register per column, the rows in its lanes; the fourth lane
    // keeps what the device held.
    ASSERT_EQ(device->SetPixelShaderConstantF(Desc("m").RegisterIndex, std::vector<float>(8, 7.0f).data(), 2), D3D_OK);
    ASSERT_EQ(table->SetMatrix(device, "m", &mat), D3D_OK);
    EXPECT_EQ(Registers("m"), (std::vector<float>{1, 5, 9, 7, 2, 6, 10, 7}));
    ASSERT_EQ(table->SetMatrixTranspose(device, "m", &mat), D3D_OK);
    EXPECT_EQ(Registers("m"), (std::vector<float>{1, 2, 3, 7, 5, 6, 7, 7}));
    // row_major float2x3: one register per row.
    ASSERT_EQ(table->SetMatrix(device, "r", &mat), D3D_OK);
    EXPECT_EQ(Registers("r"), (std::vector<float>{1, 2, 3, 0, 5, 6, 7, 0}));
    // A float array fills the value in order: s.p then s.q's rows, placed by q's columns.
    std::vector<float> values(18);
    for (int k = 0; k < 18; ++k) values[size_t(k)] = float(k);
    ASSERT_EQ(table->SetFloatArray(device, "s", values.data(), 18), D3D_OK);
    std::vector<float> sRegs = Registers("s");
    EXPECT_EQ(std::vector<float>(sRegs.begin(), sRegs.begin() + 2), (std::vector<float>{0, 1}));
    EXPECT_EQ(std::vector<float>(sRegs.begin() + 4, sRegs.begin() + 8), (std::vector<float>{2, 6, 10, 14}));
    // Arrays stop at the registers the shader reads: the third vector goes nowhere.
    const D3DXVECTOR4 three[3] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 9, 9, 9}};
    UINT arrIndex = Desc("arr").RegisterIndex;
    std::vector<float> before = Constants(arrIndex + 2, 1);
    ASSERT_EQ(table->SetVectorArray(device, "arr", three, 3), D3D_OK);
    EXPECT_EQ(Registers("arr"), (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(Constants(arrIndex + 2, 1), before);
    ASSERT_EQ(table->SetVector(device, "arr[1]", &three[2]), D3D_OK);
    EXPECT_EQ(Registers("arr"), (std::vector<float>{1, 2, 3, 4, 9, 9, 9, 9}));
    // Values take the constant's type: a bool holds 1 or 0 whatever was given.
    ASSERT_EQ(table->SetFloat(device, "flag", 0.25f), D3D_OK);
    EXPECT_EQ(Registers("flag")[0], 1.0f);
    ASSERT_EQ(table->SetInt(device, "flag", 0), D3D_OK);
    EXPECT_EQ(Registers("flag")[0], 0.0f);
    const INT ints[2] = {3, -2};
    ASSERT_EQ(table->SetIntArray(device, "a", ints, 2), D3D_OK);
    std::vector<float> aRegs = Registers("a");
    EXPECT_EQ(std::vector<float>(aRegs.begin(), aRegs.begin() + 2), (std::vector<float>{3, -2}));
    // Defaults, and SetValue with the constant's own layout.
    ASSERT_EQ(table->SetDefaults(device), D3D_OK);
    EXPECT_EQ(Registers("a"), (std::vector<float>{1, 2, 3, 4}));
    const float raw[6] = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(table->SetValue(device, "r", raw, sizeof raw), D3D_OK);
    EXPECT_EQ(Registers("r"), (std::vector<float>{1, 2, 3, 0, 4, 5, 6, 0}));
    const D3DXMATRIX* pointers[1] = {&mat};
    ASSERT_EQ(table->SetMatrixPointerArray(device, "s.q", pointers, 1), D3D_OK);
    EXPECT_EQ(Constants(Desc("s.q").RegisterIndex, 1), (std::vector<float>{1, 5, 9, 13}));

    // Refusals: samplers, unknown handles, null data and devices.
    EXPECT_EQ(table->SetFloat(device, "tex", 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(table->SetFloat(device, "nothing", 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(table->SetFloat(nullptr, "a", 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(table->SetVector(device, "s", &three[0]), D3DERR_INVALIDCALL);
    EXPECT_EQ(table->SetFloatArray(device, "a", nullptr, 1), D3DERR_INVALIDCALL);
}

// The registers the table names are the ones the shader reads: set through the table only,
// the drawn value is the shader's formula.
TEST_F(ConstantTableTest, DrawingUsesWhatTheTableSets) {
    const char* src =
        "float4 k;\n"
        "float4x4 w;\n"
        "float2 pair[3];\n"
        "float4 main() : COLOR { return mul(k, w) + float4(pair[2], pair[0]); }\n";
    std::string errors;
    std::vector<DWORD> shader = CompileShaderCode(src, "ps_3_0", &errors);
    ASSERT_FALSE(shader.empty()) << errors;
    ID3DXConstantTable* t = nullptr;
    ASSERT_EQ(D3DXGetShaderConstantTable(shader.data(), &t), D3D_OK);
    D3DXMATRIX w;
    for (int k = 0; k < 16; ++k) (&w._11)[k] = k % 5 == 0 ? 1.0f : 0.0f;  // identity
    w._41 = 0.5f;                                                         // plus 0.5 * k.w in x
    const D3DXVECTOR4 k(0.125f, 0.25f, 0.5f, 1);
    const float pair[6] = {0.5f, 0.25f, 0, 0, -1, 2};
    ASSERT_EQ(t->SetVector(device, "k", &k), D3D_OK);
    ASSERT_EQ(t->SetMatrix(device, "w", &w), D3D_OK);
    ASSERT_EQ(t->SetFloatArray(device, "pair", pair, 6), D3D_OK);
    Float4 got = DrawWith(shader);
    t->Release();
    const Float4 want = {0.125f + 0.5f - 1, 0.25f + 2, 0.5f + 0.5f, 1 + 0.25f};
    for (size_t c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(got[c], want[c]) << c;
}

TEST(ConstantTableParse, BytecodeWithoutOrWithABrokenTableIsRefused) {
    std::vector<DWORD> code = CompileShaderCode("float4 c; float4 main() : COLOR { return c; }", "ps_2_0");
    ASSERT_FALSE(code.empty());
    ID3DXConstantTable* t = nullptr;
    const DWORD plain[] = {0xFFFF0200, 0x0000FFFF};
    EXPECT_EQ(D3DXGetShaderConstantTable(plain, &t), D3DXERR_INVALIDDATA);
    EXPECT_EQ(t, nullptr);
    EXPECT_EQ(D3DXGetShaderConstantTable(nullptr, &t), D3DERR_INVALIDCALL);
    // Each field that points into the table, pointed past its end.
    const size_t header = 3;  // version, comment token, FOURCC
    for (size_t field : {size_t(1), size_t(4)}) {
        std::vector<DWORD> broken = code;
        broken[header + field] = 0x7FFFFFF0;
        EXPECT_EQ(D3DXGetShaderConstantTable(broken.data(), &t), D3DXERR_INVALIDDATA) << field;
    }
    std::vector<DWORD> broken = code;
    const DWORD info = broken[header + 4] / 4;
    broken[header + info + 3] = 0x7FFFFFF0;  // the entry's type description
    EXPECT_EQ(D3DXGetShaderConstantTable(broken.data(), &t), D3DXERR_INVALIDDATA);
    broken = code;
    broken[header + info] = 0x7FFFFFF0;  // its name
    EXPECT_EQ(D3DXGetShaderConstantTable(broken.data(), &t), D3DXERR_INVALIDDATA);
    EXPECT_EQ(t, nullptr);
}

// A table of our own making: a struct of 65535 structs of 65535 float4 arrays of 65535
// elements in four registers. Setting it places values in those four registers only, at once,
// instead of walking every element of the type.
TEST_F(ConstantTableTest, NestedArraysBeyondTheRegistersAreNotWalked) {
    std::vector<DWORD> t(64, 0);
    auto put16 = [&](size_t byte, WORD v) { std::memcpy(reinterpret_cast<BYTE*>(t.data()) + byte, &v, 2); };
    t[0] = sizeof(D3DXSHADER_CONSTANTTABLE);
    t[1] = 200;                // creator: an empty name at byte 200
    t[2] = D3DPS_VERSION(3, 0);
    t[3] = 1;                  // one constant
    t[4] = 28;                 // its entry
    t[7] = 204;                // name "n"
    put16(32, D3DXRS_FLOAT4);  // register set, index 0, count 4
    put16(36, 4);
    t[10] = 48;                // type of the constant at byte 48: a struct with one member
    const DWORD types[3] = {48, 80, 112};  // struct, struct array, float4 array
    for (int k = 0; k < 3; ++k) {
        size_t at = types[k];
        put16(at, k < 2 ? D3DXPC_STRUCT : D3DXPC_VECTOR);
        put16(at + 2, k < 2 ? D3DXPT_VOID : D3DXPT_FLOAT);
        put16(at + 4, 1);
        put16(at + 6, 4);
        put16(at + 8, k == 0 ? 1 : 65535);
        if (k < 2) {
            put16(at + 10, 1);
            t[(at + 12) / 4] = DWORD(at + 16);  // its member list right after it
            t[(at + 16) / 4] = 204;
            t[(at + 20) / 4] = types[k + 1];
        }
    }
    t[51] = 'n';
    std::vector<DWORD> shader = {D3DPS_VERSION(3, 0), D3DSHADER_COMMENT(DWORD(t.size() + 1)), MAKEFOURCC('C', 'T', 'A', 'B')};
    shader.insert(shader.end(), t.begin(), t.end());
    shader.push_back(D3DSIO_END);
    ID3DXConstantTable* nested = nullptr;
    ASSERT_EQ(D3DXGetShaderConstantTable(shader.data(), &nested), D3D_OK);
    std::vector<float> values(64);
    for (size_t k = 0; k < values.size(); ++k) values[k] = float(k);
    ASSERT_EQ(device->SetPixelShaderConstantF(4, std::vector<float>(4, -1.0f).data(), 1), D3D_OK);
    EXPECT_EQ(nested->SetFloatArray(device, "n", values.data(), UINT(values.size())), D3D_OK);
    std::vector<float> regs = Constants(0, 5);
    EXPECT_EQ(std::vector<float>(regs.begin(), regs.begin() + 16), std::vector<float>(values.begin(), values.begin() + 16));
    EXPECT_EQ(regs[16], -1.0f);  // c4 is not the constant's
    nested->Release();
}

}  // namespace
