// Drawing through the device, end to end: Clear, the demo's panels with point and bilinear
// sampling, texture-stage modulation with alpha test and blending, primitive types, vertex
// buffers, scenes and pixel shaders. Expectations are computed from the rules.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "D3D9Fixture.h"

namespace d3d9test {
namespace {

using DrawTest = D3D9Test;

// Returns a signed int so that callers can subtract or compare channels without unsigned
// wraparound. Shift 16 selects red, 8 green and 0 blue: Channel(0xFF0080FF, 8) is 0x80.
int Channel(uint32_t argb, int shift) { return int((argb >> shift) & 0xFF); }

// Texel (i, j) of the test image: red = 4i, green = 8j, blue = 0x55, opaque.
uint32_t TestTexel(UINT i, UINT j) { return 0xFF000000u | (i * 4) << 16 | (j * 8) << 8 | 0x55; }

// Covers a full clear, a clear limited by both a rectangle and the viewport, and the refused
// argument combinations. The order matters, because the second part expects the first clear's
// colour outside the small rectangle.
TEST_F(DrawTest, ClearWritesTheColourConvertedToTheTarget) {
    CreateWindowed(64, 32);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0080FF, 1.0f, 0), D3D_OK);
    UINT w, h;
    // ReadBack also fills in w and h, which the loops below rely on. The top byte is masked off
    // because only colour is being checked.
    for (uint32_t p : ReadBack(w, h)) ASSERT_EQ(p & 0x00FFFFFFu, 0x000080FFu);

    // Rectangles are clipped to the viewport.
    D3DVIEWPORT9 vp = {8, 4, 16, 8, 0.0f, 1.0f};
    ASSERT_EQ(device->SetViewport(&vp), D3D_OK);
    // The viewport spans x 8 to 23 and y 4 to 11, and the rectangle spans x 0 to 11 and y 0 to 31.
    // Their overlap, x 8 to 11 and y 4 to 11, is the only part that may change.
    D3DRECT rect = {0, 0, 12, 32};
    ASSERT_EQ(device->Clear(1, &rect, D3DCLEAR_TARGET, 0xFF102030, 1.0f, 0), D3D_OK);
    std::vector<uint32_t> pixels = ReadBack(w, h);
    for (UINT y = 0; y < h; ++y)
        for (UINT x = 0; x < w; ++x) {
            bool inside = x >= 8 && x < 12 && y >= 4 && y < 12;
            ASSERT_EQ(pixels[y * w + x] & 0x00FFFFFFu, inside ? 0x102030u : 0x0080FFu) << x << "," << y;
        }

    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL);  // no depth buffer
    // A rectangle count without a list is refused, and so is a call that names no buffer to clear.
    EXPECT_EQ(device->Clear(1, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->Clear(0, nullptr, 0, 0, 1.0f, 0), D3DERR_INVALIDCALL);
}

TEST_F(DrawTest, ClearConvertsToSixteenBitTargets) {
    D3DPRESENT_PARAMETERS p = Windowed(8, 8, D3DFMT_R5G6B5);
    // Without this flag the back buffer could not be locked, and the test reads the raw 16-bit
    // value directly instead of going through a conversion.
    p.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    ASSERT_EQ(Create(p), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0080FF, 1.0f, 0), D3D_OK);
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(back->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Green 0x80 becomes 0x20 in six bits and sits at bit 5, giving 0x400. Blue 0xFF becomes 0x1F,
    // and together they make 0x041F.
    EXPECT_EQ(*static_cast<const uint16_t*>(locked.pBits), 0x041F);  // r 0, g 0x80 >> 2, b 0xFF >> 3
    back->UnlockRect();
    back->Release();
}

