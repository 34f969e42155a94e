// The Xlib calls of the SDL backend, made through libX11 loaded at run time (as SDL loads it)
// instead of linked, so that programs linking the platform's static libraries need no -lX11.
// Included after Xlib's headers, it routes each call's name to the loaded entry point.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace host::x11 {

struct Library {
    decltype(&::XQueryPointer) queryPointer;
    decltype(&::XInternAtom) internAtom;
    decltype(&::XChangeProperty) changeProperty;
    decltype(&::XFlush) flush;
    decltype(&::XAllocSizeHints) allocSizeHints;
    decltype(&::XGetWMNormalHints) getWMNormalHints;
    decltype(&::XSetWMNormalHints) setWMNormalHints;
    decltype(&::XFree) free;
    decltype(&::XSetErrorHandler) setErrorHandler;
    decltype(&::XSetIOErrorHandler) setIOErrorHandler;
    decltype(&::XPutBackEvent) putBackEvent;
    decltype(&::XSync) sync;
};

// libX11's entry points; where the library or one of them is missing, a call that does
// nothing and returns zero stands in.
const Library& Xlib();

}  // namespace host::x11

#define XQueryPointer host::x11::Xlib().queryPointer
#define XInternAtom host::x11::Xlib().internAtom
#define XChangeProperty host::x11::Xlib().changeProperty
#define XFlush host::x11::Xlib().flush
#define XAllocSizeHints host::x11::Xlib().allocSizeHints
#define XGetWMNormalHints host::x11::Xlib().getWMNormalHints
#define XSetWMNormalHints host::x11::Xlib().setWMNormalHints
#define XFree host::x11::Xlib().free
#define XSetErrorHandler host::x11::Xlib().setErrorHandler
#define XSetIOErrorHandler host::x11::Xlib().setIOErrorHandler
#define XPutBackEvent host::x11::Xlib().putBackEvent
#define XSync host::x11::Xlib().sync
