// The pickers of the initial windowed and fullscreen settings, and the behaviour flags of
// a vertex processing type.
#include "settings/SettingsChoice.h"

#ifndef SHELLERR_NO_COMPATIBLE_DEVICES
// Defined only when no included header has already done so, so an existing definition wins. The
// top bit of the value is set, which makes FAILED() true for it.
#define SHELLERR_NO_COMPATIBLE_DEVICES ((HRESULT)0x82000003L)
#endif

namespace {

bool IsHal(D3DDEVTYPE type) { return type == D3DDEVTYPE_HAL; }

// With both flags false every device passes; with both true none does, because a device has a
// single type.
bool DeviceWanted(const DeviceRecord* device, bool requireHAL, bool requireREF) {
    if (requireHAL && device->deviceType != D3DDEVTYPE_HAL) return false;
    if (requireREF && device->deviceType != D3DDEVTYPE_REF) return false;
    return true;
}

// Exact equality: a D3DFMT_A8R8G8B8 back buffer on a D3DFMT_X8R8G8B8 display does not count as a
// match, although only the alpha byte differs.
bool FormatsMatch(const DeviceCombination* combination) {
    return combination->backBufferFormat == combination->adapterFormat;
}

// The desktop mode of an adapter; a failed query (or no runtime) leaves a zero mode.
D3DDISPLAYMODE DesktopModeOf(IDirect3D9* runtime, UINT adapterOrdinal) {
    // Zeroed first because the result of the query is not checked. A Format of 0 is
    // D3DFMT_UNKNOWN, which no combination with a real adapter format equals.
    D3DDISPLAYMODE mode = {};
    if (runtime != nullptr) runtime->GetAdapterDisplayMode(adapterOrdinal, &mode);
    return mode;
}

// For an empty list the 0 reads as D3DFMT_UNKNOWN, D3DMULTISAMPLE_NONE or
// D3DPRESENT_INTERVAL_DEFAULT, depending on which list the caller passed.
DWORD FirstValue(const GrowArray* list) { return list->Count() > 0 ? DwordAt(list, 0) : 0; }

// Walks the combinations of one half (windowed or fullscreen) on the wanted devices, in tree
// order, until visit(adapter, device, combination) returns true.
template <typename Visit>
void WalkCombinations(const DeviceEnumerator& enumerator, bool windowed, bool requireHAL, bool requireREF,
                      Visit visit) {
    for (UINT a = 0; a < enumerator.adapterRecords->Count(); a++) {
        AdapterRecord* adapter = AdapterAt(enumerator.adapterRecords, a);
        for (UINT d = 0; d < adapter->deviceRecords->Count(); d++) {
            DeviceRecord* device = DeviceAt(adapter->deviceRecords, d);
            if (!DeviceWanted(device, requireHAL, requireREF)) continue;
            for (UINT c = 0; c < device->combinations->Count(); c++) {
                DeviceCombination* combination = CombinationAt(device->combinations, c);
                if (combination->isWindowed != windowed) continue;
                // Returning leaves all three loops at once; a break would only move on to the next
                // device.
                if (visit(adapter, device, combination)) return;
            }
        }
    }
}

// Writes the chosen adapter, device, combination and display mode into one half, with the
// first depth/stencil format (when a depth buffer is wanted), multisample type and vertex
// processing type of the combination.
void StoreChoice(DisplaySettings& settings, const DisplaySettingsHalf& half, AdapterRecord* adapter,
                 DeviceRecord* device, DeviceCombination* combination, const D3DDISPLAYMODE& displayMode,
                 bool wantsDepthBuffer, DWORD presentInterval) {
    // The member access in half.adapter binds tighter than .*, so the pointer to member is fetched
    // first and then applied to settings.
    settings.*half.adapter = adapter;
    settings.*half.device = device;
    settings.*half.combination = combination;
    settings.*half.displayMode = displayMode;
    // Without a depth buffer the half keeps whatever depth/stencil format it held before.
    if (wantsDepthBuffer)
        settings.*half.depthStencilFormat = static_cast<D3DFORMAT>(FirstValue(combination->depthStencilFormats));
    settings.*half.multisampleType = static_cast<D3DMULTISAMPLE_TYPE>(FirstValue(combination->multisampleTypes));
    // Quality levels count from 0, so 0 is valid whichever supported multisample type was taken.
    settings.*half.multisampleQuality = 0;
    settings.*half.vertexProcessingType =
        static_cast<VertexProcessingType>(FirstValue(combination->vertexProcessingTypes));
    settings.*half.presentInterval = presentInterval;
}

}  // namespace

