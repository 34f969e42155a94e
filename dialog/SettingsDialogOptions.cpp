// The lower half of the settings cascade: back-buffer format, depth/stencil format,
// multisample type and quality, vertex processing and present interval.
#include <windows.h>

#include "dialog/SettingsDialog.h"
#include "dialog/SettingsDialogTexts.h"
#include "foundation/Names.h"

namespace {

// Resolves the chosen formats to one device combination and offers the options that combination
// supports. OnBackBufferFormatChanged stores the combination and refills three lists:
// depth/stencil format, vertex processing and present interval. The depth/stencil change goes on
// to the multisample types and these to the quality levels, while the other two handlers just
// store their value. The later handlers take the combination from the settings, so it must be
// stored before they run.
const char* const DEPTH_NOT_USED_TEXT = "(not used)";

// Gives FormatName the one-argument UINT signature that FillNamedValues expects of its name
// function.
const char* DepthStencilFormatName(UINT format) { return FormatName(static_cast<D3DFORMAT>(format), true); }

// Whether the combination forbids this depth/stencil format with this multisample type.
bool Conflicts(const DeviceCombination* combination, D3DFORMAT depthStencilFormat, D3DMULTISAMPLE_TYPE type) {
    // An empty conflict list permits every pairing.
    for (UINT i = 0; i < combination->conflicts->Count(); i++) {
        const DepthMultisampleConflict* conflict =
            static_cast<const DepthMultisampleConflict*>(combination->conflicts->GetAt(i));
        if (conflict->depthStencilFormat == depthStencilFormat && conflict->multisampleType == type) return true;
    }
    return false;
}

}  // namespace

// A whole list of 4-byte values, each with its name, restoring `current`.
void SettingsDialog::FillNamedValues(int id, const GrowArray* values, const char* (*name)(UINT), DWORD current) {
    ListReset(id);
    for (UINT i = 0; i < values->Count(); i++) {
        const DWORD value = DwordAt(values, i);
        // The value doubles as item data, so a handler gets it back without parsing text. If
        // `current` is not among the values, nothing is selected here and the first entry is taken
        // after the loop.
        ListAppendRestoring(id, static_cast<LPARAM>(value), name(value), value == current);
    }
    ListSelectFirstIfNone(id);
}

void SettingsDialog::OnBackBufferFormatChanged() {
    DeviceRecord* device = reinterpret_cast<DeviceRecord*>(ListSelectedValue(SETTINGSDLG_DEVICE));
    const D3DFORMAT adapterFormat = static_cast<D3DFORMAT>(ListSelectedValue(SETTINGSDLG_ADAPTER_FORMAT));
    const D3DFORMAT backBufferFormat = static_cast<D3DFORMAT>(ListSelectedValue(SETTINGSDLG_BACK_BUFFER_FORMAT));
    if (device == nullptr) return;

    DeviceCombination* combination = nullptr;
    // The loop condition ends the search at the first match. Window mode, adapter format and
    // back-buffer format must all agree.
    for (UINT i = 0; i < device->combinations->Count() && combination == nullptr; i++) {
        DeviceCombination* candidate = CombinationAt(device->combinations, i);
        if (candidate->isWindowed == settings.isWindowed && candidate->adapterFormat == adapterFormat &&
            candidate->backBufferFormat == backBufferFormat)
            combination = candidate;
    }
    if (combination == nullptr) return;  // the lists below keep what they show
    (settings.isWindowed ? settings.windowedCombination : settings.fullscreenCombination) = combination;

    if (enumerator.wantsDepthBuffer) {
        // The new combination is stored by now, and a depth/stencil format it also supports stays
        // selected.
        FillNamedValues(SETTINGSDLG_DEPTH_STENCIL_FORMAT, combination->depthStencilFormats, DepthStencilFormatName,
                        static_cast<DWORD>(settings.CurrentDepthStencilFormat()));
    } else {
        ListReset(SETTINGSDLG_DEPTH_STENCIL_FORMAT);
        EnableWindow(GetDlgItem(window, SETTINGSDLG_DEPTH_STENCIL_FORMAT), FALSE);
        ListAppend(SETTINGSDLG_DEPTH_STENCIL_FORMAT, 0, DEPTH_NOT_USED_TEXT);
        // The placeholder is selected with a notification because OnDepthStencilFormatChanged must
        // still run to fill the multisample types.
        ListSelectAt(SETTINGSDLG_DEPTH_STENCIL_FORMAT, 0);
    }
    // Queued after the depth/stencil change, so OnDepthStencilFormatChanged is handled before this
    // list's handler.
    FillNamedValues(SETTINGSDLG_VERTEX_PROCESSING, combination->vertexProcessingTypes, VertexProcessingTypeName,
                    static_cast<DWORD>(settings.CurrentVertexProcessingType()));
    FillNamedValues(SETTINGSDLG_PRESENT_INTERVAL, combination->presentIntervals, PresentIntervalName,
                    settings.CurrentPresentInterval());
}

