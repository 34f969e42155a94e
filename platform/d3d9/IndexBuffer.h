// IDirect3DIndexBuffer9: 16- or 32-bit vertex indices that indexed draws read.
#pragma once

#include "BufferMemory.h"
#include "Resource.h"

namespace d3d9 {

// Joins the shared resource base, which counts references and keeps private data, to a
// BufferMemory holding the indices. Applications fill it between Lock and Unlock, while the plain
// accessors expose the bytes, length and format without going through COM.
class IndexBuffer final : public ResourceBase<IDirect3DIndexBuffer9> {
public:
    // D3DERR_INVALIDCALL unless the format is D3DFMT_INDEX16 or D3DFMT_INDEX32.
    static HRESULT Create(Device* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IndexBuffer** buffer);
    ~IndexBuffer() override;

    STDMETHOD(QueryInterface)(REFIID riid, void** object) override;
    STDMETHOD(Lock)(UINT OffsetToLock, UINT SizeToLock, void** ppbData, DWORD Flags) override;
    STDMETHOD(Unlock)() override;
    STDMETHOD(GetDesc)(D3DINDEXBUFFER_DESC* pDesc) override;

    const uint8_t* Data() const { return memory_.Data(); }
    UINT Length() const { return memory_.Length(); }
    bool IsLocked() const { return memory_.IsLocked(); }
    D3DFORMAT Format() const { return format_; }

private:
    // Only default-pool buffers make Reset fail while the application holds them; a buffer in any
    // pool keeps its device alive.
    IndexBuffer(Device* device, D3DPOOL pool) : ResourceBase(device, D3DRTYPE_INDEXBUFFER, pool, pool == D3DPOOL_DEFAULT, true) {}

    BufferMemory memory_;
    D3DFORMAT format_ = D3DFMT_INDEX16;
};

}  // namespace d3d9
