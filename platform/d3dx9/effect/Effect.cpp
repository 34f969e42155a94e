// ID3DXEffect: handles, parameter values, techniques and passes applied to the device,
// with the device state saved by Begin and restored by End.
//
// Handles and descriptions are in EffectHandles.cpp.
//
// Sections: values; techniques and passes.
#include "Effect.h"

#include <algorithm>
#include <cstring>

namespace d3dx9fx {

namespace {

// Vertex shader sampler s# is the device's sampler D3DVERTEXTEXTURESAMPLER0 + #.
DWORD VertexSamplerStage(uint32_t sampler) { return D3DVERTEXTEXTURESAMPLER0 + sampler; }

}  // namespace

// Takes a device reference that the destructor gives back, and builds the handles from the
// compiled data. No device shader exists until Create runs. The first technique becomes the
// current one; other methods treat a negative index as no technique.
Effect::Effect(IDirect3DDevice9* dev, hlslc::Effect compiled) : device(dev), fx(std::move(compiled)) {
    device->AddRef();
    MakeHandles();
    if (!fx.techniques.empty()) technique = 0;
}

// Creates a device shader for each compiled one, then fills the slots of the shader parameters
// from them. On failure it returns at once and leaves the shaders made so far in the vectors,
// where the destructor releases them, so the caller just releases the effect. The error pointer
// may be null.
HRESULT Effect::Create(std::string* error) {
    for (size_t k = 0; k < fx.shaders.size(); ++k) {
        const DWORD* tokens = reinterpret_cast<const DWORD*>(fx.shaders[k].tokens.data());
        // The high word of a version token tells the shader kind: 0xFFFE is a vertex shader, as in
        // 0xFFFE0300 for vs_3_0, and 0xFFFF a pixel shader.
        const bool vertex = (fx.shaders[k].version >> 16) == 0xFFFE;
        IDirect3DPixelShader9* ps = nullptr;
        IDirect3DVertexShader9* vs = nullptr;
        HRESULT hr = vertex ? device->CreateVertexShader(tokens, &vs) : device->CreatePixelShader(tokens, &ps);
        if (FAILED(hr)) {
            if (error)
                *error = std::string("error: the device rejected compiled ") + (vertex ? "vertex" : "pixel") + " shader " +
                         std::to_string(k) + "\n" + fx.shaders[k].listing;
            return hr;
        }
        // Both vectors grow together, one of the two pointers being null, so a compiled shader's
        // index is valid in either vector.
        shaders.push_back(ps);
        vertexShaders.push_back(vs);
    }
    for (size_t i = 0; i < fx.parameters.size(); ++i) {
        const hlslc::Parameter& p = fx.parameters[i];
        if (p.type != hlslc::PT_PIXELSHADER && p.type != hlslc::PT_VERTEXSHADER) continue;
        auto& slots = shaderParams[static_cast<int>(i)];
        for (uint32_t k : p.shaders) {
            IUnknown* object = nullptr;
            if (k < shaders.size()) object = shaders[k] ? static_cast<IUnknown*>(shaders[k]) : vertexShaders[k];
            // The slot holds its own reference beside the one in the vectors, because
            // SetPixelShader or SetVertexShader may later replace the slot's object alone.
            if (object) object->AddRef();
            slots.push_back({object, object ? k : UINT32_MAX});
        }
    }
    return S_OK;
}

Effect::~Effect() {
    if (saved) saved->Release();
    handles.clear();  // the stores release their textures
    for (IDirect3DPixelShader9* s : shaders)
        if (s) s->Release();
    for (IDirect3DVertexShader9* s : vertexShaders)
        if (s) s->Release();
    for (auto& param : shaderParams)
        for (ShaderSlot& slot : param.second)
            if (slot.shader) slot.shader->Release();
    if (pool) pool->Release();
    // The device goes last, after the objects that were created from it.
    device->Release();
}

STDMETHODIMP Effect::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    if (IsEqualGUID(riid, IID_IUnknown)) {
        *object = static_cast<IUnknown*>(this);
        // The pointer handed out carries its own reference, which the caller must release.
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) Effect::AddRef() { return ++refs; }

STDMETHODIMP_(ULONG) Effect::Release() {
    // The count is copied first because refs is gone once the object has deleted itself.
    ULONG r = --refs;
    if (r == 0) delete this;
    return r;
}

// ---- values ----

HRESULT Effect::SetFloats(D3DXHANDLE h, const float* v, UINT count) {
    // The float, int, bool, vector and matrix setters end here, since the store keeps components
    // of all these types as floats. Object parameters, such as textures and strings, are refused.
    const ParamRef* r = Ref(h);
    if (!r || !v || r->desc->cls == hlslc::PC_OBJECT) return D3DERR_INVALIDCALL;
    std::vector<float>& dst = r->store->values;
    // Copies no more than the caller gave, the parameter has and the store holds from the offset
    // on; surplus input is dropped and the call still succeeds. Four floats set on a
    // three-component parameter store three. The inner min keeps the unsigned subtraction from
    // wrapping when the offset lies past the end.
    size_t n = std::min<size_t>({count, r->desc->ValueCount(), dst.size() - std::min<size_t>(r->offset, dst.size())});
    std::copy(v, v + n, dst.begin() + r->offset);
    return S_OK;
}

HRESULT Effect::GetFloats(D3DXHANDLE h, float* v, UINT count) {
    const ParamRef* r = Ref(h);
    if (!r || !v || r->desc->cls == hlslc::PC_OBJECT) return D3DERR_INVALIDCALL;
    const std::vector<float>& src = r->store->values;
    size_t n = std::min<size_t>({count, r->desc->ValueCount(), src.size() - std::min<size_t>(r->offset, src.size())});
    std::copy(src.begin() + r->offset, src.begin() + r->offset + n, v);
    // The rest of the caller's array is zeroed: a two-component value of 5 and 7 read as four
    // floats gives 5, 7, 0, 0.
    std::fill(v + n, v + count, 0.0f);
    return S_OK;
}

STDMETHODIMP Effect::SetValue(D3DXHANDLE h, LPCVOID data, UINT bytes) {
    const ParamRef* r = Ref(h);
    if (!r || !data) return D3DERR_INVALIDCALL;
    // For textures and strings, data points to a pointer and not to the contents, so at least a
    // pointer's size is required. Numeric types go on to SetRawValue, which refuses input longer
    // than the parameter where SetFloats would cut it.
    switch (r->desc->type) {
    case hlslc::PT_TEXTURE:
    case hlslc::PT_TEXTURE2D:
        if (bytes < sizeof(void*)) return D3DERR_INVALIDCALL;
        return SetTexture(h, *static_cast<IDirect3DBaseTexture9* const*>(data));
    case hlslc::PT_STRING:
        if (bytes < sizeof(void*)) return D3DERR_INVALIDCALL;
        return SetString(h, *static_cast<const LPCSTR*>(data));
    default: break;
    }
    if (r->desc->cls == hlslc::PC_OBJECT) return D3DERR_INVALIDCALL;
    return SetRawValue(h, data, 0, bytes);
}

STDMETHODIMP Effect::GetValue(D3DXHANDLE h, LPVOID data, UINT bytes) {
    const ParamRef* r = Ref(h);
    if (!r || !data) return D3DERR_INVALIDCALL;
    switch (r->desc->type) {
    case hlslc::PT_TEXTURE:
    case hlslc::PT_TEXTURE2D:
        if (bytes < sizeof(void*)) return D3DERR_INVALIDCALL;
        // The texture comes back with a reference for the caller, as from GetTexture.
        return GetTexture(h, static_cast<IDirect3DBaseTexture9**>(data));
    case hlslc::PT_STRING:
        if (bytes < sizeof(void*)) return D3DERR_INVALIDCALL;
        return GetString(h, static_cast<LPCSTR*>(data));
    default: break;
    }
    if (r->desc->cls == hlslc::PC_OBJECT) return D3DERR_INVALIDCALL;
    // The bytes are in the parameter's own types: INT or BOOL components for int and bool.
    const std::vector<float>& src = r->store->values;
    // A partial component is not written: 10 bytes give 2 components. Bytes past the last whole
    // component or past the parameter's end stay untouched, unlike in GetFloats, which zeroes the
    // tail.
    UINT n = std::min<UINT>(bytes / 4, r->desc->ValueCount());
    for (UINT k = 0; k < n; ++k) {
        float f = r->offset + k < src.size() ? src[r->offset + k] : 0.0f;
        uint32_t bits;
        // The cast drops the fraction, so 2.7 reads as 2 and -2.7 as -2.
        if (r->desc->type == hlslc::PT_INT) bits = static_cast<uint32_t>(static_cast<INT>(f));
        else if (r->desc->type == hlslc::PT_BOOL) bits = f != 0 ? 1u : 0u;
        else std::memcpy(&bits, &f, 4);
        std::memcpy(static_cast<char*>(data) + 4 * k, &bits, 4);
    }
    return S_OK;
}

// Raw bytes into the value from a byte offset: components in the parameter's own types.
STDMETHODIMP Effect::SetRawValue(D3DXHANDLE h, LPCVOID data, UINT byteOffset, UINT bytes) {
    const ParamRef* r = Ref(h);
    if (!r || !data || r->desc->cls == hlslc::PC_OBJECT || byteOffset % 4 || bytes % 4) return D3DERR_INVALIDCALL;
    // The offset counts from the start of what the handle names. In a four-component parameter,
    // offset 8 with 8 bytes gives first 2 and count 2, so components 2 and 3 change; with 12 bytes
    // the sum is 5 and the call is refused before anything is written. Both numbers are at most
    // 2^30, so their sum cannot wrap.
    const size_t first = byteOffset / 4, count = bytes / 4;
    if (first + count > r->desc->ValueCount()) return D3DERR_INVALIDCALL;
    std::vector<float>& dst = r->store->values;
    for (size_t k = 0; k < count; ++k) {
        uint32_t bits;
        // Copying through memcpy lets the caller's data have any alignment.
        std::memcpy(&bits, static_cast<const char*>(data) + 4 * k, 4);
        float f;
        if (r->desc->type == hlslc::PT_INT) f = static_cast<float>(static_cast<INT>(bits));
        else if (r->desc->type == hlslc::PT_BOOL) f = bits ? 1.0f : 0.0f;
        else std::memcpy(&f, &bits, 4);
        if (r->offset + first + k < dst.size()) dst[r->offset + first + k] = f;
    }
    return S_OK;
}

STDMETHODIMP Effect::SetBool(D3DXHANDLE h, BOOL b) {
    // Any nonzero BOOL is stored as exactly 1.
    float f = b ? 1.0f : 0.0f;
    return SetFloats(h, &f, 1);
}
STDMETHODIMP Effect::GetBool(D3DXHANDLE h, BOOL* pb) {
    float f;
    if (!pb) return D3DERR_INVALIDCALL;
    HRESULT hr = GetFloats(h, &f, 1);
    // On failure the caller's variable keeps its old value; the other converting getters do the
    // same.
    if (SUCCEEDED(hr)) *pb = f != 0;
    return hr;
}
STDMETHODIMP Effect::SetBoolArray(D3DXHANDLE h, const BOOL* pb, UINT n) {
    if (!pb) return D3DERR_INVALIDCALL;
    std::vector<float> f(n);
    for (UINT k = 0; k < n; ++k) f[k] = pb[k] ? 1.0f : 0.0f;
    return SetFloats(h, f.data(), n);
}
STDMETHODIMP Effect::GetBoolArray(D3DXHANDLE h, BOOL* pb, UINT n) {
    if (!pb) return D3DERR_INVALIDCALL;
    std::vector<float> f(n);
    HRESULT hr = GetFloats(h, f.data(), n);
    // Entries past the parameter's end come back FALSE, because GetFloats fills them with 0.
    for (UINT k = 0; SUCCEEDED(hr) && k < n; ++k) pb[k] = f[k] != 0;
    return hr;
}
STDMETHODIMP Effect::SetInt(D3DXHANDLE h, INT n) {
    // A float holds whole numbers exactly up to 16777216 in magnitude; larger ones may be rounded
    // here.
    float f = static_cast<float>(n);
    return SetFloats(h, &f, 1);
}
STDMETHODIMP Effect::GetInt(D3DXHANDLE h, INT* pn) {
    float f;
    if (!pn) return D3DERR_INVALIDCALL;
    HRESULT hr = GetFloats(h, &f, 1);
    if (SUCCEEDED(hr)) *pn = static_cast<INT>(f);
    return hr;
}
STDMETHODIMP Effect::SetIntArray(D3DXHANDLE h, const INT* pn, UINT n) {
    if (!pn) return D3DERR_INVALIDCALL;
    std::vector<float> f(pn, pn + n);
    return SetFloats(h, f.data(), n);
}
STDMETHODIMP Effect::GetIntArray(D3DXHANDLE h, INT* pn, UINT n) {
    if (!pn) return D3DERR_INVALIDCALL;
    std::vector<float> f(n);
    HRESULT hr = GetFloats(h, f.data(), n);
    for (UINT k = 0; SUCCEEDED(hr) && k < n; ++k) pn[k] = static_cast<INT>(f[k]);
    return hr;
}
STDMETHODIMP Effect::SetFloat(D3DXHANDLE h, FLOAT f) { return SetFloats(h, &f, 1); }
STDMETHODIMP Effect::GetFloat(D3DXHANDLE h, FLOAT* pf) { return GetFloats(h, pf, 1); }
STDMETHODIMP Effect::SetFloatArray(D3DXHANDLE h, const FLOAT* pf, UINT n) { return SetFloats(h, pf, n); }
STDMETHODIMP Effect::GetFloatArray(D3DXHANDLE h, FLOAT* pf, UINT n) { return GetFloats(h, pf, n); }
STDMETHODIMP Effect::SetVector(D3DXHANDLE h, const D3DXVECTOR4* v) {
    if (!v) return D3DERR_INVALIDCALL;
    // Reads x, y, z and w as four consecutive floats; SetFloats keeps as many as the parameter
    // has, so a three-component one ignores w.
    return SetFloats(h, &v->x, 4);
}
STDMETHODIMP Effect::GetVector(D3DXHANDLE h, D3DXVECTOR4* v) {
    if (!v) return D3DERR_INVALIDCALL;
    return GetFloats(h, &v->x, 4);
}
STDMETHODIMP Effect::SetVectorArray(D3DXHANDLE h, const D3DXVECTOR4* v, UINT n) {
    const ParamRef* r = Ref(h);
    if (!r || !v) return D3DERR_INVALIDCALL;
    // each element takes its own columns from consecutive vectors
    const hlslc::Parameter& p = *r->desc;
    std::vector<float> f;
    // With 3 columns and n = 2 the list becomes x, y, z of the first vector and then x, y, z of
    // the second. Dropping w keeps the second element starting at component 3, where the packed
    // store expects it.
    for (UINT k = 0; k < n; ++k)
        for (UINT c = 0; c < p.columns && c < 4; ++c) f.push_back((&v[k].x)[c]);
    return SetFloats(h, f.data(), static_cast<UINT>(f.size()));
}
STDMETHODIMP Effect::GetVectorArray(D3DXHANDLE h, D3DXVECTOR4* v, UINT n) {
    const ParamRef* r = Ref(h);
    if (!r || !v) return D3DERR_INVALIDCALL;
    const hlslc::Parameter& p = *r->desc;
    // Widened before the multiplication, so the product is not computed in 32 bits where size_t is
    // larger.
    std::vector<float> f(static_cast<size_t>(n) * p.columns);
    HRESULT hr = GetFloats(h, f.data(), static_cast<UINT>(f.size()));
    for (UINT k = 0; SUCCEEDED(hr) && k < n; ++k) {
        v[k] = D3DXVECTOR4();
        for (UINT c = 0; c < p.columns && c < 4; ++c) (&v[k].x)[c] = f[k * p.columns + c];
    }
    return hr;
}
STDMETHODIMP Effect::SetMatrix(D3DXHANDLE h, const D3DXMATRIX* m) { return SetMatrixArray(h, m, 1); }
STDMETHODIMP Effect::GetMatrix(D3DXHANDLE h, D3DXMATRIX* m) { return GetMatrixArray(h, m, 1); }
STDMETHODIMP Effect::SetMatrixArray(D3DXHANDLE h, const D3DXMATRIX* m, UINT n) {
    const ParamRef* r = Ref(h);
    if (!r || !m) return D3DERR_INVALIDCALL;
    const hlslc::Parameter& p = *r->desc;
    std::vector<float> f;
    // A D3DXMATRIX always has four floats per row, while the store packs rows by the parameter's
    // own column count. For 3 rows and 2 columns, the source floats 0, 1, 4, 5, 8 and 9 become
    // components 0 to 5.
    for (UINT k = 0; k < n; ++k) {
        const float* src = &m[k]._11;
        // This r is the row and hides the handle's r, which is why the description was taken into
        // p before the loop.
        for (UINT r = 0; r < p.rows; ++r)
            for (UINT c = 0; c < p.columns; ++c) f.push_back(src[r * 4 + c]);
    }
    return SetFloats(h, f.data(), static_cast<UINT>(f.size()));
}
STDMETHODIMP Effect::GetMatrixArray(D3DXHANDLE h, D3DXMATRIX* m, UINT n) {
    const ParamRef* r = Ref(h);
    if (!r || !m) return D3DERR_INVALIDCALL;
    const hlslc::Parameter& p = *r->desc;
    std::vector<float> f(static_cast<size_t>(n) * p.rows * p.columns);
    HRESULT hr = GetFloats(h, f.data(), static_cast<UINT>(f.size()));
    for (UINT k = 0; SUCCEEDED(hr) && k < n; ++k) {
        m[k] = D3DXMATRIX();
        float* dst = &m[k]._11;
        // Undoes the packing of SetMatrixArray. With 3 rows and 2 columns, row 1, column 0 of the
        // second matrix is f[(1 * 3 + 1) * 2 + 0], which is f[8], and goes to float 4 of that
        // matrix.
        for (UINT r = 0; r < p.rows; ++r)
            for (UINT c = 0; c < p.columns; ++c) dst[r * 4 + c] = f[(k * p.rows + r) * p.columns + c];
    }
    return hr;
}
STDMETHODIMP Effect::SetMatrixTranspose(D3DXHANDLE h, const D3DXMATRIX* m) {
    if (!m) return D3DERR_INVALIDCALL;
    D3DXMATRIX t;
    // The whole 4x4 matrix is transposed before SetMatrix cuts it to the parameter's shape, so the
    // component at row 0, column 1 comes from _21 of the caller's matrix.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) (&t._11)[r * 4 + c] = (&m->_11)[c * 4 + r];
    return SetMatrix(h, &t);
}
STDMETHODIMP Effect::GetMatrixTranspose(D3DXHANDLE h, D3DXMATRIX* m) {
    if (!m) return D3DERR_INVALIDCALL;
    D3DXMATRIX t;
    HRESULT hr = GetMatrix(h, &t);
    // Works from the copy in t, because transposing in place would overwrite elements still to be
    // read.
    for (int r = 0; SUCCEEDED(hr) && r < 4; ++r)
        for (int c = 0; c < 4; ++c) (&m->_11)[r * 4 + c] = (&t._11)[c * 4 + r];
    return hr;
}
STDMETHODIMP Effect::SetString(D3DXHANDLE h, LPCSTR text) {
    const ParamRef* r = Ref(h);
    // A store has one text, so a string array is refused as a whole.
    if (!r || !text || r->desc->type != hlslc::PT_STRING || r->desc->elements) return D3DERR_INVALIDCALL;
    r->store->text = text;
    return S_OK;
}
STDMETHODIMP Effect::GetString(D3DXHANDLE h, LPCSTR* text) {
    const ParamRef* r = Ref(h);
    // The pointer returned leads into the store's own text. The caller must not free it, and
    // should copy the text if it is needed after the next SetString.
    if (!r || !text || r->desc->type != hlslc::PT_STRING || r->desc->elements) return D3DERR_INVALIDCALL;
    *text = r->store->text.c_str();
    return S_OK;
}

namespace {
bool IsTexture(const hlslc::Parameter& p) { return p.type == hlslc::PT_TEXTURE || p.type == hlslc::PT_TEXTURE2D; }
}  // namespace

STDMETHODIMP Effect::SetTexture(D3DXHANDLE h, LPDIRECT3DBASETEXTURE9 t) {
    int i = ParamIndex(h);
    if (i < 0 || !IsTexture(fx.parameters[i])) return D3DERR_INVALIDCALL;
    // The new texture is referenced before the old one is released. If both are the same object
    // and the store has its last reference, the reverse order would destroy it. A null texture
    // just empties the store.
    if (t) t->AddRef();
    ValueStore& store = *roots[i]->store;
    if (store.texture) store.texture->Release();
    store.texture = t;
    return S_OK;
}
STDMETHODIMP Effect::GetTexture(D3DXHANDLE h, LPDIRECT3DBASETEXTURE9* t) {
    int i = ParamIndex(h);
    if (i < 0 || !t || !IsTexture(fx.parameters[i])) return D3DERR_INVALIDCALL;
    *t = TextureOf(i);
    // The caller owns this reference and must release it; an unset texture gives null and S_OK.
    if (*t) (*t)->AddRef();
    return S_OK;
}

// The shader slot a handle names: a shader parameter of the type, or one element of an array.
static Effect::ShaderSlot* SlotNamed(std::map<int, std::vector<Effect::ShaderSlot>>& params, const ParamRef* r,
                                     hlslc::ParamType type) {
    // A handle to a whole shader array is refused, as elements is nonzero there. For a single
    // element the offset is its index among the slots, so offset 2 picks the third shader.
    if (!r || r->root < 0 || r->desc->type != type || r->desc->elements) return nullptr;
    auto it = params.find(r->root);
    return it == params.end() || r->offset >= it->second.size() ? nullptr : &it->second[r->offset];
}

// Puts `object` (referenced) in the slot; the compiled shader's constants and samplers apply
// while it is the one set.
template <typename T>
static void FillSlot(Effect::ShaderSlot& slot, T* object, const std::vector<T*>& compiled) {
    // Referenced before the old one is released, since both may be the same object.
    if (object) object->AddRef();
    if (slot.shader) slot.shader->Release();
    // UINT32_MAX marks a shader that this effect did not compile, or none; Pass then sets the
    // object but uploads no constants for it.
    slot = {object, UINT32_MAX};
    // Putting back one of the effect's own shaders finds its index again, so its constants apply
    // once more. The test on object keeps a null from matching the null entries held for the other
    // shader kind.
    for (size_t k = 0; k < compiled.size(); ++k)
        if (object && compiled[k] == object) slot.compiled = static_cast<uint32_t>(k);
}

// The shader a shader parameter holds, with a reference for the caller.
template <typename T>
static HRESULT ReadSlot(const Effect::ShaderSlot* slot, T** out) {
    // The cast to T relies on SlotNamed having matched the parameter's type. An empty slot is no
    // error: it yields null and S_OK.
    if (!slot || !out) return D3DERR_INVALIDCALL;
    *out = static_cast<T*>(slot->shader);
    if (*out) (*out)->AddRef();
    return S_OK;
}

STDMETHODIMP Effect::SetPixelShader(D3DXHANDLE h, LPDIRECT3DPIXELSHADER9 ps) {
    ShaderSlot* slot = SlotNamed(shaderParams, Ref(h), hlslc::PT_PIXELSHADER);
    if (!slot) return D3DERR_INVALIDCALL;
    FillSlot(*slot, ps, shaders);
    return S_OK;
}
STDMETHODIMP Effect::GetPixelShader(D3DXHANDLE h, LPDIRECT3DPIXELSHADER9* ps) {
    return ReadSlot(SlotNamed(shaderParams, Ref(h), hlslc::PT_PIXELSHADER), ps);
}
STDMETHODIMP Effect::SetVertexShader(D3DXHANDLE h, LPDIRECT3DVERTEXSHADER9 vs) {
    ShaderSlot* slot = SlotNamed(shaderParams, Ref(h), hlslc::PT_VERTEXSHADER);
    if (!slot) return D3DERR_INVALIDCALL;
    FillSlot(*slot, vs, vertexShaders);
    return S_OK;
}
STDMETHODIMP Effect::GetVertexShader(D3DXHANDLE h, LPDIRECT3DVERTEXSHADER9* vs) {
    return ReadSlot(SlotNamed(shaderParams, Ref(h), hlslc::PT_VERTEXSHADER), vs);
}

// ---- techniques and passes ----

STDMETHODIMP Effect::GetPool(LPD3DXEFFECTPOOL* out) {
    if (!out) return D3DERR_INVALIDCALL;
    *out = pool;
    if (pool) pool->AddRef();
    return S_OK;
}

STDMETHODIMP Effect::SetTechnique(D3DXHANDLE h) {
    int t = TechniqueIndex(h);
    // Refused between Begin and End, because the saved state was recorded for the technique
    // current at Begin.
    if (t < 0 || begun) return D3DERR_INVALIDCALL;
    technique = t;
    return S_OK;
}

STDMETHODIMP_(D3DXHANDLE) Effect::GetCurrentTechnique() {
    // The technique's name serves as its handle; the string belongs to the effect and must not
    // outlive it in the caller's hands.
    return technique < 0 ? nullptr : fx.techniques[technique].name.c_str();
}

STDMETHODIMP Effect::ValidateTechnique(D3DXHANDLE h) { return TechniqueIndex(h) < 0 ? D3DERR_INVALIDCALL : S_OK; }

STDMETHODIMP Effect::FindNextValidTechnique(D3DXHANDLE h, D3DXHANDLE* next) {
    if (!next) return D3DERR_INVALIDCALL;
    // A null handle begins at technique 0. After the last one, start equals the count and the
    // result is null with S_OK, which ends a caller's loop.
    int start = h ? TechniqueIndex(h) + 1 : 0;
    *next = start < static_cast<int>(fx.techniques.size()) ? fx.techniques[start].name.c_str() : nullptr;
    return S_OK;
}

// The compiled shader a shader state applies now: its own, or that of the shader
// parameter's element (picked by the selector's current value, clamped to the array).
const Effect::ShaderSlot* Effect::SlotOf(const hlslc::StateAssignment& a) const {
    auto it = shaderParams.find(a.param);
    // An empty list must be turned away here, because the clamp below would still yield index 0.
    if (a.param < 0 || it == shaderParams.end() || it->second.empty()) return nullptr;
    int64_t e = a.value;
    // The selector's first component picks the element, its fraction dropped; a selector without
    // values picks element 0.
    if (a.selector >= 0) e = Values(a.selector).empty() ? 0 : static_cast<int64_t>(Values(a.selector)[0]);
    // With three elements, a selector of 7 gives 2 and one of -1 gives 0. The signed 64-bit type
    // keeps a negative value negative until it is clamped.
    e = std::max<int64_t>(0, std::min<int64_t>(e, static_cast<int64_t>(it->second.size()) - 1));
    return &it->second[static_cast<size_t>(e)];
}

uint32_t Effect::ShaderOf(const hlslc::StateAssignment& a) const {
    // Without a parameter the state's value is itself the index of the compiled shader. Otherwise
    // UINT32_MAX tells the callers that there is no compiled shader whose constants and samplers
    // would apply.
    if (a.param < 0) return a.value;
    const ShaderSlot* slot = SlotOf(a);
    return slot ? slot->compiled : UINT32_MAX;
}

// Every compiled shader a shader state may apply: all elements when a selector picks one.
std::vector<uint32_t> Effect::ShadersOf(const hlslc::StateAssignment& a) const {
    if (a.param < 0 || a.selector < 0) {
        uint32_t s = ShaderOf(a);
        return s == UINT32_MAX ? std::vector<uint32_t>{} : std::vector<uint32_t>{s};
    }
    // The selector's value can change between Begin and Pass, so saving state must allow for all
    // the elements and not just the one picked now.
    std::vector<uint32_t> out;
    auto it = shaderParams.find(a.param);
    if (it != shaderParams.end())
        for (const ShaderSlot& slot : it->second)
            if (slot.compiled != UINT32_MAX) out.push_back(slot.compiled);
    return out;
}

// An element or member is used when its parameter is.
STDMETHODIMP_(BOOL) Effect::IsParameterUsed(D3DXHANDLE h) {
    const ParamRef* r = Ref(h);
    // Usage is tracked by whole parameter, so the handle is reduced to its root; -1 covers an
    // unknown handle.
    const int i = r ? r->root : -1;
    if (i < 0 || technique < 0) return FALSE;
    for (const hlslc::Pass& p : fx.techniques[technique].passes)
        for (const hlslc::StateAssignment& a : p.states)
            if (UsesParameter(a, i)) return TRUE;
    return FALSE;
}

// Whether the state names parameter i, or a shader it may apply reads it.
bool Effect::UsesParameter(const hlslc::StateAssignment& a, int i) const {
    if (a.param == i || a.selector == i) return true;
    if (a.kind != hlslc::SK_PIXEL_SHADER && a.kind != hlslc::SK_VERTEX_SHADER) return false;
    for (uint32_t k : ShadersOf(a)) {
        const hlslc::Shader& s = fx.shaders[k];
        for (const hlslc::ConstantBinding& c : s.constants)
            if (c.param == i) return true;
        for (const hlslc::SamplerBinding& b : s.samplers) {
            if (b.param == i) return true;
            // A texture may be reached just through a sampler, whose own states name it; that
            // counts as use too.
            for (const hlslc::StateAssignment& ss : fx.parameters[b.param].samplerStates)
                if (ss.param == i) return true;
        }
    }
    return false;
}

// Records, in a state block, every state the technique's passes may set, so that
// Capture takes the device's current values of exactly those; the Begin flags leave out
// the shaders or the sampler states.
void Effect::RecordStates(int t, DWORD flags) {
    const bool shaders = !(flags & D3DXFX_DONOTSAVESHADERSTATE), samplers = !(flags & D3DXFX_DONOTSAVESAMPLERSTATE);
    // Between BeginStateBlock and EndStateBlock the Set calls are recorded and not applied, so the
    // nulls below do not unbind anything. If recording cannot start, saved stays null and End
    // restores nothing.
    if (FAILED(device->BeginStateBlock())) return;
    // Records the states that ApplySampler may set at this stage. The sampler flag leaves out the
    // textures bound through samplers as well as their sampler states.
    auto samplerStates = [&](int param, DWORD stage) {
        if (!samplers) return;
        for (const hlslc::StateAssignment& s : fx.parameters[param].samplerStates) {
            if (s.kind == hlslc::SK_SAMPLER) device->SetSamplerState(stage, static_cast<D3DSAMPLERSTATETYPE>(s.state), s.value);
            else device->SetTexture(stage, nullptr);
        }
    };
    // All passes are covered at once, since the caller may run any of them, in any order, before
    // End.
    for (const hlslc::Pass& p : fx.techniques[t].passes)
        for (const hlslc::StateAssignment& a : p.states) {
            switch (a.kind) {
            case hlslc::SK_RENDER: device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(a.state), a.value); break;
            case hlslc::SK_TEXTURE: device->SetTexture(a.index, nullptr); break;
            case hlslc::SK_SAMPLER_BIND: samplerStates(a.param, a.index); break;
            case hlslc::SK_VERTEX_SHADER:
                if (shaders) device->SetVertexShader(nullptr);
                // Sampler stages are recorded even when the shaders themselves are left out,
                // because the two flags are independent.
                for (uint32_t k : ShadersOf(a))
                    for (const hlslc::SamplerBinding& b : fx.shaders[k].samplers)
                        samplerStates(b.param, VertexSamplerStage(b.samplerIndex));
                break;
            case hlslc::SK_PIXEL_SHADER:
                if (shaders) device->SetPixelShader(nullptr);
                for (uint32_t k : ShadersOf(a))
                    for (const hlslc::SamplerBinding& b : fx.shaders[k].samplers) samplerStates(b.param, b.samplerIndex);
                break;
            default: break;
            }
        }
    IDirect3DStateBlock9* block = nullptr;
    if (SUCCEEDED(device->EndStateBlock(&block)) && block) {
        // Capture replaces the values given while recording with the device's current ones. A
        // block that failed to capture must not be kept, or End would apply those recorded values.
        if (SUCCEEDED(block->Capture())) saved = block;
        else block->Release();
    }
}

