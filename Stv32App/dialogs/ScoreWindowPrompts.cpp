// The zoom percentage the score window asks for and the tempo the tempo
// window asks for.

#include "dialogs/Dialogs.h"

int16_t PromptZoomPercentage(int16_t current)
{
    // interim: the prompt is not built and the zoom stays; the one-value prompt completes this
    return current;
}

int16_t PromptNewTempo(int16_t current, int16_t minimum, int16_t maximum)
{
    // interim: the prompt is not built and the tempo stays; the one-value prompt completes this
    (void)minimum;
    (void)maximum;
    return current;
}
