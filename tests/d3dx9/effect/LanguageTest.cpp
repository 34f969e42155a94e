// HLSL as shader authors write it, compiled and drawn into a float target: each case's value
// is computed here from the language rule, and the shaders the platform's compiler refuses
// fail with an error.
#include "d3dx9/effect/FloatTargetFixture.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using d3dx9test::Float4;

class LanguageTest : public d3dx9test::FloatTargetTest {
protected:
    // The shader's uniform `u` is set to (0.5, -0.25, 2, 3) before drawing.
    Float4 RunWithU(const std::string& shader, const char* profile) {
        std::string errors;
        ID3DXEffect* fx = Compile("float4 u;\n" + shader, profile, &errors);
        EXPECT_NE(fx, nullptr) << profile << ":\n" << shader << "\n" << errors;
        if (!fx) return {-99, -99, -99, -99};
        D3DXVECTOR4 u(0.5f, -0.25f, 2, 3);
        EXPECT_EQ(fx->SetVector("u", &u), D3D_OK);
        Draw(fx);
        fx->Release();
        return ReadFloat(1, 1);
    }

    // Draws the effect's pass over the target with `sets` four-component texture coordinate
    // sets, the same at every vertex.
    void DrawWithTexcoords(ID3DXEffect* fx, const float (*sets)[4], int count) {
        DWORD fvf = D3DFVF_XYZRHW | (DWORD(count) << D3DFVF_TEXCOUNT_SHIFT);
        for (int k = 0; k < count; ++k) fvf |= D3DFVF_TEXCOORDSIZE4(k);
        std::vector<float> packed;  // per corner: x, y, z, rhw, then the sets
        for (int v = 0; v < 4; ++v) {
            packed.insert(packed.end(), {v == 1 || v == 2 ? float(SIZE) : 0.0f, v >= 2 ? float(SIZE) : 0.0f, 0, 1});
            for (int k = 0; k < count; ++k) packed.insert(packed.end(), sets[k], sets[k] + 4);
        }
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        ASSERT_EQ(device->SetFVF(fvf), D3D_OK);
        ASSERT_EQ(fx->Begin(nullptr, 0), D3D_OK);
        ASSERT_EQ(fx->Pass(0), D3D_OK);
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, packed.data(), UINT(4 + 4 * count) * sizeof(float)), D3D_OK);
        ASSERT_EQ(fx->End(), D3D_OK);
        ASSERT_EQ(device->EndScene(), D3D_OK);
    }

    void ExpectNear(const Float4& got, const Float4& want, float tolerance, const std::string& what) {
        for (size_t c = 0; c < 4; ++c) EXPECT_NEAR(got[c], want[c], tolerance) << what << " component " << c;
    }

    void ExpectRefused(const std::string& shader, const std::string& message) {
        for (const char* profile : {"ps_2_0", "ps_3_0"}) {
            std::string errors;
            ID3DXEffect* fx = Compile("float4 u;\n" + shader, profile, &errors);
            EXPECT_EQ(fx, nullptr) << profile << ": " << shader;
            if (fx) fx->Release();
            EXPECT_NE(errors.find(message), std::string::npos) << profile << ": " << shader << "\n" << errors;
        }
    }
};

struct ValueCase {
    const char* body;  // of main, with u = (0.5, -0.25, 2, 3)
    Float4 expected;
};

// refract(i, n, eta) = eta i - (eta d + sqrt(k)) n with d = dot(n, i), k = 1 - eta^2 (1 - d^2),
// and 0 where k < 0.
Float4 Refract(Float4 i, Float4 n, float eta) {
    float d = 0;
    for (size_t c = 0; c < 4; ++c) d += n[c] * i[c];
    float k = 1 - eta * eta * (1 - d * d);
    Float4 r = {};
    if (k < 0) return r;
    for (size_t c = 0; c < 4; ++c) r[c] = eta * i[c] - (eta * d + std::sqrt(k)) * n[c];
    return r;
}

