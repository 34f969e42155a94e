// Lookup tables from Direct3D 9 values to their display texts.
#include "foundation/Names.h"

#include <string.h>

namespace {

// Turns Direct3D 9 numbers into constant texts by three kinds of lookup. Formats, whose values are
// widely scattered, are found by a linear search through value and text pairs; multisample and
// vertex processing types index an array directly; device types and present intervals go through a
// switch. Each lookup has its own fallback text, so the result is never null, and callers must not
// free or modify it.
struct FormatText {
    D3DFORMAT format;
    const char* text;
};

// Builds the enumerator and its text from one token, so the two cannot drift apart:
// FORMAT_TEXT(A8) becomes the pair D3DFMT_A8 and "D3DFMT_A8".
#define FORMAT_TEXT(name) {D3DFMT_##name, "D3DFMT_" #name}

// Each value occurs once, so the order of the entries affects only search time, not the result.
const FormatText FORMAT_TEXTS[] = {
    FORMAT_TEXT(UNKNOWN),
    FORMAT_TEXT(R8G8B8),
    FORMAT_TEXT(A8R8G8B8),
    FORMAT_TEXT(X8R8G8B8),
    FORMAT_TEXT(R5G6B5),
    FORMAT_TEXT(X1R5G5B5),
    FORMAT_TEXT(A1R5G5B5),
    FORMAT_TEXT(A4R4G4B4),
    FORMAT_TEXT(R3G3B2),
    FORMAT_TEXT(A8),
    FORMAT_TEXT(A8R3G3B2),
    FORMAT_TEXT(X4R4G4B4),
    FORMAT_TEXT(A2B10G10R10),
    FORMAT_TEXT(A8B8G8R8),
    FORMAT_TEXT(X8B8G8R8),
    FORMAT_TEXT(G16R16),
    FORMAT_TEXT(A2R10G10B10),
    FORMAT_TEXT(A16B16G16R16),
    FORMAT_TEXT(A8P8),
    FORMAT_TEXT(P8),
    FORMAT_TEXT(L8),
    FORMAT_TEXT(A8L8),
    FORMAT_TEXT(A4L4),
    FORMAT_TEXT(V8U8),
    FORMAT_TEXT(L6V5U5),
    FORMAT_TEXT(X8L8V8U8),
    FORMAT_TEXT(Q8W8V8U8),
    FORMAT_TEXT(V16U16),
    FORMAT_TEXT(A2W10V10U10),
    FORMAT_TEXT(D16_LOCKABLE),
    FORMAT_TEXT(D32),
    FORMAT_TEXT(D15S1),
    FORMAT_TEXT(D24S8),
    FORMAT_TEXT(D24X8),
    FORMAT_TEXT(D24X4S4),
    FORMAT_TEXT(D16),
    FORMAT_TEXT(L16),
    FORMAT_TEXT(VERTEXDATA),
    FORMAT_TEXT(INDEX16),
    FORMAT_TEXT(INDEX32),
    FORMAT_TEXT(Q16W16V16U16),
    FORMAT_TEXT(R16F),
    FORMAT_TEXT(G16R16F),
    FORMAT_TEXT(A16B16G16R16F),
    FORMAT_TEXT(R32F),
    FORMAT_TEXT(G32R32F),
    FORMAT_TEXT(A32B32G32R32F),
    FORMAT_TEXT(CxV8U8),
    FORMAT_TEXT(UYVY),
    FORMAT_TEXT(YUY2),
    FORMAT_TEXT(DXT1),
    FORMAT_TEXT(DXT2),
    FORMAT_TEXT(DXT3),
    FORMAT_TEXT(DXT4),
    FORMAT_TEXT(DXT5),
    FORMAT_TEXT(MULTI2_ARGB8),
};

#undef FORMAT_TEXT

const char FORMAT_PREFIX[] = "D3DFMT_";
// Does not contain the prefix, so FormatName returns it whole in both modes. It is distinct from
// the text of D3DFMT_UNKNOWN, which is a regular table entry.
const char FORMAT_UNKNOWN_TEXT[] = "Unknown format";

// The position is the D3DMULTISAMPLE_TYPE value: 0 is none, 1 is nonmaskable, and 2 to 16 are the
// sample counts. Entries must keep this order without gaps.
const char* const MULTISAMPLE_TEXTS[] = {
    "D3DMULTISAMPLE_NONE",       "D3DMULTISAMPLE_NONMASKABLE", "D3DMULTISAMPLE_2_SAMPLES",
    "D3DMULTISAMPLE_3_SAMPLES",  "D3DMULTISAMPLE_4_SAMPLES",   "D3DMULTISAMPLE_5_SAMPLES",
    "D3DMULTISAMPLE_6_SAMPLES",  "D3DMULTISAMPLE_7_SAMPLES",   "D3DMULTISAMPLE_8_SAMPLES",
    "D3DMULTISAMPLE_9_SAMPLES",  "D3DMULTISAMPLE_10_SAMPLES",  "D3DMULTISAMPLE_11_SAMPLES",
    "D3DMULTISAMPLE_12_SAMPLES", "D3DMULTISAMPLE_13_SAMPLES",  "D3DMULTISAMPLE_14_SAMPLES",
    "D3DMULTISAMPLE_15_SAMPLES", "D3DMULTISAMPLE_16_SAMPLES",
};

// Indexed by values 0 to 3, so moving an entry changes which text a value gets.
const char* const VERTEX_PROCESSING_TEXTS[] = {"SOFTWARE_VP", "MIXED_VP", "HARDWARE_VP", "PURE_HARDWARE_VP"};

}  // namespace

