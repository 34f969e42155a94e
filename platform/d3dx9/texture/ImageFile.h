// Reading an image file into memory with a size limit, mapping failures to HRESULTs.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

namespace d3dx {

constexpr uint64_t IMAGE_MAX_FILE_BYTES = 256ull << 20;  // 256 MiB

// S_OK; HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) when the file or a folder on its path
// does not exist; E_ACCESSDENIED when it cannot be opened or is not a regular file;
// D3DXERR_INVALIDDATA when it is larger than IMAGE_MAX_FILE_BYTES or empty;
// D3DERR_INVALIDCALL for a null path; E_OUTOFMEMORY; E_FAIL for a read error.
HRESULT ReadImageFile(const char* path, std::vector<uint8_t>& bytes);

}  // namespace d3dx