DWORD BehaviorFlagsFor(VertexProcessingType vertexProcessingType) {
    switch (vertexProcessingType) {
    case SOFTWARE_VP: return D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    case MIXED_VP: return D3DCREATE_MIXED_VERTEXPROCESSING;
    case HARDWARE_VP: return D3DCREATE_HARDWARE_VERTEXPROCESSING;
    // Direct3D accepts a pure device only together with hardware vertex processing, so both flags
    // are needed.
    case PURE_HARDWARE_VP: return D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE;
    default: return 0;
    }
}

// Returns false with settings untouched when nothing fits; on success it fills the windowed half
// and also puts it in force.
bool PickWindowedHalf(DisplaySettings& settings, const DeviceEnumerator& enumerator, IDirect3D9* runtime,
                      bool requireHAL, bool requireREF) {
    if (enumerator.adapterRecords == nullptr) return false;
    // Ordinal 0 is the primary adapter. Its desktop format is the yardstick for the combinations
    // of every adapter walked.
    const D3DDISPLAYMODE primaryDesktopDisplayMode = DesktopModeOf(runtime, 0);

    AdapterRecord* bestAdapter = nullptr;
    DeviceRecord* bestDevice = nullptr;
    DeviceCombination* best = nullptr;
    WalkCombinations(
        enumerator, true, requireHAL, requireREF,
        [&](AdapterRecord* adapter, DeviceRecord* device, DeviceCombination* combination) {
            // False here means "keep walking": a combination on another format is passed over,
            // never kept as a fallback.
            if (combination->adapterFormat != primaryDesktopDisplayMode.Format) return false;
            const bool hal = IsHal(combination->deviceType);
            // Taken when it is the first candidate, the first HAL after a non-HAL one, or a HAL
            // one with equal formats. For example REF, then HAL with differing formats, then HAL
            // with equal formats each replace the one before, and the last ends the walk. A second
            // HAL with differing formats changes nothing, so tree order breaks ties.
            if (best == nullptr || (!IsHal(best->deviceType) && hal) || (hal && FormatsMatch(combination))) {
                bestAdapter = adapter;
                bestDevice = device;
                best = combination;
            }
            return hal && FormatsMatch(combination);  // the best there is ends the walk
        });
    if (best == nullptr) return false;

    StoreChoice(settings, WINDOWED_HALF, bestAdapter, bestDevice, best, primaryDesktopDisplayMode,
                enumerator.wantsDepthBuffer, FirstValue(best->presentIntervals));
    settings.isWindowed = true;
    return true;
}

