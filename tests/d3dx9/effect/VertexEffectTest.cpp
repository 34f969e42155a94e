// Vertex shaders compiled from HLSL and run through effects on the device: a quad placed by a
// matrix parameter, colour and texture coordinates handed to the pixel shader, uniform arrays
// indexed at run time, loops, comparisons and the instructions vertex shaders build them from,
// the device's validator accepting what the compiler emits, and Begin/End keeping the
// application's vertex shader.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "d3dx9/effect/FloatTargetFixture.h"

namespace {

using d3dx9test::Float4;

// A vertex of the quad: object-space position, a diffuse colour and one coordinate pair.
struct Vertex {
    float x, y, z;
    D3DCOLOR diffuse;
    float u, v;
};
constexpr DWORD VERTEX_FVF = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Walks the instruction stream and reports whether an instruction with the opcode occurs.
bool HasOpcode(const DWORD* tokens, DWORD opcode) {
    if (!tokens) return false;
    for (size_t i = 1; tokens[i] != 0x0000FFFFu; ) {
        const DWORD t = tokens[i];
        if ((t & 0xFFFF) == 0xFFFE) {  // comment
            i += 1 + ((t >> 16) & 0x7FFF);
            continue;
        }
        if ((t & 0xFFFF) == opcode) return true;
        i += 1 + ((t >> 24) & 0xF);
    }
    return false;
}

class VertexEffectTest : public d3dx9test::FloatTargetTest {
protected:
    // An effect with technique T, pass P: VertexShader = compile `vs` VS(); and a pixel shader
    // (PS() compiled for ps_3_0 with vs_3_0, else ps_2_0) unless `pixel` is empty.
    ID3DXEffect* CompileVertex(const std::string& source, const char* vs, std::string* errors = nullptr,
                               DWORD flags = 0) {
        const bool three = std::strcmp(vs, "vs_3_0") == 0;
        std::string src = source + "\ntechnique T { pass P { VertexShader = compile " + vs + " VS(); PixelShader = compile " +
                          (three ? "ps_3_0" : "ps_2_0") + " PS(); } }\n";
        ID3DXEffect* fx = nullptr;
        ID3DXBuffer* err = nullptr;
        D3DXCreateEffect(device, src.data(), UINT(src.size()), nullptr, nullptr, flags, nullptr, &fx, &err);
        std::string text = err ? static_cast<const char*>(err->GetBufferPointer()) : "";
        if (errors) *errors = text;
        else EXPECT_NE(fx, nullptr) << vs << ":\n" << src << "\n" << text;
        if (err) err->Release();
        return fx;
    }

    // The pass's vertex shader bytecode.
    const DWORD* VertexCode(ID3DXEffect* fx) {
        D3DXPASS_DESC desc = {};
        EXPECT_EQ(fx->GetPassDesc(fx->GetPass(fx->GetTechnique(0), 0), &desc), D3D_OK);
        return desc.pVertexShaderFunction;
    }

    // Draws the unit square (object space 0..1, texture coordinates equal to the position,
    // one colour) through the effect's pass.
    void DrawSquare(ID3DXEffect* fx, D3DCOLOR color = D3DCOLOR_ARGB(255, 51, 102, 153)) {
        const Vertex quad[4] = {{0, 0, 0.5f, color, 0, 0}, {1, 0, 0.5f, color, 1, 0}, {1, 1, 0.5f, color, 1, 1},
                                {0, 1, 0.5f, color, 0, 1}};
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);
        ASSERT_EQ(device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        ASSERT_EQ(device->SetFVF(VERTEX_FVF), D3D_OK);
        ASSERT_EQ(fx->SetTechnique(fx->GetTechnique(0)), D3D_OK);
        ASSERT_EQ(fx->Begin(nullptr, 0), D3D_OK);
        ASSERT_EQ(fx->Pass(0), D3D_OK);
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof quad[0]), D3D_OK);
        ASSERT_EQ(fx->End(), D3D_OK);
        ASSERT_EQ(device->EndScene(), D3D_OK);
    }

    // Compiles VS (which writes the value under test to TEXCOORD0) with a pass-through pixel
    // shader, covers the target with the square and returns pixel (1, 1).
    Float4 VertexValue(const std::string& body, const char* vs, const std::string& globals = "") {
        const std::string src = globals +
                                "\nstruct Out { float4 p : POSITION; float4 v : TEXCOORD0; };\n"
                                "Out VS(float3 p : POSITION, float2 t : TEXCOORD0) {\n"
                                "  Out o; o.p = float4(p.xy * 2 - 1, 0.5, 1);\n  o.v = 0;\n" +
                                body + "\n  return o;\n}\nfloat4 PS(float4 v : TEXCOORD0) : COLOR { return v; }\n";
        ID3DXEffect* fx = CompileVertex(src, vs);
        if (!fx) return {-99, -99, -99, -99};
        DrawSquare(fx);
        fx->Release();
        return ReadFloat(1, 1);
    }
};

