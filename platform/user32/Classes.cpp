// Window classes: registration, lookup and the class longs.
#include <cstring>

#include "WindowSystem.h"

using namespace user32;

namespace {

// Holds the window classes in the shared state S().classes, keyed by the lowered name. Both
// registration calls funnel into Register, which validates, copies the caller's structure into a
// WindowClass and hands out the next atom. The class long functions go from a window to its class
// through ClassOf, then read or write through ClassValue and SetClassValue. Windows point straight
// at their class record, so a change made through one window shows through all windows of that
// class, and a class must outlive its windows.
ATOM Register(const WNDCLASSEXA& wc) {
    if (!wc.lpszClassName || !wc.lpfnWndProc || wc.cbClsExtra < 0 || wc.cbWndExtra < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (IS_INTRESOURCE(wc.lpszClassName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string key = Lower(wc.lpszClassName);
    if (S().classes.count(key)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    auto cls = std::make_unique<WindowClass>();
    cls->name = wc.lpszClassName;
    cls->atom = S().nextAtom++;
    cls->style = wc.style;
    cls->proc = wc.lpfnWndProc;
    cls->clsExtra = wc.cbClsExtra;
    cls->wndExtra = wc.cbWndExtra;
    cls->instance = wc.hInstance;
    cls->icon = wc.hIcon;
    cls->iconSmall = wc.hIconSm;
    cls->cursor = wc.hCursor;
    cls->background = wc.hbrBackground;
    // The text is copied, so the caller's string need not outlive the call. An integer resource id
    // is not a pointer to text and must not be read as one.
    if (wc.lpszMenuName && !IS_INTRESOURCE(wc.lpszMenuName)) cls->menuName = wc.lpszMenuName;
    // The class's extra bytes start as zero. The earlier check for negative sizes matters here,
    // since a negative count cast to size_t would become enormous.
    cls->extra.assign(static_cast<size_t>(wc.cbClsExtra), 0);
    // Read before the move below, which leaves cls empty.
    ATOM atom = cls->atom;
    S().classes[key] = std::move(cls);
    return atom;
}

// Sets the last error for an unknown window, so callers only need to return 0 on null.
WindowClass* ClassOf(HWND window) {
    Window* w = FindWindowRecord(window);
    if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return w ? w->cls : nullptr;
}

// Named GCL_ indexes are negative and select a field; an index of 0 or more is a byte offset into
// the class's extra bytes.
ULONG_PTR ClassValue(WindowClass* c, int index) {
    switch (index) {
        case GCL_HCURSOR: return reinterpret_cast<ULONG_PTR>(c->cursor);
        case GCL_HICON: return reinterpret_cast<ULONG_PTR>(c->icon);
        case GCL_HICONSM: return reinterpret_cast<ULONG_PTR>(c->iconSmall);
        case GCL_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(c->background);
        case GCL_HMODULE: return reinterpret_cast<ULONG_PTR>(c->instance);
        case GCL_WNDPROC: return reinterpret_cast<ULONG_PTR>(c->proc);
        case GCL_STYLE: return c->style;
        case GCL_CBWNDEXTRA: return static_cast<ULONG_PTR>(c->wndExtra);
        case GCL_CBCLSEXTRA: return static_cast<ULONG_PTR>(c->clsExtra);
        default:
            // The whole LONG must fit: with 8 extra bytes, offset 4 is accepted (4 + 4 <= 8) and
            // offset 5 is refused.
            if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG) <= c->extra.size()) {
                LONG v;
                // memcpy is used because the offset need not be aligned for a LONG.
                std::memcpy(&v, &c->extra[index], sizeof v);
                // Going through DWORD prevents sign extension: a stored -1 reads back as
                // 0xFFFFFFFF even where ULONG_PTR is 64 bits wide.
                return static_cast<ULONG_PTR>(static_cast<DWORD>(v));
            }
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
    }
}

ULONG_PTR SetClassValue(WindowClass* c, int index, LONG_PTR value) {
    // The old value must be fetched before the switch overwrites it. For a bad offset this call
    // also sets the last error, and the range check below then skips the store.
    ULONG_PTR old = ClassValue(c, index);
    switch (index) {
        case GCL_HCURSOR: c->cursor = reinterpret_cast<HCURSOR>(value); break;
        case GCL_HICON: c->icon = reinterpret_cast<HICON>(value); break;
        case GCL_HICONSM: c->iconSmall = reinterpret_cast<HICON>(value); break;
        case GCL_HBRBACKGROUND: c->background = reinterpret_cast<HBRUSH>(value); break;
        case GCL_WNDPROC: c->proc = reinterpret_cast<WNDPROC>(value); break;
        case GCL_STYLE: c->style = static_cast<UINT>(value); break;
        default:
            if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG) <= c->extra.size()) {
                LONG v = static_cast<LONG>(value);
                std::memcpy(&c->extra[index], &v, sizeof v);
            }
            break;
    }
    return old;
}

}  // namespace

