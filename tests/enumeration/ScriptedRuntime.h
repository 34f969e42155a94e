// A scripted IDirect3D9 for enumeration and settings tests: adapters with display modes,
// desktop modes and per-device-type caps, replaceable check results, and a call log.
#pragma once

#include <d3d9.h>
#include <string.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

// Answers IDirect3D9 queries from plain data and replaceable callbacks, so enumeration code can
// run without asking a real adapter. A test fills adapters, swaps a check callback where it needs
// a special case, and passes the object as the interface. Queries for modes, desktop and caps look
// up adapters by ordinal, while the four scripted checks turn a callback's answer into D3D_OK or
// D3DERR_NOTAVAILABLE. GetAdapterIdentifier, GetAdapterDisplayMode and GetDeviceCaps write to log
// before they validate, so refused calls are recorded too. CreateDevice always fails, so the
// object serves queries only.
struct ScriptedAdapter {
    std::string description = "Scripted Adapter";
    std::vector<D3DDISPLAYMODE> modes;       // every format; GetAdapterModeCount filters by format
    D3DDISPLAYMODE desktop = {1024, 768, 60, D3DFMT_X8R8G8B8};
    std::map<D3DDEVTYPE, D3DCAPS9> caps;     // a missing device type fails GetDeviceCaps
};

class ScriptedRuntime : public IDirect3D9 {
public:
    using DeviceTypeCheck = std::function<bool(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                               D3DFORMAT backBufferFormat, bool windowed)>;
    using FormatCheck = std::function<bool(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                           D3DRESOURCETYPE resourceType, D3DFORMAT format)>;
    using DepthMatchCheck = std::function<bool(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                               D3DFORMAT renderTargetFormat, D3DFORMAT depthFormat)>;
    // Returns the quality count, or a negative value for an unsupported type.
    using MultisampleCheck = std::function<long(UINT adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat,
                                                bool windowed, D3DMULTISAMPLE_TYPE multisampleType)>;

    std::vector<ScriptedAdapter> adapters;
    DeviceTypeCheck checkDeviceType;  // realistic by default (see RealisticDeviceTypeFor)
    FormatCheck checkDeviceFormat = [](UINT, D3DDEVTYPE, D3DFORMAT, DWORD, D3DRESOURCETYPE, D3DFORMAT) { return true; };
    DepthMatchCheck checkDepthStencilMatch = [](UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT, D3DFORMAT) { return true; };
    // By default only D3DMULTISAMPLE_NONE is supported, with one quality level; -1 marks each
    // other type as unsupported.
    MultisampleCheck checkMultisample = [](UINT, D3DDEVTYPE, D3DFORMAT, bool, D3DMULTISAMPLE_TYPE t) {
        return t == D3DMULTISAMPLE_NONE ? 1L : -1L;
    };
    std::vector<std::string> log;  // "GetDeviceCaps 0 3", "GetAdapterDisplayMode 1", ...

    // Hardware caps: transform and lighting on a pure device, ps_2_0, intervals IMMEDIATE|ONE|TWO.
    static D3DCAPS9 HardwareCaps() {
        // Zeroing first means that a capability not set below reads as absent.
        D3DCAPS9 caps = {};
        caps.DeviceType = D3DDEVTYPE_HAL;
        caps.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE;
        caps.PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_TWO;
        caps.PixelShaderVersion = D3DPS_VERSION(2, 0);
        return caps;
    }
    // Without the transform-and-lighting and pure-device bits, only software vertex processing is
    // on offer. The pixel shader version is higher than in HardwareCaps, so a required minimum of
    // 3.0 rejects that device and accepts this one.
    static D3DCAPS9 SoftwareOnlyCaps() {
        D3DCAPS9 caps = {};
        caps.DeviceType = D3DDEVTYPE_REF;
        caps.PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE;
        caps.PixelShaderVersion = D3DPS_VERSION(3, 0);
        return caps;
    }
    // One adapter with HAL and REF, a 1024x768 X8R8G8B8 desktop and a few modes, one too small.
    static ScriptedAdapter TypicalAdapter() {
        ScriptedAdapter adapter;
        // The order is deliberately not sorted: 1024x768 at 75 Hz comes before 640x480, and its 60
        // Hz twin comes later. Filtering by X8R8G8B8 gives four modes, by R5G6B5 one.
        adapter.modes = {{1024, 768, 75, D3DFMT_X8R8G8B8}, {640, 480, 60, D3DFMT_X8R8G8B8},
                         {320, 240, 60, D3DFMT_X8R8G8B8},  {1024, 768, 60, D3DFMT_X8R8G8B8},
                         {800, 600, 60, D3DFMT_R5G6B5}};
        adapter.caps[D3DDEVTYPE_HAL] = HardwareCaps();
        adapter.caps[D3DDEVTYPE_REF] = SoftwareOnlyCaps();
        return adapter;
    }

