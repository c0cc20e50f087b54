// Pulse32 as loaded: the library's state and its start values, the check
// reports, the exports that set and read the settings records and flags, and
// the platform in use.
#include "PulseState.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace pulse {

// Holds one shared state object and gives it start values while the module's static objects are
// built, so the exports work on initialised fields from the first call. Callers' settings are
// copied whole into that state and copied back out, each time under a lock, and arguments that
// fail a check change nothing. Changing the platform tears everything down, frees the heap blocks
// the state owns and runs the same initialisation again, so earlier settings must be sent anew.
State g;

// snprintf cuts the text to 159 characters plus the terminator, so a very long expression loses
// the line number at the end.
void ReportCheck(const char* expression, int line) {
    char text[160];
    std::snprintf(text, sizeof text, "Assertion failed: %s, file pulse, line %d\n", expression, line);
    platform->Debug(text);
}

// The format must consume exactly one long, such as %ld, because value is passed on as it is.
void DebugPrintf(const char* format, long value) {
    char text[160];
    std::snprintf(text, sizeof text, format, value);
    platform->Debug(text);
}

// Overwrites pointers without freeing them and sets up the locks afresh, so owned memory must be
// released first and no thread may be using the state.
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
    g.resolutionBegun = 0;
    g.timerPeriod = kDefaultTimerPeriod;
    RestartTickTiming();
    g.busy = 0;
    g.measureTimeAccumulator = 0;
    g.lastEntryTime = 0;
    g.countIn = 0;
    g.ticksSinceStart = 0;
    g.tempoInForce = 0;
    g.microsecondsPerTick = 0;
    g.tickLengthFine = 0;
    g.playedTickLengthFine = 0;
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
    // Pushing from the last node down leaves nodes[0] at the head and the list in array order.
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

namespace {

// Defined after g in the same source file, so g is already constructed when this constructor fills
// it.
struct StateInitialiser {
    StateInitialiser() { InitialiseState(); }
} stateInitialiser;

}  // namespace

// Adds a half and then truncates, so 2.5 becomes 3.0 and gives 3. The limits are tested before the
// cast because converting a double outside the int32_t range is undefined.
int32_t WholePart(double value) {
    value += 0.5;
    if (value > 1e9)
        return 1000000000;
    if (value < -1e9)
        return -1000000000;
    return static_cast<int32_t>(value);
}

}  // namespace pulse

using namespace pulse;

namespace {

// Settings that the program sets and reads, copied under the lock.
template <typename Value>
Value Load(const Value& value) {
    // The return value is copied before the lock is released, so the caller gets a settled copy.
    Lock lock;
    return value;
}

// Value is deduced from both arguments, so an export's parameter must have exactly the type of the
// field it sets.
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

extern "C" {

void PLAPI PLSetupThru(const ThruSettings* settings) { CopyIn(settings, g.thru); }
void PLAPI PLGetThruSettings(ThruSettings* settings) { CopyOut(g.thru, settings); }
void PLAPI PLTurnOnThru(int32_t on) { Store(g.thruOn, on); }
int32_t PLAPI PLThruIsOn(void) { return Load(g.thruOn); }
void PLAPI PLSetupClick(const ClickSettings* settings) { CopyIn(settings, g.click); }
void PLAPI PLGetClickSettings(ClickSettings* settings) { CopyOut(g.click, settings); }
void PLAPI PLTurnOnClick(int32_t on) { Store(g.clickOn, on); }
int32_t PLAPI PLClickIsOn(void) { return Load(g.clickOn); }

// Replaces the whole record, including the RowOffset values that row-offset events set.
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

// Measure, beat and clock are read under separate locks, so three calls in a row may straddle a
// tick.
int16_t PLAPI PLPlaybackMeasure(void) { return Load(g.currentMeasure); }

int16_t PLAPI PLPlaybackBeat(void) { return Load(g.currentBeat); }

int16_t PLAPI PLPlaybackClock(void) { return Load(g.currentTick); }

int16_t PLAPI PLPlaybackTempo(void) { return Load(g.tempoInForce); }

void PLAPI PLSetMessageWindow(HWND window) { Store(g.messageWindow, window); }

HWND PLAPI PLGetMessageWindow(void) { return Load(g.messageWindow); }

// Only records the number; the device is not checked or opened here.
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

void PLAPI PLSetNewDataMessageInterval(int16_t milliseconds) { Store(g.requestThreshold, milliseconds); }

int16_t PLAPI PLNewDataMessageInterval(void) { return Load(g.requestThreshold); }

}  // extern "C"

// Keeps the pointer without copying it, so the object must outlive its use; null selects the
// system platform.
void PulseUsePlatform(PulsePlatform* newPlatform) {
    PLStopTimer();
    for (int port = kPortCount - 1; port >= 0; --port)
        PLShutDownMIDI(port);
    // The loop walks copies of the two heads, so the fields in g still point at freed buffers
    // until InitialiseState clears them.
    for (PlaybackBuffer* list : {g.playQueue, g.freeList}) {
        while (list) {
            // Next lies inside the block being freed, so it is read first.
            PlaybackBuffer* next = list->Next;
            std::free(list);
            list = next;
        }
    }
    std::free(g.record.Data);
    std::free(g.measureTimes);
    platform = newPlatform ? newPlatform : &SystemPlatform();
    InitialiseState();
}
