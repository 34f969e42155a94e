// The block shader entry point: runs a pixel shader on the four quads of a block.
#include "PixelBlock.h"

namespace d3d9pipe {

void RunShaderBlock(const ShaderContext& c, const BlockAttributes& in, BlockOutput* out) {
    const ShaderProgram& p = *c.program;
    out->depthWritten = p.writesDepth;
    out->killMask = 0;
    for (uint32_t q = 0; q < BLOCK_QUADS; ++q) {
        uint32_t live = (in.liveMask >> (4 * q)) & 0xF;
        if (!live) continue;
        QuadAttributes qa;
        qa.frontFacing = in.frontFacing;
        for (uint32_t l = 0; l < QUAD_LANES; ++l) {
            uint32_t i = 4 * q + l;
            for (uint32_t ch = 0; ch < 4; ++ch) {
                if (p.colorMask) {
                    qa.diffuse[l][ch] = in.diffuse[ch][i];
                    qa.specular[l][ch] = in.specular[ch][i];
                }
                for (uint32_t set = 0; set < 8; ++set)
                    if (p.texCoordMask & (1u << set)) qa.tex[set][l][ch] = in.tex[set][ch][i];
            }
            qa.depth[l] = in.depth[i];
            qa.position[l][0] = in.posX[i];
            qa.position[l][1] = in.posY[i];
        }
        QuadOutput qo;
        RunShaderQuad(c, qa, &qo);
        for (uint32_t l = 0; l < QUAD_LANES; ++l) {
            uint32_t i = 4 * q + l;
            for (uint32_t ch = 0; ch < 4; ++ch) out->color[ch][i] = qo.color[l][ch];
            out->depth[i] = qo.depth[l];
        }
        out->killMask |= qo.killMask << (4 * q);
    }
}

}  // namespace d3d9pipe
