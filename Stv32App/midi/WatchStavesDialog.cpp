// The Watch Staves dialog of the on-screen keyboard: one list item per row of
// every staff; the chosen rows are the staff's keyboard watch bits (bits 0-3
// of its MIDI flags byte), which the keyboard reads while a score plays.

#include <windows.h>

#include <string>

#include "dialogs/Dialogs.h"
#include "midi/MidiServices.h"
#include "midi/StaffMidiDialogs.h"
#include "model/ScoreModel.h"

namespace {

constexpr int kHelpButton = 9;

constexpr int kStaffList = 2561;
constexpr uint8_t kWatchBits = 0x0F;

// Adds the items staff by staff and row by row. StoreWatchList finds them again by counting in the
// same order, so the list box must not sort and both loops must keep the same bounds.
void FillWatchList(HWND dialog)
{
    HWND list = GetDlgItem(dialog, kStaffList);
    const int staves = CurrentDocument ? CurrentDocument->header.staffCount : 0;
    for (int s = 0; s < staves && s < kStaffTableRecords; ++s) {
        const int rows = StaffRowCount(CurrentStaves[s]);
        for (int r = 0; r < rows; ++r) {
            const std::wstring text = StaffRowLabel(s, r);
            const LRESULT item = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
            // A negative item means the string could not be added, so there is nothing to select.
            // A staff with one row is shown by bit 0 alone.
            if (item >= 0 && (CurrentStaves[s].midiFlags & (1u << r)))
                SendMessageW(list, LB_SETSEL, TRUE, item);
        }
    }
}

// The running item number advances once per row across all staves, matching the order in which
// FillWatchList added them.
void StoreWatchList(HWND dialog)
{
    HWND list = GetDlgItem(dialog, kStaffList);
    const int staves = CurrentDocument ? CurrentDocument->header.staffCount : 0;
    int item = 0;
    for (int s = 0; s < staves && s < kStaffTableRecords; ++s) {
        StaffRecord& staff = CurrentStaves[s];
        const int rows = StaffRowCount(staff);
        for (int r = 0; r < rows; ++r, ++item) {
            // LB_GETSEL gives a negative value for an item that doesn't exist, which counts as not
            // chosen.
            const bool chosen = SendMessageW(list, LB_GETSEL, static_cast<WPARAM>(item), 0) > 0;
            // A one-row staff sets or clears all four bits together; otherwise each row has its
            // own. From flags 0x50, a chosen single row gives 0x5F, while choosing only row 1 of
            // two gives 0x52. The upper four bits are kept.
            const uint8_t bits = rows == 1 ? kWatchBits : static_cast<uint8_t>(1u << r);
            staff.midiFlags = static_cast<uint8_t>(chosen ? staff.midiFlags | bits : staff.midiFlags & ~bits);
        }
    }
}

} // namespace

// The staves are written on OK alone, so Cancel leaves their flags as they were.
INT_PTR CALLBACK WatchStavesDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        FillWatchList(dialog);
        return TRUE;
    case WM_CTLCOLORDLG:
        // For this message a dialog procedure returns the brush itself, not TRUE.
        return reinterpret_cast<INT_PTR>(OnCtlColorDialog(reinterpret_cast<HDC>(wParam), dialog));
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            StoreWatchList(dialog);
            EndDialog(dialog, 1);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, 0);
            return TRUE;
        case kHelpButton:
            PostDialogHelp();
            return TRUE;
        }
        break;
    }
    (void)lParam;
    return FALSE;
}
