// Reading a whole regular file into memory with a size limit, for the loaders of media files.
#pragma once

#include <cstdint>
#include <vector>

namespace d3dx {

enum class FileRead {
    OK,
    NOT_FOUND,      // the file or a folder on its path does not exist
    IS_DIRECTORY,
    NOT_REGULAR,    // a pipe, socket or device: refused before anything waits on it
    ACCESS_DENIED,
    TOO_LARGE,      // larger than the caller's limit; nothing is read
    OUT_OF_MEMORY,
    READ_ERROR,
};

// Reads the file at `path` into `bytes` (left unchanged unless the result is OK). A file of
// more than `maxBytes` bytes is refused without reading it.
FileRead ReadWholeFile(const char* path, uint64_t maxBytes, std::vector<uint8_t>& bytes);

}  // namespace d3dx