// Shares one window, one 64 by 32 image and the stage and sampler setup between the panel tests.
// Each test then only chooses the panel and the filter.
class PanelTest : public D3D9Test {
protected:
    // The base setup runs first because the window and texture calls depend on it. The width of
    // 1020 holds three panels at a spacing of 340 pixels. The target needs a depth buffer too,
    // since the first panel test clears one and expects success.
    void SetUp() override {
        D3D9Test::SetUp();
        CreateWindowed(1020, 180, D3DDEVTYPE_HAL, true);
        // The image size keeps TestTexel within its bytes: the largest red is 63 * 4 = 252 and the
        // largest green is 31 * 8 = 248. A larger image would carry into the neighbouring channel.
        image = MakeTexture(64, 32, D3DFMT_A8R8G8B8, [](UINT x, UINT y, uint8_t* row) {
            reinterpret_cast<uint32_t*>(row)[x] = TestTexel(x, y);
        });
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        // Clamping matters for the linear test. With the default wrap mode, samples near a border
        // would blend in texels from the opposite edge, and the expected values assume the border
        // texel is repeated.
        device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
        device->SetTexture(0, image);
        device->SetFVF(TEXTURED_FVF);
    }
    // The image is unbound and released before the base class tears the device down. The null
    // checks keep this working when setup stopped before the device or the image existed.
    void TearDown() override {
        if (device) device->SetTexture(0, nullptr);
        if (image) image->Release();
        D3D9Test::TearDown();
    }
    // Sets both filters, so the result does not depend on whether the device treats the quad as
    // magnified or minified. A failed assertion here leaves only this helper, and the calling test
    // goes on.
    void DrawPanel(int i, D3DTEXTUREFILTERTYPE filter) {
        device->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
        TexturedVertex quad[4];
        PanelQuad(i, quad);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(TexturedVertex)), D3D_OK);
    }
    IDirect3DTexture9* image = nullptr;
};

// Predicts the whole target, including the gaps and borders, so a panel that is one pixel too wide
// or shifted fails just as a wrong texel does.
TEST_F(PanelTest, PanelsCoverExactlyTheirPixelsAndPointSamplingPicksTexelKOver5) {
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0080FF, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    for (int i = 0; i < 3; ++i) DrawPanel(i, D3DTEXF_POINT);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    UINT w, h;
    std::vector<uint32_t> pixels = ReadBack(w, h);
    for (UINT y = 0; y < h; ++y)
        for (UINT x = 0; x < w; ++x) {
            uint32_t expected = 0x0080FFu;
            for (int i = 0; i < 3; ++i) {
                // Each panel shows the 64 by 32 image at five pixels per texel, so it covers 320
                // by 160 pixels. For panel 1, x0 is 350, and the pixel at x = 357 is 7 pixels in
                // and must show texel column 7 / 5 = 1.
                UINT x0 = 10 + 340 * i;
                if (x >= x0 && x <= x0 + 319 && y >= 10 && y <= 169)
                    expected = TestTexel((x - x0) / 5, (y - 10) / 5) & 0x00FFFFFFu;
            }
            ASSERT_EQ(pixels[y * w + x] & 0x00FFFFFFu, expected) << "pixel " << x << "," << y;
        }
}

