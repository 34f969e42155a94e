// Fixed-function vertex lighting: the enabled lights moved into camera space once per draw,
// then per vertex the emissive, ambient, diffuse and specular terms of the material (or the
// vertex colours the material-source states pick).
#pragma once

#include <vector>

#include "DeviceState.h"

namespace d3d9 {

constexpr DWORD MAX_ACTIVE_LIGHTS = 8;

// 4×4 row-vector matrices as the device keeps them.
D3DMATRIX MultiplyMatrices(const D3DMATRIX& a, const D3DMATRIX& b);

class VertexLighting {
public:
    // worldView maps model to camera space, view maps world (where lights live) to camera space.
    VertexLighting(const DeviceState& state, const D3DMATRIX& worldView, const D3DMATRIX& view);

    // The model-space normal in camera space: the inverse transpose of world·view, normalised
    // when D3DRS_NORMALIZENORMALS asks.
    void TransformNormal(const float normal[3], float out[3]) const;

    // Lit colours of a vertex at camera-space position eye with camera-space normal n; the
    // vertex colours are null when the format has none. Colours are RGBA, not yet clamped.
    void Light(const float eye[3], const float n[3], const float* vertexDiffuse, const float* vertexSpecular,
               float diffuseOut[4], float specularOut[4]) const;

private:
    struct CameraLight {
        D3DLIGHTTYPE type;
        D3DCOLORVALUE diffuse, specular, ambient;
        float position[3];   // point and spot
        float direction[3];  // unit, directional and spot: where the light shines
        float range, attenuation[3];
        float cosHalfTheta, cosHalfPhi, falloff;
    };

    const DeviceState& state_;
    std::vector<CameraLight> lights_;
    float normalMatrix_[3][3];
    bool normalize_;
    bool specular_;
    bool localViewer_;
    float globalAmbient_[4];
};

}  // namespace d3d9
