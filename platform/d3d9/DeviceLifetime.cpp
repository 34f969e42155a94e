// Device creation and validation, COM lifetime, Reset, lost-device states and video memory.
#include <algorithm>
#include <iterator>

#include "Config.h"
#include "Device.h"
#include "FormatRules.h"
#include "IndexBuffer.h"
#include "PixelShader.h"
#include "Runtime.h"
#include "StateBlock.h"
#include "Surface.h"
#include "Texture.h"
#include "VertexBuffer.h"
#include "VertexDeclaration.h"
#include "VertexShader.h"
#include "user32/Presentation.h"

// Carries a device from creation through loss and Reset to destruction, and keeps count of its
// video memory. Create and Reset share one path: ValidateParameters completes and checks a copy of
// the parameters, BuildSwapChain makes the surfaces and stores the parameters, and
// ResetStateToDefaults then sizes the viewport from them. cooperation_ leaves Operational when
// CheckForLoss finds a loss or LoseNow forces one, and a successful Reset restores it. Bindings
// are cleared before the swap chain's surfaces are deleted.
extern "C" BOOL WINAPI GetClientRect(HWND window, LPRECT rect);

namespace d3d9 {

IDirect3DDevice9* InterfaceOf(Device* device) { return device; }

// Gives null for an interface that some other class implements, so callers must test the result.
Device* DeviceOf(IDirect3DDevice9* device) { return dynamic_cast<Device*>(device); }

// queue_ is built from kind_, and members are initialised in the order the class declares them, so
// kind_ has to be declared before queue_. The reference taken on the runtime is given back at the
// end of the destructor.
Device::Device(Runtime* runtime, UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behavior)
    : runtime_(runtime),
      adapter_(adapter),
      type_(type),
      focusWindow_(focusWindow),
      behavior_(behavior),
      kind_(type == D3DDEVTYPE_REF ? d3d9pipe::PipelineKind::Reference : d3d9pipe::PipelineKind::Fast),
      queue_(kind_) {
    runtime_->AddRef();
}

// Recorded draws are carried out first, while the surfaces and bindings they use still exist. Full
// screen and the hidden or shown cursor belong to the host, not the device, so they are undone
// here too.
Device::~Device() {
    FlushDraws();
    ClearBindings(state_);
    ReleaseSwapChain();
    if (fullscreenSurface_ != host::NO_SURFACE) host::Current().LeaveFullscreen(fullscreenSurface_);
    if (cursorVisible_ && !cursorImage_.empty()) host::Current().ShowCursor(false);
    runtime_->Release();
}

// *device stays null unless everything succeeds, and params receives the completed values just in
// that case. The behavior flags are checked against the adapter's caps before a Device is built.
HRESULT Device::Create(Runtime* runtime, UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behavior,
                       D3DPRESENT_PARAMETERS& params, Device** device) {
    *device = nullptr;
    const DWORD processing = behavior & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                         D3DCREATE_MIXED_VERTEXPROCESSING);
    // processing holds just the three mode bits, so these comparisons accept exactly one of them;
    // no bit, or two bits together, match none.
    if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && processing != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
        processing != D3DCREATE_MIXED_VERTEXPROCESSING)
        return D3DERR_INVALIDCALL;
    D3DCAPS9 caps;
    HRESULT hr = BuildCaps(adapter, type, caps);
    if (FAILED(hr)) return hr;
    // Hardware and mixed processing and pure devices need transform and lighting.
    if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && !(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT))
        return D3DERR_INVALIDCALL;
    // A pure device needs the capability and also plain hardware processing; mixed processing is
    // not enough.
    if ((behavior & D3DCREATE_PUREDEVICE) &&
        (!(caps.DevCaps & D3DDEVCAPS_PUREDEVICE) || processing != D3DCREATE_HARDWARE_VERTEXPROCESSING))
        return D3DERR_INVALIDCALL;
    if (behavior & D3DCREATE_ADAPTERGROUP_DEVICE) return D3DERR_INVALIDCALL;

    Device* d = new Device(runtime, adapter, type, focusWindow, behavior);
    // Must be set before ValidateParameters, which tests the full-screen presentation interval
    // against caps_.
    d->caps_ = caps;
    D3DPRESENT_PARAMETERS checked = params;
    D3DDISPLAYMODE mode = {};
    hr = d->ValidateParameters(checked, mode);
    if (SUCCEEDED(hr)) hr = d->BuildSwapChain(checked, mode);
    if (FAILED(hr)) {
        d->Release();
        return hr;
    }
    // Has to follow BuildSwapChain, because the viewport and the depth default are taken from the
    // params_ stored there.
    d->ResetStateToDefaults();
    params = checked;
    *device = d;
    return D3D_OK;
}