// Recomputes the linear filter in double precision for each pixel of the middle panel. No clear is
// needed, because only pixels inside the panel are compared.
TEST_F(PanelTest, BilinearSamplesFollowTheFilterFormulaWithClamping) {
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    DrawPanel(1, D3DTEXF_LINEAR);
    device->EndScene();
    UINT w, h;
    std::vector<uint32_t> pixels = ReadBack(w, h);
    // Sample point in texels: u·size − 0.5, with u = k/320 at pixel centre k.
    auto weights = [](double s, int size, int& i0, int& i1, double& f) {
        // The floor, rather than a cast, is needed because s is negative at the left and top
        // borders. At k = 0, s is -0.5, the floor is -1 and f is 0.5. Both indices then clamp to
        // 0, so the border texel is blended with itself.
        double fl = std::floor(s);
        f = s - fl;
        i0 = std::clamp(int(fl), 0, size - 1);
        i1 = std::clamp(int(fl) + 1, 0, size - 1);
    };
    for (UINT j = 0; j < 160; ++j)
        for (UINT k = 0; k < 320; ++k) {
            int u0, u1, v0, v1;
            double fu, fv;
            // For k = 7 the sample point is 7 / 5 - 0.5 = 0.9, which lies between texels 0 and 1
            // with a weight of 0.9 on the second. The expected red is 0.9 * 4 = 3.6.
            weights(k / 320.0 * 64 - 0.5, 64, u0, u1, fu);
            weights(j / 160.0 * 32 - 0.5, 32, v0, v1, fv);
            // Red depends only on the column and green only on the row, so the two-dimensional
            // filter reduces to one blend per channel.
            double red = (1 - fu) * u0 * 4 + fu * u1 * 4;
            double green = (1 - fv) * v0 * 8 + fv * v1 * 8;
            // 350 and 10 are the left and top edges of panel 1, so k and j count from the panel's
            // own corner.
            uint32_t p = pixels[(10 + j) * w + 350 + k];
            ASSERT_NEAR(Channel(p, 16), red, 1.0) << k << "," << j;
            ASSERT_NEAR(Channel(p, 8), green, 1.0) << k << "," << j;
            // Blue is the same in each texel, and the filter weights add up to one, so no rounding
            // allowance is given here.
            ASSERT_EQ(Channel(p, 0), 0x55);
        }
}

// Sends two texels through modulation, the alpha test and blending in one draw. One passes the
// test and blends faintly, while the other is rejected and must leave the background as it was.
TEST_F(DrawTest, ModulateAlphaTestAndBlendingGiveTheExpectedBytes) {
    CreateWindowed(40, 10);
    // Left texel: coverage 1 of 15 (0x1FFF); right texel: coverage 0 (0x0000).
    IDirect3DTexture9* atlas = MakeTexture(2, 1, D3DFMT_A4R4G4B4, [](UINT x, UINT, uint8_t* row) {
        // In this format the top four bits are alpha and the rest is colour, so 0x1FFF is white at
        // the lowest non-zero alpha.
        reinterpret_cast<uint16_t*>(row)[x] = x == 0 ? 0x1FFF : 0x0000;
    });
    const uint32_t dest = 0xFF204060u;
    const uint32_t diffuse = 0xFFFF8040u;
    device->Clear(0, nullptr, D3DCLEAR_TARGET, dest, 1.0f, 0);
    device->SetTexture(0, atlas);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    // The reference value lies between the two alphas in use: 0x11, which is 17, passes, and 0
    // fails.
    device->SetRenderState(D3DRS_ALPHAREF, 8);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    device->SetFVF(FONT_FVF);
    // The 40 pixel width is split evenly between the two texels. Pixel x samples u = x / 40, so
    // the right texel starts exactly at x = 20, where the loop below switches its expectation.
    FontVertex quad[4] = {{0, 0, 0.9f, 1, diffuse, 0, 0},
                          {40, 0, 0.9f, 1, diffuse, 1, 0},
                          {40, 10, 0.9f, 1, diffuse, 1, 1},
                          {0, 10, 0.9f, 1, diffuse, 0, 1}};
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(FontVertex)), D3D_OK);
    device->EndScene();
    UINT w, h;
    std::vector<uint32_t> pixels = ReadBack(w, h);
    const int alpha = 0x11;  // 4-bit coverage 1 widened to 8 bits, times the diffuse alpha 0xFF
    for (UINT x = 0; x < w; ++x) {
        // One row is enough, because neither the texture nor the diffuse colour varies vertically.
        uint32_t p = pixels[5 * w + x];
        if (x >= 20) {
            ASSERT_EQ(p & 0x00FFFFFFu, dest & 0x00FFFFFFu) << x;  // alpha 0 fails the test: untouched
            continue;
        }
        for (int shift : {16, 8, 0}) {
            double source = Channel(diffuse, shift);  // white texel times the diffuse colour
            // This is source alpha and inverse source alpha blending on the 0 to 255 scale. For
            // red it gives (255 * 17 + 32 * 238) / 255, about 46.9, and the check allows one step
            // either way for rounding.
            double expected = (source * alpha + Channel(dest, shift) * (255 - alpha)) / 255.0;
            ASSERT_NEAR(Channel(p, shift), expected, 1.0) << x << " shift " << shift;
        }
    }
    device->SetTexture(0, nullptr);
    atlas->Release();
}

