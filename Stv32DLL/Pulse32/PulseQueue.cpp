// Pulse32's playback buffer queue: buffers handed out, checked and queued,
// the free list, and the data request that asks the program for more.
#include "PulseState.h"

#include <cstdlib>

namespace pulse {

static int32_t ComputeAverageTempo(const PlaybackBuffer* buffer) {
    int64_t total = static_cast<int64_t>(buffer->ClocksPerBeat) * buffer->BeatsPerMeasure;
    int64_t previous = buffer->StartClock;
    int64_t tempo = buffer->Tempo;
    int64_t sum = 0;
    for (int i = 0; i < buffer->EventCount; ++i) {
        const PlaybackEvent& event = buffer->Events[i];
        if (event.Kind != kEventTempo)
            continue;
        sum += tempo * (event.Time - previous);
        tempo = static_cast<int16_t>(event.Data1 | (event.Data2 << 8));
        previous = event.Time;
    }
    sum += (total - previous) * tempo;
    int64_t average = sum / total;
    if (average > INT32_MAX)
        average = INT32_MAX;
    if (average < INT32_MIN)
        average = INT32_MIN;
    return static_cast<int32_t>(average);
}

// Caller holds the lock.
static int32_t QueuedPlaybackTime() {
    int64_t sum = 0;
    for (PlaybackBuffer* buffer = g.playQueue; buffer; buffer = buffer->Next) {
        int64_t ticks = static_cast<int64_t>(buffer->ClocksPerBeat) * buffer->BeatsPerMeasure;
        if (buffer == g.playQueue)
            ticks -= static_cast<int64_t>(g.currentBeat) * buffer->ClocksPerBeat + g.currentTick;
        if (ticks < 0)
            ticks = 0;
        int64_t average = buffer->AverageTempo;
        if (ScaleIsOn())
            average = WholePart(static_cast<double>(average) * g.tempoScale);
        // An average of 0 or less cannot come from the program's tempos; it
        // counts at the slowest tempo the clock plays.
        if (average <= 0)
            average = kMinTempo;
        sum += (ticks * 250 - 1) / average + 1;
    }
    return sum > INT32_MAX ? INT32_MAX : static_cast<int32_t>(sum);
}

// Caller holds the lock.
static void SetCurrentBuffer(PlaybackBuffer* buffer) {
    g.playQueue = buffer;
    if (buffer) {
        g.currentMeasure = buffer->Measure;
        g.currentTick = buffer->StartClock;
        g.currentBeat = buffer->StartBeat;
        ComputeTickLength(buffer->Tempo);
    }
    g.eventIndex = 0;
}

// Caller holds the lock.
void AdvanceBuffer() {
    PlaybackBuffer* playing = g.playQueue;
    if (!playing)
        return;
    PlaybackBuffer* next = playing->Next;
    playing->Next = g.freeList;
    g.freeList = playing;
    SetCurrentBuffer(next);
}

// Caller holds the lock.
void ReturnQueueToFreeList() {
    if (!g.playQueue)
        return;
    if (!g.freeList) {
        g.freeList = g.playQueue;
    } else {
        PlaybackBuffer* end = g.freeList;
        while (end->Next)
            end = end->Next;
        PULSE_CHECK(end, "end");
        end->Next = g.playQueue;
    }
    g.playQueue = nullptr;
    g.eventIndex = 0;
}

// Caller holds the lock.
static bool IsLibraryHeld(const PlaybackBuffer* buffer) {
    for (const PlaybackBuffer* b = g.playQueue; b; b = b->Next)
        if (b == buffer)
            return true;
    for (const PlaybackBuffer* b = g.freeList; b; b = b->Next)
        if (b == buffer)
            return true;
    return false;
}

// Checks what the program wrote into a buffer before the clock plays it.  A
// buffer without beats or ticks cannot be played; counts and start positions
// out of range are brought into range.  Caller holds the lock.
static bool AcceptBuffer(PlaybackBuffer* buffer) {
    if (!PULSE_CHECK(buffer, "buffer"))
        return false;
    if (!PULSE_CHECK(!IsLibraryHeld(buffer), "buffer"))
        return false;
    if (!PULSE_CHECK(buffer->ClocksPerBeat > 0 && buffer->BeatsPerMeasure > 0, "buffer")) {
        buffer->Next = g.freeList;   // keep it for reuse: nothing of it can play
        g.freeList = buffer;
        return false;
    }
    if (!PULSE_CHECK(buffer->EventCount >= 0 && buffer->EventCount <= kPlaybackEventCapacity,
                     "buffer"))
        buffer->EventCount = buffer->EventCount < 0 ? 0 : kPlaybackEventCapacity;
    if (!PULSE_CHECK(buffer->StartClock >= 0 && buffer->StartClock < buffer->ClocksPerBeat,
                     "buffer"))
        buffer->StartClock = 0;
    if (!PULSE_CHECK(buffer->StartBeat >= 0 && buffer->StartBeat < buffer->BeatsPerMeasure,
                     "buffer"))
        buffer->StartBeat = 0;
    int badVoices = 0;
    for (int i = 0; i < buffer->EventCount; ++i)
        if (buffer->Events[i].Voice > 7)
            ++badVoices;
    if (badVoices)
        DebugPrintf("QueueUpPlaybackBuffer: %ld events with a voice above 7 will not play\n",
                    badVoices);
    buffer->Next = nullptr;
    buffer->AverageTempo = ComputeAverageTempo(buffer);
    return true;
}

// Caller holds the lock.
void RequestDataCheck() {
    g.requestCheckNow = true;
    g.requestOutstanding = false;
}

// Caller holds the lock.  Times compare modulo 2^32, so the request keeps
// working when the millisecond counter wraps.
void DataRequestTest(uint32_t now, Outbox& out) {
    if (!g.requestCheckNow) {
        if (g.requestOutstanding)
            return;
        if (static_cast<int32_t>(now - g.requestDeadline) <= 0)
            return;
    }
    g.requestCheckNow = false;
    int32_t queued = QueuedPlaybackTime();
    if (queued > g.requestThreshold) {
        g.requestDeadline = now + static_cast<uint32_t>(queued - g.requestThreshold);
        return;
    }
    out.Post(kPulseDataRequestMessage, 0, 0);
    g.requestOutstanding = true;
}

}  // namespace pulse

