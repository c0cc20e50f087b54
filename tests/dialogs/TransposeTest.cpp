// Change Pitch/Transpose, the Move Notes commands and Simplify Accidentals on
// the selected notes of a treble staff in C: pitches, staff positions and
// accidentals after the move, key signatures and chord symbols moved along,
// ties kept with their notes, undo, and the real dialog.

#include "NoteCommandsFixture.h"

#include "../render/DibCanvas.h"
#include "editing/Editing.h"
#include "model/NoteRules.h"
#include "render/Render.h"

namespace note_commands {
namespace {

constexpr int kDirectionList = 1020;
constexpr int kIntervalList = 1163;
constexpr int kQualityList = 1164;
constexpr int kHalfStepText = 1026;
constexpr int kKeySignatures = 1024;
constexpr int kChordSymbols = 1025;
constexpr int kSimplify = 2066;

// Treble staff positions: C4 is 0, the middle line B4 is 6.
struct Pitch {
    int position;
    int pitch;
    // The codes used below: 0 shows nothing, 1 a sharp, 2 a flat, 3 a natural and 5 a double flat.
    // It is the sign shown at the note, so 0 does not mean that the pitch is a white key.
    int accidental;
    bool operator==(const Pitch& o) const
    {
        return position == o.position && pitch == o.pitch && accidental == o.accidental;
    }
};
std::ostream& operator<<(std::ostream& out, const Pitch& p)
{
    return out << "{" << p.position << ", " << p.pitch << ", acc " << p.accidental << "}";
}

class Transpose : public NoteCommandsTest {
protected:
    void SetUp() override
    {
        NoteCommandsTest::SetUp();
        // The dialog remembers its choices after OK, so they are reset here to keep one test's
        // choice out of the next.
        TransposeSettings = TransposeChoices{};
        SetFirstSystemKey(0, 0);
        FillMeasure();
    }

    // Measure 1: C4, E4, G4 and Eb4 (shown flat) as quarter notes.
    static void FillMeasure()
    {
        // Emptying the measures first lets a test call this again before each case and start from
        // the same four notes.
        for (int16_t m = 0; m < 4; ++m)
            ClearMeasure(m);
        AddNote(1, 0, 20, 0, 60);
        AddNote(1, 240, 60, 2, 64);
        AddNote(1, 480, 100, 4, 67);
        uint8_t* flat = AddNote(1, 720, 140, 2, 63);
        // The E natural at the same position comes earlier in the measure, so the last note has to
        // show its flat.
        SetNoteAccidental(flat, 2);
        RespellMeasurePitches(0, 0, 1, 0);
        SelectMeasures(1, 1);
    }

    static std::vector<Pitch> Pitches(int16_t measure)
    {
        std::vector<Pitch> found;
        for (const uint8_t* n : Notes(measure))
            found.push_back({EventStaffPosition(n), NotePitch(n), NoteAccidental(n)});
        return found;
    }

    static uint16_t Parameter(int direction, int interval, int quality, bool simplify = false, bool keys = true,
                              bool chords = true)
    {
        // The lists count from 0 but the packed interval counts from 1, so the second, row 1, is
        // packed as 2. The half steps carry the direction in their sign.
        return PackTransposeParameter(TransposeIntervalHalfSteps(direction, interval, quality), interval + 1,
                                      simplify, keys, chords);
    }

    // Runs the dialog's walk over the selection with a parameter.
    static void TransposeSelection(uint16_t parameter)
    {
        // The walk takes its work from this shared record, so each field is set before
        // ApplyToSelection runs. The operation number 14 is also what UndoOperation reports
        // afterwards.
        IteratorParams.operation = 14;
        IteratorParams.argument = parameter;
        IteratorParams.eventCallback = TransposeEventCallback;
        IteratorParams.measureCallback = TransposeMeasureCallback;
        IteratorParams.voiceFilter = kNone16;
        ApplyToSelection(1);
    }

