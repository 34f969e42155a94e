// The HLSL effect compiler's public interface: effect source in, Direct3D 9 pixel and
// vertex shader bytecode, parameter/technique tables and diagnostics out. Needs no device.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace hlslc {

// Compile flags, bit-compatible with D3DXSHADER_*.
constexpr uint32_t HLSLC_FLAG_DEBUG = 0x0001;
constexpr uint32_t HLSLC_FLAG_SKIPVALIDATION = 0x0002;
constexpr uint32_t HLSLC_FLAG_SKIPOPTIMIZATION = 0x0004;
constexpr uint32_t HLSLC_FLAG_PACKMATRIX_ROWMAJOR = 0x0008;
constexpr uint32_t HLSLC_FLAG_PACKMATRIX_COLUMNMAJOR = 0x0010;

constexpr size_t HLSLC_MAX_SOURCE_BYTES = 16u << 20;  // larger sources are refused
constexpr int HLSLC_MAX_INCLUDE_DEPTH = 32;
constexpr int HLSLC_MAX_NESTING = 200;        // parser and inliner recursion
constexpr int HLSLC_MAX_EXPRESSION_HEIGHT = 1000;  // operators on one path of an expression tree
constexpr int HLSLC_MAX_LOOP_ITERATIONS = 1024;
constexpr int HLSLC_MAX_LINE_NUMBER = 2147483647;  // the largest #line number

struct Define {
    std::string name;
    std::string value;
};

// Loads an #include: (including file, name as written, true for <name>) -> contents and the
// name used in diagnostics. Returns false when the file cannot be opened, with the reason in *contents
// when it is known ("it is a folder"); the error quotes it.
using IncludeLoader =
    std::function<bool(const std::string& includer, const std::string& name, bool system, std::string* contents,
                       std::string* resolvedName)>;

struct CompileOptions {
    std::string fileName = "memory";  // FILE in diagnostics
    std::vector<Define> defines;
    IncludeLoader include;  // null: #include fails with an error
    uint32_t flags = 0;
    uint32_t maxPixelShaderVersion = 0xFFFF0300;  // highest target the runtime runs
    uint32_t maxVertexShaderVersion = 0xFFFE0300;
};

enum ParamType : uint32_t {
    PT_VOID,
    PT_BOOL,
    PT_INT,
    PT_FLOAT,
    PT_STRING,
    PT_TEXTURE,
    PT_TEXTURE2D,
    PT_SAMPLER,
    PT_SAMPLER2D,
    PT_STRUCT,
    PT_PIXELSHADER,
    PT_VERTEXSHADER,
};

enum ParamClass : uint32_t {
    PC_SCALAR,
    PC_VECTOR,
    PC_MATRIX_ROWS,
    PC_MATRIX_COLUMNS,
    PC_OBJECT,
    PC_STRUCT,
};

// What a state assignment sets on the device.
enum StateKind : uint32_t {
    SK_RENDER,         // state = D3DRENDERSTATETYPE
    SK_SAMPLER,        // index = sampler, state = D3DSAMPLERSTATETYPE (inside sampler_state)
    SK_TEXTURE,        // Texture = <param> (sampler_state) or Texture[index] (pass)
    SK_SAMPLER_BIND,   // Sampler[index] = <param> in a pass: apply that sampler's states
    SK_PIXEL_SHADER,   // value = shader index, or UINT32_MAX for NULL; see StateAssignment
    SK_VERTEX_SHADER,  // value = shader index, or UINT32_MAX for NULL; see StateAssignment
};

struct StateAssignment {
    StateKind kind = SK_RENDER;
    uint32_t state = 0;
    uint32_t index = 0;
    uint32_t value = 0;
    int param = -1;  // texture / sampler parameter when the value names one
    // A shader state naming a shader parameter (param >= 0): value is the element, or, when
    // selector >= 0, the int parameter whose value picks the element at each Pass.
    int selector = -1;
};

