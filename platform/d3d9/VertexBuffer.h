// IDirect3DVertexBuffer9: vertex memory that draws read through the streams.
#pragma once

#include "BufferMemory.h"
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

    const uint8_t* Data() const { return memory_.Data(); }
    uint8_t* WritableData() { return memory_.Data(); }  // for the device's own writes (ProcessVertices)
    DWORD Fvf() const { return fvf_; }
    UINT Length() const { return memory_.Length(); }
    bool IsLocked() const { return memory_.IsLocked(); }

private:
    VertexBuffer(Device* device, D3DPOOL pool) : ResourceBase(device, D3DRTYPE_VERTEXBUFFER, pool, pool == D3DPOOL_DEFAULT, true) {}

    BufferMemory memory_;
    DWORD fvf_ = 0;
};

// Bytes of one vertex of a flexible vertex format; 0 for an invalid format.
UINT FvfVertexSize(DWORD fvf);

}  // namespace d3d9
