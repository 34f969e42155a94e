// ID3DXConstantTable over the 'CTAB' comment of a shader: the table's constants as a tree
// (struct members and array elements made when first asked for) with their registers, and
// the setters that write those registers on a device.
#pragma once

#include <d3dx9.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace d3dx {

// One D3DXSHADER_TYPEINFO, checked and copied out of the table.
struct ConstantType {
    WORD cls = 0, type = 0, rows = 1, columns = 1, elements = 1;
    std::vector<std::pair<std::string, const ConstantType*>> members;
};

// A constant, a struct member or one array element.
struct ConstantNode {
    std::string name;
    WORD set = D3DXRS_FLOAT4;
    UINT index = 0, count = 0;  // registers; count may be below what the type needs
    const ConstantType* type = nullptr;
    bool element = false;            // one element of an array: its type's elements do not apply
    const BYTE* defaults = nullptr;  // the registers' default contents, null when none
    std::vector<std::unique_ptr<ConstantNode>> members, elements;  // made on first use
    UINT Elements() const { return element ? 1 : type->elements; }
};

// Register and lane of one value component, registers counted from the node's first.
struct ValueSlot {
    UINT reg, lane;
};

class ConstantTable final : public ID3DXConstantTable {
public:
    // Parses the table's bytes (the comment after its FOURCC); D3DXERR_INVALIDDATA when an
    // offset, a name or a type points outside it.
    static HRESULT Create(const BYTE* table, UINT bytes, ConstantTable** out);

    STDMETHOD(QueryInterface)(REFIID riid, void** object) override;
    STDMETHOD_(ULONG, AddRef)() override;
    STDMETHOD_(ULONG, Release)() override;
    STDMETHOD_(LPVOID, GetBufferPointer)() override;
    STDMETHOD_(DWORD, GetBufferSize)() override;

    STDMETHOD(GetDesc)(D3DXCONSTANTTABLE_DESC* pDesc) override;
    STDMETHOD(GetConstantDesc)(D3DXHANDLE hConstant, D3DXCONSTANT_DESC* pConstantDesc, UINT* pCount) override;
    STDMETHOD_(UINT, GetSamplerIndex)(D3DXHANDLE hConstant) override;
    STDMETHOD_(D3DXHANDLE, GetConstant)(D3DXHANDLE hConstant, UINT Index) override;
    STDMETHOD_(D3DXHANDLE, GetConstantByName)(D3DXHANDLE hConstant, LPCSTR pName) override;
    STDMETHOD_(D3DXHANDLE, GetConstantElement)(D3DXHANDLE hConstant, UINT Index) override;
    STDMETHOD(SetDefaults)(LPDIRECT3DDEVICE9 pDevice) override;
    STDMETHOD(SetValue)(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, LPCVOID pData, UINT Bytes) override;
    STDMETHOD(SetBool)(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, BOOL b) override;
    STDMETHOD(SetBoolArray)(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, const BOOL* pb, UINT Count) override;
    STDMETHOD(SetInt)(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, INT n) override;
    STDMETHOD(SetIntArray)(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, const INT* pn, UINT Count) override;
    STDMETHOD(SetFloat)(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, FLOAT f) override;
    STDMETHOD(SetFloatArray)(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, const FLOAT* pf, UINT Count) override;
    STDMETHOD(SetVector)(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, const D3DXVECTOR4* pVector) override;
    STDMETHOD(SetVectorArray)
    (LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, const D3DXVECTOR4* pVector, UINT Count) override;
    STDMETHOD(SetMatrix)(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, const D3DXMATRIX* pMatrix) override;
    STDMETHOD(SetMatrixArray)
    (LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, const D3DXMATRIX* pMatrix, UINT Count) override;
    STDMETHOD(SetMatrixPointerArray)
    (LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, const D3DXMATRIX** ppMatrix, UINT Count) override;
    STDMETHOD(SetMatrixTranspose)(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, const D3DXMATRIX* pMatrix) override;
    STDMETHOD(SetMatrixTransposeArray)
    (LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, const D3DXMATRIX* pMatrix, UINT Count) override;
    STDMETHOD(SetMatrixTransposePointerArray)
    (LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, const D3DXMATRIX** ppMatrix, UINT Count) override;

private:
    ConstantTable() = default;
    ~ConstantTable() = default;
    bool Parse();
    const ConstantType* ReadType(DWORD offset, int depth);
    const char* ReadString(DWORD offset) const;

    ConstantNode* Node(D3DXHANDLE h);  // a handle this table gave out, or a name as GetConstantByName takes it
    ConstantNode* Member(ConstantNode& parent, UINT index);
    ConstantNode* Element(ConstantNode& parent, UINT index);
    ConstantNode* Adopt(ConstantNode* node);
    // Writes values (in value order: elements, then rows, then columns) to the node's registers.
    HRESULT Write(IDirect3DDevice9* device, ConstantNode& node, const std::vector<double>& values);
    // Values from one 4x4 matrix per element (a vector as its first row), `rows` rows at most.
    HRESULT WriteMatrices(IDirect3DDevice9* device, D3DXHANDLE h, const D3DXMATRIX* const* matrices, UINT count,
                          bool transpose, UINT rows);

    ULONG refs = 1;
    std::vector<BYTE> bytes;
    DWORD version = 0;
    std::string creator;
    std::vector<std::unique_ptr<ConstantType>> types;
    std::vector<std::unique_ptr<ConstantNode>> top;
    std::set<const void*> handles;
    size_t typeBudget = 0;
};

// Registers one element of `type` takes in register set `set`, and all its elements.
UINT RegistersPerElement(const ConstantType& type, WORD set);
UINT RegistersOf(const ConstantType& type, WORD set);
// Where each value component of a value of `type` starting at register `firstReg` lives, in
// value order, up to the first component at or past register `limit`.
void ValueSlots(const ConstantType& type, UINT elements, WORD set, UINT firstReg, UINT limit, std::vector<ValueSlot>& out);

}  // namespace d3dx
