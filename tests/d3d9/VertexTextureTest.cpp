// Vertex texture fetch: texldl in vs_3_0 shaders reading the four vertex samplers, each texture
// format's channels, the level of detail, filters and address modes the sampler states choose,
// the samplers as device and state-block state, and a height map displaced by it on HAL and REF.
// Sampled values are read back exactly through ProcessVertices.
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "D3D9Fixture.h"
#include "VertexReadBack.h"
#include "VertexShaderCode.h"

namespace d3d9test {
namespace {

// The device calls name a vertex sampler by this number and those following it, while a shader
// names the same sampler by its register, s0 to s3. Sampler 0 of the device is a pixel sampler, so
// the two numberings must not be mixed.
constexpr DWORD VS0 = D3DVERTEXTEXTURESAMPLER0;

// dcl_position v0, dcl_texcoord v1; o0 = v0, o1 = texldl(v1, s[sampler]) with the sampler's
// swizzle; s[sampler] declared of the given type, the others 2-D.
std::vector<DWORD> FetchShader(DWORD sampler, DWORD swizzle = XYZW, DWORD type = D3DSTT_2D) {
    Code code(D3DVS_VERSION(3, 0));
    code.Dcl(D3DDECLUSAGE_POSITION, 0, D3DSPR_INPUT, 0);
    code.Dcl(D3DDECLUSAGE_TEXCOORD, 0, D3DSPR_INPUT, 1);
    code.Dcl(D3DDECLUSAGE_POSITION, 0, D3DSPR_OUTPUT, 0);
    code.Dcl(D3DDECLUSAGE_TEXCOORD, 0, D3DSPR_OUTPUT, 1);
    // All four samplers are declared whichever one is read, so a shader stays valid with textures
    // bound to the others. Only the sampler being fetched takes the requested type.
    for (DWORD s = 0; s < 4; ++s) code.DclSampler(s == sampler ? type : DWORD(D3DSTT_2D), s);
    code.I(D3DSIO_MOV, {Dst(D3DSPR_OUTPUT, 0), Src(D3DSPR_INPUT, 0)});
    // texldl takes the level of detail from the w component of its coordinate, here v1.w. The
    // swizzle sits on the sampler operand, so it reorders the channels fetched and not the
    // coordinate.
    code.I(D3DSIO_TEXLDL, {Dst(D3DSPR_OUTPUT, 1), Src(D3DSPR_INPUT, 1), Src(D3DSPR_SAMPLER, sampler, swizzle)});
    return code.End();
}

// The tests bind textures and sampler states on the fixture's device, then call Fetch with a
// shader from FetchShader. Fetch leaves textures and sampler states as it finds them, so a test
// has to undo its own bindings.
class VertexTextureTest : public D3D9Test {
protected:
    void SetUp() override {
        D3D9Test::SetUp();
        // The tests read results through vertex processing, so a small back buffer is enough. A
        // fatal failure here keeps the test body from running without a device.
        ASSERT_EQ(Create(Windowed(16, 16, D3DFMT_A8R8G8B8)), D3D_OK);
    }