// Uses a target with a stored alpha channel, so the widened alpha can be read back directly. The
// neighbouring tests mask that byte away.
TEST_F(DrawTest, AnA4R4G4B4TexelReadsAsAlpha11AndWhite) {
    D3DPRESENT_PARAMETERS p = Windowed(4, 4, D3DFMT_A8R8G8B8);
    ASSERT_EQ(Create(p), D3D_OK);
    IDirect3DTexture9* texel = MakeTexture(1, 1, D3DFMT_A4R4G4B4, [](UINT, UINT, uint8_t* row) {
        *reinterpret_cast<uint16_t*>(row) = 0x1FFF;
    });
    device->SetTexture(0, texel);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    // Alpha needs its own operation, because the colour operation does not affect it. With both
    // set to select the texture, the output is the texel itself: alpha 1 widens to 0x11 and each
    // 0xF to 0xFF.
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetFVF(TEXTURED_FVF);
    TexturedVertex quad[4] = {{0, 0, 0, 1, 0, 0}, {4, 0, 0, 1, 1, 0}, {4, 4, 0, 1, 1, 1}, {0, 4, 0, 1, 0, 1}};
    device->BeginScene();
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(TexturedVertex)), D3D_OK);
    device->EndScene();
    UINT w, h;
    for (uint32_t pixel : ReadBack(w, h)) ASSERT_EQ(pixel, 0x11FFFFFFu);
    device->SetTexture(0, nullptr);
    texel->Release();
}

// Draws one rectangle as a list, a strip and a fan, each from user memory and from a vertex
// buffer, and expects identical coverage. The clear inside the loop keeps one variant from hiding
// pixels another one missed.
TEST_F(DrawTest, ListsStripsAndFansFromBuffersAndUserMemoryCoverTheSameRectangle) {
    CreateWindowed(16, 8);
    struct ColorVertex {
        float x, y, z, rhw;
        D3DCOLOR diffuse;
    };
    const DWORD fvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
    const D3DCOLOR c = 0xFF336699;
    // The corners run clockwise from the top left: a, b, d, e. The strip lists them as a, b, e, d
    // instead, because its second triangle reuses b and e.
    const ColorVertex a = {2, 1, 0, 1, c}, b = {12, 1, 0, 1, c}, d = {12, 6, 0, 1, c}, e = {2, 6, 0, 1, c};
    struct Case {
        D3DPRIMITIVETYPE type;
        std::vector<ColorVertex> vertices;
    } cases[] = {
        {D3DPT_TRIANGLELIST, {a, b, d, a, d, e}},
        {D3DPT_TRIANGLESTRIP, {a, b, e, d}},
        {D3DPT_TRIANGLEFAN, {a, b, d, e}},
    };
    device->SetFVF(fvf);
    for (const Case& k : cases) {
        for (bool fromBuffer : {false, true}) {
            device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
            ASSERT_EQ(device->BeginScene(), D3D_OK);
            if (fromBuffer) {
                IDirect3DVertexBuffer9* buffer = nullptr;
                UINT bytes = UINT(k.vertices.size() * sizeof(ColorVertex));
                // The buffer holds one vertex more than the shape needs. The data goes in after
                // that unused first slot, so a draw that ignored its start vertex would read the
                // wrong vertices.
                ASSERT_EQ(device->CreateVertexBuffer(bytes + UINT(sizeof(ColorVertex)), D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, 0,
                                                     D3DPOOL_DEFAULT, &buffer, nullptr),
                          D3D_OK);
                void* data = nullptr;
                buffer->Lock(0, 0, &data, D3DLOCK_DISCARD);
                std::memcpy(static_cast<uint8_t*>(data) + sizeof(ColorVertex), k.vertices.data(), bytes);
                EXPECT_EQ(device->SetStreamSource(0, buffer, 0, sizeof(ColorVertex)), D3D_OK);
                EXPECT_EQ(device->DrawPrimitive(k.type, 1, 2), D3DERR_INVALIDCALL);  // drawing from a locked buffer
                buffer->Unlock();
                // With the buffer unlocked, the same call must now succeed. Starting at 1 uses the
                // vertices exactly up to the end: for the strip these are 1 to 4 of 5, and
                // starting at 2 would need a vertex 5.
                ASSERT_EQ(device->DrawPrimitive(k.type, 1, 2), D3D_OK);
                EXPECT_EQ(device->DrawPrimitive(k.type, 2, 2), D3DERR_INVALIDCALL);  // one vertex past the end
                // The stream is cleared before the release, so the device does not keep the buffer
                // bound into the next case.
                device->SetStreamSource(0, nullptr, 0, 0);
                buffer->Release();
            } else {
                ASSERT_EQ(device->DrawPrimitiveUP(k.type, 2, k.vertices.data(), sizeof(ColorVertex)), D3D_OK);
            }
            device->EndScene();
            UINT w, h;
            std::vector<uint32_t> pixels = ReadBack(w, h);
            for (UINT y = 0; y < h; ++y)
                for (UINT x = 0; x < w; ++x) {
                    // Left and top edges are included, right and bottom edges are not. Pixel
                    // centres lie on whole numbers, so a rectangle from 2 to 12 covers columns 2
                    // to 11, and the diagonal shared by the two triangles must leave no gap.
                    bool inside = x >= 2 && x < 12 && y >= 1 && y < 6;
                    ASSERT_EQ(pixels[y * w + x] & 0x00FFFFFFu, inside ? (c & 0x00FFFFFFu) : 0u)
                        << k.type << (fromBuffer ? " buffer " : " user ") << x << "," << y;
                }
        }
    }
}

