// Cube and volume sampling: the face a direction picks and where it lands on it, clamping at
// face edges, trilinear filtering in space, and the level of detail along w.
#include "SampleTexture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace d3d9pipe::test {
namespace {

// Texels of every face or slice in A8R8G8B8: red = face or slice, green = x, blue = y.
struct KindTexture {
    TextureView view;
    std::vector<std::vector<uint8_t>> memory;

    static D3DCOLOR Texel(uint32_t layer, uint32_t x, uint32_t y) {
        return D3DCOLOR_ARGB(0xFF, layer * 0x20, x * 0x10, y * 0x10);
    }

    // A cube of the given edge: one level.
    static KindTexture Cube(uint32_t edge) {
        KindTexture t;
        t.view.kind = TEXTURE_CUBE;
        t.view.levelCount = 1;
        for (uint32_t face = 0; face < CUBE_FACES; ++face) {
            SurfaceView& v = face == 0 ? t.view.levels[0] : t.view.cubeFaces[face - 1][0];
            v = t.Layer(edge, edge, 1, [face](uint32_t x, uint32_t y, uint32_t) { return Texel(face, x, y); });
        }
        return t;
    }

    // A volume with its texels as given by texel(x, y, z) (Texel(z, x, y) by default).
    template <class F>
    static KindTexture Volume(uint32_t w, uint32_t h, uint32_t d, F texel) {
        KindTexture t;
        t.view.kind = TEXTURE_VOLUME;
        t.view.levelCount = 1;
        t.view.levels[0] = t.Layer(w, h, d, texel);
        return t;
    }

    template <class F>
    SurfaceView Layer(uint32_t w, uint32_t h, uint32_t d, F texel) {
        memory.emplace_back(size_t(w) * h * d * 4);
        SurfaceView v;
        v.bits = memory.back().data();
        v.pitch = int32_t(w * 4);
        v.width = w;
        v.height = h;
        v.depth = d;
        v.slicePitch = int64_t(w) * h * 4;
        v.format = D3DFMT_A8R8G8B8;
        for (uint32_t z = 0; z < d; ++z)
            for (uint32_t y = 0; y < h; ++y)
                for (uint32_t x = 0; x < w; ++x) {
                    D3DCOLOR c = texel(x, y, z);
                    std::memcpy(v.bits + z * v.slicePitch + y * v.pitch + x * 4, &c, 4);
                }
        return v;
    }
};

SamplerSettings Filter(DWORD filter) {
    SamplerSettings s;
    s.magFilter = s.minFilter = filter;
    return s;
}

D3DCOLOR ToD3D(const Color4& c) {
    auto b = [](float v) { return uint32_t(v * 255.0f + 0.5f); };
    return D3DCOLOR_ARGB(b(c.a), b(c.r), b(c.g), b(c.b));
}

TEST(CubeSampling, TheMajorAxisPicksTheFaceAndTheOtherTwoPlaceTheTexel) {
    // Face layout of the platform: looking along the face's axis, u runs along -z, +z, +x, +x, +x,
    // -x and v down along -y, -y, +z, -z, -y, -y for +X, -X, +Y, -Y, +Z, -Z.
    struct Case {
        float d[3];
        uint32_t face, x, y;
    };
    const Case cases[] = {
        {{1, 0.5f, 0.5f}, D3DCUBEMAP_FACE_POSITIVE_X, 0, 0},   {{1, -0.5f, -0.5f}, D3DCUBEMAP_FACE_POSITIVE_X, 1, 1},
        {{-1, 0.5f, 0.5f}, D3DCUBEMAP_FACE_NEGATIVE_X, 1, 0},  {{0.5f, 1, 0.5f}, D3DCUBEMAP_FACE_POSITIVE_Y, 1, 1},
        {{0.5f, -1, 0.5f}, D3DCUBEMAP_FACE_NEGATIVE_Y, 1, 0},  {{0.5f, 0.5f, 1}, D3DCUBEMAP_FACE_POSITIVE_Z, 1, 0},
        {{0.5f, 0.5f, -1}, D3DCUBEMAP_FACE_NEGATIVE_Z, 0, 0},  {{-0.5f, -0.5f, -2}, D3DCUBEMAP_FACE_NEGATIVE_Z, 1, 1},
        // Ties go to z, then y; the zero direction reads the centre of +Z.
        {{1, 1, 1}, D3DCUBEMAP_FACE_POSITIVE_Z, 1, 0},        {{-1, -1, 0.5f}, D3DCUBEMAP_FACE_NEGATIVE_Y, 0, 0},
        {{0, 0, 0}, D3DCUBEMAP_FACE_POSITIVE_Z, 1, 1},
    };
    KindTexture t = KindTexture::Cube(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.d[0] << ", " << c.d[1] << ", " << c.d[2]);
        float u, v;
        EXPECT_EQ(CubeFace(c.d, &u, &v), c.face);
        EXPECT_EQ(ToD3D(SampleTextureAt(t.view, Filter(D3DTEXF_POINT), c.d, 0.0f)), KindTexture::Texel(c.face, c.x, c.y));
    }
}

