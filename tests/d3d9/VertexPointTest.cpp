// Points as screen-aligned squares by the rasteriser's rules: the size of each (per vertex
// through D3DFVF_PSIZE, a vertex shader's point size output, or D3DRS_POINTSIZE), its clamping
// to D3DRS_POINTSIZE_MIN/MAX and the device's limit, distance scaling on the fixed-function
// path, and point sprites' texture coordinates; every scene drawn alike by HAL and REF.
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "D3D9Fixture.h"
#include "VertexShaderCode.h"

namespace d3d9test {
namespace {

constexpr UINT SIZE = 32;
constexpr D3DCOLOR BACKGROUND = 0xFF000000, WHITE = 0xFFFFFFFF;

DWORD Bits(float f) {
    DWORD d;
    std::memcpy(&d, &f, sizeof d);
    return d;
}

// The pixels a point of size s at (x, y) covers: centres inside the square, its left and top
// edges included and its right and bottom edges not (the top-left rule).
struct Box {
    int x0, y0, x1, y1;  // first and last column and row
    bool operator==(const Box& o) const { return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1; }
};

Box Covered(float x, float y, float s) {
    return {int(std::ceil(x - s / 2)), int(std::ceil(y - s / 2)), int(std::ceil(x + s / 2)) - 1,
            int(std::ceil(y + s / 2)) - 1};
}

// The bounds of what is not background, and whether it fills them.
Box Lit(const std::vector<uint32_t>& image, bool* solid = nullptr) {
    Box b = {int(SIZE), int(SIZE), -1, -1};
    int count = 0;
    for (int y = 0; y < int(SIZE); ++y)
        for (int x = 0; x < int(SIZE); ++x)
            if (image[size_t(y) * SIZE + size_t(x)] != BACKGROUND) {
                b = {std::min(b.x0, x), std::min(b.y0, y), std::max(b.x1, x), std::max(b.y1, y)};
                ++count;
            }
    if (solid) *solid = count == (b.x1 - b.x0 + 1) * (b.y1 - b.y0 + 1);
    return b;
}

std::ostream& operator<<(std::ostream& os, const Box& b) {
    return os << "columns " << b.x0 << "-" << b.x1 << ", rows " << b.y0 << "-" << b.y1;
}

struct SizedVertex {
    float x, y, z, rhw, size;
    D3DCOLOR diffuse;
};
constexpr DWORD SIZED_FVF = D3DFVF_XYZRHW | D3DFVF_PSIZE | D3DFVF_DIFFUSE;

class VertexPointTest : public D3D9Test {
protected:
    // Runs draw on a HAL and a REF device (unlit, diffuse colour) inside a scene; the images must
    // be the same; HAL's is returned.
    std::vector<uint32_t> Render(const std::function<void(IDirect3DDevice9*)>& draw) {
        std::vector<uint32_t> images[2];
        for (int k = 0; k < 2; ++k) {
            IDirect3DDevice9* d = nullptr;
            EXPECT_EQ(Create(Windowed(SIZE, SIZE), k ? D3DDEVTYPE_REF : D3DDEVTYPE_HAL, &d), D3D_OK);
            if (!d) return {};
            d->SetRenderState(D3DRS_LIGHTING, FALSE);
            d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
            d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
            d->Clear(0, nullptr, D3DCLEAR_TARGET, BACKGROUND, 1.0f, 0);
            d->BeginScene();
            draw(d);
            d->EndScene();
            UINT w, h;
            images[k] = ReadBack(d, w, h);
            EXPECT_EQ(d->Release(), 0u);
        }
        EXPECT_EQ(images[0], images[1]) << "HAL and REF differ";
        return images[0];
    }

    static void DrawSized(IDirect3DDevice9* d, float x, float y, float size) {
        const SizedVertex v = {x, y, 0.5f, 1, size, WHITE};
        d->SetFVF(SIZED_FVF);
        EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &v, sizeof v), D3D_OK);
    }
};

