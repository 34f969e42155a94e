// The application's compiled resources read back through user32: icon group 101, menu 141,
// accelerator table 113 and dialog template 144.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "headless/HeadlessBackend.h"
#include "user32/Resources.h"
#include "user32/Testing.h"

namespace {

// Looks up the menu, accelerator table, icon group and dialog by number and compares them with the
// values expected from the application's resource script. The menu is loaded and queried through
// the public menu calls, while the other three are read directly as compiled data records. Every
// test installs a new headless backend and resets the user32 state first, so no menu or window
// carries over from an earlier test.
class CompiledResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::Install(std::make_unique<host::HeadlessBackend>());
        user32::testing::Reset();
    }
};

std::string ItemText(HMENU menu, int position) {
    // The buffer starts zeroed, so a lookup that writes nothing yields an empty string, which then
    // fails the comparison in the caller.
    char text[128] = {};
    GetMenuStringA(menu, static_cast<UINT>(position), text, sizeof text, MF_BYPOSITION);
    return text;
}

TEST_F(CompiledResourcesTest, Menu141HoldsTheFilePopup) {
    HMENU bar = LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(141));
    ASSERT_TRUE(bar);
    ASSERT_EQ(GetMenuItemCount(bar), 1);
    EXPECT_EQ(ItemText(bar, 0), "&File");
    HMENU file = GetSubMenu(bar, 0);
    ASSERT_TRUE(file);
    ASSERT_EQ(GetMenuItemCount(file), 3);
    EXPECT_EQ(ItemText(file, 0), "Config &display...\tF2");
    EXPECT_EQ(GetMenuItemID(file, 0), 40002u);
    EXPECT_TRUE(GetMenuState(file, 1, MF_BYPOSITION) & MF_SEPARATOR);
    EXPECT_EQ(ItemText(file, 2), "E&xit\tESC");
    EXPECT_EQ(GetMenuItemID(file, 2), 40006u);
    // Destroying the bar also destroys its submenus, so the popup's handle must be invalid
    // afterwards without a call of its own.
    EXPECT_TRUE(DestroyMenu(bar));
    EXPECT_FALSE(IsMenu(file));
}

TEST_F(CompiledResourcesTest, AcceleratorTable113IsAllVirtualKeysWithoutInversion) {
    const user32::res::AccelTableData* t = user32::res::FindAccelerators(MAKEINTRESOURCEA(113));
    ASSERT_TRUE(t);
    // This has to be an ASSERT, because the loop below reads four entries without checking the
    // count again.
    ASSERT_EQ(t->count, 4u);
    const struct {
        uint8_t fVirt;
        uint16_t key, cmd;
    } expected[] = {{FVIRTKEY | FNOINVERT, VK_ESCAPE, 40006},
                    {FVIRTKEY | FNOINVERT, VK_F2, 40002},
                    {FVIRTKEY | FNOINVERT | FALT, VK_RETURN, 40003},
                    {FVIRTKEY | FNOINVERT | FALT, 'X', 40006}};
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(t->entries[i].fVirt, expected[i].fVirt) << i;
        EXPECT_EQ(t->entries[i].key, expected[i].key) << i;
        EXPECT_EQ(t->entries[i].cmd, expected[i].cmd) << i;
    }
}

TEST_F(CompiledResourcesTest, IconGroup101HasNineImagesInThreeSizesAndThreeDepths) {
    const user32::res::IconGroupData* g = user32::res::FindIconGroup(MAKEINTRESOURCEA(101));
    ASSERT_TRUE(g);
    ASSERT_EQ(g->count, 9u);
    // Rows stand for the sizes 48, 32 and 16, columns for the depths 4, 8 and 32.
    int seen[3][3] = {};
    for (uint32_t i = 0; i < g->count; ++i) {
        const auto& img = g->images[i];
        EXPECT_EQ(img.width, img.height);
        int s = img.width == 48 ? 0 : img.width == 32 ? 1 : img.width == 16 ? 2 : -1;
        int d = img.bitCount == 4 ? 0 : img.bitCount == 8 ? 1 : img.bitCount == 32 ? 2 : -1;
        // An unexpected size or depth maps to -1 and must stop the test here, before it is used as
        // an index.
        ASSERT_GE(s, 0);
        ASSERT_GE(d, 0);
        ++seen[s][d];
    }
    // The count of nine alone would allow duplicates; one image in each of the nine cells rules
    // out both repeats and gaps.
    for (auto& row : seen)
        for (int n : row) EXPECT_EQ(n, 1);
}

TEST_F(CompiledResourcesTest, Dialog144IsTheSettingsTemplate) {
    const user32::res::DialogData* d = user32::res::FindDialog(MAKEINTRESOURCEA(144));
    ASSERT_TRUE(d);
    EXPECT_STREQ(d->caption, "Direct3D Settings");
    EXPECT_STREQ(d->fontName, "MS Shell Dlg");
    EXPECT_EQ(d->fontSize, 8);
    EXPECT_EQ(d->cx, 289);
    EXPECT_EQ(d->cy, 302);
    // Masking first lets the template carry further style bits without failing the test.
    EXPECT_EQ(d->style & (WS_POPUP | WS_CAPTION | WS_SYSMENU), static_cast<uint32_t>(WS_POPUP | WS_CAPTION | WS_SYSMENU));
    EXPECT_TRUE(d->style & 0x80);  // DS_MODALFRAME
    // The checks below index up to control 28, so a shorter template has to end the test here.
    ASSERT_EQ(d->count, 29u);
    // Spot checks along the template order.
    EXPECT_STREQ(d->controls[0].text, "Adapter and device");
    EXPECT_EQ(d->controls[0].style & 0xF, 0x7u);  // group box
    EXPECT_EQ(d->controls[2].id, 1002);
    // The low two bits hold the combo box type, and 3 is CBS_DROPDOWNLIST; a simple or an editable
    // drop-down box would give 1 or 2.
    EXPECT_EQ(d->controls[2].style & 0x3, 0x3u);  // drop-down list
    EXPECT_TRUE(d->controls[2].style & WS_VSCROLL);
    EXPECT_STREQ(d->controls[6].text, "&Windowed");
    EXPECT_EQ(d->controls[6].id, 1016);
    EXPECT_TRUE(d->controls[6].style & WS_GROUP);
    EXPECT_EQ(d->controls[9].id, 1003);
    EXPECT_TRUE(d->controls[9].style & WS_GROUP);
    EXPECT_EQ(d->controls[9].cy, 204);
    EXPECT_STREQ(d->controls[27].text, "OK");
    EXPECT_EQ(d->controls[27].id, IDOK);
    EXPECT_EQ(d->controls[27].style & 0xF, 0x1u);  // default push button
    EXPECT_EQ(d->controls[28].id, IDCANCEL);
    EXPECT_EQ(d->controls[28].x, 152);
    EXPECT_EQ(d->controls[28].y, 286);
}

}  // namespace
