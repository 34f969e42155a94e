// Text3DExample's hooks: the font's lifecycle, the camera, light and material, the turning
// angle, and the two lines of text each frame.
#include "Text3DExample.h"

#include <cmath>
#include <new>

#include "SceneMath.h"

namespace text3d {

Text3DExample::Text3DExample() : AppShell(), angle(0.0f), font(nullptr) {
    windowTitle = "text3d";
    requestedWidth = 640;
    requestedHeight = 360;
    enumerator.wantsDepthBuffer = true;
    font = new (std::nothrow) TextureFont("Arial", 20, FONT_BOLD);
}

// The font is normally freed by OnShutdown; a start that fails before it leaves it here.
Text3DExample::~Text3DExample() { delete font; }

HRESULT Text3DExample::OnDeviceCreated() {
    if (font == nullptr) return E_OUTOFMEMORY;
    return font->AttachDevice(device);
}

HRESULT Text3DExample::OnDeviceReset() {
    // The camera looks along +z at the origin; the projection follows the window's shape.
    const float aspect = static_cast<float>(backBufferDesc.Width) / static_cast<float>(backBufferDesc.Height);
    const D3DMATRIX view = TranslationMatrix(0.0f, 0.0f, CAMERA_DISTANCE);
    const D3DMATRIX projection = PerspectiveMatrix(FIELD_OF_VIEW, aspect, NEAR_PLANE, FAR_PLANE);
    device->SetTransform(D3DTS_VIEW, &view);
    device->SetTransform(D3DTS_PROJECTION, &projection);

    D3DLIGHT9 light = {};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    light.Direction = LIGHT_DIRECTION;
    device->SetLight(0, &light);
    device->LightEnable(0, TRUE);
    D3DMATERIAL9 material = {};
    material.Diffuse = MATERIAL_COLOUR;
    material.Ambient = MATERIAL_COLOUR;
    device->SetMaterial(&material);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetRenderState(D3DRS_AMBIENT, GLOBAL_AMBIENT);
    device->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
    device->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL);
    device->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);  // the world transform scales
    return font->CreateDrawObjects();
}

HRESULT Text3DExample::AdvanceFrame() {
    angle = std::fmod(TURN_RATE * time, 2.0f * 3.14159265f);
    return S_OK;
}

HRESULT Text3DExample::DrawScene() {
    if (FAILED(device->BeginScene())) return S_OK;
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, CLEAR_COLOUR, 1.0f, 0);

    D3DMATRIX world = RotationYMatrix(angle);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) world.m[row][column] *= SOLID_SCALE;
    device->SetTransform(D3DTS_WORLD, &world);
    font->DrawText3D(SOLID_TEXT, TEXT_CENTER_X | TEXT_CENTER_Y | TEXT_TWO_SIDED | TEXT_FILTERED);
    font->DrawScaledText(0.0f, SCALED_TOP, 0.5f, SCALED_SCALE, SCALED_SCALE, SCALED_COLOUR, SCALED_TEXT,
                         TEXT_CENTER_X | TEXT_FILTERED);

    device->EndScene();
    return S_OK;
}

HRESULT Text3DExample::OnDeviceLost() {
    if (font != nullptr) font->ReleaseDrawObjects();
    return S_OK;
}

HRESULT Text3DExample::OnDeviceDestroyed() {
    if (font != nullptr) font->DetachDevice();
    return S_OK;
}

HRESULT Text3DExample::OnShutdown() {
    delete font;
    font = nullptr;
    return S_OK;
}

}  // namespace text3d
