// Type sizes and the names diagnostics print for types.
#include "Ast.h"

namespace hlslc {

// Measures types in scalar components and spells them for diagnostics. A struct's size is the sum
// over its members, and is 0 without a definition; void and error types count 0, objects 1, and
// numeric types rows times columns. The array size plays no part in this count, but the name does
// show it.
int Type::ElementComponents() const {
    if (base == Struct) {
        int n = 0;
        if (structDef)
            for (const VarDecl& m : structDef->members) n += m.type.Components();
        return n;
    }
    if (base == Void || base == Error || IsObject()) return base == Void || base == Error ? 0 : 1;
    return rows * cols;
}

std::string Type::Name() const {
    std::string n;
    switch (base) {
    case Void: return "void";
    case Error: return "<error>";
    case Sampler: n = samplerDim == 6 ? "samplerCUBE" : "sampler" + std::to_string(samplerDim) + "D"; break;
    case Texture: n = "texture"; break;
    case String: n = "string"; break;
    case PixelShader: n = "pixelshader"; break;
    case VertexShader: n = "vertexshader"; break;
    case Struct: n = "struct " + (structDef ? structDef->name : std::string("?")); break;
    default: {
        static const char* const FLOATS[] = {"float", "float", "half", "double", "min16float"};
        static const char* const INTS[] = {"int", "uint", "int", "int", "min16int"};
        // Flavor picks the spelling within a base type, so it must stay within the five entries:
        // Int with flavor 1 prints "uint".
        n = base == Bool ? "bool" : base == Int ? INTS[flavor] : FLOATS[flavor];
        if (isMatrix) n += std::to_string(rows) + "x" + std::to_string(cols);
        else if (cols > 1) n += std::to_string(cols);
    }
    }
    // The outer count comes first, then the nonzero inner dimensions, as in "float4[2][3]".
    if (arraySize) {
        n += "[" + std::to_string(OuterCount()) + "]";
        for (int d : innerDims)
            if (d) n += "[" + std::to_string(d) + "]";
    }
    return n;
}

}  // namespace hlslc
