// FrameTimer on the virtual clock, on the performance counter and on the millisecond
// fall-back: stopped intervals are skipped, Advance moves the frozen instant, and so on.
#include <gtest/gtest.h>

#include <memory>

#include "foundation/FrameTimer.h"
#include "foundation/FrameTimerTesting.h"
#include "headless/HeadlessBackend.h"

namespace {

// Runs the FrameTimer commands against a virtual clock that moves only when a test advances it, so
// elapsed times are known in advance. The fixture's tests run once with the performance counter
// and once without it. Timer state carries over between calls, so SetUp installs a backend and
// sets its clock before resetting the timer, and TearDown resets it again. The last test stands
// outside the fixture because it switches the counter itself.
const uint64_t TICKS_PER_SECOND = 1000000;

enum class ClockSource { Counter, Milliseconds };

class FrameTimerTest : public ::testing::TestWithParam<ClockSource> {
protected:
    void SetUp() override {
        auto backend = std::make_unique<host::HeadlessBackend>();
        // Take the raw pointer before the move, which gives the backend away.
        clock = backend.get();
        host::Install(std::move(backend));
        clock->UseVirtualClock(true, TICKS_PER_SECOND);
        clock->SetPerformanceCounterAvailable(GetParam() == ClockSource::Counter);
        // Must follow the clock set-up, because the next FrameTimer call chooses the source.
        ResetFrameTimerForTesting();
        Wait(10.0);  // away from absolute 0, where a stop instant would read as "not frozen"
    }
    void TearDown() override { ResetFrameTimerForTesting(); }

    // Adding 0.5 rounds to the nearest tick, so a product just below 250 still gives 250 instead
    // of 249.
    void Wait(double seconds) { clock->AdvanceClock(static_cast<uint64_t>(seconds * TICKS_PER_SECOND + 0.5)); }

