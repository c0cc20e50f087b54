// The Swing Playback and Change Velocity dialogs: their fields are checked
// as the user types, and OK remembers the settings for the program's run and
// applies them to the selection.

#include "dialogs/Dialogs.h"

#include <cstdio>
#include <cwchar>

#include "model/ScoreModel.h"

namespace {

// Runs two dialogs whose results live in the global SwingSettings and VelocitySettings records.
// Each procedure fills its controls on WM_INITDIALOG and has its fields checked as they change. OK
// copies the controls into the settings record first and then calls the matching Apply function,
// because the apply step takes its parameters from that record. Messages that a procedure does not
// handle itself end in CommonMessage, where Cancel closes the dialog with the settings untouched.
constexpr uint16_t kSwingDialog = 2010;
constexpr uint32_t kSwingHelp = 235;
constexpr int kSwingAmountField = 2011;
constexpr int kFirstUnitRadio = 1122;   // Whole, Half, Quarter, Eighth, 16th, 32nd
constexpr int kLastUnitRadio = 1127;
constexpr int kEighthRadio = 1125;
constexpr int kWholeNoteTicks = 960;
constexpr int kSwingAmountChars = 8;    // 7 characters and the NUL

constexpr uint16_t kVelocityDialog = 1151;
constexpr uint32_t kVelocityHelp = 215;
constexpr int kNoteOnBox = 1140;
constexpr int kNoteOffBox = 1141;
constexpr int kSetRadio = 1142;
constexpr int kPercentRadio = 1143;
constexpr int kRampRadio = 1144;
constexpr int kAddRadio = 1145;
constexpr int kSetField = 1146;
constexpr int kPercentField = 1147;
constexpr int kRampFromField = 1148;
constexpr int kRampToField = 1149;
constexpr int kAddField = 1150;

// Each field of Change Velocity: its range and the radio button (mode) it
// belongs to.
struct VelocityField {
    int field;
    int16_t minimum;
    int16_t maximum;
    // Two rows may name the same radio: both ramp fields belong to kRampRadio.
    int radio;
};
constexpr VelocityField kVelocityFields[] = {
    {kSetField, 1, 127, kSetRadio},
    {kPercentField, 1, 999, kPercentRadio},
    {kRampFromField, 1, 127, kRampRadio},
    {kRampToField, 1, 127, kRampRadio},
    {kAddField, -127, 127, kAddRadio},
};
// The field that takes the caret for each mode.
constexpr int kModeFields[4] = {kSetField, kPercentField, kRampFromField, kAddField};

// Set while WM_INITDIALOG fills the fields, whose change notifications must
// not pick a mode.
bool FillingVelocity = false;

INT_PTR CommonMessage(HWND dialog, UINT message, WPARAM wParam)
{
    // For this message Windows takes the procedure's return value itself as the background brush,
    // so the handle is returned in place of TRUE.
    if (message == WM_CTLCOLORDLG)
        return reinterpret_cast<INT_PTR>(OnCtlColorDialog(reinterpret_cast<HDC>(wParam), dialog));
    if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == kDialogHelpButton) {
        PostDialogHelp();
        return TRUE;
    }
    return FALSE;
}

void SwingOk(HWND dialog)
{
    // The lower limit of 50 is enforced only here. A nonzero result leaves the dialog open and
    // SwingSettings as it was.
    if (ClampDlgItemTenths(dialog, 50.0f, 75.0f))
        return;
    wchar_t text[kSwingAmountChars] = L"";
    GetDlgItemTextW(dialog, kSwingAmountField, text, kSwingAmountChars);
    // The amount is kept in tenths of a percent: "66.7" gives 667. Adding 0.5 rounds, so a product
    // that lands just below 667 is not cut to 666. An entry of 50.0 gives 500, at which
    // SwingMeasure returns without moving anything.
    SwingSettings.amount = static_cast<int16_t>(wcstod(text, nullptr) * 10.0 + 0.5);
    int unit = kWholeNoteTicks;
    // Halves the whole note once for each radio passed: Eighth is the fourth button, so 960 is
    // halved three times to 120. The last radio needs no test, since running out of the loop
    // leaves 960 / 32 = 30, the 32nd.
    for (int radio = kFirstUnitRadio; radio < kLastUnitRadio; ++radio) {
        if (IsDlgButtonChecked(dialog, radio) == BST_CHECKED)
            break;
        unit /= 2;
    }
    SwingSettings.unit = static_cast<int16_t>(unit);
    ApplySwingPlayback();
    EndDialog(dialog, 1);
}