    static int Dialog(std::function<void(HWND)> script)
    {
        return Run(L"Change Pitch/Transpose", RunTransposeDialog, std::move(script));
    }
};

TEST_F(Transpose, HalfStepsOfTheIntervalLists)
{
    // Even directions go up and odd ones down, with direction / 2 extra octaves; the qualities run
    // diminished, minor, major or perfect, augmented. {3, 4, 2} is thus an octave and a fifth
    // down, -(12 + 7) = -19, and {7, 6, 0} is -(36 + 9) = -45. The last three rows each lie one
    // past the end of a list and must give 0.
    const struct {
        int direction, interval, quality, halfSteps;
    } cases[] = {
        {0, 1, 2, 2},   {3, 4, 2, -19}, {6, 6, 3, 48},  {0, 0, 0, 0},  {0, 0, 1, 0},   {0, 0, 2, 0},
        {0, 0, 3, 1},   {1, 0, 3, -1},  {1, 2, 1, -3},  {2, 3, 3, 18}, {5, 3, 0, -28}, {7, 6, 0, -45},
        {8, 0, 0, 0},   {0, 7, 0, 0},   {0, 0, 4, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TransposeIntervalHalfSteps(c.direction, c.interval, c.quality), c.halfSteps)
            << c.direction << " " << c.interval << " " << c.quality;
    // The packed parameter: the half steps signed in the top ten bits.
    EXPECT_EQ(PackTransposeParameter(-19, 5, 1, 1, 0), static_cast<uint16_t>((-19 * 64) | (5 << 3) | 3));
    // Below the half steps come three bits of interval, then the flags: 1 for simplify, 2 for key
    // signatures, 4 for chord symbols. The negative case above is 64320 + 40 + 3 = 64363 as an
    // unsigned word.
    EXPECT_EQ(PackTransposeParameter(48, 7, 0, 0, 1), static_cast<uint16_t>((48 << 6) | (7 << 3) | 4));
}

TEST_F(Transpose, IntervalsKeepTheirSpelling)
{
    // The interval's name fixes the staff position and the half steps fix the pitch; the
    // accidental makes up the difference. Up a diminished third, C4 moves two positions to E but
    // only two half steps to 62. A plain E is 64, so it needs a double flat. With simplify the
    // same pitch becomes D at position 1.
    const struct {
        uint16_t parameter;
        std::vector<Pitch> expected;
        const char* name;
    } cases[] = {
        {Parameter(0, 1, 2), {{1, 62, 0}, {3, 66, 1}, {5, 69, 0}, {3, 65, 3}},
         "up a major second: F sharp, then F takes a natural"},
        {Parameter(0, 2, 1), {{2, 63, 2}, {4, 67, 0}, {6, 70, 2}, {4, 66, 2}},
         "up a minor third: E flat, G, B flat and G flat"},
        {Parameter(0, 0, 3), {{0, 61, 1}, {2, 65, 1}, {4, 68, 1}, {2, 64, 3}}, "up an augmented unison"},
        {Parameter(1, 1, 1), {{-1, 59, 0}, {1, 63, 1}, {3, 66, 1}, {1, 62, 3}}, "down a minor second"},
        {Parameter(2, 0, 2), {{7, 72, 0}, {9, 76, 0}, {11, 79, 0}, {9, 75, 2}}, "up an octave"},
        {Parameter(0, 2, 0), {{2, 62, 5}, {4, 66, 2}, {6, 69, 5}, {4, 65, 5}},
         "up a diminished third: E double flat"},
        {Parameter(0, 2, 0, true), {{1, 62, 0}, {3, 66, 1}, {5, 69, 0}, {3, 65, 3}},
         "the same, simplified: D, F sharp, A, F"},
        {Parameter(0, 0, 2), {{0, 60, 0}, {2, 64, 0}, {4, 67, 0}, {2, 63, 2}},
         "a perfect unison places every note again where it was"},
    };
    for (const auto& c : cases) {
        // Each case changes the notes, so the measure is built again before the next one.
        FillMeasure();
        TransposeSelection(c.parameter);
        EXPECT_EQ(Pitches(1), c.expected) << c.name;
        EXPECT_EQ(UndoOperation(), 14) << c.name;
    }
}

TEST_F(Transpose, KeySignaturesChordSymbolsAndTheStartingKeyMoveWhenAsked)
{
    for (bool along : {true, false}) {
        FillMeasure();
        SetFirstSystemKey(0, 0);
        RecordBuilder(KindKey, 8).Time(0).Staff(0).AddTo(1);           // G major from measure 1
        uint8_t* chord = RecordBuilder(KindChordSymbol).Time(240).Staff(0).X(60).Byte(12, 0).AddTo(1);
        ASSERT_NE(chord, nullptr);
        // FillMeasure selects measure 1 alone; the selection is widened to take in the first
        // measure, which the starting key check needs.
        SelectMeasures(0, 1);
        TransposeSelection(Parameter(0, 1, 2, false, along, along));
        const uint8_t* key = FindLive(DocumentMeasure(1), [](const uint8_t* r) { return EventKind(r) == KindKey; });
        ASSERT_NE(key, nullptr);
        // The sharp keys count up from 7: 8 has one sharp, 9 two and 10 three.
        EXPECT_EQ(key[5], along ? 10 : 8) << "G up a second is A (three sharps)";
        const uint8_t* symbol =
            FindLive(DocumentMeasure(1), [](const uint8_t* r) { return EventKind(r) == KindChordSymbol; });
        ASSERT_NE(symbol, nullptr);
        // The low four bits count letter names and not half steps: D is 1, although it lies two
        // half steps above C.
        EXPECT_EQ(symbol[12] & 0x0F, along ? 1 : 0) << "C up a second is D";
        // The starting key moves only with the dialog's walk.
        EXPECT_EQ(FindRowEntry(GetSystemNode(0), 0, 0)->key, 0);
    }

    FillMeasure();
    SelectMeasures(0, 1);
    Dialog([](HWND dialog) {
        SendDlgItemMessageW(dialog, kQualityList, LB_SETCURSEL, 2, 0);
        Press(dialog, IDOK);
    });
    EXPECT_EQ(FindRowEntry(GetSystemNode(0), 0, 0)->key, 9) << "the score starts in D (two sharps)";
    UndoRedo();
    EXPECT_EQ(FindRowEntry(GetSystemNode(0), 0, 0)->key, 0) << "undo gives the starting key back";

    // A selection that starts inside the score's first measure leaves it.
    SelectMeasures(0, 1);
    // The selection now begins partway into the first measure. The undo above left the key at 0,
    // so reading 0 again means that this OK did not move it.
    CurrentSelection->ranges[0].startPosition = 50;
    Dialog([](HWND dialog) { Press(dialog, IDOK); });
    EXPECT_EQ(FindRowEntry(GetSystemNode(0), 0, 0)->key, 0);
}

TEST_F(Transpose, TiedNotesMoveWithTheirTieAcrossTheBarline)
{
    ClearMeasure(1);
    // A quarter note at 720 ends at 960, on the barline, so the tie runs from the last beat of
    // measure 1 to the first of measure 2.
    uint8_t* first = AddNote(1, 720, 140, 0, 60);
    uint8_t* second = AddNote(2, 0, 20, 0, 60);
    ASSERT_NE(InsertTieRecord(0, 0, 1, 720, 140, 2, 0, 20, 0, 0, 0), nullptr);
    // The notes carry their own tie marks besides the record: the last argument is 0 for the note
    // that starts the tie and 1 for the one that ends it.
    MarkNoteTied(0, 1, 0, 720, 140, 0, 0);
    MarkNoteTied(0, 2, 0, 0, 20, 0, 1);
    (void)first;
    (void)second;
    // Measure 2 stays outside the selection, so its note can move only because it is tied.
    SelectMeasures(1, 1);
    TransposeByHalfSteps(12, 1);

    const uint8_t* start = Notes(1)[0];
    const uint8_t* end = Notes(2)[0];
    EXPECT_EQ(NotePitch(start), 72);
    EXPECT_EQ(NotePitch(end), 72) << "the tied note sounds with its start";
    EXPECT_EQ(EventStaffPosition(start), 7);
    EXPECT_EQ(EventStaffPosition(end), 7) << "and stands at its position";
    EXPECT_TRUE(NoteStartsTie(start));
    EXPECT_TRUE(NoteEndsTie(end));
    const uint8_t* tie = FindLive(DocumentMeasure(1), [](const uint8_t* r) { return EventKind(r) == KindTie; });
    ASSERT_NE(tie, nullptr);
    // The record keeps staff positions for its two ends as well. They must follow the notes to 7,
    // an octave above 0, or the tie would stay behind at the old height.
    EXPECT_EQ(tie[14], 7);
    EXPECT_EQ(tie[15], 7);

    UndoRedo();
    EXPECT_EQ(NotePitch(Notes(1)[0]), 60);
    EXPECT_EQ(NotePitch(Notes(2)[0]), 60);
    EXPECT_EQ(EventStaffPosition(Notes(2)[0]), 0);
}

TEST_F(Transpose, MoveNotesBySemitonesAndOctavesAndSimplifyAccidentals)
{
    // The direction is in the second argument, so the half steps are positive both ways. A half
    // step spells each pitch anew: up, C stays at position 0 with a sharp while E moves to F at
    // position 3. The last note then needs no natural, as no other E is left. An octave shifts the
    // position by 7 and keeps the accidental.
    const struct {
        int halfSteps, up;
        std::vector<Pitch> expected;
        const char* name;
    } cases[] = {
        {1, 1, {{0, 61, 1}, {3, 65, 0}, {4, 68, 1}, {2, 64, 0}}, "up a half step"},
        {1, 0, {{-1, 59, 0}, {2, 63, 2}, {3, 66, 1}, {1, 62, 0}}, "down a half step"},
        {12, 1, {{7, 72, 0}, {9, 76, 0}, {11, 79, 0}, {9, 75, 2}}, "up an octave keeps the spelling"},
        {12, 0, {{-7, 48, 0}, {-5, 52, 0}, {-3, 55, 0}, {-5, 51, 2}}, "down an octave"},
    };
    for (const auto& c : cases) {
        FillMeasure();
        TransposeByHalfSteps(c.halfSteps, c.up);
        EXPECT_EQ(Pitches(1), c.expected) << c.name;
        EXPECT_EQ(UndoOperation(), 14) << c.name;
    }

    // A D sharp is spelled again as the key spells that pitch.
    FillMeasure();
    uint8_t* odd = Notes(1)[3];
    // Position and accidental are changed but the pitch remains 63, so the note is a D sharp that
    // sounds like the E flat it replaces.
    SetEventStaffPosition(odd, 1);
    SetNoteAccidental(odd, 1);
    SimplifyAccidentals();
    EXPECT_EQ(UndoOperation(), 39);
    const std::vector<Pitch> simple = Pitches(1);
    EXPECT_EQ(simple[0], (Pitch{0, 60, 0}));
    EXPECT_EQ(simple[3], (Pitch{2, 63, 2})) << "no pitch moves; E flat after the E natural";
}

TEST_F(Transpose, TheDialogShowsTheHalfStepsAndAppliesOnOkOrDoubleClick)
{
    Dialog([](HWND dialog) {
        EXPECT_EQ(SendDlgItemMessageW(dialog, kDirectionList, LB_GETCOUNT, 0, 0), 8);
        EXPECT_EQ(SendDlgItemMessageW(dialog, kIntervalList, LB_GETCOUNT, 0, 0), 7);
        EXPECT_EQ(SendDlgItemMessageW(dialog, kQualityList, LB_GETCOUNT, 0, 0), 4);
        EXPECT_EQ(Text(dialog, kHalfStepText), L"(2 half-steps)") << "a major second at first";
        EXPECT_TRUE(Checked(dialog, kKeySignatures));
        EXPECT_TRUE(Checked(dialog, kChordSymbols));
        EXPECT_FALSE(Checked(dialog, kSimplify));
        SendDlgItemMessageW(dialog, kQualityList, LB_SETCURSEL, 1, 0);
        // LB_SETCURSEL sends no notification to the dialog, so the test sends the LBN_SELCHANGE
        // that a user's click would cause; the half-step text is updated from it.
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kQualityList, LBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, kQualityList)));
        EXPECT_EQ(Text(dialog, kHalfStepText), L"(1 half-step)");
        SendDlgItemMessageW(dialog, kDirectionList, LB_SETCURSEL, 3, 0);
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kDirectionList, LBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, kDirectionList)));
        // Direction row 3 is down with one extra octave, and the minor second is still chosen:
        // -(12 + 1) = -13.
        EXPECT_EQ(Text(dialog, kHalfStepText), L"(-13 half-steps)");
        SavePicture(dialog, L"d3-transpose.png");
        Press(dialog, IDCANCEL);
    });
    EXPECT_EQ(Pitches(1)[0].pitch, 60) << "Cancel moves nothing";
    // Quality 1 was chosen in the dialog; the stored 2 shows that choices are kept on OK and not
    // on selection.
    EXPECT_EQ(TransposeSettings.quality, 2) << "nor keeps the choices";

    // A double click on an interval applies at once.
    const int result = Dialog([](HWND dialog) {
        // Row 4 is the fifth. With the default direction and quality it is 7 half steps, so C4
        // goes from 60 to 67 and from position 0 to 4. No button is pressed: the double click
        // itself must close the dialog with result 1.
        SendDlgItemMessageW(dialog, kIntervalList, LB_SETCURSEL, 4, 0);
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kIntervalList, LBN_DBLCLK),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, kIntervalList)));
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(Pitches(1)[0], (Pitch{4, 67, 0})) << "up a perfect fifth";
    EXPECT_EQ(TransposeSettings.interval, 4) << "remembered";

    // A picture of the moved measure, spaced as the score window spaces it, for people.
    RespaceCurrentMeasure(1, 0);
    // The layout follows the new spacing, and the pumped messages let the window repaint before it
    // is captured.
    LayOutPageSystems(0);
    InvalidateScore();
    Pump();
    Capture(window_)->SavePng(L"d3-transposed-measure.png");
}

} // namespace
} // namespace note_commands
