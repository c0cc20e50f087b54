// Align Playback, Swing Playback and Change Velocity on small scores built
// record by record: the times the notation implies, the off-beats of the
// swing unit moved later with the played lengths following, velocities set,
// scaled, ramped and shifted within 1..127, and one undo taking it all back.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../model/OpenScoreFixture.h"
#include "../model/RecordBuilder.h"
#include "dialogs/Dialogs.h"
#include "model/EventTypes.h"
#include "model/LiveEvents.h"
#include "model/ScoreModel.h"

namespace {

constexpr uint8_t kWhole = 1;
constexpr uint8_t kHalf = 2;
constexpr uint8_t kQuarter = 3;
constexpr uint8_t kEighth = 4;
constexpr uint8_t kSixteenth = 5;
// A tag in byte 9 (unused by notes, rests, ties and beam groups) names a
// record, so that it is found again after the measure was sorted.
constexpr int kTagByte = 9;

class SelectionCommands : public OpenScoreFixture {
protected:
    void SetUp() override
    {
        OpenScoreFixture::SetUp();
        SetStaves({1, 2});
        ASSERT_EQ(EnsureMeasure(3), 1);
        for (int m = 0; m <= 3; ++m)
            DocumentMeasure(m)->attr.measureTicks = 960;
        savedSwing_ = SwingSettings;
        savedVelocity_ = VelocitySettings;
    }
    void TearDown() override
    {
        SwingSettings = savedSwing_;
        VelocitySettings = savedVelocity_;
        OpenScoreFixture::TearDown();
    }

    static uint8_t* Add(int measure, uint8_t tag, uint8_t kind, uint8_t code, uint16_t time, int16_t x,
                        uint8_t voice = 0, int staff = 0, int row = 0)
    {
        RecordBuilder record(kind, code);
        record.Time(time).Voice(voice).Staff(staff, row).X(x).Byte(kTagByte, tag);
        return record.AddTo(static_cast<int16_t>(measure));
    }
    static uint8_t* Note(int measure, uint8_t tag, uint8_t code, uint16_t time, int16_t x, uint8_t voice = 0,
                         int staff = 0, int row = 0)
    {
        uint8_t* note = Add(measure, tag, KindNote, code, time, x, voice, staff, row);
        if (note)
            SetNoteVelocities(note, 100, 64);
        return note;
    }
    static uint8_t* Tagged(int measure, uint8_t tag)
    {
        return FindLive(DocumentMeasure(measure), [tag](const uint8_t* r) { return r[kTagByte] == tag; });
    }
    static int TimeOf(int measure, uint8_t tag)
    {
        const uint8_t* record = Tagged(measure, tag);
        return record ? EventTime(record) : -1;
    }
    static int PlayedOf(int measure, uint8_t tag)
    {
        const uint8_t* record = Tagged(measure, tag);
        return record ? NotePlayedTicks(record) : -1;
    }

    // One range per staff row over the measures, the whole height and width.
    static void Select(int first, int last, std::vector<std::pair<int, int>> rows = {{0, 0}})
    {
        SelectionRecord& s = *CurrentSelection;
        s = SelectionRecord{};
        for (const auto& [staff, row] : rows) {
            SelectionRange& range = s.ranges[s.rangeCount++];
            range.staff = static_cast<uint16_t>(staff);
            range.row = static_cast<uint16_t>(row);
            range.staffByte = StaffRowByte(staff, row);
            range.firstMeasure = static_cast<uint16_t>(first);
            range.lastMeasure = static_cast<uint16_t>(last);
            range.startTime = 0;
            range.endTime = 960;
            range.startPosition = 0;
            range.endPosition = 32767;
            range.upperBound = 32767;
            range.lowerBound = -32767;
        }
        RecomputeSelectionBounds();
    }

    // Every measure's event area, in list order.
    static std::vector<std::vector<uint8_t>> Areas()
    {
        std::vector<std::vector<uint8_t>> areas;
        for (int m = 0; m <= 3; ++m) {
            MeasureNode* node = DocumentMeasure(m);
            areas.emplace_back(MeasureEvents(node), MeasureEvents(node) + node->attr.capacity);
        }
        return areas;
    }

