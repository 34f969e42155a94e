// Vertex declarations: validation of element tables and the tables of FVF codes.
#include "VertexDeclaration.h"

#include "Device.h"
#include "Resource.h"
#include "VertexBuffer.h"
#include "VertexFetch.h"

namespace d3d9 {

namespace {

constexpr BYTE END_STREAM = 0xFF;

// Both fields have to match, so an element with stream 0xFF but a real type does not end the table
// and goes on to ValidElement.
bool IsEnd(const D3DVERTEXELEMENT9& e) { return e.Stream == END_STREAM && e.Type == D3DDECLTYPE_UNUSED; }

// Create runs this on each element ahead of the end marker. DeclTypeSize gives 0 for
// D3DDECLTYPE_UNUSED and unknown types, so a type that passes here has a size the fetch code can
// use.
bool ValidElement(const D3DVERTEXELEMENT9& e, UINT maxStreams) {
    // The offset must be a multiple of four: 8 passes, while 6 & 3 leaves 2 and is refused.
    if (e.Stream >= maxStreams || (e.Offset & 3) || DeclTypeSize(e.Type) == 0) return false;
    if (e.Method != D3DDECLMETHOD_DEFAULT) return false;  // no tessellation
    if (e.Usage > D3DDECLUSAGE_SAMPLE || e.UsageIndex >= 16) return false;
    // These usages exist once per vertex.
    if ((e.Usage == D3DDECLUSAGE_POSITIONT || e.Usage == D3DDECLUSAGE_DEPTH || e.Usage == D3DDECLUSAGE_FOG ||
         e.Usage == D3DDECLUSAGE_TESSFACTOR) &&
        e.UsageIndex != 0)
        return false;
    return true;
}

D3DVERTEXELEMENT9 Element(WORD offset, BYTE type, BYTE usage, BYTE index = 0) {
    return {0, offset, type, D3DDECLMETHOD_DEFAULT, usage, index};
}

}  // namespace

// The table is built in the vertex layout's order, each element starting where the last one ended.
// After a false result the vector may already hold a position element, so a caller must discard
// it, as FromFvf does.
bool ElementsOfFvf(DWORD fvf, std::vector<D3DVERTEXELEMENT9>& elements) {
    elements.clear();
    // Code 0 is let through on purpose: it matches no branch below and yields an empty table with
    // a true result.
    if (FvfVertexSize(fvf) == 0 && fvf != 0) return false;
    WORD at = 0;
    // The order of the calls fixes the offsets. For XYZ, NORMAL and DIFFUSE they are 0, 12 and 24,
    // and the offset ends at 28.
    auto add = [&](BYTE type, BYTE usage, BYTE index = 0) {
        elements.push_back(Element(at, type, usage, index));
        at = WORD(at + DeclTypeSize(type));
    };
    const DWORD position = fvf & D3DFVF_POSITION_MASK;
    if (position == D3DFVF_XYZRHW) add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITIONT);
    else if (position == D3DFVF_XYZW) add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITION);
    else if (position != 0) add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION);
    if (position >= D3DFVF_XYZB1 && position <= D3DFVF_XYZB5) {
        // The XYZBn codes are two apart, so XYZB3 gives (0x00A - 0x006) / 2 + 1 = 3 betas.
        int weights = int((position - D3DFVF_XYZB1) / 2) + 1;
        // With D3DFVF_LASTBETA_* the last beta holds blend indices, not a weight.
        bool indices = (fvf & D3DFVF_LASTBETA_UBYTE4) || (fvf & D3DFVF_LASTBETA_D3DCOLOR);
        // XYZB1 with indices leaves no weight at all, and XYZB5 with indices leaves four, which
        // still fit a FLOAT4.
        if (indices) --weights;
        if (weights > 4) return false;  // five weights have no element type
        // FLOAT1 to FLOAT4 are consecutive values, so three weights give FLOAT1 + 2, which is
        // FLOAT3.
        if (weights > 0) add(BYTE(D3DDECLTYPE_FLOAT1 + weights - 1), D3DDECLUSAGE_BLENDWEIGHT);
        if (indices)
            add((fvf & D3DFVF_LASTBETA_UBYTE4) ? D3DDECLTYPE_UBYTE4 : D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_BLENDINDICES);
    }
    if (fvf & D3DFVF_NORMAL) add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL);
    if (fvf & D3DFVF_PSIZE) add(D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_PSIZE);
    if (fvf & D3DFVF_DIFFUSE) add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0);
    if (fvf & D3DFVF_SPECULAR) add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 1);
    const UINT sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    for (UINT i = 0; i < sets; ++i) {
        // Each set has a two-bit size code from bit 16 up, and its values do not follow the float
        // count: 0 means two floats, 1 three, 2 four and 3 one. A code of 1 in bits 18 and 19
        // makes set 1 a FLOAT3.
        static const BYTE TYPES[4] = {D3DDECLTYPE_FLOAT2, D3DDECLTYPE_FLOAT3, D3DDECLTYPE_FLOAT4, D3DDECLTYPE_FLOAT1};
        add(TYPES[(fvf >> (16 + 2 * i)) & 3], D3DDECLUSAGE_TEXCOORD, BYTE(i));
    }
    return true;
}