    host::HeadlessBackend* clock = nullptr;
};

// Floats near 10 lie about 1e-6 apart, so this leaves room for rounding in ClockTime.
const float TOLERANCE = 1e-5f;

TEST_P(FrameTimerTest, ApplicationTimeCountsFromTheFirstStart) {
    EXPECT_NEAR(FrameTimer(TimerCommand::RunningTime), 10.0f, TOLERANCE);  // live clock minus a base of 0
    EXPECT_EQ(FrameTimer(TimerCommand::Start), 0.0f);
    EXPECT_NEAR(FrameTimer(TimerCommand::RunningTime), 0.0f, TOLERANCE);
    Wait(0.5);
    EXPECT_NEAR(FrameTimer(TimerCommand::RunningTime), 0.5f, TOLERANCE);
    EXPECT_NEAR(FrameTimer(TimerCommand::ClockTime), 10.5f, TOLERANCE);
}

TEST_P(FrameTimerTest, StoppedTimeIsSkipped) {
    FrameTimer(TimerCommand::Start);
    Wait(1.0);
    EXPECT_EQ(FrameTimer(TimerCommand::Stop), 0.0f);
    Wait(2.0);
    EXPECT_NEAR(FrameTimer(TimerCommand::RunningTime), 1.0f, TOLERANCE);  // frozen
    EXPECT_EQ(FrameTimer(TimerCommand::FrameDelta), 0.0f);
    EXPECT_NEAR(FrameTimer(TimerCommand::ClockTime), 13.0f, TOLERANCE);  // absolute time still moves
    Wait(0.5);
    // If this second Stop moved the frozen instant, the final running time would be 3.75 instead
    // of 1.25.
    EXPECT_EQ(FrameTimer(TimerCommand::Stop), 0.0f);  // already stopped: no change
    FrameTimer(TimerCommand::Start);
    Wait(0.25);
    // 1.0 before the stop plus 0.25 after it; the 2.5 stopped seconds are left out.
    EXPECT_NEAR(FrameTimer(TimerCommand::RunningTime), 1.25f, TOLERANCE);
}

TEST_P(FrameTimerTest, AdvanceMovesTheFrozenInstant) {
    FrameTimer(TimerCommand::Start);
    Wait(1.0);
    FrameTimer(TimerCommand::Stop);
    // Each Advance adds 0.1 seconds, so three take the frozen time from 1.0 to 1.3.
    for (int i = 0; i < 3; i++) EXPECT_EQ(FrameTimer(TimerCommand::Advance), 0.0f);
    EXPECT_NEAR(FrameTimer(TimerCommand::RunningTime), 1.3f, TOLERANCE);
    // 0.3 and not 1.3: Stop restarted the delta as well, so only the advances count.
    EXPECT_NEAR(FrameTimer(TimerCommand::FrameDelta), 0.3f, TOLERANCE);
    EXPECT_EQ(FrameTimer(TimerCommand::FrameDelta), 0.0f);
    Wait(5.0);
    FrameTimer(TimerCommand::Start);  // the advance is kept
    Wait(1.0);
    // 1.3 at the frozen instant plus 1.0 after the restart; the wait of 5.0 is skipped.
    EXPECT_NEAR(FrameTimer(TimerCommand::RunningTime), 2.3f, TOLERANCE);
}

TEST_P(FrameTimerTest, FrameDeltaMeasuresFromThePreviousCallOrStart) {
    FrameTimer(TimerCommand::Start);
    Wait(0.25);
    EXPECT_NEAR(FrameTimer(TimerCommand::FrameDelta), 0.25f, TOLERANCE);
    Wait(0.5);
    EXPECT_NEAR(FrameTimer(TimerCommand::FrameDelta), 0.5f, TOLERANCE);
    Wait(3.0);
    FrameTimer(TimerCommand::Start);  // while running: restarts the delta, keeps the base
    Wait(0.125);
    EXPECT_NEAR(FrameTimer(TimerCommand::FrameDelta), 0.125f, TOLERANCE);
    // The base is untouched by the second Start: 0.25 + 0.5 + 3.0 + 0.125.
    EXPECT_NEAR(FrameTimer(TimerCommand::RunningTime), 3.875f, TOLERANCE);
}

TEST_P(FrameTimerTest, ResetWhileStoppedRestartsAtTheStopInstant) {
    FrameTimer(TimerCommand::Start);
    Wait(1.0);
    FrameTimer(TimerCommand::Stop);
    Wait(2.0);
    EXPECT_EQ(FrameTimer(TimerCommand::Reset), 0.0f);
    EXPECT_NEAR(FrameTimer(TimerCommand::RunningTime), 2.0f, TOLERANCE);  // runs from the stop instant
    Wait(1.0);
    // Reset moved the delta's starting point to the stop instant too, so this is 2.0 + 1.0.
    EXPECT_NEAR(FrameTimer(TimerCommand::FrameDelta), 3.0f, TOLERANCE);
}

TEST_P(FrameTimerTest, UnknownCommandGivesMinusOneAndChangesNothing) {
    FrameTimer(TimerCommand::Start);
    Wait(1.0);
    EXPECT_EQ(FrameTimer(static_cast<TimerCommand>(7)), -1.0f);
    EXPECT_EQ(FrameTimer(static_cast<TimerCommand>(-1)), -1.0f);
    // A full second shows that neither unknown command restarted the delta.
    EXPECT_NEAR(FrameTimer(TimerCommand::FrameDelta), 1.0f, TOLERANCE);
}

TEST_P(FrameTimerTest, ResolutionFollowsTheClockSource) {
    FrameTimer(TimerCommand::Start);
    // 250 ticks, a quarter of a millisecond.
    Wait(0.00025);
    const float delta = FrameTimer(TimerCommand::FrameDelta);
    if (GetParam() == ClockSource::Counter)
        EXPECT_NEAR(delta, 0.00025f, 1e-7f);
    else
        EXPECT_EQ(delta, 0.0f);  // whole milliseconds only
}

INSTANTIATE_TEST_SUITE_P(BothSources, FrameTimerTest,
                         ::testing::Values(ClockSource::Counter, ClockSource::Milliseconds),
                         [](const ::testing::TestParamInfo<ClockSource>& info) {
                             // Becomes the test name's suffix, so it must be unique and
                             // alphanumeric.
                             return info.param == ClockSource::Counter ? "Counter" : "Milliseconds";
                         });

TEST(FrameTimerSource, IsChosenOnceOnTheFirstCall) {
    auto backend = std::make_unique<host::HeadlessBackend>();
    host::HeadlessBackend* clock = backend.get();
    host::Install(std::move(backend));
    clock->UseVirtualClock(true, TICKS_PER_SECOND);
    clock->SetPerformanceCounterAvailable(false);
    ResetFrameTimerForTesting();
    // Moves away from absolute 0, as SetUp does for the fixture.
    clock->AdvanceClock(5 * TICKS_PER_SECOND);
    FrameTimer(static_cast<TimerCommand>(9));  // even an unknown command chooses the source
    clock->SetPerformanceCounterAvailable(true);
    FrameTimer(TimerCommand::Start);
    clock->AdvanceClock(250);  // a quarter millisecond: invisible to the millisecond timer
    // Had the source been chosen again at Start, the counter would report 0.00025 here.
    EXPECT_EQ(FrameTimer(TimerCommand::FrameDelta), 0.0f);
    ResetFrameTimerForTesting();
}

}  // namespace
