// Vertex shaders through the device: each instruction against values computed here, constants
// of the three kinds, relative addressing inside and outside the constant file, loops, rep,
// calls, branches and the predicate, inputs by declaration usage, vs_3_0 outputs by usage,
// frustum clipping as on the fixed-function path, the caps, and the refusal of malformed
// bytecode. Results are read as the colour the shader writes to oD0.
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "D3D9Fixture.h"
#include "VertexShaderCode.h"

namespace d3d9test {
namespace {

// vs_2_0 with the position passed through from v0.
Code Passthrough(DWORD version = D3DVS_VERSION(2, 0)) {
    // Callers append their own def, dcl and arithmetic after this mov, so a declaration may follow
    // an instruction in the finished stream. The position is already written, which leaves a test
    // to fill in only what it examines.
    Code c(version);
    c.Dcl(D3DDECLUSAGE_POSITION, 0, D3DSPR_INPUT, 0);
    c.I(D3DSIO_MOV, {Dst(D3DSPR_RASTOUT, 0), Src(D3DSPR_INPUT, 0)});
    return c;
}

// Eight columns over clip x from -1 to 1 make each pixel 0.25 wide, so the tests below can name
// the exact columns a shape covers.
constexpr UINT W = 8, H = 8;

// Fixture whose pixel stage hands the diffuse colour through unchanged. A test computes a result
// in the shader, moves it to the colour output and compares one pixel with the value Colour packs
// from its own floats.
class VertexShaderTest : public D3D9Test {
protected:
    void SetUp() override {
        D3D9Test::SetUp();
        ASSERT_EQ(Create(Windowed(W, H, D3DFMT_A8R8G8B8)), D3D_OK);
        // With culling off, the winding of the quads and triangles does not decide whether they
        // appear.
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        // Stage 0 selects the diffuse argument for both colour and alpha, so no texture or
        // modulation alters what the shader wrote, and alpha can carry the fourth component of a
        // result.
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    }

    // Draws a full-target quad (clip-space positions in v0) through the shader; the centre pixel.
    uint32_t Shade(const std::vector<DWORD>& code, IDirect3DDevice9* d = nullptr) {
        // A device passed in must have a W by H target, because the pixel index at the end is
        // computed from those constants and not from the size read back.
        if (!d) d = device;
        IDirect3DVertexShader9* vs = nullptr;
        EXPECT_EQ(d->CreateVertexShader(code.data(), &vs), D3D_OK);
        // The failed expectation is already recorded; the 0 returned is also the packed form of an
        // all-zero result, so it is no error code.
        if (!vs) return 0;
        // Three floats per vertex: the missing fourth component of v0 reads as 1, so x, y and z
        // reach the rasterizer undivided. The same output at all four corners also makes the
        // interpolated colour constant across the target.
        const float quad[4][3] = {{-1, -1, 0.5f}, {1, -1, 0.5f}, {1, 1, 0.5f}, {-1, 1, 0.5f}};
        d->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1.0f, 0);
        d->BeginScene();
        d->SetFVF(D3DFVF_XYZ);
        d->SetVertexShader(vs);
        EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, 12), D3D_OK);
        // The shader is unbound before the local reference goes, so later fixed-function draws on
        // this device do not run it.
        d->SetVertexShader(nullptr);
        d->EndScene();
        vs->Release();
        UINT w, h;
        // For the 8 by 8 target this is pixel 4 * 8 + 4 = 36.
        return ReadBack(d, w, h)[(H / 2) * W + W / 2];
    }

    // Packs x, y, z, w as red, green, blue, alpha in A8R8G8B8 order, the way the target stores
    // them. Callers may pass values outside 0 to 1, since the clamp here matches the saturation of
    // the colour output.
    static uint32_t Colour(const float* v) {
        // NaN counts as 0, then the value is clamped and rounded to the nearest step: 0.25 gives
        // 63.75 + 0.5, cut to 64, and 0.5 gives 128.
        auto byte = [](float x) { return uint32_t(std::fmin(std::fmax(std::isnan(x) ? 0 : x, 0.0f), 1.0f) * 255.0f + 0.5f); };
        return byte(v[3]) << 24 | byte(v[0]) << 16 | byte(v[1]) << 8 | byte(v[2]);
    }
};

// One row of the instruction table. The sources are c0, c1, c2 in that order, as many as the row
// asks for, and the result is taken from r0.
struct OpCase {
    const char* name;
    DWORD opcode;
    int sources;
    DWORD swizzle;  // of every source
    DWORD mask;     // of the destination
    // Values before saturation, so negatives and numbers above 1 are allowed. Components outside
    // the mask must be 0, because r0 is cleared before the instruction runs.
    float expected[4];
};

