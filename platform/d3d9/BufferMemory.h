// The memory of a vertex or index buffer: its bytes, the video memory it reserves and its locks.
#pragma once

#include <d3d9.h>

#include <cstdint>
#include <vector>

namespace d3d9 {

class Device;

class BufferMemory {
public:
    // Validates pool and usage and reserves video memory for default and managed pools.
    HRESULT Allocate(Device* device, UINT length, DWORD usage, D3DPOOL pool);
    void Free(Device* device);

    HRESULT Lock(UINT offset, UINT size, void** data);
    HRESULT Unlock();

    const uint8_t* Data() const { return bytes_.data(); }
    uint8_t* Data() { return bytes_.data(); }
    UINT Length() const { return UINT(bytes_.size()); }
    DWORD Usage() const { return usage_; }
    bool IsLocked() const { return lockCount_ > 0; }

private:
    std::vector<uint8_t> bytes_;
    DWORD usage_ = 0;
    uint64_t videoBytes_ = 0;
    int lockCount_ = 0;
};

}  // namespace d3d9
