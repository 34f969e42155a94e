// Copies of whole surfaces split into bands of rows across the worker pool.
#include "Pipeline.h"
#include "WorkerPool.h"

#include <algorithm>
#include <cstring>

namespace d3d9pipe {
namespace {

// Rows per band: enough to amortise a task, few enough that every thread gets several.
constexpr uint32_t COPY_MIN_BAND_ROWS = 8;
constexpr uint32_t COPY_BANDS_PER_THREAD = 2;

struct CopyJob {
    const uint8_t* source;
    uint8_t* dest;
    ptrdiff_t sourcePitch, destPitch;
    size_t rowBytes;
    uint32_t height, bandRows;
};

void CopyBand(void* job, uint32_t band) {
    const CopyJob& j = *static_cast<const CopyJob*>(job);
    const uint32_t first = band * j.bandRows, last = std::min(j.height, first + j.bandRows);
    for (uint32_t y = first; y < last; ++y)
        std::memcpy(j.dest + ptrdiff_t(y) * j.destPitch, j.source + ptrdiff_t(y) * j.sourcePitch, j.rowBytes);
}

}  // namespace

void CopyRowsOnPool(const uint8_t* source, ptrdiff_t sourcePitch, uint8_t* dest, ptrdiff_t destPitch,
                    size_t rowBytes, uint32_t height) {
    if (height == 0 || rowBytes == 0) return;
    const uint32_t bands = std::max<uint32_t>(1, WorkerCount() * COPY_BANDS_PER_THREAD);
    CopyJob job = {source, dest, sourcePitch, destPitch, rowBytes, height,
                   std::max(COPY_MIN_BAND_ROWS, (height + bands - 1) / bands)};
    RunOnPool((height + job.bandRows - 1) / job.bandRows, &CopyBand, &job);
}

}  // namespace d3d9pipe
