// The table of HRESULT names and descriptions behind DXGetErrorStringA and DXGetErrorDescriptionA.
#include <dxerr.h>

#include <d3d9.h>
#include <d3dx9core.h>

namespace {

// Maps HRESULT codes to a symbolic name and a short English description through one constant
// table. Both exported functions look the code up with Find and differ only in the field they
// return and in the text used when nothing matches. The strings are literals, so the returned
// pointers stay valid for the whole run and must not be freed. The table is never written, so
// calls from several threads need no lock.
struct ErrorName {
    // The full 32-bit value, severity and facility included, since Find compares it whole.
    HRESULT code;
    const char* name;
    const char* description;
};

// Win32 codes are stored in their HRESULT form, the one callers pass in: ERROR_FILE_NOT_FOUND is 2
// and becomes 0x80070002. The name remains the plain Win32 one.
#define WIN32_ENTRY(code, text) {HRESULT_FROM_WIN32(code), #code, text}
// The # operator takes the argument before macro expansion, so the name is the text E_FAIL and not
// its number. Wrapping this in another macro that passes the code along would expand it first and
// lose the name.
#define ENTRY(code, text) {code, #code, text}

// The codes of winerror.h, d3d9.h and d3dx9core.h.
const ErrorName ERROR_NAMES[] = {
    ENTRY(S_OK, "The operation completed successfully."),
    ENTRY(S_FALSE, "The operation completed with a false result."),
    ENTRY(E_NOTIMPL, "Not implemented."),
    ENTRY(E_NOINTERFACE, "No such interface supported."),
    ENTRY(E_POINTER, "Invalid pointer."),
    ENTRY(E_ABORT, "Operation aborted."),
    ENTRY(E_FAIL, "Unspecified error."),
    ENTRY(E_UNEXPECTED, "Catastrophic failure."),
    ENTRY(E_ACCESSDENIED, "General access denied error."),
    ENTRY(E_HANDLE, "Invalid handle."),
    ENTRY(E_OUTOFMEMORY, "Ran out of memory."),
    ENTRY(E_INVALIDARG, "One or more arguments are invalid."),
    WIN32_ENTRY(ERROR_FILE_NOT_FOUND, "The system cannot find the file specified."),
    WIN32_ENTRY(ERROR_PATH_NOT_FOUND, "The system cannot find the path specified."),
    WIN32_ENTRY(ERROR_NOT_ENOUGH_MEMORY, "Not enough storage is available to process this command."),
    WIN32_ENTRY(ERROR_INVALID_DATA, "The data is invalid."),
    WIN32_ENTRY(ERROR_OUTOFMEMORY, "Not enough storage is available to complete this operation."),
    WIN32_ENTRY(ERROR_INVALID_WINDOW_HANDLE, "Invalid window handle."),
    WIN32_ENTRY(ERROR_INVALID_MENU_HANDLE, "Invalid menu handle."),
    WIN32_ENTRY(ERROR_CLASS_ALREADY_EXISTS, "Class already exists."),
    WIN32_ENTRY(ERROR_CLASS_DOES_NOT_EXIST, "Class does not exist."),
    WIN32_ENTRY(ERROR_RESOURCE_TYPE_NOT_FOUND, "The specified resource type cannot be found in the image file."),
    WIN32_ENTRY(ERROR_RESOURCE_NAME_NOT_FOUND, "The specified resource name cannot be found in the image file."),
    ENTRY(D3DERR_WRONGTEXTUREFORMAT, "Wrong texture format."),
    ENTRY(D3DERR_UNSUPPORTEDCOLOROPERATION, "Unsupported color operation."),
    ENTRY(D3DERR_UNSUPPORTEDCOLORARG, "Unsupported color argument."),
    ENTRY(D3DERR_UNSUPPORTEDALPHAOPERATION, "Unsupported alpha operation."),
    ENTRY(D3DERR_UNSUPPORTEDALPHAARG, "Unsupported alpha argument."),
    ENTRY(D3DERR_TOOMANYOPERATIONS, "Too many operations."),
    ENTRY(D3DERR_CONFLICTINGTEXTUREFILTER, "Conflicting texture filter."),
    ENTRY(D3DERR_UNSUPPORTEDFACTORVALUE, "Unsupported factor value."),
    ENTRY(D3DERR_CONFLICTINGRENDERSTATE, "Conflicting render state."),
    ENTRY(D3DERR_UNSUPPORTEDTEXTUREFILTER, "Unsupported texture filter."),
    ENTRY(D3DERR_CONFLICTINGTEXTUREPALETTE, "Conflicting texture palette."),
    ENTRY(D3DERR_DRIVERINTERNALERROR, "Driver internal error."),
    ENTRY(D3DERR_NOTFOUND, "Not found."),
    ENTRY(D3DERR_MOREDATA, "More data."),
    ENTRY(D3DERR_DEVICELOST, "Device lost."),
    ENTRY(D3DERR_DEVICENOTRESET, "Device not reset."),
    ENTRY(D3DERR_NOTAVAILABLE, "Not available."),
    ENTRY(D3DERR_OUTOFVIDEOMEMORY, "Out of video memory."),
    ENTRY(D3DERR_INVALIDDEVICE, "Invalid device."),
    ENTRY(D3DERR_INVALIDCALL, "Invalid call."),
    ENTRY(D3DERR_DRIVERINVALIDCALL, "Driver invalid call."),
    ENTRY(D3DERR_WASSTILLDRAWING, "Was still drawing."),
    ENTRY(D3DOK_NOAUTOGEN, "The call succeeded but there won't be any mipmaps generated."),
    ENTRY(D3DXERR_CANNOTMODIFYINDEXBUFFER, "The index buffer cannot be modified."),
    ENTRY(D3DXERR_INVALIDMESH, "The mesh is invalid."),
    ENTRY(D3DXERR_CANNOTATTRSORT, "Attribute sort (D3DXMESHOPT_ATTRSORT) is not supported as an optimization technique."),
    ENTRY(D3DXERR_SKINNINGNOTSUPPORTED, "Skinning is not supported."),
    ENTRY(D3DXERR_TOOMANYINFLUENCES, "Too many influences specified."),
    ENTRY(D3DXERR_INVALIDDATA, "The data is invalid."),
    ENTRY(D3DXERR_LOADEDMESHASNODATA, "The mesh has no data."),
    ENTRY(D3DXERR_DUPLICATENAMEDFRAGMENT, "A fragment with that name already exists."),
    ENTRY(D3DXERR_CANNOTREMOVELASTITEM, "The last item cannot be deleted."),
};

#undef ENTRY
#undef WIN32_ENTRY

// Scans from the top and returns the first match, so the order of entries decides when two share a
// value. ERROR_OUTOFMEMORY is 14 and converts to 0x8007000E, which is also E_OUTOFMEMORY; the
// latter stands earlier, so its name and text are returned.
const ErrorName* Find(HRESULT hr) {
    for (const ErrorName& entry : ERROR_NAMES)
        if (entry.code == hr) return &entry;
    return nullptr;
}

}  // namespace

// The result is never null, which lets DXTraceA pass it straight to a %s format.
extern "C" const char* WINAPI DXGetErrorStringA(HRESULT hr) {
    const ErrorName* entry = Find(hr);
    return entry ? entry->name : "Unknown";
}

// A code outside the table gives "n/a" here but "Unknown" from DXGetErrorStringA, so a caller
// testing for a missing entry must compare with the right text.
extern "C" const char* WINAPI DXGetErrorDescriptionA(HRESULT hr) {
    const ErrorName* entry = Find(hr);
    return entry ? entry->description : "n/a";
}
