// Runs the settings dialog for a test: template 144 with a procedure that records every
// command the dialog handles, a script that reads and works the controls as a user would
// once the opening cascade has run, and reads of the lists and buttons.
#pragma once

#include <windows.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "dialog/SettingsDialog.h"

namespace dialog_test {

// One combo box as the user sees it.
struct ListState {
    std::vector<std::string> texts;
    std::vector<LPARAM> data;
    int selected = -1;
    bool enabled = false;
    std::string SelectedText() const { return selected >= 0 ? texts[static_cast<size_t>(selected)] : std::string(); }
    LPARAM SelectedData() const { return selected >= 0 ? data[static_cast<size_t>(selected)] : 0; }
};

// A WM_COMMAND the dialog received: control id and notification code.
struct Command {
    int id;
    int code;
    bool operator==(const Command& other) const { return id == other.id && code == other.code; }
};
std::ostream& operator<<(std::ostream& out, const Command& command);

class DialogDriver {
public:
    using Script = std::function<void(DialogDriver&)>;

    // Runs `dialog`'s template modally, owned by `owner`; the script runs once everything
    // posted while opening has been handled. A script that does not end the dialog leaves
    // it to Cancel. Returns what the modal run returned.
    int Run(SettingsDialog& dialog, HWND owner, Script script);

    ListState List(int id) const;
    bool Checked(int id) const;
    bool Enabled(int id) const;

    // As the user: select the item (by index or text) and notify, then let the cascade run.
    void Choose(int id, int index);
    void Choose(int id, const std::string& text);
    // A click on a button (radio, OK, Cancel), then the cascade.
    void Click(int id);
    // Handles every command posted so far, and what those post in turn.
    void Settle();

    // Every command the dialog handled, in order; Forget() starts the record afresh.
    std::vector<Command> commands;
    void Forget() { commands.clear(); }

    HWND window = nullptr;
    // Steps that could not be carried out (no such item); the tests expect none.
    std::vector<std::string> failures;

private:
    static INT_PTR CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    Script script_;
    bool ended_ = false;
};

}  // namespace dialog_test
