// FrameTimer over the performance counter, with the millisecond system timer as fall-back.
#include "foundation/FrameTimer.h"

#include <windows.h>
#include <mmsystem.h>

#include "foundation/FrameTimerTesting.h"

namespace {

// One tenth of a second as the single-precision constant 0.1 widened to double.
const double TIMER_ADVANCE_SECONDS = static_cast<double>(0.1f);

// The three instants of one clock source: ticks (counter mode) or seconds (millisecond mode).
template <typename Instant>
struct TimerInstants {
    Instant stopTime = 0;  // 0 = not frozen
    Instant lastElapsedTime = 0;
    Instant baseTime = 0;
};

struct TimerState {
    bool timerInitialised = false;
    bool usePerformanceCounter = false;
    LONGLONG ticksPerSecond = 0;
    bool timerStopped = true;
    TimerInstants<LONGLONG> ticks;   // counter mode
    TimerInstants<double> seconds;   // millisecond mode
};

TimerState timer;

bool IsKnownCommand(TimerCommand command) {
    const INT value = static_cast<INT>(command);
    return value >= static_cast<INT>(TimerCommand::Reset) && value <= static_cast<INT>(TimerCommand::FrameDelta);
}

bool ReadsFrozenInstant(TimerCommand command) {
    return command != TimerCommand::Start && command != TimerCommand::ClockTime;
}

LONGLONG ReadClock(const TimerInstants<LONGLONG>&) {
    LARGE_INTEGER reading;
    reading.QuadPart = 0;
    QueryPerformanceCounter(&reading);
    return reading.QuadPart;
}

double ReadClock(const TimerInstants<double>&) { return static_cast<double>(timeGetTime()) * 0.001; }

// Runs one command on one clock source. Differences are taken in the instant type (signed
// 64-bit for ticks) and converted to double before the division by `unitsPerSecond`.
template <typename Instant>
float RunCommand(TimerCommand command, TimerInstants<Instant>& t, Instant advanceStep, double unitsPerSecond) {
    const Instant now = (t.stopTime != 0 && ReadsFrozenInstant(command)) ? t.stopTime : ReadClock(t);
    auto seconds = [unitsPerSecond](Instant d) { return static_cast<double>(d) / unitsPerSecond; };

    switch (command) {
    case TimerCommand::Reset:
        t.baseTime = now;
        t.lastElapsedTime = now;
        t.stopTime = 0;
        timer.timerStopped = false;
        return 0.0f;
    case TimerCommand::Start:
        if (timer.timerStopped) t.baseTime += now - t.stopTime;
        t.stopTime = 0;
        t.lastElapsedTime = now;
        timer.timerStopped = false;
        return 0.0f;
    case TimerCommand::Stop:
        if (!timer.timerStopped) {
            t.stopTime = now;
            t.lastElapsedTime = now;
            timer.timerStopped = true;
        }
        return 0.0f;
    case TimerCommand::Advance:
        t.stopTime += advanceStep;
        return 0.0f;
    case TimerCommand::ClockTime:
        return static_cast<float>(seconds(now));
    case TimerCommand::RunningTime:
        return static_cast<float>(seconds(now - t.baseTime));
    case TimerCommand::FrameDelta: {
        const double delta = seconds(now - t.lastElapsedTime);
        t.lastElapsedTime = now;
        return static_cast<float>(delta);
    }
    }
    return -1.0f;
}

}  // namespace

float FrameTimer(TimerCommand command) {
    if (!timer.timerInitialised) {
        timer.timerInitialised = true;
        LARGE_INTEGER frequency;
        frequency.QuadPart = 0;
        // A zero frequency would make every reading a division by zero: treat it as no counter.
        timer.usePerformanceCounter = QueryPerformanceFrequency(&frequency) != FALSE && frequency.QuadPart > 0;
        if (timer.usePerformanceCounter) timer.ticksPerSecond = frequency.QuadPart;
    }
    if (!IsKnownCommand(command)) return -1.0f;
    if (timer.usePerformanceCounter)
        return RunCommand<LONGLONG>(command, timer.ticks, timer.ticksPerSecond / 10,
                                    static_cast<double>(timer.ticksPerSecond));
    return RunCommand<double>(command, timer.seconds, TIMER_ADVANCE_SECONDS, 1.0);
}

void ResetFrameTimerForTesting() { timer = TimerState(); }