const char* const VERTEX_TARGETS[] = {"vs_2_0", "vs_3_0"};

void ExpectNear(const Float4& got, const Float4& want, const std::string& what) {
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(got[size_t(c)], want[size_t(c)], 1e-5f * std::max(1.0f, std::fabs(want[size_t(c)])))
            << what << " component " << c;
}

// The square placed by a matrix parameter on the left half of the target; the pixel shader
// sees the interpolated coordinates and the vertex colour the vertex shader passes on.
TEST_F(VertexEffectTest, MatrixParameterPlacesTheSquareAndOutputsReachThePixelShader) {
    const char* src =
        "float4x4 world;\n"
        "struct Out { float4 p : POSITION; float4 c : COLOR0; float2 t : TEXCOORD1; };\n"
        "Out VS(float4 p : POSITION, float4 c : COLOR0, float2 t : TEXCOORD0) {\n"
        "  Out o; o.p = mul(p, world); o.c = c; o.t = t; return o;\n}\n"
        "float4 PS(float4 c : COLOR0, float2 t : TEXCOORD1) : COLOR { return float4(t, c.b, c.a); }\n";
    // x' = x - 1 (0..1 to the left half), y' = 2y - 1.
    D3DXMATRIX world;
    world._11 = 1, world._22 = 2, world._33 = 1, world._41 = -1, world._42 = -1, world._44 = 1;
    for (const char* vs : VERTEX_TARGETS) {
        ID3DXEffect* fx = CompileVertex(src, vs);
        ASSERT_NE(fx, nullptr);
        ASSERT_EQ(fx->SetMatrix("world", &world), D3D_OK);
        EXPECT_TRUE(fx->IsParameterUsed("world")) << "read by the vertex shader only";
        DrawSquare(fx);
        for (UINT y = 0; y < SIZE; ++y)
            for (UINT x = 0; x < SIZE; ++x) {
                // Pixel centres at integer coordinates: object x = x / 2, y = 1 - y / 4.
                Float4 want = x < 2 ? Float4{x / 2.0f, 1 - y / 4.0f, 0.6f, 1} : Float4{0, 0, 0, 0};
                ExpectNear(ReadFloat(x, y), want, std::string(vs) + " pixel " + std::to_string(x) + "," + std::to_string(y));
            }
        fx->Release();
    }
}

