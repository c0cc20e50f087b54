// Beam commands and upkeep over existing groups: Subgroup breaking the
// secondary beams between selection gestures, Flatten Beams, a group built
// again or dissolved after its notes changed, re-beaming the caret measure
// during step entry, taking beams off the selection, and joining the halves
// of a group split at a system break again.

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "../model/OpenScoreFixture.h"
#include "../model/RecordBuilder.h"
#include "dialogs/MessageBoxSeam.h"
#include "editing/Editing.h"
#include "model/EventTypes.h"
#include "model/LiveEvents.h"
#include "model/ScoreModel.h"

namespace {

int WINAPI SilentBox(HWND, LPCWSTR, LPCWSTR, UINT)
{
    return IDOK;
}

struct Span {
    int16_t measure;
    uint16_t time;
    int16_t firstX, lastX;
    uint8_t spanBits;
    bool operator==(const Span& o) const
    {
        return measure == o.measure && time == o.time && firstX == o.firstX && lastX == o.lastX &&
               spanBits == o.spanBits;
    }
};

std::ostream& operator<<(std::ostream& out, const Span& s)
{
    return out << "{m" << s.measure << " t" << s.time << " x" << s.firstX << ".." << s.lastX << " bits "
               << int(s.spanBits) << "}";
}

class BeamUpkeep : public OpenScoreFixture {
protected:
    void SetUp() override
    {
        OpenScoreFixture::SetUp();
        previousBox_ = SetMessageBoxProc(SilentBox);
        SetStaves({1});
        ASSERT_EQ(EnsureMeasure(1), 1);
        for (int m = 0; m <= 1; ++m)
            FourFour(static_cast<int16_t>(m));
        SelectWholeScore();
        // The caret in measure 0 of staff 0, voice 1 current.
        CurrentView->caretMeasure = 0;
        CurrentView->caretStaff = 0;
        CurrentView->currentVoice = 0;
        CurrentView->singleVoiceMode = 0;
    }
    void TearDown() override
    {
        SetMessageBoxProc(previousBox_);
        OpenScoreFixture::TearDown();
    }

    static void FourFour(int16_t measure)
    {
        MeasureAttributes& attr = DocumentMeasure(measure)->attr;
        attr.beats = 4;
        attr.beatValue = 4;
        attr.measureTicks = 960;
        attr.contentWidth = 300;
    }

    static void SelectWholeScore()
    {
        CurrentSelection->wholeScore = 1;
        CurrentSelection->wholeScoreDisplay = 1;
        CurrentSelection->mode = 0;
        CurrentSelection->rangeCount = 0;
    }

    // Notes of one duration code one after the other from `time`, x = 20 +
    // time / 4, at staff position 4 with stems up.
    static void Write(int16_t measure, int count, uint8_t code, uint16_t time = 0, uint8_t voice = 0)
    {
        for (int i = 0; i < count; ++i) {
            uint8_t* made = RecordBuilder(KindNote, code)
                                .Time(time)
                                .Voice(voice)
                                .Staff(0)
                                .X(static_cast<int16_t>(20 + time / 4))
                                .Position(4)
                                .Pitch(67)
                                .AddTo(measure);
            ASSERT_NE(made, nullptr);
            time = static_cast<uint16_t>(time + GetEventTicks(made));
        }
    }

    static std::vector<uint8_t*> Groups(int16_t measure)
    {
        std::vector<uint8_t*> groups;
        ForEachLive(DocumentMeasure(measure), [&](uint8_t* r) {
            if (EventKind(r) == KindBeamGroup)
                groups.push_back(r);
        });
        return groups;
    }

    static std::vector<Span> Spans(int16_t measure)
    {
        std::vector<Span> spans;
        for (const uint8_t* g : Groups(measure))
            spans.push_back({measure, EventTime(g), BeamStartX(g), BeamEndX(g), static_cast<uint8_t>(g[6] & 3)});
        return spans;
    }

