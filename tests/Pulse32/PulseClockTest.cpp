// The clock and the player on the fake timer.  At tempo 250 a tick lasts
// exactly 1000 microseconds, so after the first callback (which counts one
// timer period, 3 ms, and runs ticks 0..2) every millisecond is one tick.
#include "PulseFixture.h"

namespace {

// Turns fake time into ticks and back for the tests below. This works only while a tick lasts one
// millisecond, so tests with another tempo count callbacks or read the playback position instead.
class PulseClockTest : public PulseTest {
protected:
    // Fake time just before the clock was started; RunThroughTick and TickAt count from it.
    uint32_t start = 0;

    // The buffer is queued before the clock starts, so the first callback already has a measure to
    // play.
    void StartAt250(PlaybackBuffer* buffer, int16_t countIn = 0, int32_t mode = kPlaying) {
        PLQueueUpPlaybackBuffer(buffer);
        start = fake.now;
        Start(countIn, mode);
    }

    // Runs the clock until the given tick has been played (tick 2 or later).
    void RunThroughTick(uint32_t tick) {
        // Only the first call after a start makes the 3 ms callback. Later calls go on from the
        // present time, so a test can stop at one tick, change something and run further.
        if (fake.now == start)
            fake.Tick(3);
        while (fake.now < start + 1 + tick)
            fake.Tick(1);
    }

    // The inverse of RunThroughTick: tick 240 plays at start + 241. Ticks 0 and 1 run in the same
    // callback as tick 2, so what they send is reported as tick 2.
    uint32_t TickAt(uint32_t time) const { return time - start - 1; }

