// The programmable vertex stage: inputs fetched by the shader's declared usages, one shader
// run per vertex, and the outputs clipped and mapped to the viewport like fixed-function ones.
#pragma once

#include <vector>

#include "VertexFetch.h"
#include "VertexProcessing.h"
#include "VertexShaderProgram.h"

namespace d3d9 {

// Shades the vertices at the given indices in draw order. The result carries every output slot:
// diffuse and specular (the fog output, when written, in the specular alpha) and eight sets of
// four texture coordinates. False when an input would be read beyond its stream.
bool ShadeVertices(const DeviceState& state, const VertexShaderProgram& program,
                   const std::vector<D3DVERTEXELEMENT9>& elements, const StreamView* streams,
                   const std::vector<uint32_t>& order, const VsConstants& constants, D3DPRIMITIVETYPE type,
                   UINT primitiveCount, ProcessedPrimitives& out);

}  // namespace d3d9
