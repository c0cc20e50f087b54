// Pulse32's recording: the ring of recorded input with its stamps, and the
// table of measure start times written while recording.
#include "PulseState.h"

#include <cstdlib>
#include <cstring>

namespace pulse {

// Caller holds the lock.
void WriteMeasureTime() {
    if (!g.measureTimes)
        return;
    if (g.measureTimeCount >= kMeasureTimeCapacity) {
        platform->Debug("WriteMeasureTime: recorded as many measures as we can accommodate here!\n");
        return;
    }
    MeasureTimeEntry& entry = g.measureTimes[g.measureTimeCount];
    entry.Measure = g.currentMeasure;
    entry.Tempo = g.tempoInForce;
    entry.Time = static_cast<uint32_t>(g.measureTimeAccumulator / 1000 + g.lastEntryTime);
    g.lastEntryTime = entry.Time;
    g.measureTimeAccumulator %= 1000;
    ++g.measureTimeCount;
}

// Recording starts here: stamps count from now, as the measure times do.
void SetRecordBase(uint32_t now) {
    g.recordBase = now;
    g.haveRecordBase = true;
}

// Milliseconds from the record base to a moment, in 24 bits; a moment before
// the base counts as 0.
uint32_t RecordStamp(uint32_t moment) {
    if (!g.haveRecordBase)
        return 0;
    int64_t since = static_cast<int32_t>(moment - g.recordBase.load());
    return since < 0 ? 0 : static_cast<uint32_t>(since) & kRecordStampMask;
}

// Caller holds ringLock.
static void AppendRecordWord(uint32_t word, uint32_t& tail) {
    if (!PULSE_CHECK(g.record.Data, "recordQueue.Data"))
        return;
    int32_t index = static_cast<int32_t>(tail % static_cast<uint32_t>(g.record.Size));
    PULSE_CHECK(index < g.record.Size, "recordQueue.Tail < recordQueue.Size");
    g.record.Data[index] = word;
    ++tail;
}

// Stores one channel message with its stamp; false when the ring is being
// replaced (the message is then dropped entirely).
bool StoreRecordedMessage(uint32_t message, uint32_t stamp) {
    if (g.replacing.load())
        return false;
    AcquireSRWLockExclusive(&g.ringLock);
    bool stored = !g.replacing.load();
    if (stored && g.record.Data) {
        uint32_t tail = g.record.Tail.load(std::memory_order_relaxed);
        AppendRecordWord(kRecordStampMark | stamp, tail);
        AppendRecordWord(message & 0x00FFFFFFu, tail);
        g.record.Tail.store(tail, std::memory_order_release);
    } else if (stored) {
        PULSE_CHECK(g.record.Data, "recordQueue.Data");
    }
    ReleaseSRWLockExclusive(&g.ringLock);
    return stored;
}

}  // namespace pulse

using namespace pulse;

extern "C" {

void PLAPI PLClearQueue(void) {
    AcquireSRWLockExclusive(&g.ringLock);
    g.record.Tail.store(0, std::memory_order_release);
    ReleaseSRWLockExclusive(&g.ringLock);
}

MeasureTimeEntry* PLAPI PLGetMeasureTimeElement(uint32_t time) {
    Lock lock;
    if (!g.measureTimes)
        return nullptr;
    MeasureTimeEntry* result = &g.measureTimes[0];
    for (int32_t i = 0; i < g.measureTimeCount && g.measureTimes[i].Time < time; ++i)
        result = &g.measureTimes[i];
    return result;
}

// Returns 1 with the next recorded message after the read position, 0 when
// there is none, or -1 with the next message still held when the reader had
// fallen a whole ring behind and older messages were lost.  A position that
// is not in the ring (from before a clear or another ring, or negative) reads
// as empty and comes back as the current write position.
int32_t PLAPI PLGetMIDIEvent(int32_t* readPosition, uint32_t* time, uint32_t* message) {
    if (!PULSE_CHECK(readPosition && time && message, "FALSE"))
        return 0;
    const uint32_t* data = g.record.Data;
    const uint32_t size = static_cast<uint32_t>(g.record.Size);
    uint32_t tail = g.record.Tail.load(std::memory_order_acquire);
    if (!data || *readPosition < 0 || static_cast<uint32_t>(*readPosition) > tail) {
        *readPosition = static_cast<int32_t>(tail);
        g.dataWaiting = 0;
        return 0;
    }
    uint32_t position = static_cast<uint32_t>(*readPosition);
    uint32_t lost = 0;
    for (;;) {
        tail = g.record.Tail.load(std::memory_order_acquire);
        if (tail - position > size) {   // overwritten: go on from the oldest word held
            lost += tail - size - position;
            position = tail - size;
        }
        if (position == tail) {
            g.dataWaiting = 0;
            if (g.record.Tail.load(std::memory_order_acquire) != tail)
                continue;   // stored meanwhile, perhaps without a notification
            break;
        }
        uint32_t stampWord = data[position % size];
        ++position;
        if ((stampWord & ~kRecordStampMask) != kRecordStampMark || position == tail)
            continue;
        uint32_t word = data[position % size];
        ++position;
        if (g.record.Tail.load(std::memory_order_acquire) - (position - 2) > size)
            continue;   // overwritten while being read
        if ((word & 0xFF) < 0x80)
            continue;
        *time = stampWord & kRecordStampMask;
        *message = word;
        *readPosition = static_cast<int32_t>(position);
        g.dataWaiting = 0;
        if (!lost)
            return 1;
        DebugPrintf("GetMIDIEvent: the record ring overran, %ld words lost\n", static_cast<long>(lost));
        return -1;
    }
    *readPosition = static_cast<int32_t>(position);
    if (lost)
        DebugPrintf("GetMIDIEvent: the record ring overran, %ld words lost\n", static_cast<long>(lost));
    return 0;
}

void PLAPI PLGetRecordBuffer(uint32_t bytes) {
    while (g.replacing.exchange(1))
        platform->Pause();
    AcquireSRWLockExclusive(&g.ringLock);   // waits for a message being stored
    std::free(g.record.Data);
    g.record.Data = nullptr;
    g.record.Size = 0;
    MeasureTimeEntry* table = nullptr;
    uint32_t words = bytes > 0 ? bytes / 4 : 256;
    if (words < 2)
        words = 2;   // room for one message
    if (words <= 0x40000000u)
        g.record.Data = static_cast<uint32_t*>(std::calloc(words, sizeof(uint32_t)));
    if (g.record.Data)
        g.record.Size = static_cast<int32_t>(words);
    else
        DebugPrintf("GetRecordBuffer: no memory for a ring of %ld bytes\n", static_cast<long>(bytes));
    if (bytes > 0) {
        table = static_cast<MeasureTimeEntry*>(std::malloc(kMeasureTimeCapacity * sizeof(MeasureTimeEntry)));
        if (table)
            std::memset(table, 0x7F, kMeasureTimeCapacity * sizeof(MeasureTimeEntry));
    }
    g.record.Tail.store(0, std::memory_order_release);
    ReleaseSRWLockExclusive(&g.ringLock);
    MeasureTimeEntry* old;
    {
        Lock lock;
        old = g.measureTimes;
        g.measureTimes = table;
        g.measureTimeCount = 0;
    }
    std::free(old);
    g.replacing = 0;
}

}  // extern "C"
