// The zoom percentage the score window asks for.

#include "dialogs/Dialogs.h"

int16_t PromptZoomPercentage(int16_t current)
{
    // interim: the prompt is not built and the zoom stays; the one-value prompt completes this
    return current;
}