// Fills in defaults in p as it checks, so callers pass a copy. mode is written for full screen
// only; a windowed device leaves it as the caller set it.
HRESULT Device::ValidateParameters(D3DPRESENT_PARAMETERS& p, D3DDISPLAYMODE& mode) const {
    HWND window = p.hDeviceWindow ? p.hDeviceWindow : focusWindow_;
    if (!window) return D3DERR_INVALIDCALL;
    if (p.BackBufferCount > 3) return D3DERR_INVALIDCALL;
    if (p.BackBufferCount == 0) p.BackBufferCount = 1;
    if (p.SwapEffect != D3DSWAPEFFECT_DISCARD && p.SwapEffect != D3DSWAPEFFECT_FLIP &&
        p.SwapEffect != D3DSWAPEFFECT_COPY)
        return D3DERR_INVALIDCALL;
    if (p.SwapEffect == D3DSWAPEFFECT_COPY && p.BackBufferCount != 1) return D3DERR_INVALIDCALL;
    if (p.MultiSampleType != D3DMULTISAMPLE_NONE || p.MultiSampleQuality != 0) return D3DERR_INVALIDCALL;
    if (p.EnableAutoDepthStencil && !IsDepthFormat(p.AutoDepthStencilFormat)) return D3DERR_INVALIDCALL;
    const UINT interval = p.PresentationInterval;
    if (p.Windowed) {
        if (p.FullScreen_RefreshRateInHz != 0) return D3DERR_INVALIDCALL;
        if (interval != D3DPRESENT_INTERVAL_DEFAULT && interval != D3DPRESENT_INTERVAL_IMMEDIATE &&
            interval != D3DPRESENT_INTERVAL_ONE)
            return D3DERR_INVALIDCALL;
        if (p.BackBufferWidth == 0 || p.BackBufferHeight == 0) {
            RECT client = {};
            if (!GetClientRect(window, &client)) return D3DERR_INVALIDCALL;
            // A client area of zero size, such as a minimised window's, still gives a back buffer
            // one pixel wide. A width or height that the caller did set is kept.
            if (p.BackBufferWidth == 0) p.BackBufferWidth = UINT(std::max<LONG>(1, client.right - client.left));
            if (p.BackBufferHeight == 0) p.BackBufferHeight = UINT(std::max<LONG>(1, client.bottom - client.top));
        }
        if (p.BackBufferFormat == D3DFMT_UNKNOWN) {
            D3DDISPLAYMODE desktop;
            runtime_->DesktopMode(adapter_, desktop);
            p.BackBufferFormat = desktop.Format;
        }
        if (!IsBackBufferFormat(p.BackBufferFormat)) return D3DERR_INVALIDCALL;
        if (p.BackBufferWidth > 16384 || p.BackBufferHeight > 16384) return D3DERR_INVALIDCALL;
        return D3D_OK;
    }
    if (interval != D3DPRESENT_INTERVAL_DEFAULT && !(caps_.PresentationIntervals & interval))
        return D3DERR_INVALIDCALL;
    // Display modes have no alpha, so a back buffer format with alpha is matched against modes of
    // its counterpart without alpha.
    D3DFORMAT display = p.BackBufferFormat == D3DFMT_A8R8G8B8   ? D3DFMT_X8R8G8B8
                        : p.BackBufferFormat == D3DFMT_A1R5G5B5 ? D3DFMT_X1R5G5B5
                                                                : p.BackBufferFormat;
    if (!BackBufferMatchesDisplay(display, p.BackBufferFormat)) return D3DERR_INVALIDCALL;
    const AdapterInfo* info = runtime_->Adapter(adapter_);
    D3DDISPLAYMODE desktop = {};
    runtime_->DesktopMode(adapter_, desktop);
    bool found = false;
    // Example with a 60 Hz desktop, no rate asked for and modes at 50, 75, 60 and 85: 50 is taken
    // as the first, 75 as higher, 60 as the desktop's rate, and 85 is then passed over. Without
    // the 60 Hz mode, 85 would win.
    for (const D3DDISPLAYMODE& m : info->modes) {
        if (m.Width != p.BackBufferWidth || m.Height != p.BackBufferHeight || m.Format != display) continue;
        if (p.FullScreen_RefreshRateInHz && m.RefreshRate != p.FullScreen_RefreshRateInHz) continue;
        // With no rate asked for, prefer the desktop's, then the highest.
        if (!found || m.RefreshRate == desktop.RefreshRate ||
            (mode.RefreshRate != desktop.RefreshRate && m.RefreshRate > mode.RefreshRate))
            mode = m;
        found = true;
    }
    if (!found) return D3DERR_INVALIDCALL;
    if (user32::HostSurfaceOf(window) == host::NO_SURFACE) return D3DERR_INVALIDCALL;
    return D3D_OK;
}

