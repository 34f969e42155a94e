// Command identifiers of menu 141 and accelerator table 113.
#pragma once

enum ShellCommand {
    CMD_CONFIG_DISPLAY = 40002,     // F2 and "Config &display..."
    CMD_TOGGLE_FULLSCREEN = 40003,  // Alt+Enter
    CMD_EXIT = 40006,               // Esc, Alt+X and "E&xit"
};
