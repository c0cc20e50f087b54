// The Standard MIDI File writer behind WriteMidiFile (files/ScoreFiles.h),
// its parts open to tests and benchmarks.
#pragma once

#include <cstdint>

struct MeasureNode;
struct PerformanceState;

// The performance the Standard MIDI File and sequencer file writers replay,
// apart from playback's own.
extern PerformanceState ExportPerformanceState;

// The Standard MIDI File writer's parts: a format 1 file, 240 ticks a quarter
// note, a conductor track of meters and tempi and one track per staff, each
// track built in the MidiTrackBuffer from byte 8 on (its chunk header goes
// into the first 8 bytes). No byte is written past the buffer's end: the
// overflow leaves FileStatus 8.
constexpr uint32_t kMidiTrackBufferSize = 64512;
constexpr int kMidiFileDivision = 240;
struct MidiTrackBufferState {
    uint8_t* data;         // null until an export provides it
    uint32_t size;         // bytes the block holds
    uint32_t used;         // bytes written (chunk header included)
    uint32_t lastTime;     // absolute time of the last event written
};
extern MidiTrackBufferState MidiTrackBuffer;
// One sounding note of a staff track (12 bytes); 256 of them in a pool.
struct NoteOffEntry {
    int16_t remaining;     // ticks left to sound
    uint8_t status;        // 0x90 plus the channel
    uint8_t tie;           // the note starts a tie: no note-off when it runs out
    uint8_t pitch;
    uint8_t velocity;
    uint8_t release;       // note-off velocity
    uint8_t unused7;
    int32_t link;          // next entry of its list, -1 none
};
static_assert(sizeof(NoteOffEntry) == 12, "a sounding-note entry is 12 bytes");
constexpr int kNoteOffPoolEntries = 256;
// A staff track advances the dynamic ramps of its own staff's voices (the
// only ones its marks change); set, it advances every voice as playback does.
extern bool MidiExportStepsAllVoices;
void WriteConductorTrack();
void BuildMidiTrack(int staff);
void WriteMidiTrackName(const wchar_t* name);
void WriteTimeSignature(uint32_t time, const MeasureNode* measure);
void WriteTempoEvent(uint32_t time, int tempo);
void WriteDeltaTime(uint32_t time);
