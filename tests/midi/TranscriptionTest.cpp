// Transcription: pending notes written as raw notes, tied at barlines, MIDI
// data events and the Record Setup filter.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "../model/OpenScoreFixture.h"
#include "midi/MidiServices.h"
#include "model/EventTypes.h"
#include "model/LiveEvents.h"
#include "model/NoteRules.h"
#include "model/ScoreModel.h"

namespace {

using Record = std::vector<uint8_t>;

// Drives the transcription code with note-ons and note-offs and reads back the records it leaves
// in measures 0 to 5 of an open score. A test queues a note with AddPendingNote, and nothing
// reaches the score until EndPendingNote writes the raw notes and the ties between them; Live,
// Notes and LiveTies then collect the result. Each test gets a fresh TranscriptionState, while
// RecordSettings is global and is put back afterwards.
class Transcription : public OpenScoreFixture {
protected:
    void SetUp() override
    {
        OpenScoreFixture::SetUp();
        SetStaves({2});
        // Measures 0 to 5 of 960 ticks, 200 points wide.
        ASSERT_EQ(EnsureMeasure(5), 1);
        // EnsureMeasure has to succeed first, since the loop dereferences the node of each measure
        // up to 5.
        for (int m = 0; m <= 5; ++m) {
            MeasureNode* node = DocumentMeasure(m);
            node->attr.measureTicks = 960;
            node->attr.contentWidth = 200;
            node->attr.timeWidth = 200;
        }
        state = std::make_unique<TranscriptionState>();
        // Runs after the measures have their lengths, because it takes the node and tick length of
        // the starting measure into the state.
        InitTranscription(*state, 0, 0, 0, 0, 1, 0, 0);
        // A second SetUp within a test, as in NotesAcrossBarlines, saves the settings anew. If the
        // test had already changed RecordSettings, the values to put back would be lost.
        saved = RecordSettings;
    }

    void TearDown() override
    {
        RecordSettings = saved;
        OpenScoreFixture::TearDown();
    }

    // Copies of the live records of a kind in a measure.
    static std::vector<Record> Live(int16_t measure, uint8_t kind)
    {
        // Whole records are copied, so their bytes can still be read after later notes change the
        // measure.
        std::vector<Record> found;
        ForEachLive(DocumentMeasure(measure), [&](const uint8_t* r) {
            if (EventKind(r) == kind)
                found.emplace_back(r, r + EventLength(r));
        });
        return found;
    }

    // "time:duration" of the live raw notes of measures 0 to 5, with "(" for
    // a tie that ends at the note and ")" for one that starts there.
    static std::string Notes()
    {
        std::string text;
        for (int16_t m = 0; m <= 5; ++m) {
            for (const Record& r : Live(m, KindRawNote)) {
                if (!text.empty())
                    text += ' ';
                text += "m" + std::to_string(m) + ":";
                // A middle piece carries both flags: a note held from measure 2 into measure 4 has
                // "m3:(0+960)" in between.
                if (r[6] & kNoteTieEnds)
                    text += "(";
                text += std::to_string(EventTime(r.data())) + "+" + std::to_string(EvU16(r.data(), 16));
                if (r[6] & kNoteTieStarts)
                    text += ")";
            }
        }
        return text;
    }

    // A tie is stored once, in the measure where it starts, so a note written as three pieces
    // gives two.
    static int LiveTies()
    {
        int count = 0;
        for (int16_t m = 0; m <= 5; ++m)
            count += static_cast<int>(Live(m, KindTie).size());
        return count;
    }

    // Plays one note on channel 0 with velocity 90 and release velocity 0. The ASSERT leaves only
    // this helper: if the note-on is refused, the note-off is skipped but the calling test goes
    // on.
    void Play(int16_t startMeasure, int16_t startTick, int16_t endMeasure, int16_t endTick, uint8_t pitch = 60)
    {
        ASSERT_EQ(AddPendingNote(*state, startMeasure, startTick, pitch, 90, 0), 1);
        EndPendingNote(*state, pitch, 0, 0, endMeasure, endTick);
    }

