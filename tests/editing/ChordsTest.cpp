// Make Chord, Set to Voice and Revert to Raw over the selected notes.

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "../model/OpenScoreFixture.h"
#include "../model/RecordBuilder.h"
#include "editing/Editing.h"
#include "frame/Frame.h"
#include "model/EventTypes.h"
#include "model/LiveEvents.h"
#include "model/NoteRules.h"
#include "model/ScoreModel.h"

namespace {

using Record = std::vector<uint8_t>;

// One staff of one row on three systems of four measures; the work blocks
// exist as at start-up; no voice filter.
class NoteCommands : public OpenScoreFixture {
protected:
    // Has to be repeatable: DifferingDurationsMakeNoChordButTheWalkedBeamsGo calls it again for
    // each of its cases after closing all documents. That is why the work buffers are allocated
    // only while there are none, whereas the layout and the voice filter are set every time.
    void SetUp() override
    {
        OpenScoreFixture::SetUp();
        ASSERT_EQ(CreateInitialLayout(1, 4, 3, 0), 1);
        if (!EditWorkBuffer) {
            ASSERT_EQ(AllocateWorkBuffers(), 1);
        }
        CurrentView->singleVoiceMode = 0;
    }

    static uint8_t* AddNote(int16_t measure, uint16_t time, int16_t x, int position, uint8_t pitch, uint8_t code = 3,
                            uint8_t voice = 0, uint8_t kind = KindNote)
    {
        return RecordBuilder(kind, code)
            .Length(kNoteLength)
            .Time(time)
            .Voice(voice)
            .X(x)
            .Position(position)
            .Pitch(pitch)
            .AddTo(measure);
    }
    // A beam group of voice `voice` over x first..last.
    static uint8_t* AddBeam(int16_t measure, uint16_t time, int16_t first, int16_t last, uint8_t voice = 0)
    {
        return RecordBuilder(KindBeamGroup, 1)
            .Time(time)
            .Voice(voice)
            .Word(kBeamSegmentsAt + kBeamSegmentStartX, first)
            .Word(kBeamSegmentsAt + kBeamSegmentEndX, last)
            .AddTo(measure);
    }
    // The selection: the picked records of measures first..last of staff 0.
    static void SelectPicked(int16_t first, int16_t last)
    {
        // The range is made first, spanning measures first..last of staff 0, and only then is the
        // mode switched to 1, so that the commands go by the kEventPicked flags that Pick sets.
        // Flag the records before running a command; their order relative to this call is free.
        ASSERT_EQ(SelectStaffMeasureRange(5, first, last, 0, 0), 1);
        CurrentSelection->mode = 1;
    }
    static void Pick(uint8_t* record) { record[7] |= kEventPicked; }

