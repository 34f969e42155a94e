// Presentation: Present into the window with pacing, back buffers, read-back of render
// targets, the device cursor and the swap-chain calls that are not offered.
#include <algorithm>
#include <cstring>

#include "Config.h"
#include "Device.h"
#include "FormatRules.h"
#include "Runtime.h"
#include "Surface.h"
#include "user32/Presentation.h"

namespace d3d9 {

namespace {

// The result is a number of vertical blanks for PacePresent to wait between frames, and 0 turns
// pacing off. A value outside the listed ones counts as one blank.
UINT VerticalBlanksOf(UINT interval) {
    switch (interval) {
        case D3DPRESENT_INTERVAL_IMMEDIATE: return 0;
        case D3DPRESENT_INTERVAL_TWO: return 2;
        case D3DPRESENT_INTERVAL_THREE: return 3;
        case D3DPRESENT_INTERVAL_FOUR: return 4;
        default: return 1;  // DEFAULT and ONE
    }
}

// The cast gives null for a surface that is not this library's own class, so callers must test the
// result before using it.
Surface* SurfaceOf(IDirect3DSurface9* surface) { return dynamic_cast<Surface*>(surface); }

// v & (v - 1) clears the lowest set bit, so nothing is left of a power of two: 64 & 63 is 0, while
// 96 & 95 leaves 64. Zero has no set bit and is refused by the first test.
bool IsPowerOfTwo(UINT v) { return v && !(v & (v - 1)); }

}  // namespace

HWND Device::PresentWindow() const { return params_.hDeviceWindow ? params_.hDeviceWindow : focusWindow_; }

// Holds the caller back until nextPresentTick_, the counter value at which the next frame is due,
// then moves that mark on by one period. An immediate interval returns early and leaves the mark
// as it was.
void Device::PacePresent() {
    UINT blanks = VerticalBlanksOf(params_.PresentationInterval);
    if (blanks == 0) return;
    UINT refresh = 0;
    if (!params_.Windowed) refresh = fullscreenMode_.RefreshRate;
    else refresh = desktopAtReset_.RefreshRate;
    // The rate is a divisor below, so an unknown rate of 0 must be replaced before it is used.
    if (refresh == 0) refresh = 60;
    host::Backend& backend = host::Current();
    uint64_t frequency = backend.CounterFrequency();
    // Length of one frame in counter ticks, rounded down. At 10,000,000 ticks a second, 2 blanks
    // and 60 Hz it is 20,000,000 / 60 = 333,333 ticks, about 33 ms.
    uint64_t period = frequency * blanks / refresh;
    uint64_t now = backend.Counter();
    if (nextPresentTick_ > now) {
        uint64_t waitTicks = nextPresentTick_ - now;
        // The wait is rounded up to whole milliseconds so that a short rest is not lost: 5,001
        // ticks at 10,000,000 a second become 1 ms, not 0. The counter is read again because the
        // sleep may overrun.
        backend.Sleep(uint32_t((waitTicks * 1000 + frequency - 1) / frequency));
        now = backend.Counter();
    }
    // Stay on the vertical-blank grid unless a frame took longer than a whole period.
    if (nextPresentTick_ == 0 || now > nextPresentTick_ + period) nextPresentTick_ = now + period;
    else nextPresentTick_ += period;
}

// The state and rectangle checks come before PacePresent, so a call they refuse neither waits nor
// moves the pacing mark. Draws are flushed before the rectangles are checked, so they run even if
// a rectangle is then refused.
STDMETHODIMP Device::Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                             const RGNDATA*) {
    // Must run before cooperation_ is tested, so that a change it makes there already counts for
    // this call.
    CheckForLoss();
    if (cooperation_ != Cooperation::Operational) return D3DERR_DEVICELOST;
    if (inScene_) return D3DERR_INVALIDCALL;
    // Queued draws have to reach the back buffer before its pixels are read below.
    FlushDraws();
    if ((pSourceRect || pDestRect) && params_.SwapEffect != D3DSWAPEFFECT_COPY) return D3DERR_INVALIDCALL;
    Surface* back = backBuffers_[0];
    RECT source = {0, 0, LONG(params_.BackBufferWidth), LONG(params_.BackBufferHeight)};
    // The source rectangle is clipped to the back buffer. With a width of 640, columns 600 to 700
    // become 600 to 640, while 700 to 800 become 700 to 640, which is empty and refused.
    if (pSourceRect) {
        source.left = std::max<LONG>(0, pSourceRect->left);
        source.top = std::max<LONG>(0, pSourceRect->top);
        source.right = std::min<LONG>(source.right, pSourceRect->right);
        source.bottom = std::min<LONG>(source.bottom, pSourceRect->bottom);
        if (source.left >= source.right || source.top >= source.bottom) return D3DERR_INVALIDCALL;
    }
    PacePresent();
    const int width = source.right - source.left, height = source.bottom - source.top;
    const D3DFORMAT format = back->Layout().format;
    const uint32_t* pixels;
    int pitch;
    // These two formats already have the 32-bit layout the window call takes, so the back buffer's
    // memory is handed over without a copy, with the surface's own pitch.
    if (format == D3DFMT_X8R8G8B8 || format == D3DFMT_A8R8G8B8) {
        pixels = reinterpret_cast<const uint32_t*>(back->Bits() + size_t(source.top) * back->Pitch() + source.left * 4);
        pitch = int(back->Pitch());
    } else {
        // Other formats are decoded into a member buffer that keeps its storage between frames.
        // Its rows are packed, hence the pitch of width * 4 bytes.
        presentPixels_.resize(size_t(width) * height);
        const uint32_t bpp = d3d9pipe::BytesPerPixel(format);
        for (int y = 0; y < height; ++y) {
            const uint8_t* row = back->Bits() + size_t(source.top + y) * back->Pitch() + size_t(source.left) * bpp;
            for (int x = 0; x < width; ++x)
                presentPixels_[size_t(y) * width + x] = d3d9pipe::DecodeToD3DColor(format, row + size_t(x) * bpp);
        }
        pixels = presentPixels_.data();
        pitch = width * 4;
    }
    // The override holds for this call only; params_ and the focus window stay as they are.
    HWND window = hDestWindowOverride ? hDestWindowOverride : PresentWindow();
    if (!user32::PresentClientPixels(window, width, height, pitch, pixels)) return D3DERR_INVALIDCALL;
    unsigned loseAt = Config().loseAtPresent;
    // presentCount_ advances only while loseAtPresent is set, and only for frames that reached the
    // window. Counting from zero with a setting of 3, two calls succeed and the third shows its
    // image and then reports the device lost.
    if (loseAt && ++presentCount_ == loseAt) {
        LoseNow(1);
        return D3DERR_DEVICELOST;
    }
    return D3D_OK;
}

