// The message queue of the GUI thread: posting, sending, retrieval with filters, dispatch,
// WM_QUIT and WM_PAINT generation, and the keyboard state that retrieval updates.
#include <algorithm>
#include <cstdio>

#include "WindowSystem.h"
#include "user32/Testing.h"

using namespace user32;

namespace {

// Climbs the parent chain starting at h itself, so a window counts as its own descendant and a
// filter matches the filter window too.
bool IsDescendant(HWND ancestor, HWND h) {
    for (Window* w = FindWindowRecord(h); w; w = FindWindowRecord(w->parent))
        if (w->handle == ancestor) return true;
    return false;
}

bool Matches(HWND msgWindow, UINT message, HWND filter, UINT min, UINT max) {
    // The handle -1 selects only messages posted to no window.
    if (filter == reinterpret_cast<HWND>(static_cast<intptr_t>(-1))) {
        if (msgWindow) return false;
    } else if (filter && !IsDescendant(filter, msgWindow)) {
        return false;
    }
    // Two zeros mean no range at all; otherwise both ends are included.
    if (min == 0 && max == 0) return true;
    return message >= min && message <= max;
}

// Runs when an input message is removed from the queue, so the key table follows what the program
// has read, not what the host has already delivered. Bit 0x80 means down, bit 1 is the toggle.
void ApplyKeyState(const QueuedMessage& q) {
    State& s = S();
    s.modifiers = q.modifiers;
    auto set = [&](int vk, bool down) {
        if (down) s.keys[vk] |= 0x80;
        else s.keys[vk] &= static_cast<uint8_t>(~0x80);
    };
    set(VK_SHIFT, q.modifiers & host::MOD_SHIFT_DOWN);
    set(VK_CONTROL, q.modifiers & host::MOD_CONTROL_DOWN);
    set(VK_MENU, q.modifiers & host::MOD_ALT_DOWN);
    const MSG& m = q.msg;
    int vk = static_cast<int>(m.wParam & 0xFF);
    if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) {
        // A held key repeats WM_KEYDOWN but toggles once: from 0 the first press gives 0x81,
        // repeats leave it, and the release gives 0x01.
        if (!(s.keys[vk] & 0x80)) s.keys[vk] ^= 1;  // toggle on a fresh press
        set(vk, true);
        // Alt or F10 released with no other key in between opens the menu bar; any other
        // key counts, also one an accelerator consumes before DefWindowProc sees it.
        if (vk == VK_MENU || vk == VK_F10) {
            // Bit 30 of lParam is set when the key was already down. Auto-repeat of a held Alt
            // must not arm the menu again after another key has disarmed it.
            if (!(m.lParam & (1 << 30))) s.menuKeyPending = true;
        } else {
            s.menuKeyPending = false;
        }
    } else if (m.message == WM_KEYUP || m.message == WM_SYSKEYUP) {
        set(vk, false);
    } else if (m.message >= WM_LBUTTONDOWN && m.message <= WM_MBUTTONDBLCLK) {
        s.menuKeyPending = false;
        set(VK_LBUTTON, m.wParam & MK_LBUTTON);
        set(VK_RBUTTON, m.wParam & MK_RBUTTON);
        set(VK_MBUTTON, m.wParam & MK_MBUTTON);
    }
}

// Finds a window (depth first, parents before children) that needs painting.
HWND PaintCandidate(HWND filter, UINT min, UINT max) {
    std::vector<HWND> order;
    for (HWND h : S().topLevel) order.push_back(h);
    // The list grows while it is walked, hence the index instead of an iterator. It comes out
    // level by level, so a parent is painted before the children it would paint over.
    for (size_t i = 0; i < order.size(); ++i)
        if (Window* w = FindWindowRecord(order[i]))
            for (HWND c : w->children) order.push_back(c);
    for (HWND h : order) {
        Window* w = FindWindowRecord(h);
        if (w && w->needsPaint && IsWindowVisible(h) && Matches(h, WM_PAINT, filter, min, max)) return h;
    }
    return nullptr;
}

// One attempt that does not wait: posted messages, input, quit, paint, then a scripted step. With
// remove false the queue, key state and pending quit stay as they are and no step is run.
bool Retrieve(MSG* out, HWND filter, UINT min, UINT max, bool remove) {
    State& s = S();
    for (;;) {
        PumpHost(0);
        // Posted messages go before input, as on the platform: what handling one input
        // posts (a dialog's queued notifications) is done before the next input is read.
        for (bool input : {false, true}) {
            for (auto it = s.queue.begin(); it != s.queue.end(); ++it) {
                if (it->input != input) continue;
                if (IsStepMarker(*it)) break;  // input after a scripted step waits for it
                if (!Matches(it->msg.hwnd, it->msg.message, filter, min, max)) continue;
                *out = it->msg;
                if (remove) {
                    // Copied first, because erase destroys the element that the key state is taken
                    // from.
                    QueuedMessage q = *it;
                    s.queue.erase(it);
                    if (q.input) ApplyKeyState(q);
                }
                s.lastMessageTime = out->time;
                return true;
            }
        }
        // Quit is looked at only when no queued message matches, so messages posted before
        // PostQuitMessage still arrive. The message range applies to it, the window filter does
        // not.
        bool quitInRange = (min == 0 && max == 0) || (WM_QUIT >= min && WM_QUIT <= max);
        if (s.quitPending && quitInRange) {
            *out = MSG{};
            out->message = WM_QUIT;
            out->wParam = static_cast<WPARAM>(s.quitCode);
            out->time = GetTickCount();
            if (remove) s.quitPending = false;
            return true;
        }
        // WM_PAINT is never queued but made up from needsPaint, and returning it does not clear
        // the flag, even with remove set. It comes back until BeginPaint or ValidateRect clears
        // it, and until then no scripted step gets its turn.
        if (HWND h = PaintCandidate(filter, min, max)) {
            *out = MSG{};
            out->hwnd = h;
            out->message = WM_PAINT;
            out->time = GetTickCount();
            return true;
        }
        // Nothing else to do: a scripted step that waits runs now, then retrieval goes on.
        if (!remove || !RunPendingStep()) return false;
    }
}

