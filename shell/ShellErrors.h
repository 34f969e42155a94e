// The shell's own failure codes and the kinds of error report that ReportError shows.
#pragma once

#include <windows.h>

// Failure HRESULTs raised by the shell; ReportError maps each to its fixed message.
#define SHELLERR_NO_RUNTIME ((HRESULT)0x82000001L)
#define SHELLERR_NO_COMPATIBLE_DEVICES ((HRESULT)0x82000003L)
#define SHELLERR_NO_WINDOWABLE_DEVICES ((HRESULT)0x82000004L)
#define SHELLERR_NO_HARDWARE_DEVICES ((HRESULT)0x82000005L)
#define SHELLERR_HAL_UNSUITABLE ((HRESULT)0x82000006L)
#define SHELLERR_NO_WINDOWED_HAL ((HRESULT)0x82000007L)
#define SHELLERR_NO_DESKTOP_HAL ((HRESULT)0x82000008L)
#define SHELLERR_HAL_UNSUITABLE_THIS_MODE ((HRESULT)0x82000009L)
#define SHELLERR_NONZERO_REFCOUNT ((HRESULT)0x8200000AL)
#define SHELLERR_MEDIA_NOT_FOUND ((HRESULT)0x8200000BL)
#define SHELLERR_RESET_FAILED ((HRESULT)0x8200000CL)
#define SHELLERR_NULL_REFERENCE_DEVICE ((HRESULT)0x8200000DL)

// Second argument of ReportError.
enum ReportKind : DWORD {
    REPORT_WARN = 0,             // warning box
    REPORT_FATAL = 1,            // error box with the exit note, then the window closes
    REPORT_SWITCHED_TO_REF = 2,  // warning box announcing the switch to the reference device
};
