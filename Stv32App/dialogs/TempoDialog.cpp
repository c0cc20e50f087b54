// Measures > Tempo: the tempos of a run of measures set to one value, scaled
// by a percentage, changed smoothly from one value to another beat by beat,
// or moved by an amount. Values are typed in beats per minute of the first
// measure's counted beat; the score stores quarter-note tempos. One undoable
// operation, "Change Tempo".

#include "dialogs/MeasureDialogs.h"

#include <windows.h>

#include "dialogs/Dialogs.h"
#include "frame/Frame.h"
#include "model/EventTypes.h"
#include "model/LabelTexts.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

constexpr uint16_t kTempoDialog = 1111;
constexpr uint32_t kTempoHelp = 225;
constexpr int kSetAllRadio = 1102;
constexpr int kPercentRadio = 1103;
constexpr int kSmoothRadio = 1104;
constexpr int kAddRadio = 1105;
constexpr int kSetAllField = 1106;
constexpr int kPercentField = 1107;
constexpr int kFromField = 1108;
constexpr int kAddField = 1109;
constexpr int kToField = 1110;
// A radio button's field is its control number + 4.
constexpr int kFieldOfRadio = 4;
constexpr uint16_t kChangeTempoOperation = 16;
constexpr int16_t kTempoOutOfRangeAlert = 11;
constexpr int kLowestTempo = 10;
constexpr int kHighestTempo = 400;

// The way of changing, kept for the program's run.
int TempoMode = kPercentRadio;
MeasureRangeFields TempoRange;
// The largest tempo that can be typed (in the first measure's beat) while
// the dialog is up, and the caret measure the dialog puts back.
int16_t LargestTempo = kHighestTempo;
uint16_t SavedCaretMeasure = 0;
bool Filling = false;

int BeatOf(const MeasureNode* node)
{
    return node && node->attr.beatTicks ? node->attr.beatTicks : kScoreTicksPerQuarter;
}

int BeatOfMeasure(int16_t index)
{
    return BeatOf(DocumentMeasure(index));
}

int RadioOfField(int field)
{
    switch (field) {
    case kSetAllField:
        return kSetAllRadio;
    case kPercentField:
        return kPercentRadio;
    case kFromField:
    case kToField:
        return kSmoothRadio;
    case kAddField:
        return kAddRadio;
    default:
        return 0;
    }
}

void FieldRange(int field, int16_t* minimum, int16_t* maximum)
{
    *minimum = 1;
    *maximum = LargestTempo;
    if (field == kPercentField) {
        *maximum = 999;
    } else if (field == kAddField) {
        *minimum = static_cast<int16_t>(-LargestTempo);
    }
}

int SignedField(HWND dialog, int field)
{
    BOOL number = FALSE;
    const int value = static_cast<int>(GetDlgItemInt(dialog, field, &number, TRUE));
    return number ? value : 0;
}

void InitTempo(HWND dialog)
{
    Filling = true;
    TempoRange = MeasureRangeFields{};
    InitMeasureRangeFrom(dialog, TempoRange, CurrentSelection && HasSelection(*CurrentSelection));
    const int16_t first = MeasureIndexFromNumber(TempoRange.first);
    // The conversions of the dialog use the beat of the caret measure.
    if (CurrentView)
        CurrentView->caretMeasure = static_cast<uint16_t>(first);
    const MeasureNode* node = DocumentMeasure(first);
    const int beat = BeatOf(node);
    LargestTempo = static_cast<int16_t>(TempoFromTicks(beat, kHighestTempo));
    const int shown = TempoFromTicks(beat, node ? node->attr.tempo : 120);
    SetDlgItemInt(dialog, kSetAllField, static_cast<UINT>(shown), FALSE);
    SetDlgItemInt(dialog, kFromField, static_cast<UINT>(shown), FALSE);
    SetDlgItemInt(dialog, kToField, static_cast<UINT>(shown), FALSE);
    SetDlgItemInt(dialog, kPercentField, 100, FALSE);
    SetDlgItemInt(dialog, kAddField, 0, TRUE);
    if (TempoMode < kSetAllRadio || TempoMode > kAddRadio)
        TempoMode = kPercentRadio;
    CheckRadioButton(dialog, kSetAllRadio, kAddRadio, TempoMode);
    FocusDlgItem(dialog, kRangeFirstField);
    Filling = false;
}

