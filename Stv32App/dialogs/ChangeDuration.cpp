// Notes > Change Duration (dialog 1139) and the score window's digit keys:
// the selected notes and rests take a new note value, plain, dotted, double
// dotted or as a tuplet, with the later records of their voice moved to
// keep in time; separately, notes can be given a played length as a
// percentage of their value.

#include "dialogs/Dialogs.h"

#include <algorithm>
#include <cstdint>

#include "editing/Editing.h"
#include "frame/Frame.h"
#include "model/EventTypes.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

// The settings the callbacks read during a walk. ApplyDurationChange fills code, tuplet, dots and
// ticks; setValues and playPercent are set by the dialog and keep their values between calls.
DurationChangeState DurationChange;

namespace {

constexpr uint16_t kChangeDurationDialog = 1139;
constexpr uint32_t kChangeDurationHelpTopic = 214;
constexpr uint16_t kDurationOperation = 10;

constexpr int kSetFaceValuesBox = 1120;
constexpr int kFirstValueButton = 1121;
constexpr int kLastValueButton = 1129;
constexpr int kPlainButton = 1130;
constexpr int kDottedButton = 1131;
constexpr int kDoubleDottedButton = 1132;
constexpr int kTupletButton = 1133;
constexpr int kTupletCountField = 1134;
constexpr int kTupletTimeField = 1135;
constexpr int kSetPlayDurationBox = 1136;
constexpr int kPercentField = 1137;
constexpr uint16_t kFirstValuePicture = 1000;

// Indexed by duration code, with a quarter note (code 3) at 240 ticks. The values halve from one
// code to the next; the last is 7 because 7.5 is cut.
constexpr uint16_t kValueTicks[] = {1920, 960, 480, 240, 120, 60, 30, 15, 7};
constexpr int kLongestCode = 0;
constexpr int kShortestCode = 8;
// Codes below this are quarter notes and longer. SetEventDuration also uses it to choose between a
// line and a space for a rest.
constexpr int kBeamedCodes = 4;   // values shorter than a quarter note keep their beams
constexpr int kSegmentZeroTuplet = kBeamSegmentsAt + 9;
constexpr uint8_t kBeamFlags = 0x18;
constexpr uint16_t kShortestPlay = 4;

// What the dialog remembers for the program's run.
struct DialogChoices {
    // Written in ApplyDialog alone, and after the range checks, so a dialog that is cancelled or
    // sent back leaves the former choices. Index 3 is the quarter note.
    int valueIndex = 3;
    int tupletCount = 3;
    int tupletTime = 2;
    int percent = 90;
    int modeButton = kPlainButton;
    bool setFaceValues = false;
    bool setPlayDuration = false;
};
DialogChoices Choices;
// The note value highlighted while the dialog is up, and whether its fields
// are being filled (their changes are not the user's typing then).
int ShownValue = 3;
bool Filling = false;

// Dot placement bits: beside a note on a line the dot moves into the space
// above it.
uint8_t DotPlace(const uint8_t* event)
{
    // Even positions are lines, as the middle line is 6. The result goes into byte 14 above the
    // two bits of the dot count.
    return (EventStaffPosition(event) & 1) == 0 ? 7 : 6;
}

// The beam group of a beamed note takes the note's tuplet number and is
// laid out again; a note of a quarter or longer leaves its beam.
void UpdateBeamOfNote(uint8_t* note, int16_t measure)
{
    // Call this after the new tuplet and duration code are in the note, because both are read from
    // it here.
    if (!NoteBeamed(note))
        return;
    if (uint8_t* group = FindBeamGroupAtX(measure, EventStaff(note), EventX(note), EventVoice(note))) {
        // A group record too short to hold the first segment's tuplet byte is not written to. The
        // high half of the note's tuplet byte is the count, so 0x32 stores 3.
        if (EventLength(group) > kSegmentZeroTuplet)
            group[kSegmentZeroTuplet] = static_cast<uint8_t>(EventTuplet(note) >> 4);
        group[7] |= kEventTransient;
    }
    if (EventDurationCode(note) < kBeamedCodes)
        note[6] &= static_cast<uint8_t>(~kBeamFlags);
}

// The later records of the event's voice follow when its notated length
// changed, unless another note of its chord keeps the time.
void KeepFollowingInTime(uint8_t* event, int16_t measure, int oldTicks, uint16_t ticks)
{
    // Going from a quarter to an eighth gives 120 - 240 = -120, so the later records move 120
    // ticks earlier. The ticks argument serves as a switch here: 0 means that the timing is to be
    // kept.
    const int difference = static_cast<int>(GetEventTicks(event)) - oldTicks;
    if (difference == 0 || ticks == 0 || HasChordPartner(measure, EventStaff(event), event))
        return;
    ShiftGroupRecordsAfter(difference, event, measure);
    IteratorParams.resort = 1;
}

void DecideStem(const uint8_t* note, int16_t measure)
{
    SetChordStemDirection(EventStaff(note), measure, EventX(note), EventVoice(note), 1, 0, 0, 0);
}

bool IsNoteRecord(const uint8_t* event)
{
    return IsNoteOrRawNote(event) && EventLength(event) >= kNoteLength;
}

bool IsRestRecord(const uint8_t* event)
{
    return EventKind(event) == KindRest && EventLength(event) >= kRestLength;
}

// --- The dialog -------------------------------------------------------------

void Check(HWND dialog, int control, bool on)
{
    CheckDlgButton(dialog, control, on ? BST_CHECKED : BST_UNCHECKED);
}

bool Checked(HWND dialog, int control)
{
    return IsDlgButtonChecked(dialog, control) == BST_CHECKED;
}

void Repaint(HWND dialog, int control)
{
    // No background erase is asked for, since DrawValueButton fills the whole rectangle itself.
    if (HWND button = GetDlgItem(dialog, control))
        InvalidateRect(button, nullptr, FALSE);
}

void DrawValueButton(const DRAWITEMSTRUCT* item)
{
    const int control = static_cast<int>(item->CtlID);
    if (control < kFirstValueButton || control > kLastValueButton)
        return;
    const int code = control - kFirstValueButton;
    const bool selected = code == ShownValue;
    const RECT& rect = item->rcItem;
    FillSolidRect(&rect, item->hDC, selected ? 0 : 1);
    Draw3DFrame(&rect, item->hDC, selected ? 0 : 1);
    const int y = code <= 1 ? 7 : 0;
    // The picture of the selected button sits one pixel further right and down, which makes it
    // look pressed. The pictures of codes 0 and 1 are placed seven pixels lower than the rest.
    DrawBitmapResource(item->hDC, static_cast<uint16_t>(kFirstValuePicture + code),
                       rect.left + (selected ? 13 : 12), rect.top + (selected ? 7 : 6) + y, SRCAND);
    SelectStockObjects(item->hDC);
}

int Field(HWND dialog, int field)
{
    BOOL number = FALSE;
    const int value = static_cast<int>(GetDlgItemInt(dialog, field, &number, TRUE));
    return number ? value : 0;
}

// OK: every field in range (else the corrected field is selected and the
// dialog stays), then the choices are kept and applied.
bool ApplyDialog(HWND dialog)
{
    // A nonzero result means a field was corrected. The checks stop at the first such field,
    // before a choice has been stored.
    if (ClampDlgItemInt(dialog, kTupletCountField, 1, 15) != 0 || ClampDlgItemInt(dialog, kTupletTimeField, 1, 15) != 0 ||
        ClampDlgItemInt(dialog, kPercentField, 1, 100) != 0)
        return false;
    Choices.setFaceValues = Checked(dialog, kSetFaceValuesBox);
    Choices.setPlayDuration = Checked(dialog, kSetPlayDurationBox);
    Choices.tupletCount = Field(dialog, kTupletCountField);
    Choices.tupletTime = Field(dialog, kTupletTimeField);
    Choices.percent = Field(dialog, kPercentField);
    Choices.valueIndex = ShownValue;
    DurationChange.setValues = Choices.setFaceValues ? 1 : 0;
    // Without the check mark playPercent keeps the 0 from InitDialog, which tells SetEventDuration
    // to leave the played length to the note value.
    if (Choices.setPlayDuration)
        DurationChange.playPercent = static_cast<uint8_t>(Choices.percent);
    for (int button = kPlainButton; button <= kTupletButton; ++button)
        if (Checked(dialog, button))
            Choices.modeButton = button;
    uint8_t tuplet = 0;
    int dots = 0;
    if (Choices.modeButton == kTupletButton)
        tuplet = static_cast<uint8_t>(Choices.tupletCount * 16 + Choices.tupletTime);
    else if (Choices.modeButton == kDottedButton)
        dots = 1;
    else if (Choices.modeButton == kDoubleDottedButton)
        dots = 2;
    ApplyDurationChange(dots, Choices.valueIndex, tuplet, 0);
    if (CurrentDocument)
        CurrentDocument->header.modified = 1;
    return true;
}

void InitDialog(HWND dialog)
{
    DurationChange.setValues = 0;
    DurationChange.playPercent = 0;
    ShownValue = Choices.valueIndex;
    // Setting a field's text sends EN_CHANGE at once. Without this flag OnCommand would take the
    // filling for typing, switch to the tuplet button and check both boxes.
    Filling = true;
    SetDlgItemInt(dialog, kTupletCountField, static_cast<UINT>(Choices.tupletCount), FALSE);
    SetDlgItemInt(dialog, kTupletTimeField, static_cast<UINT>(Choices.tupletTime), FALSE);
    SetDlgItemInt(dialog, kPercentField, static_cast<UINT>(Choices.percent), FALSE);
    Filling = false;
    CheckRadioButton(dialog, kPlainButton, kTupletButton, Choices.modeButton);
    Check(dialog, kSetFaceValuesBox, Choices.setFaceValues);
    Check(dialog, kSetPlayDurationBox, Choices.setPlayDuration);
    SetFocus(GetDlgItem(dialog, kSetFaceValuesBox));
}

void OnCommand(HWND dialog, int control, int code)
{
    if (control >= kFirstValueButton && control <= kLastValueButton) {
        // The button that loses the highlight has to be repainted as well, so its index is kept
        // before ShownValue changes.
        const int previous = ShownValue;
        ShownValue = control - kFirstValueButton;
        Repaint(dialog, kFirstValueButton + previous);
        Repaint(dialog, control);
        // Picking a value, a mode or a tuplet number implies that face values are to be set, so
        // the user need not check the box too.
        Check(dialog, kSetFaceValuesBox, true);
        return;
    }
    switch (control) {
    case kPlainButton:
    case kDottedButton:
    case kDoubleDottedButton:
        Check(dialog, kSetFaceValuesBox, true);
        break;
    case kTupletButton:
        FocusDlgItem(dialog, kTupletCountField);
        Check(dialog, kSetFaceValuesBox, true);
        break;
    case kSetPlayDurationBox:
        FocusDlgItem(dialog, kPercentField);
        break;
    case kTupletCountField:
    case kTupletTimeField:
        if (code == EN_CHANGE && !Filling) {
            ClampDlgItemInt(dialog, control, 1, 15);
            CheckRadioButton(dialog, kPlainButton, kTupletButton, kTupletButton);
            Check(dialog, kSetFaceValuesBox, true);
        }
        break;
    case kPercentField:
        if (code == EN_CHANGE && !Filling) {
            ClampDlgItemInt(dialog, control, 1, 100);
            Check(dialog, kSetPlayDurationBox, true);
        }
        break;
    case IDOK:
        // The dialog closes only if the fields passed; otherwise it stays open with the corrected
        // field selected.
        if (ApplyDialog(dialog))
            EndDialog(dialog, 1);
        break;
    default:
        break;
    }
}

} // namespace

