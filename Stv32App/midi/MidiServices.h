// MIDI devices, playback and recording: what this subsystem offers the rest
// of the program. The program reaches the MIDI timing library only through
// MidiFunctions, bound by name at start-up.
#pragma once

#include <windows.h>

#include "Pulse32.h"
#include "model/EventTypes.h"
#include "model/ScoreTypes.h"

// The 44 entry points of the MIDI timing library, in slot order.
struct MidiFunctionTable {
    decltype(&::PLAdjustTempoPlaybackScale) PLAdjustTempoPlaybackScale;
    decltype(&::PLAlreadyPlaying) PLAlreadyPlaying;
    decltype(&::PLClearQueue) PLClearQueue;
    decltype(&::PLDisableNotes) PLDisableNotes;
    decltype(&::PLForceNextPlaybackBuffer) PLForceNextPlaybackBuffer;
    decltype(&::PLForceMIDIInput) PLForceMIDIInput;
    decltype(&::PLGetMeasureTimeElement) PLGetMeasureTimeElement;
    decltype(&::PLGetMIDIEvent) PLGetMIDIEvent;
    decltype(&::PLGetRecordBuffer) PLGetRecordBuffer;
    decltype(&::PLNewPlaybackBuffer) PLNewPlaybackBuffer;
    decltype(&::PLQueueUpPlaybackBuffer) PLQueueUpPlaybackBuffer;
    decltype(&::PLSendMIDIMessage) PLSendMIDIMessage;
    decltype(&::PLStartTimer) PLStartTimer;
    decltype(&::PLStopTimer) PLStopTimer;
    decltype(&::PLSetupMIDI) PLSetupMIDI;
    decltype(&::PLShutDownMIDI) PLShutDownMIDI;
    decltype(&::PLTurnNotesOff) PLTurnNotesOff;
    decltype(&::PLSetupThru) PLSetupThru;
    decltype(&::PLGetThruSettings) PLGetThruSettings;
    decltype(&::PLTurnOnThru) PLTurnOnThru;
    decltype(&::PLThruIsOn) PLThruIsOn;
    decltype(&::PLSetupClick) PLSetupClick;
    decltype(&::PLGetClickSettings) PLGetClickSettings;
    decltype(&::PLTurnOnClick) PLTurnOnClick;
    decltype(&::PLClickIsOn) PLClickIsOn;
    decltype(&::PLSetupTrack) PLSetupTrack;
    decltype(&::PLGetTrackSettings) PLGetTrackSettings;
    decltype(&::PLPlaybackMode) PLPlaybackMode;
    decltype(&::PLSyncMode) PLSyncMode;
    decltype(&::PLPlaybackMeasure) PLPlaybackMeasure;
    decltype(&::PLPlaybackBeat) PLPlaybackBeat;
    decltype(&::PLPlaybackClock) PLPlaybackClock;
    decltype(&::PLPlaybackTempo) PLPlaybackTempo;
    decltype(&::PLSetMessageWindow) PLSetMessageWindow;
    decltype(&::PLGetMessageWindow) PLGetMessageWindow;
    decltype(&::PLAssignPort) PLAssignPort;
    decltype(&::PLPortAssignment) PLPortAssignment;
    decltype(&::PLSetSendSync) PLSetSendSync;
    decltype(&::PLSendSyncSetting) PLSendSyncSetting;
    decltype(&::PLGetKeyEntry) PLGetKeyEntry;
    decltype(&::PLSetNewDataMessageInterval) PLSetNewDataMessageInterval;
    decltype(&::PLNewDataMessageInterval) PLNewDataMessageInterval;
    decltype(&::PLGetTempoPlaybackScale) PLGetTempoPlaybackScale;
    decltype(&::PLClearTempoPlaybackScale) PLClearTempoPlaybackScale;
};
static_assert(sizeof(MidiFunctionTable) == 44 * sizeof(void*), "44 entry-point slots");

// Null slots until BindMidiLibrary succeeded.
extern MidiFunctionTable MidiFunctions;
extern HMODULE MidiLibrary;

