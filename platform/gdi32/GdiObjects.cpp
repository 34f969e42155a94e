// The handle table, stock objects, and the calls that work on any GDI object
// (DeleteObject, GetObjectA, GetObjectType, GetStockObject, brush and pen creation).
#include "GdiObjects.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "DeviceContext.h"
#include "FontFace.h"
#include "Fonts.h"

namespace gdi32 {

namespace {

// Owns the GDI objects behind handles and implements the calls that create, describe and delete
// them. Register moves an object into one process-wide table and gives it a handle, Find turns a
// handle back into a borrowed pointer, and Destroy drops the entry and with it the object. Stock
// objects live in the same table but carry a flag that makes DeleteObject leave them alone. They
// are built on first request and remembered by index. Callers check an object's kind before
// casting it, since a handle alone doesn't tell the type.
struct Table {
    std::unordered_map<uintptr_t, std::unique_ptr<GdiObject>> objects;
    uintptr_t nextHandle = 0x10000;
};

// Kept for the life of the process so that no static destructor runs into it.
Table& Objects() {
    static Table* table = new Table;
    return *table;
}

// Takes the raw pointer before ownership moves into the table. That pointer can be kept in statics
// because DeleteObject doesn't destroy objects flagged as stock.
template <class T>
T* MakeStock(std::unique_ptr<T> object) {
    T* raw = object.get();
    raw->stock = true;
    Register(std::move(object));
    return raw;
}

Brush* StockBrush(UINT style, COLORREF color) {
    auto brush = std::make_unique<Brush>();
    brush->style = style;
    brush->color = color;
    return MakeStock(std::move(brush));
}

Pen* StockPen(UINT style, COLORREF color) {
    auto pen = std::make_unique<Pen>();
    pen->style = style;
    pen->color = color;
    return MakeStock(std::move(pen));
}

}  // namespace

// Pixel memory is released with free, so bits must come from malloc or calloc, as in
// DefaultBitmap.
Bitmap::~Bitmap() { std::free(bits); }

Font::Font() : GdiObject(ObjectKind::Font) {}
// Defined here, where FontFace.h is included, so that the face can be deleted as a complete type.
Font::~Font() = default;

// Takes ownership of a non-null object and records the handle in it. Handles start at 0x10000 and
// go up by 8 (0x10000, 0x10008, and so on). A destroyed object's number isn't handed out to the
// next one, so a stale handle finds nothing instead of a different object.
HGDIOBJ Register(std::unique_ptr<GdiObject> object) {
    Table& table = Objects();
    const uintptr_t id = table.nextHandle;
    table.nextHandle += 8;
    HGDIOBJ handle = reinterpret_cast<HGDIOBJ>(id);
    object->handle = handle;
    table.objects.emplace(id, std::move(object));
    return handle;
}

// Unknown and null handles both give null. The pointer is borrowed and lasts until Destroy is
// called for the handle; adding other objects doesn't move it, because the table holds pointers.
GdiObject* Find(HGDIOBJ handle) {
    if (!handle) return nullptr;
    Table& table = Objects();
    auto it = table.objects.find(reinterpret_cast<uintptr_t>(handle));
    return it == table.objects.end() ? nullptr : it->second.get();
}

// Does no checking of its own: the stock and selection rules are enforced by DeleteObject. An
// unknown handle is ignored.
void Destroy(HGDIOBJ handle) { Objects().objects.erase(reinterpret_cast<uintptr_t>(handle)); }

// A single one-bit pixel, zeroed and built once. The row takes 2 bytes because GDI bitmap rows are
// padded to 16 bits.
Bitmap* DefaultBitmap() {
    static Bitmap* bitmap = [] {
        auto b = std::make_unique<Bitmap>();
        b->width = 1;
        b->height = 1;
        b->bitsPixel = 1;
        b->widthBytes = 2;
        b->bits = static_cast<uint8_t*>(std::calloc(1, 2));
        return MakeStock(std::move(b));
    }();
    return bitmap;
}

// Creates each object on first request and returns the same pointer afterwards. The separate tried
// flag also remembers failures, so a font that couldn't be opened, or an index with no object,
// gives null from then on without another attempt.
GdiObject* Stock(int index) {
    static std::array<GdiObject*, DC_PEN + 1> objects{};
    static std::array<bool, DC_PEN + 1> tried{};
    if (index < 0 || index > DC_PEN) return nullptr;
    if (tried[index]) return objects[index];
    tried[index] = true;
    GdiObject* object = nullptr;
    switch (index) {
    case WHITE_BRUSH: object = StockBrush(BS_SOLID, RGB(255, 255, 255)); break;
    case LTGRAY_BRUSH: object = StockBrush(BS_SOLID, RGB(192, 192, 192)); break;
    case GRAY_BRUSH: object = StockBrush(BS_SOLID, RGB(128, 128, 128)); break;
    case DKGRAY_BRUSH: object = StockBrush(BS_SOLID, RGB(64, 64, 64)); break;
    case BLACK_BRUSH: object = StockBrush(BS_SOLID, RGB(0, 0, 0)); break;
    case NULL_BRUSH: object = StockBrush(BS_NULL, 0); break;
    case WHITE_PEN: object = StockPen(PS_SOLID, RGB(255, 255, 255)); break;
    case BLACK_PEN: object = StockPen(PS_SOLID, RGB(0, 0, 0)); break;
    case NULL_PEN: object = StockPen(PS_NULL, 0); break;
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case ANSI_VAR_FONT:
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT:
    case SYSTEM_FIXED_FONT:
    case DEFAULT_GUI_FONT:
        // MakeFont returns null when no face is available; object then stays null and nothing is
        // registered.
        if (auto font = MakeFont(StockLogFont(index))) object = MakeStock(std::move(font));
        break;
    default: break;  // no palettes, no DC brush or pen
    }
    objects[index] = object;
    return object;
}

}  // namespace gdi32

