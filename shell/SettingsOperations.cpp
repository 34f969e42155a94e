// The AppShell operations of the settings choice and the present parameters, applied to
// the shell's own settings, enumerator, runtime and window.
#include "settings/SettingsChoice.h"
#include "shell/AppShell.h"

bool AppShell::PickWindowedSettings(bool requireHAL, bool requireREF) {
    return PickWindowedHalf(settings, enumerator, runtime, requireHAL, requireREF);
}

bool AppShell::PickFullscreenSettings(bool requireHAL, bool requireREF) {
    return PickFullscreenHalf(settings, enumerator, runtime, requireHAL, requireREF);
}

HRESULT AppShell::PickStartupSettings() { return PickStartupHalves(settings, enumerator, runtime, preferFullscreen); }

void AppShell::FillPresentParameters() {
    FillPresentParametersFrom(presentParams, settings, enumerator.wantsDepthBuffer, windowed, window, clientRect);
}
