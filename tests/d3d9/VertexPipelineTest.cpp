// The fixed-function vertex stage: triangles crossing the near and far planes are cut there
// (pixels computed from the projection), triangles behind the eye draw nothing with or without
// D3DRS_CLIPPING, and lighting gives the bytes the lighting equations give by hand for
// directional, point and spot lights, ambient, specular, local viewer, normal scaling and the
// material sources, the same on the HAL and REF devices. The vertex caps claim exactly the
// features with a case here.
#include <cmath>
#include <functional>
#include <string>

#include "D3D9Fixture.h"

namespace d3d9test {
namespace {

using VertexPipelineTest = D3D9Test;

constexpr UINT SIZE = 32;
constexpr float SQUARE_Z = 0.25f;  // depth of the lit square

D3DMATRIX Identity() {
    D3DMATRIX m = {};
    m._11 = m._22 = m._33 = m._44 = 1;
    return m;
}

// A left-handed perspective projection with a 90° field of view, square aspect.
D3DMATRIX Perspective(float zn, float zf) {
    D3DMATRIX m = {};
    m._11 = m._22 = 1;
    m._33 = zf / (zf - zn);
    m._34 = 1;
    m._43 = -zn * zf / (zf - zn);
    return m;
}

struct Point {
    float x, y;
};

// Whether pixel centre p is inside the convex screen polygon (either winding); pixels within
// margin of an edge are "unsure" and not compared.
enum class Cover { In, Out, Unsure };
Cover Covered(const std::vector<Point>& poly, Point p, float margin = 0.05f) {
    bool anyPositive = false, anyNegative = false, near = false;
    for (size_t i = 0; i < poly.size(); ++i) {
        const Point a = poly[i], b = poly[(i + 1) % poly.size()];
        const float ex = b.x - a.x, ey = b.y - a.y;
        const float d = (ex * (p.y - a.y) - ey * (p.x - a.x)) / std::sqrt(ex * ex + ey * ey);
        if (std::fabs(d) < margin) near = true;
        (d > 0 ? anyPositive : anyNegative) = true;
    }
    if (anyPositive && anyNegative) return near ? Cover::Unsure : Cover::Out;
    return near ? Cover::Unsure : Cover::In;
}

struct V {
    float x, y, z;
};

TEST_F(VertexPipelineTest, TrianglesAreCutAtTheNearAndFarPlanesAndNothingBehindTheEyeIsDrawn) {
    CreateWindowed(SIZE, SIZE);
    IDirect3DDevice9* ref = nullptr;
    ASSERT_EQ(Create(Windowed(SIZE, SIZE), D3DDEVTYPE_REF, &ref), D3D_OK);
    const D3DMATRIX projection = Perspective(1, 8), identity = Identity();
    for (IDirect3DDevice9* d : {device, ref}) {
        d->SetTransform(D3DTS_PROJECTION, &projection);
        d->SetTransform(D3DTS_VIEW, &identity);
        d->SetFVF(D3DFVF_XYZ);
        d->SetRenderState(D3DRS_LIGHTING, FALSE);  // opaque white
        d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    }
    // Screen position of a camera-space point: 16 + 16·x/z across, 16 - 16·y/z down.
    auto screen = [](float x, float y, float z) { return Point{16 + 16 * x / z, 16 - 16 * y / z}; };
    struct Case {
        const char* what;
        DWORD clipping;
        V triangle[3];
        std::vector<Point> expected;  // the covered screen polygon, empty for nothing
    } cases[] = {
        // A floor triangle running towards the eye: at z = 1 the edges from (±1, 4) to (0, 0.25)
        // are at x = ∓0.2, so the near plane leaves a trapezoid ending on row 16 + 16·0.45.
        {"crossing the near plane", TRUE, {{-1, -0.45f, 4}, {1, -0.45f, 4}, {0, -0.45f, 0.25f}},
         {screen(-1, -0.45f, 4), screen(1, -0.45f, 4), screen(0.2f, -0.45f, 1), screen(-0.2f, -0.45f, 1)}},
        // Without clipping the application vouches for its geometry: the whole triangle is drawn.
        {"crossing the near plane, clipping off", FALSE, {{-1, -0.45f, 4}, {1, -0.45f, 4}, {0, -0.45f, 0.25f}},
         {screen(-1, -0.45f, 4), screen(1, -0.45f, 4), screen(0, -0.45f, 0.25f)}},
        // A floor running away: the far plane at z = 8 cuts the edges from (±4, 4) to (0, 64) a
        // fifteenth of the way along, at x = ±56/15.
        {"crossing the far plane", TRUE, {{-4, -2, 4}, {4, -2, 4}, {0, -2, 64}},
         {screen(-4, -2, 4), screen(4, -2, 4), screen(56.0f / 15, -2, 8), screen(-56.0f / 15, -2, 8)}},
        {"behind the eye", TRUE, {{-1, -0.45f, -4}, {1, -0.45f, -4}, {0, 0.45f, -2}}, {}},
        {"behind the eye, clipping off", FALSE, {{-1, -0.45f, -4}, {1, -0.45f, -4}, {0, 0.45f, -2}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (IDirect3DDevice9* d : {device, ref}) {
            d->SetRenderState(D3DRS_CLIPPING, c.clipping);
            d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
            d->BeginScene();
            ASSERT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, c.triangle, sizeof(V)), D3D_OK);
            d->EndScene();
        }
        UINT w, h;
        const std::vector<uint32_t> pixels = ReadBack(w, h);
        EXPECT_TRUE(pixels == ReadBack(ref, w, h)) << "HAL and REF differ";
        int lit = 0;
        for (UINT y = 0; y < h; ++y)
            for (UINT x = 0; x < w; ++x) {
                const Cover cover = c.expected.empty() ? Cover::Out : Covered(c.expected, {float(x), float(y)});
                if (cover == Cover::Unsure) continue;
                ASSERT_EQ(pixels[y * w + x] & 0xFFFFFF, cover == Cover::In ? 0xFFFFFFu : 0u) << x << "," << y;
                lit += cover == Cover::In;
            }
        EXPECT_EQ(lit > 8, !c.expected.empty());
    }
    EXPECT_EQ(ref->Release(), 0u);
}

// A square over the whole target at depth 0.25 under identity transforms, facing the viewer
// (normal -z), with a diffuse and a specular colour.
struct LitVertex {
    float x, y, z;
    float nx, ny, nz;
    D3DCOLOR diffuse, specular;
};
constexpr DWORD LIT_FVF = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_SPECULAR;

D3DLIGHT9 Directional(float x, float y, float z, float diffuse = 1, float specular = 0) {
    D3DLIGHT9 l = {};
    l.Type = D3DLIGHT_DIRECTIONAL;
    l.Diffuse = {diffuse, diffuse, diffuse, 1};
    l.Specular = {specular, specular, specular, 1};
    l.Direction = {x, y, z};
    return l;
}

// A point or spot light on the square's axis, distance d in front of it.
D3DLIGHT9 OnAxis(D3DLIGHTTYPE type, float d, float a0, float a1, float a2, float range = 100) {
    D3DLIGHT9 l = {};
    l.Type = type;
    l.Diffuse = {1, 1, 1, 1};
    l.Position = {0, 0, SQUARE_Z - d};
    l.Direction = {0, 0, 1};
    l.Range = range;
    l.Attenuation0 = a0, l.Attenuation1 = a1, l.Attenuation2 = a2;
    return l;
}

int Byte(double v) { return int(std::min(1.0, std::max(0.0, v)) * 255 + 0.5); }
uint32_t Grey(double v) { return uint32_t(Byte(v)) * 0x010101u; }
uint32_t Rgb(double r, double g, double b) { return uint32_t(Byte(r)) << 16 | uint32_t(Byte(g)) << 8 | uint32_t(Byte(b)); }

// A white light straight along the normal.
void DirectionalAtZero(IDirect3DDevice9* d) {
    D3DLIGHT9 l = Directional(0, 0, 1);
    d->SetLight(0, &l);
    d->LightEnable(0, TRUE);
}

struct LightCase {
    const char* what;
    DWORD vertexCap;  // the VertexProcessingCaps bit the case shows, or 0
    std::function<void(IDirect3DDevice9*)> setUp;
    uint32_t expected;
};

std::vector<LightCase> LightCases() {
    const double pi = 3.14159265358979;
    auto directionalAt = [pi](double degrees) {
        // Tilted from the normal by the angle: N·L = cos θ.
        const float t = float(degrees * pi / 180);
        return [t](IDirect3DDevice9* d) {
            D3DLIGHT9 l = Directional(std::sin(t), 0, std::cos(t));
            d->SetLight(0, &l);
            d->LightEnable(0, TRUE);
        };
    };
    auto pointAt = [](float distance, float range) {
        return [distance, range](IDirect3DDevice9* d) {
            D3DLIGHT9 l = OnAxis(D3DLIGHT_POINT, distance, 0, 0, 1, range);
            d->SetLight(0, &l);
            d->LightEnable(0, TRUE);
        };
    };
    // A corner is at distance r = √(2 + d²) from a light d in front of the centre, at N·L = d/r;
    // with attenuation 1/r² it gets d/r³.
    auto pointValue = [](double d) { return d / std::pow(2 + d * d, 1.5); };
    auto spot = [](float innerCos, float outerCos, float falloff) {
        return [=](IDirect3DDevice9* d) {
            D3DLIGHT9 l = OnAxis(D3DLIGHT_SPOT, 1, 1, 0, 0);
            l.Theta = 2 * std::acos(innerCos);
            l.Phi = 2 * std::acos(outerCos);
            l.Falloff = falloff;
            d->SetLight(0, &l);
            d->LightEnable(0, TRUE);
        };
    };
    // The corners lie 54.7° off a spot's axis from distance 1: ρ = N·L = 1/√3.
    const double rho = 1 / std::sqrt(3.0);
    auto specular = [](float x, float z, BOOL enable, BOOL local, float power) {
        return [=](IDirect3DDevice9* d) {
            D3DLIGHT9 l = Directional(x, 0, z, 0, 1);
            d->SetLight(0, &l);
            d->LightEnable(0, TRUE);
            D3DMATERIAL9 m = {};
            m.Diffuse = {1, 1, 1, 1};
            m.Specular = {1, 1, 1, 1};
            m.Power = power;
            d->SetMaterial(&m);
            d->SetRenderState(D3DRS_SPECULARMATERIALSOURCE, D3DMCS_MATERIAL);
            d->SetRenderState(D3DRS_SPECULARENABLE, enable);
            d->SetRenderState(D3DRS_LOCALVIEWER, local);
        };
    };
    const float s60 = std::sin(float(pi / 3)), c60 = std::cos(float(pi / 3));
    return {
        {"directional along the normal", D3DVTXPCAPS_DIRECTIONALLIGHTS, directionalAt(0), Grey(1)},
        {"directional at 45 degrees", 0, directionalAt(45), Grey(std::sqrt(0.5))},
        {"directional at 80 degrees", 0, directionalAt(80), Grey(std::cos(80 * pi / 180))},
        {"directional behind the surface", 0, directionalAt(120), Grey(0)},
        {"point light at distance 1", D3DVTXPCAPS_POSITIONALLIGHTS, pointAt(1, 100), Grey(pointValue(1))},
        {"point light at distance 2", 0, pointAt(2, 100), Grey(pointValue(2))},
        {"point light at distance 4", 0, pointAt(4, 100), Grey(pointValue(4))},
        {"point light out of range", 0, pointAt(1, 1.5f), Grey(0)},
        {"spot light inside the inner cone", 0, spot(0.5f, 0.3f, 1), Grey(rho)},
        {"spot light in the falloff", 0, spot(0.9f, 0.3f, 2), Grey(rho * std::pow((rho - 0.3) / (0.9 - 0.3), 2))},
        {"spot light outside the outer cone", 0, spot(0.95f, 0.7f, 1), Grey(0)},
        {"ambient only: global and the light's",
         0,
         [](IDirect3DDevice9* d) {
             D3DLIGHT9 l = Directional(0, 0, -1);  // shines away from the viewer: no diffuse
             l.Ambient = {0.25f, 0.5f, 0.125f, 1};
             d->SetLight(3, &l);
             d->LightEnable(3, TRUE);
             d->SetRenderState(D3DRS_AMBIENT, 0xFF402000);
             D3DMATERIAL9 m = {};
             m.Ambient = {1, 1, 0.5f, 1};
             d->SetMaterial(&m);
         },
         Rgb(0x40 / 255.0 + 0.25, 0x20 / 255.0 + 0.5, 0.0625)},
        {"specular head on", 0, specular(0, 1, TRUE, FALSE, 8), Grey(1)},  // N·H = 1 whatever the power
        // H halves the 60° between the viewer (-z) and the light: N·H = cos 30°, to the power 4;
        // the diffuse term N·L adds nothing (the light has no diffuse colour).
        {"specular at 60 degrees", 0, specular(s60, c60, TRUE, FALSE, 4), Grey(std::pow(std::cos(pi / 6), 4))},
        {"specular off", 0, specular(s60, c60, FALSE, FALSE, 4), Grey(0)},
        // A local viewer looks at each corner c = (±1, ±1, z) from the origin: H is along
        // -c/|c| + (0, 0, -1), so N·H = (z/|c| + 1)/|H|.
        {"specular with a local viewer", D3DVTXPCAPS_LOCALVIEWER, specular(0, 1, TRUE, TRUE, 1),
         Grey([] {
             const double z = SQUARE_Z, c = std::sqrt(2 + z * z);
             const double hx = 1 / c, hz = z / c + 1;
             return hz / std::sqrt(2 * hx * hx + hz * hz);
         }())},
        {"scaled normals as they are", 0,
         [](IDirect3DDevice9* d) {
             D3DMATRIX world = Identity();  // twice the size: the square is drawn half as large
             world._11 = world._22 = world._33 = 2;
             d->SetTransform(D3DTS_WORLD, &world);
             DirectionalAtZero(d);
         },
         Grey(0.5)},
        {"scaled normals normalised", 0,
         [](IDirect3DDevice9* d) {
             D3DMATRIX world = Identity();
             world._11 = world._22 = world._33 = 2;
             d->SetTransform(D3DTS_WORLD, &world);
             d->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
             DirectionalAtZero(d);
         },
         Grey(1)},
        {"diffuse from the vertex colour", D3DVTXPCAPS_MATERIALSOURCE7,
         [](IDirect3DDevice9* d) {
             d->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
             DirectionalAtZero(d);
         },
         0x20C040},
        {"emissive from the specular colour", 0,
         [](IDirect3DDevice9* d) { d->SetRenderState(D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_COLOR2); }, 0x102030},
        {"the default light LightEnable makes", 0, [](IDirect3DDevice9* d) { d->LightEnable(5, TRUE); }, Grey(1)},
        {"two lights add up", 0,
         [](IDirect3DDevice9* d) {
             D3DLIGHT9 a = Directional(0, 0, 1, 0.25f), b = Directional(0, 0, 1, 0.5f);
             d->SetLight(0, &a);
             d->SetLight(7, &b);
             d->LightEnable(0, TRUE);
             d->LightEnable(7, TRUE);
         },
         Grey(0.75)},
        {"lighting off: the vertex colour", 0, [](IDirect3DDevice9* d) { d->SetRenderState(D3DRS_LIGHTING, FALSE); },
         0x20C040},
    };
}

TEST_F(VertexPipelineTest, LightingGivesTheHandComputedBytesOnBothDeviceTypes) {
    const float z = SQUARE_Z;
    const LitVertex square[4] = {{-1, 1, z, 0, 0, -1, 0xFF20C040, 0xFF102030},
                                 {1, 1, z, 0, 0, -1, 0xFF20C040, 0xFF102030},
                                 {1, -1, z, 0, 0, -1, 0xFF20C040, 0xFF102030},
                                 {-1, -1, z, 0, 0, -1, 0xFF20C040, 0xFF102030}};
    for (const LightCase& c : LightCases()) {
        SCOPED_TRACE(c.what);
        std::vector<uint32_t> images[2];
        int k = 0;
        for (D3DDEVTYPE type : {D3DDEVTYPE_HAL, D3DDEVTYPE_REF}) {
            IDirect3DDevice9* d = nullptr;
            ASSERT_EQ(Create(Windowed(SIZE, SIZE), type, &d), D3D_OK);
            d->SetFVF(LIT_FVF);
            d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
            d->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
            d->SetRenderState(D3DRS_SPECULARMATERIALSOURCE, D3DMCS_MATERIAL);
            D3DMATERIAL9 white = {};
            white.Diffuse = {1, 1, 1, 1};
            d->SetMaterial(&white);
            c.setUp(d);
            d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
            d->BeginScene();
            EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, square, sizeof(LitVertex)), D3D_OK);
            d->EndScene();
            UINT w, h;
            images[k++] = ReadBack(d, w, h);
            EXPECT_EQ(d->Release(), 0u);
        }
        for (UINT at : {0u, SIZE * SIZE / 2 + SIZE / 2, SIZE * SIZE - 1}) {
            EXPECT_EQ(images[0][at] & 0xFFFFFF, c.expected) << "pixel " << at;
        }
        EXPECT_TRUE(images[0] == images[1]) << "HAL and REF differ";
    }
}

