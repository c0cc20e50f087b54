// The Clefs panel: the eight clefs as the tool, each with its own cursor.

#include "frame/PanelTables.h"

#include "render/Render.h"

namespace {

// Turns a button of the clef table into the current tool. A click is hit-tested, MovePanelChoice
// is given the new button, and SelectClefTool then copies its kind, code and cursor into the tool
// globals. Initialising takes the last step alone, from the button already pressed.
constexpr int kClefCursorBase = 905;

int Choice()
{
    const int pressed = PressedButton(ClefsButtons, kClefsButtonCount);
    // With no button pressed the first clef stands in, so SelectClefTool gets a valid index.
    return pressed < 0 ? 0 : pressed;
}

} // namespace

void SelectClefTool(int button)
{
    if (button < 0 || button >= kClefsButtonCount)
        return;
    const PaletteButton& chosen = ClefsButtons[button];
    CurrentToolKind = chosen.kind;
    CurrentToolCode = chosen.code;
    CurrentToolCursor =
        LoadCursorW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kClefCursorBase + chosen.imageIndex));
}

void ClefsPanelProc(HDC dc, int operation, uint32_t parameter)
{
    switch (operation) {
    case kPanelPaint:
        if (!dc)
            break;
        DrawPanelTitleStrip(dc, kClefsPanelWindow);
        PaintPanelButtons(dc, ClefsButtons, ClefsFaces, kClefsButtonCount, 0);
        break;
    case kPanelClick: {
        const int hit = HitPanelButton(ClefsButtons, kClefsButtonCount, parameter);
        // A click beside the buttons leaves choice and tool as they were.
        if (hit < 0)
            break;
        MovePanelChoice(ClefsButtons, kClefsButtonCount, hit, kClefsPanelWindow);
        SelectClefTool(hit);
        UpdateToolCursor(3);
        break;
    }
    case kPanelInit:
        SelectClefTool(Choice());
        break;
    default:
        break;
    }
}
