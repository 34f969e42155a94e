// FrameTimer over the performance counter, with the millisecond system timer as fall-back.
#include "foundation/FrameTimer.h"

#include <mmsystem.h>

#include "foundation/FrameTimerTesting.h"

namespace {

// One tenth of a second as the single-precision constant 0.1 widened to double.
const double TIMER_ADVANCE_SECONDS = static_cast<double>(0.1f);

struct TimerState {
    bool timerInitialised = false;
    bool usePerformanceCounter = false;
    LONGLONG ticksPerSecond = 0;
    bool timerStopped = true;
    // Counter mode: instants in ticks.
    LONGLONG stopTimeTicks = 0;
    LONGLONG lastElapsedTimeTicks = 0;
    LONGLONG baseTimeTicks = 0;
    // Millisecond mode: instants in seconds.
    double stopTimeSeconds = 0.0;
    double lastElapsedTimeSeconds = 0.0;
    double baseTimeSeconds = 0.0;
};

TimerState timer;

bool IsKnownCommand(TimerCommand command) {
    const INT value = static_cast<INT>(command);
    return value >= static_cast<INT>(TimerCommand::Reset) && value <= static_cast<INT>(TimerCommand::FrameDelta);
}

bool ReadsFrozenInstant(TimerCommand command) {
    return command != TimerCommand::Start && command != TimerCommand::ClockTime;
}

float CounterCommand(TimerCommand command) {
    LONGLONG now;
    if (timer.stopTimeTicks != 0 && ReadsFrozenInstant(command)) {
        now = timer.stopTimeTicks;
    } else {
        LARGE_INTEGER reading;
        reading.QuadPart = 0;
        QueryPerformanceCounter(&reading);
        now = reading.QuadPart;
    }
    const double frequency = static_cast<double>(timer.ticksPerSecond);

    switch (command) {
    case TimerCommand::Reset:
        timer.baseTimeTicks = now;
        timer.lastElapsedTimeTicks = now;
        timer.stopTimeTicks = 0;
        timer.timerStopped = false;
        return 0.0f;
    case TimerCommand::Start:
        if (timer.timerStopped) timer.baseTimeTicks += now - timer.stopTimeTicks;
        timer.stopTimeTicks = 0;
        timer.lastElapsedTimeTicks = now;
        timer.timerStopped = false;
        return 0.0f;
    case TimerCommand::Stop:
        if (!timer.timerStopped) {
            timer.stopTimeTicks = now;
            timer.lastElapsedTimeTicks = now;
            timer.timerStopped = true;
        }
        return 0.0f;
    case TimerCommand::Advance:
        timer.stopTimeTicks += timer.ticksPerSecond / 10;
        return 0.0f;
    case TimerCommand::ClockTime:
        return static_cast<float>(static_cast<double>(now) / frequency);
    case TimerCommand::RunningTime:
        return static_cast<float>(static_cast<double>(now - timer.baseTimeTicks) / frequency);
    case TimerCommand::FrameDelta: {
        const double delta = static_cast<double>(now - timer.lastElapsedTimeTicks) / frequency;
        timer.lastElapsedTimeTicks = now;
        return static_cast<float>(delta);
    }
    }
    return -1.0f;
}

float MillisecondCommand(TimerCommand command) {
    double now;
    if (timer.stopTimeSeconds != 0.0 && ReadsFrozenInstant(command))
        now = timer.stopTimeSeconds;
    else
        now = static_cast<double>(timeGetTime()) * 0.001;

    switch (command) {
    case TimerCommand::Reset:
        timer.baseTimeSeconds = now;
        timer.lastElapsedTimeSeconds = now;
        timer.stopTimeSeconds = 0.0;
        timer.timerStopped = false;
        return 0.0f;
    case TimerCommand::Start:
        if (timer.timerStopped) timer.baseTimeSeconds += now - timer.stopTimeSeconds;
        timer.stopTimeSeconds = 0.0;
        timer.lastElapsedTimeSeconds = now;
        timer.timerStopped = false;
        return 0.0f;
    case TimerCommand::Stop:
        if (!timer.timerStopped) {
            timer.stopTimeSeconds = now;
            timer.lastElapsedTimeSeconds = now;
            timer.timerStopped = true;
        }
        return 0.0f;
    case TimerCommand::Advance:
        timer.stopTimeSeconds += TIMER_ADVANCE_SECONDS;
        return 0.0f;
    case TimerCommand::ClockTime:
        return static_cast<float>(now);
    case TimerCommand::RunningTime:
        return static_cast<float>(now - timer.baseTimeSeconds);
    case TimerCommand::FrameDelta: {
        const double delta = now - timer.lastElapsedTimeSeconds;
        timer.lastElapsedTimeSeconds = now;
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
    return timer.usePerformanceCounter ? CounterCommand(command) : MillisecondCommand(command);
}

void ResetFrameTimerForTesting() { timer = TimerState(); }