HRESULT VertexDeclaration::Create(Device* device, const D3DVERTEXELEMENT9* elements, UINT maxStreams,
                                  VertexDeclaration** declaration) {
    *declaration = nullptr;
    if (!elements) return D3DERR_INVALIDCALL;
    std::vector<D3DVERTEXELEMENT9> table;
    for (UINT i = 0;; ++i) {
        // The bound is tested before the element is read, so the caller's array is not read past
        // MAXD3DDECLLENGTH entries. The marker counts toward that limit.
        if (i >= MAXD3DDECLLENGTH) return D3DERR_INVALIDCALL;  // no end marker
        const D3DVERTEXELEMENT9& e = elements[i];
        if (IsEnd(e)) break;
        if (!ValidElement(e, maxStreams)) return D3DERR_INVALIDCALL;
        // Duplicates are refused across streams too, so a later search by usage and index has at
        // most one match.
        for (const D3DVERTEXELEMENT9& other : table)
            if (other.Usage == e.Usage && other.UsageIndex == e.UsageIndex) return D3DERR_INVALIDCALL;
        table.push_back(e);
    }
    // The object is created once the whole table has passed, so the failure paths above have
    // nothing to release.
    VertexDeclaration* d = new VertexDeclaration(device);
    d->elements_ = std::move(table);
    *declaration = d;
    return D3D_OK;
}

HRESULT VertexDeclaration::FromFvf(Device* device, DWORD fvf, VertexDeclaration** declaration) {
    *declaration = nullptr;
    std::vector<D3DVERTEXELEMENT9> table;
    if (!ElementsOfFvf(fvf, table)) return D3DERR_INVALIDCALL;
    VertexDeclaration* d = new VertexDeclaration(device);
    d->elements_ = std::move(table);
    *declaration = d;
    return D3D_OK;
}

STDMETHODIMP VertexDeclaration::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDirect3DVertexDeclaration9)) {
        // The reference handed out belongs to the caller, who has to release it.
        AddRef();
        *object = static_cast<IDirect3DVertexDeclaration9*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP VertexDeclaration::GetDevice(IDirect3DDevice9** ppDevice) {
    if (!ppDevice) return D3DERR_INVALIDCALL;
    *ppDevice = InterfaceOf(OwnerDevice());
    (*ppDevice)->AddRef();
    return D3D_OK;
}

// As documented: the count includes the end marker, and a null array asks for the count only.
STDMETHODIMP VertexDeclaration::GetDeclaration(D3DVERTEXELEMENT9* pElement, UINT* pNumElements) {
    if (!pNumElements) return D3DERR_INVALIDCALL;
    *pNumElements = UINT(elements_.size() + 1);
    // The incoming count is not read, so the array must have room for the elements and the marker.
    if (!pElement) return D3D_OK;
    for (size_t i = 0; i < elements_.size(); ++i) pElement[i] = elements_[i];
    const D3DVERTEXELEMENT9 end = D3DDECL_END();
    pElement[elements_.size()] = end;
    return D3D_OK;
}

}  // namespace d3d9
