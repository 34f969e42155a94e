// Device state: render, texture-stage and sampler states, bound objects, transforms,
// viewport, shader constants, and the recording and creation of state blocks.
#include <cstring>

#include "Device.h"
#include "IndexBuffer.h"
#include "PixelShader.h"
#include "StateBlock.h"
#include "Surface.h"
#include "Texture.h"
#include "VertexBuffer.h"
#include "VertexDeclaration.h"
#include "VertexShader.h"
#include "VertexLighting.h"

namespace d3d9 {

namespace {

// Diagonal ones over a zeroed matrix; GetTransform returns it for a transform that has not been
// set.
D3DMATRIX Identity() {
    D3DMATRIX m = {};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

// Accepts view, projection, the eight texture matrices and the world matrices, which Direct3D
// numbers from 256: D3DTS_WORLDMATRIX(0) is 256 and the last accepted index, 255, is 511.
// SetTransform and GetTransform share this test, so an unknown key does not get into the transform
// map.
bool IsTransformState(DWORD state) {
    return state == D3DTS_VIEW || state == D3DTS_PROJECTION || (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7) ||
           (state >= 256 && state < 512);
}

}  // namespace

// While BeginStateBlock has a block open, recording_ is non-null and the value goes into that
// block instead of state_, so the device keeps its current setting. Many setters below split the
// same way, while the matching getters read state_ and so do not see recorded values.
STDMETHODIMP Device::SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) {
    if (!IsRenderState(State)) return D3DERR_INVALIDCALL;
    if (recording_) {
        recording_->values.draw.renderStates[State] = Value;
        // The mask bit tells a recorded value from an untouched entry of the block's values. Value
        // and bit must be written together, or the block cannot know that this state belongs to
        // it.
        recording_->mask.renderStates.set(State);
        return D3D_OK;
    }
    state_.draw.renderStates[State] = Value;
    return D3D_OK;
}

STDMETHODIMP Device::GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue) {
    if (!pValue || !IsRenderState(State)) return D3DERR_INVALIDCALL;
    *pValue = state_.draw.renderStates[State];
    return D3D_OK;
}

STDMETHODIMP Device::SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) {
    // Stage and Type index a two-dimensional array directly, so both have to pass before either
    // branch writes.
    if (Stage >= d3d9pipe::TEXTURE_STAGE_COUNT || !IsTextureStageState(Type)) return D3DERR_INVALIDCALL;
    if (recording_) {
        recording_->values.draw.textureStageStates[Stage][Type] = Value;
        recording_->mask.stageStates[Stage].set(Type);
        return D3D_OK;
    }
    state_.draw.textureStageStates[Stage][Type] = Value;
    return D3D_OK;
}

STDMETHODIMP Device::GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue) {
    if (!pValue || Stage >= d3d9pipe::TEXTURE_STAGE_COUNT || !IsTextureStageState(Type)) return D3DERR_INVALIDCALL;
    *pValue = state_.draw.textureStageStates[Stage][Type];
    return D3D_OK;
}

STDMETHODIMP Device::SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value) {
    // Sampler numbers are not used as array indices directly: SamplerSlot turns one into a slot,
    // and a negative result means that there is no such sampler. The sign has to be tested before
    // the conversion to UINT, where a negative slot would become a huge index.
    const int slot = SamplerSlot(Sampler);
    if (slot < 0 || !IsSamplerState(Type)) return D3DERR_INVALIDCALL;
    if (recording_) {
        recording_->values.SamplerStates(UINT(slot))[Type] = Value;
        recording_->mask.samplerStates[slot].set(Type);
        return D3D_OK;
    }
    state_.SamplerStates(UINT(slot))[Type] = Value;
    return D3D_OK;
}

STDMETHODIMP Device::GetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD* pValue) {
    const int slot = SamplerSlot(Sampler);
    if (!pValue || slot < 0 || !IsSamplerState(Type)) return D3DERR_INVALIDCALL;
    *pValue = state_.SamplerStates(UINT(slot))[Type];
    return D3D_OK;
}

