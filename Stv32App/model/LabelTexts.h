// Label texts and name look-ups: chord names, ending numbers, header tags,
// names of MIDI event marks, the score window's title, measure numbers, note
// names and font faces.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

// printf-style formatting into a wide text of `capacity` characters (the NUL
// included); a longer text is cut. Returns the characters written, without
// the NUL.
int FormatString(wchar_t* out, size_t capacity, const wchar_t* format, ...);
int FormatStringV(wchar_t* out, size_t capacity, const wchar_t* format, va_list args);

// Each writer writes at most `capacity` characters including the NUL.
// The chord name returns the characters before its bass separator "/", or
// kChordWithoutBass when the chord has no bass note.
constexpr int kChordWithoutBass = 64;
int FormatChordName(const uint8_t* chord, wchar_t* out, size_t capacity);
void FormatEndingNumbers(wchar_t* out, size_t capacity, uint8_t passes);
void ExpandHeaderTags(wchar_t* out, size_t capacity, const wchar_t* text, int page);
// The display name of a MIDI event mark (status at 27, data bytes at 28 and
// 29); `staff` is the staff the mark stands on (its first voice's device names
// programs). Any other status, or a record too short to hold the message,
// leaves the output unchanged.
void FormatMidiEventName(wchar_t* out, size_t capacity, const uint8_t* mark, uint8_t staff);
// Gives the current document's score window its title: the file's path or
// "Untitled - n", and a suffix that tells an imported file. 0 without a
// document or window.
int SetScoreWindowTitle();
int DisplayMeasureNumber(int16_t measure);
int16_t MeasureIndexFromNumber(int number);
void FormatNoteName(wchar_t* out, size_t capacity, int pitch);
// The MIDI pitch a text names (C3 is 60); turns its first letter to upper case.
int ParseNoteName(wchar_t* text);
// FontList index of a face; a face that is not installed gets the Times New
// Roman index and is remembered (at most 16 faces).
int16_t FontIndexForFace(const wchar_t* face);
