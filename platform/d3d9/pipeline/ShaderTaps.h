// Tap tables: per triangle, the texel each texld of a native-code shader reads, by pixel
// column and pixel row (see WideTap), when every texld of the shader is a tap. A
// screen-aligned affine triangle's u is a function of the column alone and v of the row alone,
// so one snap per column and per row replaces one per lane and tap.
#pragma once

#include "PixelBlock.h"
#include "RasterTriangle.h"
#include "ShaderProgram.h"
#include "ShaderWide.h"

#include <cstdint>
#include <vector>

namespace d3d9pipe {

struct ShaderTapTables {
    int32_t colFirst = 0, rowFirst = 0;  // the pixel column and row of entry 0
    // Per tap: byte offsets of the texel column and row into the texels, and the texel row
    // pointers (texels + row) by row entry.
    const int32_t* col[WIDE_MAX_TAPS] = {};
    const int32_t* row[WIDE_MAX_TAPS] = {};
    const char* texels[WIDE_MAX_TAPS] = {};
    const char* const* rowTexels[WIDE_MAX_TAPS] = {};
    std::vector<const char*> rowPointers;
    uint64_t generation = 0;  // unique per thread and call
};

// Points a block's frame at the tables for the tabled native code: the tables once per
// triangle, the block's column and row within them.
void TabledBlock(const ShaderTapTables& tables, uint32_t tapCount, int32_t x, int32_t y, WideFrame* frame);

}  // namespace d3d9pipe