TEST_F(LanguageTest, IntrinsicsOfShaderModel2And3) {
    const Float4 i = {0.5f, -0.25f, 2, 3}, n = {0.6f, 0.4f, -0.3f, 1};
    const ValueCase cases[] = {
        {"return refract(u, float4(0.6, 0.4, -0.3, 1), 0.2);", Refract(i, n, 0.2f)},
        {"return refract(float4(u.x * 2, 0, 0, 0), float4(0, 1, 0, 0), 2.0);", {0, 0, 0, 0}},  // total reflection
        {"return float4(refract(u.xy, float2(0.6, 0.4), 0.2), 0, 0);",
         {Refract({0.5f, -0.25f, 0, 0}, {0.6f, 0.4f, 0, 0}, 0.2f)[0], Refract({0.5f, -0.25f, 0, 0}, {0.6f, 0.4f, 0, 0}, 0.2f)[1], 0, 0}},
        {"return determinant(u.z);", {2, 2, 2, 2}},
        {"return determinant(float2x2(u.x, u.y, u.z, u.w));", {1.0f * 1.5f + 0.5f, 2, 2, 2}},
        // 3x3 with a zero row and a 4x4: 1*(-66-70) - 2*(55-63) + 3*(50+54) = 192 (last row and column 0 but w = 1)
        {"return determinant(float3x3(1, 2, 3, 5, -6, 7, 9, 10, 11) * (u.z - 1));", {192, 192, 192, 192}},
        {"return determinant(float4x4(1, 2, 3, 0, 5, -6, 7, 0, 9, 10, 11, 0, 0, 0, 0, u.z - 1));", {192, 192, 192, 192}},
        {"return dst(u * 16, float4(1, 0.5, 0.25, 0.125));", {1, -2, 32, 0.125f}},
        {"return dst(u.w, 4.0);", {1, 12, 3, 4}},
        // A matrix that is not square: the determinant of its leading square part.
        {"float3x4 m = {1, 2, 0, 9, 3, 4, 0, 9, 0, 0, 2, 9}; return determinant(m);", {-4, -4, -4, -4}},
    };
    for (const char* profile : {"ps_2_0", "ps_3_0"})
        for (const ValueCase& c : cases)
            ExpectNear(RunWithU(std::string("float4 main() : COLOR { ") + c.body + " }", profile), c.expected, 1e-4f,
                       std::string(profile) + ": " + c.body);
    ExpectRefused("float4 main() : COLOR { return determinant(u.xy); }", "'determinant': no matching 1 parameter");
    ExpectRefused("float4 main() : COLOR { return dst(u.xy, u.xy); }", "'dst': no matching 2 parameter");
    // Argument shapes the intrinsics refuse: matrices where vectors are meant, matrices
    // mixed with vectors, a vector to transpose.
    const std::pair<const char*, const char*> refused[] = {
        {"float1x3 m = 1; return length(m);", "'length': no matching 1 parameter"},
        {"float1x1 m = 1; return dst(m, m);", "'dst': no matching 2 parameter"},
        {"float2x2 a = 1, b = 2; return float4(clamp(a, b, u));", "'clamp': no matching 3 parameter"},
        {"return transpose(u);", "'transpose': no matching 1 parameter"},
    };
    for (const auto& [body, message] : refused) ExpectRefused(std::string("float4 main() : COLOR { ") + body + " }", message);
}

// fwidth is |ddx| + |ddy|, ps_3_0 only: x * x over the pixel positions has gradients 2x + 1
// (to the next pixel) and 0.
TEST_F(LanguageTest, FwidthIsTheSumOfTheAbsoluteGradients) {
    Float4 got = Run("float4 main(float2 p : VPOS) : COLOR { return fwidth(p.x * p.x - p.y); }", "ps_3_0", 2, 2);
    // Pixels 2 and 3 share a 2x2 quad: the gradient is 3*3 - 2*2 = 5 across x, 1 across y.
    EXPECT_EQ(got, (Float4{6, 6, 6, 6}));
    std::string errors;
    EXPECT_EQ(Compile("float4 main(float2 t : TEXCOORD0) : COLOR { return fwidth(t.x); }", "ps_2_0", &errors), nullptr);
    EXPECT_NE(errors.find("needs ps_3_0"), std::string::npos) << errors;
}

TEST_F(LanguageTest, SwitchSelectsFallsThroughStackedLabelsAndBreaks) {
    const char* shader = R"(
        float4 main() : COLOR {
            float4 c = 0;
            for (int k = 0; k < 4; k++) {
                switch ((int)u[k] + 1) {
                case 0:
                case 1: c[k] = 10; break;              // u.y = -0.25 -> 1, u.x = 0.5 -> 1
                case 3: c[k] = 30; if (u.x > 0) break; c[k] = 99; break;
                default: c[k] = 40; continue;
                }
                c[k] += 1;
            }
            return c;
        })";
    EXPECT_EQ(RunWithU(shader, "ps_3_0"), (Float4{11, 11, 31, 40}));
    EXPECT_EQ(RunWithU("float4 main() : COLOR { switch ((int)u.w) { case 3: return 1; default: return 2; } }", "ps_2_0"),
              (Float4{1, 1, 1, 1}));
    ExpectRefused("float4 main() : COLOR { float4 c = 0; switch ((int)u.x) { case 0: c = 1; case 1: c = 2; break; } return c; }",
                  "a case with statements must break or return");
    ExpectRefused("float4 main() : COLOR { switch ((int)u.x) { case 0: return 1; case 1: } return 0; }",
                  "a case with statements must break or return");
    ExpectRefused("float4 main() : COLOR { int a = 1; switch ((int)u.x) { case 1 + a: return 1; } return 0; }",
                  "case labels must be literal integer expressions");
    ExpectRefused("float4 main() : COLOR { switch (u.x) { case 0.5: return 1; } return 0; }",
                  "case labels must be literal integer expressions");
    ExpectRefused("float4 main() : COLOR { switch ((int)u.x) { case 1: return 1; case 1: return 2; } return 0; }",
                  "duplicate case label 1");
}

