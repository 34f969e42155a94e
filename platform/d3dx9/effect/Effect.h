// The ID3DXEffect implementation over a compiled hlslc::Effect: parameter storage,
// techniques, and applying passes to a device.
#pragma once

#include <d3dx9.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "EffectPool.h"
#include "hlslc/Hlslc.h"

namespace d3dx9fx {

// What a parameter handle names: a parameter, one element or member of one (at a value
// offset in its root's store), or an annotation (with a store of its own).
struct ParamRef {
    std::string path;                   // "p", "p[2]", "s.m"; its c_str() is the handle
    const hlslc::Parameter* desc = nullptr;
    hlslc::Parameter element;           // desc of an array element (desc points here)
    int root = -1;                      // the top-level parameter, -1 for an annotation
    uint32_t offset = 0;                // first value component in the store
    std::shared_ptr<ValueStore> store;
    std::map<uint32_t, const ParamRef*> children;  // elements and members made so far
};

class Effect final : public ID3DXEffect {
public:
    // Takes the compiled effect; Create makes the device objects (pixel and vertex shaders).
    Effect(IDirect3DDevice9* device, hlslc::Effect compiled);
    // Call it once: a second call would append another set of shaders. The error pointer may be
    // null, and on failure the owner still has to release the effect.
    HRESULT Create(std::string* error);

    // IUnknown
    STDMETHOD(QueryInterface)(REFIID riid, void** object) override;
    STDMETHOD_(ULONG, AddRef)() override;
    // The only way to destroy the effect, at a count of zero.
    STDMETHOD_(ULONG, Release)() override;

