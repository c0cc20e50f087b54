// Measures > Measure Numbers (whether and where the score prints measure
// numbers, the pickup measure and an offset added to the printed numbers)
// and Measures > Compressed Rests (a run of empty measures folded into one
// multi-measure rest, or unfolded again, and the settings of all compressed
// rests). Neither can be undone.

#include "dialogs/MeasureDialogs.h"

#include <windows.h>

#include <cwchar>

#include "dialogs/Dialogs.h"
#include "frame/Frame.h"
#include "model/EventTypes.h"
#include "model/LabelTexts.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

// Measure Numbers (template 1190).
constexpr uint16_t kMeasureNumbersDialog = 1190;
constexpr uint32_t kMeasureNumbersHelp = 232;
constexpr int kAddNumbersCheck = 1180;
constexpr int kEveryRadio = 1181;
constexpr int kEachSystemRadio = 1182;
constexpr int kIntervalField = 1183;
constexpr int kPickupCheck = 1184;
constexpr int kBoxCheck = 1185;
constexpr int kFirstMeasureCheck = 1186;
constexpr int kDistanceField = 1187;
constexpr int kAboveRadio = 1188;
constexpr int kBelowRadio = 1189;
constexpr int kOffsetField = 1190;
constexpr int kFontButton = 1002;
constexpr unsigned kOffsetTooltip = 30011;
// The interval is kept in one byte.
constexpr int16_t kLargestInterval = 255;
// Offsets run from -16383 to 16383, which fits the signed 16-bit reading of the settings word that
// stores them.
constexpr int16_t kLargestOffset = 16383;

// The score header's measure-number bytes.
constexpr int kNumberOptions = 0;
constexpr int kNumberFirstMeasure = 1;
// Mode byte: 0 prints no numbers, 1 prints them by the interval, 2 prints them at each system.
constexpr int kNumberMode = 2;
constexpr int kNumberInterval = 3;
constexpr int kNumberPlacement = 4;
constexpr uint8_t kPickupOption = 0x01;
constexpr uint8_t kBoxOption = 0x02;
// Shares the placement byte with the distance, which sits in the low bits: a distance of 5 below
// the staff is stored as 0x85.
constexpr uint8_t kBelowStaff = 0x80;

// Compressed Rests (template 2100).
constexpr uint16_t kCompressedRestsDialog = 2100;
constexpr uint32_t kCompressedRestsHelp = 233;
constexpr int kCompressRadio = 2101;
constexpr int kExpandRadio = 2102;
constexpr int kFillField = 2104;
constexpr int kPlayCheck = 2105;
constexpr int kNoteText = 1003;
constexpr uint8_t kWholeMeasureRest = 1;

// Working copy of the text style, shared by both dialogs. Opening a dialog fills it, the font
// button edits it and OK stores it, so Cancel leaves the settings' style as it was.
TextStyleRecord StyleCopy;
// Measure indexes, counted from 0, that Compressed Rests works on. TakeRestRange sets both, once
// when the dialog opens and again at OK.
int16_t RestFirst = 0;
int16_t RestLast = 0;
// Set while a dialog fills its own controls. SetDlgItemInt sends EN_CHANGE before it returns;
// without this guard, filling the interval field would select the interval radio and tick the
// numbers check box, whatever the score holds.
bool Filling = false;

bool Checked(HWND dialog, int id)
{
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

void Check(HWND dialog, int id, bool on)
{
    CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED);
}

// An empty or unreadable field gives 0, so callers must clamp the result to their own range: an
// empty interval field ends up as 1.
int SignedField(HWND dialog, int field)
{
    BOOL number = FALSE;
    const int value = static_cast<int>(GetDlgItemInt(dialog, field, &number, TRUE));
    return number ? value : 0;
}

// ---------------------------------------------------------------------------
// Measure Numbers

