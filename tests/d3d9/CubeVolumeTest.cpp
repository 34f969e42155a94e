// Cube and volume textures on the device: creation rules, levels and faces with their surfaces
// and volumes, box locking, UpdateTexture, and drawing from them through the texture stage.
#include <cstring>
#include <vector>

#include "D3D9Fixture.h"
#include "pipeline/ShaderAssembler.h"

namespace d3d9test {
namespace {

using CubeVolumeTest = D3D9Test;

// Pre-transformed vertex with a three-component texture coordinate.
struct Vertex3 {
    // The members follow the order the fixed vertex format demands: position, rhw, then the
    // texture coordinate. A vertex is seven floats, 28 bytes, and that size is passed as the
    // stride of each draw.
    float x, y, z, rhw, u, v, w;
};
// TEX1 on its own means a coordinate of two floats; the size flag for set 0 widens it to three, so
// that w reaches the sampler.
constexpr DWORD FVF3 = D3DFVF_XYZRHW | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0);

// Draws the whole 4x4 target with the constant coordinate (u, v, w) through stage 0's texture.
void DrawCoordinate(IDirect3DDevice9* d, float u, float v, float w) {
    // Direct3D 9 puts pixel centres at whole coordinates, so edges at -0.5 and 3.5 cover pixels 0
    // to 3 exactly. All four corners carry the same coordinate, so every pixel samples the same
    // point.
    Vertex3 quad[4] = {{-0.5f, -0.5f, 0, 1, u, v, w}, {3.5f, -0.5f, 0, 1, u, v, w}, {3.5f, 3.5f, 0, 1, u, v, w},
                       {-0.5f, 3.5f, 0, 1, u, v, w}};
    // The stage hands on the texel alone, so a pixel read back can be compared directly with what
    // was written to the texture.
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetFVF(FVF3);
    d->BeginScene();
    EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof quad[0]), D3D_OK);
    d->EndScene();
}

// Gives each face its own grey, (face + 1) * 0x202020: face 0 becomes 0x202020 and face 5 becomes
// 0xC0C0C0, with no carry between channels. Adding one keeps face 0 apart from black. The edge
// must be that of the given level. A failed lock ends only this helper, and the calling test goes
// on.
void FillFaces(IDirect3DCubeTexture9* cube, UINT level, UINT edge) {
    for (UINT face = 0; face < 6; ++face) {
        D3DLOCKED_RECT r;
        ASSERT_EQ(cube->LockRect(D3DCUBEMAP_FACES(face), level, &r, nullptr, 0), D3D_OK);
        // Pitch counts bytes and may exceed the texels of a row, so the row is found with byte
        // arithmetic before the cast to 32-bit texels.
        for (UINT y = 0; y < edge; ++y)
            for (UINT x = 0; x < edge; ++x)
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(r.pBits) + y * r.Pitch)[x] = 0xFF000000u | (face + 1) * 0x202020u;
        cube->UnlockRect(D3DCUBEMAP_FACES(face), level);
    }
}

