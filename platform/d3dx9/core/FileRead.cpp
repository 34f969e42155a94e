// Bounded whole-file reads that refuse anything but a regular file; see FileRead.h.
#include "core/FileRead.h"

#include <cerrno>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace d3dx {
namespace {

struct FileCloser {
    int fd;
    ~FileCloser() { close(fd); }
};

}  // namespace

FileRead ReadWholeFile(const char* path, uint64_t maxBytes, std::vector<uint8_t>& bytes) {
    // Non-blocking, so that opening a named pipe without a writer returns at once; the
    // type check below then refuses it.
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG) return FileRead::NOT_FOUND;
        if (errno == ENOMEM) return FileRead::OUT_OF_MEMORY;
        return FileRead::ACCESS_DENIED;
    }
    FileCloser closer{fd};
    struct stat info;
    if (fstat(fd, &info) != 0) return FileRead::READ_ERROR;
    if (S_ISDIR(info.st_mode)) return FileRead::IS_DIRECTORY;
    if (!S_ISREG(info.st_mode)) return FileRead::NOT_REGULAR;
    if (info.st_size < 0 || uint64_t(info.st_size) > maxBytes) return FileRead::TOO_LARGE;
    std::vector<uint8_t> data;
    try {
        data.resize(size_t(info.st_size));
    } catch (const std::bad_alloc&) {
        return FileRead::OUT_OF_MEMORY;
    }
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = read(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return FileRead::READ_ERROR;
        if (n == 0) break;  // the file shrank while being read
        done += size_t(n);
    }
    data.resize(done);
    bytes = std::move(data);
    return FileRead::OK;
}

}  // namespace d3dx
