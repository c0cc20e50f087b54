// The clock's schedule on the fake timer: every tick starts at its exact time,
// 250000 / tempo microseconds after the one before, however long the clock
// runs and however the tempo changes.  The fake timer fires every millisecond
// after a first callback that counts one timer period (3 ms), so the note of
// a tick goes out at the first whole millisecond past the tick's exact start.
#include "PulseFixture.h"

#include <vector>

namespace {

class PulseScheduleTest : public PulseTest {
protected:
    uint32_t start = 0;

    // Runs the clock in 1 ms callbacks until the given number of note-ons
    // went out (or the clock stopped) and returns their times from the start.
    // With a note on every tick at one tempo, each callback is also checked
    // to ask the timer back as the next tick's exact start passes: one
    // microsecond after it.
    std::vector<uint64_t> PlayNoteOns(size_t count, int everyTickAtTempo = 0) {
        start = fake.now;
        std::vector<uint64_t> times;
        fake.onSend = [&](const SentMessage& m) {
            if ((m.Message & 0xF0) == 0x90 && (m.Message >> 16) != 0)
                times.push_back(m.Time - start);
        };
        Start();
        fake.Tick(3);
        wrongWanted = 0;
        while (times.size() < count && fake.TimerRunning() && fake.now - start < 2000000) {
            fake.Tick(1);
            uint32_t wanted = fake.wantedNext - start * 1000;
            if (everyTickAtTempo && wanted != ExactStart(times.size(), everyTickAtTempo) + 1 && wrongWanted++ < 3)
                ADD_FAILURE() << "after tick " << times.size() - 1 << " the timer is wanted at " << wanted
                              << " us, the next tick starts at " << ExactStart(times.size(), everyTickAtTempo)
                              << " us";
        }
        fake.onSend = nullptr;
        return times;
    }

    // Microseconds from the start to the tick at a constant tempo, rounded down.
    static uint32_t ExactStart(uint64_t tick, int tempo) {
        return static_cast<uint32_t>(tick * 250000 / static_cast<uint64_t>(tempo));
    }

    void SetMicroseconds(uint32_t sinceStart) {
        uint64_t time = static_cast<uint64_t>(start) * 1000 + sinceStart;
        fake.now = static_cast<uint32_t>(time / 1000);
        fake.nowMicroseconds = static_cast<uint32_t>(time % 1000);
    }

    int wrongWanted = 0;

