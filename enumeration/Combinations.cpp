// The combination level of enumeration: adapter format x back-buffer format x windowed
// flag, and the option lists of each combination (depth/stencil formats, multisample
// types and their conflicts, vertex processing types, present intervals).
#include "enumeration/DeviceEnumerator.h"

#include <initializer_list>

namespace {

// Builds the usable combinations of one device. EnumerateCombinations tries adapter format by
// back-buffer format by windowed flag, asks the runtime whether the three work together, then lets
// the Collect methods fill the lists of a fresh combination. Their order matters, because
// CollectConflicts reads the depth/stencil and multisample lists filled before it. An empty
// multisample or vertex processing list, or an empty depth/stencil list when a depth buffer is
// wanted, drops the combination quietly, while a failed HRESULT ends the enumeration. The order of
// these tables becomes the order of the collected lists.
const D3DFORMAT ENUM_BACK_BUFFER_FORMATS[] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_A2R10G10B10,
                                              D3DFMT_R5G6B5,   D3DFMT_A1R5G5B5, D3DFMT_X1R5G5B5};
const D3DFORMAT ENUM_DEPTH_STENCIL_FORMATS[] = {D3DFMT_D16,   D3DFMT_D15S1,   D3DFMT_D24X8,
                                                D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D32};
const DWORD ENUM_PRESENT_INTERVALS[] = {D3DPRESENT_INTERVAL_IMMEDIATE, D3DPRESENT_INTERVAL_DEFAULT,
                                        D3DPRESENT_INTERVAL_ONE,       D3DPRESENT_INTERVAL_TWO,
                                        D3DPRESENT_INTERVAL_THREE,     D3DPRESENT_INTERVAL_FOUR};
// Inclusive upper bound for CollectMultisampleTypes, held as a UINT because that loop counts in
// integers and casts back to the enum.
const UINT ENUM_LAST_MULTISAMPLE_TYPE = D3DMULTISAMPLE_16_SAMPLES;

// A new combination with all six lists, or null (nothing left behind) when allocation fails.
DeviceCombination* CreateCombination() {
    DeviceCombination* combination = new (std::nothrow) DeviceCombination();
    if (combination == nullptr) return nullptr;
    combination->depthStencilFormats = new (std::nothrow) GrowArray(StoreValues, sizeof(D3DFORMAT));
    combination->multisampleTypes = new (std::nothrow) GrowArray(StoreValues, sizeof(D3DMULTISAMPLE_TYPE));
    combination->multisampleQualityCounts = new (std::nothrow) GrowArray(StoreValues, sizeof(DWORD));
    combination->conflicts = new (std::nothrow) GrowArray(StoreValues, sizeof(DepthMultisampleConflict));
    combination->vertexProcessingTypes = new (std::nothrow) GrowArray(StoreValues, sizeof(VertexProcessingType));
    combination->presentIntervals = new (std::nothrow) GrowArray(StoreValues, sizeof(DWORD));
    // The results can be tested together because the list fields start as null and the destructor
    // copes with null, so one delete cleans up whichever allocations succeeded.
    if (combination->depthStencilFormats == nullptr || combination->multisampleTypes == nullptr ||
        combination->multisampleQualityCounts == nullptr || combination->conflicts == nullptr ||
        combination->vertexProcessingTypes == nullptr || combination->presentIntervals == nullptr) {
        delete combination;
        return nullptr;
    }
    return combination;
}

}  // namespace

