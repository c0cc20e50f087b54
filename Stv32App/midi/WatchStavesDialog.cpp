// The Watch Staves dialog of the on-screen keyboard: one list item per row of
// every staff; the chosen rows are the staff's keyboard watch bits (bits 0-3
// of its MIDI flags byte), which the keyboard reads while a score plays.

#include <windows.h>

#include <cwchar>

#include "dialogs/Dialogs.h"
#include "midi/MidiServices.h"
#include "midi/StaffMidiDialogs.h"
#include "model/ScoreModel.h"

namespace {

constexpr int kHelpButton = 9;

constexpr int kStaffList = 2561;
constexpr int kUnnamedStaffText = 10618;     // "Staff %d"
constexpr int kUpperRowText = 10923;         // "-upper", then "-middle", "-middle 2"
constexpr int kLowerRowText = 10926;         // "-lower"
constexpr uint8_t kWatchBits = 0x0F;

int StaffRows(const StaffRecord& staff)
{
    return staff.rows < 1 ? 1 : (staff.rows > 4 ? 4 : staff.rows);
}

void WatchItemText(int staffIndex, int row, wchar_t* text, int capacity)
{
    const StaffRecord& staff = CurrentStaves[staffIndex];
    text[0] = L'\0';
    if (staff.name[0]) {
        wcsncpy(text, staff.name, static_cast<size_t>(capacity) - 1);
        text[capacity - 1] = L'\0';
    } else {
        wchar_t format[32] = L"Staff %d";
        LoadStringW(GetModuleHandleW(nullptr), kUnnamedStaffText, format, 32);
        _snwprintf(text, static_cast<size_t>(capacity) - 1, format, staffIndex + 1);
        text[capacity - 1] = L'\0';
    }
    const int rows = StaffRows(staff);
    if (rows < 2)
        return;
    const int suffix = row == rows - 1 ? kLowerRowText : kUpperRowText + row;
    wchar_t rowText[32] = L"";
    LoadStringW(GetModuleHandleW(nullptr), static_cast<UINT>(suffix), rowText, 32);
    const size_t used = wcslen(text);
    if (used + 1 < static_cast<size_t>(capacity))
        wcsncat(text, rowText, static_cast<size_t>(capacity) - 1 - used);
}

void FillWatchList(HWND dialog)
{
    HWND list = GetDlgItem(dialog, kStaffList);
    const int staves = CurrentDocument ? CurrentDocument->header.staffCount : 0;
    for (int s = 0; s < staves && s < kStaffTableRecords; ++s) {
        const int rows = StaffRows(CurrentStaves[s]);
        for (int r = 0; r < rows; ++r) {
            wchar_t text[1100];
            WatchItemText(s, r, text, 1100);
            const LRESULT item = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
            if (item >= 0 && (CurrentStaves[s].midiFlags & (1u << r)))
                SendMessageW(list, LB_SETSEL, TRUE, item);
        }
    }
}

void StoreWatchList(HWND dialog)
{
    HWND list = GetDlgItem(dialog, kStaffList);
    const int staves = CurrentDocument ? CurrentDocument->header.staffCount : 0;
    int item = 0;
    for (int s = 0; s < staves && s < kStaffTableRecords; ++s) {
        StaffRecord& staff = CurrentStaves[s];
        const int rows = StaffRows(staff);
        for (int r = 0; r < rows; ++r, ++item) {
            const bool chosen = SendMessageW(list, LB_GETSEL, static_cast<WPARAM>(item), 0) > 0;
            const uint8_t bits = rows == 1 ? kWatchBits : static_cast<uint8_t>(1u << r);
            staff.midiFlags = static_cast<uint8_t>(chosen ? staff.midiFlags | bits : staff.midiFlags & ~bits);
        }
    }
}

} // namespace

INT_PTR CALLBACK WatchStavesDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        FillWatchList(dialog);
        return TRUE;
    case WM_CTLCOLORDLG:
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
