// The runtime's process-wide settings and their FILTERDEMO_D3D_* environment variables.
#include "Config.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace d3d9 {

// Keeps the runtime's settings in one object, created on the first call here and shared by all
// readers and writers. Environment variables fill it at most once per process, the testing
// functions change it directly, and the lookup functions combine its entries for device creation
// and capability queries. Settings per adapter use key -1 for all adapters, and an entry for a
// specific adapter takes precedence. Text that cannot be parsed leaves its setting unchanged and
// prints a warning.
RuntimeConfig& Config() {
    static RuntimeConfig config;
    return config;
}

namespace {

// Reads a decimal number with an optional K or M suffix, in binary units: "64M" gives 64 << 20, or
// 67108864. The output is written only on success.
bool ParseUnsigned(const char* text, uint64_t& value) {
    if (!text || !*text) return false;
    char* end = nullptr;
    unsigned long long v = std::strtoull(text, &end, 10);
    if (end == text) return false;
    if (*end == 'K' || *end == 'k') v <<= 10, ++end;
    else if (*end == 'M' || *end == 'm') v <<= 20, ++end;
    // Whatever follows the number and its one optional suffix makes the text invalid, so "64MB" is
    // refused.
    if (*end) return false;
    value = v;
    return true;
}

// "M.m" → D3DPS_VERSION(M, m).
bool ParseShaderVersion(const char* text, DWORD& version) {
    unsigned major = 0, minor = 0;
    if (!text || std::sscanf(text, "%u.%u", &major, &minor) != 2 || major > 3 || minor > 4) return false;
    // "2.0" becomes 0xFFFF0200, the same form that capabilities and shader limits use.
    version = D3DPS_VERSION(major, minor);
    return true;
}

// "N" or "N:0xHRESULT".
bool ParseFault(const char* text, unsigned& countdown, HRESULT& result) {
    if (!text || !*text) return false;
    char* end = nullptr;
    unsigned long n = std::strtoul(text, &end, 10);
    // Zero is refused because a countdown of 0 means that no fault is armed.
    if (end == text || n == 0) return false;
    if (*end == ':') {
        char* end2 = nullptr;
        unsigned long hr = std::strtoul(end + 1, &end2, 16);
        if (end2 == end + 1 || *end2) return false;
        // Going through 32 bits keeps the exact bit pattern, so 0x80004005 becomes the negative
        // HRESULT E_FAIL. Without a suffix the result is not touched and keeps its earlier value.
        result = static_cast<HRESULT>(static_cast<uint32_t>(hr));
    } else if (*end) {
        return false;
    }
    countdown = static_cast<unsigned>(n);
    return true;
}

void Warn(const char* name, const char* value) {
    std::fprintf(stderr, "filterdemo: ignoring %s=%s (not understood)\n", name, value);
}

}  // namespace

void LoadConfigFromEnvironment() {
    static bool loaded = false;
    if (loaded) return;
    // Later calls return at once, so they cannot overwrite settings that tests have made since.
    loaded = true;
    RuntimeConfig& c = Config();
    const char* v = nullptr;
    DWORD version = 0;
    if ((v = std::getenv("FILTERDEMO_D3D_HAL_PS_VERSION"))) {
        if (ParseShaderVersion(v, version)) c.caps[{-1, D3DDEVTYPE_HAL}].pixelShaderVersion = version;
        else Warn("FILTERDEMO_D3D_HAL_PS_VERSION", v);
    }
    if ((v = std::getenv("FILTERDEMO_D3D_REF_PS_VERSION"))) {
        if (ParseShaderVersion(v, version)) c.caps[{-1, D3DDEVTYPE_REF}].pixelShaderVersion = version;
        else Warn("FILTERDEMO_D3D_REF_PS_VERSION", v);
    }
    uint64_t n = 0;
    if ((v = std::getenv("FILTERDEMO_D3D_MAX_TEXTURE"))) {
        // The upper bound makes the narrowing to DWORD lossless; zero is refused because in an
        // override it means "not set".
        if (ParseUnsigned(v, n) && n > 0 && n <= 0xFFFFFFFFu) {
            for (int type : {D3DDEVTYPE_HAL, D3DDEVTYPE_REF}) {
                c.caps[{-1, type}].maxTextureWidth = static_cast<DWORD>(n);
                c.caps[{-1, type}].maxTextureHeight = static_cast<DWORD>(n);
            }
        } else {
            Warn("FILTERDEMO_D3D_MAX_TEXTURE", v);
        }
    }
    // Any value except "0" turns the HAL off for all adapters without an entry of their own.
    if ((v = std::getenv("FILTERDEMO_D3D_NO_HAL")) && std::strcmp(v, "0") != 0) c.halAvailable[-1] = false;
    if ((v = std::getenv("FILTERDEMO_D3D_VIDEO_MEMORY"))) {
        if (ParseUnsigned(v, n)) c.videoMemoryBudget = n;
        else Warn("FILTERDEMO_D3D_VIDEO_MEMORY", v);
    }
    if ((v = std::getenv("FILTERDEMO_D3D_FAIL_CREATE")) &&
        !ParseFault(v, c.failCreateCountdown, c.failCreateResult))
        Warn("FILTERDEMO_D3D_FAIL_CREATE", v);
    if ((v = std::getenv("FILTERDEMO_D3D_FAIL_RESET")) && !ParseFault(v, c.failResetCountdown, c.failResetResult))
        Warn("FILTERDEMO_D3D_FAIL_RESET", v);
    if ((v = std::getenv("FILTERDEMO_D3D_LOSE_AT_PRESENT"))) {
        if (ParseUnsigned(v, n) && n <= 0xFFFFFFFFu) c.loseAtPresent = static_cast<unsigned>(n);
        else Warn("FILTERDEMO_D3D_LOSE_AT_PRESENT", v);
    }
}

