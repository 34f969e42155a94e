// The kernel32 clock reads the host clock, which tests drive as a virtual clock.
#include <gtest/gtest.h>
#include <windows.h>
#include <mmsystem.h>

#include "headless/HeadlessBackend.h"

namespace {

class ClockTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto backend = std::make_unique<host::HeadlessBackend>();
        // The raw pointer is taken before the move, because backend is empty once Install has
        // received it.
        headless = backend.get();
        host::Install(std::move(backend));
        // A million ticks a second makes one tick a microsecond, so the 2500 ticks advanced below
        // stand for 2.5 ms.
        headless->UseVirtualClock(true, 1000000);
    }
    host::HeadlessBackend* headless = nullptr;
};

TEST_F(ClockTest, CounterFollowsTheVirtualClock) {
    LARGE_INTEGER freq, a, b;
    ASSERT_TRUE(QueryPerformanceFrequency(&freq));
    EXPECT_EQ(freq.QuadPart, 1000000);
    ASSERT_TRUE(QueryPerformanceCounter(&a));
    headless->AdvanceClock(2500);
    ASSERT_TRUE(QueryPerformanceCounter(&b));
    EXPECT_EQ(b.QuadPart - a.QuadPart, 2500);
}

TEST_F(ClockTest, SleepAdvancesVirtualTimeAndMillisecondsFollow) {
    DWORD before = timeGetTime();
    Sleep(250);
    // An exact match is possible because Sleep moves the virtual clock by the requested time. The
    // unsigned subtraction also stays right if the millisecond count wraps between the reads.
    EXPECT_EQ(timeGetTime() - before, 250u);
}

TEST_F(ClockTest, MissingCounterMakesTheFrequencyQueryFail) {
    headless->SetPerformanceCounterAvailable(false);
    LARGE_INTEGER freq;
    EXPECT_FALSE(QueryPerformanceFrequency(&freq));
}

}  // namespace
