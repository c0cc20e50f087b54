// Label texts and name look-ups: chord names, ending numbers, header tags,
// measure numbers, note names and font faces.
#pragma once

#include <cstddef>
#include <cstdint>

// Each writer writes at most `capacity` characters including the NUL.
void FormatChordName(const uint8_t* chord, wchar_t* out, size_t capacity);
void FormatEndingNumbers(wchar_t* out, size_t capacity, uint8_t passes);
void ExpandHeaderTags(wchar_t* out, size_t capacity, const wchar_t* text, int page);
int DisplayMeasureNumber(int16_t measure);
int16_t MeasureIndexFromNumber(int number);
void FormatNoteName(wchar_t* out, size_t capacity, int pitch);
// The MIDI pitch a text names (C3 is 60); turns its first letter to upper case.
int ParseNoteName(wchar_t* text);
// FontList index of a face; a face that is not installed gets the Times New
// Roman index and is remembered (at most 16 faces).
int16_t FontIndexForFace(const wchar_t* face);
