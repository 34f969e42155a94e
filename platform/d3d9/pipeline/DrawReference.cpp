// The reference pixel path: plain per-quad interpolation, stages or shader, generic merger.
#include "DrawContext.h"

namespace d3d9pipe {

// Interpolates the attributes of a quad and draws a triangle from them the plain way, with every
// coordinate set and both colours computed whatever the state. DrawTriangleReference passes each
// quad through interpolation, then the shader or fixed stages, then fog, and finally MergePixel
// for the surviving lanes. The generic fast routine calls InterpolateQuad too, with a narrower
// mask, so a change to its arithmetic reaches both paths.
void InterpolateQuad(const DrawContext& c, const Triangle& t, const Quad& q, uint32_t texSetMask, bool colors,
                     QuadAttributes* out) {
    out->frontFacing = t.clockwise;
    for (uint32_t lane = 0; lane < QUAD_LANES; ++lane) {
        double p[3];
        PerspectiveWeights(t, q.w[lane], p);
        // Depth uses the lane's raw weights, while the attributes below use the
        // perspective-corrected p.
        out->depth[lane] = InterpolateDepth(t, q.w[lane]);
        out->position[lane][0] = float(q.x + int32_t(lane & 1));
        out->position[lane][1] = float(q.y + int32_t(lane >> 1));
        if (colors) {
            for (int ch = 0; ch < 4; ++ch) {
                // Flat shading takes both colours from the one vertex t.flat; texture coordinates
                // are interpolated in either mode.
                if (c.flatShading) {
                    out->diffuse[lane][ch] = QuantizeColor(t.flat->diffuse[ch]);
                    out->specular[lane][ch] = QuantizeColor(t.flat->specular[ch]);
                } else {
                    out->diffuse[lane][ch] =
                        QuantizeColor(Interpolate(p, t.v[0]->diffuse[ch], t.v[1]->diffuse[ch], t.v[2]->diffuse[ch]));
                    out->specular[lane][ch] = QuantizeColor(
                        Interpolate(p, t.v[0]->specular[ch], t.v[1]->specular[ch], t.v[2]->specular[ch]));
                }
            }
        }
        for (uint32_t set = 0; set < 8; ++set) {
            // Sets outside the mask are not written, so the caller's mask must cover whatever the
            // stages or shader read.
            if (!(texSetMask & (1u << set))) continue;
            for (int ch = 0; ch < 4; ++ch)
                out->tex[set][lane][ch] = Interpolate(p, t.v[0]->tex[set][ch], t.v[1]->tex[set][ch], t.v[2]->tex[set][ch]);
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
            // Coverage and kills are applied only here, after the whole quad has been shaded.
            if (!(q.mask & (1u << lane)) || (out.killMask & (1u << lane))) continue;
            float depth = out.depthWritten ? out.depth[lane] : in.depth[lane];
            if (c.fog.enabled) ApplyFog(c.fog, in.specular[lane][3], in.depth[lane], out.color[lane]);
            MergePixel(c.merge, q.x + int32_t(lane & 1), q.y + int32_t(lane >> 1), out.color[lane], depth,
                       t.clockwise);
        }
    });
}

}  // namespace d3d9pipe
