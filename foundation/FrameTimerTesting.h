// Test-only access to the frame timer's process-wide state; not for application code.
#pragma once

// Returns the timer to its state at process start (clock source not yet chosen).
void ResetFrameTimerForTesting();
