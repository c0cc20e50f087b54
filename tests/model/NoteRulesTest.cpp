// Note rules: pitch and staff position, spelling against music theory,
// accidentals within a measure, dots, transposition of notes, keys and chord
// symbols, key changes over a range.

#include <gtest/gtest.h>

#include <set>

#include "frame/Frame.h"
#include "model/EventTypes.h"
#include "model/NoteRules.h"
#include "model/ScoreModel.h"
#include "OpenScoreFixture.h"
#include "RecordBuilder.h"

namespace {

// These tests check the rules that tie a note's pitch to its staff position, accidental, dots, key
// and chord symbols. The fixture opens a score with one staff row, and its helpers write raw event
// records into the measures. Each test then calls the rule functions, which work on those records
// or on plain values, and mostly checks single bytes of the result. In a note, byte 15 is the
// pitch, the low three bits of byte 21 are the shown accidental and byte 6 holds flags. Some
// inputs are shared globals, such as TransposeRangeLastMeasure, which must be set before the call
// that uses them.
class NoteRules : public OpenScoreFixture {
protected:
    void SetUp() override
    {
        OpenScoreFixture::SetUp();
        SetStaves({1});
        // Measure 12 is the highest one a test writes to, so every measure the tests need exists
        // from here on.
        ASSERT_EQ(EnsureMeasure(12), 1);
    }
    void TearDown() override
    {
        OpenScoreFixture::TearDown();
        // The palette test sets this global to 1; putting it back here keeps parenthesised entry
        // out of the tests that follow.
        EntryParentheses = 0;
    }

    // A quarter note of staff 0, row 0, voice 0.
    static uint8_t* AddNote(int16_t measure, uint16_t time, int pitch, int position, int16_t x)
    {
        return RecordBuilder(KindNote, 3)
            .Time(time)
            .X(x)
            .Position(position)
            .Pitch(static_cast<uint8_t>(pitch))
            .AddTo(measure);
    }

    static uint8_t* AddKey(int16_t measure, uint8_t key)
    {
        return RecordBuilder(KindKey, key).Byte(11, 10).AddTo(measure);
    }

