// The renderer's own drawing state: what the page walk sets while it draws a
// page and what the drawers of rows, events and curves read. Private to the
// renderer; valid only while a page (or one event outside a page paint) is
// being drawn.
#pragma once

#include <windows.h>

#include <cstdint>

struct SystemStaffEntry;

// The rectangle being drawn (device units). Drawers compare their device
// coordinates with it to skip what lies outside; not while printing.
extern RECT PageClipRect;
// The page being drawn and the measure whose events are being drawn.
extern int16_t DrawPageIndex;
extern int16_t DrawMeasureIndex;

// Metrics of the staff row being drawn, taken from its system entry, and of
// the measure being drawn on it. Points unless said otherwise.
constexpr uint16_t kLastMeasureOfSystem = 0xFFFF;
struct RowDrawStateRecord {
    int16_t baseY;              // y of staff position 0, one space below the bottom line
    int16_t staffSpace;
    uint16_t rowKind;           // 0 notes, 1 tablature, 2 rhythm
    const SystemStaffEntry* entry;
    // The measure being drawn.
    int16_t measureLeft;        // its x less the view's horizontal offset
    int16_t contentLeft;        // measureLeft + its left offset
    int16_t contentWidth;       // spaced width less the left offset
    int16_t spacedWidth;
    int16_t tickWidth;          // the width its ticks are spread over
    uint16_t nextLeftOffset;    // kLastMeasureOfSystem: the last measure of its system
    int16_t nextContentWidth;
    int16_t eventStartX;        // where events start after a left barline
    // The row as a whole.
    int16_t firstContentX;      // left offset + left x of the row's first measure
    int16_t systemRightX;
    // Key and clef in force, from the entry at the row start, then from the
    // key and clef events drawn.
    uint8_t key;
    uint8_t clef;
};
extern RowDrawStateRecord RowDrawState;

// Sizes of the music font on the row being drawn (device units).
struct StaffSizeMetricsRecord {
    uint16_t code;              // staff size code 0-3
    int16_t fontSize;           // F
    int16_t cueSize;            // F x 7/10
    int16_t headWidth;          // width of the filled note head less one
};
extern StaffSizeMetricsRecord StaffSizeMetrics;

// 1 while the event being drawn is shown at full colour, 0 dimmed.
extern uint8_t EventActiveFlag;

// ---------------------------------------------------------------------------
// Row headers, staff lines and page texts

struct ScoreTextItem;
struct SystemNode;

// The text blocks attached to the page, collected while the measures are
// drawn and drawn last, over everything else. Zero-initialised by the page
// walk; grows by five items at a time.
struct PageTextItem {
    uint8_t* event;
    int16_t page;
    int16_t measure;
};
struct PageTextList {
    PageTextItem* items;
    int count;
    int capacity;
};
// 1 when the event is a page-attached text block and was appended (the page
// walk then does not draw it in its measure); 0 otherwise, also when the list
// could not grow (the block is then drawn in its measure).
int CollectPageText(PageTextList* list, uint8_t* event, int16_t page, int16_t measure);
// Draws the collected blocks in their frames on the page.
void DrawPageTexts(PageTextList* list, HDC dc);
// Frees the list's storage and empties it.
void ReleasePageTextList(PageTextList* list);

// The start of a staff row: its name (first system of a page), its lines by
// row kind, and its clef, key and time signature.
void DrawRowHeader(SystemStaffEntry* entry, HDC dc, SystemNode* system, int firstSystemOfPage, uint16_t page);
// Lines of the row being drawn from x1 to x2 (points): five staff lines, the
// tablature strings, the single line of a rhythm row.
void DrawStaffLines(HDC dc, int16_t x1, int16_t x2);
void DrawTablatureLines(HDC dc, int16_t x1, int16_t x2);
void DrawRhythmLine(HDC dc, int16_t x1, int16_t x2);
// "TAB" written down the strings of the row being drawn at x (points).
void DrawTablatureClef(HDC dc, int16_t x);
// The title, instructions, composer and copyright blocks of the first page.
void DrawTitleTexts(HDC dc);
// One title line centred on the item's place plus (x, y) (points).
void DrawTitleText(HDC dc, const ScoreTextItem* item, int16_t x, int16_t y);
// A header or footer line with its tags expanded for the page.
void DrawHeaderFooterItem(const ScoreTextItem* item, HDC dc, uint16_t page);
// A coda phrase (0-9: "D.C. al Coda" ... "Coda", 8 the segno) at (x, y)
// points in the coda-phrase font.
void DrawCodaPhrase(HDC dc, int16_t x, int16_t y, int phrase);
// One framed graphic object in its frame (points); drag set while the object
// is dragged (no culling).
void DrawGraphicObject(uint8_t* event, HDC dc, RECT* frame, int drag);
// ShrinkRectByFrame for a rectangle in device units: the block's insets
// (points) scaled.
void ShrinkScaledRectByFrame(RECT* rect, const uint8_t* block);

