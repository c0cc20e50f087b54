// The mark panels: dynamics, ornaments and note marks (Marks 1),
// articulations (Marks 2), symbols and guitar techniques. Each is a single
// choice whose pressed button is the tool; a double click on a dynamic of
// the first eight or on any articulation opens Playback Settings.

#include "frame/PanelTables.h"

#include "midi/MidiServices.h"
#include "render/Render.h"

namespace {

// Describes one panel to the shared code below. The pressed button in the button table is the
// panel's state; this record itself is constant.
struct MarkPanel {
    int index;
    PaletteButton* buttons;
    const PanelFace* faces;
    int count;
    uint16_t bitmapBase;
    // Index of the button that supplies the tool when none is pressed.
    int firstChoice;
    int playbackButtons;     // a double click on buttons below this opens Playback Settings
    int separatorY;          // client y of the separator line, 0 for none
    COLORREF separatorColour;
    // When set, the line uses the pen already in the device context and separatorColour is
    // ignored.
    bool separatorInCurrentPen;
};

const MarkPanel kDynamics = {kDynamicsPanelWindow, DynamicsButtons, DynamicsFaces, kDynamicsButtonCount, 0, 0, 8,
                             0, 0, false};
const MarkPanel kMarks1 = {kMarks1PanelWindow, Marks1Buttons, Marks1Faces, kMarks1ButtonCount, 0, 0, 0,
                           0, 0, false};
// The limit equals the button count, so a double click on any button here opens Playback Settings,
// whereas dynamics stop at 8.
const MarkPanel kMarks2 = {kMarks2PanelWindow, Marks2Buttons, Marks2Faces, kMarks2ButtonCount, 0, 4,
                           kMarks2ButtonCount, 0, 0, false};
const MarkPanel kSymbols = {kSymbolsPanelWindow, SymbolsButtons, SymbolsFaces, kSymbolsButtonCount, 0, 22, 0,
                            236, RGB(125, 125, 125), false};
const MarkPanel kGuitar = {kGuitarPanelWindow, GuitarButtons, GuitarFaces, kGuitarButtonCount, kGuitarBitmapBase,
                           16, 0, 176, 0, true};

// Turns the pressed button into the current tool. Style and extra are cleared so that values of
// the previous tool do not carry over.
void SelectMarkTool(const MarkPanel& panel)
{
    int choice = PressedButton(panel.buttons, panel.count);
    if (choice < 0)
        choice = panel.firstChoice;
    const PaletteButton& chosen = panel.buttons[choice];
    CurrentToolKind = chosen.kind;
    CurrentToolCode = chosen.code;
    CurrentToolStyle = 0;
    CurrentToolExtra = 0;
}

void DrawSeparator(HDC dc, const MarkPanel& panel)
{
    if (!panel.separatorY)
        return;
    HPEN pen = panel.separatorInCurrentPen ? nullptr : CreatePen(PS_SOLID, 1, panel.separatorColour);
    HGDIOBJ previous = pen ? SelectObject(dc, pen) : nullptr;
    POINT position;
    // The pen position is saved by the first move and put back after the line, so the caller's
    // drawing is not disturbed.
    MoveToEx(dc, 1, panel.separatorY, &position);
    LineTo(dc, 40, panel.separatorY);
    MoveToEx(dc, position.x, position.y, nullptr);
    if (pen) {
        // Only a pen created here is taken out and deleted; the borrowed one stays untouched.
        SelectObject(dc, previous);
        DeleteObject(pen);
    }
}

void RunMarkPanel(const MarkPanel& panel, HDC dc, int operation, uint32_t parameter)
{
    switch (operation) {
    case kPanelPaint:
        if (!dc)
            break;
        DrawPanelTitleStrip(dc, panel.index);
        PaintPanelButtons(dc, panel.buttons, panel.faces, panel.count, panel.bitmapBase);
        DrawSeparator(dc, panel);
        break;
    case kPanelClick: {
        const int hit = HitPanelButton(panel.buttons, panel.count, parameter);
        // A click between the buttons leaves the choice and the tool as they were.
        if (hit < 0)
            break;
        // The choice has to move before SelectMarkTool runs, because that reads the tool from the
        // pressed button.
        MovePanelChoice(panel.buttons, panel.count, hit, panel.index);
        if (hit < panel.playbackButtons && DoubleClickFlag && CurrentDocument)
            RunPlaybackSettingsDialog();
        SelectMarkTool(panel);
        UpdateToolCursor(3);
        break;
    }
    // Sets the tool from the pressed button without drawing, so no device context is needed.
    case kPanelInit:
        SelectMarkTool(panel);
        break;
    default:
        break;
    }
}

} // namespace

// This and the next four functions set the tool from a panel's pressed button without a click or a
// device context.
void SelectDynamicsTool()
{
    SelectMarkTool(kDynamics);
}

void SelectMarks1Tool()
{
    SelectMarkTool(kMarks1);
}

void SelectMarks2Tool()
{
    SelectMarkTool(kMarks2);
}

void SelectSymbolsTool()
{
    SelectMarkTool(kSymbols);
}

void SelectGuitarTool()
{
    SelectMarkTool(kGuitar);
}

// The five panel procedures differ only in the record they pass on, so a change to RunMarkPanel
// affects them all.
void DynamicsPanelProc(HDC dc, int operation, uint32_t parameter)
{
    RunMarkPanel(kDynamics, dc, operation, parameter);
}

void Marks1PanelProc(HDC dc, int operation, uint32_t parameter)
{
    RunMarkPanel(kMarks1, dc, operation, parameter);
}

void Marks2PanelProc(HDC dc, int operation, uint32_t parameter)
{
    RunMarkPanel(kMarks2, dc, operation, parameter);
}

void SymbolsPanelProc(HDC dc, int operation, uint32_t parameter)
{
    RunMarkPanel(kSymbols, dc, operation, parameter);
}

void GuitarPanelProc(HDC dc, int operation, uint32_t parameter)
{
    RunMarkPanel(kGuitar, dc, operation, parameter);
}
