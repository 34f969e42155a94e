// State: defaults, recording without changing the device, Capture then Apply restoring
// exactly the recorded states, and whole-device state blocks.
#include "D3D9Fixture.h"

namespace d3d9test {
namespace {

using StateBlockTest = D3D9Test;

// The font's recorded state list, with the values it records.
void SetFontStates(IDirect3DDevice9* d, IDirect3DBaseTexture9* atlas) {
    // While the device is recording, these calls go into the open state block and leave the device
    // alone, so one helper can fill both blocks with the same list.
    d->SetTexture(0, atlas);
    d->SetRenderState(D3DRS_ZENABLE, FALSE);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    d->SetRenderState(D3DRS_ALPHAREF, 8);
    d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    d->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
}

// Fog is sampled although SetFontStates never touches it, which lets a test see whether a block
// leaves a state outside its list alone.
struct Snapshot {
    DWORD zenable, blend, src, ref, func, cull, colorop0, colorop1, minfilter, mipfilter, fog;
    // Compared by address only. Take gives its reference back, so a Snapshot does not keep the
    // texture alive.
    IDirect3DBaseTexture9* texture;
    bool operator==(const Snapshot& o) const {
        return zenable == o.zenable && blend == o.blend && src == o.src && ref == o.ref && func == o.func &&
               cull == o.cull && colorop0 == o.colorop0 && colorop1 == o.colorop1 && minfilter == o.minfilter &&
               mipfilter == o.mipfilter && fog == o.fog && texture == o.texture;
    }
};

Snapshot Take(IDirect3DDevice9* d) {
    // Zeroing first means a getter that writes nothing leaves a fixed value, so two snapshots stay
    // comparable.
    Snapshot s = {};
    d->GetRenderState(D3DRS_ZENABLE, &s.zenable);
    d->GetRenderState(D3DRS_ALPHABLENDENABLE, &s.blend);
    d->GetRenderState(D3DRS_SRCBLEND, &s.src);
    d->GetRenderState(D3DRS_ALPHAREF, &s.ref);
    d->GetRenderState(D3DRS_ALPHAFUNC, &s.func);
    d->GetRenderState(D3DRS_CULLMODE, &s.cull);
    d->GetTextureStageState(0, D3DTSS_COLOROP, &s.colorop0);
    d->GetTextureStageState(1, D3DTSS_COLOROP, &s.colorop1);
    d->GetSamplerState(0, D3DSAMP_MINFILTER, &s.minfilter);
    d->GetSamplerState(0, D3DSAMP_MIPFILTER, &s.mipfilter);
    d->GetRenderState(D3DRS_FOGENABLE, &s.fog);
    d->GetTexture(0, &s.texture);
    // GetTexture adds a reference. Keeping it would break the later checks that Release returns 0.
    if (s.texture) s.texture->Release();
    return s;
}

TEST_F(StateBlockTest, DefaultsAreThePlatformsDocumentedValues) {
    // The depth default depends on how the device was created: D3DZB_TRUE with an automatic depth
    // buffer, D3DZB_FALSE without one.
    CreateWindowed(16, 16, D3DDEVTYPE_HAL, true);
    Snapshot s = Take(device);
    EXPECT_EQ(s.zenable, DWORD(D3DZB_TRUE));  // with an automatic depth buffer
    EXPECT_EQ(s.blend, DWORD(FALSE));
    EXPECT_EQ(s.src, DWORD(D3DBLEND_ONE));
    EXPECT_EQ(s.func, DWORD(D3DCMP_ALWAYS));
    EXPECT_EQ(s.cull, DWORD(D3DCULL_CCW));
    EXPECT_EQ(s.colorop0, DWORD(D3DTOP_MODULATE));
    EXPECT_EQ(s.colorop1, DWORD(D3DTOP_DISABLE));
    EXPECT_EQ(s.minfilter, DWORD(D3DTEXF_POINT));
    EXPECT_EQ(s.texture, nullptr);
}

// Two blocks are recorded from the same list but used differently: caller is refilled by Capture
// with whatever the device holds, while draw keeps the recorded font values. Applying draw and
// then caller therefore switches to the font's states and back.
TEST_F(StateBlockTest, CaptureThenApplyRestoresExactlyTheRecordedStates) {
    CreateWindowed(16, 16);
    IDirect3DTexture9 *atlas = nullptr, *image = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, &atlas, nullptr), D3D_OK);
    ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &image, nullptr), D3D_OK);

    Snapshot before = Take(device);
    IDirect3DStateBlock9 *caller = nullptr, *draw = nullptr;
    ASSERT_EQ(device->BeginStateBlock(), D3D_OK);
    // Recording cannot nest. The refused call must leave the first recording open, since the next
    // lines still record into it and end it.
    EXPECT_EQ(device->BeginStateBlock(), D3DERR_INVALIDCALL);
    SetFontStates(device, atlas);
    ASSERT_EQ(device->EndStateBlock(&caller), D3D_OK);
    EXPECT_TRUE(Take(device) == before);  // recording leaves the device as it was
    ASSERT_EQ(device->BeginStateBlock(), D3D_OK);
    SetFontStates(device, atlas);
    ASSERT_EQ(device->EndStateBlock(&draw), D3D_OK);
    // With no recording open there is nothing to end. The block already in draw is still used
    // below.
    EXPECT_EQ(device->EndStateBlock(&draw), D3DERR_INVALIDCALL);

    // The caller's own states, some of them recorded, one (fog) not.
    device->SetTexture(0, image);
    // These values differ from the recorded ones (200 against 8, no culling against CCW, linear
    // against point), so each Apply has a visible effect.
    device->SetRenderState(D3DRS_ALPHAREF, 200);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetRenderState(D3DRS_FOGENABLE, TRUE);
    Snapshot callers = Take(device);

    // Capture rereads only the states on the block's list, so its alpha reference goes from 8 to
    // 200 and its texture from atlas to image. It has to run before draw->Apply(), which
    // overwrites those values on the device.
    ASSERT_EQ(caller->Capture(), D3D_OK);
    ASSERT_EQ(draw->Apply(), D3D_OK);
    Snapshot drawing = Take(device);
    EXPECT_EQ(drawing.texture, atlas);
    EXPECT_EQ(drawing.ref, 8u);
    EXPECT_EQ(drawing.cull, DWORD(D3DCULL_CCW));
    EXPECT_EQ(drawing.minfilter, DWORD(D3DTEXF_POINT));
    EXPECT_EQ(drawing.fog, DWORD(TRUE));  // not recorded: untouched
    device->SetRenderState(D3DRS_FOGENABLE, FALSE);
    ASSERT_EQ(caller->Apply(), D3D_OK);
    Snapshot restored = Take(device);
    // caller->Apply() does not bring fog back, because fog was never recorded. Patching the copy
    // lets the comparison cover the other states.
    restored.fog = TRUE;  // changed outside the block on purpose
    EXPECT_TRUE(restored == callers);

    // Blocks hold their textures: releasing the application's references keeps them usable.
    device->SetTexture(0, nullptr);
    // The count reaches 0 although draw still holds the atlas, so a block's hold does not show in
    // the count the application sees. The slot was emptied first so that the device binding plays
    // no part.
    EXPECT_EQ(atlas->Release(), 0u);
    ASSERT_EQ(draw->Apply(), D3D_OK);
    IDirect3DBaseTexture9* bound = nullptr;
    device->GetTexture(0, &bound);
    ASSERT_NE(bound, nullptr);
    // Calling a method on the bound texture shows that the object outlived the application's last
    // reference.
    EXPECT_EQ(bound->GetType(), D3DRTYPE_TEXTURE);
    bound->Release();
    device->SetTexture(0, nullptr);
    EXPECT_EQ(caller->Release(), 0u);
    EXPECT_EQ(draw->Release(), 0u);
    image->Release();
}

