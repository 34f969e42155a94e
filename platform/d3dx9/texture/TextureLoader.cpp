// The D3DX texture-loading entry points: decode, choose format and size for the device,
// build the mip chain and fill a new texture, which is handed out only when complete.
#include <d3dx9tex.h>

#include "core/DebugOutput.h"
#include "texture/DeviceQuery.h"
#include "texture/ImageDecode.h"
#include "texture/ImageFile.h"
#include "texture/ImageResample.h"
#include "texture/TexelFormat.h"
#include "texture/TextureChoice.h"

#include <new>

namespace d3dx {
namespace {

// Turns an image, from a file or from memory, into a filled Direct3D 9 texture. The file entry
// points read the bytes and pass them to the in-memory path, where CreateFromMemory checks the
// arguments and decodes. CreateFromImage then picks size and format from the device, creates the
// texture and has FillTexture write its levels. The caller's texture pointer and image info are
// set only once all of that has succeeded. The image info calls stop after decoding, and
// D3DXCheckTextureRequirements runs the size and format choice without any image.
bool IsValidFilter(DWORD filter) {
    // Tested before the low byte is taken, because D3DX_DEFAULT has all bits set and its low byte
    // 0xFF would fail the range check.
    if (filter == D3DX_DEFAULT) return true;
    // The higher bits hold modifiers such as mirror and dither, which pass unchecked. TRIANGLE
    // with DITHER leaves 4 here and is accepted; 0 is refused, since NONE is 1.
    DWORD kind = filter & 0xFF;
    return kind >= D3DX_FILTER_NONE && kind <= D3DX_FILTER_BOX;
}

// Releases the texture unless it has been handed out.
struct TextureHolder {
    // The one reference this holder owns, or null. Do not copy a holder: both copies would release
    // the same reference.
    IDirect3DTexture9* texture = nullptr;
    ~TextureHolder() {
        if (texture) texture->Release();
    }
    // Passes the reference to the caller and clears the field, so the destructor finds nothing to
    // release.
    IDirect3DTexture9* Take() {
        IDirect3DTexture9* t = texture;
        texture = nullptr;
        return t;
    }
};

// The image must have exactly the size of the level, as the loop writes image.height rows of
// image.width texels without looking at the surface's own size.
HRESULT FillLevel(IDirect3DTexture9* texture, UINT level, const FloatImage& image, D3DFORMAT format) {
    D3DLOCKED_RECT locked{};
    HRESULT hr = texture->LockRect(level, &locked, nullptr, 0);
    if (FAILED(hr)) return hr;
    if (!locked.pBits) {
        // The lock itself succeeded, so it has to be undone before leaving.
        texture->UnlockRect(level);
        return E_FAIL;
    }
    // Source rows are packed at 4 floats per texel, so row 2 of a 256-wide image starts at float
    // 2048. Destination rows are Pitch bytes apart, which can be more than the texels need.
    for (uint32_t y = 0; y < image.height; ++y)
        EncodeTexels(format, &image.texels[size_t(y) * image.width * 4], image.width,
                     static_cast<uint8_t*>(locked.pBits) + ptrdiff_t(y) * locked.Pitch);
    // A failed unlock counts as a failed fill, so its result is passed on.
    return texture->UnlockRect(level);
}

// Writes every level: level 0 from the image with the filter, each further level from the
// one above it with the mip filter, at the sizes the texture reports.
HRESULT FillTexture(IDirect3DTexture9* texture, const FloatImage& source, D3DFORMAT format, DWORD filter,
                    DWORD mipFilter) {
    // Asked of the texture because the count given at creation may have been 0. An automatically
    // mipmapped texture reports one level, so the loop then runs once.
    DWORD levels = texture->GetLevelCount();
    FloatImage current;
    for (DWORD level = 0; level < levels; ++level) {
        D3DSURFACE_DESC desc{};
        HRESULT hr = texture->GetLevelDesc(level, &desc);
        if (FAILED(hr)) return hr;
        if (desc.Width == 0 || desc.Height == 0) return E_FAIL;
        // Each level is made from the floats of the level above, not from its encoded texels, so
        // rounding to the format does not build up along the chain. An 8x4 texture goes 8x4, 4x2,
        // 2x1, 1x1. The new image is complete before it replaces current, which is also its
        // source.
        current = level == 0 ? ResampleImage(source, desc.Width, desc.Height, filter)
                             : ResampleImage(current, desc.Width, desc.Height, mipFilter);
        hr = FillLevel(texture, level, current, format);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

// Writes out only at the very end; on any earlier return the holders release whatever was created.
HRESULT CreateFromImage(IDirect3DDevice9* device, const DecodedImage& image, UINT width, UINT height,
                        UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter,
                        DWORD mipFilter, D3DCOLOR colorKey, IDirect3DTexture9** out) {
    DeviceQuery query;
    HRESULT hr = query.Open(device);
    if (FAILED(hr)) return hr;
    TextureSize size = ChooseTextureSize(query.caps, width, height, mipLevels, image.info.width, image.info.height);
    // Left to the file, a 16-bit image keeps its own layout where the device has it (a 565
    // bitmap makes an R5G6B5 texture, as the platform's loader does); other files go by
    // alpha and grey. A colour key needs an alpha channel, so it takes the general rule.
    D3DFORMAT file = image.info.pixelFormat;
    bool sixteenBit = file == D3DFMT_R5G6B5 || file == D3DFMT_X1R5G5B5 || file == D3DFMT_A1R5G5B5 ||
                      file == D3DFMT_A4R4G4B4 || file == D3DFMT_X4R4G4B4;
    // Setting format makes the file's layout count as a requested one below. When the device lacks
    // it, format stays unspecified and an opaque 16-bit colour file heads for X8R8G8B8 instead.
    if ((format == D3DFMT_UNKNOWN || format == D3DFMT_FROM_FILE) && colorKey == 0 && sixteenBit &&
        query.SupportsTexture(usage, file))
        format = file;
    // A colour key counts as alpha because keyed pixels become transparent black; in a format
    // without alpha they would merely turn black.
    D3DFORMAT chosen = ChooseTextureFormat(format, image.info.hasAlpha || colorKey != 0, image.info.isGrey,
                                           [&](D3DFORMAT f) { return query.SupportsTexture(usage, f); });
    if (chosen == D3DFMT_UNKNOWN) return D3DERR_NOTAVAILABLE;

    // The key is compared with the whole pixel, alpha byte included. Opaque images decode with
    // alpha 0xFF, so magenta is keyed by 0xFFFF00FF, while 0x00FF00FF matches nothing in them. A
    // key of 0 means no key.
    FloatImage source = ToFloatImage(image.pixels.data(), image.info.width, image.info.height, colorKey);
    TextureHolder texture;
    // An automatically mipmapped texture is created with 0 levels and gets only level 0 from us.
    UINT createLevels = (usage & D3DUSAGE_AUTOGENMIPMAP) ? 0 : size.levels;
    hr = device->CreateTexture(size.width, size.height, createLevels, usage, chosen, pool, &texture.texture, nullptr);
    if (FAILED(hr)) {
        // Whatever a failed call left in the pointer is not a reference to release, so the holder
        // must forget it.
        texture.texture = nullptr;
        return hr;
    }
    if (!texture.texture) return E_FAIL;
    if (pool == D3DPOOL_DEFAULT && !(usage & D3DUSAGE_DYNAMIC)) {
        // Default-pool textures cannot be locked: fill a system-memory copy and upload it.
        TextureHolder staging;
        // Taking the level count from the real texture keeps the two chains the same length, also
        // when that texture was created with 0 levels. Usage is 0, since the copy is only a source
        // for the upload.
        hr = device->CreateTexture(size.width, size.height, texture.texture->GetLevelCount(), 0, chosen,
                                   D3DPOOL_SYSTEMMEM, &staging.texture, nullptr);
        if (FAILED(hr)) {
            staging.texture = nullptr;
            return hr;
        }
        hr = FillTexture(staging.texture, source, chosen, filter, mipFilter);
        // The upload runs only after every level is filled. The staging copy is released at the
        // end of this block whether or not it succeeds.
        if (SUCCEEDED(hr)) hr = device->UpdateTexture(staging.texture, texture.texture);
    } else {
        hr = FillTexture(texture.texture, source, chosen, filter, mipFilter);
    }
    if (FAILED(hr)) return hr;
    *out = texture.Take();
    return S_OK;
}

// Describes the file, not the texture made from it: a 100x60 image loaded into a 128x64 texture
// still reports 100x60. A null info is allowed, as the texture calls treat it as optional.
void FillInfo(const ImageProbe& probe, D3DXIMAGE_INFO* info) {
    if (!info) return;
    info->Width = probe.width;
    info->Height = probe.height;
    info->Depth = 1;
    info->MipLevels = 1;
    info->Format = probe.pixelFormat;
    info->ResourceType = D3DRTYPE_TEXTURE;
    info->ImageFileFormat = probe.fileFormat;
}

HRESULT CreateFromMemory(IDirect3DDevice9* device, const uint8_t* data, size_t size, UINT width, UINT height,
                         UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter,
                         DWORD mipFilter, D3DCOLOR colorKey, D3DXIMAGE_INFO* info, IDirect3DTexture9** out) {
    if (!device || !out || !data || size == 0) return D3DERR_INVALIDCALL;
    if (!IsValidFilter(filter) || !IsValidFilter(mipFilter)) return D3DERR_INVALIDCALL;
    // Decoding and resampling allocate vectors that may throw, and an exception must not leave
    // through the C entry points. Unwinding runs the holders' destructors, so textures made so far
    // are released.
    try {
        DecodedImage image;
        HRESULT hr = DecodeImage(data, size, image);
        if (FAILED(hr)) return hr;
        // A local pointer keeps the caller's own untouched until success.
        IDirect3DTexture9* texture = nullptr;
        hr = CreateFromImage(device, image, width, height, mipLevels, usage, format, pool, filter, mipFilter,
                             colorKey, &texture);
        if (FAILED(hr)) return hr;
        FillInfo(image.info, info);
        *out = texture;
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

// Here info is required, unlike in the texture calls, because it is the only result.
HRESULT ImageInfoFromMemory(const uint8_t* data, size_t size, D3DXIMAGE_INFO* info) {
    if (!data || size == 0 || !info) return D3DERR_INVALIDCALL;
    try {
        DecodedImage image;  // decoded fully, so a truncated file is reported here too
        HRESULT hr = DecodeImage(data, size, image);
        if (FAILED(hr)) return hr;
        FillInfo(image.info, info);
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

}  // namespace
}  // namespace d3dx

using namespace d3dx;

extern "C" HRESULT WINAPI D3DXGetImageInfoFromFileInMemory(LPCVOID pSrcData, UINT SrcDataSize,
                                                           D3DXIMAGE_INFO* pSrcInfo) {
    return ImageInfoFromMemory(static_cast<const uint8_t*>(pSrcData), SrcDataSize, pSrcInfo);
}

extern "C" HRESULT WINAPI D3DXGetImageInfoFromFileA(LPCSTR pSrcFile, D3DXIMAGE_INFO* pSrcInfo) {
    if (!pSrcFile || !pSrcInfo) return D3DERR_INVALIDCALL;
    std::vector<uint8_t> bytes;
    HRESULT hr = ReadImageFile(pSrcFile, bytes);
    if (FAILED(hr)) return hr;
    return ImageInfoFromMemory(bytes.data(), bytes.size(), pSrcInfo);
}

extern "C" HRESULT WINAPI D3DXCreateTextureFromFileInMemoryEx(LPDIRECT3DDEVICE9 pDevice, LPCVOID pSrcData,
                                                              UINT SrcDataSize, UINT Width, UINT Height,
                                                              UINT MipLevels, DWORD Usage, D3DFORMAT Format,
                                                              D3DPOOL Pool, DWORD Filter, DWORD MipFilter,
                                                              D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo,
                                                              PALETTEENTRY* /*pPalette: textures are never palettised*/,
                                                              LPDIRECT3DTEXTURE9* ppTexture) {
    return CreateFromMemory(pDevice, static_cast<const uint8_t*>(pSrcData), SrcDataSize, Width, Height, MipLevels,
                            Usage, Format, Pool, Filter, MipFilter, ColorKey, pSrcInfo, ppTexture);
}

extern "C" HRESULT WINAPI D3DXCreateTextureFromFileInMemory(LPDIRECT3DDEVICE9 pDevice, LPCVOID pSrcData,
                                                            UINT SrcDataSize, LPDIRECT3DTEXTURE9* ppTexture) {
    // The defaults mean the image's own size as far as the caps allow, a full mip chain and no
    // colour key: a 256x128 image gets 9 levels where mipmaps are supported. The managed pool can
    // be locked, so no staging copy is made.
    return D3DXCreateTextureFromFileInMemoryEx(pDevice, pSrcData, SrcDataSize, D3DX_DEFAULT, D3DX_DEFAULT,
                                               D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                               D3DX_DEFAULT, 0, nullptr, nullptr, ppTexture);
}

extern "C" HRESULT WINAPI D3DXCreateTextureFromFileExA(LPDIRECT3DDEVICE9 pDevice, LPCSTR pSrcFile, UINT Width,
                                                       UINT Height, UINT MipLevels, DWORD Usage, D3DFORMAT Format,
                                                       D3DPOOL Pool, DWORD Filter, DWORD MipFilter,
                                                       D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo,
                                                       PALETTEENTRY* pPalette, LPDIRECT3DTEXTURE9* ppTexture) {
    // Checked before the file is opened, so a bad call is not reported as a file failure.
    if (!pDevice || !pSrcFile || !ppTexture) return D3DERR_INVALIDCALL;
    std::vector<uint8_t> bytes;
    HRESULT hr = ReadImageFile(pSrcFile, bytes);
    if (FAILED(hr)) {
        // At this stage D3DXERR_INVALIDDATA can only mean an empty or oversized file. The same
        // code from the creation call below means the decoder refused the contents, hence the
        // separate message there.
        DebugFileFailure("D3DXCreateTextureFromFile", pSrcFile,
                         hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) ? "no such file"
                         : hr == E_ACCESSDENIED                         ? "it cannot be read as a file"
                         : hr == D3DXERR_INVALIDDATA                    ? "it is empty or too large for an image"
                                                                        : "it could not be read");
        return hr;
    }
    // The cast to UINT loses nothing, because ReadImageFile refuses files over 256 MiB.
    hr = D3DXCreateTextureFromFileInMemoryEx(pDevice, bytes.data(), UINT(bytes.size()), Width, Height, MipLevels, Usage,
                                             Format, Pool, Filter, MipFilter, ColorKey, pSrcInfo, pPalette, ppTexture);
    if (hr == D3DXERR_INVALIDDATA)
        DebugFileFailure("D3DXCreateTextureFromFile", pSrcFile, "it is not an image the loader can read");
    return hr;
}

extern "C" HRESULT WINAPI D3DXCreateTextureFromFileA(LPDIRECT3DDEVICE9 pDevice, LPCSTR pSrcFile,
                                                     LPDIRECT3DTEXTURE9* ppTexture) {
    // Goes through the Ex version so that file failures reach the debug output here too.
    return D3DXCreateTextureFromFileExA(pDevice, pSrcFile, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                        D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr,
                                        nullptr, ppTexture);
}

// Each pointer is optional and works both ways: it brings the wish in and takes the adjusted value
// out. All are written after the last check, so a failure leaves them as they were.
extern "C" HRESULT WINAPI D3DXCheckTextureRequirements(LPDIRECT3DDEVICE9 pDevice, UINT* pWidth, UINT* pHeight,
                                                       UINT* pNumMipLevels, DWORD Usage, D3DFORMAT* pFormat,
                                                       D3DPOOL /*Pool*/) {
    if (!pDevice) return D3DERR_INVALIDCALL;
    DeviceQuery query;
    HRESULT hr = query.Open(pDevice);
    if (FAILED(hr)) return hr;
    // Unspecified sizes default to 256, as the platform documents.
    auto given = [](UINT* p) {
        return (!p || *p == 0 || *p == D3DX_DEFAULT || *p == D3DX_DEFAULT_NONPOW2) ? 256u : *p;
    };
    UINT width = given(pWidth), height = given(pHeight);
    // With no image at hand, the requested size also stands in for the image size. All pointers
    // null on a device that can mipmap and allows the size gives 256x256 with 9 levels.
    TextureSize size = ChooseTextureSize(query.caps, width, height, pNumMipLevels ? *pNumMipLevels : D3DX_DEFAULT,
                                         width, height);
    D3DFORMAT requested = pFormat ? *pFormat : D3DFMT_UNKNOWN;
    // Replaced before the choice because both source flags are false, and an unspecified format
    // would be treated as an opaque image and lead to X8R8G8B8.
    D3DFORMAT chosen = ChooseTextureFormat(requested == D3DFMT_UNKNOWN ? D3DFMT_A8R8G8B8 : requested, false, false,
                                           [&](D3DFORMAT f) { return query.SupportsTexture(Usage, f); });
    if (chosen == D3DFMT_UNKNOWN) return D3DERR_NOTAVAILABLE;
    if (pWidth) *pWidth = size.width;
    if (pHeight) *pHeight = size.height;
    if (pNumMipLevels) *pNumMipLevels = size.levels;
    if (pFormat) *pFormat = chosen;
    return S_OK;
}
