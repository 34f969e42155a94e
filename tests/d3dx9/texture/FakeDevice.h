// A small in-memory device for the loader tests: caps and supported formats set by the
// test, textures that store their levels and count themselves, and switches that make
// creation or a level's lock fail.
#pragma once

#include "d3dx9/texture/D3D9Stubs.h"

#include <cstring>
#include <set>
#include <vector>

namespace fixtures {

// Storage size of one texel, used for pitch and for reading texels back. Formats without a case
// count as 2 bytes, which fits 16-bit ones such as R5G6B5; a format of another size needs its own
// case before a test adds it to the supported set.
inline uint32_t FakeBytesPerTexel(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8: return 4;
    case D3DFMT_R8G8B8: return 3;
    case D3DFMT_L8:
    case D3DFMT_A8: return 1;
    default: return 2;
    }
}

// Starts with one reference, owned by whoever called CreateTexture, and deletes itself when the
// last one goes. It holds a reference to the device's live counter, so the device must outlive its
// textures.
class FakeTexture final : public StubTexture9 {
public:
    // Rows are pitch bytes apart, padding included, and bytes holds pitch * height of them.
    struct Level {
        UINT width, height;
        INT pitch;
        std::vector<uint8_t> bytes;
    };

    FakeTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool, int& live,
                int failLockLevel)
        : usage(usage), format(format), pool(pool), live(live), failLockLevel(failLockLevel) {
        ++live;
        for (UINT i = 0; i < levels; ++i) {
            // A side that shifts down to zero is held at 1: for 8x2, level 2 is 2x1, not 2x0.
            UINT w = width >> i ? width >> i : 1, h = height >> i ? height >> i : 1;
            // A 5-texel row of a 4-byte format takes 20 bytes, so its pitch is 32.
            INT pitch = INT(w * FakeBytesPerTexel(format) + 12);  // padded, to catch pitch mistakes
            // The 0xCD fill makes texels and padding that nobody wrote recognisable. The explicit
            // this-> is needed because the parameter is also called levels.
            this->levels.push_back({w, h, pitch, std::vector<uint8_t>(size_t(pitch) * h, 0xCD)});
        }
    }
    ~FakeTexture() { --live; }

    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override {
        // The count is copied first, because refs no longer exists once the object has deleted
        // itself.
        ULONG left = --refs;
        if (!left) delete this;
        return left;
    }
    DWORD GetLevelCount() override { return DWORD(levels.size()); }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override {
        if (level >= levels.size() || !desc) return D3DERR_INVALIDCALL;
        *desc = D3DSURFACE_DESC{};
        desc->Format = format;
        desc->Type = D3DRTYPE_SURFACE;
        desc->Usage = usage;
        desc->Pool = pool;
        desc->Width = levels[level].width;
        desc->Height = levels[level].height;
        return D3D_OK;
    }
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT*, DWORD) override {
        // The rectangle and flags are ignored, so a lock covers the whole level. A failLockLevel
        // of -1 matches no valid level and turns the forced failure off.
        if (level >= levels.size() || int(level) == failLockLevel) return D3DERR_INVALIDCALL;
        // As in Direct3D 9, a default-pool texture can be locked only if it is dynamic, which
        // pushes the loader towards a system-memory copy and UpdateTexture.
        if (pool == D3DPOOL_DEFAULT && !(usage & D3DUSAGE_DYNAMIC)) return D3DERR_INVALIDCALL;
        locked->Pitch = levels[level].pitch;
        locked->pBits = levels[level].bytes.data();
        return D3D_OK;
    }
    // Checks only the level number; it does not track whether that level was locked.
    HRESULT UnlockRect(UINT level) override { return level < levels.size() ? D3D_OK : D3DERR_INVALIDCALL; }

    // The texel at (x, y) of a level as little-endian bytes.
    uint32_t Texel(UINT level, UINT x, UINT y) const {
        const Level& l = levels[level];
        uint32_t value = 0;
        std::memcpy(&value, &l.bytes[size_t(y) * l.pitch + x * FakeBytesPerTexel(format)], FakeBytesPerTexel(format));
        return value;
    }

    DWORD usage;
    D3DFORMAT format;
    D3DPOOL pool;
    std::vector<Level> levels;

