// Run-time mode changes: following a client-size change with a back-buffer reset,
// toggling between the windowed and the fullscreen half of the settings, and applying the
// settings dialog's choice.
#include <windows.h>

#include "dialog/SettingsDialog.h"
#include "shell/WindowPlacement.h"
#include "shell/AppShell.h"
#include "shell/ShellErrors.h"

namespace {

// Failures of a reset or re-creation: out of video memory keeps its own message, every
// other failure reads as a failed reset.
HRESULT NormaliseResetFailure(HRESULT hr) {
    return hr == D3DERR_OUTOFVIDEOMEMORY ? hr : SHELLERR_RESET_FAILED;
}

// After a failed change to fullscreen: the window style, menu and rectangle of windowed use.
void RestoreWindowedLook(AppShell& shell) {
    shell.windowed = true;
    shell.settings.isWindowed = true;
    shell.FitWindowToMode();
    PlaceWindowAt(shell.window, shell.windowRect);
}

}  // namespace

HRESULT AppShell::CheckClientResize() {
    const RECT rcClientOld = clientRect;
    if (sizeChangesSuspended) return S_OK;

    GetWindowRect(window, &windowRect);
    GetClientRect(window, &clientRect);
    if (rcClientOld.right - rcClientOld.left == clientRect.right - clientRect.left &&
        rcClientOld.bottom - rcClientOld.top == clientRect.bottom - clientRect.top)
        return S_OK;

    SetPaused(true);
    presentParams.BackBufferWidth = static_cast<UINT>(clientRect.right - clientRect.left);
    presentParams.BackBufferHeight = static_cast<UINT>(clientRect.bottom - clientRect.top);

    HRESULT hr = S_OK;
    if (device != nullptr) {
        hr = ResetEnvironment();
        if (FAILED(hr)) {
            hr = NormaliseResetFailure(hr);
            ReportError(hr, REPORT_FATAL);
        }
    }
    SetPaused(false);
    return hr;
}

HRESULT AppShell::SwitchWindowMode() {
    // A half that was never chosen (no configuration for it exists) cannot be switched to.
    const bool targetWindowed = !windowed;
    const bool targetChosen =
        targetWindowed ? settings.windowedCombination != nullptr : settings.fullscreenCombination != nullptr;
    if (!targetChosen) return S_OK;

    const UINT oldAdapter = settings.CurrentAdapterOrdinal();
    const D3DDEVTYPE oldDeviceType = settings.CurrentDeviceType();

    SetPaused(true);
    sizeChangesSuspended = true;

    windowed = targetWindowed;
    settings.isWindowed = windowed;
    FitWindowToMode();

    HRESULT hr;
    if (settings.CurrentAdapterOrdinal() == oldAdapter && settings.CurrentDeviceType() == oldDeviceType) {
        FillPresentParameters();
        hr = ResetEnvironment();
    } else {
        DestroyEnvironment();
        hr = CreateEnvironment();
    }

    if (FAILED(hr)) {
        hr = NormaliseResetFailure(hr);
        sizeChangesSuspended = false;
        if (!targetWindowed) RestoreWindowedLook(*this);
        ReportError(hr, REPORT_FATAL);
        return hr;
    }

    sizeChangesSuspended = false;
    if (windowed) PlaceWindowAt(window, windowRect);
    SetPaused(false);
    return S_OK;
}

HRESULT AppShell::RunSettingsDialog() {
    // The dialog is shown over a windowed device; a cancel leaves it windowed.
    if (!windowed && FAILED(SwitchWindowMode())) {
        ReportError(SHELLERR_RESET_FAILED, REPORT_FATAL);
        return E_FAIL;
    }

    SettingsDialog settingsDialog(enumerator, settings);
    if (settingsDialog.ShowModal(window) != IDOK) return S_OK;

    settingsDialog.GetSettings(&settings);
    windowed = settings.isWindowed;

    // Always a new device, even when nothing was changed.
    DestroyEnvironment();
    HRESULT hr = CreateEnvironment();
    if (FAILED(hr)) {
        hr = NormaliseResetFailure(hr);
        if (!settings.isWindowed) RestoreWindowedLook(*this);
        ReportError(hr, REPORT_FATAL);
        return hr;
    }

    if (!timeAdvancing) {
        advanceOnce = true;
        FrameTimer(TimerCommand::Start);
        FrameTimer(TimerCommand::Stop);
    }
    return S_OK;
}
