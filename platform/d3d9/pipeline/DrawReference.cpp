// The reference pixel path: plain per-quad interpolation, stages or shader, generic merger.
#include "DrawContext.h"

namespace d3d9pipe {

// Fills all four lanes whatever q.mask says; coverage is applied later, through the live mask
// given to MergeQuad. Colours are left unset when colors is false, and so is each texture set
// whose bit in texSetMask is clear, so the caller must not read those.
void InterpolateQuad(const DrawContext&, const Triangle& t, const Quad& q, uint32_t texSetMask, bool colors,
                     QuadAttributes* out) {
    out->frontFacing = t.clockwise;
    for (uint32_t lane = 0; lane < QUAD_LANES; ++lane) {
        // Bit 0 of the lane steps x and bit 1 steps y: lane 2 is the pixel at (q.x, q.y + 1).
        int32_t x = q.x + int32_t(lane & 1), y = q.y + int32_t(lane >> 1);
        float dx = float(x - t.ox), dy = float(y - t.oy);
        // One factor per pixel serves colours and texture coordinates; depth is evaluated without
        // it.
        float r = PerspectiveFactor(t, dx, dy);
        out->depth[lane] = DepthAt(t, dx, dy);
        out->position[lane][0] = float(x);
        out->position[lane][1] = float(y);
        if (colors) {
            for (uint32_t ch = 0; ch < 4; ++ch) {
                out->diffuse[lane][ch] = ColorAt(t, PLANE_DIFFUSE + ch, dx, dy, r);
                out->specular[lane][ch] = ColorAt(t, PLANE_SPECULAR + ch, dx, dy, r);
            }
        }
        for (uint32_t set = 0; set < 8; ++set) {
            if (!(texSetMask & (1u << set))) continue;
            for (uint32_t ch = 0; ch < 4; ++ch) out->tex[set][lane][ch] = AttributeAt(t, PLANE_TEX + 4 * set + ch, dx, dy, r);
        }
    }
}

void MergeQuad(const DrawContext& c, const Triangle& t, const Quad& q, const QuadAttributes& in, QuadOutput& out,
               uint32_t live) {
    // oC1..oC3 reach targets 1..3 only from a shader that writes them.
    uint32_t written = c.shader && c.merge.extraMask ? c.shader->program->colorOutMask : 0;
    for (uint32_t lane = 0; lane < QUAD_LANES; ++lane) {
        if (!(live & (1u << lane))) continue;
        // A depth written by the shader replaces the interpolated one for the merge, but fog below
        // still takes the interpolated depth.
        float depth = out.depthWritten ? out.depth[lane] : in.depth[lane];
        int32_t x = q.x + int32_t(lane & 1), y = q.y + int32_t(lane >> 1);
        // Taken when no target past the first is written: a mask of 1 ends here, while 5 (targets
        // 0 and 2) goes on to MergePixelTargets.
        if (!(written & ~1u)) {
            if (c.fog.enabled) ApplyFog(c.fog, in.specular[lane][3], in.depth[lane], out.color[lane]);
            MergePixel(c.merge, x, y, out.color[lane], depth, t.clockwise);
            continue;
        }
        float* colors[MAX_RENDER_TARGETS] = {out.color[lane], out.extraColor[0][lane], out.extraColor[1][lane],
                                             out.extraColor[2][lane]};
        if (c.fog.enabled)
            for (float* color : colors) ApplyFog(c.fog, in.specular[lane][3], in.depth[lane], color);
        MergePixelTargets(c.merge, x, y, colors, written, depth, t.clockwise);
    }
}

void DrawTriangleReference(const DrawContext& c, const Triangle& t) {
    RasterizeTriangle(t, c.clip, [&](const Quad& q) {
        QuadAttributes in;
        InterpolateQuad(c, t, q, 0xFF, true, &in);
        QuadOutput out;
        if (c.shader) {
            RunShaderQuad(*c.shader, in, &out);
        } else {
            RunFixedStages(c.stages, in, &out);
        }
        // Killed pixels drop out only now, after the whole quad is shaded: coverage 1111 with kill
        // mask 0010 leaves lanes 1101.
        MergeQuad(c, t, q, in, out, q.mask & ~out.killMask);
    });
}

}  // namespace d3d9pipe