TEST_F(VertexShaderTest, EachInstructionGivesItsComputedResult) {
    // The values keep most results between 0 and 1, where the colour can show them. Results
    // outside that range only show that they saturate: c0 - c1 is -0.25 in y and reads back as 0.
    const float c0[4] = {0.75f, 0.25f, 0.5f, 0.125f}, c1[4] = {0.5f, 0.5f, 0.25f, 1.0f}, c2[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    const float m[4][4] = {{0.1f, 0.2f, 0.0f, 0.3f}, {0.5f, 0.0f, 0.25f, 0.0f}, {0.0f, 0.4f, 0.2f, 0.1f},
                           {0.3f, 0.1f, 0.1f, 0.1f}};  // c1..c4 for the matrix instructions
    // The count n separates the matrix forms: m4xN multiplies all four components, m3xN the first
    // three. The same helper gives the length that nrm divides by.
    auto dot = [](const float* a, const float* b, int n) {
        float s = 0;
        for (int i = 0; i < n; ++i) s += a[i] * b[i];
        return s;
    };
    // The square root of 0.5625 + 0.0625 + 0.25 = 0.875, about 0.935. Only x, y and z enter the
    // length, yet the expected nrm result scales w by it as well.
    const float len = std::sqrt(dot(c0, c0, 3));
    const OpCase cases[] = {
        {"mov", D3DSIO_MOV, 1, XYZW, 0xF, {c0[0], c0[1], c0[2], c0[3]}},
        {"add", D3DSIO_ADD, 2, XYZW, 0xF, {}},  // expected below
        {"sub", D3DSIO_SUB, 2, XYZW, 0xF, {0.25f, 0, 0.25f, 0}},
        {"mul", D3DSIO_MUL, 2, XYZW, 0xF, {0.375f, 0.125f, 0.125f, 0.125f}},
        {"mad", D3DSIO_MAD, 3, XYZW, 0xF, {0.475f, 0.325f, 0.425f, 0.525f}},
        {"lrp", D3DSIO_LRP, 3, XYZW, 0xF, {0.1f + 0.75f * 0.4f, 0.2f + 0.25f * 0.3f, 0.3f + 0.5f * -0.05f, 0.4f + 0.125f * 0.6f}},
        {"min", D3DSIO_MIN, 2, XYZW, 0xF, {0.5f, 0.25f, 0.25f, 0.125f}},
        {"max", D3DSIO_MAX, 2, XYZW, 0xF, {0.75f, 0.5f, 0.5f, 1}},
        {"slt", D3DSIO_SLT, 2, XYZW, 0xF, {0, 1, 0, 1}},
        {"sge", D3DSIO_SGE, 2, XYZW, 0xF, {1, 0, 1, 0}},
        {"dp3", D3DSIO_DP3, 2, XYZW, 0xF, {0.625f, 0.625f, 0.625f, 0.625f}},
        {"dp4", D3DSIO_DP4, 2, XYZW, 0xF, {0.75f, 0.75f, 0.75f, 0.75f}},
        {"rcp", D3DSIO_RCP, 1, Y, 0xF, {1, 1, 1, 1}},  // 1/0.25 = 4, saturated by the colour
        {"rsq", D3DSIO_RSQ, 1, X, 0xF, {1 / std::sqrt(0.75f), 1, 1, 1}},
        {"exp", D3DSIO_EXP, 1, Y, 0xF, {std::exp2(0.25f), 1, 1, 1}},
        {"log", D3DSIO_LOG, 1, X, 0xF, {0, 0, 0, 0}},  // log2(0.75) < 0
        {"frc", D3DSIO_FRC, 1, XYZW, 0xF, {0.75f, 0.25f, 0.5f, 0.125f}},
        {"abs", D3DSIO_ABS, 1, XYZW, 0xF, {0.75f, 0.25f, 0.5f, 0.125f}},
        {"lit", D3DSIO_LIT, 1, XYZW, 0xF, {1, 0.75f, std::pow(0.25f, 0.125f), 1}},
        {"dst", D3DSIO_DST, 2, XYZW, 0xF, {1, 0.125f, 0.5f, 1}},
        {"crs", D3DSIO_CRS, 2, XYZW, 0x7, {0.25f * 0.25f - 0.5f * 0.5f, 0.5f * 0.5f - 0.75f * 0.25f, 0.75f * 0.5f - 0.25f * 0.5f, 0}},
        {"nrm", D3DSIO_NRM, 1, XYZW, 0xF, {0.75f / len, 0.25f / len, 0.5f / len, 0.125f / len}},
        {"pow", D3DSIO_POW, 2, X, 0xF, {std::pow(0.75f, 0.5f), std::pow(0.75f, 0.5f), std::pow(0.75f, 0.5f), std::pow(0.75f, 0.5f)}},
        {"m4x4", D3DSIO_M4x4, 2, XYZW, 0xF, {dot(c0, m[0], 4), dot(c0, m[1], 4), dot(c0, m[2], 4), dot(c0, m[3], 4)}},
        {"m4x3", D3DSIO_M4x3, 2, XYZW, 0x7, {dot(c0, m[0], 4), dot(c0, m[1], 4), dot(c0, m[2], 4), 0}},
        {"m3x4", D3DSIO_M3x4, 2, XYZW, 0xF, {dot(c0, m[0], 3), dot(c0, m[1], 3), dot(c0, m[2], 3), dot(c0, m[3], 3)}},
        {"m3x3", D3DSIO_M3x3, 2, XYZW, 0x7, {dot(c0, m[0], 3), dot(c0, m[1], 3), dot(c0, m[2], 3), 0}},
        {"m3x2", D3DSIO_M3x2, 2, XYZW, 0x3, {dot(c0, m[0], 3), dot(c0, m[1], 3), 0, 0}},
    };
    for (const OpCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The matrix opcodes are consecutive numbers from m4x4 to m3x2, so a range test finds
        // them.
        const bool matrix = c.opcode >= D3DSIO_M4x4 && c.opcode <= D3DSIO_M3x2;
        Code code = Passthrough();
        code.Def(0, c0[0], c0[1], c0[2], c0[3]);
        if (matrix) {
            // A matrix instruction names only its first row, here c1, and takes the following rows
            // from the next registers. That is why c1 and c2 hold different data in the two
            // branches.
            for (int r = 0; r < 4; ++r) code.Def(1 + r, m[r][0], m[r][1], m[r][2], m[r][3]);
        } else {
            code.Def(1, c1[0], c1[1], c1[2], c1[3]);
            code.Def(2, c2[0], c2[1], c2[2], c2[3]);
        }
        // The add case reads c2 + c0 - c1 through two instructions; every other one op.
        std::vector<DWORD> params = {Dst(D3DSPR_TEMP, 0, c.mask)};
        if (c.opcode == D3DSIO_ADD) {
            code.I(D3DSIO_SUB, {Dst(D3DSPR_TEMP, 1), Src(D3DSPR_CONST, 0), Src(D3DSPR_CONST, 1)});
            // The swizzle X replicates c2.x, so r0.x becomes 0.1 + (0.75 - 0.5) = 0.35. The other
            // three components written here are replaced by the next instruction.
            code.I(D3DSIO_ADD, {Dst(D3DSPR_TEMP, 0), Src(D3DSPR_CONST, 2, X), Src(D3DSPR_TEMP, 1)});
            // Mask 0xE leaves x alone and writes y, z and w as c0 plus the replicated c1.x: 0.75,
            // 1.0 and 0.625. A write that ignored the mask would destroy the 0.35 in x.
            code.I(D3DSIO_ADD, {Dst(D3DSPR_TEMP, 0, 0xE), Src(D3DSPR_CONST, 0), Src(D3DSPR_CONST, 1, 0x00)});
        } else {
            // c5 lies past the four matrix rows, so defining it disturbs no operand.
            code.Def(5, 0, 0, 0, 0);
            code.I(D3DSIO_MOV, {Dst(D3DSPR_TEMP, 0), Src(D3DSPR_CONST, 5)});  // unwritten components read 0
            for (int s = 0; s < c.sources; ++s) params.push_back(Src(D3DSPR_CONST, DWORD(s), c.swizzle));
            Code& ref = code;
            ref.t.push_back(c.opcode | DWORD(params.size()) << 24);
            ref.t.insert(ref.t.end(), params.begin(), params.end());
        }
        code.I(D3DSIO_MOV, {Dst(D3DSPR_ATTROUT, 0), Src(D3DSPR_TEMP, 0)});
        float want[4];
        std::memcpy(want, c.expected, 16);
        // The add row in the table is left empty because its result comes from three instructions;
        // it is filled in here with the same arithmetic.
        if (c.opcode == D3DSIO_ADD) {  // r0.x = c2.x + (c0 - c1).x, r0.yzw = c0 + c1.x
            want[0] = 0.1f + 0.25f, want[1] = 0.75f, want[2] = 1.0f, want[3] = 0.625f;
        }
        // Both sides are eight-bit colours, so the comparison is exact while float differences too
        // small to change a rounded step do not matter.
        EXPECT_EQ(Shade(code.End()), Colour(want)) << std::hex;
    }
}

TEST_F(VertexShaderTest, ConstantsOfEveryKindAndRelativeAddressingAsThePlatformDefinesIt) {
    // mova a0.x, c0.x; mov oD0, c[a0.x + 2]: c0.x picks the register; beyond the file reads zero.
    Code code = Passthrough();
    // mova rounds to the nearest integer. With c0.x = 1.6 the address becomes 2, so the read below
    // goes to c4, the second row of colours; truncation would pick c3.
    code.I(D3DSIO_MOVA, {Dst(D3DSPR_ADDR, 0, 1), Src(D3DSPR_CONST, 0, X)});
    // A relative operand takes two tokens, the flagged register and then the address register. The
    // second has no swizzle bits set, which selects a0.x.
    code.I(D3DSIO_MOV, {Dst(D3DSPR_ATTROUT, 0), Reg(D3DSPR_CONST, 2) | XYZW << 16 | D3DSHADER_ADDRMODE_RELATIVE,
                        Reg(D3DSPR_ADDR, 0)});
    const std::vector<DWORD> relative = code.End();
    const float colours[4][4] = {{0.2f, 0.4f, 0.6f, 0.8f}, {1, 0, 0.5f, 1}, {0, 1, 0, 1}, {0.5f, 0.5f, 0.5f, 0.5f}};
    // The rows start at c3, so an address of 1 plus the base of 2 finds row 0, and 4.4 rounds to 4
    // and finds row 3 in c6.
    device->SetVertexShaderConstantF(3, &colours[0][0], 4);  // c3..c6
    struct Case {
        float a0;
        // For 253 the index is 255, the last register, which this test does not set. For -3 and
        // -1e9 the index is negative and falls outside the file.
        int expectedRow;  // into colours, or -1 for zero
    } cases[] = {{1.0f, 0}, {1.6f, 1}, {4.4f, 3}, {253.0f, -1}, {-3.0f, -1}, {-1e9f, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a0);
        const float select[4] = {c.a0, 0, 0, 0};
        // Only c0 changes between cases; the same bytecode is created and drawn again, so the
        // selection has to happen while the shader runs.
        device->SetVertexShaderConstantF(0, select, 1);
        const float zero[4] = {0, 0, 0, 0};
        EXPECT_EQ(Shade(relative), Colour(c.expectedRow < 0 ? zero : colours[c.expectedRow]));
    }

    // Integer constants drive rep and loop, boolean constants if and callnz; def in the shader
    // overrides SetVertexShaderConstant for its own registers.
    Code flow = Passthrough();
    // Each constant feeds a component of its own: c11 counts rep passes in x and c12 counts loop
    // passes in y, so a wrong count in one shows without hiding the other.
    flow.Def(10, 0, 0, 0, 0).Def(11, 0.0625f, 0, 0, 0).Def(12, 0, 0.03125f, 0, 0);
    flow.DefI(1, 2, 0, 0);  // overrides the i1 set below
    // r0 must be written before the additions read it; a read of an unwritten temporary is among
    // the programs refused in MalformedBytecodeIsRefused.
    flow.I(D3DSIO_MOV, {Dst(D3DSPR_TEMP, 0), Src(D3DSPR_CONST, 10)});
    flow.I(D3DSIO_REP, {Src(D3DSPR_CONSTINT, 0)});  // i0.x = 3 times
    flow.I(D3DSIO_ADD, {Dst(D3DSPR_TEMP, 0), Src(D3DSPR_TEMP, 0), Src(D3DSPR_CONST, 11)});
    flow.I(D3DSIO_ENDREP, {});
    // loop aL, i1 (the defi: twice, from 0 in steps of 0) adds c[12 + aL].
    flow.I(D3DSIO_LOOP, {Src(D3DSPR_LOOP, 0), Src(D3DSPR_CONSTINT, 1)});
    // Four parameter tokens: the destination, r0, the relative constant and the loop register that
    // indexes it.
    flow.I(D3DSIO_ADD, {Dst(D3DSPR_TEMP, 0), Src(D3DSPR_TEMP, 0),
                        Reg(D3DSPR_CONST, 12) | XYZW << 16 | D3DSHADER_ADDRMODE_RELATIVE, Reg(D3DSPR_LOOP, 0)});
    flow.I(D3DSIO_ENDLOOP, {});
    // Mask 4 writes z and mask 8 writes w, so the pixel shows which branch ran, and that the other
    // one did not.
    flow.I(D3DSIO_IF, {Src(D3DSPR_CONSTBOOL, 0)});
    flow.I(D3DSIO_ADD, {Dst(D3DSPR_TEMP, 0, 4), Src(D3DSPR_TEMP, 0), Src(D3DSPR_CONST, 20, 0x00)});
    flow.I(D3DSIO_ELSE, {});
    flow.I(D3DSIO_ADD, {Dst(D3DSPR_TEMP, 0, 8), Src(D3DSPR_TEMP, 0), Src(D3DSPR_CONST, 20, 0x00)});
    flow.I(D3DSIO_ENDIF, {});
    // The call stands before the mov to the colour output, so what the subroutine adds to r0.x is
    // still seen.
    flow.I(D3DSIO_CALLNZ, {Src(D3DSPR_LABEL, 0), Src(D3DSPR_CONSTBOOL, 1)});
    flow.I(D3DSIO_MOV, {Dst(D3DSPR_ATTROUT, 0), Src(D3DSPR_TEMP, 0)});
    // This ret ends the main program. The subroutine begins with the label after it and has its
    // own ret, which goes back to the instruction after callnz.
    flow.I(D3DSIO_RET, {});
    flow.I(D3DSIO_LABEL, {Src(D3DSPR_LABEL, 0)});
    flow.I(D3DSIO_ADD, {Dst(D3DSPR_TEMP, 0, 1), Src(D3DSPR_TEMP, 0), Src(D3DSPR_CONST, 20, 0x00)});
    flow.I(D3DSIO_RET, {});
    const std::vector<DWORD> program = flow.End();
    // i0 has no defi in the program, so rep takes its 3 from the device. i1 is set to clearly
    // different values, which must not reach the loop.
    const int i0[4] = {3, 0, 0, 0}, i1[4] = {7, 0, 1, 0};
    device->SetVertexShaderConstantI(0, i0, 1);
    device->SetVertexShaderConstantI(1, i1, 1);
    const float c20[4] = {0.5f, 0, 0, 0};
    // c20 is not defined in the shader either; both branches and the subroutine add its x, so this
    // one value supplies every 0.5 in the expected colours.
    device->SetVertexShaderConstantF(20, c20, 1);
    // All four combinations run the same bytecode. With b0 false and b1 true the result is x =
    // 0.1875 + 0.5 = 0.6875, y = 0.0625, z = 0 and w = 0.5.
    for (BOOL b0 : {FALSE, TRUE})
        for (BOOL b1 : {FALSE, TRUE}) {
            SCOPED_TRACE(testing::Message() << "b0 " << b0 << " b1 " << b1);
            const BOOL bools[2] = {b0, b1};
            device->SetVertexShaderConstantB(0, bools, 2);
            // r0.x = 3 · 0.0625 (+ 0.5 by the call); r0.y = 2 · 0.03125 (aL stays 0); z or w by the branch.
            const float want[4] = {0.1875f + (b1 ? 0.5f : 0.0f), 0.0625f, b0 ? 0.5f : 0.0f, b0 ? 0.0f : 0.5f};
            EXPECT_EQ(Shade(program), Colour(want));
        }
    BOOL got[2] = {};
    int gotI[4] = {};
    ASSERT_EQ(device->GetVertexShaderConstantB(0, got, 2), D3D_OK);
    ASSERT_EQ(device->GetVertexShaderConstantI(1, gotI, 1), D3D_OK);
    EXPECT_EQ(gotI[0], 7);  // the shader's defi does not change the device's constant
}

TEST_F(VertexShaderTest, ThePredicateMasksWritesAndBreaksLoops) {
    // Version 2.1 is needed here: the predicate is refused in plain vs_2_0.
    Code code = Passthrough(D3DVS_VERSION(2, 1));
    code.Def(0, 0.25f, 0.75f, 0.5f, 0.5f).Def(1, 0.5f, 0.5f, 0.5f, 0.5f).Def(2, 0, 0, 0, 0).Def(3, 0.125f, 0, 0, 0);
    // The count is far more than the loop needs. Without the break, 200 additions of 0.125 would
    // reach 25 and saturate to 1, so the expected 0.5 shows that the loop ended early.
    code.DefI(0, 200, 0, 0);
    code.I(D3DSIO_MOV, {Dst(D3DSPR_TEMP, 0), Src(D3DSPR_CONST, 2)});
    // The comparison travels in the control bits of the instruction token and is made per
    // component: 0.25 < 0.5 is true, while 0.75 < 0.5 and the two 0.5 < 0.5 are false.
    code.I(D3DSIO_SETP, {Dst(D3DSPR_PREDICATE, 0), Src(D3DSPR_CONST, 0), Src(D3DSPR_CONST, 1)}, D3DSPC_LT);
    // (p0) mov r0, c1: only .x (0.25 < 0.5) is written; (!p0) add r0.w … writes .w only where p0.w false.
    code.t.push_back(D3DSIO_MOV | 3u << 24 | D3DSHADER_INSTRUCTION_PREDICATED);
    // The predicate register stands between destination and source and is counted in the
    // instruction length of 3.
    code.t.insert(code.t.end(), {Dst(D3DSPR_TEMP, 0), Src(D3DSPR_PREDICATE, 0), Src(D3DSPR_CONST, 1)});
    // rep 200 adding 0.125 to r1.x, broken out of when r1.x ≥ 0.5 (breakc ge).
    code.I(D3DSIO_MOV, {Dst(D3DSPR_TEMP, 1), Src(D3DSPR_CONST, 2)});
    code.I(D3DSIO_REP, {Src(D3DSPR_CONSTINT, 0)});
    // The test comes before the addition. r1.x is 0, 0.125, 0.25 and 0.375 on the first four
    // passes, and the fifth finds 0.5 and leaves.
    code.I(D3DSIO_BREAKC, {Src(D3DSPR_TEMP, 1, X), Src(D3DSPR_CONST, 1, X)}, D3DSPC_GE);
    code.I(D3DSIO_ADD, {Dst(D3DSPR_TEMP, 1), Src(D3DSPR_TEMP, 1), Src(D3DSPR_CONST, 3, X)});
    code.I(D3DSIO_ENDREP, {});
    // Mask 2 puts the loop result into y, which the predicated mov left at 0. z and w keep the 0
    // from the first mov, so each expected component traces to one step.
    code.I(D3DSIO_MOV, {Dst(D3DSPR_TEMP, 0, 2), Src(D3DSPR_TEMP, 1, X)});
    code.I(D3DSIO_MOV, {Dst(D3DSPR_ATTROUT, 0), Src(D3DSPR_TEMP, 0)});
    const float want[4] = {0.5f, 0.5f, 0, 0};
    EXPECT_EQ(Shade(code.End()), Colour(want));
}

TEST_F(VertexShaderTest, InputsComeByUsageAndVs30OutputsGoByUsage) {
    // Stream 0: position; stream 1: COLOR0 as UBYTE4N and TEXCOORD3 as SHORT2N, which the vs_3_0
    // shader (inputs declared in another order) routes to its COLOR0 output.
    struct Extra {
        // The struct is eight bytes with coord at offset 4; the declaration table and the stride
        // of stream 1 rely on this layout.
        uint8_t colour[4];
        int16_t coord[2];
    };
    const float quad[4][3] = {{-1, -1, 0.5f}, {1, -1, 0.5f}, {1, 1, 0.5f}, {-1, 1, 0.5f}};
    Extra extra[4];
    // All four vertices get the same values, so interpolation leaves them unchanged at the centre
    // pixel.
    for (Extra& e : extra) e = {{51, 102, 153, 255}, {16384, -32768}};
    IDirect3DVertexBuffer9 *pb = nullptr, *eb = nullptr;
    // The tuples hold the addresses of pb and eb, so creating a buffer through the loop variable
    // fills the outer pointers.
    for (auto [buffer, data, size] : {std::tuple{&pb, (const void*)quad, UINT(sizeof quad)}, std::tuple{&eb, (const void*)extra, UINT(sizeof extra)}}) {
        ASSERT_EQ(device->CreateVertexBuffer(size, 0, 0, D3DPOOL_MANAGED, buffer, nullptr), D3D_OK);
        void* p = nullptr;
        (*buffer)->Lock(0, 0, &p, 0);
        std::memcpy(p, data, size);
        (*buffer)->Unlock();
    }
    const D3DVERTEXELEMENT9 table[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                       {1, 0, D3DDECLTYPE_UBYTE4N, 0, D3DDECLUSAGE_COLOR, 0},
                                       {1, 4, D3DDECLTYPE_SHORT2N, 0, D3DDECLUSAGE_TEXCOORD, 3}, D3DDECL_END()};
    IDirect3DVertexDeclaration9* decl = nullptr;
    ASSERT_EQ(device->CreateVertexDeclaration(table, &decl), D3D_OK);
    Code code(D3DVS_VERSION(3, 0));
    // The register numbers follow neither the streams nor the order of the table: TEXCOORD3
    // arrives in v0, the position in v5 and COLOR0 in v2. Feeding registers by element position
    // would put the coordinates where the position belongs.
    code.Dcl(D3DDECLUSAGE_TEXCOORD, 3, D3DSPR_INPUT, 0);
    code.Dcl(D3DDECLUSAGE_POSITION, 0, D3DSPR_INPUT, 5);
    code.Dcl(D3DDECLUSAGE_COLOR, 0, D3DSPR_INPUT, 2);
    // In vs_3_0 an output register has no fixed role; the usage declared here makes o7 the diffuse
    // colour and o3 the position.
    code.Dcl(D3DDECLUSAGE_COLOR, 0, D3DSPR_OUTPUT, 7);
    code.Dcl(D3DDECLUSAGE_POSITION, 0, D3DSPR_OUTPUT, 3);
    code.I(D3DSIO_MOV, {Dst(D3DSPR_OUTPUT, 3), Src(D3DSPR_INPUT, 5)});
    // o7 = (v0.x, v2.y, v2.z, |v0.y|): SHORT2N x = 16384/32767, y = -1 (clamped), colour bytes / 255.
    code.I(D3DSIO_MOV, {Dst(D3DSPR_OUTPUT, 7, 0x6), Src(D3DSPR_INPUT, 2)});
    // Each of the three movs writes different components of o7, so together they fill all four.
    code.I(D3DSIO_MOV, {Dst(D3DSPR_OUTPUT, 7, 0x1), Src(D3DSPR_INPUT, 0, X)});
    // y of the input is -1, and without the absolute-value modifier alpha would saturate to 0
    // instead of 255.
    code.I(D3DSIO_MOV, {Dst(D3DSPR_OUTPUT, 7, 0x8), Src(D3DSPR_INPUT, 0, Y, D3DSPSM_ABS)});
    const std::vector<DWORD> tokens = code.End();
    IDirect3DVertexShader9* vs = nullptr;
    ASSERT_EQ(device->CreateVertexShader(tokens.data(), &vs), D3D_OK);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    device->BeginScene();
    device->SetVertexDeclaration(decl);
    device->SetStreamSource(0, pb, 0, 12);
    device->SetStreamSource(1, eb, 0, sizeof(Extra));
    device->SetVertexShader(vs);
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2), D3D_OK);
    device->EndScene();
    UINT w, h;
    // The first component is just over one half and rounds to 128, so the expected pixel is
    // 0xFF806699.
    const float want[4] = {16384 / 32767.0f, 102 / 255.0f, 153 / 255.0f, 1.0f};
    EXPECT_EQ(ReadBack(w, h)[(H / 2) * W + W / 2], Colour(want));
    IDirect3DVertexShader9* bound = nullptr;
    ASSERT_EQ(device->GetVertexShader(&bound), D3D_OK);
    EXPECT_EQ(bound, vs);
    // GetVertexShader handed out a reference of its own, which is given back here apart from the
    // one held in vs.
    bound->Release();
    device->SetVertexShader(nullptr);
    device->SetStreamSource(0, nullptr, 0, 0);
    device->SetStreamSource(1, nullptr, 0, 0);
    device->SetVertexDeclaration(nullptr);
    vs->Release();
    decl->Release();
    pb->Release();
    eb->Release();
}

