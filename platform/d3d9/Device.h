// The Direct3D 9 device: swap chain and presentation, lost-device states, resources, state,
// state-block recording and drawing through the software pipeline.
#pragma once

#include <d3d9.h>

#include <cstdint>
#include <map>
#include <vector>

#include "DeviceState.h"
#include "VertexFetch.h"
#include "VertexOutput.h"
#include "host/Host.h"
#include "pipeline/Pipeline.h"

namespace d3d9 {

// Declares the device object that applications drive through IDirect3DDevice9 and that resources
// use for memory accounting and state. Set calls build up state, draws and clears are put in a
// queue, and the queue is carried out later by FlushDraws. Code that touches surface contents or
// frees something a queued draw reads therefore has to flush first. Presentation, Reset and
// TestCooperativeLevel share the cooperation state, which tells whether the device works, is lost,
// or waits for a reset.
class Runtime;
class Surface;
class StateBlock;

// Constructor and destructor are private: Create makes the device, and only the class itself can
// delete it. The class is final, so the destructor needs no virtual dispatch.
class Device final : public IDirect3DDevice9 {
public:
    // Validates the present parameters (writing back what was defaulted) and creates the device.
    static HRESULT Create(Runtime* runtime, UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behavior,
                          D3DPRESENT_PARAMETERS& params, Device** device);

    // By COM rules a successful query adds a reference, which the caller must release.
    STDMETHOD(QueryInterface)(REFIID riid, void** object) override;
    STDMETHOD_(ULONG, AddRef)() override;
    // Returns the count left over. The creator's reference is already in refs_, so one Release
    // without an extra AddRef brings it to 0.
    STDMETHOD_(ULONG, Release)() override;

