// The window system's testing interface: a fresh window system per test, scripted input on
// the headless host, read-back of window pixels, the window list, the record of message
// boxes and of modal loops that ran out of scripted input.
#pragma once

#include <windows.h>

#include <cstdint>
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

// Frames presented to the main window through PresentClientPixels.
int PresentedFrames();
// Forgets the counted frames and reads FILTERDEMO_FRAMES/FILTERDEMO_SNAPSHOT again.
void ReloadRunLimits();

}  // namespace user32::testing
