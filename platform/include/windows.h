// The Win32 umbrella header: base types, errors, kernel32, GDI and the window system.
#pragma once

// Marks the umbrella header as included: commctrl.h and mmsystem.h need it first, as on
// the platform, and say so.
#define _WINDOWS_

#include "windef.h"
#include "winerror.h"
#include "unknwn.h"
#include "winbase.h"
#include "wingdi.h"
#include "winuser.h"