// Expects parameters that ValidateParameters has completed, and no surfaces left from an earlier
// chain. The steps that can fail come before the first surface is created.
HRESULT Device::BuildSwapChain(const D3DPRESENT_PARAMETERS& p, const D3DDISPLAYMODE& mode) {
    HWND window = p.hDeviceWindow ? p.hDeviceWindow : focusWindow_;
    host::Backend& backend = host::Current();
    if (!p.Windowed) {
        host::SurfaceId surface = user32::HostSurfaceOf(window);
        host::DisplayMode hostMode;
        hostMode.width = mode.Width;
        hostMode.height = mode.Height;
        hostMode.refreshRate = mode.RefreshRate;
        HostFormatOf(mode.Format, hostMode.format);
        if (surface == host::NO_SURFACE ||
            !backend.EnterFullscreen(surface, runtime_->Adapter(adapter_)->display, hostMode))
            return D3DERR_NOTAVAILABLE;
        fullscreenSurface_ = surface;
        fullscreenMode_ = mode;
    } else if (fullscreenSurface_ != host::NO_SURFACE) {
        // Reached when a Reset turns a full-screen device into a windowed one.
        backend.LeaveFullscreen(fullscreenSurface_);
        fullscreenSurface_ = host::NO_SURFACE;
    }

    uint64_t bytes = SurfaceBytes(p.BackBufferWidth, p.BackBufferHeight, p.BackBufferFormat) * p.BackBufferCount;
    if (p.EnableAutoDepthStencil) bytes += SurfaceBytes(p.BackBufferWidth, p.BackBufferHeight, p.AutoDepthStencilFormat);
    // The whole chain is reserved at once, so it is created completely or not at all.
    // ReleaseSwapChain returns the memory surface by surface.
    if (!ReserveVideoMemory(bytes)) return D3DERR_OUTOFVIDEOMEMORY;
    for (UINT i = 0; i < p.BackBufferCount; ++i) {
        SurfaceLayout layout{p.BackBufferWidth, p.BackBufferHeight, p.BackBufferFormat, D3DPOOL_DEFAULT,
                         D3DUSAGE_RENDERTARGET, (p.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0};
        backBuffers_.push_back(new Surface(this, SurfaceKind::Implicit, layout, nullptr, nullptr));
    }
    if (p.EnableAutoDepthStencil) {
        SurfaceLayout layout{p.BackBufferWidth, p.BackBufferHeight, p.AutoDepthStencilFormat, D3DPOOL_DEFAULT,
                         D3DUSAGE_DEPTHSTENCIL, IsLockableDepthFormat(p.AutoDepthStencilFormat)};
        autoDepthStencil_ = new Surface(this, SurfaceKind::Implicit, layout, nullptr, nullptr);
    }
    Rebind(renderTarget_, backBuffers_[0]);
    Rebind(depthStencil_, autoDepthStencil_);
    params_ = p;
    // CheckForLoss compares the later desktop mode with this one to notice a change.
    runtime_->DesktopMode(adapter_, desktopAtReset_);
    nextPresentTick_ = 0;
    return D3D_OK;
}

// The bindings go first because renderTarget_ and depthStencil_ may point at the surfaces deleted
// below. The device owns these surfaces and deletes them directly, so no outside reference may
// remain; Reset checks that. Calling this with no chain present does nothing.
void Device::ReleaseSwapChain() {
    Rebind<Surface>(renderTarget_, nullptr);
    for (Surface*& extra : extraTargets_) Rebind<Surface>(extra, nullptr);  // Reset leaves only target 0
    Rebind<Surface>(depthStencil_, nullptr);
    for (Surface* s : backBuffers_) {
        ReturnVideoMemory(s->Bytes());
        delete s;
    }
    backBuffers_.clear();
    if (autoDepthStencil_) {
        ReturnVideoMemory(autoDepthStencil_->Bytes());
        delete autoDepthStencil_;
        autoDepthStencil_ = nullptr;
    }
}

void Device::ClearBindings(DeviceState& state) {
    for (BaseTexture*& t : state.textures) Rebind(t, nullptr);
    Rebind<PixelShader>(state.pixelShader, nullptr);
    for (StreamBinding& s : state.streams) Rebind<VertexBuffer>(s.buffer, nullptr);
    Rebind<IndexBuffer>(state.indices, nullptr);
    Rebind<VertexDeclaration>(state.declaration, nullptr);
    Rebind<VertexShader>(state.vertexShader, nullptr);
}

// Recreates the state a new device has, apart from the surfaces bound by BuildSwapChain, which are
// not part of state_.
void Device::ResetStateToDefaults() {
    // The assignment below overwrites the raw pointers, so bound objects have to be let go through
    // Rebind first.
    ClearBindings(state_);
    state_ = DeviceState();
    d3d9pipe::SetDefaultStates(state_.draw, params_.EnableAutoDepthStencil != 0);
    // The vertex samplers start as every sampler does.
    for (auto& states : state_.vertexSamplerStates)
        std::copy(std::begin(state_.draw.samplerStates[0]), std::end(state_.draw.samplerStates[0]), states);
    state_.draw.viewport = {0, 0, params_.BackBufferWidth, params_.BackBufferHeight, 0.0f, 1.0f};
    state_.draw.scissorRect = {0, 0, LONG(params_.BackBufferWidth), LONG(params_.BackBufferHeight)};
    inScene_ = false;
}

STDMETHODIMP Device::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDirect3DDevice9)) {
        AddRef();
        *object = static_cast<IDirect3DDevice9*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) Device::AddRef() { return ++refs_; }

