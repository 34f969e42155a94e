// kernel32 string helpers: the lstr* family over single-byte strings.
#include <windows.h>

#include <cctype>
#include <cstring>

extern "C" {

LPSTR WINAPI lstrcpyA(LPSTR dst, LPCSTR src) {
    if (!dst || !src) return nullptr;
    return std::strcpy(dst, src);
}

// Copies at most maxChars - 1 characters and always terminates; a count below 1 copies nothing.
LPSTR WINAPI lstrcpynA(LPSTR dst, LPCSTR src, int maxChars) {
    if (!dst || !src) return nullptr;
    if (maxChars < 1) return dst;
    int i = 0;
    for (; i < maxChars - 1 && src[i]; ++i) dst[i] = src[i];
    dst[i] = '\0';
    return dst;
}

LPSTR WINAPI lstrcatA(LPSTR dst, LPCSTR src) {
    if (!dst || !src) return nullptr;
    return std::strcat(dst, src);
}

int WINAPI lstrlenA(LPCSTR s) { return s ? static_cast<int>(std::strlen(s)) : 0; }

int WINAPI lstrcmpA(LPCSTR a, LPCSTR b) {
    int r = std::strcmp(a ? a : "", b ? b : "");
    return (r > 0) - (r < 0);
}

int WINAPI lstrcmpiA(LPCSTR a, LPCSTR b) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(a ? a : "");
    const unsigned char* q = reinterpret_cast<const unsigned char*>(b ? b : "");
    for (;; ++p, ++q) {
        int x = std::tolower(*p), y = std::tolower(*q);
        if (x != y) return x < y ? -1 : 1;
        if (!x) return 0;
    }
}

}  // extern "C"