// Textures use the same slot numbering as SetSamplerState, so one number names both a texture and
// its sampler settings. Null is accepted and unbinds the slot.
STDMETHODIMP Device::SetTexture(DWORD Stage, IDirect3DBaseTexture9* pTexture) {
    const int slot = SamplerSlot(Stage);
    if (slot < 0) return D3DERR_INVALIDCALL;
    BaseTexture* texture = nullptr;
    if (pTexture) {
        // The cast yields null for an object that is not this implementation's own texture class,
        // and that is refused together with textures of another device.
        texture = dynamic_cast<BaseTexture*>(pTexture);
        // Only textures of this device that the pipeline may sample: not system memory or scratch.
        if (!texture || texture->Lifetime().OwnerDevice() != this || texture->TexturePool() == D3DPOOL_SYSTEMMEM ||
            texture->TexturePool() == D3DPOOL_SCRATCH)
            return D3DERR_INVALIDCALL;
    }
    if (recording_) {
        recording_->SetTexture(UINT(slot), texture);
        return D3D_OK;
    }
    // Rebind receives the slot itself together with the new pointer. Bound-object slots in this
    // device are changed through it, not by plain assignment.
    Rebind(state_.textures[slot], texture);
    return D3D_OK;
}

STDMETHODIMP Device::GetTexture(DWORD Stage, IDirect3DBaseTexture9** ppTexture) {
    const int slot = SamplerSlot(Stage);
    if (!ppTexture || slot < 0) return D3DERR_INVALIDCALL;
    IDirect3DBaseTexture9* texture = state_.textures[slot] ? state_.textures[slot]->BaseInterface() : nullptr;
    // The caller receives a reference of its own and must release it. An empty slot succeeds with
    // a null pointer.
    if (texture) texture->AddRef();
    *ppTexture = texture;
    return D3D_OK;
}

STDMETHODIMP Device::SetPixelShader(IDirect3DPixelShader9* pShader) {
    PixelShader* shader = nullptr;
    if (pShader) {
        shader = dynamic_cast<PixelShader*>(pShader);
        // The owner is checked before the branch on recording_, so a foreign shader cannot enter a
        // state block any more than the live state.
        if (!shader || shader->OwnerDevice() != this) return D3DERR_INVALIDCALL;
    }
    if (recording_) {
        recording_->SetPixelShader(shader);
        return D3D_OK;
    }
    Rebind(state_.pixelShader, shader);
    return D3D_OK;
}

STDMETHODIMP Device::GetPixelShader(IDirect3DPixelShader9** ppShader) {
    if (!ppShader) return D3DERR_INVALIDCALL;
    // The reference is added for the caller, as COM getters require. With no shader bound the call
    // still succeeds and returns null.
    if (state_.pixelShader) state_.pixelShader->AddRef();
    *ppShader = state_.pixelShader;
    return D3D_OK;
}

namespace {

// Copies count registers of M components each into a register array whose size N is deduced from
// the array, so the bounds check follows the declaration of the target.
template <class T, size_t N, size_t M>
HRESULT SetConstants(T (&target)[N][M], UINT start, const T* data, UINT count) {
    // Testing start > N first keeps N - start from wrapping around, and comparing count with the
    // remainder avoids an overflow in start + count. With N = 16 and start = 14, a count of 2
    // passes and 3 is refused. Null data fails even for a count of zero.
    if (!data || start > N || count > N - start) return D3DERR_INVALIDCALL;
    std::memcpy(&target[start][0], data, sizeof(T) * M * count);
    return D3D_OK;
}

// Mirror of SetConstants with the same range test; on failure the caller's buffer stays untouched.
template <class T, size_t N, size_t M>
HRESULT GetConstants(const T (&source)[N][M], UINT start, T* data, UINT count) {
    if (!data || start > N || count > N - start) return D3DERR_INVALIDCALL;
    std::memcpy(data, &source[start][0], sizeof(T) * M * count);
    return D3D_OK;
}

template <size_t N>
HRESULT SetBools(BOOL (&target)[N], UINT start, const BOOL* data, UINT count) {
    if (!data || start > N || count > N - start) return D3DERR_INVALIDCALL;
    // Each value is normalised to TRUE or FALSE, so an input of 5 is stored, and later read back,
    // as 1.
    for (UINT i = 0; i < count; ++i) target[start + i] = data[i] ? TRUE : FALSE;
    return D3D_OK;
}

template <size_t N>
HRESULT GetBools(const BOOL (&source)[N], UINT start, BOOL* data, UINT count) {
    if (!data || start > N || count > N - start) return D3DERR_INVALIDCALL;
    // A plain copy is enough, because SetBools has already normalised what it stored.
    std::memcpy(data, &source[start], sizeof(BOOL) * count);
    return D3D_OK;
}

// Needs a range that has already been checked: bitset::set throws for a position outside the set,
// and an exception must not leave a COM method.
template <size_t N>
void MarkRange(std::bitset<N>& bits, UINT start, UINT count) {
    for (UINT i = 0; i < count; ++i) bits.set(start + i);
}

// Applies `store` to the block being recorded (marking the registers it holds) or, when
// nothing is recorded, to the device's own state.
template <size_t N, class Store>
HRESULT StoreConstants(StateBlock* recording, DeviceState& live, std::bitset<N> StateMask::*mask,
                       UINT start, UINT count, Store store) {
    // The store callback takes the state to write as its parameter, which lets one lambda serve
    // both the live state and the block. It also does the range check, so its result is the result
    // of the whole call.
    if (!recording) return store(live);
    HRESULT hr = store(recording->values);
    // Marking waits for success. A refused range then leaves no bits behind for registers that
    // were not written, and MarkRange sees only ranges that fit.
    if (SUCCEEDED(hr)) MarkRange(recording->mask.*mask, start, count);
    return hr;
}

}  // namespace

