// The IDirect3D9 runtime object: adapters taken from the host's displays, their modes,
// the format and device-type checks, capabilities and device creation.
#pragma once

#include <d3d9.h>

#include <string>
#include <vector>

namespace d3d9 {

struct AdapterInfo {
    int display = 0;                     // host display index
    std::string displayName;
    std::vector<D3DDISPLAYMODE> modes;   // every host mode, in the host's order
};

// Renderer name used in adapter descriptions.
constexpr const char* RENDERER_NAME = "filterdemo software rasterizer";

// Fills the capabilities of a device type on an adapter: D3DERR_NOTAVAILABLE for the
// software type (no rasterizer registered) and for a HAL the adapter does not have.
HRESULT BuildCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9& caps);

class Runtime final : public IDirect3D9 {
public:
    Runtime();

    STDMETHOD(QueryInterface)(REFIID riid, void** object) override;
    STDMETHOD_(ULONG, AddRef)() override;
    STDMETHOD_(ULONG, Release)() override;

    STDMETHOD(RegisterSoftwareDevice)(void* initializeFunction) override;
    STDMETHOD_(UINT, GetAdapterCount)() override;
    STDMETHOD(GetAdapterIdentifier)(UINT Adapter, DWORD Flags, D3DADAPTER_IDENTIFIER9* pIdentifier) override;
    STDMETHOD_(UINT, GetAdapterModeCount)(UINT Adapter, D3DFORMAT Format) override;
    STDMETHOD(EnumAdapterModes)(UINT Adapter, D3DFORMAT Format, UINT Mode, D3DDISPLAYMODE* pMode) override;
    STDMETHOD(GetAdapterDisplayMode)(UINT Adapter, D3DDISPLAYMODE* pMode) override;
    STDMETHOD(CheckDeviceType)(UINT Adapter, D3DDEVTYPE DevType, D3DFORMAT AdapterFormat,
                               D3DFORMAT BackBufferFormat, BOOL bWindowed) override;
    STDMETHOD(CheckDeviceFormat)(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat, DWORD Usage,
                                 D3DRESOURCETYPE RType, D3DFORMAT CheckFormat) override;
    STDMETHOD(CheckDeviceMultiSampleType)(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT SurfaceFormat,
                                          BOOL Windowed, D3DMULTISAMPLE_TYPE MultiSampleType,
                                          DWORD* pQualityLevels) override;
    STDMETHOD(CheckDepthStencilMatch)(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat,
                                      D3DFORMAT RenderTargetFormat, D3DFORMAT DepthStencilFormat) override;
    STDMETHOD(CheckDeviceFormatConversion)(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT SourceFormat,
                                           D3DFORMAT TargetFormat) override;
    STDMETHOD(GetDeviceCaps)(UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS9* pCaps) override;
    STDMETHOD_(HMONITOR, GetAdapterMonitor)(UINT Adapter) override;
    STDMETHOD(CreateDevice)(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
                            D3DPRESENT_PARAMETERS* pPresentationParameters,
                            IDirect3DDevice9** ppReturnedDeviceInterface) override;

    const AdapterInfo* Adapter(UINT adapter) const;
    // The adapter's desktop mode as the host reports it now.
    bool DesktopMode(UINT adapter, D3DDISPLAYMODE& mode) const;
    // D3D_OK when the device type exists on the adapter.
    HRESULT CheckAdapterAndType(UINT adapter, D3DDEVTYPE type) const;
    bool HasModesOfFormat(UINT adapter, D3DFORMAT format) const;

private:
    ~Runtime() = default;
    ULONG refs_ = 1;
    std::vector<AdapterInfo> adapters_;
};

}  // namespace d3d9