void InitVelocity(HWND dialog)
{
    const VelocitySettingsRecord& s = VelocitySettings;
    FillingVelocity = true;
    CheckDlgButton(dialog, kNoteOnBox, s.changeOn ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, kNoteOffBox, s.changeOff ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemInt(dialog, kSetField, static_cast<UINT>(s.setValue), FALSE);
    SetDlgItemInt(dialog, kPercentField, static_cast<UINT>(s.percent), FALSE);
    SetDlgItemInt(dialog, kRampFromField, static_cast<UINT>(s.rampFrom), FALSE);
    SetDlgItemInt(dialog, kRampToField, static_cast<UINT>(s.rampTo), FALSE);
    // The offset can be negative, so it is widened with its sign and shown with TRUE: -5 appears
    // as "-5" and not as a large unsigned number.
    SetDlgItemInt(dialog, kAddField, static_cast<UINT>(static_cast<int>(s.add)), TRUE);
    FillingVelocity = false;
    // The mode indexes the four entries of kModeFields below, so a value beyond kVelocityAdd falls
    // back to percent.
    const int mode = s.mode <= kVelocityAdd ? s.mode : kVelocityPercent;
    // Adding the mode to kSetRadio works because the radios 1142 to 1145 stand in the order of the
    // modes. VelocityOk relies on the same order when it reads them back.
    CheckRadioButton(dialog, kSetRadio, kAddRadio, kSetRadio + mode);
    FocusDlgItem(dialog, kModeFields[mode]);
}

void VelocityOk(HWND dialog)
{
    VelocitySettingsRecord& s = VelocitySettings;
    s.changeOn = IsDlgButtonChecked(dialog, kNoteOnBox) == BST_CHECKED ? 1 : 0;
    s.changeOff = IsDlgButtonChecked(dialog, kNoteOffBox) == BST_CHECKED ? 1 : 0;
    // If no radio is checked, the mode keeps its former value.
    for (int mode = kVelocitySet; mode <= kVelocityAdd; ++mode)
        if (IsDlgButtonChecked(dialog, kSetRadio + mode) == BST_CHECKED)
            s.mode = static_cast<uint8_t>(mode);
    // All five numbers are stored whatever the mode, so the values of the other modes reappear
    // when the dialog is next opened. The change itself uses only those of s.mode.
    s.setValue = static_cast<int16_t>(GetDlgItemInt(dialog, kSetField, nullptr, FALSE));
    s.percent = static_cast<int16_t>(GetDlgItemInt(dialog, kPercentField, nullptr, FALSE));
    s.rampFrom = static_cast<int16_t>(GetDlgItemInt(dialog, kRampFromField, nullptr, FALSE));
    s.rampTo = static_cast<int16_t>(GetDlgItemInt(dialog, kRampToField, nullptr, FALSE));
    // Read as signed, to match the field's range of -127 to 127.
    s.add = static_cast<int16_t>(static_cast<int>(GetDlgItemInt(dialog, kAddField, nullptr, TRUE)));
    ApplyVelocityChange();
    EndDialog(dialog, 1);
}

} // namespace

INT_PTR CALLBACK SwingPlaybackDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    if (message == WM_INITDIALOG) {
        CheckRadioButton(dialog, kFirstUnitRadio, kLastUnitRadio, kEighthRadio);
        wchar_t text[32];
        // Turns the stored tenths back into a percentage with one decimal: 667 becomes "66.7".
        swprintf(text, 32, L"%.1f", SwingSettings.amount / 10.0);
        SetDlgItemTextW(dialog, kSwingAmountField, text);
        return TRUE;
    }
    if (message == WM_COMMAND) {
        // The notification code is not tested, so every notification from the field runs the
        // check, not just a change of text.
        if (LOWORD(wParam) == kSwingAmountField) {
            // The lower limit is 0 while typing, because the "6" on the way to "66.7" is below 50.
            // SwingOk applies the real minimum.
            ClampDlgItemTenths(dialog, 0.0f, 75.0f);
            return TRUE;
        }
        if (LOWORD(wParam) == IDOK) {
            SwingOk(dialog);
            return TRUE;
        }
    }
    return CommonMessage(dialog, message, wParam);
}

INT_PTR CALLBACK VelocityDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    if (message == WM_INITDIALOG) {
        InitVelocity(dialog);
        // InitVelocity has already put the focus on the field of the current mode; returning TRUE
        // would let Windows move it to the default control.
        return FALSE;
    }
    if (message != WM_COMMAND)
        return CommonMessage(dialog, message, wParam);
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    if (id == IDOK) {
        VelocityOk(dialog);
        return TRUE;
    }
    // Choosing a mode moves the caret to its field; for Ramp that is the "from" field.
    if (id >= kSetRadio && id <= kAddRadio && code == BN_CLICKED) {
        FocusDlgItem(dialog, kModeFields[id - kSetRadio]);
        return TRUE;
    }
    for (const VelocityField& field : kVelocityFields) {
        if (id != field.field)
            continue;
        // Typing in a field also selects its mode, so the user need not click the radio first.
        if (code == EN_CHANGE && !FillingVelocity) {
            ClampDlgItemInt(dialog, field.field, field.minimum, field.maximum);
            CheckRadioButton(dialog, kSetRadio, kAddRadio, field.radio);
        }
        return TRUE;
    }
    return CommonMessage(dialog, message, wParam);
}

int RunSwingPlaybackDialog()
{
    // Returns 0 without opening the dialog, the same value that Cancel passes to EndDialog.
    if (!CurrentDocument)
        return 0;
    return RunDialogWithHelp(kSwingDialog, SwingPlaybackDialogProc, kSwingHelp);
}

int RunVelocityDialog()
{
    if (!CurrentDocument)
        return 0;
    return RunDialogWithHelp(kVelocityDialog, VelocityDialogProc, kVelocityHelp);
}