// Appends to device->combinations. On failure the combinations already appended stay there, and
// the caller frees them by deleting the device.
HRESULT DeviceEnumerator::EnumerateCombinations(DeviceRecord* device, const GrowArray* adapterFormats) {
    for (UINT f = 0; f < adapterFormats->Count(); f++) {
        const D3DFORMAT adapterFormat = static_cast<D3DFORMAT>(DwordAt(adapterFormats, f));
        for (D3DFORMAT backBufferFormat : ENUM_BACK_BUFFER_FORMATS) {
            // Formats are ruled out by alpha bits before the runtime is asked. With the default
            // minimum of 0 the unsigned comparison is false for every format, so none is skipped
            // here.
            if (AlphaBitsOf(backBufferFormat) < minAlphaBits) continue;
            // Fullscreen comes before windowed, so when both pass they are stored in that order
            // for the same format pair.
            for (bool windowed : {false, true}) {
                if (!windowed && windowedOnly) continue;
                if (windowed && fullscreenOnly) continue;
                // A refusal here is an ordinary answer, not an error. Asking before
                // CreateCombination avoids allocating six lists for a pairing the device cannot
                // show.
                if (FAILED(runtime->CheckDeviceType(device->adapterOrdinal, device->deviceType, adapterFormat,
                                                    backBufferFormat, windowed ? TRUE : FALSE)))
                    continue;

                DeviceCombination* combination = CreateCombination();
                if (combination == nullptr) return E_OUTOFMEMORY;
                combination->adapterOrdinal = device->adapterOrdinal;
                combination->deviceType = device->deviceType;
                combination->adapterFormat = adapterFormat;
                combination->backBufferFormat = backBufferFormat;
                combination->isWindowed = windowed;

                HRESULT hr = S_OK;
                bool usable = true;
                // Without a depth buffer the list stays empty and usable stays true, so the
                // emptiness test must remain inside this branch.
                if (wantsDepthBuffer) {
                    hr = CollectDepthStencilFormats(combination);
                    usable = combination->depthStencilFormats->Count() > 0;
                }
                // From here each step runs only if the earlier ones neither failed nor left a
                // required list empty, which saves runtime queries for a combination that will be
                // dropped.
                if (SUCCEEDED(hr) && usable) {
                    hr = CollectMultisampleTypes(combination);
                    usable = combination->multisampleTypes->Count() > 0;
                }
                if (SUCCEEDED(hr) && usable) hr = CollectConflicts(combination);
                if (SUCCEEDED(hr) && usable) {
                    hr = CollectVertexProcessingTypes(device, combination);
                    usable = combination->vertexProcessingTypes->Count() > 0;
                }
                if (SUCCEEDED(hr) && usable) hr = CollectPresentIntervals(device, combination);
                // A successful Add hands the combination to the device. A failed one leaves it
                // owned here, and the changed hr makes the next statement delete it.
                if (SUCCEEDED(hr) && usable && FAILED(device->combinations->Add(combination))) hr = E_OUTOFMEMORY;

                if (FAILED(hr) || !usable) delete combination;
                // Only errors leave the loops; an unusable combination has just been deleted and
                // the next candidate is tried.
                if (FAILED(hr)) return hr;
            }
        }
    }
    return S_OK;
}

// Keeps the candidates that pass three tests: the bit minimums, support as a depth/stencil surface
// under this adapter format, and a match with this back-buffer format. Finding none still returns
// S_OK; the caller judges the empty list.
HRESULT DeviceEnumerator::CollectDepthStencilFormats(DeviceCombination* combination) {
    for (D3DFORMAT candidate : ENUM_DEPTH_STENCIL_FORMATS) {
        if (DepthBitsOf(candidate) < minDepthBits || StencilBitsOf(candidate) < minStencilBits) continue;
        if (FAILED(runtime->CheckDeviceFormat(combination->adapterOrdinal, combination->deviceType,
                                              combination->adapterFormat, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                              candidate)))
            continue;
        // Support for the depth format alone is not enough, since the device may still refuse it
        // beside this particular render target format.
        if (FAILED(runtime->CheckDepthStencilMatch(combination->adapterOrdinal, combination->deviceType,
                                                   combination->adapterFormat, combination->backBufferFormat,
                                                   candidate)))
            continue;
        if (FAILED(combination->depthStencilFormats->Add(&candidate))) return E_OUTOFMEMORY;
    }
    return S_OK;
}

// Walks the enum values from 0 (no multisampling) to 16 in steps of one, which is what keeps the
// list ascending. Each accepted type puts its quality count at the same index of the second list.
HRESULT DeviceEnumerator::CollectMultisampleTypes(DeviceCombination* combination) {
    for (UINT value = D3DMULTISAMPLE_NONE; value <= ENUM_LAST_MULTISAMPLE_TYPE; value++) {
        const D3DMULTISAMPLE_TYPE type = static_cast<D3DMULTISAMPLE_TYPE>(value);
        DWORD qualityCount = 0;
        if (FAILED(runtime->CheckDeviceMultiSampleType(combination->adapterOrdinal, combination->deviceType,
                                                       combination->backBufferFormat,
                                                       combination->isWindowed ? TRUE : FALSE, type, &qualityCount)))
            continue;
        // The two lists stay the same length: a half-done pair fails the whole combination.
        if (FAILED(combination->multisampleTypes->Add(&type)) ||
            FAILED(combination->multisampleQualityCounts->Add(&qualityCount)))
            return E_OUTOFMEMORY;
    }
    return S_OK;
}

