// Speed of the text paths: the font atlas's 95 single-character ExtTextOutA calls, a
// DrawTextA line, and the font creation that precedes both.
#include <benchmark/benchmark.h>
#include <windows.h>

namespace {

// Times GDI font creation and text drawing into an off-screen bitmap. Canvas supplies a memory DC
// with a 32-bit bitmap selected, and LabelFont supplies the font for the creation and glyph
// benchmarks. GDI objects must be selected out of a DC before they are deleted, so the code keeps
// each previous object and puts it back first.
HFONT LabelFont() {
    return CreateFontA(-16, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, VARIABLE_PITCH, "Arial");
}

struct Canvas {
    explicit Canvas(int size) {
        dc = CreateCompatibleDC(nullptr);
        BITMAPINFO info{};
        // The negative height makes the bitmap top-down, with row 0 at the top.
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), size, -size, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        oldBitmap = SelectObject(dc, bitmap);
    }
    ~Canvas() {
        SelectObject(dc, oldBitmap);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ oldBitmap;
};

void BM_CreateFont(benchmark::State& state) {
    for (auto _ : state) {
        HFONT font = LabelFont();
        benchmark::DoNotOptimize(font);
        DeleteObject(font);
    }
}
BENCHMARK(BM_CreateFont);

// Packs codes 32..126 as the atlas does; a fresh font each round measures cold glyph caches.
void BM_AtlasGlyphs(benchmark::State& state) {
    const bool fresh = state.range(0) != 0;
    Canvas canvas(256);
    HFONT font = LabelFont();
    HGDIOBJ oldFont = SelectObject(canvas.dc, font);
    SetTextColor(canvas.dc, RGB(255, 255, 255));
    SetBkColor(canvas.dc, 0);
    for (auto _ : state) {
        if (fresh) {
            state.PauseTiming();
            // The old font goes back in first, because a font must not be deleted while it is
            // selected. The swap is paused out of the timing, so only the drawing with the new
            // font counts.
            SelectObject(canvas.dc, oldFont);
            DeleteObject(font);
            font = LabelFont();
            SelectObject(canvas.dc, font);
            state.ResumeTiming();
        }
        int x = 6, y = 0;
        for (char c = 32; c < 127; ++c) {
            SIZE extent;
            GetTextExtentPoint32A(canvas.dc, &c, 1, &extent);
            // Starts a new row when the glyph and its 6-pixel right margin would pass the edge. At
            // x = 236 a 16-pixel glyph needs 258, so it moves to x = 6 on the next row.
            if (x + extent.cx + 6 > 256) {
                x = 6;
                y += extent.cy + 1;
            }
            ExtTextOutA(canvas.dc, x, y, ETO_OPAQUE, nullptr, &c, 1, nullptr);
            // Twelve is the right margin of this glyph plus the left margin of the next.
            x += extent.cx + 12;
        }
    }
    state.SetItemsProcessed(state.iterations() * 95);
    SelectObject(canvas.dc, oldFont);
    DeleteObject(font);
}
BENCHMARK(BM_AtlasGlyphs)->Arg(0)->Arg(1);

void BM_DrawTextCentred(benchmark::State& state) {
    Canvas canvas(1024);
    RECT client{0, 0, 1020, 180};
    for (auto _ : state)
        DrawTextA(canvas.dc, "Loading... Please wait", -1, &client, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
}
BENCHMARK(BM_DrawTextCentred);

}  // namespace