using namespace gdi32;

extern "C" {

HGDIOBJ WINAPI GetStockObject(int index) {
    GdiObject* object = Stock(index);
    return object ? object->handle : nullptr;
}

// The order of the checks matters. Device contexts are refused here, stock objects report success
// but stay alive, and an object still selected into a DC is kept, because destroying it would
// leave that DC with a dangling pointer.
BOOL WINAPI DeleteObject(HGDIOBJ handle) {
    GdiObject* object = Find(handle);
    if (!object || object->kind == ObjectKind::DeviceContext) return FALSE;
    if (object->stock) return TRUE;
    if (object->selectCount > 0) return FALSE;  // still selected into a DC
    Destroy(handle);
    return TRUE;
}

DWORD WINAPI GetObjectType(HGDIOBJ handle) {
    GdiObject* object = Find(handle);
    if (!object) return 0;
    switch (object->kind) {
    case ObjectKind::Bitmap: return OBJ_BITMAP;
    case ObjectKind::Brush: return OBJ_BRUSH;
    case ObjectKind::Pen: return OBJ_PEN;
    case ObjectKind::Font: return OBJ_FONT;
    // The kind has just been checked, which is what makes this downcast valid. The memory flag
    // separates the two DC types.
    case ObjectKind::DeviceContext: return static_cast<DeviceContext*>(object)->memory ? OBJ_MEMDC : OBJ_DC;
    }
    return 0;
}

// A null buffer asks for the size needed and a too-small one gives 0, except for fonts, which are
// copied in part. The result is the number of bytes written.
int WINAPI GetObjectA(HANDLE handle, int size, LPVOID buffer) {
    GdiObject* object = Find(handle);
    if (!object || size < 0) return 0;
    switch (object->kind) {
    case ObjectKind::Bitmap: {
        const Bitmap& b = *static_cast<Bitmap*>(object);
        // A DIB section yields the larger structure only if the buffer can hold it; with room for
        // just a BITMAP, the caller gets that instead.
        const bool wantsSection = b.dibSection && size >= static_cast<int>(sizeof(DIBSECTION));
        if (!buffer) return b.dibSection ? sizeof(DIBSECTION) : sizeof(BITMAP);
        if (size < static_cast<int>(sizeof(BITMAP))) return 0;
        BITMAP bm{};
        bm.bmType = 0;
        bm.bmWidth = b.width;
        bm.bmHeight = b.height;
        bm.bmWidthBytes = b.widthBytes;
        bm.bmPlanes = 1;
        bm.bmBitsPixel = static_cast<WORD>(b.bitsPixel);
        // The pixel address is exposed only for DIB sections; other bitmaps report null.
        bm.bmBits = b.dibSection ? b.bits : nullptr;
        if (!wantsSection) {
            std::memcpy(buffer, &bm, sizeof bm);
            return sizeof bm;
        }
        DIBSECTION ds{};
        ds.dsBm = bm;
        ds.dsBmih = b.header;
        // Computed from the stored layout instead of relying on the header's own value: 40 bytes a
        // row and 10 rows give 400.
        ds.dsBmih.biSizeImage = static_cast<DWORD>(b.widthBytes) * static_cast<DWORD>(b.height);
        std::memcpy(buffer, &ds, sizeof ds);
        return sizeof ds;
    }
    case ObjectKind::Font: {
        const LOGFONTA& lf = static_cast<Font*>(object)->logFont;
        if (!buffer) return sizeof lf;
        // Copies as much as fits, so a caller whose buffer ends before the face name still gets
        // the leading fields.
        const int n = size < static_cast<int>(sizeof lf) ? size : static_cast<int>(sizeof lf);
        std::memcpy(buffer, &lf, static_cast<size_t>(n));
        return n;
    }
    case ObjectKind::Brush: {
        if (!buffer) return sizeof(LOGBRUSH);
        if (size < static_cast<int>(sizeof(LOGBRUSH))) return 0;
        const Brush& br = *static_cast<Brush*>(object);
        LOGBRUSH lb{br.style, br.color, 0};
        std::memcpy(buffer, &lb, sizeof lb);
        return sizeof lb;
    }
    case ObjectKind::Pen: {
        if (!buffer) return sizeof(LOGPEN);
        if (size < static_cast<int>(sizeof(LOGPEN))) return 0;
        const Pen& p = *static_cast<Pen*>(object);
        // LOGPEN stores its width in a POINT, of which only x is used.
        LOGPEN lp{p.style, POINT{p.width, 0}, p.color};
        std::memcpy(buffer, &lp, sizeof lp);
        return sizeof lp;
    }
    case ObjectKind::DeviceContext: return 0;
    }
    return 0;
}

HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
    auto brush = std::make_unique<Brush>();
    brush->style = BS_SOLID;
    // Only the low 24 bits hold red, green and blue, so the top byte is cleared: 0xFF123456 is
    // stored as 0x00123456.
    brush->color = color & 0x00FFFFFF;
    return static_cast<HBRUSH>(Register(std::move(brush)));
}

HPEN WINAPI CreatePen(int style, int width, COLORREF color) {
    // Accepts just the contiguous range from PS_SOLID to PS_INSIDEFRAME and returns null for other
    // styles.
    if (style < PS_SOLID || style > PS_INSIDEFRAME) return nullptr;
    auto pen = std::make_unique<Pen>();
    pen->style = static_cast<UINT>(style);
    // Zero and negative widths become one pixel.
    pen->width = width < 1 ? 1 : width;
    pen->color = color & 0x00FFFFFF;
    return static_cast<HPEN>(Register(std::move(pen)));
}

}  // extern "C"
