// The runtime object: adapters, modes, checks and device creation.
#include "Runtime.h"

#include <cstdio>
#include <cstring>

#include "Config.h"
#include "Device.h"
#include "FormatRules.h"
#include "host/Host.h"

namespace d3d9 {

// Answers what the host's displays can do and creates devices on them. The constructor copies the
// displays and their modes into adapters_, and a position in that list is the adapter number
// callers pass. Mode enumeration reads this snapshot, while DesktopMode asks the host again on
// each call. The Check methods go through CheckAdapterAndType first and apply the format rules
// afterwards, so a bad adapter or an absent device type is reported before any verdict on formats.
Runtime::Runtime() {
    LoadConfigFromEnvironment();
    host::Backend& backend = host::Current();
    int count = backend.DisplayCount();
    for (int i = 0; i < count; ++i) {
        host::DisplayInfo display = backend.Display(i);
        AdapterInfo info;
        info.display = i;
        info.displayName = display.name;
        for (const host::DisplayMode& m : display.modes) {
            D3DDISPLAYMODE mode = {m.width, m.height, m.refreshRate, DisplayFormatOf(m.format)};
            info.modes.push_back(mode);
        }
        adapters_.push_back(std::move(info));
    }
}

STDMETHODIMP Runtime::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDirect3D9)) {
        AddRef();
        *object = this;
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) Runtime::AddRef() { return ++refs_; }

STDMETHODIMP_(ULONG) Runtime::Release() {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
}

// No pluggable software rasterizer can be registered on this platform.
STDMETHODIMP Runtime::RegisterSoftwareDevice(void*) { return D3DERR_INVALIDCALL; }

STDMETHODIMP_(UINT) Runtime::GetAdapterCount() { return static_cast<UINT>(adapters_.size()); }

// The pointer stays valid for the runtime's lifetime, because the list is filled in the
// constructor and not changed afterwards.
const AdapterInfo* Runtime::Adapter(UINT adapter) const {
    return adapter < adapters_.size() ? &adapters_[adapter] : nullptr;
}

bool Runtime::DesktopMode(UINT adapter, D3DDISPLAYMODE& mode) const {
    const AdapterInfo* info = Adapter(adapter);
    if (!info) return false;
    host::DisplayInfo display = host::Current().Display(info->display);
    mode = {display.desktop.width, display.desktop.height, display.desktop.refreshRate,
            DisplayFormatOf(display.desktop.format)};
    return true;
}

// The reference type passes on any existing adapter, HAL depends on HalAvailable, and the software
// type is known but not available. A value outside these three is a caller error and gives
// D3DERR_INVALIDCALL instead.
HRESULT Runtime::CheckAdapterAndType(UINT adapter, D3DDEVTYPE type) const {
    if (!Adapter(adapter)) return D3DERR_INVALIDCALL;
    if (type == D3DDEVTYPE_REF) return D3D_OK;
    if (type == D3DDEVTYPE_HAL) return HalAvailable(adapter) ? D3D_OK : D3DERR_NOTAVAILABLE;
    if (type == D3DDEVTYPE_SW) return D3DERR_NOTAVAILABLE;
    return D3DERR_INVALIDCALL;
}

bool Runtime::HasModesOfFormat(UINT adapter, D3DFORMAT format) const {
    const AdapterInfo* info = Adapter(adapter);
    if (!info) return false;
    for (const D3DDISPLAYMODE& m : info->modes)
        if (m.Format == format) return true;
    return false;
}