TEST_F(VertexPointTest, EachPointIsASquareOfItsSizeClampedByTheRenderStatesAndTheDeviceLimit) {
    struct Case {
        const char* what;
        float x, y;
        bool perVertex;  // D3DFVF_PSIZE, else D3DRS_POINTSIZE
        float size, min, max;  // and D3DRS_POINTSIZE_MIN and _MAX
        float drawn;
    } const cases[] = {
        {"size 4 on pixel centres: both left and top edges are in", 10, 10, true, 4, 1, 64, 4},
        {"size 3 between pixel centres", 10.3f, 20.6f, true, 3, 1, 64, 3},
        {"size 5 from the vertex", 10.5f, 10.5f, true, 5, 1, 64, 5},
        {"D3DRS_POINTSIZE without a size in the vertex", 16, 16, false, 7, 1, 64, 7},
        {"below the default minimum of 1", 16.2f, 16.2f, true, 0.25f, 1, 64, 1},
        {"raised to the minimum", 16, 16, true, 2, 5, 64, 5},
        {"cut to the maximum", 16, 16, true, 20, 1, 6, 6},
        {"a maximum above the device limit", 30, 30, true, 100, 1, 1000, 64},
        {"the maximum wins over a larger minimum", 16, 16, true, 2, 10, 4, 4},
        {"a negative size is raised to the minimum", 16, 16, true, -2, 3, 64, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint32_t> image = Render([&](IDirect3DDevice9* d) {
            d->SetRenderState(D3DRS_POINTSIZE_MIN, Bits(c.min));
            d->SetRenderState(D3DRS_POINTSIZE_MAX, Bits(c.max));
            if (c.perVertex) {
                d->SetRenderState(D3DRS_POINTSIZE, Bits(9.0f));  // the vertex's size wins
                DrawSized(d, c.x, c.y, c.size);
            } else {
                d->SetRenderState(D3DRS_POINTSIZE, Bits(c.size));
                const float v[4] = {c.x, c.y, 0.5f, 1};
                d->SetFVF(D3DFVF_XYZRHW);
                EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_POINTLIST, 1, v, 16), D3D_OK);
            }
        });
        // What lies on the target of the square.
        Box want = Covered(c.x, c.y, c.drawn);
        want = {std::max(want.x0, 0), std::max(want.y0, 0), std::min(want.x1, int(SIZE) - 1),
                std::min(want.y1, int(SIZE) - 1)};
        bool solid = false;
        EXPECT_EQ(Lit(image, &solid), want);
        EXPECT_TRUE(solid);
    }
    D3DCAPS9 caps;
    ASSERT_EQ(runtime->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_EQ(caps.MaxPointSize, 64.0f);
    EXPECT_TRUE(caps.FVFCaps & D3DFVFCAPS_PSIZE);
}

TEST_F(VertexPointTest, ShadersGiveTheSizeAndTheFixedFunctionStageScalesItByDistance) {
    // vs_2_0 writes oPts, vs_3_0 a PSIZE output; a shader that writes none takes D3DRS_POINTSIZE.
    // Scaling is for the fixed-function stage only.
    auto shader = [](DWORD version, bool size) {
        Code code(version);
        code.Dcl(D3DDECLUSAGE_POSITION, 0, D3DSPR_INPUT, 0);
        code.Def(0, 6, 6, 6, 6).Def(1, 1, 1, 1, 1);
        if (version >= D3DVS_VERSION(3, 0)) {
            code.Dcl(D3DDECLUSAGE_POSITION, 0, D3DSPR_OUTPUT, 0);
            code.Dcl(D3DDECLUSAGE_COLOR, 0, D3DSPR_OUTPUT, 1);
            code.I(D3DSIO_MOV, {Dst(D3DSPR_OUTPUT, 0), Src(D3DSPR_INPUT, 0)});
            code.I(D3DSIO_MOV, {Dst(D3DSPR_OUTPUT, 1), Src(D3DSPR_CONST, 1)});
            if (size) {
                code.Dcl(D3DDECLUSAGE_PSIZE, 0, D3DSPR_OUTPUT, 2);
                code.I(D3DSIO_MOV, {Dst(D3DSPR_OUTPUT, 2, 1), Src(D3DSPR_CONST, 0)});
            }
        } else {
            code.I(D3DSIO_MOV, {Dst(D3DSPR_RASTOUT, 0), Src(D3DSPR_INPUT, 0)});
            code.I(D3DSIO_MOV, {Dst(D3DSPR_ATTROUT, 0), Src(D3DSPR_CONST, 1)});
            if (size) code.I(D3DSIO_MOV, {Dst(D3DSPR_RASTOUT, 2, 1), Src(D3DSPR_CONST, 0)});
        }
        return code.End();
    };
    struct ShaderCase {
        const char* what;
        std::vector<DWORD> tokens;
        float drawn;
    } const shaders[] = {
        {"oPts", shader(D3DVS_VERSION(2, 0), true), 6},
        {"PSIZE output", shader(D3DVS_VERSION(3, 0), true), 6},
        {"no size written", shader(D3DVS_VERSION(3, 0), false), 3},
    };
    for (const ShaderCase& c : shaders) {
        SCOPED_TRACE(c.what);
        const std::vector<uint32_t> image = Render([&](IDirect3DDevice9* d) {
            IDirect3DVertexShader9* vs = nullptr;
            ASSERT_EQ(d->CreateVertexShader(c.tokens.data(), &vs), D3D_OK);
            d->SetRenderState(D3DRS_POINTSIZE, Bits(3.0f));
            d->SetRenderState(D3DRS_POINTSCALEENABLE, TRUE);
            d->SetRenderState(D3DRS_POINTSCALE_A, Bits(0.01f));
            const float position[3] = {0.25f, -0.25f, 0.5f};  // screen (20, 20)
            d->SetFVF(D3DFVF_XYZ);
            d->SetVertexShader(vs);
            EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_POINTLIST, 1, position, 12), D3D_OK);
            d->SetVertexShader(nullptr);
            vs->Release();
        });
        EXPECT_EQ(Lit(image), Covered(20, 20, c.drawn));
    }

    // Fixed function: a vertex 2 units in front of the eye (a view moving it there, a projection
    // keeping x and y and putting z at 0.5), size 0.25 from the vertex (or D3DRS_POINTSIZE): with
    // scaling, 32 · size · sqrt(1 / (A + B·2 + C·4)) pixels; without, a quarter pixel that still
    // holds the centre of pixel (16, 16).
    struct ScaleCase {
        bool scale, perVertex;
        float a, b, c;
    } const scales[] = {{false, true, 1, 0, 0}, {true, true, 1, 0, 0}, {true, true, 0, 0, 1},
                        {true, false, 0, 1, 0}, {true, true, 0.5f, 0.25f, 0.125f}};
    for (const ScaleCase& c : scales) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << " A " << c.a << " B " << c.b << " C " << c.c);
        const float drawn = c.scale ? 32.0f * 0.25f * std::sqrt(1.0f / (c.a + c.b * 2 + c.c * 4)) : 0.25f;
        const std::vector<uint32_t> image = Render([&](IDirect3DDevice9* d) {
            D3DMATRIX view = {}, projection = {};
            view._11 = view._22 = view._33 = view._44 = 1;
            view._43 = 2;
            projection._11 = projection._22 = projection._44 = 1;
            projection._33 = 0.25f;
            d->SetTransform(D3DTS_VIEW, &view);
            d->SetTransform(D3DTS_PROJECTION, &projection);
            d->SetRenderState(D3DRS_POINTSIZE_MIN, Bits(0.0f));
            d->SetRenderState(D3DRS_POINTSCALEENABLE, c.scale);
            d->SetRenderState(D3DRS_POINTSCALE_A, Bits(c.a));
            d->SetRenderState(D3DRS_POINTSCALE_B, Bits(c.b));
            d->SetRenderState(D3DRS_POINTSCALE_C, Bits(c.c));
            const float vertex[4] = {0, 0, 0, 0.25f};
            d->SetRenderState(D3DRS_POINTSIZE, Bits(c.perVertex ? 9.0f : 0.25f));
            d->SetFVF(c.perVertex ? D3DFVF_XYZ | D3DFVF_PSIZE : D3DFVF_XYZ);
            EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_POINTLIST, 1, vertex, c.perVertex ? 16 : 12), D3D_OK);
        });
        EXPECT_EQ(Lit(image), Covered(16, 16, drawn));
    }

    // A declaration's PSIZE element reaches the fixed-function stage as D3DFVF_PSIZE does.
    const std::vector<uint32_t> declared = Render([](IDirect3DDevice9* d) {
        const D3DVERTEXELEMENT9 table[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                           {0, 12, D3DDECLTYPE_FLOAT1, 0, D3DDECLUSAGE_PSIZE, 0}, D3DDECL_END()};
        IDirect3DVertexDeclaration9* decl = nullptr;
        ASSERT_EQ(d->CreateVertexDeclaration(table, &decl), D3D_OK);
        const float vertex[4] = {-0.5f, 0.5f, 0.5f, 5};  // screen (8, 8)
        d->SetVertexDeclaration(decl);
        EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_POINTLIST, 1, vertex, 16), D3D_OK);
        d->SetVertexDeclaration(nullptr);
        decl->Release();
    });
    EXPECT_EQ(Lit(declared), Covered(8, 8, 5));
}

