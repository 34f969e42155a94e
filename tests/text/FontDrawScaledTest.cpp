// Scaled and 3-D text: placement and size of scaled glyphs against the atlas texels they show,
// the newline step, 3-D text through an orthographic camera against the same text drawn in
// screen space, centring, two-sided culling and the caller's states.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "text/TextTestDevice.h"
#include "text/TextureFont.h"

namespace {

// Draws text with TextureFont's DrawScaledText and DrawText3D, reads the back buffer and compares
// it with the same text drawn by DrawText, with the texels of the glyph atlas or with the drawing
// of a second device. Each test calls Start first: it creates the device, attaches the font,
// creates its draw objects and stores the target size that Render and the camera depend on. Render
// then wraps one drawing in a clear and a scene and returns its pixels. Many tests also require a
// minimum of ink, since two blank images would compare as equal.
class FontDrawScaledTest : public TextTestDevice {
protected:
    void TearDown() override {
        // The font lets go of its device resources before the base class tears the device down.
        font.ReleaseDrawObjects();
        font.DetachDevice();
        TextTestDevice::TearDown();
    }
    void Start(UINT width, UINT height) {
        CreateDevice(width, height);
        ASSERT_EQ(font.AttachDevice(device), S_OK);
        ASSERT_EQ(font.CreateDrawObjects(), S_OK);
        targetWidth = width;
        targetHeight = height;
    }
    // A cell's edges are fractions of the atlas, so their difference times the atlas height gives
    // atlas pixels. The space stands for all characters here: a line is taken to be as high as its
    // cell.
    float LineHeight() const { return (font.CellOf(' ').bottom - font.CellOf(' ').top) * font.AtlasHeight(); }

    // Clears to black, runs draw inside a scene and returns the target's pixels (RGB only).
    template <class Draw>
    std::vector<DWORD> Render(Draw draw) {
        // The alpha in the clear colour is masked off below, so a pixel that no glyph touched
        // reads as exactly 0.
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        EXPECT_EQ(device->BeginScene(), S_OK);
        draw();
        device->EndScene();
        std::vector<DWORD> pixels(size_t(targetWidth) * targetHeight);
        IDirect3DSurface9* backBuffer = nullptr;
        EXPECT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), S_OK);
        D3DLOCKED_RECT locked;
        EXPECT_EQ(backBuffer->LockRect(&locked, nullptr, D3DLOCK_READONLY), S_OK);
        // Rows in the locked surface are Pitch bytes apart, which may be more than four bytes
        // times the width; the copy is packed without gaps.
        for (UINT y = 0; y < targetHeight; ++y)
            for (UINT x = 0; x < targetWidth; ++x)
                pixels[y * targetWidth + x] =
                    reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch)[x] &
                    0xFFFFFF;
        backBuffer->UnlockRect();
        // GetBackBuffer added a reference, which has to be given back or the surface would keep
        // the device from being released completely.
        backBuffer->Release();
        return pixels;
    }
    static int InkCount(const std::vector<DWORD>& pixels) {
        int n = 0;
        for (DWORD p : pixels) n += p != 0;
        return n;
    }

    // Coverage (0 to 15) of atlas texel (x, y).
    int Coverage(UINT x, UINT y) {
        D3DLOCKED_RECT locked;
        EXPECT_EQ(font.AtlasTexture()->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), S_OK);
        const WORD texel = reinterpret_cast<const WORD*>(static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch)[x];
        font.AtlasTexture()->UnlockRect(0);
        // The top four bits of the 16-bit texel hold the coverage: 0xAFFF gives 10.
        return texel >> 12;
    }

    static D3DMATRIX Identity() {
        D3DMATRIX m = {};
        m._11 = m._22 = m._33 = m._44 = 1.0f;
        return m;
    }
    // An orthographic camera on which one model unit is ten pixels, the origin at the target's
    // centre shifted by (dx, dy) pixels (y down), depth 0.5.
    void TenPixelsPerUnit(float dx, float dy) {
        D3DMATRIX projection = Identity();
        // Clip space is two units wide, so ten pixels are 2 * 10 / width of it. On a target 256
        // wide that is 0.078125, and half the width, 128, turns it back into 10 pixels.
        projection._11 = 2.0f * FONT_PIXELS_PER_UNIT / targetWidth;
        projection._22 = 2.0f * FONT_PIXELS_PER_UNIT / targetHeight;
        // Zero here with 0.5 in _43 puts every point at the same depth, so turning the text cannot
        // move it out of the depth range.
        projection._33 = 0.0f;
        projection._41 = 2.0f * dx / targetWidth;
        // The sign is reversed because clip space has y pointing up while dy counts pixels
        // downwards.
        projection._42 = -2.0f * dy / targetHeight;
        projection._43 = 0.5f;
        const D3DMATRIX identity = Identity();
        device->SetTransform(D3DTS_WORLD, &identity);
        device->SetTransform(D3DTS_VIEW, &identity);
        device->SetTransform(D3DTS_PROJECTION, &projection);
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
    }

    TextureFont font{"Arial", 12, FONT_BOLD};
    UINT targetWidth = 0, targetHeight = 0;
};

