// The drop-down combo box: its message set with the CB_ERR cases, the keys on its closed
// face, the drop-down list popup (keys, clicks, scrolling, its height) and which of these
// notify the parent; very long lists and texts.
#include <string>

#include "DialogFixture.h"

using namespace dialogtest;
namespace ut = user32::testing;

namespace {

TEST_F(WindowTest, ComboBoxMessagesAndTheirErrorCases) {
    HWND parent = Create();
    HWND combo = CreateWindowExA(0, "ComboBox", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL, 10, 10, 120,
                                 200, parent, reinterpret_cast<HMENU>(7), nullptr, nullptr);
    ASSERT_TRUE(combo);
    auto send = [&](UINT m, WPARAM w = 0, LPARAM l = 0) { return SendMessageA(combo, m, w, l); };
    auto text = [](const char* s) { return reinterpret_cast<LPARAM>(s); };

    EXPECT_EQ(send(CB_GETCOUNT), 0);
    EXPECT_EQ(send(CB_GETCURSEL), CB_ERR);
    EXPECT_EQ(send(CB_ADDSTRING, 0, text("zulu")), 0);  // unsorted: in the order added
    EXPECT_EQ(send(CB_ADDSTRING, 0, text("alpha")), 1);
    EXPECT_EQ(send(CB_ADDSTRING, 0, text("")), 2);
    EXPECT_EQ(send(CB_GETCOUNT), 3);
    EXPECT_NE(send(CB_SETITEMDATA, 1, 0x1234), CB_ERR);
    EXPECT_EQ(send(CB_GETITEMDATA, 1), 0x1234);
    EXPECT_EQ(send(CB_GETITEMDATA, 0), 0);

    struct Case {
        const char* what;
        UINT message;
        WPARAM index;
        LRESULT expected;
    };
    char buffer[64];
    const Case cases[] = {
        {"text length", CB_GETLBTEXTLEN, 0, 4},
        {"empty text length", CB_GETLBTEXTLEN, 2, 0},
        {"text length past the end", CB_GETLBTEXTLEN, 3, CB_ERR},
        {"text length of -1", CB_GETLBTEXTLEN, static_cast<WPARAM>(-1), CB_ERR},
        {"text past the end", CB_GETLBTEXT, 3, CB_ERR},
        {"data past the end", CB_GETITEMDATA, 3, CB_ERR},
        {"set data past the end", CB_SETITEMDATA, 5, CB_ERR},
        {"select past the end", CB_SETCURSEL, 3, CB_ERR},
    };
    for (const Case& c : cases)
        EXPECT_EQ(send(c.message, c.index, c.message == CB_GETLBTEXT ? reinterpret_cast<LPARAM>(buffer) : 0),
                  c.expected)
            << c.what;
    EXPECT_EQ(send(CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(buffer)), 5);
    EXPECT_STREQ(buffer, "alpha");

    // Selecting: a valid index answers itself; -1 or past the end clears it and answers CB_ERR.
    EXPECT_EQ(send(CB_SETCURSEL, 1), 1);
    EXPECT_EQ(send(CB_GETCURSEL), 1);
    EXPECT_EQ(send(CB_SETCURSEL, 3), CB_ERR);
    EXPECT_EQ(send(CB_GETCURSEL), CB_ERR);
    EXPECT_EQ(send(CB_SETCURSEL, 2), 2);
    EXPECT_EQ(send(CB_SETCURSEL, static_cast<WPARAM>(-1)), CB_ERR);
    EXPECT_EQ(send(CB_GETCURSEL), CB_ERR);
    EXPECT_EQ(send(CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), text("ALPHA")), 1);
    EXPECT_EQ(send(CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), text("beta")), CB_ERR);

    EXPECT_EQ(send(CB_SETCURSEL, 0), 0);
    EXPECT_EQ(send(CB_RESETCONTENT), CB_OKAY);
    EXPECT_EQ(send(CB_GETCOUNT), 0);
    EXPECT_EQ(send(CB_GETCURSEL), CB_ERR);
    EXPECT_EQ(send(CB_GETLBTEXTLEN, 0), CB_ERR);

    // A sorted list puts each new item in its place, without regard to case.
    HWND sorted = CreateWindowExA(0, "ComboBox", "", WS_CHILD | CBS_DROPDOWNLIST | CBS_SORT, 10, 40, 120, 200, parent,
                                  reinterpret_cast<HMENU>(8), nullptr, nullptr);
    EXPECT_EQ(SendMessageA(sorted, CB_ADDSTRING, 0, text("delta")), 0);
    EXPECT_EQ(SendMessageA(sorted, CB_ADDSTRING, 0, text("Bravo")), 0);
    EXPECT_EQ(SendMessageA(sorted, CB_ADDSTRING, 0, text("charlie")), 1);
    EXPECT_EQ(SendMessageA(sorted, CB_GETLBTEXT, 2, reinterpret_cast<LPARAM>(buffer)), 5);
    EXPECT_STREQ(buffer, "delta");

    // None of this is a user's selection: the parent heard no CBN_SELCHANGE.
    Pump();
    for (const Seen& s : seen) {
        if (s.message == WM_COMMAND) {
            EXPECT_NE(HIWORD(s.wParam), CBN_SELCHANGE);
        }
    }
}

