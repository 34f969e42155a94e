// Which surface formats the runtime offers for which use: display modes, back buffers,
// textures, render targets and depth/stencil buffers, and surface sizes in bytes.
#pragma once

#include <d3d9.h>

#include <cstdint>

#include "host/Host.h"

namespace d3d9 {

bool IsDisplayFormat(D3DFORMAT format);     // X8R8G8B8, R5G6B5, X1R5G5B5
bool IsBackBufferFormat(D3DFORMAT format);  // those and A8R8G8B8, A1R5G5B5
// Fullscreen pairing: the back buffer has the display's layout, with or without alpha.
bool BackBufferMatchesDisplay(D3DFORMAT display, D3DFORMAT backBuffer);
bool IsTextureFormat(D3DFORMAT format);
bool IsRenderTargetFormat(D3DFORMAT format);
bool IsDepthFormat(D3DFORMAT format);
bool HasStencil(D3DFORMAT format);
bool IsLockableDepthFormat(D3DFORMAT format);

D3DFORMAT DisplayFormatOf(host::PixelFormat format);
bool HostFormatOf(D3DFORMAT format, host::PixelFormat& out);

// Row pitch in bytes (rows start on 4-byte boundaries) and the size of a whole surface.
uint32_t PitchOf(uint32_t width, D3DFORMAT format);
uint64_t SurfaceBytes(uint32_t width, uint32_t height, D3DFORMAT format);

}  // namespace d3d9