void InitMeasureNumbers(HWND dialog)
{
    Filling = true;
    const uint8_t* numbering = CurrentDocument->header.numbering;
    const uint8_t mode = numbering[kNumberMode];
    // A stored interval of 0 is shown as 1, the smallest value that the field accepts.
    SetDlgItemInt(dialog, kIntervalField, numbering[kNumberInterval] ? numbering[kNumberInterval] : 1, FALSE);
    SetDlgItemInt(dialog, kDistanceField, numbering[kNumberPlacement] & 0x0F, FALSE);
    // With numbers switched off (mode 0) the interval radio is preselected, so one of the two
    // radios is marked in each mode.
    CheckRadioButton(dialog, kEveryRadio, kEachSystemRadio, mode == 2 ? kEachSystemRadio : kEveryRadio);
    Check(dialog, kPickupCheck, numbering[kNumberOptions] & kPickupOption);
    Check(dialog, kBoxCheck, numbering[kNumberOptions] & kBoxOption);
    Check(dialog, kFirstMeasureCheck, numbering[kNumberFirstMeasure] != 0);
    CheckRadioButton(dialog, kAboveRadio, kBelowRadio,
                     (numbering[kNumberPlacement] & kBelowStaff) ? kBelowRadio : kAboveRadio);
    Check(dialog, kAddNumbersCheck, mode != 0);
    // The settings keep the offset in an unsigned word. Going through int16_t brings the sign
    // back: 65533 becomes -3, and the TRUE argument writes it with its minus sign.
    SetDlgItemInt(dialog, kOffsetField, static_cast<UINT>(static_cast<int16_t>(CurrentSettings->numberingOption)),
                  TRUE);
    StyleCopy = CurrentSettings->measureNumberStyle;
    FocusDlgItem(dialog, kIntervalField);
    AddDialogTooltip(dialog, kOffsetField, kOffsetTooltip);
    Filling = false;
}

// Stores the pickup choice: the options bit, the first measure's pickup
// flag and the second measure's hidden meter go together.
void StorePickup(bool pickup)
{
    uint8_t& options = CurrentDocument->header.numbering[kNumberOptions];
    // Either measure may be absent in a very short score. The options bit is stored all the same,
    // and only the flags of measures that exist are touched.
    MeasureNode* first = DocumentMeasure(0);
    MeasureNode* second = DocumentMeasure(1);
    if (pickup) {
        options |= kPickupOption;
        if (first)
            first->attr.flags |= kMeasurePickup;
        if (second)
            second->attr.flags |= kMeasureMeterHidden;
    } else {
        options &= static_cast<uint8_t>(~kPickupOption);
        if (first)
            first->attr.flags &= static_cast<uint8_t>(~kMeasurePickup);
        if (second)
            second->attr.flags &= static_cast<uint8_t>(~kMeasureMeterHidden);
    }
}

// Writes the dialog's choices to the score header and the settings. With numbers switched off, at
// most the mode byte changes and other edits made in the dialog are dropped. With numbers on, each
// value is read from its control and brought into range again, because a field can be empty when
// OK is pressed.
void MeasureNumbersOk(HWND dialog)
{
    uint8_t* numbering = CurrentDocument->header.numbering;
    if (!Checked(dialog, kAddNumbersCheck)) {
        // The other settings stay for the next time numbers are switched on.
        if (numbering[kNumberMode] != 0) {
            // The score is marked as modified and redrawn only when numbers were on before;
            // confirming an already unnumbered score changes nothing.
            numbering[kNumberMode] = 0;
            CurrentDocument->header.modified = 1;
            InvalidateScore();
        }
        EndDialog(dialog, 1);
        return;
    }
    numbering[kNumberMode] = Checked(dialog, kEveryRadio) ? 1 : 2;
    const int interval = SignedField(dialog, kIntervalField);
    // Limited to 1..255 before the cast, since a larger number would wrap in the byte: 300 would
    // be stored as 44, but is kept as 255.
    numbering[kNumberInterval] = static_cast<uint8_t>(interval < 1 ? 1 : interval > kLargestInterval ? kLargestInterval
                                                                                                      : interval);
    numbering[kNumberFirstMeasure] = Checked(dialog, kFirstMeasureCheck) ? 1 : 0;
    int offset = SignedField(dialog, kOffsetField);
    offset = offset < -kLargestOffset ? -kLargestOffset : offset > kLargestOffset ? kLargestOffset : offset;
    // The inverse of the cast made when the dialog opens: -3 is stored as 65533.
    CurrentSettings->numberingOption = static_cast<uint16_t>(static_cast<int16_t>(offset));
    // Runs even when the choice has not changed, so the flags of the first two measures follow the
    // check box whatever they held before.
    StorePickup(Checked(dialog, kPickupCheck));
    if (Checked(dialog, kBoxCheck))
        numbering[kNumberOptions] |= kBoxOption;
    else
        numbering[kNumberOptions] &= static_cast<uint8_t>(~kBoxOption);
    const int distance = SignedField(dialog, kDistanceField);
    // The whole placement byte is rebuilt from the two controls: 3 with the below radio gives
    // 0x83, 3 with the above radio gives 0x03.
    numbering[kNumberPlacement] = static_cast<uint8_t>((distance < 0 ? 0 : distance > 7 ? 7 : distance) |
                                                       (Checked(dialog, kBelowRadio) ? kBelowStaff : 0));
    CurrentSettings->measureNumberStyle = StyleCopy;
    CurrentDocument->header.modified = 1;
    InvalidateScore();
    EndDialog(dialog, 1);
}

