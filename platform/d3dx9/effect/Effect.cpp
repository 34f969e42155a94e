// ID3DXEffect: handles, parameter values, techniques and passes applied to the device,
// with the device state saved by Begin and restored by End.
//
// Sections: handles: our own name pointers, or names; values; techniques and passes.
#include "Effect.h"

#include <algorithm>
#include <cstring>

namespace d3dx9fx {

namespace {

// Vertex shader sampler s# is the device's sampler D3DVERTEXTEXTURESAMPLER0 + #.
DWORD VertexSamplerStage(uint32_t sampler) { return D3DVERTEXTEXTURESAMPLER0 + sampler; }

}  // namespace

Effect::Effect(IDirect3DDevice9* dev, hlslc::Effect compiled) : device(dev), fx(std::move(compiled)) {
    device->AddRef();
    for (const hlslc::Parameter& p : fx.parameters) {
        values.push_back(p.value);
        textures.push_back(nullptr);
        strings.emplace_back();
    }
    if (!fx.techniques.empty()) technique = 0;
}

HRESULT Effect::Create(std::string* error) {
    for (size_t k = 0; k < fx.shaders.size(); ++k) {
        const DWORD* tokens = reinterpret_cast<const DWORD*>(fx.shaders[k].tokens.data());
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
        shaders.push_back(ps);
        vertexShaders.push_back(vs);
    }
    return S_OK;
}

Effect::~Effect() {
    if (saved) saved->Release();
    for (IDirect3DBaseTexture9* t : textures)
        if (t) t->Release();
    for (IDirect3DPixelShader9* s : shaders)
        if (s) s->Release();
    for (IDirect3DVertexShader9* s : vertexShaders)
        if (s) s->Release();
    device->Release();
}

STDMETHODIMP Effect::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    if (IsEqualGUID(riid, IID_IUnknown)) {
        *object = static_cast<IUnknown*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) Effect::AddRef() { return ++refs; }

STDMETHODIMP_(ULONG) Effect::Release() {
    ULONG r = --refs;
    if (r == 0) delete this;
    return r;
}

// ---- handles: our own name pointers, or names ----

int Effect::ParamIndex(D3DXHANDLE h) const {
    if (!h) return -1;
    for (size_t i = 0; i < fx.parameters.size(); ++i)
        if (h == fx.parameters[i].name.c_str()) return static_cast<int>(i);
    for (size_t i = 0; i < fx.parameters.size(); ++i)
        if (fx.parameters[i].name == h) return static_cast<int>(i);
    return -1;
}

int Effect::TechniqueIndex(D3DXHANDLE h) const {
    if (!h) return -1;
    for (size_t i = 0; i < fx.techniques.size(); ++i)
        if (h == fx.techniques[i].name.c_str()) return static_cast<int>(i);
    for (size_t i = 0; i < fx.techniques.size(); ++i)
        if (fx.techniques[i].name == h) return static_cast<int>(i);
    return -1;
}

bool Effect::PassIndex(D3DXHANDLE h, int* t, int* p) const {
    for (size_t i = 0; i < fx.techniques.size(); ++i)
        for (size_t k = 0; k < fx.techniques[i].passes.size(); ++k)
            if (h && h == fx.techniques[i].passes[k].name.c_str()) {
                *t = static_cast<int>(i);
                *p = static_cast<int>(k);
                return true;
            }
    return false;
}

STDMETHODIMP Effect::GetDesc(D3DXEFFECT_DESC* d) {
    if (!d) return D3DERR_INVALIDCALL;
    d->Creator = creator.c_str();
    d->Parameters = static_cast<UINT>(fx.parameters.size());
    d->Techniques = static_cast<UINT>(fx.techniques.size());
    d->Functions = 0;
    return S_OK;
}

STDMETHODIMP Effect::GetParameterDesc(D3DXHANDLE h, D3DXPARAMETER_DESC* d) {
    int i = ParamIndex(h);
    if (i < 0 || !d) return D3DERR_INVALIDCALL;
    const hlslc::Parameter& p = fx.parameters[i];
    std::memset(d, 0, sizeof *d);
    d->Name = p.name.c_str();
    d->Semantic = p.semantic.empty() ? nullptr : p.semantic.c_str();
    static const D3DXPARAMETER_CLASS classes[] = {D3DXPC_SCALAR, D3DXPC_VECTOR, D3DXPC_MATRIX_ROWS,
                                                  D3DXPC_MATRIX_COLUMNS, D3DXPC_OBJECT, D3DXPC_STRUCT};
    static const D3DXPARAMETER_TYPE types[] = {D3DXPT_VOID,      D3DXPT_BOOL,    D3DXPT_INT,      D3DXPT_FLOAT,
                                               D3DXPT_STRING,    D3DXPT_TEXTURE, D3DXPT_TEXTURE2D, D3DXPT_SAMPLER,
                                               D3DXPT_SAMPLER2D, D3DXPT_VOID};
    d->Class = classes[p.cls];
    d->Type = types[p.type];
    d->Rows = p.rows;
    d->Columns = p.columns;
    d->Elements = p.elements;
    d->Bytes = p.cls == hlslc::PC_OBJECT ? 4 * std::max(1u, p.elements) : 4 * p.ValueCount();
    return S_OK;
}

STDMETHODIMP Effect::GetTechniqueDesc(D3DXHANDLE h, D3DXTECHNIQUE_DESC* d) {
    int i = TechniqueIndex(h);
    if (i < 0 || !d) return D3DERR_INVALIDCALL;
    d->Name = fx.techniques[i].name.c_str();
    d->Passes = static_cast<UINT>(fx.techniques[i].passes.size());
    d->Annotations = 0;
    return S_OK;
}

STDMETHODIMP Effect::GetPassDesc(D3DXHANDLE h, D3DXPASS_DESC* d) {
    int t, p;
    if (!d || !PassIndex(h, &t, &p)) return D3DERR_INVALIDCALL;
    d->Name = fx.techniques[t].passes[p].name.c_str();
    d->Annotations = 0;
    d->pVertexShaderFunction = nullptr;
    d->pPixelShaderFunction = nullptr;
    for (const hlslc::StateAssignment& a : fx.techniques[t].passes[p].states) {
        if (a.kind != hlslc::SK_PIXEL_SHADER && a.kind != hlslc::SK_VERTEX_SHADER) continue;
        const DWORD* tokens = a.value == UINT32_MAX ? nullptr : reinterpret_cast<const DWORD*>(fx.shaders[a.value].tokens.data());
        (a.kind == hlslc::SK_PIXEL_SHADER ? d->pPixelShaderFunction : d->pVertexShaderFunction) = tokens;
    }
    return S_OK;
}

STDMETHODIMP Effect::GetFunctionDesc(D3DXHANDLE, D3DXFUNCTION_DESC*) { return E_NOTIMPL; }

STDMETHODIMP_(D3DXHANDLE) Effect::GetParameter(D3DXHANDLE parent, UINT index) {
    if (parent || index >= fx.parameters.size()) return nullptr;
    return fx.parameters[index].name.c_str();
}

STDMETHODIMP_(D3DXHANDLE) Effect::GetParameterByName(D3DXHANDLE parent, LPCSTR name) {
    if (parent || !name) return nullptr;
    int i = ParamIndex(name);
    return i < 0 ? nullptr : fx.parameters[i].name.c_str();
}

STDMETHODIMP_(D3DXHANDLE) Effect::GetParameterBySemantic(D3DXHANDLE parent, LPCSTR semantic) {
    if (parent || !semantic) return nullptr;
    for (const hlslc::Parameter& p : fx.parameters)
        if (strcasecmp(p.semantic.c_str(), semantic) == 0) return p.name.c_str();
    return nullptr;
}

STDMETHODIMP_(D3DXHANDLE) Effect::GetParameterElement(D3DXHANDLE, UINT) { return nullptr; }

STDMETHODIMP_(D3DXHANDLE) Effect::GetTechnique(UINT index) {
    return index < fx.techniques.size() ? fx.techniques[index].name.c_str() : nullptr;
}

STDMETHODIMP_(D3DXHANDLE) Effect::GetTechniqueByName(LPCSTR name) {
    if (!name) return nullptr;
    for (const hlslc::Technique& t : fx.techniques)
        if (t.name == name) return t.name.c_str();
    return nullptr;
}

STDMETHODIMP_(D3DXHANDLE) Effect::GetPass(D3DXHANDLE h, UINT index) {
    int t = TechniqueIndex(h);
    if (t < 0 || index >= fx.techniques[t].passes.size()) return nullptr;
    return fx.techniques[t].passes[index].name.c_str();
}

STDMETHODIMP_(D3DXHANDLE) Effect::GetPassByName(D3DXHANDLE h, LPCSTR name) {
    int t = TechniqueIndex(h);
    if (t < 0 || !name) return nullptr;
    for (const hlslc::Pass& p : fx.techniques[t].passes)
        if (p.name == name) return p.name.c_str();
    return nullptr;
}

STDMETHODIMP_(D3DXHANDLE) Effect::GetFunction(UINT) { return nullptr; }
STDMETHODIMP_(D3DXHANDLE) Effect::GetFunctionByName(LPCSTR) { return nullptr; }
STDMETHODIMP_(D3DXHANDLE) Effect::GetAnnotation(D3DXHANDLE, UINT) { return nullptr; }
STDMETHODIMP_(D3DXHANDLE) Effect::GetAnnotationByName(D3DXHANDLE, LPCSTR) { return nullptr; }

// ---- values ----

HRESULT Effect::SetFloats(D3DXHANDLE h, const float* v, UINT count) {
    int i = ParamIndex(h);
    if (i < 0 || !v || fx.parameters[i].cls == hlslc::PC_OBJECT) return D3DERR_INVALIDCALL;
    std::vector<float>& dst = values[i];
    std::copy(v, v + std::min<size_t>(count, dst.size()), dst.begin());
    return S_OK;
}

HRESULT Effect::GetFloats(D3DXHANDLE h, float* v, UINT count) {
    int i = ParamIndex(h);
    if (i < 0 || !v || fx.parameters[i].cls == hlslc::PC_OBJECT) return D3DERR_INVALIDCALL;
    const std::vector<float>& src = values[i];
    size_t n = std::min<size_t>(count, src.size());
    std::copy(src.begin(), src.begin() + n, v);
    std::fill(v + n, v + count, 0.0f);
    return S_OK;
}

STDMETHODIMP Effect::SetValue(D3DXHANDLE h, LPCVOID data, UINT bytes) {
    int i = ParamIndex(h);
    if (i < 0 || !data) return D3DERR_INVALIDCALL;
    if (fx.parameters[i].cls == hlslc::PC_OBJECT) {
        if (bytes < sizeof(void*)) return D3DERR_INVALIDCALL;
        return SetTexture(h, *static_cast<IDirect3DBaseTexture9* const*>(data));
    }
    // The bytes are in the parameter's own type: INT or BOOL elements for int and bool.
    UINT n = bytes / 4;
    if (fx.parameters[i].type == hlslc::PT_INT) return SetIntArray(h, static_cast<const INT*>(data), n);
    if (fx.parameters[i].type == hlslc::PT_BOOL) return SetBoolArray(h, static_cast<const BOOL*>(data), n);
    std::vector<float> f(n);
    std::memcpy(f.data(), data, f.size() * 4);
    return SetFloats(h, f.data(), n);
}

STDMETHODIMP Effect::GetValue(D3DXHANDLE h, LPVOID data, UINT bytes) {
    if (!data) return D3DERR_INVALIDCALL;
    int i = ParamIndex(h);
    if (i >= 0 && fx.parameters[i].type == hlslc::PT_INT) return GetIntArray(h, static_cast<INT*>(data), bytes / 4);
    if (i >= 0 && fx.parameters[i].type == hlslc::PT_BOOL) return GetBoolArray(h, static_cast<BOOL*>(data), bytes / 4);
    std::vector<float> f(bytes / 4);
    HRESULT hr = GetFloats(h, f.data(), static_cast<UINT>(f.size()));
    if (SUCCEEDED(hr)) std::memcpy(data, f.data(), f.size() * 4);
    return hr;
}

STDMETHODIMP Effect::SetBool(D3DXHANDLE h, BOOL b) {
    float f = b ? 1.0f : 0.0f;
    return SetFloats(h, &f, 1);
}
STDMETHODIMP Effect::GetBool(D3DXHANDLE h, BOOL* pb) {
    float f;
    if (!pb) return D3DERR_INVALIDCALL;
    HRESULT hr = GetFloats(h, &f, 1);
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
    for (UINT k = 0; SUCCEEDED(hr) && k < n; ++k) pb[k] = f[k] != 0;
    return hr;
}
STDMETHODIMP Effect::SetInt(D3DXHANDLE h, INT n) {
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
    return SetFloats(h, &v->x, 4);
}
STDMETHODIMP Effect::GetVector(D3DXHANDLE h, D3DXVECTOR4* v) {
    if (!v) return D3DERR_INVALIDCALL;
    return GetFloats(h, &v->x, 4);
}
STDMETHODIMP Effect::SetVectorArray(D3DXHANDLE h, const D3DXVECTOR4* v, UINT n) {
    int i = ParamIndex(h);
    if (i < 0 || !v) return D3DERR_INVALIDCALL;
    // each element takes its own columns from consecutive vectors
    const hlslc::Parameter& p = fx.parameters[i];
    std::vector<float> f;
    for (UINT k = 0; k < n; ++k)
        for (UINT c = 0; c < p.columns && c < 4; ++c) f.push_back((&v[k].x)[c]);
    return SetFloats(h, f.data(), static_cast<UINT>(f.size()));
}
STDMETHODIMP Effect::GetVectorArray(D3DXHANDLE h, D3DXVECTOR4* v, UINT n) {
    int i = ParamIndex(h);
    if (i < 0 || !v) return D3DERR_INVALIDCALL;
    const hlslc::Parameter& p = fx.parameters[i];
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
    int i = ParamIndex(h);
    if (i < 0 || !m) return D3DERR_INVALIDCALL;
    const hlslc::Parameter& p = fx.parameters[i];
    std::vector<float> f;
    for (UINT k = 0; k < n; ++k) {
        const float* src = &m[k]._11;
        for (UINT r = 0; r < p.rows; ++r)
            for (UINT c = 0; c < p.columns; ++c) f.push_back(src[r * 4 + c]);
    }
    return SetFloats(h, f.data(), static_cast<UINT>(f.size()));
}
STDMETHODIMP Effect::GetMatrixArray(D3DXHANDLE h, D3DXMATRIX* m, UINT n) {
    int i = ParamIndex(h);
    if (i < 0 || !m) return D3DERR_INVALIDCALL;
    const hlslc::Parameter& p = fx.parameters[i];
    std::vector<float> f(static_cast<size_t>(n) * p.rows * p.columns);
    HRESULT hr = GetFloats(h, f.data(), static_cast<UINT>(f.size()));
    for (UINT k = 0; SUCCEEDED(hr) && k < n; ++k) {
        m[k] = D3DXMATRIX();
        float* dst = &m[k]._11;
        for (UINT r = 0; r < p.rows; ++r)
            for (UINT c = 0; c < p.columns; ++c) dst[r * 4 + c] = f[(k * p.rows + r) * p.columns + c];
    }
    return hr;
}
STDMETHODIMP Effect::SetMatrixTranspose(D3DXHANDLE h, const D3DXMATRIX* m) {
    if (!m) return D3DERR_INVALIDCALL;
    D3DXMATRIX t;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) (&t._11)[r * 4 + c] = (&m->_11)[c * 4 + r];
    return SetMatrix(h, &t);
}
STDMETHODIMP Effect::GetMatrixTranspose(D3DXHANDLE h, D3DXMATRIX* m) {
    if (!m) return D3DERR_INVALIDCALL;
    D3DXMATRIX t;
    HRESULT hr = GetMatrix(h, &t);
    for (int r = 0; SUCCEEDED(hr) && r < 4; ++r)
        for (int c = 0; c < 4; ++c) (&m->_11)[r * 4 + c] = (&t._11)[c * 4 + r];
    return hr;
}
STDMETHODIMP Effect::SetString(D3DXHANDLE h, LPCSTR s) {
    int i = ParamIndex(h);
    if (i < 0 || !s || fx.parameters[i].type != hlslc::PT_STRING) return D3DERR_INVALIDCALL;
    strings[i] = s;
    return S_OK;
}
STDMETHODIMP Effect::GetString(D3DXHANDLE h, LPCSTR* s) {
    int i = ParamIndex(h);
    if (i < 0 || !s || fx.parameters[i].type != hlslc::PT_STRING) return D3DERR_INVALIDCALL;
    *s = strings[i].c_str();
    return S_OK;
}
STDMETHODIMP Effect::SetTexture(D3DXHANDLE h, LPDIRECT3DBASETEXTURE9 t) {
    int i = ParamIndex(h);
    if (i < 0 || (fx.parameters[i].type != hlslc::PT_TEXTURE && fx.parameters[i].type != hlslc::PT_TEXTURE2D))
        return D3DERR_INVALIDCALL;
    if (t) t->AddRef();
    if (textures[i]) textures[i]->Release();
    textures[i] = t;
    return S_OK;
}
STDMETHODIMP Effect::GetTexture(D3DXHANDLE h, LPDIRECT3DBASETEXTURE9* t) {
    int i = ParamIndex(h);
    if (i < 0 || !t || (fx.parameters[i].type != hlslc::PT_TEXTURE && fx.parameters[i].type != hlslc::PT_TEXTURE2D))
        return D3DERR_INVALIDCALL;
    *t = textures[i];
    if (*t) (*t)->AddRef();
    return S_OK;
}
STDMETHODIMP Effect::SetPixelShader(D3DXHANDLE, LPDIRECT3DPIXELSHADER9) { return D3DERR_INVALIDCALL; }
STDMETHODIMP Effect::GetPixelShader(D3DXHANDLE, LPDIRECT3DPIXELSHADER9*) { return D3DERR_INVALIDCALL; }
STDMETHODIMP Effect::SetVertexShader(D3DXHANDLE, LPDIRECT3DVERTEXSHADER9) { return D3DERR_INVALIDCALL; }
STDMETHODIMP Effect::GetVertexShader(D3DXHANDLE, LPDIRECT3DVERTEXSHADER9*) { return D3DERR_INVALIDCALL; }