// Loads the MIDI timing library from the program's own folder, by its full
// path, and binds its 44 entry points by name. 0 on success; -1 when the
// library or one of its entry points is missing, and then nothing stays loaded.
int BindMidiLibrary();
// The same for the library of the given file name in the program's folder.
int BindMidiLibraryFile(const wchar_t* name);
// At exit: stops the library's clock, closes its ports and unloads it; the
// table is empty from then on. Nothing when it is not loaded.
void ReleaseMidiLibrary();
// Inside a loop of the program's own (a drag, a held button): hands one waiting
// message of the library's window between first and last to it, so that
// playback goes on being fed. Nothing when the library is not loaded.
void ForwardLibraryMessage(UINT first, UINT last);

// The library's playback mode: 0 stopped, 1 playing, 2 recording; 0 while the
// library is not bound.
int CurrentPlaybackMode();
// The document slot being played or recorded (-1 none); written by playback.
extern int16_t PlaybackDocumentSlot;

// The chord last played on the MIDI keyboard (ReadMidiInput fills it), for
// step entry and the dialogs that take a played note: a count and per note
// its pitch, velocity and release velocity, and the program change played
// with it.
constexpr int kNoteInputCapacity = 16;
struct PlayedChordRecord {
    uint8_t count;
    uint8_t pitches[kNoteInputCapacity];
    uint8_t velocities[kNoteInputCapacity];
    uint8_t releases[kNoteInputCapacity];
    uint8_t programChange;   // 1 when a program change came
    uint8_t program;
};
extern PlayedChordRecord PlayedChord;

// The loaded drum maps: a moveable block of DrumMap records indexed by
// drum-map number, and their count (at most 256).
constexpr int kMaxDrumMaps = 256;
extern HGLOBAL DrumMapTable;
extern int16_t DrumMapCount;

// The definition file of each loaded drum map, by map number.
extern wchar_t DrumMapPaths[kMaxDrumMaps][MAX_PATH];

// The names of one drum map at a time (8258 bytes, stored as is in score
// files): the map's number (0xFFFF: none loaded), its name and the names of
// the 128 notes, each 31 UTF-16 characters and a NUL.
struct DrumNameBlock {
    uint16_t loadedMap;
    wchar_t mapName[32];
    wchar_t noteNames[128][32];
};
static_assert(sizeof(DrumNameBlock) == 8258, "the drum-name block is 8258 bytes");
// Null until drum maps were loaded.
extern DrumNameBlock* DrumNameTable;

// Makes DrumNameTable hold the note names of drum map `map` from its
// definition file; a map that has no definition file of its number (one a
// score file brought) takes the names it brought. Nothing happens when the
// table holds them already, when the number names no loaded map or when
// there is no table.
void LoadDrumMap(int map);
// Keeps the names a score file brought with drum map `map`, installed under
// that number; false when memory is short.
bool KeepDrumMapNames(int map, const DrumNameBlock& names);

// ---------------------------------------------------------------------------
// Performance: how the score is played rather than written. Playback and the
// MIDI and sequencer-file exports each keep a PerformanceState of their own
// and hand it to every routine below; the routines read the current
// document's measures, staves and playback settings.

constexpr int kPerformanceStaves = 64;
constexpr int kPerformanceVoices = 8;

// The performance of one voice of one staff.
struct VoiceState {
    int16_t DynamicMode;      // 0 steady; 1 or 2 an accented dynamic waits for its notes; 3 forte-piano
    uint8_t UpperVelocity;    // upper end of the current dynamic's velocity range (127 at start)
    uint8_t LowerVelocity;    // lower end (0 at start: no dynamic seen yet)
    int32_t RampStep;         // velocity change per tick x 1024
    int32_t RampAccumulator;  // fractional ramp progress x 1024
    int16_t RampTicks;        // ticks of ramp still to run
    int32_t RampDown;         // 1 decrescendo, 0 crescendo
    int32_t VolumeChanged;    // set when the ramp moved the velocities; cleared by the renderer
    int16_t AccentPosition;   // horizontal position of the notes an accented dynamic applies to (-1 unset)
    int16_t AccentMeasure;    // measure of those notes (-1 unset)
    uint8_t Controllers[128]; // last value sent or chased for each controller (0 = none)
    uint8_t Program;          // program number + 1 (0 none)
    int16_t SlurTicks;        // ticks of slur still running over this voice
    int16_t LegatoState;      // 0 off, -1 legato to be switched on, 1 on, -2 to be switched off
};

