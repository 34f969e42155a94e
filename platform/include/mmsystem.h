// winmm: the millisecond system timer.
#pragma once

// As on the platform, <windows.h> comes first.
#ifndef _WINDOWS_
#error "mmsystem.h needs <windows.h> included before it"
#endif

#ifdef __cplusplus
extern "C" {
#endif

DWORD WINAPI timeGetTime(void);

#ifdef __cplusplus
}
#endif
