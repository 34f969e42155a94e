// Size, level and format rules of the loader, without a device.
#include "texture/TextureChoice.h"

#include <d3dx9core.h>

#include <gtest/gtest.h>

#include <set>

namespace {

// Runs two tables of cases through the functions that pick a texture's size, level count and
// format. Each size case fills a zeroed D3DCAPS9 with the four limits it names, and each format
// case models a device as a set of supported formats queried through a callback. Failures print
// the case name, so a new rule needs only a new row.
TEST(TextureSize, RequestsLevelsAndLimits) {
    struct Case {
        const char* name;
        DWORD textureCaps;
        DWORD maxWidth, maxHeight, maxAspect;
        UINT width, height, levels;  // requested
        UINT imageWidth, imageHeight;
        d3dx::TextureSize expected;
    };
    const DWORD MIP = D3DPTEXTURECAPS_MIPMAP, POW2 = D3DPTEXTURECAPS_POW2, COND = D3DPTEXTURECAPS_NONPOW2CONDITIONAL;
    // A full chain halves the larger side down to 1: 10x3 gives 10, 5, 2, 1, so 4 levels. Under a
    // limit of 300 with POW2, 1000 becomes 256, the largest power of two that fits, while 20
    // rounds up to 32. An aspect limit of 4 raises the short side of 64x2 to 64 / 4 = 16. The
    // conditional flag spares 5x3 from rounding when one level is requested.
    const Case cases[] = {
        {"file size, full chain", MIP, 4096, 4096, 0, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 64, 32, {64, 32, 7}},
        {"zero means default", MIP, 4096, 4096, 0, 0, 0, 0, 10, 3, {10, 3, 4}},
        {"explicit size", MIP, 4096, 4096, 0, 16, 8, D3DX_DEFAULT, 3, 3, {16, 8, 5}},
        {"levels capped to the chain", MIP, 4096, 4096, 0, 0, 0, 40, 4, 4, {4, 4, 3}},
        {"levels from file", MIP, 4096, 4096, 0, 0, 0, D3DX_FROM_FILE, 4, 4, {4, 4, 1}},
        {"conditional keeps one level", MIP | POW2 | COND, 4096, 4096, 0, 0, 0, 1, 5, 3, {5, 3, 1}},
        {"pow2 rounds up", MIP | POW2, 4096, 4096, 0, 0, 0, 1, 33, 17, {64, 32, 1}},
        {"clamped to the limit", MIP, 256, 128, 0, 0, 0, D3DX_DEFAULT, 1000, 1000, {256, 128, 9}},
        {"pow2 under a non-pow2 limit", MIP | POW2, 300, 300, 0, 0, 0, 1, 1000, 20, {256, 32, 1}},
        {"aspect ratio widened", MIP, 4096, 4096, 4, 0, 0, 1, 64, 2, {64, 16, 1}},
    };
    for (const Case& c : cases) {
        D3DCAPS9 caps{};
        caps.TextureCaps = c.textureCaps;
        caps.MaxTextureWidth = c.maxWidth;
        caps.MaxTextureHeight = c.maxHeight;
        caps.MaxTextureAspectRatio = c.maxAspect;
        d3dx::TextureSize size = d3dx::ChooseTextureSize(caps, c.width, c.height, c.levels, c.imageWidth, c.imageHeight);
        EXPECT_EQ(size.width, c.expected.width) << c.name;
        EXPECT_EQ(size.height, c.expected.height) << c.name;
        EXPECT_EQ(size.levels, c.expected.levels) << c.name;
    }
}

TEST(TextureFormat, FromTheFileAndFallbacks) {
    struct Case {
        const char* name;
        D3DFORMAT requested;
        bool alpha, grey;
        std::set<D3DFORMAT> supported;
        D3DFORMAT expected;
    };
    const std::set<D3DFORMAT> common = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_L8, D3DFMT_R5G6B5, D3DFMT_A4R4G4B4};
    // An unsupported request falls back by its own alpha, not the image's: A1R5G5B5 gives A8R8G8B8
    // even for an opaque file. DXT1 shows that device support is not enough, as it is passed over
    // although the set contains it. When no candidate is left, the result is D3DFMT_UNKNOWN.
    const Case cases[] = {
        {"opaque", D3DFMT_UNKNOWN, false, false, common, D3DFMT_X8R8G8B8},
        {"alpha", D3DFMT_UNKNOWN, true, false, common, D3DFMT_A8R8G8B8},
        {"grey", D3DFMT_UNKNOWN, false, true, common, D3DFMT_L8},
        {"grey with alpha", D3DFMT_UNKNOWN, true, true, common, D3DFMT_A8R8G8B8},
        {"grey without L8", D3DFMT_UNKNOWN, false, true, {D3DFMT_X8R8G8B8}, D3DFMT_X8R8G8B8},
        {"alpha on a 16-bit device", D3DFMT_UNKNOWN, true, false, {D3DFMT_R5G6B5, D3DFMT_A4R4G4B4}, D3DFMT_A4R4G4B4},
        {"opaque on a 16-bit device", D3DFMT_UNKNOWN, false, false, {D3DFMT_R5G6B5}, D3DFMT_R5G6B5},
        {"requested and supported", D3DFMT_R5G6B5, true, false, common, D3DFMT_R5G6B5},
        {"requested, not supported", D3DFMT_A1R5G5B5, false, false, common, D3DFMT_A8R8G8B8},
        {"requested, not writable", D3DFMT_DXT1, false, false, {D3DFMT_DXT1, D3DFMT_X8R8G8B8}, D3DFMT_X8R8G8B8},
        {"nothing usable", D3DFMT_UNKNOWN, false, false, {D3DFMT_DXT1}, D3DFMT_UNKNOWN},
    };
    for (const Case& c : cases) {
        D3DFORMAT chosen = d3dx::ChooseTextureFormat(c.requested, c.alpha, c.grey,
                                                     [&](D3DFORMAT f) { return c.supported.count(f) != 0; });
        EXPECT_EQ(chosen, c.expected) << c.name;
    }
}

}  // namespace
