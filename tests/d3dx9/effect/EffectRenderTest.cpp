// Effects compiled and run through the device: a table of language features and
// intrinsics rendered on a quad and read back against values computed here, the demo's
// cubic filter against the filter formula, and the ID3DXEffect calls the demo makes.
//
// Sections: fixture: a quad rendered with an effect and read back; language features and
// intrinsics; the demo's cubic filter; the effect calls: samplers, state saving,
// parameters; creation failures and effect files.
#include <d3dx9.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "d3d9/D3D9Fixture.h"
#include "d3dx9/compiler/CubicEffect.h"
#include "support/SpecialFiles.h"

namespace {

constexpr UINT TARGET = 4;
// The three colour channels differ from one another and from white, so a pixel that the shader
// kills can be told from a drawn one. The discard cases expect exactly this colour back.
constexpr D3DCOLOR CLEAR = 0xFF204060;

// ---- Fixture: a quad rendered with an effect and read back ----

struct Rgb {
    // Channels in 0..1. Alpha is left out because the target's alpha is not compared.
    float r, g, b;
};

// Takes a pixel as 0xAARRGGBB and ignores the top byte: CLEAR gives 0x20 / 255 = 0.125, 0x40 / 255
// = 0.251 and 0x60 / 255 = 0.376.
Rgb Unpack(uint32_t p) { return {((p >> 16) & 0xFF) / 255.0f, ((p >> 8) & 0xFF) / 255.0f, (p & 0xFF) / 255.0f}; }

// Mirrors the saturation that happens when a shader's colour is written to an 8-bit target.
float Clamp01(float v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

// A test builds an effect with Make, draws with DrawConstant or its own Begin/Pass/End sequence,
// then reads the result with Pixel or ReadBack. The device and the window belong to the base
// fixture; an effect returned by Make belongs to the test, which must release it.
class EffectRenderTest : public d3d9test::D3D9Test {
protected:
    void SetUp() override {
        D3D9Test::SetUp();
        // The quads below are given in pixels, and DrawConstant covers exactly 24 by 12. Changing
        // the size here means changing those corner coordinates too.
        CreateWindowed(24, 12);
    }

    // Compiles src; on failure returns null with the error text in *errors.
    ID3DXEffect* Make(const std::string& src, std::string* errors = nullptr) {
        ID3DXEffect* fx = nullptr;
        ID3DXBuffer* err = nullptr;
        // The source is passed with its length, so no terminator is counted.
        HRESULT hr = D3DXCreateEffect(device, src.data(), static_cast<UINT>(src.size()), nullptr, nullptr, D3DXSHADER_DEBUG,
                                      nullptr, &fx, &err);
        // The text is copied before the buffer is released, and becomes empty when there is no
        // buffer, so a string reused between calls does not keep an older message.
        if (errors) *errors = err ? static_cast<const char*>(err->GetBufferPointer()) : "";
        if (err) err->Release();
        // Success and a non-null effect must go together. This does not stop the test, so callers
        // that expect success still have to check the returned pointer.
        EXPECT_EQ(SUCCEEDED(hr), fx != nullptr);
        return fx;
    }

    // Draws a quad over the whole target whose texture coordinate set 0 is (u, v)
    // everywhere, with pass 0 of the effect's first technique.
    void DrawConstant(ID3DXEffect* fx, float u, float v) {
        // All four corners carry the same coordinate, so interpolation gives (u, v) at any pixel
        // and the choice of pixel does not matter. The corners run clockwise on screen, which
        // Direct3D's default culling keeps.
        d3d9test::TexturedVertex quad[4] = {{0, 0, 0, 1, u, v}, {24, 0, 0, 1, u, v}, {24, 12, 0, 1, u, v}, {0, 12, 0, 1, u, v}};
        // The clear comes first so that a discarded pixel shows CLEAR rather than the result of an
        // earlier draw. The ASSERT macros need a void function and leave just this helper when
        // they fail, not the test that called it.
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, CLEAR, 1.0f, 0), D3D_OK);
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        // The vertex format is set on the device, not by the effect, so it is still in place for a
        // test that draws a second quad after this one.
        ASSERT_EQ(device->SetFVF(d3d9test::TEXTURED_FVF), D3D_OK);
        // Selects the first technique even if the caller chose another, so a test of a later
        // technique has to issue its own draw.
        ASSERT_EQ(fx->SetTechnique(fx->GetTechnique(0)), D3D_OK);
        UINT passes = 0;
        ASSERT_EQ(fx->Begin(&passes, 0), D3D_OK);
        // Just pass 0 is drawn, so an effect with more passes would be rendered incompletely; the
        // check refuses it.
        ASSERT_EQ(passes, 1u);
        ASSERT_EQ(fx->Pass(0), D3D_OK);
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof quad[0]), D3D_OK);
        // Begin was given flags 0, so End puts back the device states that the pass changed.
        ASSERT_EQ(fx->End(), D3D_OK);
        ASSERT_EQ(device->EndScene(), D3D_OK);
    }

    // Renders PRELUDE + Main returning expr for target and compares pixel (2, 2).
    void Check(const char* target, const char* expr, Rgb expected, float tolerance);

    uint32_t Pixel(UINT x, UINT y) {
        UINT w, h;
        // Reads the whole target back on each call. The pixels are stored row by row, w to a row,
        // and at() throws if the index falls past the end.
        std::vector<uint32_t> px = ReadBack(w, h);
        return px.at(size_t(y) * w + x);
    }
};

// Shader source placed before the expression of each Check, so a syntax error here fails all the
// table cases. With v = (0.25, 0.75), Loop sums 4 * 0.25 * 0.25 = 0.25; Outs gives a = 0.5, b =
// 0.125 + 0.75 and n = 3, hence 0.75; Masks sets z = 0.25 and x = 0.75, halves the copy in y to
// 0.375 and lowers x to 0.625. The last row of m acts as a translation for a row vector.
const char* const PRELUDE = R"(
float4 k;  // set to (0.5, 2, -1, 0.125)
float4x4 m = {0.5, 0, 0, 0,  0, 0.5, 0, 0,  0, 0, 0, 0,  0.1, 0.2, 0.3, 1};
static const float QUARTER = 0.25;
#define HALF(x) ((x) * 0.5)

