// The Staff Sheet's column table, window state and the routines its window
// and its editing share.
#pragma once

#include <windows.h>

#include <cstdint>

// One column: its edges in pixels of the sheet before horizontal scrolling,
// the x of its icon (the name's text x for the name column; -1 none) and its
// header text as a string id less 10600.
struct StaffSheetColumn {
    int16_t left;
    int16_t right;
    int16_t iconX;
    int16_t header;
};
constexpr int kStaffSheetColumnCount = 9;
extern StaffSheetColumn StaffSheetColumns[kStaffSheetColumnCount];
// The table as it is before the options widen it.
extern const StaffSheetColumn kInitialStaffSheetColumns[kStaffSheetColumnCount];

// The options, kept in the Which value of the Staff Sheet's saved window
// record: gain sliders and program names.
constexpr int kStaffSheetSliders = 1;
constexpr int kStaffSheetNames = 2;
int StaffSheetOptionBits();

// The one Staff Sheet: its window (null while closed), the client rectangle
// of the last paint, rows (the current score's staves), the first row shown
// and how many fit, the first column shown (1-8) right of the fixed staff
// number column and the horizontal offset (its left edge less 27), and
// whether the options have widened the table in this run.
struct StaffSheetState {
    HWND window;
    RECT client;
    int16_t rowCount;
    int16_t firstRow;
    int16_t visibleRows;
    int16_t firstColumn;
    int16_t offset;
    uint8_t columnsAdjusted;
};
extern StaffSheetState StaffSheet;

// Play and solo icons.
constexpr uint16_t kStaffPlayIcon = 770;
constexpr uint16_t kStaffPlayMutedIcon = 771;
constexpr uint16_t kStaffPlayOffIcon = 772;
constexpr uint16_t kStaffSoloIcon = 773;

// The gain slider of a row: its track starts at x (128 pixels long), its
// knob centre line is y; the change routine runs at every new value.
struct GainSlider;
typedef void (*GainChangeProc)(const GainSlider& slider);
struct GainSlider {
    int x;
    int y;
    int16_t row;
    int16_t column;
    int16_t value;
    int16_t minimum;
    int16_t maximum;
    GainChangeProc change;
};

// Scroll ranges and positions from the client size and the score.
void UpdateStaffSheetScrollBars();
void PaintStaffSheet(HWND window);
// One row drawn over what is there.
void DrawStaffRow(HDC dc, int row);
// The play icons of the shown rows (first column shown only).
void RedrawPlayColumn(HDC dc);
// A value centred in a column, "-" for 0 or less; a text centred in a column.
void DrawCellNumber(HDC dc, int value, int column, int baseline);
void DrawCellText(HDC dc, int column, int baseline, const wchar_t* text);
// A cell's rectangle (right and bottom exclusive).
RECT StaffSheetCell(int row, int column);
void StaffSheetScroll(bool horizontal, int request, int thumb);
void ScrollStaffSheetTo(bool horizontal, int position);
// A press at a client point: header toggles, rows to the editing.
void StaffSheetClick(POINT point, HDC dc, UINT message);
GainSlider MakeGainSlider(int row, int value);
// The knob's left edge for the slider's value.
int GainKnobLeft(const GainSlider& slider);
void DrawGainKnob(const GainSlider& slider, int active, HDC dc);
// The diversion of the header's play column.
void RunStaffSheetPerformance(HWND window);

// Editing.
void StaffSheetCellClick(HDC dc, int row, int column, UINT message);
void DragStaffRow(HDC dc, int row, int x, int y);
void TrackGainSlider(GainSlider& slider, HDC dc);
// Stores the slider's value as the gain and sends MIDI volume.
void SendStaffGain(const GainSlider& slider);