// Tests every pair of collected depth/stencil format and multisample type, so 2 formats and 3
// types cost 6 queries. The types were accepted for the back buffer; here the same check is made
// for the depth format, and a refusal is recorded as a conflict. With no depth formats the list
// stays empty, which does not make the combination unusable.
HRESULT DeviceEnumerator::CollectConflicts(DeviceCombination* combination) {
    for (UINT d = 0; d < combination->depthStencilFormats->Count(); d++) {
        const D3DFORMAT depthFormat = static_cast<D3DFORMAT>(DwordAt(combination->depthStencilFormats, d));
        for (UINT m = 0; m < combination->multisampleTypes->Count(); m++) {
            const D3DMULTISAMPLE_TYPE type = static_cast<D3DMULTISAMPLE_TYPE>(DwordAt(combination->multisampleTypes, m));
            // The quality count is not needed for a yes or no answer, and the API accepts null for
            // it.
            if (SUCCEEDED(runtime->CheckDeviceMultiSampleType(combination->adapterOrdinal, combination->deviceType,
                                                              depthFormat, combination->isWindowed ? TRUE : FALSE,
                                                              type, nullptr)))
                continue;
            const DepthMultisampleConflict conflict = {depthFormat, type};
            if (FAILED(combination->conflicts->Add(&conflict))) return E_OUTOFMEMORY;
        }
    }
    return S_OK;
}

bool DeviceEnumerator::Offers(const DeviceRecord* device, VertexProcessingType type,
                              D3DFORMAT backBufferFormat) const {
    return acceptDeviceCallback == nullptr || acceptDeviceCallback(&device->caps, type, backBufferFormat);
}

// Gathers the types in a local array first, then copies them to the list. At most four can be
// offered, one per enum value, so the array cannot overflow. A device with hardware transform and
// lighting but no pure support, with mixed processing off and no callback, yields HARDWARE_VP then
// SOFTWARE_VP.
HRESULT DeviceEnumerator::CollectVertexProcessingTypes(const DeviceRecord* device, DeviceCombination* combination) {
    VertexProcessingType offered[4];
    UINT count = 0;
    const DWORD devCaps = device->caps.DevCaps;
    const D3DFORMAT backBufferFormat = combination->backBufferFormat;
    if (devCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) {
        if ((devCaps & D3DDEVCAPS_PUREDEVICE) && Offers(device, PURE_HARDWARE_VP, backBufferFormat))
            offered[count++] = PURE_HARDWARE_VP;
        if (Offers(device, HARDWARE_VP, backBufferFormat)) offered[count++] = HARDWARE_VP;
        if (allowMixedVP && Offers(device, MIXED_VP, backBufferFormat)) offered[count++] = MIXED_VP;
    }
    // Software processing needs no capability bit, but the callback can still refuse it. If it
    // refuses everything, the list ends up empty and EnumerateCombinations drops the combination.
    if (Offers(device, SOFTWARE_VP, backBufferFormat)) offered[count++] = SOFTWARE_VP;

    for (UINT i = 0; i < count; i++)
        if (FAILED(combination->vertexProcessingTypes->Add(&offered[i]))) return E_OUTOFMEMORY;
    return S_OK;
}

HRESULT DeviceEnumerator::CollectPresentIntervals(const DeviceRecord* device, DeviceCombination* combination) {
    for (DWORD interval : ENUM_PRESENT_INTERVALS) {
        // Windowed combinations are limited to the immediate, default and one intervals, whatever
        // the caps report.
        if (combination->isWindowed && (interval == D3DPRESENT_INTERVAL_TWO || interval == D3DPRESENT_INTERVAL_THREE ||
                                        interval == D3DPRESENT_INTERVAL_FOUR))
            continue;
        // D3DPRESENT_INTERVAL_DEFAULT is 0, so masking it with the caps would always give 0 and
        // reject it. Exempting it also means that a successful call leaves at least one entry,
        // which is why the caller makes no emptiness test.
        if (interval != D3DPRESENT_INTERVAL_DEFAULT && (device->caps.PresentationIntervals & interval) == 0) continue;
        if (FAILED(combination->presentIntervals->Add(&interval))) return E_OUTOFMEMORY;
    }
    return S_OK;
}
