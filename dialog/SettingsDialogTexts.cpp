// Formatting of the resolution, refresh-rate and quality texts, each length-limited and
// terminated at its last character.
#include <windows.h>

#include <stdio.h>

#include "dialog/SettingsDialogTexts.h"

// Packs a resolution into one comparable DWORD and writes the list texts into buffers the caller
// owns. 640 by 480 packs to 0x01E00280, and only the low 16 bits of each size survive.
DWORD PackResolution(UINT width, UINT height) { return ((height & 0xFFFFu) << 16) | (width & 0xFFFFu); }

void FormatResolution(char* text, UINT width, UINT height) {
    snprintf(text, SETTINGSDLG_SHORT_TEXT_CAPACITY, "%d by %d", static_cast<int>(width), static_cast<int>(height));
    // Standard snprintf terminates truncated text itself; this store keeps that true for variants
    // that do not.
    text[SETTINGSDLG_SHORT_TEXT_CAPACITY - 1] = '\0';
}

void FormatRefreshRate(char* text, UINT refreshRate) {
    if (refreshRate == 0) snprintf(text, SETTINGSDLG_SHORT_TEXT_CAPACITY, "Default Rate");
    else snprintf(text, SETTINGSDLG_SHORT_TEXT_CAPACITY, "%d Hz", static_cast<int>(refreshRate));
    text[SETTINGSDLG_SHORT_TEXT_CAPACITY - 1] = '\0';
}

void FormatQuality(char* text, UINT quality) {
    snprintf(text, SETTINGSDLG_QUALITY_TEXT_CAPACITY, "%d", static_cast<int>(quality));
    text[SETTINGSDLG_QUALITY_TEXT_CAPACITY - 1] = '\0';
}
