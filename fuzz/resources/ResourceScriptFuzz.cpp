// libFuzzer target for the resource compiler: the first byte chooses between a resource
// script and an icon file; a script's named files all read as the rest of the input.
#include <cstdint>
#include <string>
#include <vector>

#include "Emit.h"
#include "IconFile.h"
#include "Script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t* body = data + 1;
    size_t length = size - 1;
    if (data[0] & 1) {
        std::vector<rc::IconImage> images;
        std::string error;
        rc::ReadIconFile(body, length, images, error);
        return 0;
    }
    std::vector<uint8_t> file(body, body + length);
    rc::FileLoader load = [&](const std::string& name, std::string& resolved, std::vector<uint8_t>& bytes) {
        resolved = name;
        bytes = file;
        return true;
    };
    rc::Script script;
    std::string error;
    if (rc::ParseScript("fuzz.rc", std::string(body, body + length), load, script, error))
        rc::EmitTables(script, "fuzz.rc");
    return 0;
}
