// Vertex shading of a draw: input assembly by usage and the interpreter, once per distinct vertex.
#include "VertexShading.h"

#include <cstring>
#include <unordered_map>

namespace d3d9 {

// Matches each shader input to a vertex element, reduces the draw's index list to its distinct
// vertices, then fetches, shades and stores those one by one. Matching happens once per call, so
// the vertex loop only follows the source table. The slots are complete before the first vertex is
// shaded, so a false return leaves them filled while the results from the failing vertex onward
// are still defaults.
bool RunShader(const DeviceState& state, const VertexShaderProgram& program,
               const std::vector<D3DVERTEXELEMENT9>& elements, const StreamView* streams,
               const std::vector<uint32_t>& order, const VsConstants& constants, std::vector<ClipVertex>& shaded,
               std::vector<uint32_t>& slots) {
    // Each declared input reads the element of the same usage and index; one the declaration
    // lacks reads (0, 0, 0, 1).
    int source[VS_INPUTS];
    for (UINT r = 0; r < VS_INPUTS; ++r) {
        source[r] = -1;
        if (!(program.inputMask & (1u << r))) continue;
        for (size_t e = 0; e < elements.size(); ++e)
            if (elements[e].Usage == program.inputs[r].usage && elements[e].UsageIndex == program.inputs[r].index)
                source[r] = int(e);
    }
    // Each distinct vertex is shaded once: indexed meshes share most of theirs.
    std::unordered_map<uint32_t, uint32_t> slotOf;
    slots.assign(order.size(), 0);
    std::vector<uint32_t> distinct;
    for (size_t v = 0; v < order.size(); ++v) {
        // The proposed slot is the position the vertex takes if it is pushed next, which keeps
        // slots and distinct in step. Order 5, 7, 5 gives distinct 5, 7 and slots 0, 1, 0.
        auto [it, added] = slotOf.try_emplace(order[v], uint32_t(distinct.size()));
        if (added) distinct.push_back(order[v]);
        slots[v] = it->second;
    }
    shaded.assign(distinct.size(), ClipVertex());
    float pointSize;
    // The render state holds the float's bits in a DWORD; a cast would convert the integer value
    // instead.
    std::memcpy(&pointSize, &state.draw.renderStates[D3DRS_POINTSIZE], sizeof pointSize);
    float inputs[VS_INPUTS][4];
    VsOutputs outputs;
    VertexShaderRunner runner(program, constants);
    for (size_t v = 0; v < distinct.size(); ++v) {
        for (UINT r = 0; r < VS_INPUTS; ++r) {
            inputs[r][0] = inputs[r][1] = inputs[r][2] = 0.0f;
            inputs[r][3] = 1.0f;
            if (source[r] < 0) continue;
            const D3DVERTEXELEMENT9& e = elements[size_t(source[r])];
            const StreamView& s = streams[e.Stream];
            const uint64_t at = VertexOf(s, distinct[v]) * s.stride + e.Offset;
            // The element's last byte counts, not just its first: at 108, a 12-byte element needs
            // a stream of at least 120 bytes.
            if (!s.data || at + DeclTypeSize(e.Type) > s.size) return false;
            DecodeElement(e.Type, s.data + at, inputs[r]);
        }
        runner.Run(inputs, outputs);
        ClipVertex& c = shaded[v];
        std::memcpy(c.pos, outputs.position, sizeof c.pos);
        std::memcpy(c.diffuse, outputs.colors[0], sizeof c.diffuse);
        std::memcpy(c.specular, outputs.colors[1], sizeof c.specular);
        // Must follow the specular copy, which would otherwise overwrite the fog value.
        if (outputs.fogWritten) c.specular[3] = outputs.fog;
        std::memcpy(c.tex, outputs.texcoords, sizeof c.tex);
        c.pointSize = outputs.pointSizeWritten ? outputs.pointSize : pointSize;
    }
    return true;
}

}  // namespace d3d9
