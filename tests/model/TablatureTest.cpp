// Tablature: strings and frets from the string setup, Make Tablature over a
// selection, damaged setups.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "model/EventTypes.h"
#include "model/ScoreModel.h"
#include "OpenScoreFixture.h"
#include "RecordBuilder.h"
#include "model/Tablature.h"

namespace {

// Puts notes on a tablature staff and checks the string and fret each one gets. Tests add
// transient tab notes through AddTab or ordinary notes on staff 0, run CollectTablatureNotes or
// AssignTablatureStrings, and read the result back with TabNotes. SetUp must run first, since it
// makes staff 1 the tablature staff.
class Tablature : public OpenScoreFixture {
protected:
    void SetUp() override
    {
        OpenScoreFixture::SetUp();
        SetStaves({1, 1});
        CurrentStaves[1].kind = 1;   // staff 1 is a tablature staff with the default six strings
        ASSERT_EQ(EnsureMeasure(1), 1);
        IteratorParams = IteratorParamsRecord{};
    }

    static void AddTab(int pitch, int16_t x = 23)
    {
        RecordBuilder(KindTabNote).Staff(1).Flags(kEventTransient).X(x).Pitch(static_cast<uint8_t>(pitch)).AddTo(0);
    }

    struct Placed {
        int pitch, string, fret;
        bool operator==(const Placed& o) const { return pitch == o.pitch && string == o.string && fret == o.fret; }
    };
    static std::vector<Placed> TabNotes(int16_t measure = 0)
    {
        std::vector<Placed> found;
        MeasureNode* node = GetMeasureNode(measure);
        const uint8_t* area = MeasureEvents(node);
        // The walk ends when EventRecordAt returns a length of 0.
        for (size_t at = 0; size_t length = EventRecordAt(area, node->attr.capacity, at); at += length) {
            const uint8_t* r = area + at;
            // Deleted records stay in the area, so they are passed over here. Byte 12 holds the
            // string doubled and offset by two: 6 reads as 6 / 2 - 1 = string 2.
            if (!EventDeleted(r) && EventKind(r) == KindTabNote)
                found.push_back({r[15], r[12] / 2 - 1, r[13]});
        }
        // Highest pitch first, so expected lists do not depend on the order of the records.
        std::sort(found.begin(), found.end(), [](const Placed& a, const Placed& b) { return a.pitch > b.pitch; });
        return found;
    }
};

TEST_F(Tablature, StringsAndFretsFromTheSetup)
{
    for (int pitch : {52, 64, 59})
        AddTab(pitch);
    EXPECT_EQ(CollectTablatureNotes(0, 1, 0, 0), 0);
    // 59 on string 1 at fret 2 means an open string of 57; 64 on string 2 at fret 2 means 62.
    EXPECT_EQ(TabNotes(), (std::vector<Placed>{{64, 2, 2}, {59, 1, 2}, {52, 0, 0}}));

    // A fresh document within the same test, so the notes above do not take up strings.
    CloseCurrentDocument();
    SetUp();
    AddTab(57);
    EXPECT_EQ(CollectTablatureNotes(0, 1, 5, 0), 0);
    EXPECT_EQ(TabNotes(), (std::vector<Placed>{{57, 0, 5}})) << "lowest fret 5";

    // Moving a placed note one string up.
    MeasureEvents(GetMeasureNode(0))[7] |= kEventTransient;
    EXPECT_EQ(CollectTablatureNotes(0, 1, 0, 1), 0);
    // String 0 at fret 5 and the open string 1 both sound 57, so the move changes the fret but not
    // the pitch.
    EXPECT_EQ(TabNotes(), (std::vector<Placed>{{57, 1, 0}}));
}

TEST_F(Tablature, MoreNotesThanStringsAndDamagedSetups)
{
    for (int pitch : {80, 78, 76, 74, 72, 70, 68})
        AddTab(pitch);
    // Seven notes compete for six strings, so one must be left over.
    EXPECT_EQ(CollectTablatureNotes(0, 1, 0, 0), 1) << "a note found no string";
    EXPECT_EQ(TabNotes().size(), 6u);

    CloseCurrentDocument();
    SetUp();
    CurrentStaves[1].tablature.strings = 200;   // from a damaged file: no more than eight strings are read
    AddTab(70);
    CollectTablatureNotes(0, 1, 0, 0);
    // 100 / 2 - 1 is string 49, far past the eight that can be read.
    MeasureEvents(GetMeasureNode(0))[12] = 100;   // a string outside the setup
    MeasureEvents(GetMeasureNode(0))[7] |= kEventTransient;
    CollectTablatureNotes(0, 1, 0, 1);
    EXPECT_EQ(TabNotes().size(), 1u);
}

TEST_F(Tablature, MakeTablatureTwiceLeavesOneTabNotePerNote)
{
    for (int pitch : {64, 59}) {
        RecordBuilder(KindNote, 3).X(20).Position(6).Pitch(static_cast<uint8_t>(pitch)).AddTo(0);
    }
    SelectionRecord& s = *CurrentSelection;
    s.rangeCount = 1;
    s.ranges[0] = SelectionRange{};
    s.ranges[0].endPosition = 100;
    s.ranges[0].lowerBound = -20;
    s.ranges[0].upperBound = 40;
    for (int pass = 0; pass < 2; ++pass) {
        AssignTablatureStrings(0);
        // Tab notes left over from the first pass would show up here as extra entries in the
        // second.
        EXPECT_EQ(TabNotes(), (std::vector<Placed>{{64, 2, 2}, {59, 1, 2}})) << "pass " << pass;
    }
}

} // namespace
