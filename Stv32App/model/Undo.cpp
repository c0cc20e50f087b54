// One level of undo per document.

#include "model/ScoreModel.h"

#include "frame/Frame.h"

void EndPendingEdit()
{
    if (CurrentUndo && CurrentUndo->holdsUndo) {
        if (CurrentUndo->savedSelection.releaseCallback)
            CurrentUndo->savedSelection.releaseCallback(&CurrentUndo->savedSelection);
        CurrentUndo->holdsUndo = 0;
    }
    TextPoolCompact();
    UpdateUndoMenuItem();
}
