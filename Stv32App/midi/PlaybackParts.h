// What measure rendering, queue feeding and the transport share inside the
// MIDI subsystem.
#pragma once

#include "midi/MidiServices.h"

// How the library plays a measure: beats of a beat length that together make
// the measure. A measure whose length is not a whole number of its beats, or
// whose beat length is 0, plays as one beat of its own length; a measure of
// length 0 has no beats and is passed over. Lengths past 32767 ticks are cut
// there (a playback event's time cannot reach further).
struct MeasurePlayShape {
    int16_t length;     // ticks
    int16_t beatTicks;  // ticks of one beat (0 when length is 0)
    int16_t beats;      // beats (0 when length is 0)
};
MeasurePlayShape PlayShape(const MeasureNode* node);

// Octave-shift marks (codes 0x10-0x13) hold their shift at this byte.
constexpr uint8_t kFirstOctaveShiftMark = 0x10;
constexpr uint8_t kLastOctaveShiftMark = 0x13;
constexpr int kOctaveShiftByte = 14;

// The place where the current performance was entered: a note tied from the
// note before sounds there (its first note was not played). Measure -1: none.
extern int16_t TiedEntryMeasure;
extern int16_t TiedEntryTick;

// Each tick steps every voice's ramps and slurs. By default the ticks where
// none of them runs are passed over, which gives the same buffers; set, every
// tick walks every voice (what the benchmark compares against).
extern bool RenderWalksIdleTicks;

// The library's entry points, or null while it is not bound.
inline bool MidiLibraryBound() { return MidiFunctions.PLNewPlaybackBuffer != nullptr; }

// The number of measures of the current score (0 without one).
int PlaybackMeasureCount();

// Sends of the port subsystem the transport uses: a Song Position Pointer to
// the outputs that send sync, and Stop with every sounding note and pedal
// released at the end of playing.
void SendSongPosition(int sixteenths);
void SilenceMidiOutput(int full);

// The staff rows a recording writes into: the record row, and the split row
// that takes the notes below the split pitch (the record row when not
// splitting).
struct RecordTargets {
    int16_t staff;
    int16_t row;
    int16_t splitStaff;
    int16_t splitRow;
};
RecordTargets RecordingTargets();
// 1 between PrepareRecording and the end of that recording.
bool RecordingPrepared();
// Transcribes every measure not yet transcribed up to and including `last`,
// then ends the recording (the work buffer is freed).
void FinishRecording(int16_t last);
// Ends a recording that did not start: nothing transcribed, the work buffer freed.
void AbandonRecording();