TEST_F(VertexPipelineTest, TheVertexCapsClaimWhatIsLitAndEightLightsAtOnce) {
    DWORD shown = 0;
    for (const LightCase& c : LightCases()) shown |= c.vertexCap;
    for (D3DDEVTYPE type : {D3DDEVTYPE_HAL, D3DDEVTYPE_REF}) {
        D3DCAPS9 caps;
        ASSERT_EQ(runtime->GetDeviceCaps(D3DADAPTER_DEFAULT, type, &caps), D3D_OK);
        EXPECT_EQ(caps.VertexProcessingCaps, shown);
        EXPECT_EQ(caps.MaxActiveLights, 8u);
    }
    CreateWindowed(SIZE, SIZE);
    for (DWORD i = 0; i < 8; ++i) EXPECT_EQ(device->LightEnable(10 * i, TRUE), D3D_OK);
    EXPECT_EQ(device->LightEnable(100, TRUE), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->LightEnable(0, FALSE), D3D_OK);
    EXPECT_EQ(device->LightEnable(100, TRUE), D3D_OK);
    BOOL on = TRUE;
    EXPECT_EQ(device->GetLightEnable(0, &on), D3D_OK);
    EXPECT_FALSE(on);
    EXPECT_EQ(device->GetLightEnable(1, &on), D3DERR_INVALIDCALL);  // never set
    D3DLIGHT9 bad = Directional(0, 0, 0);
    EXPECT_EQ(device->SetLight(1, &bad), D3DERR_INVALIDCALL);  // no direction
}