// The vertex layout follows the FVF's coordinate-set sizes, and a stage reads the set its
// TEXCOORDINDEX names; a vertex with specular but no diffuse colour gets white diffuse.
TEST_F(DrawTest, CoordinateSetSizesAndIndexPickWhatAStageReads) {
    CreateWindowed(8, 8);
    struct Vertex {
        float x, y, z, rhw;
        // Position is followed directly by specular because the FVF has no diffuse bit. A reader
        // that assumed a diffuse slot would misplace each field after it.
        D3DCOLOR specular;
        float s0;                  // set 0: one float
        float s1u, s1v, s1r, s1q;  // set 1: four floats
    };
    // The size flags change where set 1 begins. Set 0 takes one float rather than the usual two,
    // so assuming two would shift the coordinates that the stage reads.
    const DWORD fvf = D3DFVF_XYZRHW | D3DFVF_SPECULAR | D3DFVF_TEX2 | D3DFVF_TEXCOORDSIZE1(0) | D3DFVF_TEXCOORDSIZE4(1);
    // Texel 0 red, texel 1 green: set 0 (u = 0.25) would show red, set 1 (u = 0.75) green.
    IDirect3DTexture9* texture = MakeTexture(2, 1, D3DFMT_A8R8G8B8, [](UINT x, UINT, uint8_t* row) {
        reinterpret_cast<uint32_t*>(row)[x] = x ? 0xFF00FF00u : 0xFFFF0000u;
    });
    device->SetTexture(0, texture);
    // Stage 0 would use set 0 by default. Pointing it at set 1 moves the sample from u = 0.25, the
    // red texel, to u = 0.75, the green one.
    device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 1);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    // Specular is added after the texture stages. Its blue of 0x10 shows up as 0x00FF10, so the
    // result also proves that the specular field was read from the right place.
    device->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    device->SetFVF(fvf);
    const D3DCOLOR specular = 0xFF000010;
    // The four vertices carry the same coordinates, so the whole target samples one texel and a
    // single expected value serves for each pixel.
    Vertex quad[4] = {{0, 0, 0, 1, specular, 0.25f, 0.75f, 0.5f, 0, 1},
                      {8, 0, 0, 1, specular, 0.25f, 0.75f, 0.5f, 0, 1},
                      {8, 8, 0, 1, specular, 0.25f, 0.75f, 0.5f, 0, 1},
                      {0, 8, 0, 1, specular, 0.25f, 0.75f, 0.5f, 0, 1}};
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(Vertex)), D3D_OK);
    device->EndScene();
    UINT w, h;
    for (uint32_t p : ReadBack(w, h)) ASSERT_EQ(p & 0x00FFFFFFu, 0x00FF10u);  // green texel x white, plus specular
    device->SetTexture(0, nullptr);
    texture->Release();
}

