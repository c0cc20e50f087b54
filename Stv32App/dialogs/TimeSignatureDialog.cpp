// Measures > Time Signature: the meter of a run of measures, one of six
// common meters shown as pictures or any other typed as two numbers, the
// metronome clicks of a measure, whether the meter is hidden and whether the
// first measure of the range is a pickup bar. One undoable operation, "Change
// Time Signature". The New Score wizard runs it after the key and goes on
// with Text Elements.

#include "dialogs/MeasureDialogs.h"

#include <windows.h>

#include "dialogs/Dialogs.h"
#include "frame/Frame.h"
#include "model/LabelTexts.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

// Shows the meter, clicks and flags of a range's first measure and, on OK, writes a new meter over
// that range. ChosenMeter decides where the meter comes from: a nonzero value names a row of
// kMeterPictures, zero means the two typed fields. Opening fills the controls under Filling, then
// the command handler keeps pictures, fields and clicks in step. OK checks the range, commits it
// on a copy, reads the meter, marks the measures and takes the undo snapshot before WriteMeter
// touches the score. RunTimeSignatureDialog starts it and continues or ends the New Score wizard.
constexpr uint16_t kTimeSignatureDialog = 1084;
constexpr uint32_t kTimeSignatureHelp = 226;
constexpr int kUpperField = 1073;
constexpr int kLowerField = 1074;
// The six picture buttons must keep consecutive numbers, because WM_DRAWITEM recognises them by
// this range.
constexpr int kFirstPicture = 1075;
constexpr int kLastPicture = 1080;
constexpr int kOtherCheck = 1081;
constexpr int kClicksField = 1082;
constexpr int kHideMeterCheck = 1083;
constexpr int kPickupCheck = 1085;
// A picture button shows the bitmap of its control number less this.
constexpr int kPictureBitmapOffset = 295;
constexpr uint16_t kChangeTimeOperation = 9;
constexpr int16_t kBadLowerAlert = 8;
constexpr int16_t kBadClicksAlert = 9;
// Gives a quarter note 240 ticks. Each lower number that IsNoteValue accepts divides 960 evenly,
// down to 30 ticks for a thirty-second, so measure lengths come out exact.
constexpr int kWholeNoteTicks = 960;
// The bit of the score header's numbering[0] that goes with a pickup as the score's first measure.
constexpr uint8_t kPickupNumbering = 0x01;

// Ties a button to the meter it writes. A symbol of 0 means the meter is drawn as numbers, and
// clicks is only the proposal put in the clicks field when the button is pressed.
struct MeterPicture {
    int button;
    uint8_t upper;
    uint8_t lower;
    uint8_t symbol;
    int clicks;
};
// The pictures 1075, 1076 and 1079 are all 4/4 and differ in symbol or clicks, so a lookup by
// numbers alone would be ambiguous.
constexpr MeterPicture kMeterPictures[] = {
    {1075, 4, 4, 'c', 4}, {1076, 4, 4, 'C', 2}, {1077, 2, 4, 0, 2},
    {1078, 3, 4, 0, 3},   {1079, 4, 4, 0, 4},   {1080, 6, 8, 0, 2},
};

// The range as the dialog's fields hold it. It stays in measure numbers while the dialog is open;
// TimeSignatureOk commits only a copy.
MeasureRangeFields TimeRange;
// The chosen picture button; 0 while "Other" is chosen.
int16_t ChosenMeter = 0;
// Set while InitTimeSignature fills the fields. Setting an edit field's text sends EN_CHANGE at
// once, which would otherwise run MeterTyped, switch to "Other" and replace the measure's own
// clicks with a proposal.
bool Filling = false;

const MeterPicture* PictureOf(int button)
{
    for (const MeterPicture& picture : kMeterPictures)
        if (picture.button == button)
            return &picture;
    return nullptr;
}

// Finds the button for a stored meter. The symbol is tested first, and the number search skips
// pictures with a symbol, so 4/4 without one gives 1079. A meter such as 5/4 matches nothing and
// returns 0, which selects "Other".
int PictureOfMeter(const MeasureAttributes& attr)
{
    if (attr.timeSymbol == 'c')
        return 1075;
    if (attr.timeSymbol != 0)
        return 1076;
    for (const MeterPicture& picture : kMeterPictures)
        if (picture.symbol == 0 && picture.upper == attr.beats && picture.lower == attr.beatValue)
            return picture.button;
    return 0;
}

void RepaintPicture(HWND dialog, int button)
{
    if (HWND control = button ? GetDlgItem(dialog, button) : nullptr)
        InvalidateRect(control, nullptr, TRUE);
}

