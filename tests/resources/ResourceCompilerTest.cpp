// The resource compiler's parser and icon reader: what a script means, and clear errors
// with file and line for malformed scripts and icon files.
#include <gtest/gtest.h>

#include <map>

#include "IconFile.h"
#include "Script.h"

namespace {

// Files a script may name, held in memory.
rc::FileLoader Files(std::map<std::string, std::vector<uint8_t>> files) {
    // The map is captured by value, so the loader stays usable after Files returns. An unknown
    // name returns false with both outputs untouched, which the parser reports as a file it cannot
    // open.
    return [files](const std::string& name, std::string& resolved, std::vector<uint8_t>& bytes) {
        auto it = files.find(name);
        if (it == files.end()) return false;
        resolved = name;
        bytes = it->second;
        return true;
    };
}

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

void Put(std::vector<uint8_t>& v, uint32_t x, int n) {
    // Low byte first, as icon files store numbers: Put(v, 0x0100, 4) appends 00 01 00 00. n must
    // not exceed 4, since a shift by 32 or more is undefined for a uint32_t.
    for (int i = 0; i < n; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

// A one-image icon: 2x2 pixels at 8 bits with a two-colour palette, top-left transparent.
std::vector<uint8_t> TinyIcon() {
    // The finished file is 86 bytes: a 6-byte directory, one 16-byte entry, then 64 bytes of image
    // data from offset 22. The malformed-icon test patches bytes by these offsets, so a field
    // added or resized here moves its targets.
    std::vector<uint8_t> v;
    Put(v, 0, 2), Put(v, 1, 2), Put(v, 1, 2);                        // directory: one icon image
    v.push_back(2), v.push_back(2), v.push_back(0), v.push_back(0);  // 2x2, palette count, reserved
    // Planes, bits per pixel, data size and data offset. The size is header 40 + palette 8 +
    // colour rows 8 + mask rows 8 = 64, and the offset is 6 + 16 = 22.
    Put(v, 1, 2), Put(v, 8, 2), Put(v, 40 + 8 + 8 + 8, 4), Put(v, 22, 4);
    // The stored height of 4 counts two colour rows and two mask rows, so the picture itself is 2
    // high.
    Put(v, 40, 4), Put(v, 2, 4), Put(v, 4, 4), Put(v, 1, 2), Put(v, 8, 2);  // header: height doubled
    Put(v, 0, 4), Put(v, 0, 4), Put(v, 0, 4), Put(v, 0, 4), Put(v, 2, 4), Put(v, 0, 4);  // 2 colours used
    Put(v, 0x000000FF, 4);  // palette 0: red
    Put(v, 0x00FFFFFF, 4);  // palette 1: white
    // XOR rows bottom up, 4 bytes each: bottom row 1 0, top row 0 1.
    Put(v, 0x0001, 4);
    // Two one-byte pixels take 2 bytes, and each row is padded to a multiple of 4. Low byte first,
    // 0x0100 gives index 0, then index 1.
    Put(v, 0x0100, 4);
    // AND rows bottom up: bottom row opaque, top row left pixel transparent.
    Put(v, 0, 4);
    // Mask rows hold one bit per pixel with the leftmost pixel in the high bit, so 0x80 in the
    // first byte marks only the left one. These rows are padded to 4 bytes too.
    Put(v, 0x80, 4);
    return v;
}

TEST(ResourceCompilerTest, ParsesMenusAcceleratorsIconsAndDialogs) {
    // In a raw string the backslashes reach the parser as written, so turning \t into a tab is the
    // parser's work. The block under #if 0 is not valid script and would fail the parse if it were
    // not skipped.
    const char* script = R"(
#include <windows.h>
#include "ids.h"
#define IDM_EXIT 40006
#if 0
this is not compiled
#endif
IDR_MENU MENU DISCARDABLE
BEGIN
    POPUP "&File"
    BEGIN
        MENUITEM "Config &display...\tF2",      40002
        MENUITEM SEPARATOR
        MENUITEM "E&xit\tESC",                  IDM_EXIT, GRAYED
    END
END
113 ACCELERATORS
{
    VK_ESCAPE, IDM_EXIT, VIRTKEY, NOINVERT
    "x", IDM_EXIT, VIRTKEY, ALT
    "a", 7
    "^C", 8
}
101 ICON "tiny.ico"
MyDialog DIALOG 0, 0, 100, 50
STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION
CAPTION "Title ""quoted"""
FONT 8, "MS Shell Dlg"
BEGIN
    LTEXT "&Label:", IDC_STATIC, 1, 2, 3, 4
    COMBOBOX 1000, 5, 6, 7, 8, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP
    CONTROL "&Windowed", 1016, "Button", BS_AUTORADIOBUTTON | WS_GROUP | NOT WS_VISIBLE, 9, 10, 11, 12
    DEFPUSHBUTTON "OK", IDOK, 13, 14, 15, 16
END
)";
    rc::Script s;
    std::string error;
    // The loader knows only ids.h and tiny.ico, yet the include of windows.h must succeed and
    // names such as VK_ESCAPE and WS_POPUP must resolve. The parser therefore cannot depend on the
    // loader for them.
    ASSERT_TRUE(rc::ParseScript("test.rc", script,
                                Files({{"ids.h", Bytes("#define IDR_MENU 141\n")}, {"tiny.ico", TinyIcon()}}), s, error))
        << error;
    ASSERT_EQ(s.menus.size(), 1u);
    // IDR_MENU is defined in ids.h, so this shows that definitions from an included file also
    // apply to resource names.
    EXPECT_EQ(s.menus[0].name.id, 141u);
    ASSERT_EQ(s.menus[0].items.size(), 1u);
    const rc::MenuItem& file = s.menus[0].items[0];
    // The flags are the Windows menu flags: MF_POPUP here, then MF_SEPARATOR (0x800) and MF_GRAYED
    // (0x1) on the children.
    EXPECT_EQ(file.flags, 0x10u);
    ASSERT_EQ(file.children.size(), 3u);
    EXPECT_EQ(file.children[0].text, "Config &display...\tF2");
    EXPECT_EQ(file.children[0].id, 40002u);
    EXPECT_EQ(file.children[1].flags, 0x800u);
    EXPECT_EQ(file.children[2].flags, 0x1u);

    ASSERT_EQ(s.accelerators.size(), 1u);
    const auto& a = s.accelerators[0].entries;
    ASSERT_EQ(a.size(), 4u);
    // FVIRTKEY (1) plus FNOINVERT (2). The next entry has FVIRTKEY plus FALT (0x10), which gives
    // 0x11.
    EXPECT_EQ(a[0].fVirt, 0x03);
    EXPECT_EQ(a[0].key, 0x1B);
    EXPECT_EQ(a[1].fVirt, 0x11);
    EXPECT_EQ(a[1].key, 'X');  // a VIRTKEY letter names the key
    EXPECT_EQ(a[2].fVirt, 0x00);
    // Without VIRTKEY the key is a character code, so its case is kept, unlike the "x" above that
    // became 'X'.
    EXPECT_EQ(a[2].key, 'a');
    // A caret gives the control character: 'C' is 0x43, and 0x43 - 0x40 = 3.
    EXPECT_EQ(a[3].key, 3);  // ^C

    ASSERT_EQ(s.icons.size(), 1u);
    ASSERT_EQ(s.icons[0].images.size(), 1u);

    ASSERT_EQ(s.dialogs.size(), 1u);
    const rc::Dialog& d = s.dialogs[0];
    // MyDialog is not a defined symbol, so the name stays text instead of becoming a number like
    // the menu's.
    EXPECT_EQ(d.name.text, "MyDialog");
    EXPECT_EQ(d.caption, "Title \"quoted\"");
    // The script's STYLE line does not name DS_SETFONT (0x40); the FONT statement has to add it,
    // because that bit tells Windows that font data follows in the dialog template.
    EXPECT_EQ(d.style, 0x80C000C0u);  // DS_MODALFRAME | WS_POPUP | WS_CAPTION | DS_SETFONT
    EXPECT_EQ(d.fontName, "MS Shell Dlg");
    EXPECT_EQ(d.fontSize, 8);
    ASSERT_EQ(d.controls.size(), 4u);
    EXPECT_EQ(d.controls[0].className, "STATIC");
    EXPECT_EQ(d.controls[0].id, -1);
    EXPECT_EQ(d.controls[0].style, 0x50020000u);  // WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT
    // The default WS_CHILD | WS_VISIBLE (0x50000000) plus the script's WS_VSCROLL (0x200000),
    // WS_TABSTOP (0x10000) and CBS_DROPDOWNLIST (3).
    EXPECT_EQ(d.controls[1].style, 0x50210003u);
    EXPECT_EQ(d.controls[2].className, "Button");
    EXPECT_EQ(d.controls[2].style, 0x40020009u);  // NOT WS_VISIBLE removes the default
    // The script gives no style here, so the statement itself supplies WS_TABSTOP (0x10000) and
    // BS_DEFPUSHBUTTON (1) on top of child and visible.
    EXPECT_EQ(d.controls[3].style, 0x50010001u);
    EXPECT_EQ(d.controls[3].x, 13);
    EXPECT_EQ(d.controls[3].cy, 16);
}

TEST(ResourceCompilerTest, MalformedScriptsFailWithFileLineAndReason) {
    const struct {
        const char* script;
        const char* where;
        const char* reason;
    } cases[] = {
        {"1 MENU\nBEGIN\n  MENUITEM \"x\" 5\nEND\n", "bad.rc:3:", "expected ','"},
        {"1 MENU\nBEGIN\n  MENUITEM \"x\", 5\n", "bad.rc:", "expected MENUITEM, POPUP or END"},
        {"\n\n1 ACCELERATORS\nBEGIN\n  VK_NOPE, 5, VIRTKEY\nEND\n", "bad.rc:5:", "undefined symbol VK_NOPE"},
        {"1 ACCELERATORS\nBEGIN\n  \"^C\", 5, VIRTKEY\nEND\n", "bad.rc:3:", "^ keys cannot be VIRTKEY"},
        {"1 ACCELERATORS\nBEGIN\n  \"ab\", 5\nEND\n", "bad.rc:3:", "one character"},
        {"1 ICON \"missing.ico\"\n", "bad.rc:1:", "cannot open icon file"},
        {"2 ICON \"broken.ico\"\n", "bad.rc:1:", "icon file \"broken.ico\""},
        {"1 STRINGTABLE\nBEGIN\nEND\n", "bad.rc:1:", "unsupported resource type STRINGTABLE"},
        {"1 DIALOG 0, 0, 10\nBEGIN\nEND\n", "bad.rc:2:", "expected ','"},
        {"1 DIALOG 0,0,10,10\nBEGIN\n  WIDGET \"x\", 1, 2, 3, 4, 5\nEND\n", "bad.rc:3:", "unknown control statement WIDGET"},
        {"1 MENU\nBEGIN\n  MENUITEM \"unterminated, 5\nEND\n", "bad.rc:3:", "string not closed"},
        {"#if 1\n1 MENU BEGIN END\n", "bad.rc:", "#if without #endif"},
        {"#include \"nothere.h\"\n", "bad.rc:1:", "cannot open include file"},
        {"\n#include <nothere.h>\n", "bad.rc:2:", "cannot open include file \"nothere.h\""},
        {"#include windows.h\n", "bad.rc:1:", "#include needs \"file\" or <file>"},
        {"1 MENU\nBEGIN\n  MENUITEM \"x\", 99999\nEND\n", "bad.rc:3:", "out of range"},
        {"/* never closed\n1 MENU BEGIN END\n", "bad.rc:1:", "comment not closed"},
        {"1 MENU\nBEGIN\n  MENUITEM \"x\", 0x\nEND\n", "bad.rc:3:", "bad hexadecimal number"},
    };
    for (const auto& c : cases) {
        rc::Script s;
        std::string error;
        // The loader has broken.ico but not missing.ico, so one case fails while opening the file
        // and the other inside the icon reader.
        EXPECT_FALSE(rc::ParseScript("bad.rc", c.script, Files({{"broken.ico", Bytes("not an icon")}}), s, error))
            << c.script;
        // rfind with position 0 can match only at the start, so this tests for a prefix.
        EXPECT_EQ(error.rfind(c.where, 0), 0u) << error;
        EXPECT_NE(error.find("error:"), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        // A failed parse must not hand out half-read resources, even when the error comes after
        // the menu was begun.
        EXPECT_TRUE(s.menus.empty() && s.icons.empty());
    }
    // Operands nested past the bound are an error at their line, not a stack overflow.
    for (const std::string& operand : {std::string(100000, '-') + "5", std::string(100000, '(') + "5",
                                       std::string(300, '~') + "5"}) {
        rc::Script s;
        std::string error;
        EXPECT_FALSE(rc::ParseScript("bad.rc", "1 MENU\nBEGIN\n  MENUITEM \"x\", " + operand + "\nEND\n", Files({}), s, error));
        // The operand sits on the third line of the script. 300 operators are refused here and 200
        // are accepted further down, so the nesting limit lies between the two.
        EXPECT_EQ(error.rfind("bad.rc:3:", 0), 0u) << error;
        EXPECT_NE(error.find("expression nested too deeply"), std::string::npos) << error;
    }
    // The same in #if conditions: a definition that refers to itself (found by the fuzzer
    // with a long run of '!') is an error; any number of '!' is evaluated in one step.
    for (const std::string& script : {std::string("#define A !A\n#if A\n#endif\n"),
                                      "#define A B\n#define B A\n#if !" + std::string(100000, '!') + "A\n#endif\n"}) {
        rc::Script s;
        std::string error;
        // Expansion must notice the cycle both when A names itself directly and when it comes back
        // through B.
        EXPECT_FALSE(rc::ParseScript("bad.rc", script, Files({}), s, error));
        EXPECT_NE(error.find("refers to itself"), std::string::npos) << error;
    }
    rc::Script s;
    std::string error;
    // The accepted side of the nesting limit. An even number of minus signs cancels out, so the
    // value is 5 again and passes the range check on ids.
    EXPECT_TRUE(rc::ParseScript("ok.rc", "1 MENU\nBEGIN\n  MENUITEM \"x\", " + std::string(200, '-') + "5\nEND\n",
                                Files({}), s, error))
        << error;
    const std::string menu = "1 MENU\nBEGIN\n  MENUITEM \"x\", 5\nEND\n";
    for (int nots : {2, 3, 100001}) {
        rc::Script t;
        ASSERT_TRUE(rc::ParseScript("ok.rc", "#if " + std::string(nots, '!') + "7\n" + menu + "#endif\n", Files({}), t, error))
            << error;
        // Only the parity of the run counts: !!7 is 1 and keeps the menu, !!!7 is 0 and drops it.
        // Dropping it is still a successful parse, with no menus.
        EXPECT_EQ(t.menus.size(), nots % 2 ? 0u : 1u) << nots;
    }
}

TEST(IconFileTest, DecodesPalettedImagesTopDownWithTheirMask) {
    std::vector<uint8_t> ico = TinyIcon();
    std::vector<rc::IconImage> images;
    std::string error;
    ASSERT_TRUE(rc::ReadIconFile(ico.data(), ico.size(), images, error)) << error;
    ASSERT_EQ(images.size(), 1u);
    const rc::IconImage& i = images[0];
    EXPECT_EQ(i.width, 2);
    // The header stores 4, which the reader halves because the mask rows are counted in it.
    EXPECT_EQ(i.height, 2);
    EXPECT_EQ(i.bitCount, 8);
    // Top row (stored last): palette 0 then 1; bottom row: 1 then 0.
    EXPECT_EQ(i.bgra, (std::vector<uint32_t>{0x0000FF, 0xFFFFFF, 0xFFFFFF, 0x0000FF}));
    EXPECT_EQ(i.andMask[0], 0x80);  // top-left transparent
    // Mask rows keep their 4-byte padding, so index 4 begins the second row. The rows are also
    // turned top down, which is why the 0x80 stored last in the file comes first here.
    EXPECT_EQ(i.andMask[4], 0x00);
}

TEST(IconFileTest, MalformedIconsAreRejectedWithAReason) {
    std::vector<uint8_t> good = TinyIcon();
    // Returns a copy of the valid icon with a single byte changed, so each patched case has one
    // fault and the reason can be matched to it. The index is not checked and must lie inside the
    // file.
    auto with = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> v = good;
        v[at] = value;
        return v;
    };
    // Offsets up to 21 fall in the directory: setting byte 18 to 0xFF moves the image to offset
    // 255, beyond the 86 bytes. From here they fall in the bitmap header: +4 width, +14 bit depth,
    // +16 compression, +32 colours used. With one colour used, index 0 is the only valid one.
    const size_t image = 22;  // offset of the image data
    const struct {
        std::vector<uint8_t> bytes;
        const char* reason;
    } cases[] = {
        {{}, "shorter than an icon directory"},
        {with(2, 2), "not an icon file"},
        {with(4, 0), "no images"},
        {std::vector<uint8_t>(good.begin(), good.begin() + 10), "directory runs past"},
        {with(18, 0xFF), "outside the file"},
        {std::vector<uint8_t>(good.begin(), good.end() - 3), "outside the file"},
        {with(image + 14, 7), "unsupported colour depth"},
        {with(image + 16, 1), "compressed"},
        {with(image + 4, 3), "size differs"},
        {with(image + 32, 1), "refers past the palette"},
        {with(image + 0, 12), "not a BITMAPINFOHEADER"},
    };
    for (const auto& c : cases) {
        std::vector<rc::IconImage> images;
        std::string error;
        // For the empty case data() may be null, so the size has to be checked before a byte is
        // read.
        EXPECT_FALSE(rc::ReadIconFile(c.bytes.data(), c.bytes.size(), images, error)) << c.reason;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error << " / expected " << c.reason;
    }
    std::vector<uint8_t> png = good;
    const uint8_t sig[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // The signature replaces the header's size and width fields. The reader must look for it
    // before it checks the header size, or the reason would be the wrong header type rather than
    // PNG.
    std::copy(sig, sig + 8, png.begin() + image);
    std::vector<rc::IconImage> images;
    std::string error;
    EXPECT_FALSE(rc::ReadIconFile(png.data(), png.size(), images, error));
    EXPECT_NE(error.find("PNG-compressed"), std::string::npos);
}

}  // namespace