TEST_F(FontDrawScaledTest, RefuseToDrawWithoutDrawObjectsAndRestoreTheCallersStates) {
    Start(64, 64);
    font.ReleaseDrawObjects();
    EXPECT_EQ(font.DrawScaledText(-1, -1, 0.5f, 0.1f, 0.1f, 0xFFFFFFFF, "A", 0), E_FAIL);
    EXPECT_EQ(font.DrawText3D("A", 0), E_FAIL);
    ASSERT_EQ(font.CreateDrawObjects(), S_OK);
    // Both values differ from the Direct3D defaults, and the flags passed below concern culling
    // and filtering, so a state that was reset to its default instead of restored would show up.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_ANISOTROPIC);
    ASSERT_EQ(device->BeginScene(), S_OK);
    EXPECT_EQ(font.DrawText3D("A", TEXT_TWO_SIDED | TEXT_FILTERED), S_OK);
    EXPECT_EQ(font.DrawScaledText(-1, -1, 0.5f, 0.1f, 0.1f, 0xFFFFFFFF, "A", TEXT_FILTERED), S_OK);
    // Empty text is a success, not an error.
    EXPECT_EQ(font.DrawScaledText(-1, -1, 0.5f, 0.1f, 0.1f, 0xFFFFFFFF, "", 0), S_OK);
    device->EndScene();
    DWORD value = 0;
    device->GetRenderState(D3DRS_CULLMODE, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DCULL_CW));
    device->GetSamplerState(0, D3DSAMP_MAGFILTER, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTEXF_ANISOTROPIC));
}

TEST_F(FontDrawScaledTest, AtOneScreenPixelPerAtlasPixelScaledTextIsDrawTextAtTheOrigin) {
    Start(128, 64);  // a power-of-two height keeps the scale factors exact
    // A scale of 1 is a line as high as the viewport, so line height / 64 on a target 64 high
    // gives one pixel per atlas pixel. The position (-1, -1) is the top left corner, which matches
    // (0, 0) in DrawText.
    const float scale = LineHeight() / 64.0f;
    const std::vector<DWORD> scaled =
        Render([&] { font.DrawScaledText(-1, -1, 0.5f, scale, scale, 0xFF40C0FF, "Wq!\nj", 0); });
    const std::vector<DWORD> plain = Render([&] { font.DrawText(0, 0, 0xFF40C0FF, "Wq!\nj", 0); });
    EXPECT_GT(InkCount(plain), 20);
    EXPECT_EQ(scaled, plain);
}

