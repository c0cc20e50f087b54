// The questions the score window asks: saving a changed score before it
// closes and the zoom percentage.

#include "dialogs/Dialogs.h"

int QuerySaveChanges(HWND window, int reason)
{
    // interim: the score closes without the save question; the save question completes this
    (void)window;
    (void)reason;
    return 1;
}

int16_t PromptZoomPercentage(int16_t current)
{
    // interim: the prompt is not built and the zoom stays; the one-value prompt completes this
    return current;
}
