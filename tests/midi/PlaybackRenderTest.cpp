// One measure into one playback buffer: its beats and tempo, the notes with
// their tied lengths, the messages of marks and MIDI data, and what a file's
// bad bytes must not send.

#include "PlaybackFixture.h"

#include <algorithm>

namespace {

// Renders single measures and checks the buffer's header, its events and the returned duration,
// without running the clock. Each test starts with two playing staves, four empty measures and a
// fresh performance state, then places the events it needs and filters the result by kind. The
// meaning of an event's data bytes depends on that kind: a note has its pitch in Data1, a channel
// message its status, a tempo change the low byte of the tempo. Attributes and settings changed
// within a test stay in force for its later renders.
class PlaybackRender : public PlaybackFixture {
protected:
    void SetUp() override
    {
        PlaybackFixture::SetUp();
        SetStaves({1, 1});
        PlayingStaff(0, 0);
        PlayingStaff(1, 1);
        Measures(4);
        InitPerformanceState(PlaybackPerformance);
    }

    static std::vector<PlaybackEvent> OfKind(const Rendered& r, uint8_t kind)
    {
        std::vector<PlaybackEvent> result;
        std::copy_if(r.events.begin(), r.events.end(), std::back_inserter(result),
                     [&](const PlaybackEvent& e) { return e.Kind == kind; });
        return result;
    }
};

// A quarter note is 240 ticks, so a tick lasts 250000 / tempo microseconds, rounded down: 2083 at
// 120. A measure that does not divide into whole beats is given as one beat of its full length:
// 840 / 240 is 3.5, so one beat of 840 clocks rather than three that would lose the last 120.
TEST_F(PlaybackRender, MeasureShapesAndDurations)
{
    struct Case {
        const char* what;
        uint16_t ticks, beat;
        int16_t tempo;
        int16_t clocksPerBeat, beats;
        int32_t microsecondsPerTick;
    } cases[] = {
        {"4/4 at 120", 960, 240, 120, 240, 4, 2083},
        {"3/8 at 60", 360, 120, 60, 120, 3, 4166},
        {"eighth pickup in 4/4: one beat of its own length", 120, 240, 100, 120, 1, 2500},
        {"three beats and a half: one beat of 840", 840, 240, 100, 840, 1, 2500},
        {"beat length 0 from a file", 480, 0, 100, 480, 1, 2500},
        {"tempo 0 from a file plays at 10", 960, 240, 0, 240, 4, 25000},
        {"tempo past 400 plays at 400", 960, 240, 900, 240, 4, 625},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeasureAttributes& a = DocumentMeasure(0)->attr;
        a.measureTicks = c.ticks;
        a.beatTicks = c.beat;
        a.tempo = c.tempo;
        const Rendered r = Render(0);
        ASSERT_TRUE(r.made);
        EXPECT_EQ(r.header.ClocksPerBeat, c.clocksPerBeat);
        EXPECT_EQ(r.header.BeatsPerMeasure, c.beats);
        EXPECT_EQ(r.header.ClocksPerBeat * r.header.BeatsPerMeasure, c.ticks) << "the whole measure plays";
        // The rounding is done per tick before multiplying, so 960 ticks at 120 last 1999680
        // microseconds, not a full two seconds.
        EXPECT_EQ(r.duration, c.ticks * c.microsecondsPerTick);
    }
    DocumentMeasure(0)->attr.measureTicks = 0;
    EXPECT_FALSE(Render(0).made) << "a measure of length 0 has nothing to play";
}

TEST_F(PlaybackRender, StartInsideTheMeasureTakesTheTempoInForceThere)
{
    Place(0, Note(0, 60));
    Place(0, Tempo(240, 60));
    Place(0, Note(240, 62));
    Place(0, Note(480, 64));
    Place(0, Tempo(720, 240));
    const Rendered r = Render(0, 480, 2);
    EXPECT_EQ(r.header.StartClock, 0);
    EXPECT_EQ(r.header.StartBeat, 2);
    // The change at tick 240 lies before the start and sends no event of its own, yet its tempo
    // still has to reach the header.
    EXPECT_EQ(r.header.Tempo, 60);
    const auto notes = OfKind(r, kEventNote);
    ASSERT_EQ(notes.size(), 1u) << "events before the start tick are not played";
    EXPECT_EQ(notes[0].Data1, 64);
    const auto tempos = OfKind(r, kEventTempo);
    ASSERT_EQ(tempos.size(), 1u);
    EXPECT_EQ(tempos[0].Time, 720);
    // A tempo can exceed one byte, so it is split into a low byte in Data1 and a high byte in
    // Data2.
    EXPECT_EQ(tempos[0].Data1 | (tempos[0].Data2 << 8), 240);
    // From 480 to 720 the tempo is 60, 4166 microseconds a tick; from 720 to the end at 960 it is
    // 240, 1041 a tick.
    EXPECT_EQ(r.duration, 240 * 4166 + 240 * 1041) << "each stretch at its own tempo";

    const Rendered inBeat = Render(0, 250, 1);
    EXPECT_EQ(inBeat.header.StartBeat, 1);
    // Clocks are counted from the start of the beat: tick 250 is 10 past beat 1 at 240.
    EXPECT_EQ(inBeat.header.StartClock, 10);
}

TEST_F(PlaybackRender, TiedNotesSoundOnceForTheWholeChain)
{
    // 480 tied to 240 whose play duration is 216, across the barline.
    Place(0, Note(480, 60, 2));
    Place(1, Note(0, 60, 3));
    Tie(0, 480, 1, 0);
    const uint8_t* first = NoteAt(0, 480);
    uint8_t* second = NoteAt(1, 0);
    ASSERT_TRUE(NoteStartsTie(first) && NoteEndsTie(second));
    SetNotePlayedTicks(second, 216);

    // The result covers only the notes tied on after the given one; its own 480 ticks are added
    // when the note is rendered.
    EXPECT_EQ(TiedPlayDuration(first, 0), 216);
    EXPECT_EQ(TiedPlayDuration(second, 1), 0) << "not tied on";
    const auto notes = OfKind(Render(0), kEventNote);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].Duration, 480 + 216);
    EXPECT_TRUE(OfKind(Render(1), kEventNote).empty()) << "the tied-to note does not sound again";

    // Entering the performance at the tied-to note: it sounds, once.
    TiedEntryMeasure = 1;
    TiedEntryTick = 0;
    EXPECT_EQ(OfKind(Render(1), kEventNote).size(), 1u);
    // The entry point is used up by the render before, so a repeat coming back to this measure
    // would not strike the tied note again.
    EXPECT_TRUE(OfKind(Render(1), kEventNote).empty());
}

