// Cube textures: creation rules, the faces' surfaces, locking and the pipeline's view.
#include "CubeTexture.h"

#include "Device.h"
#include "FormatRules.h"
#include "Surface.h"

namespace d3d9 {

// Builds cube textures as a flat list of surfaces, one per face and mip level, and passes the
// interface calls on to them. Create checks the arguments, reserves video memory, then fills the
// list and has BuildView describe it for the pipeline. FaceLevel is the one place that turns a
// face and level into a surface, so the list order and its range checks must stay in step with
// Create.
CubeTexture::CubeTexture(Device* device, D3DPOOL pool) : TextureCommon(device, D3DRTYPE_CUBETEXTURE, pool) {}

HRESULT CubeTexture::Create(Device* device, UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                            CubeTexture** texture) {
    *texture = nullptr;
    D3DCAPS9 caps;
    device->GetDeviceCaps(&caps);
    if (!(caps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP)) return D3DERR_INVALIDCALL;
    // Faces are square, so the edge must fit both limits, which need not be equal.
    if (edge == 0 || edge > caps.MaxTextureWidth || edge > caps.MaxTextureHeight) return D3DERR_INVALIDCALL;
    HRESULT hr = CheckTextureUsage(pool, usage, format, true);
    if (FAILED(hr)) return hr;
    levels = TextureLevelCount(edge, edge, 1, levels, usage);
    if (levels == 0) return D3DERR_INVALIDCALL;

    uint64_t bytes = 0;
    // Adds up the mip chain for the whole cube, halving the edge but never below 1: an edge of 6
    // gives 6, 3, 1.
    for (UINT i = 0, e = edge; i < levels; ++i, e = e > 1 ? e / 2 : 1) bytes += d3d9pipe::CUBE_FACES * SurfaceBytes(e, e, format);
    bool video = pool == D3DPOOL_DEFAULT || pool == D3DPOOL_MANAGED;
    // Reserved before anything is allocated, so a refusal leaves nothing to undo. Other pools are
    // not charged.
    if (video && !device->ReserveVideoMemory(bytes)) return D3DERR_OUTOFVIDEOMEMORY;

    CubeTexture* t = new CubeTexture(device, pool);
    // Remembers exactly what was reserved, so the destructor returns the same amount, or nothing
    // for an uncharged pool.
    t->videoBytes_ = video ? bytes : 0;
    t->levelCount_ = levels;
    bool lockable = TextureLockable(pool, usage);
    // Faces outside, levels inside: FaceLevel's index depends on this order.
    for (UINT face = 0; face < d3d9pipe::CUBE_FACES; ++face) {
        for (UINT i = 0, e = edge; i < levels; ++i, e = e > 1 ? e / 2 : 1) {
            SurfaceLayout layout{e, e, format, pool, usage, lockable};
            t->surfaces_.push_back(new Surface(device, SurfaceKind::TextureLevel, layout, t,
                                               static_cast<IDirect3DCubeTexture9*>(t)));
        }
    }
    // Must follow the loops, because it reads the surfaces through FaceLevel.
    t->BuildView();
    *texture = t;
    return D3D_OK;
}

CubeTexture::~CubeTexture() {
    for (Surface* s : surfaces_) delete s;
    if (videoBytes_) OwnerDevice()->ReturnVideoMemory(videoBytes_);
}

// With 3 levels, face 2 level 1 is entry 2 * 3 + 1 = 7. A negative face cast to DWORD becomes huge
// and is refused too.
Surface* CubeTexture::FaceLevel(DWORD face, UINT level) const {
    if (face >= d3d9pipe::CUBE_FACES || level >= levelCount_) return nullptr;
    return surfaces_[size_t(face) * levelCount_ + level];
}

// Starts from an empty view so a rebuild does not append to the old levels. View level 0 is the
// texture's FirstLevel(): with 4 levels and a first level of 1, levels 1 to 3 become 0 to 2.
void CubeTexture::BuildView() {
    view_ = d3d9pipe::TextureView();
    view_.kind = d3d9pipe::TEXTURE_CUBE;
    for (UINT i = FirstLevel(); i < levelCount_; ++i) {
        for (UINT face = 0; face < d3d9pipe::CUBE_FACES; ++face) {
            d3d9pipe::SurfaceView v = FaceLevel(face, i)->View();
            // Face 0 goes into levels and faces 1 to 5 into cubeFaces[0] to [4]; the count moves
            // on only after all six share the slot.
            if (face == 0) view_.levels[view_.levelCount] = v;
            else view_.cubeFaces[face - 1][view_.levelCount] = v;
        }
        ++view_.levelCount;
    }
}

STDMETHODIMP CubeTexture::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    if (QueryResource(riid) || IsEqualIID(riid, IID_IDirect3DBaseTexture9) ||
        IsEqualIID(riid, IID_IDirect3DCubeTexture9)) {
        AddRef();
        *object = static_cast<IDirect3DCubeTexture9*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP CubeTexture::GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) {
    // Face 0 can answer for all six, since Create gives the faces of a level the same layout.
    Surface* s = FaceLevel(0, Level);
    return s ? s->GetDesc(pDesc) : D3DERR_INVALIDCALL;
}

STDMETHODIMP CubeTexture::GetCubeMapSurface(D3DCUBEMAP_FACES FaceType, UINT Level, IDirect3DSurface9** ppCubeMapSurface) {
    if (!ppCubeMapSurface) return D3DERR_INVALIDCALL;
    *ppCubeMapSurface = nullptr;
    Surface* s = FaceLevel(DWORD(FaceType), Level);
    if (!s) return D3DERR_INVALIDCALL;
    // The caller receives its own reference and must release it.
    s->AddRef();
    *ppCubeMapSurface = s;
    return D3D_OK;
}

STDMETHODIMP CubeTexture::LockRect(D3DCUBEMAP_FACES FaceType, UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect,
                                   DWORD Flags) {
    Surface* s = FaceLevel(DWORD(FaceType), Level);
    return s ? s->LockRect(pLockedRect, pRect, Flags) : D3DERR_INVALIDCALL;
}

STDMETHODIMP CubeTexture::UnlockRect(D3DCUBEMAP_FACES FaceType, UINT Level) {
    Surface* s = FaceLevel(DWORD(FaceType), Level);
    return s ? s->UnlockRect() : D3DERR_INVALIDCALL;
}

// Only the face is checked; the rectangle is ignored and no dirty region is recorded.
STDMETHODIMP CubeTexture::AddDirtyRect(D3DCUBEMAP_FACES FaceType, const RECT*) {
    return DWORD(FaceType) < d3d9pipe::CUBE_FACES ? D3D_OK : D3DERR_INVALIDCALL;
}

}  // namespace d3d9