// Unlike the windowed pick, a combination off the desktop format can win here if nothing better
// turns up. False leaves settings untouched.
bool PickFullscreenHalf(DisplaySettings& settings, const DeviceEnumerator& enumerator, IDirect3D9* runtime,
                        bool requireHAL, bool requireREF) {
    if (enumerator.adapterRecords == nullptr) return false;

    D3DDISPLAYMODE bestAdapterDesktopDisplayMode = {};
    AdapterRecord* bestAdapter = nullptr;
    DeviceRecord* bestDevice = nullptr;
    DeviceCombination* best = nullptr;
    const AdapterRecord* queriedAdapter = nullptr;  // the adapter whose desktop mode is below
    D3DDISPLAYMODE adapterDesktopDisplayMode = {};
    WalkCombinations(enumerator, false, requireHAL, requireREF,
                     [&](AdapterRecord* adapter, DeviceRecord* device, DeviceCombination* combination) {
                         // The walk finishes one adapter before the next, so remembering the last
                         // one is enough to query each desktop mode once.
                         if (adapter != queriedAdapter) {
                             queriedAdapter = adapter;
                             adapterDesktopDisplayMode = DesktopModeOf(runtime, adapter->adapterOrdinal);
                         }
                         const bool hal = IsHal(combination->deviceType);
                         const bool matchesDesktop = combination->adapterFormat == adapterDesktopDisplayMode.Format;
                         // Say the desktop is X8R8G8B8. A HAL combination on R5G6B5 is taken
                         // first; a HAL one on X8R8G8B8 with an A8R8G8B8 back buffer replaces it
                         // through the third test; one with X8R8G8B8 for both replaces that
                         // through the last.
                         if (best == nullptr || (!IsHal(best->deviceType) && hal) ||
                             (hal && matchesDesktop && best->adapterFormat != adapterDesktopDisplayMode.Format) ||
                             (hal && matchesDesktop && FormatsMatch(combination))) {
                             // Saved along with the choice because adapterDesktopDisplayMode is
                             // overwritten when the walk reaches another adapter, and the mode
                             // search below needs the chosen adapter's.
                             bestAdapterDesktopDisplayMode = adapterDesktopDisplayMode;
                             bestAdapter = adapter;
                             bestDevice = device;
                             best = combination;
                         }
                         // A HAL combination on the desktop format with matching formats ends the walk.
                         return hal && matchesDesktop && FormatsMatch(combination);
                     });
    if (best == nullptr) return false;

    // The desktop's own mode if listed; else the last listed mode of the desktop's width;
    // else the first listed mode of the format.
    D3DDISPLAYMODE bestDisplayMode = {};
    const GrowArray* modes = bestAdapter->displayModes;
    for (UINT m = 0; m < modes->Count(); m++) {
        const D3DDISPLAYMODE& mode = *static_cast<const D3DDISPLAYMODE*>(modes->GetAt(m));
        if (mode.Format != best->adapterFormat) continue;
        if (mode.Width == bestAdapterDesktopDisplayMode.Width && mode.Height == bestAdapterDesktopDisplayMode.Height &&
            mode.RefreshRate == bestAdapterDesktopDisplayMode.RefreshRate) {
            bestDisplayMode = mode;
            break;
        }
        // A width of 0 marks that nothing is taken yet. With a 1920x1080 desktop at 60 Hz and the
        // list 800x600, 1024x768, 1920x1080 at 50 Hz, the first is taken, the second ignored and
        // the third replaces it.
        if (mode.Width == bestAdapterDesktopDisplayMode.Width)
            bestDisplayMode = mode;
        else if (bestDisplayMode.Width == 0)
            bestDisplayMode = mode;
    }

    StoreChoice(settings, FULLSCREEN_HALF, bestAdapter, bestDevice, best, bestDisplayMode, enumerator.wantsDepthBuffer,
                D3DPRESENT_INTERVAL_DEFAULT);
    settings.isWindowed = false;
    return true;
}

// The fullscreen pick runs first so that the windowed one, setting isWindowed last, wins when both
// succeed. Swapping the calls would make fullscreen the default.
HRESULT PickStartupHalves(DisplaySettings& settings, const DeviceEnumerator& enumerator, IDirect3D9* runtime,
                          bool preferFullscreen) {
    const bool foundFullscreen = PickFullscreenHalf(settings, enumerator, runtime, false, false);
    const bool foundWindowed = PickWindowedHalf(settings, enumerator, runtime, false, false);
    // Needs foundFullscreen too: if only the windowed half was found, the preference is dropped
    // and the windowed half stays in force.
    if (preferFullscreen && foundFullscreen) settings.isWindowed = false;
    if (!foundWindowed && foundFullscreen) settings.isWindowed = false;
    if (!foundWindowed && !foundFullscreen) return SHELLERR_NO_COMPATIBLE_DEVICES;
    return S_OK;
}