// Walks through the scene and draw rules in sequence. Each refused call must leave the device as
// it was, because the following steps rely on the scene state set up before it.
TEST_F(DrawTest, ScenesNestOnceAndDrawsCheckTheirVertices) {
    CreateWindowed(8, 8);
    TexturedVertex quad[4] = {{0, 0, 0, 1, 0, 0}, {8, 0, 0, 1, 1, 0}, {8, 8, 0, 1, 1, 1}, {0, 8, 0, 1, 0, 1}};
    device->SetFVF(TEXTURED_FVF);
    // No scene is open yet, so both the draw and the unmatched EndScene are refused.
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(quad[0])), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->EndScene(), D3DERR_INVALIDCALL);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    // The second BeginScene fails but the first scene stays open. Presenting is refused until that
    // scene ends, and succeeds at the end of the test.
    EXPECT_EQ(device->BeginScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
    device->SetFVF(D3DFVF_XYZB1 | D3DFVF_TEX1);  // vertex blending is not offered
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(quad[0])), D3DERR_INVALIDCALL);
    // Restores a valid layout, so the next two refusals come from the short stride and the missing
    // stream and not from the FVF.
    device->SetFVF(TEXTURED_FVF);
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, 8), D3DERR_INVALIDCALL);  // stride below the FVF size
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2), D3DERR_INVALIDCALL);         // no stream source
    ASSERT_EQ(device->EndScene(), D3D_OK);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

