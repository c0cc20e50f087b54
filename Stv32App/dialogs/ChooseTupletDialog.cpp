// The Notes palette's Choose Tuplet dialog: the tuplet the tuplet tool puts
// on new notes, n notes in the time of m.

#include "dialogs/Dialogs.h"

#include "frame/Frame.h"

namespace {

// Shows the two halves of EntryTupletRatio in two number fields and packs them back into it on OK.
// EntryTupletRatio is written nowhere else here, so leaving by another way keeps the old ratio.
constexpr uint16_t kChooseTupletDialog = 1422;
constexpr uint32_t kChooseTupletHelp = 42;
constexpr int kNotesField = 1420;
constexpr int kTimeOfField = 1421;
// Each part is stored in four bits, so 15 is the most it can hold.
constexpr int16_t kLargestPart = 15;

bool Filling = false;

void OpenChooseTuplet(HWND dialog)
{
    // Setting a field's text sends EN_CHANGE at once; the flag keeps the clamping in WM_COMMAND
    // out of the way until both fields are filled.
    Filling = true;
    SetDlgItemInt(dialog, kNotesField, static_cast<UINT>((EntryTupletRatio >> 4) & 0x0F), FALSE);
    SetDlgItemInt(dialog, kTimeOfField, static_cast<UINT>(EntryTupletRatio & 0x0F), FALSE);
    Filling = false;
    FocusDlgItem(dialog, kNotesField);
}

} // namespace

INT_PTR CALLBACK ChooseTupletDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        OpenChooseTuplet(dialog);
        // FALSE because the focus has been set already; TRUE would let the dialog manager move it.
        return FALSE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        switch (id) {
        case kNotesField:
        case kTimeOfField:
            if (HIWORD(wParam) == EN_CHANGE && !Filling)
                ClampDlgItemInt(dialog, id, 1, kLargestPart);
            return TRUE;
        case IDOK: {
            // A nonzero result for either field keeps the dialog open and the ratio untouched.
            if (ClampDlgItemInt(dialog, kNotesField, 1, kLargestPart) != 0 ||
                ClampDlgItemInt(dialog, kTimeOfField, 1, kLargestPart) != 0)
                return TRUE;
            const UINT notes = GetDlgItemInt(dialog, kNotesField, nullptr, FALSE);
            const UINT timeOf = GetDlgItemInt(dialog, kTimeOfField, nullptr, FALSE);
            // 3 notes in the time of 2 give 3 * 16 + 2 = 50, or 0x32.
            EntryTupletRatio = static_cast<uint16_t>(notes * 16 + timeOf);
            EndDialog(dialog, 1);
            return TRUE;
        }
        default:
            return DialogCommonMessage(dialog, message, wParam);
        }
    }
    default:
        return DialogCommonMessage(dialog, message, wParam);
    }
}

int RunChooseTupletDialog()
{
    return RunDialogWithHelp(kChooseTupletDialog, ChooseTupletDialogProc, kChooseTupletHelp) == 1 ? 1 : 0;
}
