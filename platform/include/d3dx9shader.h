// D3DX shader compiler: compile flags, macros and include interface, the constant table
// (its bytecode comment layout and ID3DXConstantTable), assembly, disassembly and bytecode
// queries.
#pragma once

#include "d3dx9core.h"
#include "d3dx9math.h"

#define D3DXSHADER_DEBUG 0x00000001
#define D3DXSHADER_SKIPVALIDATION 0x00000002
#define D3DXSHADER_SKIPOPTIMIZATION 0x00000004
#define D3DXSHADER_PACKMATRIX_ROWMAJOR 0x00000008
#define D3DXSHADER_PACKMATRIX_COLUMNMAJOR 0x00000010
#define D3DXSHADER_PARTIALPRECISION 0x00000020
#define D3DXSHADER_FORCE_VS_SOFTWARE_NOOPT 0x00000040
#define D3DXSHADER_FORCE_PS_SOFTWARE_NOOPT 0x00000080
#define D3DXSHADER_NO_PRESHADER 0x00000100
#define D3DXSHADER_AVOID_FLOW_CONTROL 0x00000200
#define D3DXSHADER_PREFER_FLOW_CONTROL 0x00000400
#define D3DXSHADER_ENABLE_BACKWARDS_COMPATIBILITY 0x00001000
#define D3DXSHADER_IEEE_STRICTNESS 0x00002000
#define D3DXSHADER_OPTIMIZATION_LEVEL0 0x00004000
#define D3DXSHADER_OPTIMIZATION_LEVEL1 0x00000000
#define D3DXSHADER_OPTIMIZATION_LEVEL2 0x0000C000
#define D3DXSHADER_OPTIMIZATION_LEVEL3 0x00008000
#define D3DXSHADER_USE_LEGACY_D3DX9_31_DLL 0x00010000

#define D3DXCONSTTABLE_LARGEADDRESSAWARE 0x00020000

// Disassembly flags (D3DXDisassembleShader takes the first as its BOOL).
#define D3DXDISASM_ENABLECOLORCODE 0x00000001
#define D3DXDISASM_ENABLEDEFAULTVALUES 0x00000002
#define D3DXDISASM_ENABLEINSTRUCTIONNUMBERING 0x00000004
#define D3DXDISASM_ENABLEINSTRUCTIONCYCLE 0x00000008

typedef LPCSTR D3DXHANDLE;
typedef D3DXHANDLE* LPD3DXHANDLE;

typedef struct _D3DXMACRO {
    LPCSTR Name;
    LPCSTR Definition;
} D3DXMACRO, *LPD3DXMACRO;

typedef struct _D3DXSEMANTIC {
    UINT Usage;       // D3DDECLUSAGE
    UINT UsageIndex;
} D3DXSEMANTIC, *LPD3DXSEMANTIC;

typedef enum _D3DXINCLUDE_TYPE {
    D3DXINC_LOCAL,   // #include "file"
    D3DXINC_SYSTEM,  // #include <file>
    D3DXINC_FORCE_DWORD = 0x7fffffff
} D3DXINCLUDE_TYPE;

// Opens #include files for the compiler and the assembler; Close receives the pointer Open
// returned. pParentData is the data of the including file (null for the main source).
struct ID3DXInclude {
    STDMETHOD(Open)(D3DXINCLUDE_TYPE IncludeType, LPCSTR pFileName, LPCVOID pParentData, LPCVOID* ppData,
                    UINT* pBytes) PURE;
    STDMETHOD(Close)(LPCVOID pData) PURE;
};
typedef ID3DXInclude* LPD3DXINCLUDE;

typedef enum _D3DXPARAMETER_CLASS {
    D3DXPC_SCALAR,
    D3DXPC_VECTOR,
    D3DXPC_MATRIX_ROWS,
    D3DXPC_MATRIX_COLUMNS,
    D3DXPC_OBJECT,
    D3DXPC_STRUCT,
    D3DXPC_FORCE_DWORD = 0x7fffffff
} D3DXPARAMETER_CLASS;

typedef enum _D3DXPARAMETER_TYPE {
    D3DXPT_VOID,
    D3DXPT_BOOL,
    D3DXPT_INT,
    D3DXPT_FLOAT,
    D3DXPT_STRING,
    D3DXPT_TEXTURE,
    D3DXPT_TEXTURE1D,
    D3DXPT_TEXTURE2D,
    D3DXPT_TEXTURE3D,
    D3DXPT_TEXTURECUBE,
    D3DXPT_SAMPLER,
    D3DXPT_SAMPLER1D,
    D3DXPT_SAMPLER2D,
    D3DXPT_SAMPLER3D,
    D3DXPT_SAMPLERCUBE,
    D3DXPT_PIXELSHADER,
    D3DXPT_VERTEXSHADER,
    D3DXPT_PIXELFRAGMENT,
    D3DXPT_VERTEXFRAGMENT,
    D3DXPT_FORCE_DWORD = 0x7fffffff
} D3DXPARAMETER_TYPE;