// Runs untransformed vertices through the world transform, ambient lighting and clipping, and
// checks the exact pixel rectangle and colour for each case. Points and lines follow, since they
// are clipped differently from triangles.
TEST_F(DrawTest, SoftwareVertexProcessingTransformsLightsAndClips) {
    CreateWindowed(32, 32);
    struct V {
        float x, y, z;
        D3DCOLOR diffuse;
    };
    const D3DCOLOR red = 0xFFFF0000;
    // The position has no rhw, so these vertices go through the transforms, unlike the
    // pre-transformed ones in the other tests.
    device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    // The second argument defaults to the current colour, which at stage 0 is the diffuse result
    // of vertex processing. The lit or unlit colour therefore reaches the target without a
    // texture.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    struct Case {
        const char* what;
        // Positions are in clip space, and the 32 pixel viewport maps x to (x + 1) * 16 and y to
        // (1 - y) * 16. The corners at -0.5 and 0.5 thus become 8 and 24.
        V quad[4];
        bool lighting;
        DWORD ambientSource;
        float shiftX;
        // These bounds are half open, so 8 and 24 mean pixels 8 to 23. In the near-plane case z
        // rises from -0.5 at x = -1 to 0.5 at x = 1 and crosses zero at x = 0, so only columns
        // from 16 on remain.
        UINT x0, x1, y0, y1;
        uint32_t color;
    } cases[] = {
        // Identity transforms: clip space is the viewport, y up.
        {"unlit", {{-0.5f, 0.5f, 0.5f, red}, {0.5f, 0.5f, 0.5f, red}, {0.5f, -0.5f, 0.5f, red}, {-0.5f, -0.5f, 0.5f, red}},
         false, D3DMCS_MATERIAL, 0, 8, 24, 8, 24, 0xFF0000},
        {"moved by the world transform", {{-0.5f, 0.5f, 0.5f, red}, {0.5f, 0.5f, 0.5f, red}, {0.5f, -0.5f, 0.5f, red},
                                          {-0.5f, -0.5f, 0.5f, red}},
         false, D3DMCS_MATERIAL, 0.5f, 16, 32, 8, 24, 0xFF0000},
        {"lit by the ambient light and a white material", {{-1, 1, 0.5f, red}, {1, 1, 0.5f, red}, {1, -1, 0.5f, red},
                                                          {-1, -1, 0.5f, red}},
         true, D3DMCS_MATERIAL, 0, 0, 32, 0, 32, 0x404040},
        {"lit with the vertex colour as ambient material", {{-1, 1, 0.5f, red}, {1, 1, 0.5f, red}, {1, -1, 0.5f, red},
                                                           {-1, -1, 0.5f, red}},
         true, D3DMCS_COLOR1, 0, 0, 32, 0, 32, 0x400000},
        {"clipped at the near plane z = 0", {{-1, 1, -0.5f, red}, {1, 1, 0.5f, red}, {1, -1, 0.5f, red},
                                             {-1, -1, -0.5f, red}},
         false, D3DMCS_MATERIAL, 0, 16, 32, 0, 32, 0xFF0000},
    };
    // With only the ambient colour set and no light enabled, the lit colour is ambient light times
    // ambient material. White gives 0x404040, and taking the red vertex colour as the material
    // instead gives 0x400000.
    D3DMATERIAL9 white = {};
    white.Ambient = {1, 1, 1, 1};
    device->SetMaterial(&white);
    device->SetRenderState(D3DRS_AMBIENT, 0xFF404040);
    for (const Case& c : cases) {
        D3DMATRIX world = {};
        world._11 = world._22 = world._33 = world._44 = 1;
        // Direct3D multiplies row vectors by the matrix, so the x translation belongs in _41. A
        // shift of 0.5 in clip space moves the quad by 8 pixels, from columns 8 to 23 to columns
        // 16 to 31.
        world._41 = c.shiftX;
        device->SetTransform(D3DTS_WORLD, &world);
        // Both lighting states are set again for each case, so none inherits them from the case
        // before.
        device->SetRenderState(D3DRS_LIGHTING, c.lighting);
        device->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, c.ambientSource);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        device->BeginScene();
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, c.quad, sizeof(V)), D3D_OK) << c.what;
        device->EndScene();
        UINT w, h;
        std::vector<uint32_t> pixels = ReadBack(w, h);
        for (UINT y = 0; y < h; ++y)
            for (UINT x = 0; x < w; ++x) {
                bool inside = x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1;
                ASSERT_EQ(pixels[y * w + x] & 0x00FFFFFFu, inside ? c.color : 0u) << c.what << " " << x << "," << y;
            }
    }
    // Points outside the view volume are dropped; lines are cut at its edges. Screen positions
    // sit a quarter pixel off the pixel centres so that the covered pixels are unambiguous.
    D3DMATRIX identity = {};
    identity._11 = identity._22 = identity._33 = identity._44 = 1;
    // The transform and lighting are set again here, so this part does not depend on which case
    // ran last in the table.
    device->SetTransform(D3DTS_WORLD, &identity);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    // The first point lands at screen position 8.25, 8.25 and lights pixel 8, 8. The second would
    // land inside the viewport, but its z of -0.5 lies in front of the near plane, so it must
    // leave no pixel.
    V points[2] = {{8.25f / 16 - 1, 1 - 8.25f / 16, 0.5f, red}, {0.5f, 0.5f, -0.5f, red}};
    // The line runs from x = -3 to 3, which is screen -32 to 64, at height 20.25. Both ends lie
    // outside, so it has to be cut on both sides and still fill row 20.
    V line[2] = {{-3, 1 - 20.25f / 16, 0.5f, red}, {3, 1 - 20.25f / 16, 0.5f, red}};
    device->BeginScene();
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_POINTLIST, 2, points, sizeof(V)), D3D_OK);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_LINELIST, 1, line, sizeof(V)), D3D_OK);
    device->EndScene();
    UINT w, h;
    std::vector<uint32_t> pixels = ReadBack(w, h);
    int onLine = 0;
    for (UINT y = 0; y < h; ++y)
        for (UINT x = 0; x < w; ++x) {
            bool lit = (pixels[y * w + x] & 0x00FFFFFFu) == 0xFF0000u;
            // Row 20 is only counted, because the line's end pixel may or may not be drawn.
            // Outside that row, the one lit pixel must be the point at 8, 8.
            if (y == 20) onLine += lit;
            else ASSERT_EQ(lit, x == 8 && y == 8) << x << "," << y;
        }
    EXPECT_GE(onLine, 31);  // the whole row, cut at the viewport's edges
}