    // A managed texture whose texel (x, y) of each level is written by fill(level, x, y, bytes).
    IDirect3DTexture9* LevelTexture(UINT width, UINT height, UINT levels, D3DFORMAT format,
                                    const std::function<void(UINT, UINT, UINT, uint8_t*)>& fill,
                                    IDirect3DDevice9* d = nullptr) {
        // Textures belong to the device that made them, so a test drawing on a second device has
        // to pass it as d.
        if (!d) d = device;
        IDirect3DTexture9* t = nullptr;
        // A helper that returns a value cannot use the ASSERT macros, which return void. Failure
        // is recorded with EXPECT and reported to the caller as null.
        EXPECT_EQ(d->CreateTexture(width, height, levels, 0, format, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
        if (!t) return nullptr;
        // Bytes per texel, needed to step along a row. A format not named here is taken to be 16
        // bytes wide, which holds for A32B32G32R32F; a narrower format has to be added before it
        // is used.
        const UINT bytes = format == D3DFMT_A8R8G8B8 || format == D3DFMT_R32F ? 4
                           : format == D3DFMT_R16F                            ? 2
                           : format == D3DFMT_A16B16G16R16F || format == D3DFMT_G32R32F ? 8
                                                                                         : 16;
        for (UINT level = 0; level < t->GetLevelCount(); ++level) {
            D3DLOCKED_RECT r;
            EXPECT_EQ(t->LockRect(level, &r, nullptr, 0), D3D_OK);
            // Each level halves both sizes but no size falls below 1: a 4x1 texture has levels
            // 4x1, 2x1 and 1x1. Rows are stepped by the pitch the lock returned, because it may be
            // larger than width times bytes.
            for (UINT y = 0; y < std::max(1u, height >> level); ++y)
                for (UINT x = 0; x < std::max(1u, width >> level); ++x)
                    fill(level, x, y, static_cast<uint8_t*>(r.pBits) + y * r.Pitch + x * bytes);
            t->UnlockRect(level);
        }
        // The caller owns the reference and must release it.
        return t;
    }

    // What the shader's texldl reads at (u, v, w) and the level of detail lod.
    std::array<float, 4> Fetch(const std::vector<DWORD>& shader, float u, float v, float lod, float w = 0) {
        // The order differs from the parameters: w is the third texture coordinate and lod goes
        // last, into the component texldl reads as the level. Only volume and cube fetches need w.
        const float vertex[7] = {0, 0, 0.5f, u, v, w, lod};
        IDirect3DVertexBuffer9* source = FilledVertexBuffer(device, vertex, sizeof vertex);
        // The position takes bytes 0 to 11 and the four-component coordinate bytes 12 to 27,
        // matching the seven floats of the vertex.
        const D3DVERTEXELEMENT9 inputs[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                            {0, 12, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                            D3DDECL_END()};
        // The output vertex is 32 bytes, a four-float position followed by the four floats
        // fetched. The flexible vertex format passed below describes the same layout, so a change
        // to one must be made to both.
        const D3DVERTEXELEMENT9 outputs[] = {{0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITIONT, 0},
                                             {0, 16, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                             D3DDECL_END()};
        IDirect3DVertexDeclaration9* decl = nullptr;
        EXPECT_EQ(device->CreateVertexDeclaration(inputs, &decl), D3D_OK);
        IDirect3DVertexShader9* vs = nullptr;
        EXPECT_EQ(device->CreateVertexShader(shader.data(), &vs), D3D_OK);
        device->SetVertexDeclaration(decl);
        device->SetStreamSource(0, source, 0, sizeof vertex);
        device->SetVertexShader(vs);
        const std::vector<float> out =
            ProcessedFloats(device, 0, 1, D3DFVF_XYZRHW | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE4(0), 32, outputs);
        // The shader, stream and declaration are unbound before their references are dropped, so
        // the next Fetch starts from a clean input setup.
        device->SetVertexShader(nullptr);
        device->SetStreamSource(0, nullptr, 0, 0);
        device->SetVertexDeclaration(nullptr);
        vs->Release();
        decl->Release();
        source->Release();
        // Floats 0 to 3 are the position; 4 to 7 are o1, the texldl result.
        return {out[4], out[5], out[6], out[7]};
    }
};

// Within four ulps: colour channels are scaled from 8 bits by the decoder's own arithmetic.
void ExpectNear(const std::array<float, 4>& got, const std::array<float, 4>& want) {
    for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(got[c], want[c]) << "component " << c;
}

// Writes the values one after another in memory order. Callers name T explicitly because it fixes
// the size of each element: a plain 2 in a Put<float> list is stored as a four-byte float. memcpy
// keeps this valid for a byte pointer of any alignment.
template <class T>
void Put(uint8_t* at, std::initializer_list<T> values) {
    size_t i = 0;
    for (T v : values) std::memcpy(at + sizeof(T) * i++, &v, sizeof(T));
}

// Each format is first asked for through CheckDeviceFormat and then sampled from a 1x1 texture, so
// the coordinates cannot affect the result. Channels a format lacks are expected to read as 1.
TEST_F(VertexTextureTest, EveryTextureFormatIsOfferedAndReadsItsChannels) {
    // 0x3E00 is 1.5 and 0xB800 is -0.5 as halves.
    struct Case {
        D3DFORMAT format;
        std::function<void(uint8_t*)> texel;
        // Two bits per result component, x in the lowest. 0x1B is 00 01 10 11 in binary, so x
        // takes w, y takes z, z takes y and w takes x, turning (2, -0.5, 0.125, 7) into (7, 0.125,
        // -0.5, 2).
        DWORD swizzle;
        // In the order red, green, blue, alpha, whatever the order in memory. The A8R8G8B8 texel
        // 0x80402010 has alpha 0x80 in its top byte, yet x expects the red 0x40.
        std::array<float, 4> expected;
    } const cases[] = {
        {D3DFMT_R32F, [](uint8_t* p) { Put<float>(p, {-3.5f}); }, XYZW, {-3.5f, 1, 1, 1}},
        {D3DFMT_G32R32F, [](uint8_t* p) { Put<float>(p, {1e5f, 0.25f}); }, XYZW, {1e5f, 0.25f, 1, 1}},
        {D3DFMT_A32B32G32R32F, [](uint8_t* p) { Put<float>(p, {2, -0.5f, 0.125f, 7}); }, XYZW, {2, -0.5f, 0.125f, 7}},
        {D3DFMT_A32B32G32R32F, [](uint8_t* p) { Put<float>(p, {2, -0.5f, 0.125f, 7}); }, 0x1B, {7, 0.125f, -0.5f, 2}},
        {D3DFMT_R16F, [](uint8_t* p) { Put<uint16_t>(p, {0x3E00}); }, XYZW, {1.5f, 1, 1, 1}},
        {D3DFMT_A16B16G16R16F, [](uint8_t* p) { Put<uint16_t>(p, {0xB800, 0x3E00, 0, 0x3C00}); }, XYZW, {-0.5f, 1.5f, 0, 1}},
        {D3DFMT_A8R8G8B8, [](uint8_t* p) { Put<uint32_t>(p, {0x80402010u}); }, XYZW,
         {0x40 / 255.0f, 0x20 / 255.0f, 0x10 / 255.0f, 0x80 / 255.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " swizzle " << c.swizzle);
        EXPECT_EQ(runtime->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_QUERY_VERTEXTEXTURE,
                                             D3DRTYPE_TEXTURE, c.format),
                  D3D_OK);
        IDirect3DTexture9* t = LevelTexture(1, 1, 1, c.format, [&](UINT, UINT, UINT, uint8_t* p) { c.texel(p); });
        device->SetTexture(VS0, t);
        ExpectNear(Fetch(FetchShader(0, c.swizzle), 0.5f, 0.5f, 0), c.expected);
        // Unbinding comes before the release, so the sampler does not carry one format's texture
        // into the next case.
        device->SetTexture(VS0, nullptr);
        t->Release();
    }
    // Textures of every kind are sampled; surfaces are not textures, and a depth format is none.
    for (D3DRESOURCETYPE type : {D3DRTYPE_CUBETEXTURE, D3DRTYPE_VOLUMETEXTURE})
        EXPECT_EQ(runtime->CheckDeviceFormat(0, D3DDEVTYPE_REF, D3DFMT_X8R8G8B8, D3DUSAGE_QUERY_VERTEXTEXTURE, type,
                                             D3DFMT_R32F),
                  D3D_OK);
    EXPECT_EQ(runtime->CheckDeviceFormat(0, D3DDEVTYPE_REF, D3DFMT_X8R8G8B8, D3DUSAGE_QUERY_VERTEXTEXTURE,
                                         D3DRTYPE_SURFACE, D3DFMT_R32F),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(runtime->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_QUERY_VERTEXTEXTURE,
                                         D3DRTYPE_TEXTURE, D3DFMT_D24S8),
              D3DERR_NOTAVAILABLE);
}

// Each case changes a few states of vertex sampler 0, fetches once and puts the states back. The
// cases without states rely on the defaults: point filtering, no mip filter and wrapping. The
// level values differ by powers of ten, so a result shows which level was read.
TEST_F(VertexTextureTest, TheLevelOfDetailFiltersAndAddressModesComeFromTheVertexSampler) {
    // An R32F 4x1 texture with levels 4x1 (0, 1, 2, 3), 2x1 (10, 20) and 1x1 (100).
    const float levels[3][4] = {{0, 1, 2, 3}, {10, 20}, {100}};
    // x stays below the width of the level, so the zeros that pad the shorter rows of the table
    // are not written to the texture.
    IDirect3DTexture9* t = LevelTexture(4, 1, 3, D3DFMT_R32F, [&](UINT level, UINT x, UINT, uint8_t* p) {
        Put<float>(p, {levels[level][x]});
    });
    device->SetTexture(VS0, t);
    struct State {
        D3DSAMPLERSTATETYPE type;
        DWORD value;
    };
    struct Case {
        const char* what;
        std::vector<State> states;
        // At u 0.6, level 0 gives 0.6 * 4 = 2.4, texel 2, and level 1 gives 0.6 * 2 = 1.2, texel
        // 1, which holds 20. The bias 0x3F800000 is the bit pattern of 1.0f, so level 1 becomes 2
        // and reads 100. Linear filtering measures from texel centres: 0.5 * 4 - 0.5 = 1.5. The
        // level of -1 there selects magnification.
        float u, lod, expected;
    } const cases[] = {
        {"point at level 0 (u 0.6: texel 2.4)", {}, 0.6f, 0, 2},
        {"without a mip filter the level is 0", {}, 0.6f, 2, 2},
        {"nearest level 1", {{D3DSAMP_MIPFILTER, D3DTEXF_POINT}}, 0.6f, 1, 20},
        {"nearest level of 1.4 is 1", {{D3DSAMP_MIPFILTER, D3DTEXF_POINT}}, 0.6f, 1.4f, 20},
        {"beyond the last level", {{D3DSAMP_MIPFILTER, D3DTEXF_POINT}}, 0.6f, 9, 100},
        {"linear between levels 1 and 2", {{D3DSAMP_MIPFILTER, D3DTEXF_LINEAR}}, 0.6f, 1.25f, 20 + 0.25f * 80},
        {"MAXMIPLEVEL is the most detailed level", {{D3DSAMP_MIPFILTER, D3DTEXF_POINT}, {D3DSAMP_MAXMIPLEVEL, 1}}, 0.6f, 0, 20},
        {"the LOD bias adds", {{D3DSAMP_MIPFILTER, D3DTEXF_POINT}, {D3DSAMP_MIPMAPLODBIAS, 0x3F800000}}, 0.6f, 1, 100},
        {"linear magnification halfway between texels 1 and 2", {{D3DSAMP_MAGFILTER, D3DTEXF_LINEAR}}, 0.5f, -1, 1.5f},
        {"wrap (texel 6.4)", {}, 1.6f, 0, 2},
        {"clamp", {{D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP}}, 1.6f, 0, 3},
        {"mirror (texel 6.4 is texel 1)", {{D3DSAMP_ADDRESSU, D3DTADDRESS_MIRROR}}, 1.6f, 0, 1},
        {"border", {{D3DSAMP_ADDRESSU, D3DTADDRESS_BORDER}, {D3DSAMP_BORDERCOLOR, 0xFF400000}}, 1.6f, 0, 0x40 / 255.0f},
    };
    const std::vector<DWORD> shader = FetchShader(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The old values are kept per state and restored in the same order. That works as long as
        // a case lists a state once; a repeated state would be left at its first new value.
        std::vector<DWORD> before(c.states.size());
        for (size_t i = 0; i < c.states.size(); ++i) {
            device->GetSamplerState(VS0, c.states[i].type, &before[i]);
            device->SetSamplerState(VS0, c.states[i].type, c.states[i].value);
        }
        // v 0.5 is the middle of the single row, and only x is compared because R32F stores
        // nothing else.
        EXPECT_FLOAT_EQ(Fetch(shader, c.u, 0.5f, c.lod)[0], c.expected);
        for (size_t i = 0; i < c.states.size(); ++i) device->SetSamplerState(VS0, c.states[i].type, before[i]);
    }
    // The pixel sampler of the same number is another sampler: its states and texture are not read.
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetTexture(0, nullptr);
    // At u 1.6 wrapping gives texel 2, while the clamping just set on pixel sampler 0 would give
    // 3. The result 2 shows that the vertex sampler's own state and texture were used.
    EXPECT_EQ(Fetch(shader, 1.6f, 0.5f, 0)[0], 2.0f);
    // Each vertex sampler reads its own texture; one without a texture reads (0, 0, 0, 1).
    IDirect3DTexture9* other = LevelTexture(1, 1, 1, D3DFMT_R32F, [](UINT, UINT, UINT, uint8_t* p) { Put<float>(p, {-8}); });
    device->SetTexture(D3DVERTEXTEXTURESAMPLER3, other);
    // The shader's s3 pairs with the device's D3DVERTEXTEXTURESAMPLER3. The texture has one texel,
    // so u 0.6 reads -8.
    EXPECT_EQ(Fetch(FetchShader(3), 0.6f, 0.5f, 0)[0], -8.0f);
    // Nothing is bound to the third vertex sampler, although the ones on either side of the gap,
    // the first and fourth, have textures.
    EXPECT_EQ(Fetch(FetchShader(2), 0.6f, 0.5f, 0), (std::array<float, 4>{0, 0, 0, 1}));
    device->SetTexture(VS0, nullptr);
    device->SetTexture(D3DVERTEXTEXTURESAMPLER3, nullptr);
    other->Release();
    t->Release();
}

TEST_F(VertexTextureTest, CubeAndVolumeSamplersReadTheirKindOfTexture) {
    // An R32F 1x1x2 volume of slices 5 and 6, and an R32F cube whose face f holds 10 + f.
    IDirect3DVolumeTexture9* volume = nullptr;
    ASSERT_EQ(device->CreateVolumeTexture(1, 1, 2, 1, 0, D3DFMT_R32F, D3DPOOL_MANAGED, &volume, nullptr), D3D_OK);
    D3DLOCKED_BOX box;
    ASSERT_EQ(volume->LockBox(0, &box, nullptr, 0), D3D_OK);
    Put<float>(static_cast<uint8_t*>(box.pBits), {5});
    // The second slice starts SlicePitch bytes after the first, which need not equal the size of
    // one texel.
    Put<float>(static_cast<uint8_t*>(box.pBits) + box.SlicePitch, {6});
    volume->UnlockBox(0);
    IDirect3DCubeTexture9* cube = nullptr;
    ASSERT_EQ(device->CreateCubeTexture(1, 1, 0, D3DFMT_R32F, D3DPOOL_MANAGED, &cube, nullptr), D3D_OK);
    // The faces are numbered +X, -X, +Y, -Y, +Z, -Z from 0, so the value read back names the face:
    // 13 is face 3, -Y.
    for (int f = 0; f < 6; ++f) {
        D3DLOCKED_RECT r;
        ASSERT_EQ(cube->LockRect(D3DCUBEMAP_FACES(f), 0, &r, nullptr, 0), D3D_OK);
        Put<float>(static_cast<uint8_t*>(r.pBits), {10.0f + float(f)});
        cube->UnlockRect(D3DCUBEMAP_FACES(f), 0);
    }
    IDirect3DTexture9* planar = MakeTexture(1, 1, D3DFMT_R32F, [](UINT, UINT, uint8_t* p) { Put<float>(p, {1}); });
    // One texture of each kind stays bound for the whole test, so the mismatched declarations
    // below meet a real texture and not an empty sampler.
    device->SetTexture(D3DVERTEXTEXTURESAMPLER1, volume);
    device->SetTexture(D3DVERTEXTEXTURESAMPLER2, cube);
    device->SetTexture(D3DVERTEXTEXTURESAMPLER3, planar);
    const std::vector<DWORD> volumeShader = FetchShader(1, XYZW, D3DSTT_VOLUME);
    const std::vector<DWORD> cubeShader = FetchShader(2, XYZW, D3DSTT_CUBE);
    // The last argument is w, after the level of detail. With two slices, 0.25 * 2 = 0.5 falls in
    // slice 0 and 0.75 * 2 = 1.5 in slice 1.
    EXPECT_EQ(Fetch(volumeShader, 0.5f, 0.5f, 0, 0.25f)[0], 5.0f);
    EXPECT_EQ(Fetch(volumeShader, 0.5f, 0.5f, 0, 0.75f)[0], 6.0f);
    // The face of the direction's largest component.
    EXPECT_EQ(Fetch(cubeShader, 1, 0.2f, 0, 0.3f)[0], 10.0f);       // +X
    EXPECT_EQ(Fetch(cubeShader, 0, -2, 0, 0.5f)[0], 13.0f);         // -Y
    EXPECT_EQ(Fetch(cubeShader, 0.1f, 0.2f, 0, -0.9f)[0], 15.0f);   // -Z
    // A texture of another kind than the declaration reads as none.
    const std::array<float, 4> none = {0, 0, 0, 1};
    // The first shader declares a cube where the planar texture is bound, the second a 2-D texture
    // where the volume is. The planar texel is 1 and the slices are 5 and 6, so an x of 0 cannot
    // have come from them.
    EXPECT_EQ(Fetch(FetchShader(3, XYZW, D3DSTT_CUBE), 0.5f, 0.5f, 0, 0.5f), none);
    EXPECT_EQ(Fetch(FetchShader(1), 0.5f, 0.5f, 0), none);
    for (DWORD s = D3DVERTEXTEXTURESAMPLER1; s <= D3DVERTEXTEXTURESAMPLER3; ++s) device->SetTexture(s, nullptr);
    volume->Release();
    cube->Release();
    planar->Release();
}

TEST_F(VertexTextureTest, TheVertexSamplersAreDeviceStateOfTheirOwnAndStateBlocksHoldThem) {
    IDirect3DTexture9* t = MakeTexture(1, 1, D3DFMT_R32F, [](UINT, UINT, uint8_t* p) { Put<float>(p, {1}); });
    DWORD value = 0;
    // The displacement-map sampler (256) and numbers past the fourth vertex sampler are refused.
    for (DWORD bad : {16u, 256u, 261u}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(device->SetTexture(bad, t), D3DERR_INVALIDCALL);
        EXPECT_EQ(device->SetSamplerState(bad, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR), D3DERR_INVALIDCALL);
        EXPECT_EQ(device->GetSamplerState(bad, D3DSAMP_MAGFILTER, &value), D3DERR_INVALIDCALL);
    }
    for (DWORD s = D3DVERTEXTEXTURESAMPLER0; s <= D3DVERTEXTEXTURESAMPLER3; ++s) {
        SCOPED_TRACE(s);
        ASSERT_EQ(device->GetSamplerState(s, D3DSAMP_ADDRESSU, &value), D3D_OK);
        EXPECT_EQ(value, DWORD(D3DTADDRESS_WRAP));
        ASSERT_EQ(device->GetSamplerState(s, D3DSAMP_MAXANISOTROPY, &value), D3D_OK);
        EXPECT_EQ(value, 1u);
        ASSERT_EQ(device->SetTexture(s, t), D3D_OK);
        IDirect3DBaseTexture9* got = nullptr;
        ASSERT_EQ(device->GetTexture(s, &got), D3D_OK);
        EXPECT_EQ(got, t);
        // GetTexture adds a reference to what it returns, so each successful query is paired with
        // a release.
        got->Release();
    }
    device->SetSamplerState(D3DVERTEXTEXTURESAMPLER1, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    // Pixel sampler 1 must still hold its default after the change to vertex sampler 1.
    device->GetSamplerState(1, D3DSAMP_MAGFILTER, &value);
    EXPECT_EQ(value, DWORD(D3DTEXF_POINT));
    // Starting from a non-null value makes the check meaningful: got is null afterwards only if
    // GetTexture wrote it. The pointer is not dereferenced.
    IDirect3DBaseTexture9* got = reinterpret_cast<IDirect3DBaseTexture9*>(1);
    device->GetTexture(1, &got);
    EXPECT_EQ(got, nullptr);

    // A recorded block holds what was set; an all-state block captures the vertex textures, a
    // pixel-state block the vertex samplers' states.
    for (DWORD s = D3DVERTEXTEXTURESAMPLER0; s <= D3DVERTEXTEXTURESAMPLER3; ++s) device->SetTexture(s, nullptr);
    IDirect3DStateBlock9 *recorded = nullptr, *all = nullptr, *pixel = nullptr;
    // Until EndStateBlock the calls are recorded and not carried out, so the texture is still null
    // afterwards and appears only when the block is applied.
    ASSERT_EQ(device->BeginStateBlock(), D3D_OK);
    device->SetTexture(D3DVERTEXTEXTURESAMPLER2, t);
    device->SetSamplerState(D3DVERTEXTEXTURESAMPLER2, D3DSAMP_ADDRESSV, D3DTADDRESS_MIRROR);
    ASSERT_EQ(device->EndStateBlock(&recorded), D3D_OK);
    device->GetTexture(D3DVERTEXTEXTURESAMPLER2, &got);
    EXPECT_EQ(got, nullptr);
    ASSERT_EQ(recorded->Apply(), D3D_OK);
    device->GetTexture(D3DVERTEXTEXTURESAMPLER2, &got);
    EXPECT_EQ(got, t);
    got->Release();
    device->GetSamplerState(D3DVERTEXTEXTURESAMPLER2, D3DSAMP_ADDRESSV, &value);
    EXPECT_EQ(value, DWORD(D3DTADDRESS_MIRROR));
    // Both blocks are created while the sampler has t and MIRROR, so they capture those values.
    // Creating them before the recorded block is applied would capture the null texture and the
    // default address mode.
    ASSERT_EQ(device->CreateStateBlock(D3DSBT_ALL, &all), D3D_OK);
    ASSERT_EQ(device->CreateStateBlock(D3DSBT_PIXELSTATE, &pixel), D3D_OK);
    // Both values are moved away from the captured ones, so that each Apply shows what its block
    // holds: the pixel block brings back the address mode alone, the full block the texture too.
    device->SetTexture(D3DVERTEXTEXTURESAMPLER2, nullptr);
    device->SetSamplerState(D3DVERTEXTEXTURESAMPLER2, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    ASSERT_EQ(pixel->Apply(), D3D_OK);
    device->GetSamplerState(D3DVERTEXTEXTURESAMPLER2, D3DSAMP_ADDRESSV, &value);
    EXPECT_EQ(value, DWORD(D3DTADDRESS_MIRROR));
    device->GetTexture(D3DVERTEXTEXTURESAMPLER2, &got);
    EXPECT_EQ(got, nullptr);  // textures are not pixel state
    ASSERT_EQ(all->Apply(), D3D_OK);
    device->GetTexture(D3DVERTEXTEXTURESAMPLER2, &got);
    EXPECT_EQ(got, t);
    got->Release();
    device->SetTexture(D3DVERTEXTEXTURESAMPLER2, nullptr);
    // The displacement-map offset is the one sampler state of vertex-state blocks.
    IDirect3DStateBlock9* vertex = nullptr;
    device->SetSamplerState(D3DVERTEXTEXTURESAMPLER2, D3DSAMP_DMAPOFFSET, 7);
    ASSERT_EQ(device->CreateStateBlock(D3DSBT_VERTEXSTATE, &vertex), D3D_OK);
    // The offset is cleared after the capture, so a later 7 can only come from the vertex block.
    device->SetSamplerState(D3DVERTEXTEXTURESAMPLER2, D3DSAMP_DMAPOFFSET, 0);
    // CLAMP differs from the captured MIRROR, so the pixel block has something to restore.
    device->SetSamplerState(D3DVERTEXTEXTURESAMPLER2, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    ASSERT_EQ(pixel->Apply(), D3D_OK);
    device->GetSamplerState(D3DVERTEXTEXTURESAMPLER2, D3DSAMP_DMAPOFFSET, &value);
    EXPECT_EQ(value, 0u);
    ASSERT_EQ(vertex->Apply(), D3D_OK);
    device->GetSamplerState(D3DVERTEXTEXTURESAMPLER2, D3DSAMP_DMAPOFFSET, &value);
    EXPECT_EQ(value, 7u);
    device->GetSamplerState(D3DVERTEXTEXTURESAMPLER2, D3DSAMP_ADDRESSV, &value);
    EXPECT_EQ(value, DWORD(D3DTADDRESS_MIRROR));  // the pixel block's, left as it was
    vertex->Release();
    recorded->Release();
    all->Release();
    pixel->Release();
    t->Release();
}

// A 5x5 grid of vertices over clip x, y in -0.8..0.8 displaced upwards by the heights of an
// R32F 5x5 texture and shaded by them, drawn through texldl; and the same grid with the heights
// given in the vertices, drawn by a shader doing the same arithmetic without a texture.
TEST_F(VertexTextureTest, AHeightMapDisplacedByTexldlIsTheGridOfTheHeightsComputedHereOnHalAndRef) {
    constexpr int N = 5;
    // The heights are multiples of 1/16 from -0.1875 to 0.1875, which a float holds exactly, so
    // the texture and the vertices carry identical values. At (2, 0) the remainder is 6 and the
    // height 0.1875. The highest possible vertex is at 0.8 + 0.1875 = 0.9875, still inside the
    // clip range.
    auto height = [](int i, int j) { return 0.0625f * float((i * 3 + j * 5) % 7) - 0.1875f; };
    struct Vertex {
        // The declaration below depends on this layout: pos at byte 0, uv at 12, h at 28, 32 bytes
        // in all.
        float pos[3], uv[4], h;
    };
    std::vector<Vertex> grid;
    // Vertex (i, j) has index j * 5 + i. Its coordinate (i + 0.5) / 5 is the centre of texel i, so
    // point sampling reads that vertex's own height; the last zero selects level 0.
    for (int j = 0; j < N; ++j)
        for (int i = 0; i < N; ++i)
            grid.push_back({{-0.8f + 0.4f * float(i), -0.8f + 0.4f * float(j), 0.5f},
                            {(float(i) + 0.5f) / N, (float(j) + 0.5f) / N, 0, 0},
                            height(i, j)});
    std::vector<uint16_t> indices;
    for (int j = 0; j + 1 < N; ++j)
        for (int i = 0; i + 1 < N; ++i) {
            // a and b are the lower corners of a cell, c and d those above them. The first cell
            // has a 0, b 1, c 5, d 6 and yields the triangles 0, 1, 6 and 0, 6, 5.
            const uint16_t a = uint16_t(j * N + i), b = uint16_t(a + 1), c = uint16_t(a + N), d = uint16_t(c + 1);
            indices.insert(indices.end(), {a, b, d, a, d, c});
        }
    const D3DVERTEXELEMENT9 table[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                       {0, 12, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                       {0, 28, D3DDECLTYPE_FLOAT1, 0, D3DDECLUSAGE_TEXCOORD, 1},
                                       D3DDECL_END()};
    // r0.x is the height (texldl, or v2.x); position (x, y + h, z, 1), colour h + 0.5 as grey.
    auto shader = [](bool fetch) {
        Code code(D3DVS_VERSION(3, 0));
        code.Dcl(D3DDECLUSAGE_POSITION, 0, D3DSPR_INPUT, 0);
        code.Dcl(D3DDECLUSAGE_TEXCOORD, 0, D3DSPR_INPUT, 1);
        code.Dcl(D3DDECLUSAGE_TEXCOORD, 1, D3DSPR_INPUT, 2);
        code.Dcl(D3DDECLUSAGE_POSITION, 0, D3DSPR_OUTPUT, 0);
        code.Dcl(D3DDECLUSAGE_COLOR, 0, D3DSPR_OUTPUT, 1);
        // Multiplying the height by c0 and adding c1 gives h + 0.5 in red, green and blue, and 0 *
        // h + 1 = 1 in alpha.
        code.Def(0, 1, 1, 1, 0).Def(1, 0.5f, 0.5f, 0.5f, 1);
        if (fetch) {
            code.DclSampler(D3DSTT_2D, 0);
            code.I(D3DSIO_TEXLDL, {Dst(D3DSPR_TEMP, 0), Src(D3DSPR_INPUT, 1), Src(D3DSPR_SAMPLER, 0)});
        } else {
            code.I(D3DSIO_MOV, {Dst(D3DSPR_TEMP, 0), Src(D3DSPR_INPUT, 2)});
        }
        // The three-float position is expanded with w = 1, which this copy carries to the output.
        code.I(D3DSIO_MOV, {Dst(D3DSPR_TEMP, 1), Src(D3DSPR_INPUT, 0)});
        // The mask 0x2 writes y only and the swizzle 0x00 repeats x, so the height is added to y
        // while x, z and w keep the copied values.
        code.I(D3DSIO_ADD, {Dst(D3DSPR_TEMP, 1, 0x2), Src(D3DSPR_INPUT, 0), Src(D3DSPR_TEMP, 0, 0x00)});
        code.I(D3DSIO_MOV, {Dst(D3DSPR_OUTPUT, 0), Src(D3DSPR_TEMP, 1)});
        code.I(D3DSIO_MAD, {Dst(D3DSPR_OUTPUT, 1), Src(D3DSPR_TEMP, 0, 0x00), Src(D3DSPR_CONST, 0), Src(D3DSPR_CONST, 1)});
        return code.End();
    };
    const std::vector<DWORD> fetching = shader(true), given = shader(false);
    std::vector<uint32_t> images[2][2];  // [device][fetched]
    for (int k = 0; k < 2; ++k) {
        IDirect3DDevice9* d = nullptr;
        ASSERT_EQ(Create(Windowed(32, 32, D3DFMT_A8R8G8B8), k ? D3DDEVTYPE_REF : D3DDEVTYPE_HAL, &d), D3D_OK);
        // With culling off, the winding of the triangles does not decide whether they are drawn.
        d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        // No pixel shader is set, so stage 0 is told to pass on the interpolated vertex colour
        // without combining it with a texture.
        d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        IDirect3DTexture9* heights = LevelTexture(N, N, 1, D3DFMT_R32F, [&](UINT, UINT x, UINT y, uint8_t* p) {
            Put<float>(p, {height(int(x), int(y))});
        }, d);
        IDirect3DVertexDeclaration9* decl = nullptr;
        ASSERT_EQ(d->CreateVertexDeclaration(table, &decl), D3D_OK);
        for (int fetched = 0; fetched < 2; ++fetched) {
            IDirect3DVertexShader9* vs = nullptr;
            ASSERT_EQ(d->CreateVertexShader((fetched ? fetching : given).data(), &vs), D3D_OK);
            d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
            d->BeginScene();
            d->SetVertexDeclaration(decl);
            d->SetVertexShader(vs);
            // The comparison run has no vertex texture bound, so its heights can come only from
            // the vertices.
            d->SetTexture(VS0, fetched ? heights : nullptr);
            EXPECT_EQ(d->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, N * N, UINT(indices.size() / 3), indices.data(),
                                                D3DFMT_INDEX16, grid.data(), sizeof(Vertex)),
                      D3D_OK);
            d->EndScene();
            UINT w, h;
            // The image is copied out before the next pass clears the same target.
            images[k][fetched] = ReadBack(d, w, h);
            d->SetVertexShader(nullptr);
            d->SetTexture(VS0, nullptr);
            vs->Release();
        }
        decl->Release();
        heights->Release();
        // Resources keep their device alive, so the count reaches 0 only when the objects made on
        // it have been released first.
        EXPECT_EQ(d->Release(), 0u);
    }
    // The images are compared exactly. This is fair because both shaders do the same arithmetic on
    // the same height values.
    EXPECT_EQ(images[0][1], images[0][0]) << "the fetched heights differ from the given ones";
    EXPECT_EQ(images[0][1], images[1][1]) << "HAL and REF differ";
    // The heights show: the top row of vertices (j = 4, height per column) moves the mesh's top edge.
    const std::vector<uint32_t>& image = images[0][1];
    // The greys run from 0.5 - 0.1875 = 0.3125 to 0.6875, so no part of the mesh is black. Black
    // pixels are background, and the pixel at column 16, row 16, near the middle of the grid, must
    // be covered. Without these checks two equally empty images would pass.
    EXPECT_NE(std::count(image.begin(), image.end(), 0xFF000000u), 0);
    EXPECT_NE(image[size_t(16) * 32 + 16], 0xFF000000u);
}

}  // namespace
}  // namespace d3d9test