// ---- techniques and passes ----

STDMETHODIMP Effect::GetPool(LPD3DXEFFECTPOOL* pool) {
    if (!pool) return D3DERR_INVALIDCALL;
    *pool = nullptr;
    return S_OK;
}

STDMETHODIMP Effect::SetTechnique(D3DXHANDLE h) {
    int t = TechniqueIndex(h);
    if (t < 0 || begun) return D3DERR_INVALIDCALL;
    technique = t;
    return S_OK;
}

STDMETHODIMP_(D3DXHANDLE) Effect::GetCurrentTechnique() {
    return technique < 0 ? nullptr : fx.techniques[technique].name.c_str();
}

STDMETHODIMP Effect::ValidateTechnique(D3DXHANDLE h) { return TechniqueIndex(h) < 0 ? D3DERR_INVALIDCALL : S_OK; }

STDMETHODIMP Effect::FindNextValidTechnique(D3DXHANDLE h, D3DXHANDLE* next) {
    if (!next) return D3DERR_INVALIDCALL;
    int start = h ? TechniqueIndex(h) + 1 : 0;
    *next = start < static_cast<int>(fx.techniques.size()) ? fx.techniques[start].name.c_str() : nullptr;
    return S_OK;
}

STDMETHODIMP_(BOOL) Effect::IsParameterUsed(D3DXHANDLE h) {
    int i = ParamIndex(h);
    if (i < 0 || technique < 0) return FALSE;
    for (const hlslc::Pass& p : fx.techniques[technique].passes)
        for (const hlslc::StateAssignment& a : p.states)
            if (UsesParameter(a, i)) return TRUE;
    return FALSE;
}

