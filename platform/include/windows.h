// The Win32 umbrella header: base types, errors, kernel32, GDI and the window system.
#pragma once

#include "windef.h"
#include "winerror.h"
#include "unknwn.h"
#include "winbase.h"
#include "wingdi.h"
#include "winuser.h"