TEST_F(VertexShaderTest, ShadedPrimitivesAreClippedAsFixedFunctionOnesAndHalMatchesRef) {
    // Clip-space positions straight from v0 (w = 1) against the identity fixed-function
    // transform: the triangle crosses the near plane (z < 0) and the sides of the view volume.
    struct Vertex {
        // The layout must match D3DFVF_XYZ with D3DFVF_DIFFUSE: three floats, then the packed
        // colour.
        float x, y, z;
        D3DCOLOR diffuse;
    };
    // The first vertex lies outside in x and z and the last one above the top at y = 1.3. Clipping
    // therefore creates new vertices whose colours have to be interpolated, and the image
    // comparison covers these too.
    const Vertex triangle[3] = {{-1.6f, -0.9f, -0.6f, 0xFFFF0000}, {0.9f, -0.4f, 0.8f, 0xFF00FF00},
                                {0.2f, 1.3f, 0.3f, 0xFF0000FF}};
    Code code = Passthrough();
    // The FVF diffuse colour arrives as COLOR0, so the shader hands on the same vertex colours
    // that the fixed-function path uses with lighting off.
    code.Dcl(D3DDECLUSAGE_COLOR, 0, D3DSPR_INPUT, 1);
    code.I(D3DSIO_MOV, {Dst(D3DSPR_ATTROUT, 0), Src(D3DSPR_INPUT, 1)});
    const std::vector<DWORD> tokens = code.End();
    std::vector<uint32_t> images[2];
    for (D3DDEVTYPE type : {D3DDEVTYPE_HAL, D3DDEVTYPE_REF}) {
        IDirect3DDevice9* d = nullptr;
        ASSERT_EQ(Create(Windowed(40, 32), type, &d), D3D_OK);
        // These devices are created here and have none of the states set in SetUp, so the ones
        // that matter are repeated.
        d->SetRenderState(D3DRS_LIGHTING, FALSE);
        d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        IDirect3DVertexShader9* vs = nullptr;
        ASSERT_EQ(d->CreateVertexShader(tokens.data(), &vs), D3D_OK);
        // A null shader selects the fixed-function path. Target, vertices and states are the same
        // for both calls, so a differing pixel can only come from the vertex stage or its
        // clipping.
        auto draw = [&](IDirect3DVertexShader9* shader) {
            d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF202020, 1.0f, 0);
            d->BeginScene();
            d->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
            d->SetVertexShader(shader);
            EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(Vertex)), D3D_OK);
            d->SetVertexShader(nullptr);
            d->EndScene();
            UINT w, h;
            return ReadBack(d, w, h);
        };
        const std::vector<uint32_t> fixed = draw(nullptr), shaded = draw(vs);
        // Whole images are compared, so edges and interpolated colours must agree to the last bit.
        EXPECT_EQ(shaded, fixed) << "device " << type;
        // The target has 40 * 32 = 1280 pixels. Requiring over 100 of them in the clear colour
        // guards against two images that agree because both cover everything.
        EXPECT_GT(std::count(shaded.begin(), shaded.end(), 0xFF202020u), 100);  // the cut-off part is missing
        // The comparison yields index 0 for HAL and 1 for REF.
        images[type == D3DDEVTYPE_REF] = shaded;
        vs->Release();
        // A count of 0 shows that nothing still refers to the device, which is why the shader is
        // released first.
        EXPECT_EQ(d->Release(), 0u);
    }
    EXPECT_EQ(images[0], images[1]) << "HAL and REF differ";
}