// Whether a pass state names the parameter, or sets a shader that reads it.
bool Effect::UsesParameter(const hlslc::StateAssignment& a, int i) const {
    if (a.param == i) return true;
    if ((a.kind != hlslc::SK_PIXEL_SHADER && a.kind != hlslc::SK_VERTEX_SHADER) || a.value == UINT32_MAX) return false;
    const hlslc::Shader& s = fx.shaders[a.value];
    for (const hlslc::ConstantBinding& c : s.constants)
        if (c.param == i) return true;
    for (const hlslc::SamplerBinding& b : s.samplers) {
        if (b.param == i) return true;
        for (const hlslc::StateAssignment& ss : fx.parameters[b.param].samplerStates)
            if (ss.param == i) return true;
    }
    return false;
}

// Records, in a state block, every state the technique's passes may set, so that
// Capture takes the device's current values of exactly those; the Begin flags leave out
// the shaders or the sampler states.
void Effect::RecordStates(int t, DWORD flags) {
    const bool shaders = !(flags & D3DXFX_DONOTSAVESHADERSTATE), samplers = !(flags & D3DXFX_DONOTSAVESAMPLERSTATE);
    if (FAILED(device->BeginStateBlock())) return;
    auto samplerStates = [&](int param, DWORD stage) {
        if (!samplers) return;
        for (const hlslc::StateAssignment& s : fx.parameters[param].samplerStates) {
            if (s.kind == hlslc::SK_SAMPLER) device->SetSamplerState(stage, static_cast<D3DSAMPLERSTATETYPE>(s.state), s.value);
            else device->SetTexture(stage, nullptr);
        }
    };
    for (const hlslc::Pass& p : fx.techniques[t].passes)
        for (const hlslc::StateAssignment& a : p.states) {
            switch (a.kind) {
            case hlslc::SK_RENDER: device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(a.state), a.value); break;
            case hlslc::SK_TEXTURE: device->SetTexture(a.index, nullptr); break;
            case hlslc::SK_SAMPLER_BIND: samplerStates(a.param, a.index); break;
            case hlslc::SK_VERTEX_SHADER:
                if (shaders) device->SetVertexShader(nullptr);
                if (a.value != UINT32_MAX)
                    for (const hlslc::SamplerBinding& b : fx.shaders[a.value].samplers)
                        samplerStates(b.param, VertexSamplerStage(b.samplerIndex));
                break;
            case hlslc::SK_PIXEL_SHADER:
                if (shaders) device->SetPixelShader(nullptr);
                if (a.value != UINT32_MAX)
                    for (const hlslc::SamplerBinding& b : fx.shaders[a.value].samplers) samplerStates(b.param, b.samplerIndex);
                break;
            default: break;
            }
        }
    IDirect3DStateBlock9* block = nullptr;
    if (SUCCEEDED(device->EndStateBlock(&block)) && block) {
        if (SUCCEEDED(block->Capture())) saved = block;
        else block->Release();
    }
}

