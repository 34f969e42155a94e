// The block shader driver: runs a program's wide form on 16 lanes, resolving operand rows,
// sampling textures, and keeping lane masks for kill and flow control; kernels come from the
// dispatch level the CPU supports.
#include "BlockSampler.h"
#include "PixelBlock.h"
#include "ShaderTaps.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace d3d9pipe {
namespace {

// Runs a shader's wide program over a block of 16 lanes and returns colours, depth and a mask of
// killed lanes. RunShaderBlock picks the route: a native body without call-backs works on the
// caller's block directly, and other programs go through a BlockMachine. The machine keeps its
// state in a per-thread Workspace, resolves operand rows once per context serial, then steps
// through the operations with the kernels of the level in use, or enters native code that calls
// back into RunOne. Because the frame outlives a block, lane masks and temporaries read before
// written are set up again for each one.
constexpr uint32_t L = BLOCK_LANES;
// Stands in for inputs a program reads but does not declare, and backs the zero area of the row
// addresses.
alignas(64) const float ZERO_ROW[L] = {};

// ---- Dispatch levels ----

#if defined(FILTERDEMO_HAVE_XBYAK) && defined(__x86_64__)
constexpr bool WIDE_JIT_BUILT = true;
#else
constexpr bool WIDE_JIT_BUILT = false;
#endif

// A level counts as present when its kernel table is filled in and the processor reports the
// instruction set. Native code also needs AVX2, because its call-backs run the AVX2 kernels.
bool CpuHas(ShaderDispatch level) {
#if defined(__x86_64__) || defined(__i386__)
    switch (level) {
    case ShaderDispatch::Portable: return true;
    case ShaderDispatch::Avx2: return WIDE_KERNELS_AVX2.fn[0] != nullptr && __builtin_cpu_supports("avx2");
    case ShaderDispatch::Avx512: return WIDE_KERNELS_AVX512.fn[0] != nullptr && __builtin_cpu_supports("avx512f");
    case ShaderDispatch::Native: return WIDE_JIT_BUILT && CpuHas(ShaderDispatch::Avx2);
    }
    return false;
#else
    return level == ShaderDispatch::Portable;
#endif
}

// The best level the CPU has, within FILTERDEMO_D3D_CPU (baseline, avx2, avx512: the same cap
// as the fixed-function block routines) and without native code when FILTERDEMO_D3D_SHADER_JIT=0.
ShaderDispatch DefaultLevel() {
    const char* cpu = std::getenv("FILTERDEMO_D3D_CPU");
    const char* jit = std::getenv("FILTERDEMO_D3D_SHADER_JIT");
    bool baseline = cpu && std::strcmp(cpu, "baseline") == 0;
    bool noAvx512 = baseline || (cpu && std::strcmp(cpu, "avx2") == 0);
    bool noJit = baseline || (jit && std::strcmp(jit, "0") == 0);
    // Native code is tried before AVX-512, so a CPU with both runs native unless the environment
    // turns it off. A cap of "avx2" still allows native code, which needs no more than AVX2;
    // "baseline" rules out everything but the portable kernels.
    if (!noJit && CpuHas(ShaderDispatch::Native)) return ShaderDispatch::Native;
    if (!noAvx512 && CpuHas(ShaderDispatch::Avx512)) return ShaderDispatch::Avx512;
    if (!baseline && CpuHas(ShaderDispatch::Avx2)) return ShaderDispatch::Avx2;
    return ShaderDispatch::Portable;
}

// -1 means not chosen yet; the first call of Level() then reads the environment and stores the
// result. Relaxed ordering is enough because the number guards no other data.
std::atomic<int> g_level{-1};

ShaderDispatch Level() {
    int level = g_level.load(std::memory_order_relaxed);
    if (level < 0) {
        level = int(DefaultLevel());
        g_level.store(level, std::memory_order_relaxed);
    }
    return ShaderDispatch(level);
}

// Native code calls back into the AVX2 kernels for what it does not inline.
const WideKernels& Kernels() {
    switch (Level()) {
    case ShaderDispatch::Avx512: return WIDE_KERNELS_AVX512;
    case ShaderDispatch::Native:
    case ShaderDispatch::Avx2: return WIDE_KERNELS_AVX2;
    default: return WIDE_KERNELS_PORTABLE;
    }
}

// ---- The block machine ----

bool Compare(uint32_t cmp, float a, float b) {
    // With a NaN operand D3DSPC_NE alone holds. An unknown comparison code passes no lane.
    switch (cmp) {
    case D3DSPC_GT: return a > b;
    case D3DSPC_EQ: return a == b;
    case D3DSPC_GE: return a >= b;
    case D3DSPC_LT: return a < b;
    case D3DSPC_NE: return a != b;
    case D3DSPC_LE: return a <= b;
    default: return false;
    }
}

// A cube texture whose level of detail cannot matter, as six planar textures clamped at their
// edges, each with its block sampler: sampling a face so is what cube sampling does on it.
struct CubeFaceSamplers {
    TextureView faces[CUBE_FACES];
    BlockSampler samplers[CUBE_FACES];
};

// Per thread: the frame, the block's inputs and outputs at fixed places, and every operation's
// operand rows resolved once per context, so that running an operation costs no lookups.
struct Workspace {
    WideFrame frame;
    alignas(64) BlockAttributes in;
    alignas(64) BlockOutput out;
    uint64_t serial = 0;  // ShaderContext::serial the arguments were resolved for
    // Indexed by operation number, in step with the program's ops. The pointers lead into this
    // workspace and the context's constants, so they hold for one context serial.
    std::vector<WideArgs> args;
    // Samplers whose level of detail cannot matter, for the pipeline's block sampler.
    BlockSampler samplers[SAMPLER_COUNT];
    bool samplerReady[SAMPLER_COUNT] = {};
    std::unique_ptr<CubeFaceSamplers> cubes[SAMPLER_COUNT];  // allocated for the cube samplers met
    bool cubeReady[SAMPLER_COUNT] = {};
};

// Returns false for anything but a readable cube whose level of detail is irrelevant, and also
// when a single face cannot be prepared; the whole cube then goes through SampleLanesAnyKind. The
// allocation stays in *out and is reused for later contexts.
bool PrepareCubeFaces(const TextureView& cube, const SamplerSettings& s, std::unique_ptr<CubeFaceSamplers>* out) {
    if (cube.kind != TEXTURE_CUBE || !IsSampleable(&cube) || LodMatters(cube, s)) return false;
    if (!*out) *out = std::make_unique<CubeFaceSamplers>();
    SamplerSettings clamped = s;
    clamped.addressU = clamped.addressV = D3DTADDRESS_CLAMP;
    for (uint32_t face = 0; face < CUBE_FACES; ++face) {
        TextureView& view = (*out)->faces[face];
        view.kind = TEXTURE_PLANAR;
        view.levelCount = cube.levelCount;
        for (uint32_t level = 0; level < cube.levelCount; ++level) view.levels[level] = cube.Face(face, level);
        if (!PrepareBlockSampler(view, clamped, &(*out)->samplers[face])) return false;
    }
    return true;
}

// One block's run. The object holds references to the context, the caller's block and the thread's
// workspace, and native code receives its address for call-backs, so it has to stay alive until
// Run returns. The kernel table is picked once, in the constructor.
class BlockMachine {
public:
    BlockMachine(const ShaderContext& c, const BlockAttributes& in, BlockOutput* out, Workspace& ws)
        : c_(c), p_(*c.program), w_(*c.program->wide), in_(in), out_(out), k_(Kernels()), ws_(ws), f_(ws.frame) {}
    void Run();
    void RunOne(uint32_t pc, uint32_t half);  // one operation of a program without flow control, on a half

private:
    // Brings over just the rows the program lists. An entry of inputRows is a byte offset that
    // applies to both structures, so a row keeps its place and the resolved pointers find it in
    // the workspace.
    void CopyInputs() {
        const char* from = reinterpret_cast<const char*>(&in_);
        char* to = reinterpret_cast<char*>(&ws_.in);
        for (uint32_t i = 0; i < w_.inputRowCount; ++i)
            std::memcpy(to + w_.inputRows[i], from + w_.inputRows[i], WIDE_ROW_BYTES);
        inputsCopied_ = true;
    }

private:
    // A row address holds the memory area in its top 8 bits and a byte offset in the low 24. For
    // example 0x01000080 is byte 128 of area 1, the start of its third 64-byte row.
    const float* Row(WideRow r) const {
        return reinterpret_cast<const float*>(f_.base[r >> 24] + (r & 0xFFFFFFu));
    }
    // For destinations, which must lie in a writable area: ZERO_ROW is a const object, so writing
    // to it through this cast would be undefined behaviour.
    float* MutableRow(WideRow r) {
        return reinterpret_cast<float*>(const_cast<char*>(f_.base[r >> 24]) + (r & 0xFFFFFFu));
    }
    void ResolveArguments();
    void Prepare(const WideSource& s, uint32_t slot);
    // Operands marked direct are read where they lie. The others, with a modifier or a run-time
    // index, are built in the scratch rows of their slot, so this has to run before the kernel
    // reads its arguments.
    void PrepareSources(const WideOp& op) {
        for (uint32_t i = 0; i < op.sourceCount; ++i)
            if (!op.source[i].direct) Prepare(op.source[i], i);
        if (op.predicated && !op.predicate.direct) Prepare(op.predicate, WIDE_SLOT_PREDICATE);
    }
    const float* RelativeRow(const WideSource& s, uint32_t component) const;
    void Execute();
    void Texture(const WideOp& op, const WideArgs& args);
    void SampleLanes(const WideOp& op, const TextureView* tex, const SamplerSettings& sampler, const float* const coord[4],
                     const float* u, const float* v, float* const texel[4]);
    void SampleLanesAnyKind(const WideOp& op, const TextureView& tex, const SamplerSettings& sampler,
                            const float* const coord[4], float* const texel[4]);
    void SampleCubeFaces(const WideOp& op, const CubeFaceSamplers& cube, const float* const coord[4],
                         float* const texel[4]);
    void Kill(const WideOp& op);
    uint32_t CompareLanes(const WideOp& op, uint32_t operand);
    // The frame's lane bits, face and loop rows change only here, so an unchanged value skips
    // the write (the workspace starts zeroed, matching exec 0 and loop 0).
    void SetExec(uint32_t mask) {
        if (mask == f_.exec) return;
        f_.exec = mask;
        // Widens the mask to one full word per lane: mask 0x0005 gives all ones in lanes 0 and 2
        // and zero in the rest.
        for (uint32_t l = 0; l < L; ++l) f_.laneBits[l] = (mask >> l) & 1u ? ~0u : 0u;
    }
    void SetLoop(int32_t value) {
        if (value == f_.loop) return;
        f_.loop = value;
        for (float& x : f_.rows[WIDE_FRAME_LOOP]) x = float(value);
    }