struct Parameter {
    std::string name;
    std::string semantic;
    ParamType type = PT_FLOAT;
    ParamClass cls = PC_SCALAR;
    uint32_t rows = 1, columns = 1;
    uint32_t elements = 0;                 // 0 = not an array
    std::vector<float> value;              // defaults, row-major per element
    std::vector<StateAssignment> samplerStates;  // sampler_state block
    int registerHint = -1;                 // register(c#) / register(s#)
    bool isStatic = false;
    bool isShared = false;                 // shared through an effect pool
    std::string text;                      // a string's value
    std::vector<uint32_t> shaders;         // a shader object's shader per element; UINT32_MAX = NULL
    std::vector<Parameter> members;        // a struct's members, their values at `offset` in ours
    uint32_t offset = 0;                   // a member's first value component in its struct
    std::vector<Parameter> annotations;
    uint32_t ValueCount() const { return rows * columns * (elements ? elements : 1); }
};

// Register sets, as D3DXREGISTER_SET numbers them.
constexpr uint32_t REGISTER_SET_BOOL = 0, REGISTER_SET_INT4 = 1, REGISTER_SET_FLOAT4 = 2;

// One uniform parameter placed in constant registers by a shader.
struct ConstantBinding {
    int param = -1;
    uint32_t registerIndex = 0;
    uint32_t registerCount = 0;
    bool rowMajor = false;  // matrix rows (else columns) in consecutive registers
    // Structs: for each value component, its register (from registerIndex) * 4 + lane.
    std::vector<uint16_t> layout;
    uint32_t registerSet = REGISTER_SET_FLOAT4;  // float (c#) or, for loop counts, integer (i#) registers
};

struct SamplerBinding {
    int param = -1;
    uint32_t samplerIndex = 0;
};

struct Shader {
    uint32_t version = 0xFFFF0200;
    std::vector<uint32_t> tokens;      // complete bytecode, end token included
    std::string listing;               // disassembly
    std::vector<ConstantBinding> constants;
    std::vector<SamplerBinding> samplers;
    uint32_t arithmeticSlots = 0, textureSlots = 0, temps = 0;
};

struct Pass {
    std::string name;
    std::vector<StateAssignment> states;
    std::vector<Parameter> annotations;
};

struct Technique {
    std::string name;
    std::vector<Pass> passes;
    std::vector<Parameter> annotations;
};

struct FunctionInfo {
    std::string name;
    std::vector<Parameter> annotations;
};

struct Effect {
    std::vector<Parameter> parameters;
    std::vector<Technique> techniques;
    std::vector<Shader> shaders;
    std::vector<FunctionInfo> functions;  // the functions with a body, in source order
};

struct Result {
    bool ok = false;
    std::string messages;  // newline-terminated diagnostics, errors and warnings
    int errorCount = 0;
    Effect effect;
};

// The text with every byte but printable ASCII and line breaks written as \xNN, so that a
// message quoting the source (or a file name) shows only what a font can draw. Compiler
// messages are already in this form.
std::string PrintableText(const std::string& text);

// Compiles an effect file (parameters, functions, techniques).
Result CompileEffect(const std::string& source, const CompileOptions& options);

// Compiles one entry point of a source for a shader target ("ps_2_0", "ps_3_0", "vs_2_0",
// "vs_2_a", "vs_3_0").
Result CompileFunction(const std::string& source, const std::string& entry, const std::string& target,
                       const CompileOptions& options);

// Assembly text of pixel or vertex shader bytecode of versions 2.0 to 3.0 (also of bytecode
// this compiler did not emit), which Assemble reads back to the same tokens, comments aside.
std::string Disassemble(const uint32_t* tokens, size_t count);

struct AssembleResult {
    bool ok = false;
    std::string messages;          // "FILE(LINE): error X5###: message" lines
    std::vector<uint32_t> tokens;  // bytecode, end token included
};

// Assembles ps/vs 2.0, 2.x and 3.0 assembly (macros, #include and comments as the compiler
// reads them, plus ';' comments).
AssembleResult Assemble(const std::string& source, const CompileOptions& options);

}  // namespace hlslc
