// StretchRect: which texel each destination pixel takes under point and linear filtering
// (computed here from pixel centres), sub-rectangles, format conversion, the refusals, and the
// flush of recorded draws; the HAL and REF devices give the same bytes.
#include <cmath>
#include <cstring>
#include <vector>

#include "D3D9Fixture.h"

namespace d3d9test {
namespace {

using StretchRectTest = D3D9Test;

// The destination is twice the source in both directions, so a full stretch gives each texel a
// block of 2x2 pixels under point filtering.
constexpr UINT SW = 4, SH = 2, DW = 8, DH = 4;
// Marks pixels that a copy must leave alone. No source texel has this value: alpha 0xFF needs a
// table entry of 0, and that gives red 0 and not 0x10.
constexpr D3DCOLOR FILL = 0xFF102030;

// Source texels: every channel a multiple of 4, so that mixes by quarters and halves land on
// whole 8-bit steps.
D3DCOLOR SourceTexel(UINT x, UINT y) {
    // One table value feeds all four channels in different ways, so swapped channels are noticed.
    // For 0xC8 the texel has alpha 0x37, red 0xC8, green 0x34 and blue 0x58, which is 600 cut to
    // its low byte. No entry exceeds 0xFC, so green cannot go below zero.
    const uint8_t v[SH][SW] = {{0x00, 0x40, 0xC8, 0xFC}, {0x80, 0x10, 0x64, 0x20}};
    uint8_t a = v[y][x];
    return D3DCOLOR_ARGB(0xFF - a, a, 0xFC - a, (a * 3) & 0xFC);
}

// The caller owns the returned surface. It is created as not lockable, so the tests read it
// through TargetBytes. If creation fails, the expectation is recorded and the result may be null.
IDirect3DSurface9* Target(IDirect3DDevice9* d, UINT w, UINT h, D3DFORMAT format = D3DFMT_A8R8G8B8) {
    IDirect3DSurface9* s = nullptr;
    EXPECT_EQ(d->CreateRenderTarget(w, h, format, D3DMULTISAMPLE_NONE, 0, FALSE, &s, nullptr), D3D_OK) << format;
    return s;
}

void FillTexels(IDirect3DDevice9* d, IDirect3DSurface9* s) {
    for (UINT y = 0; y < SH; ++y)
        for (UINT x = 0; x < SW; ++x) {
            // The right and bottom edges of a RECT are exclusive, so this rectangle covers exactly
            // one texel. Filling texel by texel keeps StretchRect out of the setup of its own
            // test.
            RECT r = {LONG(x), LONG(y), LONG(x + 1), LONG(y + 1)};
            ASSERT_EQ(d->ColorFill(s, &r, SourceTexel(x, y)), D3D_OK);
        }
}

// The 32-bit texel at (x, y) of a target, read back.
D3DCOLOR At(IDirect3DDevice9* d, IDirect3DSurface9* target, UINT x, UINT y) {
    INT pitch = 0;
    // Each call reads back the whole target for a single texel, which is affordable only because
    // the surfaces here are tiny.
    std::vector<uint8_t> bytes = TargetBytes(d, target, &pitch);
    D3DCOLOR c;
    // Rows lie pitch bytes apart and texels 4 bytes. Copying the bytes avoids reading a D3DCOLOR
    // through a pointer to another type.
    std::memcpy(&c, bytes.data() + size_t(y) * size_t(pitch) + 4 * x, 4);
    return c;
}

// The rule: destination pixel i of `to` has its centre at (i + 1/2) * from / to source texels;
// point takes the texel under it, linear mixes the two texels whose centres surround it.
struct Tap {
    // Texel indices along one axis, counted from the edge of the source rectangle and not of the
    // surface. The weight is the share of the second texel, and the first gets the rest.
    int first, second;
    double weight;
};
Tap Along(int i, int from, int to, bool linear) {
    // Going from 4 texels to 8 pixels, pixel 1 has its centre at 1.5 * 4 / 8 = 0.75. Point takes
    // texel 0, while linear mixes texels 0 and 1 with a weight of 0.25 on the second.
    double centre = (i + 0.5) * double(from) / double(to);
    // Point sampling is written as a mix of a texel with itself at weight 0, so the caller needs
    // no separate path for it.
    if (!linear) return {int(std::floor(centre)), int(std::floor(centre)), 0.0};
    double s = centre - 0.5, whole = std::floor(s);
    // Taps beyond the source rectangle fall back to its edge texel. For pixel 0 of 4 to 8, s is
    // -0.25 and the taps would be -1 and 0. Both become 0, so the weight of 0.75 has no effect.
    // Texels next to a partial rectangle are never mixed in.
    auto clamp = [from](double x) { return int(x < 0 ? 0 : x > from - 1 ? from - 1 : x); };
    return {clamp(whole), clamp(whole + 1), s - whole};
}

D3DCOLOR Expected(const RECT& from, const RECT& to, UINT x, UINT y, bool linear) {
    // The pixel is first made relative to the destination rectangle. For columns 1 to 3 stretched
    // onto 2 to 7, pixel x = 4 is index 2, its centre is 2.5 * 2 / 5 = 1, and it mixes source
    // columns 1 and 2 in equal parts.
    Tap tx = Along(int(x) - to.left, from.right - from.left, to.right - to.left, linear);
    Tap ty = Along(int(y) - to.top, from.bottom - from.top, to.bottom - to.top, linear);
    D3DCOLOR out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        // Adds the rectangle's origin back and takes the colour from the formula, not from a
        // surface, so the expected value does not depend on what the device stored.
        auto channel = [&](int cx, int cy) { return double((SourceTexel(UINT(from.left + cx), UINT(from.top + cy)) >> shift) & 0xFF); };
        double top = channel(tx.first, ty.first) * (1 - tx.weight) + channel(tx.second, ty.first) * tx.weight;
        double bottom = channel(tx.first, ty.second) * (1 - tx.weight) + channel(tx.second, ty.second) * tx.weight;
        // The two rows are mixed in floating point and rounded once, to the nearest step. Rounding
        // after the horizontal mix as well could move the result by one.
        out |= D3DCOLOR(std::lround(top * (1 - ty.weight) + bottom * ty.weight)) << shift;
    }
    return out;
}

// Each case runs on a fresh HAL device and a fresh REF device, and the images are compared with
// each other and then with the computed colours.
TEST_F(StretchRectTest, EachPixelTakesTheTexelsUnderItsCentre) {
    // The shrinking cases place centres exactly between texels: 4 columns onto 2 puts the first at
    // 0.5 * 4 / 2 = 1, so point takes column 1 and linear averages columns 0 and 1. In the copy of
    // equal size every weight is 0, so linear must return the texels unchanged.
    struct Case {
        const char* name;
        RECT from, to;
        D3DTEXTUREFILTERTYPE filter;
    } const cases[] = {
        {"stretch point", {0, 0, 4, 2}, {0, 0, 8, 4}, D3DTEXF_POINT},
        {"stretch none", {0, 0, 4, 2}, {0, 0, 8, 4}, D3DTEXF_NONE},
        {"stretch linear", {0, 0, 4, 2}, {0, 0, 8, 4}, D3DTEXF_LINEAR},
        {"shrink point", {0, 0, 4, 2}, {1, 1, 3, 2}, D3DTEXF_POINT},
        {"shrink linear", {0, 0, 4, 2}, {1, 1, 3, 2}, D3DTEXF_LINEAR},
        {"part onto part, linear", {1, 0, 3, 2}, {2, 1, 7, 4}, D3DTEXF_LINEAR},
        {"one texel onto many", {3, 1, 4, 2}, {0, 0, 3, 3}, D3DTEXF_LINEAR},
        {"same size copy", {1, 1, 4, 2}, {5, 3, 8, 4}, D3DTEXF_LINEAR},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<D3DCOLOR> images[2];
        int n = 0;
        for (D3DDEVTYPE type : {D3DDEVTYPE_HAL, D3DDEVTYPE_REF}) {
            IDirect3DDevice9* d = nullptr;
            ASSERT_EQ(Create(Windowed(16, 16), type, &d), D3D_OK);
            IDirect3DSurface9 *source = Target(d, SW, SH), *dest = Target(d, DW, DH);
            FillTexels(d, source);
            // The whole destination gets the marker colour first, so that a write outside the
            // target rectangle can be seen.
            ASSERT_EQ(d->ColorFill(dest, nullptr, FILL), D3D_OK);
            ASSERT_EQ(d->StretchRect(source, &k.from, dest, &k.to, k.filter), D3D_OK);
            for (UINT y = 0; y < DH; ++y)
                for (UINT x = 0; x < DW; ++x) images[n].push_back(At(d, dest, x, y));
            ++n;
            source->Release();
            dest->Release();
            // A count of 0 shows that nothing still holds the device. The surfaces must be
            // released first, since each may keep a reference to it.
            EXPECT_EQ(d->Release(), 0u);
        }
        // Once both images are known to be equal, checking the HAL image alone against the
        // expected colours covers REF too.
        EXPECT_TRUE(images[0] == images[1]) << "HAL and REF differ";
        for (UINT y = 0; y < DH; ++y)
            for (UINT x = 0; x < DW; ++x) {
                // The rectangle's right and bottom edges are exclusive. Pixels outside it must
                // still hold the marker colour.
                bool inside = LONG(x) >= k.to.left && LONG(x) < k.to.right && LONG(y) >= k.to.top && LONG(y) < k.to.bottom;
                // Only the linear filter mixes, so D3DTEXF_NONE is held to the same result as
                // point.
                D3DCOLOR want = inside ? Expected(k.from, k.to, x, y, k.filter == D3DTEXF_LINEAR) : FILL;
                EXPECT_EQ(images[0][y * DW + x], want) << std::hex << "at " << x << ", " << y;
            }
    }
}

TEST_F(StretchRectTest, FormatsConvertBetweenTargets) {
    CreateWindowed(16, 16);
    // All four channels differ, so a conversion that swaps two of them cannot pass.
    const D3DCOLOR c = 0x80FF40C0;
    // 8-bit channels into 16-bit ones are v * 257; 5- and 6-bit ones round v / 255 * max.
    IDirect3DSurface9 *source = Target(device, 1, 1), *wide = Target(device, 1, 1, D3DFMT_A16B16G16R16),
                      *packed = Target(device, 1, 1, D3DFMT_R5G6B5), *back = Target(device, 1, 1);
    IDirect3DSurface9* plain = nullptr;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(1, 1, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &plain, nullptr), D3D_OK);
    ASSERT_EQ(device->ColorFill(source, nullptr, c), D3D_OK);
    ASSERT_EQ(device->StretchRect(source, nullptr, wide, nullptr, D3DTEXF_POINT), D3D_OK);
    std::vector<uint8_t> w = TargetBytes(device, wide);
    uint16_t channels[4];
    // A16B16G16R16 stores red in the lowest 16 bits, so the copied array starts with red and ends
    // with alpha. Multiplying by 257 repeats the byte: 0x40 becomes 0x4040.
    std::memcpy(channels, w.data(), 8);
    EXPECT_EQ(channels[0], 0xFF * 257);  // r
    EXPECT_EQ(channels[1], 0x40 * 257);  // g
    EXPECT_EQ(channels[2], 0xC0 * 257);  // b
    EXPECT_EQ(channels[3], 0x80 * 257);  // a
    // With one texel on each side the linear weight is 0, so the filter cannot change the colour
    // and only the conversion is tested.
    ASSERT_EQ(device->StretchRect(source, nullptr, packed, nullptr, D3DTEXF_LINEAR), D3D_OK);
    std::vector<uint8_t> p = TargetBytes(device, packed);
    // The 16-bit texel is stored with its low byte first. Red takes the top five bits, green the
    // middle six and blue the low five.
    uint16_t texel = uint16_t(p[0] | (p[1] << 8));
    EXPECT_EQ(texel, (31 << 11) | (16 << 5) | 23);  // 0x40 / 255 * 63 = 15.8, 0xC0 / 255 * 31 = 23.3
    // And back: 16-bit channels to 8 bits give the colour again; an off-screen plain surface
    // as the source.
    ASSERT_EQ(device->StretchRect(wide, nullptr, back, nullptr, D3DTEXF_NONE), D3D_OK);
    // The way back is exact, because 257 times a byte maps to that same byte. Alpha is compared
    // here too.
    EXPECT_EQ(At(device, back, 0, 0), c);
    ASSERT_EQ(device->ColorFill(plain, nullptr, 0xFF336699), D3D_OK);
    ASSERT_EQ(device->StretchRect(plain, nullptr, back, nullptr, D3DTEXF_NONE), D3D_OK);
    EXPECT_EQ(At(device, back, 0, 0), 0xFF336699u);
    for (IDirect3DSurface9* s : {source, wide, packed, back, plain}) s->Release();
}

