// DeviceEnumerator: requirements and their defaults, the adapter and device-type levels of
// enumeration, and the destruction of the tree.
#include "enumeration/DeviceEnumerator.h"

#include <algorithm>

namespace {

// Drives the enumeration from the top. Enumerate needs a runtime set beforehand; for each adapter
// it filters and sorts the display modes, notes which formats survived, and passes those to
// EnumerateDeviceTypes, which has EnumerateCombinations fill one device record per type. A record
// joins its parent's list only when complete and not empty, so every adapter kept has a device and
// every device kept has a combination. Until it joins, the method that created it must delete it.
const D3DFORMAT ENUM_ALLOWED_ADAPTER_FORMATS[] = {D3DFMT_X8R8G8B8, D3DFMT_X1R5G5B5, D3DFMT_R5G6B5,
                                                  D3DFMT_A2R10G10B10};
const D3DDEVTYPE ENUM_DEVICE_TYPES[] = {D3DDEVTYPE_HAL, D3DDEVTYPE_SW, D3DDEVTYPE_REF};

// Compares instead of subtracting, because an unsigned difference such as 640 - 800 would wrap to
// a large positive number.
int CompareUnsigned(UINT a, UINT b) { return a < b ? -1 : (a > b ? 1 : 0); }

// A new adapter record with both lists, or null (nothing left behind) when allocation fails.
AdapterRecord* CreateAdapterRecord() {
    AdapterRecord* adapter = new (std::nothrow) AdapterRecord();
    if (adapter == nullptr) return nullptr;
    adapter->displayModes = new (std::nothrow) GrowArray(StoreValues, sizeof(D3DDISPLAYMODE));
    // This list holds pointers, so its records are deleted one by one in the adapter's destructor.
    adapter->deviceRecords = new (std::nothrow) GrowArray(StoreReferences, 0);
    if (adapter->displayModes == nullptr || adapter->deviceRecords == nullptr) {
        delete adapter;
        return nullptr;
    }
    return adapter;
}

DeviceRecord* CreateDeviceRecord() {
    DeviceRecord* device = new (std::nothrow) DeviceRecord();
    if (device == nullptr) return nullptr;
    device->combinations = new (std::nothrow) GrowArray(StoreReferences, 0);
    if (device->combinations == nullptr) {
        delete device;
        return nullptr;
    }
    return device;
}

}  // namespace

// The first differing field decides. At equal size, X8R8G8B8 (22) at 75 Hz sorts before R5G6B5
// (23) at 60 Hz, because format is compared before refresh rate.
int CompareDisplayModes(const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b) {
    if (int c = CompareUnsigned(a.Width, b.Width)) return c;
    if (int c = CompareUnsigned(a.Height, b.Height)) return c;
    const INT formatA = static_cast<INT>(a.Format), formatB = static_cast<INT>(b.Format);
    if (formatA != formatB) return formatA < formatB ? -1 : 1;
    return CompareUnsigned(a.RefreshRate, b.RefreshRate);
}

// The depth and stencil minimums have no effect until wantsDepthBuffer is set, since only then are
// depth/stencil formats collected.
DeviceEnumerator::DeviceEnumerator()
    : runtime(nullptr),
      adapterRecords(nullptr),
      acceptDeviceCallback(nullptr),
      minModeWidth(640),
      minModeHeight(480),
      minColorBits(5),
      minAlphaBits(0),
      minDepthBits(15),
      minStencilBits(0),
      wantsDepthBuffer(false),
      allowMixedVP(false),
      windowedOnly(false),
      fullscreenOnly(false),
      displayFormatList(nullptr) {}

// Deleting an adapter record takes its devices and their combinations with it. The runtime is left
// alone because it is not owned.
DeviceEnumerator::~DeviceEnumerator() {
    if (adapterRecords != nullptr) {
        for (UINT i = 0; i < adapterRecords->Count(); i++) delete AdapterAt(adapterRecords, i);
        delete adapterRecords;
        adapterRecords = nullptr;
    }
    delete displayFormatList;
    displayFormatList = nullptr;
}

