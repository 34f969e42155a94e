// FrameTimer: the process-wide application clock (stoppable application time, frame
// deltas and absolute time), in seconds as a 32-bit float.
#pragma once

#include <windows.h>

enum class TimerCommand : INT {
    Reset = 0,        // application time restarts at 0 and the timer runs; returns 0
    Start = 1,        // runs again, skipping the stopped interval; returns 0
    Stop = 2,         // freezes at the current instant; returns 0
    Advance = 3,      // moves the frozen instant 0.1 s forward; returns 0
    ClockTime = 4,    // absolute time
    RunningTime = 5,  // application time
    FrameDelta = 6,   // time since the previous FrameDelta, Reset, Start or Stop
};

// Executes one command. Uses the performance counter when QueryPerformanceFrequency
// succeeds on the first call and timeGetTime otherwise. Any other command value gives -1.
float FrameTimer(TimerCommand command);
