// The filter comparison demo: FilterDemo's hooks (media loading, device states, the three
// panels and their labels, the loading notice) and the process entry point.
#include <windows.h>
#include <commctrl.h>
#include <d3d9.h>
#include <d3dx9.h>
#include <dxerr.h>

#include <new>

#include "demo/FilterDemo.h"
#include "shell/ShellErrors.h"

namespace {

const char LOADING_NOTICE[] = "Loading... Please wait";
const char EFFECT_TECHNIQUE[] = "TShader";
const char EFFECT_PARAM_SIZE[] = "vSize";
const char EFFECT_PARAM_D2U[] = "d2u";
const char EFFECT_MISSING_TEXT[] = "hlsl.fx: the effect file could not be read.";
const char EFFECT_NO_TECHNIQUE_TEXT[] = "hlsl.fx: the effect has no technique \"TShader\".";

// Pre-transformed vertex with one texture coordinate set (point and bilinear panels).
struct Vertex {
    // The field order must follow VERTEX_FVF, position before coordinates, as DrawPrimitiveUP
    // reads the raw bytes.
    float x, y, z, rhw;
    float u, v;
};
const DWORD VERTEX_FVF = D3DFVF_XYZRHW | D3DFVF_TEX1;

// Pre-transformed vertex with eight coordinate sets: the left two columns and all four
// rows of the 4x4 texel neighbourhood (the effect adds "d2u" for the right two columns).
struct Vertex8 {
    float x, y, z, rhw;
    float tex[8][2];
};
const DWORD VERTEX8_FVF = D3DFVF_XYZRHW | D3DFVF_TEX8;

struct PanelLabel {
    const char* text;
    float x;
};
// The x positions are absolute pixels and do not follow the panel constants. The panels start at
// 10, 350 and 690, so a change of stride needs new values here.
const PanelLabel PANEL_LABELS[3] = {{"POINT", 140.0f}, {"BILINEAR", 470.0f}, {"BICUBLC", 810.0f}};

// Fills the four corners of panel `index` as a triangle fan.
void FillPanel(int index, float du, float dv, Vertex (&quad)[4], Vertex8 (&quad8)[4]) {
    // Panel 2 starts at 10 + 340 * 2 = 690 and ends at 1010, which leaves 10 pixels of the
    // 1020-wide window.
    const float x0 = static_cast<float>(DEMO_PANEL_LEFT + DEMO_PANEL_STRIDE * index);
    const float y0 = static_cast<float>(DEMO_PANEL_TOP);
    const float x1 = x0 + DEMO_PANEL_WIDTH;
    const float y1 = y0 + DEMO_PANEL_HEIGHT;
    const float corners[4][4] = {{x0, y0, 0, 0}, {x1, y0, 1, 0}, {x1, y1, 1, 1}, {x0, y1, 0, 1}};
    static const float COLUMN_OFFSETS[2] = {-1.5f, -0.5f};
    static const float ROW_OFFSETS[4] = {-1.5f, -0.5f, 0.5f, 1.5f};

    for (int i = 0; i < 4; ++i) {
        const float x = corners[i][0], y = corners[i][1], u = corners[i][2], v = corners[i][3];
        quad[i] = {x, y, 0.0f, 1.0f, u, v};
        quad8[i].x = x;
        quad8[i].y = y;
        quad8[i].z = 0.0f;
        quad8[i].rhw = 1.0f;
        // set / 4 picks the column and set % 4 the row. Set 6 gives column 1 and row 2, so it is
        // offset by -0.5 texel across and +0.5 down.
        for (int set = 0; set < 8; ++set) {
            quad8[i].tex[set][0] = u + COLUMN_OFFSETS[set / 4] * du;
            quad8[i].tex[set][1] = v + ROW_OFFSETS[set % 4] * dv;
        }
    }
}

}  // namespace

FilterDemo::FilterDemo()
    : AppShell(),
      texture(nullptr),
      textureWidth(0.0f),
      textureHeight(0.0f),
      effect(nullptr),
      technique(nullptr),
      loading(1),
      font(nullptr) {
    requestedWidth = 1020;
    requestedHeight = 180;
    windowTitle = "main";
    enumerator.wantsDepthBuffer = true;
    preferFullscreen = false;
    useDeviceCursor = false;
    font = new (std::nothrow) TextureFont("Arial", 12, FONT_BOLD);
    loading = 1;
}

// The font is normally freed by OnShutdown; a start that fails before it leaves it here.
FilterDemo::~FilterDemo() { delete font; }

HRESULT FilterDemo::AcceptDevice(const D3DCAPS9* caps, DWORD, D3DFORMAT) {
    // Turns down devices below pixel shader 2.0. The version words have their high bits set, so
    // the comparison is made unsigned.
    return static_cast<DWORD>(caps->PixelShaderVersion) >= static_cast<DWORD>(D3DPS_VERSION(2, 0)) ? S_OK : E_FAIL;
}

HRESULT FilterDemo::OnStartup() {
    // SendMessage returns only after the window procedure has run, so the notice is drawn while
    // loading is still set. Clearing the flag first would suppress it.
    SendMessageA(window, WM_PAINT, 0, 0);
    loading = 0;
    return S_OK;
}

