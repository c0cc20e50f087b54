// What the parts of Pulse32 share inside the library: the state, its lock,
// the Outbox, the check reports and the functions one part offers the others.
//
// Threads: the program's thread calls the exports; the periodic timer runs
// TimerProc; the MIDI inputs deliver on their own threads.  One lock guards
// the queue, the pending note-offs and the settings; MIDI is never sent while
// it is held: a tick gathers its messages in an Outbox and sends them after.
#ifndef STAVIO_PULSE_STATE_H
#define STAVIO_PULSE_STATE_H

#include "Pulse32.h"
#include "PulsePlatform.h"

#include <atomic>
#include <stdint.h>

namespace pulse {

enum : uint32_t { kNoDeadlineYet = 0 };

const int kNoteOffPoolSize = 256;
const int kDefaultTimerPeriod = 3;
const int kDefaultDataRequestThreshold = 500;
const int kMaxTicksPerCallback = 32;       // milliseconds of ticks one callback may run
const int kMinTempo = 10;
const int kMaxTempo = 400;

// The platform in use, and the system's (winmm) form of it.
extern PulsePlatform* platform;
PulsePlatform& SystemPlatform();

// ---------------------------------------------------------------- checks

// A failed check names the expression, the source file and the line on the
// debugger output; the caller then goes on in the sound way.
void ReportCheck(const char* expression, int line);

#define PULSE_CHECK(condition, text) ((condition) ? true : (ReportCheck(text, __LINE__), false))

void DebugPrintf(const char* format, long value);

// ---------------------------------------------------------------- state

struct NoteOffNode {
    int16_t TicksLeft;
    uint8_t Status;
    uint8_t Track;
    uint8_t Note;
    uint8_t Velocity;
    uint8_t ReleaseVelocity;
    uint8_t Port;   // 1 output A, 2 output B, 0 none
    NoteOffNode* Next;
};

// The record ring.  Read positions are counts of words written since the
// ring was made or cleared (the word is at position modulo Size), so that a
// reader that fell a whole ring behind can be told it lost messages.
struct RecordRing {
    uint32_t* Data;
    int32_t Size;
    std::atomic<uint32_t> Tail;   // words written; published after each pair
};

struct State {
    SRWLOCK lock;

    // Queue (guarded by lock).
    PlaybackBuffer* playQueue;
    PlaybackBuffer* freeList;
    int16_t currentMeasure;
    int16_t currentTick;
    int16_t currentBeat;
    int16_t eventIndex;
    bool forceNext;

    // Data request (guarded by lock).
    bool requestCheckNow;       // check at the next timer callback
    bool requestOutstanding;    // posted; no more until the queue changes
    uint32_t requestDeadline;
    int16_t requestThreshold;

    // Clock (guarded by lock unless atomic).
    int32_t playbackMode;
    int32_t syncMode;
    std::atomic<int32_t> externalRunning;
    uint8_t soloVoice;
    uint8_t soloOn;
    std::atomic<uint32_t> timerId;
    std::atomic<uint32_t> resolutionBegun;   // the timer resolution begun, 0 none
    uint32_t timerPeriod;
    bool haveLastCallback;
    uint32_t lastCallback;             // platform microseconds
    int32_t tickBudget;                // microseconds of ticks played ahead of now
    std::atomic<uint16_t> busy;
    uint64_t measureTimeAccumulator;   // microseconds since the last measure-time entry
    uint32_t lastEntryTime;
    int32_t countIn;
    uint32_t ticksSinceStart;          // ticks played since the start, for MIDI clock
    int16_t tempoInForce;
    int32_t microsecondsPerTick;       // whole microseconds, 250000 / tempo
    // The schedule keeps the exact tick length, 250000 / tempo microseconds,
    // in 32.32 fixed point rounded up, and carries the part of a microsecond
    // the whole-microsecond budget leaves over, so that the n-th tick lies
    // within a microsecond of its exact time whatever n is.
    uint64_t tickLengthFine;
    uint64_t playedTickLengthFine;     // the length of the tick being played
    uint32_t tickFraction;             // carried part of a microsecond, in 2^-32
    float tempoScale;

    // Settings (guarded by lock).
    TrackSettings tracks[kTrackCount];
    ClickSettings click;
    int32_t clickOn;
    ThruSettings thru;
    int32_t thruOn;
    int32_t sendSync[2];
    HWND messageWindow;
    PortTable ports;

    // The sounding click (guarded by lock).
    uint32_t clickMessage;
    uint8_t clickOutput;       // 0 A, 1 B
    bool clickOnSpeaker;
    int32_t clickCountdown;    // microseconds

    // Pending note-offs (guarded by lock).
    NoteOffNode nodes[kNoteOffPoolSize];
    NoteOffNode* freeNodes;
    NoteOffNode* pendingNodes;  // newest first

    // Played keys (guarded by lock).
    KeyEntry keyRing[kKeyRingSize];
    int16_t keyWrite;

    // Devices: output A, output B, record input, sync input.
    std::atomic<PulseDevice> devices[kPortCount];

