// RefreshStatistics: about once a second, rebuilds the frame-rate text from the measured
// rate, the back-buffer size, the buffer formats and the multisample type.
#include <windows.h>

#include <cstdio>

#include "shell/AppShell.h"
#include "shell/ShellState.h"

float lastStatsTime = 0.0f;
uint32_t framesSinceStats = 0;

namespace {

// Text of the multisample part; empty for none and for types the runtime does not define.
const char* MultisampleNote(D3DMULTISAMPLE_TYPE type) {
    static const char* const NOTES[] = {
        "",                    " (Nonmaskable Multisample)", " (2x Multisample)",  " (3x Multisample)",
        " (4x Multisample)",   " (5x Multisample)",          " (6x Multisample)",  " (7x Multisample)",
        " (8x Multisample)",   " (9x Multisample)",          " (10x Multisample)", " (11x Multisample)",
        " (12x Multisample)",  " (13x Multisample)",         " (14x Multisample)", " (15x Multisample)",
        " (16x Multisample)",
    };
    const unsigned index = static_cast<unsigned>(type);
    return index < sizeof(NOTES) / sizeof(NOTES[0]) ? NOTES[index] : "";
}

}  // namespace

void AppShell::RefreshStatistics() {
    const float now = FrameTimer(TimerCommand::ClockTime);
    ++framesSinceStats;
    if (!(now - lastStatsTime > 1.0f)) return;

    fps = static_cast<float>(framesSinceStats) / (now - lastStatsTime);
    lastStatsTime = now;
    framesSinceStats = 0;

    const D3DFORMAT adapterFormat = settings.CurrentDisplayMode().Format;
    const D3DFORMAT backBufferFormat = backBufferDesc.Format;
    char strFmt[100];
    if (adapterFormat == backBufferFormat) {
        lstrcpynA(strFmt, FormatName(adapterFormat, false), 100);
    } else {
        std::snprintf(strFmt, sizeof(strFmt), "backbuf %s, adapter %s", FormatName(backBufferFormat, false),
                      FormatName(adapterFormat, false));
    }
    strFmt[99] = '\0';

    char strDepthFmt[100] = "";
    if (enumerator.wantsDepthBuffer) {
        std::snprintf(strDepthFmt, sizeof(strDepthFmt), " (%s)",
                      FormatName(settings.CurrentDepthStencilFormat(), false));
        strDepthFmt[99] = '\0';
    }

    // Formatted in full, then cut to the 89 characters the text holds.
    char full[400];
    std::snprintf(full, sizeof(full), "%.02f fps (%dx%d), %s%s%s", static_cast<double>(fps),
                  static_cast<int>(backBufferDesc.Width), static_cast<int>(backBufferDesc.Height), strFmt,
                  strDepthFmt, MultisampleNote(settings.CurrentMultisampleType()));
    lstrcpynA(frameRateText, full, sizeof(frameRateText));
}