// Any change of the numbering switches numbers on.
void NumbersOn(HWND dialog)
{
    Check(dialog, kAddNumbersCheck, true);
}

// Keeps the controls consistent while the user edits. Nothing is written to the score here;
// MeasureNumbersOk reads the controls later. The dialog procedure does not call this while Filling
// is set.
void MeasureNumbersCommand(HWND dialog, int id, int code)
{
    if (code == EN_CHANGE) {
        if (id == kIntervalField) {
            ClampDlgItemInt(dialog, id, 1, kLargestInterval);
            // Typing an interval implies numbering by interval, so it also takes the choice away
            // from the each-system radio.
            CheckRadioButton(dialog, kEveryRadio, kEachSystemRadio, kEveryRadio);
            NumbersOn(dialog);
        } else if (id == kDistanceField) {
            ClampDlgItemInt(dialog, id, 0, 7);
            NumbersOn(dialog);
        } else if (id == kOffsetField) {
            // Unlike the interval and the distance, a changed offset does not tick the numbers
            // check box.
            ClampDlgItemInt(dialog, id, -kLargestOffset, kLargestOffset);
        }
        return;
    }
    if (code != BN_CLICKED)
        return;
    switch (id) {
    case kEveryRadio:
    case kEachSystemRadio:
        CheckRadioButton(dialog, kEveryRadio, kEachSystemRadio, id);
        NumbersOn(dialog);
        if (id == kEveryRadio)
            FocusDlgItem(dialog, kIntervalField);
        break;
    case kAboveRadio:
    case kBelowRadio:
        CheckRadioButton(dialog, kAboveRadio, kBelowRadio, id);
        NumbersOn(dialog);
        break;
    case kPickupCheck:
    case kBoxCheck:
    case kFirstMeasureCheck:
        // Looks at the state of the three boxes, not at which one was clicked. Clearing the last
        // ticked box leaves the numbers check box alone, while clearing one with another still
        // ticked sets it.
        if (Checked(dialog, kPickupCheck) || Checked(dialog, kBoxCheck) || Checked(dialog, kFirstMeasureCheck))
            NumbersOn(dialog);
        break;
    case kFontButton:
        // Edits the working copy; the score's own style changes at OK.
        ChooseTextFont(dialog, &StyleCopy);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Compressed Rests

bool IsNote(uint8_t kind)
{
    return kind == KindNote || kind == KindRawNote || kind == KindTabNote;
}

// No measure of the range holds a live note or a rest other than a
// whole-measure rest.
bool CanCompress(int16_t first, int16_t last)
{
    // Expects first <= last, which TakeRestRange ensures; a reversed range would skip the loop and
    // pass as compressible.
    for (int16_t m = first; m <= last; ++m) {
        MeasureNode* node = DocumentMeasure(m);
        if (!node)
            return false;
        const uint8_t* area = MeasureEvents(node);
        // Walks the measure's event records. EventRecordAt gives the length of the record at the
        // offset, and 0 ends the walk. Deleted records are skipped as content but still stepped
        // over by their length.
        for (size_t at = 0; size_t length = EventRecordAt(area, node->attr.capacity, at); at += length) {
            const uint8_t* record = area + at;
            if (EventDeleted(record))
                continue;
            const uint8_t kind = EventKind(record);
            // The whole byte is compared, so a rest with anything in the upper four bits also
            // blocks folding: 0x11 is not 1.
            if (IsNote(kind) || (kind == KindRest && record[5] != kWholeMeasureRest))
                return false;
        }
    }
    return true;
}

// The range is one measure holding a compressed rest.
bool CanExpand(int16_t first, int16_t last)
{
    // A range of several measures gives a null node here and is refused like a measure that does
    // not exist.
    MeasureNode* node = first == last ? DocumentMeasure(first) : nullptr;
    if (!node)
        return false;
    const uint8_t* area = MeasureEvents(node);
    for (size_t at = 0; size_t length = EventRecordAt(area, node->attr.capacity, at); at += length) {
        const uint8_t* record = area + at;
        // The upper four bits of this byte tell a compressed rest from other rests. One live
        // record of that kind is enough.
        if (!EventDeleted(record) && EventKind(record) == KindRest && (record[5] >> 4) == kRestCompressed)
            return true;
    }
    return false;
}

// The range: the selection's measures when it holds ranges, else the caret's.
void TakeRestRange()
{
    if (CurrentSelection && HasSelection(*CurrentSelection)) {
        // The first and last measure are read only after the bounds have been brought up to date.
        RecomputeSelectionBounds();
        RestFirst = static_cast<int16_t>(CurrentSelection->firstMeasure);
        RestLast = static_cast<int16_t>(CurrentSelection->lastMeasure);
    } else {
        RestFirst = RestLast = static_cast<int16_t>(CurrentView ? CurrentView->caretMeasure : 0);
    }
    // A reversed range shrinks to its first measure, so later code can rely on RestFirst <=
    // RestLast.
    if (RestLast < RestFirst)
        RestLast = RestFirst;
}

// Takes the range, tests what can be done with it and enables the two radios to match.
// CompressedRestsOk later relies on that enabled state instead of testing the measures again.
void InitCompressedRests(HWND dialog)
{
    Filling = true;
    TakeRestRange();
    // The count goes into the text of the compress choice.
    wchar_t pattern[96] = L"";
    wchar_t text[128] = L"";
    GetDlgItemTextW(dialog, kCompressRadio, pattern, 96);
    // Counted in displayed numbers, both ends included: displayed measures 5 to 8 give 4.
    const int count = DisplayMeasureNumber(RestLast) - DisplayMeasureNumber(RestFirst) + 1;
    // A label without the placeholder keeps its template text.
    if (wcsstr(pattern, L"%d")) {
        swprintf(text, 128, pattern, count);
        SetDlgItemTextW(dialog, kCompressRadio, text);
    }
    const bool compress = CanCompress(RestFirst, RestLast);
    const bool expand = CanExpand(RestFirst, RestLast);
    EnableWindow(GetDlgItem(dialog, kCompressRadio), compress);
    EnableWindow(GetDlgItem(dialog, kExpandRadio), expand);
    // When neither action is possible, both radios stay disabled and neither is marked here; OK
    // then stores the settings without touching the measures.
    if (compress)
        CheckRadioButton(dialog, kCompressRadio, kExpandRadio, kCompressRadio);
    else if (expand)
        CheckRadioButton(dialog, kCompressRadio, kExpandRadio, kExpandRadio);
    SetDlgItemInt(dialog, kFillField, static_cast<UINT>(CurrentSettings->compressedRestWidth), FALSE);
    Check(dialog, kPlayCheck, !(CurrentSettings->PlaybackFlags & kPlayNoForm));
    StyleCopy = CurrentSettings->restNumberStyle;
    if (SmallUiFont)
        SendDlgItemMessageW(dialog, kNoteText, WM_SETFONT, reinterpret_cast<WPARAM>(SmallUiFont), FALSE);
    FocusDlgItem(dialog, kFillField);
    Filling = false;
}

} // namespace

// The score's PlayFormMarks bit: set, repeats, endings, coda phrases and
// compressed rests are not played. The dialogs show it inverted.
void StorePlayFormMarks(bool play)
{
    // This function can be called from outside this dialog, so it checks for settings itself.
    if (!CurrentSettings)
        return;
    // The bit means "do not play", so play clears it and the opposite sets it. The other playback
    // flags keep their values.
    if (play)
        CurrentSettings->PlaybackFlags &= static_cast<uint8_t>(~kPlayNoForm);
    else
        CurrentSettings->PlaybackFlags |= kPlayNoForm;
}

namespace {

// Stores the settings of the compressed rests first, then folds or unfolds the range if a radio
// that is both marked and enabled asks for it. The settings are kept even when the measures stay
// as they are.
void CompressedRestsOk(HWND dialog)
{
    EndPendingEdit();
    CurrentSettings->restNumberStyle = StyleCopy;
    int fill = SignedField(dialog, kFillField);
    fill = fill < 1 ? 1 : fill > 99 ? 99 : fill;
    CurrentSettings->compressedRestWidth = static_cast<int16_t>(fill);
    // The width also goes to the program's preference, beside the score's own setting.
    PreferenceRestFill = static_cast<int16_t>(fill);
    StorePlayFormMarks(Checked(dialog, kPlayCheck));
    CurrentDocument->header.modified = 1;
    TakeRestRange();
    // The enabled state carries the result of CanCompress or CanExpand from when the dialog
    // opened. A radio that is marked but disabled must not rewrite measures that failed the test.
    const bool compress = Checked(dialog, kCompressRadio) && IsWindowEnabled(GetDlgItem(dialog, kCompressRadio));
    const bool expand = Checked(dialog, kExpandRadio) && IsWindowEnabled(GetDlgItem(dialog, kExpandRadio));
    if (compress || expand) {
        int16_t last = RestLast;
        if (compress) {
            RewriteMeasureRun(RestFirst, RestLast, 1);
            // Folding leaves one measure in place of the run, so the range to mark ends where it
            // starts.
            last = RestFirst;
        } else {
            const MeasureNode* node = DocumentMeasure(RestFirst);
            // Read before the rewrite, which unfolds the measure that holds this count. With
            // RestFirst 4 and 7 extra measures, the marked range becomes indexes 4 to 11, eight
            // measures in all.
            const int folded = node ? node->attr.extraMeasures : 0;
            RewriteMeasureRun(RestFirst, RestLast, 0);
            last = static_cast<int16_t>(RestFirst + folded);
        }
        // Measures were added or removed: the selection's ranges no longer
        // hold; the measures of the rest stay marked.
        if (CurrentSelection) {
            HasSelection(*CurrentSelection) = 0;
            CurrentSelection->firstMeasure = static_cast<uint16_t>(RestFirst);
            CurrentSelection->lastMeasure = static_cast<uint16_t>(last);
            MeasureRangeMarked(*CurrentSelection) = 1;
        }
        // The page's staves are placed again for the changed measures before the score is redrawn.
        if (CurrentView)
            PositionPageStaves(CurrentView->currentPage);
    }
    InvalidateScore();
    EndDialog(dialog, 1);
}

} // namespace

// Routes messages: filling on open, storing on OK, edits to MeasureNumbersCommand. Cancel, Help
// and the remaining messages go to the handler shared by the Measures dialogs.
INT_PTR CALLBACK MeasureNumbersDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        InitMeasureNumbers(dialog);
        // FALSE keeps the focus set while filling; TRUE would let the system move it to the
        // default control.
        return FALSE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            MeasureNumbersOk(dialog);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL || LOWORD(wParam) == kDialogHelpButton)
            return MeasureDialogMessage(dialog, message, wParam, lParam);
        // Notifications caused by the filling itself are swallowed but still reported as handled.
        if (!Filling)
            MeasureNumbersCommand(dialog, LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    default:
        return MeasureDialogMessage(dialog, message, wParam, lParam);
    }
}

