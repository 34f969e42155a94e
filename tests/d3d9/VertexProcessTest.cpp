// ProcessVertices as a software vertex processing device does it: fixed-function vertices
// transformed into screen space, their colours, fog and texture coordinates (and what
// D3DPV_DONOTCOPYDATA leaves), vertex shader outputs placed by usage (vs_3_0 outputs written and
// inputs read through aL among them), drawing the result as drawing the source, and refused calls.
#include <cmath>
#include <cstring>
#include <vector>

#include "D3D9Fixture.h"
#include "VertexReadBack.h"
#include "VertexShaderCode.h"

namespace d3d9test {
namespace {

// Feeds a few known vertices through ProcessVertices and compares what arrives with screen
// positions, colours and coordinates worked out in C++. The call takes its input and settings from
// device state, so each test binds a stream, an FVF code and, where needed, transforms or a shader
// before it. Results are read as floats and matched bit for bit, as two rendered images, or as
// return codes alone. The target is SIZE pixels square, which is where the factor 16 (half of 32)
// in the expected positions comes from.
constexpr UINT SIZE = 32;

DWORD Bits(float f) {
    DWORD d;
    std::memcpy(&d, &f, sizeof d);
    return d;
}

DWORD AsDword(float f) { return Bits(f); }
// Stands for a destination float that was never written: four 0xCD bytes, which read as about
// -4.3e8, far from any value these tests compute.
float Untouched() {
    float f;
    const DWORD fill = 0xCDCDCDCD;
    std::memcpy(&f, &fill, 4);
    return f;
}

// Compares floats by their bits, so that the 0xCD fill of untouched bytes compares too.
void ExpectBits(const float* got, const std::vector<float>& want, const char* what) {
    // The length of want decides how much is compared, so got must hold at least that many floats.
    // Bit equality allows no rounding difference and tells 0.0 from -0.0, so an expected
    // expression has to round exactly as the processed value does.
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(AsDword(got[i]), AsDword(want[i])) << what << " [" << i << "]";
}

class VertexProcessTest : public D3D9Test {
protected:
    void SetUp() override {
        // The base class goes first, before Create is called. A failed ASSERT here makes the test
        // framework skip the test body, so the tests use device without checking it.
        D3D9Test::SetUp();
        ASSERT_EQ(Create(Windowed(SIZE, SIZE, D3DFMT_A8R8G8B8)), D3D_OK);
        // Lighting is on by default; with it off the vertex's own diffuse and specular colours
        // pass through, which the colour checks rely on.
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
    }
};

// World: x and y halved, then x moved by 0.25. Projection: w = camera z, z halved.
struct Matrices {
    // Both start as all zeros, so the elements not set in the constructor stay 0. That matters for
    // projection._44: with _34 = 1 it makes w exactly camera z.
    D3DMATRIX world = {}, projection = {};
    Matrices() {
        // Direct3D multiplies row vectors from the left, so the translation sits in the fourth
        // row, _41.
        world._11 = world._22 = 0.5f, world._33 = world._44 = 1, world._41 = 0.25f;
        projection._11 = projection._22 = 1, projection._33 = 0.5f, projection._34 = 1;
    }
    // The screen position of a model point in the 32x32 viewport.
    std::vector<float> Screen(float x, float y, float z) const {
        // Repeats the two matrices by hand, then divides by w and maps to the viewport, with y
        // turned over because screen rows run downwards. For (-1, 0.5, 2): cx = -0.25, cy = 0.25,
        // cz = 1, w = 2, giving (14, 14, 0.5, 0.5). z must not be 0, as it is the divisor.
        const float cx = 0.5f * x + 0.25f, cy = 0.5f * y, cz = 0.5f * z, w = z;
        return {(1.0f + cx / w) * 16.0f, (1.0f - cy / w) * 16.0f, cz / w, 1.0f / w};
    }
};

TEST_F(VertexProcessTest, FixedFunctionVerticesComeOutInScreenSpaceAndDoNotCopyDataKeepsWhatIsNotComputed) {
    struct Source {
        float x, y, z;
        D3DCOLOR diffuse, specular;
        float tex0[2], tex1[2];
    } const source[2] = {{-1, 0.5f, 2, 0x80402010, 0x11223344, {0.25f, 0.5f}, {3, 4}},
                         {1.5f, -1, 4, 0xFF00FF00, 0x55667788, {-1, 2}, {5, 6}}};
    // The flags describe the fields of Source in the fixed FVF order: position, diffuse, specular,
    // then two sets of two floats, 36 bytes in all. Reordering the struct would break the match.
    const DWORD sourceFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2;
    IDirect3DVertexBuffer9* vb = FilledVertexBuffer(device, source, sizeof source);
    const Matrices m;
    device->SetTransform(D3DTS_WORLD, &m.world);
    device->SetTransform(D3DTS_PROJECTION, &m.projection);
    // Stage 0 transforms set 0: (u, v, 1, 0) · M = (2u + 0.5, v + 0.25).
    D3DMATRIX texture = {};
    texture._11 = 2, texture._22 = 1, texture._31 = 0.5f, texture._32 = 0.25f;
    device->SetTransform(D3DTS_TEXTURE0, &texture);
    // Without this flag the stage's matrix is ignored. With it two components come out: the first
    // vertex's (0.25, 0.5) becomes (1, 0.75).
    device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    // Linear vertex fog from 0 to 8 at camera z: the factor goes to the specular alpha.
    device->SetRenderState(D3DRS_FOGENABLE, TRUE);
    // World leaves z alone and no view is set, so camera z is the model's z: 2 and 4 for the two
    // vertices.
    device->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
    device->SetRenderState(D3DRS_FOGSTART, Bits(0));
    device->SetRenderState(D3DRS_FOGEND, Bits(8));
    device->SetFVF(sourceFvf);
    device->SetStreamSource(0, vb, 0, sizeof(Source));
    // The destination's set 1 has three components: the third is not produced and stays.
    const DWORD destFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2 | D3DFVF_TEXCOORDSIZE3(1);
    // Position with rhw, two colours, two floats for set 0, three for set 1: 44 bytes or 11
    // floats. The offsets 4, 6 and 8 used below follow from this.
    const UINT stride = 16 + 8 + 8 + 12;
    for (DWORD flags : {0u, DWORD(D3DPV_DONOTCOPYDATA)}) {
        SCOPED_TRACE(flags ? "D3DPV_DONOTCOPYDATA" : "copying");
        // The same source is processed once per flag value, so the two passes differ only in what
        // is copied and not in what is computed.
        const std::vector<float> out = ProcessedFloats(device, 0, 2, destFvf, stride, nullptr, flags);
        ASSERT_EQ(out.size(), 2 * stride / 4);
        for (int v = 0; v < 2; ++v) {
            SCOPED_TRACE(v);
            const Source& s = source[v];
            const float* o = &out[size_t(v) * stride / 4];
            ExpectBits(o, m.Screen(s.x, s.y, s.z), "position");
            // The linear fog factor (end - z) / (end - start) as a rounded byte in the top eight
            // bits: z = 2 gives 191.75, cut to 0xBF, and z = 4 gives 128, 0x80.
            const DWORD alpha = DWORD((8.0f - s.z) / 8.0f * 255.0f + 0.5f) << 24;
            DWORD colours[2];
            // Colours are packed integers lying among floats, so their bytes are copied out
            // instead of converting the float values.
            std::memcpy(colours, o + 4, 8);
            EXPECT_EQ(colours[0], flags ? 0xCDCDCDCDu : s.diffuse);
            EXPECT_EQ(colours[1], (flags ? 0x00CDCDCDu : s.specular & 0xFFFFFF) | alpha);  // only the fog is computed
            // A transformed set counts as computed and is written under either flag; set 1 has no
            // transform, so it is merely copied and D3DPV_DONOTCOPYDATA leaves it alone.
            ExpectBits(o + 6, {2 * s.tex0[0] + 0.5f, s.tex0[1] + 0.25f}, "set 0");
            ExpectBits(o + 8, {flags ? Untouched() : s.tex1[0], flags ? Untouched() : s.tex1[1], Untouched()}, "set 1");
        }
    }
    // A bound stream holds its own reference to the buffer, so it is unbound before the test gives
    // up its reference.
    device->SetStreamSource(0, nullptr, 0, 0);
    vb->Release();
}

TEST_F(VertexProcessTest, DrawingProcessedVerticesDrawsWhatTheSourceDraws) {
    struct Source {
        float x, y, z;
        D3DCOLOR diffuse;
    } const triangle[3] = {{-4, -3.6f, 2, 0xFFFF0000}, {3.9f, -2.4f, 3, 0xFF00FF00}, {0.3f, 4.8f, 2.5f, 0xFF0000FF}};
    IDirect3DVertexBuffer9* vb = FilledVertexBuffer(device, triangle, sizeof triangle);
    const Matrices m;
    device->SetTransform(D3DTS_WORLD, &m.world);
    device->SetTransform(D3DTS_PROJECTION, &m.projection);
    // Keeps the triangle visible whichever way its corners wind on the screen.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    device->SetStreamSource(0, vb, 0, sizeof(Source));
    const DWORD destFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
    IDirect3DVertexBuffer9* processed = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(3 * 20, 0, destFvf, D3DPOOL_MANAGED, &processed, nullptr), D3D_OK);
    // Has to run while the source FVF and stream are still bound, because draw replaces both.
    // Flags of 0 let the diffuse colours be copied.
    ASSERT_EQ(device->ProcessVertices(0, 0, 3, processed, nullptr, 0), D3D_OK);
    // Both buffers are drawn under the same transforms and stage states. D3DFVF_XYZRHW vertices
    // bypass the transforms, so the processed ones are not transformed a second time.
    auto draw = [&](IDirect3DVertexBuffer9* buffer, DWORD fvf, UINT stride) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        device->BeginScene();
        device->SetFVF(fvf);
        device->SetStreamSource(0, buffer, 0, stride);
        EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
        device->EndScene();
        UINT w, h;
        return ReadBack(w, h);
    };
    const std::vector<uint32_t> direct = draw(vb, D3DFVF_XYZ | D3DFVF_DIFFUSE, sizeof(Source));
    EXPECT_EQ(draw(processed, destFvf, 20), direct);
    // Guards against two equal but empty images. The corners land near (2, 30.4), (27.7, 22.4) and
    // (18.6, 0.6), an area of about 317 pixels, well above 100.
    EXPECT_GT(std::count_if(direct.begin(), direct.end(), [](uint32_t p) { return p != 0xFF000000u; }), 100);
    device->SetStreamSource(0, nullptr, 0, 0);
    processed->Release();
    vb->Release();
}

