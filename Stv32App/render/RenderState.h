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
