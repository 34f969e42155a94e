// The vertex shader side of bytecode emission: target limits, input and output registers
// and their declarations, and constant reads through the address register.
#pragma once

#include <cstdint>
#include <vector>

#include "Ir.h"

namespace hlslc {

inline bool IsVertexVersion(uint32_t version) { return (version >> 16) == 0xFFFE; }

struct VertexTarget {
    const char* name;
    int slots;  // instruction slots
    int temps;
};
VertexTarget VertexTargetOf(uint32_t version);

// dcl_usage v# for every input (numbered in order) and, on vs_3_0, dcl_usage o# for every output.
void EmitVertexDeclarations(const ShaderIR& ir, std::vector<uint32_t>& tokens);
uint32_t VertexInputBits(int slot);
uint32_t VertexOutputBits(const ShaderIR& ir, int slot);

// mova a0.x, index; mov dst, c[a0.x + n]: dst and the index as their parameter tokens, and
// the constant register's token. The mova is left out when a0 holds that index already.
class RelativeLoads {
public:
    void Load(uint32_t dst, uint32_t index, uint32_t constant, std::vector<uint32_t>& tokens);
    // An instruction wrote dst (a parameter token), or control flow may enter here anew.
    void Written(uint32_t dst);
    void Forget() { address_ = 0; }

private:
    uint32_t address_ = 0;  // the source token a0.x was loaded from; 0: unknown
};

}  // namespace hlslc
