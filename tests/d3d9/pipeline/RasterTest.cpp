// Rasterization rules: coverage by the top-left fill rule, culling, primitive assembly,
// clipping, perspective-correct interpolation and refused draws.
#include "PipelineFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace d3d9pipe::test {
namespace {

// Draws small scenes into off-screen surfaces and judges coverage, shading and refusals from the
// pixels or the returned HRESULT. A coverage test makes a target and a state for it, sets the
// vertex format and render states, clears to 0xFF000000, draws, then reads pixels back. The clear
// has to come before the draw, because a pixel counts as covered when it differs from opaque
// black. The counting helper takes half-open ranges, so x1 and y1 themselves are not read.
uint32_t CountCovered(OwnedSurface& rt, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
    uint32_t n = 0;
    for (uint32_t y = y0; y < y1; ++y)
        for (uint32_t x = x0; x < x1; ++x) n += rt.Get(x, y) != 0xFF000000u;
    return n;
}

// Vertices at whole coordinates lie on pixel centres. A panel from x = 10 to 330 therefore keeps
// column 10, on its left edge, and loses column 330, on its right edge.
TEST(Raster, DemoPanelsCoverExactlyTheirColumnsAndRows) {
    OwnedSurface rt(1020, 180, D3DFMT_X8R8G8B8);
    DrawState s = MakeState(rt);  // no texture bound: the default MODULATE stage reads white
    s.fvf = TEX_FVF;
    Clear(s, 0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
    // The panels start at x = 10, 350 and 690, which leaves 20 untouched columns between
    // neighbours.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(DrawFan(s, PanelFan(float(10 + 340 * i), 10, 320, 160)), D3D_OK);
    for (uint32_t y = 0; y < 180; ++y) {
        for (uint32_t x = 0; x < 1020; ++x) {
            bool inX = (x >= 10 && x <= 329) || (x >= 350 && x <= 669) || (x >= 690 && x <= 1009);
            bool expected = inX && y >= 10 && y <= 169;
            // Comparing the two booleans catches errors both ways: a hole inside a panel and a
            // stray white pixel in a gap or margin.
            ASSERT_EQ(rt.Get(x, y) == 0xFFFFFFFFu, expected) << x << "," << y;
        }
    }
}

// The legs x = 0 and y = 0 are left and top edges, so the centres on them are lit. Centres on x +
// y = 4, such as (2, 2), are not. That leaves 4 + 3 + 2 + 1 = 10 lit pixels.
TEST(Raster, TopLeftRuleKeepsLeftAndTopEdgesAndDropsTheOthers) {
    OwnedSurface rt(6, 6, D3DFMT_X8R8G8B8);
    DrawState s = MakeState(rt);
    s.fvf = TEX_FVF;
    Clear(s, 0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
    // Clockwise; the hypotenuse x + y = 4 is a right edge and passes through pixel centres.
    std::vector<TexVertex> tri = {{0, 0, 0, 1, 0, 0}, {4, 0, 0, 1, 0, 0}, {0, 4, 0, 1, 0, 0}};
    ASSERT_EQ(DrawFan(s, tri), D3D_OK);
    for (uint32_t y = 0; y < 6; ++y)
        for (uint32_t x = 0; x < 6; ++x) EXPECT_EQ(rt.Get(x, y) == 0xFFFFFFFFu, x + y < 4) << x << "," << y;
}

// Additive blending turns coverage into a count. A pixel drawn once reads 0x101010, one drawn by
// two neighbouring triangles would read 0x202020, and a crack between them stays black.
TEST(Raster, SharedEdgesOfAFanAreCoveredExactlyOnce) {
    OwnedSurface rt(24, 24, D3DFMT_X8R8G8B8);
    DrawState s = MakeState(rt);
    s.fvf = COLOR_TEX_FVF;
    s.renderStates[D3DRS_ALPHABLENDENABLE] = TRUE;
    s.renderStates[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    s.renderStates[D3DRS_DESTBLEND] = D3DBLEND_ONE;
    // With culling off the result does not depend on which way round the rim is walked.
    s.renderStates[D3DRS_CULLMODE] = D3DCULL_NONE;
    Clear(s, 0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
    // A convex 13-gon around a fractional centre, fanned from its centre: many shared edges
    // at odd slopes, some through pixel centres.
    const float cx = 11.3f, cy = 12.0f, r = 9.0f;
    std::vector<ColorTexVertex> fan = {{cx, cy, 0, 1, 0xFF101010, 0, 0}};
    const int sides = 13;
    // The inclusive bound repeats the first rim vertex to close the fan: one centre and 14 rim
    // vertices give 13 triangles. At i = 13 the tiny error in sin(2 * pi) vanishes in the
    // conversion to float, so the closing edge matches the opening one.
    for (int i = 0; i <= sides; ++i) {
        double a = 2 * M_PI * i / sides;
        fan.push_back({float(cx + r * std::cos(a)), float(cy + r * std::sin(a)), 0, 1, 0xFF101010, 0, 0});
    }
    ASSERT_EQ(DrawFan(s, fan), D3D_OK);
    uint32_t covered = 0;
    for (uint32_t y = 0; y < 24; ++y) {
        for (uint32_t x = 0; x < 24; ++x) {
            D3DCOLOR c = rt.Get(x, y);
            ASSERT_TRUE(c == 0xFF000000u || c == 0xFF101010u) << x << "," << y << " " << std::hex << c;
            double d = std::hypot(x - cx, y - cy);
            // r * cos(pi / 13), about 8.74, is the distance from the centre to the middle of a
            // side, so nearer pixels must be covered. Beyond r = 9 nothing may be. In the thin
            // band between, the answer depends on the angle, and only the colour check above
            // applies.
            if (d < r * std::cos(M_PI / sides) - 0.01) {
                EXPECT_EQ(c, 0xFF101010u) << x << "," << y;
            }
            if (d > r + 0.01) {
                EXPECT_EQ(c, 0xFF000000u) << x << "," << y;
            }
            covered += c != 0xFF000000u;
        }
    }
    // The polygon's area is about 245 pixels, so this bound shows that a substantial part of it
    // was really drawn.
    EXPECT_GT(covered, 200u);
}

// Runs both windings through the three cull modes. D3DCULL_CCW drops counter-clockwise triangles,
// D3DCULL_CW drops clockwise ones, and D3DCULL_NONE keeps both.
TEST(Raster, CullModeDropsTheNamedWinding) {
    struct Case {
        DWORD cull;
        bool clockwise;
        bool drawn;
    };
    const Case cases[] = {
        {D3DCULL_CCW, true, true},  {D3DCULL_CCW, false, false}, {D3DCULL_CW, true, false},
        {D3DCULL_CW, false, true},  {D3DCULL_NONE, true, true},  {D3DCULL_NONE, false, true},
    };
    for (const Case& c : cases) {
        OwnedSurface rt(8, 8, D3DFMT_X8R8G8B8);
        DrawState s = MakeState(rt);
        s.fvf = TEX_FVF;
        s.renderStates[D3DRS_CULLMODE] = c.cull;
        Clear(s, 0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
        std::vector<TexVertex> tri = {{0, 0, 0, 1, 0, 0}, {8, 0, 0, 1, 0, 0}, {0, 8, 0, 1, 0, 0}};
        // Swapping two vertices reverses the winding but leaves the same three corners, so culling
        // alone can change the outcome.
        if (!c.clockwise) std::swap(tri[1], tri[2]);
        ASSERT_EQ(DrawFan(s, tri), D3D_OK);
        // Pixel (1, 1) is well inside the triangle, so the fill rule has no say here.
        EXPECT_EQ(rt.Get(1, 1) == 0xFFFFFFFFu, c.drawn) << "cull " << c.cull << " cw " << c.clockwise;
    }
}

TEST(Raster, ListStripAndFanOfOneQuadMatchAndClipToViewportAndScissor) {
    std::vector<TexVertex> fan = PanelFan(1.5f, 0.25f, 10, 7);
    std::vector<TexVertex> list = {fan[0], fan[1], fan[2], fan[0], fan[2], fan[3]};
    // A strip takes its corners in zigzag order. Fan corners 0, 1, 3, 2 give the triangles (0, 1,
    // 3) and (3, 1, 2), which split the quad along the other diagonal but wind the same way as the
    // fan's.
    std::vector<TexVertex> strip = {fan[0], fan[1], fan[3], fan[2]};
    struct Case {
        D3DPRIMITIVETYPE type;
        const std::vector<TexVertex>* v;
        uint32_t count;
    };
    const Case cases[] = {{D3DPT_TRIANGLEFAN, &fan, 2}, {D3DPT_TRIANGLELIST, &list, 2}, {D3DPT_TRIANGLESTRIP, &strip, 2}};
    for (bool scissor : {false, true}) {
        for (const Case& c : cases) {
            OwnedSurface rt(16, 16, D3DFMT_X8R8G8B8);
            DrawState s = MakeState(rt);
            s.fvf = TEX_FVF;
            s.viewport = {0, 0, 9, 16, 0, 1};
            s.renderStates[D3DRS_SCISSORTESTENABLE] = scissor;
            // The rectangle is set in both passes, so the pass with the test disabled also shows
            // that it is then ignored.
            s.scissorRect = {0, 3, 16, 16};
            Clear(s, 0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
            ASSERT_EQ(Draw(s, PipelineKind::Reference, c.type, c.count,
                           reinterpret_cast<const uint8_t*>(c.v->data()), sizeof(TexVertex)),
                      D3D_OK);
            // Columns 2..11 and rows 1..7 are inside the quad; the viewport cuts at x = 9.
            uint32_t top = scissor ? 3 : 1;
            // The viewport leaves columns 2..8, seven in all. Without the scissor rows 1..7 give
            // 49 pixels; with it rows 3..7 give 35.
            EXPECT_EQ(CountCovered(rt, 0, 0, 16, 16), 7u * (8 - top)) << c.type << " scissor " << scissor;
            // The same count taken over just the expected rectangle. Since both totals agree, no
            // covered pixel lies outside it.
            EXPECT_EQ(CountCovered(rt, 2, top, 9, 8), 7u * (8 - top));
        }
    }
}

// The colour comes from the first vertex in the assembled order, not in the buffer order. The
// fan's first triangle is (1, 2, 0), so it takes vertex 1, green, and not the hub's red.
TEST(Raster, FlatShadingTakesTheFirstVertexOfEachTriangle) {
    const D3DCOLOR RED = 0xFFFF0000, GREEN = 0xFF00FF00, BLUE = 0xFF0000FF, WHITE = 0xFFFFFFFF;
    struct Case {
        D3DPRIMITIVETYPE type;
        std::vector<ColorTexVertex> v;
        std::pair<int, int> pixelA, pixelB;
        D3DCOLOR colourA, colourB;
    };
    const Case cases[] = {
        // Fan triangles are (1, 2, 0) and (2, 3, 0).
        {D3DPT_TRIANGLEFAN,
         {{0, 0, 0, 1, RED, 0, 0}, {8, 0, 0, 1, GREEN, 0, 0}, {8, 8, 0, 1, BLUE, 0, 0}, {0, 8, 0, 1, WHITE, 0, 0}},
         {6, 2}, {2, 6}, GREEN, BLUE},
        // Strip triangles are (0, 1, 2) and (2, 1, 3).
        {D3DPT_TRIANGLESTRIP,
         {{0, 0, 0, 1, RED, 0, 0}, {8, 0, 0, 1, GREEN, 0, 0}, {0, 8, 0, 1, BLUE, 0, 0}, {8, 8, 0, 1, WHITE, 0, 0}},
         {1, 1}, {6, 6}, RED, BLUE},
    };
    for (const Case& c : cases) {
        OwnedSurface rt(8, 8, D3DFMT_X8R8G8B8);
        DrawState s = MakeState(rt);
        s.fvf = COLOR_TEX_FVF;
        s.renderStates[D3DRS_SHADEMODE] = D3DSHADE_FLAT;
        // There is no clear here because both pixels read below lie inside the drawn triangles,
        // one in each.
        ASSERT_EQ(Draw(s, PipelineKind::Reference, c.type, 2, reinterpret_cast<const uint8_t*>(c.v.data()),
                       sizeof(ColorTexVertex)),
                  D3D_OK);
        EXPECT_EQ(rt.Get(uint32_t(c.pixelA.first), uint32_t(c.pixelA.second)), c.colourA) << c.type;
        EXPECT_EQ(rt.Get(uint32_t(c.pixelB.first), uint32_t(c.pixelB.second)), c.colourB) << c.type;
    }
}

TEST(Raster, TextureCoordinatesInterpolatePerspectiveCorrectly) {
    // A 256-texel ramp: the texel index shows which u each pixel received.
    OwnedTexture tex(256, 1, D3DFMT_L8);
    // An L8 texel is read as the same value in red, green and blue, so the red channel gives the
    // texel index directly.
    for (uint32_t i = 0; i < 256; ++i) *tex.level.At(i, 0) = uint8_t(i);
    OwnedSurface rt(256, 2, D3DFMT_X8R8G8B8);
    DrawState s = MakeState(rt);
    s.fvf = TEX_FVF;
    s.textures[0] = &tex.view;
    s.samplerStates[0][D3DSAMP_ADDRESSU] = D3DTADDRESS_CLAMP;
    // The right edge is four times as far away (rhw 0.25).
    std::vector<TexVertex> quad = {{0, 0, 0, 1, 0, 0}, {256, 0, 0, 0.25f, 1, 0}, {256, 2, 0, 0.25f, 1, 1}, {0, 2, 0, 1, 0, 1}};
    ASSERT_EQ(DrawFan(s, quad), D3D_OK);
    for (uint32_t x = 0; x < 256; x += 15) {
        double t = x / 256.0;
        // u * rhw and rhw are each linear across the screen, and u is their quotient. At x = 120,
        // t is 0.46875 and u is 0.1172 / 0.6484 = 0.1807, which is texel 46; plain linear
        // interpolation would give 120.
        double u = t * 0.25 / ((1 - t) * 1.0 + t * 0.25);
        EXPECT_EQ(Channel(rt.Get(x, 0), 16), uint8_t(std::floor(u * 256))) << x;
    }
}

TEST(Raster, PointsAreSquaresAndLinesLightOnePixelPerMajorStep) {
    auto draw = [](DrawState& s, D3DPRIMITIVETYPE type, std::vector<TexVertex> v, uint32_t count) {
        return Draw(s, PipelineKind::Reference, type, count, reinterpret_cast<const uint8_t*>(v.data()), sizeof(TexVertex));
    };
    struct Case {
        D3DPRIMITIVETYPE type;
        std::vector<TexVertex> v;
        uint32_t count;
        float pointSize;
        bool lastPixel;
        std::vector<std::pair<int, int>> lit;
    };
    // A point of size 3 at (3, 2) spans 1.5..4.5 by 0.5..3.5, which holds nine centres; the one at
    // (6.4, 0.2) loses its row -1 to the target's edge. The sloped line rises 0.4 per column, so y
    // runs 1, 1.4, 1.8, 2.2, 2.6 and rounds to 1, 1, 2, 2, 3. In the strip the joint (0, 3) is
    // still lit, as the start of the second segment, while the final pixel (2, 3) is left out.
    const Case cases[] = {
        {D3DPT_POINTLIST, {{3, 2, 0, 1, 0, 0}}, 1, 1.0f, true, {{3, 2}}},
        {D3DPT_POINTLIST, {{3, 2, 0, 1, 0, 0}, {6.4f, 0.2f, 0, 1, 0, 0}}, 2, 3.0f, true,
         {{2, 1}, {3, 1}, {4, 1}, {2, 2}, {3, 2}, {4, 2}, {2, 3}, {3, 3}, {4, 3}, {5, 0}, {6, 0}, {7, 0}, {5, 1}, {6, 1}, {7, 1}}},
        {D3DPT_LINELIST, {{1, 1, 0, 1, 0, 0}, {5, 2.6f, 0, 1, 0, 0}}, 1, 1.0f, true, {{1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 3}}},
        {D3DPT_LINELIST, {{1, 1, 0, 1, 0, 0}, {5, 2.6f, 0, 1, 0, 0}}, 1, 1.0f, false, {{1, 1}, {2, 1}, {3, 2}, {4, 2}}},
        {D3DPT_LINESTRIP, {{0, 0, 0, 1, 0, 0}, {0, 3, 0, 1, 0, 0}, {2, 3, 0, 1, 0, 0}}, 2, 1.0f, false,
         {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 3}}},
    };
    for (const Case& c : cases) {
        OwnedSurface rt(8, 6, D3DFMT_X8R8G8B8);
        DrawState s = MakeState(rt);
        s.fvf = TEX_FVF;
        // This render state carries a float in a DWORD, so the bits are copied; an assignment
        // would convert 3.0 to the integer 3.
        std::memcpy(&s.renderStates[D3DRS_POINTSIZE], &c.pointSize, 4);
        s.renderStates[D3DRS_LASTPIXEL] = c.lastPixel;
        Clear(s, 0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
        ASSERT_EQ(draw(s, c.type, c.v, c.count), D3D_OK);
        for (int y = 0; y < 6; ++y) {
            for (int x = 0; x < 8; ++x) {
                bool expected = std::find(c.lit.begin(), c.lit.end(), std::make_pair(x, y)) != c.lit.end();
                EXPECT_EQ(rt.Get(uint32_t(x), uint32_t(y)) == 0xFFFFFFFFu, expected)
                    << "type " << c.type << " pixel " << x << "," << y;
            }
        }
    }
}

// Each refusal changes one thing from a draw that is otherwise valid, so the result can be put
// down to that one input.
TEST(Raster, RefusesWhatItCannotDraw) {
    OwnedSurface rt(4, 4, D3DFMT_X8R8G8B8);
    DrawState s = MakeState(rt);
    std::vector<TexVertex> tri = {{0, 0, 0, 1, 0, 0}, {4, 0, 0, 1, 0, 0}, {0, 4, 0, 1, 0, 0}};
    const uint8_t* v = reinterpret_cast<const uint8_t*>(tri.data());
    s.fvf = D3DFVF_XYZ | D3DFVF_TEX1;  // untransformed
    EXPECT_EQ(Draw(s, PipelineKind::Reference, D3DPT_TRIANGLELIST, 1, v, sizeof(TexVertex)), D3DERR_INVALIDCALL);
    s.fvf = TEX_FVF;
    // Eight bytes have room for x and y only, less than the position this format declares.
    EXPECT_EQ(Draw(s, PipelineKind::Reference, D3DPT_TRIANGLELIST, 1, v, 8), D3DERR_INVALIDCALL);  // stride too small
    EXPECT_EQ(Draw(s, PipelineKind::Reference, D3DPT_TRIANGLELIST, 1, nullptr, sizeof(TexVertex)), D3DERR_INVALIDCALL);
    EXPECT_EQ(Draw(s, PipelineKind::Reference, D3DPRIMITIVETYPE(9), 1, v, sizeof(TexVertex)), D3DERR_INVALIDCALL);
    // Zero primitives is a successful draw of nothing, not an error.
    EXPECT_EQ(Draw(s, PipelineKind::Reference, D3DPT_TRIANGLELIST, 0, v, sizeof(TexVertex)), D3D_OK);
    // Non-finite and absurdly distant vertices are skipped, not drawn or crashed on.
    std::vector<TexVertex> bad = {{NAN, 0, 0, 1, 0, 0}, {4, 0, 0, 1, 0, 0}, {0, 1e30f, 0, 1, 0, 0}};
    EXPECT_EQ(DrawFan(s, bad), D3D_OK);
    // This comes last because the state has no usable target afterwards. The format is valid again
    // by now, so the missing pixels alone cause the refusal.
    s.renderTarget.bits = nullptr;
    EXPECT_EQ(Draw(s, PipelineKind::Reference, D3DPT_TRIANGLELIST, 1, v, sizeof(TexVertex)), D3DERR_INVALIDCALL);
}

}  // namespace
}  // namespace d3d9pipe::test
