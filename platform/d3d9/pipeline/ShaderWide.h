// The wide form of a pixel shader: operations over 16-lane blocks with operands resolved to
// register rows at translation, the per-block frame they run in, and the kernel levels.
#pragma once

#include <cstddef>
#include <atomic>
#include <cstdint>
#include <mutex>

namespace d3d9pipe {

struct ShaderContext;
struct BlockAttributes;
struct BlockOutput;
struct ShaderProgram;

constexpr uint32_t WIDE_LANES = 16;

// A register row is 16 floats, one per lane, of one component of one register. A row
// reference packs the area it lives in (WIDE_AREA_*) above a byte offset into that area.
using WideRow = uint32_t;
enum WideArea : uint32_t {
    WIDE_AREA_ZERO = 0,    // a row of zeros
    WIDE_AREA_FRAME = 1,   // temporaries, predicate, scratch (WideFrame::rows)
    WIDE_AREA_INPUT = 2,   // BlockAttributes
    WIDE_AREA_CONST = 3,   // the context's broadcast constants
    WIDE_AREA_OUTPUT = 4,  // BlockOutput
    WIDE_AREA_COUNT = 5,
};
constexpr WideRow WideRowRef(uint32_t area, uint32_t byteOffset) { return (area << 24) | byteOffset; }

// Frame rows: 32 temporaries, the predicate, vFace, aL, a sink for discarded writes, and
// scratch for sources with modifiers or run-time indices.
constexpr uint32_t WIDE_FRAME_TEMP = 0;
constexpr uint32_t WIDE_FRAME_PREDICATE = 128;
constexpr uint32_t WIDE_FRAME_FACE = 132;
constexpr uint32_t WIDE_FRAME_LOOP = 133;
constexpr uint32_t WIDE_FRAME_SINK = 134;
constexpr uint32_t WIDE_FRAME_SCRATCH = 135;  // 6 slots (5 sources or texels, the predicate) x 4 components
constexpr uint32_t WIDE_SLOT_TEXEL = 4;       // texture results before their swizzle
constexpr uint32_t WIDE_SLOT_PREDICATE = 5;
constexpr uint32_t WIDE_FRAME_ROWS = WIDE_FRAME_SCRATCH + 24;
constexpr uint32_t WIDE_ROW_BYTES = WIDE_LANES * sizeof(float);

// Kernels: the compute operations, one function each per dispatch level.
enum WideKernel : uint8_t {
    WIDE_MOV, WIDE_ADD, WIDE_SUB, WIDE_MUL, WIDE_MAD, WIDE_MIN, WIDE_MAX, WIDE_SLT, WIDE_SGE,
    WIDE_RCP, WIDE_RSQ, WIDE_EXP, WIDE_LOG, WIDE_POW, WIDE_DP3, WIDE_DP4, WIDE_DP2ADD, WIDE_LRP,
    WIDE_FRC, WIDE_ABS, WIDE_CMP, WIDE_CRS, WIDE_NRM, WIDE_SINCOS, WIDE_MATRIX, WIDE_SETP,
    WIDE_DSX, WIDE_DSY,
    WIDE_KERNEL_COUNT,
};

// Operations the block driver handles itself (texture, kill, flow control) follow the kernels.
enum WideControl : uint8_t {
    WIDE_TEXTURE = WIDE_KERNEL_COUNT, WIDE_KILL, WIDE_IF, WIDE_ELSE, WIDE_ENDIF, WIDE_LOOP, WIDE_ENDLOOP,
    WIDE_BREAK, WIDE_BREAKC, WIDE_BREAKP, WIDE_CALL, WIDE_CALLNZ, WIDE_RET, WIDE_LABEL, WIDE_NOP,
};

enum WideModifier : uint8_t { WIDE_MOD_NONE = 0, WIDE_MOD_NEG, WIDE_MOD_ABS, WIDE_MOD_ABSNEG, WIDE_MOD_NOT };

// One source: the row of each swizzled component, a modifier, and for aL-relative operands
// the register to resolve at run time.
struct WideSource {
    WideRow row[4] = {};     // what kernels read: the register's rows, or scratch when not direct
    WideRow origin[4] = {};  // the register's rows
    uint8_t modifier = WIDE_MOD_NONE;
    bool relative = false;
    bool direct = true;    // no modifier and no run-time index: the rows are read in place
    uint8_t file = 0;      // relative operands: register file
    uint16_t index = 0;    // relative operands: base index
    uint8_t swizzle[4] = {0, 1, 2, 3};
};

struct WideOp {
    uint8_t kind = WIDE_NOP;  // WideKernel or WideControl
    uint8_t mask = 0;         // destination components written
    bool saturate = false;
    bool predicated = false;
    bool predicateDest = false;  // writes keep only whether the value is non-zero
    bool plainWrite = false;     // texture: all four components unswizzled, no saturate or predicate
    uint8_t sourceCount = 0;
    uint8_t compare = 0;      // D3DSPC_* for setp, ifc, breakc
    uint8_t matrixRows = 0, matrixWidth = 0;
    uint8_t textureKind = 0;  // 0 texld, 1 texldp, 2 texldb, 3 texldd, 4 texldl
    uint8_t sampler = 0;
    uint8_t texSwizzle[4] = {0, 1, 2, 3};
    WideRow dest[4] = {};
    WideSource source[5];  // m#x#: source[1 + i] is row i of the matrix
    WideSource predicate;
    int32_t jump = -1;     // flow control: as ShaderInstruction::jump
    uint32_t operand = 0;  // loop/rep: integer constant; call: label
    int16_t tap = -1;      // texture: its WideTap, when its coordinate may come from tables
    bool deadWhenTabled = false;  // only tap coordinates read its results
};

// A texld whose u and v are each an interpolated coordinate component, as it is or plus a
// broadcast constant (nothing else touches them): on a screen-aligned affine triangle its
// texel column then follows the pixel column alone and its row the pixel row, so per-triangle
// tables give the texel (ShaderTaps.h).
constexpr uint32_t WIDE_MAX_TAPS = 32;
constexpr WideRow WIDE_TAP_NO_CONST = ~0u;

struct WideTap {
    uint8_t sampler = 0;
    uint8_t component[2] = {};  // 4 * set + component of the coordinate for u and v
    WideRow constant[2] = {WIDE_TAP_NO_CONST, WIDE_TAP_NO_CONST};  // the CONST row added, if any
};

// Broadcast constants: which component of which register each CONST-area row holds.
struct WideConstRow {
    uint8_t file;  // SHADER_FILE_CONST, _CONSTINT or _CONSTBOOL
    uint16_t index;
    uint8_t component;
};

// A texture whose samples do not depend on the level of detail and are point samples of one
// level, decoded once per draw to rgba floats, texel (x, y) at 4 * (y * width + x), followed
// by the border colour.
constexpr uint32_t WIDE_CLAMP_POW2 = 1, WIDE_CLAMP_SMALL = 2;

struct WidePointTexture {
    const float* texels = nullptr;
    uint32_t width = 0, height = 0;
    uint32_t addressU = 0, addressV = 0;  // D3DTADDRESS_*
    // Both address modes clamp and both sizes are powers of two: native code samples inline
    // (WIDE_CLAMP_POW2, or WIDE_CLAMP_SMALL when both sizes are at most 128 as well).
    uint32_t clampPow2 = 0;
    float sizeFloat[2] = {};              // width and height
    int32_t last[2] = {};                 // width - 1 and height - 1
    float lastFloat[2] = {};              // the same in float
    uint32_t rowShift = 0;                // power-of-two sizes: log2(width) + 4, a row's bytes as a shift
    // The sampler's address rule for indices outside 0..size-1; false = border colour.
    bool (*address)(uint32_t mode, int64_t index, int64_t size, int64_t* out) = nullptr;
};

// Native code for a program (x86-64 with AVX2): frame rows, inputs, constants and outputs as
// in the areas above; operations it does not inline call back with their index.
using WideJitEntry = void (*)(char* frame, const char* in, const char* constants, char* out, void* machine,
                              const WidePointTexture* samplers);
struct WideJitCode;
void DestroyWideJit(WideJitCode* code);

// One native body, made once by whichever thread first needs it; ready is set (release) after
// entry, code and callsBack, so a reader that sees it set (acquire) sees them.
struct WideNativeBody {
    std::atomic<bool> ready{false};
    std::mutex making;
    WideJitEntry entry = nullptr;  // null when it cannot be made
    WideJitCode* code = nullptr;
    bool callsBack = false;  // the body has call-backs (WideJitCallout)
};

struct WideProgram {
    WideOp* ops = nullptr;
    uint32_t opCount = 0;
    WideConstRow* constRows = nullptr;
    uint32_t constRowCount = 0;
    uint32_t* inputRows = nullptr;  // byte offsets of the BlockAttributes rows read
    uint32_t inputRowCount = 0;
    uint32_t texComponents = 0;  // bit 4 * set + component: the texture-coordinate rows read
    uint64_t zeroTemps[2] = {};  // temporary rows (bit = row) read before written: cleared per block
    bool writesColor = false;    // every lane's oC0 is written in full: it needs no clearing
    WideTap taps[WIDE_MAX_TAPS];
    uint32_t tapCount = 0;
    // Native code (x86-64 with AVX2, programs without flow control or predication): the general
    // body, and the tabled one for blocks whose every tap has tables (no per-lane sampling, no
    // operation marked deadWhenTabled, only the texture-coordinate rows tabledTexComponents
    // read). Each is compiled on its first use: NativeBody.
    bool nativeAllowed = false;
    mutable WideNativeBody native[2];  // 0 general, 1 tabled
    uint32_t tabledTexComponents = 0;
    uint64_t tabledZeroTemps[2] = {};  // zeroTemps of the tabled code
    WideProgram() = default;
    WideProgram(const WideProgram&) = delete;
    WideProgram& operator=(const WideProgram&) = delete;
    ~WideProgram();
};

// Everything a kernel sees: resolved operand rows and the lanes that may be written.
struct alignas(64) WideFrame {
    float rows[WIDE_FRAME_ROWS][WIDE_LANES];
    uint32_t laneBits[WIDE_LANES];  // all ones where the lane is in exec
    // Tabled native code: each tap's column offsets and texel row pointers from the tables'
    // first column and row, which tables they are, and the block's column and row in them.
    const int32_t* tapColumns[WIDE_MAX_TAPS];
    const char* const* tapRows[WIDE_MAX_TAPS];
    uint64_t tapTables = 0;
    int64_t tapX = 0, tapY = 0;
    const char* base[WIDE_AREA_COUNT];
    uint32_t exec = 0;     // lanes running
    uint32_t runMask = 0;  // lanes of quads with a live lane
    int32_t loop = 0;
};

struct WideArgs {
    const float* src[5][4];  // [operand][component]
    float* dest[4];
    const float* predicate[4];  // predicated writes: the swizzled predicate rows
};

using WideKernelFn = void (*)(const WideOp& op, const WideArgs& args, const WideFrame& frame);

// Point samples of 16 coordinates (every lane; the caller writes only the lanes it runs).
using WideSampleFn = void (*)(const WidePointTexture& texture, const float* u, const float* v, float* const out[4]);
// The texel indices of 16 coordinates along one axis (0 u, 1 v) after the address mode; -1
// where the border colour shows.
using WideIndexFn = void (*)(const WidePointTexture& texture, uint32_t axis, const float* coord, int32_t* out);

// Kernel tables, one per dispatch level; a null entry in a level that is not built.
struct WideKernels {
    WideKernelFn fn[WIDE_KERNEL_COUNT];
    WideSampleFn samplePoint;
    WideIndexFn texelIndex;
};
extern const WideKernels WIDE_KERNELS_PORTABLE;
extern const WideKernels WIDE_KERNELS_AVX2;
extern const WideKernels WIDE_KERNELS_AVX512;

// Runs operation pc of the program a block machine is running on the lanes of one half (0:
// lanes 0-7, 1: lanes 8-15), native code's call-back.
void WideJitCallout(void* machine, uint32_t pc, uint32_t half);

// Marks a translated wide program for native code when the build, the CPU and the program allow.
void AllowWideJit(WideProgram* wide, bool straightLine);

// The program's general or tabled native body, compiled now if this is its first use; null when
// the program has none (not allowed, no taps for a tabled body, or the code cannot be made).
// Asked once a block: a made body costs one load.
const WideNativeBody* MakeNativeBody(const WideProgram& wide, bool tabled);
inline const WideNativeBody* NativeBody(const WideProgram& wide, bool tabled) {
    const WideNativeBody& body = wide.native[tabled];
    if (body.ready.load(std::memory_order_acquire)) return body.entry ? &body : nullptr;
    return MakeNativeBody(wide, tabled);
}

// Builds the wide form of a validated program; false if it has something the wide form lacks.
bool TranslateWide(const ShaderProgram& program, WideProgram* wide);

// Fills the broadcast constant rows a context's program reads.
void BroadcastWideConstants(const ShaderContext& context, float* rows);

}  // namespace d3d9pipe
