// winmm: the millisecond system timer.
#pragma once

#include "windef.h"

#ifdef __cplusplus
extern "C" {
#endif

DWORD WINAPI timeGetTime(void);

#ifdef __cplusplus
}
#endif
