// The seam between the Direct3D 9 API objects (device, resources, state) and the software
// pipeline stages (formats, shader translation, setup, rasterizer, sampler, pixel routine,
// output merger). The API side fills a DrawState snapshot and calls Draw; the pipeline
// never sees a COM object.
#pragma once

#include <d3d9.h>

#include <cstdint>
#include <memory>
#include <string>

namespace d3d9pipe {

// ---- Formats ----

struct Color4 {
    float r = 0, g = 0, b = 0, a = 0;
};

uint32_t BytesPerPixel(D3DFORMAT format);      // 0 for formats the pipeline cannot store
bool IsColorFormat(D3DFORMAT format);          // can be a texture or render target
bool IsDepthStencilFormat(D3DFORMAT format);
bool IsFloatFormat(D3DFORMAT format);           // R16F ... A32B32G32R32F: unclamped channels
bool FormatHasAlpha(D3DFORMAT format);
bool IsSignedFormat(D3DFORMAT format);          // V8U8, Q8W8V8U8: channels read -1..1
uint32_t MaxChannelBits(D3DFORMAT format);      // widest channel (0 for formats the pipeline cannot store)
// Channels in 0..1 (signed formats -1..1, float formats any); colour channels a two-channel
// format lacks (G16R16, V8U8, the float formats) read 1, those of A8 0; a missing alpha reads 1.
Color4 DecodeColor(D3DFORMAT format, const uint8_t* texel);
void EncodeColor(D3DFORMAT format, const Color4& color, uint8_t* texel);
void EncodeD3DColor(D3DFORMAT format, D3DCOLOR argb, uint8_t* texel);  // exact for 8-bit channels
D3DCOLOR DecodeToD3DColor(D3DFORMAT format, const uint8_t* texel);

// Channels (r, g, b, a) as their integer values held in floats (signed formats: -127..127), and
// the largest value of each, so that value / max is DecodeColor's channel; a colour channel the
// format lacks reads as DecodeColor reads it, of 1, and luminance fills r, g and b.
void ChannelMaxima(D3DFORMAT format, float max[4]);
void DecodeFields(D3DFORMAT format, const uint8_t* texel, float value[4]);

// Depth/stencil formats store depth as an unsigned integer of DepthBits bits (D16, D15S1,
// D24X8, D24S8, D24X4S4, D32) and stencil in StencilBits bits; the value range is 0..2^bits-1.
uint32_t DepthBits(D3DFORMAT format);    // 0 when the format has no depth
uint32_t StencilBits(D3DFORMAT format);  // 0 when the format has no stencil
uint32_t DepthFromFloat(D3DFORMAT format, float z);  // z clamped to 0..1, rounded to the nearest step
uint32_t ReadDepth(D3DFORMAT format, const uint8_t* texel);
void WriteDepth(D3DFORMAT format, uint32_t depth, uint8_t* texel);
uint32_t ReadStencil(D3DFORMAT format, const uint8_t* texel);
void WriteStencil(D3DFORMAT format, uint32_t stencil, uint8_t* texel);

// ---- Memory views ----

struct SurfaceView {
    uint8_t* bits = nullptr;  // null = no surface
    int32_t pitch = 0;        // bytes per row
    uint32_t width = 0;
    uint32_t height = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    uint32_t depth = 1;       // slices of a volume level
    int64_t slicePitch = 0;   // bytes per slice (volume levels)
};

constexpr uint32_t MAX_MIP_LEVELS = 16;
constexpr uint32_t CUBE_FACES = 6;

enum TextureKind : uint8_t {
    TEXTURE_PLANAR = 0,  // 2-D: sampled at (u, v)
    TEXTURE_CUBE = 1,    // six square faces, sampled by the direction (u, v, w)
    TEXTURE_VOLUME = 2,  // levels of depth slices, sampled at (u, v, w)
};

// The float texels last expanded from one of a texture's levels for the shader's point
// sampler, kept so a draw that samples unchanged texels does not decode them again.
struct DecodedTexelCache;

struct TextureView {
    uint8_t kind = TEXTURE_PLANAR;
    uint32_t levelCount = 0;
    SurfaceView levels[MAX_MIP_LEVELS];  // level 0 is the largest; a cube texture's +X face
    // A cube texture's faces -X, +Y, -Y, +Z, -Z (D3DCUBEMAP_FACE_* 1..5), levels as above.
    SurfaceView cubeFaces[CUBE_FACES - 1][MAX_MIP_LEVELS];

