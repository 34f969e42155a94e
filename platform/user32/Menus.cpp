// Menus as data: loading from the resources, building, querying and attaching to windows.
#include <cctype>

#include "WindowSystem.h"
#include "user32/Resources.h"

using namespace user32;

namespace {

// Stores menus as records in the shared window-system state, keyed by handle, and offers the
// functions that load, build, query and attach them. Items refer to their popups by handle, so a
// menu tree is a set of separate records, and DestroyMenu follows these handles to remove it.
// Queries and changes of a single item go through ItemOf, which finds it by position or by id.
// Adding, enabling or disabling an item redraws the bars that show the menu.
HMENU NewMenu(bool popup) {
    State& s = S();
    auto m = std::make_unique<Menu>();
    m->handle = reinterpret_cast<HMENU>(s.nextMenu);
    s.nextMenu += 4;
    m->popup = popup;
    // Saved before the record is moved into the map, since m is empty afterwards.
    HMENU h = m->handle;
    s.menus[reinterpret_cast<uintptr_t>(h)] = std::move(m);
    return h;
}

// Builds nested popups first, by recursion, so that an item is added with its popup's handle
// already known.
HMENU Build(const res::MenuItemData* items, uint32_t count, bool popup) {
    HMENU h = NewMenu(popup);
    for (uint32_t i = 0; i < count; ++i) {
        const res::MenuItemData& d = items[i];
        MenuItem item;
        item.flags = d.flags;
        item.id = d.id;
        // A std::string cannot be made from a null pointer, so an item without text gets an empty
        // one.
        item.text = d.text ? d.text : "";
        if (d.flags & MF_POPUP) item.popup = Build(d.children, d.childCount, true);
        FindMenuRecord(h)->items.push_back(item);
    }
    return h;
}

// The returned pointer leads into the menu's item list and may go stale when an item is appended.
MenuItem* ItemOf(HMENU menu, UINT item, UINT flags, bool searchPopups = true) {
    Menu* m = FindMenuRecord(menu);
    if (!m) return nullptr;
    // A position counts in this menu only; popups are not searched.
    if (flags & MF_BYPOSITION) return item < m->items.size() ? &m->items[item] : nullptr;
    for (MenuItem& i : m->items) {
        // By id, separators and popup titles never match. Popups are searched where they occur,
        // and the first match wins.
        if (!(i.flags & MF_POPUP) && !(i.flags & MF_SEPARATOR) && i.id == item) return &i;
        if ((i.flags & MF_POPUP) && searchPopups)
            if (MenuItem* found = ItemOf(i.popup, item, flags)) return found;
    }
    return nullptr;
}

// Compares only the menu attached to the window, so a change inside a popup redraws no bar.
void RedrawBarsShowing(HMENU menu) {
    for (HWND h : S().topLevel)
        if (Window* w = FindWindowRecord(h))
            if (w->menu == menu) {
                w->menuBarDirty = true;
                DrawMenuBar(w);
            }
}

}  // namespace

namespace user32 {

// Finds the first item whose mnemonic is c, ignoring case, or -1. In "E&xit" it is x; in "A&&B &C"
// the doubled marker is skipped and C is found.
int MnemonicIndex(Menu* menu, unsigned char c) {
    if (!menu) return -1;
    int lower = std::tolower(c);
    for (size_t i = 0; i < menu->items.size(); ++i) {
        const std::string& t = menu->items[i].text;
        for (size_t k = 0; k + 1 < t.size(); ++k) {
            if (t[k] != '&') continue;
            if (t[k + 1] == '&') {
                ++k;
                continue;
            }
            if (std::tolower(static_cast<unsigned char>(t[k + 1])) == lower) return static_cast<int>(i);
            // Only the first mnemonic of an item counts.
            break;
        }
    }
    return -1;
}

}  // namespace user32

extern "C" {

HMENU WINAPI LoadMenuA(HINSTANCE, LPCSTR menuName) {
    const res::MenuData* d = res::FindMenu(menuName);
    if (!d) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return Build(d->items, d->count, false);
}

HMENU WINAPI CreateMenu(void) { return NewMenu(false); }
HMENU WINAPI CreatePopupMenu(void) { return NewMenu(true); }

BOOL WINAPI AppendMenuA(HMENU menu, UINT flags, UINT_PTR idNewItem, LPCSTR newItem) {
    Menu* m = FindMenuRecord(menu);
    if (!m) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    MenuItem item;
    // Appending has no position, so this lookup flag is not stored with the item.
    item.flags = flags & ~static_cast<UINT>(MF_BYPOSITION);
    if (flags & MF_POPUP) {
        if (!FindMenuRecord(reinterpret_cast<HMENU>(idNewItem))) return FALSE;
        item.popup = reinterpret_cast<HMENU>(idNewItem);
    } else {
        item.id = idNewItem;
    }
    // For these kinds of item newItem need not point to text, so it is not read as a string.
    if (!(flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW)) && newItem) item.text = newItem;
    m->items.push_back(item);
    RedrawBarsShowing(menu);
    return TRUE;
}