extern "C" {

ATOM WINAPI RegisterClassA(const WNDCLASSA* wc) {
    if (!wc) return 0;
    // Zero initialisation leaves hIconSm null, as WNDCLASSA has no small icon to copy.
    WNDCLASSEXA ex{};
    ex.cbSize = sizeof ex;
    ex.style = wc->style;
    ex.lpfnWndProc = wc->lpfnWndProc;
    ex.cbClsExtra = wc->cbClsExtra;
    ex.cbWndExtra = wc->cbWndExtra;
    ex.hInstance = wc->hInstance;
    ex.hIcon = wc->hIcon;
    ex.hCursor = wc->hCursor;
    ex.hbrBackground = wc->hbrBackground;
    ex.lpszMenuName = wc->lpszMenuName;
    ex.lpszClassName = wc->lpszClassName;
    return Register(ex);
}

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* wc) {
    if (!wc || wc->cbSize != sizeof(WNDCLASSEXA)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return Register(*wc);
}

BOOL WINAPI UnregisterClassA(LPCSTR className, HINSTANCE) {
    WindowClass* c = FindClassRecord(className);
    if (!c) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    // Erasing a class that a window still refers to would leave that window's cls pointer
    // dangling.
    for (auto& [h, w] : S().windows)
        if (w->cls == c) return FALSE;  // still in use
    S().classes.erase(Lower(c->name));
    return TRUE;
}

BOOL WINAPI GetClassInfoA(HINSTANCE, LPCSTR className, LPWNDCLASSA wc) {
    WindowClass* c = FindClassRecord(className);
    if (!c || !wc) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    wc->style = c->style;
    wc->lpfnWndProc = c->proc;
    wc->cbClsExtra = c->clsExtra;
    wc->cbWndExtra = c->wndExtra;
    wc->hInstance = c->instance;
    wc->hIcon = c->icon;
    wc->hCursor = c->cursor;
    wc->hbrBackground = c->background;
    // This pointer and the class name below refer to strings inside the class record, so they
    // become invalid once the class is unregistered.
    wc->lpszMenuName = c->menuName.empty() ? nullptr : c->menuName.c_str();
    wc->lpszClassName = c->name.c_str();
    return TRUE;
}

DWORD WINAPI GetClassLongA(HWND window, int index) {
    WindowClass* c = ClassOf(window);
    // The cast keeps the low 32 bits. Where pointers are 64 bits wide, handles and the window
    // procedure need GetClassLongPtrA to come back whole.
    return c ? static_cast<DWORD>(ClassValue(c, index)) : 0;
}

DWORD WINAPI SetClassLongA(HWND window, int index, LONG value) {
    WindowClass* c = ClassOf(window);
    return c ? static_cast<DWORD>(SetClassValue(c, index, value)) : 0;
}

ULONG_PTR WINAPI GetClassLongPtrA(HWND window, int index) {
    WindowClass* c = ClassOf(window);
    return c ? ClassValue(c, index) : 0;
}

ULONG_PTR WINAPI SetClassLongPtrA(HWND window, int index, LONG_PTR value) {
    WindowClass* c = ClassOf(window);
    return c ? SetClassValue(c, index, value) : 0;
}

int WINAPI GetClassNameA(HWND window, LPSTR name, int maxCount) {
    WindowClass* c = ClassOf(window);
    if (!c || !name || maxCount < 1) return 0;
    lstrcpynA(name, c->name.c_str(), maxCount);
    // Measures the copy, not the full name: "Button" with maxCount 4 stores "But" and returns 3.
    return lstrlenA(name);
}

}  // extern "C"