    const SurfaceView& Face(uint32_t face, uint32_t level) const {
        return face == 0 ? levels[level] : cubeFaces[face - 1][level];
    }
    // Filled by the pixel shader's setup; released with the view.
    mutable std::shared_ptr<DecodedTexelCache> decoded;
};

// Samples a texture at (u, v), a volume at (u, v, w) or a cube in the direction (u, v, w), at an
// explicit level of detail (log2 of texels per pixel), by the sampler states with the pixel
// stage's addressing and filters: the vertex stage's texldl. A view that cannot be sampled
// reads (0, 0, 0, 1).
Color4 SampleTextureLod(const TextureView* texture, const DWORD* samplerStates, const float coord[3], float lod);

// ---- Pixel shaders ----

// A validated, translated pixel shader. Opaque to the API side.
struct ShaderProgram;
struct ShaderProgramDeleter {
    void operator()(ShaderProgram* program) const;
};
using ShaderProgramPtr = std::unique_ptr<ShaderProgram, ShaderProgramDeleter>;

// The default is the highest version the pipeline implements (ps_3_0); a device that reports
// less passes its own value.
struct ShaderLimits {
    uint32_t maxVersion = D3DPS_VERSION(3, 0);  // highest pixel shader version accepted
};

// Validates Direct3D 9 pixel shader bytecode and translates it for the pixel routine.
// Returns D3DERR_INVALIDCALL (with a reason in *error when given) for malformed bytecode,
// an unsupported version or an out-of-range register; *tokenCount receives the length in
// DWORDs including the end token.
HRESULT TranslatePixelShader(const DWORD* tokens, const ShaderLimits& limits, ShaderProgramPtr* program,
                             size_t* tokenCount, std::string* error);

// ---- Draw state ----

constexpr uint32_t RENDER_STATE_COUNT = 256;
constexpr uint32_t TEXTURE_STAGE_COUNT = 8;
constexpr uint32_t TEXTURE_STAGE_STATE_COUNT = 33;
constexpr uint32_t SAMPLER_COUNT = 16;
constexpr uint32_t SAMPLER_STATE_COUNT = 14;
constexpr uint32_t PS_FLOAT_CONSTANTS = 224;
constexpr uint32_t PS_INT_CONSTANTS = 16;
constexpr uint32_t PS_BOOL_CONSTANTS = 16;
constexpr float MAX_POINT_SIZE = 64.0f;  // pixels; larger points are clamped to it
constexpr uint32_t MAX_RENDER_TARGETS = 4;  // oC0..oC3

// Everything a draw reads, as a plain snapshot of the device state.
struct DrawState {
    DWORD renderStates[RENDER_STATE_COUNT] = {};
    DWORD textureStageStates[TEXTURE_STAGE_COUNT][TEXTURE_STAGE_STATE_COUNT] = {};
    DWORD samplerStates[SAMPLER_COUNT][SAMPLER_STATE_COUNT] = {};
    const TextureView* textures[SAMPLER_COUNT] = {};  // null = no texture bound
    const ShaderProgram* pixelShader = nullptr;       // null = fixed-function stages
    float psConstantsF[PS_FLOAT_CONSTANTS][4] = {};
    int psConstantsI[PS_INT_CONSTANTS][4] = {};
    BOOL psConstantsB[PS_BOOL_CONSTANTS] = {};
    D3DVIEWPORT9 viewport = {};
    RECT scissorRect = {};
    SurfaceView renderTarget;
    // Render targets 1..3 (bits null = unbound): a pixel shader's oC1..oC3 go there, through the
    // same tests and blending as oC0, each with its own D3DRS_COLORWRITEENABLE1..3 mask.
    // Fixed-function stages write target 0 only. Draws are clipped to the smallest bound target.
    SurfaceView extraTargets[MAX_RENDER_TARGETS - 1];
    SurfaceView depthStencil;  // bits null = none
    DWORD fvf = 0;
};

// Sets every render, texture-stage and sampler state to the platform's documented default.
// autoDepthStencil selects D3DRS_ZENABLE's default (TRUE with an automatic depth buffer).
void SetDefaultStates(DrawState& state, bool autoDepthStencil);

enum class PipelineKind {
    Fast,       // the HAL device's path
    Reference,  // the REF device's plain, obviously correct path
};

// Draws pre-transformed (D3DFVF_XYZRHW) vertices laid out by state.fvf: triangle lists, strips
// and fans, point lists and line lists/strips. vertices points at the first vertex;
// primitiveCount primitives of the given type. Returns D3DERR_INVALIDCALL for untransformed
// vertices (the snapshot carries no transforms), a stride shorter than the vertex, a missing
// or unreadable render target, or an unknown primitive type. Nothing is drawn then.
HRESULT Draw(const DrawState& state, PipelineKind kind, D3DPRIMITIVETYPE type, uint32_t primitiveCount,
             const uint8_t* vertices, uint32_t stride);

// Clears rectangles (already clipped to the viewport by the caller, or whole viewport when
// count is 0) of every bound render target and/or the depth/stencil buffer.
void Clear(const DrawState& state, uint32_t count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
           DWORD stencil);

// Draws and clears recorded in call order and carried out at Flush. The fast path bins
// triangles into tiles of the target and runs the tiles on the worker pool, each tile running
// every command that touches it in order, so the image does not depend on the number of
// workers. The reference path carries out each command at once on the calling thread.
// The queue copies the state and the vertices; surfaces and textures the state points to must
// stay unchanged and alive until Flush. A command for another render target or depth buffer
// flushes the earlier ones first.
class DrawQueue {
public:
    explicit DrawQueue(PipelineKind kind);
    ~DrawQueue();  // flushes
    DrawQueue(const DrawQueue&) = delete;
    DrawQueue& operator=(const DrawQueue&) = delete;

    // As Draw and Clear above.
    HRESULT Draw(const DrawState& state, D3DPRIMITIVETYPE type, uint32_t primitiveCount, const uint8_t* vertices,
                 uint32_t stride);
    void Clear(const DrawState& state, uint32_t count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
               DWORD stencil);
    void Flush();
    bool Empty() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// Threads that rasterise the fast path, the calling thread included: FILTERDEMO_D3D_THREADS when
// set (1 to 64), otherwise one per processor. SetWorkerCount changes it (0 restores the default).
uint32_t WorkerCount();
void SetWorkerCount(uint32_t threads);

}  // namespace d3d9pipe
