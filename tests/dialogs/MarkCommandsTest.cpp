// Apply Mark, Remove Marks and Remove All Marks on the selected notes of a
// score in its window: the real dialogs driven by clicks on their mark
// buttons and radio buttons, the articulation slots read back, undo.

#include "NoteCommandsFixture.h"

#include <cstring>

namespace note_commands {
namespace {

// The three position buttons of Apply Mark come first, followed by the two choices that belong to
// Remove Marks, kAnywhere and kAllTypes.
constexpr int kDefault = 2661;
constexpr int kTop = 2660;
constexpr int kBottom = 2662;
constexpr int kAnywhere = 2685;
constexpr int kAllTypes = 2727;
// A button's id and its mark code are separate numbers with no fixed distance: 2706 goes with 28
// but 2704 with 24. Clicks use the id, and the note's bytes hold the code.
constexpr int kTrill = 2692;        // code 4
constexpr int kUpBow = 2704;        // code 24
constexpr int kStaccato = 2707;     // code 29
constexpr int kAccent = 2710;       // code 18
constexpr int kTenuto = 2706;       // code 28
constexpr int kFermata = 2732;      // code 33
constexpr int kCymbalEdge = 2753;   // code 78

// Presence and code are kept apart because removing a mark clears its flag and leaves the code
// byte, so a code means something only while its flag is set.
struct Slots {
    bool above;
    uint8_t aboveCode;
    bool below;
    uint8_t belowCode;
};

Slots SlotsOf(const uint8_t* note)
{
    // In byte 14, bit 0x80 says a mark stands above and 0x40 that one stands below. Bytes 24 and
    // 26 hold the codes in their low seven bits; the top bit is masked off so that it cannot
    // disturb the comparison.
    return {(note[14] & 0x80) != 0, static_cast<uint8_t>(note[24] & 0x7F), (note[14] & 0x40) != 0,
            static_cast<uint8_t>(note[26] & 0x7F)};
}

// Sets up three notes and a rest over measures 1 and 2, all selected, and gives the tests short
// ways to open either dialog with a script.
class MarkCommands : public NoteCommandsTest {
protected:
    void SetUp() override
    {
        NoteCommandsTest::SetUp();
        // These four globals carry the last choice from one dialog run to the next, so a test must
        // start with them cleared; the tests of opening values depend on it.
        SelectedMarkButton = kNoMarkButton;
        MarkCommandCode = 0;
        ApplyMarkPosition = 0;
        RemoveMarkPosition = 0;
        // Measure 1: a stem-up note, a rest, a stem-down note; measure 2 a
        // note of its own.
        ClearMeasure(1);
        ClearMeasure(2);
        AddNote(1, 0, 20, 2, 62);
        AddRest(1, 240, 60);
        AddNote(1, 480, 100, 9, 74, 3, true);
        AddNote(2, 0, 20, 4, 65);
        SelectMeasures(1, 2);
    }

    static std::vector<uint8_t*> AllNotes()
    {
        // The pointers lead to the live records and not to copies, so writing through them changes
        // the score. The tests fetch them anew after a command instead of keeping old ones.
        std::vector<uint8_t*> notes = Notes(1);
        for (uint8_t* n : Notes(2))
            notes.push_back(n);
        return notes;
    }

    // Every note carries a trill above and a staccato below.
    static void MarkEveryNote()
    {
        for (uint8_t* n : AllNotes()) {
            // The second argument picks the slot: 1 is above and 2 is below, while 0, used in a
            // later test, leaves the choice to the default rule.
            PlaceArticulation(n, 1, 4);
            PlaceArticulation(n, 2, 29);
        }
    }