    // Fullscreen: the back buffer has the display format's colour layout; windowed, the
    // display format must also be the adapter's desktop format.
    static bool CompatibleBackBuffer(D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat) {
        // An alpha format is accepted as a back buffer where its colour bits match the display, so
        // X8R8G8B8 takes A8R8G8B8. The reverse fails: A8R8G8B8 has no case as a display format and
        // ends in default.
        switch (adapterFormat) {
        case D3DFMT_X8R8G8B8: return backBufferFormat == D3DFMT_X8R8G8B8 || backBufferFormat == D3DFMT_A8R8G8B8;
        case D3DFMT_X1R5G5B5: return backBufferFormat == D3DFMT_X1R5G5B5 || backBufferFormat == D3DFMT_A1R5G5B5;
        case D3DFMT_R5G6B5: return backBufferFormat == D3DFMT_R5G6B5;
        case D3DFMT_A2R10G10B10: return backBufferFormat == D3DFMT_A2R10G10B10;
        default: return false;
        }
    }
    // The lambda holds this and reads adapters at call time, so a desktop changed after
    // construction counts at once. It must not outlive the runtime, and a copy of the runtime
    // would carry a callback that still reads the first object's adapters. Windowed queries need
    // an adapter index below adapters.size().
    DeviceTypeCheck RealisticDeviceTypeFor() {
        return [this](UINT adapter, D3DDEVTYPE, D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat, bool windowed) {
            if (!CompatibleBackBuffer(adapterFormat, backBufferFormat)) return false;
            // With an X8R8G8B8 desktop, R5G6B5 for both display and back buffer passes fullscreen
            // but fails windowed.
            return !windowed || adapterFormat == adapters[adapter].desktop.Format;
        };
    }

    ScriptedRuntime() { checkDeviceType = RealisticDeviceTypeFor(); }
    // Drops both the format rule and the desktop rule; assign RealisticDeviceTypeFor() to
    // checkDeviceType to get them back.
    void AcceptEveryDeviceType() {
        checkDeviceType = [](UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT, bool) { return true; };
    }

