// The runtime's process-wide settings and their FILTERDEMO_D3D_* environment variables.
#include "Config.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/EnvNumber.h"

namespace d3d9 {

// Keeps one process-wide set of overrides and fault counters, filled from environment variables or
// by the testing setters and read back through small lookup functions. The static inside the
// accessor is built on first use, so code that runs during static initialisation elsewhere still
// gets a finished object. The environment is read once; a value stored by a setter before that
// read can be overwritten by it, while one stored later is out of its reach. The adapter-keyed
// maps use -1 for "no particular adapter", and the lookups let an exact adapter entry win over it.
RuntimeConfig& Config() {
    static RuntimeConfig config;
    return config;
}

namespace {

// Digits with an optional K or M suffix; false on anything else or a value past 2^64.
bool ParseUnsigned(const char* text, uint64_t& value) {
    uint64_t v = 0;
    const char* end = host::ReadDecimal(text, UINT64_MAX, v);
    if (!end) return false;
    // The suffix is a binary multiplier: "4K" gives 4 << 10 = 4096. Without one the shift is 0 and
    // the digits must end the string.
    int shift = (*end == 'K' || *end == 'k') ? 10 : (*end == 'M' || *end == 'm') ? 20 : 0;
    if (shift) ++end;
    // Trailing text such as "4KB" is refused here. The range is tested before shifting, since bits
    // pushed out at the top would be lost silently.
    if (*end || v > (UINT64_MAX >> shift)) return false;
    value = v << shift;
    return true;
}

// "M.m" → D3DPS_VERSION(M, m).
bool ParseShaderVersion(const char* text, DWORD& version) {
    uint64_t major = 0, minor = 0;
    const char* dot = host::ReadDecimal(text, 3, major);
    if (!dot || *dot != '.' || !host::ParseDecimal(dot + 1, 0, 4, minor)) return false;
    version = D3DPS_VERSION(major, minor);
    return true;
}

void Warn(const char* name, const char* value, const char* expected) {
    std::fprintf(stderr, "filterdemo: ignoring %s=%s (expected %s)\n", name, value, expected);
}

// "N" or "N:HRESULT", the HRESULT a failure code.
bool ParseFault(const char* text, unsigned& countdown, HRESULT& result) {
    // Starts from the caller's current result, so that a count given alone has a value to leave in
    // place. The outputs are written only after a successful parse.
    uint32_t count = 0, code = static_cast<uint32_t>(result);
    if (!host::ParseFault(text, count, code)) return false;
    countdown = count;
    result = static_cast<HRESULT>(code);
    return true;
}

}  // namespace

void LoadConfigFromEnvironment() {
    static const char FAULT_FORM[] = "a count from 1 and an optional failure HRESULT in hexadecimal, N[:8876086A]";
    static bool loaded = false;
    if (loaded) return;
    // Set before parsing, so a rejected value is warned about once rather than for each runtime
    // object.
    loaded = true;
    RuntimeConfig& c = Config();
    const char* v = nullptr;
    DWORD version = 0;
    if ((v = std::getenv("FILTERDEMO_D3D_HAL_PS_VERSION"))) {
        if (ParseShaderVersion(v, version)) c.caps[{-1, D3DDEVTYPE_HAL}].pixelShaderVersion = version;
        else Warn("FILTERDEMO_D3D_HAL_PS_VERSION", v, "a shader version M.m up to 3.0");
    }
    if ((v = std::getenv("FILTERDEMO_D3D_REF_PS_VERSION"))) {
        if (ParseShaderVersion(v, version)) c.caps[{-1, D3DDEVTYPE_REF}].pixelShaderVersion = version;
        else Warn("FILTERDEMO_D3D_REF_PS_VERSION", v, "a shader version M.m up to 3.0");
    }
    uint64_t n = 0;
    if ((v = std::getenv("FILTERDEMO_D3D_MAX_TEXTURE"))) {
        // The limits are DWORDs, so a larger number would be truncated by the casts below. "4K"
        // sets width and height to 4096 for both device types.
        if (ParseUnsigned(v, n) && n > 0 && n <= 0xFFFFFFFFu) {
            for (int type : {D3DDEVTYPE_HAL, D3DDEVTYPE_REF}) {
                c.caps[{-1, type}].maxTextureWidth = static_cast<DWORD>(n);
                c.caps[{-1, type}].maxTextureHeight = static_cast<DWORD>(n);
            }
        } else {
            Warn("FILTERDEMO_D3D_MAX_TEXTURE", v, "a size from 1 to 4294967295");
        }
    }
    // A set variable other than exactly "0" turns HAL off. Leaving it unset adds no entry, which
    // HalAvailable takes as available.
    if ((v = std::getenv("FILTERDEMO_D3D_NO_HAL")) && std::strcmp(v, "0") != 0) c.halAvailable[-1] = false;
    if ((v = std::getenv("FILTERDEMO_D3D_VIDEO_MEMORY"))) {
        if (ParseUnsigned(v, n)) c.videoMemoryBudget = n;
        else Warn("FILTERDEMO_D3D_VIDEO_MEMORY", v, "a number of bytes, K or M after it");
    }
    if ((v = std::getenv("FILTERDEMO_D3D_FAIL_CREATE")) &&
        !ParseFault(v, c.failCreateCountdown, c.failCreateResult))
        Warn("FILTERDEMO_D3D_FAIL_CREATE", v, FAULT_FORM);
    if ((v = std::getenv("FILTERDEMO_D3D_FAIL_RESET")) && !ParseFault(v, c.failResetCountdown, c.failResetResult))
        Warn("FILTERDEMO_D3D_FAIL_RESET", v, FAULT_FORM);
    if ((v = std::getenv("FILTERDEMO_D3D_LOSE_AT_PRESENT"))) {
        if (host::ParseDecimal(v, 0, UINT32_MAX, n)) c.loseAtPresent = static_cast<unsigned>(n);
        else Warn("FILTERDEMO_D3D_LOSE_AT_PRESENT", v, "a count of presents");
    }
}

testing::CapsOverride CapsOverrideFor(UINT adapter, D3DDEVTYPE type) {
    const RuntimeConfig& c = Config();
    testing::CapsOverride result;
    // Merges field by field, a zero field meaning "not overridden". If -1 sets a width of 2048 and
    // adapter 0 only a shader version, adapter 0 gets both.
    for (int key : {-1, static_cast<int>(adapter)}) {  // the adapter's own setting wins
        auto it = c.caps.find({key, static_cast<int>(type)});
        if (it == c.caps.end()) continue;
        if (it->second.pixelShaderVersion) result.pixelShaderVersion = it->second.pixelShaderVersion;
        if (it->second.maxTextureWidth) result.maxTextureWidth = it->second.maxTextureWidth;
        if (it->second.maxTextureHeight) result.maxTextureHeight = it->second.maxTextureHeight;
    }
    return result;
}

// Looks for the adapter's own entry, then the -1 entry, and answers true when neither exists.
bool HalAvailable(UINT adapter) {
    const RuntimeConfig& c = Config();
    auto it = c.halAvailable.find(static_cast<int>(adapter));
    if (it != c.halAvailable.end()) return it->second;
    it = c.halAvailable.find(-1);
    return it == c.halAvailable.end() || it->second;
}

// Changes the caller's counter, so a fault fires once: from 3, the calls return false, false,
// true, and then false while it stays at 0.
bool TakeFault(unsigned& countdown) {
    if (countdown == 0) return false;
    return --countdown == 0;
}

namespace testing {

// Replaces the whole entry, so zero fields in caps also drop what the environment stored under the
// same key.
void SetCapsOverride(int adapter, D3DDEVTYPE type, const CapsOverride& caps) {
    Config().caps[{adapter < 0 ? -1 : adapter, static_cast<int>(type)}] = caps;
}

void SetHalAvailable(int adapter, bool available) { Config().halAvailable[adapter < 0 ? -1 : adapter] = available; }

void SetVideoMemoryBudget(uint64_t bytes) { Config().videoMemoryBudget = bytes; }

// With nth 1 the next TakeFault on this counter fires; 0 disarms it.
void FailCreateDevice(unsigned nth, HRESULT result) {
    Config().failCreateCountdown = nth;
    Config().failCreateResult = result;
}

void FailReset(unsigned nth, HRESULT result) {
    Config().failResetCountdown = nth;
    Config().failResetResult = result;
}

void SetRuntimeAvailable(bool available) { Config().runtimeAvailable = available; }

// Assigns over the single object, so references from Config() stay valid, but iterators into its
// maps do not. Settings taken from the environment are cleared as well.
void ResetAll() {
    LoadConfigFromEnvironment();  // so that a later first runtime does not read it back in
    Config() = RuntimeConfig();
}

}  // namespace testing

}  // namespace d3d9
