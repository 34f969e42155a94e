// Writing a parsed script as C++ tables that register themselves with user32.
#pragma once

#include <string>

#include "Script.h"

namespace rc {

std::string EmitTables(const Script& script, const std::string& sourceName);

}  // namespace rc
