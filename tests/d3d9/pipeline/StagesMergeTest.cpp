// Fixed-function stages and per-pixel operations: the font's modulate/alpha-test/blend, stage
// operations and arguments, blend factors, write mask, depth and stencil.
#include "PipelineFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace d3d9pipe::test {
namespace {

// Vertex with diffuse, specular and one texture coordinate set.
struct FullVertex {
    // The field order is the one D3D9 prescribes for the flags in FULL_FVF: position with rhw,
    // diffuse, specular, then texture coordinates. Draws read these vertices as raw memory, so a
    // field added or moved here without a matching flag shifts everything after it.
    float x, y, z, rhw;
    D3DCOLOR diffuse, specular;
    float u, v;
};
// The XYZRHW flag means positions are already in screen space, so the tests give coordinates
// directly in pixels and no transform is involved.
constexpr DWORD FULL_FVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;

// Corners run clockwise on screen, the winding that D3D9 treats as front-facing, and in the order
// a triangle fan needs. Texture coordinates span 0 to 1 over the quad whatever its size, and rhw
// is 1, so interpolation is plain linear.
std::vector<FullVertex> Quad(float x0, float y0, float x1, float y1, D3DCOLOR diffuse, D3DCOLOR specular = 0,
                             float z = 0) {
    return {{x0, y0, z, 1, diffuse, specular, 0, 0},
            {x1, y0, z, 1, diffuse, specular, 1, 0},
            {x1, y1, z, 1, diffuse, specular, 1, 1},
            {x0, y1, z, 1, diffuse, specular, 0, 1}};
}

// Rounds to the nearest integer with halves going up: 7.47 gives 7 and 8.53 gives 9. The clamp
// comes first because converting an out-of-range double to uint8_t is undefined.
uint8_t Round8(double v) { return uint8_t(std::floor(std::clamp(v, 0.0, 255.0) + 0.5)); }

// Runs both pipelines over the same inputs and demands exact 8-bit results, with none of the
// tolerance used by the stage and blend tests. The expected value is computed in two roundings,
// first the modulated alpha and then the blend, because the alpha is an 8-bit value before it is
// tested and blended.
TEST(Font, ModulateAlphaTestAndSourceAlphaBlendGiveTheEightBitValues) {
    // One atlas row with every coverage 0..15, as the font builds its texels.
    OwnedTexture atlas(16, 1, D3DFMT_A4R4G4B4);
    for (uint32_t a = 0; a < 16; ++a) {
        // The alpha nibble holds the coverage and the colour nibbles are white, except that zero
        // coverage is an entirely zero texel.
        uint16_t texel = a ? uint16_t((a << 12) | 0x0FFF) : 0;
        std::memcpy(atlas.level.At(a, 0), &texel, 2);
    }
    // The last colour has alpha 16, which puts the alpha-test threshold inside the coverage range.
    // Coverage 7 gives 119 * 16 / 255 = 7.47, rounded to 7 and rejected; coverage 8 gives 136 * 16
    // / 255 = 8.53, rounded to 9 and kept.
    for (D3DCOLOR diffuse : {0xFFFF8040u, 0x80FF8040u, 0x10FFFFFFu}) {
        for (PipelineKind kind : {PipelineKind::Reference, PipelineKind::Fast}) {
            // Sixteen pixels wide to match the atlas, so column a is expected to show texel a.
            OwnedSurface rt(16, 2, D3DFMT_X8R8G8B8);
            DrawState s = MakeState(rt);
            s.fvf = FULL_FVF;
            s.textures[0] = &atlas.view;
            s.renderStates[D3DRS_ALPHABLENDENABLE] = TRUE;
            s.renderStates[D3DRS_SRCBLEND] = D3DBLEND_SRCALPHA;
            s.renderStates[D3DRS_DESTBLEND] = D3DBLEND_INVSRCALPHA;
            s.renderStates[D3DRS_ALPHATESTENABLE] = TRUE;
            s.renderStates[D3DRS_ALPHAREF] = 8;
            s.renderStates[D3DRS_ALPHAFUNC] = D3DCMP_GREATEREQUAL;
            // Only the second arguments and the alpha operation are set. The colour operation and
            // the first arguments come from MakeState and have to be MODULATE and TEXTURE, the
            // D3D9 defaults for stage 0.
            s.textureStageStates[0][D3DTSS_COLORARG2] = D3DTA_DIFFUSE;
            s.textureStageStates[0][D3DTSS_ALPHAOP] = D3DTOP_MODULATE;
            s.textureStageStates[0][D3DTSS_ALPHAARG2] = D3DTA_DIFFUSE;
            Clear(s, 0, nullptr, D3DCLEAR_TARGET, 0xFF0080FF, 1, 0);
            ASSERT_EQ(DrawFan(s, Quad(0, 0, 16, 2, diffuse), kind), D3D_OK);
            for (uint32_t a = 0; a < 16; ++a) {
                // A 4-bit value widens to 8 bits by repeating the nibble, which equals multiplying
                // by 17: 15 becomes 255 and 1 becomes 17.
                uint32_t ta = a * 17, da = diffuse >> 24;
                uint32_t alpha = Round8(ta * da / 255.0);
                D3DCOLOR got = rt.Get(a, 1);
                for (int shift : {16, 8, 0}) {
                    uint32_t color = a ? Channel(diffuse, shift) : 0;  // texel colour is white or black
                    uint32_t dst = Channel(0xFF0080FF, shift);
                    // Below the reference the pixel is discarded and the cleared colour must
                    // survive untouched. Otherwise, for diffuse 0x80FF8040 at full coverage, alpha
                    // is 128 and blue becomes (64 * 128 + 255 * 127) / 255 = 159.1, so 159.
                    uint32_t expected = alpha >= 8 ? Round8((color * alpha + dst * (255.0 - alpha)) / 255.0) : dst;
                    EXPECT_EQ(Channel(got, shift), expected) << "coverage " << a << " diffuse " << std::hex << diffuse;
                }
            }
        }
    }
}

// Draws a 2x2 quad whose stage 0 sees texture t, diffuse d, specular sp and factor f.
D3DCOLOR RunStage(const std::function<void(DrawState&)>& setup, D3DCOLOR t, D3DCOLOR d, D3DCOLOR sp, D3DCOLOR f) {
    // With a single texel, any texture coordinate reads t, so the result does not depend on which
    // pixel is sampled.
    OwnedTexture tex(1, 1, D3DFMT_A8R8G8B8);
    tex.level.Set(0, 0, t);
    OwnedSurface rt(2, 2, D3DFMT_A8R8G8B8);
    DrawState s = MakeState(rt);
    s.fvf = FULL_FVF;
    s.textures[0] = &tex.view;
    s.renderStates[D3DRS_TEXTUREFACTOR] = f;
    // Runs after the common states are in place, so a caller can override any of them, and before
    // the draw that uses them.
    setup(s);
    // EXPECT is used because ASSERT returns without a value and does not compile in a function
    // that returns a colour. After a failed draw the pixel is still read and returned.
    EXPECT_EQ(DrawFan(s, Quad(0, 0, 2, 2, d, sp)), D3D_OK);
    return rt.Get(1, 1);
}

// Each row computes its formula in floating point from the four input colours and compares the
// three colour channels with the rendered pixel. The inputs make some results leave the 0 to 1
// range: subtract in green is 64 - 96, which must clamp to 0, and the dot product is about 4 *
// 0.313 = 1.25, which must clamp to 1.
TEST(Stages, OperationsAndArgumentsCombineAsDocumented) {
    const D3DCOLOR T = 0x80C04020, D = 0x40206080, S = 0x00101010, F = 0xC0FF8000;
    auto ch = [](D3DCOLOR c, int i) { return Channel(c, 16 - 8 * i) / 255.0; };  // i = 0 r, 1 g, 2 b
    auto alpha = [](D3DCOLOR c) { return (c >> 24) / 255.0; };
    struct Case {
        const char* name;
        // The third argument matters only to the last two rows: MULTIPLYADD adds it to the product
        // of the other two, and LERP uses it as the weight of arg1 against arg2.
        DWORD op, arg1, arg2, arg0;
        std::function<double(int)> rgb;  // expected 0..1 per colour channel
    };
    // In the row that blends by current alpha, the weight is the diffuse alpha, because CURRENT
    // holds the diffuse colour when stage 0 starts.
    const Case cases[] = {
        {"modulate", D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0, [&](int i) { return ch(T, i) * ch(D, i); }},
        {"modulate2x", D3DTOP_MODULATE2X, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0, [&](int i) { return 2 * ch(T, i) * ch(D, i); }},
        {"modulate4x", D3DTOP_MODULATE4X, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0, [&](int i) { return 4 * ch(T, i) * ch(D, i); }},
        {"add", D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0, [&](int i) { return ch(T, i) + ch(D, i); }},
        {"addsigned", D3DTOP_ADDSIGNED, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0, [&](int i) { return ch(T, i) + ch(D, i) - 0.5; }},
        {"subtract", D3DTOP_SUBTRACT, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0, [&](int i) { return ch(T, i) - ch(D, i); }},
        {"selectarg2 factor", D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_TFACTOR, 0, [&](int i) { return ch(F, i); }},
        {"specular complement", D3DTOP_SELECTARG1, D3DTA_SPECULAR | D3DTA_COMPLEMENT, 0, 0, [&](int i) { return 1 - ch(S, i); }},
        {"alpha replicate", D3DTOP_SELECTARG1, D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE, 0, 0, [&](int) { return alpha(T); }},
        {"blend diffuse alpha", D3DTOP_BLENDDIFFUSEALPHA, D3DTA_TEXTURE, D3DTA_TFACTOR, 0,
         [&](int i) { return ch(T, i) * alpha(D) + ch(F, i) * (1 - alpha(D)); }},
        {"blend texture alpha", D3DTOP_BLENDTEXTUREALPHA, D3DTA_DIFFUSE, D3DTA_TFACTOR, 0,
         [&](int i) { return ch(D, i) * alpha(T) + ch(F, i) * (1 - alpha(T)); }},
        {"blend factor alpha", D3DTOP_BLENDFACTORALPHA, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0,
         [&](int i) { return ch(T, i) * alpha(F) + ch(D, i) * (1 - alpha(F)); }},
        {"blend current alpha", D3DTOP_BLENDCURRENTALPHA, D3DTA_TEXTURE, D3DTA_TFACTOR, 0,
         [&](int i) { return ch(T, i) * alpha(D) + ch(F, i) * (1 - alpha(D)); }},
        {"dotproduct3", D3DTOP_DOTPRODUCT3, D3DTA_TEXTURE, D3DTA_TFACTOR, 0,
         [&](int) {
             // Each channel is shifted by 0.5 so that it can stand for a signed component. The
             // factor 4 undoes the halving of both operands, and the single sum goes to all
             // channels.
             double dot = 0;
             for (int i = 0; i < 3; ++i) dot += (ch(T, i) - 0.5) * (ch(F, i) - 0.5);
             return 4 * dot;
         }},
        {"multiplyadd", D3DTOP_MULTIPLYADD, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_SPECULAR,
         [&](int i) { return ch(S, i) + ch(T, i) * ch(D, i); }},
        {"lerp", D3DTOP_LERP, D3DTA_TEXTURE, D3DTA_TFACTOR, D3DTA_DIFFUSE,
         [&](int i) { return ch(D, i) * ch(T, i) + (1 - ch(D, i)) * ch(F, i); }},
    };
    for (const Case& c : cases) {
        D3DCOLOR got = RunStage(
            [&](DrawState& s) {
                s.textureStageStates[0][D3DTSS_COLOROP] = c.op;
                s.textureStageStates[0][D3DTSS_COLORARG1] = c.arg1;
                s.textureStageStates[0][D3DTSS_COLORARG2] = c.arg2;
                s.textureStageStates[0][D3DTSS_COLORARG0] = c.arg0;
            },
            T, D, S, F);
        for (int i = 0; i < 3; ++i) {
            double exact = std::clamp(c.rgb(i), 0.0, 1.0) * 255;
            // Half a unit is the largest error that correct rounding can leave, and the extra
            // 0.001 absorbs floating-point noise. Exact ties occur: addsigned in red is 192 + 32 -
            // 127.5 = 96.5, where both 96 and 97 are accepted.
            EXPECT_LE(std::fabs(Channel(got, 16 - 8 * i) - exact), 0.5 + 1e-3) << c.name << " channel " << i;
        }
        if (c.op == D3DTOP_DOTPRODUCT3) {
            EXPECT_EQ(got >> 24, Channel(got, 16)) << c.name;  // the dot product fills alpha too
        } else {
            EXPECT_EQ(got >> 24, T >> 24) << c.name;  // ALPHAOP SELECTARG1 TEXTURE
        }
    }
}

// Each channel is a sum of three small values, so a missing term shows in the result. Red is 0x10
// + 0x01 + 0x05 = 0x16, green 0x20 + 0x02 + 0x05 = 0x27 and blue 0x30 + 0x03 + 0x05 = 0x38.
TEST(Stages, TempResultSecondStageAndSpecularAdd) {
    D3DCOLOR got = RunStage(
        [](DrawState& s) {
            // Stage 0 stores the factor in TEMP and leaves CURRENT as diffuse; stage 1 adds them.
            s.textureStageStates[0][D3DTSS_COLOROP] = D3DTOP_SELECTARG1;
            s.textureStageStates[0][D3DTSS_COLORARG1] = D3DTA_TFACTOR;
            // Without this the factor would overwrite CURRENT, and stage 1 could no longer reach
            // the diffuse colour through it.
            s.textureStageStates[0][D3DTSS_RESULTARG] = D3DTA_TEMP;
            s.textureStageStates[1][D3DTSS_COLOROP] = D3DTOP_ADD;
            s.textureStageStates[1][D3DTSS_COLORARG1] = D3DTA_TEMP;
            s.textureStageStates[1][D3DTSS_COLORARG2] = D3DTA_CURRENT;
            // Stage 1 takes its alpha straight from the vertex, which gives the 0x40 in the
            // expected result.
            s.textureStageStates[1][D3DTSS_ALPHAOP] = D3DTOP_SELECTARG1;
            s.textureStageStates[1][D3DTSS_ALPHAARG1] = D3DTA_DIFFUSE;
            // The specular colour is added after the last stage, so it appears in the result
            // although no stage names it as an argument.
            s.renderStates[D3DRS_SPECULARENABLE] = TRUE;
        },
        0xFFFFFFFF, 0x40102030, 0x00050505, 0x00010203);
    EXPECT_EQ(got, 0x40162738u);
}

// The fog factor is the share of the pixel's own colour: 1 leaves it unchanged and 0 gives pure
// fog colour. With no table mode the factor comes from the specular alpha. The table rows set that
// alpha to 0, so a pipeline that read it by mistake would return plain fog colour.
TEST(Fog, VertexAndTableFogBlendTowardsTheFogColour) {
    struct Case {
        DWORD tableMode;
        uint32_t specularAlpha;
        float z;
        double f;  // expected fog factor
    };
    // Linear fog is (end - z) / (end - start) with start at 0, so z 0.25 gives 0.5 / 0.75 = 0.667,
    // and z 0.9 lies beyond the end and clamps to 0. Density times z is 1 in both exponential
    // rows, so squaring it changes nothing and both expect exp(-1), about 0.368.
    const Case cases[] = {
        {D3DFOG_NONE, 0x40, 0.5f, 0x40 / 255.0},
        {D3DFOG_NONE, 0xFF, 0.5f, 1.0},
        {D3DFOG_LINEAR, 0x00, 0.25f, (0.75 - 0.25) / (0.75 - 0.0)},
        {D3DFOG_LINEAR, 0x00, 0.9f, 0.0},
        {D3DFOG_EXP, 0x00, 0.5f, std::exp(-2.0 * 0.5)},
        {D3DFOG_EXP2, 0x00, 0.5f, std::exp(-1.0)},
    };
    for (const Case& c : cases) {
        for (PipelineKind kind : {PipelineKind::Reference, PipelineKind::Fast}) {
            OwnedSurface rt(2, 2, D3DFMT_X8R8G8B8);
            DrawState s = MakeState(rt);
            s.fvf = FULL_FVF;
            s.textureStageStates[0][D3DTSS_COLOROP] = D3DTOP_SELECTARG1;
            s.textureStageStates[0][D3DTSS_COLORARG1] = D3DTA_DIFFUSE;
            s.renderStates[D3DRS_FOGENABLE] = TRUE;
            s.renderStates[D3DRS_FOGTABLEMODE] = c.tableMode;
            s.renderStates[D3DRS_FOGCOLOR] = 0xFF00FF00;
            const float end = 0.75f, density = 2.0f;
            // Render states are DWORDs, and D3D9 expects float states as their bit pattern. A
            // plain assignment would convert 0.75 to the integer 0.
            std::memcpy(&s.renderStates[D3DRS_FOGEND], &end, 4);
            std::memcpy(&s.renderStates[D3DRS_FOGDENSITY], &density, 4);
            ASSERT_EQ(DrawFan(s, Quad(0, 0, 2, 2, 0xFFC08040, c.specularAlpha << 24, c.z), kind), D3D_OK);
            D3DCOLOR got = rt.Get(1, 1);
            const double colour[3] = {0xC0, 0x80, 0x40}, fog[3] = {0, 0xFF, 0};
            for (int i = 0; i < 3; ++i) {
                // For the first row the factor is 64 / 255 = 0.251, so red is 192 * 0.251 = 48.2
                // and green, pulled towards the fog, is 128 * 0.251 + 255 * 0.749 = 223.1.
                double exact = colour[i] * c.f + fog[i] * (1 - c.f);
                EXPECT_LE(std::fabs(Channel(got, 16 - 8 * i) - exact), 0.5 + 1e-3) << "mode " << c.tableMode << " channel " << i;
            }
        }
    }
}

// Compares the four channels, alpha included, with the blend equation computed in floating point.
// The source alpha 0x40 and destination alpha 0x80 differ from each other and from their own
// inverses, so mixing up two alpha factors changes the result.
TEST(Merge, BlendFactorsAndOperations) {
    // Source (from the texture factor) and destination, in 8-bit units.
    const D3DCOLOR SRC = 0x40996633, DST = 0x80C86432, BF = 0x20406080;
    auto c = [](D3DCOLOR v, int i) { return Channel(v, i == 3 ? 24 : 16 - 8 * i) / 255.0; };
    struct Case {
        DWORD src, dest, op;
        std::function<double(int)> expected;  // 0..1 per channel, i = 0 r, 1 g, 2 b, 3 a
    };
    // Builds the expected value for the additive rows from a source and a destination factor. The
    // returned lambda copies both factors, because they are parameters of mix and are gone once it
    // returns.
    auto mix = [&](std::function<double(int)> sf, std::function<double(int)> df) {
        return [=](int i) { return c(SRC, i) * sf(i) + c(DST, i) * df(i); };
    };
    auto one = [](int) { return 1.0; };
    auto zero = [](int) { return 0.0; };
    // Subtraction clamps per channel: source minus destination is 153 - 200 in red, giving 0, but
    // 102 - 100 = 2 in green. The MIN and MAX rows pass ZERO for both factors because those
    // operations ignore them; if the factors were applied, the result would be 0. The saturating
    // factor is min(0.251, 1 - 0.502) = 0.251 for colour and 1 for alpha.
    const Case cases[] = {
        {D3DBLEND_ONE, D3DBLEND_ZERO, D3DBLENDOP_ADD, mix(one, zero)},
        {D3DBLEND_SRCCOLOR, D3DBLEND_INVSRCCOLOR, D3DBLENDOP_ADD,
         mix([&](int i) { return c(SRC, i); }, [&](int i) { return 1 - c(SRC, i); })},
        {D3DBLEND_DESTALPHA, D3DBLEND_INVDESTALPHA, D3DBLENDOP_ADD,
         mix([&](int) { return c(DST, 3); }, [&](int) { return 1 - c(DST, 3); })},
        {D3DBLEND_DESTCOLOR, D3DBLEND_INVDESTCOLOR, D3DBLENDOP_ADD,
         mix([&](int i) { return c(DST, i); }, [&](int i) { return 1 - c(DST, i); })},
        {D3DBLEND_SRCALPHASAT, D3DBLEND_ONE, D3DBLENDOP_ADD,
         mix([&](int i) { return i == 3 ? 1.0 : std::min(c(SRC, 3), 1 - c(DST, 3)); }, one)},
        {D3DBLEND_BOTHSRCALPHA, D3DBLEND_ONE, D3DBLENDOP_ADD,  // the destination factor is overridden
         mix([&](int) { return c(SRC, 3); }, [&](int) { return 1 - c(SRC, 3); })},
        {D3DBLEND_BOTHINVSRCALPHA, D3DBLEND_ZERO, D3DBLENDOP_ADD,
         mix([&](int) { return 1 - c(SRC, 3); }, [&](int) { return c(SRC, 3); })},
        {D3DBLEND_BLENDFACTOR, D3DBLEND_INVBLENDFACTOR, D3DBLENDOP_ADD,
         mix([&](int i) { return c(BF, i); }, [&](int i) { return 1 - c(BF, i); })},
        {D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_SUBTRACT, [&](int i) { return c(SRC, i) - c(DST, i); }},
        {D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_REVSUBTRACT, [&](int i) { return c(DST, i) - c(SRC, i); }},
        {D3DBLEND_ZERO, D3DBLEND_ZERO, D3DBLENDOP_MIN, [&](int i) { return std::min(c(SRC, i), c(DST, i)); }},
        {D3DBLEND_ZERO, D3DBLEND_ZERO, D3DBLENDOP_MAX, [&](int i) { return std::max(c(SRC, i), c(DST, i)); }},
    };
    for (const Case& k : cases) {
        OwnedSurface rt(2, 2, D3DFMT_A8R8G8B8);
        DrawState s = MakeState(rt);
        s.fvf = FULL_FVF;
        s.textureStageStates[0][D3DTSS_COLOROP] = D3DTOP_SELECTARG1;
        s.textureStageStates[0][D3DTSS_COLORARG1] = D3DTA_TFACTOR;
        // The source alpha has to come from the factor as well. The vertices are plain white, so
        // taking either part from the diffuse colour would give a different source.
        s.textureStageStates[0][D3DTSS_ALPHAARG1] = D3DTA_TFACTOR;
        s.renderStates[D3DRS_TEXTUREFACTOR] = SRC;
        s.renderStates[D3DRS_BLENDFACTOR] = BF;
        s.renderStates[D3DRS_ALPHABLENDENABLE] = TRUE;
        s.renderStates[D3DRS_SRCBLEND] = k.src;
        s.renderStates[D3DRS_DESTBLEND] = k.dest;
        s.renderStates[D3DRS_BLENDOP] = k.op;
        // Writes the destination directly, including its alpha, so the starting value does not
        // depend on the drawing code under test.
        rt.Fill(DST);
        ASSERT_EQ(DrawFan(s, Quad(0, 0, 2, 2, 0xFFFFFFFF)), D3D_OK);
        D3DCOLOR got = rt.Get(0, 0);
        for (int i = 0; i < 4; ++i) {
            double exact = std::clamp(k.expected(i), 0.0, 1.0) * 255;
            EXPECT_LE(std::fabs(Channel(got, i == 3 ? 24 : 16 - 8 * i) - exact), 0.5 + 1e-3)
                << "src " << k.src << " dest " << k.dest << " op " << k.op << " channel " << i;
        }
    }
}

// Red and blue add 1 to the destination, giving 0x11 and 0x31. Green would become 0x21 but is
// masked and stays 0x20. Alpha is write-enabled, so only the ZERO and ONE alpha factors keep it at
// 0x30; with the colour factors, 0xFF + 0x30 would saturate to 0xFF.
TEST(Merge, SeparateAlphaBlendAndColourWriteMask) {
    OwnedSurface rt(2, 2, D3DFMT_A8R8G8B8);
    DrawState s = MakeState(rt);
    s.fvf = FULL_FVF;
    s.textureStageStates[0][D3DTSS_COLOROP] = D3DTOP_SELECTARG1;
    s.textureStageStates[0][D3DTSS_COLORARG1] = D3DTA_DIFFUSE;
    s.textureStageStates[0][D3DTSS_ALPHAARG1] = D3DTA_DIFFUSE;
    s.renderStates[D3DRS_ALPHABLENDENABLE] = TRUE;
    s.renderStates[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    s.renderStates[D3DRS_DESTBLEND] = D3DBLEND_ONE;
    s.renderStates[D3DRS_SEPARATEALPHABLENDENABLE] = TRUE;
    s.renderStates[D3DRS_SRCBLENDALPHA] = D3DBLEND_ZERO;
    s.renderStates[D3DRS_DESTBLENDALPHA] = D3DBLEND_ONE;
    s.renderStates[D3DRS_COLORWRITEENABLE] = D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_ALPHA | D3DCOLORWRITEENABLE_BLUE;
    rt.Fill(0x30102030);
    ASSERT_EQ(DrawFan(s, Quad(0, 0, 2, 2, 0xFF010101)), D3D_OK);
    EXPECT_EQ(rt.Get(1, 1), 0x30112031u);  // green masked, alpha kept by the separate alpha blend
}

// Alpha values of 7, 8 and 9 against a reference of 8 pin down the behaviour at and next to
// equality. NEVER and ALWAYS get 255 against 0 and 0 against 255, the inputs for which a
// greater-than comparison would give the opposite answer.
TEST(Merge, AlphaTestComparesTheEightBitAlphaWithTheReference) {
    struct Case {
        DWORD func;
        uint32_t alpha, ref;
        bool pass;
    };
    const Case cases[] = {
        {D3DCMP_GREATEREQUAL, 8, 8, true}, {D3DCMP_GREATEREQUAL, 7, 8, false}, {D3DCMP_GREATER, 8, 8, false},
        {D3DCMP_LESS, 7, 8, true},         {D3DCMP_EQUAL, 8, 8, true},         {D3DCMP_NOTEQUAL, 8, 8, false},
        {D3DCMP_NEVER, 255, 0, false},     {D3DCMP_LESSEQUAL, 9, 8, false},    {D3DCMP_ALWAYS, 0, 255, true},
    };
    for (const Case& c : cases) {
        OwnedSurface rt(2, 2, D3DFMT_X8R8G8B8);
        DrawState s = MakeState(rt);
        s.fvf = FULL_FVF;
        s.textureStageStates[0][D3DTSS_COLOROP] = D3DTOP_SELECTARG1;
        s.textureStageStates[0][D3DTSS_COLORARG1] = D3DTA_DIFFUSE;
        s.textureStageStates[0][D3DTSS_ALPHAARG1] = D3DTA_DIFFUSE;
        s.renderStates[D3DRS_ALPHATESTENABLE] = TRUE;
        s.renderStates[D3DRS_ALPHAFUNC] = c.func;
        s.renderStates[D3DRS_ALPHAREF] = c.ref;
        ASSERT_EQ(DrawFan(s, Quad(0, 0, 2, 2, (c.alpha << 24) | 0xFFFFFF)), D3D_OK);
        // The quad is white, so a white pixel means the fragment passed. This relies on a fresh
        // target not being white already.
        EXPECT_EQ(rt.Get(0, 0) == 0xFFFFFFFFu, c.pass) << "func " << c.func << " alpha " << c.alpha;
    }
}

// The draws build on each other's depth values, so their order matters. After the first three, the
// left half holds 0.5 and the right half 0.25. Later checks look at pixel (0, 0) in the left half.
TEST(Merge, DepthTestAndWriteKeepTheNearestSurface) {
    for (PipelineKind kind : {PipelineKind::Reference, PipelineKind::Fast}) {
        OwnedSurface rt(4, 4, D3DFMT_X8R8G8B8), ds(4, 4, D3DFMT_D16);
        DrawState s = MakeState(rt);
        s.fvf = FULL_FVF;
        s.depthStencil = ds.view;
        s.renderStates[D3DRS_ZENABLE] = D3DZB_TRUE;
        s.textureStageStates[0][D3DTSS_COLOROP] = D3DTOP_SELECTARG1;
        s.textureStageStates[0][D3DTSS_COLORARG1] = D3DTA_DIFFUSE;
        Clear(s, 0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        ASSERT_EQ(DrawFan(s, Quad(0, 0, 4, 4, 0xFF0000FF, 0, 0.5f), kind), D3D_OK);
        ASSERT_EQ(DrawFan(s, Quad(0, 0, 2, 4, 0xFF00FF00, 0, 0.75f), kind), D3D_OK);  // behind: hidden
        ASSERT_EQ(DrawFan(s, Quad(2, 0, 4, 4, 0xFFFF0000, 0, 0.25f), kind), D3D_OK);  // in front: drawn
        EXPECT_EQ(rt.Get(0, 0), 0xFF0000FFu);
        EXPECT_EQ(rt.Get(3, 0), 0xFFFF0000u);
        EXPECT_EQ(ReadDepth(D3DFMT_D16, ds.At(3, 3)), DepthFromFloat(D3DFMT_D16, 0.25f));
        // Separates testing from writing: with ALWAYS the quad at 0.9 covers the colour, but the
        // stored depth must remain 0.5 for the coplanar draws that follow.
        s.renderStates[D3DRS_ZWRITEENABLE] = FALSE;
        s.renderStates[D3DRS_ZFUNC] = D3DCMP_ALWAYS;
        ASSERT_EQ(DrawFan(s, Quad(0, 0, 4, 4, 0xFFFFFFFF, 0, 0.9f), kind), D3D_OK);
        EXPECT_EQ(rt.Get(0, 0), 0xFFFFFFFFu);
        EXPECT_EQ(ReadDepth(D3DFMT_D16, ds.At(0, 0)), DepthFromFloat(D3DFMT_D16, 0.5f));
        // A coplanar second pass passes LESS only with a negative depth bias.
        s.renderStates[D3DRS_ZWRITEENABLE] = TRUE;
        s.renderStates[D3DRS_ZFUNC] = D3DCMP_LESS;
        ASSERT_EQ(DrawFan(s, Quad(0, 0, 4, 4, 0xFF00FF00, 0, 0.5f), kind), D3D_OK);
        // Still white, because 0.5 is not less than the stored 0.5.
        EXPECT_EQ(rt.Get(0, 0), 0xFFFFFFFFu);
        const float bias = -0.01f;
        // The bias is a float state, so its bits are copied. It moves the quad from 0.5 to 0.49,
        // which passes LESS, and the biased value is also what gets stored.
        std::memcpy(&s.renderStates[D3DRS_DEPTHBIAS], &bias, 4);
        ASSERT_EQ(DrawFan(s, Quad(0, 0, 4, 4, 0xFF00FF00, 0, 0.5f), kind), D3D_OK);
        EXPECT_EQ(rt.Get(0, 0), 0xFF00FF00u);
        EXPECT_EQ(ReadDepth(D3DFMT_D16, ds.At(0, 0)), DepthFromFloat(D3DFMT_D16, 0.49f));
        s.renderStates[D3DRS_DEPTHBIAS] = 0;
    }
}

// Works in two phases on one stencil buffer. The first fills the left half through front faces and
// the right half through back faces; the second draws over both and uses those values to decide
// which pixels change.
TEST(Merge, StencilOpsAndTwoSidedMode) {
    OwnedSurface rt(4, 2, D3DFMT_X8R8G8B8), ds(4, 2, D3DFMT_D24S8);
    DrawState s = MakeState(rt);
    s.fvf = FULL_FVF;
    s.depthStencil = ds.view;
    // The counterclockwise fan would be culled under the D3D9 default and would never reach the
    // stencil operations.
    s.renderStates[D3DRS_CULLMODE] = D3DCULL_NONE;
    s.renderStates[D3DRS_STENCILENABLE] = TRUE;
    s.renderStates[D3DRS_STENCILPASS] = D3DSTENCILOP_INCRSAT;
    s.renderStates[D3DRS_TWOSIDEDSTENCILMODE] = TRUE;
    s.renderStates[D3DRS_CCW_STENCILPASS] = D3DSTENCILOP_REPLACE;
    s.renderStates[D3DRS_STENCILREF] = 0x40;
    // Starting at 0xFE, the first front-facing draw reaches 0xFF and the second must stay there.
    // An increment that wraps would end at 0.
    Clear(s, 0, nullptr, D3DCLEAR_STENCIL, 0, 1, 0xFE);
    std::vector<FullVertex> cw = Quad(0, 0, 2, 2, 0xFFFFFFFF);
    std::vector<FullVertex> ccw = Quad(2, 0, 4, 2, 0xFFFFFFFF);
    // Exchanging two opposite corners reverses the winding while the fan still covers the same
    // square.
    std::swap(ccw[1], ccw[3]);
    for (int i = 0; i < 2; ++i) ASSERT_EQ(DrawFan(s, cw), D3D_OK);
    ASSERT_EQ(DrawFan(s, ccw), D3D_OK);
    EXPECT_EQ(ReadStencil(D3DFMT_D24S8, ds.At(1, 1)), 0xFFu);  // saturates at the top
    EXPECT_EQ(ReadStencil(D3DFMT_D24S8, ds.At(3, 1)), 0x40u);  // back faces use the CCW ops
    // Only pixels whose stencil equals the reference pass.
    s.renderStates[D3DRS_STENCILFUNC] = D3DCMP_EQUAL;
    s.renderStates[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
    s.renderStates[D3DRS_STENCILFAIL] = D3DSTENCILOP_ZERO;
    // With two-sided mode off, the ordinary stencil states apply to both windings, so the CCW
    // states left from the first phase no longer matter.
    s.renderStates[D3DRS_TWOSIDEDSTENCILMODE] = FALSE;
    s.renderStates[D3DRS_STENCILREF] = 0xFF;
    s.textureStageStates[0][D3DTSS_COLOROP] = D3DTOP_SELECTARG1;
    s.textureStageStates[0][D3DTSS_COLORARG1] = D3DTA_DIFFUSE;
    // Clears only the colour. The stencil values from the first phase must survive, as they are
    // the input to this one.
    Clear(s, 0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
    // The left half holds 0xFF, equals the reference and turns green. The right half holds 0x40,
    // so it fails, stays black and has its stencil set to zero by the fail operation.
    ASSERT_EQ(DrawFan(s, Quad(0, 0, 4, 2, 0xFF00FF00)), D3D_OK);
    EXPECT_EQ(rt.Get(0, 0), 0xFF00FF00u);
    EXPECT_EQ(rt.Get(3, 0), 0xFF000000u);
    EXPECT_EQ(ReadStencil(D3DFMT_D24S8, ds.At(3, 0)), 0u);  // the failing pixel was zeroed
}

}  // namespace
}  // namespace d3d9pipe::test
