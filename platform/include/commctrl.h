// comctl32: common-control initialisation.
#pragma once

// As on the platform, <windows.h> comes first.
#ifndef _WINDOWS_
#error "commctrl.h needs <windows.h> included before it"
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Lets a program register common-control window classes before it creates such windows: the caller
// fills this struct, with dwSize set to its size in bytes and dwICC to ORed ICC_ flags, then
// passes it to InitCommonControlsEx.
typedef struct tagINITCOMMONCONTROLSEX {
    DWORD dwSize;
    DWORD dwICC;
} INITCOMMONCONTROLSEX, *LPINITCOMMONCONTROLSEX;

#define ICC_LISTVIEW_CLASSES 0x00000001
#define ICC_TREEVIEW_CLASSES 0x00000002
#define ICC_BAR_CLASSES 0x00000004
#define ICC_TAB_CLASSES 0x00000008
#define ICC_UPDOWN_CLASS 0x00000010
#define ICC_PROGRESS_CLASS 0x00000020
// Covers the six class bits above, which together make 0x3F.
#define ICC_WIN95_CLASSES 0x000000FF
#define ICC_STANDARD_CLASSES 0x00004000

void WINAPI InitCommonControls(void);
BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* init);

#ifdef __cplusplus
}
#endif
