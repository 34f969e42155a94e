// kernel32 process services: MulDiv, debugger output, the last-error value and module handles.
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

thread_local DWORD lastError = ERROR_SUCCESS;

// The one module of the process: the handle WinMain receives and LoadIcon etc. accept.
struct ModuleTag {
    int unused;
} processModule;

}  // namespace

extern "C" {

// number * numerator / denominator with a 64-bit intermediate, rounded half away from zero;
// -1 when the denominator is 0 or the result does not fit in 32 bits.
int WINAPI MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0) return -1;
    long long product = static_cast<long long>(number) * numerator;
    bool negative = (product < 0) != (denominator < 0);
    unsigned long long p = product < 0 ? 0ull - static_cast<unsigned long long>(product) : product;
    unsigned long long d = denominator < 0 ? 0ull - static_cast<unsigned long long>(static_cast<long long>(denominator))
                                           : static_cast<unsigned long long>(denominator);
    unsigned long long q = (p + d / 2) / d;
    if (q > (negative ? 2147483648ull : 2147483647ull)) return -1;
    return negative ? static_cast<int>(0ll - static_cast<long long>(q)) : static_cast<int>(q);
}

void WINAPI OutputDebugStringA(LPCSTR text) {
    if (!text) return;
    std::fputs(text, stderr);
    std::fflush(stderr);
}

DWORD WINAPI GetLastError(void) { return lastError; }

void WINAPI SetLastError(DWORD code) { lastError = code; }

// Only the process's own module exists: null gives its handle; a module name fails as for a
// module that is not loaded.
HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName) {
    if (moduleName && *moduleName) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<HMODULE>(&processModule);
}

}  // extern "C"