float4 Loop(float2 v) {
    float s = 0;
    for (int i = 0; i < 4; i++) { s += v.x * QUARTER; }
    float4 r = 0;
    if (v.y > 0.5) r.x = s; else r.x = 1;
    r.yz = v;
    return r;
}
void Split(float2 v, out float a, inout float b) { a = v.x * 2; b += v.y; }
float4 Outs(float2 v) {
    float a;
    float b = 0.125;
    Split(v, a, b);
    int n = 0;
    while (true) { n++; if (n == 3) break; }
    return float4(a, b, n * 0.25, 1);
}
float4 Masks(float2 v) {
    float4 r = float4(0, 0, 0, 1);
    r.zx = v;
    r.y = r.x;
    r.y *= 0.5;
    r.x -= 0.125;
    return r;
}
float4 Ret(float2 v) {
    if (v.x < 0.5) return float4(0.1, 0.2, 0.3, 1);
    return float4(1, 1, 1, 1);
}
struct Pair { float a; float b; };
float4 Structs(float2 v) {
    Pair p;
    p.a = v.x;
    p.b = v.y;
    float arr[3] = {0.1, 0.2, 0.3};
    return float4(p.b - p.a, arr[2], (float)(int)(v.y * 5) * 0.125, 1);
}
float4 Trig(float2 v) {
    float s, c;
    sincos(v.x, s, c);
    float ip;
    float fp = modf(v.y * 3, ip);
    return float4(s, c, fp + ip * 0.125, 1);
}
// Integer arithmetic truncates (division, modulus, casts toward zero) although ps_2_0
// holds integers in float registers; do-while, compound assignment and ++/--.
float4 Ints(float2 v) {
    int c = 5;
    c /= 2;
    int n = (int)(v.y * 8);
    float a = 0;
    int i = 0;
    do { a += 0.125; i++; } while (i < 3);
    int j = 3;
    j--;
    ++j;
    j += 1;
    int neg = (int)(v.x * -6);
    return float4(c * 0.25 + (n / 4) * 0.25, (n % 4) * 0.125 + a, j * 0.125 + neg * -0.125, 1);
}
// A return inside an unrolled loop, continue, and a block-scoped name shadowing another.
float4 Flow(float2 v) {
    float s = 0;
    for (int i = 0; i < 4; i++) {
        if (i == 1) continue;
        s += 0.125;
    }
    float a = v.x;
    {
        float a = v.y;
        a *= 0.5;
    }
    for (int j = 0; j < 4; j++)
        if (j * 0.25 > v.x) return float4(j * 0.25, s, a, 1);
    return float4(1, 1, 1, 1);
}
float4 NegModf(float v) { float ip; float fp = modf(v, ip); return float4(-fp, -ip * 0.5, 0, 1); }
float4 Kill(float2 v, float edge) { clip(v.x - edge); return float4(1, 1, 1, 1); }
float4 Discard(float2 v) { if (v.y > 0.5) discard; return float4(1, 1, 1, 1); }
)";

void EffectRenderTest::Check(const char* target, const char* expr, Rgb expected, float tolerance) {
    // The expression becomes the whole body of Main, so it must convert to float4 and may use t,
    // k, m and the prelude's functions. The target name goes into the compile statement, which
    // lets one expression be tested under several profiles.
    std::string src = std::string(PRELUDE) + "float4 Main(float2 t : TEXCOORD0) : COLOR { return " + expr +
                      "; }\ntechnique T { pass P { PixelShader = compile " + target + " Main(); } }\n";
    std::string errors;
    ID3DXEffect* fx = Make(src, &errors);
    ASSERT_NE(fx, nullptr) << target << ": " << expr << "\n" << errors;
    // k is set at run time, so the compiler cannot fold expressions on it into constants and the
    // shader has to compute them. These numbers must agree with the comment on k in the prelude
    // and with the expected values in the table.
    D3DXVECTOR4 k(0.5f, 2, -1, 0.125f);
    ASSERT_EQ(fx->SetVector("k", &k), D3D_OK);
    // Fixes t at (0.25, 0.75), the values the expected results are worked out from.
    DrawConstant(fx, 0.25f, 0.75f);
    Rgb got = Unpack(Pixel(2, 2));
    // The tolerance is counted in 8-bit colour steps, and half a step is added for the rounding on
    // the write to the target. A tolerance of 1.5 therefore allows 2 / 255, about 0.008.
    float tol = tolerance / 255.0f + 0.5f / 255.0f;
    EXPECT_NEAR(got.r, Clamp01(expected.r), tol) << target << ": " << expr;
    EXPECT_NEAR(got.g, Clamp01(expected.g), tol) << target << ": " << expr;
    EXPECT_NEAR(got.b, Clamp01(expected.b), tol) << target << ": " << expr;
    // A count of zero shows that neither the device nor the pass kept a reference to the effect.
    EXPECT_EQ(fx->Release(), 0u);
}

// ---- Language features and intrinsics ----

struct FeatureCase {
    // Pasted after "return" in Main, so it is one HLSL expression of type float4, without a
    // semicolon.
    const char* expr;  // evaluated with t = (0.25, 0.75) and k as above
    Rgb expected;
    // In steps of 1 / 255, before the half step that Check adds. The sine, cosine and tangent
    // cases allow 3, more than the plain arithmetic ones.
    float tolerance;
};

