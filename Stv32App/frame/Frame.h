// Application frame and tool windows: what this subsystem offers the rest of
// the program: the window table, menu state, the user-expression store and the
// shared pens and brushes. The values it fills at start-up and keeps up to
// date for the others are declared by their readers: the font list and the
// international settings by the renderer (render/Render.h), the preferences
// that new documents copy and the palette modes by the model
// (model/ScoreModel.h).
#pragma once

#include <windows.h>

#include <cstdint>

#include "model/ScoreModel.h"
#include "render/Render.h"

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

// The remembered windows of the preferences: Open (a show state or an open
// flag), Which (the window's own option word) and the rectangle. Seventeen
// records: Score, Staff Sheet, the eleven palettes (Notes to Color), the
// keyboard, the tempo window, the toolbar and the frame. The Score record's
// Open is the show state of new score windows (0: the caller's) and its
// rectangle the default size of score windows without a saved one (a right
// edge of -1: none).
struct SavedWindowRecord {
    int32_t open;
    int32_t which;
    int32_t rect[4];
};
constexpr int kSavedWindowRecords = 17;
constexpr int kSavedScoreRecord = 0;
extern SavedWindowRecord SavedWindowRecords[kSavedWindowRecords];
extern HWND ActiveScoreWindow;               // active MDI child, 0 when none
extern uint16_t UntitledCounter;

// The current help topic: the frame's Help command shows its page. A dialog
// sets its own topic while it runs and puts the previous one back.
extern uint32_t HelpContext;

// Lists the installed fonts again (they may differ per printer) and has every
// open score adapt its PrintRecord, page and layout to the current printer.
void RebuildFontList();

// Repaints the Staff Sheet window when it is open.
void InvalidateStaffSheet();
// Repaints the Color palette panel (without erasing) when it is open.
void InvalidateColorPanel();

// Fills the frame's entries of the model's notifications (the menus, the
// Staff Sheet, the Color panel and the expression store); start-up calls it
// with ConnectScoreWindowNotifications and ConnectDialogNotifications.
void ConnectFrameNotifications();

// ---------------------------------------------------------------------------
// Menu state

constexpr UINT kUndoCommand = 120;

// Enables (nonzero) or greys (0) the top-level menus that need a score.
void EnableScoreMenus(int enable);
// Rewrites the Edit menu's Undo item from the current UndoRecord.
void UpdateUndoMenuItem();

// ---------------------------------------------------------------------------
// Preferences

// Display byte: 0x08 centimetres, 0x10 MIDI events when printing, 0x20 colour
// when printing, 0x40 background, 0x80 handwritten music symbols.
extern uint8_t PreferenceDisplay;

// Writes an expression under "Expressions\<index>" of the preference root and
// raises UserExpressionCount to index + 1 when it was below; nothing for an
// index of 256 or more. 1 when every value was written, else 0.
int SaveExpressions(uint16_t index, const UserExpression* expression);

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
