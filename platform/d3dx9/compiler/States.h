// The effect state names of passes and sampler_state blocks and their value names.
#pragma once

#include <cstdint>
#include <string>

namespace hlslc {

enum StateValueKind { SV_BOOL, SV_INT, SV_FLOAT, SV_CULL, SV_BLEND, SV_CMP, SV_FILL, SV_SHADE, SV_BLENDOP, SV_STENCILOP,
                      SV_ZB, SV_ADDRESS, SV_FILTER, SV_COLOR };

struct StateInfo {
    const char* name;
    uint32_t state;
    StateValueKind kind;
};

const StateInfo* FindRenderState(const std::string& name);   // case-insensitive
const StateInfo* FindSamplerState(const std::string& name);  // case-insensitive
// Resolves a symbolic value (TRUE, CLAMP, LINEAR, ...) for a state of the given kind.
bool StateValueName(StateValueKind kind, const std::string& name, uint32_t* value);

}  // namespace hlslc