// A conditional's condition selects per component when it has the result's shape; one
// component on either side broadcasts; other shapes are refused.
TEST_F(LanguageTest, ConditionalShapes) {
    EXPECT_EQ(RunWithU("float4 main() : COLOR { float1x1 a = 2, b = 3; return float4(float4(1, 0, 0, 1) ? a : b); }", "ps_2_0"),
              (Float4{2, 3, 3, 2}));
    EXPECT_EQ(RunWithU("float4 main() : COLOR { float2x2 c = {1, 0, 0, 1}, a = {1, 2, 3, 4}, b = {5, 6, 7, 8};"
                       " return float4(c ? a : b); }",
                       "ps_2_0"),
              (Float4{1, 6, 7, 4}));
    for (const char* expr : {"u ? float2x2(1, 2, 3, 4) : float2x2(5, 6, 7, 8)", "float2x2(1, 0, 0, 1) ? u : u",
                             "u.xyz ? u : u", "0 ? float2x4(u, u) : float3x2(u, u.xy)"})
        ExpectRefused(std::string("float4 main() : COLOR { return float4(") + expr + "); }",
                      "condition and result sizes differ");
}

// if and loop conditions take exactly one component: wider values are refused, not truncated.
TEST_F(LanguageTest, ConditionsMustBeOneComponent) {
    EXPECT_EQ(RunWithU("float4 main() : COLOR { float1x1 m = u.x; if (m) return 1; return 0; }", "ps_2_0"), (Float4{1, 1, 1, 1}));
    for (const char* stmt : {"if (u.xy) return 1;", "while (u.xy) return 1;", "for (; u.xy; ) return 1;",
                             "do { } while (u.xy);"})
        ExpectRefused(std::string("float4 main() : COLOR { ") + stmt + " return 0; }",
                      "conditional expressions must evaluate to a scalar");
}

// Samplers without a binding take registers in declaration order, not in order of use.
TEST_F(LanguageTest, UnboundSamplersAreNumberedInDeclarationOrder) {
    auto make = [&](float value) {
        IDirect3DTexture9* tex = nullptr;
        EXPECT_EQ(device->CreateTexture(1, 1, 1, 0, D3DFMT_R32F, D3DPOOL_MANAGED, &tex, nullptr), D3D_OK);
        D3DLOCKED_RECT locked;
        EXPECT_EQ(tex->LockRect(0, &locked, nullptr, 0), D3D_OK);
        *static_cast<float*>(locked.pBits) = value;
        tex->UnlockRect(0);
        return tex;
    };
    IDirect3DTexture9* tex[3] = {make(0), make(1), make(2)};
    for (DWORD s = 0; s < 3; ++s) ASSERT_EQ(device->SetTexture(s, tex[s]), D3D_OK);
    Float4 got = Run("sampler a; sampler b; sampler c : register(s0); sampler d;\n"
                     "float4 main() : COLOR { return 100 * tex2D(d, 0.5) + 10 * tex2D(b, 0.5) + tex2D(c, 0.5); }",
                     "ps_2_0");
    // c is bound to s0; of the free ones b (declared before d) gets s1, d s2; a is unused.
    EXPECT_EQ(got[0], 210.0f);
    // Elements of a sampler array take consecutive registers, from a binding too.
    EXPECT_EQ(Run("sampler s[3]; float4 main() : COLOR { return 100 * tex2D(s[2], 0.5) + 10 * tex2D(s[1], 0.5) + tex2D(s[0], 0.5); }",
                  "ps_2_0")[0],
              210.0f);
    EXPECT_EQ(Run("sampler s[2] : register(s1); float4 main() : COLOR { return 10 * tex2D(s[1], 0.5) + tex2D(s[0], 0.5); }",
                  "ps_2_0")[0],
              21.0f);
    for (IDirect3DTexture9* t : tex) {
        t->Release();
    }
    for (DWORD s = 0; s < 3; ++s) device->SetTexture(s, nullptr);
}