    // The callback that plays a tick whose exact start is numerator /
    // denominator microseconds: the first after the start has passed.
    static uint64_t CallbackOf(uint64_t numerator, uint64_t denominator) {
        uint64_t callback = numerator / (denominator * 1000) + 1;
        return callback < 3 ? 3 : callback;
    }
};

TEST_F(PulseScheduleTest, NoDriftOverAHundredThousandTicks) {
    // A note on every tick of 105 measures; without the carried fraction the
    // whole-microsecond tick (2083 for 2083.33 at 120) is 33 ms early by the
    // end, 76 ms at 37 and 75 ms at 333.
    const int kTicks = 100000;
    const int kMeasures = (kTicks + 959) / 960;
    for (int16_t tempo : {37, 120, 333}) {
        PLStopTimer();
        fake.Clear();
        for (int measure = 0; measure < kMeasures; ++measure) {
            PlaybackBuffer* buffer = MakeBuffer(static_cast<int16_t>(measure), 4, 240, tempo);
            for (int16_t tick = 0; tick < 960; ++tick)
                AddNote(buffer, tick, static_cast<uint8_t>(tick % 128), 1);
            PLQueueUpPlaybackBuffer(buffer);
        }
        std::vector<uint64_t> times = PlayNoteOns(kTicks, tempo);
        EXPECT_EQ(wrongWanted, 0) << "tempo " << tempo;
        ASSERT_GE(times.size(), static_cast<size_t>(kTicks)) << "tempo " << tempo;
        int wrong = 0;
        for (int tick = 0; tick < kTicks; ++tick) {
            uint64_t expected = CallbackOf(static_cast<uint64_t>(tick) * 250000, static_cast<uint64_t>(tempo));
            if (times[tick] != expected && wrong++ < 3)
                ADD_FAILURE() << "tempo " << tempo << ": tick " << tick << " played at " << times[tick]
                              << " ms, due in the callback at " << expected << " ms";
        }
        EXPECT_EQ(wrong, 0) << "tempo " << tempo;
    }
}

TEST_F(PulseScheduleTest, TempoChangesKeepTheExactTime) {
    // Even measures start at 120 and change to 37 at the second beat's end;
    // odd measures are at 333.  A tick lasts at the tempo in force after its
    // events, so the change applies from its own tick and a measure's last
    // tick keeps its measure's tempo.
    const int kMeasures = 40;
    for (int measure = 0; measure < kMeasures; ++measure) {
        bool even = measure % 2 == 0;
        PlaybackBuffer* buffer = MakeBuffer(static_cast<int16_t>(measure), 4, 240, even ? 120 : 333);
        for (int16_t tick = 0; tick < 960; tick = static_cast<int16_t>(tick + 60)) {
            if (even && tick == 480)
                AddTempo(buffer, 480, 37);
            AddNote(buffer, tick, static_cast<uint8_t>(40 + tick / 60), 1);
        }
        PLQueueUpPlaybackBuffer(buffer);
    }
    std::vector<uint64_t> times = PlayNoteOns(kMeasures * 16);
    ASSERT_EQ(times.size(), static_cast<size_t>(kMeasures * 16));

    const uint64_t kDenominator = 120 * 37 * 333;   // every tick length is a whole number of these
    uint64_t numerator = 0;                          // exact start of the tick, times kDenominator
    size_t note = 0;
    for (int measure = 0; measure < kMeasures; ++measure) {
        for (int tick = 0; tick < 960; ++tick) {
            int tempo = measure % 2 ? 333 : tick < 480 ? 120 : 37;
            if (tick % 60 == 0) {
                EXPECT_EQ(times[note], CallbackOf(numerator, kDenominator))
                    << "measure " << measure << " tick " << tick;
                ++note;
            }
            numerator += 250000 * (kDenominator / tempo);
        }
    }
}

TEST_F(PulseScheduleTest, EachTickPlaysWhenItsMicrosecondComes) {
    // At 120 a tick lasts 2083.33 us, less than the 3 ms period: the timer is
    // called back as each tick's start passes; at the start itself, nothing
    // plays yet.
    PlaybackBuffer* buffer = MakeBuffer(0, 4, 240, 120);
    for (int16_t tick = 0; tick < 960; ++tick)
        AddNote(buffer, tick, static_cast<uint8_t>(tick % 128), 1);
    PLQueueUpPlaybackBuffer(buffer);
    start = fake.now;
    Start();
    fake.Tick(3);   // ticks 0 and 1
    ASSERT_EQ(fake.NoteOns().size(), 2u);
    for (size_t played = 2; played < 600; ++played) {
        uint32_t wanted = fake.wantedNext - start * 1000;
        ASSERT_EQ(wanted, ExactStart(played, 120) + 1) << "tick " << played;
        SetMicroseconds(wanted - 1);
        fake.Tick(0);
        ASSERT_EQ(fake.NoteOns().size(), played) << "tick " << played << " at its start";
        SetMicroseconds(wanted);
        fake.Tick(0);
        ASSERT_EQ(fake.NoteOns().size(), played + 1) << "tick " << played << " on time";
    }
}

TEST_F(PulseScheduleTest, TheSystemTimerRunsAtItsFinestWhileTheClockRuns) {
    struct Case {
        uint32_t minimum;      // what the system offers
        uint32_t resolution;   // begun while the clock runs
        uint32_t period;       // of the timer
    } cases[] = {{1, 1, 3}, {2, 2, 3}, {5, 5, 5}, {0, 3, 3}};
    for (const Case& c : cases) {
        PulseUsePlatform(&fake);
        fake.minimumPeriod = c.minimum;
        fake.resolution = 0;
        PLQueueUpPlaybackBuffer(MakeBuffer(0, 1, 30, 250));
        Start();
        EXPECT_EQ(fake.resolution, c.resolution) << "minimum " << c.minimum;
        EXPECT_EQ(fake.timerPeriod, c.period) << "minimum " << c.minimum;
        PLStopTimer();
        EXPECT_EQ(fake.resolution, 0u) << "minimum " << c.minimum;
    }
    // Ended too when the clock stops itself at the end of the queue, and
    // begun once however often the clock is started.
    PLSetMessageWindow(nullptr);
    fake.beginPeriods = fake.endPeriods = 0;
    PLQueueUpPlaybackBuffer(MakeBuffer(0, 1, 30, 250));
    Start();
    Start();
    fake.Run(60);
    EXPECT_FALSE(fake.TimerRunning());
    EXPECT_EQ(fake.resolution, 0u);
    EXPECT_EQ(fake.beginPeriods, fake.endPeriods);
}

}  // namespace