// The count is returned from a local because the object is gone after delete. A call at zero
// returns 0, so it cannot start a second deletion.
STDMETHODIMP_(ULONG) Device::Release() {
    if (refs_ == 0) return 0;
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
}

// A full-screen device is lost when its window stops being active and becomes ready for Reset when
// the window is active again. A windowed device skips Lost and goes straight to NotReset. Neither
// path returns to Operational; that takes a successful Reset.
void Device::CheckForLoss() {
    if (!params_.Windowed) {
        // The focus window comes first here, while the swap chain prefers the device window.
        HWND window = focusWindow_ ? focusWindow_ : params_.hDeviceWindow;
        bool active = user32::IsWindowActive(window);
        if (!active && cooperation_ == Cooperation::Operational) {
            cooperation_ = Cooperation::Lost;
            lostByFocus_ = true;
            // The desktop comes back while the application is not in front.
            if (fullscreenSurface_ != host::NO_SURFACE) {
                host::Current().LeaveFullscreen(fullscreenSurface_);
                // Clearing the id keeps the destructor or a later windowed Reset from leaving full
                // screen a second time.
                fullscreenSurface_ = host::NO_SURFACE;
            }
        } else if (active && cooperation_ == Cooperation::Lost && lostByFocus_) {
            cooperation_ = Cooperation::NotReset;
            lostByFocus_ = false;
        }
        return;
    }
    if (cooperation_ != Cooperation::Operational) return;
    D3DDISPLAYMODE now;
    // The refresh rate is not compared, so a change of rate alone does not lose the device.
    if (runtime_->DesktopMode(adapter_, now) &&
        (now.Width != desktopAtReset_.Width || now.Height != desktopAtReset_.Height ||
         now.Format != desktopAtReset_.Format))
        cooperation_ = Cooperation::NotReset;  // a desktop mode change loses a windowed device
}

