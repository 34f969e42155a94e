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
    AdapterRecord* CurrentAdapter() const;
    DeviceRecord* CurrentDevice() const;
    DeviceCombination* CurrentCombination() const;
    UINT CurrentAdapterOrdinal() const;
    D3DDEVTYPE CurrentDeviceType() const;
    D3DFORMAT CurrentBackBufferFormat() const;
    D3DDISPLAYMODE CurrentDisplayMode() const;
    D3DFORMAT CurrentDepthStencilFormat() const;
    D3DMULTISAMPLE_TYPE CurrentMultisampleType() const;
    DWORD CurrentMultisampleQuality() const;
    VertexProcessingType CurrentVertexProcessingType() const;
    DWORD CurrentPresentInterval() const;

    // Each writes the field of the half in force and nothing else.
    void SetCurrentDepthStencilFormat(D3DFORMAT format);
    void SetCurrentMultisampleType(D3DMULTISAMPLE_TYPE type);
    void SetCurrentMultisampleQuality(DWORD quality);
    void SetCurrentVertexProcessingType(VertexProcessingType type);
    void SetCurrentPresentInterval(DWORD interval);
};

// One half of DisplaySettings as the members that hold it, so that code which is the same
// for both halves is written once: settings.*half.adapter is that half's adapter.
struct DisplaySettingsHalf {
    AdapterRecord* DisplaySettings::*adapter;
    DeviceRecord* DisplaySettings::*device;
    DeviceCombination* DisplaySettings::*combination;
    D3DDISPLAYMODE DisplaySettings::*displayMode;
    D3DFORMAT DisplaySettings::*depthStencilFormat;
    D3DMULTISAMPLE_TYPE DisplaySettings::*multisampleType;
    DWORD DisplaySettings::*multisampleQuality;
    VertexProcessingType DisplaySettings::*vertexProcessingType;
    DWORD DisplaySettings::*presentInterval;
};

constexpr DisplaySettingsHalf WINDOWED_HALF = {
    &DisplaySettings::windowedAdapter,
    &DisplaySettings::windowedDevice,
    &DisplaySettings::windowedCombination,
    &DisplaySettings::windowedDisplayMode,
    &DisplaySettings::windowedDepthStencilFormat,
    &DisplaySettings::windowedMultisampleType,
    &DisplaySettings::windowedMultisampleQuality,
    &DisplaySettings::windowedVertexProcessingType,
    &DisplaySettings::windowedPresentInterval,
};
constexpr DisplaySettingsHalf FULLSCREEN_HALF = {
    &DisplaySettings::fullscreenAdapter,
    &DisplaySettings::fullscreenDevice,
    &DisplaySettings::fullscreenCombination,
    &DisplaySettings::fullscreenDisplayMode,
    &DisplaySettings::fullscreenDepthStencilFormat,
    &DisplaySettings::fullscreenMultisampleType,
    &DisplaySettings::fullscreenMultisampleQuality,
    &DisplaySettings::fullscreenVertexProcessingType,
    &DisplaySettings::fullscreenPresentInterval,
};

// The windowed or the fullscreen half.
constexpr const DisplaySettingsHalf& HalfOf(bool windowed) { return windowed ? WINDOWED_HALF : FULLSCREEN_HALF; }

inline AdapterRecord* DisplaySettings::CurrentAdapter() const { return this->*HalfOf(isWindowed).adapter; }
inline DeviceRecord* DisplaySettings::CurrentDevice() const { return this->*HalfOf(isWindowed).device; }
inline DeviceCombination* DisplaySettings::CurrentCombination() const { return this->*HalfOf(isWindowed).combination; }
inline UINT DisplaySettings::CurrentAdapterOrdinal() const {
    const DeviceCombination* combination = CurrentCombination();
    return combination != nullptr ? combination->adapterOrdinal : 0;
}
inline D3DDEVTYPE DisplaySettings::CurrentDeviceType() const {
    const DeviceCombination* combination = CurrentCombination();
    return combination != nullptr ? combination->deviceType : static_cast<D3DDEVTYPE>(0);
}
inline D3DFORMAT DisplaySettings::CurrentBackBufferFormat() const {
    const DeviceCombination* combination = CurrentCombination();
    return combination != nullptr ? combination->backBufferFormat : D3DFMT_UNKNOWN;
}
inline D3DDISPLAYMODE DisplaySettings::CurrentDisplayMode() const { return this->*HalfOf(isWindowed).displayMode; }
inline D3DFORMAT DisplaySettings::CurrentDepthStencilFormat() const {
    return this->*HalfOf(isWindowed).depthStencilFormat;
}
inline D3DMULTISAMPLE_TYPE DisplaySettings::CurrentMultisampleType() const {
    return this->*HalfOf(isWindowed).multisampleType;
}
inline DWORD DisplaySettings::CurrentMultisampleQuality() const { return this->*HalfOf(isWindowed).multisampleQuality; }
inline VertexProcessingType DisplaySettings::CurrentVertexProcessingType() const {
    return this->*HalfOf(isWindowed).vertexProcessingType;
}
inline DWORD DisplaySettings::CurrentPresentInterval() const { return this->*HalfOf(isWindowed).presentInterval; }

inline void DisplaySettings::SetCurrentDepthStencilFormat(D3DFORMAT format) {
    this->*HalfOf(isWindowed).depthStencilFormat = format;
}
inline void DisplaySettings::SetCurrentMultisampleType(D3DMULTISAMPLE_TYPE type) {
    this->*HalfOf(isWindowed).multisampleType = type;
}
inline void DisplaySettings::SetCurrentMultisampleQuality(DWORD quality) {
    this->*HalfOf(isWindowed).multisampleQuality = quality;
}
inline void DisplaySettings::SetCurrentVertexProcessingType(VertexProcessingType type) {
    this->*HalfOf(isWindowed).vertexProcessingType = type;
}
inline void DisplaySettings::SetCurrentPresentInterval(DWORD interval) {
    this->*HalfOf(isWindowed).presentInterval = interval;
}

// Device-creation behaviour flags (D3DCREATE_*) for a vertex processing type; 0 for others.
DWORD BehaviorFlagsFor(VertexProcessingType vertexProcessingType);