    // ID3DXBaseEffect
    STDMETHOD(GetDesc)(D3DXEFFECT_DESC* pDesc) override;
    STDMETHOD(GetParameterDesc)(D3DXHANDLE hParameter, D3DXPARAMETER_DESC* pDesc) override;
    STDMETHOD(GetTechniqueDesc)(D3DXHANDLE hTechnique, D3DXTECHNIQUE_DESC* pDesc) override;
    STDMETHOD(GetPassDesc)(D3DXHANDLE hPass, D3DXPASS_DESC* pDesc) override;
    STDMETHOD(GetFunctionDesc)(D3DXHANDLE hShader, D3DXFUNCTION_DESC* pDesc) override;
    STDMETHOD_(D3DXHANDLE, GetParameter)(D3DXHANDLE hParameter, UINT Index) override;
    STDMETHOD_(D3DXHANDLE, GetParameterByName)(D3DXHANDLE hParameter, LPCSTR pName) override;
    STDMETHOD_(D3DXHANDLE, GetParameterBySemantic)(D3DXHANDLE hParameter, LPCSTR pSemantic) override;
    STDMETHOD_(D3DXHANDLE, GetParameterElement)(D3DXHANDLE hParameter, UINT Index) override;
    STDMETHOD_(D3DXHANDLE, GetTechnique)(UINT Index) override;
    STDMETHOD_(D3DXHANDLE, GetTechniqueByName)(LPCSTR pName) override;
    STDMETHOD_(D3DXHANDLE, GetPass)(D3DXHANDLE hTechnique, UINT Index) override;
    STDMETHOD_(D3DXHANDLE, GetPassByName)(D3DXHANDLE hTechnique, LPCSTR pName) override;
    STDMETHOD_(D3DXHANDLE, GetFunction)(UINT Index) override;
    STDMETHOD_(D3DXHANDLE, GetFunctionByName)(LPCSTR pName) override;
    STDMETHOD_(D3DXHANDLE, GetAnnotation)(D3DXHANDLE hObject, UINT Index) override;
    STDMETHOD_(D3DXHANDLE, GetAnnotationByName)(D3DXHANDLE hObject, LPCSTR pName) override;
    STDMETHOD(SetValue)(D3DXHANDLE hParameter, LPCVOID pData, UINT Bytes) override;
    STDMETHOD(GetValue)(D3DXHANDLE hParameter, LPVOID pData, UINT Bytes) override;
    STDMETHOD(SetBool)(D3DXHANDLE hParameter, BOOL b) override;
    STDMETHOD(GetBool)(D3DXHANDLE hParameter, BOOL* pb) override;
    STDMETHOD(SetBoolArray)(D3DXHANDLE hParameter, const BOOL* pb, UINT Count) override;
    STDMETHOD(GetBoolArray)(D3DXHANDLE hParameter, BOOL* pb, UINT Count) override;
    STDMETHOD(SetInt)(D3DXHANDLE hParameter, INT n) override;
    STDMETHOD(GetInt)(D3DXHANDLE hParameter, INT* pn) override;
    STDMETHOD(SetIntArray)(D3DXHANDLE hParameter, const INT* pn, UINT Count) override;
    STDMETHOD(GetIntArray)(D3DXHANDLE hParameter, INT* pn, UINT Count) override;
    STDMETHOD(SetFloat)(D3DXHANDLE hParameter, FLOAT f) override;
    STDMETHOD(GetFloat)(D3DXHANDLE hParameter, FLOAT* pf) override;
    STDMETHOD(SetFloatArray)(D3DXHANDLE hParameter, const FLOAT* pf, UINT Count) override;
    STDMETHOD(GetFloatArray)(D3DXHANDLE hParameter, FLOAT* pf, UINT Count) override;
    STDMETHOD(SetVector)(D3DXHANDLE hParameter, const D3DXVECTOR4* pVector) override;
    STDMETHOD(GetVector)(D3DXHANDLE hParameter, D3DXVECTOR4* pVector) override;
    STDMETHOD(SetVectorArray)(D3DXHANDLE hParameter, const D3DXVECTOR4* pVector, UINT Count) override;
    STDMETHOD(GetVectorArray)(D3DXHANDLE hParameter, D3DXVECTOR4* pVector, UINT Count) override;
    STDMETHOD(SetMatrix)(D3DXHANDLE hParameter, const D3DXMATRIX* pMatrix) override;
    STDMETHOD(GetMatrix)(D3DXHANDLE hParameter, D3DXMATRIX* pMatrix) override;
    STDMETHOD(SetMatrixArray)(D3DXHANDLE hParameter, const D3DXMATRIX* pMatrix, UINT Count) override;
    STDMETHOD(GetMatrixArray)(D3DXHANDLE hParameter, D3DXMATRIX* pMatrix, UINT Count) override;
    STDMETHOD(SetMatrixTranspose)(D3DXHANDLE hParameter, const D3DXMATRIX* pMatrix) override;
    STDMETHOD(GetMatrixTranspose)(D3DXHANDLE hParameter, D3DXMATRIX* pMatrix) override;
    STDMETHOD(SetString)(D3DXHANDLE hParameter, LPCSTR pString) override;
    STDMETHOD(GetString)(D3DXHANDLE hParameter, LPCSTR* ppString) override;
    STDMETHOD(SetTexture)(D3DXHANDLE hParameter, LPDIRECT3DBASETEXTURE9 pTexture) override;
    STDMETHOD(GetTexture)(D3DXHANDLE hParameter, LPDIRECT3DBASETEXTURE9* ppTexture) override;
    STDMETHOD(SetPixelShader)(D3DXHANDLE hParameter, LPDIRECT3DPIXELSHADER9 pPShader) override;
    STDMETHOD(GetPixelShader)(D3DXHANDLE hParameter, LPDIRECT3DPIXELSHADER9* ppPShader) override;
    STDMETHOD(SetVertexShader)(D3DXHANDLE hParameter, LPDIRECT3DVERTEXSHADER9 pVShader) override;
    STDMETHOD(GetVertexShader)(D3DXHANDLE hParameter, LPDIRECT3DVERTEXSHADER9* ppVShader) override;
    STDMETHOD(SetArrayRange)(D3DXHANDLE hParameter, UINT uStart, UINT uEnd) override;

