// The name a list of staff rows shows for one row: the staff's name, or
// "Staff n" for an unnamed staff, with the row's suffix ("-upper", "-middle",
// "-middle 2", "-lower") when the staff has several rows.

#include <windows.h>

#include <cwchar>
#include <string>

#include "dialogs/Dialogs.h"
#include "model/ScoreModel.h"

namespace {

constexpr UINT kUnnamedStaffText = 10618;   // "Staff %d"
constexpr UINT kUpperRowText = 10923;       // "-upper", then "-middle", "-middle 2"
constexpr UINT kLowerRowText = 10926;       // "-lower"

std::wstring LoadSuffix(UINT id)
{
    wchar_t text[32] = L"";
    LoadStringW(GetModuleHandleW(nullptr), id, text, 32);
    return text;
}

} // namespace

int StaffRowCount(const StaffRecord& staff)
{
    return staff.rows < 1 ? 1 : (staff.rows > 4 ? 4 : staff.rows);
}

std::wstring StaffRowLabel(int staffIndex, int row)
{
    const StaffRecord& staff = CurrentStaves[staffIndex];
    std::wstring text;
    if (staff.name[0]) {
        // A name read from a file need not end within its field.
        text.assign(staff.name, wcsnlen(staff.name, sizeof staff.name / sizeof staff.name[0]));
    } else {
        wchar_t format[32] = L"Staff %d";
        LoadStringW(GetModuleHandleW(nullptr), kUnnamedStaffText, format, 32);
        wchar_t number[64] = L"";
        _snwprintf(number, 63, format, staffIndex + 1);
        text = number;
    }
    const int rows = StaffRowCount(staff);
    if (rows > 1)
        text += LoadSuffix(row == rows - 1 ? kLowerRowText : kUpperRowText + static_cast<UINT>(row));
    return text;
}