    // Recording.  Stamps and measure times share one time base: the record
    // input's opening, moved to the start of the clock when recording starts.
    RecordRing record;
    SRWLOCK ringLock;                  // appends and ring replacement
    std::atomic<int32_t> replacing;    // set while PLGetRecordBuffer replaces the ring
    std::atomic<int32_t> dataWaiting;  // WM_USER+102 posted and not yet answered
    std::atomic<bool> haveRecordBase;
    std::atomic<uint32_t> recordBase;  // system milliseconds
    std::atomic<uint32_t> inputStart[2];   // system milliseconds when each input started
    MeasureTimeEntry* measureTimes;    // guarded by lock
    int32_t measureTimeCount;

    // External sync.
    std::atomic<uint32_t> pendingClocks;
};

extern State g;

struct Lock {
    Lock() { AcquireSRWLockExclusive(&g.lock); }
    ~Lock() { ReleaseSRWLockExclusive(&g.lock); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
};

// MIDI and window notifications gathered under the lock and sent after it
// is released, MIDI first.
class Outbox {
public:
    void Send(int output, uint32_t message) {
        if (count_ < kCapacity) {
            items_[count_].Output = static_cast<uint8_t>(output);
            items_[count_].Message = message;
            ++count_;
        }
    }

    // Caller holds the lock: the message window is read now.  Dropped when
    // no window is set.
    void Post(UINT message, WPARAM wParam, LPARAM lParam) {
        if (g.messageWindow && postCount_ < kPostCapacity)
            posts_[postCount_++] = {g.messageWindow, message, wParam, lParam};
    }

    void Flush() {
        for (int i = 0; i < count_; ++i) {
            PulseDevice device = g.devices[items_[i].Output].load();
            if (device)
                platform->SendShort(device, items_[i].Message);
        }
        count_ = 0;
        for (int i = 0; i < postCount_; ++i)
            platform->Post(posts_[i].Window, posts_[i].Message, posts_[i].WParam, posts_[i].LParam);
        postCount_ = 0;
    }

private:
    // A tick posts at most a beat, a data request and the end of the queue.
    static const int kPostCapacity = 8;
    struct PostItem {
        HWND Window;
        UINT Message;
        WPARAM WParam;
        LPARAM LParam;
    };
    PostItem posts_[kPostCapacity];
    int postCount_ = 0;

    // Enough for a full pending list, every event of a buffer with the oldest
    // note ended to make room, two clicks and the clock bytes of one tick.
    static const int kCapacity = kNoteOffPoolSize + 2 * kPlaybackEventCapacity + 16;
    struct Item {
        uint8_t Output;
        uint32_t Message;
    };
    Item items_[kCapacity];
    int count_ = 0;
};

inline bool ScaleIsOn() { return g.tempoScale != 0.0f && g.tempoScale != 1.0f; }

inline bool OutputOpen(int output) { return g.devices[output].load() != 0; }

inline bool OutputsShareDevice() {
    PulseDevice a = g.devices[kPortOutputA].load();
    return a != 0 && a == g.devices[kPortOutputB].load();
}

inline bool ValidPort(int32_t port) { return port >= 0 && port < kPortCount; }
inline bool ValidOutput(int32_t output) { return output == 0 || output == 1; }

// ---------------------------------------------------------------- the library (Pulse32.cpp)

void InitialiseState();
// The whole part of value + 0.5, kept within what an i32 holds.
int32_t WholePart(double value);

// ---------------------------------------------------------------- the queue (PulseQueue.cpp)

// Caller holds the lock.
void AdvanceBuffer();
void ReturnQueueToFreeList();
void RequestDataCheck();
// now in system milliseconds; the request is posted through the outbox.
void DataRequestTest(uint32_t now, Outbox& out);

// ---------------------------------------------------------------- the clock (PulseClock.cpp)

// Caller holds the lock.
void ComputeTickLength(int32_t tempo);
// The whole microseconds of the tick just played: the tempo in force after
// its events, before the clock moves to the next buffer; the part of a
// microsecond left over is carried to the next tick.
int32_t TakeTickLength();
// The clock counts time afresh from its next callback: no time elapsed, no
// tick owed, no part of a microsecond carried.
void RestartTickTiming();
bool ClockRuns();
bool MIDIClockHandler(Outbox& out);
// Stops the timer and the clock and returns the queue to the free list.
void StopClock();

// ---------------------------------------------------------------- the player (PulsePlayer.cpp)

// Caller holds the lock.
void ResetNoteOffPool();
void AgeNoteOffs(Outbox& out);
void CountDownClick(int64_t elapsedMicroseconds, Outbox& out);
void PlayClick(bool bar, Outbox& out);
bool EventPasses(const PlaybackEvent& event);
void PlayEvent(const PlaybackEvent& event, Outbox& out);

// ---------------------------------------------------------------- ports (PulsePorts.cpp)

// Sends a message now on output 0 (A) or 1 (B) when it is open.
void SendNow(int output, uint32_t message);

// ---------------------------------------------------------------- recording (PulseRecording.cpp)

// Caller holds the lock.
void WriteMeasureTime();
// Recording starts here: stamps count from now, as the measure times do.
void SetRecordBase(uint32_t now);
// Milliseconds from the record base to a moment, in 24 bits; a moment before
// the base counts as 0.
uint32_t RecordStamp(uint32_t moment);
// Stores one channel message with its stamp; false when the ring is being
// replaced (the message is then dropped entirely).
bool StoreRecordedMessage(uint32_t message, uint32_t stamp);

}  // namespace pulse

#endif