// Makes a picture, or "Other" for 0, the current choice. ChosenMeter must change before the
// repaint, since DrawMeterPicture compares against it; both the old and the new button are
// invalidated so that one pops up and the other goes down.
void ChooseMeter(HWND dialog, int button)
{
    const int old = ChosenMeter;
    ChosenMeter = static_cast<int16_t>(button);
    CheckDlgButton(dialog, kOtherCheck, button ? BST_UNCHECKED : BST_CHECKED);
    RepaintPicture(dialog, old);
    RepaintPicture(dialog, button);
}

// Reads a field as a number, with 0 standing for an empty or unreadable one. ReadMeter relies on
// this: 0 is neither a valid note value nor a valid click count.
int FieldValue(HWND dialog, int field)
{
    BOOL number = FALSE;
    const int value = static_cast<int>(GetDlgItemInt(dialog, field, &number, TRUE));
    return number ? value : 0;
}

// The clicks a typed meter suggests: compound meters count dotted beats,
// even meters of short notes count pairs, others every note.
int ProposedClicks(int upper, int lower)
{
    // 6/8 gives 2 clicks and 9/8 gives 3, while 3/4 and 6/4 fail the test on the lower number and
    // keep 3 and 6.
    if (upper % 3 == 0 && lower > 4)
        return upper / 3;
    // Reached only when the compound rule did not apply: 4/8 gives 2, but 7/8 falls through to 7.
    if (upper % 2 == 0 && lower >= 8)
        return upper / 2;
    return upper;
}

// Typing in either number field abandons a chosen picture, then proposes clicks for the typed
// meter.
void MeterTyped(HWND dialog)
{
    if (ChosenMeter)
        ChooseMeter(dialog, 0);
    else
        CheckDlgButton(dialog, kOtherCheck, BST_CHECKED);
    if (ClampDlgItemInt(dialog, kUpperField, 1, 16) != 0 || ClampDlgItemInt(dialog, kLowerField, 1, 32) != 0)
        return;   // the corrected field's own change notification proposes the clicks
    const int clicks = ProposedClicks(FieldValue(dialog, kUpperField), FieldValue(dialog, kLowerField));
    SetDlgItemInt(dialog, kClicksField, static_cast<UINT>(clicks), FALSE);
}

void InitTimeSignature(HWND dialog)
{
    Filling = true;
    RecomputeSelectionBounds();
    TimeRange = MeasureRangeFields{};
    InitMeasureRange(dialog, TimeRange);
    // Before the commit the range holds measure numbers, so the first one is converted to an index
    // here.
    const MeasureAttributes& attr = GetMeasureNode(MeasureIndexFromNumber(TimeRange.first))->attr;
    SetDlgItemInt(dialog, kUpperField, attr.beats, FALSE);
    SetDlgItemInt(dialog, kLowerField, attr.beatValue, FALSE);
    // Clicks are not stored but derived from the tick lengths: a 6/8 measure of 720 ticks with
    // beats of 360 shows 2. Without a beat length the upper number is shown, which also avoids
    // dividing by zero.
    SetDlgItemInt(dialog, kClicksField, attr.beatTicks ? attr.measureTicks / attr.beatTicks : attr.beats, FALSE);
    CheckDlgButton(dialog, kHideMeterCheck, (attr.flags & kMeasureMeterHidden) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, kPickupCheck, (attr.flags & kMeasurePickup) ? BST_CHECKED : BST_UNCHECKED);
    ChosenMeter = static_cast<int16_t>(PictureOfMeter(attr));
    CheckDlgButton(dialog, kOtherCheck, ChosenMeter ? BST_UNCHECKED : BST_CHECKED);
    FocusDlgItem(dialog, kRangeFirstField);
    Filling = false;
}

void DrawMeterPicture(const DRAWITEMSTRUCT* item)
{
    // Focus and selection changes need no drawing of their own; a new choice invalidates the
    // button and arrives as a full redraw.
    if (!item || !(item->itemAction & ODA_DRAWENTIRE))
        return;
    const int id = static_cast<int>(item->CtlID);
    const bool chosen = id == ChosenMeter;
    RECT rect = item->rcItem;
    FillRect(item->hDC, &rect, GetSysColorBrush(COLOR_BTNFACE));
    Draw3DFrame(&rect, item->hDC, chosen ? 0 : 1);
    int x = rect.left + 12;
    int y = rect.top + 6;
    if (id == 1075) {
        x = rect.left + 10;
        y = rect.top + 9;
    } else if (id == 1076) {
        x = rect.left + 10;
        y = rect.top + 7;
    }
    // The picture of the chosen button moves one pixel right and down to look pressed in.
    if (chosen) {
        ++x;
        ++y;
    }
    DrawBitmapResource(item->hDC, static_cast<uint16_t>(id - kPictureBitmapOffset), x, y, SRCCOPY);
}

