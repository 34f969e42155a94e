// Writes glyph quads into the font's dynamic vertex buffer and draws them in batches of at
// most 50 glyphs (300 vertices), the buffer locked with D3DLOCK_DISCARD for every batch.
#pragma once

#include <d3d9.h>

#include "text/TextureFont.h"

namespace text_detail {

inline bool HasGlyph(unsigned char c) { return c >= 32 && c <= 126; }

const UINT FLUSH_AFTER_VERTICES = 294;  // a full batch of 50 glyphs (300 vertices)

template <class Vertex>
class GlyphBatch {
public:
    GlyphBatch(IDirect3DDevice9* device, IDirect3DVertexBuffer9* buffer) : device_(device), buffer_(buffer) { Lock(); }
    GlyphBatch(const GlyphBatch&) = delete;
    GlyphBatch& operator=(const GlyphBatch&) = delete;

    // Appends the two triangles of one glyph; draws the batch once it is full.
    void Add(const Vertex (&quad)[6]) {
        if (vertices_ == nullptr) return;  // the buffer could not be locked: nothing is drawn
        for (const Vertex& vertex : quad) vertices_[written_++] = vertex;
        triangles_ += 2;
        if (triangles_ * 3 > FLUSH_AFTER_VERTICES) {
            buffer_->Unlock();
            device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, triangles_);
            Lock();
        }
    }

    // Draws what is left.
    void Finish() {
        buffer_->Unlock();
        if (triangles_ > 0) device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, triangles_);
        triangles_ = 0;
    }

private:
    void Lock() {
        vertices_ = nullptr;
        buffer_->Lock(0, 0, reinterpret_cast<void**>(&vertices_), D3DLOCK_DISCARD);
        triangles_ = 0;
        written_ = 0;
    }

    IDirect3DDevice9* device_;
    IDirect3DVertexBuffer9* buffer_;
    Vertex* vertices_ = nullptr;
    UINT triangles_ = 0;
    UINT written_ = 0;
};

// The two triangles of a screen-space glyph over the pixel rectangle (left, top)-(right, bottom),
// already shifted by the half pixel that puts texel centres on pixel centres.
inline void ScreenGlyph(float left, float top, float right, float bottom, float z, DWORD colour,
                        const GlyphCell& cell, FontVertex2D (&quad)[6]) {
    const float rhw = 1.0f;
    quad[0] = {left, bottom, z, rhw, colour, cell.left, cell.bottom};
    quad[1] = {left, top, z, rhw, colour, cell.left, cell.top};
    quad[2] = {right, bottom, z, rhw, colour, cell.right, cell.bottom};
    quad[3] = {right, top, z, rhw, colour, cell.right, cell.top};
    quad[4] = {right, bottom, z, rhw, colour, cell.right, cell.bottom};
    quad[5] = {left, top, z, rhw, colour, cell.left, cell.top};
}

}  // namespace text_detail
