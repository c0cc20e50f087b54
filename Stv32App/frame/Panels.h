// The palette panels after Notes: their button tables, the tools they choose
// and what the other windows read of them. The Marks 1, Marks 2 and Symbols
// tables are also the buttons of the Apply Mark and Remove Marks dialogs.
#pragma once

#include "frame/Frame.h"

// The button tables: the pressed flag of each is the panel's choice. The
// Apply Mark and Remove Marks dialogs draw the Marks 1, Marks 2 and Symbols
// buttons as bitmaps 1500, 1600 and 1700 plus the image index.
constexpr int kClefsButtonCount = 8;
constexpr int kGraphicsButtonCount = 14;
constexpr int kToolsButtonCount = 19;
constexpr int kDynamicsButtonCount = 13;
constexpr int kMarks1ButtonCount = 20;
constexpr int kMarks2ButtonCount = 21;
constexpr int kSymbolsButtonCount = 27;
constexpr int kGuitarButtonCount = 26;
constexpr int kExpressionsButtonCount = 20;
constexpr int kColorButtonCount = 16;
extern PaletteButton ClefsButtons[kClefsButtonCount];
extern PaletteButton GraphicsButtons[kGraphicsButtonCount];
extern PaletteButton ToolsButtons[kToolsButtonCount];
extern PaletteButton DynamicsButtons[kDynamicsButtonCount];
extern PaletteButton Marks1Buttons[kMarks1ButtonCount];
extern PaletteButton Marks2Buttons[kMarks2ButtonCount];
extern PaletteButton SymbolsButtons[kSymbolsButtonCount];
extern PaletteButton GuitarButtons[kGuitarButtonCount];
extern PaletteButton ExpressionsButtons[kExpressionsButtonCount];
extern PaletteButton ColorButtons[kColorButtonCount];
constexpr int kClefsPanelWindow = 21;
constexpr int kToolsPanelWindow = 23;
constexpr int kDynamicsPanelWindow = 24;
constexpr int kMarks1PanelWindow = 25;
constexpr int kMarks2PanelWindow = 26;
constexpr int kSymbolsPanelWindow = 27;
constexpr int kGuitarPanelWindow = 28;
constexpr int kExpressionsPanelWindow = 29;
// Bitmap bases of the panels drawn with bitmaps.
constexpr uint16_t kGraphicsBitmapBase = 1200;
constexpr uint16_t kToolsBitmapBase = 1300;
constexpr uint16_t kGuitarBitmapBase = 1800;
constexpr uint16_t kExpressionsBitmapBase = 1900;

// Each panel's choice made the current tool (kind, code, style, extra; the
// Clefs tool also its cursor, 905 + image index).
void SelectClefTool(int button);
void SelectGraphicsTool();
void SelectToolsPanelTool();
void SelectDynamicsTool();
void SelectMarks1Tool();
void SelectMarks2Tool();
void SelectSymbolsTool();
void SelectGuitarTool();
// The line style of drawn objects and of the Tools panel's tools (0 dotted,
// 1-5 thickness), chosen on the Graphics panel; 1 at start.
int ChosenLineStyle();
// The Graphics panel's row of line styles with the marker on the chosen one.
void DrawLineStyles(HDC dc);
// The two triangles above and below the middle of a client rectangle: black
// (show nonzero) or the system button-face colour.
void DrawStyleMarker(const RECT* rect, int show, HDC dc);

// The Expressions panel: the user expression chosen as the tool (-1: none)
// and the index shown in its first slot.
extern int16_t CurrentExpression;
extern int16_t ExpressionScrollPosition;
constexpr int kExpressionSlots = 18;
void SelectExpressionTool();
void DrawExpressionList(HDC dc);
// A slot's face and, unless expression is null, its text (raised nonzero:
// not pressed).
void DrawExpressionSlot(HDC dc, const UserExpression* expression, int raised, const RECT* slot);
// Takes an expression out of the table (the preferences are not written).
void RemoveUserExpression(int index);
// Writes every expression of the table to the preferences, 0 to count - 1,
// and deletes the stored ones after them; 1 when all was written.
int StoreAllExpressions();
// Scrolls the list while the mouse button is held on a scroll button
// (client rectangle; direction -1 back, +1 forward).
void ScrollExpressions(HDC dc, const RECT* button, int direction);

// The Color panel: the highlighted swatch (-1: none).
int ColorPanelHighlight();
void DrawColorSwatch(int button, HDC dc);