// A dialog whose two lists hold "Alpha", "Beta", "Bravo", "Charlie" ... (ADAPTER, 10
// items) and 40 numbered items (MODE), the first of each selected.
class ComboDialogTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        dialogHandler = [](HWND dialog, UINT message, WPARAM, LPARAM, INT_PTR&) {
            if (message != WM_INITDIALOG) return false;
            for (const char* name : NAMES) SendDlgItemMessageA(dialog, ID_ADAPTER, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
            for (int i = 0; i < 40; ++i) {
                std::string t = "Mode " + std::to_string(i);
                SendDlgItemMessageA(dialog, ID_MODE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
                SendDlgItemMessageA(dialog, ID_MODE, CB_SETITEMDATA, i, 1000 + i);
            }
            SendDlgItemMessageA(dialog, ID_ADAPTER, CB_SETCURSEL, 0, 0);
            SendDlgItemMessageA(dialog, ID_MODE, CB_SETCURSEL, 0, 0);
            return false;  // on to the default: focus on the first tab stop, the adapter list
        };
    }
    // Queues a step that records the selection of a list.
    void QueueSelectionOf(int id, std::vector<int>& into) {
        ut::QueueStep([id, &into] { into.push_back(ut::DialogControl(ut::ActiveDialog(), id).selection); });
    }
    static constexpr const char* NAMES[] = {"Alpha", "Beta", "Bravo", "Charlie", "Delta",
                                            "Echo", "Foxtrot", "Golf", "Hotel", "India"};
};

TEST_F(ComboDialogTest, KeysOnTheClosedFaceChangeTheSelectionAndNotify) {
    struct Step {
        UINT key;
        int expected;
    };
    // PageDown/PageUp move by the rows of the open list less one; letters cycle through the
    // items that start with them.
    const Step steps[] = {{VK_DOWN, 1}, {VK_DOWN, 2}, {VK_UP, 1}, {VK_END, 9}, {VK_DOWN, 9}, {VK_HOME, 0},
                          {VK_UP, 0},   {'B', 1},     {'B', 2},   {'B', 1},   {'H', 8},    {'Z', 8}};
    std::vector<int> selections;
    for (const Step& s : steps) {
        ut::QueueKey(s.key);
        QueueSelectionOf(ID_ADAPTER, selections);
    }
    ut::QueueKey(VK_ESCAPE);
    EXPECT_EQ(Run(), IDCANCEL);
    std::vector<int> expected;
    for (const Step& s : steps) expected.push_back(s.expected);
    EXPECT_EQ(selections, expected);
    // One notification for each step that moved the selection, none for those that did not.
    EXPECT_EQ(CommandsWith(CBN_SELCHANGE).size(), 9u);
}

TEST_F(ComboDialogTest, PageKeysMoveByTheOpenListsRows) {
    std::vector<int> selections;
    int rows = 0;
    ut::QueueKey(VK_TAB);  // to the 40-item list
    ut::QueueKey(VK_NEXT);
    QueueSelectionOf(ID_MODE, selections);
    ut::QueueKey(VK_NEXT);
    QueueSelectionOf(ID_MODE, selections);
    ut::QueueKey(VK_PRIOR);
    QueueSelectionOf(ID_MODE, selections);
    ut::QueueKey(VK_F4);
    ut::QueueStep([&] {
        HWND combo = GetDlgItem(ut::ActiveDialog(), ID_MODE);
        RECT r;
        GetClientRect(ut::DroppedList(combo), &r);
        rows = (r.bottom - 2) / static_cast<int>(SendMessageA(combo, CB_GETITEMHEIGHT, 0, 0));
    });
    ut::QueueKey(VK_ESCAPE);
    ut::QueueKey(VK_ESCAPE);
    Run();
    ASSERT_GT(rows, 2);
    EXPECT_EQ(selections, (std::vector<int>{rows - 1, 2 * (rows - 1), rows - 1}));
}

