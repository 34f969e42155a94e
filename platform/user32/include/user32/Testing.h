// The window system's testing interface: a fresh window system per test, scripted input on
// the headless host, read-back of window pixels, the window list, the record of message
// boxes and of modal loops that ran out of scripted input.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/Host.h"

namespace user32::testing {

// Destroys every window, menu and class of the window system, empties the queue, clears
// the records below and marks the process as under test (no default headless frame limit).
void Reset();
bool UnderTest();

// Input through the active headless host (no-ops on another host). Keys go to the window
// that has the keyboard unless a surface is given.
void QueueKeyDown(uint32_t virtualKey, uint32_t modifiers = 0, host::SurfaceId surface = host::NO_SURFACE);
void QueueKeyUp(uint32_t virtualKey, uint32_t modifiers = 0, host::SurfaceId surface = host::NO_SURFACE);
void QueueKey(uint32_t virtualKey, uint32_t modifiers = 0, host::SurfaceId surface = host::NO_SURFACE);  // down + up
// A left click at client coordinates of a top-level window (negative y: into its menu bar).
void QueueClick(HWND window, int x, int y);
void QueueMouseMove(HWND window, int x, int y);
void QueueHostEvent(const host::Event& event);

// The client area of a top-level window as last handed to the host (width x height pixels,
// blue in the low byte); empty for a window that is not live.
std::vector<uint32_t> ClientPixels(HWND window, int& width, int& height);

struct WindowInfo {
    HWND handle;
    std::string title;
    std::string className;
    bool visible;
    bool enabled;
};
std::vector<WindowInfo> TopLevelWindows();
std::vector<WindowInfo> ChildWindows(HWND parent);  // direct children, in z order

struct MessageBoxRecord {
    std::string caption;
    std::string text;
    UINT type;
    int answer;
};
const std::vector<MessageBoxRecord>& MessageBoxes();
// Headless message boxes are answered at once with their default button; interactive ones
// run as real modal boxes that scripted input must answer.
void SetInteractiveMessageBoxes(bool interactive);
bool InteractiveMessageBoxes();

// Modal loops that found no scripted input left (they end at once instead of waiting).
const std::vector<std::string>& Failures();
void RecordFailure(const std::string& what);
void RecordMessageBox(const MessageBoxRecord& record);

// ---- Dialogs -------------------------------------------------------------------------
//
// How a test drives a dialog. DialogBoxParamA runs its modal loop on scripted input, so the
// script is queued before the call:
//   1. QueueKey & co. queue keys (Tab, arrows, Alt+letter mnemonics, Enter, Esc, F4 ...).
//   2. QueueStep queues a function that runs when the input before it has been handled and
//      the queue has nothing else to do (the dialog's posted notifications are done and its
//      windows painted). Inside it, ActiveDialog() is the innermost running dialog and
//      DialogControls() lists its controls; ClickNow/KeyNow queue input at once (handled
//      before the rest of the script, so a later step sees what it did); EndDialog may end
//      the dialog.
//   3. QueueClickDialogItem and QueueClickListItem are ready-made steps that click a control
//      of the innermost dialog by id, or an item of a combo box's open drop-down list.
// A modal loop whose script runs out while it is open ends at once (a dialog returns -1)
// and records a failure (see Failures), so a test never hangs.

struct ListItem {
    std::string text;
    LONG_PTR data;
};

struct ControlInfo {
    HWND handle;
    int id;
    std::string className;  // "Button", "Static", "ComboBox", ...
    std::string text;       // window text (with its '&' mnemonic markers)
    bool visible;
    bool enabled;
    bool focused;
    UINT checked;                // BST_CHECKED etc. for check boxes and radio buttons, else 0
    std::vector<ListItem> items;  // combo boxes: the items in list order with their data
    int selection;               // combo boxes: the selected index, or -1
    bool dropped;                // combo boxes: the drop-down list is open
};

// The controls of a dialog in template order; empty for a window that is not a dialog.
std::vector<ControlInfo> DialogControls(HWND dialog);
// The control with the id among them (id -1 for none found: handle null).
ControlInfo DialogControl(HWND dialog, int id);
// The innermost modal dialog now running, or null.
HWND ActiveDialog();
// The open drop-down list of a combo box (a popup window of its own), or null.
HWND DroppedList(HWND combo);

void QueueStep(std::function<void()> step);
// A left click at client coordinates of any window (a control, a list popup, a top-level
// window), or at its centre, handled before the rest of the script.
void ClickNow(HWND window, int x, int y);
void ClickNow(HWND window);
void KeyNow(uint32_t virtualKey, uint32_t modifiers = 0);
// Steps: click the innermost dialog's control with the id (at its centre); click item index
// of the open drop-down list of the combo box with the id, scrolled into view first.
void QueueClickDialogItem(int id);
void QueueClickListItem(int comboId, int index);

// Frames presented to the main window through PresentClientPixels.
int PresentedFrames();
// Forgets the counted frames and reads FILTERDEMO_FRAMES/FILTERDEMO_SNAPSHOT again.
void ReloadRunLimits();

}  // namespace user32::testing