typedef enum _D3DXREGISTER_SET {
    D3DXRS_BOOL,
    D3DXRS_INT4,
    D3DXRS_FLOAT4,
    D3DXRS_SAMPLER,
    D3DXRS_FORCE_DWORD = 0x7fffffff
} D3DXREGISTER_SET;

typedef struct _D3DXCONSTANTTABLE_DESC {
    LPCSTR Creator;  // name of the compiler that wrote the table
    DWORD Version;   // shader version the table was made for
    UINT Constants;  // top-level constants
} D3DXCONSTANTTABLE_DESC, *LPD3DXCONSTANTTABLE_DESC;

typedef struct _D3DXCONSTANT_DESC {
    LPCSTR Name;
    D3DXREGISTER_SET RegisterSet;
    UINT RegisterIndex;
    UINT RegisterCount;  // registers the shader reads (may be fewer than the type needs)
    D3DXPARAMETER_CLASS Class;
    D3DXPARAMETER_TYPE Type;
    UINT Rows;
    UINT Columns;
    UINT Elements;       // 1 for a value that is not an array
    UINT StructMembers;
    UINT Bytes;          // size of the whole value
    LPCVOID DefaultValue;  // null when the constant has no initializer
} D3DXCONSTANT_DESC, *LPD3DXCONSTANT_DESC;

// The constant table as it is stored in bytecode: a comment whose first DWORD is the FOURCC
// 'CTAB' followed by this header; every offset is in bytes from the start of the header.
typedef struct _D3DXSHADER_CONSTANTTABLE {
    DWORD Size;          // sizeof(D3DXSHADER_CONSTANTTABLE)
    DWORD Creator;       // offset of the creator name
    DWORD Version;       // shader version token
    DWORD Constants;     // number of D3DXSHADER_CONSTANTINFO entries
    DWORD ConstantInfo;  // offset of the first entry
    DWORD Flags;
    DWORD Target;        // offset of the profile name ("ps_2_0")
} D3DXSHADER_CONSTANTTABLE, *LPD3DXSHADER_CONSTANTTABLE;

typedef struct _D3DXSHADER_CONSTANTINFO {
    DWORD Name;          // offset of the name
    WORD RegisterSet;    // D3DXREGISTER_SET
    WORD RegisterIndex;
    WORD RegisterCount;
    WORD Reserved;
    DWORD TypeInfo;      // offset of a D3DXSHADER_TYPEINFO
    DWORD DefaultValue;  // offset of the default value, 0 when there is none
} D3DXSHADER_CONSTANTINFO, *LPD3DXSHADER_CONSTANTINFO;

typedef struct _D3DXSHADER_TYPEINFO {
    WORD Class;          // D3DXPARAMETER_CLASS
    WORD Type;           // D3DXPARAMETER_TYPE
    WORD Rows;
    WORD Columns;
    WORD Elements;
    WORD StructMembers;
    DWORD StructMemberInfo;  // offset of StructMembers D3DXSHADER_STRUCTMEMBERINFO entries
} D3DXSHADER_TYPEINFO, *LPD3DXSHADER_TYPEINFO;

typedef struct _D3DXSHADER_STRUCTMEMBERINFO {
    DWORD Name;
    DWORD TypeInfo;
} D3DXSHADER_STRUCTMEMBERINFO, *LPD3DXSHADER_STRUCTMEMBERINFO;

// The constants of one compiled shader and how to set them on a device. Handles come from
// GetConstant*, or are the constant's name.
struct ID3DXConstantTable : public ID3DXBuffer {
    STDMETHOD(GetDesc)(D3DXCONSTANTTABLE_DESC* pDesc) PURE;
    STDMETHOD(GetConstantDesc)(D3DXHANDLE hConstant, D3DXCONSTANT_DESC* pConstantDesc, UINT* pCount) PURE;
    STDMETHOD_(UINT, GetSamplerIndex)(D3DXHANDLE hConstant) PURE;
    STDMETHOD_(D3DXHANDLE, GetConstant)(D3DXHANDLE hConstant, UINT Index) PURE;
    STDMETHOD_(D3DXHANDLE, GetConstantByName)(D3DXHANDLE hConstant, LPCSTR pName) PURE;
    STDMETHOD_(D3DXHANDLE, GetConstantElement)(D3DXHANDLE hConstant, UINT Index) PURE;
    STDMETHOD(SetDefaults)(LPDIRECT3DDEVICE9 pDevice) PURE;
    STDMETHOD(SetValue)(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, LPCVOID pData, UINT Bytes) PURE;
    STDMETHOD(SetBool)(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, BOOL b) PURE;
    STDMETHOD(SetBoolArray)(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, const BOOL* pb, UINT Count) PURE;
    STDMETHOD(SetInt)(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, INT n) PURE;
    STDMETHOD(SetIntArray)(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, const INT* pn, UINT Count) PURE;
    STDMETHOD(SetFloat)(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, FLOAT f) PURE;
    STDMETHOD(SetFloatArray)(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, const FLOAT* pf, UINT Count) PURE;
    STDMETHOD(SetVector)(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, const D3DXVECTOR4* pVector) PURE;
    STDMETHOD(SetVectorArray)(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, const D3DXVECTOR4* pVector,
                              UINT Count) PURE;
    STDMETHOD(SetMatrix)(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, const D3DXMATRIX* pMatrix) PURE;
    STDMETHOD(SetMatrixArray)(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, const D3DXMATRIX* pMatrix,
                              UINT Count) PURE;
    STDMETHOD(SetMatrixPointerArray)(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, const D3DXMATRIX** ppMatrix,
                                     UINT Count) PURE;
    STDMETHOD(SetMatrixTranspose)(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, const D3DXMATRIX* pMatrix) PURE;
    STDMETHOD(SetMatrixTransposeArray)(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant, const D3DXMATRIX* pMatrix,
                                       UINT Count) PURE;
    STDMETHOD(SetMatrixTransposePointerArray)(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE hConstant,
                                              const D3DXMATRIX** ppMatrix, UINT Count) PURE;
};
typedef ID3DXConstantTable* LPD3DXCONSTANTTABLE;

