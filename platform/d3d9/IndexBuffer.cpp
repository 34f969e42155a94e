// Index buffers: creation, locking and description.
#include "IndexBuffer.h"

#include "Device.h"

namespace d3d9 {

// Builds index buffers whose bytes live in a BufferMemory member, which also answers for locking,
// usage and length. Create checks the format, allocates, and only then hands the object out with
// one public reference. Lock and Unlock forward to the memory.
HRESULT IndexBuffer::Create(Device* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                            IndexBuffer** buffer) {
    *buffer = nullptr;
    if (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32) return D3DERR_INVALIDCALL;
    IndexBuffer* b = new IndexBuffer(device, pool);
    HRESULT hr = b->memory_.Allocate(device, length, usage, pool);
    if (FAILED(hr)) {
        // Dropping the only reference destroys the object and undoes what its constructor took:
        // the device reference and, in the default pool, the reset blocker.
        b->Release();
        return hr;
    }
    b->format_ = format;
    *buffer = b;
    return D3D_OK;
}

IndexBuffer::~IndexBuffer() { memory_.Free(OwnerDevice()); }

STDMETHODIMP IndexBuffer::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    if (QueryResource(riid) || IsEqualIID(riid, IID_IDirect3DIndexBuffer9)) {
        AddRef();
        *object = static_cast<IDirect3DIndexBuffer9*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

// The lock flags are ignored, so a discard or no-overwrite request behaves like a plain lock.
STDMETHODIMP IndexBuffer::Lock(UINT OffsetToLock, UINT SizeToLock, void** ppbData, DWORD) {
    return memory_.Lock(OffsetToLock, SizeToLock, ppbData);
}

STDMETHODIMP IndexBuffer::Unlock() { return memory_.Unlock(); }

STDMETHODIMP IndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* pDesc) {
    if (!pDesc) return D3DERR_INVALIDCALL;
    pDesc->Format = format_;
    pDesc->Type = D3DRTYPE_INDEXBUFFER;
    pDesc->Usage = memory_.Usage();
    pDesc->Pool = Pool();
    pDesc->Size = Length();
    return D3D_OK;
}

}  // namespace d3d9
