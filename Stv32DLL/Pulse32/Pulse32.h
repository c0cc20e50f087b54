// Pulse32: the real-time MIDI layer of Stavio.
//
// The program loads Pulse32.dll by name and binds the 44 PL entry points
// below through GetProcAddress, in slot order.  This header holds the records
// that cross that boundary and the prototypes of the entry points.  Every
// record is packed and little-endian; ticks are 240 to the quarter note.
#ifndef STAVIO_PULSE32_H
#define STAVIO_PULSE32_H

#include <stdint.h>
#include <stddef.h>
#include <windows.h>

// Calling form of every entry point: plain C, caller cleans up, undecorated names.
#define PLAPI __cdecl

enum {
    kPlaying = 1,
    kRecording = 2
};

enum {
    kTicksPerQuarter = 240,
    kPlaybackEventCapacity = 1000,
    kTrackCount = 64,
    kMeasureTimeCapacity = 2000,
    kKeyRingSize = 128
};

// Ports of the PortTable, PLSetupMIDI and PLShutDownMIDI.
enum {
    kPortOutputA = 0,
    kPortOutputB = 1,
    kPortRecordInput = 2,
    kPortSyncInput = 3,
    kPortCount = 4
};

// Device numbers in the PortTable besides a position in the system's list.
enum {
    kDeviceMidiMapper = -1,
    kDeviceNone = -2
};

// Notifications posted to the window given to PLSetMessageWindow.
enum {
    kPulseBeatMessage = WM_USER + 100,          // wParam measure, lParam beat
    kPulseStopMessage = WM_USER + 101,          // the queue ran empty, or external Stop
    kPulseInputMessage = WM_USER + 102,         // recorded input waits
    kPulseSongPositionMessage = WM_USER + 103,  // wParam position in sixteenths
    kPulseExternalStartMessage = WM_USER + 104, // external Start or Continue
    kPulseDataRequestMessage = WM_USER + 105    // queue more playback buffers
};

// Kinds of PlaybackEvent.
enum {
    kEventRowOffset = 1,
    kEventChannelMessage = 2,
    kEventNote = 3,
    kEventTempo = 4
};

// Record ring: each message is a pair of words, a stamp word then the message.
enum : uint32_t {
    kRecordStampMark = 0xFF000000u,
    kRecordStampMask = 0x00FFFFFFu
};

#pragma pack(push, 1)

struct PlaybackEvent {
    int16_t Time;      // tick within the measure
    uint8_t Track;     // low 6 bits track, top 2 bits row
    uint8_t Voice;     // 0..7
    uint8_t Kind;      // kEventRowOffset .. kEventTempo
    uint8_t Data1;
    uint8_t Data2;
    uint8_t Data3;
    uint8_t KeyTag;    // handed on in the KeyEntry of a played note
    int16_t Duration;  // note: ticks from note-on to note-off
};

struct PlaybackBuffer {
    int16_t Measure;
    int16_t StartClock;
    int16_t StartBeat;
    int16_t ClocksPerBeat;
    int16_t BeatsPerMeasure;
    int16_t Tempo;
    int16_t EventCount;
    PlaybackEvent Events[kPlaybackEventCapacity];
    PlaybackBuffer* Next;   // written by the library only
    int32_t AverageTempo;   // written by the library when queued
};

struct TrackSettings {
    uint8_t Output;       // 0 output A, else B
    int8_t Transpose;
    uint8_t Play[4];      // per row: 255 play, 254 all but the solo voice, else silent
    int8_t RowOffset[4];  // per row, set by row-offset events
    uint8_t Channel[8];   // per voice
};

struct ClickSound {
    uint8_t Output;    // 0 output A, else B
    uint8_t Duration;  // milliseconds
    uint8_t Channel;
    uint8_t Pitch;
    uint8_t Velocity;
};

struct ClickSettings {
    uint8_t Device;     // non-zero MIDI, 0 PC speaker
    ClickSound Bar;     // first beat of a measure and every count-in beat
    uint8_t Reserved1;
    ClickSound Beat;    // the other beats
    uint8_t Reserved2;
};