TEST_F(VertexProcessTest, ShaderOutputsArePlacedByUsageAndVs30OutputsWrittenThroughALLandWhereTheyPoint) {
    // These are clip-space positions with their own w, since the shaders pass them on unchanged.
    // The second has w = 2, so its perspective divide shows: it lands at (8, 8) with depth 0.25
    // and rhw 0.5.
    const float position[2][4] = {{0.5f, -0.5f, 0.25f, 1}, {-1, 1, 0.5f, 2}};
    IDirect3DVertexBuffer9* vb = FilledVertexBuffer(device, position, sizeof position);
    device->SetFVF(D3DFVF_XYZW);
    device->SetStreamSource(0, vb, 0, 16);

    // vs_2_0: oPos = v0, oD0 = c0, oD1 = c1, oT0 = v0 · 2, oT1.x = c2.x, oPts = c3.x.
    Code vs20(D3DVS_VERSION(2, 0));
    vs20.Dcl(D3DDECLUSAGE_POSITION, 0, D3DSPR_INPUT, 0);
    vs20.Def(0, 1, 0.5f, 0, 1).Def(1, 0, 0, 1, 0.25f).Def(2, -7.5f, 0, 0, 0).Def(3, 12, 0, 0, 0).Def(4, 2, 2, 2, 2);
    vs20.I(D3DSIO_MOV, {Dst(D3DSPR_RASTOUT, 0), Src(D3DSPR_INPUT, 0)});
    vs20.I(D3DSIO_MOV, {Dst(D3DSPR_ATTROUT, 0), Src(D3DSPR_CONST, 0)});
    vs20.I(D3DSIO_MOV, {Dst(D3DSPR_ATTROUT, 1), Src(D3DSPR_CONST, 1)});
    // In vs_2_0 the register type D3DSPR_OUTPUT has the same value as the texture coordinate
    // outputs, so this writes oT0. Only from vs_3_0 on does it mean the general o registers.
    vs20.I(D3DSIO_MUL, {Dst(D3DSPR_OUTPUT, 0), Src(D3DSPR_INPUT, 0), Src(D3DSPR_CONST, 4)});
    vs20.I(D3DSIO_MOV, {Dst(D3DSPR_OUTPUT, 1, 1), Src(D3DSPR_CONST, 2)});
    // RASTOUT 2 is the point size register, 0 being the position; the mask 1 writes x alone.
    vs20.I(D3DSIO_MOV, {Dst(D3DSPR_RASTOUT, 2, 1), Src(D3DSPR_CONST, 3)});
    const std::vector<DWORD> tokens20 = vs20.End();
    IDirect3DVertexShader9* vs = nullptr;
    ASSERT_EQ(device->CreateVertexShader(tokens20.data(), &vs), D3D_OK);
    device->SetVertexShader(vs);
    const DWORD fvf20 = D3DFVF_XYZRHW | D3DFVF_PSIZE | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2 |
                        D3DFVF_TEXCOORDSIZE4(0) | D3DFVF_TEXCOORDSIZE1(1);
    // 48 bytes or 12 floats: position 0-3, size 4, colours 5-6, set 0 at 7-10 and the single float
    // of set 1 at 11.
    const UINT stride20 = 16 + 4 + 8 + 16 + 4;
    const std::vector<float> out20 = ProcessedFloats(device, 0, 2, fvf20, stride20);
    for (int v = 0; v < 2; ++v) {
        SCOPED_TRACE(v);
        const float* p = position[v];
        const float* o = &out20[size_t(v) * stride20 / 4];
        ExpectBits(o, {(1 + p[0] / p[3]) * 16, (1 - p[1] / p[3]) * 16, p[2] / p[3], 1 / p[3], 12}, "position, size");
        DWORD colours[2];
        std::memcpy(colours, o + 5, 8);
        // c0 = (1, 0.5, 0, 1) is red, green, blue, alpha, packed as ARGB with rounding: 0.5 gives
        // 0x80. Likewise the 0.25 alpha of c1 gives 63.75, rounded to 0x40.
        EXPECT_EQ(colours[0], 0xFFFF8000u);
        EXPECT_EQ(colours[1], 0x400000FFu);
        ExpectBits(o + 7, {2 * p[0], 2 * p[1], 2 * p[2], 2 * p[3], -7.5f}, "coordinates");
    }
    device->SetVertexShader(nullptr);
    vs->Release();

    // vs_3_0: o[aL] = v[aL] · aL + c[aL] for aL = 1, 2, 3, the inputs TEXCOORD0-2 (t, 0, 0, 1) in
    // v1-v3 and the outputs TEXCOORD0-2 in o1-o3. A second loop with aL = 10 writes o[aL + 2],
    // past the output file (nothing), and o4 (TEXCOORD3) from v[aL + 6], past the inputs (zero).
    struct Input {
        float position[4], t[3];
    } const inputs[2] = {{{0.5f, -0.5f, 0.25f, 1}, {0.5f, -3, 40}}, {{-1, 1, 0.5f, 2}, {7, 0.125f, -1}}};
    IDirect3DVertexBuffer9* ib = FilledVertexBuffer(device, inputs, sizeof inputs);
    // Each one-float set takes one element of t, and the shader sees the missing components filled
    // in as 0, 0, 1.
    device->SetFVF(D3DFVF_XYZW | D3DFVF_TEX3 | D3DFVF_TEXCOORDSIZE1(0) | D3DFVF_TEXCOORDSIZE1(1) | D3DFVF_TEXCOORDSIZE1(2));
    device->SetStreamSource(0, ib, 0, sizeof(Input));
    Code vs30(D3DVS_VERSION(3, 0));
    vs30.Dcl(D3DDECLUSAGE_POSITION, 0, D3DSPR_INPUT, 0);
    for (DWORD i = 0; i < 3; ++i) vs30.Dcl(D3DDECLUSAGE_TEXCOORD, i, D3DSPR_INPUT, 1 + i);
    vs30.Dcl(D3DDECLUSAGE_POSITION, 0, D3DSPR_OUTPUT, 0);
    for (DWORD i = 0; i < 4; ++i) vs30.Dcl(D3DDECLUSAGE_TEXCOORD, i, D3DSPR_OUTPUT, 1 + i);
    vs30.Def(0, 9, 9, 9, 9).Def(1, 1, 2, 3, 4).Def(2, 5, 6, 7, 8).Def(3, -1, -2, -3, -4);
    // Loop constants are count, start and step: i0 runs aL through 1, 2, 3 and i1 runs once with
    // aL = 10.
    vs30.DefI(0, 3, 1, 1).DefI(1, 1, 10, 0);
    vs30.I(D3DSIO_MOV, {Dst(D3DSPR_OUTPUT, 0), Src(D3DSPR_INPUT, 0)});
    // Puts nines in o4 first, so that the zeros expected at the end can only come from the second
    // loop's write.
    vs30.I(D3DSIO_MOV, {Dst(D3DSPR_OUTPUT, 4), Src(D3DSPR_CONST, 0)});
    vs30.I(D3DSIO_LOOP, {Src(D3DSPR_LOOP, 0), Src(D3DSPR_CONSTINT, 0)});
    // Copies the loop counter into r0, so that the mad below can multiply by it as r0.x.
    vs30.I(D3DSIO_MOV, {Dst(D3DSPR_TEMP, 0), Src(D3DSPR_LOOP, 0)});
    // A relatively addressed register takes two tokens, itself and then the aL it is offset by.
    // For the first vertex at aL = 3, v3 = (40, 0, 0, 1) and c3 give o3 = (119, -2, -3, -1).
    vs30.I(D3DSIO_MAD, {Dst(D3DSPR_OUTPUT, 0) | D3DSHADER_ADDRMODE_RELATIVE, Reg(D3DSPR_LOOP, 0),
                        Reg(D3DSPR_INPUT, 0) | XYZW << 16 | D3DSHADER_ADDRMODE_RELATIVE, Reg(D3DSPR_LOOP, 0),
                        Src(D3DSPR_TEMP, 0, X), Reg(D3DSPR_CONST, 0) | XYZW << 16 | D3DSHADER_ADDRMODE_RELATIVE,
                        Reg(D3DSPR_LOOP, 0)});
    vs30.I(D3DSIO_ENDLOOP, {});
    vs30.I(D3DSIO_LOOP, {Src(D3DSPR_LOOP, 0), Src(D3DSPR_CONSTINT, 1)});
    // With aL = 10 this addresses o12, while vs_3_0 has o0 to o11; the read in the next
    // instruction addresses v16, past v15.
    vs30.I(D3DSIO_MOV, {Dst(D3DSPR_OUTPUT, 2) | D3DSHADER_ADDRMODE_RELATIVE, Reg(D3DSPR_LOOP, 0), Src(D3DSPR_CONST, 3)});
    vs30.I(D3DSIO_MOV, {Dst(D3DSPR_OUTPUT, 4), Reg(D3DSPR_INPUT, 6) | XYZW << 16 | D3DSHADER_ADDRMODE_RELATIVE,
                        Reg(D3DSPR_LOOP, 0)});
    vs30.I(D3DSIO_ENDLOOP, {});
    const std::vector<DWORD> tokens30 = vs30.End();
    ASSERT_EQ(device->CreateVertexShader(tokens30.data(), &vs), D3D_OK);
    device->SetVertexShader(vs);
    const DWORD fvf30 = D3DFVF_XYZRHW | D3DFVF_TEX4 | D3DFVF_TEXCOORDSIZE4(0) | D3DFVF_TEXCOORDSIZE4(1) |
                        D3DFVF_TEXCOORDSIZE4(2) | D3DFVF_TEXCOORDSIZE4(3);
    IDirect3DVertexBuffer9* dest = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(2 * 80, 0, fvf30, D3DPOOL_MANAGED, &dest, nullptr), D3D_OK);
    // The destination's FVF code describes the full layout, yet it is not enough for a vs_3_0
    // shader; the outputs table below supplies the declaration.
    EXPECT_EQ(device->ProcessVertices(0, 0, 2, dest, nullptr, 0), D3DERR_INVALIDCALL) << "vs_3_0 needs a declaration";
    dest->Release();
    D3DVERTEXELEMENT9 outputs[6] = {{0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITIONT, 0}};
    // Four floats each at offsets 16, 32, 48 and 64, the same layout as fvf30, so the 80-byte
    // stride suits both.
    for (BYTE i = 0; i < 4; ++i) outputs[1 + i] = {0, WORD(16 + 16 * i), D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_TEXCOORD, i};
    outputs[5] = D3DDECL_END();
    const std::vector<float> out30 = ProcessedFloats(device, 0, 2, fvf30, 80, outputs);
    // Mirrors the Def constants so that the row index is the register number; any change to those
    // must be made here too.
    const float c[4][4] = {{9, 9, 9, 9}, {1, 2, 3, 4}, {5, 6, 7, 8}, {-1, -2, -3, -4}};
    for (int v = 0; v < 2; ++v) {
        SCOPED_TRACE(v);
        const Input& in = inputs[v];
        const float* o = &out30[size_t(v) * 20];
        for (int aL = 1; aL <= 3; ++aL) {
            const float a = float(aL), t = in.t[aL - 1];
            ExpectBits(o + 4 * aL, {t * a + c[aL][0], 0 * a + c[aL][1], 0 * a + c[aL][2], 1 * a + c[aL][3]}, "o[aL]");
        }
        ExpectBits(o + 16, {0, 0, 0, 0}, "o4");
    }
    device->SetVertexShader(nullptr);
    device->SetStreamSource(0, nullptr, 0, 0);
    vs->Release();
    ib->Release();
    vb->Release();
}

