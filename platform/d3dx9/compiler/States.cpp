// Tables of render and sampler state names with the D3DRS_/D3DSAMP_ values they set.
#include "States.h"

#include <cctype>

namespace hlslc {

namespace {

// Turns the state names and symbolic values written in effect source into numbers, by linear
// search of constant tables with case ignored. The state lookup comes first, in either the render
// or the sampler table, because the entry it returns carries the value kind that the symbolic
// value lookup needs. A failed lookup gives a null entry or false and leaves reporting to the
// caller. Returned entries point into static tables, so they stay valid and must not be freed.
bool EqualNoCase(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    // Both strings must end together, so a mere prefix is no match: "ZFunc" against "ZFunction"
    // stops after five equal characters with only one of them finished.
    return i == a.size() && b[i] == 0;
}

const StateInfo RENDER_STATES[] = {
    {"ZEnable", 7, SV_ZB},          {"FillMode", 8, SV_FILL},         {"ShadeMode", 9, SV_SHADE},
    {"ZWriteEnable", 14, SV_BOOL},  {"AlphaTestEnable", 15, SV_BOOL}, {"LastPixel", 16, SV_BOOL},
    {"SrcBlend", 19, SV_BLEND},     {"DestBlend", 20, SV_BLEND},      {"CullMode", 22, SV_CULL},
    {"ZFunc", 23, SV_CMP},          {"AlphaRef", 24, SV_INT},         {"AlphaFunc", 25, SV_CMP},
    {"DitherEnable", 26, SV_BOOL},  {"AlphaBlendEnable", 27, SV_BOOL}, {"FogEnable", 28, SV_BOOL},
    {"SpecularEnable", 29, SV_BOOL}, {"StencilEnable", 52, SV_BOOL},  {"StencilFail", 53, SV_STENCILOP},
    {"StencilZFail", 54, SV_STENCILOP}, {"StencilPass", 55, SV_STENCILOP}, {"StencilFunc", 56, SV_CMP},
    {"StencilRef", 57, SV_INT},     {"StencilMask", 58, SV_INT},      {"StencilWriteMask", 59, SV_INT},
    {"TextureFactor", 60, SV_COLOR}, {"Lighting", 137, SV_BOOL},      {"ColorWriteEnable", 168, SV_INT},
    {"BlendOp", 171, SV_BLENDOP},   {"ScissorTestEnable", 174, SV_BOOL}, {"SRGBWriteEnable", 194, SV_BOOL},
    {"SeparateAlphaBlendEnable", 206, SV_BOOL},
};

// Numbered separately from the render states: 7 is MipFilter here but ZEnable above, so an entry's
// number means nothing without knowing which table it came from.
const StateInfo SAMPLER_STATES[] = {
    {"AddressU", 1, SV_ADDRESS},  {"AddressV", 2, SV_ADDRESS},     {"AddressW", 3, SV_ADDRESS},
    {"BorderColor", 4, SV_COLOR}, {"MagFilter", 5, SV_FILTER},     {"MinFilter", 6, SV_FILTER},
    {"MipFilter", 7, SV_FILTER},  {"MipMapLodBias", 8, SV_FLOAT},  {"MaxMipLevel", 9, SV_INT},
    {"MaxAnisotropy", 10, SV_INT}, {"SRGBTexture", 11, SV_BOOL},
};

struct ValueName {
    StateValueKind kind;
    const char* name;
    uint32_t value;
};

// The key is kind and name together, since one word can have different values: ZERO is 1 for
// SV_BLEND but 2 for SV_STENCILOP, and NONE is 1 for SV_CULL but 0 for SV_FILTER. SV_INT, SV_FLOAT
// and SV_COLOR have no rows, so symbolic names never resolve for them.
const ValueName VALUES[] = {
    {SV_BOOL, "TRUE", 1},        {SV_BOOL, "FALSE", 0},        {SV_ZB, "TRUE", 1},          {SV_ZB, "FALSE", 0},
    {SV_ZB, "USEW", 2},          {SV_CULL, "NONE", 1},         {SV_CULL, "CW", 2},          {SV_CULL, "CCW", 3},
    {SV_FILL, "POINT", 1},       {SV_FILL, "WIREFRAME", 2},    {SV_FILL, "SOLID", 3},       {SV_SHADE, "FLAT", 1},
    {SV_SHADE, "GOURAUD", 2},    {SV_SHADE, "PHONG", 3},       {SV_BLEND, "ZERO", 1},       {SV_BLEND, "ONE", 2},
    {SV_BLEND, "SRCCOLOR", 3},   {SV_BLEND, "INVSRCCOLOR", 4}, {SV_BLEND, "SRCALPHA", 5},   {SV_BLEND, "INVSRCALPHA", 6},
    {SV_BLEND, "DESTALPHA", 7},  {SV_BLEND, "INVDESTALPHA", 8}, {SV_BLEND, "DESTCOLOR", 9}, {SV_BLEND, "INVDESTCOLOR", 10},
    {SV_BLEND, "SRCALPHASAT", 11}, {SV_BLEND, "BLENDFACTOR", 14}, {SV_BLEND, "INVBLENDFACTOR", 15},
    {SV_CMP, "NEVER", 1},        {SV_CMP, "LESS", 2},          {SV_CMP, "EQUAL", 3},        {SV_CMP, "LESSEQUAL", 4},
    {SV_CMP, "GREATER", 5},      {SV_CMP, "NOTEQUAL", 6},      {SV_CMP, "GREATEREQUAL", 7}, {SV_CMP, "ALWAYS", 8},
    {SV_BLENDOP, "ADD", 1},      {SV_BLENDOP, "SUBTRACT", 2},  {SV_BLENDOP, "REVSUBTRACT", 3}, {SV_BLENDOP, "MIN", 4},
    {SV_BLENDOP, "MAX", 5},      {SV_STENCILOP, "KEEP", 1},    {SV_STENCILOP, "ZERO", 2},   {SV_STENCILOP, "REPLACE", 3},
    {SV_STENCILOP, "INCRSAT", 4}, {SV_STENCILOP, "DECRSAT", 5}, {SV_STENCILOP, "INVERT", 6}, {SV_STENCILOP, "INCR", 7},
    {SV_STENCILOP, "DECR", 8},   {SV_ADDRESS, "WRAP", 1},      {SV_ADDRESS, "MIRROR", 2},   {SV_ADDRESS, "CLAMP", 3},
    {SV_ADDRESS, "BORDER", 4},   {SV_ADDRESS, "MIRRORONCE", 5}, {SV_FILTER, "NONE", 0},     {SV_FILTER, "POINT", 1},
    {SV_FILTER, "LINEAR", 2},    {SV_FILTER, "ANISOTROPIC", 3},
};

}  // namespace

const StateInfo* FindRenderState(const std::string& name) {
    for (const StateInfo& s : RENDER_STATES)
        if (EqualNoCase(name, s.name)) return &s;
    return nullptr;
}

const StateInfo* FindSamplerState(const std::string& name) {
    for (const StateInfo& s : SAMPLER_STATES)
        if (EqualNoCase(name, s.name)) return &s;
    return nullptr;
}

// Writes the output only on success; when it returns false, the caller's variable keeps its old
// contents.
bool StateValueName(StateValueKind kind, const std::string& name, uint32_t* value) {
    for (const ValueName& v : VALUES)
        if (v.kind == kind && EqualNoCase(name, v.name)) {
            *value = v.value;
            return true;
        }
    // The platform also accepts the D3D prefixes (D3DTADDRESS_CLAMP, D3DTEXF_POINT, ...).
    size_t underscore = name.find('_');
    // Drops everything up to the first underscore and searches again with the same kind. For
    // SV_ADDRESS, "D3DTADDRESS_CLAMP" becomes "CLAMP" and yields 3. The "D3D" test is
    // case-sensitive, unlike the table comparison, and the rest of the prefix is not checked
    // against the kind.
    if (underscore != std::string::npos && name.compare(0, 3, "D3D") == 0) return StateValueName(kind, name.substr(underscore + 1), value);
    return false;
}

}  // namespace hlslc
