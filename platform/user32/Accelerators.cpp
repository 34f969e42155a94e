// Accelerator tables: loading from the resources, creation, translation of key messages
// into WM_COMMAND, destruction.
#include <map>
#include <vector>

#include "WindowSystem.h"
#include "user32/Resources.h"

using namespace user32;

namespace {

// Keeps accelerator tables as vectors of ACCEL in one process-wide map, keyed by the numeric value
// of their handle. Loading from resources and creating from an array both end in NewTable, which
// stores the entries and issues the handle. TranslateAcceleratorA looks the handle up again for
// each message, so a destroyed or unknown handle simply translates nothing.
std::map<uintptr_t, std::vector<ACCEL>>& Tables() {
    static std::map<uintptr_t, std::vector<ACCEL>> tables;
    return tables;
}

// Handles run 0x30010, 0x30014 and so on and are not reused, so a stale handle cannot reach a
// newer table.
HACCEL NewTable(std::vector<ACCEL> entries) {
    static uintptr_t next = 0x30010;
    uintptr_t h = next;
    next += 4;
    Tables()[h] = std::move(entries);
    return reinterpret_cast<HACCEL>(h);
}

}  // namespace

extern "C" {

HACCEL WINAPI LoadAcceleratorsA(HINSTANCE, LPCSTR tableName) {
    const res::AccelTableData* t = res::FindAccelerators(tableName);
    if (!t) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    std::vector<ACCEL> entries;
    for (uint32_t i = 0; i < t->count; ++i) entries.push_back({t->entries[i].fVirt, t->entries[i].key, t->entries[i].cmd});
    return NewTable(std::move(entries));
}

HACCEL WINAPI CreateAcceleratorTableA(LPACCEL entries, int count) {
    if (!entries || count <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The entries are copied, so the caller may free its array afterwards.
    return NewTable(std::vector<ACCEL>(entries, entries + count));
}

BOOL WINAPI DestroyAcceleratorTable(HACCEL table) {
    return Tables().erase(reinterpret_cast<uintptr_t>(table)) ? TRUE : FALSE;
}

int WINAPI TranslateAcceleratorA(HWND window, HACCEL table, LPMSG msg) {
    if (!msg || !FindWindowRecord(window)) return 0;
    auto it = Tables().find(reinterpret_cast<uintptr_t>(table));
    if (it == Tables().end()) return 0;
    UINT m = msg->message;
    bool keyDown = m == WM_KEYDOWN || m == WM_SYSKEYDOWN;
    bool character = m == WM_CHAR || m == WM_SYSCHAR;
    if (!keyDown && !character) return 0;
    // Bit 29 of a key message's lParam is set while Alt is held.
    bool alt = (msg->lParam & (1 << 29)) != 0;
    // A negative GetKeyState result means the key is down.
    bool shift = GetKeyState(VK_SHIFT) < 0;
    bool control = GetKeyState(VK_CONTROL) < 0;
    for (const ACCEL& a : it->second) {
        if (a.fVirt & FVIRTKEY) {
            if (!keyDown || a.key != (msg->wParam & 0xFFFF)) continue;
            // Modifiers must match exactly, not merely be present: an entry for Ctrl+S is skipped
            // while Ctrl+Shift+S is pressed. Character entries skip this test, and only Alt is
            // compared for them.
            if (((a.fVirt & FSHIFT) != 0) != shift || ((a.fVirt & FCONTROL) != 0) != control) continue;
        } else {
            if (!character || a.key != (msg->wParam & 0xFFFF)) continue;
        }
        if (((a.fVirt & FALT) != 0) != alt) continue;
        // Commands reach the window synchronously, marked as coming from an accelerator.
        SendMessageA(window, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
        // The first match ends the search. Leaving at once also matters because the command
        // handler may have destroyed the table this loop is walking.
        return 1;
    }
    return 0;
}

}  // extern "C"