struct ThruSettings {
    uint8_t Output;   // 0 output A, else B
    uint8_t OrMask;
    uint8_t AndMask;
};

struct MeasureTimeEntry {
    int16_t Measure;
    int16_t Tempo;
    uint32_t Time;    // milliseconds from the start of the clock
};

struct KeyEntry {
    uint8_t On;       // 1 note-on, 0 note-off
    uint8_t Note;     // as sounded
    uint8_t Track;    // the event's track byte
    uint8_t KeyTag;   // note-ons only
};

struct PortTable {
    int16_t Device[kPortCount];  // output A, output B, record input, sync input
};

#pragma pack(pop)

#if defined(__i386__)
static_assert(sizeof(PlaybackEvent) == 11, "PlaybackEvent size");
static_assert(offsetof(PlaybackEvent, Track) == 2, "PlaybackEvent.Track");
static_assert(offsetof(PlaybackEvent, Kind) == 4, "PlaybackEvent.Kind");
static_assert(offsetof(PlaybackEvent, KeyTag) == 8, "PlaybackEvent.KeyTag");
static_assert(offsetof(PlaybackEvent, Duration) == 9, "PlaybackEvent.Duration");
static_assert(offsetof(PlaybackBuffer, Tempo) == 10, "PlaybackBuffer.Tempo");
static_assert(offsetof(PlaybackBuffer, EventCount) == 12, "PlaybackBuffer.EventCount");
static_assert(offsetof(PlaybackBuffer, Events) == 14, "PlaybackBuffer.Events");
static_assert(offsetof(PlaybackBuffer, Next) == 11014, "PlaybackBuffer.Next");
static_assert(offsetof(PlaybackBuffer, AverageTempo) == 11018, "PlaybackBuffer.AverageTempo");
static_assert(sizeof(PlaybackBuffer) == 11022, "PlaybackBuffer size");
static_assert(sizeof(TrackSettings) == 18, "TrackSettings size");
static_assert(offsetof(TrackSettings, Play) == 2, "TrackSettings.Play");
static_assert(offsetof(TrackSettings, RowOffset) == 6, "TrackSettings.RowOffset");
static_assert(offsetof(TrackSettings, Channel) == 10, "TrackSettings.Channel");
static_assert(sizeof(ClickSettings) == 13, "ClickSettings size");
static_assert(offsetof(ClickSettings, Bar) == 1, "ClickSettings.Bar");
static_assert(offsetof(ClickSettings, Beat) == 7, "ClickSettings.Beat");
static_assert(sizeof(ThruSettings) == 3, "ThruSettings size");
static_assert(sizeof(MeasureTimeEntry) == 8, "MeasureTimeEntry size");
static_assert(offsetof(MeasureTimeEntry, Time) == 4, "MeasureTimeEntry.Time");
static_assert(sizeof(KeyEntry) == 4, "KeyEntry size");
static_assert(sizeof(PortTable) == 8, "PortTable size");
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Slots 0..43, in the order the program binds them.
void PLAPI PLAdjustTempoPlaybackScale(int16_t numerator, int16_t denominator);
int32_t PLAPI PLAlreadyPlaying(void);
void PLAPI PLClearQueue(void);
void PLAPI PLDisableNotes(uint8_t track);
void PLAPI PLForceNextPlaybackBuffer(PlaybackBuffer* buffer);
void PLAPI PLForceMIDIInput(uint8_t status, uint8_t data1, uint8_t data2);
MeasureTimeEntry* PLAPI PLGetMeasureTimeElement(uint32_t time);
// Record ring reading.  A read position starts at 0 (after PLClearQueue or
// PLGetRecordBuffer) and is otherwise only what this function hands back.
// Returns 1 with the next message (time: milliseconds since recording started,
// modulo 2^24), 0 when none waits, or -1 with the next message still held when
// the reader fell a whole ring behind and older messages were lost.  A
// position the ring does not hold reads as empty and comes back valid.
int32_t PLAPI PLGetMIDIEvent(int32_t* readPosition, uint32_t* time, uint32_t* message);
void PLAPI PLGetRecordBuffer(uint32_t bytes);
PlaybackBuffer* PLAPI PLNewPlaybackBuffer(PlaybackBuffer** buffer);
void PLAPI PLQueueUpPlaybackBuffer(PlaybackBuffer* buffer);
void PLAPI PLSendMIDIMessage(int32_t output, uint8_t status, uint8_t data1, uint8_t data2);
void PLAPI PLStartTimer(int16_t startByte, int16_t countIn, int32_t mode, int32_t sync,
                        uint8_t soloVoice, uint8_t soloOn);
