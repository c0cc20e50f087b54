// Change Duration: note values with dots and tuplets on the selected notes
// and rests with the later records of the voice kept in time, the digit
// keys' forms (Shift keeps every time, -1 only takes dots and tuplets away),
// played lengths by percent, and the real dialog with its field checks.

#include "NoteCommandsFixture.h"

#include "frame/Frame.h"
#include "render/Render.h"

#include <algorithm>
#include <cstring>

namespace note_commands {
namespace {

// Drives duration changes by three ways in: ApplyDurationChange called directly, the score
// window's keys through ScoreKeyDown, and the real dialog through Dialog. Each works on the
// selection in measure 1 or 2, and the results are read back from the records by VoiceNotes, Notes
// and Events. FillMeasure restores the same five notes whenever a case needs a fresh start, and it
// has to come before SelectFirstNote, which narrows the selection. The dialog's choices outlive
// it, so cases that open it one after another are not independent.
constexpr int kSetFaceValues = 1120;
// The value buttons follow the duration codes: kFirstValue + 3 is the quarter, and the codes 0 to
// 8 fill 1121 to 1129, just below kPlain.
constexpr int kFirstValue = 1121;
constexpr int kPlain = 1130;
constexpr int kDotted = 1131;
constexpr int kDoubleDotted = 1132;
constexpr int kTuplet = 1133;
constexpr int kTupletCount = 1134;
constexpr int kTupletTime = 1135;
constexpr int kSetPlay = 1136;
constexpr int kPercent = 1137;

// Stands in for the system beep, so corrections can be counted and the tests run silently.
int Beeps = 0;
BOOL WINAPI CountBeep(UINT)
{
    ++Beeps;
    return TRUE;
}

class ChangeDuration : public NoteCommandsTest {
protected:
    void SetUp() override
    {
        NoteCommandsTest::SetUp();
        // The earlier beep function is kept for TearDown, as the replacement outlives the fixture
        // otherwise.
        previousBeep_ = SetFieldBeepProc(CountBeep);
        Beeps = 0;
        // This state is global and changed by the dialog; the reset gives each test the defaults
        // whatever ran before.
        DurationChange = DurationChangeState{};
        FillMeasure();
    }

    // Measure 1: four quarter notes of voice 0 and a note of voice 1 at the
    // start, the measure selected.
    static void FillMeasure()
    {
        ClearMeasure(1);
        AddNote(1, 0, 20, 4, 65);
        AddNote(1, 240, 60, 5, 67);
        AddNote(1, 480, 100, 6, 69);
        AddNote(1, 720, 140, 7, 71);
        // The voice 1 note shares time 0 and place 20 with the first quarter but lies lower, at
        // position 2, which lets SelectFirstNote tell them apart.
        AddNote(1, 0, 20, 2, 62, 3, true, KindNote, 1);
        SelectMeasures(1, 1);
    }
    void TearDown() override
    {
        SetFieldBeepProc(previousBeep_);
        NoteCommandsTest::TearDown();
    }

    // Voice 0's notes of the measure by time: time, code, dots, tuplet, played.
    struct Note {
        int time, code, dots, tuplet, played;
        bool operator==(const Note& o) const
        {
            return time == o.time && code == o.code && dots == o.dots && tuplet == o.tuplet && played == o.played;
        }
    };
    // Copies the fields out, so the list survives later edits. Notes of equal time may come in
    // either order, as std::sort does not keep it; a test with a chord must not depend on which of
    // its notes is first.
    static std::vector<Note> VoiceNotes(int16_t measure, uint8_t voice = 0)
    {
        std::vector<Note> notes;
        for (const uint8_t* n : Notes(measure))
            if (EventVoice(n) == voice)
                notes.push_back({EventTime(n), EventDurationCode(n), EventDots(n), EventTuplet(n), NotePlayedTicks(n)});
        std::sort(notes.begin(), notes.end(), [](const Note& a, const Note& b) { return a.time < b.time; });
        return notes;
    }

