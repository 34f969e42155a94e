// The 3-D text example's entry point.
#include <windows.h>
#include <commctrl.h>

#include "Text3DExample.h"

// Enters the application's loop only after a successful start; a failed start exits with 0.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    text3d::Text3DExample app;
    InitCommonControls();
    int exitCode = 0;
    if (SUCCEEDED(app.Start(instance))) exitCode = app.RunLoop();
    return exitCode;
}
