// ID3DXEffectPool: the value stores of parameters declared `shared`, by name, for the
// effects created with the pool.
#pragma once

#include <d3dx9.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "hlslc/Hlslc.h"

namespace d3dx9fx {

// The value of one parameter: numbers (row-major per element), a string or a texture.
struct ValueStore {
    std::vector<float> values;
    std::string text;
    IDirect3DBaseTexture9* texture = nullptr;  // referenced
    ~ValueStore() {
        if (texture) texture->Release();
    }
};

class EffectPool final : public ID3DXEffectPool {
public:
    STDMETHOD(QueryInterface)(REFIID riid, void** object) override;
    STDMETHOD_(ULONG, AddRef)() override;
    STDMETHOD_(ULONG, Release)() override;

    // The store of shared parameter p: the one an earlier effect made when its type and
    // shape are the same, else `made` (which then becomes the pool's).
    std::shared_ptr<ValueStore> Share(const hlslc::Parameter& p, std::shared_ptr<ValueStore> made);

private:
    struct Entry {
        hlslc::ParamType type;
        hlslc::ParamClass cls;
        uint32_t rows, columns, elements;
        std::shared_ptr<ValueStore> store;
    };
    ULONG refs = 1;
    std::map<std::string, Entry> entries;
};

}  // namespace d3dx9fx