// A typed tempo in the beat of the range's first measure as a stored
// (quarter-note) tempo; false, with the alert and the caret in the field,
// when it lies outside what the score can store.
bool StoredTempoInRange(HWND dialog, int field, int beat, int* stored)
{
    *stored = TicksScale(beat, SignedField(dialog, field));
    if (*stored >= kLowestTempo && *stored <= kHighestTempo)
        return true;
    ShowProblemMessage(kTempoOutOfRangeAlert, -1, dialog);
    FocusDlgItem(dialog, field);
    return false;
}

// Every live tempo change of the measure through `change`.
template <typename Change>
void ForEachTempoChange(MeasureNode* node, Change change)
{
    uint8_t* area = MeasureEvents(node);
    for (size_t offset = 0; size_t length = EventRecordAt(area, node->attr.capacity, offset); offset += length) {
        uint8_t* record = area + offset;
        if (!EventDeleted(record) && EventKind(record) == KindTempo)
            change(record);
    }
}

void RemoveTempoChanges(int16_t index)
{
    MeasureNode* node = DocumentMeasure(index);
    if (!node)
        return;
    bool any = false;
    ForEachTempoChange(node, [&](uint8_t* record) {
        MarkEventDeleted(record);
        any = true;
    });
    if (any)
        CompactMeasure(index);
}

struct TempoChange {
    int mode;
    int value;      // set-all: the typed tempo; smooth: from
    int to;         // smooth
    int percent;
    int amount;
};

void ChangeTempos(int16_t first, int16_t last, const TempoChange& change)
{
    int beats = 0;   // smooth: the beats of the whole range
    if (change.mode == kSmoothRadio)
        for (int16_t m = first; m <= last; ++m)
            if (const MeasureNode* node = DocumentMeasure(m))
                beats += node->attr.measureTicks / BeatOf(node);
    int beat = 0;    // smooth: the beats counted so far
    for (int16_t m = first; m <= last; ++m) {
        MeasureNode* node = DocumentMeasure(m);
        if (!node)
            break;
        const int measureBeat = BeatOf(node);
        switch (change.mode) {
        case kSetAllRadio:
            RemoveTempoChanges(m);
            node = DocumentMeasure(m);   // compacting may have moved the measure
            if (!node)
                break;
            node->attr.tempo = static_cast<int16_t>(ClampTempo(TicksScale(measureBeat, change.value)));
            break;
        case kPercentRadio: {
            auto scale = [&](int tempo) { return ClampTempo(MulDiv(change.percent, tempo, 100)); };
            node->attr.tempo = static_cast<int16_t>(scale(node->attr.tempo));
            ForEachTempoChange(node, [&](uint8_t* record) {
                SetTempoChangeValue(record, static_cast<int16_t>(scale(TempoChangeValue(record))));
            });
            break;
        }
        case kSmoothRadio: {
            RemoveTempoChanges(m);
            const int count = node->attr.measureTicks / measureBeat;
            for (int j = 0; j < count; ++j, ++beat) {
                const int value = change.value + (beats > 0 ? MulDiv(beat, change.to - change.value, beats) : 0);
                const int stored = ClampTempo(TicksScale(measureBeat, value));
                InsertTempoChange(m, static_cast<uint16_t>(j * measureBeat), static_cast<int16_t>(stored));
                node = DocumentMeasure(m);   // a tempo change may have moved the measure
                if (!node)
                    break;
            }
            break;
        }
        case kAddRadio: {
            auto add = [&](int tempo) { return ClampTempo(tempo + change.amount); };
            node->attr.tempo = static_cast<int16_t>(add(node->attr.tempo));
            ForEachTempoChange(node, [&](uint8_t* record) {
                SetTempoChangeValue(record, static_cast<int16_t>(add(TempoChangeValue(record))));
            });
            break;
        }
        default:
            break;
        }
    }
    CurrentDocument->header.modified = 1;
    CaptureInitialMeasureHeader();
}

