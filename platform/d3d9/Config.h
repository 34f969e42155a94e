// Process-wide settings of the runtime that the testing interface and the FILTERDEMO_D3D_*
// environment variables change: adapter capabilities, video-memory budget, fault injection.
#pragma once

#include <d3d9.h>

#include <cstdint>
#include <map>
#include <utility>

#include "d3d9/Testing.h"

namespace d3d9 {

struct RuntimeConfig {
    std::map<std::pair<int, int>, testing::CapsOverride> caps;  // (adapter or -1, device type)
    std::map<int, bool> halAvailable;                           // adapter or -1
    uint64_t videoMemoryBudget = 0;
    unsigned failCreateCountdown = 0;  // 0 = no fault armed
    HRESULT failCreateResult = D3DERR_NOTAVAILABLE;
    unsigned failResetCountdown = 0;
    HRESULT failResetResult = D3DERR_DEVICELOST;
    unsigned loseAtPresent = 0;  // lose a device at its nth Present; 0 = never
    bool runtimeAvailable = true;  // false: Direct3DCreate9 returns null
};

RuntimeConfig& Config();
// Reads the environment once per process (on the first runtime object).
void LoadConfigFromEnvironment();

testing::CapsOverride CapsOverrideFor(UINT adapter, D3DDEVTYPE type);
bool HalAvailable(UINT adapter);
// Counts down an armed fault; true when this call is the one that fails.
bool TakeFault(unsigned& countdown);

}  // namespace d3d9
