// The Notes panel's key operation and the Expressions panel's tool until the
// palette panels are built.

#include "frame/Frame.h"

int16_t CurrentToolExpression = 0;

void RefreshNotesPalette(uint16_t keyCode)
{
    // interim: no Notes panel takes the key, only its help topic is set; the palette's Notes panel completes this
    (void)keyCode;
    HelpContext = 39;
}
