// The Staff Sheet's two staff dialogs: Staff Name (the name printed at the
// left of the staff's systems, its alignment and offset, and the font of all
// staff names) and Set Staff Size (one of four sizes for each row of the
// staff, or for every staff of the score).

#include "dialogs/Dialogs.h"
#include "dialogs/PanelDialogs.h"

#include <algorithm>
#include <cwchar>

#include "frame/Frame.h"
#include "model/ScoreModel.h"

// Runs two modal dialogs that edit one staff's record. For the name, RunStaffNameDialog lends the
// dialog working copies of the text and font and copies them back only after OK, while
// AcceptStaffName writes alignment and offsets straight into the record. For the size, the dialog
// keeps the staff index and row count in window properties and holds the radios and the Size field
// in step; OK stores the sizes in one or all staff records, then copies them into every system's
// entries and lays the pages out again. The staff index is validated on opening and again before
// anything is written.
int32_t StaffSizeAllStaves = 1;

namespace {

// --- Staff Name -------------------------------------------------------------

constexpr uint16_t kStaffNameDialog = 1385;
constexpr uint32_t kStaffNameHelpTopic = 268;
constexpr int kNameField = 1051;
constexpr int kFontButton = 1002;
constexpr int kAlignmentList = 2655;
constexpr int kOffsetXField = 2656;
constexpr int kOffsetYField = 2657;
// Characters the name field takes while typing, and the characters kept.
constexpr int kTypedNameChars = 160;
// One more character is needed for the terminator, so the name buffers must hold at least 64.
constexpr int kKeptNameChars = 63;

// The name-flag values of the three alignments, in the list's order.
constexpr uint8_t kAlignLeft = 2;
constexpr uint8_t kAlignCenter = 4;
constexpr uint8_t kAlignRight = 8;
// Indexed by the list's selection, so the list must show the names in the order they are added; a
// sorted list would put Center first and pair it with the wrong flag.
constexpr uint8_t kAlignmentFlags[3] = {kAlignLeft, kAlignCenter, kAlignRight};
constexpr const wchar_t* kAlignmentNames[3] = {L"Left", L"Center", L"Right"};

constexpr int kNameCapacity = sizeof(StaffRecord::name) / sizeof(wchar_t);
// The name the dialog shows and hands back.
wchar_t StaffNameText[kNameCapacity];

// Guards each use of a staff index. The count is capped at kMaxStaves, so a larger staffCount in
// the document cannot lead past the staff array.
bool ValidStaff(int staff)
{
    return CurrentDocument && CurrentStaves && CurrentSettings && staff >= 0 &&
           staff < std::min<int>(CurrentDocument->header.staffCount, kMaxStaves);
}

int16_t SignedField(HWND dialog, int field)
{
    BOOL number = FALSE;
    const int value = static_cast<int>(GetDlgItemInt(dialog, field, &number, TRUE));
    // An empty or unreadable field counts as 0, and a number too large for 16 bits is held at the
    // limit: 40000 becomes 32767.
    return static_cast<int16_t>(number ? std::clamp(value, -32768, 32767) : 0);
}

void OpenStaffName(HWND dialog, int staff)
{
    // AcceptStaffName reads the index back from this slot when OK is pressed.
    SetWindowLongPtrW(dialog, DWLP_USER, staff);
    const StaffRecord& record = CurrentStaves[staff];
    SendDlgItemMessageW(dialog, kNameField, EM_LIMITTEXT, kTypedNameChars, 0);
    SetDlgItemTextW(dialog, kNameField, StaffNameText);
    for (const wchar_t* name : kAlignmentNames)
        SendDlgItemMessageW(dialog, kAlignmentList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    // Left is tested first, then Center; a record with neither flag shows as Right. A nameAlign of
    // 4 gives list index 1.
    const int alignment = (record.nameAlign & kAlignLeft) ? 0 : (record.nameAlign & kAlignCenter) ? 1 : 2;
    SendDlgItemMessageW(dialog, kAlignmentList, CB_SETCURSEL, alignment, 0);
    SetDlgItemInt(dialog, kOffsetXField, static_cast<UINT>(record.nameX), TRUE);
    SetDlgItemInt(dialog, kOffsetYField, static_cast<UINT>(record.nameY), TRUE);
    FocusDlgItem(dialog, kNameField);
}

void AcceptStaffName(HWND dialog)
{
    const int staff = static_cast<int>(GetWindowLongPtrW(dialog, DWLP_USER));
    // Reads at most 63 characters and the terminator, so a longer typed name is cut here. The text
    // reaches the record later, in RunStaffNameDialog.
    GetDlgItemTextW(dialog, kNameField, StaffNameText, kKeptNameChars + 1);
    if (!ValidStaff(staff))
        return;
    StaffRecord& record = CurrentStaves[staff];
    const LRESULT chosen = SendDlgItemMessageW(dialog, kAlignmentList, CB_GETCURSEL, 0, 0);
    // With nothing selected the list returns -1, which falls back to Left.
    const uint8_t alignment = chosen >= 0 && chosen < 3 ? kAlignmentFlags[chosen] : kAlignLeft;
    // Only the three alignment bits are replaced. For example, 21 (16 + 4 + 1) with Right chosen
    // becomes 17 after clearing, then 25.
    record.nameAlign = static_cast<uint8_t>((record.nameAlign & ~(kAlignLeft | kAlignCenter | kAlignRight)) | alignment);
    record.nameX = SignedField(dialog, kOffsetXField);
    record.nameY = SignedField(dialog, kOffsetYField);
}

// --- Set Staff Size ---------------------------------------------------------

constexpr uint16_t kStaffSizeDialog = 1360;
constexpr uint32_t kStaffSizeHelpTopic = 269;
constexpr int kAllStavesBox = 1361;
constexpr int kSizeField = 1362;
constexpr int kFirstSizeRadio = 1363;    // row r, size s: 1363 + 4r + s
// 1378, directly below the first row label, so the radio range test in the dialog procedure cannot
// catch a label.
constexpr int kLastSizeRadio = kFirstSizeRadio + 15;
constexpr int kFirstRowLabel = 1379;     // row r: 1379 + r
constexpr int kRows = 4;
constexpr int kSizes = 4;
constexpr const wchar_t* kStaffProperty = L"TRACK";
constexpr const wchar_t* kRowsProperty = L"MAXHANDS";

// Set while a radio writes the Size field, so that the field's change is not
// taken for typing.
bool SizeFieldFromRadio = false;

int Property(HWND dialog, const wchar_t* name)
{
    return static_cast<int>(reinterpret_cast<intptr_t>(GetPropW(dialog, name)));
}

int RowCount(HWND dialog)
{
    // A missing property reads as 0 and so counts as one row.
    return std::clamp(Property(dialog, kRowsProperty), 1, kRows);
}

// Windows expects a window's properties to be removed before it is destroyed. Call this only after
// AcceptStaffSize, which still reads both.
void ForgetStaff(HWND dialog)
{
    RemovePropW(dialog, kStaffProperty);
    RemovePropW(dialog, kRowsProperty);
}

void WriteSizeField(HWND dialog, int size)
{
    // SetDlgItemInt sends EN_CHANGE before it returns. Without the flag, clicking a radio in row 2
    // would come back as typing and change row 0 as well.
    SizeFieldFromRadio = true;
    // Sizes are stored from 0 and shown from 1, so size 2 appears as 3.
    SetDlgItemInt(dialog, kSizeField, static_cast<UINT>(size + 1), FALSE);
    SizeFieldFromRadio = false;
}

// The size whose radio is checked in a row, -1 when none is.
int CheckedSize(HWND dialog, int row)
{
    for (int size = 0; size < kSizes; ++size)
        if (IsDlgButtonChecked(dialog, kFirstSizeRadio + kSizes * row + size) == BST_CHECKED)
            return size;
    return -1;
}

void OpenStaffSize(HWND dialog, int staff)
{
    const StaffRecord& record = CurrentStaves[staff];
    const int rows = std::clamp<int>(record.rows, 1, kRows);
    SetPropW(dialog, kStaffProperty, reinterpret_cast<HANDLE>(static_cast<intptr_t>(staff)));
    SetPropW(dialog, kRowsProperty, reinterpret_cast<HANDLE>(static_cast<intptr_t>(rows)));
    for (int row = 0; row < kRows; ++row) {
        const int first = kFirstSizeRadio + kSizes * row;
        if (row < rows) {
            // The mask keeps the size within 0 to 3, so the checked radio always belongs to this
            // row.
            CheckRadioButton(dialog, first, first + kSizes - 1, first + (record.size[row] & 3));
            continue;
        }
        // Rows the staff does not have are greyed with their label, and none of their radios is
        // checked.
        for (int size = 0; size < kSizes; ++size)
            EnableWindow(GetDlgItem(dialog, first + size), FALSE);
        EnableWindow(GetDlgItem(dialog, kFirstRowLabel + row), FALSE);
    }
    CheckDlgButton(dialog, kAllStavesBox, StaffSizeAllStaves ? BST_CHECKED : BST_UNCHECKED);
    WriteSizeField(dialog, record.size[0] & 3);
    FocusDlgItem(dialog, kSizeField);
}

// Lays the systems out again after the staves' sizes changed: every staff
// row's entry in every system takes its staff's size.
void ApplySizesToSystems()
{
    const bool linear = CurrentView && CurrentView->linearView;
    // The layout below is done in page view. Linear view is left first and entered again at the
    // end, so the user finds the same view.
    if (linear)
        ToggleLinearView();
    const int staves = std::min<int>(CurrentDocument->header.staffCount, kMaxStaves);
    for (SystemNode* system = CurrentDocument->header.systemHead.next; system; system = system->next) {
        const int entries = SystemEntryCount(system);
        // Counts rows through all staves, since a system's entries lie staff after staff, row
        // after row. With staves of 2, 1 and 3 rows, the third staff starts at entry 3.
        int index = 0;
        for (int staff = 0; staff < staves; ++staff) {
            const int rows = std::clamp<int>(CurrentStaves[staff].rows, 1, kRows);
            // The index advances even where a system has fewer entries than the staves have rows;
            // the surplus rows are skipped without a write.
            for (int row = 0; row < rows; ++row, ++index)
                if (index < entries)
                    system->entries[index].size = CurrentStaves[staff].size[row];
        }
    }
    MeasureStaffNames(1);
    LayOutPageSystems(0);
    if (CurrentView)
        PositionPageStaves(CurrentView->currentPage);
    if (linear)
        ToggleLinearView();
}

void AcceptStaffSize(HWND dialog)
{
    StaffSizeAllStaves = IsDlgButtonChecked(dialog, kAllStavesBox) == BST_CHECKED ? 1 : 0;
    // The properties must still be present here, which is why the dialog procedure calls
    // ForgetStaff afterwards.
    const int staff = Property(dialog, kStaffProperty);
    if (!ValidStaff(staff))
        return;
    StaffRecord& record = CurrentStaves[staff];
    const int rows = RowCount(dialog);
    uint8_t sizes[kRows];
    for (int row = 0; row < kRows; ++row) {
        const int checked = row < rows ? CheckedSize(dialog, row) : -1;
        // A row with no radio checked keeps its old size, and rows beyond the staff's own take the
        // size of row 0. Two rows set to 3 and 1 give 3, 1, 3, 3. There is at least one row, so
        // sizes[0] is filled before it is reused.
        sizes[row] = static_cast<uint8_t>(checked >= 0 ? checked : row < rows ? (record.size[row] & 3) : sizes[0]);
    }
    memcpy(record.size, sizes, sizeof sizes);
    // All four sizes are copied, so a staff with more rows than the edited one gets row 0's size
    // in its extra rows.
    if (StaffSizeAllStaves) {
        const int staves = std::min<int>(CurrentDocument->header.staffCount, kMaxStaves);
        for (int other = 0; other < staves; ++other)
            memcpy(CurrentStaves[other].size, sizes, sizeof sizes);
    }
    ApplySizesToSystems();
}

} // namespace

// --- Staff Name -------------------------------------------------------------

INT_PTR CALLBACK StaffNameDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        // An index that is not valid closes the dialog with 0 before any record is read.
        if (!ValidStaff(static_cast<int>(lParam))) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        OpenStaffName(dialog, static_cast<int>(lParam));
        return FALSE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            AcceptStaffName(dialog);
            EndDialog(dialog, 1);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, 0);
            return TRUE;
        // The choice changes only SharedTextStyle; the document's style is replaced by
        // RunStaffNameDialog after OK, so Cancel drops it.
        case kFontButton:
            // The font of every staff name.
            ChooseTextFont(dialog, &SharedTextStyle);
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