STDMETHODIMP Runtime::GetAdapterIdentifier(UINT Adapter, DWORD Flags, D3DADAPTER_IDENTIFIER9* pIdentifier) {
    // The parameter hides the method of the same name, hence the explicit this.
    const AdapterInfo* info = this->Adapter(Adapter);
    if (!info || !pIdentifier || (Flags & ~DWORD(D3DENUM_WHQL_LEVEL | D3DENUM_NO_DRIVERVERSION)))
        return D3DERR_INVALIDCALL;
    // Clearing first leaves the fields not set below at zero, including the driver version when
    // the caller asks to omit it.
    std::memset(pIdentifier, 0, sizeof(*pIdentifier));
    std::snprintf(pIdentifier->Driver, sizeof(pIdentifier->Driver), "filterdemo_d3d9");
    std::snprintf(pIdentifier->Description, sizeof(pIdentifier->Description), "%s on %s", RENDERER_NAME,
                  info->displayName.empty() ? "display" : info->displayName.c_str());
    // Numbering starts at one: adapter 0 becomes DISPLAY1.
    std::snprintf(pIdentifier->DeviceName, sizeof(pIdentifier->DeviceName), "\\\\.\\DISPLAY%u", Adapter + 1);
    // The value packs four 16-bit parts, so 9 in the top part and 1 in the lowest read as version
    // 9.0.0.1.
    if (!(Flags & D3DENUM_NO_DRIVERVERSION)) pIdentifier->DriverVersion.QuadPart = (9LL << 48) | 1;
    pIdentifier->VendorId = 0;
    pIdentifier->DeviceId = Adapter + 1;
    // Adding the adapter number to the first field gives each adapter its own identifier, the same
    // on every run.
    pIdentifier->DeviceIdentifier = {0x6d3d9f00u + Adapter, 0x4644, 0x3344, {'f', 'i', 'l', 't', 'e', 'r', 'd', 'm'}};
    pIdentifier->WHQLLevel = 0;
    return D3D_OK;
}

STDMETHODIMP_(UINT) Runtime::GetAdapterModeCount(UINT Adapter, D3DFORMAT Format) {
    const AdapterInfo* info = this->Adapter(Adapter);
    if (!info || !IsDisplayFormat(Format)) return 0;
    UINT count = 0;
    // Each comparison adds 0 or 1. EnumAdapterModes filters the same list in the same way, so its
    // valid Mode values run from 0 to this count minus one.
    for (const D3DDISPLAYMODE& m : info->modes) count += m.Format == Format;
    return count;
}

STDMETHODIMP Runtime::EnumAdapterModes(UINT Adapter, D3DFORMAT Format, UINT Mode, D3DDISPLAYMODE* pMode) {
    const AdapterInfo* info = this->Adapter(Adapter);
    if (!info || !pMode) return D3DERR_INVALIDCALL;
    if (!IsDisplayFormat(Format)) return D3DERR_NOTAVAILABLE;
    UINT index = 0;
    for (const D3DDISPLAYMODE& m : info->modes) {
        if (m.Format != Format) continue;
        // The index advances on matching modes only. With modes X8R8G8B8, R5G6B5, X8R8G8B8 and
        // Mode 1 for X8R8G8B8, the first entry takes index 0, the second is skipped and the third
        // is returned.
        if (index++ == Mode) {
            *pMode = m;
            return D3D_OK;
        }
    }
    return D3DERR_INVALIDCALL;
}

STDMETHODIMP Runtime::GetAdapterDisplayMode(UINT Adapter, D3DDISPLAYMODE* pMode) {
    // The null test must come first, because DesktopMode takes the mode by reference.
    if (!pMode || !DesktopMode(Adapter, *pMode)) return D3DERR_INVALIDCALL;
    return D3D_OK;
}