TEST_F(FontDrawScaledTest, TwiceTheLineHeightShowsEachAtlasTexelAsTwoByTwoPixelsFromTheCorner) {
    Start(128, 64);
    const float scale = 2.0f * LineHeight() / 64.0f;
    const std::vector<DWORD> pixels = Render([&] { font.DrawScaledText(-1, -1, 0.5f, scale, scale, 0xFFFFFFFF, "W", 0); });
    // The glyph's ink starts at the cell's left edge plus the spacing; its scaled cell, less the
    // scaled spacing on the left, starts at pixel (0, 0).
    const GlyphCell& cell = font.CellOf('W');
    // The cell includes spacing to the left of the glyph, which drawing shifts off the origin, so
    // the first visible column is past it. Rounding is needed because a fraction times the atlas
    // size can land just below the whole number.
    const UINT glyphX = static_cast<UINT>(std::lround(cell.left * font.AtlasWidth())) + font.GlyphSpacing();
    const UINT glyphY = static_cast<UINT>(std::lround(cell.top * font.AtlasHeight()));
    const UINT cellRight = static_cast<UINT>(std::lround(cell.right * font.AtlasWidth()));
    int ink = 0;
    for (UINT y = 0; y < targetHeight; ++y)
        for (UINT x = 0; x < targetWidth; ++x) {
            // Integer division maps each two-by-two block to one texel: columns 6 and 7 both show
            // glyphX + 3.
            const UINT u = glyphX + x / 2, v = glyphY + y / 2;
            // The bounds are tested first, so Coverage is not asked about texels beyond the cell,
            // where other glyphs may lie.
            const bool expected = u < cellRight && y < 2 * LineHeight() && Coverage(u, v) > 0;
            ASSERT_EQ(pixels[y * targetWidth + x] != 0, expected) << x << "," << y;
            ink += expected;
        }
    EXPECT_GT(ink, 40);
}

TEST_F(FontDrawScaledTest, LinesAreATenthOfASixHundredPixelViewportApart) {
    Start(64, 600);
    const float scale = 0.1f;
    const std::vector<DWORD> pixels = Render([&] { font.DrawScaledText(-1, -1, 0.5f, scale, scale, 0xFFFFFFFF, "I\nI", 0); });
    int ink = 0;
    for (UINT y = 0; y < targetHeight; ++y)
        for (UINT x = 0; x < targetWidth; ++x) {
            const DWORD p = pixels[y * targetWidth + x];
            if (y < 60) {
                // At scale 0.1 a line takes 60 of the 600 rows, so the second "I" must repeat the
                // first one 60 rows lower. This also checks rows 60 to 119, which is why the loop
                // has no branch for them.
                ASSERT_EQ(p, pixels[(y + 60) * targetWidth + x]) << x << "," << y;
                ink += p != 0;
            } else if (y >= 120) {
                ASSERT_EQ(p, 0u) << x << "," << y;
            }
        }
    EXPECT_GT(ink, 60);  // a stem of 60 rows
}

TEST_F(FontDrawScaledTest, CentredScaledTextSitsInTheMiddleOfTheViewport) {
    Start(256, 128);
    // Centred across by the scaled line width, down by one scaled line: a quarter of the height.
    const std::vector<DWORD> centred = Render(
        [&] { font.DrawScaledText(0.7f, 0.7f, 0.5f, 0.25f, 0.25f, 0xFFFFFFFF, "HH", TEXT_CENTER_X | TEXT_CENTER_Y); });
    // The starting values lie outside the image, so the first inked pixel replaces them; with no
    // ink at all bottom stays -1 and the assertion below stops the test.
    int top = 1 << 20, bottom = -1, left = 1 << 20, right = -1;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 256; ++x)
            if (centred[size_t(y) * 256 + x] != 0)
                top = std::min(top, y), bottom = std::max(bottom, y), left = std::min(left, x), right = std::max(right, x);
    ASSERT_GE(bottom, 0);
    EXPECT_LE(top, 128 - bottom);  // the cap height sits in the upper part of the line cell
    // The line is 0.25 * 128 = 32 rows high, so centred it covers rows 48 to 80. The 0.7 passed
    // for both coordinates has no say once the centring flags are set.
    EXPECT_GE(top, 48);
    EXPECT_LE(bottom, 80);
    // Columns run from 0 to 255, so ink with equal margins has edges that add up to 255, for
    // example 100 and 155.
    EXPECT_NEAR(left + right, 255, 4);  // the two H stems' bearings are alike
}