    // The bar click goes to output 0 with pitch 76 and velocity 110, the beat click to output 1
    // with pitch 77 and velocity 90. Both use channel 9, hence status 0x99 in the tests.
    static ClickSettings MidiClick(uint8_t duration) {
        ClickSettings click = {};
        click.Device = 1;
        click.Bar = {0, duration, 9, 76, 110};
        click.Beat = {1, duration, 9, 77, 90};
        return click;
    }
};

// The count-in of 960 ticks is four beats of 240, so tick 0 of the measure falls on clock tick
// 960.
TEST_F(PulseClockTest, CountInClicksEveryBeatThenPlaysTheMeasure) {
    ClickSettings click = MidiClick(5);
    PLSetupClick(&click);
    PLSetSendSync(0, 1);
    PlaybackBuffer* buffer = MakeBuffer(3, 4, 240, 250);
    AddNote(buffer, 0, 60, 10);
    StartAt250(buffer, 960);
    RunThroughTick(960 + 2);

    std::vector<SentMessage> clicks = fake.SentWithStatus(0x99);
    std::vector<uint32_t> onsets;
    // A click ends with a note-on of velocity 0; those messages are not onsets.
    for (const SentMessage& m : clicks)
        if ((m.Message >> 16) != 0)
            onsets.push_back(TickAt(m.Time));
    // Remaining 960, 720, 480, 240: the 1st, 241st, 481st and 721st count-in ticks.
    EXPECT_EQ(onsets, (std::vector<uint32_t>{2, 240, 480, 720}));
    for (const SentMessage& m : clicks)
        EXPECT_EQ((m.Message >> 8) & 0xFF, 76u);   // bar click, although the click flag is off

    // Status 0x90 is channel 0, which leaves out the clicks on channel 9.
    ASSERT_EQ(fake.SentWithStatus(0x90).size(), 1u);
    EXPECT_EQ(TickAt(fake.SentWithStatus(0x90)[0].Time), 960u);
    // Nothing of the measure happens during the count-in.
    for (const SentMessage& m : fake.SentWithStatus(0xF8))
        EXPECT_GE(TickAt(m.Time), 960u);
    for (const PostedMessage& p : fake.posted)
        EXPECT_GE(TickAt(p.Time), 960u);
    // The first message posted is the beat of measure 3, so the count-in has posted none of its
    // own.
    EXPECT_EQ(fake.posted.front().Message, static_cast<UINT>(kPulseBeatMessage));
    EXPECT_EQ(fake.posted.front().WParam, 3u);
}

// The 68 ms beyond the limit are dropped, not caught up: the next callback, 1 ms later, runs a
// single tick.
TEST_F(PulseClockTest, ACallbackAfterAStallRunsAtMost32Milliseconds) {
    StartAt250(MakeBuffer(0, 4, 240, 250));
    fake.Tick(3);
    EXPECT_EQ(PLPlaybackClock(), 3);
    fake.Tick(100);
    EXPECT_EQ(PLPlaybackClock(), 3 + 32);
    fake.Tick(1);
    EXPECT_EQ(PLPlaybackClock(), 3 + 32 + 1);
}

// A 3 ms callback covers 1.2 ticks, so a callback runs one tick or two. The remainder must be
// carried from callback to callback: 300 ms / 2.5 ms gives exactly 120 ticks, while dropping it
// would give 100.
TEST_F(PulseClockTest, TicksTrackRealTimeAtTempo100) {
    StartAt250(MakeBuffer(0, 4, 240, 100));   // 2500 microseconds a tick
    int total = 0;
    for (int callback = 0; callback < 100; ++callback) {
        int before = PLPlaybackBeat() * 240 + PLPlaybackClock();
        fake.Tick(3);
        int ran = PLPlaybackBeat() * 240 + PLPlaybackClock() - before;
        EXPECT_TRUE(ran == 1 || ran == 2) << "callback " << callback << " ran " << ran;
        total += ran;
    }
    EXPECT_EQ(total, 120);   // 300 ms
}

// A duration of 0 is played like 1, so that the release still comes a tick after the note.
TEST_F(PulseClockTest, NoteOffsComeAfterTheirDuration) {
    struct Case {
        int16_t duration;
        uint32_t ticks;
    } cases[] = {{0, 1}, {1, 1}, {2, 2}, {17, 17}};
    PlaybackBuffer* buffer = MakeBuffer(0, 4, 240, 250);
    uint8_t note = 40;
    // The pitches go up from 40 in the order of the cases, which lets a release find its case
    // again: pitch 42 is cases[2].
    for (const Case& c : cases)
        AddNote(buffer, 10, note++, c.duration);
    StartAt250(buffer);
    RunThroughTick(40);
    ASSERT_EQ(fake.NoteOffs().size(), 4u);
    for (const SentMessage& off : fake.NoteOffs()) {
        const Case& c = cases[((off.Message >> 8) & 0xFF) - 40];
        EXPECT_EQ(TickAt(off.Time), 10 + c.ticks) << "duration " << c.duration;
        EXPECT_EQ(off.Message & 0xFF, 0x80u);
        EXPECT_EQ(off.Message >> 16, 64u);   // release velocity
    }
}

// The top two bits of a track byte hold the row and the low six the track, so disabling track 1
// reaches the note of track 0x41 too.
TEST_F(PulseClockTest, DisableNotesEndsOnlyNotesWithEightTicksOrMoreLeft) {
    PlaybackBuffer* buffer = MakeBuffer(0, 4, 240, 250);
    AddNote(buffer, 10, 50, 20, 0, 1);   // 19 left when disabled: ends at once
    AddNote(buffer, 10, 51, 8, 0, 1);    // 7 left: ends on its own
    AddNote(buffer, 10, 52, 20, 0, 2);   // another track
    AddNote(buffer, 10, 53, 20, 0, 1 | 0x40);   // row 1 of track 1
    StartAt250(buffer);
    RunThroughTick(11);
    // Called between ticks 11 and 12, so the notes it cuts short end at tick 12. Note 51 keeps its
    // own end at 10 + 8 = 18, and note 52 at 10 + 20 = 30.
    PLDisableNotes(1);
    RunThroughTick(40);
    std::map<uint32_t, uint32_t> endTick;
    for (const SentMessage& off : fake.NoteOffs())
        endTick[(off.Message >> 8) & 0xFF] = TickAt(off.Time);
    EXPECT_EQ(endTick[50], 12u);
    EXPECT_EQ(endTick[51], 18u);
    EXPECT_EQ(endTick[52], 30u);
    EXPECT_EQ(endTick[53], 12u);
}

TEST_F(PulseClockTest, MidiClockCountsTenTicksFromTheStartWhateverTheBeat) {
    // With 15-tick beats the clock goes out at beat 0 ticks 0 and 10, beat 1
    // tick 5, beat 2 ticks 0 and 10, beat 3 tick 5: 24 clocks to a quarter.
    PLSetSendSync(0, 1);
    PlaybackBuffer* shortBeats = MakeBuffer(0, 4, 15, 250);
    PlaybackBuffer* quarters = MakeBuffer(1, 4, 240, 250);
    StartAt250(shortBeats);
    // Queued while the first measure is waiting to play, so it follows directly at tick 4 * 15 =
    // 60.
    PLQueueUpPlaybackBuffer(quarters);
    // Stops on the last tick of the second measure, before the empty queue could matter.
    RunThroughTick(60 + 960 - 1);
    std::vector<uint32_t> ticks;
    for (const SentMessage& m : fake.SentWithStatus(0xF8))
        ticks.push_back(TickAt(m.Time));
    // One clock each ten ticks: 60 / 10 from the short measure and 960 / 10 from the long one.
    ASSERT_EQ(ticks.size(), 6u + 96u);
    EXPECT_EQ(std::vector<uint32_t>(ticks.begin(), ticks.begin() + 6),
              (std::vector<uint32_t>{2, 10, 20, 30, 40, 50}));   // tick 0 runs in the first callback
    for (size_t i = 6; i < ticks.size(); ++i)
        EXPECT_EQ(ticks[i], 60 + (i - 6) * 10) << i;
    for (const SentMessage& m : fake.SentWithStatus(0xF8))
        EXPECT_EQ(m.Device, 0);   // only output A sends sync
}

// The measure number travels in WPARAM and the beat, counted from 0, in LPARAM. The measures last
// 2 * 30 and 3 * 30 ticks, so tick 150 is the first one after the music, by which time the stop
// message has been posted.
TEST_F(PulseClockTest, BeatNotificationsCarryMeasureAndBeat) {
    PlaybackBuffer* first = MakeBuffer(5, 2, 30, 250);
    PlaybackBuffer* second = MakeBuffer(6, 3, 30, 250);
    StartAt250(first);
    PLQueueUpPlaybackBuffer(second);
    RunThroughTick(150);
    std::vector<std::pair<WPARAM, LPARAM>> beats;
    for (const PostedMessage& p : fake.posted)
        if (p.Message == kPulseBeatMessage)
            beats.emplace_back(p.WParam, p.LParam);
    EXPECT_EQ(beats, (std::vector<std::pair<WPARAM, LPARAM>>{{5, 0}, {5, 1}, {6, 0}, {6, 1}, {6, 2}}));
    EXPECT_EQ(fake.PostedCount(kPulseStopMessage), 1);
    EXPECT_EQ(PLPlaybackMode(), kPlaying);   // the program stops the clock
    PLStopTimer();
    EXPECT_EQ(PLPlaybackMode(), 0);
    EXPECT_EQ(PLAlreadyPlaying(), 0);
}

// With no window to post the stop message to, nobody could answer it, so the clock has to end its
// own timer. It must also give back the timer resolution: begun and ended periods match.
TEST_F(PulseClockTest, WithoutAWindowTheClockStopsItselfAtTheEnd) {
    PLSetMessageWindow(nullptr);
    StartAt250(MakeBuffer(0, 1, 30, 250));
    EXPECT_EQ(PLAlreadyPlaying(), 1);
    RunThroughTick(40);
    EXPECT_FALSE(fake.TimerRunning());
    EXPECT_EQ(PLAlreadyPlaying(), 0);
    EXPECT_EQ(PLPlaybackMode(), 0);
    EXPECT_TRUE(fake.posted.empty());
    EXPECT_EQ(fake.beginPeriods, fake.endPeriods);
}

TEST_F(PulseClockTest, PlaybackGoesOnAcrossTheMillisecondCounterWrap) {
    // The counter wraps 51 ms after the start, between the note at tick 20 and the one at tick
    // 200.
    fake.now = 0xFFFFFFFFu - 50;
    PlaybackBuffer* buffer = MakeBuffer(0, 4, 240, 250);
    AddNote(buffer, 20, 60, 5);
    AddNote(buffer, 200, 61, 5);
    StartAt250(buffer);
    // RunThroughTick can't be used here: it compares absolute times, and a target past the wrap is
    // a small number that would end its loop at once.
    for (int i = 0; i < 100; ++i)
        fake.Tick(3);
    ASSERT_EQ(fake.NoteOns().size(), 2u);
    // The unsigned difference stays right across the wrap; the 67th callback, at 201 ms, reaches
    // tick 200.
    EXPECT_EQ(fake.NoteOns()[1].Time - start, 201u);
    auto played = [] { return PLPlaybackBeat() * 240 + PLPlaybackClock(); };
    EXPECT_EQ(played(), 3 + 99 * 3);

    // Time that runs backwards plays nothing and is not taken as a callback.
    fake.now -= 10;
    // Fires the timer at a time 10 ms before the last callback.
    fake.Tick(0);
    EXPECT_EQ(played(), 3 + 99 * 3);
    // Now the time is 3 ms past the last callback that counted, so three ticks run. Had the
    // backward call been taken as a callback, 13 would.
    fake.Tick(13);
    EXPECT_EQ(played(), 3 + 99 * 3 + 3);
}

// The scaled tempo is held between 10 and 400: half of 10 stays 10, and twice 300 becomes 400
// rather than 600.
TEST_F(PulseClockTest, TempoScaleAndClamp) {
    struct Case {
        int16_t numerator, denominator, tempo, expected;
    } cases[] = {{1, 2, 30, 15}, {1, 2, 10, 10}, {2, 1, 300, 400}, {3, 2, 100, 150}, {1, 1, 77, 77}};
    for (const Case& c : cases) {
        PLClearTempoPlaybackScale();
        PLAdjustTempoPlaybackScale(c.numerator, c.denominator);
        PLQueueUpPlaybackBuffer(MakeBuffer(0, 4, 240, c.tempo));
        EXPECT_EQ(PLPlaybackTempo(), c.expected) << c.numerator << "/" << c.denominator << " of " << c.tempo;
        PLStopTimer();
    }
    PLClearTempoPlaybackScale();
    PLQueueUpPlaybackBuffer(MakeBuffer(0, 4, 240, 30));
    // A new scale also acts on the measure already queued, without waiting for the next one.
    PLAdjustTempoPlaybackScale(1, 2);
    EXPECT_EQ(PLPlaybackTempo(), 15);
    float scale = 0;
    PLGetTempoPlaybackScale(&scale);
    EXPECT_FLOAT_EQ(scale, 0.5f);
    PLAdjustTempoPlaybackScale(0, 1);   // off, and the unscaled tempo at once
    EXPECT_EQ(PLPlaybackTempo(), 30);
    PLAdjustTempoPlaybackScale(1, 0);   // refused
    EXPECT_TRUE(fake.DebugContains("Assertion failed: FALSE, file pulse"));
    EXPECT_EQ(PLPlaybackTempo(), 30);
}

// A play byte of 255 plays each voice, or just the solo voice while solo is on. With 254 the note
// plays unless its voice is the solo voice, whether solo is on or not. The cases with 0 and 1 stay
// silent.
TEST_F(PulseClockTest, PlayFilterFollowsPlayBytesAndSolo) {
    struct Case {
        uint8_t play;
        uint8_t soloOn;
        uint8_t soloVoice;
        uint8_t voice;
        bool plays;
    } cases[] = {
        {255, 0, 0, 3, true},  {255, 1, 3, 3, true},  {255, 1, 2, 3, false},
        {254, 0, 3, 3, false}, {254, 0, 2, 3, true},  {254, 1, 2, 3, true},
        {0, 0, 0, 3, false},   {1, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        PulseUsePlatform(&fake);
        PLAssignPort(0, 0);
        PLSetupMIDI(0);
        fake.Clear();
        TrackSettings track = {};
        track.Play[3] = c.play;   // row 3 uses the fourth byte
        PLSetupTrack(9, &track);
        PlaybackBuffer* buffer = MakeBuffer(0, 4, 240, 250);
        // Track 9 with 3 in the two row bits, so that the play byte set above is the one
        // consulted.
        AddNote(buffer, 0, 60, 5, c.voice, 9 | 0xC0);
        PLQueueUpPlaybackBuffer(buffer);
        // Started directly, because the solo voice and the solo switch have to be passed along.
        PLStartTimer(0, 0, kPlaying, 0, c.soloVoice, c.soloOn);
        fake.Tick(3);
        EXPECT_EQ(fake.NoteOns().size(), c.plays ? 1u : 0u)
            << "play " << int(c.play) << " solo " << int(c.soloOn) << "/" << int(c.soloVoice) << " voice "
            << int(c.voice);
        PLStopTimer();
    }
}

TEST_F(PulseClockTest, EventKindsActThroughTheTrackSettings) {
    SetTrack(4, 1, 2);   // output B, transpose +2
    PlaybackBuffer* buffer = MakeBuffer(0, 4, 240, 250);
    AddNote(buffer, 0, 60, 5, 0, 4);
    // The offset is signed but travels in an unsigned byte: -3 is stored as 0xFD and has to come
    // back as -3.
    AddEvent(buffer, 1, kEventRowOffset, static_cast<uint8_t>(-3)).Track = 4 | 0x40;
    AddNote(buffer, 2, 60, 5, 1, 4 | 0x40);   // row 1: +2 -3
    AddNote(buffer, 2, 60, 5, 1, 4);          // row 0 keeps no offset
    // The message is sent on the channel of the event's Voice, not the one in its status byte:
    // 0xB7 with voice 5 goes out as 0xB5.
    PlaybackEvent& control = AddEvent(buffer, 3, kEventChannelMessage, 0xB7, 7, 100);
    control.Voice = 5;
    control.Track = 4;
    AddEvent(buffer, 4, kEventNote + 10, 60, 100, 0);   // unknown kind
    AddTempo(buffer, 5, 125);
    StartAt250(buffer);
    // From tick 5 on a tick lasts 2 ms, so this runs until 11 ms after the start and not to the
    // tenth tick.
    RunThroughTick(10);

    std::vector<uint32_t> messages;
    for (const SentMessage& m : fake.sent) {
        EXPECT_EQ(m.Device, 1) << std::hex << m.Message;
        if ((m.Message & 0xF0) != 0x80)
            messages.push_back(m.Message);
    }
    EXPECT_EQ(messages, (std::vector<uint32_t>{0x90u | (62u << 8) | (100u << 16), 0x91u | (59u << 8) | (100u << 16),
                                               0x91u | (62u << 8) | (100u << 16), 0xB5u | (7u << 8) | (100u << 16)}));
    EXPECT_EQ(PLPlaybackTempo(), 125);
    TrackSettings settings = {};
    PLGetTrackSettings(4, &settings);
    // The event changes the track's settings themselves, so the offset outlasts the measure.
    EXPECT_EQ(settings.RowOffset[1], -3);
}

// A note moved out of 0-127 by the transposition and the row offset has no
// MIDI number: nothing of it is sent (a number of 128 or more would reach the
// port as a status byte), its release neither, and no key shows it.
TEST_F(PulseClockTest, ANoteTransposedOutOfTheMidiRangeSendsNothing) {
    struct Case {
        uint8_t note;
        int8_t transpose;
        int8_t rowOffset;
        int sounding;   // -1: not sent
    } cases[] = {
        {120, 7, 0, 127},      // the highest note
        {120, 8, 0, -1},       // 128
        {120, 10, 0, -1},      // 130: was sent as 0x82
        {100, 127, 127, -1},   // 354: was sent as 98
        {3, 0, -3, 0},         // the lowest note
        {3, 0, -4, -1},        // -1: was sent as 255
        {60, -128, 0, -1},
        {200, -100, 0, 100},   // a stored number above 127 brought into range
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.note) << " " << int(c.transpose) << " " << int(c.rowOffset));
        SetTrack(0, 0, c.transpose);
        PlaybackBuffer* buffer = MakeBuffer(0, 4, 240, 250);
        // Row 1 of track 0 gets its offset at tick 0, before the note that uses it at tick 1.
        AddEvent(buffer, 0, kEventRowOffset, static_cast<uint8_t>(c.rowOffset)).Track = 0x40;
        AddNote(buffer, 1, c.note, 5, 0, 0x40);
        AddNote(buffer, 2, 64, 5, 0, 1);   // another track plays on
        StartAt250(buffer);
        RunThroughTick(20);
        PLStopTimer();

        std::vector<uint32_t> sent;
        for (const SentMessage& m : fake.sent)
            sent.push_back(m.Message);
        std::vector<uint32_t> expected;
        if (c.sounding >= 0)
            expected.push_back(0x90u | (uint32_t(c.sounding) << 8) | (100u << 16));
        // The note of track 1 must appear in each case; it shows that a dropped note does not stop
        // the events after it.
        expected.push_back(0x90u | (64u << 8) | (100u << 16));
        if (c.sounding >= 0)
            expected.push_back(0x80u | (uint32_t(c.sounding) << 8) | (64u << 16));
        expected.push_back(0x80u | (64u << 8) | (64u << 16));
        EXPECT_EQ(sent, expected);

        int16_t position = 0;
        KeyEntry entry = {};
        std::vector<int> keys;
        // Releases are listed as negative numbers. For note 0 the two look alike, and the expected
        // list is built the same way.
        while (PLGetKeyEntry(&position, &entry))
            keys.push_back(entry.On ? entry.Note : -entry.Note);
        if (c.sounding >= 0)
            EXPECT_EQ(keys, (std::vector<int>{c.sounding, 64, -c.sounding, -64}));
        else
            EXPECT_EQ(keys, (std::vector<int>{64, -64}));
        // Empties the ring of played keys too, so the next case can read from position 0 again.
        PLTurnNotesOff();
        fake.Clear();
        SetTrack(0, 0, 0);
    }
}

