// The item texts and packed values of the settings dialog's lists that are formatted
// rather than named: resolutions, refresh rates and quality levels.
#pragma once

#include <windows.h>

// Capacity of the resolution and refresh-rate texts, terminator included.
const int SETTINGSDLG_SHORT_TEXT_CAPACITY = 50;
// Capacity of a quality-level text, terminator included.
const int SETTINGSDLG_QUALITY_TEXT_CAPACITY = 100;

// (height & 0xFFFF) << 16 | (width & 0xFFFF): the item data of a resolution.
DWORD PackResolution(UINT width, UINT height);
// "%d by %d" into a buffer of SETTINGSDLG_SHORT_TEXT_CAPACITY characters.
void FormatResolution(char* text, UINT width, UINT height);
// "%d Hz", or "Default Rate" for rate 0, into a buffer of SETTINGSDLG_SHORT_TEXT_CAPACITY characters.
void FormatRefreshRate(char* text, UINT refreshRate);
// The level in decimal into a buffer of SETTINGSDLG_QUALITY_TEXT_CAPACITY characters.
void FormatQuality(char* text, UINT quality);