// The effect runtime records the pixel shader it sets and restores the caller's at End; the
// shader's constants and the vertex format come back the same way.
TEST_F(StateBlockTest, CaptureThenApplyRestoresThePixelShaderItsConstantsAndTheFvf) {
    CreateWindowed(16, 16);
    // ps_2_0: def c0, 1, 0, 0, 1; mov oC0, c0.
    const DWORD code[] = {0xFFFF0200, 0x05000051, 0xA00F0000, 0x3F800000, 0x00000000, 0x00000000,
                          0x3F800000, 0x02000001, 0x800F0800, 0xA0E40000, 0x0000FFFF};
    IDirect3DPixelShader9* shader = nullptr;
    ASSERT_EQ(device->CreatePixelShader(code, &shader), D3D_OK);
    // Three distinct sets show where a value came from: component 1 is 0 from the recording, 2
    // from the caller and 9 from the pass.
    const float recorded[4] = {0, 0, 0, 0}, callers[4] = {1, 2, 3, 4}, pass[4] = {9, 9, 9, 9};
    IDirect3DStateBlock9* block = nullptr;
    ASSERT_EQ(device->BeginStateBlock(), D3D_OK);
    device->SetPixelShader(shader);
    // Writes one four-float register, c3. The arguments are the start register, the data and the
    // number of registers.
    device->SetPixelShaderConstantF(3, recorded, 1);
    device->SetFVF(TEXTURED_FVF);
    ASSERT_EQ(device->EndStateBlock(&block), D3D_OK);

    // The caller's shader is null in the first round and a real one in the second, so "no shader"
    // must be captured and restored like any other value.
    for (IDirect3DPixelShader9* before : {static_cast<IDirect3DPixelShader9*>(nullptr), shader}) {
        device->SetPixelShader(before);
        device->SetPixelShaderConstantF(3, callers, 1);
        device->SetFVF(FONT_FVF);
        ASSERT_EQ(block->Capture(), D3D_OK);
        // Binds the opposite of the caller's choice, so Apply has to change the shader in both
        // rounds.
        device->SetPixelShader(before ? nullptr : shader);
        device->SetPixelShaderConstantF(3, pass, 1);
        device->SetFVF(TEXTURED_FVF);
        ASSERT_EQ(block->Apply(), D3D_OK);
        // Starts from a non-null dummy so that a null result can only come from the call writing
        // it.
        IDirect3DPixelShader9* now = reinterpret_cast<IDirect3DPixelShader9*>(1);
        ASSERT_EQ(device->GetPixelShader(&now), D3D_OK);
        EXPECT_EQ(now, before);
        // Returns the reference added by GetPixelShader. Otherwise the final shader->Release()
        // could not reach 0.
        if (now) now->Release();
        float constant[4] = {};
        device->GetPixelShaderConstantF(3, constant, 1);
        EXPECT_EQ(constant[1], 2.0f);
        DWORD fvf = 0;
        device->GetFVF(&fvf);
        EXPECT_EQ(fvf, FONT_FVF);
    }
    // The second round ends with the shader bound. Unbinding it and releasing the block drop the
    // other holds before the last reference goes.
    device->SetPixelShader(nullptr);
    EXPECT_EQ(block->Release(), 0u);
    EXPECT_EQ(shader->Release(), 0u);
}

