// Sharps, Flats and Enharmonics on the selected notes, and the one-key note
// edits (accidentals, dots, switching notes and rests) of a treble staff.

#include "NoteCommandsFixture.h"

#include "editing/Editing.h"
#include "model/NoteRules.h"

namespace note_commands {
namespace {

// Edits notes in measure 1 through the same calls the commands make, then reads the records back.
// Every test starts from SetUp's state: key 0, measures 0 to 3 empty, the caret at the start of
// measure 1 and that measure alone selected, so notes placed in measure 2 stay outside the
// command. Notes are put in with AddSpelled or AddNote, a command runs, and Spelling, Notes or
// Events give the result. UndoOperation is checked along with it, as each kind of edit records its
// own number: 31 for accidentals, 29 for dots, 28 for switching notes and rests.
class AccidentalCommands : public NoteCommandsTest {
protected:
    void SetUp() override
    {
        NoteCommandsTest::SetUp();
        SetFirstSystemKey(0, 0);
        for (int16_t m = 0; m < 4; ++m)
            ClearMeasure(m);
        CurrentView->caretMeasure = 1;
        CurrentView->caretStaff = 0;
        CurrentView->caretRow = 0;
        CurrentView->caretPosition = 0;
        SelectMeasures(1, 1);
    }

    // A spelling needs all three numbers: D sharp and E flat share pitch 63 and differ in the
    // staff position, 1 against 2, and in the sign.
    struct Spelled {
        int position, pitch, accidental;
        bool operator==(const Spelled& o) const
        {
            return position == o.position && pitch == o.pitch && accidental == o.accidental;
        }
    };
    // Copies the values out of the records, so a list taken before a command can be compared with
    // one taken after it.
    static std::vector<Spelled> Spelling(int16_t measure)
    {
        std::vector<Spelled> found;
        for (const uint8_t* n : Notes(measure))
            found.push_back({EventStaffPosition(n), NotePitch(n), NoteAccidental(n)});
        return found;
    }
    static uint8_t* AddSpelled(uint16_t time, int position, int pitch, uint8_t accidental)
    {
        // The horizontal place follows the time, 40 units to a quarter of 240 ticks: time 480
        // gives 20 + 80 = 100. The accidental is set separately, after the note exists; the pitch
        // passed in must already include it.
        uint8_t* note = AddNote(1, time, static_cast<int16_t>(20 + time / 6), position, static_cast<uint8_t>(pitch));
        SetNoteAccidental(note, accidental);
        return note;
    }
};

TEST_F(AccidentalCommands, SharpsAndFlatsRespellOnlyTheNotesShowingTheOther)
{
    // D sharp, E flat and a plain C in C major.
    AddSpelled(0, 1, 63, kAccSharp);
    AddSpelled(240, 2, 63, kAccFlat);
    AddSpelled(480, 0, 60, kAccNone);
    // 1 asks for sharps, so only the E flat changes, moving from position 2 to 1 at the same
    // pitch; 0 below asks for flats.
    RespellSharpsOrFlats(1);
    std::vector<Spelled> after = Spelling(1);
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0], (Spelled{1, 63, kAccSharp})) << "the sharp is left";
    EXPECT_EQ(after[1].pitch, 63);
    EXPECT_EQ(after[1].position, 1) << "the flat is respelled as D sharp (its sign carried in the measure)";
    EXPECT_EQ(after[2], (Spelled{0, 60, kAccNone})) << "a note the key does not alter is left";
    EXPECT_EQ(UndoOperation(), 31);

    RespellSharpsOrFlats(0);
    after = Spelling(1);
    for (const Spelled& s : after)
        EXPECT_NE(s.accidental, kAccSharp) << "Flats leaves no sharp";
    EXPECT_EQ(after[2], (Spelled{0, 60, kAccNone}));

    // Nothing to respell: the notes stay, the undo snapshot is taken.
    ClearMeasure(1);
    AddSpelled(0, 0, 60, kAccNone);
    AddSpelled(240, 2, 63, kAccFlat);
    const std::vector<Spelled> before = Spelling(1);
    // Wipes the number left by the calls above, so that the 31 found afterwards can only come from
    // this call.
    CurrentUndo->savedSelection.undoOperation = 0;
    RespellSharpsOrFlats(0);
    EXPECT_EQ(Spelling(1), before);
    EXPECT_EQ(UndoOperation(), 31);
}

