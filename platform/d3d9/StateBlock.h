// IDirect3DStateBlock9: a recorded set of device states with their values; Capture reads
// the device's current values of those states, Apply sets them on the device.
#pragma once

#include "DeviceState.h"
#include "Lifetime.h"

namespace d3d9 {

class StateBlock final : public IDirect3DStateBlock9, public ChildLifetime {
public:
    explicit StateBlock(Device* device) : ChildLifetime(device, true) {}
    ~StateBlock() override;

    STDMETHOD(QueryInterface)(REFIID riid, void** object) override;
    STDMETHOD_(ULONG, AddRef)() override { return AddPublic(); }
    STDMETHOD_(ULONG, Release)() override { return ReleasePublic(); }
    STDMETHOD(GetDevice)(IDirect3DDevice9** ppDevice) override;
    STDMETHOD(Capture)() override;
    STDMETHOD(Apply)() override;
    bool ReadByDraws() const override { return false; }

    // Marks the states of a D3DSTATEBLOCKTYPE (CreateStateBlock), then captures them.
    void MarkType(D3DSTATEBLOCKTYPE type);
    void SetTexture(UINT slot, BaseTexture* texture);  // by sampler slot
    void SetPixelShader(PixelShader* shader);
    void SetStream(UINT number, const StreamBinding& stream);
    void SetIndices(IndexBuffer* indices);
    void SetVertexShader(VertexShader* shader);
    void SetVertexFormat(DWORD fvf, VertexDeclaration* declaration);

    DeviceState values;
    StateMask mask;
};

}  // namespace d3d9