    static std::vector<Record> Live(int16_t measure, uint8_t kind)
    {
        // Holds copies of the whole records, so a result remains readable whatever later edits do
        // to the measure's event area.
        std::vector<Record> found;
        ForEachLive(DocumentMeasure(measure), [&](const uint8_t* r) {
            if (EventKind(r) == kind)
                found.emplace_back(r, r + EventLength(r));
        });
        return found;
    }
    // The record of a kind at a pitch, deleted ones too; empty when none.
    static Record WithPitch(int16_t measure, uint8_t pitch)
    {
        MeasureNode* node = DocumentMeasure(measure);
        const uint8_t* area = MeasureEvents(node);
        // Steps record by record over the full capacity of the area, each length leading to the
        // next record, until EventRecordAt gives 0. Unlike Live it does not skip deleted records,
        // and it returns the first match, so a test needs a distinct pitch for every note it looks
        // up this way.
        for (size_t at = 0; size_t length = EventRecordAt(area, node->attr.capacity, at); at += length)
            if (IsNoteOrRawNote(area + at) && NotePitch(area + at) == pitch)
                return Record(area + at, area + at + length);
        return {};
    }
};

TEST_F(NoteCommands, ThreeQuartersBecomeAChordHalfwayAtTheFirstOnesTime)
{
    // The outer notes lie at 100 and 181, so halfway is 140.5, and the expected 140 shows that the
    // fraction is dropped.
    for (const auto& [time, x, position, pitch] :
         {std::tuple{0, 100, 2, 64}, std::tuple{240, 140, 4, 67}, std::tuple{480, 181, 6, 71}}) {
        uint8_t* n = AddNote(1, static_cast<uint16_t>(time), static_cast<int16_t>(x), position,
                             static_cast<uint8_t>(pitch));
        // Both top bits are set on all three notes, so the check below can tell bits that were
        // kept from bits that were cleared.
        n[14] = 0xC0;
        Pick(n);
    }
    SelectPicked(1, 1);
    MakeChord();
    // Looks the notes up by pitch, since once they share a time and an x neither of these tells
    // them apart.
    for (uint8_t pitch : {64, 67, 71}) {
        const Record n = WithPitch(1, pitch);
        ASSERT_FALSE(n.empty());
        EXPECT_EQ(EventX(n.data()), 140) << int(pitch);
        EXPECT_EQ(EventTime(n.data()), 0) << int(pitch);
        EXPECT_EQ(n[14] & 0xC0, pitch == 64 ? 0xC0 : 0) << "only the first keeps its articulation places";
    }
    EXPECT_EQ(CurrentUndo->savedSelection.undoOperation, 19) << "Make Chord";
}

TEST_F(NoteCommands, DifferingDurationsMakeNoChordButTheWalkedBeamsGo)
{
    // The last collected note, a quarter, sets the length the others must
    // have. Case 1: the first eighth differs: its group goes, the walk stops
    // there, and the later group stays. Case 2: a quarter first, then the
    // differing eighth: its group goes too.
    const struct {
        // Groups made and left per case: the unbeamed eighth has one group and keeps it; the
        // beamed eighth starts with two, loses its own and keeps the one at 240; the quarter
        // matches the last note, so the walk goes on to the eighth at 240 and removes the only
        // group.
        const char* what;
        bool firstBeamed;
        uint8_t firstCode;
        size_t groupsLeft;
    } cases[] = {
        {"an unbeamed eighth first: the walk stops before the group", false, 4, 1},
        {"a beamed eighth first: its group goes", true, 4, 1},
        {"a quarter first: the walk reaches the group", false, 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case needs an empty document. Otherwise the groups of the previous case would be
        // counted too, and WithPitch would return the older notes.
        CloseAllDocuments();
        SetUp();
        if (c.firstBeamed)
            AddBeam(1, 0, 10, 30);
        AddBeam(1, 240, 60, 90);
        AddNote(1, 0, 10, 2, 64, c.firstCode)[6] = c.firstBeamed ? kNoteBeamed : 0;
        if (c.firstBeamed)
            AddNote(1, 120, 30, 2, 65, 4)[6] = kNoteBeamed;   // not selected
        AddNote(1, 240, 60, 4, 67, 4)[6] = kNoteBeamed;
        AddNote(1, 360, 90, 6, 71, 4)[6] = kNoteBeamed;
        AddNote(1, 480, 130, 8, 74);
        // Picks in a walk over the finished measure, so no pointer from AddNote has to outlast the
        // insertions after it. Pitch 65 is left out: it is there only as the second member of the
        // first group and must not be collected.
        ForEachLive(DocumentMeasure(1), [](uint8_t* r) {
            if (EventKind(r) == KindNote && NotePitch(r) != 65)
                r[7] |= kEventPicked;
        });
        SelectPicked(1, 1);
        MakeChord();
        EXPECT_EQ(Live(1, KindBeamGroup).size(), c.groupsLeft);
        // These are the times and offsets the notes were made with. A refused chord must leave all
        // of them alone, even where a beam group was removed on the way.
        const uint16_t times[] = {0, 240, 360, 480};
        const int16_t xs[] = {10, 60, 90, 130};
        int i = 0;
        for (uint8_t pitch : {64, 67, 71, 74}) {
            const Record n = WithPitch(1, pitch);
            EXPECT_EQ(EventTime(n.data()), times[i]) << int(pitch);
            EXPECT_EQ(EventX(n.data()), xs[i]) << "no chord: " << int(pitch);
            ++i;
        }
        // Clear in every case: the first note either never had a beam or lost it with its group.
        // The note at 240 must agree with its group, staying beamed exactly when that group is
        // left.
        EXPECT_EQ(WithPitch(1, 64)[6] & 0x18, 0);
        EXPECT_EQ(WithPitch(1, 67)[6] & 0x18, c.groupsLeft ? kNoteBeamed : 0);
    }
}

TEST_F(NoteCommands, RawNotesMoveToTheCommonXAndKeepTheirTimes)
{
    for (const auto& [time, x, pitch] : {std::tuple{10, 100, 60}, std::tuple{250, 120, 64}, std::tuple{505, 150, 67}})
        Pick(AddNote(2, static_cast<uint16_t>(time), static_cast<int16_t>(x), 0, static_cast<uint8_t>(pitch), 3, 0,
                     KindRawNote));
    SelectPicked(2, 2);
    MakeChord();
    // Raw notes keep their own times here, while the written notes of the first test all took the
    // time of the first one. The common x is (100 + 150) / 2 = 125; an average of all three would
    // give 123, so only the outer two count.
    const uint16_t times[] = {10, 250, 505};
    int i = 0;
    for (uint8_t pitch : {60, 64, 67}) {
        const Record n = WithPitch(2, pitch);
        EXPECT_EQ(EventX(n.data()), 125) << int(pitch);
        EXPECT_EQ(EventTime(n.data()), times[i++]) << int(pitch);
    }
}

TEST_F(NoteCommands, AUnisonIsRespelledAndASingleNoteStays)
{
    Pick(AddNote(1, 0, 40, 3, 66));
    Pick(AddNote(1, 0, 60, 3, 66));
    Pick(AddNote(2, 0, 40, 3, 66));   // alone in its measure
    // One selection covers both measures, yet chords are formed within a measure: the note in
    // measure 2 has the same x and pitch as one in measure 1 and still must not be joined to it.
    SelectPicked(1, 2);
    MakeChord();
    std::vector<Record> notes = Live(1, KindNote);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_NE(EventStaffPosition(notes[0].data()), EventStaffPosition(notes[1].data()))
        << "the second F sharp became a G flat";
    notes = Live(2, KindNote);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(EventX(notes[0].data()), 40);
    EXPECT_EQ(EventStaffPosition(notes[0].data()), 3);
}

TEST_F(NoteCommands, SetVoiceTakesTheBeamGroupAndTheTieAlong)
{
    // The group and the tie both connect the picked note at x 20 with the unpicked one at x 50.
    // Neither is picked itself, so a change of their voice can only come through the note.
    AddBeam(1, 0, 20, 50);
    uint8_t* note = AddNote(1, 0, 20, 4, 67, 4);
    note[6] = kNoteBeamed | kNoteTieStarts;
    // A stem length of 9 differs from the default 7 expected afterwards, so the reset is visible.
    note[20] = kStemDown | 9;
    AddNote(1, 120, 50, 4, 67, 4)[6] = kNoteBeamed | kNoteTieEnds;
    ASSERT_NE(InsertTieRecord(0, 0, 1, 0, 20, 1, 120, 50, 4, 0, 0), nullptr);
    RecordBuilder(KindMark, 10).Time(0).X(30).AddTo(1);
    ForEachLive(DocumentMeasure(1), [](uint8_t* r) {
        if ((EventKind(r) == KindNote && EventX(r) == 20) || EventKind(r) == KindMark)
            r[7] |= kEventPicked;
    });
    SelectPicked(1, 1);
    SetNotesVoice(2);
    EXPECT_EQ(CurrentUndo->savedSelection.undoOperation, 18) << "Set Voice";

    MeasureNode* node = DocumentMeasure(1);
    const uint8_t* area = MeasureEvents(node);
    int groups = 0;
    // Walks the raw area instead of using ForEachLive, because the dissolved group is expected to
    // be flagged deleted and a walk over live records would miss it.
    for (size_t at = 0; size_t length = EventRecordAt(area, node->attr.capacity, at); at += length) {
        const uint8_t* r = area + at;
        switch (EventKind(r)) {
        case KindBeamGroup:
            ++groups;
            EXPECT_EQ(EventVoice(r), 2);
            EXPECT_TRUE(EventDeleted(r)) << "dissolved";
            break;
        case KindTie:
            EXPECT_EQ(EventVoice(r), 2);
            break;
        case KindMark:
            EXPECT_EQ(EventVoice(r), 2);
            break;
        case KindNote:
            // The x tells the two notes apart: they share pitch and staff position, and the voice
            // is what is being tested.
            if (EventX(r) == 20) {
                EXPECT_EQ(EventVoice(r), 2);
                EXPECT_EQ(r[20] & 0xC0, kStemDown) << "the stem keeps its direction";
                EXPECT_EQ(r[20] & 0x3F, 7) << "and its length goes back to the default";
                EXPECT_EQ(r[6] & 0x18, 0);
            } else {
                EXPECT_EQ(EventVoice(r), 0) << "the unselected note stays";
            }
            break;
        default:
            break;
        }
    }
    EXPECT_LE(groups, 1) << "the dissolved group stays flagged deleted, unless the beam upkeep compacted it away";
}

TEST_F(NoteCommands, RevertToRawFoldsATieOverTheBarlineAndClearsRestsAndBeams)
{
    // The flags, the articulation places and the second note's different duration code are set on
    // purpose, so the checks can show what is cleared and whose duration survives.
    uint8_t* first = AddNote(1, 720, 150, 4, 67);
    first[6] = kNoteTieStarts | kNoteCueSize;
    first[14] = 0xC0;
    SetNotePlayedTicks(first, 216);
    uint8_t* second = AddNote(2, 0, 20, 4, 67, 2);
    second[6] = kNoteTieEnds;
    SetNotePlayedTicks(second, 432);
    ASSERT_NE(InsertTieRecord(0, 0, 1, 720, 150, 2, 0, 20, 4, 0, 0), nullptr);
    RecordBuilder(KindRest, 3).Time(0).X(20).Position(6).AddTo(1);
    AddBeam(1, 240, 60, 90);
    AddNote(3, 0, 20, 6, 71);

    // The range as made covers only the end of measure 1 and measure 2's
    // lower staff positions.
    ASSERT_EQ(SelectStaffMeasureRange(5, 1, 2, 0, 0), 1);
    // Narrowed after the range is made. The rest at x 20, position 6 and the beam group from x 60
    // lie before the start at 140, and the rest is above the upper bound 5 as well. Both must
    // still go, so the command has to work on whole measures and staves.
    SelectionRange& range = CurrentSelection->ranges[0];
    range.startPosition = 140;
    range.endPosition = 40;
    range.upperBound = 5;
    range.lowerBound = 0;
    RevertToRaw();
    EXPECT_EQ(CurrentUndo->savedSelection.undoOperation, 32) << "Revert To Raw";

    EXPECT_TRUE(Live(1, KindRest).empty());
    EXPECT_TRUE(Live(1, KindBeamGroup).empty());
    EXPECT_TRUE(Live(1, KindTie).empty());
    EXPECT_TRUE(Live(1, KindNote).empty());
    const std::vector<Record> raw = Live(1, KindRawNote);
    ASSERT_EQ(raw.size(), 1u);
    const uint8_t* r = raw[0].data();
    // 216 + 432 = 648 ticks end up in one raw note, which keeps the first note's duration code 3
    // rather than the second's 2.
    EXPECT_EQ(NotePlayedTicks(r), 216 + 432) << "the tied note's sound is added";
    EXPECT_EQ(r[6], 0);
    EXPECT_EQ(r[14] & 0xC0, 0);
    EXPECT_EQ(EventDurationCode(r), 3);
    EXPECT_EQ(NotePitch(r), 67);
    EXPECT_EQ(EventX(r), 150);
    EXPECT_TRUE(Live(2, KindNote).empty()) << "the tied note goes";
    // A second raw note here would sound the 432 ticks twice.
    EXPECT_TRUE(Live(2, KindRawNote).empty());
    EXPECT_EQ(Live(3, KindNote).size(), 1u) << "outside the selection";
}

} // namespace
