// The data a pixel routine reads and writes for one 2x2 quad.
#pragma once

#include <cstdint>

namespace d3d9pipe {

constexpr uint32_t QUAD_LANES = 4;

struct QuadAttributes {
    float diffuse[QUAD_LANES][4] = {};   // rgba, 0..1
    float specular[QUAD_LANES][4] = {};  // rgba, 0..1
    float tex[8][QUAD_LANES][4] = {};    // [set][lane] xyzw
    float depth[QUAD_LANES] = {};        // interpolated z
    float position[QUAD_LANES][2] = {};  // pixel centre (x, y)
    bool frontFacing = true;
};

struct QuadOutput {
    float color[QUAD_LANES][4] = {};  // oC0 rgba
    float extraColor[3][QUAD_LANES][4] = {};  // oC1..oC3 rgba (written by shaders only)
    float depth[QUAD_LANES] = {};     // oDepth when depthWritten
    bool depthWritten = false;
    uint32_t killMask = 0;  // lanes discarded by the pixel routine
};

}  // namespace d3d9pipe
