// Placeholder until the SDL2 backend lands: reports that no display can be opened.
#include <memory>

#include "host/Host.h"

namespace host {
std::unique_ptr<Backend> CreateSdlBackend() { return nullptr; }
}  // namespace host
