// The one-value prompt: one number within a range under a caption chosen by
// the caller, and its two launchers, the score window's zoom percentage and
// the tempo window's new tempo.

#include "dialogs/Dialogs.h"
#include "dialogs/PanelDialogs.h"

#include <cstdint>

#include "frame/Frame.h"

int16_t PromptValue = 0;

namespace {

constexpr uint16_t kValuePromptDialog = 2700;
constexpr int kValueField = 2701;
constexpr const wchar_t* kMinimumProperty = L"MIN";
constexpr const wchar_t* kMaximumProperty = L"MAX";

constexpr unsigned kNewTempoCaption = 10913;
constexpr unsigned kZoomCaption = 10918;
constexpr uint32_t kNewTempoHelpTopic = 263;
constexpr uint32_t kZoomHelpTopic = 35;
constexpr int16_t kLowestZoom = 25;
constexpr int16_t kHighestZoom = 400;

int16_t RangeProperty(HWND dialog, const wchar_t* name)
{
    return static_cast<int16_t>(reinterpret_cast<intptr_t>(GetPropW(dialog, name)));
}

void ForgetRange(HWND dialog)
{
    RemovePropW(dialog, kMinimumProperty);
    RemovePropW(dialog, kMaximumProperty);
}

// Asks for a value of minimum..maximum under the caption of a string: the
// value typed on OK, else the current one.
int16_t PromptForValue(unsigned captionId, uint32_t helpTopic, int16_t current, int16_t minimum, int16_t maximum)
{
    if (LoadStringW(GetModuleHandleW(nullptr), captionId, SharedPromptText, kPromptTextChars) <= 0)
        SharedPromptText[0] = 0;
    PromptValue = current;
    const LPARAM range = static_cast<LPARAM>(static_cast<uint32_t>(static_cast<uint16_t>(minimum)) |
                                             static_cast<uint32_t>(static_cast<uint16_t>(maximum)) << 16);
    const int16_t result = RunDialogWithHelp(kValuePromptDialog, ValuePromptDialogProc, helpTopic, nullptr, range);
    return result == 1 ? PromptValue : current;
}

} // namespace

INT_PTR CALLBACK ValuePromptDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        const auto range = static_cast<uint32_t>(lParam);
        SetPropW(dialog, kMinimumProperty,
                 reinterpret_cast<HANDLE>(static_cast<intptr_t>(static_cast<int16_t>(range & 0xFFFF))));
        SetPropW(dialog, kMaximumProperty,
                 reinterpret_cast<HANDLE>(static_cast<intptr_t>(static_cast<int16_t>(range >> 16))));
        SetWindowTextW(dialog, SharedPromptText);
        SetDlgItemIntOrDash(dialog, kValueField, PromptValue);
        FocusDlgItem(dialog, kValueField);
        return FALSE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            // A value out of range is corrected in the field and the prompt stays.
            if (ClampDlgItemInt(dialog, kValueField, RangeProperty(dialog, kMinimumProperty),
                                RangeProperty(dialog, kMaximumProperty)) != 0)
                return TRUE;
            PromptValue = static_cast<int16_t>(GetDlgItemIntOrDash(dialog, kValueField));
            ForgetRange(dialog);
            EndDialog(dialog, 1);
            return TRUE;
        case IDCANCEL:
            ForgetRange(dialog);
            EndDialog(dialog, 0);
            return TRUE;
        default:
            break;
        }
        break;
    default:
        break;
    }
    return DialogCommonMessage(dialog, message, wParam);
}

int16_t PromptZoomPercentage(int16_t current)
{
    return PromptForValue(kZoomCaption, kZoomHelpTopic, current, kLowestZoom, kHighestZoom);
}

int16_t PromptNewTempo(int16_t current, int16_t minimum, int16_t maximum)
{
    return PromptForValue(kNewTempoCaption, kNewTempoHelpTopic, current, minimum, maximum);
}
