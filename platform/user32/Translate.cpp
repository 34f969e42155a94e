// TranslateMessage: characters from key presses (US keyboard layout), posted so that they
// are the next messages retrieved.
#include "WindowSystem.h"

using namespace user32;

namespace {

// The character a key gives, or 0; shifted and control variants as on a US layout.
unsigned CharacterOf(unsigned vk, bool shift, bool control) {
    if (vk >= 'A' && vk <= 'Z') {
        // Control is tested before shift, so Ctrl+C and Ctrl+Shift+C both give 67 - 65 + 1 = 3.
        if (control) return vk - 'A' + 1;
        return shift ? vk : vk - 'A' + 'a';
    }
    if (control) return 0;
    // The codes of the digit keys equal their characters, so '0' picks the first entry, ')', and
    // '1' picks '!'.
    if (vk >= '0' && vk <= '9') return shift ? static_cast<unsigned char>(")!@#$%^&*("[vk - '0']) : vk;
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return '0' + (vk - VK_NUMPAD0);
    switch (vk) {
        case VK_SPACE: return ' ';
        case VK_RETURN: return '\r';
        case VK_ESCAPE: return 0x1B;
        case VK_BACK: return 0x08;
        case VK_TAB: return '\t';
        case VK_MULTIPLY: return '*';
        case VK_ADD: return '+';
        case VK_SUBTRACT: return '-';
        case VK_DECIMAL: return '.';
        case VK_DIVIDE: return '/';
        case VK_OEM_1: return shift ? ':' : ';';
        case VK_OEM_PLUS: return shift ? '+' : '=';
        case VK_OEM_COMMA: return shift ? '<' : ',';
        case VK_OEM_MINUS: return shift ? '_' : '-';
        case VK_OEM_PERIOD: return shift ? '>' : '.';
        case VK_OEM_2: return shift ? '?' : '/';
        case VK_OEM_3: return shift ? '~' : '`';
        case VK_OEM_4: return shift ? '{' : '[';
        case VK_OEM_5: return shift ? '|' : '\\';
        case VK_OEM_6: return shift ? '}' : ']';
        case VK_OEM_7: return shift ? '"' : '\'';
        default: return 0;
    }
}

}  // namespace

extern "C" {

BOOL WINAPI TranslateMessage(const MSG* msg) {
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
    // This is the key state as of the last message removed, so a key message has to be translated
    // before the next one is retrieved.
    bool shift = GetKeyState(VK_SHIFT) < 0;
    bool control = GetKeyState(VK_CONTROL) < 0;
    unsigned c = CharacterOf(static_cast<unsigned>(msg->wParam), shift, control);
    if (!c) return FALSE;
    QueuedMessage q;
    // The copy keeps the window, lParam, time and cursor position of the key press; only the
    // message and wParam change.
    q.msg = *msg;
    q.msg.message = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    q.msg.wParam = c;
    // As input, the character message has its modifiers applied when it is retrieved. They are
    // taken from the current state so that this changes nothing; left at 0, they would release
    // Shift while it is still held.
    q.input = true;
    q.modifiers = S().modifiers;
    // Goes to the front so that the character is retrieved before a key release or further typing
    // that is already queued.
    S().queue.push_front(q);
    return TRUE;
}

}  // extern "C"
