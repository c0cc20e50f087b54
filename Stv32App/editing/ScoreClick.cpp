// Mouse presses in the display pane.

#include "editing/Editing.h"

void ScoreClick(HDC dc, int right, int ctrlRight, int16_t x, int16_t y)
{
    // interim: presses in the score edit nothing yet; mouse editing completes this
    (void)dc;
    (void)right;
    (void)ctrlRight;
    (void)x;
    (void)y;
}
