// DisplaySettings: how the device is to be created, as a windowed and a fullscreen half
// (each pointing into the enumeration tree) and the flag choosing the half in force.
#pragma once

#include <windows.h>
#include <d3d9.h>

#include "enumeration/EnumerationRecords.h"

// A plain value: copying copies every field. The pointers refer into the enumeration
// tree, which outlives every copy; a half whose pointers are null has not been chosen.
struct DisplaySettings {
    bool isWindowed = false;  // true: the windowed half is in force

    AdapterRecord* windowedAdapter = nullptr;
    DeviceRecord* windowedDevice = nullptr;
    DeviceCombination* windowedCombination = nullptr;  // its isWindowed is true
    D3DDISPLAYMODE windowedDisplayMode = {};           // the desktop mode the window runs in
    D3DFORMAT windowedDepthStencilFormat = D3DFMT_UNKNOWN;
    D3DMULTISAMPLE_TYPE windowedMultisampleType = D3DMULTISAMPLE_NONE;
    DWORD windowedMultisampleQuality = 0;
    VertexProcessingType windowedVertexProcessingType = SOFTWARE_VP;
    DWORD windowedPresentInterval = 0;  // a D3DPRESENT_INTERVAL_* value

    AdapterRecord* fullscreenAdapter = nullptr;
    DeviceRecord* fullscreenDevice = nullptr;
    DeviceCombination* fullscreenCombination = nullptr;  // its isWindowed is false
    D3DDISPLAYMODE fullscreenDisplayMode = {};           // the display mode to switch to
    D3DFORMAT fullscreenDepthStencilFormat = D3DFMT_UNKNOWN;
    D3DMULTISAMPLE_TYPE fullscreenMultisampleType = D3DMULTISAMPLE_NONE;
    DWORD fullscreenMultisampleQuality = 0;
    VertexProcessingType fullscreenVertexProcessingType = SOFTWARE_VP;
    DWORD fullscreenPresentInterval = 0;

    // The half in force. The ordinal, device type and back-buffer format come from its
    // combination; an unchosen half gives 0, 0 and D3DFMT_UNKNOWN instead of a crash.
    AdapterRecord* CurrentAdapter() const { return isWindowed ? windowedAdapter : fullscreenAdapter; }
    DeviceRecord* CurrentDevice() const { return isWindowed ? windowedDevice : fullscreenDevice; }
    DeviceCombination* CurrentCombination() const {
        return isWindowed ? windowedCombination : fullscreenCombination;
    }
    UINT CurrentAdapterOrdinal() const {
        const DeviceCombination* combination = CurrentCombination();
        return combination != nullptr ? combination->adapterOrdinal : 0;
    }
    D3DDEVTYPE CurrentDeviceType() const {
        const DeviceCombination* combination = CurrentCombination();
        return combination != nullptr ? combination->deviceType : static_cast<D3DDEVTYPE>(0);
    }
    D3DFORMAT CurrentBackBufferFormat() const {
        const DeviceCombination* combination = CurrentCombination();
        return combination != nullptr ? combination->backBufferFormat : D3DFMT_UNKNOWN;
    }
    D3DDISPLAYMODE CurrentDisplayMode() const { return isWindowed ? windowedDisplayMode : fullscreenDisplayMode; }
    D3DFORMAT CurrentDepthStencilFormat() const {
        return isWindowed ? windowedDepthStencilFormat : fullscreenDepthStencilFormat;
    }
    D3DMULTISAMPLE_TYPE CurrentMultisampleType() const {
        return isWindowed ? windowedMultisampleType : fullscreenMultisampleType;
    }
    DWORD CurrentMultisampleQuality() const {
        return isWindowed ? windowedMultisampleQuality : fullscreenMultisampleQuality;
    }
    VertexProcessingType CurrentVertexProcessingType() const {
        return isWindowed ? windowedVertexProcessingType : fullscreenVertexProcessingType;
    }
    DWORD CurrentPresentInterval() const { return isWindowed ? windowedPresentInterval : fullscreenPresentInterval; }

    // Each writes the field of the half in force and nothing else.
    void SetCurrentDepthStencilFormat(D3DFORMAT format) {
        (isWindowed ? windowedDepthStencilFormat : fullscreenDepthStencilFormat) = format;
    }
    void SetCurrentMultisampleType(D3DMULTISAMPLE_TYPE type) {
        (isWindowed ? windowedMultisampleType : fullscreenMultisampleType) = type;
    }
    void SetCurrentMultisampleQuality(DWORD quality) {
        (isWindowed ? windowedMultisampleQuality : fullscreenMultisampleQuality) = quality;
    }
    void SetCurrentVertexProcessingType(VertexProcessingType type) {
        (isWindowed ? windowedVertexProcessingType : fullscreenVertexProcessingType) = type;
    }
    void SetCurrentPresentInterval(DWORD interval) {
        (isWindowed ? windowedPresentInterval : fullscreenPresentInterval) = interval;
    }
};

// Device-creation behaviour flags (D3DCREATE_*) for a vertex processing type; 0 for others.
DWORD BehaviorFlagsFor(VertexProcessingType vertexProcessingType);

// The enumerator's acceptance callback: asks AppShell::instance->AcceptDevice with the
// behaviour flags of the type and accepts when the result is not a failure.
bool AcceptDeviceBridge(const D3DCAPS9* caps, VertexProcessingType vertexProcessingType, D3DFORMAT backBufferFormat);