TEST_F(AccidentalCommands, EnharmonicsRespellsEveryNoteOnce)
{
    AddSpelled(0, 2, 63, kAccFlat);
    AddSpelled(240, 0, 61, kAccSharp);
    // Unlike the command for sharps or flats, this one turns both notes over in one pass: 2 goes
    // to 1 for the flat and 0 goes to 1 for the sharp, with the pitches kept.
    RespellEnharmonics();
    const std::vector<Spelled> after = Spelling(1);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].pitch, 63);
    EXPECT_EQ(after[0].position, 1) << "E flat becomes D sharp";
    EXPECT_EQ(after[1].pitch, 61);
    EXPECT_EQ(after[1].position, 1) << "C sharp becomes D flat";
    EXPECT_EQ(UndoOperation(), 31);
}

TEST_F(AccidentalCommands, NoteKeysChangeAccidentalsAndDots)
{
    // A key is a character, with 0x4000 added for Shift, except for the dotted form that comes as
    // 186. The two keys that change nothing still record operation 31.
    const struct {
        int key;
        uint16_t operation;
        int accidental;   // on the note, -1: unchanged
        int noteDots, restDots;
        const char* name;
    } cases[] = {
        {'S', 31, kAccSharp, 0, 0, "S: sharp, the rest is left"},
        {'F', 31, kAccFlat, 0, 0, "F: flat"},
        {'N', 31, kAccNone, 0, 0, "N: a natural the note does not need is not shown"},
        {0x4000 + 'S', 31, kAccDoubleSharp, 0, 0, "Shift+S: double sharp"},
        {0x4000 + 'F', 31, kAccDoubleFlat, 0, 0, "Shift+F: double flat"},
        {'D', 29, -1, 1, 1, "D: one dot on notes and rests"},
        {186, 29, -1, 2, 2, "Shift+D: two dots"},
        {0x4000 + 'N', 31, -1, 0, 0, "Shift+N: nothing"},
        {0x4000 + 'T', 31, -1, 0, 0, "Shift+T: nothing"},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh G of pitch 67 and a rest, so no case builds on the
        // accidental or dots of the one before.
        ClearMeasure(1);
        AddSpelled(0, 4, 67, kAccNone);
        const uint8_t* restBefore = AddRest(1, 240, 60);
        // The rest's bytes are copied before the command, because the record itself may be edited
        // in place.
        const std::vector<uint8_t> rest(restBefore, restBefore + kRestLength);
        ApplyNoteKeyCommand(c.key);
        const uint8_t* note = Notes(1)[0];
        EXPECT_EQ(NoteAccidental(note), c.accidental < 0 ? kAccNone : c.accidental) << c.name;
        EXPECT_EQ(EventDots(note), c.noteDots) << c.name;
        // Semitones by accidental code. A sharp expects 67 + 1 = 68 and a double flat 67 - 2 = 65;
        // the cases with -1 or no accidental keep 67.
        const int moved[] = {0, 1, -1, 0, 2, -2};
        EXPECT_EQ(NotePitch(note), 67 + (c.accidental > 0 ? moved[c.accidental] : 0)) << c.name;
        const uint8_t* restAfter = Events(1, KindRest)[0];
        EXPECT_EQ(EventDots(restAfter), c.restDots) << c.name;
        if (c.restDots == 0) {
            // Byte for byte, so a key meant for notes may not touch any field of the rest, not
            // only its dots.
            EXPECT_EQ(0, memcmp(rest.data(), restAfter, kRestLength)) << c.name;
        }
        EXPECT_EQ(UndoOperation(), c.operation) << c.name;
    }
    // The same key again takes the accidental away.
    ApplyNoteKeyCommand('S');
    ApplyNoteKeyCommand('S');
    EXPECT_EQ(NoteAccidental(Notes(1)[0]), kAccNone);
}

