// TextureFont: draws short ASCII strings with the device from an atlas texture holding the
// 95 printable characters of one GDI font, rasterised once per device.
//
// Use: construct with a face, a height in points and FONT_* flags; AttachDevice when a
// device is created, CreateDrawObjects after every creation or reset, DrawText between
// BeginScene and EndScene, ReleaseDrawObjects before a reset, DetachDevice before the
// device is released.
#pragma once

#include <windows.h>
#include <d3d9.h>

// Creation flags.
enum TextureFontFlag : DWORD {
    FONT_BOLD = 0x0001,        // weight 700 instead of 400
    FONT_ITALIC = 0x0002,      // italic face
    FONT_DEPTH_TEST = 0x0004,  // draw with depth testing on
};

// Drawing flags of DrawText, DrawScaledText and DrawText3D.
enum TextDrawFlag : DWORD {
    TEXT_CENTER_X = 0x0001,   // centre the first line horizontally in the viewport
    TEXT_CENTER_Y = 0x0002,   // centre one line vertically in the viewport
    TEXT_TWO_SIDED = 0x0004,  // 3-D text only: no culling
    TEXT_FILTERED = 0x0008,   // sample the atlas with linear filtering
};

// Rectangle of the atlas holding one character, in texture coordinates.
struct GlyphCell {
    float left;
    float top;
    float right;
    float bottom;
};

// Screen-space text vertex: position already transformed, colour, atlas coordinates.
struct FontVertex2D {
    float x, y, z, rhw;
    DWORD diffuse;
    float u, v;
};

// Model-space text vertex of DrawText3D: position, normal, atlas coordinates.
struct FontVertex3D {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};

const DWORD FONT_VERTEX_2D_FVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
const DWORD FONT_VERTEX_3D_FVF = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
const float FONT_PIXELS_PER_UNIT = 10.0f;  // atlas pixels per model unit of DrawText3D
const UINT FONT_VERTEX_BUFFER_BYTES = 9600;  // 300 vertices of the larger (3-D) vertex
const UINT FONT_MAX_BATCH_VERTICES = 300;

class TextureFont {
public:
    TextureFont(const char* faceName, DWORD heightPoints, DWORD createFlags);
    ~TextureFont();

    TextureFont(const TextureFont&) = delete;
    TextureFont& operator=(const TextureFont&) = delete;

    HRESULT AttachDevice(IDirect3DDevice9* device);
    HRESULT DetachDevice();
    HRESULT CreateDrawObjects();
    HRESULT ReleaseDrawObjects();
    HRESULT DrawText(float x, float y, DWORD colour, const char* text, DWORD flags);
    HRESULT MeasureText(const char* text, SIZE* extent);
    // Screen-space text placed in viewport units (-1 to +1, top-left origin) whose line height
    // is yScale of the viewport height (xScale likewise for widths).
    HRESULT DrawScaledText(float x, float y, float z, float xScale, float yScale, DWORD colour, const char* text,
                           DWORD flags);
    // Flat text in the model-space plane z = 0, facing -z, through the current transforms.
    HRESULT DrawText3D(const char* text, DWORD flags);

    // Read-only views for callers that lay text out themselves.
    DWORD AtlasWidth() const { return atlasWidth; }
    DWORD AtlasHeight() const { return atlasHeight; }
    float AtlasScale() const { return atlasScale; }
    DWORD GlyphSpacing() const { return glyphSpacing; }
    const GlyphCell& CellOf(char c) const { return glyphCells[static_cast<unsigned char>(c) - 32]; }
    IDirect3DTexture9* AtlasTexture() const { return atlasTexture; }

private:
    void RecordDrawStates();  // the 30 states both state blocks hold
    float LineHeight() const;
    bool CanDraw() const;
    // The frame every drawing operation shares: the caller's states captured, the font's
    // applied, the vertex format and stream set, filtering as the flags ask.
    void BeginDraw(DWORD fvf, UINT stride, DWORD flags);
    void EndDraw();

    char faceName[80];
    DWORD heightPoints;
    DWORD createFlags;
    IDirect3DDevice9* device;  // borrowed, never reference-counted
    IDirect3DTexture9* atlasTexture;
    IDirect3DVertexBuffer9* vertexBuffer;
    DWORD atlasWidth;
    DWORD atlasHeight;
    float atlasScale;
    GlyphCell glyphCells[96];
    DWORD glyphSpacing;
    IDirect3DStateBlock9* callerStateBlock;
    IDirect3DStateBlock9* drawStateBlock;
};
