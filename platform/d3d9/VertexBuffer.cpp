// Vertex buffers: creation, locking and FVF sizes.
#include "VertexBuffer.h"

#include "Device.h"

namespace d3d9 {

// Creates vertex buffers and works out the vertex size that a flexible vertex format implies. The
// size is the sum of the components the format names, so D3DFVF_XYZ with D3DFVF_DIFFUSE and one
// two-float texture set gives 12 + 4 + 8 = 24, and 0 stands for a rejected format. Create uses it
// to refuse a buffer too short for a single vertex. The bytes belong to memory_, which does the
// allocating, locking and freeing.
UINT FvfVertexSize(DWORD fvf) {
    UINT size = 0;
    switch (fvf & D3DFVF_POSITION_MASK) {
        case 0: break;
        case D3DFVF_XYZ: size += 12; break;
        case D3DFVF_XYZRHW: size += 16; break;
        case D3DFVF_XYZW: size += 16; break;
        case D3DFVF_XYZB1: size += 16; break;
        case D3DFVF_XYZB2: size += 20; break;
        case D3DFVF_XYZB3: size += 24; break;
        case D3DFVF_XYZB4: size += 28; break;
        case D3DFVF_XYZB5: size += 32; break;
        default: return 0;
    }
    if (fvf & D3DFVF_NORMAL) size += 12;
    if (fvf & D3DFVF_PSIZE) size += 4;
    if (fvf & D3DFVF_DIFFUSE) size += 4;
    if (fvf & D3DFVF_SPECULAR) size += 4;
    UINT sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    // The count field can hold up to 15, but bits 16 to 31 have room for the sizes of just eight
    // sets.
    if (sets > 8) return 0;
    for (UINT i = 0; i < sets; ++i) {
        switch ((fvf >> (16 + 2 * i)) & 3) {
            case D3DFVF_TEXTUREFORMAT1: size += 4; break;
            case D3DFVF_TEXTUREFORMAT2: size += 8; break;
            case D3DFVF_TEXTUREFORMAT3: size += 12; break;
            case D3DFVF_TEXTUREFORMAT4: size += 16; break;
        }
    }
    return size;
}

HRESULT VertexBuffer::Create(Device* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                             VertexBuffer** buffer) {
    *buffer = nullptr;
    // A format of 0 means the buffer has no fixed vertex layout, so there is no vertex size to
    // check the length against.
    if (fvf) {
        UINT size = FvfVertexSize(fvf);
        if (size == 0 || length < size) return D3DERR_INVALIDCALL;
    }
    VertexBuffer* b = new VertexBuffer(device, pool);
    HRESULT hr = b->memory_.Allocate(device, length, usage, pool);
    if (FAILED(hr)) {
        // The buffer is given up through its reference count rather than by delete. Its destructor
        // calls Free, which therefore has to cope with memory whose Allocate failed.
        b->Release();
        return hr;
    }
    b->fvf_ = fvf;
    *buffer = b;
    return D3D_OK;
}

VertexBuffer::~VertexBuffer() { memory_.Free(OwnerDevice()); }

STDMETHODIMP VertexBuffer::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    if (QueryResource(riid) || IsEqualIID(riid, IID_IDirect3DVertexBuffer9)) {
        AddRef();
        *object = static_cast<IDirect3DVertexBuffer9*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

// The lock flags are not passed on, so D3DLOCK_DISCARD and the like make no difference here.
STDMETHODIMP VertexBuffer::Lock(UINT OffsetToLock, UINT SizeToLock, void** ppbData, DWORD) {
    return memory_.Lock(OffsetToLock, SizeToLock, ppbData);
}

STDMETHODIMP VertexBuffer::Unlock() { return memory_.Unlock(); }

STDMETHODIMP VertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* pDesc) {
    if (!pDesc) return D3DERR_INVALIDCALL;
    pDesc->Format = D3DFMT_VERTEXDATA;
    pDesc->Type = D3DRTYPE_VERTEXBUFFER;
    pDesc->Usage = memory_.Usage();
    pDesc->Pool = Pool();
    pDesc->Size = Length();
    pDesc->FVF = fvf_;
    return D3D_OK;
}

}  // namespace d3d9
