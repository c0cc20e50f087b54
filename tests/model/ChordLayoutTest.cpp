// Chord layout: stem direction and length, seconds, dots, accidental columns
// and the articulation slots.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "midi/MidiServices.h"
#include "model/ChordEntry.h"
#include "model/ChordLayout.h"
#include "model/EventTypes.h"
#include "model/ScoreModel.h"
#include "OpenScoreFixture.h"
#include "RecordBuilder.h"

namespace {

// Builds chords as raw note records in a measure of an open score, runs the chord layout over them
// and reads the results back out of the record bytes. Chord adds the notes, calls
// SetChordStemDirection and hands back pointers into the measure's event area. The open document
// is shared state, so a test that lays out several chords calls Reset between them. The last test
// goes through InsertChordAtCursor instead, with the global selection and played-chord buffer as
// its input.
class ChordLayout : public OpenScoreFixture {
protected:
    void SetUp() override
    {
        OpenScoreFixture::SetUp();
        SetStaves({1});
        ASSERT_EQ(EnsureMeasure(3), 1);
    }

    // Adds notes of one chord at x 20 of measure 0 (duration code, voice),
    // lays it out and returns the notes from the bottom up.
    static std::vector<uint8_t*> Chord(std::vector<int> positions, uint8_t code, uint8_t voice = 0,
                                       uint8_t accidental = 0, uint8_t dots = 0, uint8_t stem = 0)
    {
        // The notes share x 20 and the voice, and the layout call below is given the same x and
        // voice to find the chord, so the two must stay in step.
        for (int p : positions)
            RecordBuilder(KindNote, code)
                .Voice(voice)
                .X(20)
                .Position(p)
                .Byte(14, dots)
                .Byte(20, stem)
                .Byte(21, accidental)
                .AddTo(0);
        SetChordStemDirection(0, 0, 20, voice, 0, 0, 0, 0);
        std::vector<uint8_t*> notes;
        MeasureNode* node = GetMeasureNode(0);
        uint8_t* area = MeasureEvents(node);
        // EventRecordAt gives the length of the record at the offset, and 0 ends the walk. Deleted
        // records still take up room, so they are stepped over, not collected.
        for (size_t at = 0; size_t length = EventRecordAt(area, node->attr.capacity, at); at += length)
            if (!EventDeleted(area + at) && EventKind(area + at) == KindNote)
                notes.push_back(area + at);
        std::sort(notes.begin(), notes.end(),
                  [](const uint8_t* a, const uint8_t* b) { return EventStaffPosition(a) < EventStaffPosition(b); });
        return notes;
    }

