// The dialogs of the Measures menu that act on a run of measures, and the
// measure range fields they share: "From measure" (1250), "to" (1251) and the
// end-of-score button (1252). The fields show the numbers the score shows;
// the model works with measure indexes.
#pragma once

#include <windows.h>

#include <cstdint>

#include "model/ScoreTypes.h"

// Field numbers of the range, the same in every dialog that has them.
constexpr int kRangeFirstField = 1250;
constexpr int kRangeLastField = 1251;
constexpr int kRangeEndButton = 1252;

// The selection flags the measure dialogs read and write: whether the
// selection holds ranges (dialogs then take its bounds instead of the caret),
// and the marks of a range set by the key signature dialog or by the other
// measure dialogs; while a mark is set a redraw of the selection repaints the
// whole display pane.
inline uint8_t& HasSelection(SelectionRecord& selection) { return selection.wholeScoreDisplay; }
inline uint8_t& KeyRangeMarked(SelectionRecord& selection) { return selection.caretByte; }
inline uint8_t& MeasureRangeMarked(SelectionRecord& selection) { return selection.changed; }

// What a dialog with range fields keeps while it is up: the two numbers
// (indexes after Commit) and the numbers of measure index 0 and of the last
// measure. Each dialog family has its own set; nothing is reused from an
// earlier run.
struct MeasureRangeFields {
    int16_t first = 0;
    int16_t last = 0;
    int16_t minimum = 1;
    int16_t maximum = 1;
    // Field 1250 is checked with ClampDlgItemIntAllowDash ("-" accepted)
    // rather than ClampDlgItemIntOrDash.
    bool allowDash = false;
    // Set while the dialog writes fields itself, so that their change
    // notifications do not act again.
    int writing = 0;
};

// Fills the range from the selection (its bounds recomputed) when it holds
// ranges, else from the caret measure, with the numbers of the first and
// last measure, and writes first and last into fields 1250 and 1251.
void InitMeasureRange(HWND dialog, MeasureRangeFields& range);
// The same from the selection only when fromSelection is set.
void InitMeasureRangeFrom(HWND dialog, MeasureRangeFields& range, bool fromSelection);
// The dialog's WM_COMMAND for the range: EN_CHANGE of 1250 and 1251 and the
// end button. 1 when the command was one of them (handled), else 0.
int MeasureRangeCommand(HWND dialog, MeasureRangeFields& range, WPARAM wParam);
// OK's check: field 1251 between first and the maximum. False when it was
// corrected (the dialog then stays open and does nothing else).
bool CheckMeasureRange(HWND dialog, MeasureRangeFields& range);
// Turns first and last into measure indexes; with allowReversed a reversed
// range is put in order.
void CommitMeasureRange(MeasureRangeFields& range, bool allowReversed);
// Writes a committed range into the selection's first and last measure and
// sets the given marker (KeyRangeMarked or MeasureRangeMarked).
void MarkSelectedMeasures(const MeasureRangeFields& range, uint8_t& (*marker)(SelectionRecord&));

// What every Measures dialog answers alike: the dialog colour, the painting
// of the end-of-score button, Cancel (ends with 0) and Help. FALSE for any
// other message.
INT_PTR MeasureDialogMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// ---------------------------------------------------------------------------
// Add Measure, Delete Measure, Jump to Measure

INT_PTR CALLBACK AddMeasureDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK DeleteMeasureDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK JumpToMeasureDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// What the Add and Delete dialogs leave for their driver, and what they
// remember for the program's run.
struct MeasureEditValues {
    int16_t start = 0;        // index of the first measure inserted or removed
    int16_t count = 0;        // number of measures
    int32_t allStaves = 1;    // 0: one staff only
    int16_t staff = 0;        // the staff of the one-staff case, 0-based
    int16_t lastAddCount = 1; // the count typed in Add Measure last time
    int32_t before = 0;       // Add Measure inserts before (1) or after (0)
    int16_t jumpNumber = 0;   // the measure number last typed in Jump to Measure
};
extern MeasureEditValues MeasureEdit;

// Moves every live record of the staff MeasureEdit.staff from one measure to
// another (same times), then compacts the source measure. 1, or 0 when no
// room could be made for a record (those already moved stay moved).
int MoveStaffEvents(int16_t from, int16_t to);

// ---------------------------------------------------------------------------
// Spacing and Measures per System

INT_PTR CALLBACK SpacingDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Enables Adjust Measure Widths and Adjust Measures Per System only for a
// range of whole systems outside the linear view; otherwise unchecks and
// disables them and clears their settings.
void UpdateSpacingOptions(HWND dialog);
INT_PTR CALLBACK MeasuresPerSystemDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The spacing settings (kept for the program's run).
struct SpacingOptions {
    int16_t mathematical = 0;
    int16_t adjustWidths = 0;
    int16_t adjustMeasuresPerSystem = 0;
    int16_t lyrics = 1;
    int16_t allStaves = 0;
};
extern SpacingOptions SpacingSettings;
// The scope of Measures per System: 0 only this system, 1 all remaining.
extern int16_t MeasuresPerSystemScope;

// ---------------------------------------------------------------------------
// Change Tempo

INT_PTR CALLBACK TempoDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Stores the score's PlayFormMarks bit from a "Play" box of the Measures
// dialogs: unchecked, repeats, endings, coda phrases and compressed rests are
// not played.
void StorePlayFormMarks(bool play);

// ---------------------------------------------------------------------------
// Measure Numbers and Compressed Rests

INT_PTR CALLBACK MeasureNumbersDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK CompressedRestsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// ---------------------------------------------------------------------------
// Measure Endings, Barline Types and Coda Phrases

INT_PTR CALLBACK MeasureEndingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK BarlineTypesDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK CodaPhrasesDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Paints one barline picture button of Barline Types (1671-1676 the left
// styles, 1677-1682 the right ones): the chosen picture of each side sunken,
// the others raised, the focus rectangle 2 pixels inside.
void DrawBarlinePicture(const DRAWITEMSTRUCT* item);
// The barline code a picture button stands for: left 0, 2, 1, 3, 8, 255,
// right 0, 4, 5, 6, 8, 255; 0 for any other control.
uint8_t BarlineCodeOfButton(int button);

// ---------------------------------------------------------------------------
// Key Signature and Time Signature

INT_PTR CALLBACK KeySignatureDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK TimeSignatureDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// What Key Signature remembers for the program's run.
struct KeySignatureChoices {
    uint16_t key = 0;                  // the key code last chosen; 0xFFFF after "Just delete"
    int16_t ignoreTransposition = 0;   // the key as chosen on every staff
    int16_t allStaves = 1;             // 0: only the caret's staff row
    int16_t moveNotes = 0;
    int16_t direction = 0;             // 1 up, -1 down, 0 when notes do not move
    int16_t moveEndings = 0;           // endings and symbols move with the notes
};
extern KeySignatureChoices KeySignatureSettings;
