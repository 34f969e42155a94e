// A validated vertex shader (vs_2_0, vs_2_x, vs_3_0) as the vertex interpreter runs it: its
// instructions with decoded operands, its input and output semantics and its constants.
#pragma once

#include <d3d9.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace d3d9 {

constexpr UINT VS_FLOAT_CONSTANTS = 256;
constexpr UINT VS_INT_CONSTANTS = 16;
constexpr UINT VS_BOOL_CONSTANTS = 16;
constexpr UINT VS_INPUTS = 16;
constexpr UINT VS_3_0_OUTPUTS = 12;
constexpr UINT VS_TEMPS = 32;
constexpr UINT VS_SAMPLERS = 4;  // s0-s3 of vs_3_0: D3DVERTEXTEXTURESAMPLER0..3
// Instruction slots of a vs_3_0 shader and instructions one vertex may execute, as the caps say.
constexpr UINT VS_3_0_INSTRUCTION_SLOTS = 32768;
constexpr UINT VS_INSTRUCTIONS_EXECUTED = 1u << 20;

enum VsModifier : uint8_t { VS_SRC_NONE, VS_SRC_NEG, VS_SRC_ABS, VS_SRC_ABSNEG, VS_SRC_NOT };

struct VsSource {
    uint8_t file = 0;
    uint16_t index = 0;
    uint8_t swizzle[4] = {0, 1, 2, 3};
    uint8_t modifier = VS_SRC_NONE;
    bool relative = false;
    uint8_t relativeFile = 0;       // D3DSPR_ADDR (a0) or D3DSPR_LOOP (aL)
    uint8_t relativeComponent = 0;  // which component of a0
};

struct VsDest {
    uint8_t file = 0;
    uint16_t index = 0;
    uint8_t mask = 0xF;
    bool saturate = false;
    bool relative = false;  // o[aL + index] (vs_3_0 outputs)
};

struct VsInstruction {
    uint16_t opcode = 0;
    uint8_t comparison = 0;  // D3DSPC_* of ifc, breakc and setp
    bool predicated = false;
    VsSource predicate;
    bool hasDest = false;
    VsDest dest;
    uint8_t sourceCount = 0;
    VsSource source[4];
    int32_t jump = -1;  // if/ifc → else or endif, else → endif, loop/rep → endloop/endrep and back
};

struct VsSemantic {
    uint8_t usage = 0;
    uint8_t index = 0;
};

struct VertexShaderProgram {
    DWORD version = 0;
    std::vector<VsInstruction> code;
    uint32_t inputMask = 0;  // declared v registers
    VsSemantic inputs[VS_INPUTS];
    uint32_t outputMask = 0;  // declared o registers (vs_3_0)
    VsSemantic outputs[VS_3_0_OUTPUTS];
    uint32_t samplerMask = 0;                   // declared samplers (vs_3_0)
    uint8_t samplerType[VS_SAMPLERS] = {};      // D3DSTT_* >> D3DSP_TEXTURETYPE_SHIFT of each
    std::vector<std::pair<uint32_t, std::array<float, 4>>> floatDefs;
    std::vector<std::pair<uint32_t, std::array<int, 4>>> intDefs;
    std::vector<std::pair<uint32_t, BOOL>> boolDefs;
    std::vector<std::pair<uint32_t, uint32_t>> labels;  // label number → instruction index
};

// Validates vertex shader bytecode up to and including its end token. D3DERR_INVALIDCALL, with
// the reason in error, for anything malformed or beyond the version's limits; on success the
// program and the number of tokens read.
HRESULT ValidateVertexShader(const DWORD* tokens, VertexShaderProgram& program, size_t& tokenCount,
                             std::string& error);

// What texldl reads: the texture of a vertex sampler at a coordinate (u, v, w) and the explicit
// level of detail in its fourth component. A sampler without a texture reads (0, 0, 0, 1).
class VsTextureReader {
public:
    virtual ~VsTextureReader() = default;
    virtual void Sample(uint32_t sampler, const float coord[4], float out[4]) const = 0;
};

// The values one vertex shader run reads besides its inputs.
struct VsConstants {
    const float (*floats)[4];
    const int (*ints)[4];
    const BOOL* bools;
    const VsTextureReader* textures = nullptr;  // null: every sampler reads (0, 0, 0, 1)
};

// Everything a run leaves for the rest of the pipeline, by the fixed output slots: vs_3_0 outputs
// are placed by their declared usage.
struct VsOutputs {
    float position[4] = {0, 0, 0, 1};
    float colors[2][4] = {{1, 1, 1, 1}, {0, 0, 0, 0}};
    float texcoords[8][4] = {};
    float fog = 1.0f;
    bool fogWritten = false;
    float pointSize = 1.0f;
    bool pointSizeWritten = false;
};

// Runs a program on vertex after vertex with one set of constants (the shader's defs applied once).
class VertexShaderRunner {
public:
    VertexShaderRunner(const VertexShaderProgram& program, const VsConstants& constants);
    ~VertexShaderRunner();
    VertexShaderRunner(const VertexShaderRunner&) = delete;
    VertexShaderRunner& operator=(const VertexShaderRunner&) = delete;
    void Run(const float (*inputs)[4], VsOutputs& outputs);

private:
    class Machine;
    std::unique_ptr<Machine> machine_;
};

// Runs the program on one vertex. Loops, calls and the executed-instruction budget are bounded,
// so a run always ends.
void RunVertexShader(const VertexShaderProgram& program, const float (*inputs)[4], const VsConstants& constants,
                     VsOutputs& outputs);

}  // namespace d3d9