    // Applications poll this after a loss. It reports D3DERR_DEVICELOST while the device cannot be
    // recovered and D3DERR_DEVICENOTRESET once Reset may be tried; cooperation_ and lostPolls_
    // hold that progress.
    STDMETHOD(TestCooperativeLevel)() override;
    STDMETHOD_(UINT, GetAvailableTextureMem)() override;
    STDMETHOD(EvictManagedResources)() override;
    STDMETHOD(GetDirect3D)(IDirect3D9** ppD3D9) override;
    // CubeTexture::Create ignores the result and reads the structure straight away, so a valid
    // pointer must be filled in whatever state the device is in.
    STDMETHOD(GetDeviceCaps)(D3DCAPS9* pCaps) override;
    STDMETHOD(GetDisplayMode)(UINT iSwapChain, D3DDISPLAYMODE* pMode) override;
    STDMETHOD(GetCreationParameters)(D3DDEVICE_CREATION_PARAMETERS* pParameters) override;
    STDMETHOD(SetCursorProperties)(UINT XHotSpot, UINT YHotSpot, IDirect3DSurface9* pCursorBitmap) override;
    STDMETHOD_(void, SetCursorPosition)(int X, int Y, DWORD Flags) override;
    STDMETHOD_(BOOL, ShowCursor)(BOOL bShow) override;
    STDMETHOD(CreateAdditionalSwapChain)(D3DPRESENT_PARAMETERS* pPresentationParameters,
                                         IDirect3DSwapChain9** pSwapChain) override;
    STDMETHOD(GetSwapChain)(UINT iSwapChain, IDirect3DSwapChain9** pSwapChain) override;
    STDMETHOD_(UINT, GetNumberOfSwapChains)() override;
    // Direct3D 9 requires default-pool resources to be released before a reset; managed ones may
    // stay. Objects that stand in the way are counted by AddResetBlocker.
    STDMETHOD(Reset)(D3DPRESENT_PARAMETERS* pPresentationParameters) override;
    // The frame must include the draws still queued, so they have to be carried out before the
    // back buffer is read.
    STDMETHOD(Present)(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                       const RGNDATA* pDirtyRegion) override;
    // Hands out a reference; a back buffer the application still holds prevents a reset under
    // Direct3D 9 rules.
    STDMETHOD(GetBackBuffer)(UINT iSwapChain, UINT iBackBuffer, D3DBACKBUFFER_TYPE Type,
                             IDirect3DSurface9** ppBackBuffer) override;
    STDMETHOD(GetRasterStatus)(UINT iSwapChain, D3DRASTER_STATUS* pRasterStatus) override;
    STDMETHOD(SetDialogBoxMode)(BOOL bEnableDialogs) override;
    STDMETHOD_(void, SetGammaRamp)(UINT iSwapChain, DWORD Flags, const D3DGAMMARAMP* pRamp) override;
    STDMETHOD_(void, GetGammaRamp)(UINT iSwapChain, D3DGAMMARAMP* pRamp) override;
    STDMETHOD(CreateTexture)(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                             IDirect3DTexture9** ppTexture, HANDLE* pSharedHandle) override;
    STDMETHOD(CreateVolumeTexture)(UINT Width, UINT Height, UINT Depth, UINT Levels, DWORD Usage,
                                   D3DFORMAT Format, D3DPOOL Pool, IDirect3DVolumeTexture9** ppVolumeTexture,
                                   HANDLE* pSharedHandle) override;
    // Levels 0 asks for the full chain down to 1x1: an edge of 256 gives 256, 128, ... 1, which is
    // 9 levels.
    STDMETHOD(CreateCubeTexture)(UINT EdgeLength, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                 IDirect3DCubeTexture9** ppCubeTexture, HANDLE* pSharedHandle) override;
    STDMETHOD(CreateVertexBuffer)(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                                  IDirect3DVertexBuffer9** ppVertexBuffer, HANDLE* pSharedHandle) override;
    STDMETHOD(CreateIndexBuffer)(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                 IDirect3DIndexBuffer9** ppIndexBuffer, HANDLE* pSharedHandle) override;
    STDMETHOD(CreateRenderTarget)(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample,
                                  DWORD MultisampleQuality, BOOL Lockable, IDirect3DSurface9** ppSurface,
                                  HANDLE* pSharedHandle) override;
    STDMETHOD(CreateDepthStencilSurface)(UINT Width, UINT Height, D3DFORMAT Format,
                                         D3DMULTISAMPLE_TYPE MultiSample, DWORD MultisampleQuality,
                                         BOOL Discard, IDirect3DSurface9** ppSurface,
                                         HANDLE* pSharedHandle) override;
    // Copies from a system-memory surface to a default-pool one without conversion or scaling, so
    // both formats must match.
    STDMETHOD(UpdateSurface)(IDirect3DSurface9* pSourceSurface, const RECT* pSourceRect,
                             IDirect3DSurface9* pDestinationSurface, const POINT* pDestPoint) override;
    STDMETHOD(UpdateTexture)(IDirect3DBaseTexture9* pSourceTexture,
                             IDirect3DBaseTexture9* pDestinationTexture) override;
    // Reads pixels that queued draws may still have to produce, so it falls under the rule stated
    // at FlushDraws.
    STDMETHOD(GetRenderTargetData)(IDirect3DSurface9* pRenderTarget, IDirect3DSurface9* pDestSurface) override;
    STDMETHOD(GetFrontBufferData)(UINT iSwapChain, IDirect3DSurface9* pDestSurface) override;
    // Touches two surfaces, and a queued draw may write to either; copying before a flush would
    // take old pixels or be overdrawn in the wrong order.
    STDMETHOD(StretchRect)(IDirect3DSurface9* pSourceSurface, const RECT* pSourceRect,
                           IDirect3DSurface9* pDestSurface, const RECT* pDestRect,
                           D3DTEXTUREFILTERTYPE Filter) override;
    STDMETHOD(ColorFill)(IDirect3DSurface9* pSurface, const RECT* pRect, D3DCOLOR color) override;
    STDMETHOD(CreateOffscreenPlainSurface)(UINT Width, UINT Height, D3DFORMAT Format, D3DPOOL Pool,
                                           IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) override;
    // Index 0 is the main target and cannot be null in Direct3D 9; higher indices accept null to
    // unbind. Setting index 0 also resets the viewport to the full target.
    STDMETHOD(SetRenderTarget)(DWORD RenderTargetIndex, IDirect3DSurface9* pRenderTarget) override;
    STDMETHOD(GetRenderTarget)(DWORD RenderTargetIndex, IDirect3DSurface9** ppRenderTarget) override;
    // Null is valid and leaves the device without a depth/stencil surface.
    STDMETHOD(SetDepthStencilSurface)(IDirect3DSurface9* pNewZStencil) override;
    STDMETHOD(GetDepthStencilSurface)(IDirect3DSurface9** ppZStencilSurface) override;
    // Scenes do not nest: a second BeginScene without an EndScene is an invalid call. CheckDraw
    // refuses draws outside a scene.
    STDMETHOD(BeginScene)() override;
    STDMETHOD(EndScene)() override;
    // Count 0 with null pRects clears the whole viewport. Clears share the queue with draws, which
    // keeps their order relative to each other.
    STDMETHOD(Clear)(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z,
                     DWORD Stencil) override;
    STDMETHOD(SetTransform)(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) override;
    STDMETHOD(GetTransform)(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) override;
    // The given matrix is multiplied in front of the current one, so it applies to row vectors
    // before the existing transform.
    STDMETHOD(MultiplyTransform)(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) override;
    STDMETHOD(SetViewport)(const D3DVIEWPORT9* pViewport) override;
    STDMETHOD(GetViewport)(D3DVIEWPORT9* pViewport) override;
    STDMETHOD(SetMaterial)(const D3DMATERIAL9* pMaterial) override;
    STDMETHOD(GetMaterial)(D3DMATERIAL9* pMaterial) override;
    STDMETHOD(SetLight)(DWORD Index, const D3DLIGHT9* pLight) override;
    STDMETHOD(GetLight)(DWORD Index, D3DLIGHT9* pLight) override;
    STDMETHOD(LightEnable)(DWORD Index, BOOL Enable) override;
    STDMETHOD(GetLightEnable)(DWORD Index, BOOL* pEnable) override;
    STDMETHOD(SetClipPlane)(DWORD Index, const float* pPlane) override;
    STDMETHOD(GetClipPlane)(DWORD Index, float* pPlane) override;
    STDMETHOD(SetRenderState)(D3DRENDERSTATETYPE State, DWORD Value) override;
    STDMETHOD(GetRenderState)(D3DRENDERSTATETYPE State, DWORD* pValue) override;
    // Captures the current values at once, unlike the Begin/End pair, which collects the calls
    // made in between.
    STDMETHOD(CreateStateBlock)(D3DSTATEBLOCKTYPE Type, IDirect3DStateBlock9** ppSB) override;
    // Until EndStateBlock, the recordable Set calls go into the block and leave the device's own
    // state as it was.
    STDMETHOD(BeginStateBlock)() override;
    STDMETHOD(EndStateBlock)(IDirect3DStateBlock9** ppSB) override;
    STDMETHOD(SetClipStatus)(const D3DCLIPSTATUS9* pClipStatus) override;
    STDMETHOD(GetClipStatus)(D3DCLIPSTATUS9* pClipStatus) override;
    // The returned texture carries a new reference, as with the other Get calls that return
    // objects; callers who forget to release it keep the texture alive.
    STDMETHOD(GetTexture)(DWORD Stage, IDirect3DBaseTexture9** ppTexture) override;
    STDMETHOD(SetTexture)(DWORD Stage, IDirect3DBaseTexture9* pTexture) override;
    STDMETHOD(GetTextureStageState)(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue) override;
    STDMETHOD(SetTextureStageState)(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) override;
    STDMETHOD(GetSamplerState)(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD* pValue) override;
    STDMETHOD(SetSamplerState)(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value) override;
    STDMETHOD(ValidateDevice)(DWORD* pNumPasses) override;
    STDMETHOD(SetPaletteEntries)(UINT PaletteNumber, const PALETTEENTRY* pEntries) override;
    STDMETHOD(GetPaletteEntries)(UINT PaletteNumber, PALETTEENTRY* pEntries) override;
    STDMETHOD(SetCurrentTexturePalette)(UINT PaletteNumber) override;
    STDMETHOD(GetCurrentTexturePalette)(UINT* PaletteNumber) override;
    STDMETHOD(SetScissorRect)(const RECT* pRect) override;
    STDMETHOD(GetScissorRect)(RECT* pRect) override;
    STDMETHOD(SetSoftwareVertexProcessing)(BOOL bSoftware) override;
    STDMETHOD_(BOOL, GetSoftwareVertexProcessing)() override;
    STDMETHOD(SetNPatchMode)(float nSegments) override;
    STDMETHOD_(float, GetNPatchMode)() override;
    STDMETHOD(DrawPrimitive)(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount) override;
    STDMETHOD(DrawIndexedPrimitive)(D3DPRIMITIVETYPE PrimitiveType, INT BaseVertexIndex, UINT MinVertexIndex,
                                    UINT NumVertices, UINT startIndex, UINT primCount) override;
    // The vertices come from the caller's memory, which need not outlive the call. Stream 0 is
    // unset afterwards, so a later DrawPrimitive needs SetStreamSource again.
    STDMETHOD(DrawPrimitiveUP)(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount,
                               const void* pVertexStreamZeroData, UINT VertexStreamZeroStride) override;
    // Unsets the index buffer as well as stream 0, which is why UnbindUserStreams takes a flag.
    STDMETHOD(DrawIndexedPrimitiveUP)(D3DPRIMITIVETYPE PrimitiveType, UINT MinVertexIndex, UINT NumVertices,
                                      UINT PrimitiveCount, const void* pIndexData, D3DFORMAT IndexDataFormat,
                                      const void* pVertexStreamZeroData, UINT VertexStreamZeroStride) override;
    // Writes transformed vertices into a buffer instead of drawing, so only the vertex stage runs;
    // ProcessOrder does that part.
    STDMETHOD(ProcessVertices)(UINT SrcStartIndex, UINT DestIndex, UINT VertexCount,
                               IDirect3DVertexBuffer9* pDestBuffer, IDirect3DVertexDeclaration9* pVertexDecl,
                               DWORD Flags) override;
    STDMETHOD(CreateVertexDeclaration)(const D3DVERTEXELEMENT9* pVertexElements,
                                       IDirect3DVertexDeclaration9** ppDecl) override;
    STDMETHOD(SetVertexDeclaration)(IDirect3DVertexDeclaration9* pDecl) override;
    STDMETHOD(GetVertexDeclaration)(IDirect3DVertexDeclaration9** ppDecl) override;
    // An FVF code and a vertex declaration are two ways to describe the same thing, and in
    // Direct3D 9 setting one replaces the other.
    STDMETHOD(SetFVF)(DWORD FVF) override;
    STDMETHOD(GetFVF)(DWORD* pFVF) override;
    STDMETHOD(CreateVertexShader)(const DWORD* pFunction, IDirect3DVertexShader9** ppShader) override;
    STDMETHOD(SetVertexShader)(IDirect3DVertexShader9* pShader) override;
    STDMETHOD(GetVertexShader)(IDirect3DVertexShader9** ppShader) override;
    // Counts are in registers of four floats: Vector4fCount 3 reads 12 floats from pConstantData.
    STDMETHOD(SetVertexShaderConstantF)(UINT StartRegister, const float* pConstantData, UINT Vector4fCount) override;
    STDMETHOD(GetVertexShaderConstantF)(UINT StartRegister, float* pConstantData, UINT Vector4fCount) override;
    STDMETHOD(SetVertexShaderConstantI)(UINT StartRegister, const int* pConstantData, UINT Vector4iCount) override;
    STDMETHOD(GetVertexShaderConstantI)(UINT StartRegister, int* pConstantData, UINT Vector4iCount) override;
    // Boolean registers hold a single value, so BoolCount 3 reads 3 BOOLs, not 12.
    STDMETHOD(SetVertexShaderConstantB)(UINT StartRegister, const BOOL* pConstantData, UINT BoolCount) override;
    STDMETHOD(GetVertexShaderConstantB)(UINT StartRegister, BOOL* pConstantData, UINT BoolCount) override;
    STDMETHOD(SetStreamSource)(UINT StreamNumber, IDirect3DVertexBuffer9* pStreamData, UINT OffsetInBytes,
                               UINT Stride) override;
    STDMETHOD(GetStreamSource)(UINT StreamNumber, IDirect3DVertexBuffer9** ppStreamData, UINT* pOffsetInBytes,
                               UINT* pStride) override;
    STDMETHOD(SetStreamSourceFreq)(UINT StreamNumber, UINT Setting) override;
    STDMETHOD(GetStreamSourceFreq)(UINT StreamNumber, UINT* pSetting) override;
    STDMETHOD(SetIndices)(IDirect3DIndexBuffer9* pIndexData) override;
    STDMETHOD(GetIndices)(IDirect3DIndexBuffer9** ppIndexData) override;
    STDMETHOD(CreatePixelShader)(const DWORD* pFunction, IDirect3DPixelShader9** ppShader) override;
    STDMETHOD(SetPixelShader)(IDirect3DPixelShader9* pShader) override;
    STDMETHOD(GetPixelShader)(IDirect3DPixelShader9** ppShader) override;
    STDMETHOD(SetPixelShaderConstantF)(UINT StartRegister, const float* pConstantData, UINT Vector4fCount) override;
    STDMETHOD(GetPixelShaderConstantF)(UINT StartRegister, float* pConstantData, UINT Vector4fCount) override;
    STDMETHOD(SetPixelShaderConstantI)(UINT StartRegister, const int* pConstantData, UINT Vector4iCount) override;
    STDMETHOD(GetPixelShaderConstantI)(UINT StartRegister, int* pConstantData, UINT Vector4iCount) override;
    STDMETHOD(SetPixelShaderConstantB)(UINT StartRegister, const BOOL* pConstantData, UINT BoolCount) override;
    STDMETHOD(GetPixelShaderConstantB)(UINT StartRegister, BOOL* pConstantData, UINT BoolCount) override;
    STDMETHOD(DrawRectPatch)(UINT Handle, const float* pNumSegs, const D3DRECTPATCH_INFO* pRectPatchInfo) override;
    STDMETHOD(DrawTriPatch)(UINT Handle, const float* pNumSegs, const D3DTRIPATCH_INFO* pTriPatchInfo) override;
    STDMETHOD(DeletePatch)(UINT Handle) override;
    // A null ppQuery is allowed and only asks whether the query type is supported.
    STDMETHOD(CreateQuery)(D3DQUERYTYPE Type, IDirect3DQuery9** ppQuery) override;

