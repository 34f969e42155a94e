// The system icons user32 draws itself: application, error, warning, information and question.
#include <cmath>

#include "Icons.h"

namespace user32 {

namespace {

constexpr int ICON_SIZE = 32;

// Coverage of a disc of radius r centred at (c, c), sampled 4x4 per pixel.
float Disc(float x, float y, float c, float r) {
    int inside = 0;
    for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
            float dx = x + (sx + 0.5f) / 4 - c, dy = y + (sy + 0.5f) / 4 - c;
            if (dx * dx + dy * dy <= r * r) ++inside;
        }
    return inside / 16.0f;
}

// Coverage of the upward triangle with apex (16, 2) and base y = 29 from x = 1 to 31.
float Triangle(float x, float y) {
    int inside = 0;
    for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
            float px = x + (sx + 0.5f) / 4, py = y + (sy + 0.5f) / 4;
            if (py > 29 || py < 2) continue;
            // The half width grows evenly from 0 at the apex to 15 at the base. Halfway down, at y
            // = 15.5, it is 13.5 * 15 / 27 = 7.5.
            float half = (py - 2) * 15.0f / 27.0f;
            if (std::fabs(px - 16) <= half) ++inside;
        }
    return inside / 16.0f;
}

// Expects ICON_SIZE * ICON_SIZE pixels, row by row, with alpha in the top byte.
HICON Finish(std::vector<uint32_t> pixels) {
    IconRecord r;
    r.width = r.height = ICON_SIZE;
    r.hotX = r.hotY = ICON_SIZE / 2;
    r.shared = true;
    r.colorHasAlpha = true;
    r.andMask.assign(static_cast<size_t>(MaskStride(ICON_SIZE)) * ICON_SIZE, 0);
    // A mask bit is set only where a pixel is fully transparent; partly covered edge pixels stay
    // clear and rely on their alpha. The leftmost pixel is the highest bit, so x = 10 is bit 0x20
    // of byte 1 in its row.
    for (int y = 0; y < ICON_SIZE; ++y)
        for (int x = 0; x < ICON_SIZE; ++x)
            if ((pixels[y * ICON_SIZE + x] >> 24) == 0)
                r.andMask[static_cast<size_t>(y) * MaskStride(ICON_SIZE) + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    // The mask loop reads the pixels, so they can be moved away only after it.
    r.color = std::move(pixels);
    return AddIcon(std::move(r));
}

// A round badge in a colour with a glyph drawn by a predicate in white.
template <typename Glyph>
HICON Badge(uint32_t color, Glyph glyph) {
    std::vector<uint32_t> p(ICON_SIZE * ICON_SIZE, 0);
    for (int y = 0; y < ICON_SIZE; ++y)
        for (int x = 0; x < ICON_SIZE; ++x) {
            // The centre 16 is the boundary between pixels 15 and 16, so the disc of radius 15
            // leaves a margin of one pixel on each side.
            float a = Disc(static_cast<float>(x), static_cast<float>(y), 16, 15);
            if (a <= 0) continue;
            uint32_t c = glyph(x, y) ? 0xFFFFFF : color;
            // Coverage becomes alpha, rounded: 0.5 gives 128. The colour is stored at full
            // strength, not multiplied by alpha.
            p[y * ICON_SIZE + x] = (static_cast<uint32_t>(a * 255 + 0.5f) << 24) | c;
        }
    return Finish(std::move(p));
}

HICON Error() {
    return Badge(0xD03030, [](int x, int y) {
        int dx = x - 16, dy = y - 16;
        // Two diagonal bars, each three pixels wide, clipped to seven pixels from pixel (16, 16).
        // The + 1 makes the second bar's line the mirror image of the first about the disc's
        // centre, which lies between two pixels.
        return std::abs(dx) <= 7 && std::abs(dy) <= 7 && (std::abs(dx - dy) <= 1 || std::abs(dx + dy + 1) <= 1);
    });
}

HICON Information() {
    // Columns 15 to 17 hold a dot in rows 7 to 9 and a stem in rows 12 to 25.
    return Badge(0x2060D0, [](int x, int y) { return (x >= 15 && x <= 17) && ((y >= 7 && y <= 9) || (y >= 12 && y <= 25)); });
}

HICON Question() {
    return Badge(0x2060D0, [](int x, int y) {
        // The arc is a ring of radius 5 about (16, 12) with its lower left quarter cut away. Pixel
        // (21, 12) is at distance 5 and is drawn, while (11, 13) is about as far out but falls in
        // the cut.
        bool arc = y >= 7 && y <= 15 && std::fabs(std::hypot(x - 16.0, y - 12.0) - 5) <= 1.2 && !(x < 16 && y > 12);
        bool stem = x >= 15 && x <= 17 && y >= 16 && y <= 20;
        bool dot = x >= 15 && x <= 17 && y >= 23 && y <= 25;
        return arc || stem || dot;
    });
}

HICON Warning() {
    std::vector<uint32_t> p(ICON_SIZE * ICON_SIZE, 0);
    for (int y = 0; y < ICON_SIZE; ++y)
        for (int x = 0; x < ICON_SIZE; ++x) {
            float a = Triangle(static_cast<float>(x), static_cast<float>(y));
            // Pixels outside the triangle keep the value 0, which Finish turns into mask bits.
            if (a <= 0) continue;
            bool mark = x >= 15 && x <= 17 && ((y >= 10 && y <= 20) || (y >= 23 && y <= 25));
            uint32_t c = mark ? 0x000000 : 0xF0C000;
            p[y * ICON_SIZE + x] = (static_cast<uint32_t>(a * 255 + 0.5f) << 24) | c;
        }
    return Finish(std::move(p));
}

HICON Application() {
    std::vector<uint32_t> p(ICON_SIZE * ICON_SIZE, 0);
    // A window 28 pixels wide and 26 high. The edge is tested first, which leaves rows 4 to 8 for
    // the blue title bar and the rest for the white body.
    for (int y = 3; y < 29; ++y)
        for (int x = 2; x < 30; ++x) {
            bool edge = x == 2 || x == 29 || y == 3 || y == 28;
            uint32_t c = edge ? 0x404040 : (y < 9 ? 0x2060D0 : 0xFFFFFF);
            p[y * ICON_SIZE + x] = 0xFF000000 | c;
        }
    return Finish(std::move(p));
}

}  // namespace

HICON SystemIcon(uintptr_t id) {
    // All five icons are drawn on the first call, whatever id it asks for. Later calls return the
    // same handles.
    static HICON application = Application(), error = Error(), question = Question(), warning = Warning(),
                 information = Information();
    switch (id) {
        case 32512: return application;  // IDI_APPLICATION
        case 32513: return error;        // IDI_HAND / IDI_ERROR
        case 32514: return question;     // IDI_QUESTION
        case 32515: return warning;      // IDI_EXCLAMATION / IDI_WARNING
        case 32516: return information;  // IDI_ASTERISK / IDI_INFORMATION
        case 32517: return application;  // IDI_WINLOGO
        default: return nullptr;
    }
}

}  // namespace user32