int RunStaffNameDialog(int staff)
{
    if (!ValidStaff(staff))
        return 0;
    wmemset(StaffNameText, 0, kNameCapacity);
    // The buffer is zeroed first and one character is left free, so the text ends properly even
    // when the stored name fills its whole field.
    wcsncpy(StaffNameText, CurrentStaves[staff].name, kNameCapacity - 1);
    SharedTextStyle = CurrentSettings->staffNameStyle;
    const int16_t result = RunDialogWithHelp(kStaffNameDialog, StaffNameDialogProc, kStaffNameHelpTopic, nullptr, staff);
    // The staff is checked again because the document was out of this function's hands while the
    // dialog ran. Any result but 1 leaves name and font as they were.
    if (result != 1 || !ValidStaff(staff))
        return 0;
    StaffRecord& record = CurrentStaves[staff];
    // Clearing the whole field first leaves no remains of a longer old name and supplies the
    // terminator after 63 copied characters.
    wmemset(record.name, 0, kNameCapacity);
    wcsncpy(record.name, StaffNameText, kKeptNameChars);
    CurrentSettings->staffNameStyle = SharedTextStyle;
    return 1;
}

// --- Set Staff Size ---------------------------------------------------------

void SetRowSizeRadios(HWND dialog, int row, int size)
{
    // Also catches the Size field: a value of 0 arrives here as size -1 and changes nothing.
    if (row < 0 || row >= kRows || size < 0 || size >= kSizes)
        return;
    // With the all-staves box ticked, one choice sets every row this staff has, not just the row
    // clicked.
    const bool every = IsDlgButtonChecked(dialog, kAllStavesBox) == BST_CHECKED;
    const int first = every ? 0 : row;
    const int last = every ? RowCount(dialog) - 1 : row;
    for (int r = first; r <= last; ++r) {
        const int radio = kFirstSizeRadio + kSizes * r;
        CheckRadioButton(dialog, radio, radio + kSizes - 1, radio + size);
    }
}

