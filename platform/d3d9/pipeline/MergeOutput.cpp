// Output merger: alpha test, stencil and depth, blend factors and operations, write mask.
#include "MergeOutput.h"
#include "PixelMath.h"

#include <algorithm>
#include <cmath>

namespace d3d9pipe {
namespace {

// Turns a draw's render states into MergeSettings once through ReadMerge, then applies them pixel
// by pixel through MergePixel or MergePixelTargets. Both run PassTests first, which may update
// stencil and depth in place and can end the pixel, and then WriteTarget, which blends with the
// stored colour and writes it back. Each pixel reads what earlier pixels left in the surfaces, so
// overlapping pixels must be merged in drawing order. Settings are only read after ReadMerge,
// while the surfaces they point to are the shared state that changes.
Color4 ColorFromD3D(D3DCOLOR c) {
    return {float((c >> 16) & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f, float(c & 0xFF) / 255.0f,
            float(c >> 24) / 255.0f};
}

// The result stays within 0..max as long as value does. The saturating operations stop at the
// ends, while INCR and DECR wrap through the mask: with max 255, 255 + 1 becomes 0 and 0 - 1
// becomes 255.
uint32_t StencilOp(DWORD op, uint32_t value, uint32_t ref, uint32_t max) {
    switch (op) {
    case D3DSTENCILOP_ZERO: return 0;
    case D3DSTENCILOP_REPLACE: return ref & max;
    case D3DSTENCILOP_INCRSAT: return value < max ? value + 1 : max;
    case D3DSTENCILOP_DECRSAT: return value > 0 ? value - 1 : 0;
    case D3DSTENCILOP_INVERT: return ~value & max;
    case D3DSTENCILOP_INCR: return (value + 1) & max;
    case D3DSTENCILOP_DECR: return (value - 1) & max;
    case D3DSTENCILOP_KEEP:
    default: return value;
    }
}

struct Rgba {
    float c[4];
};

// Blend factor for one channel (index 0..2 colour, 3 alpha).
float Factor(DWORD blend, int ch, const Rgba& s, const Rgba& d, const Color4& bf) {
    const float bfc[4] = {bf.r, bf.g, bf.b, bf.a};
    switch (blend) {
    case D3DBLEND_ZERO: return 0.0f;
    case D3DBLEND_ONE: return 1.0f;
    case D3DBLEND_SRCCOLOR: return s.c[ch];
    case D3DBLEND_INVSRCCOLOR: return 1.0f - s.c[ch];
    case D3DBLEND_SRCALPHA: return s.c[3];
    case D3DBLEND_INVSRCALPHA: return 1.0f - s.c[3];
    case D3DBLEND_DESTALPHA: return d.c[3];
    case D3DBLEND_INVDESTALPHA: return 1.0f - d.c[3];
    case D3DBLEND_DESTCOLOR: return d.c[ch];
    case D3DBLEND_INVDESTCOLOR: return 1.0f - d.c[ch];
    // Colour takes the smaller of source alpha and the room left in destination alpha: source 0.75
    // over destination 0.5 gives 0.5. Alpha itself uses factor 1.
    case D3DBLEND_SRCALPHASAT: return ch == 3 ? 1.0f : std::min(s.c[3], 1.0f - d.c[3]);
    case D3DBLEND_BLENDFACTOR: return bfc[ch];
    case D3DBLEND_INVBLENDFACTOR: return 1.0f - bfc[ch];
    default: return 1.0f;
    }
}

float BlendChannel(DWORD op, float s, float sf, float d, float df) {
    switch (op) {
    case D3DBLENDOP_SUBTRACT: return s * sf - d * df;
    case D3DBLENDOP_REVSUBTRACT: return d * df - s * sf;
    // MIN and MAX compare the raw colours and ignore both factors.
    case D3DBLENDOP_MIN: return std::min(s, d);
    case D3DBLENDOP_MAX: return std::max(s, d);
    case D3DBLENDOP_ADD:
    default: return s * sf + d * df;
    }
}

// BOTHSRCALPHA and BOTHINVSRCALPHA set both factors from the source blend alone.
void ResolveBoth(DWORD* src, DWORD* dest) {
    // The incoming destination blend is overwritten in both cases, whatever it held. Other source
    // blends leave the pair untouched.
    if (*src == D3DBLEND_BOTHSRCALPHA) {
        *src = D3DBLEND_SRCALPHA;
        *dest = D3DBLEND_INVSRCALPHA;
    } else if (*src == D3DBLEND_BOTHINVSRCALPHA) {
        *src = D3DBLEND_INVSRCALPHA;
        *dest = D3DBLEND_SRCALPHA;
    }
}

}  // namespace

MergeSettings ReadMerge(const DrawState& state) {
    const DWORD* rs = state.renderStates;
    MergeSettings m;
    m.target = state.renderTarget;
    m.depthStencil = state.depthStencil;
    m.alphaTest = rs[D3DRS_ALPHATESTENABLE] != 0;
    m.alphaFunc = rs[D3DRS_ALPHAFUNC];
    m.alphaRef = rs[D3DRS_ALPHAREF] & 0xFF;
    bool hasDepth = m.depthStencil.bits && DepthBits(m.depthStencil.format) != 0;
    // Any value but D3DZB_FALSE enables the test, so D3DZB_USEW behaves like D3DZB_TRUE here.
    m.depthTest = hasDepth && rs[D3DRS_ZENABLE] != D3DZB_FALSE;
    // Depth is written only while the depth test is on, so PassTests can rely on z having been
    // computed when it writes.
    m.depthWrite = m.depthTest && rs[D3DRS_ZWRITEENABLE] != 0;
    m.depthFunc = rs[D3DRS_ZFUNC];
    // Independent of depthTest: stencil still runs with ZENABLE off, provided the format has
    // stencil bits.
    m.stencil = hasDepth && StencilBits(m.depthStencil.format) != 0 && rs[D3DRS_STENCILENABLE] != 0;
    m.twoSided = rs[D3DRS_TWOSIDEDSTENCILMODE] != 0;
    m.front = {rs[D3DRS_STENCILFUNC], rs[D3DRS_STENCILFAIL], rs[D3DRS_STENCILZFAIL], rs[D3DRS_STENCILPASS]};
    m.back = {rs[D3DRS_CCW_STENCILFUNC], rs[D3DRS_CCW_STENCILFAIL], rs[D3DRS_CCW_STENCILZFAIL],
              rs[D3DRS_CCW_STENCILPASS]};
    // 8 stencil bits give 255. A format without stencil gives 0, which clears the reference and
    // both masks below.
    uint32_t stencilMax = (1u << StencilBits(m.depthStencil.format)) - 1;
    m.stencilRef = rs[D3DRS_STENCILREF] & stencilMax;
    m.stencilMask = rs[D3DRS_STENCILMASK] & stencilMax;
    m.stencilWriteMask = rs[D3DRS_STENCILWRITEMASK] & stencilMax;
    m.blend = rs[D3DRS_ALPHABLENDENABLE] != 0;
    m.srcBlend = rs[D3DRS_SRCBLEND];
    m.destBlend = rs[D3DRS_DESTBLEND];
    m.blendOp = rs[D3DRS_BLENDOP];
    // Must come before the copy to the alpha blends below, so that they inherit factors Factor can
    // handle.
    ResolveBoth(&m.srcBlend, &m.destBlend);
    if (rs[D3DRS_SEPARATEALPHABLENDENABLE]) {
        m.srcBlendAlpha = rs[D3DRS_SRCBLENDALPHA];
        m.destBlendAlpha = rs[D3DRS_DESTBLENDALPHA];
        m.blendOpAlpha = rs[D3DRS_BLENDOPALPHA];
        ResolveBoth(&m.srcBlendAlpha, &m.destBlendAlpha);
    } else {
        m.srcBlendAlpha = m.srcBlend;
        m.destBlendAlpha = m.destBlend;
        m.blendOpAlpha = m.blendOp;
    }
    m.blendFactor = ColorFromD3D(rs[D3DRS_BLENDFACTOR]);
    m.colorWriteMask = rs[D3DRS_COLORWRITEENABLE] & 0xF;
    // Shader colours reach targets of 8-bit channels (or fewer) in 8-bit steps.
    m.quantizeSource = MaxChannelBits(m.target.format) <= 8;
    m.floatTarget = IsFloatFormat(m.target.format);
    const D3DRENDERSTATETYPE masks[3] = {D3DRS_COLORWRITEENABLE1, D3DRS_COLORWRITEENABLE2, D3DRS_COLORWRITEENABLE3};
    // Index i stands for render target i + 1, here and in extraMask.
    for (uint32_t i = 0; i + 1 < MAX_RENDER_TARGETS; ++i) {
        MergeSettings::ExtraTarget& e = m.extra[i];
        e.view = state.extraTargets[i];
        // An unbound target keeps its defaults and a clear bit in extraMask, so MergePixelTargets
        // skips it.
        if (!e.view.bits) continue;
        e.colorWriteMask = rs[masks[i]] & 0xF;
        e.quantizeSource = MaxChannelBits(e.view.format) <= 8;
        e.floatTarget = IsFloatFormat(e.view.format);
        m.extraMask |= 1u << i;
    }
    return m;
}

bool CompareValues(DWORD func, uint32_t value, uint32_t reference) {
    switch (func) {
    case D3DCMP_NEVER: return false;
    case D3DCMP_LESS: return value < reference;
    case D3DCMP_EQUAL: return value == reference;
    case D3DCMP_LESSEQUAL: return value <= reference;
    case D3DCMP_GREATER: return value > reference;
    case D3DCMP_NOTEQUAL: return value != reference;
    case D3DCMP_GREATEREQUAL: return value >= reference;
    case D3DCMP_ALWAYS:
    default: return true;
    }
}

float ToBlenderInput(float c, bool quantize) {
    // Written as a negated comparison so that NaN also becomes 0 and never reaches the integer
    // conversion below.
    if (!(c > 0.0f)) return 0.0f;
    if (c >= 1.0f) return 1.0f;
    // Rounds to the nearest step: 0.5 * 255 + 0.5 is 128, so 0.5 becomes step 128.
    return quantize ? Unorm8(uint32_t(c * 255.0f + 0.5f)) : c;
}

namespace {

// Alpha test, then depth and stencil; false when the pixel is discarded.
bool PassTests(const MergeSettings& m, int32_t x, int32_t y, float alpha, float depth, bool clockwise) {
    if (m.alphaTest) {
        float a = m.floatTarget ? alpha : ToBlenderInput(alpha, m.quantizeSource);
        // The comparison is made in 8-bit integers even for a float target, whose alpha is clamped
        // here for the test alone. Alpha 0.5 becomes 128 and passes GREATEREQUAL against a
        // reference of 128.
        uint32_t a8 = uint32_t(std::floor(ToBlenderInput(a, false) * 255.0f + 0.5f));
        // Leaves before any stencil or depth access, so a pixel failing the alpha test changes
        // neither buffer.
        if (!CompareValues(m.alphaFunc, a8, m.alphaRef)) return false;
    }
    // Must precede the address calculation, since the depth surface may be absent when both tests
    // are off.
    if (!m.depthTest && !m.stencil) return true;
    const SurfaceView& ds = m.depthStencil;
    uint8_t* dp = ds.bits + ptrdiff_t(y) * ds.pitch + size_t(x) * BytesPerPixel(ds.format);
    // Stays true with the depth test off, so a passing stencil test then selects the pass
    // operation.
    bool depthPass = true;
    uint32_t z = 0;
    if (m.depthTest) {
        z = DepthFromFloat(ds.format, depth);
        // Both sides are integers in the buffer's own precision, which makes EQUAL exact for
        // depths that round to the same step.
        depthPass = CompareValues(m.depthFunc, z, ReadDepth(ds.format, dp));
    }
    if (m.stencil) {
        const StencilFace& face = m.twoSided && !clockwise ? m.back : m.front;
        uint32_t stored = ReadStencil(ds.format, dp);
        uint32_t max = (1u << StencilBits(ds.format)) - 1;
        // The reference is the left operand: LESS passes when the masked reference is below the
        // masked stored value.
        bool stencilPass = CompareValues(face.func, m.stencilRef & m.stencilMask, stored & m.stencilMask);
        DWORD op = !stencilPass ? face.fail : (!depthPass ? face.zFail : face.pass);
        // The operation takes the unmasked stored value and reference; stencilMask affects only
        // the comparison.
        uint32_t next = StencilOp(op, stored, m.stencilRef, max);
        // Written before either failure return, because the fail and zFail operations must take
        // effect on discarded pixels too. Bits outside the write mask survive: stored 0xAB, next
        // 0x0C and mask 0x0F give 0xAC.
        WriteStencil(ds.format, (stored & ~m.stencilWriteMask) | (next & m.stencilWriteMask), dp);
        if (!stencilPass) return false;
    }
    if (!depthPass) return false;
    if (m.depthWrite) WriteDepth(ds.format, z, dp);
    return true;
}

// Blends a colour into one target's pixel and writes the channels of its mask.
void WriteTarget(const MergeSettings& m, const SurfaceView& rt, uint32_t writeMask, bool quantize, bool floatTarget,
                 int32_t x, int32_t y, const float color[4]) {
    if (writeMask == 0) return;
    Rgba s;
    for (int i = 0; i < 4; ++i) s.c[i] = floatTarget ? color[i] : ToBlenderInput(color[i], quantize);
    uint8_t* p = rt.bits + ptrdiff_t(y) * rt.pitch + size_t(x) * BytesPerPixel(rt.format);
    Rgba out = s;
    // The target is read only when blending or a partial mask needs its old contents.
    if (m.blend || writeMask != 0xF) {
        Color4 dc = DecodeColor(rt.format, p);
        Rgba d = {{dc.r, dc.g, dc.b, dc.a}};
        if (m.blend) {
            // Results go to out while s stays intact, since later channels' factors still read the
            // source colour and alpha.
            for (int ch = 0; ch < 3; ++ch) {
                out.c[ch] = BlendChannel(m.blendOp, s.c[ch], Factor(m.srcBlend, ch, s, d, m.blendFactor), d.c[ch],
                                         Factor(m.destBlend, ch, s, d, m.blendFactor));
            }
            out.c[3] = BlendChannel(m.blendOpAlpha, s.c[3], Factor(m.srcBlendAlpha, 3, s, d, m.blendFactor), d.c[3],
                                    Factor(m.destBlendAlpha, 3, s, d, m.blendFactor));
        }
        for (int ch = 0; ch < 4; ++ch) {
            // The whole pixel is encoded below, so masked channels must carry their old values.
            // Bit 0 is red and bit 3 alpha.
            if (!(writeMask & (1u << ch))) out.c[ch] = d.c[ch];
        }
    }
    EncodeColor(rt.format, {out.c[0], out.c[1], out.c[2], out.c[3]}, p);
}

}  // namespace

void MergePixel(const MergeSettings& m, int32_t x, int32_t y, const float color[4], float depth, bool clockwise) {
    if (!PassTests(m, x, y, color[3], depth, clockwise)) return;
    WriteTarget(m, m.target, m.colorWriteMask, m.quantizeSource, m.floatTarget, x, y, color);
}

void MergePixelTargets(const MergeSettings& m, int32_t x, int32_t y, const float* const colors[MAX_RENDER_TARGETS],
                       uint32_t written, float depth, bool clockwise) {
    // colors[0] must be readable even when bit 0 of written is clear, because its alpha always
    // feeds the tests.
    if (!PassTests(m, x, y, colors[0][3], depth, clockwise)) return;
    if (written & 1u) WriteTarget(m, m.target, m.colorWriteMask, m.quantizeSource, m.floatTarget, x, y, colors[0]);
    for (uint32_t i = 0; i + 1 < MAX_RENDER_TARGETS; ++i) {
        const MergeSettings::ExtraTarget& e = m.extra[i];
        // written counts from target 0, extraMask from target 1, hence the 2u: i = 0 checks bit 1,
        // for oC1. The colour pointer is used only when both bits are set.
        if ((m.extraMask & (1u << i)) && (written & (2u << i)))
            WriteTarget(m, e.view, e.colorWriteMask, e.quantizeSource, e.floatTarget, x, y, colors[i + 1]);
    }
}

}  // namespace d3d9pipe