// The 16-bit characters a record holds from offset up to a 0, at most maxChars and never past the
// record's length, into out (room for maxChars + 1); the count read.
int ReadEventText(const uint8_t* event, int offset, int maxChars, wchar_t* out);

// Starts a row: base y, staff space, kind, entry, and the key and clef in
// force at its start.
void SetRowDrawRow(const SystemStaffEntry* entry);
// Sets the per-measure fields for a measure of the row; `lastOfSystem` set
// when no measure of the same system follows it. 0 when the measure does not
// exist (the fields are left as they were).
int SetRowDrawMeasure(int16_t measure, int lastOfSystem);

// Device y of staff position p (half spaces upward; 2 the bottom line, 10 the
// top line of a five-line staff) on the row being drawn.
int StaffPositionY(int position);
// A 32-bit page coordinate in device units, by the rules of ScaleX/ScaleY.
int ScaleWideX(int32_t x);
int ScaleWideY(int32_t y);

// Open octave lines, one entry per staff row drawn in the current system (a
// system holds up to 255 rows); the cursor returns to the first entry at each
// system and the table is cleared at each page.
constexpr int kExtensionLineRows = 255;
struct ExtensionLineEntry {
    uint16_t x;            // device x where the open line continues
    uint8_t open;
    int16_t position;      // staff position of the line
};
extern ExtensionLineEntry ExtensionLineTable[kExtensionLineRows];
extern int ExtensionLineCursor;

// Pending lyric extender lines, one per verse (device units).
constexpr int kExtenderVerses = 8;
struct ExtenderLineEntry {
    uint16_t pending;
    uint16_t x0;
    uint16_t y;
    uint16_t x1;
};
extern ExtenderLineEntry ExtenderLineTable[kExtenderVerses];

// The measures of one staff row of one system: events, time signatures and
// the courtesy signatures at the system's end; `visible` clear skips the
// events (the row lies outside the rectangle being drawn).
void DrawMeasureEvents(PageTextList* list, SystemNode* system, HDC dc, SystemStaffEntry* entry, int visible);

// ---------------------------------------------------------------------------
// Parts of notes, beams and tuplets (device x, staff positions of the row
// being drawn), shared by the note, rest and beam drawers.
// The head alone, in its shape, with its ledger lines and picked marker.
void DrawNoteHead(HDC dc, int x, uint8_t* event);
// Ledger lines for a head of `headWidth` at `position` outside the staff.
void DrawLedgerLines(HDC dc, int x, int position, int headWidth);
// The marks stored with a note (one above, one below).
void DrawNoteMarks(HDC dc, int x, uint8_t* event);
// An articulation kind (0-78) centred on x at a staff position.
void DrawArticulation(HDC dc, int x, int position, int kind, int cue);
// The stem and flags of a note drawn without a beam.
void DrawStemAndFlags(HDC dc, int x, uint8_t* event, uint8_t code, uint8_t shape, int cue);
// A stem of stem glyphs from the head's y to the end y.
void DrawStemGlyphs(HDC dc, int x, int y1, int y2, int cue);
// The slash through a grace note's stem.
void DrawGraceSlash(HDC dc, int x, uint8_t* event);
// The tuplet number of a note or rest that no beam carries.
void DrawTupletNumber(HDC dc, uint8_t* event, int x, int position);
// The translucent marker of a picked event (screen only).
void DrawSelectedMarker(HDC dc, int x, int position, int width);
// The tuplet numbers and brackets of a beam group along its main beam.
void DrawBeamTuplets(HDC dc, uint8_t* group, int x1, int y1, int x2, int y2, int space, int thickness);
// Entries of a beam group that its record really holds.
int BeamEntryCount(const uint8_t* group);
// Music-font glyphs of a tuplet number (up to three digits); the count.
int TupletDigitGlyphs(unsigned number, uint8_t* out);
// Note glyphs by duration code (0-8) and stem direction: the one-glyph
// note, the plain head, a shaped head (shapes 1-14; 0 none).
uint8_t NoteGlyph(uint8_t code, int down);
uint8_t PlainHeadGlyph(uint8_t code, int down);
uint8_t ShapedHeadGlyph(uint8_t shape, uint8_t code);