// The lambda captures the arguments by reference, which is sound because StoreConstants runs it
// before returning. The mask member named here must match the array the lambda writes, or a block
// would mark registers of another kind.
STDMETHODIMP Device::SetPixelShaderConstantF(UINT StartRegister, const float* pConstantData, UINT Vector4fCount) {
    return StoreConstants(recording_, state_, &StateMask::psConstantsF, StartRegister, Vector4fCount,
                          [&](DeviceState& d) { return SetConstants(d.draw.psConstantsF, StartRegister, pConstantData, Vector4fCount); });
}

// Reads the live registers even while a block is being recorded, so constants set since
// BeginStateBlock do not show up here.
STDMETHODIMP Device::GetPixelShaderConstantF(UINT StartRegister, float* pConstantData, UINT Vector4fCount) {
    return GetConstants(state_.draw.psConstantsF, StartRegister, pConstantData, Vector4fCount);
}

STDMETHODIMP Device::SetPixelShaderConstantI(UINT StartRegister, const int* pConstantData, UINT Vector4iCount) {
    return StoreConstants(recording_, state_, &StateMask::psConstantsI, StartRegister, Vector4iCount,
                          [&](DeviceState& d) { return SetConstants(d.draw.psConstantsI, StartRegister, pConstantData, Vector4iCount); });
}

STDMETHODIMP Device::GetPixelShaderConstantI(UINT StartRegister, int* pConstantData, UINT Vector4iCount) {
    return GetConstants(state_.draw.psConstantsI, StartRegister, pConstantData, Vector4iCount);
}

// Goes through SetBools instead of SetConstants, since a boolean register holds one value and not
// a row of four; BoolCount therefore counts single BOOLs.
STDMETHODIMP Device::SetPixelShaderConstantB(UINT StartRegister, const BOOL* pConstantData, UINT BoolCount) {
    return StoreConstants(recording_, state_, &StateMask::psConstantsB, StartRegister, BoolCount,
                          [&](DeviceState& d) { return SetBools(d.draw.psConstantsB, StartRegister, pConstantData, BoolCount); });
}

STDMETHODIMP Device::GetPixelShaderConstantB(UINT StartRegister, BOOL* pConstantData, UINT BoolCount) {
    return GetBools(state_.draw.psConstantsB, StartRegister, pConstantData, BoolCount);
}

// Vertex constants sit directly in DeviceState, while the pixel constants sit in its draw member;
// otherwise the path through StoreConstants is the same.
STDMETHODIMP Device::SetVertexShaderConstantF(UINT StartRegister, const float* pConstantData, UINT Vector4fCount) {
    return StoreConstants(recording_, state_, &StateMask::vsConstantsF, StartRegister, Vector4fCount,
                          [&](DeviceState& d) { return SetConstants(d.vsConstantsF, StartRegister, pConstantData, Vector4fCount); });
}
STDMETHODIMP Device::GetVertexShaderConstantF(UINT StartRegister, float* pConstantData, UINT Vector4fCount) {
    return GetConstants(state_.vsConstantsF, StartRegister, pConstantData, Vector4fCount);
}
STDMETHODIMP Device::SetVertexShaderConstantI(UINT StartRegister, const int* pConstantData, UINT Vector4iCount) {
    return StoreConstants(recording_, state_, &StateMask::vsConstantsI, StartRegister, Vector4iCount,
                          [&](DeviceState& d) { return SetConstants(d.vsConstantsI, StartRegister, pConstantData, Vector4iCount); });
}
STDMETHODIMP Device::GetVertexShaderConstantI(UINT StartRegister, int* pConstantData, UINT Vector4iCount) {
    return GetConstants(state_.vsConstantsI, StartRegister, pConstantData, Vector4iCount);
}
STDMETHODIMP Device::SetVertexShaderConstantB(UINT StartRegister, const BOOL* pConstantData, UINT BoolCount) {
    return StoreConstants(recording_, state_, &StateMask::vsConstantsB, StartRegister, BoolCount,
                          [&](DeviceState& d) { return SetBools(d.vsConstantsB, StartRegister, pConstantData, BoolCount); });
}
STDMETHODIMP Device::GetVertexShaderConstantB(UINT StartRegister, BOOL* pConstantData, UINT BoolCount) {
    return GetBools(state_.vsConstantsB, StartRegister, pConstantData, BoolCount);
}

