// Fog factor by vertex or table mode and the blend towards the fog colour.
#include "PixelFog.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace d3d9pipe {

// Decodes the fog render states once into FogSettings, then blends a pixel's red, green and blue
// towards the fog colour. The factor comes from vertexFog or, in a table mode, from z. ApplyFog
// does not test enabled, so that is left to its caller.
FogSettings ReadFog(const DrawState& s, bool shaderModel3) {
    FogSettings f;
    f.enabled = s.renderStates[D3DRS_FOGENABLE] != 0 && !shaderModel3;
    f.tableMode = s.renderStates[D3DRS_FOGTABLEMODE];
    auto floatState = [&s](D3DRENDERSTATETYPE t) {
        float v;
        std::memcpy(&v, &s.renderStates[t], sizeof v);
        return std::isfinite(v) ? v : 0.0f;
    };
    f.start = floatState(D3DRS_FOGSTART);
    f.end = floatState(D3DRS_FOGEND);
    f.density = floatState(D3DRS_FOGDENSITY);
    D3DCOLOR c = s.renderStates[D3DRS_FOGCOLOR];
    f.color[0] = float((c >> 16) & 0xFF) / 255.0f;
    f.color[1] = float((c >> 8) & 0xFF) / 255.0f;
    f.color[2] = float(c & 0xFF) / 255.0f;
    return f;
}

void ApplyFog(const FogSettings& fog, float vertexFog, float z, float color[4]) {
    float f;
    switch (fog.tableMode) {
    // With start 0.2 and end 0.8, z 0.35 gives 0.45 / 0.6 = 0.75. Equal start and end would divide
    // by zero, so the colour is kept.
    case D3DFOG_LINEAR: f = fog.end != fog.start ? (fog.end - z) / (fog.end - fog.start) : 1.0f; break;
    case D3DFOG_EXP: f = std::exp(-fog.density * z); break;
    case D3DFOG_EXP2: f = std::exp(-(fog.density * z) * (fog.density * z)); break;
    default: f = vertexFog; break;
    }
    // A NaN factor fails the first comparison and becomes 0, which is full fog.
    f = f > 0.0f ? (f < 1.0f ? f : 1.0f) : 0.0f;
    for (int i = 0; i < 3; ++i) color[i] = color[i] * f + fog.color[i] * (1.0f - f);
}

}  // namespace d3d9pipe
