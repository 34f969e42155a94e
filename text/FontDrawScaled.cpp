// TextureFont's scaled screen-space text, sized in fractions of the viewport height, and its
// 3-D text: flat quads in model space drawn through the device's transforms.
#include <windows.h>

#include "text/GlyphBatch.h"
#include "text/TextureFont.h"

using text_detail::GlyphBatch;
using text_detail::HasGlyph;

// Works like DrawText, but sizes glyphs from the viewport's height, so text keeps its share of the
// screen at any resolution.
HRESULT TextureFont::DrawScaledText(float x, float y, float z, float xScale, float yScale, DWORD colour,
                                    const char* text, DWORD flags) {
    if (!CanDraw() || text == nullptr) return E_FAIL;
    BeginDraw(FONT_VERTEX_2D_FVF, sizeof(FontVertex2D), flags);

    D3DVIEWPORT9 viewport = {};
    device->GetViewport(&viewport);
    const float viewWidth = static_cast<float>(viewport.Width);
    const float viewHeight = static_cast<float>(viewport.Height);
    const float line = LineHeight();
    // Screen pixels per atlas pixel, across and down.
    const float kx = viewHeight * xScale / line;
    // With 16-pixel lines, a 480-pixel viewport and yScale 0.1, ky is 3 and a line is 48 pixels
    // high. Both factors use the viewport height, so equal scales keep the glyphs' proportions.
    // Dividing by the atlas's own line height also cancels any atlasScale, which is why it does
    // not appear below.
    const float ky = viewHeight * yScale / line;

    if (flags & TEXT_CENTER_X) {
        float lineWidth = 0.0f;
        for (const char* p = text; *p != '\0' && *p != '\n'; ++p) {
            const unsigned char c = static_cast<unsigned char>(*p);
            if (!HasGlyph(c)) continue;
            const GlyphCell& cell = glyphCells[c - 32];
            lineWidth += (cell.right - cell.left) * atlasWidth * kx - 2.0f * glyphSpacing * kx;
        }
        // Half the line over half the viewport, in viewport units. A 160-pixel line in 640 gives
        // -0.25, which the mapping below turns into pixel 240, so the line ends at 400.
        x = -lineWidth / viewWidth;
    }
    // One scaled line (yScale of the viewport) centred vertically.
    if (flags & TEXT_CENTER_Y) y = -yScale;

    // Maps -1 to the left edge and +1 to the right, then steps back over the scaled padding so
    // that the glyph, not its cell, starts at x.
    float sx = (x + 1.0f) * viewWidth / 2.0f - glyphSpacing * kx;
    // Larger y is further down the screen: -1 is the top edge and 0 the middle.
    float sy = (y + 1.0f) * viewHeight / 2.0f;
    const float lineStart = sx;

    GlyphBatch<FontVertex2D> batch(device, vertexBuffer);
    for (const char* p = text; *p != '\0'; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '\n') {
            sx = lineStart;
            sy += viewHeight * yScale;
            continue;
        }
        if (!HasGlyph(c)) continue;
        const GlyphCell& cell = glyphCells[c - 32];
        const float w = (cell.right - cell.left) * atlasWidth * kx;
        const float h = (cell.bottom - cell.top) * atlasHeight * ky;
        if (c != ' ') {
            FontVertex2D quad[6];
            // Unlike DrawText, the depth comes from the caller.
            text_detail::ScreenGlyph(sx - 0.5f, sy - 0.5f, sx + w - 0.5f, sy + h - 0.5f, z, colour, cell, quad);
            batch.Add(quad);
        }
        sx += w - 2.0f * glyphSpacing * kx;
    }
    batch.Finish();

    EndDraw();
    return S_OK;
}

// The vertices carry a normal but no colour, so the colour comes from the device's lighting and
// material state, which the caller sets up along with the transforms.
HRESULT TextureFont::DrawText3D(const char* text, DWORD flags) {
    if (!CanDraw() || text == nullptr) return E_FAIL;
    BeginDraw(FONT_VERTEX_3D_FVF, sizeof(FontVertex3D), flags);
    // Has to follow BeginDraw, whose Apply turns culling on. The cull mode is in the caller's
    // block, so EndDraw restores it.
    if (flags & TEXT_TWO_SIDED) device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);

    const float unit = FONT_PIXELS_PER_UNIT;
    const float lineStep = LineHeight() / unit;
    float x = 0.0f, y = 0.0f;
    if (flags & (TEXT_CENTER_X | TEXT_CENTER_Y)) {
        SIZE extent = {};
        // Measures the whole text, so the widest line is centred on the origin and shorter lines
        // share its left edge. With 10 pixels per unit, a widest line of 80 pixels starts at x =
        // -4.
        MeasureText(text, &extent);
        if (flags & TEXT_CENTER_X) x = -(static_cast<float>(extent.cx) / unit) / 2.0f;
        // The block of lines centred: the first line's foot sits half the block above the
        // origin less one line (for one line, half a line below it).
        if (flags & TEXT_CENTER_Y) y = (static_cast<float>(extent.cy) / unit) / 2.0f - lineStep;
    }

    x -= glyphSpacing / unit;
    const float lineStart = x;
    GlyphBatch<FontVertex3D> batch(device, vertexBuffer);
    for (const char* p = text; *p != '\0'; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '\n') {
            x = lineStart;
            // Model space has y pointing up, so the next line lies at a smaller y, the reverse of
            // the screen-space methods.
            y -= lineStep;
            continue;
        }
        if (!HasGlyph(c)) continue;
        const GlyphCell& cell = glyphCells[c - 32];
        const float w = (cell.right - cell.left) * atlasWidth / (unit * atlasScale);
        const float h = (cell.bottom - cell.top) * atlasHeight / (unit * atlasScale);
        if (c != ' ') {
            // y is the foot of the glyph, so the cell's bottom edge goes with y and its top edge
            // with y + h.
            const float right = x + w, top = y + h;
            // Clockwise when seen from the -z side, matching the normal; from behind, the quads
            // are culled unless TEXT_TWO_SIDED is set.
            const FontVertex3D quad[6] = {
                {x, y, 0, 0, 0, -1, cell.left, cell.bottom},         {x, top, 0, 0, 0, -1, cell.left, cell.top},
                {right, y, 0, 0, 0, -1, cell.right, cell.bottom},    {right, top, 0, 0, 0, -1, cell.right, cell.top},
                {right, y, 0, 0, 0, -1, cell.right, cell.bottom},    {x, top, 0, 0, 0, -1, cell.left, cell.top},
            };
            batch.Add(quad);
        }
        x += w - 2.0f * glyphSpacing / unit;
    }
    // Draws the remaining glyphs while the font's states are still applied.
    batch.Finish();

    EndDraw();
    return S_OK;
}
