// Element decoding for every D3DDECLTYPE and assembly of fixed-function vertices.
#include "VertexFetch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace d3d9 {

namespace {

// Stream data carries no alignment promise for T, and memcpy reads it without an aligned pointer
// or an aliasing cast.
template <class T>
T Read(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

float HalfToFloat(uint16_t h) {
    const int exponent = (h >> 10) & 0x1F;
    const int mantissa = h & 0x3FF;
    float v;
    // Exponent 0 covers zero and the subnormals, which have no implied leading bit and count in
    // steps of 2^-24.
    if (exponent == 0) v = std::ldexp(float(mantissa), -24);
    else if (exponent == 31) v = mantissa ? NAN : INFINITY;
    else v = std::ldexp(float(mantissa | 0x400), exponent - 25);
    // The sign is applied last, so it also reaches zero and infinity. 0x3C00 has exponent 15 and
    // mantissa 0, giving 1024 * 2^-10 = 1, and 0xBC00 gives -1.
    return (h & 0x8000) ? -v : v;
}

// Signed normalized: the most negative value clamps to -1, as the platform defines it.
float SignedNorm(int value, int max) { return std::max(float(value) / float(max), -1.0f); }

// Shifting left by 22 drops whatever lies above bit 9 and puts that bit in the sign position;
// shifting back copies it down. 0x1FF stays 511, 0x3FF becomes -1 and 0x200 becomes -512.
int SignExtend10(uint32_t v) { return int(v << 22) >> 22; }

// The -1 left in at for a missing element is what FixedFormatOf stores for a skipped texture set
// and AssembleVertices later tests.
const D3DVERTEXELEMENT9* Find(const std::vector<D3DVERTEXELEMENT9>& elements, BYTE usage, BYTE index, int& at) {
    for (size_t i = 0; i < elements.size(); ++i)
        if (elements[i].Usage == usage && elements[i].UsageIndex == index) {
            at = int(i);
            return &elements[i];
        }
    at = -1;
    return nullptr;
}

// VertexOf returns 64 bits, so the sum is not cut to 32. Just the bytes read have to fit, not a
// whole stride: with stride 16 and 64 bytes, four bytes at offset 12 of vertex 3 end at 64 and
// pass, while vertex 4 fails.
bool InStream(const StreamView& s, uint32_t index, UINT offset, UINT size) {
    return s.data && VertexOf(s, index) * s.stride + offset + size <= s.size;
}

}  // namespace

D3DCOLOR PackColor(const float* c) {
    // NaN is replaced before the clamp, which cannot order it, and adding 0.5 rounds to the
    // nearest step: 0.5 becomes 127.5 + 0.5 = 128.
    auto byte = [](float v) { return DWORD(std::clamp(std::isnan(v) ? 0.0f : v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return byte(c[3]) << 24 | byte(c[0]) << 16 | byte(c[1]) << 8 | byte(c[2]);
}

// ValidElement accepts a type when its size here is not 0, so a type added to this switch also
// needs a case in DecodeElement, or it would decode to the defaults.
UINT DeclTypeSize(BYTE type) {
    switch (type) {
        case D3DDECLTYPE_FLOAT1: return 4;
        case D3DDECLTYPE_FLOAT2: return 8;
        case D3DDECLTYPE_FLOAT3: return 12;
        case D3DDECLTYPE_FLOAT4: return 16;
        case D3DDECLTYPE_D3DCOLOR:
        case D3DDECLTYPE_UBYTE4:
        case D3DDECLTYPE_UBYTE4N:
        case D3DDECLTYPE_SHORT2:
        case D3DDECLTYPE_SHORT2N:
        case D3DDECLTYPE_USHORT2N:
        case D3DDECLTYPE_UDEC3:
        case D3DDECLTYPE_DEC3N:
        case D3DDECLTYPE_FLOAT16_2: return 4;
        case D3DDECLTYPE_SHORT4:
        case D3DDECLTYPE_SHORT4N:
        case D3DDECLTYPE_USHORT4N:
        case D3DDECLTYPE_FLOAT16_4: return 8;
        default: return 0;
    }
}

// The source must hold DeclTypeSize(type) bytes, since nothing is checked here; AssembleVertices
// tests the range first. The defaults are set before the switch so that each case writes just the
// components its type has.
void DecodeElement(BYTE type, const uint8_t* p, float out[4]) {
    out[0] = out[1] = out[2] = 0.0f;
    out[3] = 1.0f;
    switch (type) {
        // The float cases run from the last component down, so each type enters at its own size
        // and falls through to the smaller ones.
        case D3DDECLTYPE_FLOAT4: out[3] = Read<float>(p + 12); [[fallthrough]];
        case D3DDECLTYPE_FLOAT3: out[2] = Read<float>(p + 8); [[fallthrough]];
        case D3DDECLTYPE_FLOAT2: out[1] = Read<float>(p + 4); [[fallthrough]];
        case D3DDECLTYPE_FLOAT1: out[0] = Read<float>(p); break;
        case D3DDECLTYPE_D3DCOLOR:  // bytes B, G, R, A
            out[0] = p[2] / 255.0f, out[1] = p[1] / 255.0f, out[2] = p[0] / 255.0f, out[3] = p[3] / 255.0f;
            break;
        case D3DDECLTYPE_UBYTE4:
            for (int i = 0; i < 4; ++i) out[i] = float(p[i]);
            break;
        case D3DDECLTYPE_UBYTE4N:
            for (int i = 0; i < 4; ++i) out[i] = p[i] / 255.0f;
            break;
        case D3DDECLTYPE_SHORT2:
        case D3DDECLTYPE_SHORT4:
            // SHORT2 stops after two components and leaves z at 0 and w at 1.
            for (int i = 0; i < (type == D3DDECLTYPE_SHORT2 ? 2 : 4); ++i) out[i] = float(Read<int16_t>(p + 2 * i));
            break;
        case D3DDECLTYPE_SHORT2N:
        case D3DDECLTYPE_SHORT4N:
            for (int i = 0; i < (type == D3DDECLTYPE_SHORT2N ? 2 : 4); ++i)
                out[i] = SignedNorm(Read<int16_t>(p + 2 * i), 32767);
            break;
        case D3DDECLTYPE_USHORT2N:
        case D3DDECLTYPE_USHORT4N:
            for (int i = 0; i < (type == D3DDECLTYPE_USHORT2N ? 2 : 4); ++i)
                out[i] = Read<uint16_t>(p + 2 * i) / 65535.0f;
            break;
        case D3DDECLTYPE_UDEC3: {
            const uint32_t v = Read<uint32_t>(p);
            // The first component sits in the lowest ten bits and stays an integer value of 0 to
            // 1023. The top two bits are not used.
            for (int i = 0; i < 3; ++i) out[i] = float((v >> (10 * i)) & 0x3FF);
            break;
        }
        case D3DDECLTYPE_DEC3N: {
            const uint32_t v = Read<uint32_t>(p);
            // No mask is needed because SignExtend10 discards the higher bits. 511 gives 1, and
            // -512 would fall just below -1 and is clamped.
            for (int i = 0; i < 3; ++i) out[i] = SignedNorm(SignExtend10(v >> (10 * i)), 511);
            break;
        }
        case D3DDECLTYPE_FLOAT16_4:
            out[2] = HalfToFloat(Read<uint16_t>(p + 4));
            out[3] = HalfToFloat(Read<uint16_t>(p + 6));
            [[fallthrough]];
        case D3DDECLTYPE_FLOAT16_2:
            out[0] = HalfToFloat(Read<uint16_t>(p));
            out[1] = HalfToFloat(Read<uint16_t>(p + 2));
            break;
        default: break;
    }
}

// Fields are added in the order an FVF vertex stores them, whatever the declaration's order, so
// the offsets agree with the fvf code built alongside. A FLOAT3 position, COLOR 0 and a FLOAT2 set
// get offsets 0, 12 and 16 with a stride of 24.
bool FixedFormatOf(const std::vector<D3DVERTEXELEMENT9>& elements, FixedVertexFormat& format) {
    format = FixedVertexFormat();
    int at;
    auto field = [&](int element, UINT floats) {
        format.fields.push_back({element, format.stride, floats});
        // A packed colour is marked by 0 floats but still takes four bytes.
        format.stride += floats ? 4 * floats : 4;
    };
    // Find sets at before field uses it, because the condition runs first. POSITIONT wins when a
    // declaration has both positions.
    if (Find(elements, D3DDECLUSAGE_POSITIONT, 0, at)) format.fvf = D3DFVF_XYZRHW, field(at, 4);
    else if (Find(elements, D3DDECLUSAGE_POSITION, 0, at)) format.fvf = D3DFVF_XYZ, field(at, 3);
    else return false;
    if (Find(elements, D3DDECLUSAGE_NORMAL, 0, at)) format.fvf |= D3DFVF_NORMAL, field(at, 3);
    if (Find(elements, D3DDECLUSAGE_PSIZE, 0, at)) format.fvf |= D3DFVF_PSIZE, field(at, 1);
    if (Find(elements, D3DDECLUSAGE_COLOR, 0, at)) format.fvf |= D3DFVF_DIFFUSE, field(at, 0);
    if (Find(elements, D3DDECLUSAGE_COLOR, 1, at)) format.fvf |= D3DFVF_SPECULAR, field(at, 0);
    int sets = 0;
    // The highest index decides the count, as an FVF code cannot leave gaps: a declaration with
    // just TEXCOORD 2 gets three sets, the first two filled with zeros.
    for (const D3DVERTEXELEMENT9& e : elements)
        if (e.Usage == D3DDECLUSAGE_TEXCOORD && e.UsageIndex < 8) sets = std::max(sets, e.UsageIndex + 1);
    format.fvf |= DWORD(sets) << D3DFVF_TEXCOUNT_SHIFT;
    for (int i = 0; i < sets; ++i) {
        const D3DVERTEXELEMENT9* e = Find(elements, D3DDECLUSAGE_TEXCOORD, BYTE(i), at);
        UINT floats = 2;  // a set the declaration skips is two zero coordinates
        if (e) {
            switch (e->Type) {
                case D3DDECLTYPE_FLOAT1: floats = 1; break;
                case D3DDECLTYPE_FLOAT3:
                case D3DDECLTYPE_UDEC3:
                case D3DDECLTYPE_DEC3N: floats = 3; break;
                case D3DDECLTYPE_FLOAT2:
                case D3DDECLTYPE_SHORT2:
                case D3DDECLTYPE_SHORT2N:
                case D3DDECLTYPE_USHORT2N:
                case D3DDECLTYPE_FLOAT16_2: floats = 2; break;
                // The remaining types, such as D3DCOLOR, UBYTE4 and SHORT4, carry four components.
                default: floats = 4; break;
            }
        }
        // This reverses the size table in ElementsOfFvf; floats is 1 to 4 here, so entry 0 is just
        // padding.
        static const DWORD SIZE_CODES[5] = {0, 3, 0, 1, 2};  // D3DFVF_TEXCOORDSIZEn by count
        format.fvf |= SIZE_CODES[floats] << (16 + 2 * i);
        field(at, floats);
    }
    return true;
}

// The format must come from FixedFormatOf on the same elements, because its fields hold indices
// into them, and streams must reach the highest stream they name.
bool AssembleVertices(const std::vector<D3DVERTEXELEMENT9>& elements, const FixedVertexFormat& format,
                      const StreamView* streams, const uint32_t* indices, UINT count, std::vector<uint8_t>& out) {
    const size_t start = out.size();
    out.resize(start + size_t(count) * format.stride);
    // The pointer is taken after the resize, which may move the buffer.
    uint8_t* dst = out.data() + start;
    for (UINT v = 0; v < count; ++v, dst += format.stride) {
        for (const FixedVertexFormat::Field& f : format.fields) {
            if (f.element < 0) {
                std::memset(dst + f.offset, 0, 4 * f.floats);
                continue;
            }
            const D3DVERTEXELEMENT9& e = elements[size_t(f.element)];
            const StreamView& s = streams[e.Stream];
            const UINT size = DeclTypeSize(e.Type);
            // Each element is tested before its address is formed. On failure the vector shrinks
            // to its old length, which also drops vertices already assembled.
            if (!InStream(s, indices[v], e.Offset, size)) {
                out.resize(start);
                return false;
            }
            const uint8_t* src = s.data + VertexOf(s, indices[v]) * s.stride + e.Offset;
            if (f.floats == 0 && e.Type == D3DDECLTYPE_D3DCOLOR) {
                std::memcpy(dst + f.offset, src, 4);  // already the packed colour
                continue;
            }
            float value[4];
            // The decoded value bridges differing types: a FLOAT2 position gets z = 0 from the
            // defaults, and a FLOAT4 position loses its w in the copy below.
            DecodeElement(e.Type, src, value);
            if (f.floats == 0) {
                const DWORD packed = PackColor(value);
                std::memcpy(dst + f.offset, &packed, 4);
            } else {
                std::memcpy(dst + f.offset, value, 4 * f.floats);
            }
        }
    }
    return true;
}

bool ReadIndices(const uint8_t* data, uint64_t bytes, D3DFORMAT format, UINT start, UINT count, INT base,
                 std::vector<uint32_t>& out) {
    // Any format other than D3DFMT_INDEX32 is read as 16-bit.
    const UINT size = format == D3DFMT_INDEX32 ? 4 : 2;
    // Widening start first keeps the sum and the product from wrapping at 32 bits.
    if ((uint64_t(start) + count) * size > bytes) return false;
    // The output is replaced, not appended to as in AssembleVertices. When a sum is refused below,
    // it keeps the indices written so far, so it is of no use after false.
    out.resize(count);
    const uint8_t* p = data + uint64_t(start) * size;
    for (UINT i = 0; i < count; ++i) {
        // The sum is formed in 64 bits so both ends can be tested: index 2 with base -3 gives -1
        // and is refused instead of wrapping to a huge index.
        const int64_t index = int64_t(size == 4 ? Read<uint32_t>(p + 4 * i) : Read<uint16_t>(p + 2 * i)) + base;
        if (index < 0 || index > int64_t(0xFFFFFFFFu)) return false;
        out[i] = uint32_t(index);
    }
    return true;
}

// The bytes are copied raw, without decoding, and packed vertexSize apart whatever the stream's
// stride. A failure restores the vector's old length.
bool GatherVertices(const StreamView& stream, UINT vertexSize, const uint32_t* indices, UINT count,
                    std::vector<uint8_t>& out) {
    const size_t start = out.size();
    out.resize(start + size_t(count) * vertexSize);
    for (UINT v = 0; v < count; ++v) {
        if (!InStream(stream, indices[v], 0, vertexSize)) {
            out.resize(start);
            return false;
        }
        std::memcpy(out.data() + start + size_t(v) * vertexSize, stream.data + uint64_t(indices[v]) * stream.stride,
                    vertexSize);
    }
    return true;
}

}  // namespace d3d9
