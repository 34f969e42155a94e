// Common implementation of IDirect3DResource9 for textures, surfaces and vertex buffers:
// reference counts, the owning device, private data and priority.
#pragma once

#include <d3d9.h>

#include <cstring>
#include <map>
#include <vector>

#include "Lifetime.h"

namespace d3d9 {

// Gives device resources their common COM behaviour through a template, so a concrete class adds
// its own interface methods and QueryInterface. Reference calls go to ChildLifetime, which ties
// the object to its device, and private data calls go to a map from GUID to copied bytes. Device
// is only declared here, so its conversion to the interface pointer goes through this function.
IDirect3DDevice9* InterfaceOf(Device* device);

// On little-endian machines byte order differs from the numeric order of the GUID fields, which
// does not matter: the map needs only a consistent order.
struct GuidLess {
    bool operator()(const GUID& a, const GUID& b) const { return std::memcmp(&a, &b, sizeof(GUID)) < 0; }
};

// SetPrivateData, GetPrivateData and FreePrivateData of a resource or a volume.
class PrivateData {
public:
    HRESULT Set(REFGUID refguid, const void* pData, DWORD SizeOfData, DWORD Flags) {
        if (!pData && SizeOfData) return D3DERR_INVALIDCALL;
        if (Flags & 1) return D3DERR_INVALIDCALL;  // D3DSPD_IUNKNOWN: interface data is not kept
        const auto* bytes = static_cast<const uint8_t*>(pData);
        // Replaces any earlier value under the GUID. A null pointer with size 0 stores an empty
        // entry, which Get then finds with size 0 instead of answering D3DERR_NOTFOUND.
        data_[refguid].assign(bytes, bytes + SizeOfData);
        return D3D_OK;
    }
    HRESULT Get(REFGUID refguid, void* pData, DWORD* pSizeOfData) const {
        if (!pSizeOfData) return D3DERR_INVALIDCALL;
        auto it = data_.find(refguid);
        if (it == data_.end()) return D3DERR_NOTFOUND;
        DWORD size = static_cast<DWORD>(it->second.size());
        if (!pData) {
            *pSizeOfData = size;
            return D3D_OK;
        }
        // With 16 bytes stored and room for 8, the caller gets the size 16 with D3DERR_MOREDATA
        // and no data, so it can retry with a larger buffer.
        if (*pSizeOfData < size) {
            *pSizeOfData = size;
            return D3DERR_MOREDATA;
        }
        if (size) std::memcpy(pData, it->second.data(), size);
        *pSizeOfData = size;
        return D3D_OK;
    }
    HRESULT Free(REFGUID refguid) { return data_.erase(refguid) ? D3D_OK : D3DERR_NOTFOUND; }

private:
    std::map<GUID, std::vector<uint8_t>, GuidLess> data_;
};

template <class Interface>
class ResourceBase : public Interface, public ChildLifetime {
public:
    ResourceBase(Device* device, D3DRESOURCETYPE type, D3DPOOL pool, bool blocksReset, bool holdsDevice)
        : ChildLifetime(device, blocksReset, holdsDevice), type_(type), pool_(pool) {}

    STDMETHOD_(ULONG, AddRef)() override { return AddPublic(); }
    STDMETHOD_(ULONG, Release)() override { return ReleasePublic(); }

    STDMETHOD(GetDevice)(IDirect3DDevice9** ppDevice) override {
        if (!ppDevice) return D3DERR_INVALIDCALL;
        *ppDevice = InterfaceOf(OwnerDevice());
        (*ppDevice)->AddRef();
        return D3D_OK;
    }
    STDMETHOD(SetPrivateData)(REFGUID refguid, const void* pData, DWORD SizeOfData, DWORD Flags) override {
        return privateData_.Set(refguid, pData, SizeOfData, Flags);
    }
    STDMETHOD(GetPrivateData)(REFGUID refguid, void* pData, DWORD* pSizeOfData) override {
        return privateData_.Get(refguid, pData, pSizeOfData);
    }
    STDMETHOD(FreePrivateData)(REFGUID refguid) override { return privateData_.Free(refguid); }
    // Only managed resources keep a priority; in other pools the value stays 0, and that is what
    // both methods report.
    STDMETHOD_(DWORD, SetPriority)(DWORD PriorityNew) override {
        DWORD old = priority_;
        if (pool_ == D3DPOOL_MANAGED) priority_ = PriorityNew;
        return old;
    }
    STDMETHOD_(DWORD, GetPriority)() override { return priority_; }
    STDMETHOD_(void, PreLoad)() override {}
    STDMETHOD_(D3DRESOURCETYPE, GetType)() override { return type_; }

    D3DPOOL Pool() const { return pool_; }

protected:
    // Covers the interfaces common to resources; the derived QueryInterface tests its own IID as
    // well and does the AddRef and the cast.
    bool QueryResource(REFIID riid) const {
        return IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDirect3DResource9);
    }

private:
    D3DRESOURCETYPE type_;
    D3DPOOL pool_;
    DWORD priority_ = 0;
    PrivateData privateData_;
};

}  // namespace d3d9