// For a quarter note (240), one dot gives 360, two dots give 240 + 120 + 60 = 420, and tuplet 0x32
// gives 240 * 2 / 3 = 160. Fractions are cut. A code outside 0 to 8 gives 0, and a tuplet with a
// zero half changes nothing.
uint16_t DurationValueTicks(int code, int dots, uint8_t tuplet)
{
    if (code < kLongestCode || code > kShortestCode)
        return 0;
    int ticks = kValueTicks[code];
    if (dots == 1)
        ticks += ticks / 2;
    else if (dots == 2)
        ticks += ticks / 2 + ticks / 4;
    const int count = tuplet >> 4, time = tuplet & 0x0F;
    if (count && time)
        ticks = ticks * time / count;
    return static_cast<uint16_t>(ticks);
}

void ApplyDurationChange(int dots, int code, int tuplet, int keepTiming)
{
    // Only the note values 0-8 exist; -1 keeps each event's own.
    if (code < -1 || code > kShortestCode)
        return;
    DurationChange.code = static_cast<int8_t>(code);
    DurationChange.tuplet = static_cast<uint8_t>(tuplet);
    DurationChange.dots = static_cast<uint8_t>(dots == 1 || dots == 2 ? dots : 0);
    uint16_t ticks = DurationValueTicks(code, DurationChange.dots, 0);
    // In the callbacks 0 stops the later records from being moved. For code -1 there is no common
    // value, so 1 merely stands for "not zero" and lets them follow.
    if (keepTiming)
        ticks = 0;
    else if (code == -1)
        ticks = 1;
    else if (tuplet != 0)
        ticks = DurationValueTicks(code, DurationChange.dots, DurationChange.tuplet);
    DurationChange.ticks = ticks;

    IteratorParams.operation = kDurationOperation;
    IteratorParams.argument = ticks;
    // Code -1 goes to the callback that works out ticks from each event's own value and does not
    // look at setValues or playPercent.
    IteratorParams.eventCallback = code == -1 ? ClearDotsAndTupletCallback : SetEventDuration;
    IteratorParams.measureCallback = RelayoutFlaggedBeams;
    IteratorParams.voiceFilter = ViewVoiceFilter();
    ApplyToSelection(1);
}

