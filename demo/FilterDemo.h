// FilterDemo: the application that shows one image magnified three ways (point, bilinear,
// and a cubic filter in the effect's pixel shader) with a label over each panel.
#pragma once

#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>

#include "shell/AppShell.h"
#include "text/TextureFont.h"

// Media read from the working directory when the device is created.
#define DEMO_IMAGE_FILE "src.bmp"
#define DEMO_EFFECT_FILE "hlsl.fx"

const DWORD DEMO_CLEAR_COLOUR = 0xFF0080FF;
const DWORD DEMO_LABEL_COLOUR = 0xFFFF8040;
const int DEMO_PANEL_LEFT = 10;      // left edge of panel 0
const int DEMO_PANEL_STRIDE = 340;   // from one panel's left edge to the next
const int DEMO_PANEL_TOP = 10;
const int DEMO_PANEL_WIDTH = 320;
const int DEMO_PANEL_HEIGHT = 160;

class FilterDemo : public AppShell {
public:
    FilterDemo();
    ~FilterDemo() override;

    HRESULT AcceptDevice(const D3DCAPS9* caps, DWORD behaviorFlags, D3DFORMAT backBufferFormat) override;
    HRESULT OnStartup() override;
    HRESULT OnDeviceCreated() override;
    HRESULT OnDeviceReset() override;
    HRESULT AdvanceFrame() override;
    HRESULT DrawScene() override;
    HRESULT OnDeviceLost() override;
    HRESULT OnDeviceDestroyed() override;
    HRESULT OnShutdown() override;
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

    IDirect3DTexture9* texture;
    float textureWidth;
    float textureHeight;
    ID3DXEffect* effect;
    D3DXHANDLE technique;
    BOOL loading;
    TextureFont* font;
};