testing::CapsOverride CapsOverrideFor(UINT adapter, D3DDEVTYPE type) {
    const RuntimeConfig& c = Config();
    testing::CapsOverride result;
    // Visits the general entry first and the specific one second. Merging goes field by field, so
    // an adapter entry that sets only a width still inherits the general shader version.
    for (int key : {-1, static_cast<int>(adapter)}) {  // the adapter's own setting wins
        auto it = c.caps.find({key, static_cast<int>(type)});
        if (it == c.caps.end()) continue;
        if (it->second.pixelShaderVersion) result.pixelShaderVersion = it->second.pixelShaderVersion;
        if (it->second.maxTextureWidth) result.maxTextureWidth = it->second.maxTextureWidth;
        if (it->second.maxTextureHeight) result.maxTextureHeight = it->second.maxTextureHeight;
    }
    return result;
}

// Looks for the adapter's own entry, then the general one; with neither, the HAL counts as
// available.
bool HalAvailable(UINT adapter) {
    const RuntimeConfig& c = Config();
    auto it = c.halAvailable.find(static_cast<int>(adapter));
    if (it != c.halAvailable.end()) return it->second;
    it = c.halAvailable.find(-1);
    return it == c.halAvailable.end() || it->second;
}

// Counts down once per call and reports true only on the call that reaches zero. From 3 the
// answers are false, false, true, and then false until it is armed again.
bool TakeFault(unsigned& countdown) {
    if (countdown == 0) return false;
    return --countdown == 0;
}

namespace testing {

// Replaces the whole entry, so fields left at zero drop earlier values. Any negative adapter is
// stored under -1.
void SetCapsOverride(int adapter, D3DDEVTYPE type, const CapsOverride& caps) {
    Config().caps[{adapter < 0 ? -1 : adapter, static_cast<int>(type)}] = caps;
}

void SetHalAvailable(int adapter, bool available) { Config().halAvailable[adapter < 0 ? -1 : adapter] = available; }

void SetVideoMemoryBudget(uint64_t bytes) { Config().videoMemoryBudget = bytes; }

// The nth attempt from now fails, counted by TakeFault; 0 disarms the fault.
void FailCreateDevice(unsigned nth, HRESULT result) {
    Config().failCreateCountdown = nth;
    Config().failCreateResult = result;
}

void FailReset(unsigned nth, HRESULT result) {
    Config().failResetCountdown = nth;
    Config().failResetResult = result;
}

void SetRuntimeAvailable(bool available) { Config().runtimeAvailable = available; }

void ResetAll() {
    // Loading marks the environment as read even if nothing had asked for it yet, so the defaults
    // assigned next stay in force.
    LoadConfigFromEnvironment();  // so that a later first runtime does not read it back in
    Config() = RuntimeConfig();
}

}  // namespace testing

}  // namespace d3d9
