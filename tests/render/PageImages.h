// Pages of the current score drawn by the page walk into a DIB, as the
// display pane draws them at a zoom and the printer at its dots per inch:
// shared by the drawing tests, tools/render-pages.sh and bench/render.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "DibCanvas.h"

// Puts the program's fonts (the music face first, then Times New Roman,
// Tahoma and the handwritten music face) into the font list, each as the
// system enumerates it; false when the music face is not installed.
bool InstallPageFonts();

// How a page is drawn: a zoom percent on screen, or the printer's dots per
// inch with the printing flag set.
struct PageTarget {
    int percent = 100;     // used when dpi is 0
    int dpi = 0;
    bool guides = false;
};

// Positions the page's staves and draws the page into a new canvas of the
// page's size at the target's scale; null when the page does not exist.
std::unique_ptr<DibCanvas> DrawPageImage(uint16_t page, const PageTarget& target);
// Only the drawing, into a canvas of the right size made by the caller
// (cleared first); the scale factor and printing flag are set as for the
// target and left so.
void DrawPageInto(DibCanvas& canvas, uint16_t page, const PageTarget& target);
// The canvas size of a page at the target's scale.
SIZE PageImageSize(const PageTarget& target);