INT_PTR CALLBACK CompressedRestsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        InitCompressedRests(dialog);
        return FALSE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        const int code = HIWORD(wParam);
        if (id == IDOK) {
            CompressedRestsOk(dialog);
            return TRUE;
        }
        if (id == IDCANCEL || id == kDialogHelpButton)
            return MeasureDialogMessage(dialog, message, wParam, lParam);
        // Without this, writing the width while the dialog opens would be treated as typing.
        if (Filling)
            return TRUE;
        if (id == kFillField && code == EN_CHANGE)
            ClampDlgItemInt(dialog, id, 1, 99);
        else if (id == kFontButton && code == BN_CLICKED)
            ChooseTextFont(dialog, &StyleCopy);
        return TRUE;
    }
    default:
        return MeasureDialogMessage(dialog, message, wParam, lParam);
    }
}

int RunMeasureNumbersDialog()
{
    // The handlers use the document and the settings without testing them, so the dialog must not
    // open without both.
    if (!CurrentDocument || !CurrentSettings)
        return 0;
    return RunDialogWithHelp(kMeasureNumbersDialog, MeasureNumbersDialogProc, kMeasureNumbersHelp);
}

int RunCompressedRestsDialog()
{
    // Same condition as for Measure Numbers: filling and OK read both pointers unchecked.
    if (!CurrentDocument || !CurrentSettings)
        return 0;
    return RunDialogWithHelp(kCompressedRestsDialog, CompressedRestsDialogProc, kCompressedRestsHelp);
}