STDMETHODIMP Effect::Begin(UINT* passes, DWORD flags) {
    if (technique < 0 || begun) return D3DERR_INVALIDCALL;
    if (passes) *passes = static_cast<UINT>(fx.techniques[technique].passes.size());
    // Must come before the first Pass, while the device still has the application's state.
    if (!(flags & D3DXFX_DONOTSAVESTATE)) RecordStates(technique, flags);
    begun = true;
    return S_OK;
}

void Effect::ApplySampler(int param, DWORD stage) {
    for (const hlslc::StateAssignment& s : fx.parameters[param].samplerStates) {
        if (s.kind == hlslc::SK_SAMPLER) device->SetSamplerState(stage, static_cast<D3DSAMPLERSTATETYPE>(s.state), s.value);
        else if (s.kind == hlslc::SK_TEXTURE && s.param >= 0) device->SetTexture(stage, TextureOf(s.param));
    }
}

void Effect::UploadConstants(const hlslc::Shader& shader) {
    const bool vertex = (shader.version >> 16) == 0xFFFE;
    // Vertex and pixel constants live in separate register files, so the shader's kind decides
    // which one is written. The count is in registers of four floats.
    auto upload = [&](UINT reg, const float* data, UINT count) {
        if (vertex) device->SetVertexShaderConstantF(reg, data, count);
        else device->SetPixelShaderConstantF(reg, data, count);
    };
    for (const hlslc::ConstantBinding& c : shader.constants) {
        const hlslc::Parameter& p = fx.parameters[c.param];
        const std::vector<float>& v = Values(c.param);
        if (c.registerSet == hlslc::REGISTER_SET_INT4) {
            // A loop count: rep reads x; loop would read start 0 and step 1 from y and z.
            const int count[4] = {v.empty() ? 0 : static_cast<int>(v[0]), 0, 1, 0};
            if (vertex) device->SetVertexShaderConstantI(c.registerIndex, count, 1);
            else device->SetPixelShaderConstantI(c.registerIndex, count, 1);
            continue;
        }
        // Starts as zeros, so lanes without a component are uploaded as 0: a three-component
        // vector gets w = 0.
        std::vector<float> regs(static_cast<size_t>(c.registerCount) * 4, 0.0f);
        if (!c.layout.empty()) {  // a struct: each component has its register and lane
            // Each layout entry is a flat float index, register times 4 plus lane, so 6 means
            // register 1, lane z. Entries outside the bound registers are skipped.
            for (size_t k = 0; k < c.layout.size() && k < v.size(); ++k)
                if (c.layout[k] < regs.size()) regs[c.layout[k]] = v[k];
            upload(c.registerIndex, regs.data(), c.registerCount);
            continue;
        }
        bool matrix = p.cls == hlslc::PC_MATRIX_ROWS || p.cls == hlslc::PC_MATRIX_COLUMNS;
        uint32_t elements = p.elements ? p.elements : 1;
        // The registers one array element takes: a matrix of 4 rows and 3 columns needs 4 when
        // stored by rows and 3 when stored by columns; anything else needs 1.
        uint32_t perElement = matrix ? (c.rowMajor ? p.rows : p.columns) : 1;
        for (uint32_t e = 0; e < elements; ++e)
            for (uint32_t r = 0; r < p.rows; ++r)
                for (uint32_t col = 0; col < p.columns; ++col) {
                    // The store is packed by rows whichever way the registers are laid out. For
                    // element 1, row 2, column 1 of a 4-row, 3-column matrix array, src is (1 * 4
                    // + 2) * 3 + 1 = 19. Stored by columns it goes to register 1 * 3 + 1 = 4, lane
                    // 2; stored by rows, to register 1 * 4 + 2 = 6, lane 1.
                    size_t src = (static_cast<size_t>(e) * p.rows + r) * p.columns + col;
                    uint32_t reg = e * perElement + (matrix ? (c.rowMajor ? r : col) : 0);
                    uint32_t lane = matrix ? (c.rowMajor ? col : r) : col;
                    // The binding may have fewer registers than the full parameter fills;
                    // components beyond them are dropped, as the copy would otherwise run past
                    // regs.
                    if (reg < c.registerCount && src < v.size()) regs[reg * 4 + lane] = v[src];
                }
        // An array uploads only the elements SetArrayRange left it.
        auto range = arrayRanges.find(c.param);
        UINT first = 0, count = c.registerCount;
        if (range != arrayRanges.end() && p.elements) {
            // The range counts elements, the upload registers. With 3 registers per element, 12
            // bound registers and the range 2 to 5, first is 6 and count is min(15, 12) - 6 = 6.
            // Clamping both ends keeps the unsigned difference from wrapping, since start is never
            // above end.
            first = std::min<UINT>(range->second.first * perElement, c.registerCount);
            count = std::min<UINT>(range->second.second * perElement, c.registerCount) - first;
        }
        // The register and the data advance together by first, so the remaining elements keep
        // their usual registers. An empty range uploads nothing.
        if (count) upload(c.registerIndex + first, regs.data() + size_t(first) * 4, count);
    }
}