STDMETHODIMP Device::GetBackBuffer(UINT iSwapChain, UINT iBackBuffer, D3DBACKBUFFER_TYPE Type,
                                   IDirect3DSurface9** ppBackBuffer) {
    if (!ppBackBuffer) return D3DERR_INVALIDCALL;
    *ppBackBuffer = nullptr;
    if (iSwapChain != 0 || iBackBuffer >= backBuffers_.size() || Type != D3DBACKBUFFER_TYPE_MONO)
        return D3DERR_INVALIDCALL;
    // The caller receives a reference of its own and must release it.
    backBuffers_[iBackBuffer]->AddRef();
    *ppBackBuffer = backBuffers_[iBackBuffer];
    return D3D_OK;
}

STDMETHODIMP Device::GetRenderTargetData(IDirect3DSurface9* pRenderTarget, IDirect3DSurface9* pDestSurface) {
    Surface* source = pRenderTarget ? SurfaceOf(pRenderTarget) : nullptr;
    Surface* dest = pDestSurface ? SurfaceOf(pDestSurface) : nullptr;
    if (!source || !dest || source == dest) return D3DERR_INVALIDCALL;
    // The copy reads the target's memory directly, so queued draws must be written there first.
    FlushDraws();
    const SurfaceLayout& s = source->Layout();
    const SurfaceLayout& d = dest->Layout();
    if (!(s.usage & D3DUSAGE_RENDERTARGET) || d.pool != D3DPOOL_SYSTEMMEM || dest->IsLocked() ||
        s.width != d.width || s.height != d.height || s.format != d.format)
        return D3DERR_INVALIDCALL;
    // Only the pixel bytes of a row are copied, row by row, because the two surfaces may have
    // different pitches.
    const size_t rowBytes = size_t(s.width) * d3d9pipe::BytesPerPixel(s.format);
    for (UINT y = 0; y < s.height; ++y)
        std::memcpy(dest->Bits() + size_t(y) * dest->Pitch(), source->Bits() + size_t(y) * source->Pitch(), rowBytes);
    return D3D_OK;
}

// The pixels are taken from back buffer 0, and the destination must match its size exactly. Its
// format is fixed to A8R8G8B8, so each pixel is decoded instead of copied as bytes.
STDMETHODIMP Device::GetFrontBufferData(UINT iSwapChain, IDirect3DSurface9* pDestSurface) {
    Surface* dest = pDestSurface ? SurfaceOf(pDestSurface) : nullptr;
    if (iSwapChain != 0 || !dest || backBuffers_.empty()) return D3DERR_INVALIDCALL;
    FlushDraws();
    Surface* back = backBuffers_[0];
    const SurfaceLayout& d = dest->Layout();
    if (d.format != D3DFMT_A8R8G8B8 || d.pool != D3DPOOL_SYSTEMMEM || d.width != back->Layout().width ||
        d.height != back->Layout().height || dest->IsLocked())
        return D3DERR_INVALIDCALL;
    const D3DFORMAT format = back->Layout().format;
    const uint32_t bpp = d3d9pipe::BytesPerPixel(format);
    for (UINT y = 0; y < d.height; ++y) {
        auto* out = reinterpret_cast<uint32_t*>(dest->Bits() + size_t(y) * dest->Pitch());
        const uint8_t* in = back->Bits() + size_t(y) * back->Pitch();
        // Alpha is forced to 255 whatever the back buffer holds: 0x00336699 is stored as
        // 0xFF336699.
        for (UINT x = 0; x < d.width; ++x) out[x] = d3d9pipe::DecodeToD3DColor(format, in + size_t(x) * bpp) | 0xFF000000u;
    }
    return D3D_OK;
}