TEST_F(VertexShaderTest, StateBlocksHoldTheShaderAndItsConstants) {
    const std::vector<DWORD> tokens = Passthrough().End();
    IDirect3DVertexShader9* vs = nullptr;
    ASSERT_EQ(device->CreateVertexShader(tokens.data(), &vs), D3D_OK);
    const float before[4] = {1, 2, 3, 4}, recorded[4] = {5, 6, 7, 8};
    const int count[4] = {9, 0, 1, 0};
    // Set before recording starts, so that the unchanged device can be told from one that took the
    // recorded 5.
    device->SetVertexShaderConstantF(7, before, 1);
    // A recorded block holds what was set while recording and leaves the device as it was.
    IDirect3DStateBlock9* block = nullptr;
    ASSERT_EQ(device->BeginStateBlock(), D3D_OK);
    device->SetVertexShader(vs);
    device->SetVertexShaderConstantF(7, recorded, 1);
    device->SetVertexShaderConstantI(2, count, 1);
    ASSERT_EQ(device->EndStateBlock(&block), D3D_OK);
    float got[4] = {};
    int gotI[4] = {};
    IDirect3DVertexShader9* bound = nullptr;
    device->GetVertexShaderConstantF(7, got, 1);
    // With no shader bound the call gives null, so there is no reference to release until the
    // block has been applied.
    device->GetVertexShader(&bound);
    EXPECT_EQ(got[0], 1.0f);
    EXPECT_EQ(bound, nullptr);
    // Applying brings in all three recorded settings: c7 becomes 5, 6, 7, 8, i2.x becomes 9, and
    // the shader is bound.
    ASSERT_EQ(block->Apply(), D3D_OK);
    device->GetVertexShaderConstantF(7, got, 1);
    device->GetVertexShaderConstantI(2, gotI, 1);
    device->GetVertexShader(&bound);
    EXPECT_EQ(got[0], 5.0f);
    EXPECT_EQ(gotI[0], 9);
    EXPECT_EQ(bound, vs);
    bound->Release();
    block->Release();
    // A vertex-state block captures every constant and the shader.
    ASSERT_EQ(device->CreateStateBlock(D3DSBT_VERTEXSTATE, &block), D3D_OK);
    // After the capture the constant and the shader are both changed, so the values found after
    // Apply can come only from the block.
    device->SetVertexShaderConstantF(7, before, 1);
    device->SetVertexShader(nullptr);
    ASSERT_EQ(block->Apply(), D3D_OK);
    device->GetVertexShaderConstantF(7, got, 1);
    // 8 is the last component of the recorded c7, which was current when the block was created;
    // without the restore it would be 4.
    EXPECT_EQ(got[3], 8.0f);
    device->GetVertexShader(&bound);
    EXPECT_EQ(bound, vs);
    // Each successful GetVertexShader adds a reference, so both reads of the bound shader are
    // paired with a release.
    bound->Release();
    block->Release();
    device->SetVertexShader(nullptr);
    vs->Release();
}

