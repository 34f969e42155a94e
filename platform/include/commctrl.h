// comctl32: common-control initialisation.
#pragma once

#include "windows.h"

#ifdef __cplusplus
extern "C" {
#endif

void WINAPI InitCommonControls(void);

#ifdef __cplusplus
}
#endif