INT_PTR CALLBACK StaffSizeDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        if (!ValidStaff(static_cast<int>(lParam))) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        OpenStaffSize(dialog, static_cast<int>(lParam));
        return FALSE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        if (id >= kFirstSizeRadio && id <= kLastSizeRadio) {
            if (HIWORD(wParam) == BN_CLICKED) {
                // Radio 1372 is 9 above the first, which gives size 1 (9 % 4) in row 2 (9 / 4).
                const int size = (id - kFirstSizeRadio) % kSizes;
                SetRowSizeRadios(dialog, (id - kFirstSizeRadio) / kSizes, size);
                WriteSizeField(dialog, size);
                FocusDlgItem(dialog, kSizeField);
            }
            return TRUE;
        }
        switch (id) {
        case kSizeField:
            if (HIWORD(wParam) == EN_CHANGE && !SizeFieldFromRadio) {
                // The clamp runs before the value is read, so the radios follow the corrected
                // number. A typed size goes to row 0, or to every row when the all-staves box is
                // ticked.
                ClampDlgItemInt(dialog, kSizeField, 1, kSizes);
                BOOL number = FALSE;
                const int value = static_cast<int>(GetDlgItemInt(dialog, kSizeField, &number, FALSE));
                if (number)
                    SetRowSizeRadios(dialog, 0, value - 1);
            }
            return TRUE;
        case IDOK:
            AcceptStaffSize(dialog);
            ForgetStaff(dialog);
            EndDialog(dialog, 1);
            return TRUE;
        case IDCANCEL:
            ForgetStaff(dialog);
            EndDialog(dialog, 0);
            return TRUE;
        default:
            break;
        }
        break;
    }
    default:
        break;
    }
    return DialogCommonMessage(dialog, message, wParam);
}

// Returns 1 only after OK; Cancel, an invalid staff and any other dialog result give 0.
int RunStaffSizeDialog(int staff)
{
    if (!ValidStaff(staff))
        return 0;
    return RunDialogWithHelp(kStaffSizeDialog, StaffSizeDialogProc, kStaffSizeHelpTopic, nullptr, staff) == 1 ? 1 : 0;
}