TEST_F(LanguageTest, ArraysOfSeveralDimensionsSizedByConstantsOrTheirInitializer) {
    const ValueCase cases[] = {
        // a[2][3] holds 2 rows of 3: a[1][2] is the sixth element, a[1] a row.
        {"float2 a[2][3] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}; return float4(a[1][2], a[0][1]);", {11, 12, 3, 4}},
        {"float a[2][2][2] = {1, 2, 3, 4, 5, 6, 7, 8}; float b[2] = a[1][0]; return float4(a[1][1][0], a[0][1][1], b[0], b[1]);",
         {7, 4, 5, 6}},
        // Dimensions from literal arithmetic and from constants declared before.
        {"const int n = 2 * 2; float a[(n + 2) / 3][n - 1] = {1, 2, 3, 4, 5, 6}; return float4(a[1][0], a[0][2], 0, 0);",
         {4, 3, 0, 0}},
        // The first dimension of "[]" is what the initializer fills.
        {"float4 a[] = {10, 20, 30, 40, 50, 60, 70, 80}; return a[1];", {50, 60, 70, 80}},
        {"float2 a[][3] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}; return float4(a[1][0], a[1][1]);", {7, 8, 9, 10}},
        {"float2 a[2] = {1, 2, 3, 4}; float2 b[] = a; return float4(b[1], b[0]);", {3, 4, 1, 2}},
        // Brace lists give integer members integer values.
        {"struct S { float f; int i; bool b; } s = {7.5, 8.9, 0.25}; return float4(s.f, s.i, s.b, 0);", {7.5f, 8, 1, 0}},
    };
    for (const char* profile : {"ps_2_0", "ps_3_0"})
        for (const ValueCase& c : cases)
            EXPECT_EQ(RunWithU(std::string("float4 main() : COLOR { ") + c.body + " }", profile), c.expected) << profile << ": " << c.body;
    // A global constant sizes a global array.
    EXPECT_EQ(RunWithU("static const int SIZE = 3; static const float a[SIZE] = {1, 2, 3};\n"
                       "float4 main() : COLOR { return float4(a[2], a[0], 0, 0); }",
                       "ps_2_0"),
              (Float4{3, 1, 0, 0}));
    // A global "[]" takes its size from its literal initializer, constructors included.
    EXPECT_EQ(RunWithU("float2 g[][2] = {1, 2, 3, 4, float2(5, 6), 7, 8};\n"
                       "float4 main() : COLOR { return float4(g[1][0], g[0][1]); }",
                       "ps_2_0"),
              (Float4{5, 6, 3, 4}));
    ExpectRefused("float2 g[] = {1, 2, 3}; float4 main() : COLOR { return g[0].x; }", "does not fill whole array elements");
    ExpectRefused("float4 main() : COLOR { float a[u.x] = {1}; return a[0]; }", "array dimensions must be literal scalar expressions");
    ExpectRefused("float4 main() : COLOR { float a[2][2] = {1, 2, 3, 4}; return a[1][2]; }", "array index out of bounds");
    ExpectRefused("float4 main() : COLOR { float2 a[] = {1, 2, 3}; return a[0].x; }", "does not fill whole array elements");
    ExpectRefused("float4 main() : COLOR { float4 a[]; return 0; }", "an implicit array size needs an initializer");
    ExpectRefused("struct S { int n; float4 a[]; }; float4 main() : COLOR { S s = (S)0; return 0; }",
                  "struct members need an array size");
    // An array argument may have another shape with as many components of the same type.
    EXPECT_EQ(RunWithU("float f(float a[2][3]) { return 100 * a[0][0] + 10 * a[0][2] + a[1][2]; }\n"
                       "float4 main() : COLOR { float b[3][2] = {1, 2, 3, 4, 5, 6}; return f(b); }",
                       "ps_2_0"),
              (Float4{136, 136, 136, 136}));
    for (const char* call : {"int b[2] = {2, 5}; return f(b);", "float b = 4; return f(b);", "float2 b = 4; return f(b);"})
        ExpectRefused(std::string("float f(float a[2]) { return a[0]; } float4 main() : COLOR { ") + call + " }",
                      "no matching 1 parameter function");
}

// ps_2_0 reaches few component orders with one swizzle: components computed where their
// sources lie, scalar instructions lane by lane, and gathering moves that keep signs.
TEST_F(LanguageTest, ComponentsInOrdersNoPs20SwizzleReaches) {
    const ValueCase cases[] = {
        {"float2 d = u.xy - u.xw; return float4(d, -u.wx);", {0, -3.25f, -3, -0.5f}},
        {"float2 d = u.xz * u.xz + u.yw; return float4(d, d.yx);", {0, 7, 7, 0}},
        {"return float4(log2(u.zw), 1 / u.wz);", {1, 1.5849625f, 1.0f / 3, 0.5f}},
        {"int2 z = u.zw * 4; int2 w = u.wz; return float4(z / w, z % w);", {2, 6, 2, 0}},
    };
    for (const char* profile : {"ps_2_0", "ps_3_0"})
        for (const ValueCase& c : cases)
            ExpectNear(RunWithU(std::string("float4 main() : COLOR { ") + c.body + " }", profile), c.expected, 1e-5f,
                       std::string(profile) + ": " + c.body);
}