// Values computed per vertex against the rule: comparisons and selects built without cmp,
// exact selection between values of very different size, sincos, the integer conversions, and
// the library functions vertex shaders have instructions for.
TEST_F(VertexEffectTest, ArithmeticAndSelectsGiveTheComputedValues) {
    const std::string globals = "float4 k = {0.25, -1.5, 3.0, 1e-8};\n";
    struct Case {
        const char* body;
        Float4 want;
    } cases[] = {
        {"o.v = float4(k.x > 0.2, k.x < 0.2, k.y >= -1.5, k.z != 3);", {1, 0, 1, 0}},
        {"o.v = float4(k.x > 0.2 ? k.w : 1, k.y > 0 ? 1 : k.w, max(k.x, k.y), min(k.x, k.y));", {1e-8f, 1e-8f, 0.25f, -1.5f}},
        {"float s, c; sincos(k.z, s, c); o.v = float4(s, c, sin(k.y), cos(k.x));",
         {std::sin(3.0f), std::cos(3.0f), std::sin(-1.5f), std::cos(0.25f)}},
        {"o.v = float4(floor(k.y), ceil(k.y), (int)k.y, frac(k.y));", {-2, -1, -1, 0.5f}},
        {"o.v = float4(abs(k.y), sign(k.y), step(0.3, k.x), dot(k.xy, k.zy));", {1.5f, -1, 0, 3.0f}},
        {"o.v = float4(exp2(k.z), log2(k.z + 1), pow(k.z, 2), sqrt(k.z + 1));", {8, 2, 9, 2}},
        {"o.v = float4(normalize(k.xyz), length(k.xy));",
         {0.25f / std::sqrt(11.3125f), -1.5f / std::sqrt(11.3125f), 3.0f / std::sqrt(11.3125f), std::sqrt(2.3125f)}},
        {"o.v = lerp(float4(0, 1, 2, 3), k, 0.5) + float4(saturate(k.y), 0, 0, 0);",
         {0.125f, -0.25f, 2.5f, 1.5f + 0.5e-8f}},
    };
    for (const char* vs : VERTEX_TARGETS)
        for (const Case& c : cases) ExpectNear(VertexValue(c.body, vs, globals), c.want, std::string(vs) + ": " + c.body);
}

// A computed index reads the array through a0 (mova) rather than by comparisons, elements of
// several registers included; a literal-bounded loop over the array gives the weighted sum.
TEST_F(VertexEffectTest, UniformArraysIndexedAtRunTimeAndLoops) {
    const std::string globals =
        "float4 colors[4] = {{1, 0, 0, 1}, {0, 1, 0, 2}, {0, 0, 1, 3}, {0.5, 0.5, 0.5, 4}};\n"
        "float4x4 bones[3];\nint pick = 2;\nfloat weights[4] = {1, 2, 3, 4};\n";
    for (const char* vs : VERTEX_TARGETS) {
        for (int pick = 0; pick < 4; ++pick) {
            const std::string src = globals +
                                    "struct Out { float4 p : POSITION; float4 v : TEXCOORD0; };\n"
                                    "Out VS(float3 p : POSITION) { Out o; o.p = float4(p.xy * 2 - 1, 0.5, 1);\n"
                                    "  o.v = colors[pick] + colors[3 - pick] * 10; return o; }\n"
                                    "float4 PS(float4 v : TEXCOORD0) : COLOR { return v; }\n";
            ID3DXEffect* fx = CompileVertex(src, vs);
            ASSERT_NE(fx, nullptr);
            EXPECT_TRUE(HasOpcode(VertexCode(fx), D3DSIO_MOVA)) << vs;
            ASSERT_EQ(fx->SetInt("pick", pick), D3D_OK);
            DrawSquare(fx);
            const Float4 colors[4] = {{1, 0, 0, 1}, {0, 1, 0, 2}, {0, 0, 1, 3}, {0.5f, 0.5f, 0.5f, 4}};
            Float4 want;
            for (int c = 0; c < 4; ++c) want[size_t(c)] = colors[pick][size_t(c)] + 10 * colors[3 - pick][size_t(c)];
            ExpectNear(ReadFloat(1, 1), want, std::string(vs) + " pick " + std::to_string(pick));
            fx->Release();
        }
        // Matrices of four registers each: bones[i] with i from the vertex's coordinates (all 1).
        const std::string src = globals +
                                "struct Out { float4 p : POSITION; float4 v : TEXCOORD0; };\n"
                                "Out VS(float3 p : POSITION, float2 t : TEXCOORD0) { Out o;\n"
                                "  o.p = float4(p.xy * 2 - 1, 0.5, 1);\n"
                                "  int i = (int)(t.x * 0 + 1);\n"
                                "  o.v = mul(float4(1, 2, 3, 1), bones[i]); return o; }\n"
                                "float4 PS(float4 v : TEXCOORD0) : COLOR { return v; }\n";
        ID3DXEffect* fx = CompileVertex(src, vs);
        ASSERT_NE(fx, nullptr);
        EXPECT_TRUE(HasOpcode(VertexCode(fx), D3DSIO_MOVA)) << vs;
        D3DXMATRIX bones[3];
        for (int b = 0; b < 3; ++b) {
            for (int r = 0; r < 4; ++r) bones[b].m[r][r] = float(b + 1);
            bones[b].m[3][0] = float(10 * b);  // a translation in x
        }
        ASSERT_EQ(fx->SetMatrixArray("bones", bones, 3), D3D_OK);
        DrawSquare(fx);
        // (1, 2, 3, 1) * bones[1] = (2 + 10, 4, 6, 2).
        ExpectNear(ReadFloat(1, 1), {12, 4, 6, 2}, std::string(vs) + " bones[i]");
        fx->Release();
        // A loop: sum of weights[i] * colors[i].
        ExpectNear(VertexValue("for (int i = 0; i < 4; i++) o.v += weights[i] * colors[i];", vs, globals), {3, 4, 5, 30},
                   std::string(vs) + " loop");
        ExpectNear(VertexValue("float4 a = 0; int n = 0; while (n < 3) { a += colors[n]; n++; } o.v = a;", vs, globals),
                   {1, 1, 1, 6}, std::string(vs) + " while");
    }
}

