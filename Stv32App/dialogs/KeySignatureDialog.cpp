// Measures > Key Signature: one of the fifteen keys, chosen from a picture
// list, set from the first measure of a range on every staff or on the
// current staff only, the notes moving with the key when asked, the former
// key put back after the range, and double barlines around the change. One
// undoable operation, "Change Key Signature". The New Score wizard runs it
// after Page Setup and goes on with the Time Signature dialog.

#include "dialogs/MeasureDialogs.h"

#include <windows.h>

#include <cstdlib>

#include "dialogs/Dialogs.h"
#include "model/DrumMaps.h"
#include "model/NoteRules.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

KeySignatureChoices KeySignatureSettings;

namespace {

constexpr uint16_t kKeySignatureDialog = 1248;
constexpr uint32_t kKeySignatureHelp = 228;
constexpr int kKeyList = 1240;
constexpr int kMajorName = 1241;
constexpr int kMinorName = 1242;
constexpr int kThisStaffCheck = 1243;
constexpr int kDeleteKeyCheck = 1244;
constexpr int kMoveNotesCheck = 1245;
constexpr int kUpRadio = 1246;
constexpr int kDownRadio = 1247;
constexpr int kIgnoreTranspositionCheck = 1248;
constexpr int kMoveEndingsCheck = 1249;
constexpr int kNoBarlineCheck = 2616;
constexpr unsigned kEndButtonTip = 30008;
constexpr unsigned kIgnoreTranspositionTip = 30009;
constexpr unsigned kMajorNames = 10534;
constexpr unsigned kMinorNames = 10549;
constexpr unsigned kMajorWord = 10564;
constexpr unsigned kMinorWord = 10565;
constexpr uint16_t kChangeKeyOperation = 8;
constexpr uint8_t kDoubleBarline = 6;
constexpr int kKeyCount = 15;
constexpr int kItemOfC = 7;

// Where the accidentals of a key stand, in staff steps below the top line of
// a treble staff, in the order they are written.
constexpr int kFlatSteps[7] = {4, 1, 5, 2, 6, 3, 7};
constexpr int kSharpSteps[7] = {0, 3, -1, 2, 5, 1, 4};
constexpr uint8_t kTrebleClefGlyph = 0x26;
constexpr uint8_t kFlatGlyph = 0x62;
constexpr uint8_t kSharpGlyph = 0x23;
constexpr int kPictureFontSize = 20;

MeasureRangeFields KeyRange;
// The key of the last run, put back by Cancel.
uint16_t KeyAtOpen = 0;

// List items run from seven sharps (item 0) through C (item 7) to seven
// flats (item 14).
int ItemOfKey(unsigned key)
{
    if (key <= 7)
        return static_cast<int>(key) + 7;
    if (key < kKeyCount)
        return kKeyCount - 1 - static_cast<int>(key);
    return kItemOfC;   // no key (deleted) shows C
}

uint16_t KeyOfItem(int item)
{
    if (item < 0 || item >= kKeyCount || item == kItemOfC)
        return 0;
    return static_cast<uint16_t>(item < kItemOfC ? kKeyCount - 1 - item : item - kItemOfC);
}

uint16_t ListKey(HWND dialog)
{
    return KeyOfItem(static_cast<int>(SendDlgItemMessageW(dialog, kKeyList, LB_GETCURSEL, 0, 0)));
}

void SetKeyName(HWND dialog, int field, unsigned name, unsigned word)
{
    wchar_t text[64] = L"";
    const int length = LoadStringW(GetModuleHandleW(nullptr), name, text, 32);
    LoadStringW(GetModuleHandleW(nullptr), word, text + length, 32);
    SetDlgItemTextW(dialog, field, text);
}

// The picture of a key: a treble staff with the key's accidentals, and its
// names beside the list.
void DrawKeyPicture(HWND dialog, const DRAWITEMSTRUCT* item)
{
    const uint16_t key = ListKey(dialog);
    KeySignatureSettings.key = key;
    if (!(item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)))
        return;
    HDC dc = item->hDC;
    const RECT& rect = item->rcItem;
    FillRect(dc, &rect, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    const int saved = SaveDC(dc);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    const int top = rect.top + 20;
    for (int line = 0; line < 5; ++line) {
        MoveToEx(dc, rect.left, top + 5 * line, nullptr);
        LineTo(dc, rect.right - 2, top + 5 * line);
    }
    SelectScoreFont(MusicFontIndex, dc, kPictureFontSize, 0);
    SetTextAlign(dc, TA_BASELINE | TA_LEFT);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    DrawMusicGlyph(dc, rect.left + 5, top + 20, kTrebleClefGlyph);
    const bool sharps = key >= 8;
    const int count = sharps ? key - 7 : key;
    for (int i = 0; i < count; ++i) {
        const int step = sharps ? kSharpSteps[i] : kFlatSteps[i];
        DrawMusicGlyph(dc, rect.left + 20 + 5 * i, top + step * 5 / 2, sharps ? kSharpGlyph : kFlatGlyph);
    }
    RestoreDC(dc, saved);
    SetKeyName(dialog, kMajorName, kMajorNames + key, kMajorWord);
    SetKeyName(dialog, kMinorName, kMinorNames + key, kMinorWord);
}

void EnableMoveEndings(HWND dialog, bool moveNotes)
{
    if (!moveNotes)
        CheckDlgButton(dialog, kMoveEndingsCheck, BST_UNCHECKED);
    EnableWindow(GetDlgItem(dialog, kMoveEndingsCheck), moveNotes);
}

void InitKeySignature(HWND dialog)
{
    const KeySignatureChoices& s = KeySignatureSettings;
    KeyAtOpen = s.key;
    KeyRange = MeasureRangeFields{};
    KeyRange.allowDash = true;
    InitMeasureRange(dialog, KeyRange);
    CheckDlgButton(dialog, kIgnoreTranspositionCheck, s.ignoreTransposition ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, kThisStaffCheck, s.allStaves == 0 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, kMoveNotesCheck, s.moveNotes ? BST_CHECKED : BST_UNCHECKED);
    CheckRadioButton(dialog, kUpRadio, kDownRadio, s.direction == 1 ? kUpRadio : kDownRadio);
    CheckDlgButton(dialog, kMoveEndingsCheck, s.moveNotes && s.moveEndings ? BST_CHECKED : BST_UNCHECKED);
    EnableWindow(GetDlgItem(dialog, kMoveEndingsCheck), s.moveNotes != 0);
    CheckDlgButton(dialog, kDeleteKeyCheck, BST_UNCHECKED);
    HWND list = GetDlgItem(dialog, kKeyList);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (int i = 0; i < kKeyCount; ++i)
        SendMessageW(list, LB_ADDSTRING, 0, 0);
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(ItemOfKey(s.key)), 0);
    FocusDlgItem(dialog, kRangeFirstField);
    AddDialogTooltip(dialog, kRangeEndButton, kEndButtonTip);
    AddDialogTooltip(dialog, kIgnoreTranspositionCheck, kIgnoreTranspositionTip);
}

