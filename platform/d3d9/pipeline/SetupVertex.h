// Vertex fetch: the layout of a flexible vertex format and the unpacking of one vertex.
#pragma once

#include "Pipeline.h"

namespace d3d9pipe {

struct VertexLayout {
    uint32_t size = 0;            // bytes per vertex
    bool transformed = false;     // D3DFVF_XYZRHW
    int32_t pointSizeOffset = -1;  // -1 = absent (D3DRS_POINTSIZE)
    int32_t diffuseOffset = -1;   // -1 = absent (reads as opaque white)
    int32_t specularOffset = -1;  // -1 = absent (reads as zero)
    uint32_t texCount = 0;
    uint32_t texOffset[8] = {};
    uint32_t texDims[8] = {};  // 1 to 4 floats
};

// A vertex as the rasterizer sees it: screen position, colours in 0..1, texture coordinates
// with missing components filled as (u, 0, 0, 1).
struct SetupVertex {
    float x = 0, y = 0, z = 0, rhw = 1;
    float diffuse[4] = {1, 1, 1, 1};
    float specular[4] = {0, 0, 0, 0};
    float tex[8][4] = {};
};

// Fills *layout for fvf; false (with a reason) for formats the pipeline cannot read.
bool DescribeFvf(DWORD fvf, VertexLayout* layout, std::string* error);

SetupVertex FetchVertex(const VertexLayout& layout, const uint8_t* src);

}  // namespace d3d9pipe