TEST_F(AccidentalCommands, RSwitchesNotesAndRests)
{
    // The expected rest position starts from 6 and moves away from the middle by an amount that
    // depends on the value: a quarter at 10 goes to 6 + 8 = 14, a half at 1 to 6 - 6 = 0. Inside
    // the staff the eighth gets 7. Codes run from 1, a whole note, to 4, an eighth.
    const struct {
        bool note;
        int code, position;
        int expectedPosition;
        const char* name;
    } cases[] = {
        {true, 3, 10, 14, "a quarter note high on the staff: 6 + 8"},
        {true, 2, 1, 0, "a half note low: 6 - 6"},
        {true, 1, 11, 10, "a whole note high: 6 + 4"},
        {true, 4, 5, 7, "an eighth note inside the staff: the default"},
        {true, 3, 0, -2, "a quarter note low: 6 - 8"},
        {false, 3, 5, 5, "a rest: a note at its position"},
    };
    for (const auto& c : cases) {
        ClearMeasure(1);
        if (c.note) {
            uint8_t* n = AddNote(1, 0, 20, c.position, 70, static_cast<uint8_t>(c.code));
            // The note gets a mark so that the check of byte 14 below means something: the rest
            // must not inherit the flags.
            PlaceArticulation(n, 1, 4);
        } else {
            AddRest(1, 0, 20, static_cast<uint8_t>(c.code), c.position);
        }
        ApplyNoteKeyCommand('R');
        EXPECT_EQ(UndoOperation(), 28) << c.name;
        if (c.note) {
            ASSERT_TRUE(Notes(1).empty()) << c.name;
            ASSERT_EQ(Events(1, KindRest).size(), 1u) << c.name;
            const uint8_t* r = Events(1, KindRest)[0];
            // Notes and rests have records of different lengths, so the switch has to resize the
            // record and not just change its kind.
            EXPECT_EQ(EventLength(r), kRestLength) << c.name;
            EXPECT_EQ(EventStaffPosition(r), c.expectedPosition) << c.name;
            EXPECT_EQ(EventDurationCode(r), c.code) << c.name;
            EXPECT_EQ(NotePlayedTicks(r), GetEventTicks(r)) << c.name;
            EXPECT_EQ(r[14] & 0xC0, 0) << "no mark flags: " << c.name;
        } else {
            ASSERT_EQ(Notes(1).size(), 1u) << c.name;
            const uint8_t* n = Notes(1)[0];
            EXPECT_EQ(EventLength(n), kNoteLength) << c.name;
            EXPECT_EQ(EventStaffPosition(n), 5) << c.name;
            // A rest carries no pitch, so the new note's is worked out from its position 5, and
            // the velocities have to be the defaults 80 and 64.
            EXPECT_EQ(NotePitch(n), StaffPositionToPitch(0, 0, 5, 0, 0)) << "A4 in the treble clef: " << c.name;
            EXPECT_EQ(NoteVelocity(n), 80) << c.name;
            EXPECT_EQ(NoteReleaseVelocity(n), 64) << c.name;
            EXPECT_EQ(EventDurationCode(n), c.code) << c.name;
        }
    }
}

TEST_F(AccidentalCommands, RTakesTheTieAwayConvertsAtMost88AndIsUndone)
{
    AddNote(1, 720, 140, 4, 67);
    AddNote(2, 0, 20, 4, 67);
    ASSERT_NE(InsertTieRecord(0, 0, 1, 720, 140, 2, 0, 20, 4, 0, 0), nullptr);
    // A tie is kept in two ways, as a record of its own and as a flag on each of its two notes.
    // All have to be set for the tie to be whole, and all have to be cleared with it.
    MarkNoteTied(0, 1, 0, 720, 140, 4, 0);
    MarkNoteTied(0, 2, 0, 0, 20, 4, 1);
    ApplyNoteKeyCommand('R');
    EXPECT_EQ(Events(1, KindTie).size(), 0u) << "the tie went with the note";
    // The note in measure 2 lies outside the selection and stays a note, yet its flag must go, or
    // it would end a tie that no longer exists.
    EXPECT_FALSE(NoteEndsTie(Notes(2)[0])) << "its other end knows";
    UndoRedo();
    EXPECT_EQ(Events(1, KindTie).size(), 1u);
    EXPECT_EQ(Notes(1).size(), 1u);

    ClearMeasure(1);
    // A hundred notes 30 ticks apart, the last at 2970. The first 88, numbers 0 to 87, become
    // rests and 12 remain, beginning with number 88 at 88 x 30 = 2640.
    for (int i = 0; i < 100; ++i)
        AddNote(1, static_cast<uint16_t>(i * 30), static_cast<int16_t>(10 + i * 4), 4, 67, 6);
    ApplyNoteKeyCommand('R');
    EXPECT_EQ(Events(1, KindRest).size(), 88u);
    EXPECT_EQ(Notes(1).size(), 12u) << "the notes after the 88th are left";
    EXPECT_EQ(EventTime(Notes(1)[0]), 88 * 30);
}

} // namespace
} // namespace note_commands
