// The shell's keyboard and menu paths through accelerator table 113 and menu 141.
#include <algorithm>

#include "WindowFixture.h"

namespace {

class AcceleratorMenuTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        HINSTANCE self = GetModuleHandleA(nullptr);
        table = LoadAcceleratorsA(nullptr, MAKEINTRESOURCEA(113));
        ASSERT_TRUE(table);
        window = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, LoadMenuA(self, MAKEINTRESOURCEA(141)));
        ASSERT_TRUE(window);
        Pump(window, table);
        seen.clear();
    }
    void TearDown() override {
        DestroyAcceleratorTable(table);
        WindowTest::TearDown();
    }
    HACCEL table = nullptr;
    HWND window = nullptr;
};

TEST_F(AcceleratorMenuTest, ShellKeysBecomeTheirCommands) {
    const struct {
        UINT key;
        uint32_t modifiers;
        WPARAM command;
    } cases[] = {{VK_ESCAPE, 0, 40006}, {VK_F2, 0, 40002}, {VK_RETURN, host::MOD_ALT_DOWN, 40003}, {'X', host::MOD_ALT_DOWN, 40006}};
    for (const auto& c : cases) {
        seen.clear();
        user32::testing::QueueKey(c.key, c.modifiers);
        Pump(window, table);
        EXPECT_EQ(Commands(), std::vector<WPARAM>{c.command}) << "key " << c.key;
    }
    // Keys the table does not name, or with other modifiers, give no command.
    seen.clear();
    user32::testing::QueueKey(VK_RETURN);
    user32::testing::QueueKey(VK_F2, host::MOD_CONTROL_DOWN);
    user32::testing::QueueKey('X');
    Pump(window, table);
    EXPECT_TRUE(Commands().empty());
}

TEST_F(AcceleratorMenuTest, AltEnterDoesNotOpenTheMenuWhenAltIsReleased) {
    user32::testing::QueueKeyDown(VK_MENU, host::MOD_ALT_DOWN);
    user32::testing::QueueKeyDown(VK_RETURN, host::MOD_ALT_DOWN);
    user32::testing::QueueKeyUp(VK_MENU);
    user32::testing::QueueKeyUp(VK_RETURN);
    Pump(window, table);
    EXPECT_EQ(Commands(), std::vector<WPARAM>{40003});
    EXPECT_FALSE(SawMessage(WM_ENTERMENULOOP));
    EXPECT_TRUE(user32::testing::Failures().empty());
}

TEST_F(AcceleratorMenuTest, AltThenArrowAndEnterRunTheMenuLoopAndSendTheCommand) {
    user32::testing::QueueKeyDown(VK_MENU, host::MOD_ALT_DOWN);
    user32::testing::QueueKeyUp(VK_MENU);
    user32::testing::QueueKey(VK_DOWN);    // opens "&File" with its first item selected
    user32::testing::QueueKey(VK_RETURN);  // "Config &display...\tF2"
    Pump(window, table);
    int enter = IndexOf(WM_ENTERMENULOOP), exit = IndexOf(WM_EXITMENULOOP), command = IndexOf(WM_COMMAND);
    ASSERT_GE(enter, 0);
    EXPECT_LT(enter, exit);
    EXPECT_LT(exit, command);
    EXPECT_EQ(Commands(), std::vector<WPARAM>{40002});
    EXPECT_TRUE(user32::testing::Failures().empty());
}

TEST_F(AcceleratorMenuTest, MnemonicsOpenThePopupAndChooseTheItem) {
    user32::testing::QueueKey('F', host::MOD_ALT_DOWN);  // Alt+F: the "&File" popup
    user32::testing::QueueKey('X');                      // "E&xit\tESC"
    Pump(window, table);
    EXPECT_EQ(Commands(), std::vector<WPARAM>{40006});
    EXPECT_TRUE(SawMessage(WM_INITMENUPOPUP));
}

TEST_F(AcceleratorMenuTest, EscapeLeavesTheMenuWithoutACommand) {
    user32::testing::QueueKey(VK_F10);
    user32::testing::QueueKey(VK_DOWN);
    user32::testing::QueueKey(VK_ESCAPE);  // closes the popup
    user32::testing::QueueKey(VK_ESCAPE);  // leaves the bar
    Pump(window, table);
    EXPECT_GE(IndexOf(WM_EXITMENULOOP), 0);
    EXPECT_TRUE(Commands().empty());
    EXPECT_TRUE(user32::testing::Failures().empty());
}

TEST_F(AcceleratorMenuTest, MouseOnTheBarAndThenOnTheItemChoosesIt) {
    // When the popup opens, click its first item; the popup is the next surface the host makes.
    handler = [&](HWND, UINT m, WPARAM, LPARAM, LRESULT&) {
        if (m != WM_INITMENUPOPUP) return false;
        host::SurfaceId popup = headless->Surfaces().back() + 1;
        for (auto type : {host::EventType::MouseMove, host::EventType::MouseDown, host::EventType::MouseUp}) {
            host::Event e;
            e.type = type;
            e.surface = popup;
            e.x = 30;
            e.y = 10;
            e.button = 1;
            headless->QueueEvent(e);
        }
        return false;
    };
    user32::testing::QueueClick(window, 5, -GetSystemMetrics(SM_CYMENU) / 2);  // "File" in the bar
    Pump(window, table);
    EXPECT_EQ(Commands(), std::vector<WPARAM>{40002});
    EXPECT_TRUE(user32::testing::Failures().empty());
}

