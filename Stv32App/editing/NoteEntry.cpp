// Notes, chord notes and rests entered at the entry caret of the current
// score: the palette click, the percussion popup, step entry from a MIDI
// keyboard and the rest drag put their events in through these two.

#include "editing/Editing.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "frame/Frame.h"
#include "midi/MidiServices.h"
#include "model/DrumMaps.h"
#include "model/EventTypes.h"
#include "model/LiveEvents.h"
#include "model/NoteRules.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

constexpr uint8_t kAutoGuessBeam = 0x20;   // PreferenceFlags
constexpr uint8_t kAutoSpace = 0x40;
constexpr int kChordSearch = 7;            // a note this close to the caret takes the new note into its chord
constexpr int kCaretStep = 8;              // the caret moves on this far after a note
constexpr uint8_t kNewVelocity = 80;
constexpr uint8_t kNewReleaseVelocity = 64;
constexpr int kRhythmPosition = 10;
constexpr uint8_t kNoMappedHead = 0x0F;

// Staff position of a new rest by duration code, before the caret moves it.
constexpr int8_t kRestPosition[9] = {6, 6, 6, 6, 7, 5, 5, 3, 2};
constexpr uint8_t kWholeRest = 1;
constexpr uint8_t kHalfRest = 2;

bool AutoSpaceOn() { return (PreferenceFlags & kAutoSpace) != 0; }
bool AutoBeamOn() { return (PreferenceFlags & kAutoGuessBeam) != 0; }

uint8_t CaretVoice()
{
    const uint16_t voice = CurrentView->currentVoice;
    return static_cast<uint8_t>(voice <= 7 ? voice : 0);
}

uint8_t VoiceColour(uint8_t voice) { return CurrentColors ? CurrentColors->choice[6 + (voice & 7)] : 0; }

// The Notes palette's dots as a dot count.
uint8_t PaletteDots() { return (EntryDots & 2) ? 2 : (EntryDots & 1) ? 1 : 0; }

// Dots beside a head on a line stand in the space above it.
uint8_t DotPlacement(int position) { return (position & 1) ? 6 : 7; }

// Clears the flag bits 5-7 of byte 7 (beam upkeep, deleted, picked).
void ClearTransientFlags(uint8_t* record) { record[7] &= 0x1F; }

// Whether the voice is already as long as the measure.
bool VoiceIsFull(const MeasureNode* node, int16_t measure, uint8_t staff, uint8_t voice)
{
    return GetVoiceFillTime(measure, staff, voice) >= node->attr.measureTicks;
}

// The caret measure, made when it does not exist yet; null when memory is short.
MeasureNode* CaretMeasureNode(int16_t measure)
{
    if (MeasureNode* node = DocumentMeasure(measure))
        return node;
    if (!EnsureMeasure(static_cast<uint16_t>(measure))) {
        LowMemoryFlag = 1;
        return nullptr;
    }
    return DocumentMeasure(measure);
}

// A live note or rest of the staff voice at the caret or up to 7 points
// either side of it, nearest first and the right side first.
uint8_t* FindEventNearCaret(int16_t measure, uint8_t staff, uint8_t voice, int x)
{
    for (int d = 0; d <= kChordSearch; ++d) {
        if (uint8_t* hit = FindNoteOrRestAt(measure, staff, voice, static_cast<int16_t>(x + d)))
            return hit;
        if (d > 0 && x - d >= 0)
            if (uint8_t* hit = FindNoteOrRestAt(measure, staff, voice, static_cast<int16_t>(x - d)))
                return hit;
    }
    return nullptr;
}

bool IsPercussionRow(uint8_t staff, uint8_t row)
{
    return CurrentStaves[staff].clef[row & 3] == kPercussionClef && StaffDrumMap(staff) != nullptr;
}

} // namespace