// The key a staff receives: the chosen key moved against the staff's
// playback transposition unless that is ignored.
int StaffKey(int staff, int key)
{
    if (key < 0 || KeySignatureSettings.ignoreTransposition)
        return key;
    const int transposition = CurrentStaves[staff].transpose;
    if (transposition == 0)
        return key;
    const uint16_t moved = TransposeKeyCode(static_cast<unsigned>(key), -transposition, std::abs(transposition));
    return moved == kNone16 ? key : moved;
}

void ChangeStaffRowKey(int staff, int row, int16_t first, int key)
{
    if (CurrentStaves[staff].clef[row] == kPercussionClef && IsDrumMapAssigned(static_cast<uint8_t>(staff)))
        return;
    const KeySignatureChoices& s = KeySignatureSettings;
    ChangeKeySignature(static_cast<uint8_t>(staff), static_cast<uint8_t>(row), first,
                       key < 0 ? kNone16 : static_cast<uint16_t>(StaffKey(staff, key)),
                       static_cast<uint16_t>(s.direction), s.moveEndings);
}

int RowsOf(int staff)
{
    const int rows = CurrentStaves[staff].rows;
    return rows < 1 ? 1 : (rows > 4 ? 4 : rows);
}

void ApplyKeyChange(HWND dialog, const MeasureRangeFields& range)
{
    ScoreDocument& doc = *CurrentDocument;
    const int16_t lastIndex = static_cast<int16_t>(doc.header.measureCount - 1);
    if (IsDlgButtonChecked(dialog, kNoBarlineCheck) != BST_CHECKED) {
        if (range.first > 0)
            if (MeasureNode* before = DocumentMeasure(range.first - 1))
                before->attr.rightBarline = kDoubleBarline;
        if (range.last < lastIndex)
            if (MeasureNode* last = DocumentMeasure(range.last))
                last->attr.rightBarline = kDoubleBarline;
    }
    const KeySignatureChoices& s = KeySignatureSettings;
    const int key = s.key == kNone16 ? -1 : s.key;
    const uint16_t page = CurrentView ? CurrentView->currentPage : 0;
    PositionPageStaves(page);
    // The keys at the systems' starts live outside the measures the snapshot
    // keeps (the first system's initial keys) or follow from them: undo is
    // told to put the first system's keys back and lay the systems out again.
    if (CurrentUndo && CurrentUndo->holdsUndo)
        CurrentUndo->savedSelection.clefChanged = 1;
    if (s.allStaves) {
        for (int staff = 0; staff < doc.header.staffCount && staff < kMaxStaves; ++staff)
            for (int row = 0; row < RowsOf(staff); ++row)
                ChangeStaffRowKey(staff, row, range.first, key);
    } else if (CurrentView) {
        const int staff = CurrentView->caretStaff;
        const int row = CurrentView->caretRow;
        if (staff < doc.header.staffCount && staff < kMaxStaves && row < RowsOf(staff))
            ChangeStaffRowKey(staff, row, range.first, key);
    }
    doc.header.modified = 1;
    LayOutPageSystems(0);
    PositionPageStaves(page);
}

