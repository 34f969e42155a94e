// D3DX effects: ID3DXEffect and effect creation from files.
#pragma once

#include "d3dx9core.h"
#include "d3dx9math.h"
#include "d3dx9shader.h"

// Begin flags: what the effect does not save and restore around Begin/End.
#define D3DXFX_DONOTSAVESTATE (1 << 0)
// Occupies its own bit, so it can be ORed with the sampler flag; state left out of the save keeps
// the effect's values after End.
#define D3DXFX_DONOTSAVESHADERSTATE (1 << 1)
#define D3DXFX_DONOTSAVESAMPLERSTATE (1 << 2)
// Creation flag: parameters are not shared through a pool.
#define D3DXFX_NOT_CLONEABLE (1 << 11)

// D3DXPARAMETER_DESC.Flags.
#define D3DX_PARAMETER_SHARED (1 << 0)
#define D3DX_PARAMETER_LITERAL (1 << 1)
#define D3DX_PARAMETER_ANNOTATION (1 << 2)

// The counts bound the index arguments of the lookup methods: with Techniques equal to 3,
// GetTechnique accepts 0 to 2.
typedef struct _D3DXEFFECT_DESC {
    LPCSTR Creator;
    UINT Parameters;
    UINT Techniques;
    UINT Functions;
} D3DXEFFECT_DESC;

// Describes a parameter's shape so that callers can size their buffers. A single float4x4 has 4
// rows, 4 columns and 64 bytes; Elements is 0 for a parameter that is not an array.
typedef struct _D3DXPARAMETER_DESC {
    LPCSTR Name;
    LPCSTR Semantic;
    D3DXPARAMETER_CLASS Class;
    D3DXPARAMETER_TYPE Type;
    UINT Rows;
    UINT Columns;
    UINT Elements;
    UINT Annotations;
    UINT StructMembers;
    DWORD Flags;
    UINT Bytes;
} D3DXPARAMETER_DESC;

typedef struct _D3DXTECHNIQUE_DESC {
    LPCSTR Name;
    UINT Passes;
    UINT Annotations;
} D3DXTECHNIQUE_DESC;

// The function pointers refer to shader token streams, the form that CreateVertexShader and
// CreatePixelShader take.
typedef struct _D3DXPASS_DESC {
    LPCSTR Name;
    UINT Annotations;
    const DWORD* pVertexShaderFunction;
    const DWORD* pPixelShaderFunction;
} D3DXPASS_DESC;

typedef struct _D3DXFUNCTION_DESC {
    LPCSTR Name;
    UINT Annotations;
} D3DXFUNCTION_DESC;

// Shares the parameters declared `shared` between the effects created with it.
struct ID3DXEffectPool : public IUnknown {};
typedef ID3DXEffectPool* LPD3DXEFFECTPOOL;

