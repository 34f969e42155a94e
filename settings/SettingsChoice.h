// The automatic choice of the initial windowed and fullscreen settings from the
// enumeration tree, and the present parameters for the settings in force. The AppShell
// operations of the same names apply these to the shell's own fields.
#pragma once

#include <windows.h>
#include <d3d9.h>

#include "enumeration/DeviceEnumerator.h"
#include "settings/DisplaySettings.h"

// The best windowed configuration on adapter 0's desktop format: HAL before others, then a
// back-buffer format equal to the display format. Writes the windowed half and sets
// isWindowed; false (settings untouched) when nothing qualifies.
bool PickWindowedHalf(DisplaySettings& settings, const DeviceEnumerator& enumerator, IDirect3D9* runtime,
                      bool requireHAL, bool requireREF);

// The best fullscreen configuration, preferring HAL, the adapter's desktop format and a
// matching back-buffer format, with the desktop's own display mode where listed. Writes
// the fullscreen half and clears isWindowed; false (settings untouched) when nothing qualifies.
bool PickFullscreenHalf(DisplaySettings& settings, const DeviceEnumerator& enumerator, IDirect3D9* runtime,
                        bool requireHAL, bool requireREF);

// Both halves; the windowed one is in force unless only a fullscreen one exists or
// preferFullscreen asks for it. S_OK, or SHELLERR_NO_COMPATIBLE_DEVICES when neither exists.
HRESULT PickStartupHalves(DisplaySettings& settings, const DeviceEnumerator& enumerator, IDirect3D9* runtime,
                          bool preferFullscreen);

// Rewrites `params` for the half in force. The back-buffer size follows `windowed`: the
// client area when true, the display mode otherwise.
void FillPresentParametersFrom(D3DPRESENT_PARAMETERS& params, const DisplaySettings& settings,
                               bool wantsDepthBuffer, bool windowed, HWND window, const RECT& clientRect);
