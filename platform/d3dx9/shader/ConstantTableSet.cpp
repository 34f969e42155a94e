// ID3DXConstantTable setters: values converted to the constant's type, placed by its class
// (matrix rows or columns in consecutive registers), cut at its register count, and written
// to the float, integer or boolean constants of the shader stage the table belongs to.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "ConstantTable.h"
#include "ShaderBytecode.h"

namespace d3dx {

namespace {

// Converts caller data to doubles in value order and writes them through Write, which maps them to
// slots and updates the device. The scalar and array setters and SetValue call Write directly,
// while the vector and matrix setters go through WriteMatrices, which calls it once per element.
// SetDefaults bypasses both and copies the table's default bytes straight to the registers. The
// version stored in the table, not the device, decides between pixel and vertex constants. The
// exported functions at the end build a table from a shader's bytecode.
bool IsPixelTable(DWORD version) { return (version & 0xFFFF0000u) == 0xFFFF0000u; }

// Applies to float registers, which can also hold constants declared as bool or int: 0.5 becomes 1
// for a bool and 2.9 becomes 2 for an int.
double ToType(double v, WORD type) {
    if (type == D3DXPT_BOOL) return v != 0 ? 1 : 0;
    if (type == D3DXPT_INT) return std::trunc(v);
    return v;
}

}  // namespace

// Does a read, change and write of registers 0 up to the highest one touched. Four values for a
// 4x4 matrix stored by columns are its first row, so they change the first lane of four registers,
// and the other twelve lanes go back as they were read.
HRESULT ConstantTable::Write(IDirect3DDevice9* device, ConstantNode& node, const std::vector<double>& values) {
    if (!device) return D3DERR_INVALIDCALL;
    if (node.type->cls == D3DXPC_OBJECT || node.set == D3DXRS_SAMPLER) return D3DERR_INVALIDCALL;
    std::vector<ValueSlot> slots;
    ValueSlots(*node.type, node.Elements(), node.set, 0, node.count, slots);
    UINT regs = 0;
    // Surplus values are dropped, and missing ones leave their slots untouched.
    size_t n = std::min(values.size(), slots.size());
    for (size_t k = 0; k < n; ++k)
        if (slots[k].reg < node.count) regs = std::max(regs, slots[k].reg + 1);
    // With no values, or a node without registers, the call succeeds and the device is not
    // touched.
    if (regs == 0) return D3D_OK;
    const bool pixel = IsPixelTable(version);
    // Lanes the values leave alone keep what the device holds.
    if (node.set == D3DXRS_FLOAT4) {
        // The read must come before the loop that fills in the values, or it would overwrite them.
        std::vector<float> data(size_t(regs) * 4, 0.0f);
        if (pixel) device->GetPixelShaderConstantF(node.index, data.data(), regs);
        else device->GetVertexShaderConstantF(node.index, data.data(), regs);
        for (size_t k = 0; k < n; ++k)
            if (slots[k].reg < node.count)
                data[slots[k].reg * 4 + slots[k].lane] = float(ToType(values[k], node.type->type));
        return pixel ? device->SetPixelShaderConstantF(node.index, data.data(), regs)
                     : device->SetVertexShaderConstantF(node.index, data.data(), regs);
    }
    if (node.set == D3DXRS_INT4) {
        std::vector<int> data(size_t(regs) * 4, 0);
        if (pixel) device->GetPixelShaderConstantI(node.index, data.data(), regs);
        else device->GetVertexShaderConstantI(node.index, data.data(), regs);
        for (size_t k = 0; k < n; ++k)
            if (slots[k].reg < node.count) {
                // Clamps before the cast, since converting an out-of-range double to int is
                // undefined: 3e9 becomes 2147483647, and -1.7 becomes -1.
                double v = std::max(-2147483648.0, std::min(2147483647.0, std::trunc(values[k])));
                data[slots[k].reg * 4 + slots[k].lane] = int(v);
            }
        return pixel ? device->SetPixelShaderConstantI(node.index, data.data(), regs)
                     : device->SetVertexShaderConstantI(node.index, data.data(), regs);
    }
    // A bool register holds one BOOL, so the register number alone is the index and the lane is
    // not used.
    std::vector<BOOL> data(regs, FALSE);
    if (pixel) device->GetPixelShaderConstantB(node.index, data.data(), regs);
    else device->GetVertexShaderConstantB(node.index, data.data(), regs);
    for (size_t k = 0; k < n; ++k)
        if (slots[k].reg < node.count) data[slots[k].reg] = values[k] != 0 ? TRUE : FALSE;
    return pixel ? device->SetPixelShaderConstantB(node.index, data.data(), regs)
                 : device->SetVertexShaderConstantB(node.index, data.data(), regs);
}

STDMETHODIMP ConstantTable::SetDefaults(LPDIRECT3DDEVICE9 pDevice) {
    if (!pDevice) return D3DERR_INVALIDCALL;
    const bool pixel = IsPixelTable(version);
    // Top-level nodes are enough, because their registers and default bytes include those of their
    // members and elements. Sampler nodes match no branch and are passed over. The first failing
    // call ends the loop, and constants already written stay written.
    for (auto& n : top) {
        if (!n->defaults || n->count == 0) continue;
        HRESULT hr = D3D_OK;
        if (n->set == D3DXRS_FLOAT4) {
            std::vector<float> data(size_t(n->count) * 4);
            // Copied out because the defaults sit at an offset in the table that may not be
            // aligned for float. Parse has checked that 16 bytes per register are present.
            std::memcpy(data.data(), n->defaults, data.size() * 4);
            hr = pixel ? pDevice->SetPixelShaderConstantF(n->index, data.data(), n->count)
                       : pDevice->SetVertexShaderConstantF(n->index, data.data(), n->count);
        } else if (n->set == D3DXRS_INT4) {
            std::vector<int> data(size_t(n->count) * 4);
            std::memcpy(data.data(), n->defaults, data.size() * 4);
            hr = pixel ? pDevice->SetPixelShaderConstantI(n->index, data.data(), n->count)
                       : pDevice->SetVertexShaderConstantI(n->index, data.data(), n->count);
        } else if (n->set == D3DXRS_BOOL) {
            std::vector<BOOL> data(n->count);
            std::memcpy(data.data(), n->defaults, data.size() * 4);
            hr = pixel ? pDevice->SetPixelShaderConstantB(n->index, data.data(), n->count)
                       : pDevice->SetVertexShaderConstantB(n->index, data.data(), n->count);
        }
        if (FAILED(hr)) return hr;
    }
    return D3D_OK;
}

// The value as the constant's own scalar type stores it: floats, ints or BOOLs by its Type.
STDMETHODIMP ConstantTable::SetValue(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, LPCVOID pData, UINT Bytes) {
    ConstantNode* n = Node(hConstant);
    if (!n || !pData) return D3DERR_INVALIDCALL;
    std::vector<ValueSlot> slots;
    ValueSlots(*n->type, n->Elements(), n->set, 0, n->count, slots);
    // Counts whole 4-byte components only and no more than the constant has slots for, so 10 bytes
    // give 2 values and a larger buffer is not read past the constant's end.
    std::vector<double> values(std::min<size_t>(Bytes / 4, slots.size()));
    const BYTE* p = static_cast<const BYTE*>(pData);
    for (size_t k = 0; k < values.size(); ++k) {
        if (n->type->type == D3DXPT_FLOAT) {
            float f;
            std::memcpy(&f, p + 4 * k, 4);
            values[k] = f;
        } else {
            INT i;
            std::memcpy(&i, p + 4 * k, 4);
            values[k] = i;
        }
    }
    return Write(pDevice, *n, values);
}

STDMETHODIMP ConstantTable::SetBool(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, BOOL b) {
    return SetBoolArray(pDevice, hConstant, &b, 1);
}

STDMETHODIMP ConstantTable::SetBoolArray(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, const BOOL* pb, UINT Count) {
    ConstantNode* n = Node(hConstant);
    if (!n || !pb) return D3DERR_INVALIDCALL;
    // A double holds each INT, BOOL and float exactly, so the detour through it loses nothing.
    std::vector<double> values(pb, pb + Count);
    // Any nonzero BOOL becomes 1, so that a float constant receives 1.0 and not the caller's raw
    // integer.
    for (double& v : values) v = v != 0 ? 1 : 0;
    return Write(pDevice, *n, values);
}

STDMETHODIMP ConstantTable::SetInt(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, INT v) {
    return SetIntArray(pDevice, hConstant, &v, 1);
}

STDMETHODIMP ConstantTable::SetIntArray(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, const INT* pn, UINT Count) {
    ConstantNode* n = Node(hConstant);
    if (!n || !pn) return D3DERR_INVALIDCALL;
    return Write(pDevice, *n, std::vector<double>(pn, pn + Count));
}

STDMETHODIMP ConstantTable::SetFloat(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, FLOAT f) {
    return SetFloatArray(pDevice, hConstant, &f, 1);
}

STDMETHODIMP ConstantTable::SetFloatArray(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, const FLOAT* pf,
                                          UINT Count) {
    ConstantNode* n = Node(hConstant);
    if (!n || !pf) return D3DERR_INVALIDCALL;
    return Write(pDevice, *n, std::vector<double>(pf, pf + Count));
}

STDMETHODIMP ConstantTable::SetVector(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, const D3DXVECTOR4* pVector) {
    return SetVectorArray(pDevice, hConstant, pVector, 1);
}

// One vector per element: its first Columns components (of each row's worth for a matrix's first row).
STDMETHODIMP ConstantTable::SetVectorArray(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, const D3DXVECTOR4* pVector,
                                           UINT Count) {
    if (!pVector) return D3DERR_INVALIDCALL;
    // Each vector is laid into the first row of a matrix of its own. The row limit of 1 passed
    // below means the other three rows are not read. `rows` gets its full size here, so the
    // pointers into it stay valid.
    std::vector<D3DXMATRIX> rows(Count);
    std::vector<const D3DXMATRIX*> pointers(Count);
    for (UINT k = 0; k < Count; ++k) {
        std::memcpy(&rows[k]._11, &pVector[k].x, sizeof(float) * 4);
        pointers[k] = &rows[k];
    }
    return WriteMatrices(pDevice, hConstant, pointers.data(), Count, false, 1);
}

HRESULT ConstantTable::WriteMatrices(IDirect3DDevice9* device, D3DXHANDLE h, const D3DXMATRIX* const* matrices,
                                     UINT count, bool transpose, UINT maxRows) {
    ConstantNode* n = Node(h);
    if (!n || (count && !matrices)) return D3DERR_INVALIDCALL;
    const ConstantType& t = *n->type;
    if (t.cls == D3DXPC_STRUCT || t.cls == D3DXPC_OBJECT) return D3DERR_INVALIDCALL;
    // Matrices beyond the constant's elements are ignored, and a count of 0 succeeds without
    // writing.
    UINT elements = std::min(count, n->Elements());
    // Element by element, so that the lanes and rows a vector leaves out keep their values.
    for (UINT e = 0; e < elements; ++e) {
        // Also catches a null pMatrix from SetMatrix and SetMatrixTranspose, which pass the
        // address of their parameter. In an array, the elements before the null one have already
        // been written.
        if (!matrices[e]) return D3DERR_INVALIDCALL;
        const float* m = &matrices[e]->_11;
        // Element returns null for anything that is not an array of at least two, so a single
        // value is written through its own node.
        ConstantNode* target = n->Elements() > 1 ? Element(*n, e) : n;
        if (!target) break;
        std::vector<double> one;
        UINT rows = std::min<UINT>(t.rows, maxRows);
        // The source is stored row by row, four floats to a row. For row 0, column 2 the plain
        // read takes m[2] and the transposed one m[8]. Either way `one` ends up in the value order
        // that Write expects.
        for (UINT r = 0; r < rows; ++r)
            for (UINT c = 0; c < t.columns; ++c) one.push_back(transpose ? m[c * 4 + r] : m[r * 4 + c]);
        HRESULT hr = Write(device, *target, one);
        if (FAILED(hr)) return hr;
    }
    return D3D_OK;
}

STDMETHODIMP ConstantTable::SetMatrix(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, const D3DXMATRIX* pMatrix) {
    // A row limit of 4 cuts nothing, since parsing admits no numeric type with more rows.
    return WriteMatrices(pDevice, hConstant, &pMatrix, 1, false, 4);
}

STDMETHODIMP ConstantTable::SetMatrixArray(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, const D3DXMATRIX* pMatrix,
                                           UINT Count) {
    // Checked before the pointers are built, because pMatrix + k would turn a null base into
    // non-null entries that WriteMatrices could not recognise.
    if (!pMatrix) return D3DERR_INVALIDCALL;
    std::vector<const D3DXMATRIX*> pointers(Count);
    for (UINT k = 0; k < Count; ++k) pointers[k] = pMatrix + k;
    return WriteMatrices(pDevice, hConstant, pointers.data(), Count, false, 4);
}

STDMETHODIMP ConstantTable::SetMatrixPointerArray(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant,
                                                  const D3DXMATRIX** ppMatrix, UINT Count) {
    // The caller's pointer array goes through as it is; WriteMatrices refuses a null array unless
    // Count is 0, and tests each entry as it reaches it.
    return WriteMatrices(pDevice, hConstant, ppMatrix, Count, false, 4);
}

STDMETHODIMP ConstantTable::SetMatrixTranspose(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant,
                                               const D3DXMATRIX* pMatrix) {
    return WriteMatrices(pDevice, hConstant, &pMatrix, 1, true, 4);
}

STDMETHODIMP ConstantTable::SetMatrixTransposeArray(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant,
                                                    const D3DXMATRIX* pMatrix, UINT Count) {
    if (!pMatrix) return D3DERR_INVALIDCALL;
    std::vector<const D3DXMATRIX*> pointers(Count);
    for (UINT k = 0; k < Count; ++k) pointers[k] = pMatrix + k;
    return WriteMatrices(pDevice, hConstant, pointers.data(), Count, true, 4);
}

STDMETHODIMP ConstantTable::SetMatrixTransposePointerArray(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant,
                                                           const D3DXMATRIX** ppMatrix, UINT Count) {
    return WriteMatrices(pDevice, hConstant, ppMatrix, Count, true, 4);
}

}  // namespace d3dx

