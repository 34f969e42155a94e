// The output of ProcessVertices: vertices the fixed-function stage or a vertex shader processed,
// written in screen space into a destination vertex layout.
#pragma once

#include <vector>

#include "VertexProcessing.h"

namespace d3d9 {

// What the vertex stage produced for a run of vertices, and which parts it computed rather than
// carried over from the input (D3DPV_DONOTCOPYDATA writes only those).
struct StageOutput {
    std::vector<ClipVertex> vertices;
    int texSets = 0;                         // coordinate sets, packed in ClipVertex::tex
    int texSize[MAX_TEXTURE_SETS] = {};      // floats of each
    bool texComputed[MAX_TEXTURE_SETS] = {};
    bool colorsComputed = true;
    bool fogComputed = true;  // the specular alpha
    bool pointSizeComputed = true;
};

// The bytes per vertex of a destination layout, or 0 when it cannot take processed vertices: its
// elements must be in stream 0, with POSITIONT 0 as FLOAT4, COLOR 0 and 1 as D3DCOLOR or FLOAT4,
// TEXCOORD 0-7 as FLOAT1-4 and PSIZE 0 as FLOAT1. Elements of other usages are left as they are.
UINT OutputStride(const std::vector<D3DVERTEXELEMENT9>& elements);

// Writes each vertex of the output at dest + i · stride: the position mapped to the viewport as
// (x, y, z, 1/w), colours, coordinates (at most as many components as each set has; the rest of a
// wider element stays) and point size. copyAll false leaves what the stage did not compute.
void WriteOutput(const D3DVIEWPORT9& viewport, const StageOutput& output,
                 const std::vector<D3DVERTEXELEMENT9>& elements, UINT stride, bool copyAll, uint8_t* dest);

}  // namespace d3d9
