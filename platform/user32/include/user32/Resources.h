// The compiled resource tables of a module, as the resource compiler (tools/rc) emits them
// and LoadMenu, LoadAccelerators, LoadIcon and the dialog manager read them.
#pragma once

#include <windows.h>

#include <cstdint>

namespace user32::res {

// A resource is named by a number (name == nullptr) or by a string.
struct ResourceName {
    uint32_t id;
    const char* name;
};

struct MenuItemData {
    uint32_t flags;  // MF_POPUP, MF_SEPARATOR, MF_GRAYED, MF_CHECKED, MF_MENUBARBREAK ...
    uint32_t id;     // command id of a plain item
    const char* text;
    const MenuItemData* children;  // items of a popup
    uint32_t childCount;
};

struct MenuData {
    ResourceName name;
    const MenuItemData* items;
    uint32_t count;
};

struct AccelData {
    uint8_t fVirt;  // FVIRTKEY, FSHIFT, FCONTROL, FALT, FNOINVERT
    uint16_t key;
    uint16_t cmd;
};

struct AccelTableData {
    ResourceName name;
    const AccelData* entries;
    uint32_t count;
};

// One image of an icon group, decoded: the colour pixels top row first (blue in the low
// byte; alpha meaningful for 32-bit images only) and the AND mask, 1 bit per pixel,
// rows top first, each row padded to 32 bits, a set bit meaning transparent.
struct IconImageData {
    int32_t width;
    int32_t height;
    uint16_t bitCount;  // colour depth stored in the file: 1, 4, 8, 24 or 32
    const uint32_t* bgra;
    const uint8_t* andMask;
};

struct IconGroupData {
    ResourceName name;
    const IconImageData* images;
    uint32_t count;
};

struct DialogControlData {
    const char* className;  // "BUTTON", "STATIC", "COMBOBOX", ... as the script names it
    const char* text;
    int32_t id;
    uint32_t style;  // including WS_CHILD | WS_VISIBLE as the compiler adds them
    uint32_t exStyle;
    int16_t x, y, cx, cy;  // dialog units
};

struct DialogData {
    ResourceName name;
    uint32_t style;
    uint32_t exStyle;
    int16_t x, y, cx, cy;  // dialog units
    const char* caption;
    const char* fontName;  // null when the template has no FONT statement
    uint16_t fontSize;     // points
    const DialogControlData* controls;
    uint32_t count;
};

struct Module {
    const MenuData* menus;
    uint32_t menuCount;
    const AccelTableData* accelerators;
    uint32_t acceleratorCount;
    const IconGroupData* icons;
    uint32_t iconCount;
    const DialogData* dialogs;
    uint32_t dialogCount;
};

// The generated tables register themselves at start-up; later registrations add to the
// earlier ones (the process has one module).
void RegisterModule(const Module* module);

// Lookups by the name argument of LoadMenu & co.: MAKEINTRESOURCE(n), "#n" or a name.
const MenuData* FindMenu(LPCSTR name);
const AccelTableData* FindAccelerators(LPCSTR name);
const IconGroupData* FindIconGroup(LPCSTR name);
const DialogData* FindDialog(LPCSTR name);

}  // namespace user32::res