TEST_F(PulseClockTest, PlayedKeysRingRecordsNotesAndChecksTheReadPosition) {
    PlaybackBuffer* buffer = MakeBuffer(0, 4, 240, 250);
    AddNote(buffer, 0, 60, 3, 0, 2 | 0x40).KeyTag = 9;
    AddNote(buffer, 1, 64, 20, 0, 5).KeyTag = 4;
    StartAt250(buffer);
    RunThroughTick(6);

    KeyEntry entry = {};
    // Valid positions are 0 to 127. Any other is refused and moved to the place of the next entry,
    // here 3 after two note-ons and one release.
    for (int16_t outside : {int16_t(-1), int16_t(128), int16_t(-32768)}) {
        int16_t position = outside;
        EXPECT_EQ(PLGetKeyEntry(&position, &entry), 0) << outside;
        EXPECT_EQ(position, 3) << outside;   // brought to the write position
    }
    int16_t position = 0;
    std::vector<std::vector<int>> keys;
    while (PLGetKeyEntry(&position, &entry))
        keys.push_back({entry.On, entry.Note, entry.Track, entry.On ? entry.KeyTag : -1});
    EXPECT_EQ(keys, (std::vector<std::vector<int>>{{1, 60, 0x42, 9}, {1, 64, 5, 4}, {0, 60, 0x42, -1}}));
    EXPECT_EQ(position, 3);

    PLStopTimer();
    fake.Clear();
    // Note 64 started at tick 1 with 20 ticks to go, so its release is still owed when the clock
    // stops at tick 6.
    PLTurnNotesOff();   // the pending note 64 ends now, without a key entry
    ASSERT_EQ(fake.sent.size(), 1u);
    EXPECT_EQ(fake.sent[0].Message, 0x80u | (64u << 8) | (64u << 16));
    position = 0;
    EXPECT_EQ(PLGetKeyEntry(&position, &entry), 0);
    EXPECT_EQ(position, 0);
}

