// What the frame keeps for the score window: the current palette tool and
// the Color panel's refresh.

#include "frame/Frame.h"

uint16_t& CurrentToolKind = PaletteToolValue;
uint16_t CurrentToolCode = 0;
HCURSOR CurrentToolCursor = nullptr;
uint8_t QwertyNoteEntry = 0;

void SyncColorPanel()
{
    // interim: there is no Color panel yet; the Color panel completes this
}
