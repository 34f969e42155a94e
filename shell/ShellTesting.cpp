// Resets the shell's process-wide values for tests that run several shells in one process.
#include "shell/ShellTesting.h"

#include "shell/AppShell.h"
#include "shell/ShellState.h"

void ResetShellStateForTesting() {
    pauseCount = 0;
    fatalErrorReported = false;
    lastStatsTime = 0.0f;
    framesSinceStats = 0;
}