// A loop counted by a uniform int runs as rep with the count in an integer register: the sum
// follows the count set on the effect, including none; carried values swap correctly, a
// break taken in some pass stops the later ones, and loops nest.
TEST_F(VertexEffectTest, LoopsCountedByAUniformRunAsRep) {
    const std::string globals =
        "float4 colors[4] = {{1, 0, 0, 1}, {0, 1, 0, 2}, {0, 0, 1, 3}, {0.5, 0.5, 0.5, 4}};\n"
        "int count = 4;\nint inner = 2;\n";
    struct Case {
        const char* body;
        Float4 want[5];  // for count = 0 .. 4
    } cases[] = {
        {"float w = 1; for (int i = 0; i < count; i++) { o.v += colors[i] * w; w *= 2; }",
         {{0, 0, 0, 0}, {1, 0, 0, 1}, {1, 2, 0, 5}, {1, 2, 4, 17}, {5, 6, 8, 49}}},
        // x and y trade places each pass; z counts the passes.
        {"float2 ab = float2(1, 2); for (int i = 0; i < count; i++) { ab = ab.yx; o.v.z += 1; } o.v.xy = ab;",
         {{1, 2, 0, 0}, {2, 1, 1, 0}, {1, 2, 2, 0}, {2, 1, 3, 0}, {1, 2, 4, 0}}},
        {"for (int i = 0; i < count; i++) { if (colors[i].z > 0.5) break; o.v += colors[i]; }",
         {{0, 0, 0, 0}, {1, 0, 0, 1}, {1, 1, 0, 3}, {1, 1, 0, 3}, {1, 1, 0, 3}}},
        {"for (int i = 0; i < count; i++) for (int j = 0; j < inner; j++) o.v += colors[j] * (i + 1);",
         {{0, 0, 0, 0}, {1, 1, 0, 3}, {3, 3, 0, 9}, {6, 6, 0, 18}, {10, 10, 0, 30}}},
    };
    for (const char* vs : VERTEX_TARGETS)
        for (const Case& c : cases) {
            const std::string src = globals +
                                    "struct Out { float4 p : POSITION; float4 v : TEXCOORD0; };\n"
                                    "Out VS(float3 p : POSITION) { Out o; o.p = float4(p.xy * 2 - 1, 0.5, 1); o.v = 0;\n" +
                                    std::string(c.body) + "\n  return o; }\nfloat4 PS(float4 v : TEXCOORD0) : COLOR { return v; }\n";
            ID3DXEffect* fx = CompileVertex(src, vs);
            if (!fx) continue;
            EXPECT_TRUE(HasOpcode(VertexCode(fx), D3DSIO_REP)) << vs << ": " << c.body;
            for (int count = 0; count <= 4; ++count) {
                ASSERT_EQ(fx->SetInt("count", count), D3D_OK);
                DrawSquare(fx);
                ExpectNear(ReadFloat(1, 1), c.want[count], std::string(vs) + ": " + c.body + " count " + std::to_string(count));
            }
            fx->Release();
        }
}

