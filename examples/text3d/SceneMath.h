// The few row-vector matrices the 3-D text example builds: identity, a turn about y, a
// translation, a left-handed perspective projection and their product.
#pragma once

#include <d3d9.h>

#include <cmath>

namespace text3d {

inline D3DMATRIX IdentityMatrix() {
    D3DMATRIX m = {};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

// A turn by angle radians about +y (x towards -z for a positive angle, as seen from +y).
inline D3DMATRIX RotationYMatrix(float angle) {
    D3DMATRIX m = IdentityMatrix();
    m._11 = std::cos(angle);
    m._13 = -std::sin(angle);
    m._31 = std::sin(angle);
    m._33 = std::cos(angle);
    return m;
}

inline D3DMATRIX TranslationMatrix(float x, float y, float z) {
    D3DMATRIX m = IdentityMatrix();
    m._41 = x;
    m._42 = y;
    m._43 = z;
    return m;
}

// Vertical field of view fovY radians, aspect width/height, depth 0 at zn and 1 at zf.
inline D3DMATRIX PerspectiveMatrix(float fovY, float aspect, float zn, float zf) {
    D3DMATRIX m = {};
    const float yScale = 1.0f / std::tan(fovY / 2.0f);
    m._11 = yScale / aspect;
    m._22 = yScale;
    m._33 = zf / (zf - zn);
    m._34 = 1.0f;
    m._43 = -zn * zf / (zf - zn);
    return m;
}

}  // namespace text3d