// The table in the shader's 'CTAB' comment.
extern "C" HRESULT WINAPI D3DXGetShaderConstantTableEx(const DWORD* pFunction, DWORD,
                                                       LPD3DXCONSTANTTABLE* ppConstantTable) {
    if (!ppConstantTable) return D3DERR_INVALIDCALL;
    *ppConstantTable = nullptr;
    if (!pFunction) return D3DERR_INVALIDCALL;
    const DWORD* data = nullptr;
    UINT bytes = 0;
    // `data` starts just after the FOURCC, which is where the offsets inside the table count from.
    if (!d3dx::FindComment(pFunction, d3dx::FOURCC_CTAB, &data, &bytes)) return D3DXERR_INVALIDDATA;
    d3dx::ConstantTable* table = nullptr;
    // The reference Create made passes to the caller, who must release it. The table keeps its own
    // copy, so the bytecode may be freed afterwards.
    HRESULT hr = d3dx::ConstantTable::Create(reinterpret_cast<const BYTE*>(data), bytes, &table);
    if (FAILED(hr)) return hr;
    *ppConstantTable = table;
    return D3D_OK;
}

extern "C" HRESULT WINAPI D3DXGetShaderConstantTable(const DWORD* pFunction, LPD3DXCONSTANTTABLE* ppConstantTable) {
    return D3DXGetShaderConstantTableEx(pFunction, 0, ppConstantTable);
}