// Values of PendingJump besides 0 (none): the jump-mark code that ends it.
constexpr int16_t kPendingReturn = -1;   // D.S. or D.C.: only returns
constexpr int16_t kPendingToCoda = 5;
constexpr int16_t kPendingFine = 6;

struct PerformanceState {
    VoiceState Voices[kPerformanceStaves * kPerformanceVoices];   // staff s, voice v at s x 8 + v
    int16_t EndingPass;          // times the performance went back to a repeat start; chooses the ending
    int16_t PendingJump;         // 0, kPendingReturn, kPendingToCoda or kPendingFine
    int16_t MeasureRepeatsLeft;  // -1 none; else how many more times the current measure plays
    int32_t WentBackAtFinalBar;  // set while the performance is going back at an end-of-repeat barline
    int32_t JumpTaken;           // set once a D.C. or D.S. jumped: no D.C. or D.S. jumps again
};

// The performance of the playback; each export keeps its own.
extern PerformanceState PlaybackPerformance;

// The voice state of a staff (0..63) and voice (0..7); both are masked.
inline VoiceState& PerformanceVoice(PerformanceState& state, int staff, int voice)
{
    return state.Voices[(staff & 63) * kPerformanceVoices + (voice & 7)];
}
inline const VoiceState& PerformanceVoice(const PerformanceState& state, int staff, int voice)
{
    return state.Voices[(staff & 63) * kPerformanceVoices + (voice & 7)];
}

// A channel message without its channel; status 0: nothing to send.
struct PerformanceMessage {
    uint8_t status;
    uint8_t data1;
    uint8_t data2;
};

// Mark codes that performance reads (byte 5 of a mark record); the MIDI
// event mark and the hairpin are kMarkMidiEvent and kMarkHairpin of the
// record layout.
constexpr uint8_t kMarkDynamicFirst = 0x80;   // 0x80..0x87: levels 0..7, softest first
constexpr uint8_t kMarkFortePiano = 0x8A;
constexpr uint8_t kMarkPedalDown = 0xA5;
constexpr uint8_t kMarkPedalUp = 0xA9;

// Jump markers: the phrase of a measure's coda-phrase byte (bit 7 present).
enum JumpMarker : int {
    kNoJumpMarker = -1,
    kDaCapoAlCoda = 0,
    kDalSegnoAlCoda = 1,
    kDaCapoAlFine = 2,
    kDalSegnoAlFine = 3,
    kDalSegno = 4,
    kToCoda = 5,
    kFine = 6,
    kDaCapo = 7,
    kSegno = 8,
    kCoda = 9,
};
JumpMarker MeasureJumpMarker(const MeasureNode* measure);

// The random source of humanizing: numbers 0..32767, the same sequence for
// the same seed.
void SeedPerformanceRandom(uint32_t seed);
int PerformanceRandom();

// Starts a performance: everything cleared, no measure repeat running, every
// voice at the full velocity range with no dynamic, its program from its
// staff and, when dynamics send no volume controller, its volume controller
// chased from the staff's volume.
void InitPerformanceState(PerformanceState& state);
// The volume of a voice from its dynamic, scaled by the staff's volume.
uint8_t VoiceVolume(const PerformanceState& state, int staff, int voice);
// Runs every voice's hairpin ramp and slur countdown on by one tick.
void AdvanceDynamicRamps(PerformanceState& state);
// The same for the voices of one staff only: what a walk that applies only
// that staff's marks needs.
void AdvanceStaffDynamicRamps(PerformanceState& state, int staff);
// Applies one mark to its voice's performance and gives the message it
// sends. While chasing (marks before the start point replayed silently)
// hairpins apply at once and slurs are passed over.
PerformanceMessage RenderMarkEvent(PerformanceState& state, const uint8_t* mark, int16_t measure, int chasing);
// Ticks from a slur's or hairpin's time to its end point (0 or less when the
// end does not lie after it). An end past the score's last measure is the
// end of the score.
int32_t MarkSpanTicks(int16_t measure, const uint8_t* mark);
// The length in ticks a note sounds: its written length under a slur or a
// tie, shortened by its articulations, else its stored play duration. At
// least 1.
int ComputePlayDuration(const PerformanceState& state, const uint8_t* note);
// The note-on velocity of a note of the measure (1..127) from its stored
// velocity, the dynamic of its voice, humanizing and its accents.
uint8_t ComputePlayVelocity(PerformanceState& state, const uint8_t* note, int16_t measure);
// The index of the measure played after the one at `index` (its node, or
// null to look it up), following measure repeats, repeat barlines, endings
// and jumps; -1 when the performance ends there. An index at or past the
// last measure is the caller's to end.
int16_t NextPerformedMeasure(PerformanceState& state, int16_t index, const MeasureNode* measure);
// The measure where the repeat that ends at `index` starts; -1 when there is
// no measure at the index.
int16_t FindRepeatStart(int16_t index);

