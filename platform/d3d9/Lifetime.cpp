// Reference counting of device children.
#include "Lifetime.h"

#include "Device.h"

namespace d3d9 {

ChildLifetime::ChildLifetime(Device* device, bool blocksReset, bool holdsDevice)
    : device_(device), blocksReset_(blocksReset), holdsDevice_(holdsDevice) {
    if (holdsDevice_) device_->AddRef();
    if (blocksReset_) device_->AddResetBlocker();
}

ULONG ChildLifetime::AddPublic() {
    if (refs_ == 0) {  // handed out again from device state (GetTexture and the like)
        if (holdsDevice_) device_->AddRef();
        if (blocksReset_) device_->AddResetBlocker();
    }
    return ++refs_;
}

ULONG ChildLifetime::ReleasePublic() {
    if (refs_ == 0) return 0;
    ULONG left = --refs_;
    if (left == 0) {
        Device* device = device_;
        bool holds = holdsDevice_;
        if (blocksReset_) device->RemoveResetBlocker();
        if (bindings_ == 0) {
            if (ReadByDraws()) device->FlushDraws();  // recorded draws may still read this object
            delete this;
        }
        if (holds) device->Release();  // may destroy the device, which unbinds what it still holds
    }
    return left;
}

void ChildLifetime::Unbind() {
    if (bindings_ == 0) return;
    if (--bindings_ == 0 && refs_ == 0) {
        if (ReadByDraws()) device_->FlushDraws();
        delete this;
    }
}

}  // namespace d3d9
