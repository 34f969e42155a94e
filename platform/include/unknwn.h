// GUIDs, the IUnknown base interface and the COM declaration macros used by the graphics headers.
#pragma once

#include <string.h>

#include "windef.h"
#include "winerror.h"

typedef struct _GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
} GUID, IID, CLSID;
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef GUID* LPGUID;

// Comparing raw bytes works because GUID has no padding: 4 + 2 + 2 + 8 = 16 bytes.
inline bool IsEqualGUID(REFGUID a, REFGUID b) { return memcmp(&a, &b, sizeof(GUID)) == 0; }
#define IsEqualIID IsEqualGUID

#define STDMETHODCALLTYPE
// With PURE, STDMETHOD(End)() PURE expands to virtual HRESULT End() = 0.
#define STDMETHOD(method) virtual HRESULT STDMETHODCALLTYPE method
#define STDMETHOD_(type, method) virtual type STDMETHODCALLTYPE method
#define STDMETHODIMP HRESULT STDMETHODCALLTYPE
#define STDMETHODIMP_(type) type STDMETHODCALLTYPE
#define PURE = 0
#define THIS_
#define THIS void
#define DECLARE_INTERFACE(iface) struct iface
#define DECLARE_INTERFACE_(iface, base) struct iface : public base

extern "C" const IID IID_IUnknown;

struct IUnknown {
    // A successful query returns a counted reference, so each one needs a matching Release. These
    // three methods occupy the first vtable slots of every derived interface.
    STDMETHOD(QueryInterface)(REFIID riid, void** object) PURE;
    STDMETHOD_(ULONG, AddRef)() PURE;
    STDMETHOD_(ULONG, Release)() PURE;
};
typedef IUnknown* LPUNKNOWN;