struct Meter {
    int upper;
    int lower;
    uint8_t symbol;
    int clicks;
};

bool IsNoteValue(int lower)
{
    return lower == 1 || lower == 2 || lower == 4 || lower == 8 || lower == 16 || lower == 32;
}

// The meter the dialog holds; false, with the field corrected or the alert
// shown and the field focused, when it cannot be written.
bool ReadMeter(HWND dialog, Meter* meter)
{
    // A chosen picture overrides the number fields, which may still show another meter because
    // pressing a picture does not update them.
    if (const MeterPicture* picture = PictureOf(ChosenMeter)) {
        meter->upper = picture->upper;
        meter->lower = picture->lower;
        meter->symbol = picture->symbol;
    } else {
        if (ClampDlgItemInt(dialog, kUpperField, 1, 16) != 0)
            return false;
        meter->upper = FieldValue(dialog, kUpperField);
        meter->lower = FieldValue(dialog, kLowerField);
        meter->symbol = 0;
        // The lower number must be a note value from 1 to 32, so 6 is refused although it lies
        // within the field's limits.
        if (!IsNoteValue(meter->lower)) {
            ShowProblemMessage(kBadLowerAlert, -1, dialog);
            FocusDlgItem(dialog, kLowerField);
            return false;
        }
    }
    meter->clicks = FieldValue(dialog, kClicksField);
    const int c = meter->clicks;
    // Clicks must divide the upper number or be a multiple of it: 6/8 takes 2, 3 or 12 but not 4.
    // This is tested for pictures too, since their clicks can be edited afterwards. Testing c > 0
    // first keeps a zero out of the division.
    const bool even = c > 0 && (c > meter->upper ? c % meter->upper == 0 : meter->upper % c == 0);
    if (!even) {
        ShowProblemMessage(kBadClicksAlert, -1, dialog);
        FocusDlgItem(dialog, kClicksField);
        return false;
    }
    return true;
}

// After undo or redo of a change that turned the score's first measure into
// a pickup or back, the score's pickup numbering follows the measures.
void SwapMeasuresAndPickup(SelectionRecord* saved)
{
    SwapUndoMeasures(saved);
    if (CurrentDocument)
        CurrentDocument->header.numbering[0] ^= kPickupNumbering;
}

// Writes the meter to a committed range, whose bounds are now zero-based measure indices. The
// caller must already have taken the undo snapshot, because the measures are changed in place.
void WriteMeter(HWND dialog, const MeasureRangeFields& range, const Meter& meter)
{
    ScoreDocument& doc = *CurrentDocument;
    // For 6/8 this is 6 * 960 / 8 = 720 ticks; with 2 clicks the loop then stores a beat of 360.
    const uint16_t length = static_cast<uint16_t>(MulDiv(meter.upper, kWholeNoteTicks, meter.lower));
    for (int16_t m = range.first; m <= range.last; ++m) {
        MeasureNode* node = DocumentMeasure(m);
        if (!node)
            break;
        MeasureAttributes& attr = node->attr;
        // Clears the hidden flag throughout the range; the check box then sets it on the first
        // measure alone.
        attr.flags &= static_cast<uint8_t>(~kMeasureMeterHidden);
        attr.beatValue = static_cast<uint8_t>(meter.lower);
        attr.beats = static_cast<uint8_t>(meter.upper);
        attr.timeSymbol = meter.symbol;
        attr.measureTicks = length;
        attr.beatTicks = static_cast<uint16_t>(length / meter.clicks);
    }
    MeasureNode* first = DocumentMeasure(range.first);
    if (!first)
        return;
    if (IsDlgButtonChecked(dialog, kHideMeterCheck) == BST_CHECKED)
        first->attr.flags |= kMeasureMeterHidden;
    const bool pickup = IsDlgButtonChecked(dialog, kPickupCheck) == BST_CHECKED;
    const bool wasPickup = (first->attr.flags & kMeasurePickup) != 0;
    MeasureNode* next = DocumentMeasure(range.first + 1);
    if (pickup != wasPickup) {
        if (pickup)
            first->attr.flags |= kMeasurePickup;
        else
            first->attr.flags &= static_cast<uint8_t>(~kMeasurePickup);
        // The measure after a new pickup hides its meter, and shows it again when the pickup is
        // taken back. This must follow the loop, which would clear the flag if that measure lies
        // in the range.
        if (next) {
            if (pickup)
                next->attr.flags |= kMeasureMeterHidden;
            else
                next->attr.flags &= static_cast<uint8_t>(~kMeasureMeterHidden);
        }
        // The score's pickup numbering belongs to its first measure only.
        const bool numbered = (doc.header.numbering[0] & kPickupNumbering) != 0;
        if (range.first == 0 && numbered != pickup) {
            doc.header.numbering[0] ^= kPickupNumbering;
            // The measure swap alone would not restore the header bit, so the undo record gets the
            // callback that also flips it. A record with some other callback is left as it is.
            if (CurrentUndo && CurrentUndo->holdsUndo && CurrentUndo->savedSelection.swapCallback == SwapUndoMeasures)
                CurrentUndo->savedSelection.swapCallback = SwapMeasuresAndPickup;
        }
    }
    if (range.first == 0)
        CaptureInitialMeasureHeader();
    doc.header.modified = 1;
    LayOutPageSystems(0);
    PositionPageStaves(CurrentView ? CurrentView->currentPage : 0);
}