TEST_F(EffectRenderTest, LanguageFeaturesAndIntrinsicsRenderTheirValues) {
    // The same numbers Check draws with; they feed the expected values that are computed with the
    // C++ maths functions.
    const float tx = 0.25f, ty = 0.75f;
    // Some results traced: mul(float4(t, 0, 1), m) is (0.25 * 0.5 + 0.1, 0.75 * 0.5 + 0.2, 0.3);
    // with m on the left the rows are dotted instead, giving 0.25 + 0.25 and 0.25. smoothstep at
    // 0.25 is 0.0625 * (3 - 0.5) = 0.15625, and lit gives 0.25 and 0.75 squared. Kill(t, 0.1)
    // clips on 0.15 and draws; Kill(t, 0.5) clips on -0.25 and leaves CLEAR. Discard(t.yx) swaps
    // the coordinate, so its test value 0.25 stays below 0.5.
    const FeatureCase cases[] = {
        {"float4(t, 0.5, 1)", {0.25f, 0.75f, 0.5f}, 1.5f},
        {"float4(k.w, k.x, k.y * 0.25, 1)", {0.125f, 0.5f, 0.5f}, 1.5f},
        {"float4(t.x + t.y * k.x, t.y - t.x, k.x / k.y, 1)", {0.625f, 0.5f, 0.25f}, 1.5f},
        {"float4(t.x < t.y ? 1 : 0, t.x >= 0.5 ? 1 : 0.25, (t.x == 0.25) ? 0.75 : 0, 1)", {1, 0.25f, 0.75f}, 1.5f},
        {"float4((t.x < 0.5 && t.y > 0.5) ? 1 : 0, (t.x > 0.5 || t.y < 0.5) ? 1 : 0, !(t.x > 0.5) ? 0.5 : 0, 1)", {1, 0, 0.5f}, 1.5f},
        {"float4(t.x != t.y, t.x <= 0.25, t.y > 0.75, 1)", {1, 1, 0}, 1.5f},
        // Vector comparisons, and a vector condition selecting per component between scalars.
        {"float4((t > 0.5) ? 1 : 0.25, t < 0.5)", {0.25f, 1, 1}, 1.5f},
        {"float4(abs(k.z) * 0.5, frac(k.y * 1.3), floor(k.y * 1.3) * 0.25, 1)", {0.5f, 0.6f, 0.5f}, 1.5f},
        {"float4(ceil(t.x), clamp(k.y, 0, 0.75), lerp(t.x, t.y, k.x), 1)", {1, 0.75f, 0.5f}, 1.5f},
        {"float4(dot(t, t), length(t) * 0.5, distance(t, float2(0, 0)) * 0.5, 1)", {0.625f, std::sqrt(0.625f) * 0.5f, std::sqrt(0.625f) * 0.5f}, 1.5f},
        {"float4(sin(t.x), cos(t.y), sqrt(t.x), 1)", {std::sin(tx), std::cos(ty), 0.5f}, 3},
        {"float4(tan(t.x), degrees(t.x) / 90, radians(t.y * 60), 1)", {std::tan(tx), 0.25f * 57.2957795f / 90, ty * 60 * 0.0174532925f}, 3},
        {"float4(pow(t.y, 2), exp2(-1 * k.x * 2), log2(2 * k.y) * 0.25, 1)", {0.5625f, 0.5f, 0.5f}, 1.5f},
        {"float4(exp(-t.x), log(1 + t.x), rsqrt(4.0 * t.y + 3.0), 1)", {std::exp(-tx), std::log(1.25f), 1 / std::sqrt(6.0f)}, 1.5f},
        {"float4(max(t.x, t.y), min(t.x, t.y), saturate(k.y), 1)", {0.75f, 0.25f, 1}, 1.5f},
        {"float4(step(0.5, t.x), step(0.5, t.y), smoothstep(0, 1, t.x), 1)", {0, 1, 0.15625f}, 1.5f},
        {"float4(sign(k.z) * -0.5, round(t.y * 3) * 0.25, fmod(k.y + 0.5, 1.0), 1)", {0.5f, 0.5f, 0.5f}, 1.5f},
        {"float4(normalize(float3(k.x * 6, 0, k.y * 2)), 1)", {0.6f, 0, 0.8f}, 2},
        {"float4(cross(float3(t.x * 4, 0, 0), float3(0, t.y * 4, 0)) * 0.25, 1)", {0, 0, 0.75f}, 1.5f},
        {"float4(reflect(float3(t.x, -t.y, 0), float3(0, 1, 0)), 1)", {0.25f, 0.75f, 0}, 1.5f},
        {"mul(float4(t, 0, 1), m)", {0.225f, 0.575f, 0.3f}, 1.5f},
        {"mul(m, float4(0.5, 0.5, 0, 0)) + float4(t.x, 0, 0, 0)", {0.5f, 0.25f, 0}, 1.5f},
        {"float4(transpose(m)[0].w, transpose(m)[1].w, transpose(m)[2].w, 1)", {0.1f, 0.2f, 0.3f}, 1.5f},
        {"float4(all(t) ? 1 : 0, any(t - 0.25) ? 0.5 : 0, all(t - 0.25) ? 1 : 0, 1)", {1, 0.5f, 0}, 1.5f},
        {"float4(lit(t.x, t.y, 2).yz, HALF(t.y), 1)", {0.25f, 0.5625f, 0.375f}, 1.5f},
        {"Loop(t)", {0.25f, 0.25f, 0.75f}, 1.5f},
        {"Outs(t)", {0.5f, 0.875f, 0.75f}, 1.5f},
        {"Masks(t)", {0.625f, 0.375f, 0.25f}, 1.5f},
        {"Ret(t)", {0.1f, 0.2f, 0.3f}, 1.5f},
        {"Structs(t)", {0.5f, 0.3f, 0.375f}, 1.5f},
        {"Trig(t)", {std::sin(tx), std::cos(tx), 0.5f}, 3},
        // n = 6, n / 4 = 1, n % 4 = 2, j = 4, (int)-1.5 = -1
        {"Ints(t)", {0.75f, 0.625f, 0.625f}, 1.5f},
        // Negative arguments: floor(-1.5) = -2, frac(-1.25) = 0.75, ceil(-1.5) = -1; modf keeps
        // the sign (-1.25 = -1 + -0.25); sign(0) = 0; step is 1 at the edge; lit has no
        // diffuse or specular term when n.l < 0.
        {"float4(floor(k.z * 1.5) * -0.25, frac(k.z * 1.25), ceil(k.z * 1.5) * -0.5, 1)", {0.5f, 0.75f, 0.5f}, 1.5f},
        {"NegModf(k.z * 1.25)", {0.25f, 0.5f, 0}, 1.5f},
        {"Flow(t)", {0.5f, 0.375f, 0.25f}, 1.5f},
        {"float4(sign(k.w - 0.125) + 0.5, step(0.25, t.x), lit(-k.x, t.y, 2).z + lit(-k.x, t.y, 2).y + lit(-k.x, t.y, 2).x * 0.25, 1)", {0.5f, 1, 0.25f}, 1.5f},
        // % and fmod take the sign of the dividend: -1.25 % 1 = -0.25
        {"float4((-k.y * 0.625) % 1.0 + 1, fmod(-k.y * 0.625, 1.0) + 1, (k.y * 0.375) % k.x, 1)", {0.75f, 0.75f, 0.25f}, 1.5f},

        {"Kill(t, 0.1)", {1, 1, 1}, 1.5f},
        {"Kill(t, 0.5)", Unpack(CLEAR), 0.5f},
        {"Discard(t)", Unpack(CLEAR), 0.5f},
        {"Discard(t.yx)", {1, 1, 1}, 0.5f},
    };
    // The table runs under both profiles because they reach the results differently: ps_2_0 has no
    // flow-control instructions, so its loops must be unrolled and its branches turned into
    // selects, while ps_3_0 has real ones.
    for (const char* target : {"ps_2_0", "ps_3_0"})
        for (const FeatureCase& c : cases) Check(target, c.expr, c.expected, c.tolerance);
}

// Gradient instructions are not part of plain ps_2_0, so these stay out of the shared table. The
// offsets 0.5 and 0.25 make a zero gradient show up as a definite colour instead of black.
TEST_F(EffectRenderTest, Ps30OnlyIntrinsics) {
    // The coordinate is constant over the quad, so its gradients are zero.
    Check("ps_3_0", "float4(ddx(t.x) + 0.5, ddy(t.y) + 0.25, abs(ddx(t.y)), 1)", {0.5f, 0.25f, 0}, 1.5f);
}

