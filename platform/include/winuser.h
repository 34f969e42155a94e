// user32: window classes and windows, messages, menus, accelerators, cursors, icons,
// dialogs and message boxes.
#pragma once

#include "windef.h"
#include "wingdi.h"