void TimeSignatureOk(HWND dialog)
{
    if (!CheckMeasureRange(dialog, TimeRange))
        return;
    // The range is committed on a copy: a refused meter keeps the dialog
    // open with the numbers as typed.
    MeasureRangeFields range = TimeRange;
    CommitMeasureRange(range, true);
    Meter meter{};
    // Read before anything is marked or recorded, so a refused meter leaves score, selection and
    // undo untouched.
    if (!ReadMeter(dialog, &meter))
        return;
    MarkSelectedMeasures(range, MeasureRangeMarked);
    // Without a snapshot the score is not changed, yet the dialog still closes with 1 and the
    // wizard goes on.
    if (TakeUndoSnapshot(kChangeTimeOperation))
        WriteMeter(dialog, range, meter);
    EndDialog(dialog, 1);
}

void TimeSignatureCommand(HWND dialog, int id, int code)
{
    if (code == EN_CHANGE) {
        if (id == kUpperField || id == kLowerField)
            MeterTyped(dialog);
        else if (id == kClicksField)
            ClampDlgItemInt(dialog, kClicksField, 1, 99);
        return;
    }
    if (code != BN_CLICKED)
        return;
    if (const MeterPicture* picture = PictureOf(id)) {
        ChooseMeter(dialog, id);
        // This sends EN_CHANGE for the clicks field, which only limits the number and so does not
        // undo the picture just chosen.
        SetDlgItemInt(dialog, kClicksField, static_cast<UINT>(picture->clicks), FALSE);
    } else if (id == kOtherCheck) {
        ChooseMeter(dialog, 0);
        FocusDlgItem(dialog, kUpperField);
    }
}

// The end of the New Score wizard when it did not reach Text Elements.
void EndWizard()
{
    if (!NewScoreWizardFlag)
        return;
    NewScoreWizardFlag = 0;
    ResetSelection(0);
    InvalidateScore();
}

} // namespace

INT_PTR CALLBACK TimeSignatureDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        InitTimeSignature(dialog);
        // FALSE keeps the focus that InitTimeSignature has placed on the first range field.
        return FALSE;
    case WM_DRAWITEM:
        if (wParam >= kFirstPicture && wParam <= kLastPicture) {
            DrawMeterPicture(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        }
        return MeasureDialogMessage(dialog, message, wParam, lParam);
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        if (id == IDOK) {
            TimeSignatureOk(dialog);
            return TRUE;
        }
        if (id == IDCANCEL || id == kDialogHelpButton)
            return MeasureDialogMessage(dialog, message, wParam, lParam);
        // The range fields get their notifications first; only what they do not use reaches the
        // meter controls.
        if (Filling || MeasureRangeCommand(dialog, TimeRange, wParam))
            return TRUE;
        TimeSignatureCommand(dialog, id, HIWORD(wParam));
        return TRUE;
    }
    default:
        return MeasureDialogMessage(dialog, message, wParam, lParam);
    }
}

int RunTimeSignatureDialog()
{
    if (!CurrentDocument) {
        EndWizard();
        return 0;
    }
    const int16_t result = RunDialogWithHelp(kTimeSignatureDialog, TimeSignatureDialogProc, kTimeSignatureHelp);
    // Only OK gives 1. After a cancel EndWizard finds the flag still set and closes the wizard.
    if (result == 1 && NewScoreWizardFlag)
        RunTextElementsDialog();
    EndWizard();
    return result;
}