    void Reset()
    {
        // Without a fresh document the next chord's notes would join the old ones at x 20 and be
        // laid out together with them.
        CloseCurrentDocument();
        SetUp();
    }
};

TEST_F(ChordLayout, StemDirectionAndLength)
{
    // Position 6 is the middle line. For {2, 12} the top note is 6 steps away and the bottom one
    // 4, so the stem turns down; its length is the span of 10 plus the base 7, which gives 17. For
    // {16} the base 7 would not reach the middle line, so the length becomes 16 - 6 = 10.
    struct Row {
        std::vector<int> positions;
        uint8_t code;
        bool down;
        int length;
        const char* what;
    } rows[] = {
        {{6}, 3, true, 7, "a quarter on the middle line"},
        {{5}, 3, false, 7, "one step below it"},
        {{2, 12}, 3, true, 17, "the top note is farther from the middle line"},
        {{3}, 7, false, 11, "a 64th: 7 + 4"},
        {{3}, 2, false, 7, "a half note: the base length"},
        {{3}, 1, false, 0, "a whole note has none"},
        {{16}, 3, true, 10, "from position 16 down to the middle line"},
        {{-4}, 3, false, 10, "from below the staff up to the middle line"},
    };
    for (const Row& row : rows) {
        Reset();
        std::vector<uint8_t*> notes = Chord(row.positions, row.code);
        // The length is stored on a single note, the one farthest from the stem's tip: the top
        // note for a stem down, the bottom note for a stem up.
        uint8_t* stemNote = row.down ? notes.back() : notes.front();
        EXPECT_EQ((stemNote[20] & 0x80) != 0, row.down) << row.what;
        EXPECT_EQ(stemNote[20] & 0x3F, row.length) << row.what;
        for (uint8_t* n : notes) {
            EXPECT_EQ((n[20] & 0x80) != 0, row.down) << row.what;
            if (n != stemNote) {
                EXPECT_EQ(n[20] & 0x3F, 0) << row.what;
                EXPECT_TRUE(n[6] & kNoteChordMember) << row.what;
            }
        }
    }

    Reset();
    std::vector<uint8_t*> second = Chord({10}, 3, 1, 0, 0, 0x07);
    EXPECT_FALSE(second[0][20] & 0x80) << "the second voice keeps its stem up";
    NormalizeChordStem(second[0], 0);
    EXPECT_TRUE(second[0][20] & 0x80) << "Normalize decides it again";
}

TEST_F(ChordLayout, SecondsDotsAndColumns)
{
    std::vector<uint8_t*> notes = Chord({3, 4}, 5, 0, 0, 1);
    EXPECT_FALSE(notes[0][20] & 0x80);
    EXPECT_EQ(notes[1][21] & 0xC0, 0x40) << "the upper head of the second moves right";
    EXPECT_EQ(notes[0][21] & 0xC0, 0);
    EXPECT_TRUE(notes[0][14] & 0x20) << "the dots keep a wide gap";
    // Bits 2 to 4 of byte 14 hold the dot's height; 6 is level with the head and 7 one step
    // higher, which keeps the dot off the staff line.
    EXPECT_EQ((notes[1][14] >> 2) & 7, 7) << "the dot of the line note goes a step up";
    EXPECT_EQ((notes[0][14] >> 2) & 7, 6) << "the space note's dot stays beside it";

    Reset();
    notes = Chord({10, 11}, 3);
    EXPECT_TRUE(notes[1][20] & 0x80);
    EXPECT_EQ(notes[0][21] & 0xC0, 0x80) << "stem down: the lower head moves left";

    Reset();
    notes = Chord({0, 1, 3, 5}, 3, 0, 1);
    // Bits 3 to 5 of byte 21 hold the accidental column. The array runs from the bottom note up,
    // so position 5 gets column 0, 3 gets 4, 1 gets 6 and 0 gets 2.
    const int expected[4] = {2, 6, 4, 0};   // 0, 4, 6, 2 from the top
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ((notes[i][21] >> 3) & 7, expected[i]) << "note at " << EventStaffPosition(notes[i]);

    Reset();
    notes = Chord({0, 8}, 3, 0, 1);
    EXPECT_EQ((notes[0][21] >> 3) & 7, 0) << "accidentals a sixth or more apart share column 0";
    EXPECT_EQ((notes[1][21] >> 3) & 7, 0);
}

TEST_F(ChordLayout, ArticulationSlotsAndPairs)
{
    std::vector<uint8_t*> notes = Chord({3}, 3);
    uint8_t* note = notes[0];
    ASSERT_FALSE(note[20] & 0x80);
    EXPECT_EQ(MarkTable(0).rule, 0);
    EXPECT_EQ(MarkTable(19).partner, 26);
    EXPECT_EQ(MarkTable(57).offset[0], 8);
    EXPECT_EQ(MarkTable(500).rule, MarkTable(0).rule) << "codes beyond the table read row 0";

    // Byte 14 flags the slots in use, 0x80 above and 0x40 below. Bytes 24 and 25 hold code and
    // offset of the slot above, 26 and 27 those of the slot below.
    PlaceArticulation(note, 0, 19);
    EXPECT_TRUE(note[14] & 0x40) << "a pair code on a stem-up note goes below";
    EXPECT_EQ(note[26] & 0x7F, 26) << "in its below form";
    EXPECT_EQ(note[27] & 0x1F, 4);

    PlaceArticulation(note, 1, 26);
    EXPECT_TRUE(note[14] & 0x80);
    EXPECT_EQ(note[24] & 0x7F, 19) << "asking for the above slot stores the partner";

    EXPECT_EQ(RemoveArticulation(note, 26, 0), 1);
    EXPECT_EQ(note[14] & 0xC0, 0) << "removing 26 clears the 19 above as well";
    EXPECT_EQ(RemoveArticulation(note, 26, 0), 0);

    PlaceArticulation(note, 0, 0);
    EXPECT_EQ(note[24] & 0x7F, 0);
    EXPECT_EQ(note[25] & 0x1F, 7) << "above a stem-up quarter: offset o0";
    // The stem bit is flipped by hand, so the offset stays at 7 until UpdateArticulationsForStem
    // reads the new direction.
    note[20] |= 0x80;
    UpdateArticulationsForStem(note);
    EXPECT_EQ(note[25] & 0x1F, 1) << "after the stem turned down: o2";
}

} // namespace