// ps_3_0's pixel position (integer pixel coordinates) and face register (front > 0).
TEST_F(EffectRenderTest, Ps30PositionAndFace) {
    std::string errors;
    // CullMode = NONE is needed for the second draw, whose quad faces away and would otherwise be
    // culled. Dividing by 8 keeps the sampled positions inside 0..1: pixel 5 gives 0.625.
    ID3DXEffect* fx = Make("float4 Main(float2 p : VPOS, float face : VFACE) : COLOR {\n"
                           "  return float4(p.x / 8, p.y / 8, face > 0 ? 1 : 0.25, 1); }\n"
                           "technique T { pass P { CullMode = NONE; PixelShader = compile ps_3_0 Main(); } }\n",
                           &errors);
    ASSERT_NE(fx, nullptr) << errors;
    // Rounds a colour as the target does, so the comparison can be exact: 2 / 8 becomes
    // lround(63.75) = 64, and rgb(0.25, 0.25, 1) is 0x4040FF.
    auto rgb = [](float r, float g, float b) {
        return uint32_t(std::lround(r * 255)) << 16 | uint32_t(std::lround(g * 255)) << 8 | uint32_t(std::lround(b * 255));
    };
    DrawConstant(fx, 0, 0);  // clockwise on screen: front-facing
    EXPECT_EQ(Pixel(2, 2) & 0xFFFFFF, rgb(2 / 8.0f, 2 / 8.0f, 1)) << std::hex << Pixel(2, 2);
    EXPECT_EQ(Pixel(5, 3) & 0xFFFFFF, rgb(5 / 8.0f, 3 / 8.0f, 1)) << std::hex << Pixel(5, 3);
    // The same four corners in the opposite order, so the quad is counter-clockwise on screen and
    // VFACE is negative. The target is not cleared: it holds blue 0xFF from the front-facing quad,
    // so reading 0x40 shows that this quad was drawn too.
    d3d9test::TexturedVertex back[4] = {{0, 0, 0, 1, 0, 0}, {0, 12, 0, 1, 0, 0}, {24, 12, 0, 1, 0, 0}, {24, 0, 0, 1, 0, 0}};
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    // The technique and the vertex format are still those set by DrawConstant. The pass count may
    // be null when it is not needed.
    ASSERT_EQ(fx->Begin(nullptr, 0), D3D_OK);
    ASSERT_EQ(fx->Pass(0), D3D_OK);
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, back, sizeof back[0]), D3D_OK);
    ASSERT_EQ(fx->End(), D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    EXPECT_EQ(Pixel(2, 2) & 0xFF, rgb(0, 0, 0.25f)) << std::hex << Pixel(2, 2);
    EXPECT_EQ(fx->Release(), 0u);
    // ps_2_0 has neither.
    Make("float4 Main(float2 p : VPOS) : COLOR { return p.x; }\n"
         "technique T { pass P { PixelShader = compile ps_2_0 Main(); } }\n",
         &errors);
    // Matches part of the text, so the file name and position in front of the message are not
    // fixed here.
    EXPECT_NE(errors.find("error X4502: invalid input semantic 'VPOS'"), std::string::npos) << errors;
}

// ---- The demo's cubic filter ----

// Catmull-Rom weights, as the fixture effect computes them.
void Weights(float f, float w[4]) {
    // Written in Horner form, with f the fraction between the two middle samples. At f = 0 the
    // weights are (0, 1, 0, 0), and at f = 0.5 they are (-0.0625, 0.5625, 0.5625, -0.0625). They
    // sum to 1, but the outer two are negative between samples, so a filtered colour can leave
    // 0..1 and has to be clamped.
    w[0] = f * (-0.5f + f * (1.0f - 0.5f * f));
    w[1] = 1.0f + f * f * (-2.5f + 1.5f * f);
    w[2] = f * (0.5f + f * (2.0f - 1.5f * f));
    w[3] = f * f * (-0.5f + 0.5f * f);
}