STDMETHODIMP Runtime::CheckDeviceType(UINT Adapter, D3DDEVTYPE DevType, D3DFORMAT AdapterFormat,
                                      D3DFORMAT BackBufferFormat, BOOL bWindowed) {
    HRESULT hr = CheckAdapterAndType(Adapter, DevType);
    if (FAILED(hr)) return hr;
    // Being a display format is not enough here: the adapter must list at least one mode in it.
    if (!IsDisplayFormat(AdapterFormat) || !HasModesOfFormat(Adapter, AdapterFormat)) return D3DERR_NOTAVAILABLE;
    if (bWindowed) {
        // The back buffer is converted to the window's pixels on Present.
        if (BackBufferFormat == D3DFMT_UNKNOWN) return D3D_OK;
        // Windowed, the two formats need not agree: an R5G6B5 back buffer passes on an X8R8G8B8
        // display, a pair that the fullscreen rule below refuses.
        return IsBackBufferFormat(BackBufferFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    return BackBufferMatchesDisplay(AdapterFormat, BackBufferFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

STDMETHODIMP Runtime::CheckDeviceFormat(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat,
                                        DWORD Usage, D3DRESOURCETYPE RType, D3DFORMAT CheckFormat) {
    HRESULT hr = CheckAdapterAndType(Adapter, DeviceType);
    if (FAILED(hr)) return hr;
    // Unlike CheckDeviceType, this does not require the adapter to have a mode in the format.
    if (!IsDisplayFormat(AdapterFormat)) return D3DERR_INVALIDCALL;
    const DWORD unsupportedQueries = D3DUSAGE_QUERY_LEGACYBUMPMAP | D3DUSAGE_QUERY_SRGBREAD |
                                     D3DUSAGE_QUERY_SRGBWRITE | D3DUSAGE_DMAP | D3DUSAGE_RTPATCHES |
                                     D3DUSAGE_NPATCHES;
    // One unsupported bit is enough to refuse the whole query, whatever else was asked.
    if (Usage & unsupportedQueries) return D3DERR_NOTAVAILABLE;
    // The vertex stage samples textures of every kind and format the pixel stage does.
    if ((Usage & D3DUSAGE_QUERY_VERTEXTEXTURE) && RType != D3DRTYPE_TEXTURE && RType != D3DRTYPE_CUBETEXTURE &&
        RType != D3DRTYPE_VOLUMETEXTURE)
        return D3DERR_NOTAVAILABLE;
    switch (RType) {
        case D3DRTYPE_SURFACE:
        case D3DRTYPE_TEXTURE: {
            bool ok;
            // Depth formats are offered for plain surfaces only, so a depth texture is refused, as
            // is depth combined with render target usage. A blending query counts as a render
            // target query, since blending happens only there.
            if (Usage & D3DUSAGE_DEPTHSTENCIL)
                ok = RType == D3DRTYPE_SURFACE && !(Usage & D3DUSAGE_RENDERTARGET) && IsDepthFormat(CheckFormat);
            else if (Usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING))
                ok = IsRenderTargetFormat(CheckFormat);
            else
                ok = IsTextureFormat(CheckFormat);
            // The format is judged before mipmap generation, because D3DOK_NOAUTOGEN is a success
            // code and would make an unusable format look accepted.
            if (!ok) return D3DERR_NOTAVAILABLE;
            // Mipmaps are not generated automatically; the format is usable without it.
            if ((Usage & D3DUSAGE_AUTOGENMIPMAP) && RType == D3DRTYPE_TEXTURE) return D3DOK_NOAUTOGEN;
            return D3D_OK;
        }
        case D3DRTYPE_CUBETEXTURE: {
            if (Usage & D3DUSAGE_DEPTHSTENCIL) return D3DERR_NOTAVAILABLE;
            // Either bit makes this true, and the render target list then replaces the texture
            // list as the test.
            bool target = Usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING);
            if (target ? !IsRenderTargetFormat(CheckFormat) : !IsTextureFormat(CheckFormat)) return D3DERR_NOTAVAILABLE;
            return (Usage & D3DUSAGE_AUTOGENMIPMAP) ? D3DOK_NOAUTOGEN : D3D_OK;
        }
        case D3DRTYPE_VOLUMETEXTURE:
        case D3DRTYPE_VOLUME:
            // Volumes are sampled, never rendered to.
            if (Usage & (D3DUSAGE_DEPTHSTENCIL | D3DUSAGE_RENDERTARGET | D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING))
                return D3DERR_NOTAVAILABLE;
            if (!IsTextureFormat(CheckFormat)) return D3DERR_NOTAVAILABLE;
            // A single volume level has no mipmap chain, so only the whole volume texture gets the
            // no-autogen answer.
            return (Usage & D3DUSAGE_AUTOGENMIPMAP) && RType == D3DRTYPE_VOLUMETEXTURE ? D3DOK_NOAUTOGEN : D3D_OK;
        case D3DRTYPE_VERTEXBUFFER: return CheckFormat == D3DFMT_VERTEXDATA ? D3D_OK : D3DERR_NOTAVAILABLE;
        default: return D3DERR_NOTAVAILABLE;  // index buffers
    }
}

STDMETHODIMP Runtime::CheckDeviceMultiSampleType(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT SurfaceFormat,
                                                 BOOL, D3DMULTISAMPLE_TYPE MultiSampleType,
                                                 DWORD* pQualityLevels) {
    HRESULT hr = CheckAdapterAndType(Adapter, DeviceType);
    if (FAILED(hr)) return hr;
    // A value outside the enumeration is a caller error, whereas a real sample count above none is
    // merely unavailable further down.
    if (MultiSampleType < D3DMULTISAMPLE_NONE || MultiSampleType > D3DMULTISAMPLE_16_SAMPLES)
        return D3DERR_INVALIDCALL;
    if (!IsRenderTargetFormat(SurfaceFormat) && !IsDepthFormat(SurfaceFormat)) return D3DERR_NOTAVAILABLE;
    // Only single-sample rendering is implemented.
    if (MultiSampleType != D3DMULTISAMPLE_NONE) return D3DERR_NOTAVAILABLE;
    // One level means that quality 0 is the only valid choice. The output is written on success
    // only.
    if (pQualityLevels) *pQualityLevels = 1;
    return D3D_OK;
}

STDMETHODIMP Runtime::CheckDepthStencilMatch(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat,
                                             D3DFORMAT RenderTargetFormat, D3DFORMAT DepthStencilFormat) {
    HRESULT hr = CheckAdapterAndType(Adapter, DeviceType);
    if (FAILED(hr)) return hr;
    if (!IsDisplayFormat(AdapterFormat)) return D3DERR_INVALIDCALL;
    // Any depth format works with any render target: the pipeline keeps them apart.
    if (!IsRenderTargetFormat(RenderTargetFormat) || !IsDepthFormat(DepthStencilFormat)) return D3DERR_NOTAVAILABLE;
    return D3D_OK;
}

STDMETHODIMP Runtime::CheckDeviceFormatConversion(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT SourceFormat,
                                                  D3DFORMAT TargetFormat) {
    HRESULT hr = CheckAdapterAndType(Adapter, DeviceType);
    if (FAILED(hr)) return hr;
    // The direction matters: A8R8G8B8 to R5G6B5 passes, but the reverse fails because A8R8G8B8 is
    // not a display format.
    return IsBackBufferFormat(SourceFormat) && IsDisplayFormat(TargetFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

STDMETHODIMP Runtime::GetDeviceCaps(UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS9* pCaps) {
    if (!pCaps) return D3DERR_INVALIDCALL;
    // Any adapter number out of range is passed on as the single value ~0u, leaving BuildCaps to
    // choose the error.
    return BuildCaps(Adapter < adapters_.size() ? Adapter : ~0u, DeviceType, *pCaps);
}

STDMETHODIMP_(HMONITOR) Runtime::GetAdapterMonitor(UINT Adapter) {
    if (!this->Adapter(Adapter)) return nullptr;
    // The handle is only the adapter number plus one, so that adapter 0 does not yield null, which
    // signals failure.
    return reinterpret_cast<HMONITOR>(static_cast<uintptr_t>(Adapter) + 1);
}

STDMETHODIMP Runtime::CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
                                   D3DPRESENT_PARAMETERS* pPresentationParameters,
                                   IDirect3DDevice9** ppReturnedDeviceInterface) {
    // The output pointer is checked and cleared before anything else can fail, so later error
    // returns leave the caller with null.
    if (!ppReturnedDeviceInterface) return D3DERR_INVALIDCALL;
    *ppReturnedDeviceInterface = nullptr;
    if (!pPresentationParameters) return D3DERR_INVALIDCALL;
    HRESULT hr = CheckAdapterAndType(Adapter, DeviceType);
    if (FAILED(hr)) return hr;
    // Simulates a failed creation with the configured result. It comes after the argument and
    // adapter checks, so calls rejected by those do not reach the countdown.
    if (TakeFault(Config().failCreateCountdown)) return Config().failCreateResult;
    Device* device = nullptr;
    hr = Device::Create(this, Adapter, DeviceType, hFocusWindow, BehaviorFlags, *pPresentationParameters, &device);
    if (FAILED(hr)) return hr;
    *ppReturnedDeviceInterface = device;
    return D3D_OK;
}

}  // namespace d3d9

extern "C" IDirect3D9* WINAPI Direct3DCreate9(UINT SDKVersion) {
    if (SDKVersion != D3D_SDK_VERSION) return nullptr;
    if (!d3d9::Config().runtimeAvailable) return nullptr;
    // The object starts with a count of one, which belongs to the caller; its Release destroys the
    // runtime when the count reaches zero.
    return new d3d9::Runtime();
}