// With lostByFocus_ false, recovery depends on the poll count and not on the window becoming
// active. A count of 0 skips the Lost state.
void Device::LoseNow(unsigned lostPolls) {
    cooperation_ = lostPolls ? Cooperation::Lost : Cooperation::NotReset;
    lostPolls_ = lostPolls;
    lostByFocus_ = false;
}

STDMETHODIMP Device::TestCooperativeLevel() {
    CheckForLoss();
    switch (cooperation_) {
        case Cooperation::Operational: return D3D_OK;
        case Cooperation::NotReset: return D3DERR_DEVICENOTRESET;
        case Cooperation::Lost:
            if (lostByFocus_) return D3DERR_DEVICELOST;
            // After LoseNow(2), two calls report a lost device, and the third moves to NotReset
            // and reports that a reset is due.
            if (lostPolls_ > 0) {
                --lostPolls_;
                return D3DERR_DEVICELOST;
            }
            cooperation_ = Cooperation::NotReset;
            return D3DERR_DEVICENOTRESET;
    }
    return D3DERR_DRIVERINTERNALERROR;
}

// Failures after the lost check, other than a recording in progress, leave the device in NotReset,
// so the application has to try again. The caller's parameters are updated on success only.
STDMETHODIMP Device::Reset(D3DPRESENT_PARAMETERS* pPresentationParameters) {
    FlushDraws();
    if (!pPresentationParameters) return D3DERR_INVALIDCALL;
    CheckForLoss();
    // Once the polls are used up, Reset may go ahead even if TestCooperativeLevel has not yet
    // reported NotReset.
    if (cooperation_ == Cooperation::Lost && (lostByFocus_ || lostPolls_ > 0)) return D3DERR_DEVICELOST;
    if (recording_) return D3DERR_INVALIDCALL;
    if (TakeFault(Config().failResetCountdown)) {
        cooperation_ = Cooperation::NotReset;
        return Config().failResetResult;
    }
    // The swap chain's surfaces are about to be deleted, so a reference still held outside the
    // device would be left dangling.
    bool implicitHeld = autoDepthStencil_ && autoDepthStencil_->ExternalRefs() > 0;
    for (Surface* s : backBuffers_) implicitHeld |= s->ExternalRefs() > 0;
    // Default-pool resources and state blocks must be released before a reset.
    if (resetBlockers_ > 0 || implicitHeld) {
        cooperation_ = Cooperation::NotReset;
        return D3DERR_INVALIDCALL;
    }
    // Checking a copy before anything is torn down means that bad parameters leave the old swap
    // chain and bindings in place.
    D3DPRESENT_PARAMETERS checked = *pPresentationParameters;
    D3DDISPLAYMODE mode = {};
    HRESULT hr = ValidateParameters(checked, mode);
    if (FAILED(hr)) {
        cooperation_ = Cooperation::NotReset;
        return hr;
    }
    ClearBindings(state_);
    ReleaseSwapChain();
    hr = BuildSwapChain(checked, mode);
    // The old chain is already gone here, so the device has no render target until a later Reset
    // succeeds.
    if (FAILED(hr)) {
        ReleaseSwapChain();
        cooperation_ = Cooperation::NotReset;
        return hr;
    }
    ResetStateToDefaults();
    *pPresentationParameters = checked;
    cooperation_ = Cooperation::Operational;
    lostPolls_ = 0;
    lostByFocus_ = false;
    return D3D_OK;
}