void KeySignatureOk(HWND dialog)
{
    if (!CheckMeasureRange(dialog, KeyRange))
        return;
    MeasureRangeFields range = KeyRange;
    CommitMeasureRange(range, false);
    KeySignatureChoices& s = KeySignatureSettings;
    s.key = ListKey(dialog);
    s.ignoreTransposition = IsDlgButtonChecked(dialog, kIgnoreTranspositionCheck) == BST_CHECKED;
    s.allStaves = IsDlgButtonChecked(dialog, kThisStaffCheck) != BST_CHECKED;
    s.moveEndings = IsDlgButtonChecked(dialog, kMoveEndingsCheck) == BST_CHECKED;
    if (IsDlgButtonChecked(dialog, kDeleteKeyCheck) == BST_CHECKED)
        s.key = kNone16;
    s.moveNotes = IsDlgButtonChecked(dialog, kMoveNotesCheck) == BST_CHECKED;
    s.direction = static_cast<int16_t>(!s.moveNotes ? 0 : (IsDlgButtonChecked(dialog, kUpRadio) == BST_CHECKED ? 1 : -1));
    RecomputeSelectionBounds();
    MarkSelectedMeasures(range, KeyRangeMarked);
    TransposeRangeLastMeasure = range.last;
    if (CurrentDocument && range.first >= 0 && range.last >= range.first &&
        range.last < CurrentDocument->header.measureCount && TakeUndoSnapshot(kChangeKeyOperation))
        ApplyKeyChange(dialog, range);
    EndDialog(dialog, 1);
}

void KeySignatureCancel(HWND dialog)
{
    if (NewScoreWizardFlag) {
        ResetSelection(0);
        InvalidateScore();
        NewScoreWizardFlag = 0;
    }
    KeySignatureSettings.key = KeyAtOpen;
    EndDialog(dialog, 0);
}

} // namespace

INT_PTR CALLBACK KeySignatureDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        InitKeySignature(dialog);
        return FALSE;
    case WM_MEASUREITEM: {
        auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (!measure || measure->CtlID != kKeyList)
            return FALSE;
        // One item fills the list: the list shows one key at a time.
        RECT client{};
        HWND list = GetDlgItem(dialog, kKeyList);
        if (!list || !GetClientRect(list, &client) || client.bottom <= 0) {
            client = {0, 0, 64, 40};
            MapDialogRect(dialog, &client);
        }
        measure->itemWidth = static_cast<UINT>(client.right);
        measure->itemHeight = static_cast<UINT>(client.bottom > 255 ? 255 : client.bottom);
        SetWindowLongPtrW(dialog, DWLP_MSGRESULT, TRUE);
        return TRUE;
    }
    case WM_DRAWITEM:
        if (wParam == kKeyList) {
            DrawKeyPicture(dialog, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        }
        return MeasureDialogMessage(dialog, message, wParam, lParam);
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        if (id == IDOK) {
            KeySignatureOk(dialog);
            return TRUE;
        }
        if (id == IDCANCEL) {
            KeySignatureCancel(dialog);
            return TRUE;
        }
        if (MeasureRangeCommand(dialog, KeyRange, wParam))
            return TRUE;
        if (id == kMoveNotesCheck && HIWORD(wParam) == BN_CLICKED) {
            EnableMoveEndings(dialog, IsDlgButtonChecked(dialog, kMoveNotesCheck) == BST_CHECKED);
            return TRUE;
        }
        return MeasureDialogMessage(dialog, message, wParam, lParam);
    }
    default:
        return MeasureDialogMessage(dialog, message, wParam, lParam);
    }
}

int RunKeySignatureDialog()
{
    if (!CurrentDocument)
        return 0;
    const int16_t result = RunDialogWithHelp(kKeySignatureDialog, KeySignatureDialogProc, kKeySignatureHelp);
    // The New Score wizard goes on with the meter.
    if (result == 1 && NewScoreWizardFlag)
        RunTimeSignatureDialog();
    return result;
}
