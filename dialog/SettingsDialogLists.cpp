// The combo-box operations of the settings dialog: append with item data, select by data
// or index (posting the change notification that drives the cascade), and the reads.
#include <windows.h>

#include <string.h>

#include "dialog/SettingsDialog.h"

namespace {

// Items this long or longer are never compared by ListHasText.
const int LIST_ITEM_TEXT_CAPACITY = 200;

}  // namespace

// Posting rather than sending lets the current handler finish its refill before the dependent one
// runs. CB_SETCURSEL raises no CBN_SELCHANGE by itself, so without this call a selection made in
// code would stop the cascade. The parameters match those of a user's own choice, so OnMessage
// handles both alike.
void SettingsDialog::NotifySelectionChange(int id) {
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(window, id)));
}

void SettingsDialog::ListAppend(int id, LPARAM data, const char* text) {
    const LRESULT index = SendDlgItemMessageA(window, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    if (index < 0) return;  // CB_ERR or CB_ERRSPACE: nothing was added
    // The returned index is used because a sorted combo box may not put the new item last.
    SendDlgItemMessageA(window, id, CB_SETITEMDATA, static_cast<WPARAM>(index), data);
    if (strlen(text) < LIST_ITEM_TEXT_CAPACITY) listTexts[id].insert(text);
}

// With duplicate data the first item wins; with no match the selection stays as it was and nothing
// is posted.
void SettingsDialog::ListSelectValue(int id, LPARAM data) {
    const UINT count = ListSize(id);
    for (UINT i = 0; i < count; i++) {
        if (SendDlgItemMessageA(window, id, CB_GETITEMDATA, i, 0) == data) {
            SendDlgItemMessageA(window, id, CB_SETCURSEL, i, 0);
            NotifySelectionChange(id);
            return;
        }
    }
}

void SettingsDialog::ListSelectAt(int id, int index) {
    SendDlgItemMessageA(window, id, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    NotifySelectionChange(id);
}

LPARAM SettingsDialog::ListSelectedValue(int id) const {
    const LRESULT index = SendDlgItemMessageA(window, id, CB_GETCURSEL, 0, 0);
    // 0 can also be real item data, such as quality level 0, so ListHasSelection is what tells a
    // missing selection apart.
    if (index < 0) return 0;
    const LRESULT data = SendDlgItemMessageA(window, id, CB_GETITEMDATA, static_cast<WPARAM>(index), 0);
    return data == CB_ERR ? 0 : data;
}

bool SettingsDialog::ListHasSelection(int id) const { return SendDlgItemMessageA(window, id, CB_GETCURSEL, 0, 0) >= 0; }

UINT SettingsDialog::ListSize(int id) const {
    const LRESULT count = SendDlgItemMessageA(window, id, CB_GETCOUNT, 0, 0);
    return count > 0 ? static_cast<UINT>(count) : 0;
}

void SettingsDialog::ListReset(int id) {
    // This also drops the selection, which lets ListSelectFirstIfNone see whether the refill
    // restored anything.
    SendDlgItemMessageA(window, id, CB_RESETCONTENT, 0, 0);
    listTexts[id].clear();
}

bool SettingsDialog::ListHasText(int id, const char* text) const {
    const auto list = listTexts.find(id);
    return list != listTexts.end() && list->second.count(text) > 0;
}

void SettingsDialog::ListAppendRestoring(int id, LPARAM data, const char* text, bool restore) {
    ListAppend(id, data, text);
    if (restore) ListSelectValue(id, data);
}

void SettingsDialog::ListAppendUniqueRestoring(int id, LPARAM data, const char* text, bool restore) {
    // A skipped entry is not selected either, even with `restore` set.
    if (ListHasText(id, text)) return;
    ListAppendRestoring(id, data, text, restore);
}

void SettingsDialog::ListSelectFirstIfNone(int id) {
    // An empty list posts nothing, so this call does not set off its handler.
    if (!ListHasSelection(id) && ListSize(id) > 0) ListSelectAt(id, 0);
}