    // Only the first note of voice 0 selected (the range ends before the second).
    static void SelectFirstNote()
    {
        SelectMeasures(1, 1);
        // 40 lies between the first note's place, 20, and the second's, 60. The lower bound 3 lets
        // in position 4 and shuts out voice 1's note at 2.
        CurrentSelection->ranges[0].endPosition = 40;
        CurrentSelection->ranges[0].lowerBound = 3;
    }

    static int Dialog(std::function<void(HWND)> script)
    {
        return Run(L"Change Duration", RunChangeDurationDialog, std::move(script));
    }

    BeepProc previousBeep_ = nullptr;
};

TEST_F(ChangeDuration, TicksOfNoteValues)
{
    // Code 3 is 240 ticks and each step up halves it, rounding down to 7 at code 8. A dot adds
    // half of the last part, also rounded down: 7 + 3 + 1 = 11. The tuplet byte holds the count in
    // its high half and the time in its low half, so 0x53 turns 480 into 480 x 3 / 5 = 288. A
    // tuplet with either half 0 is ignored, and a code outside 0 to 8 gives 0.
    const struct {
        int code, dots;
        uint8_t tuplet;
        uint16_t ticks;
    } cases[] = {
        {3, 0, 0, 240},    {3, 1, 0, 360},    {3, 2, 0, 420},  {4, 0, 0x32, 80}, {8, 2, 0, 11},
        {0, 0, 0, 1920},   {0, 1, 0, 2880},   {2, 0, 0x53, 288}, {4, 1, 0x32, 120}, {8, 0, 0, 7},
        {9, 0, 0, 0},      {-1, 0, 0, 0},     {3, 0, 0x30, 240}, {3, 0, 0x02, 240},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DurationValueTicks(c.code, c.dots, c.tuplet), c.ticks)
            << "code " << c.code << " dots " << c.dots << " tuplet " << int(c.tuplet);
}

TEST_F(ChangeDuration, ANewValueMovesTheLaterNotesOfTheVoice)
{
    // Later notes move by the difference between new and old value: a half adds 480 - 240 = 240,
    // the triplet eighth takes 240 - 80 = 160 away. The played length is 15/16 of the value,
    // rounded to nearest: 360 gives 337.5, so 338. The untouched notes keep the 0 they were made
    // with.
    const struct {
        int dots, code, tuplet;
        std::vector<Note> expected;
        const char* name;
    } cases[] = {
        {0, 2, 0, {{0, 2, 0, 0, 450}, {480, 3, 0, 0, 0}, {720, 3, 0, 0, 0}, {960, 3, 0, 0, 0}}, "a half note"},
        {1, 3, 0, {{0, 3, 1, 0, 338}, {360, 3, 0, 0, 0}, {600, 3, 0, 0, 0}, {840, 3, 0, 0, 0}}, "a dotted quarter"},
        {0, 4, 0x32, {{0, 4, 0, 0x32, 75}, {80, 3, 0, 0, 0}, {320, 3, 0, 0, 0}, {560, 3, 0, 0, 0}},
         "an eighth as 3 in the time of 2"},
        {7, 3, 0, {{0, 3, 0, 0, 225}, {240, 3, 0, 0, 0}, {480, 3, 0, 0, 0}, {720, 3, 0, 0, 0}},
         "dots other than 1 and 2 count as none"},
    };
    for (const auto& c : cases) {
        FillMeasure();
        SelectFirstNote();
        // The order is dots, code, tuplet, keep timing. DurationValueTicks takes the code first,
        // so the two are easily mixed up.
        ApplyDurationChange(c.dots, c.code, c.tuplet, 0);
        EXPECT_EQ(VoiceNotes(1), c.expected) << c.name;
        EXPECT_EQ(VoiceNotes(1, 1).front().time, 0) << "another voice keeps its time: " << c.name;
        EXPECT_EQ(UndoOperation(), 10) << c.name;
    }
}

TEST_F(ChangeDuration, KeepTimingAndChordsMoveNothing)
{
    // Shift with a digit: the value changes, times and played lengths stay.
    for (uint8_t* n : Notes(1))
        SetNotePlayedTicks(n, 200);
    SelectFirstNote();
    // The last argument 1 keeps the timing: a sixteenth lasts 60 ticks, but the next note stays at
    // 240 and the played length at the 200 set above.
    ApplyDurationChange(0, 5, 0, 1);
    std::vector<Note> notes = VoiceNotes(1);
    EXPECT_EQ(notes[0], (Note{0, 5, 0, 0, 200}));
    EXPECT_EQ(notes[1].time, 240);
    EXPECT_EQ(notes[3].time, 720);

    // A chord: a second note at the first note's time keeps the voice in time.
    AddNote(1, 0, 20, 8, 72);
    SelectFirstNote();
    // Opens the range downwards again, so low notes at the same place are no longer shut out as
    // SelectFirstNote leaves them.
    CurrentSelection->ranges[0].lowerBound = -128;
    ApplyDurationChange(0, 2, 0, 0);
    notes = VoiceNotes(1);
    ASSERT_EQ(notes.size(), 5u);
    // Both notes at time 0 are expected to be halves, so it does not matter which of them the sort
    // puts first.
    EXPECT_EQ(notes[0].code, 2);
    EXPECT_EQ(notes[1].code, 2);
    EXPECT_EQ(notes[2].time, 240) << "no note moves after a chord";
}

TEST_F(ChangeDuration, RawNotesRestsBeamsAndMarks)
{
    ClearMeasure(2);
    uint8_t* raw = AddNote(2, 0, 20, 4, 65, 3, false, KindRawNote);
    ASSERT_NE(raw, nullptr);
    uint8_t* beamed = AddNote(2, 240, 60, 5, 67, 5);
    // Set straight in the record: a sixteenth that is part of a beam. A quarter cannot be beamed,
    // so the change below has to clear these bits while leaving the mark in byte 14.
    beamed[6] |= kNoteBeamed | 0x08;
    PlaceArticulation(beamed, 1, 4);
    // One rest at an even and one at an odd position, so whichever parity the new value asks for,
    // one of the two has to move.
    AddRest(2, 480, 100, 3, 6);
    AddRest(2, 720, 140, 4, 7);
    SelectMeasures(2, 2);
    ApplyDurationChange(1, 3, 0, 1);

    const std::vector<uint8_t*> notes = Notes(2);
    ASSERT_EQ(notes.size(), 2u) << "the raw note became a note";
    EXPECT_EQ(EventKind(notes[0]), KindNote);
    const uint8_t* quarter = notes[1];
    EXPECT_EQ(quarter[6] & 0x18, 0) << "a quarter leaves its beam";
    EXPECT_EQ(quarter[14] & 0x80, 0x80) << "the marks stay";
    EXPECT_EQ(EventDots(quarter), 1);
    EXPECT_EQ(EventDotPlace(quarter), 6) << "a note in a space";
    EXPECT_EQ(EventDotPlace(notes[0]), 7) << "a note on a line";

    const std::vector<uint8_t*> rests = Events(2, KindRest);
    ASSERT_EQ(rests.size(), 2u);
    for (const uint8_t* r : rests) {
        EXPECT_EQ(EventDurationCode(r), 3);
        EXPECT_EQ(EventDots(r), 1);
        EXPECT_EQ(EventStaffPosition(r) & 1, 0) << "values of a quarter and longer: an even position";
    }
    // From quarters to sixteenths: the same rests must now go from even positions to odd ones.
    ApplyDurationChange(0, 5, 0, 1);
    for (const uint8_t* r : Events(2, KindRest))
        EXPECT_EQ(EventStaffPosition(r) & 1, 1) << "shorter values: an odd one";

    // -1: dots and tuplets go, the values and the marks stay.
    for (uint8_t* n : Notes(2))
        SetEventTuplet(n, 0x32);
    // The code -1 keeps each note's own value. The played length becomes the full 60 ticks of code
    // 5, not the 15/16 that choosing a value gives.
    ApplyDurationChange(0, -1, 0, 0);
    for (const uint8_t* n : Notes(2)) {
        EXPECT_EQ(EventDots(n), 0);
        EXPECT_EQ(EventTuplet(n), 0);
        EXPECT_EQ(EventDurationCode(n), 5);
        EXPECT_EQ(NotePlayedTicks(n), 60);
    }
    EXPECT_EQ(Notes(2)[1][14] & 0x80, 0x80) << "the mark is kept";
}

TEST_F(ChangeDuration, TheDialogSetsValuesAndPlayedLengths)
{
    const struct {
        int valueButton;
        std::vector<int> clicks;
        std::vector<std::pair<int, std::wstring>> typed;
        bool faceValues;
        int code, dots, tuplet, played;
        const char* name;
    } cases[] = {
        {3, {kDotted}, {}, true, 3, 1, 0, 338, "a dotted quarter"},
        {3, {kDoubleDotted}, {}, true, 3, 2, 0, 394, "a double-dotted quarter"},
        {4, {kTuplet}, {{kTupletCount, L"3"}, {kTupletTime, L"2"}}, true, 4, 0, 0x32, 75, "an eighth triplet"},
        {-1, {}, {{kPercent, L"50"}}, false, 3, 0, 0, 120, "only the played length: half of a quarter"},
    };
    for (const auto& c : cases) {
        FillMeasure();
        SelectFirstNote();
        const int result = Dialog([&](HWND dialog) {
            EXPECT_EQ(DurationChange.setValues, 0) << "off while the dialog is up: " << c.name;
            // The dialog opens with the choices of the case before, so both boxes are cleared
            // first. CheckDlgButton sends no click, so it sets off none of the dialog's reactions;
            // the checks further down then show what pressing and typing switch on by themselves.
            CheckDlgButton(dialog, kSetFaceValues, BST_UNCHECKED);
            CheckDlgButton(dialog, kSetPlay, BST_UNCHECKED);
            if (c.valueButton >= 0)
                Press(dialog, kFirstValue + c.valueButton);
            for (int control : c.clicks)
                Press(dialog, control);
            for (const auto& [field, text] : c.typed)
                Type(dialog, field, text);
            EXPECT_EQ(Checked(dialog, kSetFaceValues), c.faceValues) << c.name;
            // 120 is half of 240 and occurs only in the row that types a percent, so it serves to
            // tell that row, the one where Set play has to be on.
            EXPECT_EQ(Checked(dialog, kSetPlay), c.played == 120) << c.name;
            Press(dialog, IDOK);
        });
        EXPECT_EQ(result, 1) << c.name;
        const Note first = VoiceNotes(1).front();
        EXPECT_EQ(first.code, c.code) << c.name;
        EXPECT_EQ(first.dots, c.dots) << c.name;
        EXPECT_EQ(first.tuplet, c.tuplet) << c.name;
        EXPECT_EQ(first.played, c.played) << c.name;
        EXPECT_EQ(DurationChange.setValues, 1) << "on again after the dialog: " << c.name;
        EXPECT_EQ(DurationChange.playPercent, 0) << c.name;
    }
    // The choices are remembered for the next time.
    Dialog([](HWND dialog) {
        EXPECT_EQ(Text(dialog, kPercent), L"50");
        EXPECT_TRUE(Checked(dialog, kTuplet));
        EXPECT_EQ(Text(dialog, kTupletCount), L"3");
        Press(dialog, IDCANCEL);
    });
}

TEST_F(ChangeDuration, TypedValuesOutOfRangeAreCorrectedAsTyped)
{
    ClearMeasure(1);
    AddNote(1, 0, 20, 4, 65, 8);
    SelectMeasures(1, 1);
    Dialog([&](HWND dialog) {
        Press(dialog, kPlain);
        // 15 is the most a tuplet number can be, as it has to fit half a byte; anything above is
        // brought down while it is typed.
        Type(dialog, kTupletCount, L"16");
        EXPECT_EQ(Text(dialog, kTupletCount), L"15");
        EXPECT_TRUE(Checked(dialog, kTuplet)) << "typing in a tuplet field chooses Tuplet";
        EXPECT_TRUE(Checked(dialog, kSetFaceValues));
        Type(dialog, kTupletTime, L"x");
        EXPECT_EQ(Text(dialog, kTupletTime), L"1") << "no number: the lower bound";
        Type(dialog, kPercent, L"0");
        EXPECT_EQ(Text(dialog, kPercent), L"1");
        EXPECT_TRUE(Checked(dialog, kSetPlay));
        Press(dialog, kPlain);
        // Typing and the Plain button had left this box on. The press turns it off, so OK applies
        // the percent alone.
        Press(dialog, kSetFaceValues);
        EXPECT_FALSE(Checked(dialog, kSetFaceValues));
        Press(dialog, IDOK);
    });
    EXPECT_GE(Beeps, 3) << "each correction sounds";
    EXPECT_TRUE(g_boxTexts.empty()) << "corrections show no box";
    // One percent of 7 ticks would round down to 0, so the lower limit of 4 decides.
    EXPECT_EQ(NotePlayedTicks(Notes(1)[0]), 4) << "1 % of a 128th: at least 4 ticks";
    EXPECT_EQ(EventDurationCode(Notes(1)[0]), 8) << "Set face values was unchecked";
}

TEST_F(ChangeDuration, TheScoreWindowsDigitAndTupletKeys)
{
    // A digit changes the value and moves the later notes; with Shift nothing moves.
    SelectFirstNote();
    CurrentSelection->wholeScoreDisplay = 1;
    // The half note takes 480 ticks, so the second note moves from 240 to 480.
    ScoreKeyDown('2');
    std::vector<Note> notes = VoiceNotes(1);
    EXPECT_EQ(notes[0].code, 2);
    EXPECT_EQ(notes[1].time, 480);
    ShiftWord = 1;
    ScoreKeyDown('4');
    // ShiftWord is global and is put back before the checks, so a failing one cannot leave Shift
    // on for later tests.
    ShiftWord = 0;
    notes = VoiceNotes(1);
    EXPECT_EQ(notes[0].code, 4);
    // The eighth ends at 120, but the second note stays where the half note had pushed it.
    EXPECT_EQ(notes[1].time, 480) << "Shift keeps every time";

    // T: the Notes panel's tuplet on the selected notes, their values kept.
    FillMeasure();
    CurrentSelection->wholeScoreDisplay = 1;
    const uint8_t savedTuplet = EntryTuplet;
    const uint16_t savedRatio = EntryTupletRatio;
    // The T key takes its tuplet from these globals of note entry. They are saved and put back
    // around the key, so that no other test sees them.
    EntryTuplet = 1;
    EntryTupletRatio = 0x32;
    ScoreKeyDown('T');
    EntryTuplet = savedTuplet;
    EntryTupletRatio = savedRatio;
    // The whole measure is selected here, so all four quarters get the tuplet, not just the first.
    for (const Note& n : VoiceNotes(1)) {
        EXPECT_EQ(n.code, 3) << "at " << n.time;
        EXPECT_EQ(n.tuplet, 0x32) << "at " << n.time;
    }
    EXPECT_EQ(UndoOperation(), 10);
    CurrentSelection->wholeScoreDisplay = 0;
}

TEST_F(ChangeDuration, UndoGivesTheValuesAndTimesBack)
{
    std::vector<std::vector<uint8_t>> before;
    for (const uint8_t* n : Notes(1))
        before.emplace_back(n, n + kNoteLength);
    SelectFirstNote();
    ApplyDurationChange(2, 1, 0, 0);
    // Makes sure that something happened before it is undone: a double-dotted whole note lasts 960
    // + 480 + 240 = 1680 ticks, which pushes the second note away from 240.
    ASSERT_NE(VoiceNotes(1)[1].time, 240);
    UndoRedo();
    std::vector<std::vector<uint8_t>> after;
    for (const uint8_t* n : Notes(1))
        after.emplace_back(n, n + kNoteLength);
    // Whole records are compared, so undo has to bring back every byte, played lengths and flags
    // included.
    EXPECT_EQ(after, before);
}

TEST_F(ChangeDuration, PictureOfTheDialog)
{
    Dialog([](HWND dialog) {
        Press(dialog, kFirstValue + 4);
        Press(dialog, kDotted);
        SavePicture(dialog, L"d3-change-duration.png");
        // Cancel closes the dialog once the picture is saved, so the choices are not applied to
        // the notes.
        Press(dialog, IDCANCEL);
    });
}

} // namespace
} // namespace note_commands
