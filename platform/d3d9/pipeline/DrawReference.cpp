// The reference pixel path: plain per-quad interpolation, stages or shader, generic merger.
#include "DrawContext.h"

namespace d3d9pipe {

void InterpolateQuad(const DrawContext&, const Triangle& t, const Quad& q, uint32_t texSetMask, bool colors,
                     QuadAttributes* out) {
    out->frontFacing = t.clockwise;
    for (uint32_t lane = 0; lane < QUAD_LANES; ++lane) {
        int32_t x = q.x + int32_t(lane & 1), y = q.y + int32_t(lane >> 1);
        float dx = float(x - t.ox), dy = float(y - t.oy);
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
        for (uint32_t lane = 0; lane < QUAD_LANES; ++lane) {
            if (!(q.mask & (1u << lane)) || (out.killMask & (1u << lane))) continue;
            float depth = out.depthWritten ? out.depth[lane] : in.depth[lane];
            if (c.fog.enabled) ApplyFog(c.fog, in.specular[lane][3], in.depth[lane], out.color[lane]);
            MergePixel(c.merge, q.x + int32_t(lane & 1), q.y + int32_t(lane >> 1), out.color[lane], depth,
                       t.clockwise);
        }
    });
}

}  // namespace d3d9pipe
