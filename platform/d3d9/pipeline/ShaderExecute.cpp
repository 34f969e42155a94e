// The pixel shader interpreter: runs a translated program on the four lanes of a quad, lane by
// lane (the reference device's executor; the HAL device runs the wide form).
#include "ShaderProgram.h"

#include "PixelMath.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

namespace d3d9pipe {
namespace {

using Vec = std::array<float, 4>;

// One active rep or loop. outerMask holds the lanes that entered, broken collects those that left
// by a break, and start is the index of the opening instruction.
struct LoopFrame {
    uint32_t outerMask;
    uint32_t broken;
    int32_t remaining;
    int32_t step;
    int32_t savedLoop;
    size_t start;
};

// One open if. The condition is kept beside the mask from before it, so that else can work out the
// complementary lanes.
struct IfFrame {
    uint32_t outerMask;
    uint32_t condition;
};

// Holds the register and flow state for one run over one quad. Lanes step through the code
// together; mask_ decides which of them have their results written.
class QuadMachine {
public:
    QuadMachine(const ShaderContext& c, const QuadAttributes& in, QuadOutput* out) : c_(c), p_(*c.program), in_(in), out_(out) {}

    void Run();

private:
    // Results go to out parameters: returning small arrays by value stalls store forwarding.
    void Fetch(const ShaderSource& s, uint32_t lane, Vec& out) const;
    Vec Fetch(const ShaderSource& s, uint32_t lane) const {
        Vec v;
        Fetch(s, lane, v);
        return v;
    }
    // Returns four floats, either in place from the register's storage or built in scratch, so the
    // pointer must not outlive the caller's scratch.
    const float* Register(uint32_t file, int32_t index, uint32_t lane, Vec& scratch) const;
    // May saturate v in place, so the caller must not rely on its contents afterwards.
    void Write(const ShaderInstruction& ins, uint32_t lane, Vec& v);
    void Texture(const ShaderInstruction& ins);
    void TextureAnyKind(const ShaderInstruction& ins, const TextureView& texture);
    void WriteTexel(const ShaderInstruction& ins, uint32_t lane, const Vec& texel);
    void Derivative(const ShaderInstruction& ins, bool y);
    void Arithmetic(const ShaderInstruction& ins, uint32_t lane, Vec& result) const;
    Vec ArithmeticOf(const ShaderInstruction& ins, uint32_t lane, const Vec* s) const;
    uint32_t CompareLanes(const ShaderInstruction& ins, uint32_t operand = 0) const;

