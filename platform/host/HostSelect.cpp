// Chooses and holds the active host backend.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "headless/HeadlessBackend.h"
#include "host/Host.h"

namespace host {

// Provided by the SDL backend; null when SDL cannot open a display.
std::unique_ptr<Backend> CreateSdlBackend();

namespace {

// The function-local static is built on the first call, so the slot is ready even if it is needed
// during static initialisation.
std::unique_ptr<Backend>& Slot() {
    static std::unique_ptr<Backend> backend;
    return backend;
}

std::unique_ptr<Backend> Choose() {
    const char* wanted = std::getenv("FILTERDEMO_HOST");
    if (wanted && std::strcmp(wanted, "headless") == 0) return std::make_unique<HeadlessBackend>();
    if (wanted && *wanted && std::strcmp(wanted, "sdl") != 0) {
        std::fprintf(stderr, "filterdemo: FILTERDEMO_HOST=%s is neither sdl nor headless; choosing by display\n", wanted);
        // Clearing the name makes an unrecognised value fall through to the plain "no display"
        // message below.
        wanted = nullptr;
    }
    std::unique_ptr<Backend> sdl = CreateSdlBackend();
    if (sdl) return sdl;
    if (wanted && std::strcmp(wanted, "sdl") == 0)
        std::fprintf(stderr, "filterdemo: FILTERDEMO_HOST=sdl but no display could be opened; running headless\n");
    else
        std::fprintf(stderr, "filterdemo: no display could be opened; running headless\n");
    return std::make_unique<HeadlessBackend>();
}

}  // namespace

Backend& Current() {
    auto& slot = Slot();
    // A backend installed beforehand prevents the choice; installing null makes the next call
    // choose again.
    if (!slot) slot = Choose();
    return *slot;
}

std::unique_ptr<Backend> Install(std::unique_ptr<Backend> backend) {
    // The old backend is moved out first so the caller receives it alive. If the caller drops it,
    // references obtained from Current() dangle.
    auto old = std::move(Slot());
    Slot() = std::move(backend);
    return old;
}

}  // namespace host