// Parameter, technique and pass access common to effects and the effect compiler.
struct ID3DXBaseEffect : public IUnknown {
    STDMETHOD(GetDesc)(D3DXEFFECT_DESC* pDesc) PURE;
    STDMETHOD(GetParameterDesc)(D3DXHANDLE hParameter, D3DXPARAMETER_DESC* pDesc) PURE;
    STDMETHOD(GetTechniqueDesc)(D3DXHANDLE hTechnique, D3DXTECHNIQUE_DESC* pDesc) PURE;
    STDMETHOD(GetPassDesc)(D3DXHANDLE hPass, D3DXPASS_DESC* pDesc) PURE;
    STDMETHOD(GetFunctionDesc)(D3DXHANDLE hShader, D3DXFUNCTION_DESC* pDesc) PURE;
    // A null hParameter looks among the top-level parameters; a struct parameter as parent looks
    // among its members. GetParameterElement is the counterpart for array elements.
    STDMETHOD_(D3DXHANDLE, GetParameter)(D3DXHANDLE hParameter, UINT Index) PURE;
    // Returns a null handle when nothing matches. Looking handles up once and keeping them avoids
    // a string search on later Set calls.
    STDMETHOD_(D3DXHANDLE, GetParameterByName)(D3DXHANDLE hParameter, LPCSTR pName) PURE;
    STDMETHOD_(D3DXHANDLE, GetParameterBySemantic)(D3DXHANDLE hParameter, LPCSTR pSemantic) PURE;
    STDMETHOD_(D3DXHANDLE, GetParameterElement)(D3DXHANDLE hParameter, UINT Index) PURE;
    STDMETHOD_(D3DXHANDLE, GetTechnique)(UINT Index) PURE;
    STDMETHOD_(D3DXHANDLE, GetTechniqueByName)(LPCSTR pName) PURE;
    STDMETHOD_(D3DXHANDLE, GetPass)(D3DXHANDLE hTechnique, UINT Index) PURE;
    STDMETHOD_(D3DXHANDLE, GetPassByName)(D3DXHANDLE hTechnique, LPCSTR pName) PURE;
    STDMETHOD_(D3DXHANDLE, GetFunction)(UINT Index) PURE;
    STDMETHOD_(D3DXHANDLE, GetFunctionByName)(LPCSTR pName) PURE;
    STDMETHOD_(D3DXHANDLE, GetAnnotation)(D3DXHANDLE hObject, UINT Index) PURE;
    STDMETHOD_(D3DXHANDLE, GetAnnotationByName)(D3DXHANDLE hObject, LPCSTR pName) PURE;
    // Copies raw bytes with no type conversion, so Bytes must cover the parameter's size as given
    // by D3DXPARAMETER_DESC.Bytes.
    STDMETHOD(SetValue)(D3DXHANDLE hParameter, LPCVOID pData, UINT Bytes) PURE;
    STDMETHOD(GetValue)(D3DXHANDLE hParameter, LPVOID pData, UINT Bytes) PURE;
    STDMETHOD(SetBool)(D3DXHANDLE hParameter, BOOL b) PURE;
    STDMETHOD(GetBool)(D3DXHANDLE hParameter, BOOL* pb) PURE;
    STDMETHOD(SetBoolArray)(D3DXHANDLE hParameter, const BOOL* pb, UINT Count) PURE;
    STDMETHOD(GetBoolArray)(D3DXHANDLE hParameter, BOOL* pb, UINT Count) PURE;
    STDMETHOD(SetInt)(D3DXHANDLE hParameter, INT n) PURE;
    STDMETHOD(GetInt)(D3DXHANDLE hParameter, INT* pn) PURE;
    STDMETHOD(SetIntArray)(D3DXHANDLE hParameter, const INT* pn, UINT Count) PURE;
    STDMETHOD(GetIntArray)(D3DXHANDLE hParameter, INT* pn, UINT Count) PURE;
    STDMETHOD(SetFloat)(D3DXHANDLE hParameter, FLOAT f) PURE;
    STDMETHOD(GetFloat)(D3DXHANDLE hParameter, FLOAT* pf) PURE;
    // Count is in floats, whereas SetVectorArray counts groups of four: 8 floats here equal 2
    // vectors there.
    STDMETHOD(SetFloatArray)(D3DXHANDLE hParameter, const FLOAT* pf, UINT Count) PURE;
    STDMETHOD(GetFloatArray)(D3DXHANDLE hParameter, FLOAT* pf, UINT Count) PURE;
    STDMETHOD(SetVector)(D3DXHANDLE hParameter, const D3DXVECTOR4* pVector) PURE;
    STDMETHOD(GetVector)(D3DXHANDLE hParameter, D3DXVECTOR4* pVector) PURE;
    STDMETHOD(SetVectorArray)(D3DXHANDLE hParameter, const D3DXVECTOR4* pVector, UINT Count) PURE;
    STDMETHOD(GetVectorArray)(D3DXHANDLE hParameter, D3DXVECTOR4* pVector, UINT Count) PURE;
    STDMETHOD(SetMatrix)(D3DXHANDLE hParameter, const D3DXMATRIX* pMatrix) PURE;
    STDMETHOD(GetMatrix)(D3DXHANDLE hParameter, D3DXMATRIX* pMatrix) PURE;
    STDMETHOD(SetMatrixArray)(D3DXHANDLE hParameter, const D3DXMATRIX* pMatrix, UINT Count) PURE;
    STDMETHOD(GetMatrixArray)(D3DXHANDLE hParameter, D3DXMATRIX* pMatrix, UINT Count) PURE;
    // Transposes the matrix on its way into the parameter, for callers whose row and column
    // convention is the reverse of the one SetMatrix expects.
    STDMETHOD(SetMatrixTranspose)(D3DXHANDLE hParameter, const D3DXMATRIX* pMatrix) PURE;
    STDMETHOD(GetMatrixTranspose)(D3DXHANDLE hParameter, D3DXMATRIX* pMatrix) PURE;
    STDMETHOD(SetString)(D3DXHANDLE hParameter, LPCSTR pString) PURE;
    // Hands out a pointer to the effect's own string instead of filling a buffer, so the caller
    // must not free it.
    STDMETHOD(GetString)(D3DXHANDLE hParameter, LPCSTR* ppString) PURE;
    STDMETHOD(SetTexture)(D3DXHANDLE hParameter, LPDIRECT3DBASETEXTURE9 pTexture) PURE;
    // Adds a reference to the returned texture, which the caller must release.
    STDMETHOD(GetTexture)(D3DXHANDLE hParameter, LPDIRECT3DBASETEXTURE9* ppTexture) PURE;
    STDMETHOD(SetPixelShader)(D3DXHANDLE hParameter, LPDIRECT3DPIXELSHADER9 pPShader) PURE;
    STDMETHOD(GetPixelShader)(D3DXHANDLE hParameter, LPDIRECT3DPIXELSHADER9* ppPShader) PURE;
    STDMETHOD(SetVertexShader)(D3DXHANDLE hParameter, LPDIRECT3DVERTEXSHADER9 pVShader) PURE;
    STDMETHOD(GetVertexShader)(D3DXHANDLE hParameter, LPDIRECT3DVERTEXSHADER9* ppVShader) PURE;
    STDMETHOD(SetArrayRange)(D3DXHANDLE hParameter, UINT uStart, UINT uEnd) PURE;
};