TEST_F(VertexPipelineTest, StateBlocksCaptureAndApplyLights) {
    CreateWindowed(SIZE, SIZE);
    D3DLIGHT9 first = Directional(0, 0, 1, 0.5f), second = Directional(1, 0, 0);
    device->SetLight(2, &first);
    device->LightEnable(2, TRUE);
    IDirect3DStateBlock9* block = nullptr;
    ASSERT_EQ(device->CreateStateBlock(D3DSBT_ALL, &block), D3D_OK);
    device->SetLight(2, &second);
    device->LightEnable(2, FALSE);
    ASSERT_EQ(block->Apply(), D3D_OK);
    D3DLIGHT9 now = {};
    BOOL on = FALSE;
    ASSERT_EQ(device->GetLight(2, &now), D3D_OK);
    device->GetLightEnable(2, &on);
    EXPECT_EQ(now.Diffuse.r, 0.5f);
    EXPECT_TRUE(on);
    block->Release();

    // A recorded SetLight alone leaves the light's on/off flag as the device has it.
    ASSERT_EQ(device->BeginStateBlock(), D3D_OK);
    device->SetLight(4, &second);
    ASSERT_EQ(device->EndStateBlock(&block), D3D_OK);
    device->SetLight(4, &first);
    device->LightEnable(4, TRUE);
    ASSERT_EQ(block->Apply(), D3D_OK);
    device->GetLight(4, &now);
    device->GetLightEnable(4, &on);
    EXPECT_EQ(now.Direction.x, 1.0f);
    EXPECT_TRUE(on);
    block->Release();
}

