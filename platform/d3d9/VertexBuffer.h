// IDirect3DVertexBuffer9: vertex memory that DrawPrimitive reads through stream 0.
#pragma once

#include <vector>

#include "Resource.h"

namespace d3d9 {

class VertexBuffer final : public ResourceBase<IDirect3DVertexBuffer9> {
public:
    static HRESULT Create(Device* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, VertexBuffer** buffer);
    ~VertexBuffer() override;

    STDMETHOD(QueryInterface)(REFIID riid, void** object) override;
    STDMETHOD(Lock)(UINT OffsetToLock, UINT SizeToLock, void** ppbData, DWORD Flags) override;
    STDMETHOD(Unlock)() override;
    STDMETHOD(GetDesc)(D3DVERTEXBUFFER_DESC* pDesc) override;

    const uint8_t* Data() const { return data_.data(); }
    UINT Length() const { return UINT(data_.size()); }
    bool IsLocked() const { return lockCount_ > 0; }

private:
    VertexBuffer(Device* device, D3DPOOL pool) : ResourceBase(device, D3DRTYPE_VERTEXBUFFER, pool, pool == D3DPOOL_DEFAULT, true) {}

    std::vector<uint8_t> data_;
    DWORD usage_ = 0;
    DWORD fvf_ = 0;
    uint64_t videoBytes_ = 0;
    int lockCount_ = 0;
};

// Bytes of one vertex of a flexible vertex format; 0 for an invalid format.
UINT FvfVertexSize(DWORD fvf);

}  // namespace d3d9