TEST_F(FontDrawScaledTest, ThreeDTextUnderATenPixelCameraIsTheScreenTextCentredOnTheOrigin) {
    Start(256, 64);
    SIZE extent;
    ASSERT_EQ(font.MeasureText("Hello", &extent), S_OK);
    // Quarter-pixel offsets keep every pixel centre off the texel edges in both drawings.
    TenPixelsPerUnit(0.25f, 0.25f);
    const std::vector<DWORD> solid = Render([&] { font.DrawText3D("Hello", TEXT_CENTER_X | TEXT_CENTER_Y); });
    // The 0.75 is the camera's quarter pixel plus the half pixel between DrawText's coordinates
    // and projected ones. With an extent 40 wide, x0 is 108 + 0.75 = 108.75.
    const float x0 = (256.0f - extent.cx) / 2.0f + 0.75f, y0 = (64.0f - extent.cy) / 2.0f + 0.75f;
    const std::vector<DWORD> flat = Render([&] { font.DrawText(x0, y0, 0xFFFFFFFF, "Hello", 0); });
    EXPECT_GT(InkCount(flat), 50);
    EXPECT_EQ(solid, flat);
}

TEST_F(FontDrawScaledTest, ThreeDTextWithTwoLinesIsCentredAsABlock) {
    Start(256, 128);
    TenPixelsPerUnit(0.25f, 0.25f);
    const std::vector<DWORD> solid = Render([&] { font.DrawText3D("Hi\nHi", TEXT_CENTER_Y); });
    const float line = LineHeight();
    const std::vector<DWORD> flat =
        Render([&] { font.DrawText(128.75f, 64.0f - line + 0.75f, 0xFFFFFFFF, "Hi\nHi", 0); });
    // The two lines are centred as one block, so its top is one line above row 64. Without
    // TEXT_CENTER_X the text starts at the origin, column 128, instead of straddling it.
    EXPECT_GT(InkCount(flat), 50);
    EXPECT_EQ(solid, flat);
}

TEST_F(FontDrawScaledTest, TheBackOfThreeDTextShowsOnlyWhenTwoSided) {
    Start(256, 64);
    TenPixelsPerUnit(0.25f, 0.25f);
    D3DMATRIX turned = Identity();  // half a turn about y: the camera sees the back
    // Negating both x and z is a true rotation; negating x alone would mirror the text.
    turned._11 = -1.0f;
    turned._33 = -1.0f;
    device->SetTransform(D3DTS_WORLD, &turned);
    EXPECT_EQ(InkCount(Render([&] { font.DrawText3D("Back", TEXT_CENTER_X | TEXT_CENTER_Y); })), 0);
    const std::vector<DWORD> back =
        Render([&] { font.DrawText3D("Back", TEXT_CENTER_X | TEXT_CENTER_Y | TEXT_TWO_SIDED); });
    EXPECT_GT(InkCount(back), 50);
    DWORD cull = 0;
    device->GetRenderState(D3DRS_CULLMODE, &cull);
    // The two-sided drawing had to lift the culling to show the back, so finding the default mode
    // here means it was put back.
    EXPECT_EQ(cull, static_cast<DWORD>(D3DCULL_CCW));
}