TEST_F(VertexPipelineTest, TextureTransformsMoveAndProjectTheCoordinatesAStageReads) {
    CreateWindowed(SIZE, SIZE);
    // Eight texel columns, column i grey 32·i; point sampling shows which a pixel reads.
    IDirect3DTexture9* texture = MakeTexture(8, 1, D3DFMT_A8R8G8B8, [](UINT x, UINT, uint8_t* row) {
        reinterpret_cast<uint32_t*>(row)[x] = 0xFF000000u | (32u * x) * 0x010101u;
    });
    device->SetTexture(0, texture);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
    struct TV {
        float x, y, z, u, v;
    } square[4] = {{-1, 1, 0.5f, 0, 0}, {1, 1, 0.5f, 1, 0}, {1, -1, 0.5f, 1, 1}, {-1, -1, 0.5f, 0, 1}};
    struct Case {
        const char* what;
        DWORD flags;
        D3DMATRIX matrix;
        double (*u)(double);  // the coordinate the stage samples at coordinate u
    } cases[] = {
        {"off", D3DTTFF_DISABLE, {}, [](double u) { return u; }},
        // A 2-D set: the row after the last coordinate (the third) holds the translation.
        {"halved and moved", D3DTTFF_COUNT2, {}, [](double u) { return 0.5 * u + 0.25; }},
        // Three components, the third a constant 2: divided by it when projected.
        {"projected", D3DTTFF_COUNT3 | D3DTTFF_PROJECTED, {}, [](double u) { return u / 2; }},
    };
    cases[1].matrix = Identity();
    cases[1].matrix._11 = 0.5f;
    cases[1].matrix._31 = 0.25f;
    cases[2].matrix = Identity();
    cases[2].matrix._33 = 2.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        device->SetTransform(D3DTS_TEXTURE0, &c.matrix);
        device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, c.flags);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        device->BeginScene();
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, square, sizeof(TV)), D3D_OK);
        device->EndScene();
        UINT w, h;
        const std::vector<uint32_t> pixels = ReadBack(w, h);
        for (UINT x = 0; x < w; ++x) {
            const double u = c.u((x + 0.5) / w);
            const uint32_t column = uint32_t(u * 8);
            ASSERT_EQ(pixels[16 * w + x] & 0xFFFFFF, (32u * column) * 0x010101u) << "column " << x;
        }
    }
    device->SetTexture(0, nullptr);
    texture->Release();
}

}  // namespace
}  // namespace d3d9test