STDMETHODIMP Effect::Begin(UINT* passes, DWORD flags) {
    if (technique < 0 || begun) return D3DERR_INVALIDCALL;
    if (passes) *passes = static_cast<UINT>(fx.techniques[technique].passes.size());
    if (!(flags & D3DXFX_DONOTSAVESTATE)) RecordStates(technique, flags);
    begun = true;
    return S_OK;
}

void Effect::ApplySampler(int param, DWORD stage) {
    for (const hlslc::StateAssignment& s : fx.parameters[param].samplerStates) {
        if (s.kind == hlslc::SK_SAMPLER) device->SetSamplerState(stage, static_cast<D3DSAMPLERSTATETYPE>(s.state), s.value);
        else if (s.kind == hlslc::SK_TEXTURE && s.param >= 0) device->SetTexture(stage, textures[s.param]);
    }
}

void Effect::UploadConstants(const hlslc::Shader& shader) {
    const bool vertex = (shader.version >> 16) == 0xFFFE;
    auto upload = [&](UINT reg, const float* data, UINT count) {
        if (vertex) device->SetVertexShaderConstantF(reg, data, count);
        else device->SetPixelShaderConstantF(reg, data, count);
    };
    for (const hlslc::ConstantBinding& c : shader.constants) {
        const hlslc::Parameter& p = fx.parameters[c.param];
        const std::vector<float>& v = values[c.param];
        if (c.registerSet == hlslc::REGISTER_SET_INT4) {
            // A loop count: rep reads x; loop would read start 0 and step 1 from y and z.
            const int count[4] = {v.empty() ? 0 : static_cast<int>(v[0]), 0, 1, 0};
            if (vertex) device->SetVertexShaderConstantI(c.registerIndex, count, 1);
            else device->SetPixelShaderConstantI(c.registerIndex, count, 1);
            continue;
        }
        std::vector<float> regs(static_cast<size_t>(c.registerCount) * 4, 0.0f);
        if (!c.layout.empty()) {  // a struct: each component has its register and lane
            for (size_t k = 0; k < c.layout.size() && k < v.size(); ++k)
                if (c.layout[k] < regs.size()) regs[c.layout[k]] = v[k];
            upload(c.registerIndex, regs.data(), c.registerCount);
            continue;
        }
        bool matrix = p.cls == hlslc::PC_MATRIX_ROWS || p.cls == hlslc::PC_MATRIX_COLUMNS;
        uint32_t elements = p.elements ? p.elements : 1;
        uint32_t perElement = matrix ? (c.rowMajor ? p.rows : p.columns) : 1;
        for (uint32_t e = 0; e < elements; ++e)
            for (uint32_t r = 0; r < p.rows; ++r)
                for (uint32_t col = 0; col < p.columns; ++col) {
                    size_t src = (static_cast<size_t>(e) * p.rows + r) * p.columns + col;
                    uint32_t reg = e * perElement + (matrix ? (c.rowMajor ? r : col) : 0);
                    uint32_t lane = matrix ? (c.rowMajor ? col : r) : col;
                    if (reg < c.registerCount && src < v.size()) regs[reg * 4 + lane] = v[src];
                }
        upload(c.registerIndex, regs.data(), c.registerCount);
    }
}