TEST_F(VertexPointTest, SpritesSpreadTheTextureAcrossThePointAndPlainPointsShowOneTexel) {
    // A 2x2 texture of four colours, point-sampled; an 8-pixel point at (16, 16) covers 12-19.
    const D3DCOLOR texels[2][2] = {{0xFFFF0000, 0xFF00FF00}, {0xFF0000FF, 0xFFFFFF00}};
    struct Vertex {
        float x, y, z, rhw;
        float u, v;
    } const point = {16, 16, 0.5f, 1, 0.75f, 0.25f};  // texel (1, 0)
    for (BOOL sprite : {FALSE, TRUE}) {
        SCOPED_TRACE(sprite ? "sprite" : "plain point");
        const std::vector<uint32_t> image = Render([&](IDirect3DDevice9* d) {
            IDirect3DTexture9* t = MakeTexture(2, 2, D3DFMT_A8R8G8B8, [&](UINT x, UINT y, uint8_t* p) {
                std::memcpy(p + 4 * x, &texels[y][x], 4);  // p is the row
            }, d);
            d->SetTexture(0, t);
            d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
            d->SetRenderState(D3DRS_POINTSIZE, Bits(8.0f));
            d->SetRenderState(D3DRS_POINTSPRITEENABLE, sprite);
            d->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
            EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &point, sizeof point), D3D_OK);
            d->SetTexture(0, nullptr);
            t->Release();
        });
        bool solid = false;
        EXPECT_EQ(Lit(image, &solid), (Box{12, 12, 19, 19}));
        EXPECT_TRUE(solid);
        // On a sprite pixel (x, y) has u = (x - 12) / 8: the left half shows texel column 0.
        for (UINT y = 12; y < 20; ++y)
            for (UINT x = 12; x < 20; ++x)
                EXPECT_EQ(image[y * SIZE + x], sprite ? texels[y >= 16][x >= 16] : texels[0][1]) << x << ", " << y;
    }
}

}  // namespace
}  // namespace d3d9test
