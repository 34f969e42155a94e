// D3DX shader compiler flags, macros and include interface.
#pragma once

#include "d3dx9core.h"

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

typedef LPCSTR D3DXHANDLE;
typedef D3DXHANDLE* LPD3DXHANDLE;

typedef struct _D3DXMACRO {
    LPCSTR Name;
    LPCSTR Definition;
} D3DXMACRO, *LPD3DXMACRO;

typedef enum _D3DXINCLUDE_TYPE {
    D3DXINC_LOCAL,
    D3DXINC_SYSTEM,
    D3DXINC_FORCE_DWORD = 0x7fffffff
} D3DXINCLUDE_TYPE;

// Opens #include files for the compiler; Close receives the pointer Open returned.
struct ID3DXInclude {
    STDMETHOD(Open)(D3DXINCLUDE_TYPE IncludeType, LPCSTR pFileName, LPCVOID pParentData, LPCVOID* ppData,
                    UINT* pBytes) PURE;
    STDMETHOD(Close)(LPCVOID pData) PURE;
};
typedef ID3DXInclude* LPD3DXINCLUDE;

// Writes a text listing of shader bytecode (pComments, when given, opens it) to a new buffer.
extern "C" HRESULT WINAPI D3DXDisassembleShader(const DWORD* pShader, BOOL EnableColorCode, LPCSTR pComments,
                                                LPD3DXBUFFER* ppDisassembly);
// The highest pixel shader profile the device runs ("ps_2_0", "ps_3_0"), or null.
extern "C" LPCSTR WINAPI D3DXGetPixelShaderProfile(LPDIRECT3DDEVICE9 pDevice);