// A ps_3_0 loop counted by a uniform int reads uniform arrays and input arrays at its
// counter through aL (loop aL, i#; c#[aL], v#[aL]); other indices keep rep and select the
// element by comparison. Both on HAL and on REF.
TEST_F(LanguageTest, Ps30LoopsReadUniformArraysAtTheirCounter) {
    const std::string head = "int n = 3;\nfloat4 w[4] = {1, 0, 0, 0,  0, 2, 0, 0,  0, 0, 3, 0,  0, 0, 0, 4};\n"
                             "float k[4] = {10, 20, 30, 40};\n";
    struct LoopCase {
        const char* body;
        DWORD loop;      // the first of loop (27) and rep (38) in the shader
        Float4 three, two;  // with n = 3 and n = 2
    };
    const LoopCase cases[] = {
        // sum over i < n of w[i] (i + 1) + k[i]
        {"float4 main() : COLOR { float4 s = 0; for (int i = 0; i < n; i++) s += w[i] * (i + 1) + k[i]; return s; }", 27,
         {61, 64, 69, 60}, {31, 34, 30, 30}},
        // Each loop reads at its own counter: w[i] + k[i], and (i + 1) times the first n of w.
        {"float4 main() : COLOR { float4 s = 0;\n"
         "  for (int i = 0; i < n; i++) { s += w[i] + k[i]; for (int j = 0; j < n; j++) s += w[j] * (i + 1); } return s; }",
         27, {67, 74, 81, 60}, {34, 38, 30, 30}},
        // Elements away from the counter: rep, and the element selected by comparison.
        {"float4 main() : COLOR { float4 s = 0; for (int i = 0; i < n; i++) s += w[i + 1] + k[n - 1 - i]; return s; }",
         38, {60, 62, 63, 64}, {30, 32, 33, 30}},
    };
    // The first opcode among loop (27) and rep (38) in the pass's pixel shader.
    auto loopKind = [](ID3DXEffect* fx) -> DWORD {
        D3DXPASS_DESC d = {};
        fx->GetPassDesc(fx->GetPass(fx->GetTechnique(0), 0), &d);
        for (const DWORD* t = d.pPixelShaderFunction + 1; t && *t != 0x0000FFFF; t += 1 + ((*t & 0xFFFF) == 0xFFFE ? (*t >> 16) & 0x7FFF : (*t >> 24) & 0xF))
            if ((*t & 0xFFFF) == 27 || (*t & 0xFFFF) == 38) return *t & 0xFFFF;
        return 0;
    };
    for (D3DDEVTYPE type : {D3DDEVTYPE_HAL, D3DDEVTYPE_REF}) {
        if (type == D3DDEVTYPE_REF) {  // the same target on a reference device
            target->Release();
            target = nullptr;
            device->Release();
            device = nullptr;
            CreateWindowed(SIZE, SIZE, D3DDEVTYPE_REF);
            ASSERT_EQ(device->CreateRenderTarget(SIZE, SIZE, D3DFMT_A32B32G32R32F, D3DMULTISAMPLE_NONE, 0, FALSE, &target, nullptr), D3D_OK);
            ASSERT_EQ(device->SetRenderTarget(0, target), D3D_OK);
        }
        const char* name = type == D3DDEVTYPE_REF ? "REF" : "HAL";
        for (const LoopCase& c : cases) {
            std::string errors;
            ID3DXEffect* fx = Compile(head + c.body, "ps_3_0", &errors);
            ASSERT_NE(fx, nullptr) << errors;
            EXPECT_EQ(loopKind(fx), c.loop) << c.body;
            Draw(fx);
            EXPECT_EQ(ReadFloat(1, 1), c.three) << name << ": " << c.body;
            ASSERT_EQ(fx->SetInt("n", 2), D3D_OK);
            Draw(fx);
            EXPECT_EQ(ReadFloat(1, 1), c.two) << name << ": " << c.body;
            fx->Release();
        }
        // An input array of successive registers, read at the counter: v[aL].
        std::string errors;
        ID3DXEffect* fx = Compile("int n = 3;\nfloat4 main(float4 t[3] : TEXCOORD0) : COLOR {\n"
                                  "  float4 s = 0; for (int i = 0; i < n; i++) s += t[i] * (i + 1); return s; }",
                                  "ps_3_0", &errors);
        ASSERT_NE(fx, nullptr) << errors;
        EXPECT_EQ(loopKind(fx), 27u);
        const float sets[3][4] = {{1, 0, 0, 0}, {0, 10, 0, 0}, {0, 0, 100, 0}};
        DrawWithTexcoords(fx, sets, 3);
        EXPECT_EQ(ReadFloat(1, 1), (Float4{1, 20, 300, 0})) << name;  // t[i] times i + 1
        fx->Release();
    }
}