TEST_F(ComboDialogTest, TheListOpensAsItsOwnPopupAsTallAsTheTemplateSays) {
    HWND list = nullptr;
    RECT face{}, listRect{};
    int itemHeight = 0, mappedHeight = 0;
    bool popup = false, ownedByDialog = false;
    ut::QueueKey(VK_TAB);
    ut::QueueKey(VK_F4);
    ut::QueueStep([&] {
        HWND dialog = ut::ActiveDialog();
        HWND combo = GetDlgItem(dialog, ID_MODE);
        list = ut::DroppedList(combo);
        if (!list) return;
        GetWindowRect(combo, &face);
        GetWindowRect(list, &listRect);
        itemHeight = static_cast<int>(SendMessageA(combo, CB_GETITEMHEIGHT, 0, 0));
        RECT dlu{0, 0, 0, 200};
        MapDialogRect(dialog, &dlu);
        mappedHeight = dlu.bottom;
        popup = GetParent(list) == dialog && (GetWindowLongA(list, GWL_STYLE) & WS_POPUP);
        ownedByDialog = GetWindow(list, GW_OWNER) == dialog;
        EXPECT_TRUE(ut::DialogControl(dialog, ID_MODE).dropped);
    });
    ut::QueueKey(VK_ESCAPE);  // closes the list only
    ut::QueueStep([&] { EXPECT_FALSE(IsWindow(list)); });
    ut::QueueKey(VK_ESCAPE);  // now cancels the dialog
    EXPECT_EQ(Run(), IDCANCEL);
    ASSERT_TRUE(list);
    EXPECT_TRUE(popup);
    EXPECT_TRUE(ownedByDialog);
    // Right below the face, as wide; face and list together as tall as the template's
    // height, in whole items (40 items do not fit, so the list is full).
    EXPECT_EQ(listRect.top, face.bottom);
    EXPECT_EQ(listRect.left, face.left);
    EXPECT_EQ(listRect.right - listRect.left, face.right - face.left);
    int total = listRect.bottom - face.top;
    EXPECT_LE(total, mappedHeight);
    EXPECT_GT(total, mappedHeight - itemHeight - 2);
    EXPECT_EQ((listRect.bottom - listRect.top - 2) % itemHeight, 0);
    EXPECT_TRUE(CommandsWith(CBN_SELCHANGE).empty());
}

TEST_F(ComboDialogTest, InTheOpenListKeysMoveTheHighlightAndEnterOrAClickTakesIt) {
    std::vector<int> selections;
    ut::QueueKey(VK_DOWN, host::MOD_ALT_DOWN);  // Alt+Down opens the adapter list
    ut::QueueKey(VK_DOWN);
    ut::QueueKey(VK_DOWN);
    QueueSelectionOf(ID_ADAPTER, selections);  // still the old selection while open
    ut::QueueKey(VK_RETURN);                   // takes the highlight, does not end the dialog
    QueueSelectionOf(ID_ADAPTER, selections);
    ut::QueueKey(VK_TAB);
    ut::QueueKey(VK_F4);
    ut::QueueClickListItem(ID_MODE, 33);  // scrolled into view, then clicked
    QueueSelectionOf(ID_MODE, selections);
    ut::QueueClickDialogItem(ID_MODE);    // a click on the face opens it again
    ut::QueueStep([&] { EXPECT_TRUE(ut::DialogControl(ut::ActiveDialog(), ID_MODE).dropped); });
    ut::QueueClickDialogItem(ID_WINDOWED);  // a click outside the list closes it, changing nothing
    QueueSelectionOf(ID_MODE, selections);
    ut::QueueKey(VK_ESCAPE);
    EXPECT_EQ(Run(), IDCANCEL);
    EXPECT_EQ(selections, (std::vector<int>{0, 2, 33, 33}));
    EXPECT_EQ(CommandsWith(CBN_SELCHANGE), (std::vector<int>{ID_ADAPTER, ID_MODE}));
}