// The demo's path: a texture in stage 0 with point filtering and clamp addressing, the
// Vertex8 quad with eight offset coordinate sets, vSize/d2u by name, Begin/Pass/End.
TEST_F(EffectRenderTest, CubicEffectMatchesTheFilterFormula) {
    // The quad is 20x12 so that no pixel's sample point lies exactly on a texel boundary,
    // where point sampling and the shader's frac may legitimately disagree.
    const UINT TW = 4, TH = 4, W = 20, H = 12;
    // Used both to fill the texture and to compute the expected colours, so the two cannot drift
    // apart. The channels follow different patterns, which exposes swapped channels or axes: texel
    // (1, 2) has v = 0, so red 0, green 255 and blue 60 + 20 = 80. Blue reaches 210 at most, so
    // the mask cuts nothing off.
    auto texel = [](UINT x, UINT y) -> uint32_t {
        static const uint8_t v[4][4] = {{0, 80, 160, 255}, {40, 200, 20, 90}, {255, 0, 128, 60}, {10, 220, 90, 180}};
        uint8_t g = v[y][x];
        return 0xFF000000u | (uint32_t(g) << 16) | (uint32_t(255 - g) << 8) | uint32_t((x * 60 + y * 10) & 0xFF);
    };
    // The callback receives the start of the row and steps to its own texel, four bytes each.
    IDirect3DTexture9* tex = MakeTexture(TW, TH, D3DFMT_A8R8G8B8, [&](UINT x, UINT y, uint8_t* row) {
        uint32_t c = texel(x, y);
        std::memcpy(row + 4 * x, &c, 4);
    });
    // Both sources are held to the same formula, and both must offer the technique TShader and the
    // parameters vSize and d2u.
    for (const char* source : {CUBIC_EFFECT, CUBIC_EFFECT_SCALAR}) {
        std::string errors;
        ID3DXEffect* fx = Make(source, &errors);
        ASSERT_NE(fx, nullptr) << errors;
        D3DXHANDLE technique = fx->GetTechniqueByName("TShader");
        ASSERT_NE(technique, nullptr);
        EXPECT_EQ(fx->GetTechniqueByName("Missing"), nullptr);
        // vSize holds the texture size in texels. d2u.x is the width of two texels, here 0.5: the
        // step from the columns at -1.5 and -0.5 set up below to those at 0.5 and 1.5, which
        // completes a four by four block.
        D3DXVECTOR4 size(float(TW), float(TH), 0, 0), d2u(2.0f / TW, 0, 0, 0);
        EXPECT_EQ(fx->SetVector("vSize", &size), D3D_OK);
        EXPECT_EQ(fx->SetVector("d2u", &d2u), D3D_OK);

        // The member order must match the vertex format set below: a transformed position, then
        // eight coordinate pairs. That is 20 floats, or 80 bytes, and sizeof quad[0] is passed as
        // the stride.
        struct Vertex8 {
            float x, y, z, rhw;
            float uv[16];
        } quad[4];
        const float du = 1.0f / TW, dv = 1.0f / TH;
        const float base[4][4] = {{0, 0, 0, 0}, {float(W), 0, 1, 0}, {float(W), float(H), 1, 1}, {0, float(H), 0, 1}};
        for (int i = 0; i < 4; ++i) {
            quad[i] = {base[i][0], base[i][1], 0, 1, {}};
            for (int set = 0; set < 8; ++set) {
                // Sets 0 to 3 take the column 1.5 texels to the left and sets 4 to 7 the one 0.5
                // to the left; within each group the rows run from -1.5 to 1.5 texels. Set 6, for
                // example, is offset by (-0.125, 0.125) with this 4 by 4 texture.
                quad[i].uv[2 * set] = base[i][2] - (set < 4 ? 1.5f : 0.5f) * du;
                quad[i].uv[2 * set + 1] = base[i][3] + (float(set % 4) - 1.5f) * dv;
            }
        }
        device->SetTexture(0, tex);
        // Point sampling hands the shader unblended texels to weight itself; linear filtering
        // would blend them a second time. Clamp addressing matches the std::clamp used for the
        // expected colours at the border.
        device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
        device->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX8);
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        ASSERT_EQ(fx->SetTechnique(technique), D3D_OK);
        ASSERT_EQ(fx->Begin(nullptr, 0), D3D_OK);
        ASSERT_EQ(fx->Pass(0), D3D_OK);
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof quad[0]), D3D_OK);
        ASSERT_EQ(fx->End(), D3D_OK);
        ASSERT_EQ(device->EndScene(), D3D_OK);

        UINT w, h;
        std::vector<uint32_t> px = ReadBack(w, h);
        // Keeps the largest difference, so a mismatch gives one message rather than up to 720, one
        // for each channel of 20 by 12 pixels.
        int worst = 0;
        for (UINT y = 0; y < H; ++y)
            for (UINT x = 0; x < W; ++x) {
                // Pixel centres sit at integer coordinates, so pixel x interpolates u = x / W.
                float pu = float(x) / W * TW - 0.5f, pv = float(y) / H * TH - 0.5f;
                // The 0.5 subtracted above moves the origin to texel centres. Pixel x = 7 gives 7
                // / 20 * 4 - 0.5 = 0.9, so iu = 0 and the fraction is 0.9. Pixel 0 gives -0.5,
                // where floor yields -1 and a fraction of 0.5; a plain cast would yield 0 and a
                // negative fraction.
                int iu = int(std::floor(pu)), iv = int(std::floor(pv));
                float wx[4], wy[4];
                Weights(pu - iu, wx);
                Weights(pv - iv, wy);
                float sum[3] = {0, 0, 0};
                for (int j = 0; j < 4; ++j)
                    for (int i = 0; i < 4; ++i) {
                        // The four samples run from iu - 1 to iu + 2, and those outside the
                        // texture repeat its edge. For pixel 0, iu = -1 and the columns -2, -1, 0,
                        // 1 become 0, 0, 0, 1.
                        UINT cx = UINT(std::clamp(iu - 1 + i, 0, int(TW) - 1)), cy = UINT(std::clamp(iv - 1 + j, 0, int(TH) - 1));
                        uint32_t c = texel(cx, cy);
                        // The shifts 16, 8 and 0 pick red, green and blue in turn.
                        for (int ch = 0; ch < 3; ++ch) sum[ch] += wx[i] * wy[j] * ((c >> (16 - 8 * ch)) & 0xFF) / 255.0f;
                    }
                uint32_t got = px[size_t(y) * w + x];
                for (int ch = 0; ch < 3; ++ch) {
                    // Clamped after the sum, not term by term, because the negative weights may be
                    // cancelled by later samples.
                    int want = int(std::lround(Clamp01(sum[ch]) * 255));
                    int have = int((got >> (16 - 8 * ch)) & 0xFF);
                    worst = std::max(worst, std::abs(want - have));
                }
            }
        // Two steps of slack cover the different precision of the shader's arithmetic and this
        // one.
        EXPECT_LE(worst, 2) << "largest channel difference from the filter formula";
        EXPECT_EQ(fx->Release(), 0u);
    }
    // Unbinds the texture first, so that the device does not keep it alive after the release.
    device->SetTexture(0, nullptr);
    tex->Release();
}

// ---- The effect calls: samplers, state saving, parameters ----

// A texture parameter bound through sampler_state: SetTexture, the sampler's filter and
// address states applied by the pass, a uniform argument of the compile statement, and the
// previous texture and sampler states back after End.
TEST_F(EffectRenderTest, SamplerStateTexturesAndUniformArguments) {
    IDirect3DTexture9* tex = MakeTexture(2, 1, D3DFMT_A8R8G8B8, [](UINT x, UINT, uint8_t* row) {
        uint32_t c = x == 0 ? 0xFF402010u : 0xFFC08060u;
        std::memcpy(row + 4 * x, &c, 4);
    });
    std::string errors;
    // The first technique passes 2.0 for the uniform gain, which is fixed at compile time and does
    // not become a parameter to set. The other two reach the same sampler through the projected,
    // biased and explicit-level lookups.
    ID3DXEffect* fx = Make(
        "texture image;\n"
        "sampler2D s = sampler_state { Texture = <image>; MinFilter = POINT; MagFilter = POINT; AddressU = WRAP; };\n"
        "float4 Main(float2 t : TEXCOORD0, uniform float gain) : COLOR { return tex2D(s, t + 1.0) * gain; }\n"
        "float4 Forms(float2 t : TEXCOORD0) : COLOR {\n"
        "  return (tex2Dproj(s, float4(t * 4, 0, 4)) + tex2Dbias(s, float4(t, 0, 0))) * 0.5; }\n"
        "float4 Lod(float2 t : TEXCOORD0) : COLOR { return tex2Dlod(s, float4(t, 0, 0)); }\n"
        "technique T { pass P { PixelShader = compile ps_2_0 Main(2.0); } }\n"
        "technique Projected { pass P { PixelShader = compile ps_2_0 Forms(); } }\n"
        "technique Level { pass P { PixelShader = compile ps_3_0 Lod(); } }\n",
        &errors);
    ASSERT_NE(fx, nullptr) << errors;
    ASSERT_EQ(fx->SetTexture("image", tex), D3D_OK);
    EXPECT_EQ(fx->SetTexture("s", tex), D3DERR_INVALIDCALL);  // a sampler is not a texture
    // Both values differ from those in sampler_state (WRAP and POINT), so finding them again after
    // End shows that they were restored and not just left alone.
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    DrawConstant(fx, 0.75f, 0.5f);  // wraps from 1.75 to texel 1
    uint32_t p = Pixel(1, 1) & 0xFFFFFF;
    EXPECT_EQ(p, 0xFFFFC0u) << std::hex << p;  // texel 1 (0xC0, 0x80, 0x60) doubled, saturated
    // A non-null start value: reading null afterwards shows that GetTexture wrote it, and that End
    // put back the empty stage from before the pass.
    IDirect3DBaseTexture9* bound = reinterpret_cast<IDirect3DBaseTexture9*>(1);
    device->GetTexture(0, &bound);
    EXPECT_EQ(bound, nullptr);
    DWORD v = 0;
    device->GetSamplerState(0, D3DSAMP_ADDRESSU, &v);
    EXPECT_EQ(v, DWORD(D3DTADDRESS_CLAMP));
    device->GetSamplerState(0, D3DSAMP_MAGFILTER, &v);
    EXPECT_EQ(v, DWORD(D3DTEXF_LINEAR));
    // tex2Dproj divides by w (undivided, u = 3 would wrap to texel 0), tex2Dbias (no mip
    // levels) and tex2Dlod read level 0: texel 1.
    for (const char* name : {"Projected", "Level"}) {
        // A technique can be named by its string in place of a handle.
        ASSERT_EQ(fx->SetTechnique(name), D3D_OK);
        // Drawn by hand because DrawConstant would switch back to the first technique.
        d3d9test::TexturedVertex quad[4] = {{0, 0, 0, 1, 0.75f, 0.5f}, {24, 0, 0, 1, 0.75f, 0.5f},
                                            {24, 12, 0, 1, 0.75f, 0.5f}, {0, 12, 0, 1, 0.75f, 0.5f}};
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        ASSERT_EQ(fx->Begin(nullptr, 0), D3D_OK);
        ASSERT_EQ(fx->Pass(0), D3D_OK);
        device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof quad[0]);
        ASSERT_EQ(fx->End(), D3D_OK);
        ASSERT_EQ(device->EndScene(), D3D_OK);
        // In Projected, (3, 2) divided by w = 4 is (0.75, 0.5), the same point that tex2Dbias
        // reads, so the average of the two lookups is texel 1 unchanged. A wrong texel from either
        // one would shift the colour.
        EXPECT_EQ(Pixel(1, 1) & 0xFFFFFF, 0xC08060u) << name << std::hex << " " << Pixel(1, 1);
    }
    // D3DXFX_DONOTSAVESAMPLERSTATE leaves the sampler states the pass set.
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    ASSERT_EQ(fx->Begin(nullptr, D3DXFX_DONOTSAVESAMPLERSTATE), D3D_OK);
    ASSERT_EQ(fx->Pass(0), D3D_OK);
    ASSERT_EQ(fx->End(), D3D_OK);
    device->GetSamplerState(0, D3DSAMP_ADDRESSU, &v);
    EXPECT_EQ(v, DWORD(D3DTADDRESS_WRAP));
    // Empties the stage before the counts are checked. The effect goes next and gives up its own
    // reference, which leaves the test's as the last one on the texture.
    device->SetTexture(0, nullptr);
    EXPECT_EQ(fx->Release(), 0u);  // releases its reference to the texture
    EXPECT_EQ(tex->Release(), 0u);
}

