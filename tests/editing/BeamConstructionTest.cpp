// Beam groups as Beam on Beat and Beam Group make them over a whole score:
// which notes the meter's beats group together, the beam levels and partial
// beams inside a group, tuplet numbers, stem directions and the height of
// the beam line, and a group that would need too many beams.

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "../model/OpenScoreFixture.h"
#include "../model/RecordBuilder.h"
#include "dialogs/MessageBoxSeam.h"
#include "editing/Editing.h"
#include "model/EventTypes.h"
#include "model/LiveEvents.h"
#include "model/ScoreModel.h"

namespace {

int g_boxes = 0;

int WINAPI CountBox(HWND, LPCWSTR, LPCWSTR, UINT)
{
    ++g_boxes;
    return IDOK;
}

struct Group {
    uint16_t time;
    int notes;   // the notes from its first to its last position
    bool operator==(const Group& o) const { return time == o.time && notes == o.notes; }
};

std::ostream& operator<<(std::ostream& out, const Group& g)
{
    return out << "{" << g.time << ", " << g.notes << "}";
}

class BeamConstruction : public OpenScoreFixture {
protected:
    void SetUp() override
    {
        OpenScoreFixture::SetUp();
        SetStaves({1});
        ASSERT_EQ(EnsureMeasure(0), 1);
        previousBox_ = SetMessageBoxProc(CountBox);
        g_boxes = 0;
    }
    void TearDown() override
    {
        SetMessageBoxProc(previousBox_);
        std::memset(CurrentSelection, 0, sizeof *CurrentSelection);
        OpenScoreFixture::TearDown();
    }

    static void Meter(int beats, int beatValue)
    {
        MeasureAttributes& attr = DocumentMeasure(0)->attr;
        attr.beats = static_cast<uint8_t>(beats);
        attr.beatValue = static_cast<uint8_t>(beatValue);
        attr.measureTicks = static_cast<uint16_t>(beats * 960 / beatValue);
        attr.contentWidth = 400;
    }

    // Notes and rests one after the other from time 0, x = 20 + time / 4:
    // e eighth, s sixteenth, d dotted eighth, q quarter, t triplet eighth,
    // r eighth rest; at the staff position, in the voice, stems up or down.
    static void Write(const std::string& rhythm, int position = 4, uint8_t voice = 0, bool down = false)
    {
        uint16_t time = 0;
        for (char c : rhythm) {
            const bool rest = c == 'r';
            const uint8_t code = c == 'q' ? 3 : c == 's' ? 5 : 4;
            RecordBuilder record(rest ? KindRest : KindNote, code);
            record.Time(time).Voice(voice).Staff(0).X(static_cast<int16_t>(20 + time / 4)).Position(position);
            uint8_t* made = record.AddTo(0);
            ASSERT_NE(made, nullptr);
            if (c == 'd')
                SetEventDots(made, 1, 0);
            if (c == 't')
                SetEventTuplet(made, 0x32);
            if (!rest)
                made[20] = down ? kStemDown : 0;
            time = static_cast<uint16_t>(time + GetEventTicks(made));
        }
    }

    static void Beam(int onBeat)
    {
        CurrentSelection->wholeScore = 1;
        CurrentSelection->mode = 0;
        CurrentSelection->wholeScoreDisplay = 1;
        BeamGroup(static_cast<int16_t>(onBeat), 0);
    }

    static std::vector<uint8_t*> Groups(uint8_t voice = 0xFF)
    {
        std::vector<uint8_t*> groups;
        ForEachLive(DocumentMeasure(0), [&](uint8_t* r) {
            if (EventKind(r) == KindBeamGroup && (voice == 0xFF || EventVoice(r) == voice))
                groups.push_back(r);
        });
        return groups;
    }

    static std::vector<Group> GroupSpans(uint8_t voice = 0xFF)
    {
        std::vector<Group> spans;
        for (uint8_t* g : Groups(voice)) {
            int notes = 0;
            ForEachLive(DocumentMeasure(0), [&](uint8_t* r) {
                if (EventKind(r) == KindNote && EventVoice(r) == EventVoice(g) && EventX(r) >= BeamStartX(g) &&
                    EventX(r) <= BeamEndX(g))
                    ++notes;
            });
            spans.push_back({EventTime(g), notes});
        }
        return spans;
    }

    static const uint8_t* SegmentOf(const uint8_t* group, int k) { return group + BeamSegmentAt(k); }

