// The data a pixel routine reads and writes for one block of 16 lanes (four 2x2 quads side by
// side, an 8x2 pixel strip), in structure-of-arrays form, and the block shader entry point.
//
// How the rasteriser calls it (HAL path):
//   BlockAttributes in;  (fill every array the shader reads; lane = 4 * quad + corner, corner
//                         0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right, quads left
//                         to right; posX/posY are the pixel coordinates of each lane)
//   in.liveMask = lanes inside the triangle and the clip rectangle; the others run as helpers
//                 so that derivatives see a whole quad: give them interpolated values too.
//                 A quad with no live lane may carry anything: it is not run.
//   in.frontFacing = the triangle's screen winding is clockwise (Triangle::clockwise), as
//                 QuadAttributes::frontFacing; the shader applies the cull mode itself.
//   BlockOutput out;
//   RunShaderBlock(*drawContext.shader, in, &out);
//   then merge lane i when (in.liveMask & ~out.killMask) has bit i, with colour
//   out.color[0..3][i] (oC1..oC3 in out.extraColor) and depth out.depthWritten ? out.depth[i] : in.depth[i].
// Only texture sets in ShaderProgram::texCoordMask and colours when colorMask is non-zero are
// read, so the rest may stay uninitialised. RunShaderBlock is thread-safe for one context.
#pragma once

#include "ShaderProgram.h"

#include <cstdint>

namespace d3d9pipe {

struct ShaderTapTables;
struct Triangle;
struct RasterRect;

constexpr uint32_t BLOCK_LANES = 16;
constexpr uint32_t BLOCK_QUADS = BLOCK_LANES / QUAD_LANES;

struct alignas(64) BlockAttributes {
    float diffuse[4][BLOCK_LANES];    // [channel][lane] rgba, 0..1
    float specular[4][BLOCK_LANES];   // [channel][lane] rgba, 0..1
    float tex[8][4][BLOCK_LANES];     // [set][component][lane] xyzw
    float depth[BLOCK_LANES];         // interpolated z
    float posX[BLOCK_LANES];          // pixel coordinates of each lane
    float posY[BLOCK_LANES];
    uint32_t liveMask = 0;  // lanes inside the triangle
    bool frontFacing = true;
    // The triangle's tap tables (PrepareShaderTaps), or null; with tables, posX[0], posY[0]
    // must be the block's top-left pixel, as the block rasteriser gives it.
    const ShaderTapTables* taps = nullptr;
};

struct alignas(64) BlockOutput {
    float color[4][BLOCK_LANES];  // oC0 [channel][lane]
    float depth[BLOCK_LANES];     // oDepth when depthWritten
    bool depthWritten = false;
    uint32_t killMask = 0;  // lanes discarded by the shader
    // oC1..oC3 [target - 1][channel][lane]: written only for programs with those outputs
    // (ShaderProgram::colorOutMask), which start each block at zero as oC0 does.
    alignas(64) float extraColor[MAX_RENDER_TARGETS - 1][4][BLOCK_LANES];
};

// Runs the context's pixel shader on one block (the HAL device's shader path).
void RunShaderBlock(const ShaderContext& context, const BlockAttributes& in, BlockOutput* out);

// The tap tables of a triangle's part inside clip for BlockAttributes::taps, valid until the
// next call on the same thread; null unless every tap of the shader can use them (ShaderTaps.h).
const ShaderTapTables* PrepareShaderTaps(const ShaderContext& context, const Triangle& t, const RasterRect& clip);
// The texture-coordinate rows (bit 4 * set + component) of `all` blocks with these tables read.
uint32_t TexComponentsRead(const ShaderContext& context, const ShaderTapTables* tables, uint32_t all);

// The instruction sets the block shader's kernels are built for, and native code (AVX2, made
// per program without flow control; others run on the AVX2 kernels). The best one the CPU has
// is used, within FILTERDEMO_D3D_CPU=baseline|avx2|avx512 and without native code when
// FILTERDEMO_D3D_SHADER_JIT=0.
enum class ShaderDispatch : uint8_t { Portable = 0, Avx2 = 1, Avx512 = 2, Native = 3 };
bool ShaderDispatchSupported(ShaderDispatch level);
ShaderDispatch ShaderDispatchInUse();
// Switches every later block to a level (for tests); false, and no change, if unsupported.
bool ForceShaderDispatch(ShaderDispatch level);
const char* ShaderDispatchName(ShaderDispatch level);

}  // namespace d3d9pipe