    // IUnknown
    STDMETHOD(QueryInterface)(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHOD_(ULONG, AddRef)() override { return ++references; }
    // Reaching zero does not delete the object, so it can live on the stack or in a fixture.
    STDMETHOD_(ULONG, Release)() override { return --references; }

    // IDirect3D9
    STDMETHOD(RegisterSoftwareDevice)(void*) override { return D3DERR_INVALIDCALL; }
    STDMETHOD_(UINT, GetAdapterCount)() override { return static_cast<UINT>(adapters.size()); }
    STDMETHOD(GetAdapterIdentifier)(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* identifier) override {
        Log("GetAdapterIdentifier " + std::to_string(adapter) + " " + std::to_string(flags));
        if (adapter >= adapters.size() || identifier == nullptr) return D3DERR_INVALIDCALL;
        // The zeroed buffer supplies the terminator, because strncpy below adds none when the
        // description fills the size it is given. Longer descriptions are cut off.
        memset(identifier, 0, sizeof(*identifier));
        strncpy(identifier->Description, adapters[adapter].description.c_str(), sizeof(identifier->Description) - 1);
        return D3D_OK;
    }
    STDMETHOD_(UINT, GetAdapterModeCount)(UINT adapter, D3DFORMAT format) override {
        // An adapter out of range has no modes, so the count is 0 rather than an error.
        return static_cast<UINT>(ModesOf(adapter, format).size());
    }
    STDMETHOD(EnumAdapterModes)(UINT adapter, D3DFORMAT format, UINT index, D3DDISPLAYMODE* mode) override {
        // The index counts within the modes of this format, not within adapters[adapter].modes.
        // For TypicalAdapter, index 0 of R5G6B5 is the 800x600 mode, the fifth entry of the full
        // list. The filter is the one GetAdapterModeCount uses, so indexes from 0 to that count
        // minus one are valid.
        std::vector<D3DDISPLAYMODE> modes = ModesOf(adapter, format);
        if (index >= modes.size() || mode == nullptr) return D3DERR_INVALIDCALL;
        *mode = modes[index];
        return D3D_OK;
    }
    STDMETHOD(GetAdapterDisplayMode)(UINT adapter, D3DDISPLAYMODE* mode) override {
        Log("GetAdapterDisplayMode " + std::to_string(adapter));
        if (adapter >= adapters.size() || mode == nullptr) return D3DERR_INVALIDCALL;
        *mode = adapters[adapter].desktop;
        return D3D_OK;
    }
    STDMETHOD(CheckDeviceType)(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat,
                               BOOL windowed) override {
        return checkDeviceType(adapter, type, adapterFormat, backBufferFormat, windowed != FALSE)
                   ? D3D_OK
                   : D3DERR_NOTAVAILABLE;
    }
    STDMETHOD(CheckDeviceFormat)(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                 D3DRESOURCETYPE resourceType, D3DFORMAT format) override {
        return checkDeviceFormat(adapter, type, adapterFormat, usage, resourceType, format) ? D3D_OK
                                                                                          : D3DERR_NOTAVAILABLE;
    }
    STDMETHOD(CheckDeviceMultiSampleType)(UINT adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat, BOOL windowed,
                                          D3DMULTISAMPLE_TYPE multisampleType, DWORD* qualityLevels) override {
        const long quality = checkMultisample(adapter, type, surfaceFormat, windowed != FALSE, multisampleType);
        // Test the sign before the cast, since -1 as a DWORD would become a huge quality count.
        // Zero still counts as supported, and on failure the caller's qualityLevels is left
        // untouched.
        if (quality < 0) return D3DERR_NOTAVAILABLE;
        if (qualityLevels != nullptr) *qualityLevels = static_cast<DWORD>(quality);
        return D3D_OK;
    }
    STDMETHOD(CheckDepthStencilMatch)(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                      D3DFORMAT renderTargetFormat, D3DFORMAT depthFormat) override {
        return checkDepthStencilMatch(adapter, type, adapterFormat, renderTargetFormat, depthFormat)
                   ? D3D_OK
                   : D3DERR_NOTAVAILABLE;
    }
    STDMETHOD(CheckDeviceFormatConversion)(UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT) override {
        return D3DERR_NOTAVAILABLE;
    }
    STDMETHOD(GetDeviceCaps)(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override {
        // The device type is logged as its number, so a HAL query on adapter 0 reads
        // "GetDeviceCaps 0 1".
        Log("GetDeviceCaps " + std::to_string(adapter) + " " + std::to_string(static_cast<int>(type)));
        if (adapter >= adapters.size() || caps == nullptr) return D3DERR_INVALIDCALL;
        auto found = adapters[adapter].caps.find(type);
        // A missing device type gives a different error from a bad ordinal, so a test can tell the
        // two apart.
        if (found == adapters[adapter].caps.end()) return D3DERR_NOTAVAILABLE;
        *caps = found->second;
        // The ordinal and type come from the query, not the stored caps, so one caps value can
        // serve several adapters or types. HardwareCaps() leaves the ordinal 0, yet adapter 1
        // reports 1.
        caps->AdapterOrdinal = adapter;
        caps->DeviceType = type;
        return D3D_OK;
    }
    STDMETHOD_(HMONITOR, GetAdapterMonitor)(UINT) override { return nullptr; }
    STDMETHOD(CreateDevice)(UINT, D3DDEVTYPE, HWND, DWORD, D3DPRESENT_PARAMETERS*, IDirect3DDevice9** device) override {
        // Clears the out pointer so that a caller ignoring the result cannot pick up a stale
        // device.
        if (device != nullptr) *device = nullptr;
        return D3DERR_NOTAVAILABLE;
    }

    // Starts at 1 for the creator's own reference. Public, so a test can check that AddRef and
    // Release calls balanced.
    ULONG references = 1;

private:
    // Keeps the scripted order, which both mode queries rely on to agree about indexes.
    std::vector<D3DDISPLAYMODE> ModesOf(UINT adapter, D3DFORMAT format) const {
        std::vector<D3DDISPLAYMODE> result;
        if (adapter >= adapters.size()) return result;
        for (const D3DDISPLAYMODE& mode : adapters[adapter].modes)
            if (mode.Format == format) result.push_back(mode);
        return result;
    }
    void Log(const std::string& call) { log.push_back(call); }
};
