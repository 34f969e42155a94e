// D3DX math value types used with effects.
#pragma once

#include "d3d9types.h"

// The float* conversions expose the members as an array starting at x, so v[1] reads y; keep the
// members adjacent and in this order.
struct D3DXVECTOR2 {
    float x = 0, y = 0;
    D3DXVECTOR2() = default;
    D3DXVECTOR2(float fx, float fy) : x(fx), y(fy) {}
    operator float*() { return &x; }
    operator const float*() const { return &x; }
};

// Fields come from D3DVECTOR, so a pointer to this type converts implicitly to D3DVECTOR*.
struct D3DXVECTOR3 : public D3DVECTOR {
    D3DXVECTOR3() : D3DVECTOR{0, 0, 0} {}
    D3DXVECTOR3(float fx, float fy, float fz) : D3DVECTOR{fx, fy, fz} {}
    operator float*() { return &x; }
    operator const float*() const { return &x; }
};

struct D3DXVECTOR4 {
    float x = 0, y = 0, z = 0, w = 0;
    D3DXVECTOR4() = default;
    D3DXVECTOR4(float fx, float fy, float fz, float fw) : x(fx), y(fy), z(fz), w(fw) {}
    operator float*() { return &x; }
    operator const float*() const { return &x; }
};
typedef D3DXVECTOR4* LPD3DXVECTOR4;

struct D3DXMATRIX : public D3DMATRIX {
    // Value-initialization zeroes all sixteen elements; the result is not an identity matrix.
    D3DXMATRIX() : D3DMATRIX{} {}
    // Indexing runs row by row, so m[5] is _22.
    operator float*() { return &_11; }
    operator const float*() const { return &_11; }
};
typedef D3DXMATRIX* LPD3DXMATRIX;

typedef D3DCOLORVALUE D3DXCOLOR;
