// libFuzzer target for the constant table parser and the disassembler: the input is the data
// of a 'CTAB' comment in a pixel shader (first byte even) or a vertex shader, followed by the
// input again as instructions. Every constant, member and element the table gives is
// described and set on a headless device; the whole is disassembled.
#include <d3d9.h>
#include <d3dx9.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "HeadlessDevice.h"

namespace {

constexpr size_t MAX_TABLE_DWORDS = 0x7FFE;
constexpr int MAX_VISITS = 4096;
constexpr size_t PADDING = 0x8000;  // longer than any comment

void Visit(ID3DXConstantTable* table, IDirect3DDevice9* device, D3DXHANDLE h, int depth, int* visits) {
    if (!h || depth > 8 || ++*visits > MAX_VISITS) return;
    D3DXCONSTANT_DESC desc;
    UINT count = 1;
    if (table->GetConstantDesc(h, &desc, &count) != D3D_OK || !desc.Name) __builtin_trap();
    static const float values[64] = {1, 2, 3, 4, 5, 6, 7, 8};
    table->SetFloatArray(device, h, values, 64);
    D3DXMATRIX m;
    table->SetMatrixTranspose(device, h, &m);
    table->GetSamplerIndex(h);
    // A top-level constant is found by its name, where the name is one GetConstantByName reads.
    bool plain = desc.Name[0] && !std::strpbrk(desc.Name, ".[");
    if (depth == 0 && plain && table->GetConstantByName(nullptr, desc.Name) == nullptr) __builtin_trap();
    for (UINT k = 0; k < desc.StructMembers && k < 64; ++k) Visit(table, device, table->GetConstant(h, k), depth + 1, visits);
    for (UINT k = 0; k < desc.Elements && k < 64; ++k) Visit(table, device, table->GetConstantElement(h, k), depth + 1, visits);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t dwords = std::min(size / 4, MAX_TABLE_DWORDS);
    std::vector<DWORD> code;
    code.push_back(size && (data[0] & 1) ? D3DVS_VERSION(3, 0) : D3DPS_VERSION(3, 0));
    code.push_back(D3DSHADER_COMMENT(DWORD(dwords + 1)));
    code.push_back(MAKEFOURCC('C', 'T', 'A', 'B'));
    size_t at = code.size();
    code.resize(at + dwords * 2 + PADDING, D3DSIO_END);
    std::memcpy(&code[at], data, dwords * 4);
    std::memcpy(&code[at + dwords], data, dwords * 4);  // the same bytes as instructions
    // Instruction and comment lengths can jump past the data: end tokens behind it as far as
    // the longest jump, so every walk stops inside the buffer.
    IDirect3DDevice9* device = fuzzsupport::HeadlessDevice();
    ID3DXConstantTable* table = nullptr;
    if (D3DXGetShaderConstantTable(code.data(), &table) == D3D_OK) {
        D3DXCONSTANTTABLE_DESC desc;
        if (table->GetDesc(&desc) != D3D_OK || !desc.Creator) __builtin_trap();
        int visits = 0;
        for (UINT k = 0; k < desc.Constants && k < 256; ++k) Visit(table, device, table->GetConstant(nullptr, k), 0, &visits);
        table->SetDefaults(device);
        table->Release();
    }
    ID3DXBuffer* listing = nullptr;
    if (D3DXDisassembleShader(code.data(), FALSE, nullptr, &listing) == D3D_OK) listing->Release();
    return 0;
}
