// Texture-coordinate transforms of the vertex stage: the coordinate set each stage reads,
// widened to four components (the one after the last given is 1, the rest 0), times the
// stage's D3DTS_TEXTUREn matrix, cut to the D3DTTFF_COUNTn the stage asks for.
#pragma once

#include "DeviceState.h"

namespace d3d9 {

constexpr int MAX_TEXTURE_SETS = 8;

class TextureTransforms {
public:
    // For the input vertex format; stages read their sets through D3DTSS_TEXCOORDINDEX.
    TextureTransforms(const DeviceState& state, DWORD fvf);

    // The output vertex format's texture-set bits (count and sizes) and floats per vertex.
    DWORD OutputFormatBits() const { return outputBits_; }
    int OutputFloats() const { return outputFloats_; }
    int InputFloats() const { return inputFloats_; }
    int Sets() const { return sets_; }
    int OutputSize(int set) const { return outputSize_[set]; }
    bool Transformed(int set) const { return transformed_[set]; }  // false: copied as the input has it

    // Input sets (packed as the input format has them) to output sets (packed likewise).
    void Apply(const float* in, float* out) const;

private:
    int sets_ = 0;
    int inputSize_[MAX_TEXTURE_SETS] = {};
    int outputSize_[MAX_TEXTURE_SETS] = {};
    bool transformed_[MAX_TEXTURE_SETS] = {};
    D3DMATRIX matrix_[MAX_TEXTURE_SETS] = {};
    DWORD outputBits_ = 0;
    int inputFloats_ = 0;
    int outputFloats_ = 0;
};

}  // namespace d3d9
