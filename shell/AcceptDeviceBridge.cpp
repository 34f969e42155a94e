// The enumerator's acceptance callback, which asks the one application object.
#include "shell/AppShell.h"

bool AcceptDeviceBridge(const D3DCAPS9* caps, VertexProcessingType vertexProcessingType, D3DFORMAT backBufferFormat) {
    if (AppShell::instance == nullptr) return true;  // no application to ask: the base accepts all
    return SUCCEEDED(AppShell::instance->AcceptDevice(caps, BehaviorFlagsFor(vertexProcessingType), backBufferFormat));
}