    const ShaderContext& c_;
    const ShaderProgram& p_;
    const WideProgram& w_;
    const BlockAttributes& in_;
    BlockOutput* out_;
    const WideKernels& k_;
    Workspace& ws_;
    WideFrame& f_;
    bool inputsCopied_ = false;  // the workspace holds this block's input rows
    const WideNativeBody* native_ = nullptr;  // the native body this block runs, if any
};

// Finds an input row whose register number is the encoded index plus the loop counter. It reads
// the caller's block, since the workspace copy holds just the rows listed in advance. An index out
// of range, an undeclared register or a usage other than the texture coordinates and two colours
// gives zeros.
const float* BlockMachine::RelativeRow(const WideSource& s, uint32_t component) const {
    int32_t index = int32_t(s.index) + f_.loop;
    uint32_t swz = s.swizzle[component];
    if (s.file == SHADER_FILE_CONST) return nullptr;  // broadcast by the caller
    if (index < 0 || index >= int32_t(SHADER_MAX_INPUTS) || !p_.inputDeclared[index]) return ZERO_ROW;
    uint32_t usage = p_.inputUsage[index], ui = p_.inputUsageIndex[index];
    if (usage == D3DDECLUSAGE_TEXCOORD && ui < 8) return in_.tex[ui][swz];
    if (usage == D3DDECLUSAGE_COLOR && ui < 2) return ui == 0 ? in_.diffuse[swz] : in_.specular[swz];
    return ZERO_ROW;
}

// Fills a source's scratch rows from its register with the run-time index and the modifier.
void BlockMachine::Prepare(const WideSource& s, uint32_t slot) {
    for (uint32_t c = 0; c < 4; ++c) {
        float* scratch = f_.rows[WIDE_FRAME_SCRATCH + 4 * slot + c];
        const float* from = Row(s.origin[c]);
        if (s.relative) {
            from = RelativeRow(s, c);
            if (!from) {
                int32_t index = int32_t(s.index) + f_.loop;
                // A constant index outside the register file reads as 0. The value is spread over
                // the lanes so that the modifiers below treat it like any other row.
                float v = index >= 0 && index < int32_t(PS_FLOAT_CONSTANTS) ? c_.constF[index][s.swizzle[c]] : 0.0f;
                for (uint32_t l = 0; l < L; ++l) scratch[l] = v;
                from = scratch;
            }
        }
        switch (s.modifier) {
        case WIDE_MOD_NEG: for (uint32_t l = 0; l < L; ++l) scratch[l] = -from[l]; break;
        case WIDE_MOD_ABS: for (uint32_t l = 0; l < L; ++l) scratch[l] = __builtin_fabsf(from[l]); break;
        case WIDE_MOD_ABSNEG: for (uint32_t l = 0; l < L; ++l) scratch[l] = -__builtin_fabsf(from[l]); break;
        // Logical not on 0 and 1: zero becomes 1, and any other value, NaN included, becomes 0.
        case WIDE_MOD_NOT: for (uint32_t l = 0; l < L; ++l) scratch[l] = from[l] != 0.0f ? 0.0f : 1.0f; break;
        default:
            // A broadcast constant is already in place, and memcpy must not be given overlapping
            // ranges.
            if (from != scratch) std::memcpy(scratch, from, sizeof(float) * L);
            break;
        }
    }
}

// Operand rows of every operation; texture operations get their texel rows, swizzled, as the
// source of their write.
void BlockMachine::ResolveArguments() {
    ws_.args.resize(w_.opCount);
    for (uint32_t pc = 0; pc < w_.opCount; ++pc) {
        const WideOp& op = w_.ops[pc];
        WideArgs& a = ws_.args[pc];
        // Operands the operation does not have stay null.
        std::memset(&a, 0, sizeof a);
        for (uint32_t i = 0; i < op.sourceCount; ++i)
            for (uint32_t c = 0; c < 4; ++c) a.src[i][c] = Row(op.source[i].row[c]);
        // Replaces the coordinate rows set just above, so this must come after them. Texture()
        // finds its coordinates through op.source instead and ends with a WIDE_MOV, which takes
        // the sampled texels from here in swizzled order.
        if (op.kind == WIDE_TEXTURE)
            for (uint32_t c = 0; c < 4; ++c) a.src[0][c] = f_.rows[WIDE_FRAME_SCRATCH + 4 * WIDE_SLOT_TEXEL + op.texSwizzle[c]];
        for (uint32_t c = 0; c < 4; ++c) a.dest[c] = MutableRow(op.dest[c]);
        if (op.predicated)
            for (uint32_t c = 0; c < 4; ++c) a.predicate[c] = Row(op.predicate.row[c]);
    }
    for (uint32_t sm = 0; sm < SAMPLER_COUNT; ++sm) {
        const TextureView* tex = c_.textures[sm];
        // A texture with a point table is left out, as Texture() tries that route first. When
        // preparation fails the flag stays false and lanes are sampled one by one.
        ws_.samplerReady[sm] = tex && tex->kind == TEXTURE_PLANAR && !c_.pointTextures[sm].texels &&
                               PrepareBlockSampler(*tex, c_.samplers[sm], &ws_.samplers[sm]);
        ws_.cubeReady[sm] = tex && PrepareCubeFaces(*tex, c_.samplers[sm], &ws_.cubes[sm]);
    }
    ws_.serial = c_.serial;
}

// Picks the cheapest route that fits the bound texture: prepared cube faces, the lane loop for
// cubes and volumes, the point table, the prepared block sampler, or the lane loop for planar
// textures. Results go to the texel scratch rows and a WIDE_MOV then applies the operation's write
// rules, except where a point sample may go straight to its destination.
void BlockMachine::Texture(const WideOp& op, const WideArgs& args) {
    const TextureView* tex = c_.textures[op.sampler];
    const SamplerSettings& sampler = c_.samplers[op.sampler];
    PrepareSources(op);
    const float* coord[4];
    for (uint32_t c = 0; c < 4; ++c) coord[c] = Row(op.source[0].row[c]);
    float* texel[4];
    for (uint32_t c = 0; c < 4; ++c) texel[c] = f_.rows[WIDE_FRAME_SCRATCH + 4 * WIDE_SLOT_TEXEL + c];
    if (tex && ws_.cubeReady[op.sampler]) {
        SampleCubeFaces(op, *ws_.cubes[op.sampler], coord, texel);
        k_.fn[WIDE_MOV](op, args, f_);
        return;
    }
    if (tex && tex->kind != TEXTURE_PLANAR) {
        SampleLanesAnyKind(op, *tex, sampler, coord, texel);
        k_.fn[WIDE_MOV](op, args, f_);
        return;
    }
    // Samplers read every coordinate before they write a result, so the destination may be
    // the coordinate register; projected coordinates are divided into local rows.
    const float* u = coord[0];
    const float* v = coord[1];
    alignas(64) float pu[L], pv[L];
    // Kind 1 divides by the fourth coordinate, so (2, 4, 0, 2) samples at (1, 2). A fourth
    // coordinate of zero leaves u and v undivided, which avoids infinities and NaN from the
    // division.
    if (op.textureKind == 1) {
        const float* w = coord[3];
        for (uint32_t l = 0; l < L; ++l) {
            pu[l] = w[l] != 0.0f ? u[l] / w[l] : u[l];
            pv[l] = w[l] != 0.0f ? v[l] / w[l] : v[l];
        }
        u = pu;
        v = pv;
    }
    const WidePointTexture& point = c_.pointTextures[op.sampler];
    if (tex && point.texels) {
        // The point sampler is given no lane mask and may fill whole rows. That is acceptable when
        // no running lane is switched off, because the remaining lanes belong to quads without a
        // live pixel. In any other state the write has to pass through the masked move.
        if (op.plainWrite && f_.exec == f_.runMask) {  // straight into the destination
            k_.samplePoint(point, u, v, args.dest);
            return;
        }
        k_.samplePoint(point, u, v, texel);
    } else if (tex && ws_.samplerReady[op.sampler]) {
        SampleBlock(ws_.samplers[op.sampler], u, v, texel);
    } else {
        SampleLanes(op, tex, sampler, coord, u, v, texel);
    }
    k_.fn[WIDE_MOV](op, args, f_);  // lanes outside exec were not sampled: the write skips them
}

void BlockMachine::SampleLanes(const WideOp& op, const TextureView* tex, const SamplerSettings& sampler,
                               const float* const coord[4], const float* u, const float* v, float* const texel[4]) {
    // Level of detail is worked out per quad, then adjusted per lane. Four bits of exec belong to
    // a quad: with exec 0x00F0 quad 1 runs in full and the others are skipped.
    for (uint32_t q = 0; q < BLOCK_QUADS; ++q) {
        uint32_t lanes = (f_.exec >> (4 * q)) & 0xFu;
        if (!lanes) continue;
        uint32_t first = 4 * q;
        float quadLod = 0.0f;
        if (tex) {
            if (op.textureKind == 3) {
                const float* dx[4] = {Row(op.source[2].row[0]), Row(op.source[2].row[1])};
                const float* dy[4] = {Row(op.source[3].row[0]), Row(op.source[3].row[1])};
                // Explicit gradients are recast as quad coordinates: lane 0 at the origin, lane 1
                // one x step away and lane 2 one y step away. Both gradients come from the quad's
                // first lane.
                float du[4] = {0.0f, dx[0][first], dy[0][first], 0.0f}, dv[4] = {0.0f, dx[1][first], dy[1][first], 0.0f};
                quadLod = QuadLod(*tex, du, dv);
            } else if (op.textureKind != 4 && LodMatters(*tex, sampler)) {
                // Reads the coordinates of all four lanes, even those flow control has switched
                // off, since the differences need the whole quad.
                quadLod = QuadLod(*tex, u + first, v + first);
            }
        }
        for (uint32_t l = first; l < first + 4; ++l) {
            if (!(lanes & (1u << (l - first)))) continue;
            float lod = quadLod;
            // Kind 4 replaces the level with the fourth coordinate and kind 2 adds it: a quad
            // level of 1.5 with -0.5 there samples at 1.0.
            if (op.textureKind == 4) lod = coord[3][l];
            if (op.textureKind == 2) lod += coord[3][l];
            Color4 s = {0.0f, 0.0f, 0.0f, 1.0f};  // an unbound sampler reads as opaque black
            if (tex) s = SampleAtLod(*tex, sampler, u[l], v[l], lod);
            texel[0][l] = s.r;
            texel[1][l] = s.g;
            texel[2][l] = s.b;
            texel[3][l] = s.a;
        }
    }
}

// Cube and volume samples, quad by quad as the reference does them: three coordinates (divided
// by w for texldp), the level of detail from all three of the quad's lanes or from the first
// lane's gradients (texldd), then each running lane sampled on its own.
void BlockMachine::SampleLanesAnyKind(const WideOp& op, const TextureView& tex, const SamplerSettings& sampler,
                                      const float* const coord[4], float* const texel[4]) {
    const bool lodMatters = LodMatters(tex, sampler);
    for (uint32_t q = 0; q < BLOCK_QUADS; ++q) {
        uint32_t lanes = (f_.exec >> (4 * q)) & 0xFu;
        if (!lanes) continue;
        uint32_t first = 4 * q;
        float xyz[QUAD_LANES][3];
        for (uint32_t l = 0; l < QUAD_LANES; ++l) {
            float w = coord[3][first + l];
            // Decided lane by lane, so one lane with a zero divisor keeps its plain coordinates
            // while its neighbours are projected.
            bool project = op.textureKind == 1 && w != 0.0f;
            for (uint32_t i = 0; i < 3; ++i) xyz[l][i] = project ? coord[i][first + l] / w : coord[i][first + l];
        }
        float quadLod = 0.0f;
        if (op.textureKind == 3) {
            float dx[3], dy[3];
            for (uint32_t i = 0; i < 3; ++i) {
                dx[i] = Row(op.source[2].row[i])[first];
                dy[i] = Row(op.source[3].row[i])[first];
            }
            // Measured at the first lane's coordinate, whether or not that lane is running, and
            // shared by the quad.
            quadLod = TextureGradientLod(tex, xyz[0], dx, dy);
        } else if (op.textureKind != 4 && lodMatters) {
            quadLod = TextureQuadLod(tex, xyz);
        }
        for (uint32_t l = 0; l < QUAD_LANES; ++l) {
            if (!(lanes & (1u << l))) continue;
            float lod = quadLod;
            if (op.textureKind == 4) lod = coord[3][first + l];
            if (op.textureKind == 2) lod += coord[3][first + l];
            Color4 s = SampleTextureAt(tex, sampler, xyz[l], lod);
            texel[0][first + l] = s.r;
            texel[1][first + l] = s.g;
            texel[2][first + l] = s.b;
            texel[3][first + l] = s.a;
        }
    }
}

// Cube samples whose level of detail cannot matter: each running lane's face and coordinates
// on it, then the face's block sampler over the block for each face some lane shows.
void BlockMachine::SampleCubeFaces(const WideOp& op, const CubeFaceSamplers& cube, const float* const coord[4],
                                   float* const texel[4]) {
    alignas(64) float u[L], v[L];
    uint8_t face[L];
    uint32_t faces = 0;
    for (uint32_t l = 0; l < L; ++l) {
        // Lanes that do not run get the middle of a face, so the block sampler, which takes no
        // mask, still reads defined coordinates. The face number 0xFF matches no real face, so
        // their results are not copied.
        u[l] = v[l] = 0.5f;
        face[l] = 0xFF;
        if (!(f_.exec & (1u << l))) continue;
        float w = coord[3][l];
        bool project = op.textureKind == 1 && w != 0.0f;
        float d[3];
        for (uint32_t i = 0; i < 3; ++i) d[i] = project ? coord[i][l] / w : coord[i][l];
        face[l] = uint8_t(CubeFace(d, &u[l], &v[l]));
        faces |= 1u << face[l];
    }
    alignas(64) float rows[4][L];
    float* const sampled[4] = {rows[0], rows[1], rows[2], rows[3]};
    // Takes the lowest set bit each time: a mask of 0b010010 samples face 1, then face 4. A pass
    // covers the whole block, including lanes that belong to another face, and the copy below
    // keeps just the lanes whose own face this is.
    for (; faces; faces &= faces - 1) {
        const uint32_t f = uint32_t(__builtin_ctz(faces));
        SampleBlock(cube.samplers[f], u, v, sampled);
        for (uint32_t l = 0; l < L; ++l)
            if (face[l] == f)
                for (uint32_t c = 0; c < 4; ++c) texel[c][l] = rows[c][l];
    }
}

// Kills a lane when a component selected by the write mask is below zero; zero, negative zero and
// NaN survive. The running mask is left alone, so a killed lane goes on computing and still
// supplies coordinates for its quad's level of detail.
void BlockMachine::Kill(const WideOp& op) {
    PrepareSources(op);
    const float* rows[4];
    for (uint32_t c = 0; c < 4; ++c) rows[c] = Row(op.source[0].row[c]);
    uint32_t kill = 0;
    for (uint32_t c = 0; c < 4; ++c) {
        if (!(op.mask & (1u << c))) continue;
        for (uint32_t l = 0; l < L; ++l)
            if (rows[c][l] < 0.0f) kill |= 1u << l;
    }
    out_->killMask |= kill & f_.exec;
}

// Gives one bit per lane, either by comparing the first components of two sources or by testing
// the chosen operand for non-zero, where NaN counts as true. Lanes that are not running get a bit
// as well, so callers must combine the result with their running mask.
uint32_t BlockMachine::CompareLanes(const WideOp& op, uint32_t operand) {
    uint32_t result = 0;
    PrepareSources(op);
    if (op.kind == WIDE_BREAKC || (op.kind == WIDE_IF && op.sourceCount == 2)) {
        const float *a = Row(op.source[0].row[0]), *b = Row(op.source[1].row[0]);
        for (uint32_t l = 0; l < L; ++l)
            if (Compare(op.compare, a[l], b[l])) result |= 1u << l;
    } else {
        const float* a = Row(op.source[operand].row[0]);
        for (uint32_t l = 0; l < L; ++l)
            if (a[l] != 0.0f) result |= 1u << l;
    }
    return result;
}

void BlockMachine::Run() {
    // The area bases have to be set before ResolveArguments, which turns row addresses into
    // pointers by adding to them.
    f_.base[WIDE_AREA_ZERO] = reinterpret_cast<const char*>(ZERO_ROW);
    f_.base[WIDE_AREA_FRAME] = reinterpret_cast<const char*>(f_.rows);
    f_.base[WIDE_AREA_INPUT] = reinterpret_cast<const char*>(&ws_.in);
    f_.base[WIDE_AREA_CONST] = reinterpret_cast<const char*>(c_.wideConst.data());
    f_.base[WIDE_AREA_OUTPUT] = reinterpret_cast<const char*>(&ws_.out);
    if (ws_.serial != c_.serial) ResolveArguments();
    // Native code reads the caller's inputs in place; its call-backs copy them on first need.
    inputsCopied_ = false;
    // Null when another level is in use or the program has no native body for this case; Execute
    // then steps through the operations with kernels.
    native_ = Level() == ShaderDispatch::Native ? NativeBody(w_, in_.taps != nullptr) : nullptr;
    if (!native_) CopyInputs();
    Execute();
    std::memcpy(out_->color, ws_.out.color, sizeof out_->color);
    // Bit 0 is the first colour, copied above in any case. The other colours are copied when the
    // program writes at least one of them.
    if (p_.colorOutMask & ~1u) std::memcpy(out_->extraColor, ws_.out.extraColor, sizeof out_->extraColor);
    if (p_.writesDepth) std::memcpy(out_->depth, ws_.out.depth, sizeof out_->depth);
}

void BlockMachine::Execute() {
    // A quad with one live lane runs all four, because level of detail comes from differences
    // within the quad. A live mask of 0x0021 touches quads 0 and 1 and gives a run mask of 0x00FF.
    uint32_t run = 0;
    for (uint32_t q = 0; q < BLOCK_QUADS; ++q)
        if ((in_.liveMask >> (4 * q)) & 0xFu) run |= 0xFu << (4 * q);
    f_.runMask = run;
    SetExec(run);
    if (!w_.writesColor) std::memset(ws_.out.color, 0, sizeof ws_.out.color);
    if (p_.colorOutMask & ~1u) std::memset(ws_.out.extraColor, 0, sizeof ws_.out.extraColor);
    if (p_.writesDepth) std::memcpy(ws_.out.depth, in_.depth, sizeof ws_.out.depth);  // else not read
    out_->depthWritten = p_.writesDepth;
    out_->killMask = 0;
    // Two 64-bit words name the temporaries read before they are written; bit 3 of the second is
    // temporary 67. Without the clearing they would show values left by an earlier block on this
    // thread.
    for (uint32_t half = 0; half < 2; ++half)
        for (uint64_t bits = w_.zeroTemps[half]; bits; bits &= bits - 1)
            std::memset(f_.rows[WIDE_FRAME_TEMP + 64 * half + uint32_t(__builtin_ctzll(bits))], 0, sizeof f_.rows[0]);
    const bool native = native_ != nullptr;
    // Native code has no predicated operation or flow control: nothing reads the predicate.
    if (!native) std::memset(f_.rows[WIDE_FRAME_PREDICATE], 0, 4 * sizeof f_.rows[0]);
    // Under D3DCULL_CW the facing flag counts the other way round. The row holds 1 or -1 in all
    // lanes alike, so checking lane 0 is enough to skip the write.
    bool front = c_.cullMode == D3DCULL_CW ? !in_.frontFacing : in_.frontFacing;
    float face = front ? 1.0f : -1.0f;
    if (f_.rows[WIDE_FRAME_FACE][0] != face)
        for (float& x : f_.rows[WIDE_FRAME_FACE]) x = face;
    SetLoop(0);
    if (native) {
        // The tap tables go into the frame, so they must be filled before the native body is
        // entered.
        if (in_.taps) TabledBlock(*in_.taps, w_.tapCount, int32_t(in_.posX[0]), int32_t(in_.posY[0]), &f_);
        native_->entry(reinterpret_cast<char*>(f_.rows), reinterpret_cast<const char*>(&in_),
               reinterpret_cast<const char*>(c_.wideConst.data()), reinterpret_cast<char*>(&ws_.out), this,
               c_.pointTextures);
        return;
    }

    // Lanes running before the if, and those for which its condition held. With 0x00FF running and
    // condition 0x000F, the if branch runs 0x000F, the else branch 0x00F0, and the endif brings
    // back 0x00FF.
    struct IfFrame {
        uint32_t outerMask, condition;
    };
    // Lanes that entered the loop, those that have left it by a break, the passes left, and the
    // counter of the enclosing loop to put back at the end.
    struct LoopFrame {
        uint32_t outerMask, broken;
        int32_t remaining, step, savedLoop;
        uint32_t start;
    };
    // Besides the return point and the caller's lanes it records how deep the if and loop stacks
    // were, so a return from inside a branch or loop can drop what the subroutine opened.
    struct CallFrame {
        uint32_t returnPc, savedMask;
        size_t ifDepth, loopDepth;
    };
    std::vector<IfFrame> ifs;
    std::vector<LoopFrame> loops;
    std::vector<CallFrame> calls;
    constexpr size_t SHADER_MAX_CALL_DEPTH = 4;
    auto broken = [&]() { return loops.empty() ? 0u : loops.back().broken; };
    uint32_t steps = 0;
    for (uint32_t pc = 0; pc < w_.opCount; ++pc) {
        const WideOp& op = w_.ops[pc];
        if (++steps > (1u << 20)) break;  // as the interpreter: loops are bounded, nesting too
        if (op.kind < WIDE_KERNEL_COUNT) {
            if (f_.exec) {
                PrepareSources(op);
                k_.fn[op.kind](op, ws_.args[pc], f_);
            }
            continue;
        }
        switch (op.kind) {
        case WIDE_NOP: break;
        case WIDE_TEXTURE:
            if (f_.exec) Texture(op, ws_.args[pc]);
            break;
        case WIDE_KILL: Kill(op); break;
        case WIDE_IF: {
            uint32_t cond = CompareLanes(op, 0);
            ifs.push_back({f_.exec, cond});
            SetExec(f_.exec & cond);
            break;
        }
        case WIDE_ELSE:
            // Lanes that broke out of the loop inside the if branch are taken out here and at the
            // endif; otherwise restoring the outer mask would start them again in the middle of
            // the pass.
            if (!ifs.empty()) SetExec(ifs.back().outerMask & ~ifs.back().condition & ~broken());
            break;
        case WIDE_ENDIF:
            if (!ifs.empty()) {
                SetExec(ifs.back().outerMask & ~broken());
                ifs.pop_back();
            }
            break;
        case WIDE_LOOP: {
            // The integer constant holds count, first counter value and step, with the count held
            // to 0..255. A D3DSIO_LOOP with (3, 0, 2) runs with the counter at 0, 2 and 4; the
            // other loop form leaves the counter as it is.
            const int* n = c_.constI[op.operand & 15];
            bool isLoop = p_.code[pc].opcode == D3DSIO_LOOP;
            int32_t count = n[0] < 0 ? 0 : n[0] > 255 ? 255 : n[0];
            LoopFrame lf = {f_.exec, 0, count, isLoop ? n[2] : 0, f_.loop, pc};
            if (count == 0) {
                pc = uint32_t(op.jump);  // past the end of the loop
                break;
            }
            if (isLoop) SetLoop(n[1]);
            loops.push_back(lf);
            break;
        }
        case WIDE_ENDLOOP: {
            if (loops.empty()) break;
            LoopFrame& lf = loops.back();
            --lf.remaining;
            SetLoop(f_.loop + lf.step);
            SetExec(lf.outerMask & ~lf.broken);
            if (lf.remaining > 0 && f_.exec != 0) {
                // The for statement adds one, so the next operation is the first of the body and
                // the loop start does not push a second frame.
                pc = lf.start;
            } else {
                // Lanes that broke out resume here with the rest. The pop has to come last,
                // because lf refers to the element it removes.
                SetExec(lf.outerMask);
                if (p_.code[lf.start].opcode == D3DSIO_LOOP) SetLoop(lf.savedLoop);
                loops.pop_back();
            }
            break;
        }
        case WIDE_LABEL:
            if (calls.empty()) return;  // main ran into the subroutines: it has ended
            break;
        case WIDE_RET:
            if (calls.empty()) return;
            pc = calls.back().returnPc;
            // Lanes that a conditional call left out start again here together with those that
            // went through the subroutine.
            SetExec(calls.back().savedMask);
            ifs.resize(calls.back().ifDepth);
            loops.resize(calls.back().loopDepth);
            calls.pop_back();
            break;
        case WIDE_CALL:
        case WIDE_CALLNZ: {
            uint32_t lanes = f_.exec;
            if (op.kind == WIDE_CALLNZ) lanes &= CompareLanes(op, 1);
            int64_t target = -1;
            for (const auto& label : p_.labels)
                if (label.first == op.operand) target = int64_t(label.second);
            // A call with no lane to run, an unknown label or four calls already open is passed
            // over, and execution goes on after it.
            if (lanes == 0 || target < 0 || calls.size() >= SHADER_MAX_CALL_DEPTH) break;
            // Stores the call's own position; the loop's increment then resumes at the operation
            // behind it.
            calls.push_back({pc, f_.exec, ifs.size(), loops.size()});
            SetExec(lanes);
            pc = uint32_t(target);  // the label itself; execution continues after it
            break;
        }
        case WIDE_BREAK:
        case WIDE_BREAKC:
        case WIDE_BREAKP:
            if (!loops.empty()) {
                uint32_t leaving = op.kind == WIDE_BREAK ? f_.exec : (f_.exec & CompareLanes(op, 0));
                // Remembered until the loop ends, so that neither an else nor an endif inside it
                // can switch these lanes back on.
                loops.back().broken |= leaving;
                SetExec(f_.exec & ~leaving);
            }
            break;
        default: break;
        }
    }
}

// Carries out a kernel, texture or kill operation that native code hands back, for lanes 0 to 7 or
// 8 to 15. It relies on Run having resolved the arguments and Execute having set the masks.
void BlockMachine::RunOne(uint32_t pc, uint32_t half) {
    const uint32_t exec = f_.exec, lanes = exec & (half ? 0xFF00u : 0x00FFu);
    if (!lanes) return;
    if (!inputsCopied_) CopyInputs();
    // Narrowing the mask keeps writes to this half. With the full mask a point sample could take
    // the whole-row shortcut in Texture() and overwrite the other half's lanes.
    SetExec(lanes);
    const WideOp& op = w_.ops[pc];
    if (op.kind < WIDE_KERNEL_COUNT) {
        PrepareSources(op);
        k_.fn[op.kind](op, ws_.args[pc], f_);
    } else if (op.kind == WIDE_TEXTURE) {
        Texture(op, ws_.args[pc]);
    } else if (op.kind == WIDE_KILL) {
        Kill(op);
    }
    // Puts back the block's mask, which the call-back for the other half starts from.
    SetExec(exec);
}

// Native code without call-backs needs no block machine: it reads the caller's inputs and
// writes its output in place; the frame gives it temporaries read before written (zero), the
// face and the tap tables.
void RunNativeBlock(const ShaderContext& c, const BlockAttributes& in, BlockOutput* out, const WideNativeBody& body,
                    WideFrame& f) {
    const bool tabled = in.taps != nullptr;
    const ShaderProgram& p = *c.program;
    const WideProgram& w = *p.wide;
    if (!w.writesColor) std::memset(out->color, 0, sizeof out->color);
    if (p.writesDepth) std::memcpy(out->depth, in.depth, sizeof out->depth);
    out->depthWritten = p.writesDepth;
    out->killMask = 0;
    // Programs run with tap tables have their own list of temporaries to clear.
    const uint64_t* zero = tabled ? w.tabledZeroTemps : w.zeroTemps;
    for (uint32_t half = 0; half < 2; ++half)
        for (uint64_t bits = zero[half]; bits; bits &= bits - 1)
            std::memset(f.rows[WIDE_FRAME_TEMP + 64 * half + uint32_t(__builtin_ctzll(bits))], 0, sizeof f.rows[0]);
    bool front = c.cullMode == D3DCULL_CW ? !in.frontFacing : in.frontFacing;
    float face = front ? 1.0f : -1.0f;
    if (f.rows[WIDE_FRAME_FACE][0] != face)
        for (float& x : f.rows[WIDE_FRAME_FACE]) x = face;
    if (tabled) TabledBlock(*in.taps, w.tapCount, int32_t(in.posX[0]), int32_t(in.posY[0]), &f);
    // No machine is passed, so this route is open just to bodies whose callsBack is false: a
    // call-back would go through a null pointer.
    body.entry(reinterpret_cast<char*>(f.rows), reinterpret_cast<const char*>(&in),
               reinterpret_cast<const char*>(c.wideConst.data()), reinterpret_cast<char*>(out), nullptr, c.pointTextures);
}

}  // namespace

