// System colours and their brushes.
#include <map>

#include "WindowSystem.h"

extern "C" {

// Maps system colour indexes to fixed RGB values and hands out solid brushes in those colours.
// GetSysColor is a plain lookup that answers 0, which is black, for an index it does not list.
// GetSysColorBrush builds on it and fills a static map on demand, so repeated requests for one
// index share a single handle.
DWORD WINAPI GetSysColor(int index) {
    switch (index) {
        case COLOR_SCROLLBAR: return RGB(200, 200, 200);
        case COLOR_BACKGROUND: return RGB(0, 0, 0);
        case COLOR_ACTIVECAPTION: return RGB(153, 180, 209);
        case COLOR_INACTIVECAPTION: return RGB(191, 205, 219);
        case COLOR_MENU: return RGB(240, 240, 240);
        case COLOR_WINDOW: return RGB(255, 255, 255);
        case COLOR_WINDOWFRAME: return RGB(100, 100, 100);
        case COLOR_MENUTEXT: return RGB(0, 0, 0);
        case COLOR_WINDOWTEXT: return RGB(0, 0, 0);
        case COLOR_CAPTIONTEXT: return RGB(0, 0, 0);
        case COLOR_ACTIVEBORDER: return RGB(180, 180, 180);
        case COLOR_INACTIVEBORDER: return RGB(244, 247, 252);
        case COLOR_APPWORKSPACE: return RGB(171, 171, 171);
        case COLOR_HIGHLIGHT: return RGB(0, 120, 215);
        case COLOR_HIGHLIGHTTEXT: return RGB(255, 255, 255);
        case COLOR_BTNFACE: return RGB(240, 240, 240);
        case COLOR_BTNSHADOW: return RGB(160, 160, 160);
        case COLOR_GRAYTEXT: return RGB(109, 109, 109);
        case COLOR_BTNTEXT: return RGB(0, 0, 0);
        case COLOR_INACTIVECAPTIONTEXT: return RGB(0, 0, 0);
        case COLOR_BTNHIGHLIGHT: return RGB(255, 255, 255);
        case COLOR_3DDKSHADOW: return RGB(105, 105, 105);
        case COLOR_3DLIGHT: return RGB(227, 227, 227);
        case COLOR_INFOTEXT: return RGB(0, 0, 0);
        case COLOR_INFOBK: return RGB(255, 255, 225);
        case COLOR_HOTLIGHT: return RGB(0, 102, 204);
        case COLOR_MENUHILIGHT: return RGB(0, 120, 215);
        case COLOR_MENUBAR: return RGB(240, 240, 240);
        default: return 0;
    }
}

// One brush per system colour, made on first use and kept for the process.
HBRUSH WINAPI GetSysColorBrush(int index) {
    static std::map<int, HBRUSH> brushes;
    // COLOR_MENUBAR is the highest index accepted. An index inside the range but without a case
    // above gets a black brush.
    if (index < 0 || index > COLOR_MENUBAR) return nullptr;
    // The reference points into the map, so the assignment below fills the cache. A new entry
    // starts null, and a failed creation leaves it null to be tried again on the next call.
    HBRUSH& b = brushes[index];
    if (!b) b = CreateSolidBrush(GetSysColor(index));
    return b;
}

}  // extern "C"
