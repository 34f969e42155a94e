// The process-wide values of the statistics and the error reports (the pause counter is
// declared with AppShell).
#pragma once

#include <cstdint>

extern bool fatalErrorReported;  // set by the first fatal report; later reports show nothing
extern float lastStatsTime;      // absolute time, seconds, of the last statistics update
extern uint32_t framesSinceStats;  // frames counted since that update
