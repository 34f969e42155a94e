// Bounded whole-file reads for the image loader.
#include "texture/ImageFile.h"

#include <d3dx9core.h>

#include "core/FileRead.h"

namespace d3dx {

// Reads a whole file through a size-limited reader and turns each outcome into the HRESULT that
// the texture entry points return.
HRESULT ReadImageFile(const char* path, std::vector<uint8_t>& bytes) {
    if (!path) return D3DERR_INVALIDCALL;
    std::vector<uint8_t> data;
    switch (ReadWholeFile(path, IMAGE_MAX_FILE_BYTES, data)) {
    case FileRead::OK: break;
    case FileRead::NOT_FOUND: return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    case FileRead::IS_DIRECTORY:
    case FileRead::NOT_REGULAR:
    case FileRead::ACCESS_DENIED: return E_ACCESSDENIED;
    case FileRead::TOO_LARGE: return D3DXERR_INVALIDDATA;
    case FileRead::OUT_OF_MEMORY: return E_OUTOFMEMORY;
    case FileRead::READ_ERROR: return E_FAIL;
    }
    if (data.empty()) return D3DXERR_INVALIDDATA;
    // Moved only after every check, so the caller's vector keeps its old contents on failure.
    bytes = std::move(data);
    return S_OK;
}

}  // namespace d3dx
