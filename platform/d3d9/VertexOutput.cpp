// Processed vertices written element by element into the destination layout of ProcessVertices.
#include "VertexOutput.h"

#include <algorithm>
#include <cstring>

#include "VertexFetch.h"

namespace d3d9 {

namespace {

bool IsFloatType(BYTE type) { return type >= D3DDECLTYPE_FLOAT1 && type <= D3DDECLTYPE_FLOAT4; }

// Valid just for types that pass IsFloatType, whose values are consecutive: FLOAT3 gives 3.
int FloatsOf(BYTE type) { return int(type - D3DDECLTYPE_FLOAT1) + 1; }

// Limits types where WriteOutput writes an element. Usages and indices it skips may have any type,
// and their bytes in the destination stay untouched.
bool Writable(const D3DVERTEXELEMENT9& e) {
    switch (e.Usage) {
        case D3DDECLUSAGE_POSITIONT: return e.UsageIndex == 0 && e.Type == D3DDECLTYPE_FLOAT4;
        case D3DDECLUSAGE_COLOR:
            // These two types are the ones WriteColor can store; it treats anything but D3DCOLOR
            // as four floats.
            return e.UsageIndex > 1 || e.Type == D3DDECLTYPE_D3DCOLOR || e.Type == D3DDECLTYPE_FLOAT4;
        case D3DDECLUSAGE_TEXCOORD: return e.UsageIndex >= MAX_TEXTURE_SETS || IsFloatType(e.Type);
        case D3DDECLUSAGE_PSIZE: return e.UsageIndex > 0 || e.Type == D3DDECLTYPE_FLOAT1;
        default: return true;  // not written
    }
}

// A colour as the element's type stores it; with alphaOnly just the alpha (a D3DCOLOR's top byte).
void WriteColor(const D3DVERTEXELEMENT9& e, const float* rgba, bool alphaOnly, uint8_t* at) {
    if (e.Type == D3DDECLTYPE_D3DCOLOR) {
        const D3DCOLOR packed = PackColor(rgba);
        if (alphaOnly) at[3] = uint8_t(packed >> 24);
        else std::memcpy(at, &packed, 4);
    } else if (alphaOnly) {
        // Alpha is the fourth float, 12 bytes in; the red, green and blue already in the buffer
        // are kept.
        std::memcpy(at + 12, rgba + 3, 4);
    } else {
        std::memcpy(at, rgba, 16);
    }
}

}  // namespace

// Returns 0 as a refusal: an element outside stream 0, a type that cannot be written, or no
// POSITIONT.
UINT OutputStride(const std::vector<D3DVERTEXELEMENT9>& elements) {
    UINT stride = 0;
    bool position = false;
    for (const D3DVERTEXELEMENT9& e : elements) {
        if (e.Stream != 0 || !Writable(e)) return 0;
        position |= e.Usage == D3DDECLUSAGE_POSITIONT;
        // The furthest end counts, not the sum of sizes, so order does not matter and gaps are
        // included. A FLOAT4 at 0 and a FLOAT2 at 20 give 28.
        stride = std::max<UINT>(stride, UINT(e.Offset) + DeclTypeSize(e.Type));
    }
    return position ? stride : 0;
}

// The elements should have passed OutputStride, as their types are not tested again, and dest
// needs room for stride bytes per vertex. Without copyAll, just the parts marked as computed are
// written besides the position.
void WriteOutput(const D3DVIEWPORT9& viewport, const StageOutput& output,
                 const std::vector<D3DVERTEXELEMENT9>& elements, UINT stride, bool copyAll, uint8_t* dest) {
    int texAt[MAX_TEXTURE_SETS] = {};
    // The sets lie back to back in c.tex, so sizes 2, 3 and 2 start at floats 0, 2 and 5.
    for (int i = 1; i < output.texSets; ++i) texAt[i] = texAt[i - 1] + output.texSize[i - 1];
    for (size_t v = 0; v < output.vertices.size(); ++v) {
        const ClipVertex& c = output.vertices[v];
        uint8_t* vertex = dest + v * stride;
        for (const D3DVERTEXELEMENT9& e : elements) {
            uint8_t* at = vertex + e.Offset;
            switch (e.Usage) {
                case D3DDECLUSAGE_POSITIONT: {
                    float screen[4];
                    ScreenPosition(viewport, c.pos, screen);
                    std::memcpy(at, screen, 16);
                    break;
                }
                case D3DDECLUSAGE_COLOR: {
                    if (e.UsageIndex > 1) break;
                    const bool colors = copyAll || output.colorsComputed;
                    const bool fog = e.UsageIndex == 1 && (copyAll || output.fogComputed);
                    // When fog was computed but colours were not, just the alpha of COLOR 1 is
                    // written, leaving its other components as they were.
                    if (colors || fog) WriteColor(e, e.UsageIndex ? c.specular : c.diffuse, !colors, at);
                    break;
                }
                case D3DDECLUSAGE_TEXCOORD: {
                    const int set = e.UsageIndex;
                    if (set >= output.texSets || !(copyAll || output.texComputed[set])) break;
                    // The smaller count keeps the copy inside both the element and the source set.
                    // A FLOAT4 element fed by a two-float set keeps its last eight bytes.
                    const int floats = std::min(FloatsOf(e.Type), output.texSize[set]);
                    std::memcpy(at, c.tex + texAt[set], size_t(floats) * sizeof(float));
                    break;
                }
                case D3DDECLUSAGE_PSIZE:
                    if (e.UsageIndex == 0 && (copyAll || output.pointSizeComputed)) std::memcpy(at, &c.pointSize, 4);
                    break;
                default: break;
            }
        }
    }
}

}  // namespace d3d9
