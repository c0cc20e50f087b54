// MIDI devices, playback and recording: what this subsystem offers the rest
// of the program. The program reaches the MIDI timing library only through
// MidiFunctions, bound by name at start-up.
#pragma once

#include <windows.h>

#include "Pulse32.h"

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

// Loads the MIDI timing library and binds its 44 entry points by name.
// 0 on success; -1 when the library or one of its entry points is missing.
int BindMidiLibrary();

// The library's playback mode: 0 stopped, 1 playing, 2 recording; 0 while the
// library is not bound.
int CurrentPlaybackMode();

// Notes played on the MIDI keyboard or the on-screen keyboard, waiting for
// step entry: a count and per note its pitch, velocity and release velocity.
constexpr int kNoteInputCapacity = 16;
struct NoteInputRecord {
    uint8_t count;
    uint8_t pitch[kNoteInputCapacity];
    uint8_t velocity[kNoteInputCapacity];
    uint8_t release[kNoteInputCapacity];
    uint8_t templateNote[28];
};
extern NoteInputRecord NoteInputBuffer;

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
// definition file. Nothing happens when it holds them already, when the
// number names no loaded map or when there is no table.
void LoadDrumMap(int map);

// The full path of device definition file number `device` (an INI file whose
// [DEVICE] section names the programs under the keys "1" to "128") into a
// destination of MAX_PATH (260) characters; a number outside the list gives
// the first definition's path, and an empty text means no definition file.
void GetDeviceFilePath(int device, wchar_t* destination);
