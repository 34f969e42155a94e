// TextureFont drawing: the reset-sensitive vertex buffer and state blocks, screen-space
// text as batches of textured quads cut from the atlas, and text measurement.
#include <windows.h>

#include "text/GlyphBatch.h"
#include "text/TextureFont.h"

using text_detail::GlyphBatch;
using text_detail::HasGlyph;

namespace {

// Depth given to every DrawText vertex; it counts only when the font was created with
// FONT_DEPTH_TEST.
const float TEXT_Z = 0.9f;

}  // namespace

// Runs between BeginStateBlock and EndStateBlock, where the calls are recorded instead of applied.
// Sharing one list means that each state the font's block changes is also captured in the caller's
// block, so add new states here rather than in one block alone.
void TextureFont::RecordDrawStates() {
    device->SetTexture(0, atlasTexture);
    device->SetRenderState(D3DRS_ZENABLE, (createFlags & FONT_DEPTH_TEST) ? TRUE : FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // Skips empty texels. The faintest atlas coverage, 1 of 15, reads as 17 of 255 and passes the
    // limit of 8 with an opaque colour, but fails once the text colour's own alpha is low enough.
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHAREF, 0x08);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    // Glyph quads are wound clockwise as seen by the viewer, so this keeps them; a change of
    // vertex order must keep that winding.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    device->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    device->SetRenderState(D3DRS_CLIPPING, TRUE);
    device->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
    device->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_DISABLE);
    device->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_FOGENABLE, FALSE);
    device->SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_GREEN |
                                                       D3DCOLORWRITEENABLE_BLUE | D3DCOLORWRITEENABLE_ALPHA);
    // Inked texels are white, so the product is the vertex colour, while alpha becomes coverage
    // times the colour's alpha.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    // Ends the texture cascade, so a second texture left set by the caller does not tint the text.
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
}

// Needs the atlas from AttachDevice. If the buffer cannot be created, the pointers stay null and
// CanDraw reports false.
HRESULT TextureFont::CreateDrawObjects() {
    if (device == nullptr) return E_FAIL;
    // Dynamic usage is what permits the discard locks in GlyphBatch. The size fits 300 vertices of
    // 32 bytes; the 28-byte 2-D vertex needs only 8400.
    HRESULT hr = device->CreateVertexBuffer(FONT_VERTEX_BUFFER_BYTES, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, 0,
                                            D3DPOOL_DEFAULT, &vertexBuffer, nullptr);
    if (FAILED(hr)) return hr;

    // The values recorded here are placeholders: BeginDraw's Capture overwrites them with the
    // caller's before each drawing.
    device->BeginStateBlock();
    RecordDrawStates();
    device->EndStateBlock(&callerStateBlock);

    device->BeginStateBlock();
    RecordDrawStates();
    device->EndStateBlock(&drawStateBlock);
    return S_OK;
}

// A buffer in the default pool or a live state block makes a device Reset fail, hence the release
// beforehand. Nulling the pointers makes repeated calls harmless and stops drawing until
// CreateDrawObjects runs again.
HRESULT TextureFont::ReleaseDrawObjects() {
    if (vertexBuffer != nullptr) {
        vertexBuffer->Release();
        vertexBuffer = nullptr;
    }
    if (callerStateBlock != nullptr) {
        callerStateBlock->Release();
        callerStateBlock = nullptr;
    }
    if (drawStateBlock != nullptr) {
        drawStateBlock->Release();
        drawStateBlock = nullptr;
    }
    return S_OK;
}

// Uses the space's cell, entry 0, as GDI reports the same height for each character of a font. The
// result is in atlas pixels, and zero before AttachDevice.
float TextureFont::LineHeight() const { return (glyphCells[0].bottom - glyphCells[0].top) * atlasHeight; }

bool TextureFont::CanDraw() const {
    return device != nullptr && vertexBuffer != nullptr && callerStateBlock != nullptr && drawStateBlock != nullptr;
}

void TextureFont::BeginDraw(DWORD fvf, UINT stride, DWORD flags) {
    // Capture has to come before Apply, or the font's own states would be saved as the caller's.
    callerStateBlock->Capture();
    drawStateBlock->Apply();
    device->SetFVF(fvf);
    // Without a pixel shader the texture stage states recorded above take effect.
    device->SetPixelShader(nullptr);
    device->SetStreamSource(0, vertexBuffer, 0, stride);
    // Must follow Apply, which sets point sampling. EndDraw undoes it because both filters are in
    // the caller's block.
    if (flags & TEXT_FILTERED) {
        device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    }
}