// The 140 entries overrun the ring by 12, so the next one would be written at position 12.
TEST_F(PulseClockTest, KeyRingWrapsAfter128Entries) {
    PlaybackBuffer* buffer = MakeBuffer(0, 4, 240, 250);
    for (int i = 0; i < 70; ++i)
        AddNote(buffer, static_cast<int16_t>(i), static_cast<uint8_t>(i), 1);
    StartAt250(buffer);
    RunThroughTick(75);
    KeyEntry entry = {};
    int16_t position = 140 % 128;   // 70 note-ons and 70 note-offs written
    // A read position equal to the write position means nothing new, even though the ring is full
    // of older entries.
    EXPECT_EQ(PLGetKeyEntry(&position, &entry), 0);
    // Position 13 still holds an entry from the first round, which is returned and stepped over.
    position = 13;
    ASSERT_EQ(PLGetKeyEntry(&position, &entry), 1);
    EXPECT_EQ(position, 14);
}

TEST_F(PulseClockTest, MessagesGoOnlyToOpenOutputs) {
    // Outputs -2 and 2 do not exist, so of these three messages only the one for output 1 is sent.
    PLSendMIDIMessage(-2, 0x90, 60, 100);
    PLSendMIDIMessage(2, 0x90, 60, 100);
    PLSendMIDIMessage(1, 0x91, 61, 100);
    ASSERT_EQ(fake.sent.size(), 1u);
    EXPECT_EQ(fake.sent[0].Device, 1);

    PLShutDownMIDI(kPortOutputB);
    SetTrack(1, 1, 0);
    PlaybackBuffer* buffer = MakeBuffer(0, 4, 240, 250);
    AddNote(buffer, 0, 60, 2, 0, 1);   // output B is closed: silent, nothing pending
    AddNote(buffer, 0, 62, 2, 0, 0);
    StartAt250(buffer);
    RunThroughTick(5);
    // The direct message from above, then the note-on and release of note 62.
    EXPECT_EQ(fake.sent.size(), 1u + 2u);
    KeyEntry entry = {};
    int16_t position = 0;
    int entries = 0;
    while (PLGetKeyEntry(&position, &entry))
        ++entries;
    // The note for the closed output leaves no key entries either; the two belong to note 62.
    EXPECT_EQ(entries, 2);
}

