// What the frame keeps for the score window: the current palette tool, the
// menu mode of text entry, the toolbar's and the Color panel's refresh.

#include "frame/Frame.h"

uint16_t& CurrentToolKind = PaletteToolValue;
uint16_t CurrentToolCode = 0;
HCURSOR CurrentToolCursor = nullptr;

void SetTextMenuMode(int textMode)
{
    // interim: the menu bar keeps its menus; the menu state completes this
    (void)textMode;
}

void UpdateToolbarStates()
{
    // interim: there is no toolbar yet; the toolbar completes this
}

void SyncColorPanel()
{
    // interim: there is no Color panel yet; the Color panel completes this
}
