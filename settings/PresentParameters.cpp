// The present parameters of the settings in force, for device creation and mode switches.
#include "settings/SettingsChoice.h"

// Two flags steer this: settings.isWindowed picks the half that supplies the formats, while
// `windowed` picks the source of the back-buffer size. They have to agree, which is why
// SwitchWindowMode sets both before it refills the parameters.
void FillPresentParametersFrom(D3DPRESENT_PARAMETERS& params, const DisplaySettings& settings,
                               bool wantsDepthBuffer, bool windowed, HWND window, const RECT& clientRect) {
    params.Windowed = settings.isWindowed ? TRUE : FALSE;
    params.BackBufferCount = 1;
    params.MultiSampleType = settings.CurrentMultisampleType();
    params.MultiSampleQuality = settings.CurrentMultisampleQuality();
    // Direct3D 9 allows multisampling only with the discard swap effect, so this must stay while
    // MultiSampleType can be other than none.
    params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    params.EnableAutoDepthStencil = wantsDepthBuffer ? TRUE : FALSE;
    params.hDeviceWindow = window;
    if (wantsDepthBuffer) {
        params.AutoDepthStencilFormat = settings.CurrentDepthStencilFormat();
        params.Flags = D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL;
    } else {
        params.Flags = 0;
    }
    if (windowed) {
        // A client rectangle of (0, 0, 400, 300) gives a 400 x 300 back buffer.
        params.BackBufferWidth = static_cast<UINT>(clientRect.right - clientRect.left);
        params.BackBufferHeight = static_cast<UINT>(clientRect.bottom - clientRect.top);
        // Direct3D 9 requires a zero refresh rate for a windowed device.
        params.FullScreen_RefreshRateInHz = 0;
    } else {
        const D3DDISPLAYMODE mode = settings.CurrentDisplayMode();
        params.BackBufferWidth = mode.Width;
        params.BackBufferHeight = mode.Height;
        params.FullScreen_RefreshRateInHz = settings.fullscreenDisplayMode.RefreshRate;
    }
    params.BackBufferFormat = settings.CurrentBackBufferFormat();
    params.PresentationInterval = settings.CurrentPresentInterval();
}
