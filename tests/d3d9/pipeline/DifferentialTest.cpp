// The fast path against the reference path: the same varied scenes must give identical bytes.
#include "CpuDispatch.h"
#include "DrawContext.h"
#include "PipelineFixture.h"
#include "PixelBlock.h"
#include "ShaderAssembler.h"
#include "ShaderPrograms.h"
#include "ShaderTextures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

namespace d3d9pipe::test {
namespace {

// Draws seeded random scenes through the reference pipeline and the fast one and demands
// byte-equal colour and, in many tests, depth surfaces. A test usually wraps surface creation,
// state setup, drawing and read-back in a lambda. ExpectEveryVariantMatchesReference calls that
// lambda once for the reference and then once per instruction set and worker count. Textures,
// shader programs and vertices are made before the lambda and shared by its runs, while surfaces
// are created anew in each run so that nothing carries over. The CPU level, worker count and
// shader executor are settings outside the test's own objects, so tests put them back when they
// finish.
struct Scene {
    const char* name;
    const char* routine;  // the fast routine the scene must select
    // Runs after the common state is in place, so it may override any of it, and runs again for
    // each render of the scene.
    std::function<void(DrawState&)> setup;
};

// Random triangles with fractional corners, varying rhw, colours and coordinates beyond 0..1.
std::vector<ColorTexVertex> RandomTriangles(uint32_t seed, int count) {
    std::mt19937 rng(seed);
    // Positions overrun a 64-pixel target by 8 on every side, so some triangles are cut by the
    // edges. rhw stays positive but varies up to fivefold within a triangle, which gives strongly
    // perspective coordinates.
    std::uniform_real_distribution<float> pos(-8.0f, 72.0f), uv(-1.5f, 2.5f), rhw(0.2f, 1.0f), z(0.0f, 1.0f);
    std::vector<ColorTexVertex> v;
    // Three vertices per triangle. The braces evaluate their elements left to right, so the order
    // of draws from rng is fixed and a seed gives the same triangles to each path.
    for (int i = 0; i < 3 * count; ++i)
        v.push_back({pos(rng), pos(rng), z(rng), rhw(rng), D3DCOLOR(rng()), uv(rng), uv(rng)});
    return v;
}

// A way to run the fast path: an instruction set this processor has and a worker count.
struct Variant {
    CpuLevel level;
    uint32_t threads;
    // Goes only into failure messages, to tell which run differed.
    std::string name;
    // Const for the variant, but it changes settings that outlast the call: they stay in force
    // until the next Apply or RestoreDefaultVariant.
    void Apply() const {
        ForceCpuLevel(level);
        SetWorkerCount(threads);
    }
};

// Crosses the usable instruction sets with four worker counts: a processor that stops at Avx2
// gives 2 x 4 = 8 variants, one with Avx512 gives 12.
std::vector<Variant> FastVariants() {
    std::vector<Variant> out;
    for (CpuLevel level : {CpuLevel::Baseline, CpuLevel::Avx2, CpuLevel::Avx512}) {
        // Relies on the CpuLevel enumerators rising with capability. A level above the supported
        // one is left out, since it must not be forced on a processor without those instructions.
        if (level > SupportedCpuLevel()) continue;
        for (uint32_t threads : {1u, 2u, 8u, 15u})
            out.push_back({level, threads, std::string(CpuLevelName(level)) + " x" + std::to_string(threads)});
    }
    return out;
}

// Undoes what Variant::Apply set. The worker count goes back with 0, a value that no variant uses.
void RestoreDefaultVariant() {
    ForceCpuLevel(SupportedCpuLevel());
    SetWorkerCount(0);
}

// Renders once on the reference path, then on the fast path under every variant, and expects
// each fast result to equal the reference byte for byte. render(kind, bytes) draws and stores
// what it compares; a fatal failure inside it ends the comparison.
template <class Render>
void ExpectEveryVariantMatchesReference(const std::vector<Variant>& variants, const std::string& label, Render render) {
    std::vector<uint8_t> reference;
    // No variant is applied beforehand, so the reference runs with whatever level and worker count
    // the previous call left in force; its result must not depend on them.
    render(PipelineKind::Reference, reference);
    // An ASSERT inside render returns only from render, not from here. Without this check an empty
    // or half-filled reference would be compared with every variant.
    if (::testing::Test::HasFatalFailure()) return;
    for (const Variant& variant : variants) {
        variant.Apply();
        // A new vector for each variant, so a render that stores nothing cannot pass on the bytes
        // of the one before.
        std::vector<uint8_t> bytes;
        render(PipelineKind::Fast, bytes);
        if (::testing::Test::HasFatalFailure()) return;
        // Compared as a bool so that a mismatch reports the label and variant instead of buffer
        // contents. EXPECT lets the remaining variants run, which shows whether one instruction
        // set, one worker count or all of them differ.
        EXPECT_TRUE(bytes == reference) << label << " " << variant.name;
    }
}

// Clears and draws a triangle list recorded together, as a device records a frame.
HRESULT ClearAndDrawFrame(const DrawState& s, PipelineKind kind, DWORD clearFlags, DWORD stencil,
                          const std::vector<ColorTexVertex>& v) {
    DrawQueue queue(kind);
    // The clear depth of 0.6 lies inside the range of the random vertex depths, so a LESS test and
    // a GREATER test each accept some pixels and reject others.
    queue.Clear(s, 0, nullptr, clearFlags, 0x40302010, 0.6f, stencil);
    // The primitive count comes from the vertex count: 120 vertices make 40 triangles.
    HRESULT hr = queue.Draw(s, D3DPT_TRIANGLELIST, uint32_t(v.size() / 3), reinterpret_cast<const uint8_t*>(v.data()),
                            sizeof(ColorTexVertex));
    // The queue has to be flushed before the caller reads the surfaces. This happens even when
    // Draw failed, and the caller still gets Draw's result.
    queue.Flush();
    return hr;
}

// Ordinary transparency: source alpha over the inverse.
void BlendBySourceAlpha(DrawState& s) {
    s.renderStates[D3DRS_ALPHABLENDENABLE] = TRUE;
    s.renderStates[D3DRS_SRCBLEND] = D3DBLEND_SRCALPHA;
    s.renderStates[D3DRS_DESTBLEND] = D3DBLEND_INVSRCALPHA;
}

// Stage 0 colour and alpha modulated by the diffuse colour, drawn where alpha >= ref.
void ModulateDiffuseAlphaTested(DrawState& s, DWORD ref) {
    // D3DTSS_COLOROP is not set here, so the colour is modulated only if the state already says
    // so; a scene that wants to be explicit sets it itself.
    s.textureStageStates[0][D3DTSS_COLORARG2] = D3DTA_DIFFUSE;
    s.textureStageStates[0][D3DTSS_ALPHAOP] = D3DTOP_MODULATE;
    s.textureStageStates[0][D3DTSS_ALPHAARG2] = D3DTA_DIFFUSE;
    s.renderStates[D3DRS_ALPHATESTENABLE] = TRUE;
    s.renderStates[D3DRS_ALPHAREF] = ref;
    // Equality passes: with ref 60 a pixel of alpha 60 is drawn and one of 59 is dropped.
    s.renderStates[D3DRS_ALPHAFUNC] = D3DCMP_GREATEREQUAL;
}

// Each scene is drawn with culling off and with clockwise culling, and each of these combinations
// gets its own triangles and a full comparison over all variants.
TEST(Differential, FastAndReferencePathsRenderIdenticalBytes) {
    // Neither 13 nor 7 is a power of two, so wrapping and mirroring cannot be done by masking bits
    // of the texel index.
    OwnedTexture tex(13, 7, D3DFMT_A8R8G8B8);
    OwnedTexture xtex(8, 8, D3DFMT_X8R8G8B8), atlas(8, 8, D3DFMT_A4R4G4B4);
    std::mt19937 rng(7);
    for (OwnedTexture* t : {&tex, &xtex, &atlas}) t->level.FillRandom(rng);
    std::vector<DWORD> shaderTokens = ShaderAssembler::Assemble(
        "ps_2_0\ndcl t0\ndcl v0\ndcl_2d s0\ntexld r0, t0, s0\nmul r1, r0, v0\nadd r1.xy, r1, c0\n"
        "texkill r1\nmad_sat oC0, r1, c1, r0.wzyx\n");
    // Owns the program for the whole test; the pixel shader scene puts only the raw pointer into
    // its state.
    ShaderProgramPtr shader;
    ASSERT_EQ(TranslatePixelShader(shaderTokens.data(), ShaderLimits(), &shader, nullptr, nullptr), D3D_OK);

    auto textured = [](DrawState& s, const TextureView* t, DWORD filter, DWORD address) {
        s.textures[0] = t;
        for (DWORD f : {D3DSAMP_MINFILTER, D3DSAMP_MAGFILTER}) s.samplerStates[0][f] = filter;
        s.samplerStates[0][D3DSAMP_ADDRESSU] = address;
        // Border addressing is used along u only, with v mirrored, so a border scene exercises two
        // different address modes in one sample.
        s.samplerStates[0][D3DSAMP_ADDRESSV] = address == D3DTADDRESS_BORDER ? DWORD(D3DTADDRESS_MIRROR) : address;
        s.samplerStates[0][D3DSAMP_BORDERCOLOR] = 0x80FF4020;
    };
    const Scene scenes[] = {
        {"point select", "textured-8888-copy",
         [&](DrawState& s) {
             textured(s, &tex.view, D3DTEXF_POINT, D3DTADDRESS_WRAP);
             s.textureStageStates[0][D3DTSS_COLOROP] = D3DTOP_SELECTARG1;
         }},
        {"bilinear modulate blend", "textured-8888-linear",
         [&](DrawState& s) {
             textured(s, &tex.view, D3DTEXF_LINEAR, D3DTADDRESS_MIRROR);
             ModulateDiffuseAlphaTested(s, 60);
             BlendBySourceAlpha(s);
         }},
        {"border, diffuse alpha, flat", "textured-8888-point",
         [&](DrawState& s) {
             // An X8R8G8B8 texture has no alpha of its own and reads as opaque, so the blend below
             // would do nothing if alpha came from the texture. The stage therefore takes alpha
             // from the diffuse colour.
             textured(s, &xtex.view, D3DTEXF_POINT, D3DTADDRESS_BORDER);
             s.textureStageStates[0][D3DTSS_ALPHAOP] = D3DTOP_SELECTARG2;
             s.textureStageStates[0][D3DTSS_ALPHAARG2] = D3DTA_DIFFUSE;
             s.renderStates[D3DRS_SHADEMODE] = D3DSHADE_FLAT;
             s.renderStates[D3DRS_ALPHABLENDENABLE] = TRUE;
             // As a source factor D3DBLEND_BOTHSRCALPHA stands for source alpha and its inverse
             // together, which is why no destination factor is set.
             s.renderStates[D3DRS_SRCBLEND] = D3DBLEND_BOTHSRCALPHA;
         }},
        {"point with depth test and write", "textured-8888-point",
         [&](DrawState& s) {
             textured(s, &tex.view, D3DTEXF_POINT, D3DTADDRESS_WRAP);
             s.textureStageStates[0][D3DTSS_COLORARG2] = D3DTA_DIFFUSE;
             s.renderStates[D3DRS_ZENABLE] = D3DZB_TRUE;
             s.renderStates[D3DRS_ZFUNC] = D3DCMP_LESS;
         }},
        {"bilinear blend with depth", "textured-8888-linear",
         [&](DrawState& s) {
             textured(s, &tex.view, D3DTEXF_LINEAR, D3DTADDRESS_CLAMP);
             s.renderStates[D3DRS_ZENABLE] = D3DZB_TRUE;
             s.renderStates[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
             BlendBySourceAlpha(s);
         }},
        {"atlas with depth", "generic-stages",
         [&](DrawState& s) {
             textured(s, &atlas.view, D3DTEXF_LINEAR, D3DTADDRESS_CLAMP);
             s.renderStates[D3DRS_ZENABLE] = D3DZB_TRUE;
             s.renderStates[D3DRS_ZFUNC] = D3DCMP_LESS;
             // A second active stage, mixing in the texture factor, is what the single-stage
             // textured routines do not cover, so the draw is expected on the generic stages.
             s.textureStageStates[1][D3DTSS_COLOROP] = D3DTOP_ADDSIGNED;
             s.textureStageStates[1][D3DTSS_COLORARG1] = D3DTA_TFACTOR;
             s.renderStates[D3DRS_TEXTUREFACTOR] = 0x80406080;
         }},
        {"stencil and write mask", "textured-8888-linear",
         [&](DrawState& s) {
             textured(s, &tex.view, D3DTEXF_LINEAR, D3DTADDRESS_WRAP);
             s.renderStates[D3DRS_STENCILENABLE] = TRUE;
             // The frame is cleared to stencil 1 and the test passes when the reference exceeds
             // the stored value. The first accepted pixel sees 2 > 1 and raises the stencil to 2;
             // later ones see 2 > 2 and fail. Each pixel is thus drawn at most once, and the
             // result depends on keeping the triangles in order.
             s.renderStates[D3DRS_STENCILFUNC] = D3DCMP_GREATER;
             s.renderStates[D3DRS_STENCILREF] = 2;
             s.renderStates[D3DRS_STENCILPASS] = D3DSTENCILOP_INCR;
             // Bits 1 and 4 are red and blue, so green and alpha of the target must keep their
             // cleared bytes through the blend.
             s.renderStates[D3DRS_COLORWRITEENABLE] = 0x5;
             // Destination term minus source term, which can go below zero and must be clamped the
             // same way on both paths.
             s.renderStates[D3DRS_BLENDOP] = D3DBLENDOP_REVSUBTRACT;
             s.renderStates[D3DRS_ALPHABLENDENABLE] = TRUE;
             s.renderStates[D3DRS_DESTBLEND] = D3DBLEND_DESTCOLOR;
         }},
        {"atlas modulate, alpha test, blend", "textured-4444-point",
         [&](DrawState& s) {
             textured(s, &atlas.view, D3DTEXF_POINT, D3DTADDRESS_CLAMP);
             s.textureStageStates[0][D3DTSS_COLOROP] = D3DTOP_MODULATE;
             ModulateDiffuseAlphaTested(s, 8);
             BlendBySourceAlpha(s);
         }},
        {"atlas bilinear wrap", "textured-4444-linear",
         [&](DrawState& s) {
             textured(s, &atlas.view, D3DTEXF_LINEAR, D3DTADDRESS_WRAP);
             s.renderStates[D3DRS_ZENABLE] = D3DZB_TRUE;
             s.renderStates[D3DRS_ZFUNC] = D3DCMP_GREATER;
         }},
        {"opaque texture, point copy with depth", "textured-8888-copy",
         [&](DrawState& s) {
             textured(s, &tex.view, D3DTEXF_POINT, D3DTADDRESS_WRAP);
             // Replaces the texture that textured has just bound and keeps its sampler settings.
             // An X8R8G8B8 texel reads with alpha 1, so even the copying routine cannot simply
             // carry the fourth byte into the A8R8G8B8 target.
             s.textures[0] = &xtex.view;
             s.textureStageStates[0][D3DTSS_COLOROP] = D3DTOP_SELECTARG1;
             s.renderStates[D3DRS_ZENABLE] = D3DZB_TRUE;
         }},
        {"bilinear odd-sized mirror, 16-bit depth", "textured-8888-linear",
         [&](DrawState& s) {
             // The words "16-bit" in this scene's name select the D16 depth surface in the render
             // lambda below; renaming the scene would change its format.
             textured(s, &tex.view, D3DTEXF_LINEAR, D3DTADDRESS_MIRROR);
             s.renderStates[D3DRS_ZENABLE] = D3DZB_TRUE;
             s.renderStates[D3DRS_ZFUNC] = D3DCMP_LESS;
         }},
        {"pixel shader", "block-shader",
         [&](DrawState& s) {
             textured(s, &tex.view, D3DTEXF_LINEAR, D3DTADDRESS_WRAP);
             s.pixelShader = shader.get();
             // With c0.x = -0.4 the shader's r1.x is negative wherever texture red times diffuse
             // red is below 0.4, and texkill drops those pixels: 0.5 x 0.6 - 0.4 = -0.1 is
             // dropped, 0.9 x 0.8 - 0.4 = 0.32 is kept. Blocks therefore end up partly killed.
             s.psConstantsF[0][0] = -0.4f;
             s.psConstantsF[1][0] = s.psConstantsF[1][1] = s.psConstantsF[1][2] = s.psConstantsF[1][3] = 0.7f;
         }},
    };
    uint32_t seed = 1;
    const std::vector<Variant> variants = FastVariants();
    for (const Scene& scene : scenes) {
        for (DWORD cull : {D3DCULL_NONE, D3DCULL_CW}) {
            // The seed advances with each combination, so inserting a scene changes the triangles
            // of all the scenes after it.
            std::vector<ColorTexVertex> v = RandomTriangles(seed++, 40);
            // The reference first, then the fast path on every instruction set and worker count.
            const std::string label = std::string(scene.name) + " cull " + std::to_string(cull);
            ExpectEveryVariantMatchesReference(variants, label, [&](PipelineKind kind, std::vector<uint8_t>& bytes) {
                bool depth16 = std::string(scene.name).find("16-bit") != std::string::npos;
                OwnedSurface rt(64, 64, D3DFMT_A8R8G8B8), ds(64, 64, depth16 ? D3DFMT_D16 : D3DFMT_D24S8);
                DrawState s = MakeState(rt);
                s.fvf = COLOR_TEX_FVF;
                s.depthStencil = ds.view;
                s.renderStates[D3DRS_CULLMODE] = cull;
                // Covers columns 3 to 60 and rows 2 to 61, a little less than the 64x64 target, so
                // drawing has to stop at viewport edges that are not surface edges.
                s.viewport = {3, 2, 58, 60, 0, 1};
                // Comes after the common settings, so the scene has the last word, and before
                // FastRoutineFor, which needs the finished state.
                scene.setup(s);
                // Equal bytes alone would not show which code ran. If a state change moved the
                // scene to another routine, the intended one would go untested without this check.
                EXPECT_STREQ(FastRoutineFor(s), scene.routine) << scene.name;
                // D16 holds no stencil bits, so the stencil flag is left out for it; Direct3D
                // refuses to clear a stencil that does not exist.
                DWORD clearFlags = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | (depth16 ? 0 : D3DCLEAR_STENCIL);
                ASSERT_EQ(ClearAndDrawFrame(s, kind, clearFlags, 1, v), D3D_OK);
                bytes = TargetAndDepthBytes(rt, ds);
            });
            if (HasFatalFailure()) return;
        }
    }
    RestoreDefaultVariant();
}

// Commands recorded with a state, then with one value of it changed, then with the first
// state again: each must draw with its own state, as the reference draws them one by one.
TEST(Differential, RecordedCommandsKeepTheStateEachWasRecordedWith) {
    OwnedTexture tex(8, 8, D3DFMT_A8R8G8B8), other(5, 3, D3DFMT_A8R8G8B8);
    std::mt19937 rng(11);
    for (OwnedTexture* t : {&tex, &other}) t->level.FillRandom(rng);
    // Each entry changes one aspect of the state, so a failure names the kind of state that leaked
    // from one recorded command into another.
    const struct {
        const char* name;
        std::function<void(DrawState&)> change;
    } changes[] = {
        {"render state", [](DrawState& s) { BlendBySourceAlpha(s); }},
        {"texture stage", [](DrawState& s) { s.textureStageStates[0][D3DTSS_COLOROP] = D3DTOP_SELECTARG2; }},
        {"sampler", [](DrawState& s) { s.samplerStates[0][D3DSAMP_MAGFILTER] = D3DTEXF_LINEAR; }},
        {"texture", [&](DrawState& s) { s.textures[0] = &other.view; }},
        {"scissor rectangle", [](DrawState& s) { s.scissorRect = {5, 3, 21, 30}; }},
        {"viewport", [](DrawState& s) { s.viewport = {6, 1, 20, 24, 0, 1}; }},
        {"vertex format", [](DrawState& s) { s.fvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE; }},
    };
    const std::vector<Variant> variants = FastVariants();
    uint32_t seed = 50;
    for (const auto& c : changes) {
        // Three separate sets of triangles, so a command drawn with the wrong vertices shows as
        // well. The declarators are initialised in order: the first entry uses seeds 50, 51 and
        // 52, the next starts at 53.
        const std::vector<ColorTexVertex> a = RandomTriangles(seed++, 12), b = RandomTriangles(seed++, 12),
                                          d = RandomTriangles(seed++, 12);
        ExpectEveryVariantMatchesReference(variants, c.name, [&](PipelineKind kind, std::vector<uint8_t>& bytes) {
            OwnedSurface rt(32, 32, D3DFMT_A8R8G8B8);
            DrawState first = MakeState(rt);
            first.fvf = COLOR_TEX_FVF;
            first.textures[0] = &tex.view;
            // The scissor test is on from the start with a rectangle covering the whole target, so
            // the "scissor rectangle" change alters only the rectangle, to columns 5 to 20 and
            // rows 3 to 29.
            first.renderStates[D3DRS_SCISSORTESTENABLE] = TRUE;
            first.scissorRect = {0, 0, 32, 32};
            DrawState changed = first;
            c.change(changed);
            auto draw = [](DrawQueue& q, const DrawState& s, const std::vector<ColorTexVertex>& v) {
                // The stride stays that of ColorTexVertex even for the "vertex format" change. Its
                // shorter format describes only the leading members, so the reader must step by
                // the stride and not by the size of the format.
                return q.Draw(s, D3DPT_TRIANGLELIST, uint32_t(v.size() / 3), reinterpret_cast<const uint8_t*>(v.data()),
                              sizeof(ColorTexVertex));
            };
            DrawQueue queue(kind);
            queue.Clear(first, 0, nullptr, D3DCLEAR_TARGET, 0x40302010, 1.0f, 0);
            ASSERT_EQ(draw(queue, first, a), D3D_OK);
            ASSERT_EQ(draw(queue, changed, b), D3D_OK);
            // A Direct3D clear is limited to the viewport. In the "viewport" case it covers just
            // 20 x 24 pixels at (6, 1), so outside them the first two draws stay visible in the
            // result, and a clear run with the wrong state shows.
            queue.Clear(changed, 0, nullptr, D3DCLEAR_TARGET, 0x10203040, 1.0f, 0);
            ASSERT_EQ(draw(queue, changed, b), D3D_OK);
            // Back to the first state after the changed one, which catches a queue that compares
            // only with the previous command or keeps the last state it saw.
            ASSERT_EQ(draw(queue, first, d), D3D_OK);
            queue.Flush();
            bytes = rt.memory;
        });
        // Leaves the loop, not the test, so that the default variant is still restored below.
        if (HasFatalFailure()) break;
    }
    RestoreDefaultVariant();
}

TEST(Differential, LargeTrianglesOverManyTilesGiveTheSameBytes) {
    // Triangles crossing many tiles, overlapping and blended, through the shader and the
    // generic stages, on every worker count.
    OwnedTexture tex(16, 16, D3DFMT_A8R8G8B8);
    std::mt19937 rng(3);
    // The texture takes its texels from the same generator before the vertices do, so moving this
    // line would change the triangles.
    tex.level.FillRandom(rng);
    std::vector<DWORD> tokens = ShaderAssembler::Assemble(
        "ps_2_0\ndcl t0\ndcl v0\ndcl_2d s0\ntexld r0, t0, s0\nlrp r1, v0.w, r0, v0\nmov oC0, r1\n");
    ShaderProgramPtr shader;
    ASSERT_EQ(TranslatePixelShader(tokens.data(), ShaderLimits(), &shader, nullptr, nullptr), D3D_OK);
    std::vector<ColorTexVertex> v;
    // Positions run from -40 to 300 on a 256-pixel target, so triangles are large and reach beyond
    // its edges.
    std::uniform_real_distribution<float> pos(-40.0f, 300.0f), uv(-1.0f, 2.0f), rhw(0.3f, 1.0f);
    // Six triangles, all at depth 0.5; the draw call below passes the same 6 as a literal, so both
    // numbers must change together.
    for (int i = 0; i < 3 * 6; ++i)
        v.push_back({pos(rng), pos(rng), 0.5f, rhw(rng), D3DCOLOR(rng()), uv(rng), uv(rng)});
    const std::vector<Variant> variants = FastVariants();
    for (bool useShader : {false, true}) {
        const std::string label = "shader " + std::to_string(int(useShader));
        ExpectEveryVariantMatchesReference(variants, label, [&](PipelineKind kind, std::vector<uint8_t>& bytes) {
            OwnedSurface rt(256, 256, D3DFMT_X8R8G8B8), ds(256, 256, D3DFMT_D24S8);
            DrawState s = MakeState(rt);
            s.fvf = COLOR_TEX_FVF;
            s.depthStencil = ds.view;
            s.renderStates[D3DRS_CULLMODE] = D3DCULL_NONE;
            s.renderStates[D3DRS_ZENABLE] = D3DZB_TRUE;
            // With ALWAYS no pixel is rejected by depth, so every overlapping triangle blends over
            // the earlier ones. Blending depends on order, so workers must keep the triangles of a
            // tile in submission order.
            s.renderStates[D3DRS_ZFUNC] = D3DCMP_ALWAYS;
            BlendBySourceAlpha(s);
            s.textures[0] = &tex.view;
            s.samplerStates[0][D3DSAMP_MINFILTER] = D3DTEXF_LINEAR;
            s.samplerStates[0][D3DSAMP_MAGFILTER] = D3DTEXF_LINEAR;
            if (useShader) s.pixelShader = shader.get();
            // Uses the direct Clear and Draw calls, with no DrawQueue in the test, so this route
            // is compared under every variant too.
            Clear(s, 0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF102030, 1.0f, 0);
            ASSERT_EQ(Draw(s, kind, D3DPT_TRIANGLELIST, 6, reinterpret_cast<const uint8_t*>(v.data()),
                           sizeof(ColorTexVertex)),
                      D3D_OK);
            bytes = rt.memory;
        });
        if (HasFatalFailure()) return;
    }
    RestoreDefaultVariant();
}

// Vertices for shader scenes: colours and three sets of four coordinates beyond 0..1.
struct ShaderVertex {
    float x, y, z, rhw;
    D3DCOLOR diffuse, specular;
    float t[3][4];
};
// Has to describe ShaderVertex exactly: Direct3D fixes the order as position with rhw, diffuse,
// specular, then the coordinate sets. A set has two floats unless its size is given, hence the
// three TEXCOORDSIZE4 flags. One vertex is 16 + 8 + 3 x 16 = 72 bytes.
constexpr DWORD SHADER_VERTEX_FVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX3 |
                                    D3DFVF_TEXCOORDSIZE4(0) | D3DFVF_TEXCOORDSIZE4(1) | D3DFVF_TEXCOORDSIZE4(2);

// Random triangles over a 64x64 target (partly covered blocks along every edge), then random
// constants within -limit..limit.
template <class Random>
std::vector<ShaderVertex> RandomShaderTriangles(Random& rng, int count) {
    std::uniform_real_distribution<float> pos(-8.0f, 72.0f), coord(-1.5f, 2.5f), rhw(0.2f, 1.0f), z(0.0f, 1.0f);
    std::vector<ShaderVertex> v;
    for (int i = 0; i < 3 * count; ++i) {
        // The coordinates start at zero and are filled by the loop below, after the two colours
        // have been drawn from rng.
        ShaderVertex x = {pos(rng), pos(rng), z(rng), rhw(rng), D3DCOLOR(rng()), D3DCOLOR(rng()), {}};
        for (auto& set : x.t)
            for (float& c : set) c = coord(rng);
        v.push_back(x);
    }
    return v;
}

// The number of registers is deduced from the array, so every component of every register is set
// and none reaches a shader uninitialised.
template <class Random, size_t N>
void RandomConstants(Random& rng, float limit, float (&constants)[N][4]) {
    std::uniform_real_distribution<float> constant(-limit, limit);
    for (auto& c : constants)
        for (float& x : c) x = constant(rng);
}

TEST(Differential, ShadersRenderIdenticalBytesAtEveryDispatchLevel) {
    // Every shader family over random triangles (partly covered blocks along every edge, depth
    // tested so that depth output counts) on both paths, with each block executor forced.
    std::mt19937 rng(21);
    // Textures, vertices and constants are drawn from one generator in this order; a change in how
    // much one of them consumes alters all that follow.
    const ShaderTextures textures(rng);
    const std::vector<ShaderVertex> v = RandomShaderTriangles(rng, 30);
    float constants[8][4];
    RandomConstants(rng, 2.0f, constants);
    // Remembered because the loop below forces other executors and later tests should find the one
    // that was in use.
    ShaderDispatch saved = ShaderDispatchInUse();
    for (ShaderDispatch level :
         {ShaderDispatch::Portable, ShaderDispatch::Avx2, ShaderDispatch::Avx512, ShaderDispatch::Native}) {
        // An executor that cannot be forced here is skipped, so the test covers as many levels as
        // the machine offers.
        if (!ForceShaderDispatch(level)) continue;
        for (const ShaderCase& shader : SHADER_CASES) {
            // Assembled and translated after the level has been forced, and again for each level,
            // so no program is carried from one executor to the next.
            std::vector<DWORD> tokens = ShaderAssembler::Assemble(shader.text);
            ShaderProgramPtr program;
            ASSERT_EQ(TranslatePixelShader(tokens.data(), ShaderLimits(), &program, nullptr, nullptr), D3D_OK);
            std::vector<uint8_t> results[2];
            for (PipelineKind kind : {PipelineKind::Reference, PipelineKind::Fast}) {
                OwnedSurface rt(64, 64, D3DFMT_A8R8G8B8), ds(64, 64, D3DFMT_D24S8);
                DrawState s = MakeState(rt);
                s.fvf = SHADER_VERTEX_FVF;
                s.depthStencil = ds.view;
                s.renderStates[D3DRS_CULLMODE] = D3DCULL_NONE;
                s.renderStates[D3DRS_ZENABLE] = D3DZB_TRUE;
                s.renderStates[D3DRS_ZFUNC] = D3DCMP_LESS;
                s.pixelShader = program.get();
                textures.Bind(s);
                // Must follow textures.Bind, which would otherwise have the last word on this
                // sampler.
                s.samplerStates[1][D3DSAMP_MINFILTER] = D3DTEXF_LINEAR;  // bilinear, one level: the block sampler
                s.samplerStates[1][D3DSAMP_MAGFILTER] = D3DTEXF_LINEAR;
                // Copies c0 to c7 in one piece; registers above them stay as MakeState left them.
                std::memcpy(s.psConstantsF, constants, sizeof constants);
                s.psConstantsB[0] = TRUE;
                Clear(s, 0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x40302010, 1.0f, 0);
                ASSERT_EQ(
                    Draw(s, kind, D3DPT_TRIANGLELIST, 30, reinterpret_cast<const uint8_t*>(v.data()), sizeof(ShaderVertex)),
                    D3D_OK);
                // The bool picks the slot: 0 for the reference, 1 for the fast path.
                results[kind == PipelineKind::Fast] = TargetAndDepthBytes(rt, ds);
            }
            EXPECT_TRUE(results[0] == results[1]) << ShaderDispatchName(level) << " / " << shader.name;
        }
    }
    ForceShaderDispatch(saved);
}

// Screen-aligned rectangles whose u follows the column and v the row (the tabulated path),
// beside the same rectangles with perspective or rotated (which must sample per pixel): every
// textured routine, both paths, every instruction set and worker count, identical bytes.
TEST(Differential, ScreenAlignedRectanglesGiveTheSameBytes) {
    OwnedTexture tex(13, 7, D3DFMT_A8R8G8B8), square(16, 8, D3DFMT_A8R8G8B8), atlas(8, 16, D3DFMT_A4R4G4B4);
    std::mt19937 rng(11);
    for (OwnedTexture* t : {&tex, &square, &atlas}) t->level.FillRandom(rng);
    // Rectangles with fractional corners across tile edges, uv ranges beyond 0..1 and reversed;
    // kind 0 affine, 1 perspective (rhw per corner; every other one with u = 0, a single v
    // and rhw changing down the rectangle, whose planes alone look separable), 2 rotated.
    std::vector<ColorTexVertex> v;
    std::uniform_real_distribution<float> pos(-6.0f, 190.0f), size(1.0f, 150.0f), uv(-1.5f, 2.5f), rhw(0.3f, 1.0f);
    for (int i = 0; i < 24; ++i) {
        int kind = i % 3;
        // Heights and vertical positions are scaled by 0.4 to suit the 200x72 target, so
        // rectangles stay wide and still cross its edges.
        float x0 = pos(rng), y0 = pos(rng) * 0.4f, w = size(rng), h = size(rng) * 0.4f;
        // Depth grows with the index against a clear depth of 0.6. Where the depth test is on,
        // rectangle 17 at 0.59 can still pass while rectangle 18 at 0.61 is rejected, and a later
        // rectangle is hidden wherever it overlaps an earlier visible one.
        float u0 = uv(rng), u1 = uv(rng), v0 = uv(rng), v1 = uv(rng), z = 0.25f + 0.02f * float(i);
        // Corners run from top left clockwise to bottom left; the colour, rhw and coordinate
        // arrays below use the same numbering.
        float cx[4] = {x0, x0 + w, x0 + w, x0}, cy[4] = {y0, y0, y0 + h, y0 + h};
        float cu[4] = {u0, u1, u1, u0}, cv[4] = {v0, v0, v1, v1};
        float r[4] = {1, 1, 1, 1};
        if (kind == 1)
            for (float& q : r) q = rhw(rng);
        if (kind == 1 && i % 2) {
            // rhw is now equal along each row and v is the same at all corners. With v = 2 and rhw
            // going from 0.5 to 1, the interpolated v * rhw runs from 1 to 2 down the rectangle
            // although v itself stays 2. A check of the planes alone would take this for an affine
            // rectangle; rhw has to be looked at too.
            r[1] = r[0];
            r[3] = r[2];
            cu[0] = cu[1] = cu[2] = cu[3] = 0.0f;
            cv[1] = cv[2] = cv[3] = v0;
        }
        if (kind == 2)
            for (int c = 0; c < 4; ++c) {
                float dx = cx[c] - x0, dy = cy[c] - y0;
                // A pure rotation about corner 0 by roughly 16 degrees, as 0.96² + 0.28² = 0.9216
                // + 0.0784 = 1, so the size is kept while u and v each depend on both column and
                // row.
                cx[c] = x0 + dx * 0.96f - dy * 0.28f;
                cy[c] = y0 + dx * 0.28f + dy * 0.96f;
            }
        // Some rectangles in one colour (flat planes without flat shading, as text is), some
        // with colours changing only downwards.
        D3DCOLOR color[4];
        // The top alpha bit is set, so alpha is at least 128 and a blended rectangle always leaves
        // a visible trace.
        for (D3DCOLOR& q : color) q = D3DCOLOR(rng()) | 0x80000000u;
        if (i % 4 == 0) color[1] = color[2] = color[3] = color[0];
        if (i % 4 == 2) color[1] = color[0], color[3] = color[2];
        // Two triangles sharing the diagonal from corner 0 to corner 2, with the same winding;
        // pixels along the diagonal must be drawn by exactly one of them, or blending would show
        // it.
        for (int c : {0, 1, 2, 0, 2, 3}) v.push_back({cx[c], cy[c], z, r[c], color[c], cu[c], cv[c]});
    }
    struct Case {
        const char* routine;
        const TextureView* texture;
        DWORD filter, address, colorOp;
        bool depth, blend;
    };
    const Case cases[] = {
        {"textured-8888-copy", &square.view, D3DTEXF_POINT, D3DTADDRESS_WRAP, D3DTOP_SELECTARG1, false, false},
        {"textured-8888-copy", &tex.view, D3DTEXF_POINT, D3DTADDRESS_MIRROR, D3DTOP_SELECTARG1, true, false},
        {"textured-8888-point", &square.view, D3DTEXF_POINT, D3DTADDRESS_BORDER, D3DTOP_MODULATE, true, true},
        {"textured-8888-linear", &tex.view, D3DTEXF_LINEAR, D3DTADDRESS_CLAMP, D3DTOP_SELECTARG1, true, false},
        {"textured-8888-linear", &square.view, D3DTEXF_LINEAR, D3DTADDRESS_BORDER, D3DTOP_MODULATE, false, true},
        {"textured-8888-linear", &tex.view, D3DTEXF_LINEAR, D3DTADDRESS_MIRROR, D3DTOP_SELECTARG1, false, true},
        {"textured-4444-linear", &atlas.view, D3DTEXF_LINEAR, D3DTADDRESS_WRAP, D3DTOP_MODULATE, false, true},
        {"textured-4444-point", &atlas.view, D3DTEXF_POINT, D3DTADDRESS_CLAMP, D3DTOP_MODULATE, true, true},
    };
    const std::vector<Variant> variants = FastVariants();
    for (const Case& k : cases) {
        const std::string label = std::string(k.routine) + " address " + std::to_string(k.address);
        ExpectEveryVariantMatchesReference(variants, label, [&](PipelineKind kind, std::vector<uint8_t>& bytes) {
            OwnedSurface rt(200, 72, D3DFMT_A8R8G8B8), ds(200, 72, D3DFMT_D24S8);
            DrawState s = MakeState(rt);
            s.fvf = COLOR_TEX_FVF;
            s.depthStencil = ds.view;
            s.renderStates[D3DRS_CULLMODE] = D3DCULL_NONE;
            s.textures[0] = k.texture;
            for (DWORD f : {D3DSAMP_MINFILTER, D3DSAMP_MAGFILTER}) s.samplerStates[0][f] = k.filter;
            s.samplerStates[0][D3DSAMP_ADDRESSU] = k.address;
            s.samplerStates[0][D3DSAMP_ADDRESSV] = k.address;
            s.samplerStates[0][D3DSAMP_BORDERCOLOR] = 0x80FF4020;
            s.textureStageStates[0][D3DTSS_COLOROP] = k.colorOp;
            s.textureStageStates[0][D3DTSS_COLORARG2] = D3DTA_DIFFUSE;
            // The depth surface stays bound, cleared and compared even when the depth test is off,
            // so a path that wrote depth in those cases would be caught.
            s.renderStates[D3DRS_ZENABLE] = k.depth ? D3DZB_TRUE : D3DZB_FALSE;
            s.renderStates[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
            if (k.blend) BlendBySourceAlpha(s);
            EXPECT_STREQ(FastRoutineFor(s), k.routine);
            ASSERT_EQ(ClearAndDrawFrame(s, kind, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, v), D3D_OK);
            bytes = TargetAndDepthBytes(rt, ds);
        });
        if (HasFatalFailure()) return;
    }
    RestoreDefaultVariant();
}

// Opaque screen-aligned rectangles, the texture's colour and alpha selected, one depth per
// rectangle (the row-span routines with their flat depth test), over each texel and target
// format, filter, depth format and function, and the border; then with blending or a sloped
// depth, which must leave them. Both paths, every instruction set and worker count.
TEST(Differential, OpaqueRectanglesGiveTheSameBytes) {
    OwnedTexture argb(13, 7, D3DFMT_A8R8G8B8), xrgb(16, 8, D3DFMT_X8R8G8B8);
    std::mt19937 rng(17);
    for (OwnedTexture* t : {&argb, &xrgb}) t->level.FillRandom(rng);
    std::vector<ColorTexVertex> v;
    std::uniform_real_distribution<float> pos(-6.0f, 150.0f), size(1.0f, 120.0f), uv(-1.5f, 2.5f), z(0.2f, 0.9f);
    for (int i = 0; i < 16; ++i) {
        float x0 = pos(rng), y0 = pos(rng) * 0.4f, w = size(rng), h = size(rng) * 0.4f;
        // One depth for all four corners, between 0.2 and 0.9, so that it falls on either side of
        // the clear depth of 0.6.
        float u0 = uv(rng), u1 = uv(rng), v0 = uv(rng), v1 = uv(rng), depth = z(rng);
        float cx[4] = {x0, x0 + w, x0 + w, x0}, cy[4] = {y0, y0, y0 + h, y0 + h};
        float cu[4] = {u0, u1, u1, u0}, cv[4] = {v0, v0, v1, v1};
        for (int c : {0, 1, 2, 0, 2, 3}) v.push_back({cx[c], cy[c], depth, 1.0f, 0xFFFFFFFF, cu[c], cv[c]});
    }
    struct Case {
        const TextureView* texture;
        // D3DFMT_UNKNOWN as the depth format means that the case draws without a depth surface.
        D3DFORMAT target, depth;
        DWORD filter, address, zfunc;
        // Matched by exact text in the lambda below; a misspelt word would quietly run as a plain
        // opaque case.
        const char* change;  // "" for the opaque span routine, else what takes the draw off it
    };
    const Case cases[] = {
        {&argb.view, D3DFMT_A8R8G8B8, D3DFMT_D24S8, D3DTEXF_LINEAR, D3DTADDRESS_CLAMP, D3DCMP_LESSEQUAL, ""},
        {&argb.view, D3DFMT_X8R8G8B8, D3DFMT_D16, D3DTEXF_LINEAR, D3DTADDRESS_MIRROR, D3DCMP_GREATER, ""},
        {&xrgb.view, D3DFMT_A8R8G8B8, D3DFMT_D24X8, D3DTEXF_LINEAR, D3DTADDRESS_BORDER, D3DCMP_NOTEQUAL, ""},
        {&xrgb.view, D3DFMT_X8R8G8B8, D3DFMT_UNKNOWN, D3DTEXF_LINEAR, D3DTADDRESS_WRAP, D3DCMP_LESS, ""},
        {&argb.view, D3DFMT_A8R8G8B8, D3DFMT_D16, D3DTEXF_POINT, D3DTADDRESS_CLAMP, D3DCMP_LESS, ""},
        {&argb.view, D3DFMT_A8R8G8B8, D3DFMT_D24S8, D3DTEXF_POINT, D3DTADDRESS_BORDER, D3DCMP_GREATEREQUAL, ""},
        {&xrgb.view, D3DFMT_A8R8G8B8, D3DFMT_D24S8, D3DTEXF_POINT, D3DTADDRESS_MIRROR, D3DCMP_EQUAL, ""},
        {&xrgb.view, D3DFMT_X8R8G8B8, D3DFMT_UNKNOWN, D3DTEXF_POINT, D3DTADDRESS_WRAP, D3DCMP_ALWAYS, ""},
        {&argb.view, D3DFMT_A8R8G8B8, D3DFMT_D24S8, D3DTEXF_LINEAR, D3DTADDRESS_CLAMP, D3DCMP_NEVER, "no write"},
        {&argb.view, D3DFMT_A8R8G8B8, D3DFMT_D24S8, D3DTEXF_LINEAR, D3DTADDRESS_CLAMP, D3DCMP_LESSEQUAL, "slope"},
        {&argb.view, D3DFMT_A8R8G8B8, D3DFMT_D16, D3DTEXF_POINT, D3DTADDRESS_CLAMP, D3DCMP_LESSEQUAL, "slope"},
        {&argb.view, D3DFMT_A8R8G8B8, D3DFMT_D24S8, D3DTEXF_LINEAR, D3DTADDRESS_WRAP, D3DCMP_LESS, "blend"},
        {&argb.view, D3DFMT_X8R8G8B8, D3DFMT_D16, D3DTEXF_POINT, D3DTADDRESS_WRAP, D3DCMP_LESS, "alpha test"},
        {&argb.view, D3DFMT_A8R8G8B8, D3DFMT_D24S8, D3DTEXF_LINEAR, D3DTADDRESS_CLAMP, D3DCMP_LESS, "shader"},
        {&xrgb.view, D3DFMT_X8R8G8B8, D3DFMT_D16, D3DTEXF_POINT, D3DTADDRESS_WRAP, D3DCMP_GREATER, "shader"},
        {&argb.view, D3DFMT_A8R8G8B8, D3DFMT_D24S8, D3DTEXF_POINT, D3DTADDRESS_CLAMP, D3DCMP_LESS, "shader depth"},
    };
    // The shader routine takes one depth per rectangle too, unless the shader writes depth.
    ShaderProgramPtr shade, shadeDepth;
    std::vector<DWORD> tokens =
        ShaderAssembler::Assemble("ps_2_0\ndcl t0\ndcl_2d s0\ntexld r0, t0, s0\nmov oC0, r0\n");
    ASSERT_EQ(TranslatePixelShader(tokens.data(), ShaderLimits(), &shade, nullptr, nullptr), D3D_OK);
    // Takes depth from the green of the texel, so depth varies inside a rectangle although its
    // geometry is flat, and a single depth for the whole rectangle would be wrong.
    tokens = ShaderAssembler::Assemble(
        "ps_2_0\ndcl t0\ndcl_2d s0\ntexld r0, t0, s0\nmov oC0, r0\nmov oDepth, r0.y\n");
    ASSERT_EQ(TranslatePixelShader(tokens.data(), ShaderLimits(), &shadeDepth, nullptr, nullptr), D3D_OK);
    const std::vector<Variant> variants = FastVariants();
    for (const Case& k : cases) {
        const std::string label = std::to_string(int(k.target)) + "/" + std::to_string(int(k.depth)) + " filter " +
                                  std::to_string(k.filter) + " address " + std::to_string(k.address) + " zfunc " +
                                  std::to_string(k.zfunc) + " " + k.change;
        // A copy, so the slope applied for one case does not reach the cases after it.
        std::vector<ColorTexVertex> drawn = v;
        // Depth is a linear function of position: a corner at (100, 50) gets 0.2 + 0.1 + 0.1 =
        // 0.4. All rectangles then lie in one plane, so where they overlap the depth test compares
        // nearly equal values, and any difference in rounding between the paths changes which one
        // wins.
        if (std::string(k.change) == "slope")
            for (size_t i = 0; i < drawn.size(); ++i) drawn[i].z = 0.2f + 0.001f * drawn[i].x + 0.002f * drawn[i].y;
        ExpectEveryVariantMatchesReference(variants, label, [&](PipelineKind kind, std::vector<uint8_t>& bytes) {
            const bool depth = k.depth != D3DFMT_UNKNOWN;
            // Without a depth format the surface still needs a real one to be created, but it is
            // then neither bound, cleared nor compared.
            OwnedSurface rt(170, 72, k.target), ds(170, 72, depth ? k.depth : D3DFMT_D24S8);
            DrawState s = MakeState(rt);
            s.fvf = COLOR_TEX_FVF;
            if (depth) s.depthStencil = ds.view;
            s.renderStates[D3DRS_CULLMODE] = D3DCULL_NONE;
            s.renderStates[D3DRS_ZENABLE] = depth ? D3DZB_TRUE : D3DZB_FALSE;
            s.renderStates[D3DRS_ZFUNC] = k.zfunc;
            // Turned off only for "no write"; elsewhere depth written by one rectangle decides
            // what the next ones show.
            s.renderStates[D3DRS_ZWRITEENABLE] = std::string(k.change) != "no write";
            s.textures[0] = k.texture;
            for (DWORD f : {D3DSAMP_MINFILTER, D3DSAMP_MAGFILTER}) s.samplerStates[0][f] = k.filter;
            s.samplerStates[0][D3DSAMP_ADDRESSU] = k.address;
            s.samplerStates[0][D3DSAMP_ADDRESSV] = k.address;
            s.samplerStates[0][D3DSAMP_BORDERCOLOR] = 0x80FF4020;
            s.textureStageStates[0][D3DTSS_COLOROP] = D3DTOP_SELECTARG1;
            if (std::string(k.change) == "blend") BlendBySourceAlpha(s);
            if (std::string(k.change) == "shader") s.pixelShader = shade.get();
            if (std::string(k.change) == "shader depth") s.pixelShader = shadeDepth.get();
            if (std::string(k.change) == "alpha test") {
                s.renderStates[D3DRS_ALPHATESTENABLE] = TRUE;
                // Strictly greater, so alpha 0x80 itself is dropped and 0x81 is drawn.
                s.renderStates[D3DRS_ALPHAREF] = 0x80;
                s.renderStates[D3DRS_ALPHAFUNC] = D3DCMP_GREATER;
            }
            ASSERT_EQ(ClearAndDrawFrame(s, kind, D3DCLEAR_TARGET | (depth ? D3DCLEAR_ZBUFFER : 0), 0, drawn), D3D_OK);
            bytes = depth ? TargetAndDepthBytes(rt, ds) : rt.memory;
        });
        if (HasFatalFailure()) return;
    }
    RestoreDefaultVariant();
}

// Shader taps on screen-aligned rectangles: a texld reading an interpolated coordinate as it is,
// moved, or plus a constant takes the per-triangle tap tables in native code; beside them taps
// that must sample per lane (scaled, saturated, negated, overwritten or twice offset
// coordinates, dependent reads) and rectangles that are perspective, rotated or have u and v swapped, over clamped,
// wrapped, mirrored and bordered textures of power-of-two and other sizes: both paths, each
// shader executor, instruction set and worker count, identical bytes.
TEST(Differential, ShaderTapsOnScreenAlignedRectanglesGiveTheSameBytes) {
    // The shaders combine all their taps into oC0, so one tap read from a wrong place changes the
    // final colour.
    const char* const shaders[] = {
        // Every tabled form, with u and v from different sources.
        "ps_2_0\ndef c1, 0.2, 0.2, 0.2, 0.2\ndcl t0.xy\ndcl t1.xy\ndcl_2d s0\n"
        "texld r0, t0, s0\nadd r1.xy, t0, c0\ntexld r1, r1, s0\nmov r2.xy, t1\ntexld r2, r2, s0\n"
        "add r3.xy, c0, t1\ntexld r3, r3, s0\nmov r4, t1\nadd r4.x, t0.x, c0.z\ntexld r4, r4, s0\n"
        "mov r5.x, t1.x\nmov r5.y, t0.y\nmov r6.xy, r5\nadd r6.xy, r6, c0\ntexld r5, r6, s0\n"
        "mul r0, r0, c1\nmad r0, r1, c1, r0\nmad r0, r2, c1, r0\nmad r0, r3, c1, r0\nmad r0, r4, c1, r0\n"
        "mad r0, r5, c1, r0\nmov oC0, r0\n",
        // Forms that must not take the tables, each beside a tabled tap.
        "ps_2_0\ndef c1, 0.2, 0.2, 0.2, 0.2\ndef c2, 1.7, 0.6, 0, 0\ndcl t0.xy\ndcl t1.xy\ndcl_2d s0\n"
        "texld r0, t0, s0\nmul r1.xy, t0, c2\ntexld r1, r1, s0\nadd_sat r2.xy, t0, c0\ntexld r2, r2, s0\n"
        "add r3.xy, t0, -c0\ntexld r3, r3, s0\nadd r4.xy, t1, c0\nmov r4.x, r0.y\ntexld r4, r4, s0\n"
        "texld r5, r0, s0\nadd r7.xy, t1, c0\nadd r7.xy, r7, c0.yxzw\ntexld r7, r7, s0\n"
        "mul r0, r0, c1\nmad r0, r1, c1, r0\nmad r0, r2, c1, r0\nmad r0, r3, c1, r0\nmad r0, r4, c1, r0\n"
        "mad r0, r5, c1, r0\nmad r0, r7, c1, r0\nmov oC0, r0\n",
        // u and v swapped: tabled where u follows the column (the rectangles with u and v swapped).
        "ps_2_0\ndcl t0.xy\ndcl_2d s0\nmov r0.xy, t0.yx\ntexld r0, r0, s0\nmov oC0, r0\n",
        // Every tap tabled, with swizzled, partial and saturated loads, and call-backs (exp,
        // log, kill) between them with values live across.
        "ps_3_0\ndef c1, 0.5, 0.5, 0.5, 0.5\ndcl_texcoord0 v0.xy\ndcl_texcoord1 v1.xy\ndcl_2d s0\n"
        "mov r3, v1\ntexld r0, v0, s0.zyxx\nexp r2.x, r0.x\nlog r2.y, r0.w\nadd r1.xy, v1, c0\n"
        "texld_sat r1.xz, r1, s0.wwyx\nadd r4, r0, -c1.x\ntexkill r4\nmad r0, r0, r2.xxyy, r1\n"
        "mad r0, r3, c1, r0\nmov oC0, r0\n",
    };
    OwnedTexture pow2(16, 8, D3DFMT_A8R8G8B8), odd(13, 7, D3DFMT_A8R8G8B8);
    std::mt19937 rng(5);
    pow2.level.FillRandom(rng);
    odd.level.FillRandom(rng);
    // Position with rhw and two sets of two floats, 32 bytes, matching the D3DFVF_XYZRHW and
    // D3DFVF_TEX2 format set below; there is no diffuse colour in it.
    struct Vertex {
        float x, y, z, rhw;
        float t[2][2];
    };
    // Kind 0 affine, 1 perspective, 2 rotated, 3 u down the rows and v along the columns.
    std::vector<Vertex> v;
    std::uniform_real_distribution<float> pos(-6.0f, 190.0f), size(1.0f, 150.0f), uv(-1.5f, 2.5f), rhw(0.3f, 1.0f);
    for (int i = 0; i < 24; ++i) {
        int kind = i % 4;
        float x0 = pos(rng), y0 = pos(rng) * 0.4f, w = size(rng), h = size(rng) * 0.4f;
        float cx[4] = {x0, x0 + w, x0 + w, x0}, cy[4] = {y0, y0, y0 + h, y0 + h}, r[4] = {1, 1, 1, 1};
        float t[2][4][2];
        // Each set gets its own coordinate ranges, so a shader mixing u from one set with v from
        // the other has steps that neither set has alone.
        for (int set = 0; set < 2; ++set) {
            float u0 = uv(rng), u1 = uv(rng), v0 = uv(rng), v1 = uv(rng);
            float cu[4] = {u0, u1, u1, u0}, cv[4] = {v0, v0, v1, v1};
            for (int c = 0; c < 4; ++c) {
                // For kind 3 the values that normally run along the columns go into v and those
                // running down the rows into u. The rectangle stays axis-aligned, but u no longer
                // follows the column.
                t[set][c][0] = kind == 3 ? cv[c] : cu[c];
                t[set][c][1] = kind == 3 ? cu[c] : cv[c];
            }
        }
        if (kind == 1)
            for (float& q : r) q = rhw(rng);
        // Applies to rectangles 1, 9 and 17. The remaining perspective ones keep four unrelated
        // rhw values.
        if (kind == 1 && i % 8 == 1) {  // u = 0, one v and rhw changing down: planes alone look separable
            r[1] = r[0];
            r[3] = r[2];
            for (auto& set : t)
                for (int c = 0; c < 4; ++c) set[c][0] = 0.0f, set[c][1] = set[0][1];
        }
        if (kind == 2)
            for (int c = 0; c < 4; ++c) {
                float dx = cx[c] - x0, dy = cy[c] - y0;
                cx[c] = x0 + dx * 0.96f - dy * 0.28f;
                cy[c] = y0 + dx * 0.28f + dy * 0.96f;
            }
        for (int c : {0, 1, 2, 0, 2, 3})
            v.push_back({cx[c], cy[c], 0.5f, r[c], {{t[0][c][0], t[0][c][1]}, {t[1][c][0], t[1][c][1]}}});
    }
    struct Case {
        const TextureView* texture;
        DWORD address;
    };
    const Case cases[] = {{&pow2.view, D3DTADDRESS_CLAMP}, {&odd.view, D3DTADDRESS_CLAMP}, {&pow2.view, D3DTADDRESS_WRAP},
                          {&odd.view, D3DTADDRESS_WRAP},   {&odd.view, D3DTADDRESS_MIRROR}, {&pow2.view, D3DTADDRESS_BORDER}};
    const std::vector<Variant> variants = FastVariants();
    ShaderDispatch saved = ShaderDispatchInUse();
    for (const char* text : shaders) {
        std::vector<DWORD> tokens = ShaderAssembler::Assemble(text);
        ShaderProgramPtr program;
        ASSERT_EQ(TranslatePixelShader(tokens.data(), ShaderLimits(), &program, nullptr, nullptr), D3D_OK);
        for (const Case& k : cases) {
            for (ShaderDispatch level : {ShaderDispatch::Avx2, ShaderDispatch::Native}) {
                if (!ForceShaderDispatch(level)) continue;
                // The shaders have no names, so the label carries the whole text along with the
                // executor, address mode and texture size.
                const std::string label = std::string(ShaderDispatchName(level)) + " address " + std::to_string(k.address) +
                                          (k.texture == &odd.view ? " 13x7" : " 16x8") + "\n" + text;
                ExpectEveryVariantMatchesReference(variants, label, [&](PipelineKind kind, std::vector<uint8_t>& bytes) {
                    OwnedSurface rt(200, 72, D3DFMT_A8R8G8B8);
                    DrawState s = MakeState(rt);
                    s.fvf = D3DFVF_XYZRHW | D3DFVF_TEX2;
                    s.renderStates[D3DRS_CULLMODE] = D3DCULL_NONE;
                    s.pixelShader = program.get();
                    s.textures[0] = k.texture;
                    s.samplerStates[0][D3DSAMP_ADDRESSU] = k.address;
                    s.samplerStates[0][D3DSAMP_ADDRESSV] = k.address;
                    s.samplerStates[0][D3DSAMP_BORDERCOLOR] = 0x80FF4020;
                    // The offsets are whole texels on the 16x8 texture: 0.125 x 16 = 2, 0.375 x 8
                    // = 3, and -0.3125 x 16 = -5 for the z component added to u. On the 13x7
                    // texture they fall between texels, 0.125 x 13 = 1.625, so both exact and
                    // fractional shifts are covered.
                    const float c0[4] = {2.0f / 16, 0.375f, -0.3125f, 0};
                    std::memcpy(s.psConstantsF[0], c0, sizeof c0);
                    DrawQueue queue(kind);
                    queue.Clear(s, 0, nullptr, D3DCLEAR_TARGET, 0x40302010, 1.0f, 0);
                    ASSERT_EQ(queue.Draw(s, D3DPT_TRIANGLELIST, uint32_t(v.size() / 3),
                                         reinterpret_cast<const uint8_t*>(v.data()), sizeof(Vertex)),
                              D3D_OK);
                    queue.Flush();
                    bytes = rt.memory;
                });
                if (HasFatalFailure()) break;
            }
        }
    }
    ForceShaderDispatch(saved);
    RestoreDefaultVariant();
}

// Mipmapped cube and volume textures of random texels for the shaders that sample them.
struct KindTextures {
    // Owns the texels that the views in cube and volume refer to, so this object has to outlive
    // every draw that binds them.
    std::vector<OwnedSurface> layers;
    TextureView cube, volume;

    template <class Random>
    explicit KindTextures(Random& rng) {
        // Room for six faces of two levels and two volume levels, 14 surfaces. With it
        // emplace_back never reallocates, so no surface moves after its view has been taken; more
        // levels would need a larger number.
        layers.reserve(6 * 2 + 2);
        cube.kind = TEXTURE_CUBE;
        cube.levelCount = 2;
        // Face 0 is stored in cube.levels and faces 1 to 5 in cubeFaces[0] to cubeFaces[4]; each
        // has a 4x4 level and a 2x2 level.
        for (uint32_t face = 0; face < CUBE_FACES; ++face)
            for (uint32_t level = 0; level < 2; ++level) {
                layers.emplace_back(4 >> level, 4 >> level, D3DFMT_A8R8G8B8);
                layers.back().FillRandom(rng);
                (face == 0 ? cube.levels[level] : cube.cubeFaces[face - 1][level]) = layers.back().view;
            }
        volume.kind = TEXTURE_VOLUME;
        volume.levelCount = 2;
        for (uint32_t level = 0; level < 2; ++level) {
            uint32_t edge = 4 >> level;
            layers.emplace_back(edge, edge * edge, D3DFMT_X8R8G8B8);  // slices stacked as rows
            layers.back().FillRandom(rng);
            SurfaceView v = layers.back().view;
            // The surface was made as one tall image, 4x16 for level 0. The view now describes it
            // as four slices of 4x4, each starting pitch x 4 bytes after the one before; level 1
            // is likewise a 2x4 image seen as two slices of 2x2.
            v.height = edge;
            v.depth = edge;
            v.slicePitch = int64_t(v.pitch) * edge;
            volume.levels[level] = v;
        }
    }
};

// Shaders writing oC1..oC3 (with flow control and kill) into four targets of different formats,
// and shaders sampling cube and volume textures by every load form, with mipmapped filtering
// and with filters that make the level of detail irrelevant (point or linear, one level): both
// paths, each shader executor (native code declines them), instruction set and worker count,
// identical bytes.
TEST(Differential, MultipleTargetsAndCubeAndVolumeSamplersGiveTheSameBytes) {
    const char* const shaders[] = {
        "ps_2_0\ndcl t0\ndcl v0\ndcl_2d s0\ntexld r0, t0, s0\nmov oC0, r0\nmad_sat oC1, r0, v0, -c0\n"
        "add r1, t0, c1\nmov oC2.xyw, r1\nmul oC3, v0.wzyx, r0\n",
        "ps_3_0\ndcl_texcoord0 v0\ndcl_color0 v1\ndcl_2d s0\ntexld r0, v0, s0\nmov oC0, r0\n"
        "ifc_gt v0.x, c0.x\n  mov oC1, v1\nelse\n  mul oC1, r0, c1\nendif\nadd r1, v0, -c2\ntexkill r1\n"
        "mov oC2, r0.wzyx\nsetp_gt p0, v0, c0.y\n(p0) mov oC3, v1\n",
        "ps_2_0\ndcl t0\ndcl t1\ndcl t2\ndcl_cube s0\ndcl_volume s1\ndcl_2d s2\n"
        "texld r0, t0, s0\ntexldp r1, t1, s1\ntexldb r2, t2, s0\ntexldp r3, t0, s0\ntexldb r4, t1, s1\n"
        "texld r5, t2, s2\nmad r0, r0, c1, r1\nadd r0, r0, r2\nmad r0, r3, c2, r0\nadd r0, r0, r4\n"
        "mad oC0, r5, c3, r0\n",
        "ps_3_0\ndcl_texcoord0 v0\ndcl_texcoord1 v1\ndcl_cube s0\ndcl_volume s1\n"
        "texldl r0, v0, s0\ndsx r2, v1\ndsy r3, v1\ntexldd r1, v1, s1, r2, r3\ntexldd r4, v0, s0, r3, r2\n"
        "texldl r5, v1, s1\nifc_lt v0.w, c0.x\n  texld r6, v1, s0\nelse\n  texld r6, v0, s1\nendif\n"
        "add r0, r0, r1\nmad r0, r4, c1, r0\nadd r0, r0, r5\nmad oC0, r6, c2, r0\nmov oC1, r4\n",
    };
    std::mt19937 rng(31);
    OwnedTexture planar(8, 4, D3DFMT_A8R8G8B8);
    planar.level.FillRandom(rng);
    const KindTextures kinds(rng);
    const std::vector<ShaderVertex> v = RandomShaderTriangles(rng, 30);
    float constants[4][4];
    RandomConstants(rng, 1.0f, constants);
    const std::vector<Variant> variants = FastVariants();
    ShaderDispatch saved = ShaderDispatchInUse();
    for (const char* text : shaders) {
        std::vector<DWORD> tokens = ShaderAssembler::Assemble(text);
        ShaderProgramPtr program;
        ASSERT_EQ(TranslatePixelShader(tokens.data(), ShaderLimits(), &program, nullptr, nullptr), D3D_OK) << text;
        // Fatal, because the next line dereferences it and because without it the block executors
        // would have nothing to run.
        ASSERT_NE(program->wide, nullptr) << text;
        // Confirms that these shaders have no native body, so forcing the Native level must still
        // give the right bytes by another executor.
        EXPECT_EQ(NativeBody(*program->wide, false), nullptr) << text;
        // 0: trilinear-like mipmapped sampling; 1 and 2: linear or point whatever the level of detail.
        const int filterings = std::strstr(text, "dcl_cube") ? 3 : 1;
        for (int filtering = 0; filtering < filterings; ++filtering)
        for (ShaderDispatch level :
             {ShaderDispatch::Portable, ShaderDispatch::Avx2, ShaderDispatch::Avx512, ShaderDispatch::Native}) {
            if (!ForceShaderDispatch(level)) continue;
            const std::string label =
                std::string(ShaderDispatchName(level)) + " filtering " + std::to_string(filtering) + "\n" + text;
            ExpectEveryVariantMatchesReference(variants, label, [&](PipelineKind kind, std::vector<uint8_t>& bytes) {
                OwnedSurface rt(64, 64, D3DFMT_A8R8G8B8), ds(64, 64, D3DFMT_D24S8);
                OwnedSurface rt1(64, 64, D3DFMT_X8R8G8B8), rt2(64, 64, D3DFMT_A16B16G16R16F), rt3(64, 64, D3DFMT_A8R8G8B8);
                DrawState s = MakeState(rt);
                s.fvf = SHADER_VERTEX_FVF;
                s.depthStencil = ds.view;
                // Index 0 receives oC1, index 1 oC2 and index 2 oC3; oC0 goes to the target given
                // to MakeState.
                s.extraTargets[0] = rt1.view;
                s.extraTargets[1] = rt2.view;
                s.extraTargets[2] = rt3.view;
                s.renderStates[D3DRS_CULLMODE] = D3DCULL_NONE;
                s.renderStates[D3DRS_ZENABLE] = D3DZB_TRUE;
                s.renderStates[D3DRS_ZFUNC] = D3DCMP_LESS;
                // Bits 1, 2 and 8 are red, green and alpha, so the blue of the oC3 target is kept.
                // Its mask differs from the other targets', which shows whether each target uses
                // its own.
                s.renderStates[D3DRS_COLORWRITEENABLE3] = 0xB;
                BlendBySourceAlpha(s);
                s.pixelShader = program.get();
                s.textures[0] = &kinds.cube;
                s.textures[1] = &kinds.volume;
                s.textures[2] = &planar.view;
                // Shaders that declare s0 as two-dimensional need the planar texture in slot 0.
                // The one declaring dcl_2d s2 does not match this text and keeps the cube there.
                if (std::strstr(text, "dcl_2d s0")) s.textures[0] = &planar.view;
                for (uint32_t sm = 0; sm < 3; ++sm) {
                    const DWORD filter = filtering == 2 ? D3DTEXF_POINT : D3DTEXF_LINEAR;
                    s.samplerStates[sm][D3DSAMP_MINFILTER] = filter;
                    // In filtering 0 magnification is point and minification linear, so the level
                    // of detail decides the filter as well as the mip level. In 1 and 2 both
                    // filters agree and the mip filter is off, so the level of detail has no
                    // effect.
                    s.samplerStates[sm][D3DSAMP_MAGFILTER] = filtering ? filter : DWORD(D3DTEXF_POINT);
                    s.samplerStates[sm][D3DSAMP_MIPFILTER] =
                        DWORD(filtering ? D3DTEXF_NONE : sm == 1 ? D3DTEXF_LINEAR : D3DTEXF_POINT);
                }
                s.samplerStates[1][D3DSAMP_ADDRESSW] = D3DTADDRESS_MIRROR;
                // Gives sampler 2 the same filter for both directions in filtering 0, unlike
                // samplers 0 and 1.
                if (!filtering) s.samplerStates[2][D3DSAMP_MAGFILTER] = D3DTEXF_LINEAR;
                std::memcpy(s.psConstantsF, constants, sizeof constants);
                DrawQueue queue(kind);
                queue.Clear(s, 0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x40302010, 1.0f, 0);
                ASSERT_EQ(queue.Draw(s, D3DPT_TRIANGLELIST, uint32_t(v.size() / 3),
                                     reinterpret_cast<const uint8_t*>(v.data()), sizeof(ShaderVertex)),
                          D3D_OK);
                queue.Flush();
                // Depth and all four targets are joined into one buffer, so a difference in any of
                // them fails the comparison.
                bytes = TargetAndDepthBytes(rt, ds);
                for (const OwnedSurface* extra : {&rt1, &rt2, &rt3})
                    bytes.insert(bytes.end(), extra->memory.begin(), extra->memory.end());
            });
            if (HasFatalFailure()) break;
        }
    }
    ForceShaderDispatch(saved);
    RestoreDefaultVariant();
}

// The copying routine relies on every 8-bit value coming back unchanged through the reference
// path's decode, clamp and 8-bit step: a 1:1 draw of a texture holding all 256 values in each
// channel must give the texels themselves on both paths.
TEST(Differential, PointCopyKeepsEveryByteValue) {
    OwnedTexture tex(16, 16, D3DFMT_A8R8G8B8);
    // Each channel takes every value from 0 to 255 exactly once: alpha counts up, red counts down,
    // green flips fixed bits, and blue multiplies by 7, which is odd and so one-to-one modulo 256.
    // Texel 1 holds alpha 1, red 254, green 0x5B and blue 7; texel 37 has blue 259 & 0xFF = 3.
    for (uint32_t i = 0; i < 256; ++i)
        tex.level.Set(i % 16, i / 16, D3DCOLOR_ARGB(i, 255 - i, i ^ 0x5A, (i * 7) & 0xFF));
    for (PipelineKind kind : {PipelineKind::Reference, PipelineKind::Fast}) {
        OwnedSurface rt(16, 16, D3DFMT_A8R8G8B8);
        DrawState s = MakeState(rt);
        s.fvf = TEX_FVF;
        s.textures[0] = &tex.view;
        s.textureStageStates[0][D3DTSS_COLOROP] = D3DTOP_SELECTARG1;
        // Only the fast path chooses among routines; without this check the byte comparison could
        // pass through some other routine.
        if (kind == PipelineKind::Fast) {
            EXPECT_STREQ(FastRoutineFor(s), "textured-8888-copy");
        }
        ASSERT_EQ(DrawFan(s, PanelFan(0, 0, 16, 16), kind), D3D_OK);
        for (uint32_t i = 0; i < 256; ++i) {
            // Compared with the source texel and not with the other path, so an error that both
            // paths share is caught too. It stops at the first wrong texel, whose index gives the
            // byte values at fault.
            ASSERT_EQ(rt.Get(i % 16, i / 16), tex.level.Get(i % 16, i / 16)) << "texel " << i << " kind " << int(kind);
        }
    }
}

}  // namespace
}  // namespace d3d9pipe::test