TEST_F(CubeVolumeTest, CubeTexturesHaveSixFacesOfSurfacesWithTheirLevels) {
    CreateWindowed(4, 4);
    D3DCAPS9 caps;
    device->GetDeviceCaps(&caps);
    const DWORD kinds = D3DPTEXTURECAPS_CUBEMAP | D3DPTEXTURECAPS_MIPCUBEMAP | D3DPTEXTURECAPS_VOLUMEMAP |
                        D3DPTEXTURECAPS_MIPVOLUMEMAP;
    // Comparing with the whole mask requires all four capabilities; a plain non-zero test would
    // pass with just one of them.
    EXPECT_EQ(caps.TextureCaps & kinds, kinds);
    IDirect3DCubeTexture9* cube = nullptr;
    // The refused cases are, in turn, an edge of zero, five levels where an edge of 8 allows four,
    // a render target outside the default pool, and a depth format in the managed pool.
    EXPECT_EQ(device->CreateCubeTexture(0, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->CreateCubeTexture(8, 5, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->CreateCubeTexture(8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(device->CreateCubeTexture(8, 1, 0, D3DFMT_D16, D3DPOOL_MANAGED, &cube, nullptr), D3DERR_INVALIDCALL);
    // Zero levels asks for the full chain. Edges of 8, 4, 2 and 1 make four levels, so the valid
    // indices are 0 to 3 and level 2 is 2 texels wide.
    ASSERT_EQ(device->CreateCubeTexture(8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr), D3D_OK);
    EXPECT_EQ(cube->GetLevelCount(), 4u);
    EXPECT_EQ(cube->GetType(), D3DRTYPE_CUBETEXTURE);
    D3DSURFACE_DESC desc;
    ASSERT_EQ(cube->GetLevelDesc(2, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, 2u);
    EXPECT_EQ(cube->GetLevelDesc(4, &desc), D3DERR_INVALIDCALL);
    IDirect3DSurface9* face = nullptr;
    // Faces are numbered 0 to 5, so 6 is the first value out of range.
    EXPECT_EQ(cube->GetCubeMapSurface(D3DCUBEMAP_FACES(6), 0, &face), D3DERR_INVALIDCALL);
    ASSERT_EQ(cube->GetCubeMapSurface(D3DCUBEMAP_FACE_NEGATIVE_Y, 1, &face), D3D_OK);
    face->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 4u);
    IDirect3DCubeTexture9* container = nullptr;
    // GetContainer adds a reference to the cube, which has to be given back for the counts checked
    // further down to hold.
    ASSERT_EQ(face->GetContainer(IID_IDirect3DCubeTexture9, reinterpret_cast<void**>(&container)), D3D_OK);
    EXPECT_EQ(container, cube);
    container->Release();
    // The face's references are the cube's.
    face->Release();
    IDirect3DBaseTexture9* base = nullptr;
    ASSERT_EQ(cube->QueryInterface(IID_IDirect3DBaseTexture9, reinterpret_cast<void**>(&base)), D3D_OK);
    // One reference left means that the base interface shares the cube's count, and that the face
    // and container references have all been returned.
    EXPECT_EQ(base->Release(), 1u);
    // Each face is locked on its own.
    D3DLOCKED_RECT a, b;
    ASSERT_EQ(cube->LockRect(D3DCUBEMAP_FACE_POSITIVE_X, 0, &a, nullptr, 0), D3D_OK);
    ASSERT_EQ(cube->LockRect(D3DCUBEMAP_FACE_NEGATIVE_X, 0, &b, nullptr, 0), D3D_OK);
    EXPECT_NE(a.pBits, b.pBits);
    // A second lock of the same face and level fails while the first is held, although the lock on
    // another face succeeded.
    EXPECT_EQ(cube->LockRect(D3DCUBEMAP_FACE_POSITIVE_X, 0, &a, nullptr, 0), D3DERR_INVALIDCALL);
    cube->UnlockRect(D3DCUBEMAP_FACE_POSITIVE_X, 0);
    cube->UnlockRect(D3DCUBEMAP_FACE_NEGATIVE_X, 0);
    EXPECT_EQ(cube->Release(), 0u);
}

TEST_F(CubeVolumeTest, VolumesLockBoxesOfSlicesAndRefuseBadBoxes) {
    CreateWindowed(4, 4);
    D3DCAPS9 caps;
    device->GetDeviceCaps(&caps);
    IDirect3DVolumeTexture9* volume = nullptr;
    // One texel past the reported limit in a single dimension is enough for a refusal.
    EXPECT_EQ(device->CreateVolumeTexture(caps.MaxVolumeExtent + 1, 1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &volume,
                                          nullptr),
              D3DERR_INVALIDCALL);
    // The default pool is the one render targets need, so here the refusal comes from the usage on
    // a volume and not from the pool.
    EXPECT_EQ(device->CreateVolumeTexture(4, 4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &volume,
                                          nullptr),
              D3DERR_INVALIDCALL);
    // The sizes run 6x3x8, 3x1x4, 1x1x2, 1x1x1. Each dimension halves, rounding down, and stops at
    // 1, so the largest one decides the number of levels. The uneven sizes make a mix-up of
    // dimensions visible.
    ASSERT_EQ(device->CreateVolumeTexture(6, 3, 8, 0, 0, D3DFMT_A16B16G16R16, D3DPOOL_MANAGED, &volume, nullptr), D3D_OK);
    EXPECT_EQ(volume->GetLevelCount(), 4u);  // 8 slices halve three times
    D3DVOLUME_DESC desc;
    ASSERT_EQ(volume->GetLevelDesc(1, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, 3u);
    EXPECT_EQ(desc.Height, 1u);
    EXPECT_EQ(desc.Depth, 4u);
    EXPECT_EQ(desc.Type, D3DRTYPE_VOLUME);
    D3DLOCKED_BOX whole, part;
    ASSERT_EQ(volume->LockBox(0, &whole, nullptr, 0), D3D_OK);
    // A texel of this format takes 8 bytes, so a row of 6 needs at least 48. A slice is then three
    // such rows with nothing between slices.
    EXPECT_GE(whole.RowPitch, 6 * 8);
    EXPECT_EQ(whole.SlicePitch, whole.RowPitch * 3);
    EXPECT_EQ(volume->LockBox(0, &part, nullptr, 0), D3DERR_INVALIDCALL);  // already locked
    volume->UnlockBox(0);
    // The members are left, top, right, bottom, front, back, with the far sides exclusive. This
    // box spans x 1 to 2, row 2 and slice 5.
    const D3DBOX box = {1, 2, 3, 3, 5, 6};
    ASSERT_EQ(volume->LockBox(0, &part, &box, 0), D3D_OK);
    // The box starts 5 slices, 2 rows and one 8-byte texel into the level. The earlier pointer
    // serves only as a base address here, which relies on both locks exposing the same storage.
    EXPECT_EQ(static_cast<uint8_t*>(part.pBits) - static_cast<uint8_t*>(whole.pBits), 5 * whole.SlicePitch + 2 * whole.RowPitch + 8);
    volume->UnlockBox(0);
    // The first box ends at x 7 in a width of 6, the second is empty because front equals back,
    // and the third ends at slice 9 of 8.
    const D3DBOX bad[] = {{0, 0, 7, 1, 0, 1}, {0, 0, 1, 1, 2, 2}, {0, 0, 1, 1, 0, 9}};
    for (const D3DBOX& b : bad) EXPECT_EQ(volume->LockBox(0, &part, &b, 0), D3DERR_INVALIDCALL);
    IDirect3DVolume9* level = nullptr;
    ASSERT_EQ(volume->GetVolumeLevel(3, &level), D3D_OK);
    level->GetDesc(&desc);
    EXPECT_EQ(desc.Depth, 1u);
    IDirect3DVolumeTexture9* container = nullptr;
    ASSERT_EQ(level->GetContainer(IID_IDirect3DVolumeTexture9, reinterpret_cast<void**>(&container)), D3D_OK);
    EXPECT_EQ(container, volume);
    container->Release();
    level->Release();
    EXPECT_EQ(volume->GetVolumeLevel(4, &level), D3DERR_INVALIDCALL);
    // A count of zero shows that the level and container references taken above were all returned.
    EXPECT_EQ(volume->Release(), 0u);
    // Default-pool volumes are not locked.
    ASSERT_EQ(device->CreateVolumeTexture(2, 2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &volume, nullptr), D3D_OK);
    EXPECT_EQ(volume->LockBox(0, &whole, nullptr, 0), D3DERR_INVALIDCALL);
    volume->Release();
}

TEST_F(CubeVolumeTest, UpdateTextureCopiesEveryFaceAndEverySlice) {
    CreateWindowed(4, 4);
    IDirect3DCubeTexture9 *from = nullptr, *to = nullptr;
    // UpdateTexture copies from system memory to the default pool, so each pair is created with
    // the source in the one and the destination in the other.
    ASSERT_EQ(device->CreateCubeTexture(2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &from, nullptr), D3D_OK);
    ASSERT_EQ(device->CreateCubeTexture(2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &to, nullptr), D3D_OK);
    FillFaces(from, 0, 2);
    ASSERT_EQ(device->UpdateTexture(from, to), D3D_OK);
    device->SetTexture(0, to);
    // The component of largest magnitude picks the face, and its sign picks the side: here z at
    // -1.
    DrawCoordinate(device, 0.2f, 0.1f, -1.0f);  // -Z, face 5
    UINT w, h;
    // Index 5 is pixel (1, 1) of the 4-wide target, away from the edges. The mask drops the top
    // byte, which is undefined in an X8R8G8B8 target.
    EXPECT_EQ(ReadBack(w, h)[5] & 0xFFFFFF, 6 * 0x202020u);

    IDirect3DVolumeTexture9 *vFrom = nullptr, *vTo = nullptr;
    ASSERT_EQ(device->CreateVolumeTexture(1, 1, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &vFrom, nullptr), D3D_OK);
    ASSERT_EQ(device->CreateVolumeTexture(1, 1, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &vTo, nullptr), D3D_OK);
    // Kinds do not mix.
    EXPECT_EQ(device->UpdateTexture(vFrom, to), D3DERR_INVALIDCALL);
    D3DLOCKED_BOX b;
    ASSERT_EQ(vFrom->LockBox(0, &b, nullptr, 0), D3D_OK);
    // Slice z gets blue 0x11 * (z + 1). The unsigned product wraps in the alpha byte, as in
    // 0xFD000033 for slice 2, but only the low 24 bits are compared.
    for (UINT z = 0; z < 4; ++z) *reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(b.pBits) + z * b.SlicePitch) = 0xFF000011u * (z + 1);
    vFrom->UnlockBox(0);
    ASSERT_EQ(device->UpdateTexture(vFrom, vTo), D3D_OK);
    device->SetTexture(0, vTo);
    // With point sampling, w = 0.6 over 4 slices gives 2.4, which falls in slice 2 and so reads
    // 0x33.
    DrawCoordinate(device, 0.5f, 0.5f, 0.6f);  // slice 2
    EXPECT_EQ(ReadBack(w, h)[5] & 0xFFFFFF, 0x000033u);
    // The texture is unbound before the references go, so that the device no longer holds it when
    // the fixture checks for leaks.
    device->SetTexture(0, nullptr);
    for (IUnknown* o : std::initializer_list<IUnknown*>{from, to, vFrom, vTo}) o->Release();
}

TEST_F(CubeVolumeTest, ACubeFaceIsARenderTargetAndIsSampledAfterwards) {
    CreateWindowed(4, 4);
    IDirect3DCubeTexture9* cube = nullptr;
    ASSERT_EQ(device->CreateCubeTexture(4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &cube, nullptr),
              D3D_OK);
    IDirect3DSurface9 *back = nullptr, *face = nullptr;
    // GetRenderTarget adds a reference. The back buffer is kept so that it can be put back after
    // the faces have been drawn.
    device->GetRenderTarget(0, &back);
    for (UINT f = 0; f < 6; ++f) {
        ASSERT_EQ(cube->GetCubeMapSurface(D3DCUBEMAP_FACES(f), 0, &face), D3D_OK);
        ASSERT_EQ(device->SetRenderTarget(0, face), D3D_OK);
        // Face f is cleared to (f + 1) * 0x101010, so a clear that landed on the wrong face would
        // change the colour read later.
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u | (f + 1) * 0x101010u, 1.0f, 0);
        face->Release();
    }
    // The cube must stop being the render target before it is sampled, and the read-back takes
    // whatever target 0 is at that time.
    device->SetRenderTarget(0, back);
    back->Release();
    device->SetTexture(0, cube);
    // The y component of 2.0 is the largest, which selects face 2 with its grey of 0x303030.
    DrawCoordinate(device, 0.3f, 2.0f, -0.4f);  // +Y
    UINT w, h;
    EXPECT_EQ(ReadBack(w, h)[5] & 0xFFFFFF, 3 * 0x101010u);
    device->SetTexture(0, nullptr);
    cube->Release();
}

// The HAL device records draws until the scene ends: locking a volume it samples runs them first.
TEST_F(CubeVolumeTest, LockingARecordedDrawsVolumeShowsItTheOldTexels) {
    CreateWindowed(4, 4);
    IDirect3DVolumeTexture9* volume = nullptr;
    ASSERT_EQ(device->CreateVolumeTexture(1, 1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &volume, nullptr), D3D_OK);
    D3DLOCKED_BOX b;
    ASSERT_EQ(volume->LockBox(0, &b, nullptr, 0), D3D_OK);
    *static_cast<uint32_t*>(b.pBits) = 0xFF00FF00u;
    volume->UnlockBox(0);
    device->SetTexture(0, volume);
    Vertex3 quad[4] = {{-0.5f, -0.5f, 0, 1, 0, 0, 0}, {3.5f, -0.5f, 0, 1, 0, 0, 0}, {3.5f, 3.5f, 0, 1, 0, 0, 0},
                       {-0.5f, 3.5f, 0, 1, 0, 0, 0}};
    // The colour operation keeps its default, modulate. The vertices have no diffuse colour, which
    // then counts as white, so the texel comes through unchanged.
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetFVF(FVF3);
    device->BeginScene();
    device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof quad[0]);
    // This lock has to come between the draw and EndScene: the recorded draw still needs the green
    // texel that the next write replaces with red.
    ASSERT_EQ(volume->LockBox(0, &b, nullptr, 0), D3D_OK);
    *static_cast<uint32_t*>(b.pBits) = 0xFFFF0000u;
    volume->UnlockBox(0);
    device->EndScene();
    UINT w, h;
    // Green means that the draw ran with the texels it was issued with; red would mean that it saw
    // the later write.
    EXPECT_EQ(ReadBack(w, h)[0] & 0xFFFFFF, 0x00FF00u);
    device->SetTexture(0, nullptr);
    volume->Release();
}

// Directions sweeping across four cube faces and a volume read at interpolated (u, v, w) with
// mips, trilinear filtering and perspective, through a ps_3_0 shader: the HAL and REF devices
// write the same bytes.
TEST_F(CubeVolumeTest, HalAndRefSampleCubesAndVolumesByteForByte) {
    constexpr UINT SIZE = 48;
    std::vector<uint32_t> images[2];
    int k = 0;
    for (D3DDEVTYPE type : {D3DDEVTYPE_HAL, D3DDEVTYPE_REF}) {
        IDirect3DDevice9* d = nullptr;
        // Each pass owns its device through the local pointer. The fixture's own device stays
        // null, so this test has to release everything itself.
        ASSERT_EQ(Create(Windowed(SIZE, SIZE), type, &d), D3D_OK);
        IDirect3DCubeTexture9* cube = nullptr;
        ASSERT_EQ(d->CreateCubeTexture(8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr), D3D_OK);
        for (UINT level = 0; level < cube->GetLevelCount(); ++level)
            for (UINT face = 0; face < 6; ++face) {
                D3DLOCKED_RECT r;
                cube->LockRect(D3DCUBEMAP_FACES(face), level, &r, nullptr, 0);
                for (UINT y = 0; y < (8u >> level); ++y)
                    for (UINT x = 0; x < (8u >> level); ++x)
                        reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(r.pBits) + y * r.Pitch)[x] =
                            D3DCOLOR_ARGB(0xFF, face * 40 + level * 9, x * 31, y * 29);
                cube->UnlockRect(D3DCUBEMAP_FACES(face), level);
            }
        IDirect3DVolumeTexture9* volume = nullptr;
        ASSERT_EQ(d->CreateVolumeTexture(8, 8, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &volume, nullptr), D3D_OK);
        for (UINT level = 0; level < volume->GetLevelCount(); ++level) {
            D3DLOCKED_BOX b;
            volume->LockBox(level, &b, nullptr, 0);
            UINT n = 8u >> level;
            for (UINT z = 0; z < n; ++z)
                for (UINT y = 0; y < n; ++y)
                    for (UINT x = 0; x < n; ++x)
                        reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(b.pBits) + z * b.SlicePitch + y * b.RowPitch)[x] =
                            D3DCOLOR_ARGB(0xFF, x * 33 + level * 5, y * 27, z * 35);
            volume->UnlockBox(level);
        }
        // The text starts right after the opening bracket so that the version token comes first.
        // The lrp weighs the cube by c0.x and the volume by 1 - c0.x; 0.5 gives their average.
        std::vector<DWORD> code = d3d9pipe::test::ShaderAssembler::Assemble(R"(ps_3_0
dcl_texcoord0 v0.xyz
dcl_cube s0
dcl_volume s1
texld r0, v0, s0
texld r1, v0, s1
lrp oC0, c0.x, r0, r1
)");
        IDirect3DPixelShader9* ps = nullptr;
        ASSERT_EQ(d->CreatePixelShader(code.data(), &ps), D3D_OK);
        d->SetPixelShader(ps);
        const float half[4] = {0.5f, 0, 0, 0};
        d->SetPixelShaderConstantF(0, half, 1);
        d->SetTexture(0, cube);
        d->SetTexture(1, volume);
        for (DWORD s = 0; s < 2; ++s) {
            d->SetSamplerState(s, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
            d->SetSamplerState(s, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
            d->SetSamplerState(s, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
        }
        // The quad's w runs from 1.7 to -0.6, outside 0 to 1, so mirroring is exercised: 1.7 folds
        // back to 0.3. The coordinates u and v keep the default wrapping.
        d->SetSamplerState(1, D3DSAMP_ADDRESSW, D3DTADDRESS_MIRROR);
        // The corner directions point at -X, +X, +Y and +Z in turn. The differing rhw values make
        // the interpolation perspective-correct instead of linear across the screen.
        Vertex3 quad[4] = {{-0.5f, -0.5f, 0, 1, -1.5f, -1.2f, 1.0f}, {SIZE - 0.5f, -0.5f, 0, 0.25f, 1.4f, -1.0f, 0.2f},
                           {SIZE - 0.5f, SIZE - 0.5f, 0, 0.5f, 1.1f, 1.3f, -0.6f},
                           {-0.5f, SIZE - 0.5f, 0, 1, -1.2f, 0.9f, 1.7f}};
        d->SetFVF(FVF3);
        d->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        d->BeginScene();
        EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof quad[0]), D3D_OK);
        d->EndScene();
        UINT w, h;
        images[k++] = ReadBack(d, w, h);
        d->SetPixelShader(nullptr);
        d->SetTexture(0, nullptr);
        d->SetTexture(1, nullptr);
        ps->Release();
        cube->Release();
        volume->Release();
        // The shader, textures and bindings are given up first, because a remaining reference to
        // the device would make this count non-zero.
        EXPECT_EQ(d->Release(), 0u);
    }
    size_t differing = 0, distinct = 0;
    for (size_t i = 0; i < images[0].size(); ++i) {
        differing += images[0][i] != images[1][i];
        // Counts pixels that differ from the one before. Without this, two equally blank images
        // would pass; of 48 * 48 = 2304 pixels more than 1152 must change.
        distinct += i > 0 && images[1][i] != images[1][i - 1];
    }
    EXPECT_EQ(differing, 0u);
    EXPECT_GT(distinct, images[1].size() / 2);  // the scene varies from pixel to pixel
}

}  // namespace
}  // namespace d3d9test