void TextureFont::EndDraw() { callerStateBlock->Apply(); }

HRESULT TextureFont::DrawText(float x, float y, DWORD colour, const char* text, DWORD flags) {
    if (!CanDraw() || text == nullptr) return E_FAIL;
    BeginDraw(FONT_VERTEX_2D_FVF, sizeof(FontVertex2D), flags);

    // Replaces the x passed in. Measuring stops at the first newline, and later lines start at the
    // same left edge: a 100-pixel first line in a 640-pixel viewport puts them all at 270.
    if (flags & TEXT_CENTER_X) {
        D3DVIEWPORT9 viewport = {};
        device->GetViewport(&viewport);
        float lineWidth = 0.0f;
        for (const char* p = text; *p != '\0' && *p != '\n'; ++p) {
            const unsigned char c = static_cast<unsigned char>(*p);
            if (!HasGlyph(c)) continue;
            const GlyphCell& cell = glyphCells[c - 32];
            lineWidth += (cell.right - cell.left) * atlasWidth / atlasScale - 2.0f * glyphSpacing;
        }
        x = (static_cast<float>(viewport.Width) - lineWidth) / 2.0f;
    }
    if (flags & TEXT_CENTER_Y) {
        D3DVIEWPORT9 viewport = {};
        device->GetViewport(&viewport);
        y = (static_cast<float>(viewport.Height) - LineHeight()) / 2.0f;
    }

    // The cell starts one padding left of the glyph, so the quad is moved back to put the glyph
    // itself at x.
    x -= static_cast<float>(glyphSpacing);
    const float lineStart = x;

    GlyphBatch<FontVertex2D> batch(device, vertexBuffer);
    for (const char* p = text; *p != '\0'; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        // Tested before HasGlyph, which would reject a newline. Other characters outside 32 to 126
        // are dropped without advancing.
        if (c == '\n') {
            x = lineStart;
            y += LineHeight();
            continue;
        }
        if (!HasGlyph(c)) continue;

        const GlyphCell& cell = glyphCells[c - 32];
        const float w = (cell.right - cell.left) * atlasWidth / atlasScale;
        const float h = (cell.bottom - cell.top) * atlasHeight / atlasScale;

        // A space moves the pen but takes no room in the batch.
        if (c != ' ') {
            const float left = x - 0.5f, top = y - 0.5f, right = x + w - 0.5f, bottom = y + h - 0.5f;
            FontVertex2D quad[6];
            text_detail::ScreenGlyph(left, top, right, bottom, TEXT_Z, colour, cell, quad);
            batch.Add(quad);
        }
        // Advances by the glyph without its padding: a cell 18 wide with padding 5 moves 8, so
        // neighbouring quads overlap in their transparent borders.
        x += w - 2.0f * glyphSpacing;
    }
    // Must come before EndDraw, since the last batch is drawn here and needs the font's states.
    batch.Finish();

    EndDraw();
    return S_OK;
}

// Works from the cells alone, so AttachDevice is enough and no draw objects are needed. Sizes are
// in atlas pixels, truncated to whole numbers. Empty text measures zero wide and one line high; a
// trailing newline adds a line.
HRESULT TextureFont::MeasureText(const char* text, SIZE* extent) {
    if (text == nullptr || extent == nullptr) return E_FAIL;

    const float lineHeight = LineHeight();
    float rowWidth = 0.0f;
    float widest = 0.0f;
    float height = lineHeight;
    for (const char* p = text; *p != '\0'; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '\n') {
            rowWidth = 0.0f;
            height += lineHeight;
            continue;
        }
        if (!HasGlyph(c)) continue;
        const GlyphCell& cell = glyphCells[c - 32];
        rowWidth += (cell.right - cell.left) * atlasWidth - 2.0f * glyphSpacing;
        // Updated per character, so a last line without a newline counts too.
        if (rowWidth > widest) widest = rowWidth;
    }
    extent->cx = static_cast<LONG>(widest);
    extent->cy = static_cast<LONG>(height);
    return S_OK;
}
