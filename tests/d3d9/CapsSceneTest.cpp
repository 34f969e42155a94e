// Every drawing capability the devices claim, each exercised by a scene of its own: the scene's
// probes hold what the feature gives by its documented rule, which differs from what the device
// draws without it, and the HAL and REF devices render the same bytes. The claims themselves are
// checked against this table, so a bit claimed without a scene (or a scene left for a bit no
// longer claimed) fails.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "D3D9Fixture.h"
#include "VertexShaderCode.h"
#include "pipeline/ShaderAssembler.h"

namespace d3d9test {
namespace {

using CapsSceneTest = D3D9Test;

// Both dimensions of the target. Probes index the read-back image as y * SIZE + x, and many
// expected values rest on sixteen pixels across, so another size would mean working out the probe
// colours again.
constexpr UINT SIZE = 16;
// The channel values differ within and between these colours, so that a swapped argument or a
// wrong alpha source shows up in the result. For example, the four alphas 0x60, 0xA0, 0x40 and
// 0xC0 give four different blends.
constexpr D3DCOLOR DIFFUSE = 0x604080C0, SPECULAR = 0xA0201040, TEXEL = 0x40C06020, FACTOR = 0xC0309050;
constexpr D3DCOLOR BACKGROUND = 0xC02060A0, FOG = 0xFFFF8000, BLEND_FACTOR = 0x40A050F0;
constexpr D3DCOLOR BORDER = 0xFF0000FF;

// The member order must follow the order Direct3D fixes for FVF vertices: position with rhw,
// diffuse, specular, then texture coordinates. The size, 36 bytes, is passed as the stride. rhw is
// the reciprocal of w, so 0.25 stands for w = 4.
struct Vertex {
    float x, y, z, rhw;
    D3DCOLOR diffuse, specular;
    float u, v, q;
};
// TEXCOORDSIZE3 makes set 0 three floats wide, which is what lets q act as a cube direction's z, a
// volume's w or a projection divisor. The flag and the u, v, q members have to change together.
constexpr DWORD FVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0);

// SetRenderState and SetSamplerState take a DWORD even for float settings and expect the float's
// bit pattern, not its converted value. Bits(0.5f) gives 0x3F000000, where a plain conversion
// would give 0. memcpy copies the bits without breaking the aliasing rules.
DWORD Bits(float f) {
    DWORD d;
    std::memcpy(&d, &f, sizeof d);
    return d;
}

// A screen rectangle drawn as a triangle fan (clockwise unless asked); its left and right edges
// may differ in depth, w and colours. The default covers the whole target 1:1.
struct Rect {
    // Direct3D 9 puts pixel centres at whole coordinates, so a rectangle from -0.5 to 15.5 covers
    // pixels 0 to 15 exactly. A value running from 0 to 1 across it is (x + 0.5) / 16 at pixel x,
    // for instance 0.53125 at pixel 8. The interpolated values expected by the probes follow from
    // this.
    float x0 = -0.5f, y0 = -0.5f, x1 = SIZE - 0.5f, y1 = SIZE - 0.5f;
    float z[2] = {0.5f, 0.5f}, rhw[2] = {1, 1};
    D3DCOLOR diffuse[2] = {DIFFUSE, DIFFUSE}, specular[2] = {SPECULAR, SPECULAR};
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1, q = 1;
    bool counterClockwise = false;
};

// Column i of n equal columns across the target.
Rect Column(int i, int n) {
    // Column(1, 2) runs from 7.5 to 15.5 and covers pixels 8 to 15. With n = 3 the edges fall at
    // about 4.83 and 10.17, giving pixels 0 to 4, 5 to 10 and 11 to 15. Texture coordinates and
    // edge colours keep their defaults, so they span the column and not the whole target.
    Rect r;
    r.x0 = -0.5f + float(SIZE) * float(i) / float(n);
    r.x1 = -0.5f + float(SIZE) * float(i + 1) / float(n);
    return r;
}

// Takes the rectangle by value and returns the changed copy, as the other modifiers do, so calls
// can be nested: Diffuse(Depth(Rect{}, 0.25f), FACTOR) sets both properties and leaves its
// argument untouched.
Rect Depth(Rect r, float z) {
    r.z[0] = r.z[1] = z;
    return r;
}

// The two colours belong to the left and right edges, so a difference between them gives a
// horizontal gradient, while a column of pixels keeps one colour.
Rect Diffuse(Rect r, D3DCOLOR left, D3DCOLOR right) {
    r.diffuse[0] = left;
    r.diffuse[1] = right;
    return r;
}

Rect Diffuse(Rect r, D3DCOLOR c) { return Diffuse(r, c, c); }

// The four values are the corners' coordinates and may leave the range 0 to 1. The addressing
// scenes use -2 to 2, and the cube scenes -1 to 1, where u and v are parts of a direction.
Rect Texcoords(Rect r, float u0, float v0, float u1, float v1) {
    r.u0 = u0, r.v0 = v0, r.u1 = u1, r.v1 = v1;
    return r;
}

// The device of one scene, with shorthands for its states and the textures it made.
class Scene {
public:
    // Holds the device without taking a reference. The caller keeps the device alive until this
    // object is gone, since the destructor still calls it.
    explicit Scene(IDirect3DDevice9* device) : d(device) {}
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    ~Scene() {
        // Unbinds before releasing, so that neither the device nor this object keeps a resource
        // alive. The list covers the stages the scenes bind: 0, 1 and vertex sampler 0. A scene
        // that binds another stage has to add it here, or the test's check that the device's last
        // Release returns 0 may fail.
        for (DWORD i : {0u, 1u, DWORD(D3DVERTEXTEXTURESAMPLER0)}) d->SetTexture(i, nullptr);
        for (DWORD i = 1; i < 4; ++i) d->SetRenderTarget(i, nullptr);
        d->SetPixelShader(nullptr);
        for (IDirect3DTexture9* t : textures_) t->Release();
        for (IUnknown* o : others_) o->Release();
    }

    void Rs(D3DRENDERSTATETYPE state, DWORD value) { d->SetRenderState(state, value); }
    void Ts(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) { d->SetTextureStageState(stage, type, value); }
    void Ss(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) { d->SetSamplerState(sampler, type, value); }

