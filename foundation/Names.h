// Display texts of Direct3D 9 values (formats, device, multisample and vertex processing
// types, present intervals). Every result is a constant static string.
#pragma once

#include <windows.h>
#include <d3d9.h>

// The D3DFMT_ identifier of a format ("D3DFMT_X8R8G8B8"), or without its "D3DFMT_"
// prefix ("X8R8G8B8") when withPrefix is false; "Unknown format" for other values.
const char* FormatName(D3DFORMAT format, bool withPrefix);
const char* DeviceTypeName(D3DDEVTYPE deviceType);
const char* MultisampleTypeName(UINT multisampleType);
const char* VertexProcessingTypeName(UINT vertexProcessingType);
// Matches the value exactly: combinations of interval flags have no text.
const char* PresentIntervalName(UINT presentInterval);