TEST_F(ComboDialogTest, TheScrollBarOfTheOpenListScrollsWithoutChangingTheHighlight) {
    std::vector<LRESULT> tops;
    int rows = 0;
    ut::QueueKey(VK_TAB);
    ut::QueueKey(VK_F4);
    auto clickBar = [&](bool downArrow) {
        ut::QueueStep([&, downArrow] {
            HWND combo = GetDlgItem(ut::ActiveDialog(), ID_MODE);
            HWND list = ut::DroppedList(combo);
            RECT r;
            GetClientRect(list, &r);
            rows = (r.bottom - 2) / static_cast<int>(SendMessageA(combo, CB_GETITEMHEIGHT, 0, 0));
            // The bar's last 16 columns: its down arrow at the bottom, its track above that.
            ut::ClickNow(list, r.right - 8, downArrow ? r.bottom - 8 : r.bottom - 24);
        });
        ut::QueueStep([&] {
            tops.push_back(SendDlgItemMessageA(ut::ActiveDialog(), ID_MODE, CB_GETTOPINDEX, 0, 0));
        });
    };
    clickBar(true);
    clickBar(true);
    clickBar(false);  // the track below the thumb: a page on
    ut::QueueKey(VK_RETURN);  // takes the highlight, still item 0
    ut::QueueKey(VK_ESCAPE);
    Run();
    ASSERT_GT(rows, 2);
    EXPECT_EQ(tops, (std::vector<LRESULT>{1, 2, 2 + rows}));
    EXPECT_TRUE(CommandsWith(CBN_SELCHANGE).empty());
}

TEST_F(ComboDialogTest, FirstLetterTypingAlsoWorksInTheOpenList) {
    std::vector<int> selections;
    ut::QueueKey(VK_F4);
    ut::QueueKey('F');
    ut::QueueKey(VK_F4);  // F4 again closes and takes it
    QueueSelectionOf(ID_ADAPTER, selections);
    ut::QueueKey(VK_ESCAPE);
    Run();
    EXPECT_EQ(selections, std::vector<int>{6});
}

TEST_F(DialogTest, TenThousandItemsAndALongItemTextNeitherCrashNorStall) {
    const std::string longText(600, 'x');
    std::vector<int> selections;
    dialogHandler = [&](HWND dialog, UINT message, WPARAM, LPARAM, INT_PTR&) {
        if (message != WM_INITDIALOG) return false;
        HWND combo = GetDlgItem(dialog, ID_ADAPTER);
        for (int i = 0; i < 10000; ++i) {
            std::string t = i == 5000 ? longText : "Item " + std::to_string(i);
            SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
            SendMessageA(combo, CB_SETITEMDATA, i, i);
        }
        SendMessageA(combo, CB_SETCURSEL, 5000, 0);
        return false;
    };
    ut::QueueKey(VK_F4);
    ut::QueueKey(VK_END);
    ut::QueueKey(VK_PRIOR);
    ut::QueueKey(VK_RETURN);
    ut::QueueStep([&] {
        HWND combo = GetDlgItem(ut::ActiveDialog(), ID_ADAPTER);
        ut::ControlInfo info = ut::DialogControl(ut::ActiveDialog(), ID_ADAPTER);
        ASSERT_EQ(info.items.size(), 10000u);
        EXPECT_EQ(info.items[5000].text, longText);
        EXPECT_EQ(info.items[9999].data, 9999);
        EXPECT_EQ(SendMessageA(combo, CB_GETLBTEXTLEN, 5000, 0), 600);
        selections.push_back(info.selection);
    });
    ut::QueueKey(VK_HOME);
    ut::QueueKey(VK_ESCAPE);
    EXPECT_EQ(Run(), IDCANCEL);
    ASSERT_EQ(selections.size(), 1u);
    EXPECT_LT(selections[0], 9999);
    EXPECT_GT(selections[0], 9000);
}

TEST_F(ComboDialogTest, EndingTheDialogWithItsListOpenTakesTheListAlong) {
    HWND list = nullptr;
    ut::QueueKey(VK_F4);
    ut::QueueStep([&] {
        list = ut::DroppedList(GetDlgItem(ut::ActiveDialog(), ID_ADAPTER));
        EndDialog(ut::ActiveDialog(), 5);
    });
    EXPECT_EQ(Run(), 5);
    ASSERT_TRUE(list);
    EXPECT_FALSE(IsWindow(list));
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(ut::TopLevelWindows().size(), 1u);  // the owner alone
}

}  // namespace
