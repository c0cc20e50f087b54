// Tablature: notes of a tablature staff (kind 0x88, 18 bytes: offset 12 the
// staff position of the string line (string + 1) x 2, 13 the fret, 15 the
// pitch), made from selected notes and placed on the strings of the setup.
#pragma once

// A header of the model's own; other subsystems include the model's public
// record layer (see model/ScoreModel.h).
#ifndef STV_MODEL_INTERNALS
#error "model-internal header: include model/ScoreModel.h or another header of the record layer"
#endif

#include <cstdint>

// Make Tablature over the selection from a lowest fret (operation 34).
void AssignTablatureStrings(uint16_t lowestFret);
// Iterator callbacks of Make Tablature.
void CollectSelectedNoteForTab(uint8_t* event, uint16_t argument);
void MakeTabMeasure(int16_t measure, int hit);
// Places every tablature note of the staff in the measure again.
void RebuildTablature(int16_t measure, uint8_t staff);
// Position ascending, then pitch descending.
int CompareTabNotes(const uint8_t* a, const uint8_t* b);