    // ---- For the objects the device creates ----
    D3DDEVTYPE Type() const { return type_; }
    // Video memory of default-pool and managed resources; false beyond the budget.
    bool ReserveVideoMemory(uint64_t bytes);
    // Must be given the amount that was reserved, once per successful reservation; CubeTexture
    // keeps its byte count for this purpose.
    void ReturnVideoMemory(uint64_t bytes);
    uint64_t VideoMemoryInUse() const { return videoMemoryUsed_; }
    // Pair with one RemoveResetBlocker per object; a missed removal would leave the count above
    // zero for the life of the device.
    void AddResetBlocker() { ++resetBlockers_; }
    void RemoveResetBlocker() { --resetBlockers_; }
    // A reference to the live state, not a snapshot: later Set calls show through it.
    const DeviceState& State() const { return state_; }
    bool IsRecording() const { return recording_ != nullptr; }
    // recording_ is a plain pointer, so a block that goes away while it is being recorded must not
    // remain there.
    void StateBlockDestroyed(StateBlock* block);
    // Forces a loss from outside the normal checks; lostPolls says how long TestCooperativeLevel
    // keeps reporting the device as lost.
    void LoseNow(unsigned lostPolls);
    // Carries out the recorded draws and clears; every call that reads or writes a surface, or
    // frees what a recorded draw reads, calls it first.
    void FlushDraws() { queue_.Flush(); }

private:
    // A lost device passes through NotReset before it is Operational again; Reset is what takes it
    // over that last step.
    enum class Cooperation { Operational, Lost, NotReset };

