// Copying a rectangle of one surface onto a rectangle of another, stretched by point or linear
// filtering and converted between colour formats (the device's StretchRect).
#pragma once

#include "Pipeline.h"

namespace d3d9pipe {

struct PixelRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
};

// The source texel a destination column (or row) takes, and its neighbour and weight for
// linear filtering, along one axis: destination pixel i of `to` pixels has its centre at
// (i + 0.5) * from / to source texels, so point filtering takes texel floor of that and linear
// filtering mixes the two texels whose centres surround it (clamped to the source rectangle)
// by the exact fraction. Offsets are within the rectangles.
struct StretchTap {
    int32_t first = 0, second = 0;
    float weight = 0.0f;  // of the second texel, 0 <= weight < 1
};
StretchTap StretchTapPoint(int32_t i, int32_t from, int32_t to);
StretchTap StretchTapLinear(int32_t i, int32_t from, int32_t to);

// Copies `from` of the source onto `to` of the destination. filter is D3DTEXF_NONE, POINT or
// LINEAR; both formats are colour formats the pipeline stores (same format: texels copied as
// they are wherever a destination pixel takes one texel), or both the same depth-stencil
// format with equal rectangles. The rectangles lie inside their surfaces.
void StretchSurface(const SurfaceView& source, const PixelRect& from, const SurfaceView& dest, const PixelRect& to,
                    DWORD filter);

}  // namespace d3d9pipe
