// Score editing: what this subsystem offers the rest of the program.
#pragma once

#include <cstdint>

// Set to 1 by the object drag loops around their feedback drawing and cleared
// after: while set, the smooth shapes and curves are drawn with plain GDI.
extern uint8_t DragFeedbackFlag;

// Removes the tie that starts (end 0) or ends (end 1) at a note: clears the
// tie flags of both notes and flags the tie record deleted.
void RemoveTieAt(int16_t measure, uint8_t* note, int end);
// Clears the tie flags of a tie record's two notes and flags it deleted.
void UnlinkTieRecord(int16_t measure, uint8_t* tie);
// Makes the tie record between two notes of a staff row at one staff
// position, in the earlier note's measure (the ends are exchanged when B lies
// in an earlier measure than A); `lower` arches it down. It sets neither
// note's tie flags (MarkNoteTied does). The record, or null when there was no
// room.
uint8_t* InsertTieRecord(uint8_t staff, uint8_t row, int16_t measureA, uint16_t timeA, int16_t xA, int16_t measureB,
                         uint16_t timeB, int16_t xB, int8_t staffPosition, uint8_t voice, int lower);
// Flags the first live note or raw note of the measure with that staff (the
// row is not compared), voice, time, x and staff position as where a tie
// starts (end 0) or ends (end non-zero). Nothing when there is none.
void MarkNoteTied(uint8_t staff, int16_t measure, uint8_t voice, uint16_t time, int16_t x, int8_t staffPosition,
                  int end);
// Releases the notes of a beam group and flags the group deleted.
void CollectBeamedNotes(int16_t measure, uint8_t* group);
// Adds a tick difference to the times of the later records of the note's
// staff and voice in the measure.
void ShiftGroupRecordsAfter(int difference, const uint8_t* note, int16_t measure);
// The time in ticks of a horizontal offset in a measure: offset x length /
// content width, rounded, within 0..32767; 0 when the measure does not
// exist. With `inside` 0 the offset counts from the barline and the measure's
// start width is taken off first.
int16_t XToMeasureTime(int x, int16_t measure, int inside);
// Runs beam construction again over all measures of the score.
void RebuildScoreBeams();
// Lays the beam groups of a measure out again from their notes' positions.
void RelayoutMeasureBeams(int16_t measure, int16_t count, int flag);
// Beams the caret measure by the beat when the beaming preference is on.
void AutoBeamCurrentMeasure();
// Selection measure callback: lays out the beam groups marked for it.
void LayoutMeasureBeams(int16_t measure, int hit);
// Places every note of a staff row again for the clef in force (mode 1: by
// the staff's drum map).
void RepositionNotesForClef(int mode, uint8_t staff, uint8_t row);
