// Testing interface of the Direct3D 9 runtime: virtual adapter capabilities, a video-memory
// budget, injected CreateDevice/Reset failures and device loss. The same settings can be made
// for whole-program runs through FILTERDEMO_D3D_* environment variables (see README.md),
// which are read once, when the first runtime object is created.
#pragma once

#include <d3d9.h>

#include <cstdint>

namespace d3d9::testing {

// Capabilities a virtual adapter reports instead of what the runtime implements. A field
// left at zero keeps the implemented value; values above what is implemented are clamped.
struct CapsOverride {
    DWORD pixelShaderVersion = 0;  // e.g. D3DPS_VERSION(1, 4)
    DWORD maxTextureWidth = 0;
    DWORD maxTextureHeight = 0;
};

constexpr int ALL_ADAPTERS = -1;

// Applies to the given adapter ordinal (or every adapter) and device type (HAL or REF).
void SetCapsOverride(int adapter, D3DDEVTYPE type, const CapsOverride& caps);
// Without a HAL the HAL caps query, CheckDeviceType and CreateDevice fail with D3DERR_NOTAVAILABLE.
void SetHalAvailable(int adapter, bool available);
// Bytes of video memory per device for default-pool and managed resources; 0 = unlimited.
void SetVideoMemoryBudget(uint64_t bytes);
// The nth CreateDevice (or Reset) call from now (1 = the next one) fails with result.
void FailCreateDevice(unsigned nth, HRESULT result);
void FailReset(unsigned nth, HRESULT result);
// Loses the device now: Present reports D3DERR_DEVICELOST, TestCooperativeLevel reports
// D3DERR_DEVICELOST for the next lostPolls calls and D3DERR_DEVICENOTRESET after that.
HRESULT LoseDevice(IDirect3DDevice9* device, unsigned lostPolls = 1);
// Video memory the device's resources use now, in bytes.
uint64_t VideoMemoryInUse(IDirect3DDevice9* device);
// False: Direct3DCreate9 returns null, as on a machine without the runtime.
void SetRuntimeAvailable(bool available);
// Back to the implemented behaviour with no faults (also clears the environment's settings).
void ResetAll();

}  // namespace d3d9::testing
