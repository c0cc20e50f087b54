// Notes and rests: every note of a measure entry becomes one 28-byte note or rest record of its
// document measure, at its chord group's time.
#include "files/musicxml/XmlConversion.h"

#include "model/EventKinds.h"
#include "model/NoteRules.h"
#include "model/ScoreModel.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint8_t kFullVelocity = 100;
constexpr int kPlayedPercent = 90;

// Ticks of the duration codes 0 (breve) to 8 (128th).
constexpr int kCodeTicks[9] = {1920, 960, 480, 240, 120, 60, 30, 15, 7};
// A dotted length is divided by these to find its undotted note value (by dot count 1 to 4).
constexpr float kDotFactors[5] = {1.0f, 1.5f, 1.75f, 1.877f, 1.9395f};
// Staff position of a rest by its duration code.
constexpr int8_t kRestPositions[9] = {6, 6, 6, 6, 7, 5, 5, 3, 2};

// Reader's note kinds.
constexpr int32_t kPitchedNote = 0;
constexpr int32_t kRestNote = 2;
constexpr int32_t kStemDownCode = 1;

// The accidental shown for the reader's accidental code.
uint8_t ShownAccidental(int32_t code)
{
    switch (code) {
    case 0: case 6: case 8: case 10:   // sharp, natural-sharp, quarter-sharp, three-quarters-sharp
        return kAccSharp;
    case 1: case 7: case 9: case 11:   // flat, natural-flat, quarter-flat, three-quarters-flat
        return kAccFlat;
    case 2:
        return kAccNatural;
    case 3: case 4:                    // double-sharp, sharp-sharp
        return kAccDoubleSharp;
    case 5:                            // flat-flat
        return kAccDoubleFlat;
    default:
        return kAccNone;
    }
}

// The head of a note (the high nibble of its code byte) for the reader's notehead code.
uint8_t HeadOf(int32_t code)
{
    switch (code) {
    case 1:                                      // none
        return 9;
    case 2: case 10: case 11: case 12: case 13:  // slash, arrows, slashed, back slashed
        return 7;
    case 3: case 9: case 14: case 15: case 16: case 17: case 18: case 19: case 20:
        return 2;                                // triangles and shape notes
    case 4:                                      // diamond
        return 1;
    case 5:                                      // square
        return 3;
    case 6:                                      // cross
        return 6;
    case 7:                                      // x
        return 4;
    case 8:                                      // circle-x
        return 5;
    default:
        return 0;
    }
}

// The whole octaves that bring a pitch into 0 to 127.
int64_t OctavesIntoRange(int64_t pitch)
{
    if (pitch > 127)
        return -12 * ((pitch - 127 + 11) / 12);
    if (pitch < 0)
        return 12 * ((-pitch + 11) / 12);
    return 0;
}

// Writes the pitch, staff position, accidental, stem and head of a pitched note.
void WritePitch(const XmlPartConversion& state, const MusicXmlNote& note, int row, uint8_t* record)
{
    static const wchar_t kSteps[] = L"CDEFGAB";
    static const int kStepSemitones[] = {0, 2, 4, 5, 7, 9, 11};
    int step = 0;
    if (note.step.size() == 1)
        if (const wchar_t* at = std::wcschr(kSteps, note.step[0]); at && *at)
            step = kStepSemitones[at - kSteps];
    const int64_t octave = note.octave == kNotGiven ? 5 : note.octave;
    int64_t natural = (octave + 1) * 12 + step;
    // The altered pitch with its fraction cut off: a quarter tone up leaves the note, a quarter
    // tone down gives the semitone below.
    const double altered = static_cast<double>(natural) + std::clamp(note.alter, -127.0, 127.0);
    int64_t pitch = static_cast<int64_t>(altered >= 0 ? std::trunc(altered) : std::floor(altered));
    // Pitches beyond the MIDI range move by whole octaves, the written note with the sounding one.
    const int64_t shift = OctavesIntoRange(pitch);
    pitch += shift;
    natural += shift;
    natural += OctavesIntoRange(natural);

    const int position = PitchToStaffPosition(state.staff, static_cast<uint8_t>(row), static_cast<int>(natural),
                                              state.rowClefs[row], state.keyCode);
    SetEventStaffPosition(record, position);
    SetNotePitch(record, static_cast<uint8_t>(pitch));
    SetNoteAccidental(record, ShownAccidental(note.accidental.accidental));
    SetNoteStemDown(record, note.stem == kStemDownCode);
    SetNoteHead(record, HeadOf(note.notehead));
}