    Device(Runtime* runtime, UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behavior);
    ~Device();

    // Being const, it can change only the two reference arguments, so rejected parameters leave
    // the device's members as they were.
    HRESULT ValidateParameters(D3DPRESENT_PARAMETERS& params, D3DDISPLAYMODE& fullscreenMode) const;
    HRESULT BuildSwapChain(const D3DPRESENT_PARAMETERS& params, const D3DDISPLAYMODE& fullscreenMode);
    // Surfaces are held by plain pointers, so bindings to the old back buffers and automatic depth
    // surface must not survive this.
    void ReleaseSwapChain();
    void ResetStateToDefaults();
    // Takes the state as an argument, so it can also empty one other than state_.
    void ClearBindings(DeviceState& state);
    HWND PresentWindow() const;
    void CheckForLoss();
    d3d9pipe::DrawState& PrepareDraw();
    HRESULT DrawVertices(D3DPRIMITIVETYPE type, UINT primitiveCount, const uint8_t* vertices, UINT stride,
                         UINT available);
    // Unsets stream 0 (and the index buffer) after a draw from user memory.
    void UnbindUserStreams(bool indices);
    // Checks common to every draw call: a scene, a known type, and a render target.
    HRESULT CheckDraw(D3DPRIMITIVETYPE type) const;
    // Views of the bound streams; false when a stream the vertex format reads is locked.
    bool BoundStreams(StreamView (&streams)[MAX_STREAMS]) const;
    // Fetches the vertices at the given indices, in primitive order, through the declaration or
    // the FVF code, and draws them as a non-indexed primitive.
    HRESULT DrawFetched(D3DPRIMITIVETYPE type, UINT primitiveCount, const std::vector<uint32_t>& order,
                        const StreamView (&streams)[MAX_STREAMS]);
    // The same through the vertex shader, its inputs read by the elements' usages.
    HRESULT DrawShaded(D3DPRIMITIVETYPE type, UINT primitiveCount, const std::vector<uint32_t>& order,
                       const StreamView (&streams)[MAX_STREAMS], const std::vector<D3DVERTEXELEMENT9>& elements);
    // Runs the vertex shader on the vertices at the given indices; false when an input lies
    // beyond its stream. Vertex textures are read as they are now.
    bool ShadeOrder(const std::vector<D3DVERTEXELEMENT9>& elements, const StreamView (&streams)[MAX_STREAMS],
                    const std::vector<uint32_t>& order, std::vector<ClipVertex>& shaded, std::vector<uint32_t>& slots);
    // ProcessVertices' vertex stage: the shader or the fixed-function stage on the given vertices.
    HRESULT ProcessOrder(const std::vector<uint32_t>& order, const StreamView (&streams)[MAX_STREAMS],
                         StageOutput& output);
    void PacePresent();