// vs_3_0 samples a texture at an explicit level through the effect's sampler state: the
// texel at (0.75, 0.25) of a 2x2 texture, point filtered, on the vertex sampler stage.
TEST_F(VertexEffectTest, Vs3SamplesATextureWithTex2Dlod) {
    const char* src =
        "texture heights;\n"
        "sampler s = sampler_state { Texture = <heights>; MinFilter = POINT; MagFilter = POINT; MipFilter = NONE; };\n"
        "struct Out { float4 p : POSITION; float4 v : TEXCOORD0; };\n"
        "Out VS(float3 p : POSITION) { Out o; o.p = float4(p.xy * 2 - 1, 0.5, 1);\n"
        "  o.v = tex2Dlod(s, float4(0.75, 0.25, 0, 0)); return o; }\n"
        "float4 PS(float4 v : TEXCOORD0) : COLOR { return v; }\n";
    const D3DCOLOR texels[2][2] = {{D3DCOLOR_ARGB(255, 0, 0, 0), D3DCOLOR_ARGB(51, 102, 153, 204)},
                                   {D3DCOLOR_ARGB(255, 255, 255, 255), D3DCOLOR_ARGB(0, 0, 0, 0)}};
    IDirect3DTexture9* texture = MakeTexture(2, 2, D3DFMT_A8R8G8B8, [&](UINT x, UINT y, uint8_t* at) {
        std::memcpy(at + 4 * x, &texels[y][x], 4);
    });
    ID3DXEffect* fx = CompileVertex(src, "vs_3_0");
    ASSERT_NE(fx, nullptr);
    EXPECT_TRUE(HasOpcode(VertexCode(fx), D3DSIO_TEXLDL));
    ASSERT_EQ(fx->SetTexture("heights", texture), D3D_OK);
    DrawSquare(fx);
    ExpectNear(ReadFloat(1, 1), {102 / 255.0f, 153 / 255.0f, 204 / 255.0f, 51 / 255.0f}, "texel (1, 0)");
    fx->Release();
    texture->Release();
}

// Every shader form the compiler emits for vertex targets is taken by the device's validator
// (a refusal fails the effect's creation).
TEST_F(VertexEffectTest, EmittedVertexShadersPassTheDeviceValidator) {
    const std::string globals = "float4 k;\nfloat4x4 m;\nfloat4 arr[8];\nint n;\n";
    const char* bodies[] = {
        "o.v = mul(float4(t, 0, 1), m) + arr[3];",
        "o.v = arr[n] + arr[n + 1] * arr[(int)(t.x * 7)];",
        "float s, c; sincos(t.x * 6, s, c); o.v = float4(s, c, tan(t.y), pow(t.x, k.y));",
        "o.v = t.x > t.y ? k : arr[0]; if (t.y > 0.5) o.v.x = 1; else o.v.y = t.y;",
        "for (int i = 0; i < 4; i++) { if (t.x > i * 0.2) o.v.x += 0.1; else break; }",
        "o.v = float4(normalize(float3(t, 1)), length(t)) + float4(cross(k.xyz, float3(t, 1)), 0);",
        "o.v = float4(step(0.5, t.x), smoothstep(0, 1, t.y), fmod(t.x, 0.3), sign(k.w));",
        "o.v = float4(t.yx, k.zx) * saturate(k.x) + lerp(float4(t, t), k, 0.25) + lit(k.x, k.y, k.z);",
        "o.v = float4(exp(t.x), log(t.y + 1), floor(k.x), round(k.y)) + (float)(n % 3);",
        "for (int i = 0; i < n; i++) { o.v += arr[i] * t.x; if (o.v.x > 4) break; }",
    };
    for (const char* vs : {"vs_2_0", "vs_2_a", "vs_3_0"})
        for (const char* body : bodies) {
            const std::string src = globals +
                                    "struct Out { float4 p : POSITION; float4 v : TEXCOORD0; float f : FOG; float s : PSIZE; };\n"
                                    "Out VS(float3 p : POSITION, float2 t : TEXCOORD0) {\n"
                                    "  Out o; o.p = float4(p, 1); o.v = 0; o.f = t.x; o.s = 1;\n" +
                                    std::string(body) + "\n  return o;\n}\nfloat4 PS(float4 v : TEXCOORD0) : COLOR { return v; }\n";
            ID3DXEffect* fx = CompileVertex(src, vs);
            if (!fx) continue;
            const DWORD* code = VertexCode(fx);
            EXPECT_NE(code, nullptr);
            // Vertex shaders have no cmp and no dp2add.
            EXPECT_FALSE(HasOpcode(code, D3DSIO_CMP)) << vs << ": " << body;
            EXPECT_FALSE(HasOpcode(code, D3DSIO_DP2ADD)) << vs << ": " << body;
            fx->Release();
        }
}