    SwingSettingsRecord savedSwing_{};
    VelocitySettingsRecord savedVelocity_{};
};

// ---------------------------------------------------------------------------
// Align Playback

TEST_F(SelectionCommands, AlignGivesEachVoiceTheTimesOfItsNoteValues)
{
    // Voice 1: a quarter, a chord of two eighths, an eighth rest, all at
    // wrong times. Voice 2 counts on its own; a slashed grace note keeps its time.
    Note(0, 1, kQuarter, 100, 10);
    Note(0, 2, kEighth, 0, 40);
    Note(0, 3, kEighth, 900, 40);
    Add(0, 4, KindRest, kEighth, 20, 60);
    Note(0, 5, kHalf, 300, 10, 1);
    Note(0, 6, kHalf, 10, 70, 1);
    Note(0, 7, kEighth, 333, 30);
    Note(0, 8, kQuarter, 5, 10, 0, 1);   // another staff is left alone
    Tagged(0, 7)[7] |= kEventGrace;

    AlignMeasurePlayback(0, 0);

    const struct {
        uint8_t tag;
        int time;
    } expected[] = {{1, 0}, {2, 240}, {3, 240}, {4, 360}, {5, 0}, {6, 480}, {7, 333}, {8, 5}};
    for (const auto& row : expected)
        EXPECT_EQ(TimeOf(0, row.tag), row.time) << "record " << int(row.tag);
    // The measure is in time order again.
    int previous = -1;
    ForEachLive(DocumentMeasure(0), [&](const uint8_t* r) {
        EXPECT_GE(int(EventTime(r)), previous);
        previous = EventTime(r);
    });
    EXPECT_EQ(CurrentDocument->header.modified, 1);
}

TEST_F(SelectionCommands, AlignCarriesBeamGroupEndsAndTiesAlong)
{
    // Two beamed eighths after a quarter; the second is tied to the quarter
    // after them.
    Note(0, 1, kQuarter, 0, 10);
    Note(0, 2, kEighth, 200, 40);
    Note(0, 3, kEighth, 210, 60);
    Note(0, 4, kQuarter, 500, 80);
    RecordBuilder group(KindBeamGroup, 1);
    group.Time(200).Byte(kTagByte, 10).Word(kBeamSegmentsAt + kBeamSegmentStartX, 40).Word(
        kBeamSegmentsAt + kBeamSegmentEndX, 60);
    ASSERT_NE(group.AddTo(0), nullptr);
    SetBeamLastTime(Tagged(0, 10), 210);
    RecordBuilder tie(KindTie);
    tie.Time(210).Byte(kTagByte, 11).Word(kTieStartX, 60).Word(kTieEndX, 80);
    ASSERT_NE(tie.AddTo(0), nullptr);
    SetTieEndTime(Tagged(0, 11), 500);
    // Flags set once every record is in (adding records moves them).
    Tagged(0, 2)[6] |= kNoteBeamed;
    Tagged(0, 3)[6] |= kNoteBeamed | kNoteTieStarts;
    Tagged(0, 4)[6] |= kNoteTieEnds;

    AlignMeasurePlayback(0, 0);

    EXPECT_EQ(TimeOf(0, 2), 240);
    EXPECT_EQ(TimeOf(0, 3), 360);
    EXPECT_EQ(TimeOf(0, 4), 480);
    EXPECT_EQ(TimeOf(0, 10), 240) << "the group starts at its first note";
    EXPECT_EQ(BeamLastTime(Tagged(0, 10)), 360) << "and ends at its last";
    EXPECT_EQ(TimeOf(0, 11), 360) << "the tie starts at its first note";
    EXPECT_EQ(TieEndTime(Tagged(0, 11)), 480) << "and ends at its second";
}

TEST_F(SelectionCommands, AlignPlaybackRunsOverTheSelectionWithUndo)
{
    Note(1, 1, kQuarter, 7, 10);
    Note(1, 2, kQuarter, 9, 30);
    Note(2, 3, kHalf, 100, 10);
    Note(3, 4, kQuarter, 77, 10);   // outside the selection
    Select(1, 2);
    const auto before = Areas();

    AlignPlayback();
    EXPECT_EQ(TimeOf(1, 1), 0);
    EXPECT_EQ(TimeOf(1, 2), 240);
    EXPECT_EQ(TimeOf(2, 3), 0);
    EXPECT_EQ(TimeOf(3, 4), 77);
    EXPECT_EQ(CurrentUndo->savedSelection.undoOperation, kAlignPlaybackOperation);

    UndoRedo();
    EXPECT_EQ(Areas(), before);
}

// ---------------------------------------------------------------------------
// Swing Playback

TEST_F(SelectionCommands, SwingMovesTheSecondUnitOfEachPairLater)
{
    SwingSettings = {667, 120};
    const struct {
        uint8_t code;
        uint16_t time;
        uint16_t played;   // 0: the written length
        int time2;
        int played2;
    } cases[] = {
        {kEighth, 0, 0, 0, 160},        // a long first half
        {kEighth, 120, 0, 160, 80},     // a short second half
        {kEighth, 360, 0, 400, 80},
        {kQuarter, 240, 0, 240, 240},   // a whole pair keeps its length
        {kEighth, 840, 0, 880, 80},     // ending at the barline
        {kSixteenth, 60, 0, 60, 0},     // off the unit: left alone
        {kSixteenth, 120, 0, 120, 0},   // a length of half a unit: left alone
        {kEighth, 600, 100, 640, 74},   // a played length of its own: its end swung too
    };
    uint8_t tag = 1;
    for (const auto& c : cases) {
        uint8_t* note = Note(0, tag++, c.code, c.time, static_cast<int16_t>(c.time / 4));
        SetNotePlayedTicks(note, c.played);
    }
    SwingMeasure(0, 0);
    tag = 1;
    for (const auto& c : cases) {
        EXPECT_EQ(TimeOf(0, tag), c.time2) << "note at " << c.time;
        EXPECT_EQ(PlayedOf(0, tag), c.played2) << "note at " << c.time;
        ++tag;
    }
}

TEST_F(SelectionCommands, SwingPlaybackAlignsFirstAndFiftyPercentOnlyAligns)
{
    // Eighths at wrong times: the swing works from the notated rhythm.
    for (uint8_t i = 0; i < 4; ++i)
        Note(0, static_cast<uint8_t>(i + 1), kEighth, static_cast<uint16_t>(i * 100 + 7), static_cast<int16_t>(10 + 20 * i));
    Select(0, 0);
    SwingSettings = {500, 120};
    ApplySwingPlayback();
    EXPECT_EQ(TimeOf(0, 2), 120);
    EXPECT_EQ(TimeOf(0, 4), 360);
    EXPECT_EQ(PlayedOf(0, 2), 0) << "straight: nothing swung";
    EXPECT_EQ(CurrentUndo->savedSelection.undoOperation, kSwingPlaybackOperation);

    SwingSettings = {667, 120};
    ApplySwingPlayback();
    EXPECT_EQ(TimeOf(0, 1), 0);
    EXPECT_EQ(TimeOf(0, 2), 160);
    EXPECT_EQ(TimeOf(0, 3), 240);
    EXPECT_EQ(TimeOf(0, 4), 400);
    EXPECT_EQ(PlayedOf(0, 1), 160);
    EXPECT_EQ(PlayedOf(0, 2), 80);
}

TEST_F(SelectionCommands, AStaffOfTwoRowsIsSwungOnce)
{
    // Staff 1 has two rows, selected as two ranges: its measure must not be
    // swung twice (the played lengths would stretch again).
    Note(0, 1, kEighth, 0, 10, 0, 1, 0);
    Note(0, 2, kEighth, 120, 30, 0, 1, 0);
    Note(0, 3, kQuarter, 0, 10, 4, 1, 1);
    Select(0, 0, {{1, 0}, {1, 1}});
    SwingSettings = {667, 120};
    ApplySwingPlayback();
    EXPECT_EQ(PlayedOf(0, 1), 160);
    EXPECT_EQ(TimeOf(0, 2), 160);
    EXPECT_EQ(PlayedOf(0, 2), 80);
}

// ---------------------------------------------------------------------------
// Change Velocity

TEST_F(SelectionCommands, VelocityModesSetScaleShiftAndClamp)
{
    const struct {
        const char* name;
        VelocitySettingsRecord settings;
        int on;
        int off;
    } cases[] = {
        {"set", {1, 1, kVelocitySet, 90, 100, 64, 64, 0}, 90, 90},
        {"half", {1, 1, kVelocityPercent, 64, 50, 64, 64, 0}, 50, 32},
        {"triple", {1, 1, kVelocityPercent, 64, 300, 64, 64, 0}, 127, 127},
        {"add -127", {1, 1, kVelocityAdd, 64, 100, 64, 64, -127}, 1, 1},
        {"add 10", {1, 1, kVelocityAdd, 64, 100, 64, 64, 10}, 110, 74},
        {"only note-off", {0, 1, kVelocitySet, 90, 100, 64, 64, 0}, 100, 90},
        {"only note-on", {1, 0, kVelocityAdd, 64, 100, 64, 64, -30}, 70, 64},
    };
    for (const auto& c : cases) {
        CloseAllDocuments();
        ASSERT_EQ(OpenDocumentSlot(0), 1);
        SetStaves({1});
        ASSERT_EQ(EnsureMeasure(0), 1);
        Note(0, 1, kQuarter, 0, 10);
        uint8_t* raw = Add(0, 2, KindRawNote, kQuarter, 240, 30);
        SetNoteVelocities(raw, 100, 64);
        Add(0, 3, KindRest, kQuarter, 480, 50);
        Select(0, 0);
        VelocitySettings = c.settings;
        ApplyVelocityChange();
        for (uint8_t tag : {1, 2}) {
            EXPECT_EQ(NoteVelocity(Tagged(0, tag)), c.on) << c.name;
            EXPECT_EQ(NoteReleaseVelocity(Tagged(0, tag)), c.off) << c.name;
        }
        EXPECT_EQ(CurrentUndo->savedSelection.undoOperation, kChangeVelocityOperation) << c.name;
    }
}

TEST_F(SelectionCommands, TheSmoothChangeRampsAcrossTheSelectedMeasures)
{
    // From 20 to 100 over measures 1 and 2 (1920 ticks): a quarter at each beat.
    for (int m = 1; m <= 2; ++m)
        for (int beat = 0; beat < 4; ++beat)
            Note(m, static_cast<uint8_t>(beat + 1), kQuarter, static_cast<uint16_t>(beat * 240),
                 static_cast<int16_t>(10 + beat * 20));
    Select(1, 2);
    VelocitySettings = {1, 0, kVelocityRamp, 64, 100, 20, 100, 0};
    ApplyVelocityChange();
    for (int m = 1; m <= 2; ++m)
        for (int beat = 0; beat < 4; ++beat) {
            const int t = (m - 1) * 960 + beat * 240;
            EXPECT_EQ(NoteVelocity(Tagged(m, static_cast<uint8_t>(beat + 1))), 20 + MulDiv(80, t, 1920))
                << "measure " << m << " beat " << beat;
            EXPECT_EQ(NoteReleaseVelocity(Tagged(m, static_cast<uint8_t>(beat + 1))), 64);
        }
}

TEST_F(SelectionCommands, UndoPutsTheVelocitiesBack)
{
    Note(0, 1, kQuarter, 0, 10);
    Note(1, 2, kQuarter, 0, 10);
    Select(0, 1);
    const auto before = Areas();
    VelocitySettings = {1, 1, kVelocitySet, 5, 100, 64, 64, 0};
    ApplyVelocityChange();
    ASSERT_EQ(NoteVelocity(Tagged(1, 2)), 5);
    EXPECT_EQ(CurrentDocument->header.modified, 1);
    UndoRedo();
    EXPECT_EQ(Areas(), before);
}

} // namespace