// ps_2_0: def c0, 1, 0, 0, 1; mov oC0, c0.
const DWORD RED_SHADER[] = {
    0xFFFF0200, 0x05000051, 0xA00F0000, 0x3F800000, 0x00000000, 0x00000000, 0x3F800000,
    0x02000001, 0x800F0800, 0xA0E40000, 0x0000FFFF,
};

// Checks that a valid shader reports its size and replaces the fixed texture stages, then that
// broken token streams are refused without handing out an object.
TEST_F(DrawTest, PixelShadersRunAndMalformedBytecodeIsRefused) {
    CreateWindowed(8, 8);
    IDirect3DPixelShader9* shader = nullptr;
    ASSERT_EQ(device->CreatePixelShader(RED_SHADER, &shader), D3D_OK);
    UINT size = 0;
    // Passing a null buffer asks only for the size in bytes. The expected size counts the version
    // and end tokens as well: 11 tokens of 4 bytes, 44 in total.
    ASSERT_EQ(shader->GetFunction(nullptr, &size), D3D_OK);
    EXPECT_EQ(size, sizeof(RED_SHADER));
    device->SetPixelShader(shader);
    device->SetFVF(TEXTURED_FVF);
    TexturedVertex quad[4] = {{0, 0, 0, 1, 0, 0}, {8, 0, 0, 1, 1, 0}, {8, 8, 0, 1, 1, 1}, {0, 8, 0, 1, 0, 1}};
    device->BeginScene();
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(quad[0])), D3D_OK);
    device->EndScene();
    UINT w, h;
    for (uint32_t p : ReadBack(w, h)) ASSERT_EQ(p & 0x00FFFFFFu, 0xFF0000u);
    // Unbinding comes first, so that the device no longer refers to the shader when the test gives
    // up its own reference.
    device->SetPixelShader(nullptr);
    shader->Release();

    const std::vector<std::vector<DWORD>> malformed = {
        {0xFFFE0200, 0x0000FFFF},                                     // a vertex shader version
        {0xFFFF0400, 0x0000FFFF},                                     // pixel shader 4.0
        {0xFFFF0200, 0x0200FF00, 0x800F0800, 0xA0E40000, 0x0000FFFF},  // unknown opcode
        {0xFFFF0200, 0x02000001, 0x800F0800, 0xA0E40120, 0x0000FFFF},  // c288 is beyond ps_2_0
        {0xFFFF0200, 0x03000051, 0xA00F0000, 0x3F800000, 0x0000FFFF},  // def with too few values
        {0x0000FFFF},                                                 // no version token
    };
    for (const auto& code : malformed) {
        // The pointer starts as a non-null marker that is never dereferenced. If it is null
        // afterwards, the failed call itself must have cleared it.
        IDirect3DPixelShader9* bad = reinterpret_cast<IDirect3DPixelShader9*>(1);
        EXPECT_EQ(device->CreatePixelShader(code.data(), &bad), D3DERR_INVALIDCALL) << std::hex << code[0];
        EXPECT_EQ(bad, nullptr);
    }
    // Null bytecode must be refused with an error code and must not be read.
    EXPECT_EQ(device->CreatePixelShader(nullptr, &shader), D3DERR_INVALIDCALL);
}

}  // namespace
}  // namespace d3d9test
