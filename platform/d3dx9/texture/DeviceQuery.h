// What the loader asks of a device: its caps and whether it can make textures of a format.
#pragma once

#include <d3d9.h>

namespace d3dx {

struct DeviceQuery {
    D3DCAPS9 caps{};
    IDirect3D9* direct3d = nullptr;  // held for the query's lifetime
    UINT adapter = 0;
    D3DDEVTYPE deviceType = D3DDEVTYPE_HAL;
    D3DFORMAT adapterFormat = D3DFMT_X8R8G8B8;

    DeviceQuery() = default;
    DeviceQuery(const DeviceQuery&) = delete;
    DeviceQuery& operator=(const DeviceQuery&) = delete;
    ~DeviceQuery();

    // Reads the caps, the runtime object and the display format of the device.
    HRESULT Open(IDirect3DDevice9* device);
    // CheckDeviceFormat for a texture; a failed query counts as "not supported".
    bool SupportsTexture(DWORD usage, D3DFORMAT format) const;
};

}  // namespace d3dx
