// Pulse32's clock: the periodic timer, the ticks it runs at the tempo in
// force, count-in, beats, MIDI clock out, and starting and stopping.
#include "PulseState.h"

namespace pulse {

// Caller holds the lock.
void ComputeTickLength(int32_t tempo) {
    if (ScaleIsOn())
        tempo = WholePart(static_cast<double>(tempo) * g.tempoScale);
    if (tempo <= kMinTempo)
        tempo = kMinTempo;
    if (tempo >= kMaxTempo)
        tempo = kMaxTempo;
    g.tempoInForce = static_cast<int16_t>(tempo);
    g.microsecondsPerTick = 250000 / tempo;
    g.tickLengthFine = ((static_cast<uint64_t>(250000) << 32) + static_cast<uint64_t>(tempo) - 1) /
                       static_cast<uint64_t>(tempo);
}

// Caller holds the lock.
int32_t TakeTickLength() {
    uint64_t fine = g.playedTickLengthFine + g.tickFraction;
    g.tickFraction = static_cast<uint32_t>(fine);
    return static_cast<int32_t>(fine >> 32);
}

// Caller holds the lock.
void RestartTickTiming() {
    g.haveLastCallback = false;
    g.lastCallback = 0;
    g.tickBudget = 0;
    g.tickFraction = 0;
}

// Caller holds the lock.
bool ClockRuns() {
    if (g.syncMode == 0)
        return g.timerId.load() != 0;
    return g.syncMode == 1 && g.externalRunning.load() != 0;
}

// One tick of the clock.  Caller holds the lock; returns true when the clock
// is to stop because the queue ran empty with no window to tell.
bool MIDIClockHandler(Outbox& out) {
    g.playedTickLengthFine = g.tickLengthFine;
    PlaybackBuffer* buffer = g.playQueue;
    if (!buffer)
        return false;
    if (g.countIn > 0) {
        if (g.countIn % buffer->ClocksPerBeat == 0)
            PlayClick(true, out);
        --g.countIn;
        return false;
    }
    AgeNoteOffs(out);
    if (g.forceNext) {
        AdvanceBuffer();
        g.forceNext = false;
        buffer = g.playQueue;
        if (!buffer)
            return false;
    }
    if (g.currentTick == 0)
        out.Post(kPulseBeatMessage, static_cast<WPARAM>(g.currentMeasure), g.currentBeat);
    if (g.playbackMode == kRecording && g.currentTick == 0 && g.currentBeat == 0)
        WriteMeasureTime();
    if (g.currentTick == 0 && g.clickOn)
        PlayClick(g.currentBeat == 0, out);
    // 24 clocks to the quarter note: every tenth tick counted from the start,
    // so that beats of any length keep the rate.
    if (g.ticksSinceStart % 10 == 0) {
        if (g.sendSync[0] && OutputOpen(kPortOutputA))
            out.Send(kPortOutputA, 0xF8);
        if (g.sendSync[1] && OutputOpen(kPortOutputB) && !OutputsShareDevice())
            out.Send(kPortOutputB, 0xF8);
    }
    ++g.ticksSinceStart;

    int32_t position = static_cast<int32_t>(g.currentBeat) * buffer->ClocksPerBeat + g.currentTick;
    while (g.eventIndex < buffer->EventCount) {
        const PlaybackEvent& event = buffer->Events[g.eventIndex];
        if (event.Time > position)
            break;
        if (event.Time == position && EventPasses(event))
            PlayEvent(event, out);
        ++g.eventIndex;
    }
    // A tempo change on this tick already sets its length; the next
    // buffer's tempo starts with that buffer's first tick.
    g.playedTickLengthFine = g.tickLengthFine;

    if (++g.currentTick >= buffer->ClocksPerBeat) {
        g.currentTick = 0;
        if (++g.currentBeat >= buffer->BeatsPerMeasure) {
            g.currentBeat = 0;
            AdvanceBuffer();
        }
    }
    if (g.playQueue)
        return false;
    if (g.playbackMode == kPlaying) {
        if (g.messageWindow) {
            out.Post(kPulseStopMessage, 0, 0);
            return false;
        }
        return true;
    }
    PULSE_CHECK(g.playbackMode == kRecording, "playbackMode == kRecording");
    platform->Debug("MIDIClockHandler: measures failed to be created when in record mode\n");
    return false;
}

// Every timer period at the latest, and when the next tick is due: runs the
// ticks whose time has come and returns the time the next one is due.  Time
// is measured in microseconds, so ticks go out on their schedule between the
// timer's periods.
static uint32_t TimerProc() {
    uint32_t now = platform->Microseconds();
    uint32_t periodMicroseconds = g.timerPeriod * 1000;
    if (g.busy.exchange(1))
        return now + periodMicroseconds;
    Outbox out;
    int32_t elapsed;
    {
        Lock lock;
        if (!g.haveLastCallback) {
            elapsed = static_cast<int32_t>(periodMicroseconds);
            // The clock counts from one period before its first call, which
            // comes when the timer thread first runs: recorded stamps count
            // from there too, as the measure times do.
            if (g.playbackMode == kRecording)
                SetRecordBase(platform->Milliseconds() - g.timerPeriod);
        } else {
            // Modular difference: the clock goes on across a wrap of the counter.
            int32_t difference = static_cast<int32_t>(now - g.lastCallback);
            if (difference < 0) {
                g.busy = 0;
                return now + periodMicroseconds;
            }
            elapsed = difference;
        }
        g.haveLastCallback = true;
        g.lastCallback = now;
        DataRequestTest(platform->Milliseconds(), out);
        CountDownClick(elapsed, out);
        const int32_t kMaxMicroseconds = kMaxTicksPerCallback * 1000;
        if (elapsed > kMaxMicroseconds) {
            g.measureTimeAccumulator += static_cast<uint64_t>(elapsed - kMaxMicroseconds);
            elapsed = kMaxMicroseconds;
        }
        g.tickBudget -= elapsed;
    }
    out.Flush();
    uint32_t next = now + periodMicroseconds;
    for (;;) {
        bool stop;
        {
            Lock lock;
            if (g.playbackMode == 0)
                break;
            if (g.tickBudget >= 0) {
                // A tick runs once its start has passed: a microsecond after it.
                next = now + static_cast<uint32_t>(g.tickBudget) + 1;
                break;
            }
            if (g.microsecondsPerTick <= 0) {   // no tempo was ever loaded: nothing to run
                g.tickBudget = 0;
                break;
            }
            // The tick is counted after it runs, so that a measure's time is
            // that of its first tick.
            stop = MIDIClockHandler(out);
            int32_t length = TakeTickLength();
            g.measureTimeAccumulator += static_cast<uint32_t>(length);
            g.tickBudget += length;
        }
        out.Flush();
        if (stop) {
            StopClock();
            break;
        }
    }
    g.busy = 0;
    return next;
}

void StopClock() {
    if (uint32_t resolution = g.resolutionBegun.exchange(0))
        platform->EndTimerPeriod(resolution);
    if (uint32_t timer = g.timerId.exchange(0)) {
        uint32_t result = platform->KillTimer(timer);
        if (result)
            DebugPrintf("StopTimer: timeKillEvent error, result = %ld\n", static_cast<long>(result));
    }
    Outbox out;
    {
        Lock lock;
        CountDownClick(2147483647, out);
        g.externalRunning = 0;
        g.busy = 0;
        ReturnQueueToFreeList();
        g.syncMode = 0;
        g.soloVoice = 0;
        g.soloOn = 0;
        g.playbackMode = 0;
    }
    out.Flush();
}

}  // namespace pulse

