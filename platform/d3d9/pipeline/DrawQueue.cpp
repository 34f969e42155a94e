// The draw queue: records draws and clears, bins triangles into tiles and runs the tiles on the
// worker pool at Flush.
#include "DrawContext.h"
#include "WorkerPool.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

namespace d3d9pipe {
namespace {

// Tiles are wide (QUEUE_TILE_MAX_WIDTH, rows long enough for clears to fill quickly) and as
// tall as leaves QUEUE_TILES_PER_WORKER tasks for each worker, between QUEUE_TILE_MIN_HEIGHT
// and QUEUE_TILE_MAX_HEIGHT rows: many tasks, so that a worker the system preempts holds back
// little of the frame, but no more than that, since every triangle has a setup per tile it
// touches. All are multiples of the 8x2 block and the 2x2 quad.
constexpr int32_t QUEUE_TILE_MIN_HEIGHT = 4;
constexpr int32_t QUEUE_TILE_MAX_HEIGHT = 64;
constexpr uint32_t QUEUE_TILES_PER_WORKER = 6;
constexpr int32_t QUEUE_TILE_MAX_WIDTH = 128;

struct ClearCommand {
    std::shared_ptr<const DrawState> state;
    std::vector<D3DRECT> rects;
    DWORD flags;
    D3DCOLOR color;
    float z;
    DWORD stencil;
};

// Relative cost per pixel of a tile's work, to hand out the dearest tiles first: a clear, a
// fixed-function triangle, a pixel shader's triangle.
constexpr uint64_t QUEUE_COST_CLEAR = 1;
constexpr uint64_t QUEUE_COST_FIXED = 4;
constexpr uint64_t QUEUE_COST_SHADER = 32;

// One tile's work in order: a clear, or one triangle of a draw.
struct TileEntry {
    uint32_t command;
    uint32_t triangle;  // CLEAR_ENTRY for a clear
};
constexpr uint32_t CLEAR_ENTRY = ~0u;

bool SameSurface(const SurfaceView& a, const SurfaceView& b) { return a.bits == b.bits && a.pitch == b.pitch; }

bool SameExtraTargets(const SurfaceView (&a)[MAX_RENDER_TARGETS - 1], const SurfaceView (&b)[MAX_RENDER_TARGETS - 1]) {
    for (uint32_t i = 0; i + 1 < MAX_RENDER_TARGETS; ++i)
        if (!SameSurface(a[i], b[i])) return false;
    return true;
}

bool SameView(const SurfaceView& a, const SurfaceView& b) {
    return a.bits == b.bits && a.pitch == b.pitch && a.width == b.width && a.height == b.height &&
           a.format == b.format && a.depth == b.depth && a.slicePitch == b.slicePitch;
}

// Every value a command reads: the arrays and scalars before the surfaces byte for byte (they
// hold no padding), the surfaces field by field.
bool SameDrawState(const DrawState& a, const DrawState& b) {
    static_assert(std::is_standard_layout<DrawState>::value, "DrawState is compared by offset");
    if (std::memcmp(&a, &b, offsetof(DrawState, renderTarget)) != 0) return false;
    if (!SameView(a.renderTarget, b.renderTarget) || !SameView(a.depthStencil, b.depthStencil) || a.fvf != b.fvf)
        return false;
    for (uint32_t i = 0; i + 1 < MAX_RENDER_TARGETS; ++i)
        if (!SameView(a.extraTargets[i], b.extraTargets[i])) return false;
    return true;
}

}  // namespace

struct DrawQueue::Impl {
    PipelineKind kind;
    std::vector<std::unique_ptr<DrawCommand>> draws;
    std::vector<std::unique_ptr<ClearCommand>> clears;
    std::vector<std::vector<TileEntry>> tiles;
    std::vector<uint64_t> tileCost;  // estimated work of each tile
    int32_t tilesX = 0, tilesY = 0;
    int32_t tileWidth = QUEUE_TILE_MAX_WIDTH;
    int32_t tileHeight = QUEUE_TILE_MIN_HEIGHT;
    SurfaceView target, depthStencil;  // what the recorded commands write
    SurfaceView extraTargets[MAX_RENDER_TARGETS - 1];
    bool empty = true;
    // The state of the last recorded command, shared by the following ones while it holds.
    std::shared_ptr<const DrawState> snapshot;

    const std::shared_ptr<const DrawState>& Snapshot(const DrawState& s) {
        if (!snapshot || !SameDrawState(*snapshot, s)) snapshot = std::make_shared<const DrawState>(s);
        return snapshot;
    }

