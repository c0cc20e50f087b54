// Drum-map look-ups of percussion rows (rows whose clef at the start of the
// score is the percussion clef).
#pragma once

#include <cstdint>

#include "model/ScoreTypes.h"

// The staff position at which step entry last opened the drum popup menu.
extern int16_t DrumPopupPosition;

// The staff's drum map when its index names a loaded map, else null.
const DrumMap* StaffDrumMap(uint8_t staff);
int IsDrumMapAssigned(uint8_t staff);
// 1 when the note's row is a percussion row of a staff with a valid map that
// places the note's pitch.
int IsDrumNoteMapped(const uint8_t* note);
// The lowest note of the view's drum map with that head at DrumPopupPosition, or -1.
int FindDrumMapEntry(uint8_t head);
// Records the note used at a position whose slot holds a note; an empty slot stays empty.
void SetUsedDrumSlot(int position, int note, DrumMap* map);
int IsDrumSlotValid(int position, const DrumMap* map);
void RebuildDrumMapSlotIndex(DrumMap* map);
// 1 at the first note of the staff that disagrees with its drum map.
int StaffDiffersFromDrumMap(uint8_t staff);
// Re-places the notes of every percussion row using the map, in every open score.
void ApplyDrumMapChange(int mapIndex);
