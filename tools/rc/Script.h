// The resource script model and its parser: .rc syntax for ICON, MENU, ACCELERATORS and
// DIALOG/DIALOGEX resources, with #define, #include (for definitions) and conditionals.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "IconFile.h"

namespace rc {

struct Name {
    uint32_t id = 0;
    std::string text;  // non-empty for a named resource
};

struct MenuItem {
    uint32_t flags = 0;  // MF_* bits
    uint32_t id = 0;
    std::string text;
    std::vector<MenuItem> children;
};

struct Menu {
    Name name;
    std::vector<MenuItem> items;
};

struct Accel {
    uint8_t fVirt = 0;
    uint16_t key = 0;
    uint16_t cmd = 0;
};

struct AccelTable {
    Name name;
    std::vector<Accel> entries;
};

struct IconGroup {
    Name name;
    std::string file;
    std::vector<IconImage> images;
};

struct Control {
    std::string className;
    std::string text;
    int32_t id = 0;
    uint32_t style = 0;
    uint32_t exStyle = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
};

struct Dialog {
    Name name;
    uint32_t style = 0;
    uint32_t exStyle = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    std::string caption;
    bool hasFont = false;
    std::string fontName;
    uint16_t fontSize = 0;
    std::vector<Control> controls;
};

struct Script {
    std::vector<Menu> menus;
    std::vector<AccelTable> accelerators;
    std::vector<IconGroup> icons;
    std::vector<Dialog> dialogs;
};

// Reads a file the script names (an icon, an included header); false when it cannot be read.
using FileLoader = std::function<bool(const std::string& name, std::string& resolvedPath, std::vector<uint8_t>& bytes)>;

// Parses a script. On failure error reads "FILE:LINE: error: reason".
bool ParseScript(const std::string& fileName, const std::string& text, const FileLoader& load, Script& script,
                 std::string& error);

}  // namespace rc
