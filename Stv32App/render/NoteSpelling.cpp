// Pitch names of notes: the letter, octave and accidental by which a note's
// pitch is named, honouring the accidentals shown earlier in its measure and
// the key in force.
#include "render/Render.h"

#include "model/EventTypes.h"
#include "model/LiveEvents.h"
#include "model/NoteRules.h"
#include "model/ScoreModel.h"

namespace {

// Letters by pitch class; a hyphen marks the five black keys.
const char kPitchLetters[] = "C-D-EF-G-A-B";
const int kLetterSemitone[7] = {0, 2, 4, 5, 7, 9, 11};

bool IsBlackKey(int pitch)
{
    return kPitchLetters[FloorMod(pitch, 12)] == '-';
}

// Semitones an accidental raises the named pitch above its letter's.
int AccidentalSemitones(uint8_t accidental)
{
    switch (accidental) {
    case kAccSharp: return 1;
    case kAccFlat: return -1;
    case kAccDoubleSharp: return 2;
    case kAccDoubleFlat: return -2;
    default: return 0;   // none, natural, and the codes 6 and 7 no note shows
    }
}

// The accidental shown by the last note before `note` in the measure on the
// same staff, row and staff position; 0 when none shows one.
uint8_t EarlierAccidental(const uint8_t* note, int16_t measure)
{
    uint8_t found = kAccNone;
    bool reached = false;
    ForEachLive(DocumentMeasure(measure), [&](const uint8_t* record) {
        // A note that is not among the measure's records stops at its time.
        if (reached || record == note || EventTime(record) > EventTime(note)) {
            reached = true;
            return;
        }
        if (EventKind(record) == KindNote && EventStaffRowByte(record) == EventStaffRowByte(note) &&
            EventStaffPosition(record) == EventStaffPosition(note) && NoteAccidental(record) != kAccNone)
            found = NoteAccidental(record);
    });
    return found;
}

// The accidental by which the key in force at the note names its pitch.
uint8_t KeyAccidental(const uint8_t* note, int16_t measure, int pitch)
{
    uint16_t clef = 0, key = 0;
    GetClefAndKeyAt(EventRow(note), EventStaff(note), measure, EventX(note), &clef, &key);
    return ::KeyAccidental(pitch, key);
}

} // namespace

NoteSpelling GetNoteSpelling(const uint8_t* note, int16_t measure)
{
    const int pitch = NotePitch(note);
    uint8_t accidental = NoteAccidental(note);
    if (accidental == kAccNone)
        accidental = EarlierAccidental(note, measure);
    if (accidental == kAccNone)
        accidental = KeyAccidental(note, measure, pitch);
    int named = pitch - AccidentalSemitones(accidental);
    // A shown accidental that does not fit the pitch (a natural on a black
    // key, a flat on a C, an accidental the import kept from a quarter tone)
    // would name no letter: the key names the pitch instead.
    if (IsBlackKey(named)) {
        accidental = KeyAccidental(note, measure, pitch);
        named = pitch - AccidentalSemitones(accidental);
    }
    NoteSpelling spelling;
    const char letter = kPitchLetters[FloorMod(named, 12)];
    spelling.letter = letter;
    spelling.octave = (named - FloorMod(named, 12)) / 12 - 2;
    spelling.accidental = accidental;
    return spelling;
}

uint8_t KeyAccidental(int pitch, uint16_t key)
{
    if (key >= kKeyCount)
        key = 0;
    if (IsBlackKey(pitch))
        return key <= 7 ? kAccFlat : kAccSharp;
    const int pitchClass = FloorMod(pitch, 12);
    const int letter = FloorMod(KeyTable(key).spelling[pitchClass].step, 7);
    int alteration = pitchClass - kLetterSemitone[letter];
    if (alteration > 6)
        alteration -= 12;
    else if (alteration < -6)
        alteration += 12;
    // Only real alterations: a pitch on its own letter carries none.
    return alteration >= -2 && alteration <= 2 ? AlterationAccidentalCode(alteration) : kAccNone;
}