    // The live records of a kind in a measure, in area order.
    static std::vector<uint8_t*> Records(int16_t measure, uint8_t kind)
    {
        std::vector<uint8_t*> found;
        MeasureNode* node = DocumentMeasure(measure);
        uint8_t* area = MeasureEvents(node);
        // A length of 0 from EventRecordAt ends the walk. Deleted records still take up their
        // length in the area, so they are stepped over and not collected. The pointers found lead
        // into the area itself, so a test can change a record through them.
        for (size_t at = 0; size_t length = EventRecordAt(area, node->attr.capacity, at); at += length)
            if (!EventDeleted(area + at) && EventKind(area + at) == kind)
                found.push_back(area + at);
        return found;
    }
};

TEST_F(NoteRules, PitchAndStaffPosition)
{
    EXPECT_EQ(PitchToStaffPosition(0, 0, 60, 0, 0), 0) << "middle C two steps below the bottom line";
    // In clef 0 position 0 is middle C, so position 6 is B, pitch 71, and the one flat of key 1
    // makes it 70. Position 127 is 18 octaves and one step above middle C, a D; the highest D
    // within 127 is 122.
    struct Row {
        int position;
        unsigned clef, key;
        int pitch;
    } rows[] = {
        {6, 0, 0, 71}, {6, 1, 0, 50}, {6, 0, 1, 70}, {2, 0, 0, 64}, {10, 0, 0, 77},
        {6, 2, 0, 60}, {6, 3, 0, 57}, {6, 4, 0, 83}, {6, 5, 0, 59}, {6, 6, 0, 38},
        {3, 0, 8, 66}, {0, 0, 14, 61},
        {127, 0, 0, 122},      // a D lowered by octaves into range, never wrapped
        {6, 99, 0, 71},        // a clef code from outside the table reads as treble
        {6, 0, 200, 71},       // so does a key code
    };
    for (const Row& row : rows)
        EXPECT_EQ(StaffPositionToPitch(0, 0, row.position, row.clef, row.key), row.pitch)
            << "position " << row.position << " clef " << row.clef << " key " << row.key;
    EXPECT_EQ(PitchToStaffPosition(0, 0, 50, 1, 0), 6);
    EXPECT_EQ(PitchToStaffPosition(0, 0, 60, 0, 200), 0);
}

TEST_F(NoteRules, EveryKeySpellsItsScalesWithItsOwnAccidentals)
{
    const int major[7] = {0, 2, 4, 5, 7, 9, 11};
    const char* const names = "CDEFGAB";
    for (unsigned key = 0; key < kKeyCount; ++key) {
        const KeyInfo& info = KeyTable(key);
        // Codes 1 to 7 count flats and codes from 8 on count sharps starting again at one, so key
        // 8 has one sharp and key 14 has seven.
        EXPECT_EQ(info.accidentals, key <= 7 ? key : key - 7);
        for (int minor = 0; minor < 2; ++minor) {
            // The relative minor's natural scale holds the same pitches.
            int tonic = (info.tonic + (minor ? 9 : 0)) % 12;
            std::set<int> letters;
            for (int degree = 0; degree < 7; ++degree) {
                // The minor scale reads the major table from its sixth degree and takes off the 9
                // semitones that degree starts with. For A minor, degree 0 gives 9 + 9 - 9 = 9, an
                // A, and degree 2 gives 9 + 0 - 9 = 0, a C. Adding 24 keeps the sum from going
                // negative before the remainder is taken.
                int pc = (tonic + major[(degree + (minor ? 5 : 0)) % 7] - (minor ? 9 : 0) + 24) % 12;
                const KeySpelling& spelling = info.spelling[pc];
                // Adding 7 folds a step below zero onto its letter: -1, the B below C, counts as
                // letter 6.
                letters.insert((spelling.step + 7) % 7);
                EXPECT_EQ(spelling.shown, 0) << "key " << key << (minor ? " minor" : " major") << " pitch class "
                                             << pc << " needs no accidental of its own";
                int pitch = 60 + pc;
                // Going to a position and back must return the same pitch, which also catches a
                // spelling with the right letter in the wrong octave.
                EXPECT_EQ(StaffPositionToPitch(0, 0, PitchToStaffPosition(0, 0, pitch, 0, key), 0, key), pitch)
                    << "key " << key << " pitch " << pitch;
            }
            EXPECT_EQ(letters.size(), 7u) << "key " << key << (minor ? " minor" : " major")
                                          << ": each letter once";
        }
        EXPECT_EQ((info.spelling[info.tonic].step + 7) % 7, info.tonicLetter)
            << "key " << key << " tonic " << names[info.tonicLetter];
    }
}

TEST_F(NoteRules, OtherSpellings)
{
    // The step is relative to the position passed in. For D, position 1 and pitch 62, a step of -1
    // leads to C, whose plain pitch 60 needs a double sharp to sound 62. A respelling that lands
    // on a plain letter reports a natural, not "none".
    struct Row {
        unsigned key;
        int position;   // treble clef
        int pitch;
        int step, accidental;
        const char* what;
    } rows[] = {
        {0, 1, 62, -1, kAccDoubleSharp, "D in C major: C double sharp"},
        {8, 1, 62, -1, kAccDoubleSharp, "D in a sharp key: C double sharp"},
        {1, 1, 62, +1, kAccDoubleFlat, "D in a flat key: E double flat"},
        {0, 4, 68, +1, kAccFlat, "G sharp: A flat"},
        {0, 3, 64, -1, kAccNatural, "F flat: E"},
        {0, 3, 63, -1, kAccFlat, "F double flat: E flat"},
        {0, 6, 72, +1, kAccNatural, "pitch class 0 written on B (B sharp): C"},
    };
    for (const Row& row : rows) {
        // No row expects 99, so an output that SpellPitch leaves unwritten fails the comparison.
        int step = 99, accidental = 99;
        ASSERT_EQ(SpellPitch(0, row.key, row.position, row.pitch, &step, &accidental), 1) << row.what;
        EXPECT_EQ(step, row.step) << row.what;
        EXPECT_EQ(accidental, row.accidental) << row.what;
    }
    int step = 0, accidental = 0;
    EXPECT_EQ(SpellPitch(0, 0, 0, 68, &step, &accidental), 0) << "G sharp written on C: no other spelling";
    // The last argument picks between two names for the same tonic: five flats with 1, seven
    // sharps (code 14) with 0.
    EXPECT_EQ(TransposeKeyCode(0, 1, 1), 5) << "D flat major";
    EXPECT_EQ(TransposeKeyCode(0, 1, 0), 14) << "C sharp major";
    EXPECT_EQ(TransposeKeyCode(8, -7, 0), 0);
}

TEST_F(NoteRules, AccidentalsWithinAMeasure)
{
    // C sharp, then C twice on the same position, then a tied C sharp.
    AddNote(1, 0, 61, 0, 10);
    AddNote(1, 240, 60, 0, 30);
    AddNote(1, 480, 60, 0, 50);
    uint8_t* tied = AddNote(1, 720, 61, 0, 70);
    tied[6] = kNoteTieEnds;
    // Each note is compared with the last accidental on its own position: the first C sharp
    // departs from the key and shows a sharp, the next C has to cancel it, and the third C finds
    // the natural already in force.
    RespellMeasurePitches(0, 0, 1, 0);
    std::vector<uint8_t*> notes = Records(1, KindNote);
    ASSERT_EQ(notes.size(), 4u);
    EXPECT_EQ(notes[0][21] & 7, kAccSharp);
    EXPECT_EQ(notes[1][21] & 7, kAccNatural);
    EXPECT_EQ(notes[2][21] & 7, kAccNone);
    EXPECT_EQ(notes[3][21] & 7, kAccNone) << "a note that ends a tie shows nothing";
    notes[3][6] |= 0x04;
    RespellMeasurePitches(0, 0, 1, 0);
    EXPECT_EQ(Records(1, KindNote)[3][21] & 7, kAccSharp) << "unless it has the courtesy flag";
    EXPECT_EQ(IteratorParams.resort, 1);

    // Key 8 (G major) from measure 2: F sharp shows nothing, F shows a natural.
    AddNote(2, 0, 66, 3, 10);
    AddNote(2, 240, 65, 3, 30);
    // The key is added after both notes and still has to govern them.
    AddKey(2, 8);
    RespellMeasurePitches(0, 0, 2, 0);
    notes = Records(2, KindNote);
    EXPECT_EQ(notes[0][21] & 7, kAccNone);
    EXPECT_EQ(notes[1][21] & 7, kAccNatural);

    // A position outside the memory (damaged data) is handled, not indexed.
    AddNote(3, 0, 60, 120, 10);
    AddNote(3, 240, 60, -100, 30);
    // No result is checked here; the case passes when the call returns.
    RespellMeasurePitches(0, 0, 3, 0);
}

TEST_F(NoteRules, DotsTakeTheirPlace)
{
    KeepEventTimes = 1;
    uint8_t* onLine = AddNote(0, 0, 64, 2, 10);
    // Byte 14 holds the number of dots in bits 0 and 1 and their place in bits 2 to 4. Even
    // positions such as 2, the bottom line, are lines and odd ones are spaces. A quarter of 240
    // ticks becomes 360 with one dot and 420 with two.
    ToggleNoteDots(onLine, 0, 1);
    EXPECT_EQ(onLine[14] & 3, 1);
    EXPECT_EQ((onLine[14] >> 2) & 7, 7) << "a note on a line has its dot one step up";
    EXPECT_EQ(GetEventTicks(onLine), 360);
    ToggleNoteDots(onLine, 0, 1);
    EXPECT_EQ(onLine[14] & 3, 0) << "dotting again removes the dots";
    uint8_t* inSpace = AddNote(0, 240, 65, 3, 30);
    ToggleNoteDots(inSpace, 0, 2);
    EXPECT_EQ((inSpace[14] >> 2) & 7, 6);
    EXPECT_EQ(GetEventTicks(inSpace), 420);
    KeepEventTimes = 0;
    // The note still has two dots, so this call takes them off and the next one sets a single dot,
    // giving 360 ticks. The played length is checked only now that KeepEventTimes is 0.
    ToggleNoteDots(inSpace, 0, 2);
    ToggleNoteDots(inSpace, 0, 1);
    EXPECT_EQ(EvU16(inSpace, 16), 324) << "played length 90 percent of 360";
}

TEST_F(NoteRules, ClefAndKeyInForce)
{
    CurrentStaves[0].clef[0] = 0;
    // This clef is written field by field: time at byte 0, kind at 2, length at 3, clef code at 5
    // and horizontal position at 10. The lookup below goes by that position, and a clef standing
    // exactly at the position asked for already applies.
    uint8_t* clef = OpenEventSpace(1, 480, kClefLength);
    SetEvU16(clef, 0, 480);
    clef[2] = KindClef;
    clef[3] = kClefLength;
    clef[5] = 1;
    SetEvI16(clef, 10, 50);
    uint16_t c = 99, k = 99;
    GetClefAndKeyAt(0, 0, 1, 40, &c, &k);
    EXPECT_EQ(c, 0) << "a clef later in the measure does not apply before it";
    GetClefAndKeyAt(0, 0, 1, 50, &c, &k);
    EXPECT_EQ(c, 1);
    GetClefAndKeyAt(0, 0, 2, 0, &c, &k);
    EXPECT_EQ(c, 1);
    EXPECT_EQ(k, 0);
    GetClefAndKeyAt(0, 0, 0, 0, &c, &k);
    EXPECT_EQ(c, 0) << "measure 0, position 0: the start of the row";
}

TEST_F(NoteRules, PaletteAccidentalOnAKeyNote)
{
    // F sharp in key 8: the sharp palette keeps the pitch; it shows only as a
    // courtesy accidental.
    AddNote(0, 0, 66, 3, 20);
    AddKey(0, 8);
    CurrentView->caretMeasure = 0;
    CurrentView->caretPosition = 10;
    // The note is looked up after the key has gone into the same measure, instead of keeping the
    // pointer from AddNote.
    uint8_t* note = Records(0, KindNote)[0];
    ToggleNoteAccidental(note, kAccSharp);
    EXPECT_EQ(note[15], 66);
    EXPECT_EQ(note[21] & 7, kAccNone) << "no Ctrl, no cautionary mode";

    EntryParentheses = 1;
    // The toggle has to start from no shown accidental, because clicking one that is already shown
    // removes it.
    note[21] &= ~7;
    ToggleNoteAccidental(note, kAccSharp);
    EXPECT_EQ(note[21] & 7, kAccSharp);
    EXPECT_TRUE(note[7] & kEventCautionary) << "parenthesised";
    ToggleNoteAccidental(note, kAccSharp);
    EXPECT_EQ(note[21] & 7, kAccNone) << "clicking the shown accidental again removes it";
    EXPECT_FALSE(note[7] & kEventCautionary);

    ToggleNoteAccidental(note, kAccNatural);
    EXPECT_EQ(note[15], 65) << "a natural takes the key's sharp off";
    EXPECT_EQ(note[21] & 7, kAccNatural);
}

TEST_F(NoteRules, OctaveTranspositionKeepsARespelling)
{
    // C sharp written as D flat (one step up, respelled).
    uint8_t* note = AddNote(0, 0, 61, 1, 10);
    note[6] |= 0x80;
    // The two calls share the work: this one moves the pitch byte, 61 to 73, and TransposeNote
    // then moves the staff position to match, 1 to 8. Bit 0x80 of byte 6 marks the respelling.
    RecomputeNotePitch(note, 12, 0, 0);
    EXPECT_EQ(note[15], 73);
    TransposeNote(note, 12, 0, 0, 0, 0);
    EXPECT_EQ(EventStaffPosition(note), 8) << "D flat an octave up";
    EXPECT_TRUE(note[6] & 0x80);

    RecomputeNotePitch(note, 2, 0, 0);
    TransposeNote(note, 2, 0, 0, 0, 0);
    EXPECT_EQ(note[15], 75);
    EXPECT_EQ(EventStaffPosition(note), 9) << "the key's spelling: E flat";
    EXPECT_FALSE(note[6] & 0x80) << "another interval drops the respelling";

    // 75 + 60 = 135 would still fit in the byte, so a pitch left out of range would be seen here.
    RecomputeNotePitch(note, 60, 0, 0);
    EXPECT_LE(note[15], 127) << "brought into range by octaves";
}

TEST_F(NoteRules, ChordSymbolsFollowTransposition)
{
    uint8_t chord[kChordSymbolLength] = {};
    chord[2] = KindChordSymbol;
    chord[3] = kChordSymbolLength;
    chord[12] = 0;   // C
    TransposeChordSymbol(chord, 1, 7, 1);
    // The low half of the byte is the letter, counted from C = 0, and the high half the
    // alteration, 1 for sharp and 2 for flat: 0x21 is D flat.
    EXPECT_EQ(chord[12], 0x21) << "in key 7 as in key 5: D flat";
    EXPECT_EQ(EvU16(chord, 14), 81) << "the major diagram of D flat";
    chord[5] = 1;
    chord[6] = 0x02;    // with a bass
    chord[13] = 4;      // G
    TransposeChordSymbol(chord, 2, 8, 1);
    EXPECT_EQ(chord[12], 0x22) << "E flat";
    EXPECT_EQ(chord[13], 0x05) << "the bass G becomes A in key 8";
    EXPECT_EQ(EvU16(chord, 14), 114) << "the minor diagram of E flat";
    chord[6] |= 0x08;
    TransposeChordSymbol(chord, 5, 0, 3);
    EXPECT_EQ(chord[12], 0x22) << "a fixed symbol never changes";

    int letter = 2, alteration = 1;   // E sharp
    ToggleChordLetterSpelling(&letter, &alteration);
    EXPECT_EQ(letter, 3);
    EXPECT_EQ(alteration, 0);
    // Letter 6 wraps round to 0 because B sharp sounds as plain C, whereas F sharp keeps its
    // letter and gets 1 in the high half.
    EXPECT_EQ(CombineAccidentalCode(6, 1), 0) << "B sharp is written C";
    EXPECT_EQ(CombineAccidentalCode(3, 1), 0x13);
}

TEST_F(NoteRules, AKeyOverARangePutsTheOldKeyBack)
{
    AddNote(6, 0, 66, 3, 10);
    // The range runs from the measure given to ChangeKeySignature, here 5, through this global, so
    // the old key is expected back in measure 9.
    TransposeRangeLastMeasure = 8;
    ChangeKeySignature(0, 0, 5, 8, 0, 0);
    std::vector<uint8_t*> keys = Records(5, KindKey);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0][5], 8);
    keys = Records(9, KindKey);
    ASSERT_EQ(keys.size(), 1u) << "the old key returns after the range";
    EXPECT_EQ(keys[0][5], 0);
    EXPECT_EQ(keys[0][11], 10);
    EXPECT_EQ(Records(6, KindNote)[0][21] & 7, kAccNone) << "F sharp in G major shows nothing";

    // A key change of its own in the measure after the range stays alone.
    AddKey(12, 3);
    TransposeRangeLastMeasure = 11;
    ChangeKeySignature(0, 0, 10, 9, 0, 0);
    keys = Records(12, KindKey);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0][5], 3);
}

TEST_F(NoteRules, KeyChangeTransposesUpOrDown)
{
    AddNote(1, 0, 60, 0, 10);
    TransposeRangeLastMeasure = 1;
    // The fifth argument sets the direction: 0 leaves the pitches alone, as in the range test, 1
    // moves notes up and 0xFFFF moves them down. C to D is two semitones and one staff step.
    ChangeKeySignature(0, 0, 1, 9, 1, 0);   // C major to D major, upwards
    uint8_t* note = Records(1, KindNote)[0];
    EXPECT_EQ(note[15], 62);
    EXPECT_EQ(EventStaffPosition(note), 1);

    ChangeKeySignature(0, 0, 1, 0, 0xFFFF, 0);   // back to C, downwards
    note = Records(1, KindNote)[0];
    EXPECT_EQ(note[15], 60);
    EXPECT_EQ(EventStaffPosition(note), 0);
}

} // namespace
