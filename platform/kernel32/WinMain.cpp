// The process entry: the platform's start-up code, which calls the application's WinMain.
#include <windows.h>

#include <string>

int main(int argc, char** argv) {
    // The command line without the program name, as WinMain receives it: arguments that
    // hold blanks (or are empty) are quoted again, as the user typed them.
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine += ' ';
        std::string arg = argv[i];
        bool quote = arg.empty() || arg.find_first_of(" \t") != std::string::npos;
        commandLine += quote ? '"' + arg + '"' : arg;
    }
    const int SW_SHOWDEFAULT_VALUE = 10;
    return WinMain(GetModuleHandleA(nullptr), nullptr, commandLine.data(), SW_SHOWDEFAULT_VALUE);
}
