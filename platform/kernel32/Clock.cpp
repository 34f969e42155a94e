// kernel32 and winmm clock services over the host clock.
#include <windows.h>
#include <mmsystem.h>

#include "host/Host.h"

extern "C" {

BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    if (!frequency) return FALSE;
    host::Backend& h = host::Current();
    // Without a host counter both functions store 0 and return FALSE, so a caller that ignores the
    // result must not divide by the frequency.
    if (!h.HasPerformanceCounter()) {
        frequency->QuadPart = 0;
        return FALSE;
    }
    frequency->QuadPart = static_cast<LONGLONG>(h.CounterFrequency());
    return TRUE;
}

BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* count) {
    if (!count) return FALSE;
    host::Backend& h = host::Current();
    if (!h.HasPerformanceCounter()) {
        count->QuadPart = 0;
        return FALSE;
    }
    count->QuadPart = static_cast<LONGLONG>(h.Counter());
    return TRUE;
}

// This reads the same host clock as GetTickCount, so their values can be compared. The DWORD wraps
// after about 49.7 days; use unsigned subtraction for elapsed time.
DWORD WINAPI timeGetTime(void) { return host::Current().Milliseconds(); }

DWORD WINAPI GetTickCount(void) { return host::Current().Milliseconds(); }

void WINAPI Sleep(DWORD milliseconds) { host::Current().Sleep(milliseconds); }

}  // extern "C"