// The chain is longer than a signed 16-bit duration can hold. The 39 notes after the head alone
// come to 37440 ticks, and the limit must still hold once the head's own 960 are added, or the sum
// would wrap to a negative length.
TEST_F(PlaybackRender, LongTieChainsStopAtTheLongestDuration)
{
    // Whole notes tied through 40 measures: 38400 ticks.
    Measures(40);
    for (int16_t m = 0; m < 40; ++m)
        Place(m, Note(0, 60, 1));
    for (int16_t m = 0; m + 1 < 40; ++m)
        Tie(m, 0, static_cast<int16_t>(m + 1), 0);
    const uint8_t* head = NoteAt(0, 0);
    EXPECT_EQ(TiedPlayDuration(head, 0), 32767);
    const auto played = OfKind(Render(0), kEventNote);
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].Duration, 32767);
}

TEST_F(PlaybackRender, AFullBufferKeepsTheFirstThousandEvents)
{
    Measures(1, 1920, 480);
    // One event on each tick from 0 to 1000, one more than the buffer holds, so the event at tick
    // 1000 is the first to be dropped. The remainder by 128 keeps the data byte valid, so no event
    // is left out for another reason.
    for (int i = 0; i < 1001; ++i)
        Place(0, MidiData(static_cast<uint16_t>(i), 0xB0, 1, static_cast<uint8_t>(i % 128)));
    Place(0, Tempo(1500, 60));
    const Rendered r = Render(0);
    ASSERT_EQ(r.events.size(), 1000u);
    EXPECT_EQ(r.events.back().Time, 999);
    // If the dropped change were counted, the 420 ticks after 1500 would be timed at 4166
    // microseconds although the library never hears of the new tempo.
    EXPECT_EQ(r.duration, 1920 * 2083) << "the dropped tempo change does not count either";
}

