// Per-draw derived state shared by the reference and the fast pixel paths.
#pragma once

#include "MergeOutput.h"
#include "PixelFog.h"
#include "RasterTriangle.h"
#include "ShaderProgram.h"
#include "StagesFixed.h"

#include <memory>

namespace d3d9pipe {

// The fast path's state key: only what changes the specialised code, zero-filled so that keys
// compare byte by byte.
struct FastKey {
    uint8_t routine = 0;      // FAST_ROUTINE_*
    uint8_t linear = 0;       // bilinear instead of point sampling
    uint8_t colorSource = 0;  // FAST_SOURCE_* for rgb
    uint8_t alphaSource = 0;  // FAST_SOURCE_* for alpha
    uint8_t blend = 0;        // 0 none, 1 SRCALPHA/INVSRCALPHA with ADD
    uint8_t alphaTest = 0;
    uint8_t targetHasAlpha = 0;  // A8R8G8B8 rather than X8R8G8B8
    uint8_t depth = 0;           // depth test (and write, as the state says), no stencil
};

enum FastRoutine : uint8_t {
    FAST_ROUTINE_GENERIC = 0,         // the stage/shader routines with only the used attributes
    FAST_ROUTINE_TEXTURED_8888 = 1,   // one stage, A8R8G8B8 texture, 32-bit target, no stencil
};

enum FastSource : uint8_t {
    FAST_SOURCE_TEXTURE = 0,
    FAST_SOURCE_DIFFUSE = 1,
    FAST_SOURCE_MODULATE = 2,
};

struct FastSetup {
    FastKey key;
    uint32_t texSetMask = 0xFF;  // texture coordinate sets the pixel routine reads
    bool colors = true;          // diffuse/specular are read
    uint32_t texSet = 0;         // the textured routine's coordinate set
    const SurfaceView* level = nullptr;  // the textured routine's mip level
    SamplerSettings sampler;
};

struct DrawContext {
    const DrawState* state = nullptr;
    RasterRect clip;
    bool flatShading = false;
    FixedStages stages;                    // used when shader is null
    std::unique_ptr<ShaderContext> shader;  // null = fixed-function stages
    MergeSettings merge;
    FogSettings fog;
    FastSetup fast;
};

// Decodes the state a draw reads into a context for the given path.
void BuildDrawContext(const DrawState& state, PipelineKind kind, DrawContext* context);

// Which fast routine a state selects (for tests and benchmarks).
const char* FastRoutineFor(const DrawState& state);

// Derives the fast path's key and per-draw values from the context's state.
void PrepareFast(DrawContext& context);

// Name of the routine the fast path picks for a context (for tests and benchmarks).
const char* FastRoutineName(const DrawContext& context);

// Interpolates every attribute of a quad's four lanes.
void InterpolateQuad(const DrawContext& context, const Triangle& tri, const Quad& quad, uint32_t texSetMask,
                     bool colors, QuadAttributes* out);

// The plain path: every attribute, every stage, the generic merger, pixel by pixel.
void DrawTriangleReference(const DrawContext& context, const Triangle& tri);

// The specialised path: same results, routines chosen by a state key.
void DrawTriangleFast(const DrawContext& context, const Triangle& tri);

}  // namespace d3d9pipe