STDMETHODIMP Device::SetFVF(DWORD FVF) {
    // Zero is let through and clears the vertex format. For a nonzero code, a computed vertex size
    // of zero marks it as invalid.
    if (FVF && FvfVertexSize(FVF) == 0) return D3DERR_INVALIDCALL;
    // An FVF code replaces the declaration, as a declaration replaces the code.
    if (recording_) {
        recording_->SetVertexFormat(FVF, nullptr);
        return D3D_OK;
    }
    state_.draw.fvf = FVF;
    // Code and declaration must not both be set: GetVertexDeclaration looks at the declaration
    // first and would return a stale one. The template argument is spelled out because nullptr
    // carries no pointee type to deduce.
    Rebind<VertexDeclaration>(state_.declaration, nullptr);
    return D3D_OK;
}

STDMETHODIMP Device::GetFVF(DWORD* pFVF) {
    if (!pFVF) return D3DERR_INVALIDCALL;
    *pFVF = state_.draw.fvf;
    return D3D_OK;
}

STDMETHODIMP Device::SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9* pStreamData, UINT OffsetInBytes,
                                     UINT Stride) {
    // The offset must be a multiple of four: 12 & 3 is 0 and passes, 14 & 3 is 2 and fails. The
    // stream number is bounded by the reported capabilities before it is used as an index.
    if (StreamNumber >= caps_.MaxStreams || Stride > caps_.MaxStreamStride || (OffsetInBytes & 3))
        return D3DERR_INVALIDCALL;
    VertexBuffer* buffer = nullptr;
    if (pStreamData) {
        buffer = dynamic_cast<VertexBuffer*>(pStreamData);
        if (!buffer || buffer->OwnerDevice() != this) return D3DERR_INVALIDCALL;
    }
    // Bundles the three values so that the block records buffer, offset and stride as one unit.
    StreamBinding binding{buffer, OffsetInBytes, Stride};
    if (recording_) {
        recording_->SetStream(StreamNumber, binding);
        return D3D_OK;
    }
    StreamBinding& bound = state_.streams[StreamNumber];
    // Only the buffer goes through Rebind; offset and stride are plain numbers. They are stored
    // for a null buffer too, so GetStreamSource returns them alongside a null pointer.
    Rebind(bound.buffer, buffer);
    bound.offset = OffsetInBytes;
    bound.stride = Stride;
    return D3D_OK;
}

STDMETHODIMP Device::GetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9** ppStreamData, UINT* pOffsetInBytes,
                                     UINT* pStride) {
    // Requires a place for each of the three results, and checks them before AddRef so that a
    // refused call does not leak a reference.
    if (StreamNumber >= caps_.MaxStreams || !ppStreamData || !pOffsetInBytes || !pStride) return D3DERR_INVALIDCALL;
    const StreamBinding& bound = state_.streams[StreamNumber];
    if (bound.buffer) bound.buffer->AddRef();
    *ppStreamData = bound.buffer;
    *pOffsetInBytes = bound.offset;
    *pStride = bound.stride;
    return D3D_OK;
}

// Instancing: D3DSTREAMSOURCE_INDEXEDDATA | n draws the indexed geometry n times, and a stream
// set to D3DSTREAMSOURCE_INSTANCEDATA | d advances once every d instances.
STDMETHODIMP Device::SetStreamSourceFreq(UINT StreamNumber, UINT Setting) {
    if (StreamNumber >= caps_.MaxStreams) return D3DERR_INVALIDCALL;
    // Splits the setting into its two flag bits and the count or divisor below them.
    // D3DSTREAMSOURCE_INDEXEDDATA | 50 gives kind INDEXEDDATA and value 50.
    const UINT kind = Setting & (D3DSTREAMSOURCE_INDEXEDDATA | D3DSTREAMSOURCE_INSTANCEDATA);
    const UINT value = Setting & ~(D3DSTREAMSOURCE_INDEXEDDATA | D3DSTREAMSOURCE_INSTANCEDATA);
    if (value == 0 || kind == (D3DSTREAMSOURCE_INDEXEDDATA | D3DSTREAMSOURCE_INSTANCEDATA)) return D3DERR_INVALIDCALL;
    // Without a flag the only legal setting is 1, which is how an application returns a stream to
    // ordinary drawing.
    if (kind == 0 && value != 1) return D3DERR_INVALIDCALL;
    // Stream 0 cannot carry per-instance data.
    if (kind == D3DSTREAMSOURCE_INSTANCEDATA && StreamNumber == 0) return D3DERR_INVALIDCALL;
    state_.streamFrequency[StreamNumber] = Setting;
    return D3D_OK;
}

