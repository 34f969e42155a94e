// The combo box's record, shared by the closed face (ComboBox.cpp) and the drop-down list
// popup (ComboList.cpp).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "Controls.h"

namespace user32 {

struct ComboItem {
    std::string text;
    LONG_PTR data = 0;
};

struct ComboState : WindowExtension {
    std::vector<ComboItem> items;
    int selection = -1;
    int droppedHeight = 0;  // height of the whole control with its list open (the template's height)
    int itemHeight = 14;
    HFONT font = nullptr;
    bool focused = false;
    HWND list = nullptr;  // the drop-down list while it is open
    int hot = -1;         // item highlighted in the open list
    int top = 0;          // first item the open list shows
    int rows = 1;         // items the open list shows at once
};

constexpr int COMBO_ARROW_WIDTH = 17;  // the arrow button on the closed face

// Changes the selection as the user does: repaints and sends CBN_SELCHANGE when it moved.
void SelectByUser(HWND combo, int index);

// Rows the open list shows for the combo's items and template height.
int ListRows(HWND combo, const ComboState& c);

// The drop-down list (ComboList.cpp): opening it below (or above) the face, closing it with
// or without taking the highlighted item, and showing a changed highlight or scroll position
// (scrolled to the highlight when revealHot).
void OpenComboList(HWND combo);
void CloseComboList(HWND combo, bool take);
void ShowListChange(HWND combo, bool revealHot);
void RegisterComboListClass();

}  // namespace user32
