// Per-draw derived state shared by the reference and the fast pixel paths.
#pragma once

#include "MergeOutput.h"
#include "PixelFog.h"
#include "RasterTriangle.h"
#include "ShaderProgram.h"
#include "StagesFixed.h"

#include <memory>
#include <vector>

namespace d3d9pipe {

// The fast path's state key: only what changes the specialised code, zero-filled so that keys
// compare byte by byte.
struct FastKey {
    uint8_t routine = 0;      // FAST_ROUTINE_*
    uint8_t linear = 0;       // bilinear instead of point sampling
    uint8_t texFormat = 0;    // FAST_TEXEL_*
    uint8_t colorSource = 0;  // FAST_SOURCE_* for rgb
    uint8_t alphaSource = 0;  // FAST_SOURCE_* for alpha
    uint8_t addressU = 0;     // FAST_ADDRESS_*
    uint8_t addressV = 0;
    uint8_t copy = 0;         // point-sampled texels go to the target unchanged
    uint8_t merge = 0;        // the block merger handles the per-pixel operations
    uint8_t blend = 0;        // 0 none, 1 SRCALPHA/INVSRCALPHA with ADD
    uint8_t alphaTest = 0;
    uint8_t alphaFunc = 0;
    uint8_t targetHasAlpha = 0;  // A8R8G8B8 rather than X8R8G8B8
    uint8_t depth = 0;           // FAST_DEPTH_*: depth test (and write, as the state says), no stencil
    uint8_t depthFunc = 0;
    uint8_t depthWrite = 0;
};

enum FastRoutine : uint8_t {
    FAST_ROUTINE_GENERIC = 0,   // the stage/shader routines with only the used attributes, quad by quad
    FAST_ROUTINE_TEXTURED = 1,  // one stage, 8888 or 4444 texture, 32-bit target, in blocks
    FAST_ROUTINE_SHADER = 2,    // a pixel shader on blocks of 16 lanes
};

enum FastTexel : uint8_t {
    FAST_TEXEL_A8R8G8B8 = 0,
    FAST_TEXEL_X8R8G8B8 = 1,
    FAST_TEXEL_A4R4G4B4 = 2,
};

enum FastSource : uint8_t {
    FAST_SOURCE_TEXTURE = 0,
    FAST_SOURCE_DIFFUSE = 1,
    FAST_SOURCE_MODULATE = 2,
};

enum FastAddress : uint8_t {
    FAST_ADDRESS_CLAMP = 0,
    FAST_ADDRESS_WRAP_POW2 = 1,
    FAST_ADDRESS_BORDER = 2,
    FAST_ADDRESS_OTHER = 3,  // AddressTexel lane by lane
};

enum FastDepth : uint8_t {
    FAST_DEPTH_NONE = 0,
    FAST_DEPTH_D24 = 1,  // D24S8, D24X8, D24X4S4: depth in the top 24 bits of 32
    FAST_DEPTH_D16 = 2,
};

struct FastSetup {
    FastKey key;
    uint32_t texSetMask = 0xFF;  // texture coordinate sets the pixel routine reads
    uint32_t texComponents = 0xFFFFFFFF;  // the block shader routine: bit 4 * set + component read
    bool colors = true;          // diffuse/specular are read
    uint32_t texSet = 0;         // the textured routine's coordinate set
    const SurfaceView* level = nullptr;  // the textured routine's mip level
    SamplerSettings sampler;
    float border[4] = {};  // the border colour in the texture's channel scale
};

struct BlockRoutines;

struct DrawContext {
    const DrawState* state = nullptr;
    const BlockRoutines* routines = nullptr;  // the instruction set's block routines, chosen per draw
    RasterRect clip;
    bool flatShading = false;
    FixedStages stages;                    // used when shader is null
    std::unique_ptr<ShaderContext> shader;  // null = fixed-function stages
    MergeSettings merge;
    FogSettings fog;
    FastSetup fast;
};

// A draw ready to rasterise: the state snapshot (shared with the neighbouring commands that
// saw the same state), the context built from it, and the triangles (which point into vertices).
struct DrawCommand {
    std::shared_ptr<const DrawState> state;
    DrawContext context;
    std::vector<SetupVertex> vertices;
    std::vector<Triangle> triangles;
};

// Validates a draw and assembles its triangles; D3D_OK with no triangles when nothing shows.
HRESULT AssembleDraw(const std::shared_ptr<const DrawState>& snapshot, PipelineKind kind, D3DPRIMITIVETYPE type,
                     uint32_t primitiveCount, const uint8_t* vertices, uint32_t stride, DrawCommand* out);

// Decodes the state a draw reads into a context for the given path.
void BuildDrawContext(const DrawState& state, PipelineKind kind, DrawContext* context);

// Which fast routine a state selects (for tests and benchmarks).
const char* FastRoutineFor(const DrawState& state);

// Derives the fast path's key and per-draw values from the context's state.
void PrepareFast(DrawContext& context);

// Name of the routine the fast path picks for a context (for tests and benchmarks).
const char* FastRoutineName(const DrawContext& context);

// Fogs and merges the live lanes of a quad's output (every render target a shader writes).
void MergeQuad(const DrawContext& context, const Triangle& tri, const Quad& quad, const QuadAttributes& in,
               QuadOutput& out, uint32_t live);

// Interpolates every attribute of a quad's four lanes.
void InterpolateQuad(const DrawContext& context, const Triangle& tri, const Quad& quad, uint32_t texSetMask,
                     bool colors, QuadAttributes* out);

// The plain path: every attribute, every stage, the generic merger, pixel by pixel.
void DrawTriangleReference(const DrawContext& context, const Triangle& tri);

// The specialised path: same results, routines chosen by a state key; draws the part of the
// triangle inside clip (a tile of the target within the context's clip rectangle).
void DrawTriangleFast(const DrawContext& context, const Triangle& tri, const RasterRect& clip);

// Block routines compiled for one instruction set each.
using BlockTriangleRoutine = void (*)(const DrawContext& context, const Triangle& tri, const RasterRect& clip);
// Samples 16 lanes of a textured setup (key.texFormat, key.linear, the address modes, level).
using BlockSampleRoutine = void (*)(const FastSetup& setup, const float* u, const float* v, float* const out[4]);
struct BlockRoutines {
    BlockTriangleRoutine textured;
    BlockTriangleRoutine shader;
    BlockSampleRoutine sample;
};

// The fast path's address mode for a sampler's mode on a level of the given size.
uint8_t FastAddressFor(DWORD mode, uint32_t size);

}  // namespace d3d9pipe