// ---------------------------------------------------------------------------
// Recording and transcription: notes played in pairs of note-on and note-off
// become raw notes (kind 0xA0) in the measures, split at barlines with ties;
// other channel messages become MIDI data events (kind 0xB0). Recording and
// the MIDI-file import each keep a TranscriptionState.

// The Record Setup items (program-wide; the preferences load them).
struct RecordSetupValues {
    uint8_t SplitNotes;            // split notes between two rows of a staff
    uint8_t SplitPitch;            // notes below it go to the split row
    uint8_t RecordNotes;
    uint8_t RecordProgramChange;
    uint8_t RecordPitchBend;
    uint8_t RecordChannelPressure;
    uint8_t RecordControllers;
    uint8_t RecordModulation;
    uint8_t EnterKeyRecords;       // the Enter key starts and stops recording
};
extern RecordSetupValues RecordSettings;

// Further recording, transcription and thru settings kept in the preferences
// (the setup dialogs change them while the program runs).

// The shortest note transcription makes: 0 half to 5 sixty-fourth note, and
// its length in ticks (480, 240, 120, 60, 30, 15).
extern uint8_t ShortestNoteIndex;
extern int16_t ShortestNoteTicks;
constexpr uint8_t kShortestNoteIndexCount = 6;
// The tick length of a shortest-note index; 60 (a sixteenth) for one outside 0-5.
int16_t ShortestNoteTicksOf(int index);
// 1 when transcription may make triplets.
extern uint8_t AllowTriplets;
// 1 when playback is aligned after transcribing.
extern uint8_t AutoAlignPlayback;
// Whether recording keeps polyphonic key pressure (kept and written back; no
// recording step reads it).
extern uint8_t RecordKeyPressure;
// 1 when MIDI thru follows the current staff.
extern uint8_t ThruFollowsStaff;
// The thru channel: 0 keeps each message's channel, n (1-16) sends on n - 1.
extern uint8_t ThruChannelChoice;
constexpr uint8_t kThruChannelChoices = 17;

constexpr int kPendingNoteCapacity = 256;
constexpr int16_t kNoPendingNote = -1;

// A note whose note-on was read and whose note-off is awaited.
struct PendingNote {
    int16_t measure;
    int16_t tick;
    uint8_t pitch;
    uint8_t velocity;
    uint8_t release;     // 64 until the note-off says otherwise
    uint8_t channel;
    int16_t link;        // next entry of its list, kNoPendingNote at the end
};

struct TranscriptionState {
    int16_t measure;             // the next measure to transcribe
    MeasureNode* node;           // its node; null while it is not made yet
    uint16_t length;             // its length in ticks; 0 while it is not made yet
    int32_t accumulatedTicks;
    int32_t readPosition;
    // Where notes are written: the record staff and row, the split staff and
    // row (the same when not splitting) and the current target; the caller
    // sets the target before each note or data event.
    int16_t recordStaff, recordRow;
    int16_t splitStaff, splitRow;
    int16_t targetStaff, targetRow;
    int16_t clef, key;           // for the staff positions of the notes
    PendingNote pending[kPendingNoteCapacity];
    int16_t freeList;            // first free entry
    int16_t activeList;          // the entry added last first
};

// Starts transcribing at a measure (which need not exist yet) into a staff
// and row: no pending notes, the target the record staff and row.
void InitTranscription(TranscriptionState& state, int16_t startMeasure, int16_t staff, int16_t row,
                       int16_t splitStaff, int16_t splitRow, int16_t clef, int16_t key);
// A note-on: the note waits for its note-off. 0 when all 256 entries are
// taken: the note is dropped.
int AddPendingNote(TranscriptionState& state, int16_t measure, int16_t tick, uint8_t pitch, uint8_t velocity,
                   uint8_t channel);