    static int ApplyMark(std::function<void(HWND)> script)
    {
        return Run(L"Apply Mark", RunApplyMarkDialog, std::move(script));
    }
    static int RemoveMarks(std::function<void(HWND)> script)
    {
        return Run(L"Remove Marks", RunRemoveMarksDialog, std::move(script));
    }
};

TEST_F(MarkCommands, ApplyMarkPutsTheClickedMarkOnEverySelectedNoteWhereAsked)
{
    const struct {
        int button;
        int position;
        bool above;
        uint8_t code;
        const char* name;
    } cases[] = {
        {kTrill, kTop, true, 4, "trill forced to the top"},
        {kStaccato, kBottom, false, 29, "staccato forced to the bottom, whatever the stem"},
        {kUpBow, kBottom, false, 24, "up bow forced to the bottom"},
        {kCymbalEdge, kTop, true, 78, "the last symbol button"},
    };
    for (const auto& c : cases) {
        // Clears both presence bits and keeps the other six, so a mark from the case before cannot
        // show up in the slot that must stay empty.
        for (uint8_t* n : AllNotes())
            n[14] &= 0x3F;
        // Copied byte by byte before the dialog runs, because the rest lies inside the selection
        // and must come through unchanged.
        const std::vector<uint8_t> rest(Events(1, KindRest)[0], Events(1, KindRest)[0] + kRestLength);
        const int result = ApplyMark([&](HWND dialog) {
            // The case before chose Top or Bottom, so this also shows that the position is not
            // carried over into a new run.
            EXPECT_TRUE(Checked(dialog, kDefault)) << c.name;
            Press(dialog, c.button);
            Press(dialog, c.position);
            Press(dialog, IDOK);
        });
        EXPECT_EQ(result, 1) << c.name;
        for (const uint8_t* n : AllNotes()) {
            const Slots s = SlotsOf(n);
            EXPECT_EQ(c.above ? s.above : s.below, true) << c.name;
            EXPECT_EQ(c.above ? s.below : s.above, false) << c.name;
            EXPECT_EQ(c.above ? s.aboveCode : s.belowCode, c.code) << c.name;
        }
        EXPECT_EQ(0, memcmp(rest.data(), Events(1, KindRest)[0], kRestLength)) << "the rest is left alone: " << c.name;
        // Applying is recorded as undo operation 37; the removing commands further down record 36.
        EXPECT_EQ(UndoOperation(), 37) << c.name;
        EXPECT_EQ(SelectedMarkButton, c.button) << c.name;
        EXPECT_EQ(ApplyMarkPosition, c.position == kTop ? 1 : 2) << c.name;
    }
}

TEST_F(MarkCommands, ApplyMarkStartsOnAccentUntilAMarkIsAppliedAndAgainAfterRemoveMarks)
{
    // The default position puts the mark by its own rule, as placing it on
    // the note directly does.
    std::vector<std::vector<uint8_t>> expected;
    // The expected bytes are worked out on copies, which leaves the score unmarked until the
    // dialog does the same work on the real notes.
    for (const uint8_t* n : AllNotes()) {
        std::vector<uint8_t> copy(n, n + kNoteLength);
        PlaceArticulation(copy.data(), 0, 18);
        expected.push_back(copy);
    }
    // No mark is pressed before OK, so the accent (code 18) comes from the dialog's own starting
    // choice when no button is remembered.
    ApplyMark([](HWND dialog) {
        EXPECT_EQ(SelectedMarkButton, kAccent);
        Press(dialog, IDOK);
    });
    std::vector<uint8_t*> notes = AllNotes();
    ASSERT_EQ(notes.size(), expected.size());
    // The full record is compared, so a change to any byte outside the mark slots would fail as
    // well.
    for (size_t i = 0; i < notes.size(); ++i)
        EXPECT_EQ(0, memcmp(notes[i], expected[i].data(), kNoteLength)) << "note " << i;

    ApplyMark([](HWND dialog) {
        Press(dialog, kFermata);
        Press(dialog, IDOK);
    });
    ApplyMark([](HWND dialog) {
        EXPECT_EQ(SelectedMarkButton, kFermata) << "the last mark applied";
        EXPECT_TRUE(Checked(dialog, kDefault)) << "the position starts at Default every time";
        Press(dialog, IDCANCEL);
    });
    // Opening Remove Marks is enough to forget the fermata, even though the dialog is cancelled.
    RemoveMarks([](HWND dialog) { Press(dialog, IDCANCEL); });
    ApplyMark([](HWND dialog) {
        EXPECT_EQ(SelectedMarkButton, kAccent) << "Remove Marks cleared the choice";
        Press(dialog, IDCANCEL);
    });
}

TEST_F(MarkCommands, ApplyMarkOnRestsOnlyChangesNothingButTakesItsUndo)
{
    // Measure 3 holds nothing but rests, and the selection is moved onto it, so there is no note
    // for the mark to go to.
    ClearMeasure(3);
    AddRest(3, 0, 20);
    AddRest(3, 240, 60, 4, 7);
    SelectMeasures(3, 3);
    std::vector<std::vector<uint8_t>> before;
    for (const uint8_t* r : Events(3, KindRest))
        before.emplace_back(r, r + kRestLength);
    ApplyMark([](HWND dialog) { Press(dialog, IDOK); });
    std::vector<std::vector<uint8_t>> after;
    for (const uint8_t* r : Events(3, KindRest))
        after.emplace_back(r, r + kRestLength);
    EXPECT_EQ(after, before);
    EXPECT_EQ(UndoOperation(), 37);
    EXPECT_EQ(CurrentUndo->holdsUndo, 1);
}

TEST_F(MarkCommands, RemoveMarksTakesOneKindOrAllFromWhereAsked)
{
    // The notes carry trill 4 above and staccato 29 below. Clicking the trill and then Bottom
    // finds nothing, because the trill is above. All Types starts checked, so a single click
    // switches it off, while a click after choosing the staccato switches it on again and takes
    // both marks.
    const struct {
        std::vector<int> clicks;
        Slots left;
        const char* name;
    } cases[] = {
        {{}, {false, 4, false, 29}, "all types, wherever found"},
        {{kTop}, {false, 4, true, 29}, "all types, top of the note only"},
        {{kBottom}, {true, 4, false, 29}, "all types, bottom of the note only"},
        {{kStaccato}, {true, 4, false, 29}, "the staccato wherever found"},
        {{kTrill, kBottom}, {true, 4, true, 29}, "the trill, but only below: nothing"},
        {{kAllTypes}, {true, 4, true, 29}, "All Types unchecked by hand, no mark chosen: nothing"},
        {{kStaccato, kAllTypes}, {false, 4, false, 29}, "a mark clicked, then All Types again"},
        {{kTenuto}, {true, 4, true, 29}, "a mark no note carries"},
    };
    for (const auto& c : cases) {
        // The case before may have cleared either slot, so both marks are put back first.
        MarkEveryNote();
        const int result = RemoveMarks([&](HWND dialog) {
            EXPECT_TRUE(Checked(dialog, kAllTypes)) << c.name;
            EXPECT_TRUE(Checked(dialog, kAnywhere)) << c.name;
            // A mark clicked in an earlier case is not remembered: the dialog opens with no button
            // chosen.
            EXPECT_EQ(SelectedMarkButton, kNoMarkButton) << c.name;
            for (int control : c.clicks)
                Press(dialog, control);
            Press(dialog, IDOK);
        });
        EXPECT_EQ(result, 1) << c.name;
        for (const uint8_t* n : AllNotes()) {
            const Slots s = SlotsOf(n);
            EXPECT_EQ(s.above, c.left.above) << c.name;
            EXPECT_EQ(s.below, c.left.below) << c.name;
            EXPECT_EQ(s.aboveCode, 4) << "a removed mark leaves its code byte: " << c.name;
        }
        EXPECT_EQ(UndoOperation(), 36) << c.name;
    }
}

TEST_F(MarkCommands, ClickingAMarkUnchecksAllTypesAndAllTypesForgetsTheMark)
{
    // The checks run inside the script because they concern the state after each click, before OK
    // or Cancel.
    RemoveMarks([](HWND dialog) {
        Press(dialog, kStaccato);
        EXPECT_FALSE(Checked(dialog, kAllTypes));
        EXPECT_EQ(SelectedMarkButton, kStaccato);
        EXPECT_EQ(MarkCommandCode, 29) << "taken at once";
        Press(dialog, kTrill);
        EXPECT_EQ(SelectedMarkButton, kTrill);
        EXPECT_EQ(MarkCommandCode, 4);
        Press(dialog, kAllTypes);
        EXPECT_TRUE(Checked(dialog, kAllTypes));
        EXPECT_EQ(SelectedMarkButton, kNoMarkButton);
        EXPECT_EQ(MarkCommandCode, 4) << "the code stays";
        Press(dialog, IDCANCEL);
    });
}

TEST_F(MarkCommands, RemoveAllMarksClearsTheSlotsRemoveMarksLastNamed)
{
    MarkEveryNote();
    // Opens no dialog and works from the remembered position, which SetUp left at 0, so both slots
    // are cleared.
    RemoveAllMarks();
    for (const uint8_t* n : AllNotes())
        EXPECT_EQ(n[14] & 0xC0, 0) << "wherever found until Remove Marks is used";
    EXPECT_EQ(UndoOperation(), 36);

    MarkEveryNote();
    RemoveMarks([](HWND dialog) {
        Press(dialog, kTop);
        Press(dialog, IDOK);
    });
    // The dialog has just removed the marks above, so they are put back; otherwise the check on
    // the upper slot would pass without RemoveAllMarks doing anything.
    MarkEveryNote();
    RemoveAllMarks();
    for (const uint8_t* n : AllNotes()) {
        EXPECT_FALSE(SlotsOf(n).above);
        EXPECT_TRUE(SlotsOf(n).below) << "Top of Note Only was the last choice";
    }
}

TEST_F(MarkCommands, UndoGivesEveryNoteItsMarksBack)
{
    // The marks are placed directly on the notes before the copy is taken, so they are part of the
    // state that Undo has to bring back.
    MarkEveryNote();
    std::vector<std::vector<uint8_t>> before;
    for (const uint8_t* n : AllNotes())
        before.emplace_back(n, n + kNoteLength);
    ApplyMark([](HWND dialog) {
        // The up bow goes into the upper slot, where the trill stands, so Undo must restore the
        // code byte and not just the flag.
        Press(dialog, kUpBow);
        Press(dialog, kTop);
        Press(dialog, IDOK);
    });
    UndoRedo();
    std::vector<std::vector<uint8_t>> undone;
    for (const uint8_t* n : AllNotes())
        undone.emplace_back(n, n + kNoteLength);
    EXPECT_EQ(undone, before) << "after Apply Mark";

    // Starts from the state just restored, so the same copy serves as the expected result a second
    // time.
    RemoveAllMarks();
    UndoRedo();
    // The loop below appends, so without clearing, the records of the first round would still be
    // in the list and the comparison would fail.
    undone.clear();
    for (const uint8_t* n : AllNotes())
        undone.emplace_back(n, n + kNoteLength);
    EXPECT_EQ(undone, before) << "after Remove All Marks";
}

TEST_F(MarkCommands, PicturesOfBothDialogs)
{
    // The pictures are for looking at and nothing is compared. Both dialogs are saved with a mark
    // chosen and then cancelled.
    ApplyMark([](HWND dialog) {
        Press(dialog, kStaccato);
        SavePicture(dialog, L"d3-apply-mark.png");
        Press(dialog, IDCANCEL);
    });
    RemoveMarks([](HWND dialog) {
        Press(dialog, kFermata);
        Press(dialog, kBottom);
        SavePicture(dialog, L"d3-remove-marks.png");
        Press(dialog, IDCANCEL);
    });
}

} // namespace
} // namespace note_commands
