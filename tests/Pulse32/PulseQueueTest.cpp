// The playback buffer queue: handing out, queueing, forcing, the queued-time
// estimate and the data request.
#include "PulseFixture.h"

namespace {

using PulseQueueTest = PulseTest;

// One measure is 960 ticks of 250000 / 120 = 2083.33 us, so 2000 ms. No request at a threshold of
// 1999 and one at 2000 pin the estimate exactly, and show that a queued time equal to the
// threshold already counts as low.
TEST_F(PulseQueueTest, OneMeasureAtTempo120CountsAs2000Milliseconds) {
    for (int16_t threshold : {1999, 2000}) {
        PulseUsePlatform(&fake);
        PLSetMessageWindow(window);
        fake.Clear();
        PLSetNewDataMessageInterval(threshold);
        PLQueueUpPlaybackBuffer(MakeBuffer(0));
        Start();
        fake.Tick(3);
        EXPECT_EQ(fake.PostedCount(kPulseDataRequestMessage), threshold == 2000 ? 1 : 0)
            << "threshold " << threshold;
    }
}

TEST_F(PulseQueueTest, OneDataRequestUntilTheProgramQueuesAgain) {
    // The 2000 ms queued are under the threshold from the start, so the first request is due at
    // once and the rest of the run must stay quiet.
    PLSetNewDataMessageInterval(3000);
    PLQueueUpPlaybackBuffer(MakeBuffer(0));
    Start();
    fake.Run(900);
    EXPECT_EQ(fake.PostedCount(kPulseDataRequestMessage), 1);
    PLQueueUpPlaybackBuffer(MakeBuffer(1));
    // The second buffer brings the remaining time to about 3100 ms, so the next request falls due
    // roughly 100 ms into this run.
    fake.Run(900);
    EXPECT_EQ(fake.PostedCount(kPulseDataRequestMessage), 2);
}

TEST_F(PulseQueueTest, DataRequestStaysSingleAfterLongUptime) {
    // Past 2^31 milliseconds of uptime the request must not repeat on every callback.
    fake.now = 0x80000100u;
    PLSetNewDataMessageInterval(3000);
    PLQueueUpPlaybackBuffer(MakeBuffer(0));
    Start();
    fake.Run(900);
    EXPECT_EQ(fake.PostedCount(kPulseDataRequestMessage), 1);
}

TEST_F(PulseQueueTest, DataRequestDeadlineHoldsAcrossCounterWrap) {
    fake.now = 0xFFFFF000u;   // the counter wraps 4096 ms after the start
    PLQueueUpPlaybackBuffer(MakeBuffer(0));
    PLQueueUpPlaybackBuffer(MakeBuffer(1));   // 4000 ms queued, threshold 500
    uint32_t start = fake.now;
    Start();
    // The request is due at 4000 - 500 = 3500 ms. The two runs stop at 3300 and 3900 ms, one on
    // each side of it.
    fake.Run(3300);
    EXPECT_EQ(fake.PostedCount(kPulseDataRequestMessage), 0);
    fake.Run(600);
    ASSERT_EQ(fake.PostedCount(kPulseDataRequestMessage), 1);
    uint32_t at = fake.posted.back().Time - start;   // modular
    EXPECT_GE(at, 3400u);
    EXPECT_LE(at, 3600u);
}

TEST_F(PulseQueueTest, QueueingIntoAnEmptyQueueMakesTheBufferCurrent) {
    PlaybackBuffer* buffer = MakeBuffer(7, 3, 240, 500);
    buffer->StartBeat = 2;
    buffer->StartClock = 5;
    // The clock is never started here: the position and tempo must be readable as soon as the
    // buffer is queued.
    PLQueueUpPlaybackBuffer(buffer);
    EXPECT_EQ(PLPlaybackMeasure(), 7);
    EXPECT_EQ(PLPlaybackBeat(), 2);
    EXPECT_EQ(PLPlaybackClock(), 5);
    EXPECT_EQ(PLPlaybackTempo(), 400);   // clamped
}

TEST_F(PulseQueueTest, ForcingWhileStoppedMakesTheBufferTheHead) {
    PlaybackBuffer* buffer = MakeBuffer(12, 4, 240, 250);
    AddNote(buffer, 0, 60, 10);
    // With no clock running there is no tick to carry out a switch, so the buffer has to become
    // the head within this call.
    PLForceNextPlaybackBuffer(buffer);
    EXPECT_EQ(PLPlaybackMeasure(), 12);
    Start();
    fake.Tick(3);
    ASSERT_EQ(fake.NoteOns().size(), 1u);
    EXPECT_EQ(PLPlaybackMeasure(), 12);   // no pending switch
}

TEST_F(PulseQueueTest, ForcingWhilePlayingFreesTheBuffersBehindInOrder) {
    PlaybackBuffer* playing = MakeBuffer(0);
    PlaybackBuffer* behind[3] = {MakeBuffer(1), MakeBuffer(2), MakeBuffer(3)};
    PlaybackBuffer* forced = MakeBuffer(40);
    // These two are put on the free list first, to show where buffers freed later by the force are
    // placed relative to them.
    PlaybackBuffer* older[2] = {MakeBuffer(90), MakeBuffer(91)};
    PLQueueUpPlaybackBuffer(older[0]);
    PLQueueUpPlaybackBuffer(older[1]);
    PLStopTimer();   // both go to the free list

    PLQueueUpPlaybackBuffer(playing);
    for (PlaybackBuffer* b : behind)
        PLQueueUpPlaybackBuffer(b);
    Start();
    fake.Tick(3);
    // The buffer being played has to stay until the switch, so only the three waiting behind it
    // are freed now.
    PLForceNextPlaybackBuffer(forced);

    PlaybackBuffer* next = nullptr;
    // The freed chain goes in front of the buffers that were already free and keeps its queue
    // order. Each call takes one buffer off the list, so the order of these checks matters.
    EXPECT_EQ(PLNewPlaybackBuffer(&next), behind[0]);
    EXPECT_EQ(next, behind[0]);
    EXPECT_EQ(PLNewPlaybackBuffer(nullptr), behind[1]);
    EXPECT_EQ(PLNewPlaybackBuffer(nullptr), behind[2]);
    EXPECT_EQ(PLNewPlaybackBuffer(nullptr), older[0]);
    EXPECT_EQ(PLNewPlaybackBuffer(nullptr), older[1]);

    EXPECT_EQ(PLPlaybackMeasure(), 0);
    fake.Tick(3);   // the switch happens on the next tick
    EXPECT_EQ(PLPlaybackMeasure(), 40);
    // The old head is handed back only once the clock has left it. The earlier calls emptied the
    // free list, so it is the next one out.
    EXPECT_EQ(PLNewPlaybackBuffer(nullptr), playing);
}

// The weights are ticks, not milliseconds: 480 ticks at 60 and 480 at 120 give 90. Ticks before
// the start add nothing, yet the divisor stays the whole measure: (380 * 120 + 480 * 60) / 960 =
// 77.5, cut to 77. The last case is (959 * 400 + 10) / 960 = 399.6, cut to 399.
TEST_F(PulseQueueTest, AverageTempoIsTimeWeighted) {
    struct Case {
        int16_t startClock;
        int16_t tempo;
        int16_t changeAt;     // -1: no tempo event
        int16_t changeTo;
        int32_t expected;
    } cases[] = {
        {0, 120, -1, 0, 120},
        {0, 60, 480, 120, 90},
        {100, 120, 480, 60, 77},   // the start counts from the tick within the start beat
        {0, 100, 0, 200, 200},
        {0, 400, 959, 10, 399},
    };
    for (const Case& c : cases) {
        PlaybackBuffer* buffer = MakeBuffer(0, 4, 240, c.tempo);
        buffer->StartClock = c.startClock;
        // A note among the events must not disturb the average, which takes account of tempo
        // events only.
        AddNote(buffer, 10, 60, 1);
        if (c.changeAt >= 0)
            AddTempo(buffer, c.changeAt, c.changeTo);
        PLQueueUpPlaybackBuffer(buffer);
        EXPECT_EQ(buffer->AverageTempo, c.expected) << "start " << c.startClock << " tempo " << c.tempo;
        // Stopping empties the queue, so the next case again queues into an empty one.
        PLStopTimer();
    }
}

TEST_F(PulseQueueTest, BuffersThatCannotPlayAreRefused) {
    struct Case {
        const char* name;
        int16_t clocksPerBeat;
        int16_t beats;
    } cases[] = {{"no ticks per beat", 0, 4}, {"no beats", 240, 0}, {"negative ticks", -240, 4}};
    for (const Case& c : cases) {
        // Messages and notes of the previous case would otherwise satisfy or spoil the checks
        // below.
        fake.Clear();
        PlaybackBuffer* buffer = MakeBuffer(3, c.beats, c.clocksPerBeat);
        AddNote(buffer, 0, 60, 10);
        PLQueueUpPlaybackBuffer(buffer);
        EXPECT_TRUE(fake.DebugContains("Assertion failed: buffer, file pulse, line")) << c.name;
        Start();
        fake.Run(30);
        EXPECT_TRUE(fake.NoteOns().empty()) << c.name;
        PLStopTimer();
        // The refused buffer went back to the library for reuse.
        EXPECT_EQ(PLNewPlaybackBuffer(nullptr), buffer) << c.name;
    }
}

TEST_F(PulseQueueTest, CountsAndStartPositionsOutOfRangeAreBroughtIntoRange) {
    PlaybackBuffer* tooMany = MakeBuffer(0, 1, 240, 250);
    // The count is cut to the capacity, which makes every slot live, so all of them are filled
    // with empty events that sound no note.
    tooMany->EventCount = 5000;
    for (int i = 0; i < kPlaybackEventCapacity; ++i)
        tooMany->Events[i] = PlaybackEvent{};
    PlaybackBuffer* negative = MakeBuffer(1, 1, 240, 250);
    negative->EventCount = -7;
    PlaybackBuffer* badStart = MakeBuffer(2, 2, 240, 250);
    badStart->StartBeat = 9;
    badStart->StartClock = -1;
    AddNote(badStart, 0, 61, 1);
    PLQueueUpPlaybackBuffer(tooMany);
    PLQueueUpPlaybackBuffer(negative);
    PLQueueUpPlaybackBuffer(badStart);
    // The library corrects the caller's buffer in place, when it is queued and before the clock
    // starts.
    EXPECT_EQ(tooMany->EventCount, kPlaybackEventCapacity);
    EXPECT_EQ(negative->EventCount, 0);
    EXPECT_EQ(badStart->StartBeat, 0);
    EXPECT_EQ(badStart->StartClock, 0);
    Start();
    // At tempo 250 a tick lasts 1 ms, so the two one-beat buffers take 480 ms and the run reaches
    // 120 ms into the third. Its note on tick 0 sounds only because the bad start was moved back
    // to 0.
    fake.Run(600);
    ASSERT_EQ(fake.NoteOns().size(), 1u);
    EXPECT_EQ((fake.NoteOns()[0].Message >> 8) & 0xFF, 61u);
}

TEST_F(PulseQueueTest, ABufferAlreadyHeldByTheLibraryIsRefused) {
    PlaybackBuffer* buffer = MakeBuffer(0);
    PLQueueUpPlaybackBuffer(buffer);
    PLQueueUpPlaybackBuffer(buffer);     // would link the queue into a circle
    PLForceNextPlaybackBuffer(buffer);
    PLQueueUpPlaybackBuffer(nullptr);
    // Three refusals are expected: the second queueing, the force of a buffer already queued, and
    // the null pointer.
    EXPECT_EQ(std::count_if(fake.debug.begin(), fake.debug.end(),
                            [](const std::string& s) { return s.find("buffer, file pulse") != std::string::npos; }),
              3);
    // The threshold equals one measure exactly, so a buffer counted twice would lift the estimate
    // above it and no request would come.
    PLSetNewDataMessageInterval(2000);
    Start();
    fake.Tick(3);
    EXPECT_EQ(fake.PostedCount(kPulseDataRequestMessage), 1);   // one measure queued, not a loop
}

TEST_F(PulseQueueTest, EventsWithAVoiceAbove7DoNotPlay) {
    PlaybackBuffer* buffer = MakeBuffer(0, 1, 240, 250);
    // The last argument is the voice. Voice 8 is reported when the buffer is queued, and its note
    // is dropped rather than moved to another voice, while 7 is the highest that plays.
    AddNote(buffer, 0, 60, 5, 8);
    AddNote(buffer, 0, 62, 5, 7);
    PLQueueUpPlaybackBuffer(buffer);
    EXPECT_TRUE(fake.DebugContains("voice above 7"));
    Start();
    fake.Run(30);
    ASSERT_EQ(fake.NoteOns().size(), 1u);
    // The voice is the low half of the status byte, 0x90 + 7, followed by the note number and the
    // velocity.
    EXPECT_EQ(fake.NoteOns()[0].Message, 0x97u | (62u << 8) | (100u << 16));
}

}  // namespace