// Fills the opened record of a note at `time` of the measure.
void FillNoteRecord(const XmlPartConversion& state, const MusicXmlNote& note, uint16_t time, int16_t measure,
                    uint8_t* record)
{
    const bool rest = note.kind == kRestNote;
    const uint8_t voice = note.voice >= 1 && note.voice <= 8 ? static_cast<uint8_t>(note.voice - 1) : 0;
    // A staff number the part's staff has no row for goes to the first row.
    const int row = note.staff > 0 && note.staff <= state.rows ? note.staff - 1 : 0;
    MakeEventRecord(record, kNoteLength, rest ? KindRest : KindNote, 0, time, voice, StaffRowByte(state.staff, row),
                    rest ? kNoteLength - kRestLength : 0);

    // Length in quarter notes, dots taken off, gives the note value.
    const int32_t duration = note.duration > 0 ? note.duration : 1;
    const int32_t length = std::min(DivisionsToTicks(state, duration), kMaxConvertedTicks);
    float quarters = static_cast<float>(length) / kScoreTicksPerQuarter;
    if (note.dots >= 1 && note.dots <= 4)
        quarters /= kDotFactors[note.dots];
    const uint8_t code = DurationCodeOf(quarters);
    SetEventDurationCode(record, code);

    const int32_t actual = note.timeModification.actualNotes;
    const int32_t normal = note.timeModification.normalNotes;
    const bool tuplet = actual >= 1 && actual <= 15 && normal >= 1 && normal <= 15;
    if (tuplet)
        SetEventTuplet(record, static_cast<uint8_t>(actual * 16 + normal));

    SetEventColour(record, CurrentColors ? CurrentColors->choice[6] : 0);
    SetNoteVelocities(record, kFullVelocity, kFullVelocity);
    const int x = std::clamp(TimeToMeasureX(time, DocumentMeasure(measure)), -32767, 32767);
    SetEventX(record, static_cast<int16_t>(x));
    CurrentView->caretPosition = static_cast<uint16_t>(x);

    if (note.kind == kPitchedNote)
        WritePitch(state, note, row, record);
    else if (rest)
        SetEventStaffPosition(record, kRestPositions[code]);

    const uint8_t dots = note.dots <= 0 ? 0 : note.dots == 1 ? 1 : 2;
    if (dots)
        SetEventDots(record, dots, EventStaffPosition(record) % 2 == 0 ? 7 : 6);

    int notated = kCodeTicks[code];
    if (dots == 1)
        notated = notated * 3 / 2;
    else if (dots == 2)
        notated = notated * 7 / 4;
    if (tuplet)
        notated = notated * normal / actual;
    SetNotePlayedTicks(record, static_cast<uint16_t>(MulDiv(notated, kPlayedPercent, 100)));
}

}  // namespace

uint8_t DurationCodeOf(float quarters)
{
    static const float kLimits[] = {4.0f, 2.0f, 1.0f, 0.5f, 0.25f, 0.125f, 0.0625f, 0.03125f, 0.015625f};
    for (uint8_t code = 0; code < 9; ++code)
        if (quarters > kLimits[code])
            return code;
    // Too short for a 128th.
    return 3;
}

void ConvertChordGroups(XmlPartConversion& state, const MusicXmlMeasure& entry, int16_t measure)
{
    for (const MusicXmlChordGroup& group : entry.chordGroups) {
        // A backup past the start of the measure puts the group at its start.
        const int32_t position = std::max(group.position, 0);
        const uint16_t time = static_cast<uint16_t>(std::min(DivisionsToTicks(state, position), kMaxConvertedTicks));
        for (const MusicXmlNote& note : group.notes) {
            if (uint8_t* record = OpenEventSpace(measure, time, kNoteLength)) {
                FillNoteRecord(state, note, time, measure, record);
                ConvertNoteMarks(state, note, record, measure);
            }
            // Each note ends by its own duration from the group's position, also without a record.
            const double duration = note.duration == kNotGiven ? 0.0 : note.duration;
            state.furthestTime = std::max(state.furthestTime, DivisionsToTicks(state, position + duration));
        }
    }
}
