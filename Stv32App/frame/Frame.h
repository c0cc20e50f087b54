// Application frame and tool windows: what this subsystem offers the rest of
// the program: the window table, menu state, the preference values that new
// scores copy, the font list and the user-expression store.
#pragma once

#include <windows.h>

#include <cstdint>

#include "model/ScoreTypes.h"

// ---------------------------------------------------------------------------
// Window table: every window of the program has a fixed index.

struct WindowEntry {
    uint8_t open;               // 1 while the window exists
    uint8_t hot;                // palette pointer state
    int32_t rect[4];            // saved rectangle: left, top, right, bottom
    wchar_t className[10];
    HWND window;
    uint16_t untitledNumber;    // score windows only
    int32_t paletteRect[4];     // palette windows only
};

constexpr int kWindowTableEntries = 35;
constexpr int kStaffSheetWindow = 16;
constexpr int kKeyboardWindow = 17;
constexpr int kTempoWindow = 18;
constexpr int kToolbarWindow = 19;
constexpr int kFirstPaletteWindow = 20;
constexpr int kColorPanelWindow = 30;
constexpr int kFrameWindow = 31;
constexpr int kMdiClientWindow = 32;
constexpr int kStatusBarWindow = 33;

extern WindowEntry WindowTable[kWindowTableEntries];
extern HWND ActiveScoreWindow;               // active MDI child, 0 when none
extern uint16_t UntitledCounter;

// Repaints the Staff Sheet window when it is open.
void InvalidateStaffSheet();
// Repaints the Color palette panel (without erasing) when it is open.
void InvalidateColorPanel();

// ---------------------------------------------------------------------------
// Menu state

constexpr UINT kUndoCommand = 120;

// Enables (nonzero) or greys (0) the top-level menus that need a score.
void EnableScoreMenus(int enable);
// Rewrites the Edit menu's Undo item from the current UndoRecord.
void UpdateUndoMenuItem();

// ---------------------------------------------------------------------------
// Preferences that new scores copy

// Options byte: 0x01 control points, 0x02 page margin, 0x04 rhythm staff line,
// 0x08 no automatic accidental columns, 0x10 follow playback,
// 0x20 auto guess/beam, 0x40 auto space.
extern uint8_t PreferenceFlags;
// Display byte: 0x08 centimetres, 0x10 MIDI events when printing, 0x20 colour
// when printing, 0x40 background, 0x80 handwritten music symbols.
extern uint8_t PreferenceDisplay;
// Rest mask that new scores take (bit v hides the rests of voice v + 1).
extern uint8_t PreferenceRestMask;
// Measure numbering of new scores, in the order of the score header's bytes.
extern uint8_t PreferenceMeasureNumbers[5];
// Open strings of new tablature staves.
extern TablatureSetup PreferenceTablature;

// The thirty text style records of the preferences, in this order.
enum PreferenceTextStyle {
    kPrefLyric = 0, kPrefChord, kPrefStaff, kPrefMeasure,
    kPrefTitle1,                               // 4: the 20 score text items follow
    kPrefCoda = kPrefTitle1 + kScoreTextItems, // 24
    kPrefEnding, kPrefRest, kPrefTab, kPrefMidi, kPrefTempo,
    kPrefTextStyleCount
};
extern TextStyleRecord PreferenceTextStyles[kPrefTextStyleCount];

// Writes an expression under "Expressions\<index>" of the preference root and
// raises UserExpressionCount to index + 1 when it was below; nothing for an
// index of 256 or more. 1 when every value was written, else 0.
int SaveExpressions(uint16_t index, const UserExpression* expression);

// ---------------------------------------------------------------------------
// Fonts found at start-up

// Moveable block of LOGFONTW records, one per installed family; the position
// of a record is its font index.
extern HGLOBAL FontList;
extern int16_t FontListCount;

enum RequiredFace {
    kFaceCorvina = 0, kFaceFretsA, kFaceFretsB, kFaceFretsC, kFaceTimes,
    kFaceTahoma, kFaceInkMusic, kFaceInkScript, kFaceInkScriptCased,
    kRequiredFaceCount
};
// FontList indexes of the faces the program needs (-1 when missing; the
// Times New Roman and Tahoma entries fall back to 0).
extern int16_t RequiredFaceIndexes[kRequiredFaceCount];
// Font index of the music font in use.
extern int16_t MusicFontIndex;
// Text size of new documents in points.
extern uint16_t DefaultTextSize;

// ---------------------------------------------------------------------------
// Pens and brushes made once at start-up and shared by every window

// Dotted black pen of width 1.
extern HPEN DottedPen;
// Solid black pens by width: SolidPens[w - 1] is w units wide (1 to 5).
constexpr int kSolidPenWidths = 5;
extern HPEN SolidPens[kSolidPenWidths];
// Solid light grey pen of width 1.
extern HPEN GreyPen;
// The stock brushes, never deleted.
enum StockBrushIndex {
    kNullBrush = 0, kBlackBrush, kWhiteBrush, kGrayBrush, kDarkGrayBrush, kLightGrayBrush,
    kStockBrushCount
};
extern HBRUSH StockBrushes[kStockBrushCount];
// Solid brush of the 3D face colour as it was at start-up.
extern HBRUSH FaceBrush;
// Makes the shared pens and brushes.
void CreateDrawingTools();

// ---------------------------------------------------------------------------
// Palette state read by the model

// Tool value set by the palette panels; 9 shows a new chord symbol's diagram.
extern uint16_t PaletteToolValue;
// While set, accidentals put on notes are parenthesised and always shown.
extern uint8_t CautionaryAccidentalMode;

// ---------------------------------------------------------------------------
// International settings read at start-up ([intl] section of the profile)

struct IntlSettingsRecord {
    uint8_t dateOrder;           // 0 month-day-year, 1 day-month-year, 2 year-month-day
    uint8_t clock;               // 1: 24-hour clock
    wchar_t dateSeparator[2];
    wchar_t timeSeparator[2];
    wchar_t morning[5];
    wchar_t afternoon[5];
};
extern IntlSettingsRecord IntlSettings;
