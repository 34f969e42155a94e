// A program whose WinMain checks what the platform's start-up code passes it: the module
// handle, no previous instance, the command line without the program name (an argument
// with a blank in it quoted again).
#include <windows.h>

#include <cstring>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand) {
    bool line = commandLine && (std::strcmp(commandLine, "first second") == 0 ||
                                std::strcmp(commandLine, "\"two words\" plain") == 0);
    bool ok = instance && instance == GetModuleHandleA(nullptr) && !previous && line &&
              showCommand == 10;  // SW_SHOWDEFAULT
    return ok ? 0 : 1;
}