TEST(CubeSampling, LinearFilteringClampsAtTheFaceEdgeWhateverTheAddressMode) {
    KindTexture t = KindTexture::Cube(2);
    SamplerSettings s = Filter(D3DTEXF_LINEAR);
    s.addressU = s.addressV = D3DTADDRESS_WRAP;
    // +Z at u = 0.99, v = 0.25: between texel columns 1 and (wrapped) 0, but clamped to column 1.
    const float d[3] = {0.98f, 0.5f, 1.0f};
    EXPECT_EQ(ToD3D(SampleTextureAt(t.view, s, d, 0.0f)), KindTexture::Texel(D3DCUBEMAP_FACE_POSITIVE_Z, 1, 0));
}

TEST(VolumeSampling, LinearMixesTheEightNeighboursByTheirFractionsInSpace) {
    // Red = 0x40 x + 0x20 y + 0x80 z, linear in each direction, so the filter gives the plane.
    KindTexture t = KindTexture::Volume(2, 2, 2, [](uint32_t x, uint32_t y, uint32_t z) {
        return D3DCOLOR_ARGB(0xFF, 0x40 * x + 0x20 * y + 0x80 * z, 0, 0);
    });
    SamplerSettings s = Filter(D3DTEXF_LINEAR);
    s.addressU = s.addressV = s.addressW = D3DTADDRESS_CLAMP;
    struct Case {
        float c[3];
        float fx, fy, fz;  // fractions from texel 0 towards texel 1
    };
    const Case cases[] = {{{0.5f, 0.5f, 0.5f}, 0.5f, 0.5f, 0.5f},
                          {{0.375f, 0.625f, 0.5f}, 0.25f, 0.75f, 0.5f},
                          {{0.5f, 0.5f, 0.375f}, 0.5f, 0.5f, 0.25f},
                          {{0.5f, 0.5f, 0.95f}, 0.5f, 0.5f, 1.0f}};  // clamped beyond the last centre
    for (const Case& c : cases) {
        float want = (0x40 * c.fx + 0x20 * c.fy + 0x80 * c.fz) / 255.0f;
        EXPECT_NEAR(SampleTextureAt(t.view, s, c.c, 0.0f).r, want, 1e-6f) << c.c[0] << " " << c.c[1] << " " << c.c[2];
    }
    // Point sampling takes the slice the coordinate falls in.
    const float c[3] = {0.25f, 0.25f, 0.75f};
    EXPECT_FLOAT_EQ(SampleTextureAt(t.view, Filter(D3DTEXF_POINT), c, 0.0f).r, 128.0f / 255.0f);
}

TEST(VolumeSampling, WrapsAndClampsWLikeUAndV) {
    KindTexture t = KindTexture::Volume(1, 1, 4, [](uint32_t, uint32_t, uint32_t z) { return KindTexture::Texel(z, 0, 0); });
    const float w = 1.375f;  // slice index 5
    const std::pair<DWORD, uint32_t> modes[] = {
        {D3DTADDRESS_WRAP, 1}, {D3DTADDRESS_MIRROR, 2}, {D3DTADDRESS_CLAMP, 3}, {D3DTADDRESS_MIRRORONCE, 3}};
    for (auto [mode, slice] : modes) {
        SamplerSettings s = Filter(D3DTEXF_POINT);
        s.addressW = mode;
        const float c[3] = {0.5f, 0.5f, w};
        EXPECT_EQ(ToD3D(SampleTextureAt(t.view, s, c, 0.0f)), KindTexture::Texel(slice, 0, 0)) << "mode " << mode;
    }
}

TEST(VolumeSampling, TheLevelOfDetailCountsTheStepAlongW) {
    KindTexture t = KindTexture::Volume(4, 4, 16, [](uint32_t, uint32_t, uint32_t) { return 0u; });
    // One pixel right moves w by 1/4 of 16 slices: 4 texels per pixel.
    const float quad[4][3] = {{0.5f, 0.5f, 0.0f}, {0.5f, 0.5f, 0.25f}, {0.5f, 0.5f, 0.0f}, {0.5f, 0.5f, 0.25f}};
    EXPECT_FLOAT_EQ(TextureQuadLod(t.view, quad), 2.0f);
    const float dx[3] = {0, 0, 0.5f}, dy[3] = {0.25f, 0, 0};
    EXPECT_FLOAT_EQ(TextureGradientLod(t.view, quad[0], dx, dy), 3.0f);
}

}  // namespace
}  // namespace d3d9pipe::test