// Ink columns of a row band of the popup: the leftmost and rightmost columns that hold a
// dark (text) pixel, left of `limit` or at and right of it.
struct Ink {
    int left = -1, right = -1;
};
Ink InkIn(const std::vector<uint32_t>& px, int width, int top, int bottom, int from, int to) {
    Ink ink;
    for (int y = top; y < bottom; ++y)
        for (int x = from; x < to; ++x) {
            uint32_t p = px[static_cast<size_t>(y) * width + x];
            if (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) > 3 * 100) continue;
            if (ink.left < 0 || x < ink.left) ink.left = x;
            ink.right = std::max(ink.right, x);
        }
    return ink;
}

TEST_F(AcceleratorMenuTest, PopupLabelsAlignLeftAndAcceleratorTextsAlignRight) {
    // Opened by the mouse the popup has no selected item, so both items are drawn alike.
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    handler = [&](HWND hwnd, UINT m, WPARAM, LPARAM, LRESULT&) {
        if (m == WM_INITMENUPOPUP) PostMessageA(hwnd, WM_APP, 0, 0);
        if (m == WM_APP) {
            for (const auto& info : user32::testing::TopLevelWindows())
                if (info.className == "#32768") px = user32::testing::ClientPixels(info.handle, w, h);
            user32::testing::QueueKey(VK_ESCAPE);
            user32::testing::QueueKey(VK_ESCAPE);
        }
        return false;
    };
    user32::testing::QueueClick(window, 5, -GetSystemMetrics(SM_CYMENU) / 2);
    Pump(window, table);
    ASSERT_GT(w, 0) << "the popup was not shown";
    // Find the two text rows (item 0 and item 2, with the separator between them); a
    // mnemonic's underline a row or two below its line belongs to that line.
    std::vector<std::pair<int, int>> rows;
    for (int y = 0, start = -1; y <= h; ++y) {
        bool ink = y < h && InkIn(px, w, y, y + 1, 2, w - 2).left >= 0;
        if (ink && start < 0) {
            if (!rows.empty() && y - rows.back().second <= 3) start = rows.back().first, rows.pop_back();
            else start = y;
        }
        if (!ink && start >= 0) rows.push_back({start, y}), start = -1;
    }
    ASSERT_EQ(rows.size(), 2u) << "expected two lines of text";
    // Split each row at the widest gap between ink columns: label, then accelerator text.
    auto split = [&](std::pair<int, int> band) {
        std::vector<bool> col(static_cast<size_t>(w));
        for (int x = 0; x < w; ++x) col[x] = InkIn(px, w, band.first, band.second, x, x + 1).left >= 0;
        int bestGap = 0, cut = -1;
        for (int x = 0, last = -1; x < w; ++x)
            if (col[x]) {
                if (last >= 0 && x - last > bestGap) bestGap = x - last, cut = x;
                last = x;
            }
        return std::pair<Ink, Ink>{InkIn(px, w, band.first, band.second, 0, cut),
                                   InkIn(px, w, band.first, band.second, cut, w)};
    };
    auto [configLabel, f2] = split(rows[0]);
    auto [exitLabel, esc] = split(rows[1]);
    EXPECT_NEAR(configLabel.left, exitLabel.left, 1);  // labels start at one margin
    EXPECT_NEAR(f2.right, esc.right, 2);                // accelerator texts end at one margin
    EXPECT_GT(f2.left, esc.left + 3);                   // "ESC" is wider than "F2", so starts further left
    EXPECT_GT(f2.left, configLabel.right);
    EXPECT_GT(esc.right, w - 30);  // against the right edge, not just after the label
}

TEST_F(AcceleratorMenuTest, MenuLoopOutOfScriptedInputEndsAtOnceWithAFailure) {
    expectOutOfInput = true;
    user32::testing::QueueKey(VK_F10);
    Pump(window, table);
    ASSERT_EQ(user32::testing::Failures().size(), 1u);
    EXPECT_NE(user32::testing::Failures()[0].find("menu loop"), std::string::npos);
    EXPECT_GE(IndexOf(WM_EXITMENULOOP), 0);
    EXPECT_TRUE(Commands().empty());
}

TEST_F(AcceleratorMenuTest, ModalMenuLoopKeepsDispatchingToTheWindow) {
    // A message posted inside the loop is dispatched there; it then scripts the Esc that ends it.
    handler = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT&) {
        if (m == WM_ENTERMENULOOP) PostMessageA(h, WM_APP, 7, 0);
        if (m == WM_APP) user32::testing::QueueKey(VK_ESCAPE);
        return false;
    };
    user32::testing::QueueKey(VK_F10);
    Pump(window, table);
    int enter = IndexOf(WM_ENTERMENULOOP), app = IndexOf(WM_APP), exit = IndexOf(WM_EXITMENULOOP);
    ASSERT_GE(app, 0);
    EXPECT_LT(enter, app);
    EXPECT_LT(app, exit);
}

}  // namespace