int InsertNoteAtCaret(uint16_t duration, uint8_t tuplet)
{
    if (!CurrentDocument || !CurrentView || !CurrentStaves)
        return 0;
    ViewState& view = *CurrentView;
    const uint8_t staff = static_cast<uint8_t>(view.caretStaff);
    if (staff >= CurrentDocument->header.staffCount || staff >= kMaxStaves)
        return 0;
    const uint8_t row = static_cast<uint8_t>(view.caretRow & 3);
    const uint8_t voice = CaretVoice();
    const int16_t measure = static_cast<int16_t>(view.caretMeasure);
    MeasureNode* node = CaretMeasureNode(measure);
    if (!node)
        return 0;
    if (node->attr.extraMeasures > 0) {
        MessageBeep(0);
        return 0;
    }

    int16_t x = static_cast<int16_t>(view.caretPosition);
    uint16_t clef = 0, key = 0;
    GetClefAndKeyAt(row, staff, measure, x, &clef, &key);
    uint16_t time = GetTimeX(staff, x, voice, measure, 1);

    // A note of the voice at the caret takes the new note into its chord.
    const uint8_t* hit = FindEventNearCaret(measure, staff, voice, x);
    if (hit && EventKind(hit) == KindRest)
        return 0;
    const bool chord = hit != nullptr;
    if (chord) {
        x = EventX(hit);
        time = EventTime(hit);
        view.caretPosition = static_cast<uint16_t>(x);
    } else if (AutoSpaceOn() && VoiceIsFull(node, measure, staff, voice)) {
        MessageBeep(0);
        return 0;
    }

    const int position = std::clamp<int>(static_cast<int16_t>(view.pointStaffPosition), -128, 127);
    const bool percussion = IsPercussionRow(staff, row);
    const bool rhythm = CurrentStaves[staff].kind == kStaffRhythm;
    int drumPitch = -1;
    if (percussion) {
        // An unmapped place takes nothing, and with Ctrl the popup names the
        // instrument first; either way the measure stays as it was.
        const DrumMap& map = *StaffDrumMap(staff);
        if (position >= -1 && position <= 14)
            drumPitch = map.slot[position + 1];
        if (drumPitch < 0) {
            MessageBeep(0);
            return 0;
        }
        if (CtrlWord) {
            DrumPopupPosition = static_cast<int16_t>(position);
            ShowDrumPopupMenu(position);
            return 1;
        }
    }

    uint16_t rebeamTime = time;
    uint8_t* group = FindBeamGroupAtX(measure, staff, x, voice);
    if (group) {
        rebeamTime = EventTime(group);
        if (!chord || AutoBeamOn()) {
            DissolveBeamGroup(group, measure);
        } else {
            ClearTransientFlags(group);
            group[7] |= kEventTransient;
        }
    }

    // The record is made aside and copied into the room opened for it.
    uint8_t note[kNoteLength] = {};
    if (chord) {
        const uint8_t* source = FindNoteOrRestAt(measure, staff, voice, x);
        if (!source || EventKind(source) != KindNote || EventLength(source) < kNoteLength)
            return 0;
        memcpy(note, source, kNoteLength);
        SetEventStaffRow(note, staff, row);
        SetEventStaffPosition(note, position);
        SetNotePitch(note, static_cast<uint8_t>(std::clamp(StaffPositionToPitch(staff, row, position, clef, key), 0, 127)));
        ClearTransientFlags(note);
        note[6] &= static_cast<uint8_t>(~(kNoteTieStarts | kNoteTieEnds));
    } else {
        note[2] = static_cast<uint8_t>(KindNote | voice);
        note[3] = kNoteLength;
        SetEventStaffRow(note, staff, row);
        SetEventDurationCode(note, static_cast<uint8_t>(duration));
        SetEventColour(note, VoiceColour(voice));
        SetEventStaffPosition(note, position);
        SetEventTuplet(note, tuplet);
        SetNotePitch(note, static_cast<uint8_t>(std::clamp(StaffPositionToPitch(staff, row, position, clef, key), 0, 127)));
        SetNoteVelocities(note, kNewVelocity, kNewReleaseVelocity);
        uint8_t stem = 0;
        if ((voice & 3) || position >= 6)
            stem |= kStemDown;
        if (position > 13)
            stem |= static_cast<uint8_t>(std::min(position - 6, int(kStemLengthMask)));
        else if (position < -1)
            stem |= static_cast<uint8_t>(std::min(6 - position, int(kStemLengthMask)));
        note[20] = stem;
        const uint8_t dots = PaletteDots();
        SetEventDots(note, dots, dots ? DotPlacement(position) : 0);
        SetNotePlayedTicks(note, static_cast<uint16_t>(MulDiv(GetEventTicks(note), 90, 100)));
        SetEventTime(note, time);
        SetEventX(note, x);
    }
    if (rhythm) {
        SetNoteStemDown(note, false);
        SetEventStaffPosition(note, kRhythmPosition);
    }
    if (percussion) {
        const DrumMap& map = *StaffDrumMap(staff);
        const uint8_t entry = map.entry[drumPitch & 0x7F][0];
        SetNotePitch(note, static_cast<uint8_t>(drumPitch));
        SetNoteHead(note, entry & 0x0F);
        SetNoteStemDown(note, (entry & 0x80) == 0);
    }

    uint8_t* made = OpenEventSpace(measure, EventTime(note), kNoteLength);
    if (!made) {
        LowMemoryFlag = 1;
        return 0;
    }
    memcpy(made, note, kNoteLength);
    if (!chord && !KeepEventTimes)
        ShiftGroupRecordsAfter(GetEventTicks(made), made, measure);
    view.caretTime = static_cast<uint16_t>(std::min(EventTime(note) + GetEventTicks(note), 0xFFFE));

    SortMeasureEvents(measure);
    RespellMeasurePitches(staff, row, measure, 0);
    AuditionNote(NotePitch(note), NoteVelocity(note));
    SetChordStemDirection(staff, measure, x, voice, ((voice & 3) || percussion) ? 1 : 0, 1, 0, 0);
    if (AutoBeamOn())
        AutoBeamCurrentMeasure(rebeamTime);
    view.caretPosition = static_cast<uint16_t>(x + kCaretStep);
    CurrentDocument->header.modified = 1;
    return 1;
}

