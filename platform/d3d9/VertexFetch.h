// Vertex fetch: reading the elements of a vertex declaration from the bound streams, and
// assembling fetched vertices into the FVF layout that the fixed-function stage reads.
#pragma once

#include <d3d9.h>

#include <cstdint>
#include <vector>

namespace d3d9 {

// A bound stream: its bytes from the binding's offset on, and the distance between vertices.
struct StreamView {
    const uint8_t* data = nullptr;
    uint64_t size = 0;
    UINT stride = 0;
    int64_t instance = -1;  // the vertex every index reads (instance data), or -1 to read by index
};

// The vertex of a stream an index reads.
inline uint64_t VertexOf(const StreamView& s, uint32_t index) { return s.instance >= 0 ? uint64_t(s.instance) : index; }

// (red, green, blue, alpha) clamped to 0..1 (NaN as 0) as a D3DCOLOR.
D3DCOLOR PackColor(const float* rgba);

// Bytes of one element of a D3DDECLTYPE; 0 for D3DDECLTYPE_UNUSED and unknown types.
UINT DeclTypeSize(BYTE type);
// The four components of an element as the vertex stage sees them; what the type lacks is
// (0, 0, 0, 1). D3DCOLOR gives (red, green, blue, alpha).
void DecodeElement(BYTE type, const uint8_t* source, float out[4]);

// Where each part of a fixed-function vertex comes from.
struct FixedVertexFormat {
    struct Field {
        int element;  // index into the declaration, or -1 for a texture set the declaration lacks
        UINT offset;  // in the assembled vertex
        UINT floats;  // float components written, or 0 for a packed D3DCOLOR
    };
    DWORD fvf = 0;
    UINT stride = 0;
    std::vector<Field> fields;
};

// The FVF layout that carries what a declaration gives the fixed-function stage: POSITION or
// POSITIONT 0, NORMAL 0, PSIZE 0, COLOR 0 and 1, and TEXCOORD sets up to the highest one used.
// Other usages are ignored. False without a position.
bool FixedFormatOf(const std::vector<D3DVERTEXELEMENT9>& elements, FixedVertexFormat& format);

// Appends the vertices with the given indices, each element read at index · stride of its
// stream; false (and nothing appended) when one would be read beyond its stream's end.
bool AssembleVertices(const std::vector<D3DVERTEXELEMENT9>& elements, const FixedVertexFormat& format,
                      const StreamView* streams, const uint32_t* indices, UINT count, std::vector<uint8_t>& out);

// Reads count indices of a D3DFMT_INDEX16 or D3DFMT_INDEX32 array from index start on and adds
// base to each; false when one lies beyond the array's bytes or the sum is outside 0..2^32-1.
bool ReadIndices(const uint8_t* data, uint64_t bytes, D3DFORMAT format, UINT start, UINT count, INT base,
                 std::vector<uint32_t>& out);

// Appends vertexSize bytes of each indexed vertex of one stream; false when one lies beyond it.
bool GatherVertices(const StreamView& stream, UINT vertexSize, const uint32_t* indices, UINT count,
                    std::vector<uint8_t>& out);

}  // namespace d3d9
