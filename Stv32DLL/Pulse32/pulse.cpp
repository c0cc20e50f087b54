// Pulse32: the clock, the playback buffer queue, the player, the metronome
// click, MIDI clock out, the played-keys ring, the MIDI ports, recording,
// thru and external sync.
//
// Threads: the program's thread calls the exports; the periodic timer runs
// TimerProc; the MIDI inputs deliver on their own threads.  One lock guards
// the queue, the pending note-offs and the settings; MIDI is never sent while
// it is held: a tick gathers its messages in an Outbox and sends them after.
#include "Pulse32.h"
#include "PulsePlatform.h"

#include <mmsystem.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

enum : uint32_t { kNoDeadlineYet = 0 };

const int kNoteOffPoolSize = 256;
const int kDefaultTimerPeriod = 3;
const int kDefaultDataRequestThreshold = 500;
const int kMaxTicksPerCallback = 32;       // milliseconds of ticks one callback may run
const int kMinTempo = 10;
const int kMaxTempo = 400;

// ---------------------------------------------------------------- platform

class WinmmPlatform : public PulsePlatform {
public:
    uint32_t Milliseconds() override { return timeGetTime(); }

    uint32_t MinimumTimerPeriod() override {
        TIMECAPS caps;
        if (timeGetDevCaps(&caps, sizeof caps) != TIMERR_NOERROR)
            return 0;
        return caps.wPeriodMin;
    }

    void BeginTimerPeriod(uint32_t period) override { timeBeginPeriod(period); }
    void EndTimerPeriod(uint32_t period) override { timeEndPeriod(period); }

    uint32_t StartTimer(uint32_t period, PulseTimerProc proc) override {
        timerProc_ = proc;
        return timeSetEvent(period, period, TimerThunk, 0,
                            TIME_PERIODIC | TIME_CALLBACK_FUNCTION | TIME_KILL_SYNCHRONOUS);
    }

    uint32_t KillTimer(uint32_t timer) override { return timeKillEvent(timer); }

    uint32_t OpenOutput(int device, PulseDevice* handle) override {
        HMIDIOUT out = nullptr;
        MMRESULT result = midiOutOpen(&out, DeviceId(device), 0, 0, CALLBACK_NULL);
        *handle = result == MMSYSERR_NOERROR ? reinterpret_cast<PulseDevice>(out) : 0;
        return result;
    }

    void CloseOutput(PulseDevice handle) override {
        midiOutClose(reinterpret_cast<HMIDIOUT>(handle));
    }

    void SendShort(PulseDevice handle, uint32_t message) override {
        midiOutShortMsg(reinterpret_cast<HMIDIOUT>(handle), message);
    }

    uint32_t OpenInput(int device, PulseInputProc proc, uintptr_t which,
                       PulseDevice* handle) override {
        inputProc_ = proc;
        HMIDIIN in = nullptr;
        MMRESULT result = midiInOpen(&in, DeviceId(device), reinterpret_cast<DWORD_PTR>(InputThunk),
                                     which, CALLBACK_FUNCTION);
        *handle = result == MMSYSERR_NOERROR ? reinterpret_cast<PulseDevice>(in) : 0;
        return result;
    }

    void StartInput(PulseDevice handle) override { midiInStart(reinterpret_cast<HMIDIIN>(handle)); }
    void ResetInput(PulseDevice handle) override { midiInReset(reinterpret_cast<HMIDIIN>(handle)); }
    void CloseInput(PulseDevice handle) override { midiInClose(reinterpret_cast<HMIDIIN>(handle)); }

    void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
        PostMessageA(window, message, wParam, lParam);
    }

    void Debug(const char* text) override { OutputDebugStringA(text); }

    // Beep blocks for the length of the tone, so a worker thread plays it.
    void SpeakerOn(uint32_t hertz, uint32_t milliseconds) override {
        static INIT_ONCE once = INIT_ONCE_STATIC_INIT;
        InitOnceExecuteOnce(&once, StartSpeakerThread, nullptr, nullptr);
        if (!speakerEvent_)
            return;
        speakerRequest_.store((static_cast<uint64_t>(hertz) << 32) | milliseconds);
        SetEvent(speakerEvent_);
    }

    void SpeakerOff() override {}   // the tone ends by itself after its length

    void Pause() override { Sleep(0); }