// A note-off: the note of that pitch and channel that began last is written
// up to the end point, with the release velocity unless it is 0. Nothing when
// no such note waits.
void EndPendingNote(TranscriptionState& state, uint8_t pitch, uint8_t channel, uint8_t release, int16_t endMeasure,
                    int16_t endTick);
// Writes one raw note of a pending entry at a tick of a measure for the
// target staff and row; the record, or null when there was no room.
uint8_t* WriteRawNote(TranscriptionState& state, const PendingNote& entry, int16_t measure, int16_t tick,
                      int32_t playDuration);
// Writes a note that crosses barlines as tied raw notes, one per measure.
void WriteTiedRawNotes(TranscriptionState& state, int16_t endMeasure, int16_t endTick, const PendingNote& entry);
// A controller, program change, channel pressure or pitch bend as a MIDI
// data event of the target staff and row; nothing when there is no room.
void AddMidiDataEvent(TranscriptionState& state, int16_t measure, int16_t tick, uint8_t status, uint8_t data1,
                      uint8_t data2);
// 1 when the Record Setup keeps messages of this type (high nibble of the
// status) and first data byte; All Notes Off is never kept.
int AcceptRecordedMessage(uint8_t status, uint8_t data1);

// Played input and recording as the score window meets them.
// Reads the input played since the last call into PlayedChord: the number of
// notes of a chord completed (all its keys released), 1 for a program change
// played alone, else 0 (a chord still held is read again next time).
int ReadMidiInput();
// At beat 0 of each measure while recording: the old content of the rows
// being recorded into is removed from the measure.
void ClearRecordMeasure(int16_t measure);
// While recording: draws the notes played since the last call where the clock is.
void ShowRecordedInput();
// Turns the recorded input of the finished measures into notes.
void TranscribeRecordedMeasures();
// The next measure the recording transcribes (-1 while none records).
int16_t RecordTranscriptionMeasure();
// The thru settings dialog; 1 when confirmed.
int RunThruSettingsDialog();

// ---------------------------------------------------------------------------
// Device definitions: every file of the two Devices folders that starts with
// "[Device]" or "[DEVICE]" and has a title describes one MIDI instrument; its
// [DEVICE] section names the programs under the keys "1" to "128". Staves
// refer to a definition by its row in this list; row 0 is the General MIDI
// definition (empty when there is none).
constexpr int kMaxDeviceFiles = 256;
struct DeviceFileList {
    wchar_t rows[kMaxDeviceFiles][MAX_PATH];   // full paths
    int32_t count;                             // rows in use, row 0 included; 0: never scanned
    wchar_t defaultTitle[128];                 // "General MIDI"
};
extern DeviceFileList MidiDeviceList;

// Rebuilds the list from the program's and the user's Devices folders; with
// a dialog, each title also goes into its device list box (control 1803)
// with the row number as the item's data.
void ScanDeviceFiles(HWND dialog);
// The full path of device definition file number `device` into a
// destination of MAX_PATH (260) characters; a number outside the list gives
// row 0's path, and an empty text means no definition file. Scans the
// folders first when they were never scanned.
void GetDeviceFilePath(int device, wchar_t* destination);

// ---------------------------------------------------------------------------
// Devices and ports

// The product names of the system's MIDI devices by device number (at most
// 128 of each direction; an empty name: no such device), read at start-up.
constexpr int kMaxMidiDevices = 128;
extern wchar_t MidiOutputNames[kMaxMidiDevices][32];
extern wchar_t MidiInputNames[kMaxMidiDevices][32];
// 1 when output device 0 exists (the MIDI Mapper can then be used).
extern uint8_t FirstOutputPresent;
// The read position in the library's played-keys ring.
extern int16_t PlayedKeyReadPosition;

// Reads the device names, resets the played-keys read position and gives the
// library its step-input ring. Returns 1.
int EnumerateMidiDevices();
// The device a port preference value names: 128 and above count as 127; 0 to
// 127 a device of the list of that direction, else device 0; -1 the MIDI
// Mapper for an output when the system has an output; anything else none.
int16_t PortDeviceFromPreference(int value, int output);
// Shuts the four ports; with open, sets them up again, showing one box per
// port that fails (owned by owner, or the frame). 1 when every port opened.
int OpenMidiPorts(int open, HWND owner);
// The box of a port that could not be opened.
void ShowMidiOpenError(HWND owner, int port);

