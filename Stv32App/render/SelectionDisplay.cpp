// What the display pane draws of the selection and of the pending object
// points, and the ledger-line guides of note entry.

#include "render/Render.h"

#include "model/ScoreModel.h"

void InvertSelection(HDC dc, const RECT* update)
{
    // interim: the selection highlight is not drawn; the selection display completes this
    (void)dc;
    (void)update;
}

void InvalidateSelection()
{
    // interim: the whole pane repaints instead of the selected measures; the selection display completes this
    InvalidateDisplayRect(nullptr);
}

void XorPointMarks(HDC dc)
{
    // interim: no object points are drawn; the selection display completes this
    (void)dc;
}