private:
    static UINT DeviceId(int device) {
        return device == kDeviceMidiMapper ? MIDI_MAPPER : static_cast<UINT>(device);
    }

    static void CALLBACK TimerThunk(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
        timerProc_();
    }

    static void CALLBACK InputThunk(HMIDIIN, UINT message, DWORD_PTR which, DWORD_PTR data,
                                    DWORD_PTR stamp) {
        if (message == MIM_DATA && inputProc_)
            inputProc_(which, static_cast<uint32_t>(data), static_cast<uint32_t>(stamp));
    }

    static BOOL CALLBACK StartSpeakerThread(PINIT_ONCE, PVOID, PVOID*) {
        speakerEvent_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        if (!speakerEvent_)
            return TRUE;
        HANDLE thread = CreateThread(nullptr, 0, SpeakerThread, nullptr, 0, nullptr);
        if (thread)
            CloseHandle(thread);
        return TRUE;
    }

    static DWORD WINAPI SpeakerThread(LPVOID) {
        for (;;) {
            WaitForSingleObject(speakerEvent_, INFINITE);
            uint64_t request = speakerRequest_.exchange(0);
            if (request)
                Beep(static_cast<DWORD>(request >> 32), static_cast<DWORD>(request & 0xFFFFFFFFu));
        }
    }

    static PulseTimerProc timerProc_;
    static PulseInputProc inputProc_;
    static HANDLE speakerEvent_;
    static std::atomic<uint64_t> speakerRequest_;
};

PulseTimerProc WinmmPlatform::timerProc_ = nullptr;
PulseInputProc WinmmPlatform::inputProc_ = nullptr;
HANDLE WinmmPlatform::speakerEvent_ = nullptr;
std::atomic<uint64_t> WinmmPlatform::speakerRequest_{0};

WinmmPlatform winmmPlatform;
PulsePlatform* platform = &winmmPlatform;

// ---------------------------------------------------------------- checks

// A failed check names the expression, the source file and the line on the
// debugger output; the caller then goes on in the sound way.
void ReportCheck(const char* expression, int line) {
    char text[160];
    std::snprintf(text, sizeof text, "Assertion failed: %s, file pulse, line %d\n", expression, line);
    platform->Debug(text);
}

#define PULSE_CHECK(condition, text) ((condition) ? true : (ReportCheck(text, __LINE__), false))

void DebugPrintf(const char* format, long value) {
    char text[160];
    std::snprintf(text, sizeof text, format, value);
    platform->Debug(text);
}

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
    std::atomic<bool> periodBegun;
    uint32_t timerPeriod;
    bool haveLastCallback;
    uint32_t lastCallback;
    int32_t tickBudget;
    std::atomic<uint16_t> busy;
    uint64_t measureTimeAccumulator;   // microseconds since the last measure-time entry
    uint32_t lastEntryTime;
    int32_t countIn;
    uint32_t ticksSinceStart;          // ticks played since the start, for MIDI clock
    int16_t tempoInForce;
    int32_t microsecondsPerTick;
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
    int32_t clickCountdown;

    // Pending note-offs (guarded by lock).
    NoteOffNode nodes[kNoteOffPoolSize];
    NoteOffNode* freeNodes;
    NoteOffNode* pendingNodes;  // newest first

    // Played keys (guarded by lock).
    KeyEntry keyRing[kKeyRingSize];
    int16_t keyWrite;

    // Devices: output A, output B, record input, sync input.
    std::atomic<PulseDevice> devices[kPortCount];

    // Recording.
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

State g;

struct Lock {
    Lock() { AcquireSRWLockExclusive(&g.lock); }
    ~Lock() { ReleaseSRWLockExclusive(&g.lock); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
};

// MIDI gathered under the lock and sent after it is released.
class Outbox {
public:
    void Send(int output, uint32_t message) {
        if (count_ < kCapacity) {
            items_[count_].Output = static_cast<uint8_t>(output);
            items_[count_].Message = message;
            ++count_;
        }
    }

