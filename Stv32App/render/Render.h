// Notation rendering and score window: what this subsystem offers the rest of
// the program: fonts selected by FontList index through the font cache, and
// the current printer's device mode.
#pragma once

#include <windows.h>

#include <cstdint>

// ---------------------------------------------------------------------------
// Fonts

constexpr int kFontCacheEntries = 64;

// Selects the font of FontList index `font` (an index at or beyond the list's
// count means 0) at `size` device units (0: ScaleY(12)) with the style bits
// (1 bold, 2 italic, 4 underline) into dc; returns the font selected before.
// Fonts are kept in a cache of the 64 most recently used.
HFONT SelectScoreFont(int16_t font, HDC dc, int16_t size, uint16_t style);
// Width of a character in the font selected into dc: the sum of its ABC
// widths, or its plain width where ABC widths are not available; 0 when
// neither can be had. Music glyphs are asked for by their code.
int GetGlyphWidth(HDC dc, uint16_t character);
// Deletes every cached font and empties the cache.
void FreeFontCache();

// ---------------------------------------------------------------------------
// Printer

// The current printer's device mode (moveable block, 0 when there is no
// printer) and its size: the fixed size plus the driver-extra size. Every
// document's PrintRecord takes this size when the document is created.
extern HGLOBAL PrinterDeviceMode;
extern int16_t PrintRecordSize;

// Offset of the 16-bit scale field in the wide device-mode layout.
constexpr size_t kDevModeScaleOffset = 84;

// The current view's page size and printable rectangle in points from the
// chosen printer and the score's print percent; a page-setup code of 0xFF
// leaves them as they are.
void ComputePageMetrics();
// Reads the printer's paper names and sizes for a document's print record.
void ReadPaperList(DEVMODEW* printRecord);

// ---------------------------------------------------------------------------
// Score window

constexpr int kDisplayPaneId = 47;

// Invalidates the whole display pane of the active score window.
void InvalidateScore();
// Lays the active score window's display pane out for the current page size.
void LayoutScoreWindow(int structureEdit);
// Switches the view to a tool (1 the selection tool, 2 the header's second
// tool, 3 the object tool) and sets cursor, caret and header buttons.
void UpdateToolCursor(int tool);
// Creates or shows the score window of the current document with the show
// command (1 normal, 3 maximised), lays it out, titles it, redraws it and
// puts the caret at the start of the score.
void OpenScoreView(int show);
// Scrolls the active score window so that the measure (0: the caret's own)
// is visible, and redraws.
void RevealCaret(int16_t measure);
// Ends an in-place text or lyric entry in progress, storing its text.
void EndTextEntry();
// Takes the picks off a picked-events selection and empties the selection;
// with repaint, the score window shows the change.
void ResetSelection(int repaint);

// The current local date and time for the header tags, in the international
// settings' order and separators.
void FormatCurrentDate(wchar_t* out, size_t capacity);
void FormatCurrentTime(wchar_t* out, size_t capacity);
