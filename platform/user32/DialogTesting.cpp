// The dialog part of the window system's testing interface: listing a dialog's controls and
// clicking controls and list items from scripted steps.
#include <algorithm>

#include "ComboBox.h"
#include "Dialog.h"
#include "user32/Testing.h"

using namespace user32;

namespace user32::testing {

// A window without dialog state gives an empty list. The inner call is qualified because the
// unqualified name would find this function.
std::vector<ControlInfo> DialogControls(HWND dialog) {
    std::vector<ControlInfo> out;
    if (!ExtensionOf<DialogState>(dialog)) return out;
    for (HWND h : user32::DialogControls(dialog)) {
        Window* w = FindWindowRecord(h);
        if (!w) continue;
        ControlInfo info{h, GetDlgCtrlID(h), w->cls ? w->cls->name : "", w->title, IsWindowVisible(h) != FALSE,
                         IsWindowEnabled(h) != FALSE, GetFocus() == h, 0, {}, -1, false};
        if (lstrcmpiA(info.className.c_str(), BUTTON_CLASS) == 0) {
            info.checked = static_cast<UINT>(SendMessageA(h, BM_GETCHECK, 0, 0));
        } else if (lstrcmpiA(info.className.c_str(), COMBOBOX_CLASS) == 0) {
            LRESULT n = SendMessageA(h, CB_GETCOUNT, 0, 0);
            // A failed count is CB_ERR, which is -1, so the loop does not run.
            for (LRESULT i = 0; i < n; ++i) {
                // The buffer has one extra byte for the terminator; the length returned by
                // CB_GETLBTEXT then trims it. Errors are negative and clamp to 0, which leaves an
                // empty text.
                std::string text(static_cast<size_t>(std::max<LRESULT>(0, SendMessageA(h, CB_GETLBTEXTLEN, i, 0))) + 1,
                                 '\0');
                text.resize(static_cast<size_t>(
                    std::max<LRESULT>(0, SendMessageA(h, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text.data())))));
                info.items.push_back({text, SendMessageA(h, CB_GETITEMDATA, i, 0)});
            }
            LRESULT sel = SendMessageA(h, CB_GETCURSEL, 0, 0);
            info.selection = sel == CB_ERR ? -1 : static_cast<int>(sel);
            info.dropped = SendMessageA(h, CB_GETDROPPEDSTATE, 0, 0) != 0;
        }
        out.push_back(std::move(info));
    }
    return out;
}

// When several controls share an id the first one listed is returned; when none has it, the result
// has a null handle and id -1.
ControlInfo DialogControl(HWND dialog, int id) {
    for (ControlInfo& c : DialogControls(dialog))
        if (c.id == id) return c;
    return ControlInfo{nullptr, -1, "", "", false, false, false, 0, {}, -1, false};
}

HWND ActiveDialog() {
    const std::vector<HWND>& running = RunningModalDialogs();
    // Searches from the back, so the dialog added last wins, and skips handles whose window is
    // already gone.
    for (auto it = running.rbegin(); it != running.rend(); ++it)
        if (IsWindow(*it)) return *it;
    return nullptr;
}

HWND DroppedList(HWND combo) {
    auto* c = ExtensionOf<ComboState>(combo);
    return c ? c->list : nullptr;
}

// Takes client coordinates of the window and turns them into surface coordinates of its top-level
// window. The menu bar is added because the surface begins above the client area; MouseEvent takes
// it off again.
void ClickNow(HWND window, int x, int y) {
    Window* top = TopLevelOf(FindWindowRecord(window));
    if (!top) return;
    POINT p{x, y};
    ClientToScreen(window, &p);
    ScreenToClient(top->handle, &p);
    host::Event e;
    e.surface = top->surface;
    e.x = p.x;
    e.y = p.y + MenuBarHeight(top);
    e.button = 1;
    // Each event is translated directly, without PumpHost, so the button messages are queued here
    // and handled when the program next retrieves them.
    for (host::EventType type : {host::EventType::MouseMove, host::EventType::MouseDown, host::EventType::MouseUp}) {
        e.type = type;
        TranslateHostEvent(e);
    }
}

void ClickNow(HWND window) {
    RECT r;
    if (GetClientRect(window, &r)) ClickNow(window, r.right / 2, r.bottom / 2);
}

// The event names no surface; when no window is found for it, KeyEvent uses the active top-level
// window.
void KeyNow(uint32_t virtualKey, uint32_t modifiers) {
    host::Event e;
    e.virtualKey = virtualKey;
    e.modifiers = modifiers;
    for (host::EventType type : {host::EventType::KeyDown, host::EventType::KeyUp}) {
        e.type = type;
        TranslateHostEvent(e);
    }
}

void QueueClickDialogItem(int id) {
    QueueStep([id] {
        // The dialog is looked up when the step runs, not when it is queued, so a step can be
        // queued before its dialog opens.
        HWND control = GetDlgItem(ActiveDialog(), id);
        if (!control) RecordFailure("no control " + std::to_string(id) + " in the running dialog to click");
        else ClickNow(control);
    });
}

void QueueClickListItem(int comboId, int index) {
    QueueStep([comboId, index] {
        HWND combo = GetDlgItem(ActiveDialog(), comboId);
        auto* c = ExtensionOf<ComboState>(combo);
        if (!c || !c->list || index < 0 || index >= static_cast<int>(c->items.size())) {
            RecordFailure("no open list with item " + std::to_string(index) + " in combo box " +
                          std::to_string(comboId) + " to click");
            return;
        }
        // An item outside the visible rows becomes the top row: with top 0 and 5 rows, index 7
        // sets top to 7 and is clicked in row 0.
        if (index < c->top || index >= c->top + c->rows) {
            c->top = index;  // as the user would scroll it into view
            ShowListChange(combo, false);
        }
        RECT r;
        GetClientRect(c->list, &r);
        int row = index - c->top;
        // Aims at the middle of the row, leaving out 16 pixels at the right, the width
        // GetSystemMetrics gives a vertical scroll bar. Row 2 of height 16 is clicked at y = 1 +
        // 32 + 8 = 41.
        ClickNow(c->list, (r.right - 16) / 2, 1 + row * c->itemHeight + c->itemHeight / 2);
    });
}

}  // namespace user32::testing