TEST_F(VertexProcessTest, MalformedCallsAreRefused) {
    const float source[3][3] = {{0, 0, 0.5f}, {1, 0, 0.5f}, {0, 1, 0.5f}};
    IDirect3DVertexBuffer9* vb = FilledVertexBuffer(device, source, sizeof source);
    device->SetFVF(D3DFVF_XYZ);
    device->SetStreamSource(0, vb, 0, 12);
    // An fvf of 0 creates a buffer that carries no vertex format.
    auto buffer = [&](UINT size, DWORD fvf) {
        IDirect3DVertexBuffer9* b = nullptr;
        EXPECT_EQ(device->CreateVertexBuffer(size, 0, fvf, D3DPOOL_MANAGED, &b, nullptr), D3D_OK);
        return b;
    };
    // Takes the elements by value, so the end marker is added to the lambda's own copy.
    auto declaration = [&](std::vector<D3DVERTEXELEMENT9> elements) {
        elements.push_back(D3DDECL_END());
        IDirect3DVertexDeclaration9* d = nullptr;
        EXPECT_EQ(device->CreateVertexDeclaration(elements.data(), &d), D3D_OK);
        return d;
    };
    IDirect3DVertexBuffer9* good = buffer(3 * 16, D3DFVF_XYZRHW);
    IDirect3DVertexBuffer9* noFvf = buffer(3 * 16, 0);
    IDirect3DVertexBuffer9* untransformed = buffer(3 * 12, D3DFVF_XYZ);
    IDirect3DVertexDeclaration9* otherStream = declaration({{1, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITIONT, 0}});
    IDirect3DVertexDeclaration9* colourFloat3 = declaration(
        {{0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITIONT, 0}, {0, 16, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_COLOR, 0}});
    // The two range cases are one vertex too long: 1 + 3 = 4 vertices, where good holds 48 / 16 =
    // 3 and the source 36 / 12 = 3.
    struct Case {
        const char* what;
        UINT first, destIndex, count;
        IDirect3DVertexBuffer9* dest;
        IDirect3DVertexDeclaration9* decl;
        DWORD flags;
    } const cases[] = {
        {"no destination", 0, 0, 3, nullptr, nullptr, 0},
        {"a destination without an FVF code", 0, 0, 3, noFvf, nullptr, 0},
        {"a destination without a screen position", 0, 0, 3, untransformed, nullptr, 0},
        {"an unknown flag", 0, 0, 3, good, nullptr, 2},
        {"past the destination's end", 0, 1, 3, good, nullptr, 0},
        {"past the source's end", 1, 0, 3, good, nullptr, 0},
        {"an output element in another stream", 0, 0, 3, good, otherStream, 0},
        {"a colour as three floats", 0, 0, 3, good, colourFloat3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(device->ProcessVertices(c.first, c.destIndex, c.count, c.dest, c.decl, c.flags), D3DERR_INVALIDCALL);
    }
    EXPECT_EQ(device->ProcessVertices(0, 0, 0, good, nullptr, 0), D3D_OK);  // nothing to do
    void* p = nullptr;
    // Offset and size of 0 lock the whole buffer. It is unlocked again before it is bound as a
    // source below.
    good->Lock(0, 0, &p, 0);
    EXPECT_EQ(device->ProcessVertices(0, 0, 3, good, nullptr, 0), D3DERR_INVALIDCALL) << "a locked destination";
    good->Unlock();
    // Pre-transformed vertices have nothing to process.
    device->SetFVF(D3DFVF_XYZRHW);
    // Replaces the source FVF and stream that the earlier calls depend on, so this check comes
    // after them.
    device->SetStreamSource(0, good, 0, 16);
    EXPECT_EQ(device->ProcessVertices(0, 0, 3, good, nullptr, 0), D3DERR_INVALIDCALL);
    device->SetStreamSource(0, nullptr, 0, 0);
    // Buffers and declarations share only the IUnknown base, which is all that Release needs.
    for (IUnknown* o : std::initializer_list<IUnknown*>{good, noFvf, untransformed, otherStream, colourFloat3, vb})
        o->Release();
}

}  // namespace
}  // namespace d3d9test
