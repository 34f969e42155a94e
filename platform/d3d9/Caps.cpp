// Device capabilities: exactly what the runtime and its pipeline implement.
#include <cstring>

#include "Config.h"
#include "DeviceState.h"
#include "VertexShaderProgram.h"
#include "Runtime.h"
#include "VertexLighting.h"
#include "VertexProcessing.h"
#include "pipeline/Pipeline.h"

namespace d3d9 {

namespace {

// Limits width and height alike, and serves as the aspect ratio limit; a test override can lower
// the reported width and height.
constexpr DWORD MAX_TEXTURE_SIZE = 4096;
constexpr DWORD MAX_VOLUME_EXTENT = 256;

// Takes the version from a default-constructed ShaderLimits, so the reported version follows the
// pipeline's own default limit instead of a second constant kept here.
DWORD ImplementedPixelShaderVersion() { return d3d9pipe::ShaderLimits{}.maxVersion; }

}  // namespace

// Fills caps for one adapter and device type. The checks come before the first write, so a failed
// call leaves the caller's structure as it was. HAL and REF get the same values, except for what
// CapsOverrideFor returns for each.
HRESULT BuildCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9& caps) {
    if (adapter == ~0u) return D3DERR_INVALIDCALL;
    if (type == D3DDEVTYPE_SW) return D3DERR_NOTAVAILABLE;  // no software rasterizer registered
    // SW has already been answered with D3DERR_NOTAVAILABLE, a valid type that is absent; what
    // remains here is a type that is neither HAL nor REF, which is an invalid call.
    if (type != D3DDEVTYPE_HAL && type != D3DDEVTYPE_REF) return D3DERR_INVALIDCALL;
    if (type == D3DDEVTYPE_HAL && !HalAvailable(adapter)) return D3DERR_NOTAVAILABLE;

    // Everything not assigned below must read as unsupported, and the code relies on it:
    // MaxVertexBlendMatrices stays 0 because there is no vertex blending, and PS20Caps stays 0 for
    // pixel shader versions below 2.
    std::memset(&caps, 0, sizeof(caps));
    caps.DeviceType = type;
    caps.AdapterOrdinal = adapter;
    // Matches CheckTextureUsage, which accepts D3DUSAGE_DYNAMIC outside the managed and scratch
    // pools. D3DCAPS2_CANAUTOGENMIPMAP is left out because TextureLevelCount keeps a single level
    // for such textures.
    caps.Caps2 = D3DCAPS2_DYNAMICTEXTURES;
    caps.PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_TWO |
                                 D3DPRESENT_INTERVAL_THREE | D3DPRESENT_INTERVAL_FOUR;
    caps.CursorCaps = D3DCURSORCAPS_COLOR;
    // Vertices are transformed and lit in software (no texture-coordinate generation, no
    // vertex blending): no hardware transform and lighting, so no pure device either.
    caps.DevCaps = D3DDEVCAPS_EXECUTESYSTEMMEMORY | D3DDEVCAPS_TLVERTEXSYSTEMMEMORY | D3DDEVCAPS_DRAWPRIMTLVERTEX |
                   D3DDEVCAPS_CANRENDERAFTERFLIP | D3DDEVCAPS_DRAWPRIMITIVES2 | D3DDEVCAPS_DRAWPRIMITIVES2EX;
    // The vertex fog factor travels as the specular alpha, so it is clamped per vertex and the
    // two are not separate (no FOGANDSPECULARALPHA).
    caps.PrimitiveMiscCaps = D3DPMISCCAPS_MASKZ | D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW |
                             D3DPMISCCAPS_CULLCCW | D3DPMISCCAPS_COLORWRITEENABLE | D3DPMISCCAPS_TSSARGTEMP |
                             D3DPMISCCAPS_BLENDOP | D3DPMISCCAPS_PERSTAGECONSTANT | D3DPMISCCAPS_SEPARATEALPHABLEND |
                             D3DPMISCCAPS_FOGVERTEXCLAMPED | D3DPMISCCAPS_INDEPENDENTWRITEMASKS |
                             D3DPMISCCAPS_MRTINDEPENDENTBITDEPTHS | D3DPMISCCAPS_MRTPOSTPIXELSHADERBLENDING;
    // Vertex fog comes with pre-transformed vertices or from camera-space depth or range for
    // untransformed ones; table fog reads the pixel's z, not its w.
    caps.RasterCaps = D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_FOGVERTEX | D3DPRASTERCAPS_FOGTABLE |
                      D3DPRASTERCAPS_MIPMAPLODBIAS | D3DPRASTERCAPS_FOGRANGE | D3DPRASTERCAPS_ZFOG |
                      D3DPRASTERCAPS_COLORPERSPECTIVE | D3DPRASTERCAPS_SCISSORTEST |
                      D3DPRASTERCAPS_SLOPESCALEDEPTHBIAS | D3DPRASTERCAPS_DEPTHBIAS;
    // Shared by the depth and alpha tests, so both report all eight comparison functions.
    const DWORD allCompares = D3DPCMPCAPS_NEVER | D3DPCMPCAPS_LESS | D3DPCMPCAPS_EQUAL | D3DPCMPCAPS_LESSEQUAL |
                              D3DPCMPCAPS_GREATER | D3DPCMPCAPS_NOTEQUAL | D3DPCMPCAPS_GREATEREQUAL |
                              D3DPCMPCAPS_ALWAYS;
    caps.ZCmpCaps = allCompares;
    caps.AlphaCmpCaps = allCompares;
    // The factors valid on both sides of the blend; the source adds its two extra ones to this
    // set.
    const DWORD factors = D3DPBLENDCAPS_ZERO | D3DPBLENDCAPS_ONE | D3DPBLENDCAPS_SRCCOLOR |
                          D3DPBLENDCAPS_INVSRCCOLOR | D3DPBLENDCAPS_SRCALPHA | D3DPBLENDCAPS_INVSRCALPHA |
                          D3DPBLENDCAPS_DESTALPHA | D3DPBLENDCAPS_INVDESTALPHA | D3DPBLENDCAPS_DESTCOLOR |
                          D3DPBLENDCAPS_INVDESTCOLOR | D3DPBLENDCAPS_SRCALPHASAT | D3DPBLENDCAPS_BLENDFACTOR;
    // BOTHSRCALPHA and BOTHINVSRCALPHA set both factors and are only a source blend.
    caps.SrcBlendCaps = factors | D3DPBLENDCAPS_BOTHSRCALPHA | D3DPBLENDCAPS_BOTHINVSRCALPHA;
    caps.DestBlendCaps = factors;
    caps.ShadeCaps = D3DPSHADECAPS_COLORGOURAUDRGB | D3DPSHADECAPS_SPECULARGOURAUDRGB |
                     D3DPSHADECAPS_ALPHAGOURAUDBLEND | D3DPSHADECAPS_FOGGOURAUD;
    // Any size, wrapped and mipmapped alike (no POW2 limit), cube and volume textures with mip
    // chains, filtered and addressed as 2-D textures are.
    caps.TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_PROJECTED |
                       D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_CUBEMAP | D3DPTEXTURECAPS_MIPCUBEMAP |
                       D3DPTEXTURECAPS_VOLUMEMAP | D3DPTEXTURECAPS_MIPVOLUMEMAP;
    // Point and linear only. With no anisotropic bit here, MaxAnisotropy below is 1.
    caps.TextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MIPFPOINT |
                             D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
    caps.TextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP |
                              D3DPTADDRESSCAPS_BORDER | D3DPTADDRESSCAPS_INDEPENDENTUV | D3DPTADDRESSCAPS_MIRRORONCE;
    // Copied from the 2-D values, so those must be set first. A filter bit added there is then
    // also reported for cube and volume textures, and for vertex textures further down.
    caps.CubeTextureFilterCaps = caps.TextureFilterCaps;
    caps.VolumeTextureFilterCaps = caps.TextureFilterCaps;
    caps.VolumeTextureAddressCaps = caps.TextureAddressCaps;
    caps.MaxVolumeExtent = MAX_VOLUME_EXTENT;
    caps.MaxTextureWidth = MAX_TEXTURE_SIZE;
    caps.MaxTextureHeight = MAX_TEXTURE_SIZE;
    caps.MaxTextureRepeat = 8192;
    // Equal to the largest size, so the ratio never restricts a texture further: 4096x1 is within
    // it.
    caps.MaxTextureAspectRatio = MAX_TEXTURE_SIZE;
    caps.MaxAnisotropy = 1;
    caps.MaxVertexW = 1e10f;
    caps.GuardBandLeft = GUARD_BAND_MIN;
    caps.GuardBandTop = GUARD_BAND_MIN;
    caps.GuardBandRight = GUARD_BAND_MAX;
    caps.GuardBandBottom = GUARD_BAND_MAX;
    // INCRSAT and DECRSAT clamp at the ends of the stencil range while INCR and DECR wrap around;
    // TWOSIDED reports separate stencil operations for counter-clockwise faces.
    caps.StencilCaps = D3DSTENCILCAPS_KEEP | D3DSTENCILCAPS_ZERO | D3DSTENCILCAPS_REPLACE | D3DSTENCILCAPS_INCRSAT |
                       D3DSTENCILCAPS_DECRSAT | D3DSTENCILCAPS_INVERT | D3DSTENCILCAPS_INCR | D3DSTENCILCAPS_DECR |
                       D3DSTENCILCAPS_TWOSIDED;
    // The low 16 bits of FVFCaps are a count, not flags, so the 8 sits beside the point size flag
    // without overlapping it.
    caps.FVFCaps = 8 | D3DFVFCAPS_PSIZE;  // texture coordinate sets, and a point size per vertex
    // Every operation but PREMODULATE and bump mapping.
    caps.TextureOpCaps = D3DTEXOPCAPS_DISABLE | D3DTEXOPCAPS_SELECTARG1 | D3DTEXOPCAPS_SELECTARG2 |
                         D3DTEXOPCAPS_MODULATE | D3DTEXOPCAPS_MODULATE2X | D3DTEXOPCAPS_MODULATE4X |
                         D3DTEXOPCAPS_ADD | D3DTEXOPCAPS_ADDSIGNED | D3DTEXOPCAPS_ADDSIGNED2X |
                         D3DTEXOPCAPS_SUBTRACT | D3DTEXOPCAPS_ADDSMOOTH | D3DTEXOPCAPS_BLENDDIFFUSEALPHA |
                         D3DTEXOPCAPS_BLENDTEXTUREALPHA | D3DTEXOPCAPS_BLENDFACTORALPHA |
                         D3DTEXOPCAPS_BLENDTEXTUREALPHAPM | D3DTEXOPCAPS_BLENDCURRENTALPHA |
                         D3DTEXOPCAPS_MODULATEALPHA_ADDCOLOR | D3DTEXOPCAPS_MODULATECOLOR_ADDALPHA |
                         D3DTEXOPCAPS_MODULATEINVALPHA_ADDCOLOR | D3DTEXOPCAPS_MODULATEINVCOLOR_ADDALPHA |
                         D3DTEXOPCAPS_DOTPRODUCT3 | D3DTEXOPCAPS_MULTIPLYADD | D3DTEXOPCAPS_LERP;
    // Both limits use the stage count, so every blend stage can have a texture of its own.
    caps.MaxTextureBlendStages = d3d9pipe::TEXTURE_STAGE_COUNT;
    caps.MaxSimultaneousTextures = d3d9pipe::TEXTURE_STAGE_COUNT;
    // D3DLINECAPS_ANTIALIAS is absent, so applications are not promised smoothed lines.
    caps.LineCaps =
        D3DLINECAPS_TEXTURE | D3DLINECAPS_ZTEST | D3DLINECAPS_BLEND | D3DLINECAPS_ALPHACMP | D3DLINECAPS_FOG;
    caps.MaxPointSize = d3d9pipe::MAX_POINT_SIZE;  // squares and point sprites of any size up to it
    caps.VertexProcessingCaps = D3DVTXPCAPS_MATERIALSOURCE7 | D3DVTXPCAPS_DIRECTIONALLIGHTS |
                                D3DVTXPCAPS_POSITIONALLIGHTS | D3DVTXPCAPS_LOCALVIEWER;
    caps.MaxActiveLights = MAX_ACTIVE_LIGHTS;
    caps.MaxPrimitiveCount = 0xFFFFF;
    // A value above 0xFFFF is what tells applications that they may draw with 32-bit indices.
    caps.MaxVertexIndex = 0xFFFFF;
    caps.MaxStreams = MAX_STREAMS;
    caps.MaxUserClipPlanes = MAX_USER_CLIP_PLANES;
    caps.MaxStreamStride = 1024;
    caps.DevCaps2 = D3DDEVCAPS2_STREAMOFFSET | D3DDEVCAPS2_CAN_STRETCHRECT_FROM_TEXTURES;
    // No mip filter bits: StretchRect copies between single surfaces, so there are no levels to
    // blend.
    caps.StretchRectFilterCaps =
        D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MAGFLINEAR;
    // Vertex shaders run on the software vertex interpreter; texldl samples with the pixel
    // stage's filters.
    caps.VertexShaderVersion = D3DVS_VERSION(3, 0);
    caps.VertexTextureFilterCaps = caps.TextureFilterCaps;
    caps.MaxVertexShaderConst = VS_FLOAT_CONSTANTS;
    caps.VS20Caps.Caps = D3DVS20CAPS_PREDICATION;
    caps.VS20Caps.DynamicFlowControlDepth = D3DVS20_MAX_DYNAMICFLOWCONTROLDEPTH;
    caps.VS20Caps.NumTemps = D3DVS20_MAX_NUMTEMPS;
    caps.VS20Caps.StaticFlowControlDepth = D3DVS20_MAX_STATICFLOWCONTROLDEPTH;
    caps.MaxVShaderInstructionsExecuted = VS_INSTRUCTIONS_EXECUTED;
    caps.MaxVertexShader30InstructionSlots = VS_3_0_INSTRUCTION_SLOTS;
    caps.MasterAdapterOrdinal = adapter;
    // Each adapter is its own master in a group of one, so no multi-head group is reported.
    caps.NumberOfAdaptersInGroup = 1;
    caps.NumSimultaneousRTs = d3d9pipe::MAX_RENDER_TARGETS;

    // Kept in a local until the override is applied, because both the reported version and the
    // PS20Caps branch must use the final value.
    DWORD ps = ImplementedPixelShaderVersion();
    testing::CapsOverride o = CapsOverrideFor(adapter, type);
    // Overrides can only lower a capability, and zero means none. The low 16 bits hold major and
    // minor: against 0xFFFF0300, an override of 0xFFFF0200 compares 0x0200 < 0x0300 and is taken,
    // while 0xFFFF0300 changes nothing. The whole value is stored, so an override must include the
    // 0xFFFF pixel shader tag.
    if (o.pixelShaderVersion && (o.pixelShaderVersion & 0xFFFF) < (ps & 0xFFFF)) ps = o.pixelShaderVersion;
    // The same rule for sizes: 2048 replaces 4096, while 8192 is ignored.
    if (o.maxTextureWidth && o.maxTextureWidth < caps.MaxTextureWidth) caps.MaxTextureWidth = o.maxTextureWidth;
    if (o.maxTextureHeight && o.maxTextureHeight < caps.MaxTextureHeight) caps.MaxTextureHeight = o.maxTextureHeight;
    caps.PixelShaderVersion = ps;
    caps.PixelShader1xMaxValue = 8.0f;
    // The 2.x capabilities follow the version actually reported. Version 3 gets the upper limits,
    // version 2 the minimum ones, and anything lower keeps the zeros from the memset.
    if (D3DSHADER_VERSION_MAJOR(ps) >= 3) {
        caps.PS20Caps.Caps = D3DPS20CAPS_ARBITRARYSWIZZLE | D3DPS20CAPS_GRADIENTINSTRUCTIONS |
                             D3DPS20CAPS_PREDICATION | D3DPS20CAPS_NODEPENDENTREADLIMIT |
                             D3DPS20CAPS_NOTEXINSTRUCTIONLIMIT;
        caps.PS20Caps.DynamicFlowControlDepth = D3DPS20_MAX_DYNAMICFLOWCONTROLDEPTH;
        caps.PS20Caps.NumTemps = D3DPS20_MAX_NUMTEMPS;
        caps.PS20Caps.StaticFlowControlDepth = D3DPS20_MAX_STATICFLOWCONTROLDEPTH;
        caps.PS20Caps.NumInstructionSlots = D3DPS20_MAX_NUMINSTRUCTIONSLOTS;
        caps.MaxPShaderInstructionsExecuted = 65535;
        // The smallest slot count a 3.0 pixel shader device may report, 512.
        caps.MaxPixelShader30InstructionSlots = D3DMIN30SHADERINSTRUCTIONS;
    } else if (D3DSHADER_VERSION_MAJOR(ps) == 2) {
        // Caps and both flow control depths stay zero here, which describes plain ps_2_0 without
        // predication, gradients or branching.
        caps.PS20Caps.NumTemps = D3DPS20_MIN_NUMTEMPS;
        caps.PS20Caps.NumInstructionSlots = D3DPS20_MIN_NUMINSTRUCTIONSLOTS;
        // Without flow control no instruction can run twice, so the executed limit equals the
        // number of slots.
        caps.MaxPShaderInstructionsExecuted = D3DPS20_MIN_NUMINSTRUCTIONSLOTS;
    }
    return D3D_OK;
}

}  // namespace d3d9
