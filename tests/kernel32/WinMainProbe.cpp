// A program whose WinMain checks what the platform's start-up code passes it: the module
// handle, no previous instance, the command line without the program name.
#include <windows.h>

#include <cstring>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand) {
    bool ok = instance && instance == GetModuleHandleA(nullptr) && !previous && commandLine &&
              std::strcmp(commandLine, "first second") == 0 && showCommand == 10;  // SW_SHOWDEFAULT
    return ok ? 0 : 1;
}