void Post(const QueuedMessage& q) { S().queue.push_back(q); }

}  // namespace

namespace user32 {

// The input flag places the message behind posted ones in Retrieve; the modifiers travel with it
// and take effect only when it is removed.
void PostInput(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, uint32_t modifiers) {
    QueuedMessage q;
    q.msg = {hwnd, message, wParam, lParam, GetTickCount(), {}};
    GetCursorPos(&q.msg.pt);
    q.input = true;
    q.modifiers = modifiers;
    Post(q);
}

void NoteFailure(const std::string& what) {
    std::fprintf(stderr, "filterdemo: %s\n", what.c_str());
    testing::RecordFailure(what);
}

// WM_QUIT also returns true here, unlike in GetMessageA, so the calling loop must check for it.
// False means the scripted input has run out.
bool NextMessage(MSG& msg, const char* loopName) {
    for (;;) {
        if (Retrieve(&msg, nullptr, 0, 0, true)) return true;
        if (host::Current().InputExhausted()) {
            NoteFailure(std::string("headless host: out of scripted input in ") + loopName);
            return false;
        }
        PumpHost(-1);
    }
}

}  // namespace user32

extern "C" {

BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window == HWND_BROADCAST) {
        for (HWND h : S().topLevel) PostMessageA(h, message, wParam, lParam);
        return TRUE;
    }
    // A null window is accepted: the message is queued for the thread, and DispatchMessageA later
    // ignores it.
    if (window && !FindWindowRecord(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    QueuedMessage q;
    q.msg = {window, message, wParam, lParam, GetTickCount(), {}};
    GetCursorPos(&q.msg.pt);
    Post(q);
    return TRUE;
}

LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window == HWND_BROADCAST) {
        // Walks a copy, since a window procedure may create or destroy top-level windows during
        // the loop. One destroyed meanwhile fails the lookup in the inner call.
        for (HWND h : std::vector<HWND>(S().topLevel)) SendMessageA(h, message, wParam, lParam);
        return 0;
    }
    Window* w = FindWindowRecord(window);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // The procedure may destroy its own window, so w is not touched after the call.
    WNDPROC proc = w->proc;
    return proc ? proc(window, message, wParam, lParam) : DefWindowProcA(window, message, wParam, lParam);
}

LRESULT WINAPI CallWindowProcA(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(window, message, wParam, lParam) : 0;
}

// Sets a flag instead of queueing a message. A second call before the quit is retrieved replaces
// the exit code.
void WINAPI PostQuitMessage(int exitCode) {
    S().quitPending = true;
    S().quitCode = exitCode;
}

BOOL WINAPI PeekMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT remove) {
    if (!msg) return FALSE;
    return Retrieve(msg, window, filterMin, filterMax, (remove & PM_REMOVE) != 0) ? TRUE : FALSE;
}

// A null msg returns -1, which is not FALSE, so a loop that tests only for zero would go on.
BOOL WINAPI GetMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax) {
    if (!msg) return -1;
    for (;;) {
        if (Retrieve(msg, window, filterMin, filterMax, true)) return msg->message == WM_QUIT ? FALSE : TRUE;
        if (host::Current().InputExhausted()) {
            // Nothing can ever arrive: end the caller's loop as a quit with a failure code
            // instead of waiting forever.
            NoteFailure("headless host: out of scripted input in GetMessage");
            *msg = MSG{};
            msg->message = WM_QUIT;
            msg->wParam = 1;
            return FALSE;
        }
        PumpHost(-1);
    }
}

// Returns after a single wait on the host, whether or not that queued anything, so callers have to
// look for messages again.
BOOL WINAPI WaitMessage(void) {
    State& s = S();
    PumpHost(0);
    if (!s.queue.empty() || s.quitPending) return TRUE;
    if (host::Current().InputExhausted()) {
        NoteFailure("headless host: out of scripted input in WaitMessage");
        return FALSE;
    }
    PumpHost(-1);
    return TRUE;
}

LRESULT WINAPI DispatchMessageA(const MSG* msg) {
    if (!msg || !msg->hwnd) return 0;
    Window* w = FindWindowRecord(msg->hwnd);
    // A message whose window has gone is dropped here, without the last error that SendMessageA
    // would set.
    if (!w) return 0;
    return SendMessageA(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LONG WINAPI GetMessageTime(void) { return static_cast<LONG>(S().lastMessageTime); }

SHORT WINAPI GetKeyState(int virtualKey) {
    uint8_t k = S().keys[virtualKey & 0xFF];
    // The high bit makes the result negative while the key is down; a key both down and toggled
    // gives 0x8001.
    return static_cast<SHORT>(((k & 0x80) ? 0x8000 : 0) | (k & 1));
}

// Reads the same table as GetKeyState, so it too changes only as input is retrieved, and it leaves
// out the toggle bit.
SHORT WINAPI GetAsyncKeyState(int virtualKey) {
    return static_cast<SHORT>((S().keys[virtualKey & 0xFF] & 0x80) ? 0x8000 : 0);
}

}  // extern "C"