// An effect bound to a device, in the release whose passes are applied with Pass(n)
// between Begin and End.
struct ID3DXEffect : public ID3DXBaseEffect {
    STDMETHOD(GetPool)(LPD3DXEFFECTPOOL* ppPool) PURE;
    STDMETHOD(SetTechnique)(D3DXHANDLE hTechnique) PURE;
    STDMETHOD_(D3DXHANDLE, GetCurrentTechnique)() PURE;
    STDMETHOD(ValidateTechnique)(D3DXHANDLE hTechnique) PURE;
    // Passing null for hTechnique starts the search at the first technique, which lets a caller
    // pick the first one the hardware can run.
    STDMETHOD(FindNextValidTechnique)(D3DXHANDLE hTechnique, D3DXHANDLE* pTechnique) PURE;
    STDMETHOD_(BOOL, IsParameterUsed)(D3DXHANDLE hParameter) PURE;
    // Call SetTechnique first. Begin saves device state unless Flags opts out and writes the
    // technique's pass count to pPasses; the caller then runs Pass for 0 to count minus 1, drawing
    // after each, and finishes with End.
    STDMETHOD(Begin)(UINT* pPasses, DWORD Flags) PURE;
    // Applies the states of one pass to the device. Parameters should be set before this call,
    // since the draw that follows uses what was applied here.
    STDMETHOD(Pass)(UINT Pass) PURE;
    STDMETHOD(End)() PURE;
    STDMETHOD(GetDevice)(LPDIRECT3DDEVICE9* ppDevice) PURE;
    // Must run before IDirect3DDevice9::Reset, because the effect can hold default-pool resources
    // and state blocks that would make Reset fail.
    STDMETHOD(OnLostDevice)() PURE;
    // Run after a successful Reset to recreate what OnLostDevice released; the effect should not
    // be used for drawing between the two.
    STDMETHOD(OnResetDevice)() PURE;
    STDMETHOD(CloneEffect)(LPDIRECT3DDEVICE9 pDevice, struct ID3DXEffect** ppEffect) PURE;
    // ByteOffset and Bytes are both in bytes, so part of an array can be updated: the third float4
    // starts at offset 32.
    STDMETHOD(SetRawValue)(D3DXHANDLE hParameter, LPCVOID pData, UINT ByteOffset, UINT Bytes) PURE;
};
typedef ID3DXEffect* LPD3DXEFFECT;

// Compiles an effect from memory. On failure ppCompilationErrors may hold the compiler's text in a
// buffer the caller releases; it can stay null for failures that produce no text, so check it
// before reading.
extern "C" HRESULT WINAPI D3DXCreateEffect(LPDIRECT3DDEVICE9 pDevice, LPCVOID pSrcData, UINT SrcDataLen,
                                           const D3DXMACRO* pDefines, LPD3DXINCLUDE pInclude, DWORD Flags,
                                           LPD3DXEFFECTPOOL pPool, LPD3DXEFFECT* ppEffect,
                                           LPD3DXBUFFER* ppCompilationErrors);
extern "C" HRESULT WINAPI D3DXCreateEffectFromFileA(LPDIRECT3DDEVICE9 pDevice, LPCSTR pSrcFile,
                                                    const D3DXMACRO* pDefines, LPD3DXINCLUDE pInclude, DWORD Flags,
                                                    LPD3DXEFFECTPOOL pPool, LPD3DXEFFECT* ppEffect,
                                                    LPD3DXBUFFER* ppCompilationErrors);
// Maps the neutral name to the char version regardless of UNICODE, so paths passed through it must
// be narrow strings.
#define D3DXCreateEffectFromFile D3DXCreateEffectFromFileA
// Create the pool first and pass it to the creation of effects that should share parameters; a
// null pool there means no sharing.
extern "C" HRESULT WINAPI D3DXCreateEffectPool(LPD3DXEFFECTPOOL* ppPool);