TEST_F(PulseClockTest, ClicksOnEveryBeatEndAfterTheirDuration) {
    ClickSettings click = MidiClick(20);
    PLSetupClick(&click);
    PLTurnOnClick(1);
    EXPECT_EQ(PLClickIsOn(), 1);
    StartAt250(MakeBuffer(0, 3, 100, 250));
    // Tick 299 is the last of the measure, 3 * 100 ticks long. Each later beat falls on a callback
    // of its own, so its click ends exactly 20 ticks after it.
    RunThroughTick(299);
    std::vector<std::vector<uint32_t>> clicks;   // device, pitch, velocity, tick
    for (const SentMessage& m : fake.sent)
        clicks.push_back({static_cast<uint32_t>(m.Device), (m.Message >> 8) & 0xFF, m.Message >> 16, TickAt(m.Time)});
    // The first callback runs ticks 0..2 at once; the click lasts 20 ms from then.
    EXPECT_EQ(clicks, (std::vector<std::vector<uint32_t>>{{0, 76, 110, 2},
                                                          {0, 76, 0, 22},
                                                          {1, 77, 90, 100},
                                                          {1, 77, 0, 120},
                                                          {1, 77, 90, 200},
                                                          {1, 77, 0, 220}}));
}

// The release must come in the same callback or in the next one, a millisecond later, or the click
// would hang.
TEST_F(PulseClockTest, AClickOfNoDurationStillEnds) {
    ClickSettings click = MidiClick(0);
    PLSetupClick(&click);
    PLTurnOnClick(1);
    StartAt250(MakeBuffer(0, 1, 100, 250));
    RunThroughTick(10);
    std::vector<SentMessage> clicks = fake.SentWithStatus(0x99);
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(clicks[1].Message >> 16, 0u);
    EXPECT_LE(clicks[1].Time - clicks[0].Time, 1u);
}