extern "C" const IID IID_ID3DXConstantTable;

// Compiles the function pFunctionName of an HLSL source for pProfile ("ps_2_0", "ps_3_0"...).
// Errors and warnings go to *ppErrorMsgs as "FILE(LINE,COL): error X####: message" lines.
extern "C" HRESULT WINAPI D3DXCompileShader(LPCSTR pSrcData, UINT SrcDataLen, const D3DXMACRO* pDefines,
                                            LPD3DXINCLUDE pInclude, LPCSTR pFunctionName, LPCSTR pProfile, DWORD Flags,
                                            LPD3DXBUFFER* ppShader, LPD3DXBUFFER* ppErrorMsgs,
                                            LPD3DXCONSTANTTABLE* ppConstantTable);
extern "C" HRESULT WINAPI D3DXCompileShaderFromFileA(LPCSTR pSrcFile, const D3DXMACRO* pDefines, LPD3DXINCLUDE pInclude,
                                                     LPCSTR pFunctionName, LPCSTR pProfile, DWORD Flags,
                                                     LPD3DXBUFFER* ppShader, LPD3DXBUFFER* ppErrorMsgs,
                                                     LPD3DXCONSTANTTABLE* ppConstantTable);
#define D3DXCompileShaderFromFile D3DXCompileShaderFromFileA

// Assembles shader assembly text (ps/vs 2.0 to 3.0) into bytecode.
extern "C" HRESULT WINAPI D3DXAssembleShader(LPCSTR pSrcData, UINT SrcDataLen, const D3DXMACRO* pDefines,
                                             LPD3DXINCLUDE pInclude, DWORD Flags, LPD3DXBUFFER* ppShader,
                                             LPD3DXBUFFER* ppErrorMsgs);
extern "C" HRESULT WINAPI D3DXAssembleShaderFromFileA(LPCSTR pSrcFile, const D3DXMACRO* pDefines, LPD3DXINCLUDE pInclude,
                                                      DWORD Flags, LPD3DXBUFFER* ppShader, LPD3DXBUFFER* ppErrorMsgs);
#define D3DXAssembleShaderFromFile D3DXAssembleShaderFromFileA

// Writes a text listing of shader bytecode (pComments, when given, opens it) to a new buffer.
extern "C" HRESULT WINAPI D3DXDisassembleShader(const DWORD* pShader, BOOL EnableColorCode, LPCSTR pComments,
                                                LPD3DXBUFFER* ppDisassembly);
// The highest pixel / vertex shader profile the device runs ("ps_2_0", "ps_3_0"), or null.
extern "C" LPCSTR WINAPI D3DXGetPixelShaderProfile(LPDIRECT3DDEVICE9 pDevice);
extern "C" LPCSTR WINAPI D3DXGetVertexShaderProfile(LPDIRECT3DDEVICE9 pDevice);

// Bytecode queries: the version token, the size in bytes up to and including the end token,
// and the comment block whose first DWORD is FourCC (its data after that DWORD).
extern "C" DWORD WINAPI D3DXGetShaderVersion(const DWORD* pFunction);
extern "C" UINT WINAPI D3DXGetShaderSize(const DWORD* pFunction);
extern "C" HRESULT WINAPI D3DXFindShaderComment(const DWORD* pFunction, DWORD FourCC, LPCVOID* ppData,
                                                UINT* pSizeInBytes);
// The usages a shader declares for its inputs and outputs; pSemantics may be null to count.
extern "C" HRESULT WINAPI D3DXGetShaderInputSemantics(const DWORD* pFunction, D3DXSEMANTIC* pSemantics, UINT* pCount);
extern "C" HRESULT WINAPI D3DXGetShaderOutputSemantics(const DWORD* pFunction, D3DXSEMANTIC* pSemantics, UINT* pCount);
// The constant table of any bytecode that carries one (D3DXERR_INVALIDDATA when it has none).
extern "C" HRESULT WINAPI D3DXGetShaderConstantTable(const DWORD* pFunction, LPD3DXCONSTANTTABLE* ppConstantTable);
extern "C" HRESULT WINAPI D3DXGetShaderConstantTableEx(const DWORD* pFunction, DWORD Flags,
                                                       LPD3DXCONSTANTTABLE* ppConstantTable);