    // ID3DXEffect
    STDMETHOD(GetPool)(LPD3DXEFFECTPOOL* ppPool) override;
    STDMETHOD(SetTechnique)(D3DXHANDLE hTechnique) override;
    STDMETHOD_(D3DXHANDLE, GetCurrentTechnique)() override;
    STDMETHOD(ValidateTechnique)(D3DXHANDLE hTechnique) override;
    STDMETHOD(FindNextValidTechnique)(D3DXHANDLE hTechnique, D3DXHANDLE* pTechnique) override;
    STDMETHOD_(BOOL, IsParameterUsed)(D3DXHANDLE hParameter) override;
    STDMETHOD(Begin)(UINT* pPasses, DWORD Flags) override;
    STDMETHOD(Pass)(UINT Pass) override;
    STDMETHOD(End)() override;
    STDMETHOD(GetDevice)(LPDIRECT3DDEVICE9* ppDevice) override;
    STDMETHOD(OnLostDevice)() override;
    STDMETHOD(OnResetDevice)() override;
    STDMETHOD(CloneEffect)(LPDIRECT3DDEVICE9 pDevice, ID3DXEffect** ppEffect) override;
    STDMETHOD(SetRawValue)(D3DXHANDLE hParameter, LPCVOID pData, UINT ByteOffset, UINT Bytes) override;

    // Parameters declared shared take their stores from the pool (null: none).
    void UsePool(EffectPool* pool);

    // A shader parameter's element: the pixel or vertex shader set on it (null = NULL) and,
    // while it is the compiled one, its index in the compiled shaders (for constants and
    // samplers).
    struct ShaderSlot {
        IUnknown* shader = nullptr;  // referenced
        uint32_t compiled = UINT32_MAX;
    };

private:
    ~Effect();
    // Handles (EffectHandles.cpp).
    void MakeHandles();
    const ParamRef* Ref(D3DXHANDLE h) const;  // a parameter, element, member or annotation
    const ParamRef* Child(const ParamRef& parent, uint32_t index, bool member);
    const ParamRef* Path(const ParamRef* parent, const char* path);
    int ParamIndex(D3DXHANDLE h) const;  // a top-level parameter only
    int TechniqueIndex(D3DXHANDLE h) const;
    bool PassIndex(D3DXHANDLE h, int* technique, int* pass) const;
    int FunctionIndex(D3DXHANDLE h) const;
    const std::vector<const ParamRef*>* AnnotationsOf(D3DXHANDLE object) const;
    // Values.
    HRESULT SetFloats(D3DXHANDLE h, const float* values, UINT count);
    HRESULT GetFloats(D3DXHANDLE h, float* values, UINT count);
    const std::vector<float>& Values(int param) const { return roots[param]->store->values; }
    IDirect3DBaseTexture9* TextureOf(int param) const { return roots[param]->store->texture; }
    const ShaderSlot* SlotOf(const hlslc::StateAssignment& a) const;  // a state naming a parameter
    uint32_t ShaderOf(const hlslc::StateAssignment& a) const;  // shader index or UINT32_MAX
    std::vector<uint32_t> ShadersOf(const hlslc::StateAssignment& a) const;
    void ApplySampler(int param, DWORD stage);
    void UploadConstants(const hlslc::Shader& shader);
    bool UsesParameter(const hlslc::StateAssignment& a, int param) const;
    void RecordStates(int technique, DWORD flags);

    ULONG refs = 1;
    IDirect3DDevice9* device;
    hlslc::Effect fx;
    EffectPool* pool = nullptr;
    std::deque<ParamRef> handles;            // stable addresses; handles point into them
    std::vector<ParamRef*> roots;            // per top-level parameter
    std::map<const void*, std::vector<const ParamRef*>> annotations;  // by owner description
    std::vector<IDirect3DPixelShader9*> shaders;         // per compiled shader; null for vertex shaders
    std::vector<IDirect3DVertexShader9*> vertexShaders;  // per compiled shader; null for pixel shaders
    std::map<int, std::vector<ShaderSlot>> shaderParams;  // per shader parameter, per element
    std::map<int, std::pair<UINT, UINT>> arrayRanges;     // elements [first, end) a pass uploads
    // Index of the current technique, or -1 if the effect has none.
    int technique = -1;
    bool begun = false;
    // Set only between Begin and End, so Begin can store a new block without releasing an old one.
    IDirect3DStateBlock9* saved = nullptr;
    // Kept as a member because GetDesc hands out a pointer to its text.
    std::string creator = "hlslc effect compiler 4.09.00.1126";
};

}  // namespace d3dx9fx