TEST_F(VertexShaderTest, InstancingDrawsTheIndexedGeometryOncePerInstance) {
    // A quad over the left quarter of the target (clip x -1 .. -0.5), drawn three times with a
    // per-instance offset (TEXCOORD0) and colour (COLOR0) from stream 1.
    const float quad[4][3] = {{-1, -1, 0.5f}, {-0.5f, -1, 0.5f}, {-0.5f, 1, 0.5f}, {-1, 1, 0.5f}};
    // Two triangles over four vertices; the draw below names these six indices once and relies on
    // the stream frequency for the repeats.
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    // Twenty bytes: the offset fills the first 16 and the colour follows at 16, as the declaration
    // table says.
    struct Instance {
        float offset[4];
        // The offsets have w = 0, so the added position keeps w = 1. An offset of 1.5 moves the
        // quad from clip x -1 .. -0.5 to 0.5 .. 1, which is columns 6 and 7.
        D3DCOLOR colour;
    } const instances[3] = {{{0, 0, 0, 0}, 0xFFFF0000}, {{0.5f, 0, 0, 0}, 0xFF00FF00}, {{1.5f, 0, 0, 0}, 0xFF0000FF}};
    IDirect3DVertexBuffer9 *geometry = nullptr, *perInstance = nullptr;
    IDirect3DIndexBuffer9* ib = nullptr;
    void* p = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(sizeof quad, 0, 0, D3DPOOL_MANAGED, &geometry, nullptr), D3D_OK);
    geometry->Lock(0, 0, &p, 0), std::memcpy(p, quad, sizeof quad), geometry->Unlock();
    ASSERT_EQ(device->CreateVertexBuffer(sizeof instances, 0, 0, D3DPOOL_MANAGED, &perInstance, nullptr), D3D_OK);
    perInstance->Lock(0, 0, &p, 0), std::memcpy(p, instances, sizeof instances), perInstance->Unlock();
    ASSERT_EQ(device->CreateIndexBuffer(sizeof indices, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr), D3D_OK);
    ib->Lock(0, 0, &p, 0), std::memcpy(p, indices, sizeof indices), ib->Unlock();
    const D3DVERTEXELEMENT9 table[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                       {1, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                       {1, 16, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0}, D3DDECL_END()};
    IDirect3DVertexDeclaration9* decl = nullptr;
    ASSERT_EQ(device->CreateVertexDeclaration(table, &decl), D3D_OK);
    Code code(D3DVS_VERSION(2, 0));
    code.Dcl(D3DDECLUSAGE_POSITION, 0, D3DSPR_INPUT, 0);
    code.Dcl(D3DDECLUSAGE_TEXCOORD, 0, D3DSPR_INPUT, 1);
    code.Dcl(D3DDECLUSAGE_COLOR, 0, D3DSPR_INPUT, 2);
    // The per-vertex position and the per-instance offset come from different streams and meet
    // only here. If stream 1 advanced per vertex, the corners of one quad would get different
    // offsets.
    code.I(D3DSIO_ADD, {Dst(D3DSPR_RASTOUT, 0), Src(D3DSPR_INPUT, 0), Src(D3DSPR_INPUT, 1)});
    code.I(D3DSIO_MOV, {Dst(D3DSPR_ATTROUT, 0), Src(D3DSPR_INPUT, 2)});
    const std::vector<DWORD> tokens = code.End();
    IDirect3DVertexShader9* vs = nullptr;
    ASSERT_EQ(device->CreateVertexShader(tokens.data(), &vs), D3D_OK);

    // Three settings that must be refused: instance data on stream 0, a divider of 0, and a plain
    // 2 without either flag.
    EXPECT_EQ(device->SetStreamSourceFreq(0, D3DSTREAMSOURCE_INSTANCEDATA | 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetStreamSourceFreq(1, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetStreamSourceFreq(1, 2), D3DERR_INVALIDCALL);
    // On the indexed stream the low bits give the number of instances, while on the instance
    // stream they give how many instances share one element, here one.
    ASSERT_EQ(device->SetStreamSourceFreq(0, D3DSTREAMSOURCE_INDEXEDDATA | 3), D3D_OK);
    ASSERT_EQ(device->SetStreamSourceFreq(1, D3DSTREAMSOURCE_INSTANCEDATA | 1), D3D_OK);
    UINT setting = 0;
    ASSERT_EQ(device->GetStreamSourceFreq(0, &setting), D3D_OK);
    // The flag comes back together with the count.
    EXPECT_EQ(setting, D3DSTREAMSOURCE_INDEXEDDATA | 3);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    device->BeginScene();
    device->SetVertexDeclaration(decl);
    device->SetStreamSource(0, geometry, 0, 12);
    device->SetStreamSource(1, perInstance, 0, sizeof(Instance));
    device->SetIndices(ib);
    device->SetVertexShader(vs);
    // Four vertices and two triangles describe a single instance; with the frequency of 3 the draw
    // makes six triangles.
    ASSERT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
    device->EndScene();
    UINT w, h;
    const std::vector<uint32_t> pixels = ReadBack(w, h);
    // Columns 0-1, 2-3 and 6-7 of the 8-pixel row; 4-5 stay clear.
    const uint32_t expected[8] = {0xFFFF0000, 0xFFFF0000, 0xFF00FF00, 0xFF00FF00,
                                  0xFF000000, 0xFF000000, 0xFF0000FF, 0xFF0000FF};
    // Row 4 is enough, as the quad spans the full height. The clear columns 4 and 5 show that no
    // instance landed at an offset of 1.
    for (UINT x = 0; x < W; ++x) EXPECT_EQ(pixels[4 * W + x], expected[x]) << "column " << x;
    // A frequency of 1 is the ordinary per-vertex setting, restored so that later draws on the
    // device are not instanced.
    device->SetStreamSourceFreq(0, 1);
    device->SetStreamSourceFreq(1, 1);
    device->SetVertexShader(nullptr);
    device->SetVertexDeclaration(nullptr);
    device->SetStreamSource(0, nullptr, 0, 0);
    device->SetStreamSource(1, nullptr, 0, 0);
    device->SetIndices(nullptr);
    vs->Release();
    decl->Release();
    ib->Release();
    geometry->Release();
    perInstance->Release();
}

TEST_F(VertexShaderTest, UserClipPlanesCutInClipSpaceForShadersAndInWorldSpaceForFixedFunction) {
    // Plane x ≤ 0. A shader's full-target quad keeps clip x ≤ 0: columns 0-3 of 8.
    const float plane[4] = {-1, 0, 0, 0};
    ASSERT_EQ(device->SetClipPlane(0, plane), D3D_OK);
    // Index 6 is one past the last plane; 0 to 5 are the valid ones.
    EXPECT_EQ(device->SetClipPlane(6, plane), D3DERR_INVALIDCALL);
    float got[4] = {};
    ASSERT_EQ(device->GetClipPlane(0, got), D3D_OK);
    EXPECT_EQ(got[0], -1.0f);
    // The state is a bit mask, and bit 0 enables plane 0.
    device->SetRenderState(D3DRS_CLIPPLANEENABLE, 1);
    Code code = Passthrough();
    code.Def(0, 1, 1, 1, 1);
    code.I(D3DSIO_MOV, {Dst(D3DSPR_ATTROUT, 0), Src(D3DSPR_CONST, 0)});
    // The returned centre pixel is not used, since it lies in column 4 on the cut side; the whole
    // row is read from the target afterwards.
    Shade(code.End());
    UINT w, h;
    auto row = [&]() {
        // Row 4 of the target, one value per column.
        std::vector<uint32_t> pixels = ReadBack(w, h), r(pixels.begin() + 4 * W, pixels.begin() + 5 * W);
        return r;
    };
    const uint32_t white = 0xFFFFFFFF, clear = 0x00000000;
    // The centre of column 3 is at x = -0.125 and is kept; that of column 4 is at 0.125 and is
    // cut.
    EXPECT_EQ(row(), (std::vector<uint32_t>{white, white, white, white, clear, clear, clear, clear}));

    // Fixed function: world x from -1.5 to 0.5, a view moving it by +0.5 onto the target. The
    // world plane keeps world x ≤ 0, clip x ≤ 0.5: columns 0-5.
    struct Vertex {
        float x, y, z;
        D3DCOLOR diffuse;
    } quad[4] = {{-1.5f, -1, 0.5f, white}, {0.5f, -1, 0.5f, white}, {0.5f, 1, 0.5f, white}, {-1.5f, 1, 0.5f, white}};
    D3DMATRIX view = {};
    view._11 = view._22 = view._33 = view._44 = 1;
    // Vectors are rows here, so the translation sits in the fourth row. World x from -1.5 to 0.5
    // becomes -1 to 1 and the quad fills the target.
    view._41 = 0.5f;
    device->SetTransform(D3DTS_VIEW, &view);
    // Shade has already unbound its shader, so this draw goes through the fixed-function transform
    // with the view set above.
    auto drawFixed = [&]() {
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        device->BeginScene();
        device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(Vertex)), D3D_OK);
        device->EndScene();
        return row();
    };
    // A plane read in clip space would leave only columns 0 to 3, as in the shader case. The two
    // further columns come from the view's shift of 0.5, or two pixels.
    EXPECT_EQ(drawFixed(), (std::vector<uint32_t>{white, white, white, white, white, white, clear, clear}));
    device->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
    // With the plane off the same quad covers all eight columns, so the missing ones above were
    // cut by the plane and not by the geometry.
    EXPECT_EQ(drawFixed(), std::vector<uint32_t>(W, white));
}