using namespace pulse;

extern "C" {

void PLAPI PLAdjustTempoPlaybackScale(int16_t numerator, int16_t denominator) {
    Lock lock;
    int32_t base = g.tempoInForce;
    if (ScaleIsOn())
        base = WholePart(g.tempoInForce / static_cast<double>(g.tempoScale));
    if (numerator == 0) {
        g.tempoScale = 0.0f;
    } else {
        if (!PULSE_CHECK(denominator != 0, "FALSE"))
            return;
        float ratio = static_cast<float>(numerator) / static_cast<float>(denominator);
        g.tempoScale = g.tempoScale == 0.0f ? ratio : g.tempoScale * ratio;
    }
    ComputeTickLength(base);
    RequestDataCheck();
}

int32_t PLAPI PLAlreadyPlaying(void) {
    Lock lock;
    return ClockRuns() ? 1 : 0;
}


void PLAPI PLStartTimer(int16_t startByte, int16_t countIn, int32_t mode, int32_t sync,
                        uint8_t soloVoice, uint8_t soloOn) {
    {
        Lock lock;
        g.playbackMode = mode;
        g.syncMode = sync;
        g.soloVoice = soloVoice;
        g.soloOn = soloOn;
        RestartTickTiming();
        RequestDataCheck();
    }
    g.busy = 0;
    if (uint32_t timer = g.timerId.exchange(0)) {
        uint32_t result = platform->KillTimer(timer);
        if (result)
            DebugPrintf("StartTimer: timeKillEvent error, result = %ld\n", static_cast<long>(result));
    }
    {
        Lock lock;
        g.lastEntryTime = 0;
        g.measureTimeAccumulator = 0;
        g.ticksSinceStart = 0;
        ResetNoteOffPool();
        if (mode == kRecording)
            SetRecordBase(platform->Milliseconds());
    }
    // The system's timer at its finest while the clock runs, for the timer
    // thread's sleeps; StopClock ends it.
    uint32_t minimum = platform->MinimumTimerPeriod();
    if (minimum && g.timerPeriod < minimum)
        g.timerPeriod = minimum;
    uint32_t resolution = minimum ? minimum : g.timerPeriod;
    if (uint32_t before = g.resolutionBegun.exchange(resolution))
        platform->EndTimerPeriod(before);
    platform->BeginTimerPeriod(resolution);
    g.externalRunning = 0;
    if (sync != 0) {
        if (sync == 1)
            g.externalRunning = 1;
        return;
    }
    bool startOnA, startOnB;
    {
        Lock lock;
        if (countIn != 0)
            g.countIn = countIn;
        startOnA = startByte != 0 && g.sendSync[0];
        startOnB = startByte != 0 && g.sendSync[1] && !OutputsShareDevice();
    }
    if (startOnA)
        SendNow(kPortOutputA, static_cast<uint8_t>(startByte));
    if (startOnB)
        SendNow(kPortOutputB, static_cast<uint8_t>(startByte));
    uint32_t timer = platform->StartTimer(g.timerPeriod, TimerProc);
    if (!timer)
        platform->Debug("StartTimer: timeSetEvent failed\n");
    g.timerId = timer;
}

void PLAPI PLStopTimer(void) {
    StopClock();
}

void PLAPI PLGetTempoPlaybackScale(float* scale) {
    if (!PULSE_CHECK(scale, "FALSE"))
        return;
    Lock lock;
    *scale = g.tempoScale;
}

void PLAPI PLClearTempoPlaybackScale(void) {
    Lock lock;
    g.tempoScale = 0.0f;
}

}  // extern "C"
