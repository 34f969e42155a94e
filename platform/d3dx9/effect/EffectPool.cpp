// D3DXCreateEffectPool and the pool's shared parameter stores.
#include "EffectPool.h"

namespace d3dx9fx {

STDMETHODIMP EffectPool::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    if (IsEqualGUID(riid, IID_IUnknown)) {
        *object = static_cast<IUnknown*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) EffectPool::AddRef() { return ++refs; }

STDMETHODIMP_(ULONG) EffectPool::Release() {
    ULONG r = --refs;
    if (r == 0) delete this;
    // The count was copied to a local because refs is gone once the object has been deleted.
    return r;
}

std::shared_ptr<ValueStore> EffectPool::Share(const hlslc::Parameter& p, std::shared_ptr<ValueStore> made) {
    auto it = entries.find(p.name);
    if (it != entries.end()) {
        const Entry& e = it->second;
        // The type and shape decide how the values are laid out, so all five must agree before two
        // effects use one store. A float4 and a float4x4 of the same name stay separate.
        if (e.type == p.type && e.cls == p.cls && e.rows == p.rows && e.columns == p.columns && e.elements == p.elements)
            return e.store;
        return made;  // a different parameter of the same name stays the effect's own
    }
    // The first effect to declare the name provides the store. Later effects get its current
    // values instead of their own defaults.
    entries[p.name] = Entry{p.type, p.cls, p.rows, p.columns, p.elements, made};
    return made;
}

}  // namespace d3dx9fx

extern "C" HRESULT WINAPI D3DXCreateEffectPool(LPD3DXEFFECTPOOL* ppPool) {
    if (!ppPool) return D3DERR_INVALIDCALL;
    *ppPool = new d3dx9fx::EffectPool();
    return S_OK;
}