STDMETHODIMP Device::GetStreamSourceFreq(UINT StreamNumber, UINT* pSetting) {
    if (StreamNumber >= caps_.MaxStreams || !pSetting) return D3DERR_INVALIDCALL;
    *pSetting = state_.streamFrequency[StreamNumber];
    return D3D_OK;
}

STDMETHODIMP Device::SetTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) {
    // The state is checked before it becomes a map key, so the map holds recognised transforms
    // only.
    if (!pMatrix || !IsTransformState(State)) return D3DERR_INVALIDCALL;
    if (recording_) {
        recording_->values.transforms[State] = *pMatrix;
        recording_->mask.transforms.set(State);
        return D3D_OK;
    }
    state_.transforms[State] = *pMatrix;
    return D3D_OK;
}

STDMETHODIMP Device::GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) {
    if (!pMatrix || !IsTransformState(State)) return D3DERR_INVALIDCALL;
    // find is used instead of operator[] so that reading a transform does not add an entry; a
    // missing one reads as identity.
    auto it = state_.transforms.find(State);
    *pMatrix = it != state_.transforms.end() ? it->second : Identity();
    return D3D_OK;
}

STDMETHODIMP Device::MultiplyTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) {
    D3DMATRIX current;
    // GetTransform also validates State, and the null test comes first because the loop below
    // dereferences pMatrix.
    if (!pMatrix || FAILED(GetTransform(State, &current))) return D3DERR_INVALIDCALL;
    // The product is summed into a separate zeroed matrix, since each element of current is read
    // for several results and must not change midway.
    D3DMATRIX product = {};
    // Computes pMatrix × current. Direct3D multiplies row vectors from the left, so the new matrix
    // acts on a vertex before the one already set: a scale multiplied onto a translation scales
    // first and then moves.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 4; ++k) product.m[r][c] += pMatrix->m[r][k] * current.m[k][c];
    return SetTransform(State, &product);
}

STDMETHODIMP Device::SetViewport(const D3DVIEWPORT9* pViewport) {
    // The limits come from the current render target, so there must be one, even when the viewport
    // is only being recorded.
    if (!pViewport || !renderTarget_) return D3DERR_INVALIDCALL;
    const SurfaceLayout& target = renderTarget_->Layout();
    const D3DVIEWPORT9& v = *pViewport;
    // X and Y are tested before the subtractions, which are unsigned and would otherwise wrap. On
    // a target 640 wide, X = 600 leaves room for a Width of at most 40. The negated depth tests
    // also refuse NaN, for which each comparison is false.
    if (v.Width == 0 || v.Height == 0 || v.X >= target.width || v.Y >= target.height ||
        v.Width > target.width - v.X || v.Height > target.height - v.Y || !(v.MinZ >= 0.0f && v.MinZ <= 1.0f) ||
        !(v.MaxZ >= 0.0f && v.MaxZ <= 1.0f))
        return D3DERR_INVALIDCALL;
    if (recording_) {
        recording_->values.draw.viewport = v;
        recording_->mask.viewport = true;
        return D3D_OK;
    }
    state_.draw.viewport = v;
    return D3D_OK;
}

STDMETHODIMP Device::GetViewport(D3DVIEWPORT9* pViewport) {
    if (!pViewport) return D3DERR_INVALIDCALL;
    *pViewport = state_.draw.viewport;
    return D3D_OK;
}

STDMETHODIMP Device::SetScissorRect(const RECT* pRect) {
    if (!pRect) return D3DERR_INVALIDCALL;
    if (recording_) {
        recording_->values.draw.scissorRect = *pRect;
        recording_->mask.scissorRect = true;
        return D3D_OK;
    }
    state_.draw.scissorRect = *pRect;
    return D3D_OK;
}

STDMETHODIMP Device::GetScissorRect(RECT* pRect) {
    if (!pRect) return D3DERR_INVALIDCALL;
    *pRect = state_.draw.scissorRect;
    return D3D_OK;
}

STDMETHODIMP Device::SetMaterial(const D3DMATERIAL9* pMaterial) {
    if (!pMaterial) return D3DERR_INVALIDCALL;
    if (recording_) {
        recording_->values.material = *pMaterial;
        recording_->mask.material = true;
        return D3D_OK;
    }
    state_.material = *pMaterial;
    return D3D_OK;
}