int EnterEventAtCaret(uint16_t duration, const uint8_t* rest, uint8_t tuplet)
{
    if (!CurrentDocument || !CurrentView || !CurrentStaves)
        return 0;
    ViewState& view = *CurrentView;
    const uint8_t staff = static_cast<uint8_t>(view.caretStaff);
    if (staff >= CurrentDocument->header.staffCount || staff >= kMaxStaves)
        return 0;
    const uint8_t row = static_cast<uint8_t>(view.caretRow & 3);
    const int16_t measure = static_cast<int16_t>(view.caretMeasure);
    MeasureNode* node = CaretMeasureNode(measure);
    if (!node)
        return 0;
    if (node->attr.extraMeasures > 0) {
        MessageBeep(0);
        return 0;
    }
    const uint8_t voice = rest ? EventVoice(rest) : CaretVoice();
    if (AutoSpaceOn() && VoiceIsFull(node, measure, staff, voice)) {
        MessageBeep(0);
        return 0;
    }

    const int16_t x = static_cast<int16_t>(view.caretPosition);
    if (uint8_t* group = FindBeamGroupAtX(measure, staff, x, voice))
        DissolveBeamGroup(group, measure);
    const uint8_t* present = FindLive(DocumentMeasure(measure), [&](const uint8_t* r) {
        return EventKind(r) == KindRest && EventStaff(r) == staff && EventVoice(r) == voice && EventX(r) == x;
    });
    if (present)
        return 1;

    uint8_t record[kRestLength] = {};
    if (rest) {
        memcpy(record, rest, kRestLength);
    } else {
        record[2] = static_cast<uint8_t>(KindRest | voice);
        record[3] = kRestLength;
        SetEventStaffRow(record, staff, row);
        SetEventDurationCode(record, static_cast<uint8_t>(duration));
        SetEventColour(record, VoiceColour(voice));
        SetEventTuplet(record, tuplet);
        const uint8_t code = static_cast<uint8_t>(duration & 0x0F);
        int position = code < 9 ? kRestPosition[code] : 6;
        const int caret = static_cast<int16_t>(view.pointStaffPosition);
        if (caret >= 11)
            position += code == kHalfRest ? 6 : code == kWholeRest ? 4 : 8;
        else if (caret < 2)
            position -= code == kHalfRest ? 6 : 8;
        SetEventStaffPosition(record, position);
        SetEventDots(record, PaletteDots(), DotPlacement(position));
        SetEvU16(record, 16, GetEventTicks(record));
    }
    SetEventTime(record, view.caretTime);
    SetEventX(record, x);

    uint8_t* made = OpenEventSpace(measure, view.caretTime, kRestLength);
    if (!made) {
        LowMemoryFlag = 1;
        return 0;
    }
    memcpy(made, record, kRestLength);
    if (!KeepEventTimes) {
        ShiftGroupRecordsAfter(GetEventTicks(made), made, measure);
        SortMeasureEvents(measure);
    }
    CurrentDocument->header.modified = 1;
    if (AutoBeamOn())
        AutoBeamCurrentMeasure(view.caretTime);
    return 1;
}
