// The small vector IR between lowering and bytecode emission: instructions on virtual
// temporaries, inputs, constants and samplers, in the shape of shader model 2/3 instructions.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "Diagnostics.h"

namespace hlslc {

enum RegFile : uint8_t {
    RF_TEMP,     // virtual temporary, index = vreg id
    RF_INPUT,    // index into ShaderIR::inputs
    RF_CONST,    // float constant register (uniform parameter), index = register
    RF_LITERAL,  // index into ShaderIR::literals, placed in a def'd register at emission
    RF_SAMPLER,  // sampler register
    RF_COLOROUT,
    RF_DEPTHOUT,
    RF_VSOUT,    // index into ShaderIR::vertexOutputs
    RF_INTCONST, // integer constant register i#
};

struct RegRef {
    RegFile file = RF_TEMP;
    int index = 0;
    bool operator==(const RegRef& o) const { return file == o.file && index == o.index; }
    bool operator!=(const RegRef& o) const { return !(*this == o); }
};

enum IrOp : uint8_t {
    OP_MOV, OP_ADD, OP_MUL, OP_MAD, OP_DP3, OP_DP4, OP_DP2ADD, OP_RCP, OP_RSQ, OP_EXP, OP_LOG, OP_POW,
    OP_MIN, OP_MAX, OP_CMP, OP_LRP, OP_FRC, OP_ABS, OP_NRM, OP_SINCOS, OP_TEX, OP_TEXBIAS, OP_TEXPROJ,
    OP_TEXLOD, OP_TEXKILL, OP_DSX, OP_DSY,
    OP_TEXGRAD,  // texldd: coordinate, sampler, then the coordinate's x and y gradients
    OP_SGE, OP_SLT,  // vertex shaders' comparisons: 1 where a >= b (a < b), else 0
    OP_LDREL,  // vertex shaders: src[1] is the constant register read at offset round(src[0].x) (mova + mov)
    OP_REP, OP_ENDREP,  // rep i# (src[0]) ... endrep: the instructions between run i#.x times
    // loop aL, i# (src[0]) ... endloop: as rep, with aL counting the passes from 0; a loop
    // whose body reads uniform arrays at the counter's element (ps_3_0).
    OP_LOOP, OP_ENDLOOP,
    OP_LDLOOP,  // ps_3_0: the constant or input register src[0] + aL of the innermost loop (mov)
};

struct Src {
    RegRef reg;
    uint8_t swizzle[4] = {0, 1, 2, 3};
    bool neg = false;
};

struct Inst {
    IrOp op = OP_MOV;
    RegRef dst;
    uint8_t mask = 0xF;
    bool saturate = false;
    int srcCount = 0;
    Src src[4];
    Location loc;
};

struct InputDecl {
    bool color = false;  // COLORn (else TEXCOORDn)
    int index = 0;       // semantic index
    int misc = -1;       // ps_3_0 VPOS (0) or VFACE (1) in place of an interpolated input
    uint8_t mask = 0;    // components read
    int usage = -1;      // vertex shaders: the declaration usage (D3DDECLUSAGE) and its index
    int usageIndex = 0;
};

// A vertex shader output: its usage, usage index and the components written.
struct VertexOutputDecl {
    int usage = 0;
    int usageIndex = 0;
    uint8_t mask = 0xF;
};

struct OutputWrite {
    RegFile file = RF_COLOROUT;
    int index = 0;
    RegRef value;  // temp holding the value, all four components (depth: x)
    uint8_t mask = 0xF;  // components written (vertex shaders write their type's components)
};

struct UniformBinding {
    int param = -1;
    int base = 0;
    int count = 0;
    bool rowMajor = false;
    // Structs: for each value component, its register (from base) * 4 + lane.
    std::vector<uint16_t> layout;
};

// A sampler (in values and ShaderIR::samplers) names its parameter and, for sampler arrays, the element:
// SamplerKey(param, element); keys order as declarations, then elements.
constexpr int SAMPLER_ELEMENTS = 32;
inline int SamplerKey(int param, int element) { return param * SAMPLER_ELEMENTS + element; }
// A texture object's method samples through a sampler of its own, the pair of the texture
// and the sampler it names: the sampler's key with the texture's parameter above it.
constexpr int COMBINED_SHIFT = 20;
inline int CombinedSamplerKey(int textureParam, int samplerKey) { return ((textureParam + 1) << COMBINED_SHIFT) | samplerKey; }
inline bool IsCombinedSampler(int key) { return key >= (1 << COMBINED_SHIFT); }
inline int SamplerParam(int key) { return (key & ((1 << COMBINED_SHIFT) - 1)) / SAMPLER_ELEMENTS; }
inline int SamplerElement(int key) { return key % SAMPLER_ELEMENTS; }

struct ShaderIR {
    uint32_t version = 0xFFFF0200;
    std::vector<Inst> insts;
    std::vector<InputDecl> inputs;
    std::vector<OutputWrite> outputs;
    std::vector<VertexOutputDecl> vertexOutputs;
    std::vector<std::array<float, 4>> literals;
    std::vector<UniformBinding> uniforms;
    std::vector<std::pair<int, int>> samplers;  // (SamplerKey, sampler register)
    std::vector<std::pair<int, int>> intUniforms;  // (parameter, i# register) of loop counts
    // What each sampler is sampled as, from the first tex* call on it: 3 (tex3D, a volume) or 6
    // (texCUBE); any other is declared 2-D.
    std::map<int, int> samplerDim;  // SamplerKey -> 1, 2, 3 or 6
    int vregCount = 0;
    Location entryLoc;
};

}  // namespace hlslc