TEST_F(EffectRenderTest, BeginSavesAndEndRestoresTheStatesAPassChanges) {
    ID3DXEffect* fx = Make(
        "float4 Main() : COLOR { return 1; }\n"
        "technique T { pass P { CullMode = NONE; AlphaBlendEnable = TRUE; VertexShader = NULL; PixelShader = compile ps_2_0 Main(); } }\n");
    ASSERT_NE(fx, nullptr);
    // Both start values are the opposite of what the pass sets, so applying and restoring are each
    // visible.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    DWORD v = 0;
    // No technique has been selected here, so Begin works with the effect's first one.
    ASSERT_EQ(fx->Begin(nullptr, 0), D3D_OK);
    ASSERT_EQ(fx->Pass(0), D3D_OK);
    device->GetRenderState(D3DRS_CULLMODE, &v);
    EXPECT_EQ(v, DWORD(D3DCULL_NONE));
    IDirect3DPixelShader9* ps = nullptr;
    device->GetPixelShader(&ps);
    EXPECT_NE(ps, nullptr);
    // GetPixelShader adds a reference, which the caller has to give back.
    if (ps) ps->Release();
    ASSERT_EQ(fx->End(), D3D_OK);
    device->GetRenderState(D3DRS_CULLMODE, &v);
    EXPECT_EQ(v, DWORD(D3DCULL_CW));
    device->GetRenderState(D3DRS_ALPHABLENDENABLE, &v);
    EXPECT_EQ(v, DWORD(FALSE));
    // ps still holds the earlier, non-null pointer value, so null here shows that the getter wrote
    // it and that the device has no shader again.
    device->GetPixelShader(&ps);
    EXPECT_EQ(ps, nullptr);

    // D3DXFX_DONOTSAVESHADERSTATE restores the render states but leaves the pass's shader.
    ASSERT_EQ(fx->Begin(nullptr, D3DXFX_DONOTSAVESHADERSTATE), D3D_OK);
    ASSERT_EQ(fx->Pass(0), D3D_OK);
    ASSERT_EQ(fx->End(), D3D_OK);
    device->GetRenderState(D3DRS_CULLMODE, &v);
    EXPECT_EQ(v, DWORD(D3DCULL_CW));
    device->GetPixelShader(&ps);
    EXPECT_NE(ps, nullptr);
    if (ps) ps->Release();
    // Removes the shader left behind by the flag, so the next case starts without one.
    device->SetPixelShader(nullptr);

    // D3DXFX_DONOTSAVESTATE leaves the pass's states in place.
    ASSERT_EQ(fx->Begin(nullptr, D3DXFX_DONOTSAVESTATE), D3D_OK);
    ASSERT_EQ(fx->Pass(0), D3D_OK);
    ASSERT_EQ(fx->End(), D3D_OK);
    // The cull mode was back at CW before this Begin, so NONE shows that End left the pass's
    // value.
    device->GetRenderState(D3DRS_CULLMODE, &v);
    EXPECT_EQ(v, DWORD(D3DCULL_NONE));
    device->SetPixelShader(nullptr);
    // Calls out of order are refused.
    EXPECT_EQ(fx->Pass(0), D3DERR_INVALIDCALL);
    EXPECT_EQ(fx->End(), D3DERR_INVALIDCALL);
    EXPECT_EQ(fx->Release(), 0u);
}

