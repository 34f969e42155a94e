// What the standard controls draw: the dialog face, the default button's frame following
// the focus, checked and unchecked radio buttons, the mnemonic underline, the disabled look,
// the focused combo face and the open list's highlight and scroll bar.
#include <cstdlib>

#include "DialogFixture.h"
#include "host/Snapshot.h"

using namespace dialogtest;
namespace ut = user32::testing;

namespace {

COLORREF ToColor(uint32_t bgra) { return RGB((bgra >> 16) & 0xFF, (bgra >> 8) & 0xFF, bgra & 0xFF); }

// A picture of a window's client area, read where a control sits.
struct Picture {
    std::vector<uint32_t> px;
    int width = 0, height = 0;

    static Picture Of(HWND window) {
        Picture p;
        p.px = ut::ClientPixels(window, p.width, p.height);
        if (const char* dir = std::getenv("FILTERDEMO_DIALOG_PICTURES")) {
            static int n = 0;
            std::string error;
            host::WritePng(std::string(dir) + "/dialog" + std::to_string(n++) + ".png", p.width, p.height, p.width * 4,
                           p.px.data(), error);
        }
        return p;
    }
    COLORREF At(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return CLR_INVALID;
        return ToColor(px[static_cast<size_t>(y) * width + x]);
    }
    int Count(const RECT& r, COLORREF c) const {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) n += At(x, y) == c;
        return n;
    }
};

// A control's rectangle in its dialog's client coordinates.
RECT RectIn(HWND dialog, int id) {
    RECT r;
    GetWindowRect(GetDlgItem(dialog, id), &r);
    POINT o{0, 0};
    ClientToScreen(dialog, &o);
    OffsetRect(&r, -o.x, -o.y);
    return r;
}

class DrawingTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        dialogHandler = [](HWND dialog, UINT message, WPARAM, LPARAM, INT_PTR&) {
            if (message != WM_INITDIALOG) return false;
            CheckRadioButton(dialog, ID_WINDOWED, ID_FULLSCREEN, ID_FULLSCREEN);
            for (int i = 0; i < 30; ++i) {
                std::string t = "Resolution " + std::to_string(640 + 10 * i);
                SendDlgItemMessageA(dialog, ID_MODE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
            }
            SendDlgItemMessageA(dialog, ID_ADAPTER, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Virtual Display"));
            SendDlgItemMessageA(dialog, ID_ADAPTER, CB_SETCURSEL, 0, 0);
            SendDlgItemMessageA(dialog, ID_MODE, CB_SETCURSEL, 3, 0);
            EnableWindow(GetDlgItem(dialog, ID_VSYNC), FALSE);
            return false;
        };
    }
};