    MessageBoxProc previousBox_ = nullptr;
};

TEST_F(BeamConstruction, BeamOnBeatGroupsByTheBeatsOfTheMeter)
{
    struct Case {
        int beats, beatValue;
        const char* rhythm;
        std::vector<Group> groups;
    } cases[] = {
        // Two beats pair up only from an even beat to the next.
        {4, 4, "eeeeeeee", {{0, 4}, {480, 4}}},
        {3, 4, "eeeeee", {{0, 2}, {240, 2}, {480, 2}}},
        {6, 8, "eeeeee", {{0, 3}, {360, 3}}},
        // A beat of an eighth is raised to a quarter.
        {2, 8, "ee", {{0, 2}}},
        // Dots keep beats apart; sixteenths go by the beat.
        {4, 4, "dsdsssss", {{0, 2}, {240, 2}, {480, 4}}},
        // A quarter breaks, and is not beamed; a lone eighth makes no group.
        {4, 4, "eeqeeq", {{0, 2}, {480, 2}}},
        {4, 4, "erqeeee", {{480, 4}}},
        {2, 4, "tttttt", {{0, 3}, {240, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.beats) + "/" + std::to_string(c.beatValue) + " " + c.rhythm);
        OpenScoreFixture::SetUp();
        SetStaves({1});
        ASSERT_EQ(EnsureMeasure(0), 1);
        Meter(c.beats, c.beatValue);
        Write(c.rhythm);
        Beam(1);
        EXPECT_EQ(GroupSpans(), c.groups);
        ForEachLive(DocumentMeasure(0), [](uint8_t* r) {
            if (EventKind(r) != KindNote)
                return;
            const bool inGroup = FindBeamGroupAtX(0, 0, EventX(r), 0) != nullptr;
            EXPECT_EQ(NoteBeamed(r), inGroup) << "note at " << EventTime(r);
        });
    }
}

TEST_F(BeamConstruction, EachVoiceIsBeamedApart)
{
    Meter(4, 4);
    Write("eeee", 9, 0);
    Write("eeqq", 2, 1);
    Beam(1);
    EXPECT_EQ(GroupSpans(0), (std::vector<Group>{{0, 4}}));
    EXPECT_EQ(GroupSpans(1), (std::vector<Group>{{0, 2}}));
}

TEST_F(BeamConstruction, LevelsAndPartialBeams)
{
    // A dotted eighth and a sixteenth: the main beam and a partial second
    // beam at the sixteenth, pointing back; the other way round it points on.
    struct Case {
        const char* rhythm;
        uint8_t partial;   // level byte of segment 1
        int partialAt;     // its candidate
    } cases[] = {
        {"ds", 0x80 | 0x40 | 2, 1},
        {"sd", 0x80 | 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rhythm);
        OpenScoreFixture::SetUp();
        SetStaves({1});
        ASSERT_EQ(EnsureMeasure(0), 1);
        Meter(4, 4);
        Write(c.rhythm);
        Beam(1);
        const std::vector<uint8_t*> groups = Groups();
        ASSERT_EQ(groups.size(), 1u);
        const uint8_t* g = groups[0];
        ASSERT_EQ(BeamSegmentCount(g), 2);
        EXPECT_EQ(EventLength(g), 14 + 2 * 16);
        EXPECT_EQ(SegmentOf(g, 0)[8], 1) << "the main beam";
        EXPECT_EQ(SegmentOf(g, 1)[8], c.partial);
        EXPECT_EQ(SegmentOf(g, 1)[10], c.partialAt);
        EXPECT_EQ(SegmentOf(g, 1)[12], 6) << "partial length";
    }
}

TEST_F(BeamConstruction, TupletNumbersStandOnTheirBeam)
{
    Meter(2, 4);
    Write("tttttt");
    Beam(1);
    const std::vector<uint8_t*> groups = Groups();
    ASSERT_EQ(groups.size(), 2u);
    for (const uint8_t* g : groups) {
        const uint8_t* main = SegmentOf(g, 0);
        EXPECT_EQ(main[9], 3) << "the number of the triplet";
        // Over the middle note: 20 + (time + 80) / 4.
        EXPECT_EQ(EvI16(main, 14), 20 + (EventTime(g) + 80) / 4);
    }
}

TEST_F(BeamConstruction, BeamGroupJoinsWhatTheSelectionHolds)
{
    // A quarter and two eighths: one group holding a long note; the eighths
    // get a second level beside each other.
    Meter(4, 4);
    Write("qee");
    Beam(0);
    const std::vector<uint8_t*> groups = Groups();
    ASSERT_EQ(groups.size(), 1u);
    const uint8_t* g = groups[0];
    EXPECT_TRUE(g[6] & 0x04) << "holds a quarter";
    EXPECT_TRUE(g[7] & 0x02);
    ASSERT_EQ(BeamSegmentCount(g), 2);
    EXPECT_EQ(SegmentOf(g, 1)[8] & 0x0F, 2);
    EXPECT_EQ(SegmentOf(g, 1)[10], 1);
    EXPECT_EQ(SegmentOf(g, 1)[11], 2);
    EXPECT_EQ(BeamLastTime(g), 360);
}

TEST_F(BeamConstruction, TheBeamLineStaysClearOfTheMiddleLine)
{
    // Low notes: stems up, the beam above at the middle line at least; high
    // notes: stems down, the beam below reaching down to it.
    struct Case {
        int position;
        bool down;
        int height;
    } cases[] = {
        {-4, false, 6},
        {0, false, 7},
        {14, true, 7},
        {10, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        OpenScoreFixture::SetUp();
        SetStaves({1});
        ASSERT_EQ(EnsureMeasure(0), 1);
        Meter(4, 4);
        Write("ee", c.position, 0, c.down);
        Beam(1);
        const std::vector<uint8_t*> groups = Groups();
        ASSERT_EQ(groups.size(), 1u);
        EXPECT_EQ(BeamStartHeight(groups[0]), c.height);
        EXPECT_EQ(BeamEndHeight(groups[0]), c.height);
        ForEachLive(DocumentMeasure(0), [&](uint8_t* r) {
            if (EventKind(r) == KindNote)
                EXPECT_EQ(NoteStemDown(r), c.down);
        });
    }
}

TEST_F(BeamConstruction, AGroupNeedingMoreThanFifteenBeamsIsRefused)
{
    // Sixteenths between eighth rests: each needs a second beam of its own.
    Meter(8, 4);
    Write("srsrsrsrsrsrsrsrsrsrsrsrsrsrsrsrs");
    Beam(0);
    EXPECT_EQ(g_boxes, 1);
    EXPECT_TRUE(Groups().empty());
}

} // namespace