void SetEventDuration(uint8_t* event, uint16_t ticks)
{
    if (!event)
        return;
    const int16_t measure = IteratorParams.measure;
    const DurationChangeState& change = DurationChange;
    if (change.code == -1) {
        // The T key: the tuplet alone, each event keeping its own value.
        if (change.setValues && (IsNoteRecord(event) || IsRestRecord(event))) {
            SetEventTuplet(event, change.tuplet);
            if (IsNoteRecord(event))
                UpdateBeamOfNote(event, measure);
        }
        return;
    }
    const bool setValues = change.setValues && change.code >= kLongestCode && change.code <= kShortestCode;
    if (IsNoteRecord(event)) {
        if (setValues) {
            // The old length must be read before the code, dots and tuplet are overwritten, or
            // KeepFollowingInTime would find no difference.
            const int oldTicks = GetEventTicks(event);
            // A raw note becomes an ordinary note here and keeps its voice. Without setValues it
            // stays raw, and the played-length step below passes it over.
            SetEventKindAndVoice(event, KindNote, EventVoice(event));
            // The top two bits stay, the dot placement goes in at bit 2 and the dot count at the
            // bottom: a note on a line with one dot gets 7 * 4 + 1 = 29 there.
            event[14] = static_cast<uint8_t>((event[14] & 0xC0) | (DotPlace(event) << 2) | change.dots);
            SetEventTuplet(event, change.tuplet);
            event[5] = static_cast<uint8_t>(change.code);
            event[20] &= kStemDown;
            // A note sounds for 15/16 of its value, so a quarter of 240 plays 225 ticks. With
            // timing kept, ticks is 0 and the old played length stays.
            if (ticks != 0)
                SetNotePlayedTicks(event, static_cast<uint16_t>(ticks - ticks / 16));
            UpdateBeamOfNote(event, measure);
            KeepFollowingInTime(event, measure, oldTicks, ticks);
            DecideStem(event, measure);
        }
        if (EventKind(event) == KindNote && change.playPercent != 0) {
            // The percentage is taken of the notated length, so it replaces the 15/16 above and
            // doesn't add up over repeated use: 90 percent of 240 is 216. MulDiv rounds to the
            // nearest tick, and very short results are raised to 4.
            const int played = MulDiv(GetEventTicks(event), change.playPercent, 100);
            SetNotePlayedTicks(event, static_cast<uint16_t>(std::max<int>(played, kShortestPlay)));
        }
        return;
    }
    if (IsRestRecord(event) && setValues) {
        const int oldTicks = GetEventTicks(event);
        SetEventTuplet(event, change.tuplet);
        SetNotePlayedTicks(event, ticks);
        SetEventDurationCode(event, static_cast<uint8_t>(change.code));
        // The dot count has to be in place before the new length is measured. Its placement waits
        // until the staff position is final, which is why the dots are set a second time below.
        SetEventDots(event, change.dots, 0);
        KeepFollowingInTime(event, measure, oldTicks, ticks);
        // Whole and half rests hang from or sit on a line, shorter ones
        // stand in a space.
        const int position = EventStaffPosition(event);
        // Clearing the lowest bit moves down to a line, setting it moves up to a space: an eighth
        // rest at 6 goes to 7, a quarter rest at 7 goes to 6.
        SetEventStaffPosition(event, change.code < kBeamedCodes ? (position & ~1) : (position | 1));
        SetEventDots(event, change.dots, DotPlace(event));
    }
}