// A matrix input reads one register per column from its semantic's index on; an array of
// them as many per element.
TEST_F(LanguageTest, MatrixInputsReadARegisterPerColumn) {
    const float sets[6][4] = {{10, 11, 12, 13}, {20, 21, 22, 23}, {30, 31, 32, 33},
                              {40, 41, 42, 43}, {50, 51, 52, 53}, {60, 61, 62, 63}};
    struct Case {
        const char* shader;
        Float4 expected;
    } const cases[] = {
        {"struct S { float4x2 m[2] : TEXCOORD0; };\n"
         "float4 main(S s) : COLOR { return float4(s.m[0][0].x, s.m[0][1].x, s.m[1][0].x, s.m[1][1].x); }",
         {10, 11, 30, 31}},
        // (r, c) is lane r of TEXCOORD1 + c.
        {"float4 main(float2x3 m : TEXCOORD1) : COLOR { return float4(m[0][0], m[1][2], m[0][1], m[1][0]); }",
         {20, 41, 30, 21}},
    };
    for (const char* profile : {"ps_2_0", "ps_3_0"})
        for (const Case& c : cases) {
            std::string errors;
            ID3DXEffect* fx = Compile(c.shader, profile, &errors);
            ASSERT_NE(fx, nullptr) << profile << ": " << c.shader << "\n" << errors;
            DrawWithTexcoords(fx, sets, 6);
            EXPECT_EQ(ReadFloat(1, 1), c.expected) << profile << ": " << c.shader;
            fx->Release();
        }
}

TEST_F(LanguageTest, CastsAndConversionsComponentByComponent) {
    const ValueCase cases[] = {
        // Structs and arrays convert to each other and to vectors component by component;
        // float to int truncates.
        {"struct S { float3 a; int b; }; float f[4] = {1, 2, 3, 4.5}; S s = (S)f; return float4(s.a.zy, s.b, 0);", {3, 2, 4, 0}},
        {"struct S { float3 a; int b; float c; }; S s = {5, 6, 7, 8.8, 9}; float f[4] = (float[4])s; return float4(f);", {5, 6, 7, 8}},
        {"float f[6] = {1.5, 2, 3, 4, 5, 6}; int i[4] = (int[4])f; return float4(i[0], i[1], i[2], i[3]);", {1, 2, 3, 4}},
        {"float f[4] = {1, 2, 3, 4}; return float4(f);", {1, 2, 3, 4}},
        {"float f[5] = {1, 2, 3, 4, 5}; int1x4 m = (int1x4)f; return float4(m);", {1, 2, 3, 4}},
        {"float4x1 m = {1, 2, 3, 4}; int a[3] = (int[3])m; return float4(a[0], a[1], a[2], 0);", {1, 2, 3, 0}},
        // floatNx1 and float1xN truncate to vectors implicitly; a vector fills a float1xN.
        {"float4x1 m = {1, 2, 3, 4}; float3 v = m; return float4(v, 0);", {1, 2, 3, 0}},
        {"float1x3 m = float4(5, 6, 7, 8); return float4(m, 0);", {5, 6, 7, 0}},
    };
    for (const char* profile : {"ps_2_0", "ps_3_0"})
        for (const ValueCase& c : cases)
            EXPECT_EQ(RunWithU(std::string("float4 main() : COLOR { ") + c.body + " }", profile), c.expected) << profile << ": " << c.body;
    // A texture passes along inside structs; a cast keeps it where it sits.
    EXPECT_EQ(RunWithU("Texture2D tex; struct P { int2 a; Texture2D t; float c; }; struct Q { float a[2]; Texture2D t; int c; };\n"
                       "float4 main() : COLOR { P p = {1, 2, tex, 7.5}; Q q = (Q)p; return float4(q.a[1], q.c, 0, 0); }",
                       "ps_2_0"),
              (Float4{2, 7, 0, 0}));
    ExpectRefused("Texture2D tex; struct P { Texture2D t; float c; }; struct Q { float c; Texture2D t; };\n"
                  "float4 main() : COLOR { P p = {tex, 1}; Q q = (Q)p; return q.c; }",
                  "cannot convert from 'struct P' to 'struct Q'");
    // Dropping components through a matrix that is not a row, or into a column, is refused.
    for (const char* body : {"struct S { float2 a; float3 b; }; S s = {1, 2, 3, 4, 5}; float2x2 m = (float2x2)s; return m[0].xyxy;",
                             "float3x2 m = {1, 2, 3, 4, 5, 6}; float a[4] = (float[4])m; return a[0];",
                             "float4 v = u; float3x1 m = (float3x1)v; return m[0].x;",
                             "float2x2 m = {1, 2, 3, 4}; float3 v = (float3)m; return v.x;"})
        ExpectRefused(std::string("float4 main() : COLOR { ") + body + " }", "cannot convert from");
    ExpectRefused("float3x1 f() { return float4(1, 2, 3, 4); } float4 main() : COLOR { return float4(f(), 0); }",
                  "cannot convert from 'float4' to 'float3x1'");
}

