// Vertex fetch: computes the byte layout of a flexible vertex format and unpacks vertices.
#include "SetupVertex.h"

#include <cstring>

namespace d3d9pipe {

// Turns a flexible vertex format code into byte offsets and unpacks single vertices by them.
// DescribeFvf walks the fields in their stored order with a running offset and writes the layout
// after the last check, so a rejected format leaves the caller's copy untouched. FetchVertex must
// get such a layout, because it reads four position floats at offset 0 without looking at the
// format again.
bool DescribeFvf(DWORD fvf, VertexLayout* layout, std::string* error) {
    VertexLayout l;
    uint32_t offset = 0;
    switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZRHW:
        l.transformed = true;
        offset = 16;
        break;
    case 0:
        if (error) *error = "vertex format has no position";
        return false;
    default:
        if (error) *error = "untransformed vertices are not supported; use D3DFVF_XYZRHW";
        return false;
    }
    // Normals take 12 bytes but get no offset of their own; they just move the fields behind them.
    if (fvf & D3DFVF_NORMAL) offset += 12;
    if (fvf & D3DFVF_PSIZE) {
        l.pointSizeOffset = int32_t(offset);
        offset += 4;
    }
    if (fvf & D3DFVF_DIFFUSE) {
        l.diffuseOffset = int32_t(offset);
        offset += 4;
    }
    if (fvf & D3DFVF_SPECULAR) {
        l.specularOffset = int32_t(offset);
        offset += 4;
    }
    l.texCount = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    if (l.texCount > 8) {
        if (error) *error = "more than eight texture coordinate sets";
        return false;
    }
    for (uint32_t i = 0; i < l.texCount; ++i) {
        static const uint32_t DIMS_BY_CODE[4] = {2, 3, 4, 1};  // D3DFVF_TEXTUREFORMAT2, 3, 4, 1
        // Two bits per set, from bit 16 up. Codes 0 and 1 after a bare 16-byte position put the
        // sets at 16 and 24 and make the vertex 36 bytes.
        uint32_t code = (fvf >> (16 + 2 * i)) & 3;
        l.texOffset[i] = offset;
        l.texDims[i] = DIMS_BY_CODE[code];
        offset += 4 * l.texDims[i];
    }
    l.size = offset;
    *layout = l;
    return true;
}

namespace {

void ReadColor(const uint8_t* src, float out[4]) {
    uint32_t c;
    std::memcpy(&c, src, 4);
    out[0] = float((c >> 16) & 0xFF) / 255.0f;
    out[1] = float((c >> 8) & 0xFF) / 255.0f;
    out[2] = float(c & 0xFF) / 255.0f;
    out[3] = float(c >> 24) / 255.0f;
}

}  // namespace

SetupVertex FetchVertex(const VertexLayout& layout, const uint8_t* src) {
    SetupVertex v;
    float pos[4];
    std::memcpy(pos, src, sizeof pos);
    v.x = pos[0];
    v.y = pos[1];
    v.z = pos[2];
    v.rhw = pos[3];
    if (layout.diffuseOffset >= 0) ReadColor(src + layout.diffuseOffset, v.diffuse);
    if (layout.specularOffset >= 0) ReadColor(src + layout.specularOffset, v.specular);
    for (uint32_t i = 0; i < layout.texCount; ++i) {
        float t[4] = {0, 0, 0, 1};
        // Overwrites just the stored components of the default, so a two-float set reads as (u, v,
        // 0, 1).
        std::memcpy(t, src + layout.texOffset[i], 4 * layout.texDims[i]);
        std::memcpy(v.tex[i], t, sizeof t);
    }
    for (uint32_t i = layout.texCount; i < 8; ++i) {
        v.tex[i][0] = v.tex[i][1] = v.tex[i][2] = 0.0f;
        v.tex[i][3] = 1.0f;
    }
    return v;
}

}  // namespace d3d9pipe