    // The levels of a group's segments with their first and last candidate.
    static std::vector<std::vector<int>> Segments(const uint8_t* group)
    {
        std::vector<std::vector<int>> segments;
        for (int k = 0; k < BeamSegmentCount(group); ++k) {
            const uint8_t* s = group + BeamSegmentAt(k);
            segments.push_back({s[8] & 0x0F, s[10], s[11]});
        }
        return segments;
    }

    static uint8_t* NoteAtX(int16_t measure, int16_t x)
    {
        return FindLive(DocumentMeasure(measure),
                        [&](const uint8_t* r) { return EventKind(r) == KindNote && EventX(r) == x; });
    }

    // Beam Group over the whole score, without undo.
    static void BeamAll() { BeamGroup(0, 0); }

    static void AddRange(int16_t from, int16_t to, uint8_t gesture)
    {
        SelectionRecord& s = *CurrentSelection;
        s.wholeScore = 0;
        SelectionRange& r = s.ranges[s.rangeCount++];
        r = SelectionRange{};
        r.startPosition = from;
        r.endPosition = to;
        r.endTime = 32767;
        r.upperBound = 32767;
        r.lowerBound = -32767;
        r.rangeByte2 = gesture;
    }

    MessageBoxProc previousBox_ = nullptr;
};

TEST_F(BeamUpkeep, SubgroupBreaksTheSecondBeamBetweenGestures)
{
    // Eight sixteenths at x 20, 35, ... 125, beamed as one group.
    Write(0, 8, 5);
    BeamAll();
    ASSERT_EQ(Groups(0).size(), 1u);
    ASSERT_EQ(Segments(Groups(0)[0]), (std::vector<std::vector<int>>{{1, 0, 7}, {2, 0, 7}}));

    // The first four notes selected by one drag, the last four by another.
    AddRange(0, 70, 1);
    AddRange(75, 300, 2);
    Subgroup();
    std::vector<uint8_t*> groups = Groups(0);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(Segments(groups[0]), (std::vector<std::vector<int>>{{1, 0, 7}, {2, 0, 3}, {2, 4, 7}}))
        << "the main beam stays whole";
    EXPECT_TRUE(groups[0][6] & 0x40) << "marked as broken into subgroups";
    EXPECT_FALSE(groups[0][7] & 0x20) << "no mark for re-layout is left";
    EXPECT_EQ(Spans(0), (std::vector<Span>{{0, 0, 20, 125, 0}}));
    EXPECT_EQ(CurrentUndo->savedSelection.undoOperation, 17) << "Undo item \"Beaming\"";

    // Laid out again, the group keeps its subgroups while its notes stay.
    groups[0][7] |= 0x20;
    RelayoutFlaggedBeams(0, 1);
    groups = Groups(0);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(Segments(groups[0]), (std::vector<std::vector<int>>{{1, 0, 7}, {2, 0, 3}, {2, 4, 7}}));

    UndoRedo();
    groups = Groups(0);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(Segments(groups[0]), (std::vector<std::vector<int>>{{1, 0, 7}, {2, 0, 7}})) << "undone";
}

TEST_F(BeamUpkeep, SubgroupOfASingleGestureChangesNothing)
{
    Write(0, 4, 5);
    BeamAll();
    AddRange(0, 300, 0);
    Subgroup();
    const std::vector<uint8_t*> groups = Groups(0);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(Segments(groups[0]), (std::vector<std::vector<int>>{{1, 0, 3}, {2, 0, 3}}));
    EXPECT_FALSE(groups[0][6] & 0x40);
}

TEST_F(BeamUpkeep, FlattenBeamsTakesTheHigherEnd)
{
    const struct {
        int8_t first, last, flat;
    } cases[] = {{3, 5, 5}, {5, 3, 5}, {-4, -9, -4}, {2, 2, 2}};
    for (const auto& c : cases) {
        CloseAllDocuments();
        SetUp();
        Write(0, 4, 4);
        BeamAll();
        std::vector<uint8_t*> groups = Groups(0);
        ASSERT_EQ(groups.size(), 1u);
        groups[0][18] = static_cast<uint8_t>(c.first);
        groups[0][19] = static_cast<uint8_t>(c.last);
        EXPECT_EQ(FlattenBeams(), 1);
        groups = Groups(0);
        ASSERT_EQ(groups.size(), 1u);
        EXPECT_EQ(BeamStartHeight(groups[0]), c.flat) << int(c.first) << " " << int(c.last);
        EXPECT_EQ(BeamEndHeight(groups[0]), c.flat) << int(c.first) << " " << int(c.last);
        EXPECT_EQ(CurrentUndo->savedSelection.undoOperation, 38) << "Undo item \"Flatten Beams\"";
    }
}

TEST_F(BeamUpkeep, AGroupFollowsItsNotes)
{
    // Four eighths beamed; the first note goes: the group starts at the
    // second and is put in again at its time.
    Write(0, 4, 4);
    BeamAll();
    ASSERT_EQ(Spans(0), (std::vector<Span>{{0, 0, 20, 110, 0}}));
    MarkEventDeleted(NoteAtX(0, 20));
    RelayoutMeasureBeams(0, 1, 0);
    EXPECT_EQ(Spans(0), (std::vector<Span>{{0, 120, 50, 110, 0}}));
    EXPECT_EQ(Segments(Groups(0)[0]), (std::vector<std::vector<int>>{{1, 0, 2}}));

    // Nothing changed since: the group stays as it is.
    const std::vector<uint8_t> before(Groups(0)[0], Groups(0)[0] + EventLength(Groups(0)[0]));
    RelayoutMeasureBeams(0, 1, 0);
    ASSERT_EQ(Groups(0).size(), 1u);
    EXPECT_EQ(std::vector<uint8_t>(Groups(0)[0], Groups(0)[0] + EventLength(Groups(0)[0])), before);

    // Not changed: not looked at.
    MarkEventDeleted(NoteAtX(0, 50));
    RelayoutMeasureBeams(0, 0, 0);
    EXPECT_EQ(Spans(0), (std::vector<Span>{{0, 120, 50, 110, 0}}));
    // Only marked groups: an unmarked one stays.
    RelayoutFlaggedBeams(0, 1);
    EXPECT_EQ(Spans(0), (std::vector<Span>{{0, 120, 50, 110, 0}}));
}

TEST_F(BeamUpkeep, AGroupLeftWithOneNoteIsDissolved)
{
    Write(0, 4, 4);
    BeamAll();
    for (int16_t x : {20, 50, 110})
        MarkEventDeleted(NoteAtX(0, x));
    uint8_t* group = Groups(0)[0];
    EXPECT_EQ(RelayoutBeamGroup(group, 0, nullptr), 0);
    EXPECT_TRUE(EventDeleted(group));
    uint8_t* left = NoteAtX(0, 80);
    ASSERT_NE(left, nullptr);
    EXPECT_FALSE(NoteBeamed(left)) << "the remaining note loses its beam";
    CompactMeasure(0);
    EXPECT_TRUE(Groups(0).empty());
}

TEST_F(BeamUpkeep, UnbeamSelectionTakesTheBeamsOff)
{
    Write(0, 4, 4);
    Write(0, 4, 4, 480);
    BeamAll();
    ASSERT_EQ(Groups(0).size(), 1u);
    // Only the second half selected: the group of its notes goes whole.
    AddRange(120, 300, 0);
    UnbeamSelection();
    EXPECT_TRUE(Groups(0).empty());
    ForEachLive(DocumentMeasure(0), [](const uint8_t* r) {
        if (EventKind(r) == KindNote) {
            EXPECT_FALSE(NoteBeamed(r)) << EventX(r);
        }
    });
    EXPECT_FALSE(CurrentUndo->holdsUndo) << "no undo snapshot";
}

TEST_F(BeamUpkeep, AutoBeamFromTheUnitOfTheTime)
{
    const struct {
        const char* name;
        uint16_t time;
        std::vector<Span> spans;
    } cases[] = {
        {"from the start: by the beat", 0, {{0, 0, 20, 110, 0}, {0, 480, 140, 230, 0}}},
        {"from the second half: the first half stays unbeamed", 500, {{0, 480, 140, 230, 0}}},
        {"past the measure: nothing", 960, {}},
    };
    for (const auto& c : cases) {
        CloseAllDocuments();
        SetUp();
        Write(0, 8, 4);
        AutoBeamCurrentMeasure(c.time);
        EXPECT_EQ(Spans(0), c.spans) << c.name;
        ForEachLive(DocumentMeasure(0), [&](const uint8_t* r) {
            if (EventKind(r) == KindNote) {
                EXPECT_EQ(NoteBeamed(r), FindBeamGroupAtX(0, 0, EventX(r), 0) != nullptr) << c.name << " " << EventX(r);
            }
        });
    }

    // Groups after the unit are made again, those before it kept.
    CloseAllDocuments();
    SetUp();
    Write(0, 8, 4);
    AutoBeamCurrentMeasure(0);
    uint8_t* first = Groups(0)[0];
    first[19] = 99;   // a mark of the old first group
    MarkEventDeleted(NoteAtX(0, 230));
    AutoBeamCurrentMeasure(480);
    const std::vector<uint8_t*> groups = Groups(0);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(BeamEndHeight(groups[0]), 99) << "the first group is kept";
    EXPECT_EQ(Spans(0), (std::vector<Span>{{0, 0, 20, 110, 0}, {0, 480, 140, 200, 0}}));
}

TEST_F(BeamUpkeep, SplitHalvesJoinWhenTheBreakIsGone)
{
    CloseAllDocuments();
    ASSERT_EQ(OpenDocumentSlot(0), 1);
    ASSERT_EQ(CreateInitialLayout(1, 2, 2, 0), 1);   // systems of two measures
    for (int16_t m = 0; m <= 2; ++m)
        FourFour(m);
    // The last two eighths of measure 0 and the first two of measure 1, each
    // pair a half of a group split at a system break that is no longer there.
    Write(0, 2, 4, 720);
    Write(1, 2, 4, 0);
    CurrentSelection->rangeCount = 0;
    AddRange(0, 300, 0);
    CurrentSelection->ranges[0].lastMeasure = 0;
    BeamAll();
    CurrentSelection->ranges[0].firstMeasure = 1;
    CurrentSelection->ranges[0].lastMeasure = 1;
    BeamAll();
    ASSERT_EQ(Groups(0).size(), 1u);
    ASSERT_EQ(Groups(1).size(), 1u);
    Groups(0)[0][6] = static_cast<uint8_t>((Groups(0)[0][6] & ~3) | 1);
    Groups(1)[0][6] = static_cast<uint8_t>((Groups(1)[0][6] & ~3) | 2);

    RebuildScoreBeams();
    EXPECT_EQ(Spans(0), (std::vector<Span>{{0, 720, 200, 50, 3}})) << "one group into the next measure";
    EXPECT_TRUE(Spans(1).empty());
    for (int16_t m = 0; m <= 1; ++m)
        ForEachLive(DocumentMeasure(m), [](const uint8_t* r) {
            if (EventKind(r) == KindNote) {
                EXPECT_TRUE(NoteBeamed(r));
            }
        });
}

TEST_F(BeamUpkeep, AGroupOverASystemBreakIsSplitInTwoHalves)
{
    CloseAllDocuments();
    ASSERT_EQ(OpenDocumentSlot(0), 1);
    ASSERT_EQ(CreateInitialLayout(1, 2, 2, 0), 1);   // systems of two measures
    for (int16_t m = 0; m <= 3; ++m)
        FourFour(m);
    // Two eighths at the end of measure 1 (the end of the first system) and
    // two at the start of measure 2, beamed as one group over the barline.
    Write(1, 2, 4, 720);
    Write(2, 2, 4, 0);
    CurrentSelection->wholeScore = 1;
    CurrentSelection->wholeScoreDisplay = 1;
    CurrentSelection->mode = 0;
    BeamAll();
    ASSERT_EQ(Spans(1), (std::vector<Span>{{1, 720, 200, 50, 3}}));

    RebuildScoreBeams();
    EXPECT_EQ(Spans(1), (std::vector<Span>{{1, 720, 200, 230, 1}})) << "the first half";
    EXPECT_EQ(Spans(2), (std::vector<Span>{{2, 0, 20, 50, 2}})) << "the second half";
    // Repaired once, the halves stay as they are.
    RebuildScoreBeams();
    EXPECT_EQ(Spans(1), (std::vector<Span>{{1, 720, 200, 230, 1}}));
    EXPECT_EQ(Spans(2), (std::vector<Span>{{2, 0, 20, 50, 2}}));
}

TEST_F(BeamUpkeep, MarkedGroupsAreLaidOutAgainAsAMeasureCallback)
{
    // Two groups of four eighths below the middle line, beamed above; the
    // notes of both move up four steps, above the middle line, but
    // only the first group is marked for re-layout.
    Write(0, 4, 4);
    Write(0, 4, 4, 480);
    BeamGroup(1, 0);
    std::vector<uint8_t*> groups = Groups(0);
    ASSERT_EQ(groups.size(), 2u);
    const int8_t firstBefore = BeamStartHeight(groups[0]);
    const int8_t secondBefore = BeamStartHeight(groups[1]);
    ForEachLive(DocumentMeasure(0), [](uint8_t* r) {
        if (EventKind(r) == KindNote)
            SetEventStaffPosition(r, EventStaffPosition(r) + 4);
    });
    groups[0][7] |= 0x20;
    IteratorParams.staff = 0;
    IteratorParams.systemNode = nullptr;
    LayoutMeasureBeams(0, 1);
    groups = Groups(0);
    ASSERT_EQ(groups.size(), 2u);
    // Above the middle line now, the beam goes below the notes.
    EXPECT_EQ(BeamStartHeight(groups[0]), firstBefore - 10) << "the marked group's beam follows its notes";
    EXPECT_FALSE(groups[0][7] & 0x20) << "its mark is cleared";
    EXPECT_EQ(BeamStartHeight(groups[1]), secondBefore) << "the unmarked group stays";

    // Not changed: nothing is looked at.
    groups[1][7] |= 0x20;
    LayoutMeasureBeams(0, 0);
    EXPECT_EQ(BeamStartHeight(Groups(0)[1]), secondBefore);
    // A staff row's groups are laid out without marks.
    LayoutStaffBeams(0, 0, 0xFFFF, 0);
    EXPECT_EQ(BeamStartHeight(Groups(0)[1]), secondBefore - 10);
}

TEST_F(BeamUpkeep, ChordMembersTakeTheirMainNotesStem)
{
    Write(0, 4, 4);
    BeamGroup(1, 0);
    ASSERT_EQ(Groups(0).size(), 1u);
    // A chord member beside the second note, its stem the other way.
    auto mainNote = [] {
        return FindLive(DocumentMeasure(0), [](const uint8_t* r) {
            return EventKind(r) == KindNote && EventX(r) == 50 && !NoteIsChordMember(r);
        });
    };
    ASSERT_NE(mainNote(), nullptr);
    const bool down = NoteStemDown(mainNote());
    ASSERT_NE(RecordBuilder(KindNote, 4)
                  .Time(120)
                  .Staff(0)
                  .X(50)
                  .Position(8)
                  .Pitch(74)
                  .KindFlags(kNoteChordMember | kNoteBeamed)
                  .Byte(20, down ? 0 : kStemDown)
                  .AddTo(0),
              nullptr);
    SyncGroupChordStems(Groups(0)[0], 0);
    const uint8_t* member = FindLive(DocumentMeasure(0), [](const uint8_t* r) {
        return EventKind(r) == KindNote && NoteIsChordMember(r);
    });
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(NoteStemDown(member), NoteStemDown(mainNote()));
}

} // namespace