TEST_F(DrawingTest, FaceButtonsRadiosAndTheDisabledLook) {
    Picture first, tabbed;
    RECT ok{}, cancel{}, windowed{}, fullscreen{}, vsync{}, adapter{}, mode{};
    ut::QueueStep([&] {
        HWND d = ut::ActiveDialog();
        first = Picture::Of(d);
        ok = RectIn(d, IDOK);
        cancel = RectIn(d, IDCANCEL);
        windowed = RectIn(d, ID_WINDOWED);
        fullscreen = RectIn(d, ID_FULLSCREEN);
        vsync = RectIn(d, ID_VSYNC);
        adapter = RectIn(d, ID_ADAPTER);
        mode = RectIn(d, ID_MODE);
    });
    for (int i = 0; i < 4; ++i) ut::QueueKey(VK_TAB);  // the list, the radio, OK ... Cancel
    ut::QueueStep([&] { tabbed = Picture::Of(ut::ActiveDialog()); });
    ut::QueueKey(VK_ESCAPE);
    Run();
    const COLORREF face = GetSysColor(COLOR_BTNFACE), frame = GetSysColor(COLOR_WINDOWFRAME);
    const COLORREF text = GetSysColor(COLOR_BTNTEXT), gray = GetSysColor(COLOR_GRAYTEXT);
    EXPECT_EQ(first.At(1, 1), face);
    // OK carries the default frame while the focus is on no push button; Cancel does not.
    int okMid = (ok.top + ok.bottom) / 2, cancelMid = (cancel.top + cancel.bottom) / 2;
    EXPECT_EQ(first.At(ok.left, okMid), frame);
    EXPECT_NE(first.At(cancel.left, cancelMid), frame);
    // With Cancel focused, the frame moved to it.
    EXPECT_EQ(tabbed.At(cancel.left, cancelMid), frame);
    EXPECT_NE(tabbed.At(ok.left, okMid), frame);
    // Radio circles: the checked one has its dot, the other is white inside.
    int circle = 6;  // centre of the 13-pixel circle at the left of the button
    EXPECT_EQ(first.At(windowed.left + circle, (windowed.top + windowed.bottom) / 2), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(first.At(fullscreen.left + circle, (fullscreen.top + fullscreen.bottom) / 2),
              GetSysColor(COLOR_WINDOWTEXT));
    // The disabled check box writes its text grey, the enabled radio buttons do not.
    RECT vsyncText{vsync.left + 17, vsync.top, vsync.right, vsync.bottom};
    RECT windowedText{windowed.left + 17, windowed.top, windowed.right, windowed.bottom};
    EXPECT_GT(first.Count(vsyncText, gray), 3);
    EXPECT_EQ(first.Count(vsyncText, text), 0);
    EXPECT_GT(first.Count(windowedText, text), 3);
    // The focused list shows its selection highlighted; the other one does not.
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    EXPECT_GT(first.Count(adapter, highlight), 20);
    EXPECT_EQ(first.Count(mode, highlight), 0);
    EXPECT_EQ(tabbed.Count(adapter, highlight), 0);
    // The focus rectangle: every other pixel of a row along the top of Cancel's face, inset
    // from its frame, is the text colour while it has the focus, none before.
    auto dotted = [&](const Picture& p) {
        int y = cancel.top + 4, dots = 0, gaps = 0;
        for (int x = cancel.left + 6; x < cancel.right - 6; ++x) {
            bool ink = p.At(x, y) == text;
            dots += ink;
            gaps += !ink && p.At(x, y) == face;
        }
        return dots > 10 && gaps > 10;
    };
    EXPECT_FALSE(dotted(first));
    EXPECT_TRUE(dotted(tabbed));
}

TEST_F(DrawingTest, LabelsUnderlineTheirMnemonic) {
    Picture pic;
    RECT label{};
    ut::QueueStep([&] {
        HWND d = ut::ActiveDialog();
        pic = Picture::Of(d);
        // The "&Adapter:" label is the second control.
        HWND staticLabel = GetWindow(GetWindow(d, GW_CHILD), GW_HWNDNEXT);
        RECT r;
        GetWindowRect(staticLabel, &r);
        POINT o{0, 0};
        ClientToScreen(d, &o);
        OffsetRect(&r, -o.x, -o.y);
        label = r;
    });
    ut::QueueKey(VK_ESCAPE);
    Run();
    // Some row of the label holds a run of text-coloured pixels as wide as the underlined
    // "A" and no wider than a letter: the underline (glyph rows have gaps).
    const COLORREF text = GetSysColor(COLOR_BTNTEXT);
    bool underline = false;
    for (int y = label.top; y < label.bottom && !underline; ++y) {
        int run = 0, start = -1;
        for (int x = label.left; x < label.right; ++x) {
            if (pic.At(x, y) == text) {
                if (!run) start = x;
                ++run;
            } else if (run) {
                break;
            }
        }
        underline = run >= 4 && run <= 9 && start <= label.left + 1;
    }
    EXPECT_TRUE(underline);
}

TEST_F(DrawingTest, TheOpenListHighlightsItsItemAndScrolls) {
    Picture list;
    int itemHeight = 0;
    ut::QueueKey(VK_TAB);
    ut::QueueKey(VK_F4);
    ut::QueueKey(VK_DOWN);
    ut::QueueStep([&] {
        HWND combo = GetDlgItem(ut::ActiveDialog(), ID_MODE);
        itemHeight = static_cast<int>(SendMessageA(combo, CB_GETITEMHEIGHT, 0, 0));
        list = Picture::Of(ut::DroppedList(combo));
        Picture::Of(ut::ActiveDialog());
    });
    ut::QueueKey(VK_ESCAPE);
    ut::QueueKey(VK_ESCAPE);
    Run();
    ASSERT_GT(list.width, 20);
    // Item 4 is highlighted in the second row: the list opened with the selection (3) at its
    // top and Down moved one on.
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    int rowOf4 = -1;
    for (int y = 0; y < list.height; ++y)
        if (list.At(4, y) == highlight) {
            rowOf4 = (y - 1) / itemHeight;
            break;
        }
    EXPECT_EQ(rowOf4, 1);
    // 30 items do not fit: a scroll bar in the face colour runs down the right edge.
    COLORREF bar = list.At(list.width - 4, list.height / 2);
    EXPECT_TRUE(bar == GetSysColor(COLOR_SCROLLBAR) || bar == GetSysColor(COLOR_BTNFACE));
}

}  // namespace
