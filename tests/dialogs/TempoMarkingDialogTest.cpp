// Set Tempo Marking as a user meets it: the real dialog opened for a point
// above a staff of a laid-out score, clicked and typed into, and the marking
// record, the measures' playback tempos and the remembered choices read back.
#include "MeasureDialogFixture.h"

#include <commdlg.h>
#include <dlgs.h>


#include "frame/Frame.h"
#include "render/Render.h"

using namespace measure_dialogs;

namespace {

constexpr int kLeftWhole = 1122;
constexpr int kLeftHalf = 1123;
constexpr int kLeftQuarter = 1124;
constexpr int kLeftEighth = 1125;
constexpr int kRightQuarter = 2229;
constexpr int kLeftDotted = 2224;
constexpr int kRightDotted = 2225;
constexpr int kListesso = 2221;
constexpr int kTempoValue = 2222;
constexpr int kTempoField = 2223;
constexpr int kFont = 1002;
constexpr int kChangePlayback = 2226;

// The live tempo markings of a measure.
std::vector<const uint8_t*> MarkingsOf(int measure)
{
    std::vector<const uint8_t*> found;
    ForEachLive(DocumentMeasure(measure), [&](const uint8_t* r) {
        if (EventKind(r) == KindMark && MarkCode(r) == kMarkMetronome)
            found.push_back(r);
    });
    return found;
}

int LiveTempoChanges(int measure)
{
    int count = 0;
    ForEachLive(DocumentMeasure(measure), [&](const uint8_t* r) { count += EventKind(r) == KindTempo; });
    return count;
}

class TempoMarkingDialogTest : public MeasureDialogsTest {
protected:
    void SetUp() override
    {
        MeasureDialogsTest::SetUp();
        TempoMarkingSettings = TempoMarkingChoices{};
        savedFont_ = PreferenceTextStyles[kPrefTempo];
        OpenMeasures(12);
        for (int m = 0; m < 12; ++m)
            DocumentMeasure(m)->attr.tempo = 120;
        CaptureInitialMeasureHeader();
        CurrentDocument->header.modified = 0;
    }
    void TearDown() override
    {
        PreferenceTextStyles[kPrefTempo] = savedFont_;
        MeasureDialogsTest::TearDown();
    }

    // A point on the first staff (the marking stands above it, its box's
    // middle still nearest this staff), 10 points into a measure of the first
    // page.
    static POINT AboveStaff(int measure)
    {
        SystemNode* system = GetSystemNode(static_cast<int16_t>(MeasureToSystemIndex(static_cast<int16_t>(measure))));
        const SystemStaffEntry* row = FindRowEntry(system, 0, 0);
        return {DocumentMeasure(measure)->attr.position - CurrentView->leftOffset + 10, (row->top + row->bottom) / 2};
    }

    // Opens the dialog for a point in a measure (the caret there, as the
    // palette click leaves it) and runs the script on it.
    int16_t RunAt(int measure, std::function<void(HWND)> script)
    {
        SetCaret(measure);
        const POINT at = AboveStaff(measure);
        int16_t result = -2;
        Run(L"Set Tempo Marking",
            [&] { result = RunTempoMarkingDialog(static_cast<int16_t>(at.x), static_cast<int16_t>(at.y)); },
            std::move(script));
        return result;
    }