    // Prepares the tile grid for a command writing these surfaces, flushing first when the
    // earlier commands write others.
    void Begin(DrawQueue& queue, const DrawState& s) {
        if (!empty && (!SameSurface(target, s.renderTarget) || !SameSurface(depthStencil, s.depthStencil) ||
                       !SameExtraTargets(extraTargets, s.extraTargets)))
            queue.Flush();
        if (!empty) return;
        target = s.renderTarget;
        depthStencil = s.depthStencil;
        std::copy(std::begin(s.extraTargets), std::end(s.extraTargets), std::begin(extraTargets));
        uint32_t w = std::max(target.width, depthStencil.bits ? depthStencil.width : 0u);
        uint32_t h = std::max(target.height, depthStencil.bits ? depthStencil.height : 0u);
        w = std::min<uint32_t>(w, 1u << 16);
        tileWidth = int32_t(std::min<uint32_t>((w + 7) & ~7u, QUEUE_TILE_MAX_WIDTH));
        tileWidth = std::max(tileWidth, 8);
        tilesX = int32_t((w + uint32_t(tileWidth) - 1) / uint32_t(tileWidth));
        h = std::min<uint32_t>(h, 1u << 16);
        const uint32_t workers = WorkerCount();
        const uint32_t tileRowsWanted = (QUEUE_TILES_PER_WORKER * workers + uint32_t(tilesX) - 1) / uint32_t(tilesX);
        auto tileRows = [&](int32_t height) { return (h + uint32_t(height) - 1) / uint32_t(height); };
        tileHeight = QUEUE_TILE_MAX_HEIGHT;
        while (workers > 1 && tileHeight > QUEUE_TILE_MIN_HEIGHT && tileRows(tileHeight) < tileRowsWanted) tileHeight /= 2;
        tilesY = int32_t(tileRows(tileHeight));
        tiles.resize(size_t(tilesX) * size_t(tilesY));
        tileCost.assign(tiles.size(), 0);
        empty = false;
    }

    // Appends an entry to every tile the pixel box [x0, x1) x [y0, y1) touches, adding the
    // box's part in the tile at the given cost per pixel to the tile's cost.
    void Bin(int64_t x0, int64_t y0, int64_t x1, int64_t y1, TileEntry entry, uint64_t pixelCost) {
        int64_t tx0 = std::max<int64_t>(0, x0 / tileWidth), ty0 = std::max<int64_t>(0, y0 / tileHeight);
        int64_t tx1 = std::min<int64_t>(tilesX, (x1 + tileWidth - 1) / tileWidth);
        int64_t ty1 = std::min<int64_t>(tilesY, (y1 + tileHeight - 1) / tileHeight);
        for (int64_t ty = ty0; ty < ty1; ++ty) {
            const int64_t rows = std::min(y1, (ty + 1) * tileHeight) - std::max(y0, ty * tileHeight);
            for (int64_t tx = tx0; tx < tx1; ++tx) {
                const size_t tile = size_t(ty) * tilesX + size_t(tx);
                const int64_t cols = std::min(x1, (tx + 1) * tileWidth) - std::max(x0, tx * tileWidth);
                tiles[tile].push_back(entry);
                tileCost[tile] += uint64_t(std::max<int64_t>(rows * cols, 1)) * pixelCost;
            }
        }
    }

    RasterRect TileRect(uint32_t tile) const {
        RasterRect r;
        r.x0 = int32_t(tile % uint32_t(tilesX)) * tileWidth;
        r.y0 = int32_t(tile / uint32_t(tilesX)) * tileHeight;
        r.x1 = r.x0 + tileWidth;
        r.y1 = r.y0 + tileHeight;
        return r;
    }

    void RunTile(uint32_t tile) const {
        const RasterRect box = TileRect(tile);
        std::vector<D3DRECT> rects;
        for (const TileEntry& e : tiles[tile]) {
            if (e.triangle == CLEAR_ENTRY) {
                const ClearCommand& cc = *clears[e.command];
                rects.clear();
                for (const D3DRECT& r : cc.rects) {
                    D3DRECT t = {std::max<LONG>(r.x1, box.x0), std::max<LONG>(r.y1, box.y0),
                                 std::min<LONG>(r.x2, box.x1), std::min<LONG>(r.y2, box.y1)};
                    if (t.x1 < t.x2 && t.y1 < t.y2) rects.push_back(t);
                }
                if (!rects.empty())
                    d3d9pipe::Clear(*cc.state, uint32_t(rects.size()), rects.data(), cc.flags, cc.color, cc.z, cc.stencil);
                continue;
            }
            const DrawCommand& dc = *draws[e.command];
            const RasterRect& clip = dc.context.clip;
            RasterRect r = {std::max(clip.x0, box.x0), std::max(clip.y0, box.y0), std::min(clip.x1, box.x1),
                            std::min(clip.y1, box.y1)};
            if (r.x0 < r.x1 && r.y0 < r.y1) DrawTriangleFast(dc.context, dc.triangles[e.triangle], r);
        }
    }

    std::vector<uint32_t> busy;  // the tiles with work, for one flush