BOOL WINAPI DestroyMenu(HMENU menu) {
    Menu* m = FindMenuRecord(menu);
    if (!m) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    // Collected first, because erasing the menu frees its items. It is erased before the
    // recursion, so a menu reached again through its own popups is no longer found and the
    // recursion ends.
    std::vector<HMENU> popups;
    for (MenuItem& i : m->items)
        if (i.popup) popups.push_back(i.popup);
    S().menus.erase(reinterpret_cast<uintptr_t>(menu));
    for (HMENU p : popups) DestroyMenu(p);
    // A window whose menu is destroyed keeps no dangling handle.
    for (auto& [h, w] : S().windows)
        if (w->menu == menu) w->menu = nullptr;
    return TRUE;
}

BOOL WINAPI IsMenu(HMENU menu) { return FindMenuRecord(menu) != nullptr; }

HMENU WINAPI GetMenu(HWND window) {
    Window* w = FindWindowRecord(window);
    return (w && !w->parent) ? w->menu : nullptr;
}

// Null removes the bar. Child windows are refused, since they have no menu.
BOOL WINAPI SetMenu(HWND window, HMENU menu) {
    Window* w = FindWindowRecord(window);
    if (!w || w->parent || (menu && !FindMenuRecord(menu))) return FALSE;
    if (w->menu == menu) return TRUE;
    w->menu = menu;
    w->menuBarDirty = true;
    // The window keeps its rectangle; the client area grows or shrinks by the bar.
    ApplyWindowRect(w, w->rect, true);
    if (w->surface) PresentStore(w);
    return TRUE;
}

BOOL WINAPI DrawMenuBar(HWND window) {
    Window* w = FindWindowRecord(window);
    if (!w) return FALSE;
    w->menuBarDirty = true;
    // Not a recursion: the argument is a Window*, which selects the user32 function that paints
    // the bar.
    DrawMenuBar(w);
    PresentStore(w);
    return TRUE;
}

HMENU WINAPI GetSubMenu(HMENU menu, int position) {
    Menu* m = FindMenuRecord(menu);
    if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size()) return nullptr;
    return m->items[position].popup;
}

int WINAPI GetMenuItemCount(HMENU menu) {
    Menu* m = FindMenuRecord(menu);
    return m ? static_cast<int>(m->items.size()) : -1;
}

UINT WINAPI GetMenuItemID(HMENU menu, int position) {
    Menu* m = FindMenuRecord(menu);
    if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size()) return static_cast<UINT>(-1);
    const MenuItem& i = m->items[position];
    if (i.flags & MF_POPUP) return static_cast<UINT>(-1);
    return static_cast<UINT>(i.id);
}

int WINAPI GetMenuStringA(HMENU menu, UINT item, LPSTR text, int maxCount, UINT flags) {
    MenuItem* i = ItemOf(menu, item, flags);
    if (!i) return 0;
    // Without a buffer the full length of the text is returned.
    if (!text || maxCount <= 0) return static_cast<int>(i->text.size());
    // Cuts the text to maxCount - 1 characters plus the terminator, so the result below is the
    // copied length.
    lstrcpynA(text, i->text.c_str(), maxCount);
    return lstrlenA(text);
}

UINT WINAPI GetMenuState(HMENU menu, UINT item, UINT flags) {
    MenuItem* i = ItemOf(menu, item, flags);
    if (!i) return static_cast<UINT>(-1);
    UINT state = i->flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR | MF_POPUP | MF_HILITE | MF_DEFAULT);
    // For a popup the item count goes above the low byte: 5 items add 0x500.
    if (i->popup) state |= static_cast<UINT>(GetMenuItemCount(i->popup)) << 8;
    return state;
}

// Returns the previous grey and disabled bits, or -1 if the item is not found. enable also carries
// the lookup flag for ItemOf.
BOOL WINAPI EnableMenuItem(HMENU menu, UINT item, UINT enable) {
    MenuItem* i = ItemOf(menu, item, enable);
    if (!i) return -1;
    UINT old = i->flags & (MF_GRAYED | MF_DISABLED);
    // Both bits are cleared first, so a value with neither of them enables the item.
    i->flags = (i->flags & ~static_cast<UINT>(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    RedrawBarsShowing(menu);
    return static_cast<BOOL>(old);
}

// Works like EnableMenuItem for the check mark, but redraws no bar.
DWORD WINAPI CheckMenuItem(HMENU menu, UINT item, UINT check) {
    MenuItem* i = ItemOf(menu, item, check);
    if (!i) return static_cast<DWORD>(-1);
    DWORD old = i->flags & MF_CHECKED;
    i->flags = (i->flags & ~static_cast<UINT>(MF_CHECKED)) | (check & MF_CHECKED);
    return old;
}

}  // extern "C"
