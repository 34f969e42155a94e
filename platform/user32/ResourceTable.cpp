// The registry of compiled resource tables and the lookups by resource name.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "user32/Resources.h"

namespace user32::res {

namespace {

// The list is built on first use, so RegisterModule also works from static initialisers in other
// source files, whatever order they run in.
std::vector<const Module*>& Modules() {
    static std::vector<const Module*> modules;
    return modules;
}

bool NameMatches(const ResourceName& n, LPCSTR wanted) {
    // A numeric name matches only entries without a text name.
    if (IS_INTRESOURCE(wanted)) return !n.name && n.id == static_cast<uint32_t>(reinterpret_cast<uintptr_t>(wanted));
    // "#12" asks for the numeric id 12. With "#12x" the parse stops before the end of the string,
    // so nothing matches.
    if (wanted[0] == '#') {
        char* end = nullptr;
        unsigned long id = std::strtoul(wanted + 1, &end, 10);
        return end && *end == '\0' && !n.name && n.id == id;
    }
    if (!n.name) return false;
    // Resource names compare without regard to case.
    const char* a = n.name;
    const char* b = wanted;
    for (; *a && *b; ++a, ++b)
        if ((*a | 0x20) != (*b | 0x20)) return false;
    // Both names must end together, so "MAIN" does not match "MAINMENU".
    return *a == *b;
}

template <typename T>
const T* Find(LPCSTR name, const T* Module::*table, uint32_t Module::*count) {
    if (!name) return nullptr;
    // Modules are searched in the order of registration, so the first one wins when two define the
    // same name. The result points into the module's own table.
    for (const Module* m : Modules())
        for (uint32_t i = 0; i < m->*count; ++i)
            if (NameMatches((m->*table)[i].name, name)) return &(m->*table)[i];
    return nullptr;
}

}  // namespace

// Only the pointer is kept, so the module and its tables must outlive every lookup.
void RegisterModule(const Module* module) {
    if (module) Modules().push_back(module);
}

const MenuData* FindMenu(LPCSTR name) { return Find(name, &Module::menus, &Module::menuCount); }
const AccelTableData* FindAccelerators(LPCSTR name) {
    return Find(name, &Module::accelerators, &Module::acceleratorCount);
}
const IconGroupData* FindIconGroup(LPCSTR name) { return Find(name, &Module::icons, &Module::iconCount); }
const DialogData* FindDialog(LPCSTR name) { return Find(name, &Module::dialogs, &Module::dialogCount); }

}  // namespace user32::res
