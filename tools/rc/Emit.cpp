// Writes the resource tables as C++ source for user32::res.
#include "Emit.h"

#include <cstdio>
#include <sstream>

namespace rc {

namespace {

std::string Quote(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            out += buf;
        }
    }
    return out + "\"";
}

std::string NameOf(const Name& n) {
    return "{" + std::to_string(n.id) + "u, " + (n.text.empty() ? std::string("nullptr") : Quote(n.text)) + "}";
}

class Writer {
public:
    std::ostringstream out;
    int next = 0;

    std::string Fresh(const char* stem) { return std::string(stem) + std::to_string(next++); }

    // Emits the item arrays of a menu level and returns the array's name.
    std::string MenuItems(const std::vector<MenuItem>& items) {
        std::vector<std::string> children;
        for (const MenuItem& i : items) children.push_back(i.children.empty() ? "" : MenuItems(i.children));
        std::string name = Fresh("menuItems");
        out << "const MenuItemData " << name << "[] = {\n";
        for (size_t k = 0; k < items.size(); ++k) {
            const MenuItem& i = items[k];
            out << "    {0x" << std::hex << i.flags << std::dec << "u, " << i.id << "u, " << Quote(i.text) << ", "
                << (children[k].empty() ? "nullptr" : children[k]) << ", " << i.children.size() << "u},\n";
        }
        out << "};\n";
        return name;
    }
};

}  // namespace

std::string EmitTables(const Script& script, const std::string& sourceName) {
    Writer w;
    std::ostringstream& o = w.out;
    o << "// Resource tables compiled from " << sourceName << " by filterdemo_rc; generated, do not edit.\n";
    o << "#include \"user32/Resources.h\"\n\nnamespace {\n\nusing namespace user32::res;\n\n";

    std::vector<std::string> menuArrays;
    for (const Menu& m : script.menus) menuArrays.push_back(m.items.empty() ? "" : w.MenuItems(m.items));
    std::vector<std::string> accelArrays;
    for (const AccelTable& t : script.accelerators) {
        std::string name = w.Fresh("accel");
        o << "const AccelData " << name << "[] = {\n";
        for (const Accel& a : t.entries)
            o << "    {0x" << std::hex << static_cast<int>(a.fVirt) << std::dec << ", " << a.key << ", " << a.cmd << "},\n";
        o << "};\n";
        accelArrays.push_back(name);
    }
    std::vector<std::string> iconArrays;
    for (const IconGroup& g : script.icons) {
        std::vector<std::string> images;
        for (const IconImage& img : g.images) {
            std::string px = w.Fresh("iconPixels"), mask = w.Fresh("iconMask");
            o << "const uint32_t " << px << "[] = {";
            for (size_t k = 0; k < img.bgra.size(); ++k) {
                if (k % 8 == 0) o << "\n   ";
                char buf[16];
                std::snprintf(buf, sizeof buf, " 0x%08Xu,", img.bgra[k]);
                o << buf;
            }
            o << "\n};\nconst uint8_t " << mask << "[] = {";
            for (size_t k = 0; k < img.andMask.size(); ++k) {
                if (k % 16 == 0) o << "\n   ";
                char buf[8];
                std::snprintf(buf, sizeof buf, " 0x%02X,", img.andMask[k]);
                o << buf;
            }
            o << "\n};\n";
            std::ostringstream entry;
            entry << "{" << img.width << ", " << img.height << ", " << img.bitCount << ", " << px << ", " << mask << "}";
            images.push_back(entry.str());
        }
        std::string name = w.Fresh("iconImages");
        o << "const IconImageData " << name << "[] = {\n";
        for (const std::string& e : images) o << "    " << e << ",\n";
        o << "};\n";
        iconArrays.push_back(name);
    }
    std::vector<std::string> dialogArrays;
    for (const Dialog& d : script.dialogs) {
        if (d.controls.empty()) {
            dialogArrays.push_back("");
            continue;
        }
        std::string name = w.Fresh("controls");
        o << "const DialogControlData " << name << "[] = {\n";
        for (const Control& c : d.controls)
            o << "    {" << Quote(c.className) << ", " << Quote(c.text) << ", " << c.id << ", 0x" << std::hex << c.style
              << "u, 0x" << c.exStyle << "u" << std::dec << ", " << c.x << ", " << c.y << ", " << c.cx << ", " << c.cy
              << "},\n";
        o << "};\n";
        dialogArrays.push_back(name);
    }

    auto table = [&](const char* type, const char* name, size_t count, auto row) {
        if (!count) return std::string("nullptr");
        o << "const " << type << " " << name << "[] = {\n";
        for (size_t k = 0; k < count; ++k) o << "    " << row(k) << ",\n";
        o << "};\n";
        return std::string(name);
    };
    std::string menus = table("MenuData", "menus", script.menus.size(), [&](size_t k) {
        const Menu& m = script.menus[k];
        return "{" + NameOf(m.name) + ", " + (menuArrays[k].empty() ? "nullptr" : menuArrays[k]) + ", " +
               std::to_string(m.items.size()) + "u}";
    });
    std::string accels = table("AccelTableData", "accelerators", script.accelerators.size(), [&](size_t k) {
        const AccelTable& t = script.accelerators[k];
        return "{" + NameOf(t.name) + ", " + accelArrays[k] + ", " + std::to_string(t.entries.size()) + "u}";
    });
    std::string icons = table("IconGroupData", "icons", script.icons.size(), [&](size_t k) {
        const IconGroup& g = script.icons[k];
        return "{" + NameOf(g.name) + ", " + iconArrays[k] + ", " + std::to_string(g.images.size()) + "u}";
    });
    std::string dialogs = table("DialogData", "dialogs", script.dialogs.size(), [&](size_t k) {
        const Dialog& d = script.dialogs[k];
        std::ostringstream r;
        r << "{" << NameOf(d.name) << ", 0x" << std::hex << d.style << "u, 0x" << d.exStyle << "u" << std::dec << ", "
          << d.x << ", " << d.y << ", " << d.cx << ", " << d.cy << ", " << Quote(d.caption) << ", "
          << (d.hasFont ? Quote(d.fontName) : std::string("nullptr")) << ", " << d.fontSize << ", "
          << (dialogArrays[k].empty() ? "nullptr" : dialogArrays[k]) << ", " << d.controls.size() << "u}";
        return r.str();
    });
    o << "\nconst Module moduleTables = {" << menus << ", " << script.menus.size() << "u, " << accels << ", "
      << script.accelerators.size() << "u, " << icons << ", " << script.icons.size() << "u, " << dialogs << ", "
      << script.dialogs.size() << "u};\n\n";
    o << "struct Registrar {\n    Registrar() { RegisterModule(&moduleTables); }\n} registrar;\n\n}  // namespace\n";
    return o.str();
}

}  // namespace rc