void ClearDotsAndTupletCallback(uint8_t* event, uint16_t ticks)
{
    if (!event)
        return;
    const int16_t measure = IteratorParams.measure;
    // Raw notes pass through here unchanged, as they have no notated value yet that could lose
    // dots.
    if (IsNoteRecord(event) && EventKind(event) == KindNote) {
        const int oldTicks = GetEventTicks(event);
        // The articulation slots keep their marks.
        event[14] &= 0xC0;
        SetEventTuplet(event, DurationChange.tuplet);
        event[20] &= kStemDown;
        // The length is read again after the dots and tuplet changed, and the note plays for its
        // full value here, without the 15/16 of SetEventDuration.
        SetNotePlayedTicks(event, GetEventTicks(event));
        UpdateBeamOfNote(event, measure);
        KeepFollowingInTime(event, measure, oldTicks, ticks);
        DecideStem(event, measure);
    } else if (IsRestRecord(event)) {
        const int oldTicks = GetEventTicks(event);
        SetEventDots(event, 0, 0);
        SetEventTuplet(event, DurationChange.tuplet);
        SetNotePlayedTicks(event, GetEventTicks(event));
        KeepFollowingInTime(event, measure, oldTicks, ticks);
    }
}

INT_PTR CALLBACK ChangeDurationDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        InitDialog(dialog);
        // InitDialog has set the focus itself; returning TRUE would let Windows move it to the
        // default control.
        return FALSE;
    case WM_DRAWITEM:
        DrawValueButton(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    case WM_COMMAND:
        if (DialogCommonMessage(dialog, message, wParam))
            return TRUE;
        OnCommand(dialog, LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    case WM_DESTROY:
        // Outside the dialog a duration change sets face values and leaves percentages alone, as
        // the digit keys need. OK has applied the dialog's own settings before EndDialog, so
        // resetting them here doesn't disturb that.
        DurationChange.setValues = 1;
        DurationChange.playPercent = 0;
        return FALSE;
    default:
        break;
    }
    return DialogCommonMessage(dialog, message, wParam);
}

int RunChangeDurationDialog()
{
    return RunDialogWithHelp(kChangeDurationDialog, ChangeDurationDialogProc, kChangeDurationHelpTopic);
}
