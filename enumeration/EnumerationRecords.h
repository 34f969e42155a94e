// The records of the enumeration tree: adapters, device types on an adapter, and the
// usable format combinations of a device type with their option lists.
#pragma once

#include <windows.h>
#include <d3d9.h>

#include "foundation/Allocation.h"
#include "foundation/GrowArray.h"

enum VertexProcessingType : UINT {
    SOFTWARE_VP = 0,       // vertex processing in software
    MIXED_VP = 1,          // mixed hardware and software vertex processing
    HARDWARE_VP = 2,       // hardware transform and lighting
    PURE_HARDWARE_VP = 3,  // hardware vertex processing on a pure device
};

// The application's veto: true accepts the vertex processing type for a combination with
// this back-buffer format on a device with these caps. A null callback accepts everything.
typedef bool (*AcceptDeviceCallback)(const D3DCAPS9* caps, VertexProcessingType vertexProcessingType,
                                     D3DFORMAT backBufferFormat);

// A depth/stencil format and a multisample type that cannot be used together (8 bytes).
struct DepthMultisampleConflict {
    D3DFORMAT depthStencilFormat;
    D3DMULTISAMPLE_TYPE multisampleType;
};

// One adapter format, back-buffer format and windowed flag on one device. Every list is
// owned; a null list (a record whose creation failed half-way) is skipped on destruction.
struct DeviceCombination : HookedAllocation {
    UINT adapterOrdinal = 0;
    D3DDEVTYPE deviceType = D3DDEVTYPE_HAL;
    D3DFORMAT adapterFormat = D3DFMT_UNKNOWN;
    D3DFORMAT backBufferFormat = D3DFMT_UNKNOWN;
    bool isWindowed = false;
    GrowArray* depthStencilFormats = nullptr;       // D3DFORMAT; empty unless a depth buffer is wanted
    GrowArray* multisampleTypes = nullptr;          // D3DMULTISAMPLE_TYPE, ascending
    GrowArray* multisampleQualityCounts = nullptr;  // DWORD, one per multisample type
    GrowArray* conflicts = nullptr;                 // DepthMultisampleConflict
    GrowArray* vertexProcessingTypes = nullptr;     // VertexProcessingType, best first
    GrowArray* presentIntervals = nullptr;          // D3DPRESENT_INTERVAL_* values

    DeviceCombination() = default;
    DeviceCombination(const DeviceCombination&) = delete;
    DeviceCombination& operator=(const DeviceCombination&) = delete;
    ~DeviceCombination();
};

// One device type on one adapter.
struct DeviceRecord : HookedAllocation {
    UINT adapterOrdinal = 0;
    D3DDEVTYPE deviceType = D3DDEVTYPE_HAL;
    D3DCAPS9 caps = {};
    GrowArray* combinations = nullptr;  // DeviceCombination pointers, owned

    DeviceRecord() = default;
    DeviceRecord(const DeviceRecord&) = delete;
    DeviceRecord& operator=(const DeviceRecord&) = delete;
    ~DeviceRecord();
};

// One display adapter.
struct AdapterRecord : HookedAllocation {
    UINT adapterOrdinal = 0;
    D3DADAPTER_IDENTIFIER9 adapterIdentifier = {};
    GrowArray* displayModes = nullptr;   // D3DDISPLAYMODE, sorted by CompareDisplayModes
    GrowArray* deviceRecords = nullptr;  // DeviceRecord pointers, owned: HAL, SW, REF as present

    AdapterRecord() = default;
    AdapterRecord(const AdapterRecord&) = delete;
    AdapterRecord& operator=(const AdapterRecord&) = delete;
    ~AdapterRecord();
};

// Typed reads of the tree's lists (index below Count()).
inline AdapterRecord* AdapterAt(const GrowArray* list, UINT index) {
    return static_cast<AdapterRecord*>(list->GetAt(index));
}
inline DeviceRecord* DeviceAt(const GrowArray* list, UINT index) {
    return static_cast<DeviceRecord*>(list->GetAt(index));
}
inline DeviceCombination* CombinationAt(const GrowArray* list, UINT index) {
    return static_cast<DeviceCombination*>(list->GetAt(index));
}
// The 4-byte value at `index` of a value list (formats, types, counts, intervals).
inline DWORD DwordAt(const GrowArray* list, UINT index) { return *static_cast<const DWORD*>(list->GetAt(index)); }
