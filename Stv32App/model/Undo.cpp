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

int TakeUndoSnapshot(uint16_t operation)
{
    // interim: no snapshot is kept yet; the edit goes ahead without undo
    (void)operation;
    EndPendingEdit();
    return 1;
}
