// Transform, lighting without lights, vertex fog, clipping and viewport mapping of untransformed
// vertices.
#include "VertexProcessing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "VertexBuffer.h"

namespace d3d9 {

namespace {

constexpr int MAX_TEX_FLOATS = 32;  // eight sets of up to four coordinates

struct ClipVertex {
    float pos[4];
    float diffuse[4];
    float specular[4];
    float tex[MAX_TEX_FLOATS];
};

D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
    D3DMATRIX r = {};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
    return r;
}

D3DMATRIX TransformOf(const DeviceState& s, DWORD state) {
    auto it = s.transforms.find(state);
    if (it != s.transforms.end()) return it->second;
    D3DMATRIX m = {};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

void Unpack(D3DCOLOR c, float* out) {
    out[0] = float((c >> 16) & 0xFF) / 255.0f;
    out[1] = float((c >> 8) & 0xFF) / 255.0f;
    out[2] = float(c & 0xFF) / 255.0f;
    out[3] = float(c >> 24) / 255.0f;
}

D3DCOLOR Pack(const float* c) {
    auto byte = [](float v) { return DWORD(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return byte(c[3]) << 24 | byte(c[0]) << 16 | byte(c[1]) << 8 | byte(c[2]);
}

float FloatState(const DWORD* renderStates, D3DRENDERSTATETYPE state) {
    float f;
    std::memcpy(&f, &renderStates[state], sizeof f);
    return std::isfinite(f) ? f : 0.0f;
}

// The vertex fog factor at a distance from the viewer: 1 keeps the colour, 0 is all fog.
float VertexFog(DWORD mode, float distance, float start, float end, float density) {
    float f = 1.0f;
    switch (mode) {
        case D3DFOG_LINEAR: f = end != start ? (end - distance) / (end - start) : 1.0f; break;
        case D3DFOG_EXP: f = std::exp(-density * distance); break;
        case D3DFOG_EXP2: f = std::exp(-(density * distance) * (density * distance)); break;
        default: break;
    }
    return f > 0.0f ? (f < 1.0f ? f : 1.0f) : 0.0f;
}

// Signed distance to plane p of the view volume: -w ≤ x ≤ w, -w ≤ y ≤ w, 0 ≤ z ≤ w.
float Distance(const ClipVertex& v, int p) {
    const float x = v.pos[0], y = v.pos[1], z = v.pos[2], w = v.pos[3];
    switch (p) {
        case 0: return w + x;
        case 1: return w - x;
        case 2: return w + y;
        case 3: return w - y;
        case 4: return z;
        default: return w - z;
    }
}

ClipVertex Lerp(const ClipVertex& a, const ClipVertex& b, float t) {
    ClipVertex r;
    const float* pa = &a.pos[0];
    const float* pb = &b.pos[0];
    float* pr = &r.pos[0];
    for (size_t i = 0; i < sizeof(ClipVertex) / sizeof(float); ++i) pr[i] = pa[i] + (pb[i] - pa[i]) * t;
    return r;
}

// Sutherland–Hodgman against the six planes; attributes interpolate linearly in clip space.
std::vector<ClipVertex> ClipPolygon(std::vector<ClipVertex> poly) {
    for (int p = 0; p < 6 && !poly.empty(); ++p) {
        std::vector<ClipVertex> next;
        for (size_t i = 0; i < poly.size(); ++i) {
            const ClipVertex& a = poly[i];
            const ClipVertex& b = poly[(i + 1) % poly.size()];
            float da = Distance(a, p), db = Distance(b, p);
            if (da >= 0) next.push_back(a);
            if ((da >= 0) != (db >= 0)) next.push_back(Lerp(a, b, da / (da - db)));
        }
        poly.swap(next);
    }
    return poly;
}

bool Inside(const ClipVertex& v) {
    for (int p = 0; p < 6; ++p)
        if (Distance(v, p) < 0) return false;
    return true;
}

// Parametric clipping of a segment against the six planes; false when nothing is left.
bool ClipSegment(ClipVertex& a, ClipVertex& b) {
    float t0 = 0, t1 = 1;
    for (int p = 0; p < 6; ++p) {
        float da = Distance(a, p), db = Distance(b, p);
        if (da < 0 && db < 0) return false;
        if (da < 0) t0 = std::max(t0, da / (da - db));
        else if (db < 0) t1 = std::min(t1, da / (da - db));
    }
    if (t0 > t1) return false;
    ClipVertex ca = Lerp(a, b, t0), cb = Lerp(a, b, t1);
    a = ca;
    b = cb;
    return true;
}

}  // namespace

HRESULT ProcessPrimitives(const DeviceState& state, D3DPRIMITIVETYPE type, UINT primitiveCount, const uint8_t* vertices,
                          UINT stride, ProcessedPrimitives& out) {
    const DWORD fvf = state.draw.fvf;
    if ((fvf & D3DFVF_POSITION_MASK) != D3DFVF_XYZ) return D3DERR_INVALIDCALL;
    if (type < D3DPT_POINTLIST || type > D3DPT_TRIANGLEFAN) return D3DERR_INVALIDCALL;
    const UINT vertexSize = FvfVertexSize(fvf);
    UINT offset = 12;
    if (fvf & D3DFVF_NORMAL) offset += 12;
    if (fvf & D3DFVF_PSIZE) offset += 4;
    const int diffuseAt = (fvf & D3DFVF_DIFFUSE) ? int(offset) : -1;
    if (fvf & D3DFVF_DIFFUSE) offset += 4;
    const int specularAt = (fvf & D3DFVF_SPECULAR) ? int(offset) : -1;
    if (fvf & D3DFVF_SPECULAR) offset += 4;
    const UINT texBytes = vertexSize - offset;
    const int texFloats = int(texBytes / 4);

    const D3DMATRIX worldView = Multiply(TransformOf(state, 256), TransformOf(state, D3DTS_VIEW));
    const D3DMATRIX m = Multiply(worldView, TransformOf(state, D3DTS_PROJECTION));
    const DWORD* rs = state.draw.renderStates;
    // Vertex fog, when table fog does not replace it, goes out as the specular alpha: the
    // factor the rasterizer interpolates.
    const DWORD fogMode =
        rs[D3DRS_FOGENABLE] && rs[D3DRS_FOGTABLEMODE] == D3DFOG_NONE ? rs[D3DRS_FOGVERTEXMODE] : DWORD(D3DFOG_NONE);
    const bool rangeFog = rs[D3DRS_RANGEFOGENABLE] != FALSE;
    const float fogStart = FloatState(rs, D3DRS_FOGSTART), fogEnd = FloatState(rs, D3DRS_FOGEND);
    const float fogDensity = FloatState(rs, D3DRS_FOGDENSITY);
    const bool lighting = rs[D3DRS_LIGHTING] != FALSE;
    const bool colorVertex = rs[D3DRS_COLORVERTEX] != FALSE;
    float ambientLight[4];
    Unpack(rs[D3DRS_AMBIENT], ambientLight);

    auto load = [&](UINT index) {
        const uint8_t* v = vertices + size_t(index) * stride;
        float p[3];
        std::memcpy(p, v, 12);
        ClipVertex c = {};
        for (int j = 0; j < 4; ++j) c.pos[j] = p[0] * m.m[0][j] + p[1] * m.m[1][j] + p[2] * m.m[2][j] + m.m[3][j];
        float vd[4] = {1, 1, 1, 1}, vs[4] = {0, 0, 0, 0};
        D3DCOLOR color;
        if (diffuseAt >= 0) std::memcpy(&color, v + diffuseAt, 4), Unpack(color, vd);
        if (specularAt >= 0) std::memcpy(&color, v + specularAt, 4), Unpack(color, vs);
        if (lighting) {
            // Without lights only the emissive and the global ambient terms remain.
            auto source = [&](DWORD which, const D3DCOLORVALUE& material, float* outColor) {
                DWORD s = colorVertex ? rs[which] : DWORD(D3DMCS_MATERIAL);
                if (s == D3DMCS_COLOR1 && diffuseAt >= 0) std::memcpy(outColor, vd, sizeof(vd));
                else if (s == D3DMCS_COLOR2 && specularAt >= 0) std::memcpy(outColor, vs, sizeof(vs));
                else outColor[0] = material.r, outColor[1] = material.g, outColor[2] = material.b, outColor[3] = material.a;
            };
            float diffuse[4], ambient[4], emissive[4];
            source(D3DRS_DIFFUSEMATERIALSOURCE, state.material.Diffuse, diffuse);
            source(D3DRS_AMBIENTMATERIALSOURCE, state.material.Ambient, ambient);
            source(D3DRS_EMISSIVEMATERIALSOURCE, state.material.Emissive, emissive);
            for (int j = 0; j < 3; ++j) c.diffuse[j] = emissive[j] + ambientLight[j] * ambient[j];
            c.diffuse[3] = diffuse[3];
        } else {
            std::memcpy(c.diffuse, vd, sizeof(vd));
            std::memcpy(c.specular, vs, sizeof(vs));
        }
        if (fogMode != D3DFOG_NONE) {
            // Distance from the viewer: camera-space depth, or the range to the eye.
            const D3DMATRIX& wv = worldView;
            float eye[3];
            for (int j = 0; j < 3; ++j) eye[j] = p[0] * wv.m[0][j] + p[1] * wv.m[1][j] + p[2] * wv.m[2][j] + wv.m[3][j];
            float distance = rangeFog ? std::sqrt(eye[0] * eye[0] + eye[1] * eye[1] + eye[2] * eye[2]) : eye[2];
            c.specular[3] = VertexFog(fogMode, distance, fogStart, fogEnd, fogDensity);
        }
        std::memcpy(c.tex, v + offset, size_t(texFloats) * 4);
        return c;
    };

    out = ProcessedPrimitives();
    out.fvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | (fvf & (D3DFVF_TEXCOUNT_MASK | 0xFFFF0000u));
    out.stride = 24 + texBytes;
    const D3DVIEWPORT9& vp = state.draw.viewport;
    auto emit = [&](const ClipVertex& c) {
        float w = c.pos[3];
        float screen[4] = {float(vp.X) + (1.0f + c.pos[0] / w) * float(vp.Width) * 0.5f,
                           float(vp.Y) + (1.0f - c.pos[1] / w) * float(vp.Height) * 0.5f,
                           vp.MinZ + c.pos[2] / w * (vp.MaxZ - vp.MinZ), 1.0f / w};
        D3DCOLOR colors[2] = {Pack(c.diffuse), Pack(c.specular)};
        size_t at = out.vertices.size();
        out.vertices.resize(at + out.stride);
        std::memcpy(&out.vertices[at], screen, 16);
        std::memcpy(&out.vertices[at + 16], colors, 8);
        std::memcpy(&out.vertices[at + 24], c.tex, texBytes);
    };
    if (type == D3DPT_POINTLIST) {
        out.type = D3DPT_POINTLIST;
        for (UINT i = 0; i < primitiveCount; ++i) {
            ClipVertex v = load(i);
            if (Inside(v)) emit(v), ++out.count;  // a point outside the view volume is dropped
        }
        return D3D_OK;
    }
    if (type == D3DPT_LINELIST || type == D3DPT_LINESTRIP) {
        out.type = D3DPT_LINELIST;
        for (UINT i = 0; i < primitiveCount; ++i) {
            UINT i0 = type == D3DPT_LINELIST ? 2 * i : i;
            ClipVertex a = load(i0), b = load(i0 + 1);
            if (ClipSegment(a, b)) emit(a), emit(b), ++out.count;
        }
        return D3D_OK;
    }
    out.type = D3DPT_TRIANGLELIST;
    for (UINT t = 0; t < primitiveCount; ++t) {
        UINT i0, i1, i2;
        if (type == D3DPT_TRIANGLELIST) i0 = 3 * t, i1 = 3 * t + 1, i2 = 3 * t + 2;
        else if (type == D3DPT_TRIANGLEFAN) i0 = 0, i1 = t + 1, i2 = t + 2;
        else if (t % 2 == 0) i0 = t, i1 = t + 1, i2 = t + 2;
        else i0 = t + 1, i1 = t, i2 = t + 2;  // odd strip triangles keep the winding
        std::vector<ClipVertex> poly = ClipPolygon({load(i0), load(i1), load(i2)});
        for (size_t k = 1; k + 1 < poly.size(); ++k) {
            emit(poly[0]);
            emit(poly[k]);
            emit(poly[k + 1]);
            ++out.count;
        }
    }
    return D3D_OK;
}

}  // namespace d3d9
