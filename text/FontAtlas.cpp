// TextureFont construction, destruction and the atlas: rasterises characters 32 to 126
// with GDI into a DIB section, packs them in rows and copies their coverage into an
// A4R4G4B4 managed texture.
#include <windows.h>

#include <cmath>

#include "text/TextureFont.h"

namespace {

// Atlas edge length for a font height in points.
DWORD AtlasSizeFor(DWORD heightPoints) {
    // The bounds are exclusive: 15 points still gets 256, 16 gets 512 and 61 gets 2048.
    if (heightPoints > 60) return 2048;
    if (heightPoints > 30) return 1024;
    if (heightPoints > 15) return 512;
    return 256;
}

// The texel for a DIB pixel: coverage from the blue byte, all colour bits set when inked.
WORD AtlasTexelFor(DWORD dibPixel) {
    // Keeps the top four bits of the blue byte, so 0x80 becomes coverage 8 and the texel 0x8FFF.
    // Values below 0x10 round down to nothing and give a fully transparent texel.
    const DWORD coverage = (dibPixel & 0xFF) >> 4;
    return coverage > 0 ? static_cast<WORD>((coverage << 12) | 0x0FFF) : 0x0000;
}

}  // namespace

// Only stores the settings. The null pointers matter: the destructor and CanDraw test them, so a
// font that was never attached can be destroyed and refuses to draw.
TextureFont::TextureFont(const char* face, DWORD height, DWORD flags)
    : heightPoints(height),
      createFlags(flags),
      device(nullptr),
      atlasTexture(nullptr),
      vertexBuffer(nullptr),
      atlasWidth(0),
      atlasHeight(0),
      atlasScale(1.0f),
      glyphCells(),
      glyphSpacing(0),
      callerStateBlock(nullptr),
      drawStateBlock(nullptr) {
    // Names longer than 79 characters are cut to fit the buffer; a null face becomes an empty
    // name.
    lstrcpynA(faceName, face != nullptr ? face : "", sizeof(faceName));
    faceName[sizeof(faceName) - 1] = '\0';
}

// Both calls skip pointers that are already null, so objects released earlier are not released
// twice.
TextureFont::~TextureFont() {
    ReleaseDrawObjects();
    DetachDevice();
}

