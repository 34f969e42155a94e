// Fog: blends a pixel's colour towards D3DRS_FOGCOLOR by the vertex fog factor (specular
// alpha of pre-transformed vertices) or by a table fog factor computed from depth.
#pragma once

#include "Pipeline.h"

namespace d3d9pipe {

struct FogSettings {
    bool enabled = false;
    DWORD tableMode = D3DFOG_NONE;  // NONE = vertex fog
    float start = 0, end = 1, density = 1;
    float color[3] = {};
};

// ps_3_0 shaders do their own fog: fog is then off.
FogSettings ReadFog(const DrawState& state, bool shaderModel3);

// Fog factor 1 keeps the colour, 0 gives the fog colour; alpha is untouched.
void ApplyFog(const FogSettings& fog, float vertexFog, float z, float color[4]);

}  // namespace d3d9pipe
