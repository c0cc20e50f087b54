// The "From measure" and "to" fields of the Measures dialogs: filled from the
// selection or the caret, kept consistent while they are typed, checked at
// OK and handed to the score model as measure indexes; and the messages every
// Measures dialog answers alike.

#include "dialogs/MeasureDialogs.h"

#include <utility>

#include "dialogs/Dialogs.h"
#include "model/LabelTexts.h"
#include "model/ScoreModel.h"

namespace {

// Turns a measure index, counted from 0, into the number shown to the user. The range fields hold
// such numbers until CommitMeasureRange turns them back.
int16_t Number(int16_t index)
{
    return static_cast<int16_t>(DisplayMeasureNumber(index));
}

// Gives 0 without a document or measures, so the result stays usable as an index limit.
int16_t LastIndex()
{
    const int count = CurrentDocument ? CurrentDocument->header.measureCount : 0;
    return static_cast<int16_t>(count > 0 ? count - 1 : 0);
}

// Writes a field without acting on its change notification.
void WriteQuietly(HWND dialog, MeasureRangeFields& range, int field, int16_t value)
{
    // A counter instead of a flag lets quiet writes nest. EN_CHANGE arrives while the field is
    // being set, and MeasureRangeCommand ignores it as long as the count is above 0.
    ++range.writing;
    SetDlgItemIntOrDash(dialog, field, value);
    --range.writing;
}

void FirstChanged(HWND dialog, MeasureRangeFields& range)
{
    ++range.writing;
    if (range.allowDash)
        ClampDlgItemIntAllowDash(dialog, kRangeFirstField, range.minimum, range.maximum);
    else
        ClampDlgItemIntOrDash(dialog, kRangeFirstField, range.minimum, range.maximum);
    --range.writing;
    range.first = static_cast<int16_t>(GetDlgItemIntOrDash(dialog, kRangeFirstField));
    // The end follows when the start passes it: with 5 to 8 in the fields, typing 12 as the start
    // gives 12 to 12.
    if (range.first > range.last) {
        range.last = range.first;
        WriteQuietly(dialog, range, kRangeLastField, range.last);
    }
}

// Does not compare the end with the start, because a number being typed passes through smaller
// ones: on the way to 12 the field holds 1. CheckMeasureRange makes that comparison at OK.
void LastChanged(HWND dialog, MeasureRangeFields& range)
{
    ++range.writing;
    ClampDlgItemIntOrDash(dialog, kRangeLastField, range.minimum, range.maximum);
    --range.writing;
    range.last = static_cast<int16_t>(GetDlgItemIntOrDash(dialog, kRangeLastField));
}

} // namespace

void InitMeasureRangeFrom(HWND dialog, MeasureRangeFields& range, bool fromSelection)
{
    // Without a selection or a view the range falls back to the first measure.
    int16_t first = 0;
    int16_t last = 0;
    if (fromSelection && CurrentSelection) {
        RecomputeSelectionBounds();
        first = static_cast<int16_t>(CurrentSelection->firstMeasure);
        last = static_cast<int16_t>(CurrentSelection->lastMeasure);
    } else if (CurrentView) {
        first = last = static_cast<int16_t>(CurrentView->caretMeasure);
    }
    range.first = Number(first);
    range.last = Number(last);
    // The limits are displayed numbers too, so they compare directly with what is typed.
    range.minimum = Number(0);
    range.maximum = Number(LastIndex());
    WriteQuietly(dialog, range, kRangeFirstField, range.first);
    WriteQuietly(dialog, range, kRangeLastField, range.last);
}

void InitMeasureRange(HWND dialog, MeasureRangeFields& range)
{
    InitMeasureRangeFrom(dialog, range, CurrentSelection && HasSelection(*CurrentSelection));
}

// Returns 1 when the message belonged to the range controls and 0 when the caller still has to
// deal with it.
int MeasureRangeCommand(HWND dialog, MeasureRangeFields& range, WPARAM wParam)
{
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    if (id == kRangeEndButton && code == BN_CLICKED) {
        WriteQuietly(dialog, range, kRangeLastField, range.maximum);
        // The write above is quiet, so the stored end has to be updated by hand.
        LastChanged(dialog, range);
        return 1;
    }
    if (code != EN_CHANGE || (id != kRangeFirstField && id != kRangeLastField))
        return 0;
    if (range.writing)
        return 1;
    if (id == kRangeFirstField)
        FirstChanged(dialog, range);
    else
        LastChanged(dialog, range);
    return 1;
}

bool CheckMeasureRange(HWND dialog, MeasureRangeFields& range)
{
    ++range.writing;
    const int corrected = ClampDlgItemIntOrDash(dialog, kRangeLastField, range.first, range.maximum);
    --range.writing;
    // Zero means the end already lay between the start and the last measure. Otherwise the
    // corrected number is taken over and false tells the caller that the user's entry was changed.
    if (corrected == 0)
        return true;
    range.last = static_cast<int16_t>(GetDlgItemIntOrDash(dialog, kRangeLastField));
    return false;
}

// Replaces displayed numbers with measure indexes in place, so it must run once, after the checks.
// Reversed ends are swapped only when the caller allows them.
void CommitMeasureRange(MeasureRangeFields& range, bool allowReversed)
{
    range.first = MeasureIndexFromNumber(range.first);
    range.last = MeasureIndexFromNumber(range.last);
    if (allowReversed && range.last < range.first)
        std::swap(range.first, range.last);
}

void MarkSelectedMeasures(const MeasureRangeFields& range, uint8_t& (*marker)(SelectionRecord&))
{
    if (!CurrentSelection)
        return;
    CurrentSelection->firstMeasure = static_cast<uint16_t>(range.first);
    CurrentSelection->lastMeasure = static_cast<uint16_t>(range.last);
    // The caller's accessor picks which flag of the selection is set for these measures.
    marker(*CurrentSelection) = 1;
}

INT_PTR MeasureDialogMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The end-of-score button is owner-drawn; its bitmap is painted here for the dialogs that pass
    // their messages on.
    if (message == WM_DRAWITEM && wParam == kEndOfScoreButton) {
        DrawBitmapButton(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    }
    return DialogCommonMessage(dialog, message, wParam);
}