// Draws each character into a GDI bitmap of the atlas's size, records its cell, then converts the
// bitmap into the texture. Must succeed before CreateDrawObjects, whose state blocks record the
// atlas pointer.
HRESULT TextureFont::AttachDevice(IDirect3DDevice9* newDevice) {
    device = newDevice;
    atlasScale = 1.0f;
    if (device == nullptr) return E_FAIL;

    atlasWidth = atlasHeight = AtlasSizeFor(heightPoints);

    D3DCAPS9 caps = {};
    device->GetDeviceCaps(&caps);
    // Shrinks atlas and font together on devices with small textures. If 2048 is wanted and 1024
    // is the limit, atlasScale is 0.5, the font is rasterised at half size, and DrawText divides
    // by atlasScale to enlarge the quads again.
    if (atlasWidth > caps.MaxTextureWidth) {
        atlasScale = static_cast<float>(caps.MaxTextureWidth) / static_cast<float>(atlasWidth);
        atlasWidth = atlasHeight = caps.MaxTextureWidth;
    }

    // The managed pool lets the atlas survive a device reset, so only the draw objects have to be
    // rebuilt then.
    HRESULT hr =
        device->CreateTexture(atlasWidth, atlasHeight, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, &atlasTexture, nullptr);
    if (FAILED(hr)) return hr;

    BITMAPINFO bitmapInfo = {};
    bitmapInfo.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bitmapInfo.bmiHeader.biWidth = static_cast<LONG>(atlasWidth);
    // A negative height makes the bitmap top-down, so its row 0 matches texture row 0 in the copy
    // loop below.
    bitmapInfo.bmiHeader.biHeight = -static_cast<LONG>(atlasHeight);
    bitmapInfo.bmiHeader.biPlanes = 1;
    bitmapInfo.bmiHeader.biCompression = BI_RGB;
    bitmapInfo.bmiHeader.biBitCount = 32;

    HDC dc = CreateCompatibleDC(nullptr);
    if (dc == nullptr) return E_FAIL;
    DWORD* pixels = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &bitmapInfo, DIB_RGB_COLORS, reinterpret_cast<void**>(&pixels), nullptr, 0);
    if (bitmap == nullptr || pixels == nullptr) {
        if (bitmap != nullptr) DeleteObject(bitmap);
        DeleteDC(dc);
        return E_FAIL;
    }
    SetMapMode(dc, MM_TEXT);

    const int logPixelsY = static_cast<int>(GetDeviceCaps(dc, LOGPIXELSY) * atlasScale);
    // Points to pixels: 12 points at 96 dpi gives 16. The minus sign asks GDI for that character
    // height rather than cell height.
    const int fontHeight = -MulDiv(static_cast<int>(heightPoints), logPixelsY, 72);
    HFONT font = CreateFontA(fontHeight, 0, 0, 0, (createFlags & FONT_BOLD) ? FW_BOLD : FW_NORMAL,
                             (createFlags & FONT_ITALIC) ? TRUE : FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, VARIABLE_PITCH, faceName);
    if (font == nullptr) {
        DeleteObject(bitmap);
        DeleteDC(dc);
        return E_FAIL;
    }

    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    HGDIOBJ oldFont = SelectObject(dc, font);
    // White on black makes the blue byte of each pixel equal the glyph's coverage, which
    // AtlasTexelFor relies on.
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkColor(dc, 0x00000000);
    SetTextAlign(dc, TA_LEFT | TA_TOP);

    SIZE extent;
    GetTextExtentPoint32A(dc, " ", 1, &extent);
    // Padding for strokes that overhang the character's extent. The float 0.3f is slightly above
    // 0.3, so a height of 16 gives 5 and a height of 20 gives 7, not 6.
    glyphSpacing = static_cast<DWORD>(std::ceil(static_cast<double>(extent.cy) * static_cast<double>(0.3f)));

    DWORD x = glyphSpacing;
    DWORD y = 0;
    for (int code = 32; code < 127; ++code) {
        const char c = static_cast<char>(code);
        GetTextExtentPoint32A(dc, &c, 1, &extent);
        const DWORD cx = static_cast<DWORD>(extent.cx);
        const DWORD cy = static_cast<DWORD>(extent.cy);
        // x is the glyph's origin, with padding on both sides. At x 240, width 12 and padding 5,
        // the right edge would be 257, so a 256 atlas starts a new row.
        if (x + cx + glyphSpacing > atlasWidth) {
            x = glyphSpacing;
            y += cy + 1;
        }
        ExtTextOutA(dc, static_cast<int>(x), static_cast<int>(y), ETO_OPAQUE, nullptr, &c, 1, nullptr);

        GlyphCell& cell = glyphCells[code - 32];
        // The cell includes both paddings: an 8-pixel glyph with padding 5 has a cell 18 pixels
        // wide. Drawing code must subtract the padding again to get the advance.
        cell.left = static_cast<float>(x - glyphSpacing) / atlasWidth;
        cell.top = static_cast<float>(y) / atlasHeight;
        cell.right = static_cast<float>(x + cx + glyphSpacing) / atlasWidth;
        cell.bottom = static_cast<float>(y + cy) / atlasHeight;

        x += cx + 2 * glyphSpacing;
    }

    D3DLOCKED_RECT locked;
    hr = atlasTexture->LockRect(0, &locked, nullptr, 0);
    if (SUCCEEDED(hr)) {
        BYTE* row = static_cast<BYTE*>(locked.pBits);
        // Pitch counts bytes and may exceed the width of the texels, so the row pointer advances
        // in bytes.
        for (DWORD ty = 0; ty < atlasHeight; ++ty, row += locked.Pitch) {
            WORD* texels = reinterpret_cast<WORD*>(row);
            for (DWORD tx = 0; tx < atlasWidth; ++tx) texels[tx] = AtlasTexelFor(pixels[atlasWidth * ty + tx]);
        }
        atlasTexture->UnlockRect(0);
    }

    // GDI objects must be deselected before they can be deleted. This cleanup also runs when the
    // lock failed, and hr then carries that failure out.
    SelectObject(dc, oldBitmap);
    SelectObject(dc, oldFont);
    DeleteObject(bitmap);
    DeleteObject(font);
    DeleteDC(dc);
    return hr;
}

// Leaves the vertex buffer and state blocks to ReleaseDrawObjects. With device null, CanDraw turns
// later drawing calls away.
HRESULT TextureFont::DetachDevice() {
    if (atlasTexture != nullptr) {
        atlasTexture->Release();
        atlasTexture = nullptr;
    }
    device = nullptr;
    return S_OK;
}
