// DeviceEnumerator: the requirements the application enumerates under and the tree of
// adapters, device types and format combinations that meet them (built once, then read).
#pragma once

#include <windows.h>
#include <d3d9.h>

#include "enumeration/EnumerationRecords.h"
#include "foundation/GrowArray.h"

class DeviceEnumerator {
public:
    DeviceEnumerator();  // the default requirements; allocates nothing
    ~DeviceEnumerator();
    DeviceEnumerator(const DeviceEnumerator&) = delete;
    DeviceEnumerator& operator=(const DeviceEnumerator&) = delete;

    // Stores the runtime every query goes to; takes no reference.
    void SetRuntime(IDirect3D9* runtimeObject) { runtime = runtimeObject; }

    // Builds the tree. S_OK (also when no adapter qualifies); E_FAIL without a runtime;
    // E_OUTOFMEMORY when a record or a list entry cannot be allocated, with every partial
    // record destroyed (adapters already complete stay in adapterRecords).
    HRESULT Enumerate();

    IDirect3D9* runtime;                        // not owned; null until SetRuntime
    GrowArray* adapterRecords;                  // AdapterRecord pointers, owned; null until Enumerate
    AcceptDeviceCallback acceptDeviceCallback;  // null accepts every vertex processing type
    UINT minModeWidth;                          // narrower display modes are dropped (640)
    UINT minModeHeight;                         // lower display modes are dropped (480)
    UINT minColorBits;                          // modes with fewer bits per colour channel are dropped (5)
    UINT minAlphaBits;                          // back-buffer formats with fewer alpha bits are skipped (0)
    UINT minDepthBits;                          // depth/stencil formats with fewer depth bits are skipped (15)
    UINT minStencilBits;                        // ... with fewer stencil bits are skipped (0)
    bool wantsDepthBuffer;                      // every combination needs a depth/stencil format
    bool allowMixedVP;                          // MIXED_VP may be offered
    bool windowedOnly;                          // only windowed combinations are kept
    bool fullscreenOnly;                        // only fullscreen combinations are kept
    GrowArray* displayFormatList;               // D3DFORMAT values tried as display formats, owned

private:
    HRESULT EnumerateDeviceTypes(AdapterRecord* adapter, const GrowArray* adapterFormats);
    HRESULT EnumerateCombinations(DeviceRecord* device, const GrowArray* adapterFormats);
    HRESULT CollectDepthStencilFormats(DeviceCombination* combination);
    HRESULT CollectMultisampleTypes(DeviceCombination* combination);
    HRESULT CollectConflicts(DeviceCombination* combination);
    HRESULT CollectVertexProcessingTypes(const DeviceRecord* device, DeviceCombination* combination);
    HRESULT CollectPresentIntervals(const DeviceRecord* device, DeviceCombination* combination);
    bool Offers(const DeviceRecord* device, VertexProcessingType type, D3DFORMAT backBufferFormat) const;
};

// Orders display modes by Width, Height, Format (signed), RefreshRate: negative, 0 or positive.
int CompareDisplayModes(const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b);

// Bits per colour channel and alpha bits of a display or back-buffer format; depth and
// stencil bits of a depth/stencil format. Formats outside the tables give 0.
UINT ColorBitsOf(D3DFORMAT format);
UINT AlphaBitsOf(D3DFORMAT format);
UINT DepthBitsOf(D3DFORMAT format);
UINT StencilBitsOf(D3DFORMAT format);
