// The faces of the palette panels' buttons, beside the button tables of
// frame/Frame.h; both are generated into PanelTables.cpp. Private to the
// panels and the mark dialogs, which draw the mark tools' faces.
#pragma once

#include "frame/Panels.h"

// How a button face is drawn.
enum PanelFaceKind : uint8_t {
    kFaceGlyphs,     // music-font glyphs at (x from left, y from bottom)
    kFaceChordFont,  // the same in the first guitar-chord face
    kFaceBitmap,     // the panel's bitmap base + image index at the image offset
    kFaceLineStyle,  // a sample line of the style in the button's code
    kFaceText,       // the text in the sans-serif face, centred
    kFaceCentred,    // music-font characters centred on x = 20, baseline at bottom + 7
};

struct PanelGlyph {
    uint8_t code;    // 0: none
    int8_t x;
    int8_t y;
};

struct PanelFace {
    PanelFaceKind kind;
    uint8_t size;           // pixels
    PanelGlyph glyphs[2];
    uint16_t bitmap;        // the bitmap id, for a bitmap face
    const char* text;       // for a text or centred face
};

extern const PanelFace ClefsFaces[kClefsButtonCount];
extern const PanelFace GraphicsFaces[kGraphicsButtonCount];
extern const PanelFace ToolsFaces[kToolsButtonCount];
extern const PanelFace DynamicsFaces[kDynamicsButtonCount];
extern const PanelFace Marks1Faces[kMarks1ButtonCount];
extern const PanelFace Marks2Faces[kMarks2ButtonCount];
extern const PanelFace SymbolsFaces[kSymbolsButtonCount];
extern const PanelFace GuitarFaces[kGuitarButtonCount];

// Draws a glyph, chord-font, text or centred face on a button (the face of
// the button is drawn by the caller).
void DrawPanelFaceInk(HDC dc, const PaletteButton& button, const PanelFace& face);
// Paints a single-choice panel's buttons: glyph faces on FillButtonFace,
// bitmap faces with DrawFrameWithImage or DrawPaletteButton.
void PaintPanelButtons(HDC dc, const PaletteButton* buttons, const PanelFace* faces, int count,
                       uint16_t bitmapBase);
// The button whose client rectangle holds the click point, or -1.
int HitPanelButton(const PaletteButton* buttons, int count, uint32_t point);
// The window of an open panel, or null.
HWND OpenPanelWindow(int index);
// The first pressed button among the first count, or -1.
int PressedButton(const PaletteButton* buttons, int count);
// Makes a button the only pressed one of the first count and repaints the
// panel's window; false (and nothing changes) when it was pressed already.
bool MovePanelChoice(PaletteButton* buttons, int count, int hit, int index);