using namespace pulse;

extern "C" {

void PLAPI PLForceNextPlaybackBuffer(PlaybackBuffer* buffer) {
    Lock lock;
    if (!AcceptBuffer(buffer))
        return;
    if (PlaybackBuffer* playing = g.playQueue) {
        PlaybackBuffer* behind = playing->Next;
        if (behind) {
            PlaybackBuffer* last = behind;
            while (last->Next)
                last = last->Next;
            last->Next = g.freeList;
            g.freeList = behind;
        }
        playing->Next = buffer;
        if (ClockRuns())
            g.forceNext = true;
    } else {
        SetCurrentBuffer(buffer);
    }
    RequestDataCheck();
}

PlaybackBuffer* PLAPI PLNewPlaybackBuffer(PlaybackBuffer** out) {
    PlaybackBuffer* buffer = nullptr;
    {
        Lock lock;
        if ((buffer = g.freeList) != nullptr) {
            g.freeList = buffer->Next;
            buffer->Next = nullptr;
        }
    }
    if (!buffer)
        buffer = static_cast<PlaybackBuffer*>(std::calloc(1, sizeof(PlaybackBuffer)));
    if (out)
        *out = buffer;
    return buffer;
}

void PLAPI PLQueueUpPlaybackBuffer(PlaybackBuffer* buffer) {
    Lock lock;
    if (!AcceptBuffer(buffer))
        return;
    if (!g.playQueue) {
        SetCurrentBuffer(buffer);
    } else {
        PlaybackBuffer* end = g.playQueue;
        while (end->Next)
            end = end->Next;
        PULSE_CHECK(end, "end");
        end->Next = buffer;
    }
    RequestDataCheck();
}

}  // extern "C"