    // The fan runs top left, top right, bottom right, bottom left, which is clockwise on the
    // screen. Index 0 of the two-element members goes to the left corners and index 1 to the right
    // ones. The vertex format is set on each call because Untransformed leaves a different one on
    // the device.
    void Draw(const Rect& r) {
        Vertex v[4] = {
            {r.x0, r.y0, r.z[0], r.rhw[0], r.diffuse[0], r.specular[0], r.u0, r.v0, r.q},
            {r.x1, r.y0, r.z[1], r.rhw[1], r.diffuse[1], r.specular[1], r.u1, r.v0, r.q},
            {r.x1, r.y1, r.z[1], r.rhw[1], r.diffuse[1], r.specular[1], r.u1, r.v1, r.q},
            {r.x0, r.y1, r.z[0], r.rhw[0], r.diffuse[0], r.specular[0], r.u0, r.v1, r.q},
        };
        // Swapping the second and fourth corners reverses the winding but keeps the same covered
        // area, so culling and two-sided stencil scenes differ from the others in facing alone.
        if (r.counterClockwise) std::swap(v[1], v[3]);
        d->SetFVF(FVF);
        EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(Vertex)), D3D_OK);
    }

    // An untransformed DIFFUSE quad from x0 to x1 across the view volume at depth z (z1 on its
    // right), unlit and with every transform the identity: x and y from -1 to 1 span the target
    // (screen x 0 to 16).
    void Untransformed(float x0, float x1, float z) { Untransformed(x0, x1, z, z); }
    // Here x = -1 lands on screen coordinate 0 rather than -0.5, so pixel x lies at x / 16 of the
    // way across. Pixel 4 is exactly a quarter, where Rect's default would put it at 4.5 / 16. The
    // vertex order is again clockwise, with y = 1 at the top.
    void Untransformed(float x0, float x1, float z, float z1) {
        struct Position {
            float x, y, z;
            D3DCOLOR diffuse;
        };
        Position v[4] = {{x0, 1, z, DIFFUSE}, {x1, 1, z1, DIFFUSE}, {x1, -1, z1, DIFFUSE}, {x0, -1, z, DIFFUSE}};
        // The vertices have no normals, and lighting is on by default. Left on, it would work out
        // the colour from material and lights instead of passing DIFFUSE through.
        Rs(D3DRS_LIGHTING, FALSE);
        d->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(Position)), D3D_OK);
    }

    // A horizontal line across the target through pixel row y.
    void Line(float y, float z, D3DCOLOR diffuse) {
        // Both ends share one depth and one colour, so apart from u nothing varies along the line.
        // The line scenes probe column 8, well away from the ends, so the rule for the end pixels
        // has no effect on their expected colours.
        Vertex v[2] = {{0, y, z, 1, diffuse, SPECULAR, 0, 0, 1}, {SIZE - 1, y, z, 1, diffuse, SPECULAR, 1, 0, 1}};
        d->SetFVF(FVF);
        EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_LINELIST, 1, v, sizeof(Vertex)), D3D_OK);
    }

    // A managed A8R8G8B8 texture of `levels` levels (0 = the full chain), texel(x, y, level),
    // bound to `stage`.
    void Texture(DWORD stage, UINT width, UINT height, const std::function<D3DCOLOR(UINT, UINT, UINT)>& texel,
                 UINT levels = 1) {
        IDirect3DTexture9* t = nullptr;
        ASSERT_EQ(d->CreateTexture(width, height, levels, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
        // Stored before the levels are filled, so the destructor still releases the texture when a
        // failing ASSERT_EQ leaves the function early. Such a failure ends this helper, not the
        // scene that called it.
        textures_.push_back(t);
        for (UINT level = 0; level < t->GetLevelCount(); ++level) {
            D3DLOCKED_RECT r;
            ASSERT_EQ(t->LockRect(level, &r, nullptr, 0), D3D_OK);
            // Each level halves the size but does not go below 1: a 16x1 texture has 8x1 as its
            // next level. Rows are addressed through Pitch, which may be larger than four bytes
            // times the width.
            for (UINT y = 0; y < std::max(1u, height >> level); ++y)
                for (UINT x = 0; x < std::max(1u, width >> level); ++x)
                    reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(r.pBits) + y * r.Pitch)[x] = texel(x, y, level);
            t->UnlockRect(level);
        }
        // Texture binds without touching the stage's arguments, unlike Cube and Volume. A scene
        // that wants to see the texture must select D3DTA_TEXTURE itself. This also lets the same
        // helper fill vertex sampler 0, which has no texture stage.
        d->SetTexture(stage, t);
    }

    // A managed cube texture of edge `edge` and `levels` levels, texel(face, x, y, level), bound
    // to stage 0.
    void Cube(UINT edge, const std::function<D3DCOLOR(UINT, UINT, UINT, UINT)>& texel, UINT levels = 1) {
        IDirect3DCubeTexture9* t = nullptr;
        ASSERT_EQ(d->CreateCubeTexture(edge, levels, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
        // Cubes, volumes and shaders share one list through IUnknown, since Release is all the
        // destructor needs from them.
        others_.push_back(t);
        for (UINT face = 0; face < 6; ++face)
            for (UINT level = 0; level < t->GetLevelCount(); ++level) {
                D3DLOCKED_RECT r;
                ASSERT_EQ(t->LockRect(D3DCUBEMAP_FACES(face), level, &r, nullptr, 0), D3D_OK);
                for (UINT y = 0; y < std::max(1u, edge >> level); ++y)
                    for (UINT x = 0; x < std::max(1u, edge >> level); ++x)
                        reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(r.pBits) + y * r.Pitch)[x] = texel(face, x, y, level);
                t->UnlockRect(D3DCUBEMAP_FACES(face), level);
            }
        // Binding and selecting the texture as stage 0's first colour argument makes the cube
        // visible straight away, because the test's setup leaves the stage on SELECTARG1.
        d->SetTexture(0, t);
        Ts(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    }

    // A managed volume texture, texel(x, y, z, level), bound to stage 0.
    void Volume(UINT width, UINT height, UINT depth, const std::function<D3DCOLOR(UINT, UINT, UINT, UINT)>& texel,
                UINT levels = 1) {
        IDirect3DVolumeTexture9* t = nullptr;
        ASSERT_EQ(d->CreateVolumeTexture(width, height, depth, levels, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr),
                  D3D_OK);
        others_.push_back(t);
        for (UINT level = 0; level < t->GetLevelCount(); ++level) {
            D3DLOCKED_BOX b;
            ASSERT_EQ(t->LockBox(level, &b, nullptr, 0), D3D_OK);
            // A box has two strides: SlicePitch leads from one depth slice to the next and
            // RowPitch from one row to the next. As for the other textures, each dimension is
            // halved per level and held at 1 or more.
            for (UINT z = 0; z < std::max(1u, depth >> level); ++z)
                for (UINT y = 0; y < std::max(1u, height >> level); ++y)
                    for (UINT x = 0; x < std::max(1u, width >> level); ++x)
                        reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(b.pBits) + z * b.SlicePitch + y * b.RowPitch)[x] =
                            texel(x, y, z, level);
            t->UnlockBox(level);
        }
        d->SetTexture(0, t);
        Ts(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    }

    // Assembles and sets a pixel shader.
    void Shader(const std::string& text) {
        // The token vector has to outlive the CreatePixelShader call but nothing more, because the
        // runtime keeps its own copy of the shader. The shader stays set until ShowTarget, another
        // Shader call or the destructor replaces it.
        std::vector<DWORD> code = d3d9pipe::test::ShaderAssembler::Assemble(text);
        IDirect3DPixelShader9* shader = nullptr;
        ASSERT_EQ(d->CreatePixelShader(code.data(), &shader), D3D_OK);
        others_.push_back(shader);
        d->SetPixelShader(shader);
    }

    // A render-target texture of the target's size filled with `fill`, bound as render target `index`.
    IDirect3DTexture9* Target(DWORD index, D3DFORMAT format, D3DCOLOR fill) {
        IDirect3DTexture9* t = nullptr;
        EXPECT_EQ(d->CreateTexture(SIZE, SIZE, 1, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT, &t, nullptr), D3D_OK);
        // ASSERT_EQ needs a function that returns void, so a failed creation is recorded by
        // EXPECT_EQ and then caught here before the null pointer is used.
        if (!t) return nullptr;
        textures_.push_back(t);
        IDirect3DSurface9* surface = nullptr;
        t->GetSurfaceLevel(0, &surface);
        EXPECT_EQ(d->ColorFill(surface, nullptr, fill), D3D_OK);
        EXPECT_EQ(d->SetRenderTarget(index, surface), D3D_OK);
        // GetSurfaceLevel added a reference, which is given back here. The texture, held in
        // textures_, keeps its surface alive, and the device has its own binding.
        surface->Release();
        return t;
    }

    // Unbinds render target `index` and draws its texture 1:1 over the right half of target 0,
    // through `shader` (assembly reading t0 and s0) or the texture stage when empty.
    void ShowTarget(DWORD index, IDirect3DTexture9* t, const std::string& shader = "") {
        // A texture must not be sampled while it is a render target, so the unbinding comes first.
        // The scene's shader is dropped and blending switched off so that the copy replaces what
        // lies below it.
        EXPECT_EQ(d->SetRenderTarget(index, nullptr), D3D_OK);
        d->SetPixelShader(nullptr);
        Rs(D3DRS_ALPHABLENDENABLE, FALSE);
        if (!shader.empty()) Shader(shader);
        d->SetTexture(0, t);
        Ts(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        // Coordinates from 0.5 to 1 over the right half give u = (x + 0.5) / 16 at pixel x. Pixel
        // (12, 8) on screen therefore shows texel (12, 8) of the texture, at the same place it was
        // drawn. The left half keeps what the scene drew into target 0.
        Draw(Texcoords(Column(1, 2), 0.5f, 0, 1, 1));
    }

    void Solid(DWORD stage, D3DCOLOR c) {
        // With a single texel the result does not depend on coordinates, filtering or, under the
        // default wrapping, addressing. A scene that uses it tests the colour arithmetic alone.
        Texture(stage, 1, 1, [c](UINT, UINT, UINT) { return c; });
    }

    // The colour and stencil contents stay as they are. Depth starts at 1.0 in each test device,
    // so a scene that needs some quads rejected lowers it first.
    void ClearDepth(float z) { d->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, z, 0); }

    IDirect3DDevice9* const d;

private:
    std::vector<IDirect3DTexture9*> textures_;
    std::vector<IUnknown*> others_;  // cube and volume textures, shaders
};

// Coordinates are pixels from the top left. With the default mask alpha is ignored, so most
// expected colours are written with six digits; a row that cares about the target's alpha passes
// 0xFFFFFFFF.
struct Probe {
    int x, y;
    D3DCOLOR color;
    DWORD mask = 0x00FFFFFF;  // the channels compared
};

// Ties one capability bit to the drawing that shows it. The field is a pointer to member, so the
// claims test can read the same field from the caps of either device type. Several rows may share
// a bit, as BLENDFACTOR and INVBLENDFACTOR do. The draw function must own what it captures, since
// it runs after the function that built the row has returned.
struct Row {
    std::string name;
    DWORD D3DCAPS9::*field;
    DWORD bit;
    std::function<void(Scene&)> draw;
    std::vector<Probe> probes;
};

// Fills the first three members of Row: the bit's name, the field and the value. The # operator
// takes the argument unexpanded, so the name reads D3DPMISCCAPS_MASKZ and not its number.
#define CAP(field, bit) #bit, &D3DCAPS9::field, bit
// For tables whose rows all belong to a field known elsewhere. It gives the two leading members,
// name and bit.
#define NAMED(bit) #bit, bit

// ---- Scene families ----

// Three columns at depth 0.25, 0.5 and 0.75 over a depth buffer of 0.5, or with diffuse alpha
// 0x40, 0x80 and 0xC0 against the reference 0x80: which pass the comparison.
void AddCompareRows(std::vector<Row>& rows) {
    // The three flags say whether an incoming value below, equal to or above the stored one
    // passes. They match the columns from left to right, and one table serves both the depth and
    // the alpha comparison.
    struct Compare {
        const char* name;
        DWORD bit, func;
        bool less, equal, greater;
    };
    const Compare compares[] = {
        {NAMED(D3DPCMPCAPS_NEVER), D3DCMP_NEVER, false, false, false},
        {NAMED(D3DPCMPCAPS_LESS), D3DCMP_LESS, true, false, false},
        {NAMED(D3DPCMPCAPS_EQUAL), D3DCMP_EQUAL, false, true, false},
        {NAMED(D3DPCMPCAPS_LESSEQUAL), D3DCMP_LESSEQUAL, true, true, false},
        {NAMED(D3DPCMPCAPS_GREATER), D3DCMP_GREATER, false, false, true},
        {NAMED(D3DPCMPCAPS_NOTEQUAL), D3DCMP_NOTEQUAL, true, false, true},
        {NAMED(D3DPCMPCAPS_GREATEREQUAL), D3DCMP_GREATEREQUAL, false, true, true},
        {NAMED(D3DPCMPCAPS_ALWAYS), D3DCMP_ALWAYS, true, true, true},
    };
    for (const Compare& c : compares) {
        std::vector<Probe> probes;
        const bool pass[3] = {c.less, c.equal, c.greater};
        // The probes land at pixels 2, 7 and 12, one inside each third. For NOTEQUAL the flags are
        // true, false, true, so the expected colours are DIFFUSE, BACKGROUND and DIFFUSE.
        for (int i = 0; i < 3; ++i) probes.push_back({2 + 5 * i, 8, pass[i] ? DIFFUSE : BACKGROUND});
        // A plain copy for the lambdas to capture. The table is local to this function, while the
        // rows are drawn long after it has returned.
        DWORD func = c.func;
        rows.push_back({std::string("ZCmpCaps ") + c.name, &D3DCAPS9::ZCmpCaps, c.bit,
                        [func](Scene& s) {
                            s.ClearDepth(0.5f);
                            s.Rs(D3DRS_ZFUNC, func);
                            // Depths 0.25, 0.5 and 0.75 are represented exactly, so the middle
                            // column really is equal to the cleared value. The columns do not
                            // overlap, so the depth written by one has no effect on the next.
                            for (int i = 0; i < 3; ++i) s.Draw(Depth(Column(i, 3), 0.25f * float(i + 1)));
                        },
                        probes});
        rows.push_back({std::string("AlphaCmpCaps ") + c.name, &D3DCAPS9::AlphaCmpCaps, c.bit,
                        [func](Scene& s) {
                            s.Rs(D3DRS_ALPHATESTENABLE, TRUE);
                            s.Rs(D3DRS_ALPHAREF, 0x80);
                            s.Rs(D3DRS_ALPHAFUNC, func);
                            // Alpha becomes 0x40, 0x80 and 0xC0 while the colour stays that of
                            // DIFFUSE. The cast to DWORD comes before the shift, because 0xC0
                            // shifted by 24 does not fit a signed int.
                            for (int i = 0; i < 3; ++i)
                                s.Draw(Diffuse(Column(i, 3), (DIFFUSE & 0xFFFFFF) | DWORD(0x40 * (i + 1)) << 24));
                        },
                        probes});
    }
}

// The source (DIFFUSE) times a factor over the target (BACKGROUND) times ZERO, and the other
// way round; every channel is compared, alpha included.
void AddBlendRows(std::vector<Row>& rows) {
    // Marks a table entry without a destination factor. It works as a marker because none of the
    // real asDest values in the table equals it.
    constexpr D3DCOLOR SOURCE_ONLY = 0x00BADBAD;  // no destination row
    struct Blend {
        const char* name;
        DWORD bit, blend;
        D3DCOLOR asSource, asDest;
    };
    // With SRCALPHA the factor is 0x60 / 255 = 0.3765. DIFFUSE times that is 36, 24, 48, 72, or
    // 0x24183048. As the destination factor it scales BACKGROUND to 72, 12, 36, 60, or 0x480C243C.
    // For BOTHSRCALPHA red is 64 * 0.3765 + 32 * 0.6235 = 44, or 0x2C.
    const Blend blends[] = {
        {"D3DBLEND_ZERO", D3DPBLENDCAPS_ZERO, D3DBLEND_ZERO, 0x00000000, 0x00000000},
        {"D3DBLEND_ONE", D3DPBLENDCAPS_ONE, D3DBLEND_ONE, 0x604080C0, 0xC02060A0},
        {"D3DBLEND_SRCCOLOR", D3DPBLENDCAPS_SRCCOLOR, D3DBLEND_SRCCOLOR, 0x24104091, 0x48083078},
        {"D3DBLEND_INVSRCCOLOR", D3DPBLENDCAPS_INVSRCCOLOR, D3DBLEND_INVSRCCOLOR, 0x3C30402F, 0x78183028},
        {"D3DBLEND_SRCALPHA", D3DPBLENDCAPS_SRCALPHA, D3DBLEND_SRCALPHA, 0x24183048, 0x480C243C},
        {"D3DBLEND_INVSRCALPHA", D3DPBLENDCAPS_INVSRCALPHA, D3DBLEND_INVSRCALPHA, 0x3C285078, 0x78143C64},
        {"D3DBLEND_DESTALPHA", D3DPBLENDCAPS_DESTALPHA, D3DBLEND_DESTALPHA, 0x48306091, 0x91184878},
        {"D3DBLEND_INVDESTALPHA", D3DPBLENDCAPS_INVDESTALPHA, D3DBLEND_INVDESTALPHA, 0x1810202F, 0x2F081828},
        {"D3DBLEND_DESTCOLOR", D3DPBLENDCAPS_DESTCOLOR, D3DBLEND_DESTCOLOR, 0x48083078, 0x91042464},
        {"D3DBLEND_INVDESTCOLOR", D3DPBLENDCAPS_INVDESTCOLOR, D3DBLEND_INVDESTCOLOR, 0x18385048, 0x2F1C3C3C},
        // (f, f, f, 1) with f = min(source alpha, 1 - target alpha) = 0x3F.
        {"D3DBLEND_SRCALPHASAT", D3DPBLENDCAPS_SRCALPHASAT, D3DBLEND_SRCALPHASAT, 0x6010202F, 0xC0081828},
        {"D3DBLEND_BLENDFACTOR", D3DPBLENDCAPS_BLENDFACTOR, D3DBLEND_BLENDFACTOR, 0x182828B5, 0x30141E97},
        {"D3DBLEND_INVBLENDFACTOR", D3DPBLENDCAPS_BLENDFACTOR, D3DBLEND_INVBLENDFACTOR, 0x4818580B, 0x900C4209},
        // Source-only factors that set both (the ZERO destination gives way): s * As + d * (1 - As)
        // and s * (1 - As) + d * As.
        {"D3DBLEND_BOTHSRCALPHA", D3DPBLENDCAPS_BOTHSRCALPHA, D3DBLEND_BOTHSRCALPHA, 0x9C2C6CAC, SOURCE_ONLY},
        {"D3DBLEND_BOTHINVSRCALPHA", D3DPBLENDCAPS_BOTHINVSRCALPHA, D3DBLEND_BOTHINVSRCALPHA, 0x843474B4, SOURCE_ONLY},
    };
    // Returns a drawing function for one pair of factors. The inner lambda copies both values, so
    // it stays valid in the row after this call ends. One of the pair is ZERO at each use, which
    // leaves a single product in the result.
    auto blended = [](DWORD source, DWORD dest) {
        return [source, dest](Scene& s) {
            s.Rs(D3DRS_ALPHABLENDENABLE, TRUE);
            s.Rs(D3DRS_SRCBLEND, source);
            s.Rs(D3DRS_DESTBLEND, dest);
            s.Draw(Rect{});
        };
    };
    for (const Blend& b : blends) {
        rows.push_back({std::string("SrcBlendCaps ") + b.name, &D3DCAPS9::SrcBlendCaps, b.bit,
                        blended(b.blend, D3DBLEND_ZERO), {{8, 8, b.asSource, 0xFFFFFFFF}}});
        // The two BOTH modes get a source row and stop here.
        if (b.asDest == SOURCE_ONLY) continue;
        rows.push_back({std::string("DestBlendCaps ") + b.name, &D3DCAPS9::DestBlendCaps, b.bit,
                        blended(D3DBLEND_ZERO, b.blend), {{8, 8, b.asDest, 0xFFFFFFFF}}});
    }
}

// A quad writes the stencil buffer by the operation, then a FACTOR quad is drawn where the
// stencil holds the expected value.
void AddStencilRows(std::vector<Row>& rows) {
    // The quad is drawn `passes` times over a buffer cleared to `cleared`, after which the stencil
    // must hold `expected`. Running twice is what separates the saturating from the wrapping
    // operations: from 254, INCRSAT goes 255, 255 while INCR goes 255, 0. From 1, DECRSAT goes 0,
    // 0 and DECR goes 0, 255.
    struct Stencil {
        const char* name;
        DWORD bit, op, cleared, passes, expected;
    };
    // The reference is 9; saturating and wrapping operations run twice from one step short of
    // the end.
    const Stencil ops[] = {
        {NAMED(D3DSTENCILCAPS_KEEP), D3DSTENCILOP_KEEP, 1, 1, 1},
        {NAMED(D3DSTENCILCAPS_ZERO), D3DSTENCILOP_ZERO, 1, 1, 0},
        {NAMED(D3DSTENCILCAPS_REPLACE), D3DSTENCILOP_REPLACE, 1, 1, 9},
        {NAMED(D3DSTENCILCAPS_INCRSAT), D3DSTENCILOP_INCRSAT, 254, 2, 255},
        {NAMED(D3DSTENCILCAPS_DECRSAT), D3DSTENCILOP_DECRSAT, 1, 2, 0},
        {NAMED(D3DSTENCILCAPS_INVERT), D3DSTENCILOP_INVERT, 1, 1, 254},
        {NAMED(D3DSTENCILCAPS_INCR), D3DSTENCILOP_INCR, 254, 2, 0},
        {NAMED(D3DSTENCILCAPS_DECR), D3DSTENCILOP_DECR, 1, 2, 255},
    };
    // Turns the stencil value into a visible colour. Both pass operations go back to KEEP and
    // two-sided mode goes off, so the checking quad reads the buffer without changing it. Where
    // the value matches, FACTOR covers the pixel; otherwise the DIFFUSE of the writing quads
    // remains and the probe fails.
    auto check = [](Scene& s, DWORD expected) {
        s.Rs(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
        s.Rs(D3DRS_CCW_STENCILPASS, D3DSTENCILOP_KEEP);
        s.Rs(D3DRS_TWOSIDEDSTENCILMODE, FALSE);
        s.Rs(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
        s.Rs(D3DRS_STENCILREF, expected);
        s.Draw(Diffuse(Rect{}, FACTOR));
    };
    for (const Stencil& o : ops) {
        rows.push_back({o.name, &D3DCAPS9::StencilCaps, o.bit,
                        [o, check](Scene& s) {
                            // Only the stencil is cleared. The background colour and the depth of
                            // 1.0 from the test's setup stay, so the quads at depth 0.5 pass the
                            // depth test.
                            s.d->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, o.cleared);
                            s.Rs(D3DRS_STENCILENABLE, TRUE);
                            s.Rs(D3DRS_STENCILREF, 9);
                            s.Rs(D3DRS_STENCILPASS, o.op);
                            for (DWORD i = 0; i < o.passes; ++i) s.Draw(Rect{});
                            check(s, o.expected);
                        },
                        {{8, 8, FACTOR}}});
    }
    // The clockwise faces are set to KEEP and the counter-clockwise ones to REPLACE. Drawing a
    // counter-clockwise quad writes 9 only if the second set of states is used; with the first set
    // the buffer would stay at 1. The quad gets this far because the test's setup turns culling
    // off.
    rows.push_back({CAP(StencilCaps, D3DSTENCILCAPS_TWOSIDED),
                    [check](Scene& s) {
                        s.d->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 1);
                        s.Rs(D3DRS_STENCILENABLE, TRUE);
                        s.Rs(D3DRS_TWOSIDEDSTENCILMODE, TRUE);
                        s.Rs(D3DRS_STENCILREF, 9);
                        s.Rs(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
                        s.Rs(D3DRS_CCW_STENCILPASS, D3DSTENCILOP_REPLACE);
                        Rect back;
                        back.counterClockwise = true;
                        s.Draw(back);
                        check(s, 9);
                    },
                    {{8, 8, FACTOR}}});
}

// Stage 1 combines TEXEL (arg1), the current colour (arg2: DIFFUSE's colour with SPECULAR's
// alpha from stage 0) and SPECULAR (arg0). The alphas an operation may blend by are all
// different: diffuse 0x60, texture 0x40, factor 0xC0, current 0xA0.
void AddTextureOpRows(std::vector<Row>& rows) {
    // One row per operation, with the second argument defaulting to the current colour. Only red,
    // green and blue are given, since the probes use the default mask.
    struct Op {
        const char* name;
        DWORD bit, op;
        D3DCOLOR expected;
        DWORD arg2 = D3DTA_CURRENT;
    };
    // MODULATE gives red 192 * 64 / 255 = 48, or 0x30. SUBTRACT is arg1 - arg2: 192 - 64 = 128 in
    // red, while green and blue go below zero and clamp to 0. LERP uses arg0 as its weight: red is
    // 192 * 0.1255 + 64 * 0.8745 = 80, or 0x50. DOTPRODUCT3 takes the texture twice because TEXEL
    // against DIFFUSE gives a negative sum, which would clamp to black.
    const Op ops[] = {
        {NAMED(D3DTEXOPCAPS_DISABLE), D3DTOP_DISABLE, DIFFUSE},
        {NAMED(D3DTEXOPCAPS_SELECTARG1), D3DTOP_SELECTARG1, TEXEL},
        {NAMED(D3DTEXOPCAPS_SELECTARG2), D3DTOP_SELECTARG2, DIFFUSE},
        {NAMED(D3DTEXOPCAPS_MODULATE), D3DTOP_MODULATE, 0x303018},
        {NAMED(D3DTEXOPCAPS_MODULATE2X), D3DTOP_MODULATE2X, 0x606030},
        {NAMED(D3DTEXOPCAPS_MODULATE4X), D3DTOP_MODULATE4X, 0xC1C160},
        {NAMED(D3DTEXOPCAPS_ADD), D3DTOP_ADD, 0xFFE0E0},
        {NAMED(D3DTEXOPCAPS_ADDSIGNED), D3DTOP_ADDSIGNED, 0x816161},
        {NAMED(D3DTEXOPCAPS_ADDSIGNED2X), D3DTOP_ADDSIGNED2X, 0xFFC1C1},
        {NAMED(D3DTEXOPCAPS_SUBTRACT), D3DTOP_SUBTRACT, 0x800000},
        {NAMED(D3DTEXOPCAPS_ADDSMOOTH), D3DTOP_ADDSMOOTH, 0xD0B0C8},
        {NAMED(D3DTEXOPCAPS_BLENDDIFFUSEALPHA), D3DTOP_BLENDDIFFUSEALPHA, 0x707484},
        {NAMED(D3DTEXOPCAPS_BLENDTEXTUREALPHA), D3DTOP_BLENDTEXTUREALPHA, 0x607898},
        {NAMED(D3DTEXOPCAPS_BLENDFACTORALPHA), D3DTOP_BLENDFACTORALPHA, 0xA06848},
        {NAMED(D3DTEXOPCAPS_BLENDTEXTUREALPHAPM), D3DTOP_BLENDTEXTUREALPHAPM, 0xF0C0B0},
        {NAMED(D3DTEXOPCAPS_BLENDCURRENTALPHA), D3DTOP_BLENDCURRENTALPHA, 0x906C5C},
        {NAMED(D3DTEXOPCAPS_MODULATEALPHA_ADDCOLOR), D3DTOP_MODULATEALPHA_ADDCOLOR, 0xD08050},
        {NAMED(D3DTEXOPCAPS_MODULATECOLOR_ADDALPHA), D3DTOP_MODULATECOLOR_ADDALPHA, 0x707058},
        {NAMED(D3DTEXOPCAPS_MODULATEINVALPHA_ADDCOLOR), D3DTOP_MODULATEINVALPHA_ADDCOLOR, 0xF0C0B0},
        {NAMED(D3DTEXOPCAPS_MODULATEINVCOLOR_ADDALPHA), D3DTOP_MODULATEINVCOLOR_ADDALPHA, 0x5090E8},
        // 4 (T - 0.5)·(T - 0.5) over the three colour channels, in every channel.
        {NAMED(D3DTEXOPCAPS_DOTPRODUCT3), D3DTOP_DOTPRODUCT3, 0xE0E0E0, D3DTA_TEXTURE},
        {NAMED(D3DTEXOPCAPS_MULTIPLYADD), D3DTOP_MULTIPLYADD, 0x504058},
        {NAMED(D3DTEXOPCAPS_LERP), D3DTOP_LERP, 0x507E98},
    };
    for (const Op& o : ops) {
        rows.push_back({o.name, &D3DCAPS9::TextureOpCaps, o.bit,
                        [o](Scene& s) {
                            // Stage 0 passes SPECULAR's alpha on, so the current alpha is not the
                            // diffuse one. That separates two operations: red is 192 * 0.3765 + 64
                            // * 0.6235 = 112 when blended by diffuse alpha and 144 when blended by
                            // current alpha, as the table expects with 0x70 and 0x90.
                            s.Ts(0, D3DTSS_ALPHAARG1, D3DTA_SPECULAR);
                            s.Solid(1, TEXEL);
                            // Stage 1 would by default read coordinate set 1, which these vertices
                            // do not have.
                            s.Ts(1, D3DTSS_TEXCOORDINDEX, 0);
                            s.Ts(1, D3DTSS_COLOROP, o.op);
                            s.Ts(1, D3DTSS_COLORARG0, D3DTA_SPECULAR);
                            s.Ts(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
                            s.Ts(1, D3DTSS_COLORARG2, o.arg2);
                            // The alpha operation of stage 1 is off by default, so it is set
                            // explicitly and passes the current alpha through. The colour
                            // operation under test is then the one thing that varies between the
                            // rows.
                            s.Ts(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
                            s.Ts(1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
                            s.Draw(Rect{});
                        },
                        {{8, 8, o.expected}}});
    }
}

// A 4x4 texture, texel (x, y) red 0x20 + 0x40 x and green 0x20 + 0x40 y, drawn with u and v
// from -2 to 2: pixel i of a row or column reads texel index i - 8 before addressing.
void AddAddressRows(std::vector<Row>& rows) {
    // At pixel i the texel position is 4 * (-2 + (i + 0.5) / 4) = i - 7.5, the centre of texel i -
    // 8. Point sampling, the default filter, therefore returns one texel's exact colour, and red
    // and green tell which column and row it came from.
    auto grid = [](Scene& s, DWORD u, DWORD v) {
        s.Texture(0, 4, 4, [](UINT x, UINT y, UINT) {
            return D3DCOLOR(0xFF000000 | (0x20 + 0x40 * x) << 16 | (0x20 + 0x40 * y) << 8);
        });
        s.Ts(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        s.Ss(0, D3DSAMP_ADDRESSU, u);
        s.Ss(0, D3DSAMP_ADDRESSV, v);
        s.Ss(0, D3DSAMP_BORDERCOLOR, BORDER);
        s.Draw(Texcoords(Rect{}, -2, -2, 2, 2));
    };
    // Gives the expected colour for a texel index pair, by the same formula as the texture but
    // without alpha, which the probes ignore.
    auto texel = [](UINT i, UINT j) { return D3DCOLOR((0x20 + 0x40 * i) << 16 | (0x20 + 0x40 * j) << 8); };
    // Probes lie on the diagonal, so one pixel number and one texel index serve both axes. The
    // pixels are picked so that the modes that could be confused give different indices.
    struct Address {
        const char* name;
        DWORD bit, mode;
        int at[3];
        int texel[3];  // index along both axes, -1 = border
    };
    // Pixels 1, 6 and 13 read indices -7, -2 and 5. Wrapping modulo 4 gives 1, 2, 1. Mirroring
    // gives 1, 1, 2, since 5 is reflected to 7 - 5 = 2. Clamping gives 0, 0, 3. Mirroring once
    // turns -7 into 6, clamped to 3, and -2 into 1. The border row probes pixel 9 instead of 6 to
    // show one index, 1, inside the texture.
    const Address modes[] = {
        {NAMED(D3DPTADDRESSCAPS_WRAP), D3DTADDRESS_WRAP, {1, 6, 13}, {1, 2, 1}},
        {NAMED(D3DPTADDRESSCAPS_MIRROR), D3DTADDRESS_MIRROR, {1, 6, 13}, {1, 1, 2}},
        {NAMED(D3DPTADDRESSCAPS_CLAMP), D3DTADDRESS_CLAMP, {1, 6, 13}, {0, 0, 3}},
        {NAMED(D3DPTADDRESSCAPS_BORDER), D3DTADDRESS_BORDER, {1, 9, 13}, {-1, 1, -1}},
        // |u| mirrored once around 0, then clamped.
        {NAMED(D3DPTADDRESSCAPS_MIRRORONCE), D3DTADDRESS_MIRRORONCE, {1, 6, 13}, {3, 1, 3}},
    };
    for (const Address& a : modes) {
        std::vector<Probe> probes;
        for (int k = 0; k < 3; ++k)
            probes.push_back({a.at[k], a.at[k], a.texel[k] < 0 ? BORDER : texel(a.texel[k], a.texel[k])});
        DWORD mode = a.mode;
        rows.push_back({a.name, &D3DCAPS9::TextureAddressCaps, a.bit,
                        [grid, mode](Scene& s) { grid(s, mode, mode); }, probes});
    }
    // Wraps along u and clamps along v. Pixel (1, 6) reads indices -7 and -2, which become 1 and
    // 0; had v followed u's mode, its row would be 2. The other two probes cover v above the range
    // and u above the range in the same way.
    rows.push_back({CAP(TextureAddressCaps, D3DPTADDRESSCAPS_INDEPENDENTUV),
                    [grid](Scene& s) { grid(s, D3DTADDRESS_WRAP, D3DTADDRESS_CLAMP); },
                    {{1, 6, texel(1, 0)}, {6, 13, texel(2, 3)}, {13, 1, texel(1, 0)}}});
}

// A 16x16 chain whose level k is a solid grey of 0x30 k, drawn on 4x4 pixels (level of detail 2).
void MipScene(Scene& s, DWORD mipFilter, float bias) {
    // Sixteen texels on four pixels make 4 texels per pixel, and log2(4) = 2, so the unbiased
    // colour is level 2's 0x60. A bias of 1 moves to level 3, 0x90. At a bias of 0.5 a linear
    // filter gives the mean of 0x60 and 0x90, 0x78, a grey no single level has.
    s.Texture(0, 16, 16, [](UINT, UINT, UINT level) { return D3DCOLOR(0xFF000000 | 0x303030 * level); }, 0);
    s.Ts(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    s.Ss(0, D3DSAMP_MIPFILTER, mipFilter);
    s.Ss(0, D3DSAMP_MIPMAPLODBIAS, Bits(bias));
    Rect r;
    // The quad shrinks to pixels 0 to 3 while u and v still run from 0 to 1, which is what causes
    // the minification. The rest of the target stays BACKGROUND.
    r.x1 = r.y1 = 3.5f;
    s.Draw(r);
}

// The whole target in the colour a vs_3_0 shader samples with texldl from vertex sampler 0 at
// (u, 0.5) and the level of detail lod, by the sampler's filters.
void VertexFetchScene(Scene& s, DWORD mag, DWORD min, DWORD mip, float u, float lod) {
    // The four vertices fetch at the same coordinate, so the quad has one flat colour and
    // rasterization cannot affect the result. A vertex shader has no screen derivatives to derive
    // a level from, so texldl is given the level of detail directly.
    const DWORD sampler = D3DVERTEXTEXTURESAMPLER0;
    s.Ss(sampler, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    s.Ss(sampler, D3DSAMP_MAGFILTER, mag);
    s.Ss(sampler, D3DSAMP_MINFILTER, min);
    s.Ss(sampler, D3DSAMP_MIPFILTER, mip);
    Code code(D3DVS_VERSION(3, 0));
    code.Dcl(D3DDECLUSAGE_POSITION, 0, D3DSPR_INPUT, 0);
    code.Dcl(D3DDECLUSAGE_POSITION, 0, D3DSPR_OUTPUT, 0);
    code.Dcl(D3DDECLUSAGE_COLOR, 0, D3DSPR_OUTPUT, 1);
    code.DclSampler(D3DSTT_2D, 0);
    // The constant is laid out as texldl reads its coordinate: u and v in x and y, and the level
    // of detail in w. A negative level selects the magnification filter and a positive one the
    // minification filter.
    code.Def(0, u, 0.5f, 0, lod);
    code.I(D3DSIO_MOV, {Dst(D3DSPR_OUTPUT, 0), Src(D3DSPR_INPUT, 0)});
    code.I(D3DSIO_TEXLDL, {Dst(D3DSPR_OUTPUT, 1), Src(D3DSPR_CONST, 0), Src(D3DSPR_SAMPLER, 0)});
    const std::vector<DWORD> tokens = code.End();
    IDirect3DVertexShader9* vs = nullptr;
    ASSERT_EQ(s.d->CreateVertexShader(tokens.data(), &vs), D3D_OK);
    s.d->SetVertexShader(vs);
    // The positions are already in clip space, so the shader copies them unchanged. Its colour
    // output reaches the target through stage 0, which the test's setup leaves selecting the
    // diffuse colour.
    s.Untransformed(-1, 1, 0.5f);
    // The shader is unset and released here because Scene's destructor clears the pixel shader but
    // not the vertex shader.
    s.d->SetVertexShader(nullptr);
    vs->Release();
}

// ---- Cube and volume textures through the texture stage, with (u, v, q) as the coordinate ----

constexpr D3DCOLOR FACES[6] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF, 0xFF00FF};

// Direction (u, v, 0.5) with u and v from -1 to 1 across the target: the centre looks along +z,
// the sides along -x/+x and the top and bottom along -y/+y.
void CubeFacesScene(Scene& s) {
    // The texels of a face share one colour, so a probe identifies the face that was chosen. At
    // pixel 8, u and v are 0.0625 and z = 0.5 is the largest part, which selects +z. At pixel (1,
    // 8), u = -0.8125 outweighs z and selects -x. FACES is indexed in the order of
    // D3DCUBEMAP_FACES.
    s.Cube(4, [](UINT face, UINT, UINT, UINT) { return 0xFF000000 | FACES[face]; });
    Rect r = Texcoords(Rect{}, -1, -1, 1, 1);
    r.q = 0.5f;
    s.Draw(r);
}

// Alternating black and white columns along u: 2 texels magnified 8 times, or 16 minified 2
// times (drawn 8 pixels wide), the other filter opposite; as for 2-D textures. The cube's +z
// face is seen whole at (u, v, 1) for u, v from -1 to 1.
enum class Kind { Cube, Volume };
// At pixel 7 of the magnified case the texel position is 7.5 / 8 = 0.9375: point sampling takes
// black texel 0, and linear filtering lies 0.4375 of the way to white, 0x70. At pixel 3 of the
// minified case the position is 7.0, the edge between texels 6 and 7: point sampling takes white
// texel 7, and linear filtering averages to 0x80.
void StripesScene(Scene& s, Kind kind, UINT texels, DWORD mag, DWORD min) {
    auto stripe = [](UINT x) { return x % 2 ? 0xFFFFFFFFu : 0xFF000000u; };
    Rect r;
    if (kind == Kind::Cube) {
        s.Cube(texels, [stripe](UINT, UINT x, UINT, UINT) { return stripe(x); });
        r = Texcoords(r, -1, -1, 1, 1);
    } else {
        s.Volume(texels, 1, 1, [stripe](UINT x, UINT, UINT, UINT) { return stripe(x); });
        s.Ss(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        // A depth of one slice has its centre at w = 0.5, so sampling there keeps neighbouring
        // slices out of the linear filter.
        r.q = 0.5f;
    }
    s.Ss(0, D3DSAMP_MAGFILTER, mag);
    s.Ss(0, D3DSAMP_MINFILTER, min);
    // Two texels are drawn over the full width and magnified; the longer pattern is squeezed into
    // pixels 0 to 7 and minified. The filter that should stay unused is set to the opposite kind,
    // so choosing the wrong one changes the probed colour.
    if (texels > 2) r.x1 = 7.5f;
    s.Draw(r);
}

// A 16-texel chain whose level k is a solid grey of 0x30 k, 16 texels drawn on 4x4 pixels
// (level of detail 2), as MipScene for 2-D textures.
void KindMipScene(Scene& s, Kind kind, DWORD mipFilter, float bias) {
    // Greys run from 0 at level 0 to 0xC0 at level 4. Since a level has a single colour, neither
    // the face, the slice nor the filter within a level affects the result, and only the choice of
    // level shows.
    auto grey = [](UINT level) { return D3DCOLOR(0xFF000000 | 0x303030 * level); };
    Rect r;
    if (kind == Kind::Cube) {
        s.Cube(16, [grey](UINT, UINT, UINT, UINT level) { return grey(level); }, 0);
        r = Texcoords(r, -1, -1, 1, 1);
    } else {
        // The volume is 16 deep as well, so that it has the same five levels as the cube. w is
        // constant over the quad and adds nothing to the level of detail.
        s.Volume(16, 16, 16, [grey](UINT, UINT, UINT, UINT level) { return grey(level); }, 0);
        r.q = 0.5f;
    }
    s.Ss(0, D3DSAMP_MIPFILTER, mipFilter);
    s.Ss(0, D3DSAMP_MIPMAPLODBIAS, Bits(bias));
    r.x1 = r.y1 = 3.5f;
    s.Draw(r);
}

// Adds the rows for cube and volume textures. Their names carry a prefix because the filter and
// address bits have the same names as those of 2-D textures but belong to other caps fields.
void AddCubeVolumeRows(std::vector<Row>& rows) {
    rows.push_back({CAP(TextureCaps, D3DPTEXTURECAPS_CUBEMAP), CubeFacesScene,
                    {{8, 8, FACES[D3DCUBEMAP_FACE_POSITIVE_Z]}, {1, 8, FACES[D3DCUBEMAP_FACE_NEGATIVE_X]},
                     {14, 8, FACES[D3DCUBEMAP_FACE_POSITIVE_X]}, {8, 1, FACES[D3DCUBEMAP_FACE_NEGATIVE_Y]},
                     {8, 14, FACES[D3DCUBEMAP_FACE_POSITIVE_Y]}}});
    rows.push_back({CAP(TextureCaps, D3DPTEXTURECAPS_VOLUMEMAP),
                    [](Scene& s) {
                        // Red encodes the slice, green the column and blue the row. With w = 0.625
                        // the position in depth is 0.625 * 4 = 2.5, the centre of slice 2, so red
                        // is 0x80 at all three probes. Moving right adds 0x80 green and moving
                        // down adds 0x80 blue.
                        s.Volume(2, 2, 4, [](UINT x, UINT y, UINT z, UINT) {
                            return D3DCOLOR(0xFF000000 | (0x40 * z) << 16 | (0x80 * x) << 8 | 0x80 * y);
                        });
                        Rect r;
                        r.q = 0.625f;  // slice 2
                        s.Draw(r);
                    },
                    {{2, 2, 0x800000}, {13, 2, 0x808000}, {13, 13, 0x808080}}});
    rows.push_back({CAP(TextureCaps, D3DPTEXTURECAPS_MIPCUBEMAP),
                    [](Scene& s) { KindMipScene(s, Kind::Cube, D3DTEXF_POINT, 0.0f); }, {{1, 1, 0x606060}}});
    rows.push_back({CAP(TextureCaps, D3DPTEXTURECAPS_MIPVOLUMEMAP),
                    [](Scene& s) { KindMipScene(s, Kind::Volume, D3DTEXF_POINT, 0.0f); }, {{1, 1, 0x606060}}});

    // Pairs a texture kind with its caps field, so the loop adds the same six filter rows twice,
    // once for each.
    const std::pair<Kind, DWORD D3DCAPS9::*> kinds[] = {{Kind::Cube, &D3DCAPS9::CubeTextureFilterCaps},
                                                         {Kind::Volume, &D3DCAPS9::VolumeTextureFilterCaps}};
    for (auto [kind, field] : kinds) {
        const std::string prefix = kind == Kind::Cube ? "cube " : "volume ";
        // A structured binding cannot be captured by a lambda before C++20, so the kind is copied
        // into an ordinary variable first.
        Kind k = kind;
        rows.push_back({prefix + "D3DPTFILTERCAPS_MAGFPOINT", field, D3DPTFILTERCAPS_MAGFPOINT,
                        [k](Scene& s) { StripesScene(s, k, 2, D3DTEXF_POINT, D3DTEXF_LINEAR); }, {{7, 8, 0x000000}}});
        rows.push_back({prefix + "D3DPTFILTERCAPS_MAGFLINEAR", field, D3DPTFILTERCAPS_MAGFLINEAR,
                        [k](Scene& s) { StripesScene(s, k, 2, D3DTEXF_LINEAR, D3DTEXF_POINT); }, {{7, 8, 0x707070}}});
        rows.push_back({prefix + "D3DPTFILTERCAPS_MINFPOINT", field, D3DPTFILTERCAPS_MINFPOINT,
                        [k](Scene& s) { StripesScene(s, k, 16, D3DTEXF_LINEAR, D3DTEXF_POINT); }, {{3, 8, 0xFFFFFF}}});
        rows.push_back({prefix + "D3DPTFILTERCAPS_MINFLINEAR", field, D3DPTFILTERCAPS_MINFLINEAR,
                        [k](Scene& s) { StripesScene(s, k, 16, D3DTEXF_POINT, D3DTEXF_LINEAR); }, {{3, 8, 0x808080}}});
        rows.push_back({prefix + "D3DPTFILTERCAPS_MIPFPOINT", field, D3DPTFILTERCAPS_MIPFPOINT,
                        [k](Scene& s) { KindMipScene(s, k, D3DTEXF_POINT, 0.25f); }, {{1, 1, 0x606060}}});
        rows.push_back({prefix + "D3DPTFILTERCAPS_MIPFLINEAR", field, D3DPTFILTERCAPS_MIPFLINEAR,
                        [k](Scene& s) { KindMipScene(s, k, D3DTEXF_LINEAR, 0.5f); }, {{1, 1, 0x787878}}});
    }

    // ---- VolumeTextureAddressCaps: the 2-D grid of AddAddressRows in 4 slices (blue 0x40 z),
    // read at slice index 5 (w = 1.375), which each mode maps into 0..3 ----
    auto grid = [](Scene& s, DWORD u, DWORD v, DWORD w, float q) {
        // Blue carries the slice, next to the column in red and the row in green, so a probe
        // checks all three axes at once.
        s.Volume(4, 4, 4, [](UINT x, UINT y, UINT z, UINT) {
            return D3DCOLOR(0xFF000000 | (0x20 + 0x40 * x) << 16 | (0x20 + 0x40 * y) << 8 | 0x40 * z);
        });
        s.Ss(0, D3DSAMP_ADDRESSU, u);
        s.Ss(0, D3DSAMP_ADDRESSV, v);
        s.Ss(0, D3DSAMP_ADDRESSW, w);
        s.Ss(0, D3DSAMP_BORDERCOLOR, BORDER);
        Rect r = Texcoords(Rect{}, -2, -2, 2, 2);
        r.q = q;
        s.Draw(r);
    };
    // The slice index takes the place of z in the expected colour. Callers replace an index of -1
    // by BORDER before they get here.
    auto texel = [](int i, int j, int k) { return D3DCOLOR((0x20 + 0x40 * i) << 16 | (0x20 + 0x40 * j) << 8 | 0x40 * k); };
    struct Address {
        const char* name;
        DWORD bit, mode;
        int at[3];
        int texel[3];  // index along u and v, -1 = border
        int slice;     // -1 = border
    };
    // The depth position is 1.375 * 4 = 5.5, so slice 5 is read: wrapping gives 1, mirroring 7 - 5
    // = 2, clamping 3, and mirroring once also 3, as the value is positive and merely clamped.
    const Address modes[] = {
        {NAMED(D3DPTADDRESSCAPS_WRAP), D3DTADDRESS_WRAP, {1, 6, 13}, {1, 2, 1}, 1},
        {NAMED(D3DPTADDRESSCAPS_MIRROR), D3DTADDRESS_MIRROR, {1, 6, 13}, {1, 1, 2}, 2},
        {NAMED(D3DPTADDRESSCAPS_CLAMP), D3DTADDRESS_CLAMP, {1, 6, 13}, {0, 0, 3}, 3},
        {NAMED(D3DPTADDRESSCAPS_BORDER), D3DTADDRESS_BORDER, {1, 9, 13}, {-1, 1, -1}, -1},
        {NAMED(D3DPTADDRESSCAPS_MIRRORONCE), D3DTADDRESS_MIRRORONCE, {1, 6, 13}, {3, 1, 3}, 3},
    };
    for (const Address& a : modes) {
        std::vector<Probe> probes;
        for (int k = 0; k < 3; ++k) {
            // One axis outside the texture is enough for the border colour. In the border row the
            // slice is out of range, so even pixel 9, whose column and row lie inside, expects
            // BORDER.
            bool border = a.texel[k] < 0 || a.slice < 0;
            probes.push_back({a.at[k], a.at[k], border ? BORDER : texel(a.texel[k], a.texel[k], a.slice)});
        }
        DWORD mode = a.mode;
        rows.push_back({std::string("volume ") + a.name, &D3DCAPS9::VolumeTextureAddressCaps, a.bit,
                        [grid, mode](Scene& s) { grid(s, mode, mode, mode, 1.375f); }, probes});
    }
    // Clamping along w turns slice 5 into 3, where wrapping would give 1. The probes therefore
    // also show that w does not simply follow u's mode.
    rows.push_back({"volume D3DPTADDRESSCAPS_INDEPENDENTUV", &D3DCAPS9::VolumeTextureAddressCaps,
                    D3DPTADDRESSCAPS_INDEPENDENTUV,
                    [grid](Scene& s) { grid(s, D3DTADDRESS_WRAP, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP, 1.375f); },
                    {{1, 6, texel(1, 0, 3)}, {6, 13, texel(2, 3, 3)}, {13, 1, texel(1, 0, 3)}}});
}

// ---- Multiple render targets: target 1 is a texture, shown on the right half of target 0 ----

// oC0 writes c0 and oC1 writes c1.
const char* const TWO_TARGETS_PS = R"(ps_2_0
def c0, 0.25, 0.5, 0.75, 1
def c1, 0.25, 0.25, 0.25, 1
mov oC0, c0
mov oC1, c1
)";

void AddRenderTargetRows(std::vector<Row>& rows) {
    rows.push_back({CAP(PrimitiveMiscCaps, D3DPMISCCAPS_MRTPOSTPIXELSHADERBLENDING),
                    [](Scene& s) {
                        // Target 1 starts with a known fill, so the right half shows both the
                        // shader's second output and what the blend kept of the old contents. On
                        // the right, 0x20 + 0x40, 0x40 + 0x40 and 0x60 + 0x40 give 0x6080A0. On
                        // the left, blue saturates: 0xA0 + 0xBF exceeds 0xFF.
                        IDirect3DTexture9* t = s.Target(1, D3DFMT_A8R8G8B8, 0xFF204060);
                        s.Shader(TWO_TARGETS_PS);
                        s.Rs(D3DRS_ALPHABLENDENABLE, TRUE);
                        s.Rs(D3DRS_SRCBLEND, D3DBLEND_ONE);
                        s.Rs(D3DRS_DESTBLEND, D3DBLEND_ONE);
                        s.Draw(Rect{});
                        s.ShowTarget(1, t);
                    },
                    // Left: BACKGROUND + c0; right: the fill + c1, both added.
                    {{4, 8, 0x60E0FF}, {12, 8, 0x6080A0}}});
    rows.push_back({CAP(PrimitiveMiscCaps, D3DPMISCCAPS_INDEPENDENTWRITEMASKS),
                    [](Scene& s) {
                        IDirect3DTexture9* t = s.Target(1, D3DFMT_A8R8G8B8, 0xFF204060);
                        s.Shader(TWO_TARGETS_PS);
                        // Target 0 accepts green and blue, and target 1 red alone. The left probe
                        // keeps BACKGROUND's red of 0x20 and takes the shader's 0x80 and 0xBF. If
                        // target 1 followed the first mask, its red would still be the fill's
                        // 0x20.
                        s.Rs(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_GREEN | D3DCOLORWRITEENABLE_BLUE);
                        s.Rs(D3DRS_COLORWRITEENABLE1, D3DCOLORWRITEENABLE_RED);
                        s.Draw(Rect{});
                        // The full mask is needed again before the copy, which draws into target
                        // 0. Without it the red that this row is about would not reach the screen.
                        s.Rs(D3DRS_COLORWRITEENABLE, 0xF);
                        s.ShowTarget(1, t);
                    },
                    {{4, 8, 0x2080BF}, {12, 8, 0x404060}}});  // red of c1 over the fill
    // Target 1 holds 16-bit channels: 0.5 + 1/1024 survives there, where 8 bits would round it to
    // 128/255; the view shows (texel - 0.5) * 256.
    rows.push_back({CAP(PrimitiveMiscCaps, D3DPMISCCAPS_MRTINDEPENDENTBITDEPTHS),
                    [](Scene& s) {
                        IDirect3DTexture9* t = s.Target(1, D3DFMT_A16B16G16R16, 0);
                        // The stored 0.5009765625 minus 0.5 is 1/1024, and times 256 that is 0.25,
                        // or 0x40. A channel rounded to 8 bits would hold 128/255 and show as
                        // about 0.5, or 0x80, instead. The left half is target 0 itself, where
                        // that rounding does give 0x80.
                        s.Shader("ps_2_0\ndef c0, 0.5009765625, 0.5009765625, 0.5009765625, 1\nmov oC0, c0\nmov oC1, c0\n");
                        s.Draw(Rect{});
                        s.ShowTarget(1, t,
                                     "ps_2_0\ndcl t0.xy\ndcl_2d s0\ndef c0, -0.5, 256, 0, 1\ntexld r0, t0, s0\n"
                                     "add r0, r0, c0.x\nmul r0, r0, c0.y\nmov oC0, r0\n");
                    },
                    {{4, 8, 0x808080}, {12, 8, 0x404040}}});
}

// Texel x of a 16x1 texture has red 0x10 x + 8.
void RampTexture(Scene& s) {
    // The offset of 8 puts each value in the middle of a band of sixteen, so the red of a probe
    // divided by 16 is the index of the texel read. Texel 15 reaches 0xF8 and still fits.
    s.Texture(0, 16, 1, [](UINT x, UINT, UINT) { return D3DCOLOR(0xFF000000 | (0x10 * x + 8) << 16); });
    s.Ts(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
}

// Left edge w 1, right edge w 4: at pixel 8 the perspective-correct weight of the right edge
// is (8.5/16 / 4) / (7.5/16 + 8.5/16 / 4) = 0.2208, where screen-linear would give 0.53.
Rect Receding(Rect r) {
    // The value is 1 / w for w = 4. It changes the interpolation of colours and texture
    // coordinates, but not the position on the screen, because the vertices are already
    // transformed.
    r.rhw[1] = 0.25f;
    return r;
}

// (D * f + FOG * (1 - f)) for DIFFUSE at fog factor f.
constexpr D3DCOLOR FOGGED_A0 = 0x878078;         // f = 0xA0 / 255, SPECULAR's alpha
// Red is 64 * 0.75 + 255 * 0.25 = 112, or 0x70, and blue is 192 * 0.75 = 144, or 0x90. Green is
// 0x80 in both DIFFUSE and FOG, so it stays the same at any fog factor and the probes tell factors
// apart by red and blue.
constexpr D3DCOLOR FOGGED_LINEAR_025 = 0x708090;  // f = 0.75
constexpr D3DCOLOR FOGGED_LINEAR_075 = 0xCF8030;  // f = 0.25

// Collects the rows for both tests: first the table-driven families, then the bits that need a
// scene of their own. The order affects nothing but the order of reports, since each row is drawn
// on newly created devices.
std::vector<Row> Rows() {
    std::vector<Row> rows;
    AddCompareRows(rows);
    AddBlendRows(rows);
    AddStencilRows(rows);
    AddTextureOpRows(rows);
    AddAddressRows(rows);
    AddCubeVolumeRows(rows);
    AddRenderTargetRows(rows);

    // Draws two quads that differ in winding and position. The three culling rows share it with
    // the left one counter-clockwise and the right one clockwise, so the half that stays
    // BACKGROUND shows which winding was culled.
    auto halves = [](Scene& s, bool leftCounterClockwise, bool rightCounterClockwise) {
        Rect left = Column(0, 2), right = Column(1, 2);
        left.counterClockwise = leftCounterClockwise;
        right.counterClockwise = rightCounterClockwise;
        s.Draw(left);
        s.Draw(right);
    };
    const std::vector<Probe> bothDrawn = {{4, 8, DIFFUSE}, {12, 8, DIFFUSE}};

    // ---- PrimitiveMiscCaps ----
    rows.push_back({CAP(PrimitiveMiscCaps, D3DPMISCCAPS_MASKZ),
                    [](Scene& s) {
                        s.Rs(D3DRS_ZFUNC, D3DCMP_LESS);
                        // Had the first quad written its depth, the buffer would hold 0.25, the
                        // second quad at 0.5 would fail LESS and the pixel would show FACTOR.
                        s.Rs(D3DRS_ZWRITEENABLE, FALSE);
                        s.Draw(Diffuse(Depth(Rect{}, 0.25f), FACTOR));
                        s.Rs(D3DRS_ZWRITEENABLE, TRUE);
                        s.Draw(Rect{});  // depth 0.5 passes: the nearer quad left no depth
                    },
                    {{8, 8, DIFFUSE}}});
    rows.push_back({CAP(PrimitiveMiscCaps, D3DPMISCCAPS_CULLNONE), [halves](Scene& s) { halves(s, true, false); },
                    bothDrawn});
    rows.push_back({CAP(PrimitiveMiscCaps, D3DPMISCCAPS_CULLCW),
                    [halves](Scene& s) {
                        s.Rs(D3DRS_CULLMODE, D3DCULL_CW);
                        halves(s, true, false);
                    },
                    {{4, 8, DIFFUSE}, {12, 8, BACKGROUND}}});
    rows.push_back({CAP(PrimitiveMiscCaps, D3DPMISCCAPS_CULLCCW),
                    [halves](Scene& s) {
                        s.Rs(D3DRS_CULLMODE, D3DCULL_CCW);
                        halves(s, true, false);
                    },
                    {{4, 8, BACKGROUND}, {12, 8, DIFFUSE}}});
    rows.push_back({CAP(PrimitiveMiscCaps, D3DPMISCCAPS_COLORWRITEENABLE),
                    [](Scene& s) {
                        // Green and alpha are masked out, so they keep BACKGROUND's 0x60 and 0xC0
                        // while red and blue turn to 0xFF. The probe compares all four channels,
                        // alpha included.
                        s.Rs(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_BLUE);
                        s.Draw(Diffuse(Rect{}, 0xFFFFFFFF));
                    },
                    {{8, 8, 0xC0FF60FF, 0xFFFFFFFF}}});
    rows.push_back({CAP(PrimitiveMiscCaps, D3DPMISCCAPS_TSSARGTEMP),
                    [](Scene& s) {
                        // Stage 0 puts the factor in the temporary register and leaves current alone.
                        s.Ts(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
                        // Without the temporary register, stage 0 would overwrite the current
                        // colour and DIFFUSE would be missing from the sum. In the sum, red is
                        // 0x40 + 0x30 = 0x70, while green and blue both come to 0x110 and
                        // saturate.
                        s.Ts(0, D3DTSS_RESULTARG, D3DTA_TEMP);
                        s.Ts(1, D3DTSS_COLOROP, D3DTOP_ADD);
                        s.Ts(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
                        s.Ts(1, D3DTSS_COLORARG2, D3DTA_TEMP);
                        s.Ts(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
                        s.Ts(1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
                        s.Draw(Rect{});
                    },
                    {{8, 8, 0x70FFFF}}});  // DIFFUSE + FACTOR, saturated
    rows.push_back({CAP(PrimitiveMiscCaps, D3DPMISCCAPS_BLENDOP),
                    [](Scene& s) {
                        s.Rs(D3DRS_ALPHABLENDENABLE, TRUE);
                        s.Rs(D3DRS_SRCBLEND, D3DBLEND_ONE);
                        s.Rs(D3DRS_DESTBLEND, D3DBLEND_ONE);
                        // DIFFUSE is larger than BACKGROUND by 0x20 in each colour channel, so the
                        // four operations give four different results: 0x20 everywhere, 0 after
                        // clamping, BACKGROUND as the minimum and DIFFUSE as the maximum. The
                        // columns are four pixels wide and probed at 1, 5, 9 and 13.
                        const DWORD ops[] = {D3DBLENDOP_SUBTRACT, D3DBLENDOP_REVSUBTRACT, D3DBLENDOP_MIN,
                                             D3DBLENDOP_MAX};
                        for (int i = 0; i < 4; ++i) {
                            s.Rs(D3DRS_BLENDOP, ops[i]);
                            s.Draw(Column(i, 4));
                        }
                    },
                    {{1, 8, 0x202020}, {5, 8, 0x000000}, {9, 8, BACKGROUND}, {13, 8, DIFFUSE}}});
    rows.push_back({CAP(PrimitiveMiscCaps, D3DPMISCCAPS_PERSTAGECONSTANT),
                    [](Scene& s) {
                        s.Ts(0, D3DTSS_COLORARG1, D3DTA_CONSTANT);
                        s.Ts(0, D3DTSS_CONSTANT, 0xFF11EE77);
                        s.Draw(Rect{});
                    },
                    {{8, 8, 0x11EE77}}});
    rows.push_back({CAP(PrimitiveMiscCaps, D3DPMISCCAPS_SEPARATEALPHABLEND),
                    [](Scene& s) {
                        s.Rs(D3DRS_ALPHABLENDENABLE, TRUE);
                        s.Rs(D3DRS_SRCBLEND, D3DBLEND_ONE);
                        s.Rs(D3DRS_DESTBLEND, D3DBLEND_ZERO);
                        // The colour factors replace the target and the alpha factors keep it, so
                        // the result mixes DIFFUSE's colour with BACKGROUND's alpha of 0xC0.
                        // Blending alpha by the colour factors would leave 0x60, which the full
                        // mask would notice.
                        s.Rs(D3DRS_SEPARATEALPHABLENDENABLE, TRUE);
                        s.Rs(D3DRS_SRCBLENDALPHA, D3DBLEND_ZERO);
                        s.Rs(D3DRS_DESTBLENDALPHA, D3DBLEND_ONE);
                        s.Draw(Rect{});
                    },
                    {{8, 8, (BACKGROUND & 0xFF000000) | (DIFFUSE & 0xFFFFFF), 0xFFFFFFFF}}});

    rows.push_back({CAP(PrimitiveMiscCaps, D3DPMISCCAPS_FOGVERTEXCLAMPED),
                    [](Scene& s) {
                        s.Rs(D3DRS_FOGENABLE, TRUE);
                        s.Rs(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
                        // The factor is (0.75 - z) / 0.25, which is where the 3 at z = 0 and the
                        // -1 at z = 1 come from. Interpolating those unclamped to a quarter gives
                        // 3 - 4 * 0.25 = 2, which means no fog, and the probe would read plain
                        // DIFFUSE.
                        s.Rs(D3DRS_FOGSTART, Bits(0.5f));
                        s.Rs(D3DRS_FOGEND, Bits(0.75f));
                        s.Untransformed(-1, 1, 0, 1);  // factors 3 and -1, clamped to 1 and 0
                    },
                    // A quarter across: 0.75 from the clamped ends, where unclamped ones give 2.
                    {{4, 8, FOGGED_LINEAR_025}}});

    // ---- RasterCaps ----
    rows.push_back({CAP(RasterCaps, D3DPRASTERCAPS_ZTEST),
                    [](Scene& s) {
                        s.ClearDepth(0.5f);
                        s.Rs(D3DRS_ZFUNC, D3DCMP_LESS);
                        s.Draw(Depth(Column(0, 2), 0.25f));
                        s.Draw(Depth(Column(1, 2), 0.75f));
                    },
                    {{4, 8, DIFFUSE}, {12, 8, BACKGROUND}}});
    rows.push_back({CAP(RasterCaps, D3DPRASTERCAPS_FOGVERTEX),
                    [](Scene& s) {
                        // Pre-transformed vertices bring their factor; untransformed ones get it
                        // from their camera-space depth by D3DRS_FOGVERTEXMODE.
                        s.Rs(D3DRS_FOGENABLE, TRUE);
                        // Four strips of four pixels: the first takes its factor from the specular
                        // alpha, 0xA0, with no vertex fog mode set. The loop then fills screen x 4
                        // to 8, 8 to 12 and 12 to 16. Linear fog uses the default range of 0 to 1,
                        // giving 0.75 at depth 0.25.
                        s.Draw(Column(0, 4));
                        // Density 2 times depth 0.25 is 0.5, so the exponential factors are
                        // exp(-0.5) = 0.607 and exp(-0.25) = 0.779. For the first, red is 64 *
                        // 0.607 + 255 * 0.393 = 139, or 0x8B.
                        s.Rs(D3DRS_FOGDENSITY, Bits(2.0f));
                        const DWORD modes[] = {D3DFOG_LINEAR, D3DFOG_EXP, D3DFOG_EXP2};
                        for (int i = 0; i < 3; ++i) {
                            s.Rs(D3DRS_FOGVERTEXMODE, modes[i]);
                            s.Untransformed(-0.5f + 0.5f * float(i), 0.5f * float(i), 0.25f);
                        }
                    },
                    // f = 0xA0 / 255, 0.75, exp(-0.5), exp(-0.25)
                    {{2, 8, FOGGED_A0}, {6, 8, FOGGED_LINEAR_025}, {10, 8, 0x8B8074}, {14, 8, 0x6A8096}}});
    rows.push_back({CAP(RasterCaps, D3DPRASTERCAPS_FOGRANGE),
                    [](Scene& s) {
                        s.Rs(D3DRS_FOGENABLE, TRUE);
                        s.Rs(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
                        s.Rs(D3DRS_FOGEND, Bits(2.0f));
                        s.Rs(D3DRS_RANGEFOGENABLE, TRUE);
                        // The corners are (±1, ±1, 0.5), and sqrt(1 + 1 + 0.25) = 1.5. With the
                        // end at 2 the range gives (2 - 1.5) / 2 = 0.25, whereas plain depth would
                        // give 0.75. As the four corners agree, the interpolated factor is
                        // constant over the quad.
                        s.Untransformed(-1, 1, 0.5f);
                    },
                    // Every corner lies 1.5 from the eye (depth 0.5): f = 0.25 rather than 0.75.
                    {{8, 8, FOGGED_LINEAR_075}}});
    rows.push_back({CAP(RasterCaps, D3DPRASTERCAPS_FOGTABLE),
                    [](Scene& s) {
                        s.Rs(D3DRS_FOGENABLE, TRUE);
                        s.Rs(D3DRS_FOGDENSITY, Bits(2.0f));
                        const DWORD modes[] = {D3DFOG_LINEAR, D3DFOG_EXP, D3DFOG_EXP2};
                        for (int i = 0; i < 3; ++i) {
                            s.Rs(D3DRS_FOGTABLEMODE, modes[i]);
                            s.Draw(Depth(Column(i, 3), 0.25f));
                        }
                    },
                    // f = 0.75, exp(-0.5), exp(-0.25); the vertex fog factor plays no part.
                    {{2, 8, FOGGED_LINEAR_025}, {7, 8, 0x8B8074}, {12, 8, 0x6A8096}}});
    rows.push_back({CAP(RasterCaps, D3DPRASTERCAPS_ZFOG),
                    [](Scene& s) {
                        s.Rs(D3DRS_FOGENABLE, TRUE);
                        s.Rs(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
                        for (int i = 0; i < 2; ++i) {
                            Rect r = Depth(Column(i, 2), i ? 0.75f : 0.25f);
                            // With the fog range at its default of 0 to 1, a factor taken from w =
                            // 2 would clamp to 0 and give both halves the pure fog colour. The
                            // differing probes show that depth was used.
                            r.rhw[0] = r.rhw[1] = 0.5f;  // w 2 everywhere: only z sets the factor
                            s.Draw(r);
                        }
                    },
                    {{4, 8, FOGGED_LINEAR_025}, {12, 8, FOGGED_LINEAR_075}}});
    rows.push_back({CAP(RasterCaps, D3DPRASTERCAPS_MIPMAPLODBIAS), [](Scene& s) { MipScene(s, D3DTEXF_POINT, 1.0f); },
                    {{1, 1, 0x909090}}});
    rows.push_back({CAP(RasterCaps, D3DPRASTERCAPS_COLORPERSPECTIVE),
                    [](Scene& s) { s.Draw(Receding(Diffuse(Rect{}, 0xFF000000, 0xFFFFFFFF))); },
                    {{8, 8, 0x383838}}});
    rows.push_back({CAP(RasterCaps, D3DPRASTERCAPS_SCISSORTEST),
                    [](Scene& s) {
                        // The right and bottom edges of a RECT are exclusive, so pixels 4 to 11
                        // pass and pixel 12 is the first one outside, which the last probe checks.
                        RECT r = {4, 4, 12, 12};
                        s.d->SetScissorRect(&r);
                        s.Rs(D3DRS_SCISSORTESTENABLE, TRUE);
                        s.Draw(Rect{});
                    },
                    {{8, 8, DIFFUSE}, {2, 2, BACKGROUND}, {12, 8, BACKGROUND}}});
    rows.push_back({CAP(RasterCaps, D3DPRASTERCAPS_DEPTHBIAS),
                    [](Scene& s) {
                        s.ClearDepth(0.5f);
                        s.Rs(D3DRS_ZFUNC, D3DCMP_LESS);
                        // The quad lies at the cleared depth, 0.5, and so fails LESS without help.
                        // The bias moves it to 0.25, and it is drawn.
                        s.Rs(D3DRS_DEPTHBIAS, Bits(-0.25f));
                        s.Draw(Rect{});
                    },
                    {{8, 8, DIFFUSE}}});
    rows.push_back({CAP(RasterCaps, D3DPRASTERCAPS_SLOPESCALEDEPTHBIAS),
                    [](Scene& s) {
                        s.ClearDepth(0.5f);
                        s.Rs(D3DRS_ZFUNC, D3DCMP_LESS);
                        // The bias is the factor times the steepest depth change per pixel: -100 *
                        // 0.00625 = -0.625. At pixel 8 the depth is about 0.553, behind the
                        // cleared 0.5, and the bias brings it to the near end of the range. With
                        // no slope the state would have no effect, which is why the right edge is
                        // moved to 0.6.
                        s.Rs(D3DRS_SLOPESCALEDEPTHBIAS, Bits(-100.0f));  // slope 0.1 / 16 per pixel
                        Rect r;
                        r.z[1] = 0.6f;
                        s.Draw(r);
                    },
                    {{8, 8, DIFFUSE}}});

    // ---- ShadeCaps: values half way across a left-to-right gradient (pixel 8: 8.5 / 16) ----
    rows.push_back({CAP(ShadeCaps, D3DPSHADECAPS_COLORGOURAUDRGB),
                    [](Scene& s) { s.Draw(Diffuse(Rect{}, 0xFFFF0000, 0xFF0000FF)); }, {{8, 8, 0x780087}}});
    rows.push_back({CAP(ShadeCaps, D3DPSHADECAPS_SPECULARGOURAUDRGB),
                    [](Scene& s) {
                        s.Rs(D3DRS_SPECULARENABLE, TRUE);
                        // Diffuse is black, so the colour on the screen is the specular gradient
                        // alone. At pixel 8 the red left edge has weight 0.469 and the blue right
                        // edge 0.531, giving 0x78 and 0x87.
                        Rect r = Diffuse(Rect{}, 0xFF000000);
                        r.specular[0] = 0x00FF0000;
                        r.specular[1] = 0x000000FF;
                        s.Draw(r);
                    },
                    {{8, 8, 0x780087}}});
    rows.push_back({CAP(ShadeCaps, D3DPSHADECAPS_ALPHAGOURAUDBLEND),
                    [](Scene& s) {
                        s.Rs(D3DRS_ALPHABLENDENABLE, TRUE);
                        s.Rs(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
                        s.Rs(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
                        s.Draw(Diffuse(Rect{}, 0x00FFFFFF, 0xFFFFFFFF));
                    },
                    {{8, 8, 0x96B4D2}}});  // white at alpha 0x87 over BACKGROUND
    rows.push_back({CAP(ShadeCaps, D3DPSHADECAPS_FOGGOURAUD),
                    [](Scene& s) {
                        s.Rs(D3DRS_FOGENABLE, TRUE);
                        Rect r;
                        // For pre-transformed vertices the specular alpha is the fog factor: 0 on
                        // the left means full fog and 0xFF on the right none. The colour of
                        // SPECULAR is kept but does not show, because specular is not enabled.
                        r.specular[0] = SPECULAR & 0xFFFFFF;
                        r.specular[1] = SPECULAR | 0xFF000000;
                        s.Draw(r);
                    },
                    {{8, 8, 0x9A8066}}});  // fog factor 0x87 / 255

    // ---- TextureCaps ----
    rows.push_back({CAP(TextureCaps, D3DPTEXTURECAPS_PERSPECTIVE),
                    [](Scene& s) {
                        RampTexture(s);
                        // The texel position is 0.2208 * 16 = 3.5, which is texel 3 with red 0x38.
                        // Interpolation linear on the screen would reach texel 8, with red 0x88.
                        s.Draw(Receding(Rect{}));
                    },
                    {{8, 8, 0x380000}}});  // u = 0.2208: texel 3
    rows.push_back({CAP(TextureCaps, D3DPTEXTURECAPS_ALPHA),
                    [](Scene& s) {
                        s.Solid(0, TEXEL);
                        s.Ts(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
                        // The alpha argument has to be switched too. Left on DIFFUSE, the target
                        // would receive alpha 0x60 instead of the texture's 0x40, and the probe
                        // compares alpha.
                        s.Ts(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
                        s.Draw(Rect{});
                    },
                    {{8, 8, TEXEL, 0xFFFFFFFF}}});
    rows.push_back({CAP(TextureCaps, D3DPTEXTURECAPS_MIPMAP), [](Scene& s) { MipScene(s, D3DTEXF_POINT, 0.0f); },
                    {{1, 1, 0x606060}}});
    rows.push_back({CAP(TextureCaps, D3DPTEXTURECAPS_PROJECTED),
                    [](Scene& s) {
                        RampTexture(s);
                        // COUNT3 together with PROJECTED divides by the third coordinate. Without
                        // the division u at pixel 12 would be 1.5625, wrap to 0.5625 and reach
                        // texel 9, with red 0x98 instead of 0xC8.
                        s.Ts(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3 | D3DTTFF_PROJECTED);
                        Rect r = Texcoords(Rect{}, 0, 0, 2, 1);
                        r.q = 2;  // (u, v) / q
                        s.Draw(r);
                    },
                    {{12, 8, 0xC80000}}});  // u = 1.5625 / 2: texel 12

    // ---- TextureFilterCaps: a 2x1 black and white texture magnified 8 times, or a 16x1 one
    // of alternating black and white texels minified 2 times; the other filter is the opposite.
    auto magnified = [](Scene& s, DWORD mag, DWORD min) {
        s.Texture(0, 2, 1, [](UINT x, UINT, UINT) { return x ? 0xFFFFFFFF : 0xFF000000; });
        s.Ts(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        s.Ss(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        s.Ss(0, D3DSAMP_MAGFILTER, mag);
        s.Ss(0, D3DSAMP_MINFILTER, min);
        s.Draw(Rect{});
    };
    // Takes the minification filter first, the reverse of magnified, so in both helpers the filter
    // under test leads. Both parameters are DWORDs, so a swapped call would compile. At pixel 3
    // the texel position is 7.0, on the edge between texels 6 and 7: linear filtering averages
    // black and white to 0x80, and point sampling takes white texel 7.
    auto minified = [](Scene& s, DWORD min, DWORD mag) {
        s.Texture(0, 16, 1, [](UINT x, UINT, UINT) { return x % 2 ? 0xFFFFFFFF : 0xFF000000; });
        s.Ts(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        s.Ss(0, D3DSAMP_MAGFILTER, mag);
        s.Ss(0, D3DSAMP_MINFILTER, min);
        Rect r;
        r.x1 = 7.5f;
        s.Draw(r);
    };
    rows.push_back({CAP(TextureFilterCaps, D3DPTFILTERCAPS_MAGFPOINT),
                    [magnified](Scene& s) { magnified(s, D3DTEXF_POINT, D3DTEXF_LINEAR); }, {{7, 8, 0x000000}}});
    rows.push_back({CAP(TextureFilterCaps, D3DPTFILTERCAPS_MAGFLINEAR),
                    [magnified](Scene& s) { magnified(s, D3DTEXF_LINEAR, D3DTEXF_POINT); },
                    {{7, 8, 0x707070}}});  // 0.4375 of the way to the white texel
    rows.push_back({CAP(TextureFilterCaps, D3DPTFILTERCAPS_MINFPOINT),
                    [minified](Scene& s) { minified(s, D3DTEXF_POINT, D3DTEXF_LINEAR); }, {{3, 8, 0xFFFFFF}}});
    rows.push_back({CAP(TextureFilterCaps, D3DPTFILTERCAPS_MINFLINEAR),
                    [minified](Scene& s) { minified(s, D3DTEXF_LINEAR, D3DTEXF_POINT); }, {{3, 8, 0x808080}}});
    rows.push_back({CAP(TextureFilterCaps, D3DPTFILTERCAPS_MIPFPOINT),
                    [](Scene& s) { MipScene(s, D3DTEXF_POINT, 0.25f); }, {{1, 1, 0x606060}}});
    rows.push_back({CAP(TextureFilterCaps, D3DPTFILTERCAPS_MIPFLINEAR),
                    [](Scene& s) { MipScene(s, D3DTEXF_LINEAR, 0.5f); }, {{1, 1, 0x787878}}});

    // ---- VertexTextureFilterCaps: texldl of a 2x1 black and white texture at u = 0.375 (a
    // quarter of the way from the black texel's centre), magnified (lod -1) or minified (lod 1),
    // the other filter the opposite; or of a 4x4 texture whose levels are black, 0x80 and white
    // at lod 1.25, whose nearest level is 1 and a quarter of the way to level 2 linearly.
    struct VertexFilter {
        // `levels` chooses between the two textures; the other numbers go unchanged to
        // VertexFetchScene. In the linear rows u = 0.375 is texel position 0.75, a quarter past
        // the black centre at 0.5, giving 0x40. For the linear mip row a quarter of the way from
        // 0x80 to 0xFF is 0xA0.
        const char* name;
        DWORD bit, mag, min, mip;
        bool levels;
        float u, lod;
        D3DCOLOR expected;
    } const vertexFilters[] = {
        {NAMED(D3DPTFILTERCAPS_MAGFPOINT), D3DTEXF_POINT, D3DTEXF_LINEAR, D3DTEXF_NONE, false, 0.375f, -1, 0x000000},
        {NAMED(D3DPTFILTERCAPS_MAGFLINEAR), D3DTEXF_LINEAR, D3DTEXF_POINT, D3DTEXF_NONE, false, 0.375f, -1, 0x404040},
        {NAMED(D3DPTFILTERCAPS_MINFPOINT), D3DTEXF_LINEAR, D3DTEXF_POINT, D3DTEXF_NONE, false, 0.375f, 1, 0x000000},
        {NAMED(D3DPTFILTERCAPS_MINFLINEAR), D3DTEXF_POINT, D3DTEXF_LINEAR, D3DTEXF_NONE, false, 0.375f, 1, 0x404040},
        {NAMED(D3DPTFILTERCAPS_MIPFPOINT), D3DTEXF_POINT, D3DTEXF_POINT, D3DTEXF_POINT, true, 0.5f, 1.25f, 0x808080},
        {NAMED(D3DPTFILTERCAPS_MIPFLINEAR), D3DTEXF_POINT, D3DTEXF_POINT, D3DTEXF_LINEAR, true, 0.5f, 1.25f, 0xA0A0A0},
    };
    for (const VertexFilter& f : vertexFilters) {
        rows.push_back({std::string("VertexTextureFilterCaps ") + f.name, &D3DCAPS9::VertexTextureFilterCaps, f.bit,
                        [f](Scene& s) {
                            // Serves both textures. A full 4x4 chain has three levels, 4, 2 and 1
                            // texels wide, so the level indexes the array directly. The 2x1
                            // texture uses 2 * x to skip the middle grey and give black and white.
                            const D3DCOLOR grey[3] = {0xFF000000, 0xFF808080, 0xFFFFFFFF};
                            if (f.levels)
                                s.Texture(D3DVERTEXTEXTURESAMPLER0, 4, 4, [grey](UINT, UINT, UINT l) { return grey[l]; }, 0);
                            else
                                s.Texture(D3DVERTEXTEXTURESAMPLER0, 2, 1, [grey](UINT x, UINT, UINT) { return grey[2 * x]; });
                            VertexFetchScene(s, f.mag, f.min, f.mip, f.u, f.lod);
                        },
                        {{8, 8, f.expected}}});
    }

    // ---- StretchRectFilterCaps: a black and white row of 2 texels stretched over 8 pixels of
    // row 8 (pixel 3's centre lies 3/8 of the way from the black texel's centre), or of 4
    // texels (black, white, black, white) shrunk onto 2 (pixel 0's centre on the edge between
    // the first two texels) ----
    struct StretchFilter {
        // `shrink` decides the number of source texels, the width of the destination and the
        // probed pixel together. At 3/8 of the way to white a linear stretch gives 0.375 * 255 =
        // 96, or 0x60. The shrinking cases sample at an edge, where point sampling takes the
        // second texel, which is white.
        const char* name;
        DWORD bit, filter;
        bool shrink;
        D3DCOLOR expected;
    } const stretchFilters[] = {
        {NAMED(D3DPTFILTERCAPS_MAGFPOINT), D3DTEXF_POINT, false, 0x000000},
        {NAMED(D3DPTFILTERCAPS_MAGFLINEAR), D3DTEXF_LINEAR, false, 0x606060},
        {NAMED(D3DPTFILTERCAPS_MINFPOINT), D3DTEXF_POINT, true, 0xFFFFFF},
        {NAMED(D3DPTFILTERCAPS_MINFLINEAR), D3DTEXF_LINEAR, true, 0x808080},
    };
    for (const StretchFilter& f : stretchFilters) {
        rows.push_back({std::string("StretchRectFilterCaps ") + f.name, &D3DCAPS9::StretchRectFilterCaps, f.bit,
                        [f](Scene& s) {
                            const UINT texels = f.shrink ? 4 : 2;
                            IDirect3DSurface9 *source = nullptr, *target = nullptr;
                            ASSERT_EQ(s.d->CreateRenderTarget(texels, 1, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE,
                                                              &source, nullptr),
                                      D3D_OK);
                            for (UINT x = 0; x < texels; ++x) {
                                // ColorFill takes a rectangle with exclusive right and bottom
                                // edges, so this one covers the single texel x. Odd texels are
                                // white.
                                RECT texel = {LONG(x), 0, LONG(x + 1), 1};
                                s.d->ColorFill(source, &texel, x % 2 ? 0xFFFFFFFF : 0xFF000000);
                            }
                            // GetRenderTarget adds a reference that must be released after the
                            // copy. StretchRect writes straight into target 0, so none of the
                            // drawing states from the test's setup play a part in these rows.
                            s.d->GetRenderTarget(0, &target);
                            RECT onto = {0, 8, f.shrink ? 2 : 8, 9};
                            EXPECT_EQ(s.d->StretchRect(source, nullptr, target, &onto, D3DTEXTUREFILTERTYPE(f.filter)),
                                      D3D_OK);
                            target->Release();
                            source->Release();
                        },
                        {{f.shrink ? 0 : 3, 8, f.expected}}});
    }

    // ---- LineCaps: lines across pixel row 8 (and row 4) ----
    rows.push_back({CAP(LineCaps, D3DLINECAPS_TEXTURE),
                    [](Scene& s) {
                        s.Solid(0, TEXEL);
                        s.Ts(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
                        // The second probe, one row lower, checks that the line is a single pixel
                        // thick.
                        s.Line(8, 0.5f, DIFFUSE);
                    },
                    {{8, 8, TEXEL}, {8, 9, BACKGROUND}}});
    rows.push_back({CAP(LineCaps, D3DLINECAPS_ZTEST),
                    [](Scene& s) {
                        // Two lines at depths on either side of the cleared 0.5: the one in row 4
                        // passes LESS, and the one in row 8 is rejected and leaves BACKGROUND.
                        s.ClearDepth(0.5f);
                        s.Rs(D3DRS_ZFUNC, D3DCMP_LESS);
                        s.Line(4, 0.25f, DIFFUSE);
                        s.Line(8, 0.75f, DIFFUSE);
                    },
                    {{8, 4, DIFFUSE}, {8, 8, BACKGROUND}}});
    rows.push_back({CAP(LineCaps, D3DLINECAPS_BLEND),
                    [](Scene& s) {
                        s.Rs(D3DRS_ALPHABLENDENABLE, TRUE);
                        s.Rs(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
                        s.Rs(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
                        // Red is 64 * 0.3765 + 32 * 0.6235 = 44, or 0x2C, using DIFFUSE's alpha of
                        // 0x60 as the weight.
                        s.Line(8, 0.5f, DIFFUSE);
                    },
                    {{8, 8, 0x2C6CAC}}});
    rows.push_back({CAP(LineCaps, D3DLINECAPS_ALPHACMP),
                    [](Scene& s) {
                        s.Rs(D3DRS_ALPHATESTENABLE, TRUE);
                        s.Rs(D3DRS_ALPHAREF, 0x80);
                        s.Rs(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
                        // Alpha 0xC0 is above the reference and 0x40 below it, with the same
                        // colour in both lines. Whether a line is visible therefore depends on the
                        // alpha test alone.
                        s.Line(4, 0.5f, (DIFFUSE & 0xFFFFFF) | 0xC0000000);
                        s.Line(8, 0.5f, (DIFFUSE & 0xFFFFFF) | 0x40000000);
                    },
                    {{8, 4, DIFFUSE}, {8, 8, BACKGROUND}}});
    rows.push_back({CAP(LineCaps, D3DLINECAPS_FOG),
                    [](Scene& s) {
                        s.Rs(D3DRS_FOGENABLE, TRUE);
                        // No fog mode is set, so the factor comes from the specular alpha that
                        // Line gives its vertices, 0xA0.
                        s.Line(8, 0.5f, DIFFUSE);
                    },
                    {{8, 8, FOGGED_A0}}});
    return rows;
}

// The fields whose every bit must have a scene: what the devices draw.
const std::pair<const char*, DWORD D3DCAPS9::*> DRAWING_FIELDS[] = {
    {"PrimitiveMiscCaps", &D3DCAPS9::PrimitiveMiscCaps},
    {"RasterCaps", &D3DCAPS9::RasterCaps},
    {"ZCmpCaps", &D3DCAPS9::ZCmpCaps},
    {"SrcBlendCaps", &D3DCAPS9::SrcBlendCaps},
    {"DestBlendCaps", &D3DCAPS9::DestBlendCaps},
    {"AlphaCmpCaps", &D3DCAPS9::AlphaCmpCaps},
    {"ShadeCaps", &D3DCAPS9::ShadeCaps},
    {"TextureCaps", &D3DCAPS9::TextureCaps},
    {"TextureFilterCaps", &D3DCAPS9::TextureFilterCaps},
    {"CubeTextureFilterCaps", &D3DCAPS9::CubeTextureFilterCaps},
    {"VolumeTextureFilterCaps", &D3DCAPS9::VolumeTextureFilterCaps},
    {"TextureAddressCaps", &D3DCAPS9::TextureAddressCaps},
    {"VolumeTextureAddressCaps", &D3DCAPS9::VolumeTextureAddressCaps},
    {"LineCaps", &D3DCAPS9::LineCaps},
    {"StencilCaps", &D3DCAPS9::StencilCaps},
    {"TextureOpCaps", &D3DCAPS9::TextureOpCaps},
    {"StretchRectFilterCaps", &D3DCAPS9::StretchRectFilterCaps},
    {"VertexTextureFilterCaps", &D3DCAPS9::VertexTextureFilterCaps},
};

// Compares claims and scenes in both directions, for each device type. The bits of the rows that
// name a field are combined, so two scenes for one bit count once. Adding a bit to the caps means
// adding a row, and removing one means removing its row. A caps field that is not in
// DRAWING_FIELDS is not checked here.
TEST_F(CapsSceneTest, TheDrawingCapsClaimExactlyTheBitsWithAScene) {
    const std::vector<Row> rows = Rows();
    for (D3DDEVTYPE type : {D3DDEVTYPE_HAL, D3DDEVTYPE_REF}) {
        D3DCAPS9 caps;
        ASSERT_EQ(runtime->GetDeviceCaps(D3DADAPTER_DEFAULT, type, &caps), D3D_OK);
        for (auto [name, field] : DRAWING_FIELDS) {
            DWORD scened = 0;
            for (const Row& r : rows)
                if (r.field == field) scened |= r.bit;
            // The member access .* binds more tightly than &, so this reads the field first and
            // then keeps the bits that no row covers. The next check is the same with the roles
            // exchanged.
            EXPECT_EQ(caps.*field & ~scened, 0u) << name << ": claimed without a scene, device type " << type;
            EXPECT_EQ(scened & ~(caps.*field), 0u) << name << ": a scene for a bit not claimed, device type " << type;
        }
    }
}

// Allows each compared channel to be off by one, which takes in differences in rounding. For
// example 0x7F matches 0x80, but 0x7E does not. The bytes are converted to int before the
// subtraction so that a negative difference stays negative. A mask byte that is not zero selects
// its whole channel.
bool Near(D3DCOLOR a, D3DCOLOR b, DWORD mask) {
    for (int shift = 0; shift < 32; shift += 8) {
        if (!((mask >> shift) & 0xFF)) continue;
        int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        if (d < -1 || d > 1) return false;
    }
    return true;
}

// Draws each row on a new HAL device and a new REF device, so no state carries over from one scene
// to another. The two images must be identical, while the probes allow a difference of one per
// channel from the expected colours.
TEST_F(CapsSceneTest, EachSceneShowsItsFeatureAndHalAndRefAgreeByteForByte) {
    D3DPRESENT_PARAMETERS p = Windowed(SIZE, SIZE, D3DFMT_A8R8G8B8);
    // The depth and stencil rows need a buffer with both parts, and D24S8 supplies the 8 stencil
    // bits that the wrap from 255 to 0 depends on.
    p.EnableAutoDepthStencil = TRUE;
    p.AutoDepthStencilFormat = D3DFMT_D24S8;
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.name);
        std::vector<uint32_t> images[2];
        int k = 0;
        for (D3DDEVTYPE type : {D3DDEVTYPE_HAL, D3DDEVTYPE_REF}) {
            IDirect3DDevice9* d = nullptr;
            ASSERT_EQ(Create(p, type, &d), D3D_OK);
            // Start values that the rows rely on: BACKGROUND in the target, depth 1.0 and stencil
            // 0. Scenes that need other depth or stencil values clear again themselves.
            d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, BACKGROUND, 1.0f, 0);
            d->SetFVF(FVF);
            // With culling off, quads of either winding are drawn; the rows about culling set
            // their own mode.
            d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
            d->SetRenderState(D3DRS_TEXTUREFACTOR, FACTOR);
            d->SetRenderState(D3DRS_FOGCOLOR, FOG);
            d->SetRenderState(D3DRS_BLENDFACTOR, BLEND_FACTOR);
            // Stage 0 passes the diffuse colour and alpha through unchanged, so a quad with no
            // further states shows DIFFUSE. Scenes change the arguments but can leave the
            // operation at SELECTARG1.
            d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
            d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
            d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
            d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
            d->BeginScene();
            {
                // The inner block ends the Scene before EndScene, the read-back and the release of
                // the device, so its textures and shaders are unbound and released while the
                // device still exists.
                Scene scene(d);
                row.draw(scene);
            }
            d->EndScene();
            UINT w, h;
            images[k++] = ReadBack(d, w, h);
            // The count must drop to 0. A reference left behind by a scene shows up here, under
            // the name of its row.
            EXPECT_EQ(d->Release(), 0u);
        }
        size_t differing = 0, first = 0;
        for (size_t i = 0; i < images[0].size(); ++i) {
            // The increment inside the condition counts each difference and is 0 just at the first
            // one, whose index is kept. The message turns it back into coordinates with % and /;
            // index 20 is (4, 1).
            if (images[0][i] != images[1][i] && differing++ == 0) first = i;
        }
        EXPECT_EQ(differing, 0u) << "HAL and REF differ, first at (" << first % SIZE << ", " << first / SIZE
                                 << "): " << std::hex << images[0][first] << " against " << images[1][first];
        for (const Probe& probe : row.probes) {
            // The probes read the REF image. The comparison above requires the HAL image to be the
            // same, so one check of the expected colours serves both.
            D3DCOLOR got = images[1][size_t(probe.y) * SIZE + size_t(probe.x)];
            EXPECT_TRUE(Near(got, probe.color, probe.mask))
                << "at (" << probe.x << ", " << probe.y << "): " << std::hex << got << ", expected " << probe.color
                << " in the channels " << probe.mask;
        }
    }
}

}  // namespace
}  // namespace d3d9test