TEST_F(PlaybackRender, BytesFromFilesThatNoChannelMessageCarriesAreDropped)
{
    struct Case {
        const char* what;
        EventBytes event;
        bool played;
        uint8_t data1 = 0, data2 = 0, data3 = 0;
    } cases[] = {
        {"controller", MidiData(0, 0xB3, 10, 20), true, 0xB3, 10, 20},
        {"program change has one data byte", MidiData(0, 0xC0, 5, 200), true, 0xC0, 5, 0},
        {"not a channel status", MidiData(0, 0x70, 1, 1), false},
        {"system status", MidiData(0, 0xF2, 1, 1), false},
        {"data byte past 127", MidiData(0, 0x90, 200, 1), false},
        {"second data byte past 127", MidiData(0, 0xE0, 0, 128), false},
        {"program mark: number + 1 sent less one", MidiMark(0, 0xC0, 5, 0), true, 0xC0, 4, 0},
        {"program mark of 0 names no program", MidiMark(0, 0xC0, 0, 0), false},
        {"program mark past 128", MidiMark(0, 0xC0, 129, 0), false},
        {"controller mark", MidiMark(0, 0xB0, 74, 99), true, 0xB0, 74, 99},
        {"controller mark past 127", MidiMark(0, 0xB0, 74, 130), false},
        {"mark of no channel status", MidiMark(0, 0x20, 1, 1), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Measures(1);
        // Leaves the case's event as the measure's only one, so the message count speaks for that
        // event alone.
        ClearMeasureEvents(0);
        Place(0, c.event);
        const auto messages = OfKind(Render(0), kEventChannelMessage);
        ASSERT_EQ(messages.size(), c.played ? 1u : 0u);
        if (c.played) {
            EXPECT_EQ(messages[0].Data1, c.data1);
            EXPECT_EQ(messages[0].Data2, c.data2);
            EXPECT_EQ(messages[0].Data3, c.data3);
        }
    }

    ClearMeasureEvents(0);
    EventBytes high = Note(0, 200);
    Place(0, high);
    EventBytes loud = Note(240, 60);
    // Byte 19 is the release velocity. Out of range it is limited to 127 and the note still
    // sounds, whereas a pitch out of range drops the whole note.
    loud[19] = 250;
    Place(0, loud);
    EventBytes silent = Note(480, 62);
    // Bit 0 of byte 7 marks the note as silent.
    silent[7] |= 0x01;
    Place(0, silent);
    const auto notes = OfKind(Render(0), kEventNote);
    ASSERT_EQ(notes.size(), 1u) << "no pitch past 127, no silent note";
    EXPECT_EQ(notes[0].Data1, 60);
    EXPECT_EQ(notes[0].Data3, 127) << "release velocity past 127";
}

TEST_F(PlaybackRender, NotesMarksAndOctaveShiftsBecomeEvents)
{
    EventBytes note = Note(0, 60, 3, 1, 2, 0);
    note[9] = 0x5A;   // key tag
    // This byte must reach the event's Track unchanged, bit 6 included: 1 | 64 gives 65.
    note[4] = static_cast<uint8_t>(1 | (1 << 6));
    Place(0, note);
    EventBytes shift = Mark(0, 0x11, 1);
    shift[14] = 12;
    Place(0, shift);
    Place(0, Mark(240, kMarkPedalDown, 0, 3));
    Place(0, Mark(480, 0x83));
    const Rendered r = Render(0);
    const auto notes = OfKind(r, kEventNote);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].Track, 1 | (1 << 6));
    EXPECT_EQ(notes[0].Voice, 2);
    EXPECT_EQ(notes[0].KeyTag, 0x5A);
    EXPECT_EQ(notes[0].Duration, 240);
    const auto shifts = OfKind(r, kEventRowOffset);
    ASSERT_EQ(shifts.size(), 1u);
    EXPECT_EQ(shifts[0].Data1, 12);
    const auto messages = OfKind(r, kEventChannelMessage);
    // More messages may follow; the order and content of the first two are what counts here.
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages[0].Time, 240);
    EXPECT_EQ(messages[0].Voice, 3);
    // The pedal mark becomes controller 64, the sustain pedal, with 127 for down, in the voice of
    // the mark.
    EXPECT_EQ(messages[0].Data2, 64);
    EXPECT_EQ(messages[0].Data3, 127);
    EXPECT_EQ(messages[1].Time, 480);
    EXPECT_EQ(messages[1].Data2, 7);
    // The level mark becomes controller 7, channel volume, set to the mean of the level's two
    // velocities: (79 + 67) / 2 = 73.
    EXPECT_EQ(messages[1].Data3, 73) << "level 3 at the default velocities";
}

TEST_F(PlaybackRender, TempoChangesTravelOnATrackThatPlays)
{
    // Bit 0 is the staff's plays flag. With it cleared, the tempo change has to move to the next
    // staff that plays.
    CurrentStaves[0].flags &= static_cast<uint8_t>(~1);
    Place(0, Tempo(480, 60));
    auto tempos = OfKind(Render(0), kEventTempo);
    ASSERT_EQ(tempos.size(), 1u);
    EXPECT_EQ(tempos[0].Track, 1) << "staff 0 is silent: its track would drop the change";

    CurrentView->singleVoiceMode = 7;
    CurrentView->currentVoice = 5;
    tempos = OfKind(Render(0), kEventTempo);
    ASSERT_EQ(tempos.size(), 1u);
    EXPECT_EQ(tempos[0].Voice, 5) << "only the current voice plays";
}

TEST_F(PlaybackRender, TickMicrosecondsFollowsTheLibrarysTempoScale)
{
    EXPECT_EQ(TickMicroseconds(120), 2083);
    PLAdjustTempoPlaybackScale(6, 5);
    // The scale is applied to the tempo before the division: 120 * 6 / 5 = 144, which gives 1736
    // microseconds.
    EXPECT_EQ(TickMicroseconds(120), 250000 / 144);
    // 380 scales to 456, so the limits apply after scaling, not to the written tempo.
    EXPECT_EQ(TickMicroseconds(380), 625) << "scaled past 400: 400";
    PLAdjustTempoPlaybackScale(1, 1000);
    EXPECT_EQ(TickMicroseconds(100), 25000) << "scaled below 10: 10";
    // The scale is kept in the library, not in the score. Once it is cleared, the tempo of 0 below
    // is raised to 10 by the lower limit alone.
    PLClearTempoPlaybackScale();
    EXPECT_EQ(TickMicroseconds(0), 25000);
}

} // namespace
