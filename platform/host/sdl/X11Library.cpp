// Loads libX11 at run time for the SDL backend's own Xlib calls (see X11Library.h).
#include "sdl/X11Library.h"

#include <dlfcn.h>

namespace host::x11 {

namespace {

template <class R, class... A>
R Nothing(A...) {
    return R();
}

// The entry point `name` of the library, or a stand-in of the same type.
template <class R, class... A>
void Bind(void* library, const char* name, R (*&out)(A...)) {
    void* symbol = library ? dlsym(library, name) : nullptr;
    out = symbol ? reinterpret_cast<R (*)(A...)>(symbol) : &Nothing<R, A...>;
}

Library Load() {
    // SDL has loaded the library already when it runs on X11; this finds the same copy.
    void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
    if (!lib) lib = dlopen("libX11.so", RTLD_NOW | RTLD_GLOBAL);
    Library l{};
    Bind(lib, "XQueryPointer", l.queryPointer);
    Bind(lib, "XInternAtom", l.internAtom);
    Bind(lib, "XChangeProperty", l.changeProperty);
    Bind(lib, "XFlush", l.flush);
    Bind(lib, "XAllocSizeHints", l.allocSizeHints);
    Bind(lib, "XGetWMNormalHints", l.getWMNormalHints);
    Bind(lib, "XSetWMNormalHints", l.setWMNormalHints);
    Bind(lib, "XFree", l.free);
    Bind(lib, "XSetErrorHandler", l.setErrorHandler);
    Bind(lib, "XSetIOErrorHandler", l.setIOErrorHandler);
    Bind(lib, "XPutBackEvent", l.putBackEvent);
    Bind(lib, "XSync", l.sync);
    return l;
}

}  // namespace

const Library& Xlib() {
    static const Library library = Load();
    return library;
}

}  // namespace host::x11
