// The menu bar: its layout and drawing into the top rows of a window's backing store.
#include "Painter.h"
#include "WindowSystem.h"
#include "gdi32/Surface.h"

using namespace user32;

namespace user32 {

// Places the titles of a window's menu in one row and paints them, marking the highlighted one.
// Drawing, hit testing and popup placement share one layout pass that measures the titles afresh
// on each call, so their edges agree as long as the painters measure text alike. The two query
// functions need only text metrics and so work on a throwaway 1x1 context.
constexpr int MENUBAR_PAD = 7;  // pixels left and right of each title

// Left and right edges of every title, in client x coordinates.
static std::vector<std::pair<int, int>> Layout(Window* w, Painter& p) {
    std::vector<std::pair<int, int>> spans;
    Menu* bar = FindMenuRecord(w->menu);
    if (!bar) return spans;
    int x = 0;
    for (const MenuItem& item : bar->items) {
        // Measured with the mnemonic marker stripped. A title 40 pixels wide gets 54, so the first
        // spans 0 to 54 and the next starts at 54.
        int width = p.Measure(StripMnemonic(item.text)).cx + 2 * MENUBAR_PAD;
        spans.push_back({x, x + width});
        x += width;
    }
    return spans;
}

void DrawMenuBar(Window* w) {
    ReclaimStore(w);
    w->menuBarDirty = false;
    Menu* bar = FindMenuRecord(w->menu);
    int height = MenuBarHeight(w);
    if (!bar || !height || w->pixels.empty() || w->storeHeight < height) return;
    HDC dc = gdi32::CreateDCForPixels(w->pixels.data(), w->storeWidth, height, w->storeWidth * 4);
    if (!dc) return;
    {
        // The inner block ends the painter's life before the context it draws on is deleted.
        Painter p(dc);
        p.Fill({0, 0, w->storeWidth, height}, GetSysColor(COLOR_MENUBAR));
        auto spans = Layout(w, p);
        int textY = (height - p.LineHeight()) / 2;
        for (size_t i = 0; i < bar->items.size(); ++i) {
            const MenuItem& item = bar->items[i];
            bool selected = static_cast<int>(i) == w->menuHighlight;
            bool disabled = (item.flags & (MF_GRAYED | MF_DISABLED)) != 0;
            if (selected) p.Fill({spans[i].first, 0, spans[i].second, height}, GetSysColor(COLOR_MENUHILIGHT));
            COLORREF color = selected ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                             : disabled ? GetSysColor(COLOR_GRAYTEXT)
                                        : GetSysColor(COLOR_MENUTEXT);
            p.Label(spans[i].first + MENUBAR_PAD, textY, item.text, color);
        }
    }
    DeleteDC(dc);
}

int MenuBarItemAt(Window* w, int x) {
    HDC dc = gdi32::CreateDCForPixels(nullptr, 1, 1, 0);
    int found = -1;
    {
        Painter p(dc);
        auto spans = Layout(w, p);
        // Spans are half open, so with those widths x = 54 belongs to the second title. Past the
        // last title the result stays -1.
        for (size_t i = 0; i < spans.size(); ++i)
            if (x >= spans[i].first && x < spans[i].second) found = static_cast<int>(i);
    }
    if (dc) DeleteDC(dc);
    return found;
}

// Left edge of a title, for placing its popup.
int MenuBarItemLeft(Window* w, int index) {
    HDC dc = gdi32::CreateDCForPixels(nullptr, 1, 1, 0);
    int left = 0;
    {
        Painter p(dc);
        auto spans = Layout(w, p);
        if (index >= 0 && static_cast<size_t>(index) < spans.size()) left = spans[index].first;
    }
    if (dc) DeleteDC(dc);
    return left;
}

}  // namespace user32
