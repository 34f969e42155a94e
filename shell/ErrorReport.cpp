// ReportError: maps a failure code to its fixed message and shows it in a message box;
// a fatal report also closes the main window and silences every later report.
#include <windows.h>

#include "shell/AppShell.h"
#include "shell/ShellErrors.h"
#include "shell/ShellState.h"

// Once ReportError sets this, its later calls return their code without showing a box.
bool fatalErrorReported = false;

namespace {

struct ErrorMessage {
    HRESULT code;
    const char* text;
};

// Searched from the top by exact code. The two missing-media codes share one text; they are also
// the two that keep CreateEnvironment from falling back to a reference device, which could not
// supply the files either.
const ErrorMessage ERROR_MESSAGES[] = {
    {SHELLERR_NO_RUNTIME,
     "Could not initialize Direct3D. You may\nwant to check that the latest version of\nDirectX is correctly "
     "installed on your\nsystem.  Also make sure that this program\nwas compiled with header files that "
     "match\nthe installed DirectX DLLs."},
    {SHELLERR_NO_COMPATIBLE_DEVICES, "Could not find any compatible Direct3D\ndevices."},
    {SHELLERR_NO_WINDOWABLE_DEVICES,
     "This sample cannot run in a desktop\nwindow with the current display settings.\nPlease change your "
     "desktop settings to a\n16- or 32-bit display mode and re-run this\nsample."},
    {SHELLERR_NO_HARDWARE_DEVICES, "No hardware-accelerated Direct3D devices\nwere found."},
    {SHELLERR_HAL_UNSUITABLE,
     "This sample requires functionality that is\nnot available on your Direct3D hardware\naccelerator."},
    {SHELLERR_NO_WINDOWED_HAL,
     "Your Direct3D hardware accelerator cannot\nrender into a window.\nPress F2 while the app is running to "
     "see a\nlist of available devices and modes."},
    {SHELLERR_NO_DESKTOP_HAL,
     "Your Direct3D hardware accelerator cannot\nrender into a window with the current\ndesktop display "
     "settings.\nPress F2 while the app is running to see a\nlist of available devices and modes."},
    {SHELLERR_HAL_UNSUITABLE_THIS_MODE,
     "This sample requires functionality that is\nnot available on your Direct3D hardware\naccelerator with "
     "the current desktop display\nsettings.\nPress F2 while the app is running to see a\nlist of available "
     "devices and modes."},
    {SHELLERR_NONZERO_REFCOUNT,
     "A D3D object has a non-zero reference\ncount (meaning things were not properly\ncleaned up)."},
    {SHELLERR_MEDIA_NOT_FOUND, "Could not load required media."},
    {SHELLERR_RESET_FAILED, "Could not reset the Direct3D device."},
    {SHELLERR_NULL_REFERENCE_DEVICE,
     "Warning: Nothing will be rendered.\nThe reference rendering device was selected, but your\ncomputer "
     "only has a reduced-functionality reference device\ninstalled.  Install the DirectX SDK to get the "
     "full\nreference device.\n"},
    {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), "Could not load required media."},
    {E_OUTOFMEMORY, "Not enough memory."},
    {D3DERR_OUTOFVIDEOMEMORY, "Not enough video memory."},
};

const char GENERIC_MESSAGE[] = "Generic application error. Enable\ndebug output for detailed information.";
// Both notes begin with two line breaks, which put a blank line between them and the message they
// are appended to.
const char FATAL_NOTE[] = "\n\nThis sample will now exit.";
const char SWITCHED_TO_REF_NOTE[] =
    "\n\nSwitching to the reference rasterizer,\na software device that implements the entire\nDirect3D "
    "feature set, but runs very slowly.";

// The result is never null: a code without an entry gets the generic text, so the caller can copy
// it unchecked.
const char* MessageFor(HRESULT code) {
    for (const ErrorMessage& entry : ERROR_MESSAGES)
        if (entry.code == code) return entry.text;
    return GENERIC_MESSAGE;
}

}  // namespace

// Returns the code unchanged in every case, shown or silenced, so a caller can report and return
// in one statement. The call blocks until the user dismisses the box.
HRESULT AppShell::ReportError(HRESULT code, DWORD kind) {
    if (fatalErrorReported) return code;

    char message[512];
    lstrcpynA(message, MessageFor(code), sizeof(message));
    // The space left for a note, terminator included, as lstrcpynA counts it. "Could not load
    // required media." has 30 characters, so room is 482: up to 481 more characters and the
    // terminator. A longer note would be cut, not overrun the buffer.
    const int room = static_cast<int>(sizeof(message)) - lstrlenA(message);

    if (kind == REPORT_FATAL) {
        fatalErrorReported = true;  // before the box, so nothing reported meanwhile shows
        lstrcpynA(message + lstrlenA(message), FATAL_NOTE, room);
        MessageBoxA(nullptr, message, windowTitle, MB_ICONERROR);
        // SendMessageA returns only after the window procedure has handled WM_CLOSE, so callers
        // resume with the close already processed. Before the window exists, only the box is
        // shown.
        if (window != nullptr) SendMessageA(window, WM_CLOSE, 0, 0);
    } else if (kind == REPORT_SWITCHED_TO_REF) {
        // The program goes on after this kind, so the fatal flag stays clear and later reports
        // still appear.
        lstrcpynA(message + lstrlenA(message), SWITCHED_TO_REF_NOTE, room);
        MessageBoxA(nullptr, message, windowTitle, MB_ICONWARNING);
    } else {
        MessageBoxA(nullptr, message, windowTitle, MB_ICONWARNING);
    }
    return code;
}