// One table holds the accepted and the refused combinations of surface kind, pool, rectangle and
// filter. Only the return codes are compared, so the contents of the surfaces do not matter.
TEST_F(StretchRectTest, RefusesWhatThePlatformRefuses) {
    D3DPRESENT_PARAMETERS params = Windowed(16, 16);
    params.EnableAutoDepthStencil = TRUE;
    params.AutoDepthStencilFormat = D3DFMT_D24S8;
    ASSERT_EQ(Create(params), D3D_OK);
    D3DCAPS9 caps;
    device->GetDeviceCaps(&caps);
    // The filter caps must be exactly point and linear for shrinking and enlarging, which agrees
    // with the refusal of the anisotropic filter in the table.
    EXPECT_EQ(caps.StretchRectFilterCaps, DWORD(D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MAGFPOINT |
                                                D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MAGFLINEAR));
    EXPECT_TRUE(caps.DevCaps2 & D3DDEVCAPS2_CAN_STRETCHRECT_FROM_TEXTURES);
    IDirect3DSurface9 *rt = Target(device, 8, 8), *rt2 = Target(device, 8, 8), *plain = nullptr, *system = nullptr;
    IDirect3DSurface9 *depth = nullptr, *depth2 = nullptr, *smallDepth = nullptr, *texLevel = nullptr, *rtLevel = nullptr;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(8, 8, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &plain, nullptr), D3D_OK);
    ASSERT_EQ(device->CreateOffscreenPlainSurface(8, 8, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &system, nullptr), D3D_OK);
    ASSERT_EQ(device->CreateDepthStencilSurface(8, 8, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, FALSE, &depth, nullptr), D3D_OK);
    ASSERT_EQ(device->CreateDepthStencilSurface(8, 8, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, FALSE, &depth2, nullptr), D3D_OK);
    ASSERT_EQ(device->CreateDepthStencilSurface(4, 4, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, FALSE, &smallDepth, nullptr),
              D3D_OK);
    IDirect3DTexture9 *tex = nullptr, *rtTex = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &tex, nullptr), D3D_OK);
    ASSERT_EQ(device->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &rtTex, nullptr), D3D_OK);
    tex->GetSurfaceLevel(0, &texLevel);
    rtTex->GetSurfaceLevel(0, &rtLevel);
    IDirect3DDevice9* other = nullptr;
    // The second device exists only to own a surface that the first device must refuse.
    ASSERT_EQ(Create(Windowed(8, 8), D3DDEVTYPE_HAL, &other), D3D_OK);
    IDirect3DSurface9* foreign = Target(other, 8, 8);
    // The left and right rectangles meet at x = 4 but do not overlap, since right edges are
    // exclusive. The overlapping one shares columns and rows 2 to 3 with the left. The outside one
    // reaches 9 on a surface 8 wide, and the empty one has no width.
    const RECT left = {0, 0, 4, 4}, right = {4, 0, 8, 4}, overlapping = {2, 2, 6, 6}, outside = {4, 4, 9, 8},
               empty = {2, 2, 2, 4};
    struct Case {
        const char* name;
        IDirect3DSurface9 *from;
        const RECT* fromRect;
        IDirect3DSurface9* to;
        const RECT* toRect;
        D3DTEXTUREFILTERTYPE filter;
        HRESULT result;
    } const cases[] = {
        {"render target to render target", rt, nullptr, rt2, nullptr, D3DTEXF_LINEAR, D3D_OK},
        {"apart on one surface", rt, &left, rt, &right, D3DTEXF_POINT, D3D_OK},
        {"overlapping on one surface", rt, &left, rt, &overlapping, D3DTEXF_POINT, D3DERR_INVALIDCALL},
        {"texture to render target", texLevel, nullptr, rt, nullptr, D3DTEXF_POINT, D3D_OK},
        {"into a render-target texture", plain, nullptr, rtLevel, &left, D3DTEXF_LINEAR, D3D_OK},
        {"into a texture that is no render target", rt, nullptr, texLevel, nullptr, D3DTEXF_POINT, D3DERR_INVALIDCALL},
        {"off-screen plain to off-screen plain", plain, &left, plain, &right, D3DTEXF_NONE, D3D_OK},
        {"render target to off-screen plain", rt, nullptr, plain, nullptr, D3DTEXF_NONE, D3DERR_INVALIDCALL},
        {"system memory source", system, nullptr, rt, nullptr, D3DTEXF_NONE, D3DERR_INVALIDCALL},
        {"system memory destination", rt, nullptr, system, nullptr, D3DTEXF_NONE, D3DERR_INVALIDCALL},
        {"another device's surface", foreign, nullptr, rt, nullptr, D3DTEXF_NONE, D3DERR_INVALIDCALL},
        {"rectangle outside", rt, &outside, rt2, nullptr, D3DTEXF_NONE, D3DERR_INVALIDCALL},
        {"empty rectangle", rt, nullptr, rt2, &empty, D3DTEXF_NONE, D3DERR_INVALIDCALL},
        {"anisotropic filter", rt, nullptr, rt2, nullptr, D3DTEXF_ANISOTROPIC, D3DERR_INVALIDCALL},
        {"no source", nullptr, nullptr, rt2, nullptr, D3DTEXF_NONE, D3DERR_INVALIDCALL},
        {"whole depth-stencil surfaces", depth, nullptr, depth2, nullptr, D3DTEXF_NONE, D3D_OK},
        {"part of a depth-stencil surface", depth, &left, depth2, &left, D3DTEXF_NONE, D3DERR_INVALIDCALL},
        {"depth-stencil surfaces of two sizes", depth, nullptr, smallDepth, nullptr, D3DTEXF_NONE, D3DERR_INVALIDCALL},
        {"depth-stencil onto colour", depth, nullptr, rt, nullptr, D3DTEXF_NONE, D3DERR_INVALIDCALL},
        {"colour onto depth-stencil", rt, nullptr, depth, nullptr, D3DTEXF_NONE, D3DERR_INVALIDCALL},
    };
    // The expectation does not stop the loop, so one run reports every row that goes wrong, by its
    // name.
    for (const Case& k : cases)
        EXPECT_EQ(device->StretchRect(k.from, k.fromRect, k.to, k.toRect, k.filter), k.result) << k.name;
    // Depth and stencil copy outside a scene only.
    device->BeginScene();
    // The same pair of surfaces is accepted in the table above, so the open scene is the only
    // reason for this refusal.
    EXPECT_EQ(device->StretchRect(depth, nullptr, depth2, nullptr, D3DTEXF_NONE), D3DERR_INVALIDCALL);
    device->EndScene();
    // The foreign surface is released before its device, so that the device's count can reach 0 in
    // the next check.
    foreign->Release();
    EXPECT_EQ(other->Release(), 0u);
    // The two texture levels came with their own references, so their textures still need the
    // separate releases that follow.
    for (IDirect3DSurface9* s : {rt, rt2, plain, system, depth, depth2, smallDepth, texLevel, rtLevel}) s->Release();
    tex->Release();
    rtTex->Release();
}

