// The one window-system state of the GUI thread and the lookups over it.
#include <cctype>

#include "WindowSystem.h"

namespace user32 {

State& S() {
    static State state;
    return state;
}

std::string Lower(const std::string& s) {
    std::string r = s;
    // The cast is needed because tolower is undefined for negative values, which bytes above 0x7F
    // become where char is signed.
    for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

// The map owns the record. The pointer stays valid while other windows are added, but not after
// this window's entry is erased.
Window* FindWindowRecord(HWND handle) {
    auto& windows = S().windows;
    auto it = windows.find(reinterpret_cast<uintptr_t>(handle));
    return it == windows.end() ? nullptr : it->second.get();
}

// Gives null if a parent handle on the way up no longer has a record.
Window* TopLevelOf(Window* w) {
    while (w && w->parent) w = FindWindowRecord(w->parent);
    return w;
}

Window* WindowOfSurface(host::SurfaceId surface) {
    // Without this test, a window that has no surface yet would match NO_SURFACE.
    if (surface == host::NO_SURFACE) return nullptr;
    for (HWND h : S().topLevel) {
        Window* w = FindWindowRecord(h);
        if (w && w->surface == surface) return w;
    }
    return nullptr;
}

Menu* FindMenuRecord(HMENU handle) {
    auto& menus = S().menus;
    auto it = menus.find(reinterpret_cast<uintptr_t>(handle));
    return it == menus.end() ? nullptr : it->second.get();
}

WindowClass* FindClassRecord(const char* name) {
    if (!name) return nullptr;
    if (IS_INTRESOURCE(name)) {
        // Classes are keyed by lower-case name, so an atom has to be searched for.
        ATOM atom = static_cast<ATOM>(reinterpret_cast<uintptr_t>(name));
        for (auto& [key, cls] : S().classes)
            if (cls->atom == atom) return cls.get();
        return nullptr;
    }
    auto it = S().classes.find(Lower(name));
    return it == S().classes.end() ? nullptr : it->second.get();
}

// One disabled ancestor is enough to block input to everything beneath it. A null window accepts
// none.
bool AcceptsInput(Window* w) {
    for (Window* p = w; p; p = p->parent ? FindWindowRecord(p->parent) : nullptr)
        if (p->style & WS_DISABLED) return false;
    return w != nullptr;
}

}  // namespace user32