TEST_F(VertexShaderTest, CapsReportTheVertexShaderModel) {
    D3DCAPS9 caps = {};
    ASSERT_EQ(device->GetDeviceCaps(&caps), D3D_OK);
    EXPECT_EQ(caps.VertexShaderVersion, DWORD(D3DVS_VERSION(3, 0)));
    // Fits the refusal of constant index 256 in the malformed bytecode test: the registers run
    // from c0 to c255.
    EXPECT_EQ(caps.MaxVertexShaderConst, 256u);
    EXPECT_EQ(caps.MaxVertexShader30InstructionSlots, 32768u);
    // The count of 32 belongs to the extended 2.x model; plain vs_2_0 stops at r11, as the refusal
    // of temporary 12 below shows.
    EXPECT_EQ(caps.VS20Caps.NumTemps, 32);
    EXPECT_EQ(caps.VertexTextureFilterCaps, caps.TextureFilterCaps);  // texldl filters as the pixel stage does
}

TEST_F(VertexShaderTest, MalformedBytecodeIsRefused) {
    // Puts ready-made tokens behind the passthrough program. In vs_2_0 that program is accepted on
    // its own, as the state block test shows, so the refusal of such a case comes from the added
    // instructions.
    auto with = [](DWORD version, std::initializer_list<std::vector<DWORD>> instructions) {
        Code c = Passthrough(version);
        for (const auto& i : instructions) c.t.insert(c.t.end(), i.begin(), i.end());
        return c.End();
    };
    // Builds one instruction like Code::I, except that extra is merged without a shift, so full
    // flags such as D3DSHADER_INSTRUCTION_PREDICATED are passed as they are.
    auto op = [](DWORD opcode, std::initializer_list<DWORD> params, DWORD extra = 0) {
        std::vector<DWORD> v = {opcode | DWORD(params.size()) << 24 | extra};
        v.insert(v.end(), params.begin(), params.end());
        return v;
    };
    const DWORD v20 = D3DVS_VERSION(2, 0), v30 = D3DVS_VERSION(3, 0);
    struct Case {
        const char* what;
        std::vector<DWORD> tokens;
    };
    // Taken from t directly, without End, so that the stream has no end token.
    std::vector<DWORD> noEnd = Passthrough().t;
    std::vector<DWORD> noPosition = {v20, D3DVS_END()};
    // The high word 0xFFFF marks a pixel shader; a vertex shader version starts with 0xFFFE.
    std::vector<DWORD> pixel = {0xFFFF0200, D3DVS_END()};
    std::vector<DWORD> vs11 = {D3DVS_VERSION(1, 1), D3DVS_END()};
    // The entry without an end token must stay last, because the loop below finds it by its
    // position and pads it.
    const Case cases[] = {
        {"pixel shader version", pixel},
        {"vs_1_1", vs11},
        {"no position written", noPosition},
        {"temporary read before written", with(v20, {op(D3DSIO_MOV, {Dst(D3DSPR_ATTROUT, 0), Src(D3DSPR_TEMP, 3)})})},
        {"undeclared input", with(v20, {op(D3DSIO_MOV, {Dst(D3DSPR_ATTROUT, 0), Src(D3DSPR_INPUT, 4)})})},
        {"write to an input", with(v20, {op(D3DSIO_MOV, {Dst(D3DSPR_INPUT, 0), Src(D3DSPR_INPUT, 0)})})},
        {"constant index 256", with(v20, {op(D3DSIO_MOV, {Dst(D3DSPR_ATTROUT, 0), Src(D3DSPR_CONST, 256)})})},
        {"temporary 12 in vs_2_0", with(v20, {op(D3DSIO_MOV, {Dst(D3DSPR_TEMP, 12), Src(D3DSPR_INPUT, 0)})})},
        {"unknown opcode", with(v20, {op(200, {Dst(D3DSPR_TEMP, 0), Src(D3DSPR_INPUT, 0)})})},
        {"pixel-only texkill", with(v20, {op(D3DSIO_TEXKILL, {Dst(D3DSPR_TEMP, 0)})})},
        {"wrong length", with(v20, {{D3DSIO_MOV | 3u << 24, Dst(D3DSPR_TEMP, 0), Src(D3DSPR_INPUT, 0)}})},
        {"scalar op without replicate swizzle", with(v20, {op(D3DSIO_RCP, {Dst(D3DSPR_TEMP, 0), Src(D3DSPR_INPUT, 0)})})},
        {"predication in vs_2_0", with(v20, {op(D3DSIO_MOV, {Dst(D3DSPR_TEMP, 0), Src(D3DSPR_PREDICATE, 0), Src(D3DSPR_INPUT, 0)}, D3DSHADER_INSTRUCTION_PREDICATED)})},
        {"relative temporary", with(v20, {op(D3DSIO_MOVA, {Dst(D3DSPR_ADDR, 0, 1), Src(D3DSPR_INPUT, 0, X)}),
                                          op(D3DSIO_MOV, {Dst(D3DSPR_TEMP, 0), Reg(D3DSPR_TEMP, 0) | XYZW << 16 | D3DSHADER_ADDRMODE_RELATIVE, Reg(D3DSPR_ADDR, 0)})})},
        {"a0 read before mova", with(v20, {op(D3DSIO_MOV, {Dst(D3DSPR_TEMP, 0), Reg(D3DSPR_CONST, 0) | XYZW << 16 | D3DSHADER_ADDRMODE_RELATIVE, Reg(D3DSPR_ADDR, 0)})})},
        {"mov to a0", with(v20, {op(D3DSIO_MOV, {Dst(D3DSPR_ADDR, 0), Src(D3DSPR_INPUT, 0)})})},
        {"endloop without loop", with(v20, {op(D3DSIO_ENDLOOP, {})})},
        {"rep left open", with(v20, {op(D3DSIO_REP, {Src(D3DSPR_CONSTINT, 0)})})},
        {"break outside a loop", with(D3DVS_VERSION(2, 1), {op(D3DSIO_BREAK, {})})},
        {"call of an undefined label", with(v20, {op(D3DSIO_CALL, {Src(D3DSPR_LABEL, 3)}), op(D3DSIO_RET, {})})},
        {"label before ret", with(v20, {op(D3DSIO_LABEL, {Src(D3DSPR_LABEL, 0)}), op(D3DSIO_RET, {})})},
        {"vs_3_0 write to an undeclared output", with(v30, {op(D3DSIO_MOV, {Dst(D3DSPR_OUTPUT, 1), Src(D3DSPR_INPUT, 0)})})},
        {"oPos in vs_3_0", with(v30, {})},
        {"texldl of an undeclared sampler", with(v30, {op(D3DSIO_TEXLDL, {Dst(D3DSPR_TEMP, 0), Src(D3DSPR_INPUT, 0), Src(D3DSPR_SAMPLER, 0)})})},
        {"texldl in vs_2_x", with(D3DVS_VERSION(2, 1), {op(D3DSIO_TEXLDL, {Dst(D3DSPR_TEMP, 0), Src(D3DSPR_INPUT, 0), Src(D3DSPR_SAMPLER, 0)})})},
        {"sampler s4", with(v30, {op(D3DSIO_DCL, {0x80000000u | D3DSTT_2D, Dst(D3DSPR_SAMPLER, 4)})})},
        {"unknown sampler type", with(v30, {op(D3DSIO_DCL, {0x80000000u | 1u << D3DSP_TEXTURETYPE_SHIFT, Dst(D3DSPR_SAMPLER, 0)})})},
        {"texldl with the sampler first", with(v30, {op(D3DSIO_DCL, {0x80000000u | D3DSTT_2D, Dst(D3DSPR_SAMPLER, 0)}),
                                                    op(D3DSIO_TEXLDL, {Dst(D3DSPR_TEMP, 0), Src(D3DSPR_SAMPLER, 0), Src(D3DSPR_INPUT, 0)})})},
        {"sampler read by mov", with(v30, {op(D3DSIO_DCL, {0x80000000u | D3DSTT_2D, Dst(D3DSPR_SAMPLER, 0)}),
                                          op(D3DSIO_MOV, {Dst(D3DSPR_TEMP, 0), Src(D3DSPR_SAMPLER, 0)})})},
        {"o[aL] outside a loop", with(v30, {op(D3DSIO_DCL, {0x80000000u | D3DDECLUSAGE_COLOR, Dst(D3DSPR_OUTPUT, 1)}),
                                           op(D3DSIO_MOV, {Dst(D3DSPR_OUTPUT, 1) | D3DSHADER_ADDRMODE_RELATIVE, Reg(D3DSPR_LOOP, 0), Src(D3DSPR_INPUT, 0)})})},
        {"output indexed by a0", with(v30, {op(D3DSIO_DCL, {0x80000000u | D3DDECLUSAGE_COLOR, Dst(D3DSPR_OUTPUT, 1)}),
                                           op(D3DSIO_MOVA, {Dst(D3DSPR_ADDR, 0, 1), Src(D3DSPR_INPUT, 0, X)}),
                                           op(D3DSIO_MOV, {Dst(D3DSPR_OUTPUT, 1) | D3DSHADER_ADDRMODE_RELATIVE, Reg(D3DSPR_ADDR, 0), Src(D3DSPR_INPUT, 0)})})},
        {"indexed temporary destination", with(v30, {op(D3DSIO_LOOP, {Src(D3DSPR_LOOP, 0), Src(D3DSPR_CONSTINT, 0)}),
                                                    op(D3DSIO_MOV, {Dst(D3DSPR_TEMP, 0) | D3DSHADER_ADDRMODE_RELATIVE, Reg(D3DSPR_LOOP, 0), Src(D3DSPR_INPUT, 0)}),
                                                    op(D3DSIO_ENDLOOP, {})})},
        {"vs_2_0 input read through aL", with(v20, {op(D3DSIO_LOOP, {Src(D3DSPR_LOOP, 0), Src(D3DSPR_CONSTINT, 0)}),
                                                   op(D3DSIO_MOV, {Dst(D3DSPR_TEMP, 0), Reg(D3DSPR_INPUT, 0) | XYZW << 16 | D3DSHADER_ADDRMODE_RELATIVE, Reg(D3DSPR_LOOP, 0)}),
                                                   op(D3DSIO_ENDLOOP, {})})},
        {"no end token", noEnd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<DWORD> tokens = c.tokens;
        // 0x0000FFFE is a comment token of length 0. The padding gives a reader that looks for the
        // end more than a million valid tokens to pass over, where the bare vector would let it
        // run off at once; the refusal has to come before they are used up.
        if (&c == &cases[std::size(cases) - 1]) tokens.resize(tokens.size() + (1u << 20) + 4, 0x0000FFFEu);  // comments
        // Starts as a non-null dummy that is never dereferenced, so the check for null shows that
        // a failed creation clears the output.
        IDirect3DVertexShader9* vs = reinterpret_cast<IDirect3DVertexShader9*>(1);
        EXPECT_EQ(device->CreateVertexShader(tokens.data(), &vs), D3DERR_INVALIDCALL);
        EXPECT_EQ(vs, nullptr);
    }
    // Null bytecode and a null output pointer are refused with the same error.
    EXPECT_EQ(device->CreateVertexShader(nullptr, nullptr), D3DERR_INVALIDCALL);
    // The bytecode comes back as it was given.
    const std::vector<DWORD> good = Passthrough().End();
    IDirect3DVertexShader9* vs = nullptr;
    ASSERT_EQ(device->CreateVertexShader(good.data(), &vs), D3D_OK);
    UINT size = 0;
    // A null buffer asks for the size only, which is reported in bytes; the vector for the second
    // call is sized in tokens of four bytes.
    ASSERT_EQ(vs->GetFunction(nullptr, &size), D3D_OK);
    ASSERT_EQ(size, good.size() * 4);
    std::vector<DWORD> back(good.size());
    ASSERT_EQ(vs->GetFunction(back.data(), &size), D3D_OK);
    // The comparison covers the version and end tokens as well as the instructions.
    EXPECT_EQ(back, good);
    vs->Release();
}

}  // namespace
}  // namespace d3d9test