namespace {

TEST_F(ChordLayout, APlayedChordReplacesTheSelectedNote)
{
    ASSERT_NE(RecordBuilder(KindNote, 3).Time(240).X(40).Position(6).Pitch(71).AddTo(1), nullptr);
    SelectionRecord& s = *CurrentSelection;
    s.rangeCount = 1;
    s.ranges[0] = SelectionRange{};
    s.ranges[0].firstMeasure = 1;
    s.ranges[0].lastMeasure = 1;
    s.ranges[0].endPosition = 100;
    s.ranges[0].lowerBound = -20;
    s.ranges[0].upperBound = 40;
    // A copy is kept for the second insert, as the first one may change the selection.
    const SelectionRange range = s.ranges[0];
    PlayedChord = PlayedChordRecord{};
    PlayedChord.count = 3;
    const uint8_t pitches[3] = {60, 64, 67};
    for (int i = 0; i < 3; ++i) {
        PlayedChord.pitches[i] = pitches[i];
        PlayedChord.velocities[i] = uint8_t(90 + i);
        PlayedChord.releases[i] = 64;
    }
    InsertChordAtCursor();

    std::vector<uint8_t*> chord;
    MeasureNode* node = GetMeasureNode(1);
    uint8_t* area = MeasureEvents(node);
    for (size_t at = 0; size_t length = EventRecordAt(area, node->attr.capacity, at); at += length)
        if (!EventDeleted(area + at) && EventKind(area + at) == KindNote)
            chord.push_back(area + at);
    ASSERT_EQ(chord.size(), 3u) << "the selected note is gone, three played notes stand in its place";
    for (uint8_t* n : chord) {
        EXPECT_EQ(EventTime(n), 240);
        EXPECT_EQ(EventX(n), 40);
        EXPECT_EQ(EvU16(n, 16), 216) << "90 percent of a quarter";
        EXPECT_EQ(EventLength(n), kNoteLength);
    }
    EXPECT_EQ(chord[0][15], 60);
    EXPECT_EQ(chord[0][12], 0);
    EXPECT_EQ(chord[2][15], 67);
    EXPECT_EQ(chord[2][12], 4);
    EXPECT_EQ(chord[1][18], 91);
    EXPECT_EQ(CurrentView->caretMeasure, 1);

    // A count beyond the buffer's 16 notes (from the input code) is clamped.
    PlayedChord.count = 200;
    CurrentSelection->rangeCount = 1;
    CurrentSelection->ranges[0] = range;
    InsertChordAtCursor();
    int notes = 0;
    node = GetMeasureNode(1);
    area = MeasureEvents(node);
    for (size_t at = 0; size_t length = EventRecordAt(area, node->attr.capacity, at); at += length)
        notes += !EventDeleted(area + at) && EventKind(area + at) == KindNote;
    // Sixteen also shows that the three notes of the first insert were replaced; left in place
    // they would make it 19.
    EXPECT_EQ(notes, 16);
}

} // namespace
