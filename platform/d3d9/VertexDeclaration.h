// IDirect3DVertexDeclaration9: a validated table of vertex elements (stream, offset, type,
// usage), made by the application or from an FVF code.
#pragma once

#include <vector>

#include "Lifetime.h"

namespace d3d9 {

class VertexDeclaration final : public IDirect3DVertexDeclaration9, public ChildLifetime {
public:
    // D3DERR_INVALIDCALL for a malformed table: no end marker within MAXD3DDECLLENGTH elements,
    // a stream beyond maxStreams, an unaligned offset, an unknown type, method or usage, or one
    // usage and index given twice.
    static HRESULT Create(Device* device, const D3DVERTEXELEMENT9* elements, UINT maxStreams,
                          VertexDeclaration** declaration);
    // The declaration an FVF code describes; D3DERR_INVALIDCALL for an invalid code.
    static HRESULT FromFvf(Device* device, DWORD fvf, VertexDeclaration** declaration);

    STDMETHOD(QueryInterface)(REFIID riid, void** object) override;
    STDMETHOD_(ULONG, AddRef)() override { return AddPublic(); }
    STDMETHOD_(ULONG, Release)() override { return ReleasePublic(); }
    STDMETHOD(GetDevice)(IDirect3DDevice9** ppDevice) override;
    STDMETHOD(GetDeclaration)(D3DVERTEXELEMENT9* pElement, UINT* pNumElements) override;

    // The elements without the end marker.
    const std::vector<D3DVERTEXELEMENT9>& Elements() const { return elements_; }

private:
    explicit VertexDeclaration(Device* device) : ChildLifetime(device, false) {}

    std::vector<D3DVERTEXELEMENT9> elements_;
};

// The elements of an FVF code in the order of its vertex layout; false for an invalid code.
bool ElementsOfFvf(DWORD fvf, std::vector<D3DVERTEXELEMENT9>& elements);

}  // namespace d3d9
