// A small assembler for vertex shader bytecode in the documented token format, for tests that
// build shaders instruction by instruction.
#pragma once

#include <d3d9.h>

#include <cstring>
#include <initializer_list>
#include <vector>

namespace d3d9test {

// The register file number is split: its low three bits go to bits 28-30 and the next two to bits
// 11-12. File 14 (D3DSPR_CONSTBOOL), index 0, gives 0xE0000800.
inline DWORD Reg(DWORD file, DWORD index) { return 0x80000000u | index | (file & 7) << 28 | (file & 0x18) << 8; }
inline DWORD Dst(DWORD file, DWORD index, DWORD mask = 0xF) { return Reg(file, index) | mask << 16; }
inline DWORD Src(DWORD file, DWORD index, DWORD swizzle = 0xE4, DWORD modifier = 0) {
    return Reg(file, index) | swizzle << 16 | modifier;
}
constexpr DWORD X = 0x00, Y = 0x55, XYZW = 0xE4;  // replicate .x, replicate .y, identity

struct Code {
    std::vector<DWORD> t;
    explicit Code(DWORD version) : t{version} {}
    // The length in bits 24 and up counts parameter tokens, not operands, so a relatively
    // addressed register counts twice: once for itself and once for its address register.
    Code& I(DWORD opcode, std::initializer_list<DWORD> params, DWORD control = 0) {
        t.push_back(opcode | DWORD(params.size()) << 24 | control << 16);
        t.insert(t.end(), params.begin(), params.end());
        return *this;
    }
    Code& Dcl(DWORD usage, DWORD index, DWORD file, DWORD reg) {
        return I(D3DSIO_DCL, {0x80000000u | usage | index << 16, Dst(file, reg)});
    }
    Code& DclSampler(DWORD type, DWORD reg) { return I(D3DSIO_DCL, {0x80000000u | type, Dst(D3DSPR_SAMPLER, reg)}); }
    Code& Def(DWORD reg, float x, float y, float z, float w) {
        DWORD v[4];
        const float f[4] = {x, y, z, w};
        // The floats go in as raw bit patterns; a conversion to DWORD would turn 0.25 into 0.
        std::memcpy(v, f, 16);
        return I(D3DSIO_DEF, {Dst(D3DSPR_CONST, reg), v[0], v[1], v[2], v[3]});
    }
    Code& DefI(DWORD reg, int x, int y, int z) {
        return I(D3DSIO_DEFI, {Dst(D3DSPR_CONSTINT, reg), DWORD(x), DWORD(y), DWORD(z), 0});
    }
    // Appends to t itself, so call it once, after the last instruction.
    std::vector<DWORD> End() {
        t.push_back(D3DVS_END());
        return t;
    }
};

}  // namespace d3d9test
