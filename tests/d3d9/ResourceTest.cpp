// Resources: textures with mip chains in every pool, locking rules, offscreen surfaces,
// vertex buffers, and the video-memory budget.
#include "D3D9Fixture.h"

namespace d3d9test {
namespace {

using ResourceTest = D3D9Test;

// One row per pool and usage states whether the CPU may lock the texture and whether a draw may
// sample it. Plain default-pool and render-target textures cannot be locked, and system-memory and
// scratch textures cannot be bound.
TEST_F(ResourceTest, TexturesHaveMipChainsInEveryPool) {
    CreateWindowed(32, 32);
    struct Case {
        D3DPOOL pool;
        DWORD usage;
        bool lockable;
        bool bindable;
    } cases[] = {
        {D3DPOOL_MANAGED, 0, true, true},
        {D3DPOOL_DEFAULT, 0, false, true},
        {D3DPOOL_DEFAULT, D3DUSAGE_DYNAMIC, true, true},
        {D3DPOOL_DEFAULT, D3DUSAGE_RENDERTARGET, false, true},
        {D3DPOOL_SYSTEMMEM, 0, true, false},
        {D3DPOOL_SCRATCH, 0, true, false},
    };
    for (const Case& c : cases) {
        IDirect3DTexture9* texture = nullptr;
        // A level count of 0 asks for the full chain down to 1x1.
        ASSERT_EQ(device->CreateTexture(64, 32, 0, c.usage, D3DFMT_A8R8G8B8, c.pool, &texture, nullptr), D3D_OK)
            << c.pool;
        ASSERT_EQ(texture->GetLevelCount(), 7u);  // 64x32 down to 1x1
        D3DSURFACE_DESC desc;
        // Level 5 shifts both sides right by five: 64 becomes 2, and 32 becomes 1. One more level
        // brings the width to 1 as well, while the height stays at 1 instead of reaching 0.
        ASSERT_EQ(texture->GetLevelDesc(5, &desc), D3D_OK);
        EXPECT_EQ(desc.Width, 2u);
        EXPECT_EQ(desc.Height, 1u);
        EXPECT_EQ(desc.Pool, c.pool);
        EXPECT_EQ(desc.Usage, c.usage);
        // Valid levels run from 0 to 6, so 7 is the first one past the end.
        EXPECT_EQ(texture->GetLevelDesc(7, &desc), D3DERR_INVALIDCALL);
        D3DLOCKED_RECT locked;
        EXPECT_EQ(texture->LockRect(6, &locked, nullptr, 0), c.lockable ? D3D_OK : D3DERR_INVALIDCALL) << c.pool;
        if (c.lockable) {
            EXPECT_EQ(texture->UnlockRect(6), D3D_OK);
        }
        EXPECT_EQ(device->SetTexture(0, texture), c.bindable ? D3D_OK : D3DERR_INVALIDCALL) << c.pool;
        // The stage is emptied before the release so that a binding cannot keep the texture alive,
        // and the count below can be checked against 0.
        device->SetTexture(0, nullptr);
        EXPECT_EQ(texture->Release(), 0u);
    }
}

// Each row breaks one rule: a zero side, too many levels, a side above the 4096 limit, a usage
// that does not go with the pool or with textures, an unsupported format, or a pool value outside
// the enumeration.
TEST_F(ResourceTest, BadTextureRequestsCreateNothing) {
    CreateWindowed(32, 32);
    struct Case {
        UINT width, height, levels;
        DWORD usage;
        D3DFORMAT format;
        D3DPOOL pool;
    } cases[] = {
        {0, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED},
        {64, 32, 8, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED},  // one level more than the chain has
        {8192, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED},
        {16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED},
        {16, 16, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED},
        {16, 16, 1, D3DUSAGE_DEPTHSTENCIL, D3DFMT_D16, D3DPOOL_DEFAULT},
        {16, 16, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED},
        {16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL(7)},
    };
    for (const Case& c : cases) {
        // The pointer starts as a non-null dummy, so the null check below proves that a failed
        // call clears the output instead of leaving it alone.
        IDirect3DTexture9* texture = reinterpret_cast<IDirect3DTexture9*>(1);
        EXPECT_EQ(device->CreateTexture(c.width, c.height, c.levels, c.usage, c.format, c.pool, &texture, nullptr),
                  D3DERR_INVALIDCALL)
            << c.width << "x" << c.height << " levels " << c.levels;
        EXPECT_EQ(texture, nullptr);
    }
    // A refused request must not stay charged: 32 * 32 * 4 = 4096 bytes is what the device used
    // before the loop.
    EXPECT_EQ(d3d9::testing::VideoMemoryInUse(device), 32u * 32 * 4);  // the back buffer only
}

TEST_F(ResourceTest, LockingFollowsTheRules) {
    CreateWindowed(32, 32);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 4, 1, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    D3DLOCKED_RECT whole, part;
    ASSERT_EQ(texture->LockRect(0, &whole, nullptr, 0), D3D_OK);
    // Eight pixels of two bytes need 16 bytes. The pitch may be larger because of padding, so only
    // the lower bound is checked.
    EXPECT_GE(whole.Pitch, 16);
    EXPECT_EQ(texture->LockRect(0, &part, nullptr, 0), D3DERR_INVALIDCALL);  // already locked
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    EXPECT_EQ(texture->UnlockRect(0), D3DERR_INVALIDCALL);
    // Right and bottom are exclusive, so a bottom of 4 is still inside a height of 4.
    RECT r = {3, 2, 5, 4};
    ASSERT_EQ(texture->LockRect(0, &part, &r, 0), D3D_OK);
    // A partial lock points at the rectangle's first pixel: two rows down and three pixels of two
    // bytes across. Comparing it with the earlier whole lock also requires that the storage does
    // not move between locks.
    EXPECT_EQ(static_cast<uint8_t*>(part.pBits), static_cast<uint8_t*>(whole.pBits) + 2 * whole.Pitch + 3 * 2);
    texture->UnlockRect(0);
    // The three rectangles reach past the width of 8, are empty because left equals right, and
    // start at a negative column.
    for (RECT bad : {RECT{0, 0, 9, 4}, RECT{2, 2, 2, 3}, RECT{-1, 0, 2, 2}}) {
        EXPECT_EQ(texture->LockRect(0, &part, &bad, 0), D3DERR_INVALIDCALL);
    }
    texture->Release();

    IDirect3DSurface9* plain = nullptr;
    // Offscreen plain surfaces cannot be managed. The same request in the scratch pool succeeds
    // below, so the pool is the cause.
    EXPECT_EQ(device->CreateOffscreenPlainSurface(8, 8, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &plain, nullptr),
              D3DERR_INVALIDCALL);
    ASSERT_EQ(device->CreateOffscreenPlainSurface(8, 8, D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH, &plain, nullptr), D3D_OK);
    ASSERT_EQ(plain->LockRect(&whole, nullptr, 0), D3D_OK);
    plain->UnlockRect();
    D3DSURFACE_DESC desc;
    plain->GetDesc(&desc);
    EXPECT_EQ(desc.Pool, D3DPOOL_SCRATCH);
    plain->Release();
}

TEST_F(ResourceTest, VertexBuffersLockByRangeAndDiscard) {
    CreateWindowed(32, 32);
    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(9600, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, 0, D3DPOOL_DEFAULT, &buffer,
                                         nullptr),
              D3D_OK);
    void* whole = nullptr;
    // An offset and size of 0 lock the whole buffer, and the pointer is kept as the base for the
    // range check below.
    ASSERT_EQ(buffer->Lock(0, 0, &whole, D3DLOCK_DISCARD), D3D_OK);
    ASSERT_EQ(buffer->Unlock(), D3D_OK);
    EXPECT_EQ(buffer->Unlock(), D3DERR_INVALIDCALL);
    void* part = nullptr;
    ASSERT_EQ(buffer->Lock(100, 28, &part, 0), D3D_OK);
    EXPECT_EQ(static_cast<uint8_t*>(part), static_cast<uint8_t*>(whole) + 100);
    buffer->Unlock();
    // 9590 + 28 = 9618 runs past the 9600 bytes, although the offset alone is inside. The last
    // offset that fits 28 bytes is 9572.
    EXPECT_EQ(buffer->Lock(9590, 28, &part, 0), D3DERR_INVALIDCALL);
    D3DVERTEXBUFFER_DESC desc;
    ASSERT_EQ(buffer->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Size, 9600u);
    EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
    EXPECT_EQ(desc.Usage, DWORD(D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC));
    buffer->Release();