STDMETHODIMP Device::GetMaterial(D3DMATERIAL9* pMaterial) {
    if (!pMaterial) return D3DERR_INVALIDCALL;
    *pMaterial = state_.material;
    return D3D_OK;
}

namespace {

// The light LightEnable creates at an index that was never set: white, shining along +z.
D3DLIGHT9 DefaultLight() {
    // Fields not named below stay zero, so the light has neither ambient nor specular colour.
    D3DLIGHT9 l = {};
    l.Type = D3DLIGHT_DIRECTIONAL;
    l.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
    l.Direction = {0.0f, 0.0f, 1.0f};
    return l;
}

// Decides what SetLight accepts. Each test applies only to the light types that use the field, so
// a point light may have a zero direction and a directional light a meaningless range.
bool ValidLight(const D3DLIGHT9& l) {
    // Relies on the SDK's numbering of point, spot and directional as 1, 2 and 3, which makes a
    // range test sufficient.
    if (l.Type < D3DLIGHT_POINT || l.Type > D3DLIGHT_DIRECTIONAL) return false;
    if (l.Type != D3DLIGHT_POINT && l.Direction.x == 0 && l.Direction.y == 0 && l.Direction.z == 0) return false;
    // Written as a negated comparison so that a NaN range is refused along with negative ones.
    if (l.Type != D3DLIGHT_DIRECTIONAL && !(l.Range >= 0.0f)) return false;
    // The inner cone may not be wider than the outer one, and the outer may not exceed pi. Theta
    // 0.5 with Phi 1.0 passes; with Phi 0.4 it fails.
    if (l.Type == D3DLIGHT_SPOT && !(l.Theta >= 0.0f && l.Phi >= l.Theta && l.Phi <= 3.14159274f)) return false;
    return true;
}

}  // namespace

STDMETHODIMP Device::SetLight(DWORD Index, const D3DLIGHT9* pLight) {
    if (!pLight || !ValidLight(*pLight)) return D3DERR_INVALIDCALL;
    // Lights live in a container keyed by index, so the target state is chosen once by reference
    // and the same write serves both cases.
    DeviceState& target = recording_ ? recording_->values : state_;
    if (recording_) recording_->mask.lights.insert(Index);
    // Only the light's parameters are replaced. A slot that already exists keeps its enabled flag,
    // so changing a lit light does not switch it off.
    target.lights[Index].light = *pLight;
    return D3D_OK;
}

STDMETHODIMP Device::GetLight(DWORD Index, D3DLIGHT9* pLight) {
    auto it = state_.lights.find(Index);
    // A light exists once SetLight or LightEnable has created its slot; an index without one is an
    // error, not a default light.
    if (!pLight || it == state_.lights.end()) return D3DERR_INVALIDCALL;
    *pLight = it->second.light;
    return D3D_OK;
}

STDMETHODIMP Device::LightEnable(DWORD Index, BOOL Enable) {
    DeviceState& target = recording_ ? recording_->values : state_;
    auto it = target.lights.find(Index);
    if (it == target.lights.end()) {
        // When recording, a light new to the block starts with the parameters the device holds for
        // that index. When not recording, both lookups search the same container, so a miss here
        // leads to DefaultLight.
        auto now = state_.lights.find(Index);
        it = target.lights.emplace(Index, LightSlot{now != state_.lights.end() ? now->second.light : DefaultLight(), false})
                 .first;
    }
    // The limit concerns lights going from off to on in the live state. Enabling a lit light again
    // is exempt, and a recording does not change how many lights are on.
    if (Enable && !it->second.enabled && !recording_) {
        DWORD active = 0;
        // Adds the flags as 0 or 1, so active is the number of lights now on.
        for (const auto& [index, slot] : state_.lights) active += slot.enabled;
        if (active >= MAX_ACTIVE_LIGHTS) return D3DERR_INVALIDCALL;
    }
    it->second.enabled = Enable != FALSE;
    // Enables have a set of their own, apart from the one SetLight fills, so a block can tell a
    // recorded switch from recorded parameters.
    if (recording_) recording_->mask.lightEnables.insert(Index);
    return D3D_OK;
}

STDMETHODIMP Device::GetLightEnable(DWORD Index, BOOL* pEnable) {
    auto it = state_.lights.find(Index);
    if (!pEnable || it == state_.lights.end()) return D3DERR_INVALIDCALL;
    *pEnable = it->second.enabled ? TRUE : FALSE;  // nonzero, as documented, when on
    return D3D_OK;
}

