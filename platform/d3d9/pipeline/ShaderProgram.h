// The translated form of a pixel shader and the per-draw context its interpreter runs in.
#pragma once

#include "PixelQuad.h"
#include "SampleTexture.h"
#include "ShaderWide.h"

#include <array>
#include <memory>
#include <vector>

namespace d3d9pipe {

// Register files, numbered as the bytecode numbers them (D3DSPR_*).
enum ShaderRegisterFile : uint8_t {
    SHADER_FILE_TEMP = D3DSPR_TEMP,
    SHADER_FILE_INPUT = D3DSPR_INPUT,
    SHADER_FILE_CONST = D3DSPR_CONST,
    SHADER_FILE_TEXTURE = D3DSPR_TEXTURE,
    SHADER_FILE_CONSTINT = D3DSPR_CONSTINT,
    SHADER_FILE_COLOROUT = D3DSPR_COLOROUT,
    SHADER_FILE_DEPTHOUT = D3DSPR_DEPTHOUT,
    SHADER_FILE_SAMPLER = D3DSPR_SAMPLER,
    SHADER_FILE_CONSTBOOL = D3DSPR_CONSTBOOL,
    SHADER_FILE_LOOP = D3DSPR_LOOP,
    SHADER_FILE_MISC = D3DSPR_MISCTYPE,
    SHADER_FILE_PREDICATE = D3DSPR_PREDICATE,
};

enum ShaderSourceModifier : uint8_t {
    SHADER_SRC_NONE = 0,
    SHADER_SRC_NEG = 1,
    SHADER_SRC_ABS = 2,
    SHADER_SRC_ABSNEG = 3,
};

struct ShaderSource {
    uint8_t file = SHADER_FILE_TEMP;
    uint16_t index = 0;
    uint8_t swizzle[4] = {0, 1, 2, 3};
    uint8_t modifier = SHADER_SRC_NONE;
    bool relative = false;  // index + aL (ps_3_0 input registers)
};

struct ShaderDest {
    uint8_t file = SHADER_FILE_TEMP;
    uint16_t index = 0;
    uint8_t mask = 0xF;
    bool saturate = false;
};

struct ShaderInstruction {
    uint16_t opcode = D3DSIO_NOP;
    uint32_t control = 0;  // bits 16..23 of the instruction token (texld kind, comparison)
    bool hasDest = false;
    bool predicated = false;
    ShaderSource predicate;
    ShaderDest dest;
    uint8_t sourceCount = 0;
    ShaderSource source[4];
    int32_t jump = -1;  // flow control: index of the matching else/endif/endloop/loop
};

constexpr uint32_t SHADER_MAX_TEMPS = 32;
constexpr uint32_t SHADER_MAX_INPUTS = 10;

struct ShaderProgram {
    uint32_t version = 0;
    std::vector<ShaderInstruction> code;
    std::vector<DWORD> tokens;  // the original bytecode
    // def/defi/defb constants override the application's constants.
    std::vector<std::pair<uint32_t, std::array<float, 4>>> floatDefs;
    std::vector<std::pair<uint32_t, std::array<int, 4>>> intDefs;
    std::vector<std::pair<uint32_t, BOOL>> boolDefs;
    uint32_t samplerMask = 0;   // declared samplers
    uint32_t texCoordMask = 0;  // t# read (ps_2_0) or texcoord inputs (ps_3_0)
    uint32_t colorMask = 0;     // v0/v1 read
    uint32_t colorOutMask = 0;  // oC# written (bit = register)
    uint8_t samplerType[SAMPLER_COUNT] = {};  // D3DSTT_* >> D3DSP_TEXTURETYPE_SHIFT of each declared sampler
    uint32_t tempCount = 0;
    bool writesDepth = false;
    bool usesFlowControl = false;
    std::vector<std::pair<uint32_t, uint32_t>> labels;  // label index -> instruction index
    // ps_3_0 input declarations: usage and usage index per v# register.
    uint8_t inputUsage[SHADER_MAX_INPUTS] = {};
    uint8_t inputUsageIndex[SHADER_MAX_INPUTS] = {};
    bool inputDeclared[SHADER_MAX_INPUTS] = {};
    std::unique_ptr<WideProgram> wide;  // the block form the HAL path runs (every translated program has one)
};

// What a draw gives the interpreter: constants with the shader's definitions applied and
// the bound textures with their sampler states.
struct ShaderContext {
    const ShaderProgram* program = nullptr;
    float constF[PS_FLOAT_CONSTANTS][4] = {};
    int constI[PS_INT_CONSTANTS][4] = {};
    BOOL constB[PS_BOOL_CONSTANTS] = {};
    const TextureView* textures[SAMPLER_COUNT] = {};  // null = not sampleable
    SamplerSettings samplers[SAMPLER_COUNT];
    DWORD cullMode = D3DCULL_CCW;  // decides which winding vFace calls front
    uint64_t serial = 0;           // unique per prepared context: block workspaces key on it
    std::vector<float> wideConst;  // the constants the wide form reads, one 16-lane row each
    // Samplers whose every sample is a point sample of one level, decoded for the wide form
    // (texels null where the sampler does not qualify).
    WidePointTexture pointTextures[SAMPLER_COUNT];
    std::shared_ptr<const std::vector<float>> pointTexels[SAMPLER_COUNT];  // shared with the texture's cache
};

void PrepareShaderContext(const DrawState& state, const ShaderProgram& program, ShaderContext* context);

// Runs the program for one quad through the interpreter, the reference device's plain executor.
// Lanes outside the triangle run as helpers for derivatives.
void RunShaderQuad(const ShaderContext& context, const QuadAttributes& in, QuadOutput* out);

}  // namespace d3d9pipe