HRESULT DeviceEnumerator::Enumerate() {
    if (runtime == nullptr) return E_FAIL;

    // Both lists go straight into members, so an early return leaves them for the destructor to
    // free.
    adapterRecords = new (std::nothrow) GrowArray(StoreReferences, 0);
    if (adapterRecords == nullptr) return E_OUTOFMEMORY;
    displayFormatList = new (std::nothrow) GrowArray(StoreValues, sizeof(D3DFORMAT));
    if (displayFormatList == nullptr) return E_OUTOFMEMORY;
    for (D3DFORMAT format : ENUM_ALLOWED_ADAPTER_FORMATS) {
        HRESULT hr = displayFormatList->Add(&format);
        if (FAILED(hr)) return hr;
    }

    // The display formats of one adapter that have at least one usable mode.
    GrowArray adapterFormatList(StoreValues, sizeof(D3DFORMAT));

    const UINT adapterCount = runtime->GetAdapterCount();
    for (UINT ordinal = 0; ordinal < adapterCount; ordinal++) {
        AdapterRecord* adapter = CreateAdapterRecord();
        if (adapter == nullptr) return E_OUTOFMEMORY;
        adapter->adapterOrdinal = ordinal;
        runtime->GetAdapterIdentifier(ordinal, 0, &adapter->adapterIdentifier);

        // The list is shared by all adapters, so it must be emptied or the formats of the previous
        // adapter would leak into this one.
        adapterFormatList.Clear();
        for (UINT f = 0; f < displayFormatList->Count(); f++) {
            const D3DFORMAT format = static_cast<D3DFORMAT>(DwordAt(displayFormatList, f));
            const UINT modeCount = runtime->GetAdapterModeCount(ordinal, format);
            for (UINT m = 0; m < modeCount; m++) {
                D3DDISPLAYMODE mode = {};  // a failed query leaves a zero mode, which the filter drops
                runtime->EnumAdapterModes(ordinal, format, m, &mode);
                // The minimums are inclusive: with the defaults 640x480 passes the size test,
                // while 640x400 fails because 400 < 480.
                if (mode.Width < minModeWidth || mode.Height < minModeHeight ||
                    ColorBitsOf(mode.Format) < minColorBits)
                    continue;
                bool added = SUCCEEDED(adapter->displayModes->Add(&mode));
                // Many modes share a format, and a repeated entry would make EnumerateCombinations
                // produce the same combinations again.
                if (added && !adapterFormatList.Contains(&mode.Format))
                    added = SUCCEEDED(adapterFormatList.Add(&mode.Format));
                if (!added) {
                    delete adapter;
                    return E_OUTOFMEMORY;
                }
            }
        }

        D3DDISPLAYMODE* modes = static_cast<D3DDISPLAYMODE*>(adapter->displayModes->GetAt(0));
        // std::sort needs a strict less-than, so the three-way result is reduced to a test for
        // negative.
        std::sort(modes, modes + adapter->displayModes->Count(),
                  [](const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b) { return CompareDisplayModes(a, b) < 0; });

        HRESULT hr = EnumerateDeviceTypes(adapter, &adapterFormatList);
        if (FAILED(hr)) {
            delete adapter;
            return hr;
        }
        // An adapter whose modes were all filtered out also ends here: with no formats there are
        // no combinations, so no device was kept.
        if (adapter->deviceRecords->Count() == 0) {
            delete adapter;
        } else if (FAILED(adapterRecords->Add(adapter))) {
            delete adapter;
            return E_OUTOFMEMORY;
        }
    }
    return S_OK;
}

// Receives the formats that survived the mode filter. On failure, devices already attached stay
// with the adapter, which the caller deletes.
HRESULT DeviceEnumerator::EnumerateDeviceTypes(AdapterRecord* adapter, const GrowArray* adapterFormats) {
    for (D3DDEVTYPE deviceType : ENUM_DEVICE_TYPES) {
        DeviceRecord* device = CreateDeviceRecord();
        if (device == nullptr) return E_OUTOFMEMORY;
        device->adapterOrdinal = adapter->adapterOrdinal;
        device->deviceType = deviceType;
        if (FAILED(runtime->GetDeviceCaps(adapter->adapterOrdinal, deviceType, &device->caps))) {
            delete device;  // no such device type on this adapter: not an error
            continue;
        }

        HRESULT hr = EnumerateCombinations(device, adapterFormats);
        // Deleting the device also frees any combinations it collected before the failure.
        if (FAILED(hr)) {
            delete device;
            return hr;
        }
        if (device->combinations->Count() == 0) {
            delete device;
        } else if (FAILED(adapter->deviceRecords->Add(device))) {
            delete device;
            return E_OUTOFMEMORY;
        }
    }
    return S_OK;
}