// User clip planes a·x + b·y + c·z + d·w ≥ 0: world space for the fixed-function stage, clip
// space for vertex shaders; D3DRS_CLIPPLANEENABLE turns them on.
STDMETHODIMP Device::SetClipPlane(DWORD Index, const float* pPlane) {
    if (Index >= MAX_USER_CLIP_PLANES || !pPlane) return D3DERR_INVALIDCALL;
    DeviceState& target = recording_ ? recording_->values : state_;
    // The size is that of one stored plane, so pPlane must point to a whole plane's coefficients.
    std::memcpy(target.clipPlanes[Index], pPlane, sizeof target.clipPlanes[Index]);
    if (recording_) recording_->mask.clipPlanes.set(Index);
    return D3D_OK;
}

STDMETHODIMP Device::GetClipPlane(DWORD Index, float* pPlane) {
    if (Index >= MAX_USER_CLIP_PLANES || !pPlane) return D3DERR_INVALIDCALL;
    std::memcpy(pPlane, state_.clipPlanes[Index], sizeof state_.clipPlanes[Index]);
    return D3D_OK;
}

STDMETHODIMP Device::SetClipStatus(const D3DCLIPSTATUS9* pClipStatus) {
    if (!pClipStatus) return D3DERR_INVALIDCALL;
    // Kept in a member of its own, outside state_, and written without looking at recording_, so
    // it does not become part of a state block.
    clipStatus_ = *pClipStatus;
    return D3D_OK;
}

STDMETHODIMP Device::GetClipStatus(D3DCLIPSTATUS9* pClipStatus) {
    if (!pClipStatus) return D3DERR_INVALIDCALL;
    *pClipStatus = clipStatus_;
    return D3D_OK;
}

// Reports a single pass without examining the current states.
STDMETHODIMP Device::ValidateDevice(DWORD* pNumPasses) {
    if (!pNumPasses) return D3DERR_INVALIDCALL;
    *pNumPasses = 1;
    return D3D_OK;
}

// No palettized formats are offered.
STDMETHODIMP Device::SetPaletteEntries(UINT, const PALETTEENTRY*) { return D3DERR_INVALIDCALL; }
STDMETHODIMP Device::GetPaletteEntries(UINT, PALETTEENTRY*) { return D3DERR_INVALIDCALL; }
STDMETHODIMP Device::SetCurrentTexturePalette(UINT) { return D3DERR_INVALIDCALL; }
STDMETHODIMP Device::GetCurrentTexturePalette(UINT*) { return D3DERR_INVALIDCALL; }

STDMETHODIMP Device::SetSoftwareVertexProcessing(BOOL bSoftware) {
    // Only a mixed device can switch; this device always processes in software.
    return bSoftware ? D3D_OK : D3DERR_INVALIDCALL;
}

STDMETHODIMP_(BOOL) Device::GetSoftwareVertexProcessing() { return TRUE; }

// The value is stored outside state_ and handed back by GetNPatchMode; a recording does not
// capture it.
STDMETHODIMP Device::SetNPatchMode(float nSegments) {
    nPatchSegments_ = nSegments;
    return D3D_OK;
}

STDMETHODIMP_(float) Device::GetNPatchMode() { return nPatchSegments_; }

STDMETHODIMP Device::CreateVertexDeclaration(const D3DVERTEXELEMENT9* pVertexElements,
                                             IDirect3DVertexDeclaration9** ppDecl) {
    if (!ppDecl) return D3DERR_INVALIDCALL;
    *ppDecl = nullptr;
    VertexDeclaration* declaration = nullptr;
    // The stream limit is passed along so that the declaration can be checked against the
    // capabilities. The result is handed out only on success; on failure the caller is left with
    // the null written above.
    HRESULT hr = VertexDeclaration::Create(this, pVertexElements, caps_.MaxStreams, &declaration);
    if (SUCCEEDED(hr)) *ppDecl = declaration;
    return hr;
}

STDMETHODIMP Device::SetVertexDeclaration(IDirect3DVertexDeclaration9* pDecl) {
    VertexDeclaration* declaration = nullptr;
    if (pDecl) {
        declaration = dynamic_cast<VertexDeclaration*>(pDecl);
        if (!declaration || declaration->OwnerDevice() != this) return D3DERR_INVALIDCALL;
    }
    if (recording_) {
        // Passing 0 as the code mirrors the live path, where setting a declaration clears the FVF.
        recording_->SetVertexFormat(0, declaration);
        return D3D_OK;
    }
    Rebind(state_.declaration, declaration);
    state_.draw.fvf = 0;
    return D3D_OK;
}

