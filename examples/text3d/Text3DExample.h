// Text3DExample: a second application on the shell that shows the font's other two
// operations: a line of scaled text whose size follows the window's height, and a slowly
// turning, lit, two-sided line of 3-D text in the middle of the window.
#pragma once

#include <windows.h>
#include <d3d9.h>

#include "shell/AppShell.h"
#include "text/TextureFont.h"

namespace text3d {

const DWORD CLEAR_COLOUR = 0xFF102040;

// The scaled line: centred across, its top at 3/4 of the way down (viewport units), one
// twelfth of the window's height high.
const char SCALED_TEXT[] = "Scaled text: a twelfth of the window's height";
const DWORD SCALED_COLOUR = 0xFFFFFFFF;
const float SCALED_TOP = 0.75f;
const float SCALED_SCALE = 1.0f / 12.0f;

// The 3-D line: centred on the origin, scaled by SOLID_SCALE, turning about the vertical axis by TURN_RATE radians
// a second (a full turn in eight seconds), seen from CAMERA_DISTANCE in front.
const char SOLID_TEXT[] = "Direct3D text";
const float SOLID_SCALE = 0.6f;  // model units to world units (normals renormalised)
const float TURN_RATE = 3.14159265f / 4.0f;
const float CAMERA_DISTANCE = 15.0f;
const float FIELD_OF_VIEW = 3.14159265f / 4.0f;  // vertical
const float NEAR_PLANE = 1.0f, FAR_PLANE = 100.0f;

// Lighting: one white directional light from above left of the camera, a gold material and
// a dim global ambient, so the text's back (facing away from the light) shows in ambient only.
const D3DVECTOR LIGHT_DIRECTION = {0.25f, -0.25f, 1.0f};
const D3DCOLORVALUE MATERIAL_COLOUR = {1.0f, 0.85f, 0.3f, 1.0f};
const DWORD GLOBAL_AMBIENT = 0xFF303030;

class Text3DExample : public AppShell {
public:
    Text3DExample();
    ~Text3DExample() override;

    HRESULT OnDeviceCreated() override;
    HRESULT OnDeviceReset() override;
    HRESULT AdvanceFrame() override;
    HRESULT DrawScene() override;
    HRESULT OnDeviceLost() override;
    HRESULT OnDeviceDestroyed() override;
    HRESULT OnShutdown() override;

    float angle;  // of the 3-D text about +y, radians
    TextureFont* font;
};

}  // namespace text3d