    std::unique_ptr<TranscriptionState> state;
    RecordSetupValues saved;
};

TEST_F(Transcription, RawNoteRecord)
{
    ASSERT_EQ(AddPendingNote(*state, 1, 480, 64, 90, 3), 1);
    EndPendingNote(*state, 64, 3, 0, 1, 720);   // a note-on of velocity 0 ends it
    ASSERT_EQ(Live(1, KindRawNote).size(), 1u);
    const Record r = Live(1, KindRawNote)[0];
    EXPECT_EQ(EventTime(r.data()), 480);
    EXPECT_EQ(r[2], KindRawNote | 0);
    EXPECT_EQ(r[3], 28);
    EXPECT_EQ(r[4], 0);
    EXPECT_EQ(r[5], 3) << "value code";
    EXPECT_EQ(r[7], kEventRecorded);
    EXPECT_EQ(r[8], CurrentColors->choice[6]);
    // Ticks are spread over 192 of the 200 points, after a margin of 8. Tick 480 of 960 is
    // halfway, so x is 8 + 96 = 104.
    EXPECT_EQ(EventX(r.data()), 8 + 480 * 192 / 960);
    EXPECT_EQ(EventStaffPosition(r.data()), PitchToStaffPosition(0, 0, 64, 0, 0));
    EXPECT_EQ(r[15], 64);
    EXPECT_EQ(EvU16(r.data(), 16), 240);
    EXPECT_EQ(r[18], 90);
    EXPECT_EQ(r[19], 64) << "release velocity 64 when the note-off gives 0";

    // A release velocity other than 0 is kept as given.
    ASSERT_EQ(AddPendingNote(*state, 2, 0, 64, 90, 3), 1);
    EndPendingNote(*state, 64, 3, 33, 2, 100);
    EXPECT_EQ(Live(2, KindRawNote)[0][19], 33);
}

TEST_F(Transcription, VoiceAndRowOfRecordedNotes)
{
    // With singleVoiceMode 0 the voice follows the row: 0 for row 0 and 4 for row 1, whatever
    // currentVoice says. Otherwise currentVoice is used, and 0xFFFF gives voice 0. The row is
    // stored unchanged in both modes.
    const struct {
        int16_t row;
        uint16_t singleVoice, currentVoice;
        uint8_t voice;
    } cases[] = {
        {0, 0, 2, 0},
        {1, 0, 2, 4},
        {1, 7, 2, 2},
        {0, 7, 0xFFFF, 0},
    };
    // Each case plays into a measure of its own, so record 0 there is its note. The fixture makes
    // six measures, which limits the number of cases.
    int16_t measure = 0;
    for (const auto& c : cases) {
        CurrentView->singleVoiceMode = c.singleVoice;
        CurrentView->currentVoice = c.currentVoice;
        state->targetRow = c.row;
        Play(measure, 0, measure, 240);
        const Record r = Live(measure, KindRawNote).at(0);
        EXPECT_EQ(EventVoice(r.data()), c.voice) << "case " << measure;
        EXPECT_EQ(EventRow(r.data()), c.row) << "case " << measure;
        ++measure;
    }
}

TEST_F(Transcription, NotesAcrossBarlines)
{
    // A note starting 60 ticks or less before the barline moves to tick 0 of the next measure: 960
    // - 900 = 60 moves, 960 - 899 = 61 stays. A last piece of 30 ticks is added to the piece
    // before it, as in 480 + 30 = 510, which may then run past its barline. An end on the barline
    // adds no empty piece, and an end before the start still gives a duration of 1.
    const struct {
        int16_t startMeasure, startTick, endMeasure, endTick;
        const char* notes;
        int ties;
        const char* name;
    } cases[] = {
        {1, 100, 1, 700, "m1:100+600", 0, "within a measure"},
        {1, 930, 2, 100, "m2:0+100", 0, "started 30 ticks before the barline: moved on, untied"},
        {1, 900, 2, 100, "m2:0+100", 0, "60 ticks before the barline"},
        {1, 899, 2, 100, "m1:899+61) m2:(0+100", 1, "61 ticks before the barline"},
        {2, 480, 3, 30, "m2:480+510", 0, "a short last piece joins the one before"},
        {2, 480, 3, 60, "m2:480+480) m3:(0+60", 1, "a last piece of 60 ticks stays"},
        {2, 0, 4, 240, "m2:0+960) m3:(0+960) m4:(0+240", 2, "over two barlines"},
        {2, 0, 4, 0, "m2:0+960) m3:(0+960", 1, "ending on a barline"},
        {1, 930, 2, 30, "m2:0+30", 0, "moved on and short: nothing to join"},
        {1, 930, 3, 30, "m2:0+990", 0, "moved on, then joined"},
        {3, 500, 2, 100, "m3:500+1", 0, "an end before the start"},
    };
    // Notes and LiveTies scan all six measures, so each case needs an empty score and a new state.
    for (const auto& c : cases) {
        CloseAllDocuments();
        SetUp();
        Play(c.startMeasure, c.startTick, c.endMeasure, c.endTick);
        EXPECT_EQ(Notes(), c.notes) << c.name;
        EXPECT_EQ(LiveTies(), c.ties) << c.name;
    }
}

TEST_F(Transcription, TiedPiecesAreJoinedByRecordedTies)
{
    Play(2, 0, 4, 240);
    // Measure 4 holds only the end of the last tie, so the loop stops at 3.
    for (int16_t m = 2; m <= 3; ++m) {
        const std::vector<Record> ties = Live(m, KindTie);
        ASSERT_EQ(ties.size(), 1u) << m;
        const Record& tie = ties[0];
        const Record note = Live(m, KindRawNote)[0];
        const Record next = Live(static_cast<int16_t>(m + 1), KindRawNote)[0];
        EXPECT_EQ(tie[7], kEventRecorded) << m;
        EXPECT_EQ(tie[6], 0x80) << "into the next measure";
        EXPECT_EQ(tie[4], note[4]);
        EXPECT_EQ(EventVoice(tie.data()), EventVoice(note.data()));
        EXPECT_EQ(EvI16(tie.data(), 10), EventX(note.data()));
        // The right end is the x of the next note within its own measure; the width of the first
        // measure is not added.
        EXPECT_EQ(EvI16(tie.data(), 12), EventX(next.data()));
        EXPECT_EQ(tie[14], note[12]);
        EXPECT_EQ(tie[15], next[12]);
        // The byte is unsigned, so without the cast -4 would be read as 252 and never match.
        EXPECT_EQ(static_cast<int8_t>(tie[5]), -4) << "below notes with their stems up";
        // The model finds the other end from the tie.
        uint8_t* start = FindLive(DocumentMeasure(m), [](const uint8_t* r) { return EventKind(r) == KindRawNote; });
        // Takes a pointer into the measure itself, not one of the copies from Live, because the
        // search works on the stored records.
        uint8_t* found = FindTieRecord(start, m, 0, 0);
        ASSERT_NE(found, nullptr) << m;
        const uint8_t* end = FindTiedNextNote(found, m, 0);
        ASSERT_NE(end, nullptr) << m;
        EXPECT_EQ(EventTime(end), 0);
        EXPECT_EQ(end[15], 60);
    }
}

TEST_F(Transcription, PendingNotes)
{
    // Two note-ons of one pitch and channel: the first note-off ends the later.
    ASSERT_EQ(AddPendingNote(*state, 0, 0, 60, 90, 0), 1);
    ASSERT_EQ(AddPendingNote(*state, 0, 240, 60, 80, 0), 1);
    ASSERT_EQ(AddPendingNote(*state, 0, 240, 60, 70, 1), 1);   // another channel
    // Ends the note begun at 240, giving 240+240. The next note-off, at 720, then ends the one
    // begun at 0, giving 0+720.
    EndPendingNote(*state, 60, 0, 0, 0, 480);
    EndPendingNote(*state, 60, 0, 0, 0, 720);
    EndPendingNote(*state, 60, 0, 0, 0, 900);   // no note of that pitch and channel waits
    EndPendingNote(*state, 61, 1, 0, 0, 900);
    // The note at 240 was written first but is listed second: a measure keeps its records in time
    // order, not in order of writing.
    EXPECT_EQ(Notes(), "m0:0+720 m0:240+240");
    EXPECT_EQ(Live(0, KindRawNote)[0][18], 90);
    EXPECT_EQ(Live(0, KindRawNote)[1][18], 80);
    // This ends the last waiting note, so the pool is empty and the loop below can fill it
    // exactly.
    EndPendingNote(*state, 60, 1, 0, 0, 960);
    EXPECT_EQ(Live(0, KindRawNote).size(), 3u);

    // The pool holds 256 notes; a further note-on is dropped.
    for (int i = 0; i < kPendingNoteCapacity; ++i)
        ASSERT_EQ(AddPendingNote(*state, 1, static_cast<int16_t>(i), static_cast<uint8_t>(i & 0x7F), 90,
                                 static_cast<uint8_t>(i >> 7)),
                  1)
            << i;
    // The loop used pitches 0 to 127 on channels 0 and 1. Channel 5 matches none of them, so the
    // note-off that follows cannot end another note by mistake.
    EXPECT_EQ(AddPendingNote(*state, 1, 300, 100, 90, 5), 0);
    EndPendingNote(*state, 100, 5, 0, 1, 400);
    EXPECT_TRUE(Live(1, KindRawNote).empty()) << "the dropped note writes nothing";
    // Pitch 3 on channel 1 is entry 131 of the loop (128 + 3). Its raw note is the one still
    // counted at the end of the test.
    EndPendingNote(*state, 3, 1, 0, 1, 400);   // frees an entry
    EXPECT_EQ(AddPendingNote(*state, 1, 300, 100, 90, 5), 1);

    // Starting again empties the pool.
    InitTranscription(*state, 0, 0, 0, 0, 1, 0, 0);
    EndPendingNote(*state, 5, 0, 0, 1, 900);
    EXPECT_EQ(Live(1, KindRawNote).size(), 1u);
}

TEST_F(Transcription, StartsAtAMeasureNotMadeYet)
{
    // Starting past the last measure does not create it: node stays null and length 0, so node has
    // to be checked before use.
    InitTranscription(*state, 9, 0, 1, 0, 1, 0, 0);
    EXPECT_EQ(state->measure, 9);
    EXPECT_EQ(state->node, nullptr);
    EXPECT_EQ(state->length, 0);
    EXPECT_EQ(state->targetRow, 1);
    InitTranscription(*state, 3, 0, 0, 0, 1, 0, 0);
    EXPECT_EQ(state->node, DocumentMeasure(3));
    EXPECT_EQ(state->length, 960);
}

TEST_F(Transcription, MidiDataEvents)
{
    state->targetStaff = 0;
    // Staff 0 with row 1 is stored as 0x40 in byte 4 below.
    state->targetRow = 1;
    AddMidiDataEvent(*state, 2, 300, 0xB3, 64, 127);
    const std::vector<Record> events = Live(2, KindMidiData);
    ASSERT_EQ(events.size(), 1u);
    const Record& e = events[0];
    EXPECT_EQ(EventTime(e.data()), 300);
    EXPECT_EQ(e[2], KindMidiData);
    EXPECT_EQ(e[3], 12);
    EXPECT_EQ(e[4], 0x40);
    EXPECT_EQ(e[5], 0xB0) << "the status type without its channel";
    EXPECT_EQ(e[7], kEventRecorded);
    EXPECT_EQ(e[10], 64);
    EXPECT_EQ(e[11], 127);
}

TEST_F(Transcription, RecordSetupFilter)
{
    // The values are positional and follow the order of the members of RecordSetupValues.
    RecordSettings = {1, 60, 1, 1, 1, 1, 1, 0, 0};
    const struct {
        uint8_t status, data1;
        int accepted;
    } all[] = {
        {0x90, 60, 1}, {0x80, 60, 1}, {0x93, 60, 1}, {0xB0, 7, 1}, {0xB0, 1, 1},
        {0xB0, 123, 0}, {0xC0, 5, 1}, {0xD0, 40, 1}, {0xE0, 0, 1}, {0xA0, 60, 0}, {0xF0, 0, 0},
    };
    // The casts print the bytes as numbers, not characters. std::hex stays in force for both, so
    // controller 123 shows as 7b.
    for (const auto& c : all)
        EXPECT_EQ(AcceptRecordedMessage(c.status, c.data1), c.accepted) << std::hex << int(c.status) << " " << int(c.data1);

    const struct {
        // A pointer to member lets one loop switch off a different setting in each case.
        // RecordNotes appears twice because it governs note-offs as well as note-ons.
        uint8_t RecordSetupValues::*item;
        uint8_t status;
    } items[] = {
        {&RecordSetupValues::RecordNotes, 0x90},
        {&RecordSetupValues::RecordNotes, 0x80},
        {&RecordSetupValues::RecordControllers, 0xB0},
        {&RecordSetupValues::RecordProgramChange, 0xC0},
        {&RecordSetupValues::RecordChannelPressure, 0xD0},
        {&RecordSetupValues::RecordPitchBend, 0xE0},
    };
    for (const auto& c : items) {
        // Everything is switched on again each round, so a refusal can come only from the one item
        // cleared next. Data byte 7 passes as a controller in the table above, so it is not the
        // cause.
        RecordSettings = {1, 60, 1, 1, 1, 1, 1, 1, 0};
        RecordSettings.*c.item = 0;
        EXPECT_EQ(AcceptRecordedMessage(c.status, 7), 0) << std::hex << int(c.status);
    }
}

}  // namespace
