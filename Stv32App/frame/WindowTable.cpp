// The window table: one entry per window of the program, by fixed index.

#include "frame/Frame.h"

namespace {

// Holds the windows' start state in two tables, and repaints a window through the first of them.
// WindowTable is reached by index constants such as kColorPanelWindow and keeps the live handle
// and open flag beside class and rectangle. SavedWindowRecords repeats rectangles from it in
// another order, so one index does not mean the same window in both. The repaint helper reads the
// handle and flag at the moment of the call.
constexpr int32_t kDefault = static_cast<int32_t>(CW_USEDEFAULT);

} // namespace

// Rows are found by position, so inserting or moving one shifts the windows behind it away from
// their index constants. The first sixteen rows share one window class, and the eleven CLPal rows
// are told apart by index alone. Each handle starts null.
WindowEntry WindowTable[kWindowTableEntries] = {
    {0, 0, {54, 62, 700, 700}, L"VERovuz", nullptr, 0, {}},
    {0, 0, {46, 0, -1, -1}, L"VERovuz", nullptr, 0, {}},
    {0, 0, {46, 0, -1, -1}, L"VERovuz", nullptr, 0, {}},
    {0, 0, {46, 0, -1, -1}, L"VERovuz", nullptr, 0, {}},
    {0, 0, {46, 0, -1, -1}, L"VERovuz", nullptr, 0, {}},
    {0, 0, {46, 0, -1, -1}, L"VERovuz", nullptr, 0, {}},
    {0, 0, {46, 0, -1, -1}, L"VERovuz", nullptr, 0, {}},
    {0, 0, {46, 0, -1, -1}, L"VERovuz", nullptr, 0, {}},
    {0, 0, {46, 0, -1, -1}, L"VERovuz", nullptr, 0, {}},
    {0, 0, {46, 0, -1, -1}, L"VERovuz", nullptr, 0, {}},
    {0, 0, {46, 0, -1, -1}, L"VERovuz", nullptr, 0, {}},
    {0, 0, {46, 0, -1, -1}, L"VERovuz", nullptr, 0, {}},
    {0, 0, {46, 0, -1, -1}, L"VERovuz", nullptr, 0, {}},
    {0, 0, {46, 0, -1, -1}, L"VERovuz", nullptr, 0, {}},
    {0, 0, {46, 0, -1, -1}, L"VERovuz", nullptr, 0, {}},
    {0, 0, {46, 0, -1, -1}, L"VERovuz", nullptr, 0, {}},
    {0, 0, {60, 20, 429, 228}, L"CLStaff", nullptr, 0, {}},
    {0, 0, {50, 360, 576, 491}, L"CLKeybrd", nullptr, 0, {}},
    {0, 0, {120, 20, 217, 313}, L"CLTempo", nullptr, 0, {}},
    {0, 0, {0, 40, 684, 101}, L"CLToolbar", nullptr, 0, {}},
    {0, 0, {1, 107, 48, 451}, L"CLPal", nullptr, 0, {}},
    {0, 0, {1, 461, 48, 657}, L"CLPal", nullptr, 0, {}},
    {0, 0, {1, 667, 48, 828}, L"CLPal", nullptr, 0, {}},
    {0, 0, {60, 149, 107, 415}, L"CLPal", nullptr, 0, {}},
    {0, 0, {60, 425, 107, 721}, L"CLPal", nullptr, 0, {}},
    {0, 0, {120, 219, 167, 455}, L"CLPal", nullptr, 0, {}},
    {0, 0, {120, 465, 167, 721}, L"CLPal", nullptr, 0, {}},
    {0, 0, {239, 401, 286, 721}, L"CLPal", nullptr, 0, {}},
    {0, 0, {298, 406, 345, 721}, L"CLPal", nullptr, 0, {}},
    {0, 0, {180, 247, 227, 721}, L"CLPal", nullptr, 0, {}},
    {0, 0, {357, 525, 404, 721}, L"CLPal", nullptr, 0, {}},
    {1, 0, {59, 0, kDefault, kDefault}, L"CLFrame", nullptr, 0, {}},
    {1, 0, {0, 0, -1, -1}, L"MDICLIENT", nullptr, 0, {}},
    {0, 0, {0, 0, 0, 0}, L"", nullptr, 0, {}},
    {0, 0, {0, 0, 0, 0}, L"", nullptr, 0, {}},
};

// The built-in defaults; the preferences replace them at start-up.
SavedWindowRecord SavedWindowRecords[kSavedWindowRecords] = {
    {1, 0, {54, 62, 700, 700}},       // Score
    {0, 0, {60, 20, 429, 228}},       // Staff Sheet
    {1, 0, {1, 107, 48, 451}},        // Notes
    {0, 0, {1, 461, 48, 657}},        // Clefs
    {0, 0, {1, 667, 48, 828}},        // Graphics
    {0, 0, {60, 149, 107, 415}},      // Tools
    {0, 0, {60, 425, 107, 721}},      // Dynamics
    {0, 0, {120, 219, 167, 455}},     // Marks 1
    {0, 0, {120, 465, 167, 721}},     // Marks 2
    {0, 0, {239, 401, 286, 721}},     // Symbols
    {0, 0, {298, 406, 345, 721}},     // Guitar
    {0, 0, {180, 247, 227, 721}},     // Expressions
    {0, 0, {357, 525, 404, 721}},     // Color
    {0, 0, {50, 360, 576, 491}},      // keyboard
    {0, 0, {120, 20, 217, 313}},      // tempo window
    {1, 0, {0, 40, 684, 101}},        // toolbar
    {3, 0, {59, 0, kDefault, kDefault}},  // frame
};

HWND ActiveScoreWindow = nullptr;
uint16_t UntitledCounter = 0;

namespace {

// Both tests are needed: InvalidateRect with a null window handle would make the system repaint
// every window on the screen. The null rectangle marks the whole client area, and the painting
// itself follows later with WM_PAINT.
void RepaintIfOpen(int index, BOOL erase)
{
    const WindowEntry& entry = WindowTable[index];
    if (entry.open && entry.window)
        InvalidateRect(entry.window, nullptr, erase);
}

} // namespace

void InvalidateColorPanel()
{
    // FALSE leaves the old background in place until the panel paints over it, which avoids
    // flicker.
    RepaintIfOpen(kColorPanelWindow, FALSE);
}
