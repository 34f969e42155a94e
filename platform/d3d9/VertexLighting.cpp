// The fixed-function lighting model: per light a diffuse term N·L, a Blinn specular term
// (N·H)^Power with the half vector toward the camera (at the vertex's own direction with a
// local viewer, along -z without), an ambient term, each scaled by distance attenuation and
// the spot cone; plus the global ambient and the emissive colour.
#include "VertexLighting.h"

#include <cmath>
#include <cstring>

namespace d3d9 {

namespace {

float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void Normalize(float* v) {
    const float length = std::sqrt(Dot(v, v));
    // A zero vector is left as it is, since dividing by its length would spread NaN into the
    // lighting sums.
    if (length > 0.0f)
        for (int i = 0; i < 3; ++i) v[i] /= length;
}

// The point is a row vector with w taken as 1, so row 3 adds the translation. The resulting w is
// not computed or divided by.
void TransformPoint(const float p[3], const D3DMATRIX& m, float out[3]) {
    for (int j = 0; j < 3; ++j) out[j] = p[0] * m.m[0][j] + p[1] * m.m[1][j] + p[2] * m.m[2][j] + m.m[3][j];
}

// Row 3 is left out because moving the origin must not change a direction.
void TransformDirection(const float d[3], const D3DMATRIX& m, float out[3]) {
    for (int j = 0; j < 3; ++j) out[j] = d[0] * m.m[0][j] + d[1] * m.m[1][j] + d[2] * m.m[2][j];
}

void Unpack(D3DCOLOR c, float* out) {
    out[0] = float((c >> 16) & 0xFF) / 255.0f;
    out[1] = float((c >> 8) & 0xFF) / 255.0f;
    out[2] = float(c & 0xFF) / 255.0f;
    out[3] = float(c >> 24) / 255.0f;
}

void FromValue(const D3DCOLORVALUE& c, float* out) { out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = c.a; }

}  // namespace

// With row vectors the left matrix acts first, so world times view takes a model-space point to
// camera space.
D3DMATRIX MultiplyMatrices(const D3DMATRIX& a, const D3DMATRIX& b) {
    D3DMATRIX r = {};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
    return r;
}

// Work that is the same for each vertex is done here once. The state is kept by reference and
// Light still reads the material and colour sources from it, so it must outlive this object and
// should not change during the draw.
VertexLighting::VertexLighting(const DeviceState& state, const D3DMATRIX& worldView, const D3DMATRIX& view)
    : state_(state) {
    const DWORD* rs = state.draw.renderStates;
    normalize_ = rs[D3DRS_NORMALIZENORMALS] != FALSE;
    specular_ = rs[D3DRS_SPECULARENABLE] != FALSE;
    localViewer_ = rs[D3DRS_LOCALVIEWER] != FALSE;
    Unpack(rs[D3DRS_AMBIENT], globalAmbient_);

    // Normals go through the inverse transpose of the upper 3×3 of world·view: its cofactors
    // over the determinant.
    const auto& m = worldView.m;
    float cof[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // Taking the indices cyclically gives each cofactor its sign without a separate
            // (-1)^(i+j) factor.
            const int i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            cof[i][j] = m[i1][j1] * m[i2][j2] - m[i1][j2] * m[i2][j1];
        }
    const float det = m[0][0] * cof[0][0] + m[0][1] * cof[0][1] + m[0][2] * cof[0][2];
    // For a uniform scale of 2 the diagonal cofactors are 4 and the determinant 8, so normals
    // scale by 0.5. A matrix with determinant 0 has no inverse, and its upper 3×3 is used as it
    // stands.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) normalMatrix_[i][j] = det != 0.0f ? cof[i][j] / det : m[i][j];

    for (const auto& [index, slot] : state.lights) {
        if (!slot.enabled) continue;
        const D3DLIGHT9& l = slot.light;
        CameraLight c = {};
        c.type = l.Type;
        c.diffuse = l.Diffuse;
        c.specular = l.Specular;
        c.ambient = l.Ambient;
        const float position[3] = {l.Position.x, l.Position.y, l.Position.z};
        const float direction[3] = {l.Direction.x, l.Direction.y, l.Direction.z};
        TransformPoint(position, view, c.position);
        TransformDirection(direction, view, c.direction);
        // Light treats dot products with this direction as cosines, which requires unit length.
        Normalize(c.direction);
        c.range = l.Range;
        c.attenuation[0] = l.Attenuation0, c.attenuation[1] = l.Attenuation1, c.attenuation[2] = l.Attenuation2;
        // Storing cosines lets Light test the cone with a dot product instead of an arccosine per
        // vertex. A wider angle has a smaller cosine, so the comparisons there run the opposite
        // way.
        c.cosHalfTheta = std::cos(l.Theta / 2.0f);
        c.cosHalfPhi = std::cos(l.Phi / 2.0f);
        c.falloff = l.Falloff;
        lights_.push_back(c);
    }
}

void VertexLighting::TransformNormal(const float normal[3], float out[3]) const {
    for (int j = 0; j < 3; ++j)
        out[j] = normal[0] * normalMatrix_[0][j] + normal[1] * normalMatrix_[1][j] + normal[2] * normalMatrix_[2][j];
    // Without this step a scaled model keeps normals of the wrong length, and the diffuse term
    // changes with them: a scale of 2 halves it.
    if (normalize_) Normalize(out);
}

void VertexLighting::Light(const float eye[3], const float n[3], const float* vertexDiffuse,
                           const float* vertexSpecular, float diffuseOut[4], float specularOut[4]) const {
    const DWORD* rs = state_.draw.renderStates;
    const bool colorVertex = rs[D3DRS_COLORVERTEX] != FALSE;
    // A source state that names a vertex colour the format lacks falls back to the material, as
    // does each source when D3DRS_COLORVERTEX is off.
    auto source = [&](DWORD which, const D3DCOLORVALUE& material, float* out) {
        const DWORD s = colorVertex ? rs[which] : DWORD(D3DMCS_MATERIAL);
        if (s == D3DMCS_COLOR1 && vertexDiffuse) std::memcpy(out, vertexDiffuse, 4 * sizeof(float));
        else if (s == D3DMCS_COLOR2 && vertexSpecular) std::memcpy(out, vertexSpecular, 4 * sizeof(float));
        else FromValue(material, out);
    };
    const D3DMATERIAL9& material = state_.material;
    float diffuse[4], ambient[4], emissive[4], specular[4];
    source(D3DRS_DIFFUSEMATERIALSOURCE, material.Diffuse, diffuse);
    source(D3DRS_AMBIENTMATERIALSOURCE, material.Ambient, ambient);
    source(D3DRS_EMISSIVEMATERIALSOURCE, material.Emissive, emissive);
    source(D3DRS_SPECULARMATERIALSOURCE, material.Specular, specular);

    // The global ambient starts the sum, so it is multiplied by the ambient colour at the end like
    // the ambient of each light.
    float ambientSum[3] = {globalAmbient_[0], globalAmbient_[1], globalAmbient_[2]};
    float diffuseSum[3] = {0, 0, 0}, specularSum[3] = {0, 0, 0};
    float toViewer[3] = {0.0f, 0.0f, -1.0f};  // a viewer at infinity behind the camera's image plane
    if (localViewer_) {
        // The camera is the origin of camera space, so the negated position points at the viewer.
        toViewer[0] = -eye[0], toViewer[1] = -eye[1], toViewer[2] = -eye[2];
        Normalize(toViewer);
    }
    for (const CameraLight& l : lights_) {
        float toLight[3];
        float scale = 1.0f;
        // Directional lights have no position, so range, attenuation and cone do not apply and the
        // scale stays 1.
        if (l.type == D3DLIGHT_DIRECTIONAL) {
            toLight[0] = -l.direction[0], toLight[1] = -l.direction[1], toLight[2] = -l.direction[2];
        } else {
            for (int i = 0; i < 3; ++i) toLight[i] = l.position[i] - eye[i];
            const float distance = std::sqrt(Dot(toLight, toLight));
            // Beyond its range a light adds nothing, not even its ambient term.
            if (distance > l.range) continue;
            const float d = l.attenuation[0] + l.attenuation[1] * distance + l.attenuation[2] * distance * distance;
            // With attenuation (1, 0, 0.25) at distance 2 the divisor is 2 and the scale 0.5. A
            // divisor that is not positive, as when all three factors are 0, leaves the light at
            // full strength.
            scale = d > 0.0f ? 1.0f / d : 1.0f;
            Normalize(toLight);
            if (l.type == D3DLIGHT_SPOT) {
                // The sign is turned because toLight runs from the vertex to the light, while
                // direction runs the other way.
                const float rho = -Dot(toLight, l.direction);
                if (rho <= l.cosHalfPhi) continue;
                if (rho <= l.cosHalfTheta) {
                    // The divisor is positive here, since rho lies above cosHalfPhi and not above
                    // cosHalfTheta. For 0.5 and 0.9 a rho of 0.7 gives t = 0.5, and a falloff of 2
                    // turns that into 0.25.
                    const float t = (rho - l.cosHalfPhi) / (l.cosHalfTheta - l.cosHalfPhi);
                    scale *= l.falloff == 1.0f ? t : std::pow(t, l.falloff);
                }
            }
        }
        const float lambert = Dot(n, toLight);
        // Ambient is added before the facing test, so surfaces turned away from the light still
        // receive it; the test then skips both diffuse and specular.
        ambientSum[0] += scale * l.ambient.r, ambientSum[1] += scale * l.ambient.g, ambientSum[2] += scale * l.ambient.b;
        if (lambert <= 0.0f) continue;
        diffuseSum[0] += scale * lambert * l.diffuse.r;
        diffuseSum[1] += scale * lambert * l.diffuse.g;
        diffuseSum[2] += scale * lambert * l.diffuse.b;
        if (!specular_) continue;
        float half[3] = {toViewer[0] + toLight[0], toViewer[1] + toLight[1], toViewer[2] + toLight[2]};
        // If viewer and light are exactly opposite, half is zero, stays zero and fails the test
        // below.
        Normalize(half);
        const float nh = Dot(n, half);
        if (nh <= 0.0f) continue;
        // The highlight is scaled by attenuation and cone but not by lambert.
        const float highlight = scale * std::pow(nh, material.Power);
        specularSum[0] += highlight * l.specular.r;
        specularSum[1] += highlight * l.specular.g;
        specularSum[2] += highlight * l.specular.b;
    }
    for (int i = 0; i < 3; ++i) {
        diffuseOut[i] = emissive[i] + ambient[i] * ambientSum[i] + diffuse[i] * diffuseSum[i];
        specularOut[i] = specular[i] * specularSum[i];
    }
    // Alpha comes straight from the chosen colour sources; lights do not affect it.
    diffuseOut[3] = diffuse[3];
    specularOut[3] = specular[3];
}

}  // namespace d3d9