// Tracks: the library's track record of a staff (0..63) of the current
// score. UpdateTrackFromStaff gives it the staff's channels and output;
// SilenceTrack makes every row of it silent.
void UpdateTrackFromStaff(int staff);
void SilenceTrack(int staff);

// Messages sent now. Channels are the low four bits of a staff's channel
// byte; a message whose data byte would pass 127 is not sent.
// A note of the current staff in its current voice (the caret row's voice
// while the view shows all voices), transposed: on, then off 60 ms later.
void AuditionNote(int note, int velocity);
// One note-on (on != 0) or note-off of the current staff, without waiting.
void SendStaffNote(int note, int on, int velocity);
// Bank select MSB then LSB from two bank bytes (value + 1, 0 none), swapped
// when swap is set; nothing when both are 0.
void SendBankSelect(int output, int swap, int channel, int bank1, int bank2);
void SendStaffVoiceBank(int staff, int voice);
// Banks, program, volume, pan and reverb of every output and channel that a
// playing staff uses (the last staff and voice there).
void SendStaffSetups();
// Song Position Pointer on each output that sends sync.
void SendSongPosition(int sixteenths);
// status + channel on every channel of output 0, and of output 1 when it
// names another device.
void SendToAllChannels(int status, int data1, int data2);
// All Notes Off on every channel; full: a note-off for every note as well.
void AllNotesOff(int full);
// Stop to the sync outputs, every note and pedal released, the bend
// centred, and the on-screen keyboard cleared.
void SilenceMidiOutput(int full);

// Scans the drum-map folders, loads every map and the names of map 0.
void LoadDrumMaps();
// Frees the drum-map block (the names stay).
void FreeDrumMaps();
// Stores an edited map as the map whose names DrumNameTable holds, its
// default notes brought up to date first; nothing when that is no map.
void CopyDrumMap(const DrumMap& source);
// The MIDI Setup dialog's port and channel grid control.
LRESULT CALLBACK MidiGridWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// ---------------------------------------------------------------------------
// The MIDI dialogs of the Score and Setup menus.

// Staff MIDI Device and Instrument Settings for a staff (0: the current one).
int16_t RunStaffMidiDialog(HWND owner, int staff);
int RunPlaybackSettingsDialog();
int RunRecordSetupDialog();
int RunTranscriptionSetupDialog();
int RunClickSetupDialog();
int RunMidiSetupDialog();
// Choose Drum Map for a staff: the chosen map, or -1 when cancelled or when
// no drum maps exist (then the alert has been shown).
int RunChooseDrumMapDialog(int staff, int voice);
// Playback: measures rendered into the library's playback buffers, the queue
// kept one lead time ahead of the clock, play and stop.

// Settings the preferences load ("Buffers" and "MIDIPorts" sections, Click Setup).
extern int16_t PlaybackLeadTime;         // "Duration" (ms); 0 means 1000
extern int32_t SyncSource;               // "Sync": 0 internal clock, 1..3 external MIDI clock
extern uint8_t PrerollClick;             // "Pre-roll Playback Click"
extern uint8_t ClickOnlyWhenRecording;   // "Only Use Click When Recording"

// The playback settings of the current score, or a new score's defaults
// while no score is open.
const ScoreSettings& PlaybackSettings();

// State other parts of the program read.
extern uint8_t PlaybackRunning;          // 1 from StartPlayback until StopPlayback
extern int16_t PlayStartTick;            // tick within the caret measure at which play starts
extern int32_t NextRenderMeasure;        // the measure QueueMorePlayback renders next; -1 at the end

// The lead time in milliseconds (PlaybackLeadTime, 1000 when it is 0): what
// the score window hands QueueMorePlayback on a data request (WM_USER+105).
int32_t PlaybackLeadMilliseconds();

// Microseconds of one tick at a tempo (quarter notes per minute), after the
// library's tempo scale; the tempo is kept within 10..400.
int32_t TickMicroseconds(int32_t tempo);
// The extra ticks a note tied on sounds: the written lengths of the notes
// its tie chain continues into and the play duration of the last; 0 for a
// note not tied on. At most 32767 in all with the note's own duration.
int32_t TiedPlayDuration(const uint8_t* note, int16_t measure);
// One measure of the current score from a start tick into a new buffer of the
// library; its playing time in microseconds goes to *outDuration. Null when
// there is no node or no buffer.
PlaybackBuffer* RenderMeasureBuffer(PerformanceState& state, const MeasureNode* node, int16_t index,
                                    int16_t startTick, int16_t startBeat, int32_t* outDuration);

