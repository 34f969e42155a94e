// Test fixture for the pipeline: owned surfaces, a default DrawState, and vertex builders.
#pragma once

#include "Pipeline.h"

#include <cstring>
#include <vector>

namespace d3d9pipe::test {

// A surface with its own memory.
struct OwnedSurface {
    std::vector<uint8_t> memory;
    SurfaceView view;

    OwnedSurface(uint32_t width, uint32_t height, D3DFORMAT format) {
        view.width = width;
        view.height = height;
        view.format = format;
        view.pitch = int32_t(width * BytesPerPixel(format) + 4);  // padded rows catch pitch mistakes
        memory.assign(size_t(view.pitch) * height, 0);
        view.bits = memory.data();
    }
    uint8_t* At(uint32_t x, uint32_t y) { return view.bits + size_t(y) * view.pitch + x * BytesPerPixel(view.format); }
    D3DCOLOR Get(uint32_t x, uint32_t y) { return DecodeToD3DColor(view.format, At(x, y)); }
    void Set(uint32_t x, uint32_t y, D3DCOLOR c) { EncodeD3DColor(view.format, c, At(x, y)); }
    void Fill(D3DCOLOR c) {
        for (uint32_t y = 0; y < view.height; ++y)
            for (uint32_t x = 0; x < view.width; ++x) Set(x, y, c);
    }
    // Every texel from the generator, row by row.
    template <class Random>
    void FillRandom(Random& rng) {
        for (uint32_t y = 0; y < view.height; ++y)
            for (uint32_t x = 0; x < view.width; ++x) Set(x, y, D3DCOLOR(rng()));
    }
};

// A one-level texture with its own memory.
struct OwnedTexture {
    OwnedSurface level;
    TextureView view;
    OwnedTexture(uint32_t width, uint32_t height, D3DFORMAT format) : level(width, height, format) {
        view.levelCount = 1;
        view.levels[0] = level.view;
    }
};

// Vertex with position, diffuse and one texture coordinate set (D3DFVF_XYZRHW|DIFFUSE|TEX1).
struct ColorTexVertex {
    float x, y, z, rhw;
    D3DCOLOR diffuse;
    float u, v;
};
constexpr DWORD COLOR_TEX_FVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Vertex as the demo's point and bilinear panels use it (D3DFVF_XYZRHW|TEX1).
struct TexVertex {
    float x, y, z, rhw, u, v;
};
constexpr DWORD TEX_FVF = D3DFVF_XYZRHW | D3DFVF_TEX1;

// A state with the documented defaults, the given target and a full viewport.
inline DrawState MakeState(OwnedSurface& target) {
    DrawState s;
    SetDefaultStates(s, false);
    s.renderTarget = target.view;
    s.viewport = {0, 0, target.view.width, target.view.height, 0.0f, 1.0f};
    s.scissorRect = {0, 0, LONG(target.view.width), LONG(target.view.height)};
    return s;
}

// The demo's panel: a fan from (x0, y0) to (x0 + w, y0 + h) with base texture coordinates 0..1.
inline std::vector<TexVertex> PanelFan(float x0, float y0, float w, float h) {
    return {{x0, y0, 0, 1, 0, 0}, {x0 + w, y0, 0, 1, 1, 0}, {x0 + w, y0 + h, 0, 1, 1, 1}, {x0, y0 + h, 0, 1, 0, 1}};
}

template <class V>
HRESULT DrawFan(const DrawState& s, const std::vector<V>& v, PipelineKind kind = PipelineKind::Reference) {
    return Draw(s, kind, D3DPT_TRIANGLEFAN, uint32_t(v.size() - 2), reinterpret_cast<const uint8_t*>(v.data()),
                sizeof(V));
}

// The target's bytes followed by the depth-stencil buffer's, for comparing whole results.
inline std::vector<uint8_t> TargetAndDepthBytes(const OwnedSurface& target, const OwnedSurface& depth) {
    std::vector<uint8_t> bytes = target.memory;
    bytes.insert(bytes.end(), depth.memory.begin(), depth.memory.end());
    return bytes;
}

inline uint8_t Channel(D3DCOLOR c, int shift) { return uint8_t((c >> shift) & 0xFF); }

}  // namespace d3d9pipe::test
