// Present: the back buffer shown as the window's client area (stretched, converted from
// 16-bit formats), presentation intervals paced by the host clock, and the device cursor.
#include "D3D9Fixture.h"

namespace d3d9test {
namespace {

using PresentTest = D3D9Test;

// The size comes back through w and h, so they hold it only after the call. Pixels lie row by row
// from the top, and pixel (x, y) is at y * w + x.
std::vector<uint32_t> WindowPixels(HWND window, int& w, int& h) {
    return user32::testing::ClientPixels(window, w, h);
}

// The back buffer is half the client size each way, blue on the left and red on the right, so
// every presented pixel comes from a stretch by about two.
TEST_F(PresentTest, PresentShowsTheBackBufferStretchedToTheClientArea) {
    RECT client;
    GetClientRect(window, &client);
    const UINT cw = UINT(client.right), ch = UINT(client.bottom);
    D3DPRESENT_PARAMETERS p = Windowed(cw / 2, ch / 2);
    ASSERT_EQ(Create(p), D3D_OK);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
    // The rectangle is in back buffer pixels with exclusive right and bottom edges. For a client
    // width of 184 the buffer is 92 wide, this covers x 46 to 91, and it lands on window pixels 92
    // to 183.
    D3DRECT right = {LONG(cw / 4), 0, LONG(cw / 2), LONG(ch / 2)};
    device->Clear(1, &right, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    int w = 0, h = 0;
    std::vector<uint32_t> pixels = WindowPixels(window, w, h);
    // The size is asserted before the loops because they index the pixels by w and h.
    ASSERT_EQ(w, int(cw));
    ASSERT_EQ(h, int(ch));
    // Away from the seam the stretched halves keep their colours.
    for (int y = 0; y < h; ++y)
        for (int x : {0, w / 2 - 3, w / 2 + 3, w - 1})
            ASSERT_EQ(pixels[size_t(y) * w + x] & 0x00FFFFFFu, x < w / 2 ? 0x0000FFu : 0xFF0000u) << x << "," << y;
}

TEST_F(PresentTest, ABackBufferOfTheClientSizeIsShownPixelForPixel) {
    // Every pixel of the frame must arrive in its place, the top and bottom rows included.
    RECT client;
    GetClientRect(window, &client);
    const UINT cw = UINT(client.right), ch = UINT(client.bottom);
    D3DPRESENT_PARAMETERS p = Windowed(cw, ch);
    // Without this flag the back buffer refuses LockRect, and the pattern below could not be
    // written.
    p.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    ASSERT_EQ(Create(p), D3D_OK);
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(back->LockRect(&locked, nullptr, 0), D3D_OK);
    // The multiplications bind before the xor, so both coordinates shape the colour and a shifted
    // or flipped row shows up. For example, (1, 0) gives 0xFF3779B1 and (0, 1) gives 0xFF009E37.
    // The alpha byte is fixed and the comparison masks it out.
    auto texel = [](UINT x, UINT y) { return 0xFF000000u | ((x * 2654435761u ^ y * 40503u) & 0xFFFFFFu); };
    // Pitch is in bytes and may be larger than cw * 4, so the row offset is added to a byte
    // pointer before the cast to 32-bit texels.
    for (UINT y = 0; y < ch; ++y)
        for (UINT x = 0; x < cw; ++x)
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch)[x] = texel(x, y);
    back->UnlockRect();
    back->Release();
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    int w = 0, h = 0;
    std::vector<uint32_t> pixels = WindowPixels(window, w, h);
    ASSERT_EQ(w, int(cw));
    ASSERT_EQ(h, int(ch));
    for (UINT y = 0; y < ch; ++y)
        for (UINT x = 0; x < cw; ++x)
            ASSERT_EQ(pixels[size_t(y) * w + x] & 0x00FFFFFFu, texel(x, y) & 0x00FFFFFFu) << x << "," << y;
}

TEST_F(PresentTest, SixteenBitBackBuffersArePresentedAsTrueColour) {
    RECT client;
    GetClientRect(window, &client);
    ASSERT_EQ(Create(Windowed(UINT(client.right), UINT(client.bottom), D3DFMT_R5G6B5)), D3D_OK);
    // Green 0x80 is a value that 16 bits cannot keep. It rounds to 0x20 in six bits, and repeating
    // the top bits gives 0x80 | 0x02 = 0x82, so the result shows the trip through the 565 format.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0080FF, 1.0f, 0);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    int w = 0, h = 0;
    std::vector<uint32_t> pixels = WindowPixels(window, w, h);
    // An empty result would make the first and last element accesses below undefined, so the test
    // stops here.
    ASSERT_FALSE(pixels.empty());
    // 6-bit green 0x20 widens to 0x82, 5-bit blue 0x1F to 0xFF.
    EXPECT_EQ(pixels[0] & 0x00FFFFFFu, 0x0082FFu);
    EXPECT_EQ(pixels.back() & 0x00FFFFFFu, 0x0082FFu);
}

TEST_F(PresentTest, RectanglesNeedTheCopySwapEffect) {
    D3DPRESENT_PARAMETERS p = Windowed(32, 32);
    ASSERT_EQ(Create(p), D3D_OK);
    RECT source = {0, 0, 16, 16};
    EXPECT_EQ(device->Present(&source, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
    // The first device is released before Create stores the second in the same pointer.
    device->Release();
    p.SwapEffect = D3DSWAPEFFECT_COPY;
    ASSERT_EQ(Create(p), D3D_OK);
    EXPECT_EQ(device->Present(&source, nullptr, nullptr, nullptr), D3D_OK);
}

// Each case times 30 presents on the host's counter. At 60 Hz that is 0.5 s for interval one, 1 s
// for two and 2 s for four, within 2 ms a frame, or 0.06 s in all.
TEST_F(PresentTest, IntervalsArePacedByTheRefreshRate) {
    struct Case {
        BOOL windowed;
        UINT interval;
        double frameSeconds;  // at the 60 Hz modes of the virtual display
    } cases[] = {
        {TRUE, D3DPRESENT_INTERVAL_IMMEDIATE, 0.0},
        {TRUE, D3DPRESENT_INTERVAL_DEFAULT, 1 / 60.0},
        {TRUE, D3DPRESENT_INTERVAL_ONE, 1 / 60.0},
        {FALSE, D3DPRESENT_INTERVAL_TWO, 2 / 60.0},
        {FALSE, D3DPRESENT_INTERVAL_FOUR, 4 / 60.0},
    };
    for (const Case& c : cases) {
        // Intervals above one are refused in a window, so those cases run fullscreen and need a
        // size the display has, 800x600.
        D3DPRESENT_PARAMETERS p = Windowed(c.windowed ? 64 : 800, c.windowed ? 64 : 600);
        p.Windowed = c.windowed;
        p.PresentationInterval = c.interval;
        ASSERT_EQ(Create(p), D3D_OK);
        host::Backend& backend = host::Current();
        // This present is not timed. It puts the start of the measurement right after a present,
        // so each of the 30 counted frames covers one full interval.
        ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        uint64_t start = backend.Counter();
        const int frames = 30;
        for (int i = 0; i < frames; ++i) ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        double seconds = double(backend.Counter() - start) / double(backend.CounterFrequency());
        EXPECT_NEAR(seconds, frames * c.frameSeconds, 0.002 * frames) << c.interval;
        EXPECT_EQ(device->Release(), 0u);
        // The next case creates its device through the same pointer, and this one is already gone.
        device = nullptr;
    }
}

// Records the cursor calls the device makes on the host.
class CursorBackend : public host::HeadlessBackend {
public:
    // The pixels are copied, so the tests can read them after the caller's buffer is gone. The
    // rows are taken as tightly packed, width pixels each. The parameters hide the fields of the
    // same names, hence this->.
    void SetCursorImage(int width, int height, const uint32_t* bgra, int hotX, int hotY) override {
        image.assign(bgra, bgra + size_t(width) * height);
        this->width = width;
        this->hotX = hotX;
        this->hotY = hotY;
    }
    void ShowCursor(bool visible) override { shown = visible; }
    std::vector<uint32_t> image;
    // A hot spot of -1 marks that no image has been set, as 0 would be a valid position.
    int width = 0, hotX = -1, hotY = -1;
    bool shown = true;
};

class CursorTest : public D3D9Test {
protected:
    // Runs the base set-up, then replaces its runtime, backend and window. The window and the
    // runtime come last so that they are created on the recording backend.
    void SetUp() override {
        D3D9Test::SetUp();
        if (runtime) runtime->Release();
        user32::testing::Reset();
        auto backend = std::make_unique<CursorBackend>();
        // The raw pointer has to be taken before the move, which leaves the unique_ptr empty. The
        // host owns the backend from then on.
        cursor = backend.get();
        host::Install(std::move(backend));
        headless = host::Headless();
        headless->UseVirtualClock(true);
        WNDCLASSA wc = {};
        wc.lpfnWndProc = PlainWindowProc;
        wc.lpszClassName = "D3D9Cursor";
        RegisterClassA(&wc);
        window = CreateWindowExA(0, "D3D9Cursor", "cursor", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                                 nullptr, nullptr, nullptr);
        runtime = Direct3DCreate9(D3D_SDK_VERSION);
    }
    CursorBackend* cursor = nullptr;
};

TEST_F(CursorTest, TheCursorImageIsCopiedAndShownThroughTheHost) {
    CreateWindowed(64, 64);
    IDirect3DSurface9* image = nullptr;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(32, 32, D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH, &image, nullptr), D3D_OK);
    D3DLOCKED_RECT locked;
    image->LockRect(&locked, nullptr, 0);
    // An opaque white diagonal on transparent black, so that neighbouring pixels differ and a
    // shifted or badly pitched copy is noticed.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch)[x] =
                (x == y) ? 0xFFFFFFFFu : 0x00000000u;
    image->UnlockRect();
    ASSERT_EQ(device->SetCursorProperties(3, 5, image), D3D_OK);
    image->Release();  // the device keeps its own copy
    // ShowCursor returns the previous visibility. A new device starts with its cursor hidden, so
    // this gives FALSE and the later ShowCursor(FALSE) gives TRUE.
    EXPECT_EQ(device->ShowCursor(TRUE), FALSE);
    EXPECT_TRUE(cursor->shown);
    ASSERT_EQ(cursor->width, 32);
    EXPECT_EQ(cursor->hotX, 3);
    EXPECT_EQ(cursor->hotY, 5);
    // Index 7 * 32 + 7 is on the diagonal, and the next one is just beside it.
    EXPECT_EQ(cursor->image[7 * 32 + 7], 0xFFFFFFFFu);
    EXPECT_EQ(cursor->image[7 * 32 + 8], 0u);
    device->SetCursorPosition(10, 10, 0);
    EXPECT_EQ(device->ShowCursor(FALSE), TRUE);
    EXPECT_FALSE(cursor->shown);

    IDirect3DSurface9* odd = nullptr;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(24, 24, D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH, &odd, nullptr), D3D_OK);
    EXPECT_EQ(device->SetCursorProperties(0, 0, odd), D3DERR_INVALIDCALL);  // not a power of two
    odd->Release();
    ASSERT_EQ(device->CreateOffscreenPlainSurface(32, 32, D3DFMT_X8R8G8B8, D3DPOOL_SCRATCH, &odd, nullptr), D3D_OK);
    EXPECT_EQ(device->SetCursorProperties(0, 0, odd), D3DERR_INVALIDCALL);  // no alpha
    EXPECT_EQ(device->SetCursorProperties(0, 0, nullptr), D3DERR_INVALIDCALL);
    odd->Release();
}

}  // namespace
}  // namespace d3d9test