    IDirect3DVertexBuffer9* bad = nullptr;
    EXPECT_EQ(device->CreateVertexBuffer(0, 0, 0, D3DPOOL_DEFAULT, &bad, nullptr), D3DERR_INVALIDCALL);
    // The size is not zero here, but with a vertex format given the buffer has to hold at least
    // one vertex, and 8 bytes are too few.
    EXPECT_EQ(device->CreateVertexBuffer(8, 0, TEXTURED_FVF, D3DPOOL_DEFAULT, &bad, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->CreateVertexBuffer(64, D3DUSAGE_DYNAMIC, 0, D3DPOOL_MANAGED, &bad, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(bad, nullptr);
}

// The copy must have the target's size and format and lie in system memory. The first row meets
// all three conditions, and each later row breaks one.
TEST_F(ResourceTest, GetRenderTargetDataNeedsAMatchingSystemMemorySurface) {
    CreateWindowed(16, 16);
    IDirect3DSurface9* target = nullptr;
    ASSERT_EQ(device->GetRenderTarget(0, &target), D3D_OK);
    struct Case {
        UINT width, height;
        D3DFORMAT format;
        D3DPOOL pool;
        HRESULT expected;
    } cases[] = {
        {16, 16, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, D3D_OK},
        {8, 16, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, D3DERR_INVALIDCALL},
        {16, 16, D3DFMT_R5G6B5, D3DPOOL_SYSTEMMEM, D3DERR_INVALIDCALL},
        {16, 16, D3DFMT_X8R8G8B8, D3DPOOL_SCRATCH, D3DERR_INVALIDCALL},
    };
    for (const Case& c : cases) {
        IDirect3DSurface9* copy = nullptr;
        // Creation must succeed in every row, so that a refusal can only come from
        // GetRenderTargetData.
        ASSERT_EQ(device->CreateOffscreenPlainSurface(c.width, c.height, c.format, c.pool, &copy, nullptr), D3D_OK);
        EXPECT_EQ(device->GetRenderTargetData(target, copy), c.expected) << c.width << " " << c.format << " " << c.pool;
        copy->Release();
    }
    EXPECT_EQ(device->GetRenderTargetData(target, nullptr), D3DERR_INVALIDCALL);
    target->Release();
}

TEST_F(ResourceTest, VideoMemoryBudgetCountsDefaultAndManagedResources) {
    CreateWindowed(16, 16);  // 1 KiB of back buffer
    // The budget is 1024 + 16384 = 17408 bytes. The back buffer already takes the first part, and
    // the 64x64 managed texture then takes all of the rest, so even a single pixel of four bytes
    // fails afterwards.
    d3d9::testing::SetVideoMemoryBudget(1024 + 64 * 64 * 4);
    IDirect3DTexture9 *managed = nullptr, *second = nullptr, *system = nullptr;
    ASSERT_EQ(device->CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed, nullptr), D3D_OK);
    EXPECT_EQ(device->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &second, nullptr),
              D3DERR_OUTOFVIDEOMEMORY);
    IDirect3DVertexBuffer9* buffer = nullptr;
    EXPECT_EQ(device->CreateVertexBuffer(16, 0, 0, D3DPOOL_DEFAULT, &buffer, nullptr), D3DERR_OUTOFVIDEOMEMORY);
    // This chain needs over 256 KiB, far beyond the budget, and still succeeds because system
    // memory is not counted.
    ASSERT_EQ(device->CreateTexture(256, 256, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &system, nullptr), D3D_OK);
    EXPECT_EQ(device->GetAvailableTextureMem(), 0u);
    managed->Release();
    EXPECT_EQ(d3d9::testing::VideoMemoryInUse(device), 1024u);
    // The same size now fits in the default pool, which shows that the released managed texture
    // gave back its full 16 KiB.
    ASSERT_EQ(device->CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &second, nullptr), D3D_OK);
    second->Release();
    system->Release();
}

}  // namespace
}  // namespace d3d9test