void SettingsDialog::OnDepthStencilFormatChanged() {
    const D3DFORMAT format = static_cast<D3DFORMAT>(ListSelectedValue(SETTINGSDLG_DEPTH_STENCIL_FORMAT));
    // Without a depth buffer the list holds the placeholder's 0, which must not replace the stored
    // format.
    if (enumerator.wantsDepthBuffer) settings.SetCurrentDepthStencilFormat(format);

    const DeviceCombination* combination = settings.CurrentCombination();
    if (combination == nullptr) return;
    ListReset(SETTINGSDLG_MULTISAMPLE_TYPE);
    const D3DMULTISAMPLE_TYPE currentType = settings.CurrentMultisampleType();
    for (UINT i = 0; i < combination->multisampleTypes->Count(); i++) {
        const D3DMULTISAMPLE_TYPE type = static_cast<D3DMULTISAMPLE_TYPE>(DwordAt(combination->multisampleTypes, i));
        // If the current type conflicts with the new depth/stencil format, it is not listed, and
        // the first permitted type is selected instead.
        if (Conflicts(combination, format, type)) continue;
        ListAppendRestoring(SETTINGSDLG_MULTISAMPLE_TYPE, static_cast<LPARAM>(type), MultisampleTypeName(type),
                            type == currentType);
    }
    ListSelectFirstIfNone(SETTINGSDLG_MULTISAMPLE_TYPE);
}

void SettingsDialog::OnMultisampleTypeChanged() {
    const D3DMULTISAMPLE_TYPE type = static_cast<D3DMULTISAMPLE_TYPE>(ListSelectedValue(SETTINGSDLG_MULTISAMPLE_TYPE));
    settings.SetCurrentMultisampleType(type);

    const DeviceCombination* combination = settings.CurrentCombination();
    if (combination == nullptr) return;
    // Stays 0 when the type is not found; the quality list is then left empty and posts no change.
    DWORD qualityCount = 0;
    for (UINT i = 0; i < combination->multisampleTypes->Count(); i++) {
        if (DwordAt(combination->multisampleTypes, i) == static_cast<DWORD>(type)) {
            // The two arrays run in parallel: the count at index i belongs to the type at index i,
            // so they must keep the same order and length.
            qualityCount = DwordAt(combination->multisampleQualityCounts, i);
            break;
        }
    }

    ListReset(SETTINGSDLG_MULTISAMPLE_QUALITY);
    const DWORD currentQuality = settings.CurrentMultisampleQuality();
    // Levels run from 0 to one below the count, so a count of 3 lists 0, 1 and 2. A stored level
    // of 5 would then give way to the first entry.
    for (DWORD quality = 0; quality < qualityCount; quality++) {
        char text[SETTINGSDLG_QUALITY_TEXT_CAPACITY];
        FormatQuality(text, quality);
        ListAppendRestoring(SETTINGSDLG_MULTISAMPLE_QUALITY, static_cast<LPARAM>(quality), text,
                            quality == currentQuality);
    }
    ListSelectFirstIfNone(SETTINGSDLG_MULTISAMPLE_QUALITY);
}

void SettingsDialog::OnMultisampleQualityChanged() {
    // The end of the multisample branch: the level is stored and no further list is refilled.
    settings.SetCurrentMultisampleQuality(static_cast<DWORD>(ListSelectedValue(SETTINGSDLG_MULTISAMPLE_QUALITY)));
}

void SettingsDialog::OnVertexProcessingChanged() {
    settings.SetCurrentVertexProcessingType(
        static_cast<VertexProcessingType>(ListSelectedValue(SETTINGSDLG_VERTEX_PROCESSING)));
}

void SettingsDialog::OnPresentIntervalChanged() {
    // Intervals are bit values, and D3DPRESENT_INTERVAL_IMMEDIATE is 0x80000000. As a 32-bit
    // LPARAM that is negative, but the cast back to DWORD restores the same bits.
    settings.SetCurrentPresentInterval(static_cast<DWORD>(ListSelectedValue(SETTINGSDLG_PRESENT_INTERVAL)));
}