TEST_F(PulseClockTest, SpeakerClickSoundsTheClickPitch) {
    ClickSettings click = MidiClick(10);
    // Device 0 clicks on the speaker instead of a MIDI output. Pitches become frequencies: 69 is
    // 440 Hz, and 81, an octave higher, is 880 Hz.
    click.Device = 0;
    click.Bar.Pitch = 69;
    click.Beat.Pitch = 81;
    PLSetupClick(&click);
    PLTurnOnClick(1);
    StartAt250(MakeBuffer(0, 2, 100, 250));
    RunThroughTick(150);
    EXPECT_EQ(fake.speakerTones, (std::vector<uint32_t>{440, 880}));
    EXPECT_EQ(fake.speakerOffs, 2);
    EXPECT_TRUE(fake.sent.empty());
}

TEST_F(PulseClockTest, AFullNotePoolEndsTheOldestNote) {
    PlaybackBuffer* buffer = MakeBuffer(0, 4, 240, 250);
    // Pitch and channel together differ for each of the 257 notes, so a release names exactly one
    // of them. They start on ticks 0 to 2 and last 500 ticks, so none ends by itself before tick
    // 3.
    for (int i = 0; i < 257; ++i)
        AddNote(buffer, static_cast<int16_t>(i / 100), static_cast<uint8_t>(i % 128), 500,
                static_cast<uint8_t>(i / 128));
    StartAt250(buffer);
    RunThroughTick(3);
    ASSERT_EQ(fake.NoteOns().size(), 257u);
    ASSERT_EQ(fake.NoteOffs().size(), 1u);
    EXPECT_EQ(fake.NoteOffs()[0].Message, 0x80u | (0u << 8) | (64u << 16));   // the first note
    fake.Clear();
    PLTurnNotesOff();
    // The pool holds 256 notes: the 257th pushed out the first, and the rest are still sounding.
    EXPECT_EQ(fake.NoteOffs().size(), 256u);
}