// While an FVF code is set, the declaration returned is a new one made from the code.
STDMETHODIMP Device::GetVertexDeclaration(IDirect3DVertexDeclaration9** ppDecl) {
    if (!ppDecl) return D3DERR_INVALIDCALL;
    *ppDecl = nullptr;
    if (state_.declaration) {
        state_.declaration->AddRef();
        *ppDecl = state_.declaration;
        return D3D_OK;
    }
    // Neither a declaration nor a code is set: that is a success with a null result, not an error.
    if (state_.draw.fvf == 0) return D3D_OK;
    VertexDeclaration* declaration = nullptr;
    // The new object goes to the caller and is not stored in state_, so the FVF code stays in
    // force and the next call makes another one.
    HRESULT hr = VertexDeclaration::FromFvf(this, state_.draw.fvf, &declaration);
    if (SUCCEEDED(hr)) *ppDecl = declaration;
    return hr;
}

STDMETHODIMP Device::CreateVertexShader(const DWORD* pFunction, IDirect3DVertexShader9** ppShader) {
    if (!ppShader) return D3DERR_INVALIDCALL;
    *ppShader = nullptr;
    VertexShader* shader = nullptr;
    HRESULT hr = VertexShader::Create(this, pFunction, &shader);
    if (SUCCEEDED(hr)) *ppShader = shader;
    return hr;
}

// Null is valid and unbinds the shader. The cast and the owner check run only for a real pointer.
STDMETHODIMP Device::SetVertexShader(IDirect3DVertexShader9* pShader) {
    VertexShader* shader = nullptr;
    if (pShader) {
        shader = dynamic_cast<VertexShader*>(pShader);
        if (!shader || shader->OwnerDevice() != this) return D3DERR_INVALIDCALL;
    }
    if (recording_) {
        recording_->SetVertexShader(shader);
        return D3D_OK;
    }
    Rebind(state_.vertexShader, shader);
    return D3D_OK;
}

STDMETHODIMP Device::GetVertexShader(IDirect3DVertexShader9** ppShader) {
    if (!ppShader) return D3DERR_INVALIDCALL;
    if (state_.vertexShader) state_.vertexShader->AddRef();
    *ppShader = state_.vertexShader;
    return D3D_OK;
}

STDMETHODIMP Device::SetIndices(IDirect3DIndexBuffer9* pIndexData) {
    IndexBuffer* buffer = nullptr;
    if (pIndexData) {
        buffer = dynamic_cast<IndexBuffer*>(pIndexData);
        if (!buffer || buffer->OwnerDevice() != this) return D3DERR_INVALIDCALL;
    }
    if (recording_) {
        recording_->SetIndices(buffer);
        return D3D_OK;
    }
    // Reached only with null or an index buffer of this device, since both conditions were checked
    // above.
    Rebind(state_.indices, buffer);
    return D3D_OK;
}

STDMETHODIMP Device::GetIndices(IDirect3DIndexBuffer9** ppIndexData) {
    if (!ppIndexData) return D3DERR_INVALIDCALL;
    if (state_.indices) state_.indices->AddRef();
    *ppIndexData = state_.indices;
    return D3D_OK;
}

// ---- State blocks ----

STDMETHODIMP Device::BeginStateBlock() {
    // Recordings do not nest; a second call fails and leaves the open block as it was.
    if (recording_) return D3DERR_INVALIDCALL;
    // From here until EndStateBlock the setters that test recording_ write into this block.
    recording_ = new StateBlock(this);
    return D3D_OK;
}

STDMETHODIMP Device::EndStateBlock(IDirect3DStateBlock9** ppSB) {
    if (!ppSB || !recording_) return D3DERR_INVALIDCALL;
    *ppSB = recording_;
    // The pointer is passed to the caller without AddRef, so the device gives up its hold on the
    // block. Clearing recording_ sends later setter calls back to the live state.
    recording_ = nullptr;
    return D3D_OK;
}

STDMETHODIMP Device::CreateStateBlock(D3DSTATEBLOCKTYPE Type, IDirect3DStateBlock9** ppSB) {
    if (!ppSB) return D3DERR_INVALIDCALL;
    *ppSB = nullptr;
    // A block cannot be created while another is being recorded, and only the three documented
    // types are accepted.
    if (recording_ || (Type != D3DSBT_ALL && Type != D3DSBT_PIXELSTATE && Type != D3DSBT_VERTEXSTATE))
        return D3DERR_INVALIDCALL;
    StateBlock* block = new StateBlock(this);
    block->MarkType(Type);
    *ppSB = block;
    return D3D_OK;
}

// Clears recording_ if the block going away is the one being recorded; otherwise setters would
// write through a dangling pointer. Other blocks leave it alone.
void Device::StateBlockDestroyed(StateBlock* block) {
    if (recording_ == block) recording_ = nullptr;
}

}  // namespace d3d9
