// The process entry: the platform's start-up code, which calls the application's WinMain.
#include <windows.h>

#include <malloc.h>

#include <string>

int main(int argc, char** argv) {
    // Blocks of half a megabyte and more (back buffers, depth buffers, large textures) come
    // from the system and go back to it when freed, as the platform's heap does with large
    // blocks. A fixed threshold also stops glibc from raising it after the first such free,
    // after which those buffers stayed in its heaps: resident memory climbed by the largest
    // buffers a run had used (a resize or a fullscreen toggle) and did not come down.
    mallopt(M_MMAP_THRESHOLD, 512 * 1024);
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