const char* FormatName(D3DFORMAT format, bool withPrefix) {
    const char* text = FORMAT_UNKNOWN_TEXT;
    for (const FormatText& entry : FORMAT_TEXTS) {
        if (entry.format == format) {
            text = entry.text;
            break;
        }
    }
    // Returns a pointer 7 characters into the same literal, so the short name needs no buffer:
    // "D3DFMT_A8" yields "A8".
    if (!withPrefix && strstr(text, FORMAT_PREFIX) != nullptr) return text + strlen(FORMAT_PREFIX);
    return text;
}

const char* DeviceTypeName(D3DDEVTYPE deviceType) {
    switch (deviceType) {
    case D3DDEVTYPE_HAL: return "D3DDEVTYPE_HAL";
    case D3DDEVTYPE_REF: return "D3DDEVTYPE_REF";
    case D3DDEVTYPE_SW: return "D3DDEVTYPE_SW";
    default: return "Unknown devType";
    }
}

const char* MultisampleTypeName(UINT multisampleType) {
    // The limit follows the array's length, here 17, so 16 is the last value with a text and 17
    // gets the fallback.
    if (multisampleType < sizeof(MULTISAMPLE_TEXTS) / sizeof(MULTISAMPLE_TEXTS[0]))
        return MULTISAMPLE_TEXTS[multisampleType];
    return "Unknown Multisample Type";
}

const char* VertexProcessingTypeName(UINT vertexProcessingType) {
    if (vertexProcessingType < sizeof(VERTEX_PROCESSING_TEXTS) / sizeof(VERTEX_PROCESSING_TEXTS[0]))
        return VERTEX_PROCESSING_TEXTS[vertexProcessingType];
    return "Unknown VertexProcessingType";
}

// The interval values are flag bits, with D3DPRESENT_INTERVAL_IMMEDIATE at 0x80000000, so a switch
// fits where an array would not.
const char* PresentIntervalName(UINT presentInterval) {
    switch (presentInterval) {
    case D3DPRESENT_INTERVAL_DEFAULT: return "D3DPRESENT_INTERVAL_DEFAULT";
    case D3DPRESENT_INTERVAL_ONE: return "D3DPRESENT_INTERVAL_ONE";
    case D3DPRESENT_INTERVAL_TWO: return "D3DPRESENT_INTERVAL_TWO";
    case D3DPRESENT_INTERVAL_THREE: return "D3DPRESENT_INTERVAL_THREE";
    case D3DPRESENT_INTERVAL_FOUR: return "D3DPRESENT_INTERVAL_FOUR";
    case D3DPRESENT_INTERVAL_IMMEDIATE: return "D3DPRESENT_INTERVAL_IMMEDIATE";
    default: return "Unknown PresentInterval";
    }
}