// CreateStateBlock fills a block with current values at once, with no Capture call. The factor and
// viewport are therefore set before the three blocks are made and changed only afterwards.
TEST_F(StateBlockTest, WholeDeviceBlocksCaptureOnCreation) {
    CreateWindowed(16, 16);
    device->SetRenderState(D3DRS_TEXTUREFACTOR, 0x12345678);
    D3DVIEWPORT9 vp = {2, 2, 8, 8, 0.25f, 0.75f};
    device->SetViewport(&vp);
    IDirect3DStateBlock9 *all = nullptr, *pixel = nullptr, *vertex = nullptr;
    ASSERT_EQ(device->CreateStateBlock(D3DSBT_ALL, &all), D3D_OK);
    ASSERT_EQ(device->CreateStateBlock(D3DSBT_PIXELSTATE, &pixel), D3D_OK);
    ASSERT_EQ(device->CreateStateBlock(D3DSBT_VERTEXSTATE, &vertex), D3D_OK);
    device->SetRenderState(D3DRS_TEXTUREFACTOR, 0);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    D3DVIEWPORT9 full = {0, 0, 16, 16, 0.0f, 1.0f};
    device->SetViewport(&full);

    ASSERT_EQ(vertex->Apply(), D3D_OK);  // the cull mode is a vertex state, the factor is not
    DWORD factor = 0, cull = 0;
    device->GetRenderState(D3DRS_TEXTUREFACTOR, &factor);
    device->GetRenderState(D3DRS_CULLMODE, &cull);
    EXPECT_EQ(factor, 0u);
    // CCW is the default that was in force when the vertex block was created. The device held
    // D3DCULL_NONE just before Apply.
    EXPECT_EQ(cull, DWORD(D3DCULL_CCW));
    ASSERT_EQ(pixel->Apply(), D3D_OK);
    device->GetRenderState(D3DRS_TEXTUREFACTOR, &factor);
    EXPECT_EQ(factor, 0x12345678u);
    // Cleared again so that the next check depends on the full block and not on what the pixel
    // block restored.
    device->SetRenderState(D3DRS_TEXTUREFACTOR, 0);
    ASSERT_EQ(all->Apply(), D3D_OK);
    device->GetRenderState(D3DRS_TEXTUREFACTOR, &factor);
    EXPECT_EQ(factor, 0x12345678u);
    D3DVIEWPORT9 now;
    device->GetViewport(&now);
    // The viewport in force before Apply had X = 0 and MaxZ = 1, so 2 and 0.75 must come from the
    // block.
    EXPECT_EQ(now.X, 2u);
    EXPECT_EQ(now.MaxZ, 0.75f);
    IDirect3DStateBlock9* bad = nullptr;
    // The block types start at 1 (D3DSBT_ALL), so 0 is refused.
    EXPECT_EQ(device->CreateStateBlock(D3DSTATEBLOCKTYPE(0), &bad), D3DERR_INVALIDCALL);
    all->Release();
    pixel->Release();
    vertex->Release();
}

}  // namespace
}  // namespace d3d9test