STDMETHODIMP Effect::SetArrayRange(D3DXHANDLE h, UINT start, UINT end) {
    int i = ParamIndex(h);
    // The range includes start and excludes end. Equal values are allowed and stop the array from
    // being uploaded; end may equal the element count.
    if (i < 0 || !fx.parameters[i].elements || start > end || end > fx.parameters[i].elements) return D3DERR_INVALIDCALL;
    arrayRanges[i] = {start, end};
    return S_OK;
}

STDMETHODIMP Effect::Pass(UINT n) {
    // Parameter values are read while the pass is applied, so a value set afterwards reaches the
    // device with the next call to Pass.
    if (!begun || technique < 0 || n >= fx.techniques[technique].passes.size()) return D3DERR_INVALIDCALL;
    for (const hlslc::StateAssignment& a : fx.techniques[technique].passes[n].states) {
        switch (a.kind) {
        case hlslc::SK_RENDER: device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(a.state), a.value); break;
        case hlslc::SK_TEXTURE:
            if (a.param >= 0) device->SetTexture(a.index, TextureOf(a.param));
            break;
        case hlslc::SK_SAMPLER_BIND: ApplySampler(a.param, a.index); break;
        case hlslc::SK_VERTEX_SHADER:
        case hlslc::SK_PIXEL_SHADER: {
            const bool vertex = a.kind == hlslc::SK_VERTEX_SHADER;
            const uint32_t k = ShaderOf(a);
            // Covers a shader named directly by the state; UINT32_MAX leaves a null object.
            IUnknown* object = k == UINT32_MAX ? nullptr : vertex ? static_cast<IUnknown*>(vertexShaders[k]) : shaders[k];
            if (a.param >= 0) {  // the shader set on the parameter, which may be the application's
                const ShaderSlot* slot = SlotOf(a);
                object = slot ? slot->shader : nullptr;
            }
            // A null object is passed on as well, which unbinds the current shader of that kind.
            if (vertex) device->SetVertexShader(static_cast<IDirect3DVertexShader9*>(object));
            else device->SetPixelShader(static_cast<IDirect3DPixelShader9*>(object));
            // With no compiled shader behind the object there is no table of constants or samplers
            // to work from, so its registers are left as they are.
            if (k == UINT32_MAX) break;
            UploadConstants(fx.shaders[k]);
            for (const hlslc::SamplerBinding& b : fx.shaders[k].samplers)
                ApplySampler(b.param, vertex ? VertexSamplerStage(b.samplerIndex) : b.samplerIndex);
            break;
        }
        default: break;
        }
    }
    return S_OK;
}