TEST_F(EffectRenderTest, ParametersByNameAndHandle) {
    // The shader uses all four parameters, so none of them is unused when IsParameterUsed is asked
    // below. Their declaration order gives the indices: v is 0, f is 1, m is 2 and n is 3.
    ID3DXEffect* fx = Make(
        "float4 v = {1, 2, 3, 4};\nfloat f;\nfloat4x4 m;\nint n;\n"
        "float4 Main() : COLOR { return v * f + m[0] + n; }\n"
        "technique T { pass P { PixelShader = compile ps_2_0 Main(); } }\n");
    ASSERT_NE(fx, nullptr);
    D3DXVECTOR4 got;
    EXPECT_EQ(fx->GetVector("v", &got), D3D_OK);
    EXPECT_EQ(got.w, 4.0f);
    D3DXHANDLE hv = fx->GetParameterByName(nullptr, "v");
    ASSERT_NE(hv, nullptr);
    D3DXVECTOR4 set(5, 6, 7, 8);
    // Set through the handle and read back by name, to show that both reach the same value.
    EXPECT_EQ(fx->SetVector(hv, &set), D3D_OK);
    EXPECT_EQ(fx->GetVector("v", &got), D3D_OK);
    EXPECT_EQ(got.y, 6.0f);
    EXPECT_EQ(fx->SetFloat("f", 1.5f), D3D_OK);
    FLOAT f = 0;
    // Index 1 among the top-level parameters is f, by order of declaration.
    EXPECT_EQ(fx->GetFloat(fx->GetParameter(nullptr, 1), &f), D3D_OK);
    EXPECT_EQ(f, 1.5f);
    D3DXMATRIX m;
    // An element off the diagonal, so a transposition in just one of the two matrix calls would be
    // noticed.
    m._12 = 9;
    EXPECT_EQ(fx->SetMatrix("m", &m), D3D_OK);
    D3DXMATRIX back;
    EXPECT_EQ(fx->GetMatrix("m", &back), D3D_OK);
    EXPECT_EQ(back._12, 9.0f);
    EXPECT_EQ(fx->SetInt("n", 3), D3D_OK);
    INT n = 0;
    EXPECT_EQ(fx->GetInt("n", &n), D3D_OK);
    EXPECT_EQ(n, 3);
    // SetValue and GetValue carry an int parameter's bytes as INT, not as float bits.
    const INT seven = 7;
    // An INT 7 has the bytes of 0x00000007, whereas 7.0f is 0x40E00000; a mix-up of the two would
    // show in GetInt or in the raw value.
    EXPECT_EQ(fx->SetValue("n", &seven, sizeof seven), D3D_OK);
    EXPECT_EQ(fx->GetInt("n", &n), D3D_OK);
    EXPECT_EQ(n, 7);
    INT raw = 0;
    EXPECT_EQ(fx->GetValue("n", &raw, sizeof raw), D3D_OK);
    EXPECT_EQ(raw, 7);
    // The pass's compiled shader, and its listing through D3DXDisassembleShader.
    D3DXPASS_DESC pass;
    // Handles are nested: the first technique, then its first pass.
    ASSERT_EQ(fx->GetPassDesc(fx->GetPass(fx->GetTechnique(0), 0), &pass), D3D_OK);
    ASSERT_NE(pass.pPixelShaderFunction, nullptr);
    // The first token of a compiled shader states its type and version, 0xFFFF0200 for ps_2_0.
    EXPECT_EQ(pass.pPixelShaderFunction[0], D3DPS_VERSION(2, 0));
    ID3DXBuffer* listing = nullptr;
    // The function pointer belongs to the effect, so the listing has to be made before the effect
    // is released; the listing is a separate buffer that the test releases.
    ASSERT_EQ(D3DXDisassembleShader(pass.pPixelShaderFunction, FALSE, "pass P", &listing), D3D_OK);
    std::string text(static_cast<const char*>(listing->GetBufferPointer()));
    // rfind with position 0 can match just at the beginning, so this tests that the listing starts
    // with the given comment.
    EXPECT_EQ(text.rfind("// pass P\n", 0), 0u) << text;
    EXPECT_NE(text.find("\n    ps_2_0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("mov oC0"), std::string::npos) << text;
    listing->Release();
    EXPECT_STREQ(D3DXGetPixelShaderProfile(device), "ps_3_0");
    D3DXPARAMETER_DESC desc;
    EXPECT_EQ(fx->GetParameterDesc("m", &desc), D3D_OK);
    // A matrix declared without row_major is stored by columns.
    EXPECT_EQ(desc.Class, D3DXPC_MATRIX_COLUMNS);
    EXPECT_EQ(desc.Rows, 4u);
    EXPECT_EQ(fx->SetVector("nothing", &set), D3DERR_INVALIDCALL);
    EXPECT_EQ(fx->GetParameterByName(nullptr, "nothing"), nullptr);
    EXPECT_TRUE(fx->IsParameterUsed("m"));
    IDirect3DDevice9* d = nullptr;
    EXPECT_EQ(fx->GetDevice(&d), D3D_OK);
    EXPECT_EQ(d, device);
    // GetDevice adds a reference to the device, which has to be given back.
    d->Release();
    EXPECT_EQ(fx->OnLostDevice(), D3D_OK);
    EXPECT_EQ(fx->OnResetDevice(), D3D_OK);
    // A clone starts with the values of its original.
    ID3DXEffect* clone = nullptr;
    ASSERT_EQ(fx->CloneEffect(device, &clone), D3D_OK);
    EXPECT_EQ(clone->GetVector("v", &got), D3D_OK);
    // 6 is the value set above, not the 2 of the initialiser, so the clone takes the current
    // values. Its count reaching zero while fx is still alive shows that it is an object of its
    // own.
    EXPECT_EQ(got.y, 6.0f);
    EXPECT_EQ(clone->Release(), 0u);
    EXPECT_EQ(fx->Release(), 0u);
}

// ---- Creation failures and effect files ----

TEST_F(EffectRenderTest, CreationFailuresReturnTheCompilerText) {
    // Starts non-null, so the check below shows that a failed call sets the pointer to null.
    ID3DXEffect* fx = reinterpret_cast<ID3DXEffect*>(1);
    ID3DXBuffer* err = nullptr;
    HRESULT hr = D3DXCreateEffectFromFileA(device, "no-such-effect.fx", nullptr, nullptr, D3DXSHADER_DEBUG, nullptr, &fx, &err);
    // The HRESULT form of the Windows error "file not found".
    EXPECT_EQ(hr, HRESULT(0x80070002));
    EXPECT_EQ(fx, nullptr);
    ASSERT_NE(err, nullptr);
    EXPECT_NE(std::string(static_cast<const char*>(err->GetBufferPointer())).find("no-such-effect.fx"), std::string::npos);
    err->Release();

    std::string src = "float4 Main() : COLOR {\n  return colour;\n}\ntechnique T { pass P { PixelShader = compile ps_2_0 Main(); } }\n";
    hr = D3DXCreateEffect(device, src.data(), UINT(src.size()), nullptr, nullptr, 0, nullptr, &fx, &err);
    EXPECT_EQ(hr, E_FAIL);
    EXPECT_EQ(fx, nullptr);
    ASSERT_NE(err, nullptr);
    std::string text(static_cast<const char*>(err->GetBufferPointer()));
    // The position is line and column, both counted from 1: two spaces and "return " fill nine
    // columns, so the name starts at column 10. Source passed from memory is reported under the
    // name "memory".
    EXPECT_EQ(text, "memory(2,10): error X3004: undeclared identifier 'colour'\n");
    EXPECT_EQ(err->GetBufferSize(), text.size() + 1);  // zero-terminated
    err->Release();

    // Macros from the caller.
    D3DXMACRO defines[] = {{"COLOUR", "float4(1, 1, 1, 1)"}, {nullptr, nullptr}};
    std::string ok = "float4 Main() : COLOR {\n  return COLOUR;\n}\ntechnique T { pass P { PixelShader = compile ps_2_0 Main(); } }\n";
    // The error buffer is optional, and null is passed for it.
    EXPECT_EQ(D3DXCreateEffect(device, ok.data(), UINT(ok.size()), defines, nullptr, 0, nullptr, &fx, nullptr), D3D_OK);
    ASSERT_NE(fx, nullptr);
    fx->Release();
    // COLOUR is not defined in this call either, so D3DERR_INVALIDCALL instead of E_FAIL shows
    // that the missing device takes precedence over the compile error.
    EXPECT_EQ(D3DXCreateEffect(nullptr, ok.data(), UINT(ok.size()), nullptr, nullptr, 0, nullptr, &fx, nullptr), D3DERR_INVALIDCALL);
}

// Files from disk: #include is read beside the including file, and a mistake in the
// included file is reported with that file's name.
TEST_F(EffectRenderTest, FileEffectsReadIncludesBesideThem) {
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // string literal.
    char dirTemplate[] = "/tmp/effecttestXXXXXX";
    ASSERT_NE(mkdtemp(dirTemplate), nullptr);
    std::string dir = dirTemplate;
    auto write = [&](const std::string& name, const std::string& text) {
        // Mode "wb" empties an existing file, which lets the test replace common.fxh further down.
        FILE* f = std::fopen((dir + "/" + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    };
    write("main.fx", "#include \"common.fxh\"\nfloat4 Main() : COLOR { return Colour(); }\n"
                     "technique T { pass P { PixelShader = compile ps_2_0 Main(); } }\n");
    write("common.fxh", "float4 Colour() { return float4(0.5, 0.5, 0.5, 1); }\n");
    ID3DXEffect* fx = nullptr;
    ID3DXBuffer* err = nullptr;
    EXPECT_EQ(D3DXCreateEffectFromFileA(device, (dir + "/main.fx").c_str(), nullptr, nullptr, D3DXSHADER_DEBUG, nullptr, &fx, &err),
              D3D_OK);
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(err, nullptr);  // no warnings, no buffer
    DrawConstant(fx, 0, 0);
    // 0.5 * 255 is 127.5, which may be rounded to 0x7F or 0x80; the margin of 1 accepts both.
    EXPECT_NEAR(int(Pixel(1, 1) & 0xFF), 0x80, 1);
    fx->Release();

    write("common.fxh", "float4 Colour() {\n  return float4(0.5, 0.5, 0.5, 1) * missing;\n}\n");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(D3DXCreateEffectFromFileA(device, (dir + "/main.fx").c_str(), nullptr, nullptr, 0, nullptr, &fx, &err), E_FAIL);
    // The capture has to be ended before the next one is started, and it takes in just what was
    // written during the call.
    const std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_NE(err, nullptr);
    std::string text(static_cast<const char*>(err->GetBufferPointer()));
    EXPECT_EQ(text, dir + "/common.fxh(2,37): error X3004: undeclared identifier 'missing'\n");
    // The compiler's messages are also said on the debug output (standard error).
    EXPECT_EQ(said, "D3DX: D3DXCreateEffect failed:\n" + text);
    err->Release();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(D3DXCreateEffectFromFileA(device, (dir + "/absent.fx").c_str(), nullptr, nullptr, 0, nullptr, &fx, &err),
              HRESULT(0x80070002));
    const std::string missing = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(missing.find("D3DX: D3DXCreateEffectFromFile: cannot use '" + dir + "/absent.fx' (no such file"),
              std::string::npos) << missing;
    // The directory itself depends on where the tests run; an absolute path begins with a slash,
    // so that much can be checked.
    EXPECT_NE(missing.find("the working directory is /"), std::string::npos) << missing;
    if (err) err->Release();
    // rmdir removes empty directories only, so both files go first.
    std::remove((dir + "/main.fx").c_str());
    std::remove((dir + "/common.fxh").c_str());
    rmdir(dir.c_str());
}

// A folder or a named pipe as the effect or as an include is refused at once, with the
// compiler's error saying what it is.
TEST_F(EffectRenderTest, FoldersAndPipesAreRefusedWithoutWaiting) {
    // The path is used with names appended directly, so it ends in a slash.
    const std::string dir = ProcessTempDir();
    const std::string fifo = MakeFifo("pipe.fx");
    mkdir((dir + "folder.fxh").c_str(), 0700);
    // Returns the result and the error text together and releases the buffer itself. It uses
    // EXPECT because ASSERT cannot be used in a function that returns a value.
    auto create = [&](const std::string& path) {
        ID3DXEffect* fx = nullptr;
        ID3DXBuffer* err = nullptr;
        HRESULT hr = D3DXCreateEffectFromFileA(device, path.c_str(), nullptr, nullptr, 0, nullptr, &fx, &err);
        EXPECT_EQ(fx, nullptr);
        std::string text = err ? static_cast<const char*>(err->GetBufferPointer()) : "";
        if (err) err->Release();
        return std::make_pair(hr, text);
    };
    // Opening a named pipe for reading normally blocks until a writer appears, so a compiler that
    // opened the path without looking first would hang here.
    auto top = WithoutWaitingOn(fifo, [&] { return create(fifo); });
    EXPECT_EQ(top.first, HRESULT(0x80070002));
    EXPECT_EQ(top.second, fifo + ": error X1507: failed to open source file: '" + fifo + "' (it is not a regular file)\n");
    // The temporary directory itself serves as the folder. The messages for a top-level path have
    // no line and column, since no source line asked for the file.
    auto folder = create(dir);
    EXPECT_EQ(folder.second, dir + ": error X1507: failed to open source file: '" + dir + "' (it is a folder)\n");

    for (const char* include : {"pipe.fx", "folder.fxh"}) {
        // main.fx is rewritten for each include, and it lies in the same directory as the pipe and
        // the folder, so the bare names resolve there.
        std::FILE* f = std::fopen((dir + "main.fx").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fprintf(f, "#include \"%s\"\n", include);
        std::fclose(f);
        auto included = WithoutWaitingOn(fifo, [&] { return create(dir + "main.fx"); });
        // A refused include is an error in compiling main.fx, so the result is E_FAIL and not the
        // file-not-found code of a refused top-level file.
        EXPECT_EQ(included.first, E_FAIL);
        // The error is placed at the #include line of the including file and quotes the name as
        // written there, not the full path. The first letter tells the two includes apart:
        // "pipe.fx" begins with p, "folder.fxh" does not.
        EXPECT_EQ(included.second, dir + "main.fx(1,1): error X1507: failed to open source file: '" + include + "' (" +
                                       (include[0] == 'p' ? "it is not a regular file" : "it is a folder") + ")\n");
    }
}

}  // namespace
