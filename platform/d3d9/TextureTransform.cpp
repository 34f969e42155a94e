// Texture-coordinate transforms: which sets the enabled stages transform, the output layout,
// and the per-vertex products. A set read by several transforming stages takes the first
// one's transform.
#include "TextureTransform.h"

#include <algorithm>
#include <cstring>

namespace d3d9 {

namespace {

// Floats of coordinate set i by the format's D3DFVF_TEXCOORDSIZE bits.
int SetSize(DWORD fvf, int i) {
    // Each set has two bits, from bit 16 up, so set 1 uses bits 18 and 19. The codes are not the
    // sizes: code 0 means two floats, which is what a format without size bits gets.
    switch ((fvf >> (16 + 2 * i)) & 3) {
        case D3DFVF_TEXTUREFORMAT1: return 1;
        case D3DFVF_TEXTUREFORMAT3: return 3;
        case D3DFVF_TEXTUREFORMAT4: return 4;
        default: return 2;
    }
}

// The inverse of SetSize, for writing the output format.
DWORD SizeBits(int size, int i) {
    switch (size) {
        case 1: return D3DFVF_TEXCOORDSIZE1(i);
        case 3: return D3DFVF_TEXCOORDSIZE3(i);
        case 4: return D3DFVF_TEXCOORDSIZE4(i);
        default: return D3DFVF_TEXCOORDSIZE2(i);
    }
}

}  // namespace

TextureTransforms::TextureTransforms(const DeviceState& state, DWORD fvf) {
    // The count field is four bits wide and could say 15; the limit keeps every index within the
    // member arrays.
    sets_ = int(std::min<DWORD>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT, MAX_TEXTURE_SETS));
    for (int i = 0; i < sets_; ++i) inputSize_[i] = outputSize_[i] = SetSize(fvf, i);
    for (DWORD stage = 0; stage < d3d9pipe::TEXTURE_STAGE_COUNT; ++stage) {
        const DWORD* ts = state.draw.textureStageStates[stage];
        if (ts[D3DTSS_COLOROP] == D3DTOP_DISABLE) break;  // the stages after it do not run
        // The low byte is the count; D3DTTFF_PROJECTED lies above it and is dropped. A count of 0,
        // D3DTTFF_DISABLE, fails the range test below.
        const DWORD count = ts[D3DTSS_TEXTURETRANSFORMFLAGS] & 0xFF;
        // The upper half holds the D3DTSS_TCI generation flags, so the mask leaves the set number.
        const DWORD set = ts[D3DTSS_TEXCOORDINDEX] & 0xFFFF;
        if (count < D3DTTFF_COUNT1 || count > D3DTTFF_COUNT4 || set >= DWORD(sets_) || transformed_[set]) continue;
        transformed_[set] = true;
        outputSize_[set] = int(count);
        // The matrix belongs to the stage, not the set: stage 2 reading set 0 uses D3DTS_TEXTURE2.
        // A transform never set counts as identity.
        auto it = state.transforms.find(D3DTS_TEXTURE0 + stage);
        D3DMATRIX identity = {};
        identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
        matrix_[set] = it != state.transforms.end() ? it->second : identity;
    }
    outputBits_ = DWORD(sets_) << D3DFVF_TEXCOUNT_SHIFT;
    for (int i = 0; i < sets_; ++i) {
        inputFloats_ += inputSize_[i];
        outputFloats_ += outputSize_[i];
        outputBits_ |= SizeBits(outputSize_[i], i);
    }
}

void TextureTransforms::Apply(const float* in, float* out) const {
    for (int i = 0; i < sets_; ++i) {
        if (!transformed_[i]) {
            std::memcpy(out, in, size_t(inputSize_[i]) * sizeof(float));
        } else {
            float v[4] = {0, 0, 0, 0};
            std::memcpy(v, in, size_t(inputSize_[i]) * sizeof(float));
            // Two floats (u, v) become (u, v, 1, 0), so a 2-D translation is read from the
            // matrix's third row, not its fourth.
            if (inputSize_[i] < 4) v[inputSize_[i]] = 1.0f;
            const D3DMATRIX& m = matrix_[i];
            for (int j = 0; j < outputSize_[i]; ++j)
                out[j] = v[0] * m.m[0][j] + v[1] * m.m[1][j] + v[2] * m.m[2][j] + v[3] * m.m[3][j];
        }
        in += inputSize_[i];
        // The two pointers advance by different amounts when a transform changes the size, such as
        // two floats in and three out.
        out += outputSize_[i];
    }
}

}  // namespace d3d9