STDMETHODIMP Effect::End() {
    if (!begun) return D3DERR_INVALIDCALL;
    begun = false;
    // Null when Begin was told not to save or the recording failed. Each Begin makes a new block,
    // so this one is released after use.
    if (saved) {
        saved->Apply();
        saved->Release();
        saved = nullptr;
    }
    return S_OK;
}

STDMETHODIMP Effect::GetDevice(LPDIRECT3DDEVICE9* d) {
    if (!d) return D3DERR_INVALIDCALL;
    *d = device;
    device->AddRef();
    return S_OK;
}

// The effect owns nothing in the default pool; a saved state block does not survive a reset.
STDMETHODIMP Effect::OnLostDevice() {
    // The block is released without being applied, because a device cannot be reset while state
    // blocks exist.
    if (saved) {
        saved->Release();
        saved = nullptr;
    }
    // Clearing this lets the application call Begin again after the reset without a matching End.
    begun = false;
    return S_OK;
}

STDMETHODIMP Effect::OnResetDevice() { return S_OK; }

STDMETHODIMP Effect::CloneEffect(LPDIRECT3DDEVICE9 d, ID3DXEffect** out) {
    if (!d || !out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    // The constructor takes the compiled data by value, so the clone gets its own copy and this
    // effect keeps its data. The same data gives the same parameter order, which lets the loop
    // below pair the roots by index.
    Effect* e = new Effect(d, fx);
    for (size_t i = 0; i < roots.size(); ++i) {
        e->roots[i]->store->values = roots[i]->store->values;
        e->roots[i]->store->text = roots[i]->store->text;
        // Going through SetTexture gives the clone its own reference. For parameters that are not
        // textures the call is refused without effect, so its result is not checked.
        e->SetTexture(fx.parameters[i].name.c_str(), TextureOf(static_cast<int>(i)));
    }
    e->UsePool(pool);
    // The clone needs its own shaders because it may be bound to another device. No error text is
    // asked for, as this call has no way to return one.
    HRESULT hr = e->Create(nullptr);
    if (FAILED(hr)) {
        e->Release();
        return hr;
    }
    *out = e;
    return S_OK;
}

}  // namespace d3dx9fx
