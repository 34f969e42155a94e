// Writing a block of 32-bit pixels (blue in the low byte) as a PNG file.
#pragma once

#include <cstdint>
#include <string>

namespace host {

// Writes width x height pixels, rows pitchBytes apart, as an 8-bit RGB PNG. False with a
// reason in error when the file cannot be written.
bool WritePng(const std::string& path, int width, int height, int pitchBytes, const uint32_t* bgra, std::string& error);

}  // namespace host
