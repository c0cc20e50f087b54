// The transport: start bytes and song positions, count-in, the caret moved by
// an external song position and put back at the stop, the tempo scale kept,
// and following an external sequencer's clock.

#include "PlaybackFixture.h"

#include <algorithm>

#include "frame/Frame.h"

namespace {

// Drives the transport over a fake device whose clock moves only when a test moves it, then reads
// back the messages sent, the caret and the tempos. SetUp gives measure m one note of pitch 60 +
// m, so the pitches heard tell which measures played and in what order. Notifications pile up in
// fake.posted and reach the program through Answer, which keeps its place in an index owned by the
// test. A test that calls fake.Clear and goes on serving must set that index back to 0.
constexpr int kSyncDevice = 5;

class PlaybackTransport : public PlaybackFixture {
protected:
    HWND window = nullptr;

    void SetUp() override
    {
        PlaybackFixture::SetUp();
        window = CreateWindowW(L"STATIC", L"score", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ActiveScoreWindow = window;
        SetStaves({1});
        PlayingStaff(0, 0);
        CurrentSettings->HumanizeVelocities = 0;
        Measures(6);
        for (int16_t m = 0; m < 6; ++m)
            Place(m, Note(0, static_cast<uint8_t>(60 + m), 3));
        PLSetSendSync(0, 1);
        SyncSource = 0;
        PrerollClick = 0;
        ClickOnlyWhenRecording = 0;
    }

    // Playing is stopped while the window still exists, and ActiveScoreWindow is cleared before
    // DestroyWindow so that it never holds a dead handle. The sync source and pre-roll are globals
    // and would otherwise carry over into the next test.
    void TearDown() override
    {
        StopPlayback();
        PlaybackRunning = 0;
        SyncSource = 0;
        PrerollClick = 0;
        ActiveScoreWindow = nullptr;
        DestroyWindow(window);
        PlaybackFixture::TearDown();
    }

    // SetPlaybackCaret takes no arguments, so the view's caret has to be written before the call.
    static void Caret(int16_t measure, uint16_t time)
    {
        CurrentView->caretMeasure = static_cast<uint16_t>(measure);
        CurrentView->caretTime = time;
        SetPlaybackCaret();
    }

    // Compares the whole status byte, channel included: 0xB0 finds controllers on channel 0 only.
    // The full messages come back so that callers can check the data bytes.
    std::vector<uint32_t> SentStatus(uint8_t status) const
    {
        std::vector<uint32_t> found;
        for (const SentMessage& m : fake.sent)
            if ((m.Message & 0xFF) == status)
                found.push_back(m.Message);
        return found;
    }

    // Serves the library's notifications as the score window does, for a
    // while or until playing stops.
    void Serve(uint32_t milliseconds, size_t* handled)
    {
        for (uint32_t passed = 0; passed < milliseconds; passed += 3) {
            fake.Run(3);
            Answer(handled);
            if (!PlaybackRunning)
                return;
        }
    }

    // The size is read again on each pass, so notifications posted by a handler are served in the
    // same call. The beat notifications fall to the default case, so the caret does not follow
    // playing here.
    void Answer(size_t* handled)
    {
        for (; *handled < fake.posted.size(); ++*handled) {
            // A copy, so that p stays valid even if a handler adds to the list.
            const PostedMessage p = fake.posted[*handled];
            switch (p.Message) {
            case kPulseDataRequestMessage:
                QueueMorePlayback(PlaybackLeadMilliseconds());
                break;
            case kPulseSongPositionMessage:
                LocateSongPosition(static_cast<int32_t>(p.WParam));
                break;
            // Both notifications toggle: whichever arrives stops a running transport and starts a
            // stopped one.
            case kPulseStopMessage:
            case kPulseExternalStartMessage:
                if (PlaybackRunning)
                    StopPlayback();
                else
                    StartPlayback(0);
                break;
            default:
                break;
            }
        }
    }

    std::vector<int> NoteOnPitches() const
    {
        std::vector<int> pitches;
        for (const SentMessage& m : fake.NoteOns())
            pitches.push_back(static_cast<int>((m.Message >> 8) & 0x7F));
        return pitches;
    }
};

TEST_F(PlaybackTransport, StartBytesAndSongPositionsBySyncSource)
{
    struct Case {
        int32_t sync;
        int16_t measure;
        uint16_t time;
        // Status in the low byte, sixteenths above it: measure 3 is 3 * 960 / 60 = 48. Position 0
        // still gives 0xF2, which leaves 0 free to mean none. The positions stay below 128 and so
        // fit the first data byte.
        uint32_t songPosition;   // 0: none sent
        uint8_t startByte;       // 0: none
        bool queued;
    } cases[] = {
        {0, 0, 0, 0xF2 | (0 << 8), 0xFA, true},
        {0, 3, 0, 0xF2 | (48 << 8), 0xFB, true},
        {0, 0, 240, 0xF2 | (4 << 8), 0xFB, true},
        {1, 3, 0, 0, 0, true},
        {2, 3, 0, 0xF2 | (48 << 8), 0, false},   // the library sends no start byte while it follows
        {3, 3, 0, 0xF2 | (48 << 8), 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "sync " << c.sync << ", measure " << c.measure << ", time " << c.time);
        SyncSource = c.sync;
        Caret(c.measure, c.time);
        // Preset to -1 so that a value of 0 or more afterwards can only come from this start, not
        // from the case before.
        NextRenderMeasure = -1;
        fake.Clear();
        ASSERT_EQ(StartPlayback(0), 1);
        EXPECT_EQ(PlaybackRunning, 1);
        const auto positions = SentStatus(0xF2);
        if (c.songPosition) {
            ASSERT_EQ(positions.size(), 1u);
            EXPECT_EQ(positions[0], c.songPosition);
        } else {
            EXPECT_TRUE(positions.empty());
        }
        EXPECT_EQ(SentStatus(0xFA).size(), c.startByte == 0xFA ? 1u : 0u);
        EXPECT_EQ(SentStatus(0xFB).size(), c.startByte == 0xFB ? 1u : 0u);
        EXPECT_EQ(NextRenderMeasure >= 0, c.queued) << "buffers filled at the start";
        if (c.sync == 0) {
            // A measure lasts 2000 ms at 120, so 30 ms can hold only the first note.
            fake.Run(30);
            EXPECT_EQ(NoteOnPitches(), (std::vector<int>{60 + c.measure})) << "the caret's measure plays first";
        }
        StopPlayback();
        EXPECT_EQ(PlaybackRunning, 0);
        EXPECT_EQ(SentStatus(0xFC).size(), 1u) << "Stop goes where sync is sent";
    }
}

TEST_F(PlaybackTransport, CountInBeforeAMeasureStart)
{
    struct Case {
        const char* what;
        uint8_t preroll;
        uint16_t pickup;      // length of measure 0; 0: a full measure
        uint16_t caretTime;
        // A pickup shortens the count-in by its own length, 960 - 240 = 720, so that both together
        // fill one measure. A caret inside the measure gets none, and the measure's first note
        // still sounds at once.
        int countIn;          // ticks before measure 0's first note
    } cases[] = {
        {"no pre-roll", 0, 0, 0, 0},
        {"a measure", 1, 0, 0, 960},
        {"pickup of 240 before 960", 1, 240, 0, 720},
        {"inside the measure", 1, 0, 240, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PrerollClick = c.preroll;
        MeasureAttributes& a = DocumentMeasure(0)->attr;
        // Set for every case, because the measure keeps what the previous case wrote.
        a.measureTicks = c.pickup ? c.pickup : 960;
        a.flags = c.pickup ? kMeasurePickup : 0;
        Caret(0, c.caretTime);
        fake.Clear();
        const uint32_t begin = fake.now;
        ASSERT_EQ(StartPlayback(0), 1);
        // Gives up after 3000 ms, which is longer than the longest count-in of 2000 ms.
        for (int i = 0; i < 1000 && NoteOnPitches().empty(); ++i)
            fake.Run(3);
        ASSERT_EQ(NoteOnPitches(), (std::vector<int>{60}));
        // A beat of 240 ticks lasts 500 ms at 120, or 250 / 120 ms a tick: 960 ticks are 2000 ms
        // and 720 are 1500 ms.
        EXPECT_NEAR(double(fake.NoteOns()[0].Time - begin), c.countIn * 250.0 / 120, 4.0);
        StopPlayback();
    }
}

TEST_F(PlaybackTransport, StopPutsTheCaretBackAndKeepsTheTempoScale)
{
    Place(2, Tempo(480, 90));
    Caret(2, 250);
    ASSERT_EQ(StartPlayback(0), 1);
    PLAdjustTempoPlaybackScale(6, 5);   // the tempo window at 120 percent while playing
    size_t handled = 0;
    Serve(3000, &handled);
    CurrentView->caretMeasure = 3;      // followed by the beats
    StopPlayback();
    EXPECT_EQ(CurrentView->caretMeasure, 2);
    EXPECT_EQ(CurrentView->caretTime, 250);
    // The stop writes the scale into the score: 120 * 6 / 5 = 144 here, and 90 * 6 / 5 = 108 for
    // the change in measure 2. The library's scale then reads 0, so the factor is not applied
    // twice.
    EXPECT_EQ(DocumentMeasure(0)->attr.tempo, 144);
    const uint8_t* change = FindLive(DocumentMeasure(2), [](const uint8_t* r) { return EventKind(r) == KindTempo; });
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(TempoChangeValue(change), 108);
    // Starts at -1 so that reading 0 proves the call wrote it.
    float scale = -1;
    PLGetTempoPlaybackScale(&scale);
    EXPECT_EQ(scale, 0.0f);
    EXPECT_EQ(SentStatus(0xB0).size() >= 1u, true);
    bool allNotesOff = false;
    for (uint32_t m : SentStatus(0xB0))
        allNotesOff |= ((m >> 8) & 0xFF) == 123;
    EXPECT_TRUE(allNotesOff) << "Stop silences every channel";
}

TEST_F(PlaybackTransport, SongPositionsPlaceTheCaret)
{
    SyncSource = 1;   // no position echoed back
    // A sixteenth is 60 ticks: 17 gives 1020, which is measure 1, tick 60. Position 500 lies past
    // the six measures and is held at the last tick of the last one.
    struct Case {
        int32_t sixteenths;
        int16_t measure;
        uint16_t time;
    } cases[] = {{0, 0, 0}, {17, 1, 60}, {16, 1, 0}, {95, 5, 900}, {500, 5, 959}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sixteenths);
        LocateSongPosition(c.sixteenths);
        EXPECT_EQ(CurrentView->caretMeasure, c.measure);
        EXPECT_EQ(CurrentView->caretTime, c.time);
        EXPECT_EQ(PlayStartTick, c.time);
    }
    EXPECT_TRUE(SentStatus(0xF2).empty());

    // Rounds up to the next multiple of ten ticks, one MIDI clock: 61 becomes 70, and 70 stays.
    // 955 becomes 960, the start of the next measure; the last measure has no next one, so the
    // caret stops at 959.
    struct Round {
        int16_t measure;
        uint16_t time, measureAfter, timeAfter;
    } rounds[] = {{0, 61, 0, 70}, {0, 70, 0, 70}, {0, 235, 0, 240}, {0, 955, 1, 0}, {5, 955, 5, 959}};
    for (const Round& r : rounds) {
        SCOPED_TRACE(r.time);
        CurrentView->caretMeasure = static_cast<uint16_t>(r.measure);
        CurrentView->caretTime = r.time;
        RoundPlayStartToClock();
        EXPECT_EQ(CurrentView->caretMeasure, r.measureAfter);
        EXPECT_EQ(CurrentView->caretTime, r.timeAfter);
    }
}

TEST_F(PlaybackTransport, FollowsAnExternalSequencer)
{
    SyncSource = 1;
    PLSetMessageWindow(window);   // the score window hears the external sequencer while stopped
    PLAssignPort(kPortSyncInput, kSyncDevice);
    ASSERT_EQ(PLSetupMIDI(kPortSyncInput), 0);
    size_t handled = 0;
    // Notifications are served right after each message, so a Continue or Stop has taken effect by
    // the time the call returns.
    auto receive = [&](uint32_t message) {
        fake.Receive(kSyncDevice, message);
        Answer(&handled);
    };
    // One MIDI clock is ten ticks: 20.8 ms at tempo 120.
    auto clocks = [&](int count) {
        for (int i = 0; i < count; ++i) {
            // Adds to the time without fake.Run, which leaves the received clocks to move the
            // music.
            fake.now += 21;
            receive(0xF8);
        }
    };

    // Song position 17 while stopped, then Continue.
    receive(0xF2 | (17 << 8));
    EXPECT_EQ(CurrentView->caretMeasure, 1);
    EXPECT_EQ(CurrentView->caretTime, 60);
    receive(0xFB);
    ASSERT_EQ(PlaybackRunning, 1);
    fake.Clear();
    handled = 0;   // the posted messages went with it
    clocks(1);
    EXPECT_EQ(NoteOnPitches(), (std::vector<int>{61})) << "measure 1 from its first tick";
    // A measure is 96 clocks. With the one above this makes 192, the last clock of measure 2; the
    // 193rd begins measure 3.
    clocks(96 * 2 - 1);
    EXPECT_EQ(NoteOnPitches(), (std::vector<int>{61, 62})) << "each measure once, on the clocks";
    clocks(1);
    EXPECT_EQ(NoteOnPitches(), (std::vector<int>{61, 62, 63}));

    // A song position while following restarts there.
    fake.Clear();
    handled = 0;   // the posted messages went with it
    receive(0xF2 | (16 * 5 << 8));
    clocks(1);
    EXPECT_EQ(NoteOnPitches(), (std::vector<int>{65}));
    EXPECT_EQ(PLPlaybackMeasure(), 5);

    receive(0xFC);
    EXPECT_EQ(PlaybackRunning, 0) << "an external Stop stops";
    // The stop leaves the caret on a clock boundary, a multiple of ten ticks.
    EXPECT_EQ(CurrentView->caretTime % 10, 0);
}

} // namespace