// The template spellings vector<T, n> and matrix<T, r, c> (bare: float4 and float4x4) as
// types and constructors, DWORD as a type name, and an output of one column.
TEST_F(LanguageTest, TemplateTypeSpellingsAndColumnOutputs) {
    EXPECT_EQ(RunWithU("float4 main() : COLOR { vector<float, 3> v = vector<float, 3>(1, 2, 3); return vector(v, u.w); }", "ps_2_0"),
              (Float4{1, 2, 3, 3}));
    EXPECT_EQ(RunWithU("float4 main() : COLOR { matrix m = matrix<float, 4, 4>(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);"
                       " DWORD k = 2; return m[k]; }",
                       "ps_2_0"),
              (Float4{9, 10, 11, 12}));
    EXPECT_EQ(RunWithU("float4x1 main() : SV_Target { return float4(0.5, 1, 2, 4); }", "ps_3_0"), (Float4{0.5f, 1, 2, 4}));
    // "unsigned int" is uint; string and texture take any letter case, and a typedef may
    // take such a spelling for itself.
    EXPECT_EQ(RunWithU("unsigned int n = 3; String s = \"x\"; teXture t; typedef float4 sTring;\n"
                       "float4 main() : COLOR { sTring v = u; unsigned int2 k = uint2(1, 2); return v * n + k.y; }",
                       "ps_2_0"),
              (Float4{3.5f, 1.25f, 8, 11}));
    for (const char* decl : {"unsigned uint n;", "unsigned float n;", "typedef int I[2]; unsigned I n;"})
        ExpectRefused(std::string(decl) + " float4 main() : COLOR { return 0; }", "syntax error");
}

// A uniform struct: each member starts a constant register, matrices take one register per
// column; its value is set as a whole. cbuffer members are globals; a derived struct's
// member shadows its base's.
TEST_F(LanguageTest, UniformStructsConstantBuffersAndDerivedStructs) {
    std::string errors;
    ID3DXEffect* fx = Compile("struct L { float a; float2x2 m; float3 b[2]; };\n"
                              "cbuffer Values : register(b0) { L light; float k; };\n"
                              "float4 main() : COLOR { return float4(light.a + k, light.m[1][0], light.b[1].z, light.m[0][1]); }",
                              "ps_2_0", &errors);
    ASSERT_NE(fx, nullptr) << errors;
    // a, m (row-major values), b[0], b[1]
    const float value[] = {1, 10, 20, 30, 40, 0, 0, 0, 5, 6, 7};
    ASSERT_EQ(fx->SetValue("light", value, sizeof value), D3D_OK);
    ASSERT_EQ(fx->SetFloat("k", 0.5f), D3D_OK);
    Draw(fx);
    fx->Release();
    EXPECT_EQ(ReadFloat(1, 1), (Float4{1.5f, 30, 7, 20}));
    EXPECT_EQ(RunWithU("struct A { float4 x; float4 y; }; struct B : A { float4 z; }; struct C : B { float4 y; };\n"
                       "float4 main() : COLOR { C c = (C)0; c.x = 1; c.y = 2; c.z = 3; return float4(c.x.x, c.y.x, c.z.x,"
                       " ((A)c).y.x); }",
                       "ps_2_0"),
              (Float4{1, 2, 3, 0}));
}

// int and uint, float and half are held alike but overloads tell them apart; a vector
// argument truncates to the overload of its own scalar type.
TEST_F(LanguageTest, OverloadsByScalarSpelling) {
    const char* shader = R"(
        float f(int a) { return 1; }
        float f(uint a) { return 2; }
        float g(float4 x) { return 1; }
        float g(half4 x) { return 2; }
        float4 main() : COLOR {
            int i = 1; uint n = 1;
            return float4(f(i), f(n), f(uint2(1, 1)) * 10 + f(int2(1, 1)),
                          g((half4)u + (half4)u) * 10 + g((half4)u + u));
        })";
    for (const char* profile : {"ps_2_0", "ps_3_0"}) EXPECT_EQ(RunWithU(shader, profile), (Float4{1, 2, 21, 21})) << profile;
    // refract's result has its arguments' type; a vector eta gives its first component.
    EXPECT_EQ(RunWithU("float d(float4 x) { return 1; } float d(half4 x) { return 2; }\n"
                       "float4 main() : COLOR { return float4(d(refract((half4)u, (half4)u, (half)0.5)), d(refract(u, u, 0.5)),"
                       " length(refract(u, u, float2(0.5, 7)) - refract(u, u, 0.5)), 0); }",
                       "ps_2_0"),
              (Float4{2, 1, 0, 0}));
    ExpectRefused("float f(int a) { return 1; } float f(int b) { return 2; } float4 main() : COLOR { return f(1); }",
                  "redefinition of 'f'");
}