STDMETHODIMP Effect::Pass(UINT n) {
    if (!begun || technique < 0 || n >= fx.techniques[technique].passes.size()) return D3DERR_INVALIDCALL;
    for (const hlslc::StateAssignment& a : fx.techniques[technique].passes[n].states) {
        switch (a.kind) {
        case hlslc::SK_RENDER: device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(a.state), a.value); break;
        case hlslc::SK_TEXTURE:
            if (a.param >= 0) device->SetTexture(a.index, textures[a.param]);
            break;
        case hlslc::SK_SAMPLER_BIND: ApplySampler(a.param, a.index); break;
        case hlslc::SK_VERTEX_SHADER:
            if (a.value == UINT32_MAX) {
                device->SetVertexShader(nullptr);
                break;
            }
            device->SetVertexShader(vertexShaders[a.value]);
            UploadConstants(fx.shaders[a.value]);
            for (const hlslc::SamplerBinding& b : fx.shaders[a.value].samplers)
                ApplySampler(b.param, VertexSamplerStage(b.samplerIndex));
            break;
        case hlslc::SK_PIXEL_SHADER:
            if (a.value == UINT32_MAX) {
                device->SetPixelShader(nullptr);
                break;
            }
            device->SetPixelShader(shaders[a.value]);
            UploadConstants(fx.shaders[a.value]);
            for (const hlslc::SamplerBinding& b : fx.shaders[a.value].samplers) ApplySampler(b.param, b.samplerIndex);
            break;
        default: break;
        }
    }
    return S_OK;
}

STDMETHODIMP Effect::End() {
    if (!begun) return D3DERR_INVALIDCALL;
    begun = false;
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
    if (saved) {
        saved->Release();
        saved = nullptr;
    }
    begun = false;
    return S_OK;
}

STDMETHODIMP Effect::OnResetDevice() { return S_OK; }

STDMETHODIMP Effect::CloneEffect(LPDIRECT3DDEVICE9 d, ID3DXEffect** out) {
    if (!d || !out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    Effect* e = new Effect(d, fx);
    e->values = values;
    e->strings = strings;
    for (size_t i = 0; i < textures.size(); ++i) e->SetTexture(fx.parameters[i].name.c_str(), textures[i]);
    HRESULT hr = e->Create(nullptr);
    if (FAILED(hr)) {
        e->Release();
        return hr;
    }
    *out = e;
    return S_OK;
}

}  // namespace d3dx9fx