// With both outputs on device 0 the start byte and the clock must go out once, or the device would
// count double time.
TEST_F(PulseClockTest, StartByteGoesToEachSyncOutputOnce) {
    struct Case {
        int16_t deviceB;
        size_t expected;
    } cases[] = {{1, 2}, {0, 1}};
    for (const Case& c : cases) {
        PulseUsePlatform(&fake);
        PLAssignPort(0, 0);
        PLAssignPort(1, c.deviceB);
        PLSetupMIDI(0);
        PLSetupMIDI(1);
        PLSetSendSync(0, 1);
        PLSetSendSync(1, 1);
        fake.Clear();
        PLQueueUpPlaybackBuffer(MakeBuffer(0, 4, 240, 250));
        PLStartTimer(0xFA, 0, kPlaying, 0, 0, 0);
        EXPECT_EQ(fake.SentWithStatus(0xFA).size(), c.expected) << "device B " << c.deviceB;
        // The callback runs ticks 0 to 2, and only tick 0 sends a clock, so the count per device
        // is one here as well.
        fake.Tick(3);
        EXPECT_EQ(fake.SentWithStatus(0xF8).size(), c.expected) << "device B " << c.deviceB;
        PLStopTimer();
    }
}

// The only measure is over after 10 ticks. While recording, an empty queue does not stop the
// clock; it reports the lack, idles, and plays the next measure once that is queued.
TEST_F(PulseClockTest, RecordingWithAnEmptyQueueIdlesAndSaysSo) {
    StartAt250(MakeBuffer(0, 1, 10, 250), 0, kRecording);
    RunThroughTick(20);
    EXPECT_FALSE(fake.DebugContains("Assertion failed: playbackMode == kRecording, file pulse"));
    EXPECT_TRUE(fake.DebugContains("MIDIClockHandler: measures failed to be created when in record mode\n"));
    EXPECT_EQ(PLPlaybackMode(), kRecording);
    EXPECT_EQ(PLAlreadyPlaying(), 1);
    PLQueueUpPlaybackBuffer(MakeBuffer(1, 1, 10, 250));
    fake.Tick(5);
    EXPECT_EQ(PLPlaybackMeasure(), 1);
}