// Begin saves the application's vertex shader and End puts it back, unless the flags say not
// to; VertexShader = NULL in a pass returns to the fixed-function stage.
TEST_F(VertexEffectTest, BeginAndEndKeepTheApplicationsVertexShader) {
    const char* src =
        "float4 VS(float4 p : POSITION) : POSITION { return p; }\n"
        "float4 PS() : COLOR { return 1; }\n";
    ID3DXEffect* fx = CompileVertex(src, "vs_2_0");
    ASSERT_NE(fx, nullptr);
    IDirect3DVertexShader9* mine = nullptr;
    ASSERT_EQ(device->CreateVertexShader(VertexCode(fx), &mine), D3D_OK);
    struct Flags {
        DWORD flags;
        bool restored;
    } runs[] = {{0, true}, {D3DXFX_DONOTSAVESHADERSTATE, false}, {D3DXFX_DONOTSAVESTATE, false}};
    for (const Flags& run : runs) {
        ASSERT_EQ(device->SetVertexShader(mine), D3D_OK);
        ASSERT_EQ(fx->Begin(nullptr, run.flags), D3D_OK);
        ASSERT_EQ(fx->Pass(0), D3D_OK);
        IDirect3DVertexShader9* during = nullptr;
        ASSERT_EQ(device->GetVertexShader(&during), D3D_OK);
        EXPECT_NE(during, nullptr);
        EXPECT_NE(during, mine) << "the pass sets the effect's own shader";
        ASSERT_EQ(fx->End(), D3D_OK);
        IDirect3DVertexShader9* after = nullptr;
        ASSERT_EQ(device->GetVertexShader(&after), D3D_OK);
        EXPECT_EQ(after == mine, run.restored) << "flags " << run.flags;
        EXPECT_EQ(after == during, !run.restored) << "flags " << run.flags;
        if (during) during->Release();
        if (after) after->Release();
    }
    // A pass with VertexShader = NULL leaves no vertex shader set.
    ID3DXEffect* none = nullptr;
    const std::string fixed = "float4 PS() : COLOR { return 1; }\ntechnique T { pass P { VertexShader = NULL; PixelShader = compile ps_2_0 PS(); } }";
    ASSERT_EQ(D3DXCreateEffect(device, fixed.data(), UINT(fixed.size()), nullptr, nullptr, 0, nullptr, &none, nullptr), D3D_OK);
    ASSERT_EQ(device->SetVertexShader(mine), D3D_OK);
    ASSERT_EQ(none->Begin(nullptr, 0), D3D_OK);
    ASSERT_EQ(none->Pass(0), D3D_OK);
    IDirect3DVertexShader9* during = mine;
    ASSERT_EQ(device->GetVertexShader(&during), D3D_OK);
    EXPECT_EQ(during, nullptr);
    ASSERT_EQ(none->End(), D3D_OK);
    none->Release();
    mine->Release();
    fx->Release();
}

