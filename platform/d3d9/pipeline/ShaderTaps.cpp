// Tap tables: each distinct (axis, coordinate component, constant, sampler) is tabulated once
// per triangle with the wide sampler's own snap and address rule, over the pixel columns and
// rows of every block the block rasteriser visits.
#include "ShaderTaps.h"

#include "PixelBlock.h"

namespace d3d9pipe {
namespace {

// Columns or rows one triangle part may tabulate; a tile is far smaller.
constexpr int64_t TAP_AXIS_MAX = 8192;

struct AxisKey {
    uint32_t axis, component, sampler;
    WideRow constant;
    bool operator==(const AxisKey& o) const {
        return axis == o.axis && component == o.component && sampler == o.sampler && constant == o.constant;
    }
};

// Fills entries [0, count) of one axis table: the texel's byte offset along the axis, or
// false where the border shows. The coordinate is the plane at the column (or row) alone,
// which is the interpolated value up to the sign of a zero the snap does not see, plus the
// constant as the shader adds it.
bool Tabulate(const WidePointTexture& tex, const Plane& p, const AxisKey& key, float constant, int32_t first,
              int32_t count, int32_t* out) {
    alignas(64) float coord[WIDE_LANES];
    alignas(64) int32_t index[WIDE_LANES];
    const int32_t step = key.axis ? int32_t(16 * tex.width) : 16;
    for (int32_t o = 0; o < count; o += int32_t(WIDE_LANES)) {
        for (uint32_t l = 0; l < WIDE_LANES; ++l) {
            float d = float(first + o + int32_t(l));
            float v = key.axis ? PlaneAt(p, 0.0f, d) : PlaneAt(p, d, 0.0f);
            coord[l] = key.constant == WIDE_TAP_NO_CONST ? v : v + constant;
        }
        WIDE_KERNELS_AVX2.texelIndex(tex, key.axis, coord, index);
        for (uint32_t l = 0; l < WIDE_LANES; ++l) {
            if (index[l] < 0) return false;
            out[o + int32_t(l)] = index[l] * step;
        }
    }
    return true;
}

}  // namespace

const ShaderTapTables* PrepareShaderTaps(const ShaderContext& c, const Triangle& t, const RasterRect& clip) {
    const WideProgram* w = c.program ? c.program->wide.get() : nullptr;
    if (!w || !w->jit || !w->tapCount || t.perspective || ShaderDispatchInUse() != ShaderDispatch::Native) return nullptr;
    int64_t x0, x1, y0, y1;
    if (!PixelBounds(t, clip, x0, x1, y0, y1)) return nullptr;
    // The blocks the rasteriser visits: 8 columns from a multiple of eight, 2 rows from an even row.
    const int64_t colFirst = x0 & ~int64_t(7), rowFirst = y0 & ~int64_t(1);
    const int64_t cols = ((x1 | 7) - colFirst + 16) & ~int64_t(15), rows = ((y1 | 1) - rowFirst + 16) & ~int64_t(15);
    if (cols > TAP_AXIS_MAX || rows > TAP_AXIS_MAX) return nullptr;

    thread_local ShaderTapTables tables;
    ShaderTapTables& s = tables;
    s.colFirst = int32_t(colFirst);
    s.rowFirst = int32_t(rowFirst);
    AxisKey keys[2 * WIDE_MAX_TAPS];
    size_t offsets[2 * WIDE_MAX_TAPS];
    bool usable[2 * WIDE_MAX_TAPS];
    uint32_t keyCount = 0;
    int32_t tableOf[WIDE_MAX_TAPS][2];
    size_t size = 0;
    for (uint32_t k = 0; k < w->tapCount; ++k) {
        const WideTap& tap = w->taps[k];
        tableOf[k][0] = tableOf[k][1] = -1;
        if (!c.pointTextures[tap.sampler].texels) continue;
        // u must follow the column alone and v the row alone.
        if (t.plane[PLANE_TEX + tap.component[0]].ay != 0.0f || t.plane[PLANE_TEX + tap.component[1]].ax != 0.0f) continue;
        for (uint32_t axis = 0; axis < 2; ++axis) {
            AxisKey key = {axis, tap.component[axis], tap.sampler, tap.constant[axis]};
            uint32_t i = 0;
            while (i < keyCount && !(keys[i] == key)) ++i;
            if (i == keyCount) {
                keys[keyCount] = key;
                offsets[keyCount++] = size;
                size += size_t(axis ? rows : cols);
            }
            tableOf[k][axis] = int32_t(i);
        }
    }
    if (!keyCount) return nullptr;
    s.storage.resize(size);
    for (uint32_t i = 0; i < keyCount; ++i) {
        const AxisKey& key = keys[i];
        float constant = 0.0f;
        if (key.constant != WIDE_TAP_NO_CONST) constant = c.wideConst[(key.constant & 0xFFFFFFu) / sizeof(float)];
        int32_t first = int32_t(key.axis ? rowFirst - t.oy : colFirst - t.ox);
        usable[i] = Tabulate(c.pointTextures[key.sampler], t.plane[PLANE_TEX + key.component], key, constant, first,
                             int32_t(key.axis ? rows : cols), s.storage.data() + offsets[i]);
    }
    bool any = false;
    for (uint32_t k = 0; k < w->tapCount; ++k) {
        int32_t u = tableOf[k][0], v = tableOf[k][1];
        bool ok = u >= 0 && usable[u] && usable[v];
        s.col[k] = ok ? s.storage.data() + offsets[u] : nullptr;
        s.row[k] = ok ? s.storage.data() + offsets[v] : nullptr;
        s.texels[k] = reinterpret_cast<const char*>(c.pointTextures[w->taps[k].sampler].texels);
        any = any || ok;
    }
    return any ? &s : nullptr;
}

void BlockTaps(const ShaderTapTables* s, uint32_t tapCount, int32_t x, int32_t y, WideTapBlock* out) {
    if (!s) {
        for (uint32_t k = 0; k < tapCount; ++k) out[k].col = nullptr;
        return;
    }
    const int32_t col = x - s->colFirst, row = y - s->rowFirst;
    for (uint32_t k = 0; k < tapCount; ++k) {
        if (!s->col[k]) {
            out[k].col = nullptr;
            continue;
        }
        out[k].row0 = s->texels[k] + s->row[k][row];
        out[k].row1 = s->texels[k] + s->row[k][row + 1];
        out[k].col = s->col[k] + col;
    }
}

}  // namespace d3d9pipe