TEST_F(StretchRectTest, RecordedDrawsLandBeforeTheCopy) {
    CreateWindowed(8, 8);
    struct Vertex {
        float x, y, z, rhw;
        D3DCOLOR diffuse;
    };
    // The quad runs from -0.5 to 7.5 and so covers pixels 0 to 7 in both directions. Its positions
    // are already in screen space, so no transforms need to be set.
    const Vertex quad[4] = {{-0.5f, -0.5f, 0, 1, 0xFF00FF00}, {7.5f, -0.5f, 0, 1, 0xFF00FF00},
                            {7.5f, 7.5f, 0, 1, 0xFF00FF00}, {-0.5f, 7.5f, 0, 1, 0xFF00FF00}};
    IDirect3DSurface9 *back = nullptr, *copy = Target(device, 8, 8);
    device->GetRenderTarget(0, &back);
    device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->BeginScene();
    // Blue lies under the green quad. A copy taken before the draw has landed would show blue, and
    // one that missed the clear as well would show neither colour.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
    device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(Vertex));
    // The copy is requested inside the scene, before EndScene, so StretchRect itself has to see to
    // it that the earlier clear and draw are carried out on the source.
    ASSERT_EQ(device->StretchRect(back, nullptr, copy, nullptr, D3DTEXF_POINT), D3D_OK);
    device->EndScene();
    EXPECT_EQ(At(device, copy, 3, 3) & 0xFFFFFF, 0x00FF00u);
    back->Release();
    copy->Release();
}

}  // namespace
}  // namespace d3d9test
