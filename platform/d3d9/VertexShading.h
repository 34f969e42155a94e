// The programmable vertex stage: inputs fetched by the shader's declared usages and one shader
// run per distinct vertex; the device clips the outputs like fixed-function ones.
#pragma once

#include <vector>

#include "VertexFetch.h"
#include "VertexProcessing.h"
#include "VertexShaderProgram.h"

namespace d3d9 {

// Every output slot of the vertex stage: diffuse and specular (the fog output, when written, in
// the specular alpha), eight sets of four texture coordinates, and the point size (the shader's,
// else D3DRS_POINTSIZE).
constexpr DWORD SHADED_TEX_FORMAT = 8u << D3DFVF_TEXCOUNT_SHIFT | D3DFVF_TEXCOORDSIZE4(0) | D3DFVF_TEXCOORDSIZE4(1) |
                                    D3DFVF_TEXCOORDSIZE4(2) | D3DFVF_TEXCOORDSIZE4(3) | D3DFVF_TEXCOORDSIZE4(4) |
                                    D3DFVF_TEXCOORDSIZE4(5) | D3DFVF_TEXCOORDSIZE4(6) | D3DFVF_TEXCOORDSIZE4(7);

// Runs the shader on the vertices with the given indices, each distinct index once: shaded holds
// the results and slots[i] the one for order[i]. False when an input would be read beyond its
// stream.
bool RunShader(const DeviceState& state, const VertexShaderProgram& program,
               const std::vector<D3DVERTEXELEMENT9>& elements, const StreamView* streams,
               const std::vector<uint32_t>& order, const VsConstants& constants, std::vector<ClipVertex>& shaded,
               std::vector<uint32_t>& slots);

}  // namespace d3d9