    const ShaderContext& c_;
    const ShaderProgram& p_;
    const QuadAttributes& in_;
    QuadOutput* out_;
    // Cleared for each quad, so a temporary read before it is written gives 0 and nothing leaks
    // from the previous quad.
    Vec temp_[SHADER_MAX_TEMPS][QUAD_LANES] = {};
    bool pred_[QUAD_LANES][4] = {};
    // The loop counter, one value shared by the four lanes. Relative source operands add it to
    // their index.
    int32_t loop_ = 0;
    // Bit n stands for lane n; 0xF starts with all four lanes active.
    uint32_t mask_ = 0xF;
};

// A NaN on either side fails all of these tests except NE, which passes. An unknown comparison
// code also fails.
bool Compare(uint32_t cmp, float a, float b) {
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

float Dot(const Vec& a, const Vec& b, int n) {
    float sum = 0.0f;
    for (int i = 0; i < n; ++i) sum += a[i] * b[i];
    return sum;
}

Vec Splat(float x) { return {x, x, x, x}; }

__attribute__((always_inline)) inline const float* QuadMachine::Register(uint32_t file, int32_t index, uint32_t lane,
                                                                         Vec& scratch) const {
    static const float ZERO[4] = {0, 0, 0, 0};
    auto splat = [&scratch](float x) {
        scratch = {x, x, x, x};
        return scratch.data();
    };
    switch (file) {
    case SHADER_FILE_TEMP: return index < int32_t(SHADER_MAX_TEMPS) ? temp_[index][lane].data() : ZERO;
    case SHADER_FILE_CONST:
        if (index < 0 || index >= int32_t(PS_FLOAT_CONSTANTS)) return ZERO;
        return c_.constF[index];
    case SHADER_FILE_TEXTURE: return in_.tex[index & 7][lane];
    case SHADER_FILE_INPUT: {
        // Before version 3.0 there are just two inputs, the colours: index 0 is diffuse and
        // anything else is specular.
        if (p_.version < D3DPS_VERSION(3, 0)) return index == 0 ? in_.diffuse[lane] : in_.specular[lane];
        // From 3.0 on, the declared usage picks the attribute, not the register number: a v3
        // declared as TEXCOORD with usage index 1 reads in_.tex[1]. Undeclared inputs and other
        // usages read as zero.
        if (index < 0 || index >= int32_t(SHADER_MAX_INPUTS) || !p_.inputDeclared[index]) return ZERO;
        uint32_t usage = p_.inputUsage[index], ui = p_.inputUsageIndex[index];
        if (usage == D3DDECLUSAGE_TEXCOORD && ui < 8) return in_.tex[ui][lane];
        if (usage == D3DDECLUSAGE_COLOR && ui < 2) return ui == 0 ? in_.diffuse[lane] : in_.specular[lane];
        return ZERO;
    }
    case SHADER_FILE_CONSTINT: {
        const int* n = c_.constI[index & 15];
        // Integer constants are converted to float here, since source operands are handled as
        // floats throughout. Loop instructions read constI directly instead.
        scratch = {float(n[0]), float(n[1]), float(n[2]), float(n[3])};
        return scratch.data();
    }
    case SHADER_FILE_CONSTBOOL: return splat(c_.constB[index & 15] ? 1.0f : 0.0f);
    case SHADER_FILE_LOOP: return splat(float(loop_));
    case SHADER_FILE_MISC:
        if (index == D3DSMO_POSITION) {
            scratch = {in_.position[lane][0], in_.position[lane][1], 0.0f, 0.0f};
            return scratch.data();
        } else {
            // The facing sign follows the cull mode: with D3DCULL_CW the sense of frontFacing is
            // inverted, so the same triangle that gives 1 under another mode gives -1.
            bool front = c_.cullMode == D3DCULL_CW ? !in_.frontFacing : in_.frontFacing;
            return splat(front ? 1.0f : -1.0f);
        }
    case SHADER_FILE_PREDICATE:
        scratch = {pred_[lane][0] ? 1.0f : 0.0f, pred_[lane][1] ? 1.0f : 0.0f, pred_[lane][2] ? 1.0f : 0.0f,
                   pred_[lane][3] ? 1.0f : 0.0f};
        return scratch.data();
    default: return ZERO;
    }
}

// Inlined into each caller so that fetched values stay in registers (a call returning them
// through memory stalls on store forwarding).
__attribute__((always_inline)) inline void QuadMachine::Fetch(const ShaderSource& s, uint32_t lane, Vec& v) const {
    // The loop counter is added before the register is looked up, so the range checks in Register
    // apply to the final index.
    int32_t index = int32_t(s.index) + (s.relative ? loop_ : 0);
    Vec scratch;
    const float* r = Register(s.file, index, lane, scratch);
    v[0] = r[s.swizzle[0]];
    v[1] = r[s.swizzle[1]];
    v[2] = r[s.swizzle[2]];
    v[3] = r[s.swizzle[3]];
    // Negating a predicate is a logical not, 1 to 0 and 0 to 1. An arithmetic minus would turn 1
    // into -1, which still counts as true. Other modifiers have no effect on predicates.
    if (s.file == SHADER_FILE_PREDICATE) {
        if (s.modifier == SHADER_SRC_NEG)
            for (float& x : v) x = x != 0.0f ? 0.0f : 1.0f;
        return;
    }
    switch (s.modifier) {
    case SHADER_SRC_NEG: for (float& x : v) x = -x; break;
    case SHADER_SRC_ABS: for (float& x : v) x = std::fabs(x); break;
    case SHADER_SRC_ABSNEG: for (float& x : v) x = -std::fabs(x); break;
    default: break;
    }
}

__attribute__((always_inline)) inline void QuadMachine::Write(const ShaderInstruction& ins, uint32_t lane, Vec& v) {
    const ShaderDest& d = ins.dest;
    uint32_t mask = d.mask;
    if (d.file == SHADER_FILE_TEMP && !ins.predicated) {  // the common case, without per-component dispatch
        // Saturation and the write mask are handled here as well, so any change to either rule
        // must be made in both this path and the general one below.
        float* t = temp_[d.index][lane].data();
        for (int i = 0; i < 4; ++i) {
            float x = v[i];
            if (d.saturate) x = x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f;
            if (mask & (1u << i)) t[i] = x;
        }
        return;
    }
    // The predicate works per component: it narrows the write mask, so components whose predicate
    // is zero keep their old value. A mask of xyzw with predicate (1, 0, 1, 1) writes x, z and w.
    if (ins.predicated) {
        Vec p = Fetch(ins.predicate, lane);
        for (int i = 0; i < 4; ++i)
            if (p[i] == 0.0f) mask &= ~(1u << i);
    }
    if (d.saturate)
        for (float& x : v) x = x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f;  // NaN saturates to 0
    for (int i = 0; i < 4; ++i) {
        if (!(mask & (1u << i))) continue;
        switch (d.file) {
        case SHADER_FILE_TEMP: temp_[d.index][lane][i] = v[i]; break;
        case SHADER_FILE_COLOROUT:
            // Colour output 0 has its own array and the others are stored shifted down by one, so
            // output 1 lands in extraColor[0]. Outputs past the last render target are dropped.
            if (d.index == 0) out_->color[lane][i] = v[i];
            else if (d.index < MAX_RENDER_TARGETS) out_->extraColor[d.index - 1][lane][i] = v[i];
            break;
        case SHADER_FILE_DEPTHOUT:
            // Depth is a scalar, so the x component counts and the rest of the mask is ignored.
            if (i == 0) out_->depth[lane] = v[0];
            break;
        case SHADER_FILE_PREDICATE: pred_[lane][i] = v[i] != 0.0f; break;
        default: break;
        }
    }
}

// The sources are fetched and the result computed in full before the caller writes it, so an
// instruction may use its destination as a source, as in a swizzle of a register onto itself.
void QuadMachine::Arithmetic(const ShaderInstruction& ins, uint32_t lane, Vec& result) const {
    Vec s[3];
    for (uint32_t i = 0; i < ins.sourceCount && i < 3; ++i) Fetch(ins.source[i], lane, s[i]);
    result = ArithmeticOf(ins, lane, s);
}

Vec QuadMachine::ArithmeticOf(const ShaderInstruction& ins, uint32_t lane, const Vec* s) const {
    auto each = [&](auto f) {
        Vec r;
        for (int i = 0; i < 4; ++i) r[i] = f(i);
        return r;
    };
    // Matrix products: each row is a separate register, counted up from source 1, and keeps that
    // operand's swizzle, modifier and relative flag. Components past count stay 0: D3DSIO_M4x3
    // takes three dot products of width 4 and leaves w at 0.
    auto rows = [&](int count, int width) {
        Vec r = {};
        ShaderSource row = ins.source[1];
        for (int i = 0; i < count; ++i) {
            row.index = uint16_t(ins.source[1].index + i);
            r[i] = Dot(s[0], Fetch(row, lane), width);
        }
        return r;
    };
    switch (ins.opcode) {
    case D3DSIO_MOV: return s[0];
    case D3DSIO_ADD: return each([&](int i) { return s[0][i] + s[1][i]; });
    case D3DSIO_SUB: return each([&](int i) { return s[0][i] - s[1][i]; });
    case D3DSIO_MUL: return each([&](int i) { return s[0][i] * s[1][i]; });
    case D3DSIO_MAD: return each([&](int i) { return s[0][i] * s[1][i] + s[2][i]; });
    // When either operand is NaN the comparison is false and the second operand is returned; the
    // same holds for max below.
    case D3DSIO_MIN: return each([&](int i) { return s[0][i] < s[1][i] ? s[0][i] : s[1][i]; });
    case D3DSIO_MAX: return each([&](int i) { return s[0][i] >= s[1][i] ? s[0][i] : s[1][i]; });
    case D3DSIO_SLT: return each([&](int i) { return s[0][i] < s[1][i] ? 1.0f : 0.0f; });
    case D3DSIO_SGE: return each([&](int i) { return s[0][i] >= s[1][i] ? 1.0f : 0.0f; });
    // The scalar operations read the first component after the swizzle and copy the result to all
    // four. A zero input gives an infinity here.
    case D3DSIO_RCP: return Splat(1.0f / s[0][0]);
    // The absolute value keeps a negative input from giving NaN: -4 yields 0.5. The logarithm and
    // the base of pow are treated the same way.
    case D3DSIO_RSQ: return Splat(1.0f / std::sqrt(std::fabs(s[0][0])));
    case D3DSIO_EXP: return Splat(std::exp2(s[0][0]));
    case D3DSIO_LOG: return Splat(std::log2(std::fabs(s[0][0])));
    case D3DSIO_POW: return Splat(std::pow(std::fabs(s[0][0]), s[1][0]));
    case D3DSIO_DP3: return Splat(Dot(s[0], s[1], 3));
    case D3DSIO_DP4: return Splat(Dot(s[0], s[1], 4));
    case D3DSIO_DP2ADD: return Splat(s[0][0] * s[1][0] + s[0][1] * s[1][1] + s[2][0]);
    // Source 0 is the weight of source 1: with 0.25, 8 and 4 the result is 0.25 * (8 - 4) + 4 = 5.
    case D3DSIO_LRP: return each([&](int i) { return s[0][i] * (s[1][i] - s[2][i]) + s[2][i]; });
    // Rounding down keeps the fraction positive for negative input: -1.25 - (-2) = 0.75.
    case D3DSIO_FRC: return each([&](int i) { return s[0][i] - std::floor(s[0][i]); });
    case D3DSIO_ABS: return each([&](int i) { return std::fabs(s[0][i]); });
    // Zero, including negative zero, selects source 1; a NaN selects source 2.
    case D3DSIO_CMP: return each([&](int i) { return s[0][i] >= 0.0f ? s[1][i] : s[2][i]; });
    case D3DSIO_CRS:
        return {s[0][1] * s[1][2] - s[0][2] * s[1][1], s[0][2] * s[1][0] - s[0][0] * s[1][2],
                s[0][0] * s[1][1] - s[0][1] * s[1][0], 0.0f};
    case D3DSIO_NRM: {
        // The length comes from x, y and z, yet w is scaled by the same factor: (3, 0, 4, 10) has
        // f = 0.2 and gives (0.6, 0, 0.8, 2).
        float f = 1.0f / std::sqrt(Dot(s[0], s[0], 3));
        return each([&](int i) { return s[0][i] * f; });
    }
    // The cosine goes to x and the sine to y, the reverse of the order in the opcode's name.
    case D3DSIO_SINCOS: return {std::cos(s[0][0]), std::sin(s[0][0]), 0.0f, 0.0f};
    case D3DSIO_M4x4: return rows(4, 4);
    case D3DSIO_M4x3: return rows(3, 4);
    case D3DSIO_M3x4: return rows(4, 3);
    case D3DSIO_M3x3: return rows(3, 3);
    case D3DSIO_M3x2: return rows(2, 3);
    // The comparison code sits in the upper 16 bits of control, as it does for ifc and breakc.
    // Write turns the 1 or 0 back into a bool when the destination is the predicate.
    case D3DSIO_SETP: return each([&](int i) { return Compare(ins.control >> 16, s[0][i], s[1][i]) ? 1.0f : 0.0f; });
    default: return Vec{};
    }
}

// Samples planar textures for the quad and hands the other kinds to TextureAnyKind. An unbound
// sampler stays on this path, since there is no texture to ask for its kind.
void QuadMachine::Texture(const ShaderInstruction& ins) {
    uint32_t sampler = ins.source[1].index;
    const TextureView* tex = c_.textures[sampler];
    if (tex && tex->kind != TEXTURE_PLANAR) {
        TextureAnyKind(ins, *tex);
        return;
    }
    Vec coord[QUAD_LANES];
    float u[QUAD_LANES], v[QUAD_LANES];
    // Coordinates are read for all lanes, masked or not, because the level of detail is taken from
    // the whole quad. Reading them before any write also lets the destination be the coordinate
    // register.
    for (uint32_t lane = 0; lane < QUAD_LANES; ++lane) {
        coord[lane] = Fetch(ins.source[0], lane);
        u[lane] = coord[lane][0];
        v[lane] = coord[lane][1];
        bool project = ins.opcode == D3DSIO_TEX && ins.control == 1;
        // Control 1 marks a projected lookup. A w of zero skips the division and uses the
        // coordinates as they are.
        if (project && coord[lane][3] != 0.0f) {
            u[lane] /= coord[lane][3];
            v[lane] /= coord[lane][3];
        }
    }
    float lod = 0.0f;
    if (tex) {
        if (ins.opcode == D3DSIO_TEXLDD) {
            // The gradients of lane 0 serve the whole quad.
            Vec dx = Fetch(ins.source[2], 0), dy = Fetch(ins.source[3], 0);
            // Lays the gradients out as a quad's coordinates: lane 1 minus lane 0 is dx and lane 2
            // minus lane 0 is dy. With dx = (0.01, 0), du becomes {0, 0.01, dy[0], 0}, so QuadLod
            // can be used unchanged.
            float du[4] = {0.0f, dx[0], dy[0], 0.0f}, dv[4] = {0.0f, dx[1], dy[1], 0.0f};
            lod = QuadLod(*tex, du, dv);
        } else if (ins.opcode != D3DSIO_TEXLDL && LodMatters(*tex, c_.samplers[sampler])) {
            lod = QuadLod(*tex, u, v);
        }
    }
    for (uint32_t lane = 0; lane < QUAD_LANES; ++lane) {
        if (!(mask_ & (1u << lane))) continue;
        Vec r = {0.0f, 0.0f, 0.0f, 1.0f};  // an unbound sampler reads as opaque black
        if (tex) {
            // The quad's level is a starting point. An explicit level replaces it with the lane's
            // own w, while control 2 adds w as a bias, so lanes of one quad may sample different
            // levels.
            float l = lod;
            if (ins.opcode == D3DSIO_TEXLDL) l = coord[lane][3];
            if (ins.opcode == D3DSIO_TEX && ins.control == 2) l += coord[lane][3];
            Color4 c = SampleAtLod(*tex, c_.samplers[sampler], u[lane], v[lane], l);
            r = {c.r, c.g, c.b, c.a};
        }
        WriteTexel(ins, lane, r);
    }
}

// Cube and volume samples: three coordinates (divided by w for texldp), the level of detail
// from all three.
void QuadMachine::TextureAnyKind(const ShaderInstruction& ins, const TextureView& tex) {
    // Texture calls this with a bound texture, so no null check is needed.
    const SamplerSettings& sampler = c_.samplers[ins.source[1].index];
    Vec coord[QUAD_LANES];
    float xyz[QUAD_LANES][3];
    for (uint32_t lane = 0; lane < QUAD_LANES; ++lane) {
        coord[lane] = Fetch(ins.source[0], lane);
        // Decided per lane, so a lane whose w is zero keeps its raw coordinates while its
        // neighbours are still divided.
        bool project = ins.opcode == D3DSIO_TEX && ins.control == 1 && coord[lane][3] != 0.0f;
        for (int i = 0; i < 3; ++i) xyz[lane][i] = project ? coord[lane][i] / coord[lane][3] : coord[lane][i];
    }
    float lod = 0.0f;
    if (ins.opcode == D3DSIO_TEXLDD) {
        Vec dx = Fetch(ins.source[2], 0), dy = Fetch(ins.source[3], 0);
        // Takes lane 0's position along with its gradients, giving one level for the quad.
        lod = TextureGradientLod(tex, xyz[0], dx.data(), dy.data());
    } else if (ins.opcode != D3DSIO_TEXLDL && LodMatters(tex, sampler)) {
        lod = TextureQuadLod(tex, xyz);
    }
    for (uint32_t lane = 0; lane < QUAD_LANES; ++lane) {
        if (!(mask_ & (1u << lane))) continue;
        float l = lod;
        if (ins.opcode == D3DSIO_TEXLDL) l = coord[lane][3];
        if (ins.opcode == D3DSIO_TEX && ins.control == 2) l += coord[lane][3];
        Color4 c = SampleTextureAt(tex, sampler, xyz[lane], l);
        WriteTexel(ins, lane, {c.r, c.g, c.b, c.a});
    }
}

// Writes a texel through the sampler's swizzle.
void QuadMachine::WriteTexel(const ShaderInstruction& ins, uint32_t lane, const Vec& r) {
    // The swizzle selects texel channels before the destination mask is applied: {2, 1, 0, 3}
    // swaps red and blue.
    const uint8_t* sw = ins.source[1].swizzle;
    Vec swizzled = {r[sw[0]], r[sw[1]], r[sw[2]], r[sw[3]]};
    Write(ins, lane, swizzled);
}

// Lanes are numbered 0 and 1 in the first row, 2 and 3 in the second. For lane 3, dsx is lane 3
// minus lane 2 and dsy is lane 3 minus lane 1. Both lanes of a pair get the same difference.
void QuadMachine::Derivative(const ShaderInstruction& ins, bool y) {
    Vec v[QUAD_LANES];
    // Values are gathered from inactive lanes too, since an active lane's neighbour may be masked
    // off. They are read before the first write because the destination may be the source
    // register.
    for (uint32_t lane = 0; lane < QUAD_LANES; ++lane) v[lane] = Fetch(ins.source[0], lane);
    for (uint32_t lane = 0; lane < QUAD_LANES; ++lane) {
        if (!(mask_ & (1u << lane))) continue;
        // Differences within the lane's row (dsx) or column (dsy).
        uint32_t a = y ? (lane & 1) : (lane & 2), b = y ? a + 2 : a + 1;
        Vec d;
        for (int i = 0; i < 4; ++i) d[i] = v[b][i] - v[a][i];
        Write(ins, lane, d);
    }
}

// Returns a bit for each lane that passes, judged on the first component after the swizzle. The
// result ignores mask_, so callers must combine it with the active lanes. The operand argument
// matters just for the nonzero test, not for ifc and breakc.
uint32_t QuadMachine::CompareLanes(const ShaderInstruction& ins, uint32_t operand) const {
    uint32_t result = 0;
    for (uint32_t lane = 0; lane < QUAD_LANES; ++lane) {
        bool pass;
        if (ins.opcode == D3DSIO_IFC || ins.opcode == D3DSIO_BREAKC) {
            pass = Compare(ins.control >> 16, Fetch(ins.source[0], lane)[0], Fetch(ins.source[1], lane)[0]);
        } else {
            pass = Fetch(ins.source[operand], lane)[0] != 0.0f;
        }
        if (pass) result |= 1u << lane;
    }
    return result;
}

// Steps through the code once for the whole quad. Branches do not jump: they change mask_, and a
// block with no active lane is still walked through, which keeps the if and loop stacks balanced.
void QuadMachine::Run() {
    // Outputs the program leaves unwritten must have a defined value, so colours start at zero.
    for (auto& lane : out_->color) lane[0] = lane[1] = lane[2] = lane[3] = 0.0f;
    // The extra targets are cleared just when the program has a colour output other than 0, which
    // saves the work for the common single-output shader.
    if (p_.colorOutMask & ~1u) std::memset(out_->extraColor, 0, sizeof out_->extraColor);
    out_->depthWritten = p_.writesDepth;
    // Lanes that never reach a depth write keep the depth they came in with.
    for (uint32_t lane = 0; lane < QUAD_LANES; ++lane) out_->depth[lane] = in_.depth[lane];
    std::vector<IfFrame> ifs;
    std::vector<LoopFrame> loops;
    // The stack depths at the call let ret discard ifs and loops the subroutine left open.
    struct CallFrame {
        size_t returnPc;
        uint32_t savedMask;
        size_t ifDepth, loopDepth;
    };
    std::vector<CallFrame> calls;
    constexpr size_t SHADER_MAX_CALL_DEPTH = 4;
    auto labelPc = [&](uint32_t label) -> int64_t {
        for (const auto& l : p_.labels)
            if (l.first == label) return int64_t(l.second);
        return -1;
    };
    const std::vector<ShaderInstruction>& code = p_.code;
    uint32_t steps = 0;
    // The increment also runs after a jump, so handlers set pc to the instruction before the one
    // to run next.
    for (size_t pc = 0; pc < code.size(); ++pc) {
        const ShaderInstruction& ins = code[pc];
        if (++steps > (1u << 20)) break;  // loops are bounded by 255 iterations, nesting by 24
        switch (ins.opcode) {
        case D3DSIO_NOP: break;
        case D3DSIO_TEX:
        case D3DSIO_TEXLDD:
        case D3DSIO_TEXLDL: Texture(ins); break;
        case D3DSIO_DSX: Derivative(ins, false); break;
        case D3DSIO_DSY: Derivative(ins, true); break;
        // Tests the raw register, without swizzle or modifier, in the components named by the
        // destination mask. A killed lane is recorded in killMask and goes on running, so its
        // values stay available to its neighbours' derivatives.
        case D3DSIO_TEXKILL:
            for (uint32_t lane = 0; lane < QUAD_LANES; ++lane) {
                if (!(mask_ & (1u << lane))) continue;
                Vec scratch;
                const float* v = Register(ins.source[0].file, ins.source[0].index, lane, scratch);
                for (int i = 0; i < 4; ++i)
                    if ((ins.dest.mask & (1u << i)) && v[i] < 0.0f) out_->killMask |= 1u << lane;
            }
            break;
        case D3DSIO_IF:
        case D3DSIO_IFC: {
            uint32_t cond = CompareLanes(ins);
            // Save the mask before narrowing it; else and endif rebuild theirs from this copy.
            ifs.push_back({mask_, cond});
            mask_ &= cond;
            break;
        }
        case D3DSIO_ELSE:
            // Lanes that broke out of the loop must not come back to life through the saved outer
            // mask. With outer 1111, condition 0011 and broken 0100 the else branch runs lane mask
            // 1000.
            if (!ifs.empty()) mask_ = ifs.back().outerMask & ~ifs.back().condition & ~(loops.empty() ? 0u : loops.back().broken);
            break;
        case D3DSIO_ENDIF:
            if (!ifs.empty()) {
                mask_ = ifs.back().outerMask & ~(loops.empty() ? 0u : loops.back().broken);
                ifs.pop_back();
            }
            break;
        case D3DSIO_REP:
        case D3DSIO_LOOP: {
            // The integer constant holds the count, the start value and the step, in that order.
            // It is source 0 of rep and source 1 of loop.
            const int* n = c_.constI[ins.source[ins.opcode == D3DSIO_LOOP ? 1 : 0].index & 15];
            int32_t count = std::clamp(n[0], 0, 255);
            // The step is 0 for rep, so it leaves an enclosing loop's counter alone. The old
            // counter has to be saved before it is overwritten below.
            LoopFrame f = {mask_, 0, count, ins.opcode == D3DSIO_LOOP ? n[2] : 0, loop_, pc};
            // No frame is pushed for an empty loop, so its closing instruction has to be skipped
            // as well.
            if (count == 0) {
                pc = size_t(ins.jump);  // past the end of the loop
                break;
            }
            if (ins.opcode == D3DSIO_LOOP) loop_ = n[1];
            loops.push_back(f);
            break;
        }
        case D3DSIO_ENDREP:
        case D3DSIO_ENDLOOP: {
            if (loops.empty()) break;
            LoopFrame& f = loops.back();
            // A loop with count 3, start 0 and step 2 runs its body with the counter at 0, 2 and
            // 4, then ends as remaining reaches 0.
            --f.remaining;
            loop_ += f.step;
            mask_ = f.outerMask & ~f.broken;
            // Ends early once all entering lanes have broken out. A loop reached with no active
            // lane therefore makes a single idle pass.
            if (f.remaining > 0 && mask_ != 0) {
                // The increment moves past the opening instruction, so the frame is not pushed
                // again and the counter is not reset.
                pc = f.start;
            } else {
                // Lanes that broke out resume after the loop. The frame is a reference into the
                // stack, so it must be read before the pop.
                mask_ = f.outerMask;
                if (code[f.start].opcode == D3DSIO_LOOP) loop_ = f.savedLoop;
                loops.pop_back();
            }
            break;
        }
        case D3DSIO_LABEL:
            if (calls.empty()) return;  // main ran into the subroutines: it has ended
            break;
        case D3DSIO_RET:
            if (calls.empty()) return;
            // This is the index of the call itself; the increment continues after it.
            pc = calls.back().returnPc;
            mask_ = calls.back().savedMask;
            ifs.resize(calls.back().ifDepth);
            loops.resize(calls.back().loopDepth);
            calls.pop_back();
            break;
        case D3DSIO_CALL:
        case D3DSIO_CALLNZ: {
            uint32_t lanes = mask_;
            // Source 0 of a call is the label, so the condition of callnz is source 1.
            if (ins.opcode == D3DSIO_CALLNZ) lanes &= CompareLanes(ins, 1);
            int64_t target = labelPc(ins.source[0].index);
            // A call with no lanes, an unknown label or too many open calls is passed over as if
            // it were not there.
            if (lanes == 0 || target < 0 || calls.size() >= SHADER_MAX_CALL_DEPTH) break;
            calls.push_back({pc, mask_, ifs.size(), loops.size()});
            mask_ = lanes;
            pc = size_t(target);  // the label itself; execution continues after it
            break;
        }
        case D3DSIO_BREAK:
        case D3DSIO_BREAKC:
        case D3DSIO_BREAKP:
            if (!loops.empty()) {
                // Inside an if, the lanes must also be noted in the frame, because else and endif
                // restore mask_ from a copy made before the break. The rest of the body is still
                // walked through, without these lanes.
                uint32_t leaving = ins.opcode == D3DSIO_BREAK ? mask_ : (mask_ & CompareLanes(ins));
                loops.back().broken |= leaving;
                mask_ &= ~leaving;
            }
            break;
        // Everything else is computed lane by lane. An opcode that ArithmeticOf does not know
        // writes zeros to its destination.
        default:
            for (uint32_t lane = 0; lane < QUAD_LANES; ++lane) {
                if (!(mask_ & (1u << lane))) continue;
                Vec r;
                Arithmetic(ins, lane, r);
                Write(ins, lane, r);
            }
            break;
        }
    }
}

constexpr uint64_t SHADER_DECODE_MAX_TEXELS = 65536;  // larger textures are sampled in place

bool AddressForWide(uint32_t mode, int64_t index, int64_t size, int64_t* out) {
    return AddressTexel(DWORD(mode), index, size, out);
}

// Expands a level to float texels (r, g, b, a each), one texel of room after them.
void ExpandLevel(const SurfaceView& level, std::vector<float>* texels) {
    // Four floats per texel plus one spare texel: a 2 by 2 level takes 20 floats, with the border
    // going in the last four.
    texels->resize((size_t(level.width) * level.height + 1) * 4);
    float* out = texels->data();
    uint32_t bpp = BytesPerPixel(level.format);
    const bool eightBit = level.format == D3DFMT_A8R8G8B8 || level.format == D3DFMT_X8R8G8B8;  // DecodeColor inline
    for (uint32_t y = 0; y < level.height; ++y) {
        // The row offset is computed as a signed value, so a negative pitch steps backwards
        // through memory.
        const uint8_t* row = level.bits + ptrdiff_t(y) * level.pitch;
        for (uint32_t x = 0; x < level.width; ++x, out += 4) {
            const uint8_t* texel = row + size_t(x) * bpp;
            if (eightBit) {
                // These formats store blue in the lowest byte, so red is read from byte 2 and blue
                // from byte 0.
                out[0] = Unorm8(texel[2]);
                out[1] = Unorm8(texel[1]);
                out[2] = Unorm8(texel[0]);
                // The fourth byte of X8R8G8B8 carries no alpha, so the texel counts as opaque.
                out[3] = level.format == D3DFMT_A8R8G8B8 ? Unorm8(texel[3]) : 1.0f;
                continue;
            }
            Color4 c = DecodeColor(level.format, texel);
            out[0] = c.r;
            out[1] = c.g;
            out[2] = c.b;
            out[3] = c.a;
        }
    }
}

}  // namespace

// One texture's last expansion: the level's bytes it was made from and the border colour in
// its last texel. Whatever writes the level (a lock, a copy, a fill, a draw into it) changes the
// bytes, so comparing them is what decides a reuse.
struct DecodedTexelCache {
    const uint8_t* bits = nullptr;
    int32_t pitch = 0;
    uint32_t width = 0, height = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    float border[4] = {};
    std::vector<uint8_t> source;  // the level's rows, packed
    // Shared with the contexts that use it, so a replaced expansion lives on until the last of
    // them lets go.
    std::shared_ptr<const std::vector<float>> texels;
};

namespace {

std::mutex decodedTexelsLock;  // guards every texture's cache: draws may be prepared on several threads

bool SameSource(const DecodedTexelCache& cache, const SurfaceView& level, const float border[4]) {
    // The cheap fields are compared first. Matching sizes and format also ensure that the packed
    // copy is as long as the rows compared below. The border is compared bit by bit, which at
    // worst causes a needless decode.
    if (cache.bits != level.bits || cache.pitch != level.pitch || cache.width != level.width ||
        cache.height != level.height || cache.format != level.format || std::memcmp(cache.border, border, 16) != 0)
        return false;
    // Just the texels of a row count; padding up to the pitch is neither stored nor compared.
    size_t rowBytes = size_t(level.width) * BytesPerPixel(level.format);
    for (uint32_t y = 0; y < level.height; ++y)
        if (std::memcmp(cache.source.data() + y * rowBytes, level.bits + ptrdiff_t(y) * level.pitch, rowBytes) != 0)
            return false;
    return true;
}

// The expansion of a level with the border after it, from the texture's cache when the level's
// bytes have not changed since, else decoded now and kept in place of the previous one.
std::shared_ptr<const std::vector<float>> ExpandedLevel(const TextureView& t, const SurfaceView& level,
                                                        const float border[4]) {
    // Held through the decode as well, so two draws that need the same level do not both expand
    // it.
    std::lock_guard<std::mutex> hold(decodedTexelsLock);
    if (!t.decoded) t.decoded = std::make_shared<DecodedTexelCache>();
    DecodedTexelCache& cache = *t.decoded;
    if (cache.texels && SameSource(cache, level, border)) return cache.texels;
    // A new vector is made instead of refilling the cached one, which another context may still be
    // reading.
    auto texels = std::make_shared<std::vector<float>>();
    ExpandLevel(level, texels.get());
    std::memcpy(texels->data() + size_t(level.width) * level.height * 4, border, 16);
    size_t rowBytes = size_t(level.width) * BytesPerPixel(level.format);
    cache.source.resize(rowBytes * level.height);
    for (uint32_t y = 0; y < level.height; ++y)
        std::memcpy(cache.source.data() + y * rowBytes, level.bits + ptrdiff_t(y) * level.pitch, rowBytes);
    cache.bits = level.bits;
    cache.pitch = level.pitch;
    cache.width = level.width;
    cache.height = level.height;
    cache.format = level.format;
    std::memcpy(cache.border, border, 16);
    cache.texels = texels;
    return texels;
}

// Decodes a sampler's texture for the wide form's point sampler when the level of detail
// cannot change a sample and the filter is point: every sample is then a texel of one level.
void DecodePointTexture(const TextureView& t, const SamplerSettings& s,
                        std::shared_ptr<const std::vector<float>>* texels, WidePointTexture* view) {
    // When a condition below is not met the function returns with texels and view untouched, so
    // the caller must have reset them.
    bool point = s.minFilter == D3DTEXF_POINT || s.minFilter == D3DTEXF_NONE;
    if (!point || LodMatters(t, s)) return;
    // The sampler's level limit may exceed the chain: a limit of 5 on a texture with 3 levels
    // picks level 2.
    const SurfaceView& level = t.levels[std::min(s.maxMipLevel, t.levelCount - 1)];
    if (uint64_t(level.width) * level.height > SHADER_DECODE_MAX_TEXELS) return;
    const float border[4] = {s.border.r, s.border.g, s.border.b, s.border.a};
    *texels = ExpandedLevel(t, level, border);
    // A bare pointer into the shared vector: it is valid as long as the caller keeps *texels.
    view->texels = (*texels)->data();
    view->width = level.width;
    view->height = level.height;
    view->addressU = uint32_t(s.addressU);
    view->addressV = uint32_t(s.addressV);
    bool pow2 = (level.width & (level.width - 1)) == 0 && (level.height & (level.height - 1)) == 0;
    bool clamp = pow2 && s.addressU == D3DTADDRESS_CLAMP && s.addressV == D3DTADDRESS_CLAMP;
    // The shortcuts need both sizes to be powers of two and both directions clamped: 128 by 64
    // gets WIDE_CLAMP_SMALL, 256 by 64 gets WIDE_CLAMP_POW2, anything else 0.
    view->clampPow2 = !clamp ? 0 : level.width <= 128 && level.height <= 128 ? WIDE_CLAMP_SMALL : WIDE_CLAMP_POW2;
    view->sizeFloat[0] = float(level.width);
    view->sizeFloat[1] = float(level.height);
    view->last[0] = int32_t(level.width) - 1;
    view->last[1] = int32_t(level.height) - 1;
    view->lastFloat[0] = float(view->last[0]);
    view->lastFloat[1] = float(view->last[1]);
    // Shift from a row number to its byte offset: an expanded texel is 16 bytes, hence the 4. A
    // width of 64 gives 6 + 4 = 10, or 1024 bytes per row.
    view->rowShift = pow2 ? uint32_t(__builtin_ctz(level.width)) + 4 : 0;
    view->address = AddressForWide;
}

}  // namespace

// Gathers what a draw's shader runs need. The context keeps pointers to the program and the
// textures, so both must outlive it.
void PrepareShaderContext(const DrawState& state, const ShaderProgram& program, ShaderContext* c) {
    c->program = &program;
    std::memcpy(c->constF, state.psConstantsF, sizeof c->constF);
    std::memcpy(c->constI, state.psConstantsI, sizeof c->constI);
    std::memcpy(c->constB, state.psConstantsB, sizeof c->constB);
    // Constants defined in the shader take precedence over those set on the device, so they are
    // copied after them.
    for (const auto& d : program.floatDefs) std::memcpy(c->constF[d.first], d.second.data(), sizeof c->constF[0]);
    for (const auto& d : program.intDefs) std::memcpy(c->constI[d.first], d.second.data(), sizeof c->constI[0]);
    for (const auto& d : program.boolDefs) c->constB[d.first] = d.second;
    for (uint32_t s = 0; s < SAMPLER_COUNT; ++s) {
        c->textures[s] = (program.samplerMask & (1u << s)) && IsSampleable(state.textures[s]) ? state.textures[s] : nullptr;
        // A texture of another kind than its sampler's declaration reads as no texture.
        const uint8_t kindOfType[5] = {0xFF, 0xFF, TEXTURE_PLANAR, TEXTURE_CUBE, TEXTURE_VOLUME};
        // The range check comes first because the type indexes the table. A sampler cleared here
        // reads as opaque black in the interpreter.
        if (c->textures[s] && (program.samplerType[s] > 4 || c->textures[s]->kind != kindOfType[program.samplerType[s]]))
            c->textures[s] = nullptr;
        c->samplers[s] = ReadSampler(state.samplerStates[s]);
    }
    c->cullMode = state.renderStates[D3DRS_CULLMODE];
    // The atomic counter gives each prepared context its own number, even across threads; counting
    // starts at 1.
    static std::atomic<uint64_t> serials{0};
    c->serial = ++serials;
    if (program.wide) {
        c->wideConst.assign(size_t(program.wide->constRowCount) * WIDE_LANES, 0.0f);
        // Reads the constants from the context, so it has to follow the merging of the shader's
        // own definitions.
        BroadcastWideConstants(*c, c->wideConst.data());
        for (uint32_t s = 0; s < SAMPLER_COUNT; ++s) {
            // Cleared first because a context may be reused and DecodePointTexture leaves its
            // outputs alone when it declines a texture.
            c->pointTextures[s] = WidePointTexture();
            c->pointTexels[s].reset();
            if (c->textures[s] && c->textures[s]->kind == TEXTURE_PLANAR)
                DecodePointTexture(*c->textures[s], c->samplers[s], &c->pointTexels[s], &c->pointTextures[s]);
        }
    }
}

// Expects a context filled by PrepareShaderContext. The machine is built anew for each quad, so no
// register state carries over.
void RunShaderQuad(const ShaderContext& context, const QuadAttributes& in, QuadOutput* out) {
    QuadMachine machine(context, in, out);
    machine.Run();
}

}  // namespace d3d9pipe