    TextStyleRecord savedFont_{};
};

// ---------------------------------------------------------------------------

TEST_F(TempoMarkingDialogTest, OpensWithTheCaretMeasuresTempoAndTheRememberedChoices)
{
    DocumentMeasure(3)->attr.tempo = 96;
    std::wstring shown;
    bool tempoChosen = false, playbackEnabled = false, playbackChecked = true;
    const int16_t result = RunAt(3, [&](HWND dialog) {
        shown = Text(dialog, kTempoField);
        tempoChosen = Checked(dialog, kTempoValue) && !Checked(dialog, kListesso);
        playbackEnabled = IsWindowEnabled(GetDlgItem(dialog, kChangePlayback)) != 0;
        playbackChecked = Checked(dialog, kChangePlayback);
        // Note values chosen and then cancelled are put back.
        Press(dialog, kLeftEighth);
        Press(dialog, kRightQuarter + 1);
        Press(dialog, IDCANCEL);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(shown, L"96");
    EXPECT_TRUE(tempoChosen);
    EXPECT_TRUE(playbackEnabled);
    EXPECT_FALSE(playbackChecked);
    EXPECT_EQ(TempoMarkingSettings.leftValue, 2) << "Cancel puts the quarter back";
    EXPECT_EQ(TempoMarkingSettings.rightValue, 2);
    EXPECT_TRUE(MarkingsOf(3).empty()) << "Cancel places nothing";
    EXPECT_EQ(CurrentDocument->header.modified, 0);
}

// OK builds the 38-byte marking at the point: the current voice, the note
// values with their dotted bits, the typed tempo and the marking font.
TEST_F(TempoMarkingDialogTest, OkPlacesTheMarkingRecordInTheClickedMeasure)
{
    PreferenceTextStyles[kPrefTempo].size = 14;
    PreferenceTextStyles[kPrefTempo].style = 1;
    CurrentView->currentVoice = 2;
    const int16_t result = RunAt(2, [&](HWND dialog) {
        Press(dialog, kLeftHalf);
        Press(dialog, kLeftDotted);
        Type(dialog, kTempoField, L"72");
        SavePicture(dialog, L"e-set-tempo-marking.png");
        Press(dialog, IDOK);
    });
    CurrentView->currentVoice = 0;
    EXPECT_EQ(result, 1);
    const auto markings = MarkingsOf(2);
    ASSERT_EQ(markings.size(), 1u);
    const uint8_t* r = markings[0];
    EXPECT_EQ(r[2], KindMark | 2) << "mark kind with the current voice";
    EXPECT_EQ(r[3], 38);
    EXPECT_EQ(EventStaff(r), 0);
    EXPECT_EQ(r[5], 50);
    EXPECT_EQ(r[28], 1 | 0x80) << "dotted half";
    EXPECT_EQ(r[29], 2) << "right value as remembered";
    EXPECT_EQ(EvU16(r, 30), 72);
    EXPECT_EQ(EvU16(r, 32), PreferenceTextStyles[kPrefTempo].font);
    EXPECT_EQ(EvU16(r, 34), 14);
    EXPECT_EQ(EvU16(r, 36), 1);
    EXPECT_EQ(EvI16(r, 18), 0);
    EXPECT_TRUE(CurrentDocument->header.modified);
    for (int m = 0; m < 12; ++m)
        EXPECT_EQ(DocumentMeasure(m)->attr.tempo, 120) << "no playback change asked for, measure " << m;

    // One "Add Item" takes it away again.
    UndoRedo();
    EXPECT_TRUE(MarkingsOf(2).empty());
}

// "Change &Playback": the tempo in the left note value becomes the quarter
// tempo of the measures up to the next marking, whose tempo changes go.
TEST_F(TempoMarkingDialogTest, ChangePlaybackSetsTheMeasuresUpToTheNextMarking)
{
    // A marking already stands in measure 10.
    uint8_t* later = OpenEventSpace(10, 0, kMetronomeMarkLength);
    ASSERT_NE(later, nullptr);
    SetEventKindAndVoice(later, KindMark, 0);
    later[3] = kMetronomeMarkLength;
    later[5] = kMarkMetronome;
    SetEvU16(later, 30, 100);
    InsertTempoChange(5, 480, 200);
    InsertTempoChange(10, 480, 200);

    RunAt(4, [&](HWND dialog) {
        Press(dialog, kLeftQuarter);
        Press(dialog, kLeftDotted);
        Type(dialog, kTempoField, L"60");
        Press(dialog, kChangePlayback);
        Press(dialog, IDOK);
    });
    ASSERT_EQ(MarkingsOf(4).size(), 1u);
    EXPECT_EQ(DocumentMeasure(3)->attr.tempo, 120) << "before the marking";
    for (int m = 4; m <= 9; ++m)
        EXPECT_EQ(DocumentMeasure(m)->attr.tempo, 90) << "dotted quarter = 60 in measure " << m;
    EXPECT_EQ(DocumentMeasure(10)->attr.tempo, 120) << "the next marking's measure";
    EXPECT_EQ(LiveTempoChanges(5), 0) << "tempo changes inside the range go";
    EXPECT_EQ(LiveTempoChanges(10), 1);
    EXPECT_EQ(TempoMarkingSettings.changePlayback, 1) << "remembered";

    // Without a later marking the range runs to the score's end; the choices
    // come back on the next opening.
    bool dotted = false, playback = false;
    RunAt(1, [&](HWND dialog) {
        dotted = Checked(dialog, kLeftDotted);
        playback = Checked(dialog, kChangePlayback);
        Press(dialog, kLeftWhole);
        Press(dialog, kLeftDotted);   // off
        Type(dialog, kTempoField, L"30");
        Press(dialog, IDOK);
    });
    EXPECT_TRUE(dotted);
    EXPECT_TRUE(playback);
    EXPECT_EQ(DocumentMeasure(0)->attr.tempo, 120);
    for (int m = 1; m <= 3; ++m)
        EXPECT_EQ(DocumentMeasure(m)->attr.tempo, 120) << "whole = 30 is 120 quarters, measure " << m;
}

// An l'istesso marking (a right note value chosen) stores tempo 0 and never
// touches playback, whatever "Change &Playback" was.
TEST_F(TempoMarkingDialogTest, ListessoStoresNoTempoAndLeavesPlayback)
{
    TempoMarkingSettings.changePlayback = 1;
    bool greyed = false, unchecked = false, listesso = false, backOnTempo = false;
    RunAt(2, [&](HWND dialog) {
        Press(dialog, kLeftHalf);
        Press(dialog, kRightQuarter);
        listesso = Checked(dialog, kListesso);
        greyed = !IsWindowEnabled(GetDlgItem(dialog, kChangePlayback));
        unchecked = !Checked(dialog, kChangePlayback);
        Press(dialog, kTempoValue);
        backOnTempo = Checked(dialog, kChangePlayback);
        Press(dialog, kListesso);
        Press(dialog, kRightDotted);
        Press(dialog, IDOK);
    });
    EXPECT_TRUE(listesso) << "a right note value chooses l'istesso";
    EXPECT_TRUE(greyed);
    EXPECT_TRUE(unchecked);
    EXPECT_TRUE(backOnTempo) << "Tempo Value gives the remembered playback choice back";
    const auto markings = MarkingsOf(2);
    ASSERT_EQ(markings.size(), 1u);
    EXPECT_EQ(EvU16(markings[0], 30), 0);
    EXPECT_EQ(markings[0][28], 1);
    EXPECT_EQ(markings[0][29], 2 | 0x80);
    for (int m = 0; m < 12; ++m)
        EXPECT_EQ(DocumentMeasure(m)->attr.tempo, 120) << "measure " << m;
    EXPECT_EQ(TempoMarkingSettings.listesso, 1);
    EXPECT_EQ(TempoMarkingSettings.changePlayback, 1) << "kept for the next tempo marking";
}

TEST_F(TempoMarkingDialogTest, TypedTempoIsHeldWithinOneTo400)
{
    struct Row {
        const wchar_t* typed;
        const wchar_t* shown;
    };
    const Row rows[] = {{L"999", L"400"}, {L"401", L"400"}, {L"400", L"400"}, {L"0", L"1"}, {L"45", L"45"}};
    for (const Row& row : rows) {
        std::wstring shown;
        bool tempoChosen = false;
        RunAt(1, [&](HWND dialog) {
            Press(dialog, kListesso);
            Type(dialog, kTempoField, row.typed);
            shown = Text(dialog, kTempoField);
            tempoChosen = Checked(dialog, kTempoValue);
            Press(dialog, IDCANCEL);
        });
        EXPECT_EQ(shown, row.shown) << "typed " << std::string(row.typed, row.typed + wcslen(row.typed));
        EXPECT_TRUE(tempoChosen) << "typing chooses Tempo Value";
    }
}

// "&Font" edits a work copy of the marking font that OK stores as the
// preference and writes into the marking.
TEST_F(TempoMarkingDialogTest, FontButtonChangesTheMarkingFont)
{
    PreferenceTextStyles[kPrefTempo].size = 12;
    bool fontShown = false;
    RunAt(2, [&](HWND dialog) {
        dialog_watch::OnDialog(L"Font", [&](HWND font) {
            fontShown = true;
            HWND sizes = GetDlgItem(font, cmb3);
            const LRESULT index = SendMessageW(sizes, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                               reinterpret_cast<LPARAM>(L"20"));
            if (index != CB_ERR) {
                SendMessageW(sizes, CB_SETCURSEL, index, 0);
                SendMessageW(font, WM_COMMAND, MAKEWPARAM(cmb3, CBN_SELCHANGE), reinterpret_cast<LPARAM>(sizes));
            }
            PostMessageW(font, WM_COMMAND, IDOK, 0);
        });
        Press(dialog, kFont);
        Press(dialog, IDOK);
    });
    ASSERT_TRUE(fontShown) << "no font dialog";
    const auto markings = MarkingsOf(2);
    ASSERT_EQ(markings.size(), 1u);
    EXPECT_EQ(EvU16(markings[0], 34), 20);
    EXPECT_EQ(PreferenceTextStyles[kPrefTempo].size, 20) << "the marking font default";
}

} // namespace
