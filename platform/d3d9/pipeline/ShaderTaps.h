// Tap tables: per triangle, the texel each tabled texld of a native-code shader reads, by
// pixel column and pixel row (see WideTap). A screen-aligned affine triangle's u is a function
// of the column alone and v of the row alone, so one snap per column and per row replaces
// one per lane and tap.
#pragma once

#include "PixelBlock.h"
#include "RasterTriangle.h"
#include "ShaderProgram.h"
#include "ShaderWide.h"

#include <cstdint>

namespace d3d9pipe {

struct ShaderTapTables {
    int32_t colFirst = 0, rowFirst = 0;  // the pixel column and row of entry 0
    // Per tap: byte offsets of the texel column and row into the texels, or null where the
    // tap samples per lane (its planes are not separable, or the border colour shows).
    const int32_t* col[WIDE_MAX_TAPS] = {};
    const int32_t* row[WIDE_MAX_TAPS] = {};
    const char* texels[WIDE_MAX_TAPS] = {};
    bool all = false;  // every tap has tables: the tabled native code runs
};

// Points a block's frame at its rows and columns of the tables (col null for taps without).
void BlockTaps(const ShaderTapTables* tables, uint32_t tapCount, int32_t x, int32_t y, WideTapBlock* out);

}  // namespace d3d9pipe