// A budget of 0 means no limit, though the use is still counted.
bool Device::ReserveVideoMemory(uint64_t bytes) {
    uint64_t budget = Config().videoMemoryBudget;
    // Subtracting from the budget avoids a sum that could overflow. With a budget of 100 and 70 in
    // use, 30 more fits exactly, while 40 is refused because 70 exceeds 60.
    if (budget && (bytes > budget || videoMemoryUsed_ > budget - bytes)) return false;
    videoMemoryUsed_ += bytes;
    return true;
}

// Clamped so that returning more than is in use stops at zero instead of wrapping.
void Device::ReturnVideoMemory(uint64_t bytes) { videoMemoryUsed_ -= std::min(bytes, videoMemoryUsed_); }

STDMETHODIMP_(UINT) Device::GetAvailableTextureMem() {
    uint64_t budget = Config().videoMemoryBudget ? Config().videoMemoryBudget : (1ull << 30);
    uint64_t left = budget > videoMemoryUsed_ ? budget - videoMemoryUsed_ : 0;
    // Rounded down to whole megabytes: 1 GB with a single byte in use reports 1023 MB. The cap is
    // the largest whole megabyte that a UINT can hold.
    return UINT(std::min<uint64_t>(left & ~((1ull << 20) - 1), 0xFFF00000u));
}

STDMETHODIMP Device::EvictManagedResources() { return D3D_OK; }

STDMETHODIMP Device::GetDirect3D(IDirect3D9** ppD3D9) {
    if (!ppD3D9) return D3DERR_INVALIDCALL;
    // The reference added here belongs to the caller, who has to release it.
    runtime_->AddRef();
    *ppD3D9 = runtime_;
    return D3D_OK;
}

STDMETHODIMP Device::GetDeviceCaps(D3DCAPS9* pCaps) {
    if (!pCaps) return D3DERR_INVALIDCALL;
    *pCaps = caps_;
    return D3D_OK;
}

STDMETHODIMP Device::GetDisplayMode(UINT iSwapChain, D3DDISPLAYMODE* pMode) {
    if (iSwapChain != 0 || !pMode) return D3DERR_INVALIDCALL;
    // The stored mode is reported even while a lost device has given the screen back to the
    // desktop.
    if (!params_.Windowed) {
        *pMode = fullscreenMode_;
        return D3D_OK;
    }
    return runtime_->DesktopMode(adapter_, *pMode) ? D3D_OK : D3DERR_INVALIDCALL;
}

STDMETHODIMP Device::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* pParameters) {
    if (!pParameters) return D3DERR_INVALIDCALL;
    *pParameters = {adapter_, type_, focusWindow_, behavior_};
    return D3D_OK;
}

}  // namespace d3d9

namespace d3d9::testing {

// Lets tests put a device into the lost state without a real focus or display change. Null and
// interfaces of other classes are refused.
HRESULT LoseDevice(IDirect3DDevice9* device, unsigned lostPolls) {
    Device* d = device ? DeviceOf(device) : nullptr;
    if (!d) return D3DERR_INVALIDCALL;
    d->LoseNow(lostPolls);
    return D3D_OK;
}

uint64_t VideoMemoryInUse(IDirect3DDevice9* device) {
    Device* d = device ? DeviceOf(device) : nullptr;
    return d ? d->VideoMemoryInUse() : 0;
}

}  // namespace d3d9::testing