TEST_F(PulseClockTest, ATimerThatFailsLeavesTheClockStopped) {
    // StartTimer of the fake then returns 0, which the clock must take as a failure and not as a
    // timer id.
    fake.timerFails = true;
    StartAt250(MakeBuffer(0));
    EXPECT_TRUE(fake.DebugContains("StartTimer: timeSetEvent failed\n"));
    EXPECT_EQ(PLAlreadyPlaying(), 0);
    fake.timerFails = false;
    fake.minimumPeriod = 5;
    Start();
    EXPECT_EQ(fake.timerPeriod, 5u);   // raised to the system's minimum
}

TEST_F(PulseClockTest, SettersRefuseWhatIsOutOfRange) {
    TrackSettings settings = {};
    settings.Transpose = 5;
    PLSetupTrack(64, &settings);
    PLSetupTrack(-1, &settings);
    PLSetupTrack(3, nullptr);
    TrackSettings out = {};
    // A value the library would not write, to show that a refused read leaves the caller's
    // structure alone.
    out.Transpose = 99;
    PLGetTrackSettings(64, &out);
    EXPECT_EQ(out.Transpose, 99);
    PLSetSendSync(2, 1);
    EXPECT_EQ(PLSendSyncSetting(2), 0);
    EXPECT_EQ(PLSendSyncSetting(0), 0);
    PLAssignPort(4, 3);
    EXPECT_EQ(PLPortAssignment(-1), kDeviceNone);
    PLSetupClick(nullptr);
    PLSetupThru(nullptr);
    PLGetTempoPlaybackScale(nullptr);
    EXPECT_EQ(PLGetKeyEntry(nullptr, nullptr), 0);
    // Twelve calls above are refused, each with one message; PLSendSyncSetting(0) is valid and
    // adds none.
    EXPECT_EQ(std::count_if(fake.debug.begin(), fake.debug.end(),
                            [](const std::string& s) { return s.find("Assertion failed: FALSE, file pulse") == 0; }),
              12);
}

TEST_F(PulseClockTest, SettingsKeepTheirValues) {
    ClickSettings click = MidiClick(33);
    // Reserved bytes must come back unchanged too, since the whole structures are compared.
    click.Reserved1 = 7;
    PLSetupClick(&click);
    ClickSettings clickOut = {};
    PLGetClickSettings(&clickOut);
    EXPECT_EQ(std::memcmp(&click, &clickOut, sizeof click), 0);
    ThruSettings thru = {1, 0x0F, 0xF0};
    PLSetupThru(&thru);
    ThruSettings thruOut = {};
    PLGetThruSettings(&thruOut);
    EXPECT_EQ(std::memcmp(&thru, &thruOut, sizeof thru), 0);
    PLTurnOnThru(1);
    EXPECT_EQ(PLThruIsOn(), 1);
    PLSetNewDataMessageInterval(1500);
    EXPECT_EQ(PLNewDataMessageInterval(), 1500);
    EXPECT_EQ(PLGetMessageWindow(), window);
    PLAssignPort(2, -1);
    EXPECT_EQ(PLPortAssignment(2), -1);
    // Starting and stopping the clock must not disturb the click and thru settings, so they are
    // read once more afterwards.
    StartAt250(MakeBuffer(0));
    PLStopTimer();
    PLGetClickSettings(&clickOut);
    EXPECT_EQ(std::memcmp(&click, &clickOut, sizeof click), 0);
    EXPECT_EQ(PLThruIsOn(), 1);
    EXPECT_EQ(PLSyncMode(), 0);
}

}  // namespace