// Feeding the library's queue.
void StartPlaybackAtMeasure(int16_t measure, int16_t startBeat);
void StartPlaybackFromTop(int16_t measure, int16_t startTick);
void RestartPlaybackAt(const MeasureNode* node, int16_t index, int16_t startTick, int16_t startBeat);
void QueueMorePlayback(int32_t milliseconds);
// Makes measure `index` exist at the end of the score while recording runs past it.
void AppendRecordMeasure(int16_t index);
// Chases the marks before the start point silently and sends every channel's
// program, banks, controllers and volume there.
void SendStartChannelState(PerformanceState& state, int16_t measure, int16_t startTick);

// Transport.
// Starts playing (record 0) or recording (record 1) the current score at the
// caret; 1 started, 0 refused. The score window is the library's message window.
int StartPlayback(int16_t record);
// Stops a running play or record; nothing when none runs.
void StopPlayback();
// An external song position (WM_USER+103) in sixteenth notes from the top.
void LocateSongPosition(int32_t sixteenths);
// The caret moved (call after caretMeasure/caretTime changed): while stopped,
// the play start follows it and, unless the clock follows, the song position is sent.
void SetPlaybackCaret();
// Sends the song position of the play start tick in a measure.
void SendStartPosition(int16_t measure);
// Moves the caret on to the next 10-tick boundary (beat and measure carried).
void RoundPlayStartToClock();

// ---------------------------------------------------------------------------
// Recording: the record and split staff rows, the played notes shown as they
// come, and the recorded range made one undoable edit at the stop.

// The read position of step input in the library's record ring (0 after
// every start of play or record).
extern int32_t StepInputReadPosition;
// Readies a recording into a staff row from a measure on: the split row, the
// clef and key there, the read positions and the transcription.
void PrepareRecording(int16_t staff, int16_t row, int16_t startMeasure);
// Takes the recorded messages of the measures up to the one being transcribed
// into the work buffer, in time order; their count.
int CollectRecordedNotes();
// Makes the recorded measures first..last one undoable edit: the selection
// becomes that range, and Undo takes the recorded notes away and brings back
// what recording replaced.
void MarkRecordedRange(int16_t first, int16_t last);
// The library's track of a staff: every row plays (not recording), or, while
// recording into it, the rows recorded into stay silent (only the recorded
// voice of them when the view plays one voice).
void SetTrackVoiceFilter(int16_t staff, int recording);

// ---------------------------------------------------------------------------
// The MIDIGrid control and the MIDI set-up dialogs.

// The grid's cells: column 0 keeps the incoming channel, column n (1-16)
// sends on channel n - 1; row 0 is output A, row 1 output B.
constexpr int kMidiGridColumns = 17;
constexpr int kMidiGridRows = 2;
// Moves the grid's selection and redraws only the cells and lights that
// changed; a column or row that names no cell changes nothing.
void SetMidiGridSelection(HWND grid, int column, int row);
// The grid control controlId of a dialog: -1 keeps the column or row; a
// column that names no cell (above 16) counts as 0, any row but 0 as 1
// (an output byte other than 0 is output B).
void SetMidiGridState(HWND dialog, int controlId, int column, int row);
// Its selection; 0 and 0 when the dialog has no such control.
void GetMidiGridState(HWND dialog, int controlId, int* column, int* row);
// The clock of the grid's two-digit entry (a second digit within 1200 ms of
// a 1); tests put their own here. Null puts GetTickCount back. Returns the
// one it replaces.
using MidiGridClock = DWORD(WINAPI*)();
MidiGridClock SetMidiGridClock(MidiGridClock clock);

// Hands the library the thru target of a grid choice: the output (0 A, else
// B) and the column (0 keeps each message's channel: OR 0, AND 0xFF; n sends
// on channel n - 1: OR n - 1, AND 0xF0).
void SetupThruTarget(int output, int column);
// The dialogs' procedures (their launchers are declared above).
INT_PTR CALLBACK MidiSetupDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK PlaybackSettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ClickSetupDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK RecordSetupDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ThruSettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK TranscriptionSetupDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
