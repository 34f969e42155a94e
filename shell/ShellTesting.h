// Test-only access to the shell's process-wide state; not for application code.
#pragma once

// Returns the pause counter, the fatal-error latch and the statistics counters to their
// values at process start.
void ResetShellStateForTesting();