    static void RunTileTask(void* job, uint32_t task) {
        const Impl* q = static_cast<const Impl*>(job);
        q->RunTile(q->busy[task]);
    }
};

DrawQueue::DrawQueue(PipelineKind kind) : impl_(std::make_unique<Impl>()) { impl_->kind = kind; }

DrawQueue::~DrawQueue() { Flush(); }

bool DrawQueue::Empty() const { return impl_->empty; }

HRESULT DrawQueue::Draw(const DrawState& state, D3DPRIMITIVETYPE type, uint32_t primitiveCount,
                        const uint8_t* vertices, uint32_t stride) {
    Impl& q = *impl_;
    auto command = std::make_unique<DrawCommand>();
    HRESULT hr = AssembleDraw(q.Snapshot(state), q.kind, type, primitiveCount, vertices, stride, command.get());
    if (FAILED(hr) || command->triangles.empty()) return hr;
    if (q.kind == PipelineKind::Reference) {
        for (const Triangle& t : command->triangles) DrawTriangleReference(command->context, t);
        return D3D_OK;
    }
    q.Begin(*this, state);
    const uint32_t index = uint32_t(q.draws.size());
    const RasterRect& clip = command->context.clip;
    // Half the box: a triangle covers about half of it.
    const uint64_t cost = command->context.shader ? QUEUE_COST_SHADER / 2 : QUEUE_COST_FIXED / 2;
    for (uint32_t i = 0; i < command->triangles.size(); ++i) {
        const Triangle& t = command->triangles[i];
        int64_t x0 = std::max<int64_t>(clip.x0, std::min({t.fx[0], t.fx[1], t.fx[2]}) >> RASTER_SUBPIXEL_BITS);
        int64_t y0 = std::max<int64_t>(clip.y0, std::min({t.fy[0], t.fy[1], t.fy[2]}) >> RASTER_SUBPIXEL_BITS);
        int64_t x1 = std::min<int64_t>(clip.x1, (std::max({t.fx[0], t.fx[1], t.fx[2]}) >> RASTER_SUBPIXEL_BITS) + 1);
        int64_t y1 = std::min<int64_t>(clip.y1, (std::max({t.fy[0], t.fy[1], t.fy[2]}) >> RASTER_SUBPIXEL_BITS) + 1);
        if (x0 < x1 && y0 < y1) q.Bin(x0, y0, x1, y1, {index, i}, cost);
    }
    q.draws.push_back(std::move(command));
    return D3D_OK;
}

void DrawQueue::Clear(const DrawState& state, uint32_t count, const D3DRECT* rects, DWORD flags, D3DCOLOR color,
                      float z, DWORD stencil) {
    Impl& q = *impl_;
    if (q.kind == PipelineKind::Reference) {
        d3d9pipe::Clear(state, count, rects, flags, color, z, stencil);
        return;
    }
    q.Begin(*this, state);
    auto command = std::make_unique<ClearCommand>();
    command->state = q.Snapshot(state);
    command->flags = flags;
    command->color = color;
    command->z = z;
    command->stencil = stencil;
    if (count == 0 || !rects) {
        const D3DVIEWPORT9& vp = state.viewport;
        command->rects.push_back({LONG(vp.X), LONG(vp.Y), LONG(vp.X + vp.Width), LONG(vp.Y + vp.Height)});
    } else {
        command->rects.assign(rects, rects + count);
    }
    const uint32_t index = uint32_t(q.clears.size());
    // Each tile in the rectangles' bounds runs the clear once, for all of them.
    int64_t x0 = INT64_MAX, y0 = INT64_MAX, x1 = INT64_MIN, y1 = INT64_MIN;
    for (const D3DRECT& r : command->rects) {
        x0 = std::min<int64_t>(x0, r.x1), y0 = std::min<int64_t>(y0, r.y1);
        x1 = std::max<int64_t>(x1, r.x2), y1 = std::max<int64_t>(y1, r.y2);
    }
    q.clears.push_back(std::move(command));
    if (x0 < x1 && y0 < y1) q.Bin(x0, y0, x1, y1, {index, CLEAR_ENTRY}, QUEUE_COST_CLEAR);
}

void DrawQueue::Flush() {
    Impl& q = *impl_;
    q.snapshot.reset();
    if (q.empty) return;
    q.busy.clear();
    for (uint32_t t = 0; t < q.tiles.size(); ++t)
        if (!q.tiles[t].empty()) q.busy.push_back(t);
    // The dearest tiles first, so that the last ones handed out are short (each tile runs its
    // own commands in order whoever takes it: the order does not change the image).
    std::stable_sort(q.busy.begin(), q.busy.end(),
                     [&](uint32_t a, uint32_t b) { return q.tileCost[a] > q.tileCost[b]; });
    RunOnPool(uint32_t(q.busy.size()), &Impl::RunTileTask, &q);
    q.draws.clear();
    q.clears.clear();
    for (auto& t : q.tiles) t.clear();
    q.empty = true;
}

}  // namespace d3d9pipe