void PLAPI PLStopTimer(void);
uint16_t PLAPI PLSetupMIDI(int32_t port);
void PLAPI PLShutDownMIDI(int32_t port);
void PLAPI PLTurnNotesOff(void);
void PLAPI PLSetupThru(const ThruSettings* settings);
void PLAPI PLGetThruSettings(ThruSettings* settings);
void PLAPI PLTurnOnThru(int32_t on);
int32_t PLAPI PLThruIsOn(void);
void PLAPI PLSetupClick(const ClickSettings* settings);
void PLAPI PLGetClickSettings(ClickSettings* settings);
void PLAPI PLTurnOnClick(int32_t on);
int32_t PLAPI PLClickIsOn(void);
void PLAPI PLSetupTrack(int16_t track, const TrackSettings* settings);
void PLAPI PLGetTrackSettings(int16_t track, TrackSettings* settings);
int32_t PLAPI PLPlaybackMode(void);
int32_t PLAPI PLSyncMode(void);
int16_t PLAPI PLPlaybackMeasure(void);
int16_t PLAPI PLPlaybackBeat(void);
int16_t PLAPI PLPlaybackClock(void);
int16_t PLAPI PLPlaybackTempo(void);
void PLAPI PLSetMessageWindow(HWND window);
HWND PLAPI PLGetMessageWindow(void);
void PLAPI PLAssignPort(int32_t port, int16_t device);
int16_t PLAPI PLPortAssignment(int32_t port);
void PLAPI PLSetSendSync(int32_t output, int32_t on);
int32_t PLAPI PLSendSyncSetting(int32_t output);
// A read position outside 0..127 (such as -1) reads as empty and comes back
// as the ring's write position.
int32_t PLAPI PLGetKeyEntry(int16_t* readPosition, KeyEntry* entry);
void PLAPI PLSetNewDataMessageInterval(int16_t milliseconds);
int16_t PLAPI PLNewDataMessageInterval(void);
void PLAPI PLGetTempoPlaybackScale(float* scale);
void PLAPI PLClearTempoPlaybackScale(void);

#ifdef __cplusplus
}
#endif

// The export names in slot order, for binding by name.
#define PULSE32_EXPORT_NAMES \
    "PLAdjustTempoPlaybackScale", "PLAlreadyPlaying", "PLClearQueue", "PLDisableNotes", \
    "PLForceNextPlaybackBuffer", "PLForceMIDIInput", "PLGetMeasureTimeElement", "PLGetMIDIEvent", \
    "PLGetRecordBuffer", "PLNewPlaybackBuffer", "PLQueueUpPlaybackBuffer", "PLSendMIDIMessage", \
    "PLStartTimer", "PLStopTimer", "PLSetupMIDI", "PLShutDownMIDI", "PLTurnNotesOff", \
    "PLSetupThru", "PLGetThruSettings", "PLTurnOnThru", "PLThruIsOn", "PLSetupClick", \
    "PLGetClickSettings", "PLTurnOnClick", "PLClickIsOn", "PLSetupTrack", "PLGetTrackSettings", \
    "PLPlaybackMode", "PLSyncMode", "PLPlaybackMeasure", "PLPlaybackBeat", "PLPlaybackClock", \
    "PLPlaybackTempo", "PLSetMessageWindow", "PLGetMessageWindow", "PLAssignPort", \
    "PLPortAssignment", "PLSetSendSync", "PLSendSyncSetting", "PLGetKeyEntry", \
    "PLSetNewDataMessageInterval", "PLNewDataMessageInterval", "PLGetTempoPlaybackScale", \
    "PLClearTempoPlaybackScale"

#endif
