// Reference counting for the objects a device creates: a public COM count that keeps the
// device alive, and internal bindings (device state, state blocks) that keep only the object.
#pragma once

#include <d3d9.h>

#include <cstdint>

namespace d3d9 {

class Device;

// Owns the counts of one device child. While the public count is above zero the child holds
// one reference on its device; the object itself lives until both counts are zero.
class ChildLifetime {
public:
    // blocksReset: the child makes Reset fail while the application holds it (default-pool
    // resources and state blocks).
    // holdsDevice: false for objects the device itself owns (its back buffers).
    ChildLifetime(Device* device, bool blocksReset, bool holdsDevice = true);
    virtual ~ChildLifetime() = default;
    ChildLifetime(const ChildLifetime&) = delete;
    ChildLifetime& operator=(const ChildLifetime&) = delete;

    ULONG AddPublic();
    ULONG ReleasePublic();
    void Bind() { ++bindings_; }
    void Unbind();

    Device* OwnerDevice() const { return device_; }
    ULONG PublicCount() const { return refs_; }

    // Whether recorded draws may read the object, so that destroying it flushes them first
    // (not so for state blocks: draws copy the state, and what a block holds is released
    // through its own lifetime).
    virtual bool ReadByDraws() const { return true; }

private:
    Device* device_;
    bool blocksReset_;
    bool holdsDevice_;
    ULONG refs_ = 1;
    ULONG bindings_ = 0;
};

// Binds a child to device state, releasing the previous one; null clears.
template <class T>
void Rebind(T*& slot, T* object) {
    if (slot == object) return;
    if (object) object->Bind();
    T* old = slot;
    slot = object;
    if (old) old->Unbind();
}

}  // namespace d3d9
