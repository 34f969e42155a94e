// Cursor and icon records: images with an AND mask and either a monochrome XOR mask or
// colour pixels, and their conversion to the host's 32-bit images.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

namespace user32 {

struct IconRecord {
    int width = 0;
    int height = 0;
    int hotX = 0;
    int hotY = 0;
    bool isIcon = true;
    bool monochrome = false;
    bool shared = false;             // loaded from resources or the system set: DestroyIcon keeps it
    std::vector<uint8_t> andMask;    // 1 bit per pixel, rows top first, 4-byte rows; 1 = transparent
    std::vector<uint8_t> xorMask;    // monochrome only, same layout; 1 = white
    std::vector<uint32_t> color;     // colour only, top row first, blue in the low byte
    bool colorHasAlpha = false;
};

IconRecord* FindIcon(HICON handle);
HICON AddIcon(IconRecord record);
// The image as the host shows it: straight alpha, blue in the low byte.
std::vector<uint32_t> IconToBgra(const IconRecord& icon);
int MaskStride(int width);
bool MaskBit(const std::vector<uint8_t>& mask, int width, int x, int y);

// System images drawn by user32: the message-box icons and the default application icon.
HICON SystemIcon(uintptr_t id);

}  // namespace user32