// What vertex shaders cannot do is refused with a message saying so, at the offending place.
TEST_F(VertexEffectTest, VertexIllegalConstructsAreRefusedWithClearErrors) {
    struct Case {
        const char* vs;
        const char* source;
        const char* message;
    } cases[] = {
        {"vs_2_0", "sampler s; float4 VS(float4 p : POSITION) : POSITION { return p + tex2D(s, p.xy); }",
         "texture sampling is not available in vs_2_0"},
        {"vs_2_0", "sampler s; float4 VS(float4 p : POSITION) : POSITION { return p + tex2Dlod(s, p); }",
         "texture sampling is not available in vs_2_0"},
        {"vs_3_0", "sampler s; float4 VS(float4 p : POSITION) : POSITION { return p + tex2D(s, p.xy); }",
         "explicit level of detail (tex2Dlod)"},
        {"vs_3_0", "float4 VS(float4 p : POSITION) : POSITION { return p + ddx(p.x); }", "'ddx' is not available in vertex shaders"},
        {"vs_2_0", "float4 VS(float4 p : POSITION) : POSITION { if (p.x > 0) discard; return p; }",
         "discard is not available in vertex shaders"},
        {"vs_2_0", "float4 VS(float4 p : POSITION) : POSITION { clip(p.x); return p; }", "'clip' is not available in vertex shaders"},
        {"vs_2_0", "float4 VS(float4 p : POSITION) : COLOR0 { return p; }", "a vertex shader must write a POSITION output"},
        {"vs_2_0", "float4 VS(float4 p : POSITION, out float4 t : TEXCOORD8) : POSITION { t = p; return p; }",
         "invalid vertex shader output semantic 'TEXCOORD8'"},
        {"vs_2_0", "float4 VS(float4 p : POSITION, out float4 n : NORMAL0) : POSITION { n = p; return p; }",
         "invalid vertex shader output semantic 'NORMAL0'"},
        {"vs_3_0", "float4 VS(float4 p : WHEREVER) : POSITION { return p; }", "invalid vertex shader input semantic 'WHEREVER'"},
        {"vs_1_1", "float4 VS(float4 p : POSITION) : POSITION { return p; }", "vertex shaders before vs_2_0 are not supported"},
        {"vs_2_0", "float4 VS(float4 p : POSITION) : POSITION { float4 r = 0; for (int i = 0; i < 300; i++) r += sin(p * i); return r; }",
         "too many instruction slots"},
        {"vs_2_0", "float4 big[300]; float4 VS(float4 p : POSITION) : POSITION { return big[p.x]; }",
         "maximum constant register index exceeded"},
        {"vs_2_0", "float4 k[14]; float4 VS(float4 p : POSITION) : POSITION {\n"
                   "  float4 s[14]; for (int i = 0; i < 14; i++) s[i] = p * k[i] + i;\n"
                   "  float4 r = 0; for (int j = 13; j >= 0; j--) r = r * s[j] + s[13 - j]; return r; }",
         "Max. allowed by the target (vs_2_0) is 12."},
        {"vs_2_0", "int count; float4 VS(float4 p : POSITION) : POSITION { for (int i = 0; i < count; i++) { p.x += 1; i++; } return p; }",
         "'i' counts a loop run by rep and cannot be changed in its body"},
        {"vs_3_0", "int count; float4 VS(float4 p : POSITION) : POSITION { for (int i = 1; i < count; i++) p.x += 1; return p; }",
         "for (int i = 0; i < count; i++) with count a uniform int"},
        {"vs_2_0", "int n; float4 VS(float4 p : POSITION) : POSITION { for (int a = 0; a < n; a++) for (int b = 0; b < n; b++)"
                   " for (int c = 0; c < n; c++) for (int d = 0; d < n; d++) for (int e = 0; e < n; e++) p.x += 1; return p; }",
         "loops counted by a uniform nest at most 4 deep"},
    };
    for (const Case& c : cases) {
        const std::string src = std::string(c.source) + "\nfloat4 PS() : COLOR { return 1; }\n";
        std::string errors;
        ID3DXEffect* fx = CompileVertex(src, c.vs, &errors);
        EXPECT_EQ(fx, nullptr) << c.vs << ": " << c.source;
        if (fx) fx->Release();
        EXPECT_NE(errors.find(c.message), std::string::npos) << c.vs << ": " << c.source << "\n" << errors;
        EXPECT_NE(errors.find("error X"), std::string::npos) << errors;
    }
}

}  // namespace
