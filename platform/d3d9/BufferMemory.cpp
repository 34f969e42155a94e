// Buffer memory: creation checks shared by vertex and index buffers, and locking with
// D3DLOCK_DISCARD/NOOVERWRITE.
#include "BufferMemory.h"

#include "Device.h"

namespace d3d9 {

HRESULT BufferMemory::Allocate(Device* device, UINT length, DWORD usage, D3DPOOL pool) {
    if (length == 0 || length > (256u << 20)) return D3DERR_INVALIDCALL;
    if (pool != D3DPOOL_DEFAULT && pool != D3DPOOL_MANAGED && pool != D3DPOOL_SYSTEMMEM) return D3DERR_INVALIDCALL;
    const DWORD known = D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY | D3DUSAGE_SOFTWAREPROCESSING | D3DUSAGE_DONOTCLIP |
                        D3DUSAGE_POINTS | D3DUSAGE_RTPATCHES | D3DUSAGE_NPATCHES;
    if (usage & ~known) return D3DERR_INVALIDCALL;
    if ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;
    bool video = pool == D3DPOOL_DEFAULT || pool == D3DPOOL_MANAGED;
    if (video && !device->ReserveVideoMemory(length)) return D3DERR_OUTOFVIDEOMEMORY;
    bytes_.assign(length, 0);
    usage_ = usage;
    videoBytes_ = video ? length : 0;
    return D3D_OK;
}

void BufferMemory::Free(Device* device) {
    if (videoBytes_) device->ReturnVideoMemory(videoBytes_);
    videoBytes_ = 0;
}

HRESULT BufferMemory::Lock(UINT offset, UINT size, void** data) {
    if (!data) return D3DERR_INVALIDCALL;
    *data = nullptr;
    if (offset > bytes_.size()) return D3DERR_INVALIDCALL;
    if (size && uint64_t(offset) + size > bytes_.size()) return D3DERR_INVALIDCALL;
    // D3DLOCK_DISCARD and NOOVERWRITE need no copy: drawing is synchronous, so no earlier
    // contents are ever still in use and the same memory can be handed out again.
    ++lockCount_;
    *data = bytes_.data() + offset;
    return D3D_OK;
}

HRESULT BufferMemory::Unlock() {
    if (lockCount_ == 0) return D3DERR_INVALIDCALL;
    --lockCount_;
    return D3D_OK;
}

}  // namespace d3d9