TEST_F(FontDrawScaledTest, LitPerspectiveThreeDTextIsTheSameOnHalAndRef) {
    Start(192, 96);
    IDirect3DDevice9* ref = nullptr;
    // A fatal assertion inside the helper ends only the helper; this wrapper ends the test too,
    // before ref is used as a null pointer.
    ASSERT_NO_FATAL_FAILURE(CreateDeviceOfType(D3DDEVTYPE_REF, 192, 96, &ref));
    // The second device gets a font of its own, because a font's texture and draw objects belong
    // to the device that it was attached to.
    TextureFont refFont("Arial", 12, FONT_BOLD);
    ASSERT_EQ(refFont.AttachDevice(ref), S_OK);
    ASSERT_EQ(refFont.CreateDrawObjects(), S_OK);
    // Front and back of turned text under a point light with specular and a dim directional one.
    auto scene = [](IDirect3DDevice9* d, TextureFont& f) {
        D3DMATRIX view = Identity(), projection = {};
        // The view moves the text 8 units in front of the camera, which puts the camera at z = -8
        // in world space.
        view._43 = 8.0f;
        // This is a perspective with its near plane at 1 and its far plane at 100; _34 copies z
        // into w. Text at z = 8 gets a depth of (800/99 - 100/99) / 8, about 0.88. _22 is twice
        // _11 because the target is twice as wide as it is high, which keeps the glyphs'
        // proportions.
        projection._11 = 1.2f, projection._22 = 2.4f, projection._33 = 100.0f / 99.0f, projection._34 = 1.0f;
        projection._43 = -100.0f / 99.0f;
        d->SetTransform(D3DTS_VIEW, &view);
        d->SetTransform(D3DTS_PROJECTION, &projection);
        D3DLIGHT9 point = {};
        point.Type = D3DLIGHT_POINT;
        point.Diffuse = {1.0f, 0.8f, 0.6f, 1.0f};
        point.Specular = {1.0f, 1.0f, 1.0f, 1.0f};
        point.Position = {-3.0f, 2.0f, -4.0f};
        point.Range = 50.0f;
        // Brightness falls off as 1 / (0.2 + 0.1 * distance), so it is 1 at a distance of 8 and
        // greater nearer the light.
        point.Attenuation0 = 0.2f, point.Attenuation1 = 0.1f;
        D3DLIGHT9 fill = {};
        fill.Type = D3DLIGHT_DIRECTIONAL;
        fill.Diffuse = {0.1f, 0.2f, 0.4f, 1.0f};
        // This light shines from behind the text towards the camera, unlike the point light, which
        // sits on the camera's side.
        fill.Direction = {0.0f, 0.0f, -1.0f};
        d->SetLight(0, &point);
        d->SetLight(1, &fill);
        d->LightEnable(0, TRUE);
        d->LightEnable(1, TRUE);
        D3DMATERIAL9 material = {};
        material.Diffuse = {0.9f, 0.9f, 0.7f, 1.0f};
        material.Ambient = {0.5f, 0.5f, 0.5f, 1.0f};
        material.Specular = {0.6f, 0.6f, 0.6f, 1.0f};
        material.Power = 12.0f;
        d->SetMaterial(&material);
        d->SetRenderState(D3DRS_AMBIENT, 0xFF202020);
        d->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
        d->SetRenderState(D3DRS_LOCALVIEWER, TRUE);
        // 0.5 radians is about 29 degrees and shows the front; 3.6 is about 206 degrees, past the
        // half turn, and shows the back.
        for (float angle : {0.5f, 3.6f}) {
            D3DMATRIX world = Identity();
            world._11 = std::cos(angle), world._13 = -std::sin(angle);
            world._31 = std::sin(angle), world._33 = std::cos(angle);
            // The front is moved up and the back down, so that one image holds both.
            world._42 = angle > 3.0f ? -1.5f : 1.5f;
            d->SetTransform(D3DTS_WORLD, &world);
            f.DrawText3D("Lit 3-D", TEXT_CENTER_X | TEXT_CENTER_Y | TEXT_TWO_SIDED | TEXT_FILTERED);
        }
    };
    const std::vector<DWORD> hal = Render([&] { scene(device, font); });
    // Render works on the member device, so the reference device takes its place for one drawing.
    // The second swap must follow, or TearDown would work on the wrong device.
    std::swap(device, ref);
    const std::vector<DWORD> reference = Render([&] { scene(device, refFont); });
    std::swap(device, ref);
    EXPECT_GT(InkCount(hal), 200);
    EXPECT_EQ(hal, reference);
    refFont.ReleaseDrawObjects();
    refFont.DetachDevice();
    // A count of 0 shows that the font and Render kept no reference to the device, which is why
    // the font is released and detached first.
    EXPECT_EQ(ref->Release(), 0u);
}

}  // namespace