private:
    ULONG refs = 1;
    int& live;
    int failLockLevel;
};

// Lives as a member of FakeDevice, so Release only counts and never deletes. Balanced use brings
// refs back to its starting 1.
class FakeDirect3D : public StubDirect3D9 {
public:
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT CheckDeviceFormat(UINT, D3DDEVTYPE, D3DFORMAT adapterFormat, DWORD, D3DRESOURCETYPE type,
                              D3DFORMAT format) override {
        // The adapter format must be the one that FakeDevice::GetDisplayMode reports, so a query
        // built from anything else is rejected as invalid, not as unsupported.
        if (adapterFormat != D3DFMT_X8R8G8B8 || type != D3DRTYPE_TEXTURE) return D3DERR_INVALIDCALL;
        return supported.count(format) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    // Consulted by CheckDeviceFormat and by FakeDevice::CreateTexture, so removing a format here
    // makes both refuse it.
    std::set<D3DFORMAT> supported{D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_L8};
    ULONG refs = 1;
};

class FakeDevice : public StubDevice9 {
public:
    FakeDevice() {
        caps.DeviceType = D3DDEVTYPE_HAL;
        // POW2 is absent, so sizes such as 5x3 are allowed until a test adds that cap.
        caps.TextureCaps = D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_ALPHA;
        caps.MaxTextureWidth = 4096;
        caps.MaxTextureHeight = 4096;
    }
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT GetDeviceCaps(D3DCAPS9* out) override {
        *out = caps;
        return D3D_OK;
    }
    HRESULT GetDirect3D(IDirect3D9** out) override {
        // The caller owns this reference; one it forgets to release leaves direct3d.refs above 1.
        direct3d.AddRef();
        *out = &direct3d;
        return D3D_OK;
    }
    HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* out) override {
        *out = D3DDEVICE_CREATION_PARAMETERS{0, D3DDEVTYPE_HAL, nullptr, 0};
        return D3D_OK;
    }
    HRESULT GetDisplayMode(UINT, D3DDISPLAYMODE* mode) override {
        *mode = D3DDISPLAYMODE{1024, 768, 60, D3DFMT_X8R8G8B8};
        return D3D_OK;
    }
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** out, HANDLE*) override {
        if (failCreate) return D3DERR_OUTOFVIDEOMEMORY;
        // Zero levels is refused here, although Direct3D takes it to mean a full chain, so the
        // caller has to pass an explicit count.
        if (!width || !height || !levels || !direct3d.supported.count(format)) return D3DERR_INVALIDCALL;
        FakeTexture* texture = new FakeTexture(width, height, levels, usage, format, pool, liveTextures,
                                               pool == D3DPOOL_SYSTEMMEM ? -1 : failLockLevel);
        // Entries are not removed when a texture deletes itself, so check liveTextures before
        // following one.
        textures.push_back(texture);
        *out = texture;
        return D3D_OK;
    }
    HRESULT UpdateTexture(IDirect3DBaseTexture9* source, IDirect3DBaseTexture9* dest) override {
        auto* s = static_cast<FakeTexture*>(source);
        auto* d = static_cast<FakeTexture*>(dest);
        // Mirrors the Direct3D rule that the copy goes from system memory to the default pool. The
        // level counts must also match.
        if (s->pool != D3DPOOL_SYSTEMMEM || d->pool != D3DPOOL_DEFAULT || s->levels.size() != d->levels.size())
            return D3DERR_INVALIDCALL;
        // Replaces sizes, pitches and bytes of every level at once, bypassing LockRect and its
        // default-pool restriction.
        d->levels = s->levels;
        ++updates;
        return D3D_OK;
    }

    D3DCAPS9 caps{};
    FakeDirect3D direct3d;
    std::vector<FakeTexture*> textures;  // every texture made, for inspection while alive
    int liveTextures = 0;
    int updates = 0;
    bool failCreate = false;
    int failLockLevel = -1;
    ULONG refs = 1;
};

}  // namespace fixtures