void TempoOk(HWND dialog)
{
    if (!CheckMeasureRange(dialog, TempoRange))
        return;
    // The range is committed on a copy: a refused value keeps the dialog
    // open with the numbers as typed.
    MeasureRangeFields range = TempoRange;
    CommitMeasureRange(range, true);
    TempoChange change{};
    for (int radio = kSetAllRadio; radio <= kAddRadio; ++radio)
        if (IsDlgButtonChecked(dialog, radio) == BST_CHECKED)
            change.mode = radio;
    if (!change.mode)
        change.mode = kPercentRadio;
    const int beat = BeatOfMeasure(range.first);
    int stored = 0;
    if (change.mode == kSetAllRadio) {
        if (!StoredTempoInRange(dialog, kSetAllField, beat, &stored))
            return;
        change.value = SignedField(dialog, kSetAllField);
    } else if (change.mode == kSmoothRadio) {
        if (!StoredTempoInRange(dialog, kFromField, beat, &stored) ||
            !StoredTempoInRange(dialog, kToField, beat, &stored))
            return;
        change.value = SignedField(dialog, kFromField);
        change.to = SignedField(dialog, kToField);
    } else if (change.mode == kPercentRadio) {
        change.percent = SignedField(dialog, kPercentField);
    } else {
        change.amount = SignedField(dialog, kAddField);
    }
    TempoMode = change.mode;
    MarkSelectedMeasures(range, MeasureRangeMarked);
    if (TakeUndoSnapshot(kChangeTempoOperation))
        ChangeTempos(range.first, range.last, change);
    EndDialog(dialog, 1);
}

void TempoCommand(HWND dialog, WPARAM wParam)
{
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    if (code == EN_CHANGE) {
        const int radio = RadioOfField(id);
        if (!radio)
            return;
        int16_t minimum = 0, maximum = 0;
        FieldRange(id, &minimum, &maximum);
        ClampDlgItemInt(dialog, id, minimum, maximum);
        CheckRadioButton(dialog, kSetAllRadio, kAddRadio, radio);
        return;
    }
    if (code == BN_CLICKED && id >= kSetAllRadio && id <= kAddRadio) {
        CheckRadioButton(dialog, kSetAllRadio, kAddRadio, id);
        FocusDlgItem(dialog, id + kFieldOfRadio);
    }
}

} // namespace

INT_PTR CALLBACK TempoDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        InitTempo(dialog);
        return FALSE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            TempoOk(dialog);
            return TRUE;
        }
        if (Filling)
            return TRUE;
        if (MeasureRangeCommand(dialog, TempoRange, wParam))
            return TRUE;
        if (LOWORD(wParam) != IDCANCEL && LOWORD(wParam) != kDialogHelpButton) {
            TempoCommand(dialog, wParam);
            return TRUE;
        }
        return MeasureDialogMessage(dialog, message, wParam, lParam);
    default:
        return MeasureDialogMessage(dialog, message, wParam, lParam);
    }
}

int RunTempoDialog()
{
    if (!CurrentDocument)
        return 0;
    SavedCaretMeasure = CurrentView ? CurrentView->caretMeasure : 0;
    const int16_t result = RunDialogWithHelp(kTempoDialog, TempoDialogProc, kTempoHelp);
    // OK or Cancel: the caret goes back where it was.
    if (CurrentView && CurrentDocument)
        CurrentView->caretMeasure = SavedCaretMeasure;
    if (result == 1 && WindowTable[kTempoWindow].open && WindowTable[kTempoWindow].window)
        SendMessageW(WindowTable[kTempoWindow].window, kMsgShowCaretTempo, 1, 0);
    return result;
}
