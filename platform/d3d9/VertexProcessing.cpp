// Transform, lighting, vertex fog, clipping and viewport mapping of untransformed vertices.
#include "VertexProcessing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "VertexBuffer.h"
#include "VertexFetch.h"

namespace d3d9 {

namespace {

// A transform that was never set counts as the identity, so it drops out of the product.
D3DMATRIX TransformOf(const DeviceState& s, DWORD state) {
    auto it = s.transforms.find(state);
    if (it != s.transforms.end()) return it->second;
    D3DMATRIX m = {};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

// The packed colour is ARGB from the top byte down, while the floats are ordered red, green, blue,
// alpha; Pack reverses the same mapping.
void Unpack(D3DCOLOR c, float* out) {
    out[0] = float((c >> 16) & 0xFF) / 255.0f;
    out[1] = float((c >> 8) & 0xFF) / 255.0f;
    out[2] = float(c & 0xFF) / 255.0f;
    out[3] = float(c >> 24) / 255.0f;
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

// A clipping plane a·x + b·y + c·z + d·w ≥ 0 in clip space.
struct ClipPlane {
    float a, b, c, d;
};

// The planes a primitive is clipped against. With D3DRS_CLIPPING the near and far planes
// (0 ≤ z ≤ w) and, for x and y, the guard band, so that only triangles reaching past it are cut;
// the viewport's own edges are left to the rasterizer's scissor. Without it the application
// promises a primitive inside the view volume; only the eye plane stays, so that nothing
// behind the camera wraps round through the projection.
struct ClipPlanes {
    ClipPlane planes[6 + MAX_USER_CLIP_PLANES];
    int count = 0;
};

// The inverse of m by Gauss-Jordan elimination; false when m is singular.
bool Invert(const D3DMATRIX& m, D3DMATRIX& inverse) {
    double a[4][8];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) a[i][j] = m.m[i][j], a[i][j + 4] = i == j ? 1.0 : 0.0;
    for (int c = 0; c < 4; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
        if (std::fabs(a[pivot][c]) < 1e-12) return false;
        for (int j = 0; j < 8; ++j) std::swap(a[c][j], a[pivot][j]);
        const double scale = 1.0 / a[c][c];
        for (int j = 0; j < 8; ++j) a[c][j] *= scale;
        for (int r = 0; r < 4; ++r) {
            if (r == c) continue;
            const double f = a[r][c];
            for (int j = 0; j < 8; ++j) a[r][j] -= f * a[c][j];
        }
    }
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) inverse.m[i][j] = float(a[i][j + 4]);
    return true;
}

// The enabled user clip planes (D3DRS_CLIPPLANEENABLE) in clip space. Planes given in world
// space (the fixed-function stage) are carried through worldToClip: a plane p with p·w ≥ 0 for
// a world point w becomes M⁻¹·p for its clip-space point c = w·M.
void AddUserPlanes(const DeviceState& s, const D3DMATRIX* worldToClip, ClipPlanes& p) {
    const DWORD enabled = s.draw.renderStates[D3DRS_CLIPPLANEENABLE];
    D3DMATRIX inverse = {};
    if (worldToClip && !Invert(*worldToClip, inverse)) return;
    for (UINT i = 0; i < MAX_USER_CLIP_PLANES; ++i) {
        if (!(enabled & (1u << i))) continue;
        const float* q = s.clipPlanes[i];
        float c[4] = {q[0], q[1], q[2], q[3]};
        if (worldToClip)
            for (int r = 0; r < 4; ++r)
                c[r] = inverse.m[r][0] * q[0] + inverse.m[r][1] * q[1] + inverse.m[r][2] * q[2] + inverse.m[r][3] * q[3];
        p.planes[p.count++] = {c[0], c[1], c[2], c[3]};
    }
}

constexpr float EYE_PLANE_W = 1e-6f;

ClipPlanes PlanesFor(const DeviceState& s) {
    ClipPlanes p;
    if (!s.draw.renderStates[D3DRS_CLIPPING]) {
        p.planes[p.count++] = {0, 0, 0, 1};
        return p;
    }
    // Screen x = X + (1 + x/w)·Width/2 and y = Y + (1 - y/w)·Height/2: the guard band's edges
    // as limits on x/w and y/w.
    const D3DVIEWPORT9& vp = s.draw.viewport;
    const float width = float(std::max<DWORD>(vp.Width, 1)), height = float(std::max<DWORD>(vp.Height, 1));
    const float left = 2.0f * (GUARD_BAND_MIN - float(vp.X)) / width - 1.0f;
    const float right = 2.0f * (GUARD_BAND_MAX - float(vp.X)) / width - 1.0f;
    const float top = 1.0f - 2.0f * (GUARD_BAND_MIN - float(vp.Y)) / height;
    const float bottom = 1.0f - 2.0f * (GUARD_BAND_MAX - float(vp.Y)) / height;
    p.planes[p.count++] = {0, 0, 1, 0};              // near: z ≥ 0
    p.planes[p.count++] = {0, 0, -1, 1};             // far: z ≤ w
    p.planes[p.count++] = {1, 0, 0, -left};          // x ≥ left·w
    p.planes[p.count++] = {-1, 0, 0, right};         // x ≤ right·w
    p.planes[p.count++] = {0, 1, 0, -bottom};        // y ≥ bottom·w
    p.planes[p.count++] = {0, -1, 0, top};           // y ≤ top·w
    return p;
}

float Distance(const ClipVertex& v, const ClipPlane& p) {
    float d = p.a * v.pos[0] + p.b * v.pos[1] + p.c * v.pos[2] + p.d * v.pos[3];
    if (p.a == 0 && p.b == 0 && p.c == 0) d -= EYE_PLANE_W;  // strictly in front of the eye
    return d;
}

// The view volume proper, for dropping points: -w ≤ x, y ≤ w and 0 ≤ z ≤ w, or only in front
// of the eye without clipping.
bool Inside(const ClipVertex& v, bool clipping) {
    const float x = v.pos[0], y = v.pos[1], z = v.pos[2], w = v.pos[3];
    if (!clipping) return w > EYE_PLANE_W;
    return -w <= x && x <= w && -w <= y && y <= w && 0 <= z && z <= w;
}

ClipVertex Lerp(const ClipVertex& a, const ClipVertex& b, float t) {
    ClipVertex r;
    const float* pa = &a.pos[0];
    const float* pb = &b.pos[0];
    float* pr = &r.pos[0];
    for (size_t i = 0; i < sizeof(ClipVertex) / sizeof(float); ++i) pr[i] = pa[i] + (pb[i] - pa[i]) * t;
    return r;
}

// Sutherland–Hodgman against the planes; attributes interpolate linearly in clip space.
std::vector<ClipVertex> ClipPolygon(std::vector<ClipVertex> poly, const ClipPlanes& planes) {
    for (int p = 0; p < planes.count && !poly.empty(); ++p) {
        const ClipPlane& plane = planes.planes[p];
        std::vector<ClipVertex> next;
        for (size_t i = 0; i < poly.size(); ++i) {
            const ClipVertex& a = poly[i];
            const ClipVertex& b = poly[(i + 1) % poly.size()];
            float da = Distance(a, plane), db = Distance(b, plane);
            if (da >= 0) next.push_back(a);
            if ((da >= 0) != (db >= 0)) next.push_back(Lerp(a, b, da / (da - db)));
        }
        poly.swap(next);
    }
    return poly;
}

// Parametric clipping of a segment against the six planes; false when nothing is left.
bool InsidePlanes(const ClipVertex& v, const ClipPlanes& planes) {
    for (int p = 0; p < planes.count; ++p)
        if (Distance(v, planes.planes[p]) < 0) return false;
    return true;
}

bool ClipSegment(ClipVertex& a, ClipVertex& b, const ClipPlanes& planes) {
    float t0 = 0, t1 = 1;
    for (int p = 0; p < planes.count; ++p) {
        float da = Distance(a, planes.planes[p]), db = Distance(b, planes.planes[p]);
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

void ScreenPosition(const D3DVIEWPORT9& vp, const float clip[4], float screen[4]) {
    const float w = clip[3];
    screen[0] = float(vp.X) + (1.0f + clip[0] / w) * float(vp.Width) * 0.5f;
    screen[1] = float(vp.Y) + (1.0f - clip[1] / w) * float(vp.Height) * 0.5f;
    screen[2] = vp.MinZ + clip[2] / w * (vp.MaxZ - vp.MinZ);
    screen[3] = 1.0f / w;
}

FixedFunctionVertices::FixedFunctionVertices(const DeviceState& s, DWORD fvf)
    : state_(s),
      texTransforms_(s, fvf),
      view_(TransformOf(s, D3DTS_VIEW)),
      worldView_(MultiplyMatrices(TransformOf(s, 256), view_)),
      worldViewProjection_(MultiplyMatrices(worldView_, TransformOf(s, D3DTS_PROJECTION))),
      viewProjection_(MultiplyMatrices(view_, TransformOf(s, D3DTS_PROJECTION))),
      lights_(s, worldView_, view_) {
    if ((fvf & D3DFVF_POSITION_MASK) != D3DFVF_XYZ) return;
    int offset = 12;
    auto take = [&](DWORD flag, int bytes) {
        if (!(fvf & flag)) return -1;
        offset += bytes;
        return offset - bytes;
    };
    normalAt_ = take(D3DFVF_NORMAL, 12);
    pointSizeAt_ = take(D3DFVF_PSIZE, 4);
    diffuseAt_ = take(D3DFVF_DIFFUSE, 4);
    specularAt_ = take(D3DFVF_SPECULAR, 4);
    texAt_ = offset;
    valid_ = size_t(texTransforms_.InputFloats()) * 4 == size_t(FvfVertexSize(fvf)) - size_t(offset);
    const DWORD* rs = s.draw.renderStates;
    // Vertex fog, when table fog does not replace it, goes out as the specular alpha: the
    // factor the rasterizer interpolates.
    fogMode_ = rs[D3DRS_FOGENABLE] && rs[D3DRS_FOGTABLEMODE] == D3DFOG_NONE ? rs[D3DRS_FOGVERTEXMODE] : DWORD(D3DFOG_NONE);
    rangeFog_ = rs[D3DRS_RANGEFOGENABLE] != FALSE;
    fogStart_ = FloatState(rs, D3DRS_FOGSTART), fogEnd_ = FloatState(rs, D3DRS_FOGEND);
    fogDensity_ = FloatState(rs, D3DRS_FOGDENSITY);
    lighting_ = rs[D3DRS_LIGHTING] != FALSE;
    pointSize_ = FloatState(rs, D3DRS_POINTSIZE);
    pointScale_ = rs[D3DRS_POINTSCALEENABLE] != FALSE;
    scaleA_ = FloatState(rs, D3DRS_POINTSCALE_A), scaleB_ = FloatState(rs, D3DRS_POINTSCALE_B);
    scaleC_ = FloatState(rs, D3DRS_POINTSCALE_C);
    viewportHeight_ = float(s.draw.viewport.Height);
}

ClipVertex FixedFunctionVertices::Transform(const uint8_t* v) const {
    const D3DMATRIX& m = worldViewProjection_;
    float p[3];
    std::memcpy(p, v, 12);
    ClipVertex c = {};
    for (int j = 0; j < 4; ++j) c.pos[j] = p[0] * m.m[0][j] + p[1] * m.m[1][j] + p[2] * m.m[2][j] + m.m[3][j];
    float vd[4] = {1, 1, 1, 1}, vs[4] = {0, 0, 0, 0};  // opaque white and no specular without colours
    D3DCOLOR color;
    if (diffuseAt_ >= 0) std::memcpy(&color, v + diffuseAt_, 4), Unpack(color, vd);
    if (specularAt_ >= 0) std::memcpy(&color, v + specularAt_, 4), Unpack(color, vs);
    float eye[3];
    for (int j = 0; j < 3; ++j)
        eye[j] = p[0] * worldView_.m[0][j] + p[1] * worldView_.m[1][j] + p[2] * worldView_.m[2][j] + worldView_.m[3][j];
    // The distance to the eye, for range fog and point scaling only.
    const float range =
        rangeFog_ || pointScale_ ? std::sqrt(eye[0] * eye[0] + eye[1] * eye[1] + eye[2] * eye[2]) : 0.0f;
    if (lighting_) {
        // A format without normals is lit with a zero normal: only ambient and emissive.
        float normal[3] = {0, 0, 0}, n[3] = {0, 0, 0};
        if (normalAt_ >= 0) std::memcpy(normal, v + normalAt_, 12), lights_.TransformNormal(normal, n);
        lights_.Light(eye, n, diffuseAt_ >= 0 ? vd : nullptr, specularAt_ >= 0 ? vs : nullptr, c.diffuse, c.specular);
    } else {
        std::memcpy(c.diffuse, vd, sizeof(vd));
        std::memcpy(c.specular, vs, sizeof(vs));
    }
    if (fogMode_ != D3DFOG_NONE) {
        // Distance from the viewer: camera-space depth, or the range to the eye.
        c.specular[3] = VertexFog(fogMode_, rangeFog_ ? range : eye[2], fogStart_, fogEnd_, fogDensity_);
    }
    float tex[MAX_TEX_FLOATS];
    std::memcpy(tex, v + texAt_, size_t(texTransforms_.InputFloats()) * 4);
    texTransforms_.Apply(tex, c.tex);
    c.pointSize = pointSize_;
    if (pointSizeAt_ >= 0) std::memcpy(&c.pointSize, v + pointSizeAt_, 4);
    if (pointScale_) {
        // Camera-space size to pixels: height · size · sqrt(1 / (A + B·d + C·d²)) at eye distance d.
        const float q = scaleA_ + scaleB_ * range + scaleC_ * range * range;
        c.pointSize = q > 0.0f ? viewportHeight_ * c.pointSize * std::sqrt(1.0f / q) : INFINITY;
    }
    return c;
}

HRESULT ProcessPrimitives(const DeviceState& state, D3DPRIMITIVETYPE type, UINT primitiveCount, const uint8_t* vertices,
                          UINT stride, ProcessedPrimitives& out) {
    if (type < D3DPT_POINTLIST || type > D3DPT_TRIANGLEFAN) return D3DERR_INVALIDCALL;
    const FixedFunctionVertices stage(state, state.draw.fvf);
    if (!stage.Valid()) return D3DERR_INVALIDCALL;
    // Texture sets go out transformed as the stages ask (and maybe with other sizes).
    const TextureTransforms& tex = stage.TexTransforms();
    return ClipPrimitives(state, type, primitiveCount, tex.OutputFormatBits(), UINT(tex.OutputFloats()) * 4,
                          [&](UINT i) { return stage.Transform(vertices + size_t(i) * stride); }, out,
                          &stage.WorldToClip());
}

HRESULT ClipPrimitives(const DeviceState& state, D3DPRIMITIVETYPE type, UINT primitiveCount, DWORD texFormat,
                       UINT texBytes, const std::function<ClipVertex(UINT)>& load, ProcessedPrimitives& out,
                       const D3DMATRIX* worldToClip) {
    const bool clipping = state.draw.renderStates[D3DRS_CLIPPING] != FALSE;
    ClipPlanes planes = PlanesFor(state);
    if (clipping) AddUserPlanes(state, worldToClip, planes);
    out = ProcessedPrimitives();
    // Points carry their size after the position.
    const UINT sizeBytes = type == D3DPT_POINTLIST ? 4 : 0;
    out.fvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | texFormat | (sizeBytes ? D3DFVF_PSIZE : 0);
    out.stride = 24 + sizeBytes + texBytes;
    auto emit = [&](const ClipVertex& c) {
        float screen[4];
        ScreenPosition(state.draw.viewport, c.pos, screen);
        D3DCOLOR colors[2] = {PackColor(c.diffuse), PackColor(c.specular)};
        size_t at = out.vertices.size();
        out.vertices.resize(at + out.stride);
        std::memcpy(&out.vertices[at], screen, 16);
        std::memcpy(&out.vertices[at + 16], &c.pointSize, sizeBytes);
        std::memcpy(&out.vertices[at + 16 + sizeBytes], colors, 8);
        std::memcpy(&out.vertices[at + 24 + sizeBytes], c.tex, texBytes);
    };
    if (type == D3DPT_POINTLIST) {
        out.type = D3DPT_POINTLIST;
        for (UINT i = 0; i < primitiveCount; ++i) {
            ClipVertex v = load(i);
            if (Inside(v, clipping)) emit(v), ++out.count;  // a point outside the view volume is dropped
        }
        return D3D_OK;
    }
    if (type == D3DPT_LINELIST || type == D3DPT_LINESTRIP) {
        out.type = D3DPT_LINELIST;
        for (UINT i = 0; i < primitiveCount; ++i) {
            UINT i0 = type == D3DPT_LINELIST ? 2 * i : i;
            ClipVertex a = load(i0), b = load(i0 + 1);
            if (ClipSegment(a, b, planes)) emit(a), emit(b), ++out.count;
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
        ClipVertex a = load(i0), b = load(i1), c = load(i2);
        if (InsidePlanes(a, planes) && InsidePlanes(b, planes) && InsidePlanes(c, planes)) {
            emit(a), emit(b), emit(c), ++out.count;
            continue;
        }
        std::vector<ClipVertex> poly = ClipPolygon({a, b, c}, planes);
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
