// Converts a cursor's mask and colour bitmaps into an A8R8G8B8 scratch surface and gives it
// to the device as its cursor image, with the cursor's hot spot.
#include <windows.h>

#include <vector>

#include "text/DeviceCursor.h"

namespace {

// Five rows of the "D3D" mark, most significant bit leftmost; 12 columns used.
const WORD CURSOR_MARK_ROWS[5] = {0xCCC0, 0xA2A0, 0xA4A0, 0xA2A0, 0xCCC0};
// The mark is ORed into the pixel, not written over it. On a transparent pixel it gives opaque
// grey, and on 0xFF404040 it gives 0xFFC0C0C0.
const DWORD CURSOR_MARK_COLOUR = 0xFF808080;

// Reads `rows` rows of a bitmap as 32-bit pixels (bottom row first) through a memory DC.
bool ReadBitmapRows(HDC screen, HBITMAP bitmap, BITMAPINFO& info, UINT rows, std::vector<DWORD>& pixels,
                    HDC& memoryDc) {
    // The DC is handed back through the reference and the caller deletes it, also when a later
    // step fails. The pixels vector must already hold width times rows entries, because GetDIBits
    // writes straight into its storage.
    memoryDc = CreateCompatibleDC(screen);
    if (memoryDc == nullptr) return false;
    HGDIOBJ previous = SelectObject(memoryDc, bitmap);
    GetDIBits(memoryDc, bitmap, 0, rows, pixels.data(), &info, DIB_RGB_COLORS);
    SelectObject(memoryDc, previous);
    return true;
}

}  // namespace

// Returns S_OK once the device has taken the image, the failing HRESULT of a Direct3D call, or
// E_FAIL when a GDI step ends the work early. Every path runs down to the clean-up at the end, so
// the handles start as null and only those that were obtained are freed.
HRESULT DeviceCursorFromIcon(IDirect3DDevice9* device, HCURSOR cursor, BOOL addMark) {
    HRESULT result = E_FAIL;
    ICONINFO iconInfo = {};
    IDirect3DSurface9* surface = nullptr;
    HDC screen = nullptr;
    HDC maskDc = nullptr;
    HDC colourDc = nullptr;
    std::vector<DWORD> maskPixels;
    std::vector<DWORD> colourPixels;

    // GetIconInfo creates new bitmaps for the caller, who has to delete them.
    if (device != nullptr && GetIconInfo(cursor, &iconInfo)) {
        BITMAP maskInfo = {};
        if (GetObjectA(iconInfo.hbmMask, sizeof(BITMAP), &maskInfo) != 0 && maskInfo.bmWidth > 0 &&
            maskInfo.bmHeight > 0) {
            const UINT width = static_cast<UINT>(maskInfo.bmWidth);
            const UINT sourceHeight = static_cast<UINT>(maskInfo.bmHeight);
            const bool monochrome = iconInfo.hbmColor == nullptr;
            // A cursor without a colour bitmap stacks two masks in one: the AND mask in the upper
            // half, the XOR mask in the lower. A 32x64 mask bitmap is thus a 32x32 cursor.
            const UINT height = monochrome ? sourceHeight / 2 : sourceHeight;

            result =
                device->CreateOffscreenPlainSurface(width, height, D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH, &surface, nullptr);
            if (SUCCEEDED(result)) {
                // Creating the surface left a success code here; without this reset a failed
                // bitmap read would be returned as success.
                result = E_FAIL;
                maskPixels.assign(static_cast<size_t>(width) * sourceHeight, 0);
                BITMAPINFO info = {};
                info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
                info.bmiHeader.biWidth = static_cast<LONG>(width);
                // A positive height asks for the bottom row first, which is why the loops below
                // count rows back from the end.
                info.bmiHeader.biHeight = static_cast<LONG>(sourceHeight);
                info.bmiHeader.biPlanes = 1;
                info.bmiHeader.biBitCount = 32;
                info.bmiHeader.biCompression = BI_RGB;

                screen = GetDC(nullptr);
                bool read = ReadBitmapRows(screen, iconInfo.hbmMask, info, sourceHeight, maskPixels, maskDc);
                if (read && !monochrome) {
                    colourPixels.assign(static_cast<size_t>(width) * height, 0);
                    info.bmiHeader.biHeight = static_cast<LONG>(height);
                    read = ReadBitmapRows(screen, iconInfo.hbmColor, info, height, colourPixels, colourDc);
                }

                D3DLOCKED_RECT locked;
                if (read) result = surface->LockRect(&locked, nullptr, 0);
                if (read && SUCCEEDED(result)) {
                    BYTE* row = static_cast<BYTE*>(locked.pBits);
                    // Pitch is in bytes and may be larger than width * 4, so rows are stepped on a
                    // BYTE pointer.
                    for (UINT y = 0; y < height; ++y, row += locked.Pitch) {
                        DWORD* out = reinterpret_cast<DWORD*>(row);
                        for (UINT x = 0; x < width; ++x) {
                            DWORD colour, mask;
                            if (monochrome) {
                                // For a 32x64 mask bitmap and y = 0, the colour comes from buffer
                                // row 31, the top of the XOR half, and the mask from buffer row
                                // 63, the top of the AND half.
                                colour = maskPixels[static_cast<size_t>(height - 1 - y) * width + x];
                                mask = maskPixels[static_cast<size_t>(sourceHeight - 1 - y) * width + x];
                            } else {
                                colour = colourPixels[static_cast<size_t>(height - 1 - y) * width + x];
                                mask = maskPixels[static_cast<size_t>(height - 1 - y) * width + x];
                            }
                            // A zero mask means the cursor covers this pixel, so alpha is forced
                            // to opaque; anywhere else the colour is dropped and the pixel is
                            // fully transparent.
                            DWORD pixel = mask == 0 ? (colour | 0xFF000000) : 0x00000000;
                            // Column 0 is bit 15. Row 0 is 0xCCC0, binary 1100 1100 1100 0000, so
                            // it marks columns 0, 1, 4, 5, 8 and 9. The limits on x and y also
                            // keep the row index inside the table.
                            if (addMark && x < 12 && y < 5 && (CURSOR_MARK_ROWS[y] & (1u << (15 - x))))
                                pixel |= CURSOR_MARK_COLOUR;
                            out[x] = pixel;
                        }
                    }
                    surface->UnlockRect();
                    result = device->SetCursorProperties(iconInfo.xHotspot, iconInfo.yHotspot, surface);
                    if (SUCCEEDED(result)) result = S_OK;
                }
            }
        }
    }

    // The bitmaps can go before the DCs because ReadBitmapRows has already selected the previous
    // object back.
    if (iconInfo.hbmMask != nullptr) DeleteObject(iconInfo.hbmMask);
    if (iconInfo.hbmColor != nullptr) DeleteObject(iconInfo.hbmColor);
    if (screen != nullptr) ReleaseDC(nullptr, screen);
    if (colourDc != nullptr) DeleteDC(colourDc);
    if (maskDc != nullptr) DeleteDC(maskDc);
    if (surface != nullptr) surface->Release();
    return result;
}