    void Flush() {
        for (int i = 0; i < count_; ++i) {
            PulseDevice device = g.devices[items_[i].Output].load();
            if (device)
                platform->SendShort(device, items_[i].Message);
        }
        count_ = 0;
    }

private:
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

void InitialiseState() {
    InitializeSRWLock(&g.lock);
    g.playQueue = nullptr;
    g.freeList = nullptr;
    g.currentMeasure = g.currentTick = g.currentBeat = g.eventIndex = 0;
    g.forceNext = false;
    g.requestCheckNow = false;
    g.requestOutstanding = false;
    g.requestDeadline = kNoDeadlineYet;
    g.requestThreshold = kDefaultDataRequestThreshold;
    g.playbackMode = 0;
    g.syncMode = 0;
    g.externalRunning = 0;
    g.soloVoice = g.soloOn = 0;
    g.timerId = 0;
    g.periodBegun = false;
    g.timerPeriod = kDefaultTimerPeriod;
    g.haveLastCallback = false;
    g.lastCallback = 0;
    g.tickBudget = 0;
    g.busy = 0;
    g.measureTimeAccumulator = 0;
    g.lastEntryTime = 0;
    g.countIn = 0;
    g.ticksSinceStart = 0;
    g.tempoInForce = 0;
    g.microsecondsPerTick = 0;
    g.tempoScale = 0.0f;
    std::memset(g.tracks, 0, sizeof g.tracks);
    std::memset(&g.click, 0, sizeof g.click);
    g.clickOn = 0;
    std::memset(&g.thru, 0, sizeof g.thru);
    g.thruOn = 0;
    g.sendSync[0] = g.sendSync[1] = 0;
    g.messageWindow = nullptr;
    std::memset(&g.ports, 0, sizeof g.ports);
    g.clickMessage = 0;
    g.clickOutput = 0;
    g.clickOnSpeaker = false;
    g.clickCountdown = 0;
    std::memset(g.nodes, 0, sizeof g.nodes);
    g.freeNodes = nullptr;
    g.pendingNodes = nullptr;
    for (int i = kNoteOffPoolSize - 1; i >= 0; --i) {
        g.nodes[i].Next = g.freeNodes;
        g.freeNodes = &g.nodes[i];
    }
    std::memset(g.keyRing, 0, sizeof g.keyRing);
    g.keyWrite = 0;
    for (auto& device : g.devices)
        device = 0;
    g.record.Data = nullptr;
    g.record.Size = 0;
    g.record.Tail = 0;
    InitializeSRWLock(&g.ringLock);
    g.replacing = 0;
    g.dataWaiting = 0;
    g.haveRecordBase = false;
    g.recordBase = 0;
    g.inputStart[0] = g.inputStart[1] = 0;
    g.measureTimes = nullptr;
    g.measureTimeCount = 0;
    g.pendingClocks = 0;
}

struct StateInitialiser {
    StateInitialiser() { InitialiseState(); }
} stateInitialiser;

bool ScaleIsOn() { return g.tempoScale != 0.0f && g.tempoScale != 1.0f; }

// The whole part of value + 0.5, kept within what an i32 holds.
int32_t WholePart(double value) {
    value += 0.5;
    if (value > 1e9)
        return 1000000000;
    if (value < -1e9)
        return -1000000000;
    return static_cast<int32_t>(value);
}

bool OutputOpen(int output) { return g.devices[output].load() != 0; }

bool OutputsShareDevice() {
    PulseDevice a = g.devices[kPortOutputA].load();
    return a != 0 && a == g.devices[kPortOutputB].load();
}

void PostToWindow(UINT message, WPARAM wParam, LPARAM lParam) {
    if (g.messageWindow)
        platform->Post(g.messageWindow, message, wParam, lParam);
}

// ---------------------------------------------------------------- tempo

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
}

// ---------------------------------------------------------------- queue

int32_t ComputeAverageTempo(const PlaybackBuffer* buffer) {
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
int32_t QueuedPlaybackTime() {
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
void SetCurrentBuffer(PlaybackBuffer* buffer) {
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
bool IsLibraryHeld(const PlaybackBuffer* buffer) {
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
bool AcceptBuffer(PlaybackBuffer* buffer) {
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
void DataRequestTest(uint32_t now) {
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
    PostToWindow(kPulseDataRequestMessage, 0, 0);
    g.requestOutstanding = true;
}

// ---------------------------------------------------------------- keys and notes

// Caller holds the lock.
void WriteKeyEntry(uint8_t on, uint8_t note, uint8_t track, uint8_t keyTag) {
    KeyEntry& entry = g.keyRing[g.keyWrite];
    entry.On = on;
    entry.Note = note;
    entry.Track = track;
    if (on)
        entry.KeyTag = keyTag;
    g.keyWrite = static_cast<int16_t>((g.keyWrite + 1) % kKeyRingSize);
}

uint32_t NoteOffMessage(const NoteOffNode& node) {
    return (node.Status & 0x8Fu) | (static_cast<uint32_t>(node.Note) << 8) |
           (static_cast<uint32_t>(node.ReleaseVelocity) << 16);
}

// Caller holds the lock.
void ReleaseNode(NoteOffNode* node) {
    std::memset(node, 0, sizeof *node);
    node->Next = g.freeNodes;
    g.freeNodes = node;
}

// Caller holds the lock.
void ResetNoteOffPool() {
    while (g.pendingNodes) {
        NoteOffNode* node = g.pendingNodes;
        g.pendingNodes = node->Next;
        ReleaseNode(node);
    }
}

// Ages the pending note-offs by one tick and sends those that end.
// Caller holds the lock.
void AgeNoteOffs(Outbox& out) {
    NoteOffNode** link = &g.pendingNodes;
    while (NoteOffNode* node = *link) {
        if (--node->TicksLeft > 0) {
            link = &node->Next;
            continue;
        }
        *link = node->Next;
        if (PULSE_CHECK(node->Port, "on->Port")) {
            out.Send(node->Port - 1, NoteOffMessage(*node));
            WriteKeyEntry(0, node->Note, node->Track, 0);
        }
        ReleaseNode(node);
    }
}

// A free node for a new note; with all in use the oldest pending note ends
// now to make room.  Caller holds the lock.
NoteOffNode* TakeNode(Outbox& out) {
    if (NoteOffNode* node = g.freeNodes) {
        g.freeNodes = node->Next;
        return node;
    }
    NoteOffNode** link = &g.pendingNodes;
    if (!*link)
        return nullptr;
    while ((*link)->Next)
        link = &(*link)->Next;
    NoteOffNode* oldest = *link;
    *link = nullptr;
    if (oldest->Port) {
        out.Send(oldest->Port - 1, NoteOffMessage(*oldest));
        WriteKeyEntry(0, oldest->Note, oldest->Track, 0);
    }
    return oldest;
}

// ---------------------------------------------------------------- click

// Caller holds the lock.
void EndClick(Outbox& out) {
    if (g.clickOnSpeaker)
        platform->SpeakerOff();
    else
        out.Send(g.clickOutput, g.clickMessage & 0x00FFFFu);
    g.clickCountdown = 0;
}

// Caller holds the lock.
void CountDownClick(int64_t elapsed, Outbox& out) {
    if (g.clickCountdown == 0)
        return;
    int64_t left = g.clickCountdown - elapsed;
    if (left > 0) {
        g.clickCountdown = static_cast<int32_t>(left);
        return;
    }
    EndClick(out);
}

// Caller holds the lock.
void PlayClick(bool bar, Outbox& out) {
    if (g.clickCountdown != 0)
        EndClick(out);   // a click still sounding ends before the next starts
    const ClickSound& sound = bar ? g.click.Bar : g.click.Beat;
    if (g.click.Device != 0) {
        g.clickOnSpeaker = false;
        g.clickOutput = sound.Output ? 1 : 0;
        g.clickMessage = (0x90u + (sound.Channel & 0x0Fu)) | (static_cast<uint32_t>(sound.Pitch) << 8) |
                         (static_cast<uint32_t>(sound.Velocity) << 16);
        g.clickCountdown = sound.Duration ? sound.Duration : 1;   // a click of 0 ms still ends
        if (OutputOpen(g.clickOutput))
            out.Send(g.clickOutput, g.clickMessage);
        else
            g.clickCountdown = 0;
        return;
    }
    g.clickOnSpeaker = true;
    double hertz = 440.0 * std::pow(2.0, (sound.Pitch - 69) / 12.0);
    platform->SpeakerOn(static_cast<uint32_t>(hertz + 0.5), sound.Duration);
    g.clickCountdown = sound.Duration ? sound.Duration : 1;
}

// ---------------------------------------------------------------- player

// Caller holds the lock.
void PlayEvent(const PlaybackEvent& event, Outbox& out) {
    TrackSettings& track = g.tracks[event.Track & 0x3F];
    int row = event.Track >> 6;
    int output = track.Output ? 1 : 0;
    uint8_t channel = track.Channel[event.Voice] & 0x0F;
    switch (event.Kind) {
    case kEventRowOffset:
        track.RowOffset[row] = static_cast<int8_t>(event.Data1);
        break;
    case kEventChannelMessage:
        if (OutputOpen(output))
            out.Send(output, ((event.Data1 & 0xF0u) + channel) | (static_cast<uint32_t>(event.Data2) << 8) |
                                 (static_cast<uint32_t>(event.Data3) << 16));
        break;
    case kEventNote: {
        if (!OutputOpen(output))
            break;
        uint8_t note = static_cast<uint8_t>(event.Data1 + track.Transpose + track.RowOffset[row]);
        uint8_t status = static_cast<uint8_t>(0x90 | channel);
        out.Send(output, status | (static_cast<uint32_t>(note) << 8) | (static_cast<uint32_t>(event.Data2) << 16));
        if (NoteOffNode* node = TakeNode(out)) {
            node->TicksLeft = event.Duration;
            node->Status = status;
            node->Track = event.Track;
            node->Note = note;
            node->Velocity = event.Data2;
            node->ReleaseVelocity = event.Data3;
            node->Port = static_cast<uint8_t>(output + 1);
            node->Next = g.pendingNodes;
            g.pendingNodes = node;
        }
        WriteKeyEntry(1, note, event.Track, event.KeyTag);
        break;
    }
    case kEventTempo:
        ComputeTickLength(static_cast<int16_t>(event.Data1 | (event.Data2 << 8)));
        break;
    default:
        break;
    }
}

// Caller holds the lock.
bool EventPasses(const PlaybackEvent& event) {
    if (event.Voice > 7)
        return false;
    uint8_t play = g.tracks[event.Track & 0x3F].Play[event.Track >> 6];
    if (play == 255)
        return !g.soloOn || event.Voice == g.soloVoice;
    if (play == 254)
        return event.Voice != g.soloVoice;
    return false;
}

void WriteMeasureTime();

// Caller holds the lock.
bool ClockRuns() {
    if (g.syncMode == 0)
        return g.timerId.load() != 0;
    return g.syncMode == 1 && g.externalRunning.load() != 0;
}

// One tick of the clock.  Caller holds the lock; returns true when the clock
// is to stop because the queue ran empty with no window to tell.
bool MIDIClockHandler(Outbox& out) {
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
        PostToWindow(kPulseBeatMessage, static_cast<WPARAM>(g.currentMeasure), g.currentBeat);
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
            PostToWindow(kPulseStopMessage, 0, 0);
            return false;
        }
        return true;
    }
    PULSE_CHECK(g.playbackMode == kRecording, "playbackMode == kRecording");
    platform->Debug("MIDIClockHandler: measures failed to be created when in record mode\n");
    return false;
}

void StopClock();

void TimerProc() {
    if (g.busy.exchange(1))
        return;
    Outbox out;
    int32_t elapsed;
    {
        Lock lock;
        uint32_t now = platform->Milliseconds();
        if (!g.haveLastCallback) {
            elapsed = static_cast<int32_t>(g.timerPeriod);
        } else {
            // Modular difference: the clock goes on across a wrap of the counter.
            int32_t difference = static_cast<int32_t>(now - g.lastCallback);
            if (difference < 0) {
                g.busy = 0;
                return;
            }
            elapsed = difference;
        }
        g.haveLastCallback = true;
        g.lastCallback = now;
        DataRequestTest(now);
        CountDownClick(elapsed, out);
        if (elapsed > kMaxTicksPerCallback) {
            g.measureTimeAccumulator += static_cast<uint64_t>(elapsed - kMaxTicksPerCallback) * 1000;
            elapsed = kMaxTicksPerCallback;
        }
        g.tickBudget -= elapsed * 1000;
    }
    out.Flush();
    for (;;) {
        bool stop;
        {
            Lock lock;
            if (g.tickBudget >= 0 || g.playbackMode == 0)
                break;
            if (g.microsecondsPerTick <= 0) {   // no tempo was ever loaded: nothing to run
                g.tickBudget = 0;
                break;
            }
            // The tick is counted after it runs, so that a measure's time is
            // that of its first tick.
            int32_t length = g.microsecondsPerTick;
            stop = MIDIClockHandler(out);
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
}

void StopClock() {
    if (g.periodBegun.exchange(false))
        platform->EndTimerPeriod(g.timerPeriod);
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

// ---------------------------------------------------------------- recording

// Sends a message now on output 0 (A) or 1 (B) when it is open.
void SendNow(int output, uint32_t message) {
    if (PulseDevice device = g.devices[output].load())
        platform->SendShort(device, message);
}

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
void AppendRecordWord(uint32_t word, uint32_t& tail) {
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

void RunExternalClocks();
void HandleRealTimeMessage(uint32_t message, bool onSyncInput);

// A short message of the record input, at a moment in system milliseconds.
void ReceiveRecordInput(uint32_t message, uint32_t moment) {
    uint8_t status = message & 0xFF;
    if (status < 0xF0) {
        if (!StoreRecordedMessage(message, RecordStamp(moment)))
            return;
        HWND window;
        {
            Lock lock;
            window = g.messageWindow;
        }
        if (window && !g.dataWaiting.exchange(1))
            platform->Post(window, kPulseInputMessage, 0, 0);
    } else {
        PulseDevice recordInput = g.devices[kPortRecordInput].load();
        HandleRealTimeMessage(message, recordInput != 0 && recordInput == g.devices[kPortSyncInput].load());
    }
    int output;
    uint32_t thruMessage = message;
    {
        Lock lock;
        if (!g.thruOn || status < 0x80)
            return;
        output = g.thru.Output ? 1 : 0;
        // Only channel messages take the thru masks: a system message keeps its status.
        if (status < 0xF0)
            thruMessage = (message & ~0xFFu) | ((status & g.thru.AndMask) | g.thru.OrMask);
    }
    SendNow(output, thruMessage);
}

// Input 0 was opened for the record input, 1 for the sync input; a device
// that serves both is the record input.
void InputProc(uintptr_t which, uint32_t message, uint32_t stamp) {
    uint32_t moment = g.inputStart[which & 1].load() + stamp;
    PulseDevice recordInput = g.devices[kPortRecordInput].load();
    if (which == 0 || (recordInput != 0 && recordInput == g.devices[kPortSyncInput].load()))
        ReceiveRecordInput(message, moment);
    else
        HandleRealTimeMessage(message, true);
}

// Real-time messages.  Start, Continue and Song Position on the sync input are
// handled whenever it is open, so that an external sequencer can start the
// program; clock and Stop only while its clock is followed.  On the record
// input (another device) they are handled only while following.
void HandleRealTimeMessage(uint32_t message, bool onSyncInput) {
    uint8_t status = message & 0xFF;
    bool following;
    int32_t mode;
    HWND window;
    {
        Lock lock;
        following = g.syncMode == 1;
        mode = g.playbackMode;
        window = g.messageWindow;
    }
    if (!onSyncInput && !following)
        return;
    switch (status) {
    case 0xF2:
        if (window)
            platform->Post(window, kPulseSongPositionMessage, ((message >> 8) & 0x7F) | (((message >> 16) & 0x7F) << 7), 0);
        break;
    case 0xF8:
        if (mode != 0 && g.externalRunning.load())
            RunExternalClocks();
        break;
    case 0xFA:
        if (window)
            platform->Post(window, kPulseSongPositionMessage, 0, 0);
        [[fallthrough]];   // then as Continue
    case 0xFB:
        if (mode == kRecording) {
            Lock lock;
            SetRecordBase(platform->Milliseconds());
            g.measureTimeAccumulator = 0;
            g.lastEntryTime = 0;
        }
        if (!g.externalRunning.load() && window)
            platform->Post(window, kPulseExternalStartMessage, 0, 0);
        break;
    case 0xFC:
        if (following && window)
            platform->Post(window, kPulseStopMessage, 0, 0);
        break;
    default:
        break;
    }
}

// Ten ticks for each MIDI clock received.  The thread that finds no clock
// pending runs them, with those that arrive meanwhile; more than 31 waiting
// are dropped.
void RunExternalClocks() {
    if (g.pendingClocks.fetch_add(1) != 0)
        return;
    Outbox out;
    for (;;) {
        uint32_t pending = g.pendingClocks.load();
        if (pending > 31) {
            if (g.pendingClocks.compare_exchange_strong(pending, 0))
                break;
            continue;
        }
        bool stop = false;
        {
            Lock lock;
            // The data request is tested here too: the timer does not run
            // while the clock follows.
            DataRequestTest(platform->Milliseconds());
            CountDownClick(g.microsecondsPerTick / 100, out);
        }
        out.Flush();
        for (int tick = 0; tick < 10 && !stop; ++tick) {
            {
                Lock lock;
                if (g.playbackMode == 0 || g.microsecondsPerTick <= 0)
                    break;
                int32_t length = g.microsecondsPerTick;
                stop = MIDIClockHandler(out);
                g.measureTimeAccumulator += static_cast<uint32_t>(length);
            }
            out.Flush();
        }
        if (stop)
            StopClock();
        if (g.pendingClocks.fetch_sub(1) == 1)
            break;
    }
}

bool ValidPort(int32_t port) { return port >= 0 && port < kPortCount; }
bool ValidOutput(int32_t output) { return output == 0 || output == 1; }

// Settings that the program sets and reads, copied under the lock.
template <typename Value>
Value Load(const Value& value) {
    Lock lock;
    return value;
}

template <typename Value>
void Store(Value& value, Value newValue) {
    Lock lock;
    value = newValue;
}

template <typename Record>
void CopyIn(const Record* from, Record& to) {
    if (!PULSE_CHECK(from, "FALSE"))
        return;
    Lock lock;
    to = *from;
}

template <typename Record>
void CopyOut(const Record& from, Record* to) {
    if (!PULSE_CHECK(to, "FALSE"))
        return;
    Lock lock;
    *to = from;
}

}  // namespace

// ==================================================================== exports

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

void PLAPI PLClearQueue(void) {
    AcquireSRWLockExclusive(&g.ringLock);
    g.record.Tail.store(0, std::memory_order_release);
    ReleaseSRWLockExclusive(&g.ringLock);
}

void PLAPI PLDisableNotes(uint8_t track) {
    Lock lock;
    PULSE_CHECK(g.playbackMode == kRecording || g.playbackMode == kPlaying,
                "playbackMode == kRecording || playbackMode == kPlaying");
    for (NoteOffNode* node = g.pendingNodes; node; node = node->Next)
        if ((node->Track & 0x3F) == track && node->TicksLeft >= 8)
            node->TicksLeft = 1;
}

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

void PLAPI PLForceMIDIInput(uint8_t status, uint8_t data1, uint8_t data2) {
    ReceiveRecordInput(status | (static_cast<uint32_t>(data1) << 8) | (static_cast<uint32_t>(data2) << 16),
                       platform->Milliseconds());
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

void PLAPI PLSendMIDIMessage(int32_t output, uint8_t status, uint8_t data1, uint8_t data2) {
    if (!ValidOutput(output))
        return;
    SendNow(output, status | (static_cast<uint32_t>(data1) << 8) | (static_cast<uint32_t>(data2) << 16));
}

void PLAPI PLStartTimer(int16_t startByte, int16_t countIn, int32_t mode, int32_t sync,
                        uint8_t soloVoice, uint8_t soloOn) {
    {
        Lock lock;
        g.playbackMode = mode;
        g.syncMode = sync;
        g.soloVoice = soloVoice;
        g.soloOn = soloOn;
        g.haveLastCallback = false;
        g.lastCallback = 0;
        g.tickBudget = 0;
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
    uint32_t minimum = platform->MinimumTimerPeriod();
    if (minimum && g.timerPeriod < minimum)
        g.timerPeriod = minimum;
    if (!g.periodBegun.exchange(true))
        platform->BeginTimerPeriod(g.timerPeriod);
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

// When the other port of a pair already holds the same device open, this port takes its handle.
static bool ShareDeviceWithPartner(int port, int other, int device) {
    int otherDevice;
    {
        Lock lock;
        otherDevice = g.ports.Device[other];
    }
    if (!g.devices[other].load() || otherDevice != device)
        return false;
    g.devices[port] = g.devices[other].load();
    return true;
}

uint16_t PLAPI PLSetupMIDI(int32_t port) {
    if (!PULSE_CHECK(ValidPort(port), "FALSE"))
        return MMSYSERR_BADDEVICEID;
    int device;
    {
        Lock lock;
        device = g.ports.Device[port];
    }
    if (device == kDeviceNone) {
        if (port == kPortRecordInput)
            SetRecordBase(platform->Milliseconds());
        return 0;
    }
    if (port == kPortOutputA || port == kPortOutputB) {
        if (ShareDeviceWithPartner(port, port == kPortOutputA ? kPortOutputB : kPortOutputA, device))
            return 0;
        PulseDevice handle = 0;
        uint32_t result = platform->OpenOutput(device, &handle);
        g.devices[port] = result ? 0 : handle;
        return static_cast<uint16_t>(result);
    }
    if (ShareDeviceWithPartner(port, port == kPortRecordInput ? kPortSyncInput : kPortRecordInput, device)) {
        if (port == kPortRecordInput) {
            g.inputStart[0] = g.inputStart[1].load();
            SetRecordBase(platform->Milliseconds());
        }
        return 0;
    }
    // Record and sync input on one device share the record input's callback.
    uintptr_t which = port == kPortRecordInput ? 0 : 1;
    PulseDevice handle = 0;
    uint32_t result = platform->OpenInput(device, InputProc, which, &handle);
    if (result) {
        g.devices[port] = 0;
        return static_cast<uint16_t>(result);
    }
    uint32_t now = platform->Milliseconds();
    g.inputStart[which] = now;
    g.devices[port] = handle;
    platform->StartInput(handle);
    if (port == kPortRecordInput)
        SetRecordBase(now);
    return 0;
}

void PLAPI PLShutDownMIDI(int32_t port) {
    if (!PULSE_CHECK(ValidPort(port), "FALSE"))
        return;
    if (port == kPortOutputA) {
        if (PulseDevice handle = g.devices[kPortOutputA].exchange(0)) {
            PulseDevice shared = handle;
            g.devices[kPortOutputB].compare_exchange_strong(shared, 0);
            platform->CloseOutput(handle);
        }
        return;
    }
    if (port == kPortOutputB) {
        // A device still held by output A stays open for it.
        PulseDevice handle = g.devices[kPortOutputB].exchange(0);
        if (handle && handle != g.devices[kPortOutputA].load())
            platform->CloseOutput(handle);
        return;
    }
    PulseDevice handle = g.devices[port].exchange(0);
    int other = port == kPortRecordInput ? kPortSyncInput : kPortRecordInput;
    if (port == kPortRecordInput)
        g.haveRecordBase = false;
    if (!handle)
        return;
    if (port == kPortRecordInput) {
        PulseDevice shared = handle;
        g.devices[other].compare_exchange_strong(shared, 0);
    } else if (handle == g.devices[other].load()) {
        return;   // the record input still uses the device
    }
    platform->ResetInput(handle);
    platform->CloseInput(handle);
}

void PLAPI PLTurnNotesOff(void) {
    Outbox out;
    {
        Lock lock;
        while (NoteOffNode* node = g.pendingNodes) {
            g.pendingNodes = node->Next;
            if (node->Port)
                out.Send(node->Port - 1, NoteOffMessage(*node));
            ReleaseNode(node);
        }
        g.keyWrite = 0;
    }
    out.Flush();
}

void PLAPI PLSetupThru(const ThruSettings* settings) { CopyIn(settings, g.thru); }
void PLAPI PLGetThruSettings(ThruSettings* settings) { CopyOut(g.thru, settings); }
void PLAPI PLTurnOnThru(int32_t on) { Store(g.thruOn, on); }
int32_t PLAPI PLThruIsOn(void) { return Load(g.thruOn); }
void PLAPI PLSetupClick(const ClickSettings* settings) { CopyIn(settings, g.click); }
void PLAPI PLGetClickSettings(ClickSettings* settings) { CopyOut(g.click, settings); }
void PLAPI PLTurnOnClick(int32_t on) { Store(g.clickOn, on); }
int32_t PLAPI PLClickIsOn(void) { return Load(g.clickOn); }

void PLAPI PLSetupTrack(int16_t track, const TrackSettings* settings) {
    if (!PULSE_CHECK(track >= 0 && track < kTrackCount && settings, "FALSE"))
        return;
    Lock lock;
    g.tracks[track] = *settings;
}

void PLAPI PLGetTrackSettings(int16_t track, TrackSettings* settings) {
    if (!PULSE_CHECK(track >= 0 && track < kTrackCount && settings, "FALSE"))
        return;
    Lock lock;
    *settings = g.tracks[track];
}

int32_t PLAPI PLPlaybackMode(void) { return Load(g.playbackMode); }

int32_t PLAPI PLSyncMode(void) { return Load(g.syncMode); }

int16_t PLAPI PLPlaybackMeasure(void) { return Load(g.currentMeasure); }

int16_t PLAPI PLPlaybackBeat(void) { return Load(g.currentBeat); }

int16_t PLAPI PLPlaybackClock(void) { return Load(g.currentTick); }

int16_t PLAPI PLPlaybackTempo(void) { return Load(g.tempoInForce); }

void PLAPI PLSetMessageWindow(HWND window) { Store(g.messageWindow, window); }

HWND PLAPI PLGetMessageWindow(void) { return Load(g.messageWindow); }

void PLAPI PLAssignPort(int32_t port, int16_t device) {
    if (!PULSE_CHECK(ValidPort(port), "FALSE"))
        return;
    Lock lock;
    g.ports.Device[port] = device;
}

int16_t PLAPI PLPortAssignment(int32_t port) {
    if (!PULSE_CHECK(ValidPort(port), "FALSE"))
        return kDeviceNone;
    Lock lock;
    return g.ports.Device[port];
}

void PLAPI PLSetSendSync(int32_t output, int32_t on) {
    if (!PULSE_CHECK(ValidOutput(output), "FALSE"))
        return;
    Lock lock;
    g.sendSync[output] = on;
}

int32_t PLAPI PLSendSyncSetting(int32_t output) {
    if (!PULSE_CHECK(ValidOutput(output), "FALSE"))
        return 0;
    Lock lock;
    return g.sendSync[output];
}

int32_t PLAPI PLGetKeyEntry(int16_t* readPosition, KeyEntry* entry) {
    if (!PULSE_CHECK(readPosition && entry, "FALSE"))
        return 0;
    Lock lock;
    int16_t position = *readPosition;
    // A position from outside the ring (the program resets its own to -1)
    // reads as empty and is brought to the write position.
    if (position < 0 || position >= kKeyRingSize) {
        *readPosition = g.keyWrite;
        return 0;
    }
    if (position == g.keyWrite)
        return 0;
    *entry = g.keyRing[position];
    *readPosition = static_cast<int16_t>((position + 1) % kKeyRingSize);
    return 1;
}

void PLAPI PLSetNewDataMessageInterval(int16_t milliseconds) { Store(g.requestThreshold, milliseconds); }

int16_t PLAPI PLNewDataMessageInterval(void) { return Load(g.requestThreshold); }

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

void PulseUsePlatform(PulsePlatform* newPlatform) {
    PLStopTimer();
    for (int port = kPortCount - 1; port >= 0; --port)
        PLShutDownMIDI(port);
    for (PlaybackBuffer* list : {g.playQueue, g.freeList}) {
        while (list) {
            PlaybackBuffer* next = list->Next;
            std::free(list);
            list = next;
        }
    }
    std::free(g.record.Data);
    std::free(g.measureTimes);
    platform = newPlatform ? newPlatform : &winmmPlatform;
    InitialiseState();
}
