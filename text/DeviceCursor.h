// DeviceCursorFromIcon: turns a Win32 cursor or icon into a 32-bit image with alpha and
// hands it to the device as its cursor, optionally with a small "D3D" mark in its corner.
#pragma once

#include <windows.h>
#include <d3d9.h>

// S_OK when the device accepted the image; E_FAIL or the failing call's HRESULT otherwise.
HRESULT DeviceCursorFromIcon(IDirect3DDevice9* device, HCURSOR cursor, BOOL addMark);
