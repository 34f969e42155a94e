// Format rules of the runtime; what the pipeline can store decides what is offered.
#include "FormatRules.h"

#include "pipeline/Pipeline.h"

namespace d3d9 {

// Formats a display mode may have. None carries alpha; the alpha variants are allowed only for
// back buffers.
bool IsDisplayFormat(D3DFORMAT format) {
    return format == D3DFMT_X8R8G8B8 || format == D3DFMT_R5G6B5 || format == D3DFMT_X1R5G5B5;
}

bool IsBackBufferFormat(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
        case D3DFMT_R5G6B5:
        case D3DFMT_X1R5G5B5:
        // Being listed is not enough: the pipeline must also handle the format as colour.
        case D3DFMT_A1R5G5B5: return d3d9pipe::IsColorFormat(format);
        default: return false;
    }
}

// A back buffer may add an alpha channel to the display's layout but not change its colour bits,
// so X8R8G8B8 pairs with A8R8G8B8 while R5G6B5 pairs only with itself.
bool BackBufferMatchesDisplay(D3DFORMAT display, D3DFORMAT backBuffer) {
    if (!IsBackBufferFormat(backBuffer)) return false;
    switch (display) {
        case D3DFMT_X8R8G8B8: return backBuffer == D3DFMT_X8R8G8B8 || backBuffer == D3DFMT_A8R8G8B8;
        case D3DFMT_X1R5G5B5: return backBuffer == D3DFMT_X1R5G5B5 || backBuffer == D3DFMT_A1R5G5B5;
        case D3DFMT_R5G6B5: return backBuffer == D3DFMT_R5G6B5;
        default: return false;
    }
}

bool IsTextureFormat(D3DFORMAT format) {
    // A pixel size of zero marks a format the pipeline cannot store, so it is not offered.
    return d3d9pipe::IsColorFormat(format) && d3d9pipe::BytesPerPixel(format) > 0;
}

// Back-buffer formats, 4444, the 10- and 16-bit unsigned formats and the float formats; not
// luminance or the signed formats.
bool IsRenderTargetFormat(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_A4R4G4B4:
        case D3DFMT_A2R10G10B10:
        case D3DFMT_A2B10G10R10:
        case D3DFMT_G16R16:
        case D3DFMT_A16B16G16R16: return d3d9pipe::IsColorFormat(format);
        default: return IsBackBufferFormat(format) || d3d9pipe::IsFloatFormat(format);
    }
}

bool IsDepthFormat(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_D16:
        case D3DFMT_D15S1:
        case D3DFMT_D24X8:
        case D3DFMT_D24S8:
        case D3DFMT_D24X4S4:
        case D3DFMT_D32:
        case D3DFMT_D16_LOCKABLE:
            return d3d9pipe::IsDepthStencilFormat(format) && d3d9pipe::BytesPerPixel(format) > 0;
        default: return false;
    }
}

// Looks at the format alone and does not ask whether the pipeline stores it, which IsDepthFormat
// does.
bool HasStencil(D3DFORMAT format) {
    return format == D3DFMT_D15S1 || format == D3DFMT_D24S8 || format == D3DFMT_D24X4S4;
}

bool IsLockableDepthFormat(D3DFORMAT format) { return format == D3DFMT_D16_LOCKABLE; }

D3DFORMAT DisplayFormatOf(host::PixelFormat format) {
    switch (format) {
        case host::PixelFormat::R5G6B5: return D3DFMT_R5G6B5;
        case host::PixelFormat::X1R5G5B5: return D3DFMT_X1R5G5B5;
        // Breaks to the final return, which also gives a value outside the enumeration a defined
        // result.
        case host::PixelFormat::X8R8G8B8: break;
    }
    return D3DFMT_X8R8G8B8;
}

// Inverse of DisplayFormatOf for the three display formats; on false, out is left unchanged.
bool HostFormatOf(D3DFORMAT format, host::PixelFormat& out) {
    switch (format) {
        case D3DFMT_X8R8G8B8: out = host::PixelFormat::X8R8G8B8; return true;
        case D3DFMT_R5G6B5: out = host::PixelFormat::R5G6B5; return true;
        case D3DFMT_X1R5G5B5: out = host::PixelFormat::X1R5G5B5; return true;
        default: return false;
    }
}

// Bytes per row, rounded up to a multiple of four. Five pixels of two bytes take 10 bytes: 10 + 3
// = 13, and clearing the low two bits gives 12.
uint32_t PitchOf(uint32_t width, D3DFORMAT format) {
    uint64_t bytes = uint64_t(width) * d3d9pipe::BytesPerPixel(format);
    return static_cast<uint32_t>((bytes + 3) & ~uint64_t(3));
}

uint64_t SurfaceBytes(uint32_t width, uint32_t height, D3DFORMAT format) {
    // Widened before multiplying, so the total does not overflow 32 bits. Row padding counts:
    // three rows with a pitch of 12 need 36 bytes.
    return uint64_t(PitchOf(width, format)) * height;
}

}  // namespace d3d9
