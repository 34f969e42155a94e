// Tap tables: each distinct (axis, coordinate component, constant, sampler) is tabulated once
// per triangle with the wide sampler's own snap and address rule, over the pixel columns and
// rows of every block the block rasteriser visits.
#include "ShaderTaps.h"

#include "PixelBlock.h"

#include <cstring>

namespace d3d9pipe {
namespace {

// Columns or rows one triangle part may tabulate; a tile is far smaller.
constexpr int64_t TAP_AXIS_MAX = 8192;

// What an axis table depends on: the context (its constants and decoded textures), the
// coordinate's plane by value (sets with equal planes share tables), the constant added, the
// sampler and the pixels covered.
struct AxisKey {
    uint64_t serial = 0;
    uint32_t axis = 0, sampler = 0;
    WideRow constant = 0;
    float a = 0, ax = 0, ay = 0;
    int32_t first = 0, count = 0;
    bool operator==(const AxisKey& o) const {
        return serial == o.serial && axis == o.axis && sampler == o.sampler && constant == o.constant &&
               std::memcmp(&a, &o.a, sizeof(float)) == 0 && std::memcmp(&ax, &o.ax, sizeof(float)) == 0 &&
               std::memcmp(&ay, &o.ay, sizeof(float)) == 0 && first == o.first && count == o.count;
    }
};

// Tables kept per thread: the next tile of a triangle usually needs the same columns.
struct AxisTable {
    AxisKey key;
    bool valid = false, usable = false;
    uint64_t stamp = 0;  // the call that last used it
    std::vector<int32_t> entries;
};
// Slots by a hash of the key, two ways: a draw's tiles need a few dozen tables.
constexpr uint32_t TABLE_SLOTS = 256;

uint32_t HashKey(const AxisKey& k) {
    uint32_t bits[3];
    std::memcpy(bits, &k.a, sizeof bits);
    uint64_t h = k.serial * 0x9E3779B97F4A7C15ull;
    for (uint64_t v : {uint64_t(k.axis) | uint64_t(k.sampler) << 8, uint64_t(k.constant), uint64_t(bits[0]), uint64_t(bits[1]),
                       uint64_t(bits[2]), uint64_t(uint32_t(k.first)) << 32 | uint32_t(k.count)})
        h = (h ^ v) * 0xFF51AFD7ED558CCDull;
    return uint32_t(h >> 40);
}

// Fills entries [0, count) of one axis table: the texel's byte offset along the axis, or
// false where the border shows. The coordinate is the plane at the column (or row) alone,
// which is the interpolated value up to the sign of a zero the snap does not see, plus the
// constant as the shader adds it.
bool Tabulate(const WidePointTexture& tex, const Plane& p, const AxisKey& key, float constant, int32_t* out) {
    alignas(64) float coord[WIDE_LANES];
    alignas(64) int32_t index[WIDE_LANES];
    const int32_t step = key.axis ? int32_t(16 * tex.width) : 16;
    for (int32_t o = 0; o < key.count; o += int32_t(WIDE_LANES)) {
        for (uint32_t l = 0; l < WIDE_LANES; ++l) {
            float d = float(key.first + o + int32_t(l));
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
    if (!w || !w->nativeAllowed || !w->tapCount || t.perspective || ShaderDispatchInUse() != ShaderDispatch::Native)
        return nullptr;
    // Tables leave out coordinates only the tabled body can do without: no body, no tables.
    if (!NativeBody(*w, true)) return nullptr;
    int64_t x0, x1, y0, y1;
    if (!PixelBounds(t, clip, x0, x1, y0, y1)) return nullptr;
    // The blocks the rasteriser visits: 8 columns from a multiple of eight, 2 rows from an even row.
    const int64_t colFirst = x0 & ~int64_t(7), rowFirst = y0 & ~int64_t(1);
    const int64_t cols = ((x1 | 7) - colFirst + 16) & ~int64_t(15), rows = ((y1 | 1) - rowFirst + 16) & ~int64_t(15);
    if (cols > TAP_AXIS_MAX || rows > TAP_AXIS_MAX) return nullptr;

    thread_local ShaderTapTables tables;
    thread_local AxisTable cache[TABLE_SLOTS];
    thread_local uint64_t calls = 0;
    const uint64_t stamp = ++calls;
    ShaderTapTables& s = tables;
    s.colFirst = int32_t(colFirst);
    s.rowFirst = int32_t(rowFirst);
    for (uint32_t k = 0; k < w->tapCount; ++k) {
        const WideTap& tap = w->taps[k];
        if (!c.pointTextures[tap.sampler].texels) return nullptr;
        s.texels[k] = reinterpret_cast<const char*>(c.pointTextures[tap.sampler].texels);
        // u must follow the column alone and v the row alone.
        if (t.plane[PLANE_TEX + tap.component[0]].ay != 0.0f || t.plane[PLANE_TEX + tap.component[1]].ax != 0.0f)
            return nullptr;
        const AxisTable* found[2] = {};
        for (uint32_t axis = 0; axis < 2; ++axis) {
            const Plane& p = t.plane[PLANE_TEX + tap.component[axis]];
            AxisKey key;
            key.serial = c.serial;
            key.axis = axis;
            key.sampler = tap.sampler;
            key.constant = tap.constant[axis];
            key.a = p.a;
            key.ax = p.ax;
            key.ay = p.ay;
            key.first = int32_t(axis ? rowFirst - t.oy : colFirst - t.ox);
            key.count = int32_t(axis ? rows : cols);
            // The key's two slots; a new table replaces the older one this call does not hold
            // (or, where this call holds both, the least recently used table it does not).
            const uint32_t way = (HashKey(key) % (TABLE_SLOTS / 2)) * 2;
            AxisTable* slot = nullptr;
            for (uint32_t i = way; i < way + 2 && !slot; ++i)
                if (cache[i].valid && cache[i].key == key) slot = &cache[i];
            if (!slot) {
                for (uint32_t i = way; i < way + 2; ++i)
                    if (cache[i].stamp != stamp && (!slot || cache[i].stamp < slot->stamp)) slot = &cache[i];
                for (uint32_t i = 0; i < TABLE_SLOTS && !slot; ++i)
                    if (cache[i].stamp != stamp && (!slot || cache[i].stamp < slot->stamp)) slot = &cache[i];
                slot->key = key;
                slot->valid = true;
                slot->entries.resize(size_t(key.count));
                float constant = 0.0f;
                if (key.constant != WIDE_TAP_NO_CONST) constant = c.wideConst[(key.constant & 0xFFFFFFu) / sizeof(float)];
                slot->usable = Tabulate(c.pointTextures[key.sampler], p, key, constant, slot->entries.data());
            }
            slot->stamp = stamp;
            found[axis] = slot;
        }
        if (!found[0]->usable || !found[1]->usable) return nullptr;
        s.col[k] = found[0]->entries.data();
        s.row[k] = found[1]->entries.data();
    }
    s.generation = stamp;
    // Pointers for the rows blocks visit, once per row table and texture.
    const int64_t visited = (y1 | 1) - rowFirst + 1;
    s.rowPointers.resize(size_t(w->tapCount) * size_t(visited));
    uint32_t arrays = 0;
    for (uint32_t k = 0; k < w->tapCount; ++k) {
        uint32_t same = 0;
        while (same < k && !(s.row[same] == s.row[k] && s.texels[same] == s.texels[k])) ++same;
        if (same < k) {
            s.rowTexels[k] = s.rowTexels[same];
            continue;
        }
        const char** pointers = s.rowPointers.data() + size_t(arrays++) * size_t(visited);
        for (int64_t j = 0; j < visited; ++j) pointers[j] = s.texels[k] + s.row[k][j];
        s.rowTexels[k] = pointers;
    }
    return &s;
}
uint32_t TexComponentsRead(const ShaderContext& c, const ShaderTapTables* tables, uint32_t all) {
    return tables ? all & c.program->wide->tabledTexComponents : all;
}

void TabledBlock(const ShaderTapTables& s, uint32_t tapCount, int32_t x, int32_t y, WideFrame* frame) {
    if (frame->tapTables != s.generation) {
        for (uint32_t k = 0; k < tapCount; ++k) {
            frame->tapColumns[k] = s.col[k];
            frame->tapRows[k] = s.rowTexels[k];
        }
        frame->tapTables = s.generation;
    }
    frame->tapX = x - s.colFirst;
    frame->tapY = y - s.rowFirst;
}

}  // namespace d3d9pipe
