// The custom controls' shared state (their window procedures are declared
// in dialogs/Dialogs.h).
#pragma once

#include <windows.h>

#include <cstdint>

// The head a HeadMenu control shows and its menu sets (0 to 7); a dialog that
// places the control sets it before showing and reads it when told.
extern uint16_t HeadMenuChoice;

// The colour index (0 to 15) last picked from a ColorButton's palette; the
// parent reads it when the button tells it with WM_COMMAND.
extern uint8_t ColorButtonChoice;
// What a ColorButton shows, set by the dialog that places it: the 16 colours
// of its palette (null: the current score's, or the preference colours
// without a score) and the colour index of the square on its face (-1: the
// dialog has no item selected, the face stays empty).
extern const COLORREF* ColorButtonColours;
extern int ColorButtonFaceIndex;

// The colour of an index 0 to 15 as a ColorButton shows it.
COLORREF ColorButtonColour(int index);
// A ColorButton's face on its client rectangle: the button face and a 3D
// frame, raised (1) or sunken (0), and the face colour's square inside.
void DrawColorButton(int raised, HWND control, HDC dc);
// One cell of the palette: the face and frame, raised or sunken, and a
// square of the colour index inside.
void DrawColorSwatch(const RECT* rect, int colourIndex, int raised, HDC dc);

// The palette a ColorButton opens: 40 by 160 pixels below the button (its
// top left at the button's left + 4 and bottom + 1), two columns and eight
// rows of 20-pixel cells; the cell at column c and row r shows colour index
// 15 - (2r + c).
constexpr int kColorPaletteWidth = 40;
constexpr int kColorPaletteHeight = 160;
constexpr int kColorPaletteCell = 20;
RECT ColorPaletteRect(HWND button);
