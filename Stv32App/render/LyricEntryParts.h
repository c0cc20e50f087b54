// What the lyric entry files share: the flags of a syllable, the notes and
// syllables of the caret row that entry moves between.
#pragma once

#include <windows.h>

#include <cstdint>

#include "model/EventTypes.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace lyric_entry {

// Syllable flags (byte 6).
constexpr uint8_t kLyricExtenderFollows = 0x01;
constexpr uint8_t kLyricExtenderMark = 0x02;    // the "_" after a syllable
constexpr uint8_t kLyricUnderTieStart = 0x04;   // left-aligned under its note
// A typed syllable takes 26 bytes and two per character; a "-" 24.
constexpr uint8_t kTypedSyllableHead = 26;
constexpr uint8_t kHyphenSyllableLength = 24;
constexpr int kMaxSyllableChars = 114;

// The view's lyric line (0 for a line outside 0-7).
int ViewLine();
// A live note of the row that lyric entry stops at.
bool IsEntryNote(const uint8_t* event, uint8_t staff, uint8_t row);
// A live syllable of the row and line.
bool IsLineSyllable(const uint8_t* event, uint8_t staff, uint8_t row, int line);
// The syllable's text (at most kMaxSyllableChars); its length.
int SyllableText(const uint8_t* syllable, wchar_t* out);
bool IsExtenderText(const uint8_t* syllable);
// Width in points of a text in the score's lyric font.
int SyllableWidth(HDC dc, const wchar_t* text);
uint8_t CaretStaff();
uint8_t CaretRow();

} // namespace lyric_entry