    Runtime* runtime_;
    UINT adapter_;
    D3DDEVTYPE type_;
    HWND focusWindow_;
    DWORD behavior_;
    d3d9pipe::PipelineKind kind_;
    // Queued draws read their resources when the queue is flushed, not when they are recorded,
    // hence the rule at FlushDraws.
    d3d9pipe::DrawQueue queue_;  // draws and clears since the last flush
    D3DCAPS9 caps_ = {};
    // Starts at 1 for the reference that Create hands to its caller.
    ULONG refs_ = 1;

    D3DPRESENT_PARAMETERS params_ = {};
    std::vector<Surface*> backBuffers_;
    // Kept apart from depthStencil_ because the application may bind another surface while this
    // one still belongs to the swap chain.
    Surface* autoDepthStencil_ = nullptr;
    Surface* renderTarget_ = nullptr;   // bound colour target (a back buffer or a render-target surface)
    // Offset by one because target 0 lives in renderTarget_: target 2 is extraTargets_[1].
    Surface* extraTargets_[d3d9pipe::MAX_RENDER_TARGETS - 1] = {};  // render targets 1..3, or null
    Surface* depthStencil_ = nullptr;   // bound depth/stencil surface, or null
    // NO_SURFACE means that no fullscreen surface is held.
    host::SurfaceId fullscreenSurface_ = host::NO_SURFACE;
    D3DDISPLAYMODE fullscreenMode_ = {};
    D3DDISPLAYMODE desktopAtReset_ = {};

