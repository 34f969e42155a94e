// The DirectX error library: names and descriptions of HRESULTs and the trace function.
//
// DXTraceA writes one line, "FILE(LINE): MESSAGE hr=NAME (0xCODE)", to the debug output
// (OutputDebugStringA) and returns the code it was given; with bPopMsgBox it also shows
// the same facts in a message box.
#pragma once

#include "windows.h"

extern "C" {

// The code's symbolic name ("E_FAIL", "D3DERR_INVALIDCALL", "ERROR_FILE_NOT_FOUND" for
// HRESULT_FROM_WIN32 codes); "Unknown" for codes not in the table. Never null.
const char* WINAPI DXGetErrorStringA(HRESULT hr);
// A short English description of the code; "n/a" for codes not in the table. Never null.
const char* WINAPI DXGetErrorDescriptionA(HRESULT hr);
HRESULT WINAPI DXTraceA(const char* strFile, DWORD dwLine, HRESULT hr, const char* strMsg, BOOL bPopMsgBox);

}  // extern "C"

#define DXGetErrorString DXGetErrorStringA
#define DXGetErrorDescription DXGetErrorDescriptionA
#define DXTrace DXTraceA

#if defined(DEBUG) || defined(_DEBUG)
#define DXTRACE_MSG(str) DXTrace(__FILE__, (DWORD)__LINE__, 0, str, FALSE)
#define DXTRACE_ERR(str, hr) DXTrace(__FILE__, (DWORD)__LINE__, hr, str, FALSE)
#define DXTRACE_ERR_MSGBOX(str, hr) DXTrace(__FILE__, (DWORD)__LINE__, hr, str, TRUE)
#else
#define DXTRACE_MSG(str) (0L)
#define DXTRACE_ERR(str, hr) (hr)
#define DXTRACE_ERR_MSGBOX(str, hr) (hr)
#endif