// Entry point for native code; machine is the BlockMachine that Execute passed to the native body.
void WideJitCallout(void* machine, uint32_t pc, uint32_t half) { static_cast<BlockMachine*>(machine)->RunOne(pc, half); }

bool ShaderDispatchSupported(ShaderDispatch level) { return CpuHas(level); }

ShaderDispatch ShaderDispatchInUse() { return Level(); }

// Overrides the environment settings, which CpuHas does not consult. An unsupported level is
// refused and the current one stays in force.
bool ForceShaderDispatch(ShaderDispatch level) {
    if (!CpuHas(level)) return false;
    g_level.store(int(level), std::memory_order_relaxed);
    return true;
}

const char* ShaderDispatchName(ShaderDispatch level) {
    switch (level) {
    case ShaderDispatch::Avx2: return "avx2";
    case ShaderDispatch::Avx512: return "avx512";
    case ShaderDispatch::Native: return "native";
    default: return "portable";
    }
}

void RunShaderBlock(const ShaderContext& c, const BlockAttributes& in, BlockOutput* out) {
    // Every translated program has its wide form; a context not prepared for it draws nothing.
    const WideProgram* w = c.program->wide.get();
    if (!w || c.wideConst.size() != size_t(w->constRowCount) * BLOCK_LANES) {
        out->depthWritten = false;
        // Marking the live lanes as killed is what keeps them from being drawn; the colours are
        // left unwritten.
        out->killMask = in.liveMask;
        return;
    }
    // One per thread, kept between blocks, so threads do not share a frame and resolved arguments
    // carry over while the context serial stays the same.
    thread_local std::unique_ptr<Workspace> workspace;
    if (!workspace) workspace = std::make_unique<Workspace>();  // value-initialised: every row starts at zero
    if (Level() == ShaderDispatch::Native) {
        const WideNativeBody* body = NativeBody(*w, in.taps != nullptr);
        if (body && !body->callsBack) {
            RunNativeBlock(c, in, out, *body, workspace->frame);
            return;
        }
    }
    BlockMachine machine(c, in, out, *workspace);
    machine.Run();
}

}  // namespace d3d9pipe
