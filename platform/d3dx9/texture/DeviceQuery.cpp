// Device caps and texture-format support queries for the loader.
#include "texture/DeviceQuery.h"

namespace d3dx {

// Collects what is needed to ask Direct3D about texture formats. Open takes the reference on the
// runtime object that this destructor releases, and SupportsTexture answers false until Open has
// obtained it.
DeviceQuery::~DeviceQuery() {
    if (direct3d) direct3d->Release();
}

HRESULT DeviceQuery::Open(IDirect3DDevice9* device) {
    HRESULT hr = device->GetDeviceCaps(&caps);
    if (FAILED(hr)) return hr;
    hr = device->GetDirect3D(&direct3d);
    if (FAILED(hr)) {
        // Keeps the destructor from releasing a pointer that a failed call may have left behind.
        direct3d = nullptr;
        return hr;
    }
    D3DDEVICE_CREATION_PARAMETERS creation{};
    if (SUCCEEDED(device->GetCreationParameters(&creation))) {
        adapter = creation.AdapterOrdinal;
        deviceType = creation.DeviceType;
    } else {
        adapter = caps.AdapterOrdinal;
        deviceType = caps.DeviceType;
    }
    D3DDISPLAYMODE mode{};
    // If both queries fail, adapterFormat keeps its X8R8G8B8 default and Open still succeeds.
    if (SUCCEEDED(device->GetDisplayMode(0, &mode)) || SUCCEEDED(direct3d->GetAdapterDisplayMode(adapter, &mode)))
        adapterFormat = mode.Format;
    return S_OK;
}

bool DeviceQuery::SupportsTexture(DWORD usage, D3DFORMAT format) const {
    return direct3d &&
           SUCCEEDED(direct3d->CheckDeviceFormat(adapter, deviceType, adapterFormat, usage, D3DRTYPE_TEXTURE, format));
}

}  // namespace d3dx