// An index computed at run time selects by comparison: the element the index rounds to.
TEST_F(LanguageTest, ComputedIndicesSelectAmongTheElements) {
    const ValueCase cases[] = {
        {"return (u + 1)[u.z];", {3, 3, 3, 3}},
        {"return u.wzyx[u.x * 2];", {2, 2, 2, 2}},
        {"float a[4] = {10, 20, 30, 40}; float4 v[2] = {u, u * 2}; return float4(a[u.w], a[u.z - 0.4], v[u.x * 2].w, 0);",
         {40, 30, 6, 0}},
        {"float4x4 m = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}; return m[u.w];", {13, 14, 15, 16}},
    };
    for (const char* profile : {"ps_2_0", "ps_3_0"})
        for (const ValueCase& c : cases)
            EXPECT_EQ(RunWithU(std::string("float4 main() : COLOR { ") + c.body + " }", profile), c.expected) << profile << ": " << c.body;
    ExpectRefused("float4 main() : COLOR { float4 v = 0; v[u.z] = 1; return v; }",
                  "array index must be a literal expression on this target");
}

// Texture objects sample through the sampler given to their methods.
TEST_F(LanguageTest, TextureObjectMethodsSampleThroughTheirSampler) {
    IDirect3DTexture9* tex = nullptr;
    ASSERT_EQ(device->CreateTexture(2, 2, 2, 0, D3DFMT_R32F, D3DPOOL_MANAGED, &tex, nullptr), D3D_OK);
    const float levels[2][4] = {{1, 2, 3, 4}, {10, 0, 0, 0}};
    for (UINT l = 0; l < 2; ++l) {
        D3DLOCKED_RECT locked;
        ASSERT_EQ(tex->LockRect(l, &locked, nullptr, 0), D3D_OK);
        UINT size = 2 >> l;
        for (UINT y = 0; y < size; ++y)
            for (UINT x = 0; x < size; ++x)
                reinterpret_cast<float*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch)[x] = levels[l][y * 2 + x];
        tex->UnlockRect(l);
    }
    ASSERT_EQ(device->SetTexture(0, tex), D3D_OK);
    IDirect3DTexture9* other = nullptr;
    ASSERT_EQ(device->CreateTexture(1, 1, 1, 0, D3DFMT_R32F, D3DPOOL_MANAGED, &other, nullptr), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(other->LockRect(0, &locked, nullptr, 0), D3D_OK);
    *static_cast<float*>(locked.pBits) = 100;
    other->UnlockRect(0);
    ASSERT_EQ(device->SetTexture(1, other), D3D_OK);
    for (DWORD state : {D3DSAMP_MINFILTER, D3DSAMP_MAGFILTER, D3DSAMP_MIPFILTER})
        ASSERT_EQ(device->SetSamplerState(0, D3DSAMPLERSTATETYPE(state), D3DTEXF_POINT), D3D_OK);
    const char* decls = "Texture2D t; SamplerState s;\n";
    // The method's own sampler (the pair of t and s) takes s0 before s itself takes s1.
    EXPECT_EQ(Run(std::string(decls) + "float4 main() : SV_Target { return tex2D(s, 0.25).x * 10 + t.Sample(s, float2(0.75, 0.75)); }",
                  "ps_2_0")[0],
              1004.0f);
    EXPECT_EQ(Run(std::string(decls) + "float4 main() : SV_Target { return t.SampleLevel(s, float2(0.75, 0.25), 1); }", "ps_3_0")[0],
              10.0f);
    // Given gradients choose the level: none gives level 0, one texture width per pixel the
    // 1x1 level 1 (ps_3_0's texldd).
    EXPECT_EQ(Run("sampler s; float4 main() : COLOR { return tex2Dgrad(s, float2(0.75, 0.75), float2(0, 0), float2(0, 0))"
                  " + 100 * tex2D(s, float2(0.25, 0.25), float2(1, 0), float2(0, 1)); }",
                  "ps_3_0")[0],
              1004.0f);
    std::string errors;
    EXPECT_EQ(Compile("sampler s; float4 main() : COLOR { return tex2Dgrad(s, 0.5, 0, 0); }", "ps_2_0", &errors), nullptr);
    EXPECT_NE(errors.find("with gradients needs ps_3_0"), std::string::npos) << errors;
    EXPECT_EQ(Compile(std::string(decls) + "float4 main() : SV_Target { return t.Load(int3(0, 0, 0)); }", "ps_3_0", &errors), nullptr);
    EXPECT_NE(errors.find("cannot map expression to pixel shader instruction set ('Load'"), std::string::npos) << errors;
    ASSERT_EQ(device->SetTexture(0, nullptr), D3D_OK);
    ASSERT_EQ(device->SetTexture(1, nullptr), D3D_OK);
    tex->Release();
    other->Release();
}

}  // namespace