STDMETHODIMP Device::GetRasterStatus(UINT, D3DRASTER_STATUS*) { return D3DERR_INVALIDCALL; }

STDMETHODIMP Device::SetDialogBoxMode(BOOL bEnableDialogs) {
    // Only turning dialogs on depends on the lockable back buffer flag; turning them off succeeds
    // in any case. No state is kept.
    if (bEnableDialogs && !(params_.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER)) return D3DERR_INVALIDCALL;
    return D3D_OK;
}

STDMETHODIMP_(void) Device::SetGammaRamp(UINT, DWORD, const D3DGAMMARAMP*) {}

STDMETHODIMP_(void) Device::GetGammaRamp(UINT, D3DGAMMARAMP* pRamp) {
    if (!pRamp) return;
    // Reports the identity ramp, since SetGammaRamp stores nothing. Multiplying by 257 repeats the
    // byte in both halves of the word, so 128 gives 0x8080 and 255 gives 65535, the full range.
    for (int i = 0; i < 256; ++i) pRamp->red[i] = pRamp->green[i] = pRamp->blue[i] = WORD(i * 257);
}

STDMETHODIMP Device::CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS*, IDirect3DSwapChain9** pSwapChain) {
    // The pointer is cleared even though the call fails, so the caller is not left with a stale
    // one.
    if (pSwapChain) *pSwapChain = nullptr;
    return D3DERR_NOTAVAILABLE;
}

STDMETHODIMP Device::GetSwapChain(UINT, IDirect3DSwapChain9** pSwapChain) {
    if (pSwapChain) *pSwapChain = nullptr;
    return D3DERR_NOTAVAILABLE;
}

STDMETHODIMP_(UINT) Device::GetNumberOfSwapChains() { return 1; }

// ---- Device cursor ----

STDMETHODIMP Device::SetCursorProperties(UINT XHotSpot, UINT YHotSpot, IDirect3DSurface9* pCursorBitmap) {
    Surface* surface = pCursorBitmap ? SurfaceOf(pCursorBitmap) : nullptr;
    if (!surface) return D3DERR_INVALIDCALL;
    const SurfaceLayout& s = surface->Layout();
    // The hot spot must lie inside the image: a cursor 32 wide takes 0 to 31. Both sides must be
    // powers of two up to 256, but they need not be equal.
    if (s.format != D3DFMT_A8R8G8B8 || !IsPowerOfTwo(s.width) || !IsPowerOfTwo(s.height) || s.width > 256 ||
        s.height > 256 || XHotSpot >= s.width || YHotSpot >= s.height || surface->IsLocked())
        return D3DERR_INVALIDCALL;
    // The image is copied: the surface may be released at once.
    cursorImage_.resize(size_t(s.width) * s.height);
    // Rows are stored without the surface's pitch padding, so row y starts at y * width in
    // cursorImage_.
    for (UINT y = 0; y < s.height; ++y)
        std::memcpy(&cursorImage_[size_t(y) * s.width], surface->Bits() + size_t(y) * surface->Pitch(), s.width * 4);
    cursorWidth_ = s.width;
    cursorHeight_ = s.height;
    cursorHotX_ = XHotSpot;
    cursorHotY_ = YHotSpot;
    // A hidden cursor only has its image stored; ShowCursor hands it to the host when the cursor
    // is turned on.
    if (cursorVisible_)
        host::Current().SetCursorImage(int(cursorWidth_), int(cursorHeight_), cursorImage_.data(), int(cursorHotX_),
                                       int(cursorHotY_));
    return D3D_OK;
}

// The host moves its cursor with the mouse; the position is kept for the image only.
STDMETHODIMP_(void) Device::SetCursorPosition(int X, int Y, DWORD) {
    cursorX_ = X;
    cursorY_ = Y;
}

// Returns the visibility from before the call. The flag changes even when no image has been set,
// but the host is then left alone.
STDMETHODIMP_(BOOL) Device::ShowCursor(BOOL bShow) {
    BOOL previous = cursorVisible_;
    cursorVisible_ = bShow != FALSE;
    host::Backend& backend = host::Current();
    if (cursorVisible_ && !cursorImage_.empty()) {
        backend.SetCursorImage(int(cursorWidth_), int(cursorHeight_), cursorImage_.data(), int(cursorHotX_),
                               int(cursorHotY_));
        backend.ShowCursor(true);
    } else if (!cursorVisible_ && previous && !cursorImage_.empty()) {
        backend.ShowCursor(false);
    }
    return previous;
}

}  // namespace d3d9
