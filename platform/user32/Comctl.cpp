// comctl32: the common-control initialisation calls. The standard controls this platform
// offers are registered by user32 itself, so there is nothing more to set up.
#include <windows.h>
#include <commctrl.h>

extern "C" {

void WINAPI InitCommonControls(void) {}

BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
    return init && init->dwSize == sizeof(INITCOMMONCONTROLSEX) ? TRUE : FALSE;
}

}  // extern "C"
