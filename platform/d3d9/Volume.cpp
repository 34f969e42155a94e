// Volumes: memory in slices, description and box locking.
#include "Volume.h"

#include "Device.h"
#include "FormatRules.h"

namespace d3d9 {

// Keeps a box of texels as one run of bytes, rows within slices and slices in depth order, and
// hands out pointers into it. The constructor fixes both pitches and the zero-filled storage from
// the layout. LockBox offsets into that storage for the caller, while View describes the whole of
// it to the pipeline. A flag shared by LockBox and UnlockBox admits one lock at a time, whatever
// part of the volume it covers.
uint64_t VolumeBytes(uint32_t width, uint32_t height, uint32_t depth, D3DFORMAT format) {
    return SurfaceBytes(width, height, format) * depth;
}

Volume::Volume(Device* device, const VolumeLayout& layout, ChildLifetime* containerLife, IUnknown* container)
    : device_(device),
      layout_(layout),
      containerLife_(containerLife),
      container_(container),
      rowPitch_(PitchOf(layout.width, layout.format)),
      slicePitch_(SurfaceBytes(layout.width, layout.height, layout.format)),
      bits_(size_t(slicePitch_) * layout.depth, 0) {}

STDMETHODIMP Volume::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDirect3DVolume9)) {
        AddRef();
        *object = static_cast<IDirect3DVolume9*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP Volume::GetDevice(IDirect3DDevice9** ppDevice) {
    if (!ppDevice) return D3DERR_INVALIDCALL;
    *ppDevice = InterfaceOf(device_);
    (*ppDevice)->AddRef();
    return D3D_OK;
}

STDMETHODIMP Volume::GetContainer(REFIID riid, void** ppContainer) {
    if (!ppContainer) return D3DERR_INVALIDCALL;
    // The container decides which interfaces it offers, and its QueryInterface takes the reference
    // that the caller must release.
    return container_->QueryInterface(riid, ppContainer);
}

STDMETHODIMP Volume::GetDesc(D3DVOLUME_DESC* pDesc) {
    if (!pDesc) return D3DERR_INVALIDCALL;
    pDesc->Format = layout_.format;
    pDesc->Type = D3DRTYPE_VOLUME;
    pDesc->Usage = layout_.usage;
    pDesc->Pool = layout_.pool;
    pDesc->Width = layout_.width;
    pDesc->Height = layout_.height;
    pDesc->Depth = layout_.depth;
    return D3D_OK;
}

STDMETHODIMP Volume::LockBox(D3DLOCKED_BOX* pLockedVolume, const D3DBOX* pBox, DWORD) {
    if (!pLockedVolume || !layout_.lockable || locked_) return D3DERR_INVALIDCALL;
    device_->FlushDraws();  // recorded draws may read these texels
    // D3DBOX is ordered Left, Top, Right, Bottom, Front, Back, so depth comes last and the fifth
    // value is the front slice.
    D3DBOX b = {0, 0, layout_.width, layout_.height, 0, layout_.depth};
    if (pBox) {
        // Right, Bottom and Back are exclusive: they may equal the volume's extent, and an empty
        // box is refused.
        if (pBox->Left >= pBox->Right || pBox->Top >= pBox->Bottom || pBox->Front >= pBox->Back ||
            pBox->Right > layout_.width || pBox->Bottom > layout_.height || pBox->Back > layout_.depth)
            return D3DERR_INVALIDCALL;
        b = *pBox;
    }
    // Set only once the box is accepted, so a rejected box leaves the volume unlocked.
    locked_ = true;
    pLockedVolume->RowPitch = INT(rowPitch_);
    pLockedVolume->SlicePitch = INT(slicePitch_);
    // With a slice pitch of 128, a row pitch of 32 and 4 bytes per pixel, Front 1, Top 2, Left 3
    // starts at 128 + 64 + 12 = byte 204.
    pLockedVolume->pBits = bits_.data() + size_t(b.Front) * slicePitch_ + size_t(b.Top) * rowPitch_ +
                           size_t(b.Left) * d3d9pipe::BytesPerPixel(layout_.format);
    return D3D_OK;
}

STDMETHODIMP Volume::UnlockBox() {
    if (!locked_) return D3DERR_INVALIDCALL;
    locked_ = false;
    return D3D_OK;
}

d3d9pipe::SurfaceView Volume::View() {
    d3d9pipe::SurfaceView view;
    view.bits = bits_.data();
    view.pitch = int32_t(rowPitch_);
    view.width = layout_.width;
    view.height = layout_.height;
    view.format = layout_.format;
    view.depth = layout_.depth;
    view.slicePitch = int64_t(slicePitch_);
    return view;
}

}  // namespace d3d9
