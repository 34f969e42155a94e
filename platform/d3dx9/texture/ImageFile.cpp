// Bounded whole-file reads for the image loader.
#include "texture/ImageFile.h"

#include <d3dx9core.h>

#include <cerrno>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace d3dx {
namespace {

// Loads a whole regular file into a byte vector, with its size checked before memory is reserved.
// This closer releases the descriptor on each return path after a successful open. The bytes
// gather in a local vector that is moved to the caller only on success, so a failure leaves the
// caller's vector unchanged.
struct FileCloser {
    int fd;
    ~FileCloser() { close(fd); }
};

}  // namespace

HRESULT ReadImageFile(const char* path, std::vector<uint8_t>& bytes) {
    if (!path) return D3DERR_INVALIDCALL;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        if (errno == ENOMEM) return E_OUTOFMEMORY;
        return E_ACCESSDENIED;
    }
    FileCloser closer{fd};
    struct stat info;
    if (fstat(fd, &info) != 0) return E_FAIL;
    if (!S_ISREG(info.st_mode)) return E_ACCESSDENIED;
    // The sign is tested first, since a negative size would turn huge in the unsigned comparison.
    if (info.st_size <= 0 || uint64_t(info.st_size) > IMAGE_MAX_FILE_BYTES) return D3DXERR_INVALIDDATA;
    std::vector<uint8_t> data;
    try {
        data.resize(size_t(info.st_size));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    size_t done = 0;
    while (done < data.size()) {
        // A read may deliver less than asked, so the loop continues from done.
        ssize_t n = read(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return E_FAIL;
        if (n == 0) break;  // the file shrank while being read
        done += size_t(n);
    }
    data.resize(done);
    if (data.empty()) return D3DXERR_INVALIDDATA;
    bytes = std::move(data);
    return S_OK;
}

}  // namespace d3dx
