// Font objects: the LOGFONT a font was made from and its rasterisable face.
#pragma once

#include "GdiObjects.h"

namespace gdi32 {

// A font object for a LOGFONT; null when no face can be made for it.
std::unique_ptr<Font> MakeFont(const LOGFONTA& logFont);

// The LOGFONT of the stock fonts (by GetStockObject index).
LOGFONTA StockLogFont(int index);

}  // namespace gdi32