    DeviceState state_;
    // Null outside recording; IsRecording tests nothing else, so this pointer is also the flag.
    StateBlock* recording_ = nullptr;
    bool inScene_ = false;

    Cooperation cooperation_ = Cooperation::Operational;
    // A value of 2 means two more polls answer DEVICELOST before the device can move on to
    // NotReset.
    unsigned lostPolls_ = 0;   // TestCooperativeLevel calls that still report DEVICELOST
    // Tells a loss that depends on the window's activity from one forced through LoseNow, which is
    // timed by polls.
    bool lostByFocus_ = false; // lost because the fullscreen window is inactive
    unsigned presentCount_ = 0;
    uint64_t nextPresentTick_ = 0;

    // Bytes reserved by default-pool and managed resources. It is unsigned, so returning more than
    // was reserved would wrap to a huge value.
    uint64_t videoMemoryUsed_ = 0;
    // Signed, so an unmatched removal shows up as a negative number instead of wrapping.
    int resetBlockers_ = 0;

    // The device's own pixels, so the cursor does not depend on the application keeping its bitmap
    // surface.
    std::vector<uint32_t> cursorImage_;
    UINT cursorWidth_ = 0, cursorHeight_ = 0, cursorHotX_ = 0, cursorHotY_ = 0;
    bool cursorVisible_ = false;
    int cursorX_ = 0, cursorY_ = 0;

    D3DCLIPSTATUS9 clipStatus_ = {};
    // 0 means that N-patch tessellation is off.
    float nPatchSegments_ = 0.0f;

    // A member rather than a local, so its allocation can be reused from frame to frame; its
    // contents mean nothing between calls.
    std::vector<uint32_t> presentPixels_;  // scratch for format conversion on Present
};

// Callers have to test the result before use, since an application can pass in a device made by
// another implementation.
Device* DeviceOf(IDirect3DDevice9* device);  // null when it is not one of ours

}  // namespace d3d9