HRESULT FilterDemo::OnDeviceCreated() {
    // Without its image the demo has nothing to show: report the loader's failure (a
    // missing file reads as missing media) instead of drawing from a null texture.
    HRESULT hr = D3DXCreateTextureFromFileA(device, DEMO_IMAGE_FILE, &texture);
    if (FAILED(hr) || texture == nullptr) return FAILED(hr) ? hr : E_FAIL;

    IDirect3DSurface9* level0 = nullptr;
    if (SUCCEEDED(texture->GetSurfaceLevel(0, &level0)) && level0 != nullptr) {
        D3DSURFACE_DESC desc;
        level0->GetDesc(&desc);
        textureWidth = static_cast<float>(desc.Width);
        textureHeight = static_cast<float>(desc.Height);
        level0->Release();
    }

    ID3DXBuffer* errors = nullptr;
    hr = D3DXCreateEffectFromFileA(device, DEMO_EFFECT_FILE, nullptr, nullptr, D3DXSHADER_DEBUG, nullptr, &effect,
                                   &errors);
    if (FAILED(hr)) {
        const char* text = EFFECT_MISSING_TEXT;
        if (errors != nullptr && errors->GetBufferPointer() != nullptr && errors->GetBufferSize() > 0)
            text = static_cast<const char*>(errors->GetBufferPointer());
        MessageBoxA(nullptr, text, "ERROR", MB_OK);
        if (errors != nullptr) errors->Release();
        return DXTraceA("main", __LINE__, hr, "CreateEffectFromFile", FALSE);
    }
    if (errors != nullptr) errors->Release();  // warnings only

    // Without its technique the third panel would be drawn without the cubic filter: the
    // effect is unusable media, like a missing one.
    technique = effect->GetTechniqueByName(EFFECT_TECHNIQUE);
    if (technique == NULL) {
        MessageBoxA(NULL, EFFECT_NO_TECHNIQUE_TEXT, "ERROR", MB_OK);
        return SHELLERR_MEDIA_NOT_FOUND;
    }
    const D3DXVECTOR4 size(textureWidth, textureHeight, 0.0f, 0.0f);
    const D3DXVECTOR4 d2u(2.0f / textureWidth, 0.0f, 0.0f, 0.0f);
    effect->SetVector(EFFECT_PARAM_SIZE, &size);
    effect->SetVector(EFFECT_PARAM_D2U, &d2u);

    if (font != nullptr) font->AttachDevice(device);
    return S_OK;
}

HRESULT FilterDemo::OnDeviceReset() {
    device->SetRenderState(D3DRS_DITHERENABLE, FALSE);
    device->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    if (font != nullptr) font->CreateDrawObjects();
    if (effect != nullptr) effect->OnResetDevice();
    return S_OK;
}

HRESULT FilterDemo::AdvanceFrame() { return S_OK; }

HRESULT FilterDemo::DrawScene() {
    if (FAILED(device->BeginScene())) return S_OK;

    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, DEMO_CLEAR_COLOUR, 1.0f, 0);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device->SetTexture(0, texture);
    device->SetPixelShader(nullptr);

    const float du = 1.0f / textureWidth;
    const float dv = 1.0f / textureHeight;
    for (int i = 0; i < 3; ++i) {
        Vertex quad[4];
        Vertex8 quad8[4];
        FillPanel(i, du, dv, quad, quad8);
        if (i == 0 || i == 1) {
            const DWORD filter = i == 0 ? D3DTEXF_POINT : D3DTEXF_LINEAR;
            device->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
            device->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
            device->SetFVF(VERTEX_FVF);
            device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(Vertex));
        } else {
            device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
            device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
            device->SetFVF(VERTEX8_FVF);
            if (effect != nullptr) {
                effect->SetTechnique(technique);
                effect->Begin(nullptr, 0);
                effect->Pass(0);
                device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad8, sizeof(Vertex8));
                effect->End();
            }
        }
    }

    if (font != nullptr) {
        for (const PanelLabel& label : PANEL_LABELS) {
            char buffer[260];
            lstrcpynA(buffer, label.text, sizeof(buffer));
            font->DrawText(label.x, 0.0f, DEMO_LABEL_COLOUR, buffer, 0);
        }
    }

    device->EndScene();
    return S_OK;
}

HRESULT FilterDemo::OnDeviceLost() {
    if (effect != nullptr) effect->OnLostDevice();
    if (font != nullptr) font->ReleaseDrawObjects();
    return S_OK;
}

HRESULT FilterDemo::OnDeviceDestroyed() {
    if (texture != nullptr) {
        texture->Release();
        texture = nullptr;
    }
    if (effect != nullptr) {
        effect->Release();
        effect = nullptr;
    }
    if (font != nullptr) font->DetachDevice();
    return S_OK;
}

HRESULT FilterDemo::OnShutdown() {
    delete font;
    font = nullptr;
    return S_OK;
}

LRESULT FilterDemo::HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT && loading) {
        // The shell's paint handling runs first: its BeginPaint may still erase the
        // background of the newly shown window, which would wipe a notice drawn before it.
        const LRESULT result = AppShell::HandleMessage(hwnd, message, wParam, lParam);
        // The shell has already handled the paint message, so the notice is drawn through an
        // ordinary window DC, which must be given back with ReleaseDC.
        HDC dc = GetDC(hwnd);
        char text[260];
        wsprintfA(text, "%s", LOADING_NOTICE);
        RECT client;
        GetClientRect(hwnd, &client);
        DrawTextA(dc, text, -1, &client, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
        ReleaseDC(hwnd, dc);
        return result;
    }
    return AppShell::HandleMessage(hwnd, message, wParam, lParam);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    FilterDemo d3dApp;
    InitCommonControls();
    int exitCode = 0;
    // The message loop runs only after a successful start. If Start fails, the process still
    // returns 0.
    if (SUCCEEDED(d3dApp.Start(instance))) exitCode = d3dApp.RunLoop();
    return exitCode;
}
