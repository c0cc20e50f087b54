// The per-document pool of styled texts.

#include "model/ScoreModel.h"

void TextPoolCompact()
{
    // interim: compaction to the records live text blocks refer to is not built yet
    if (CurrentTextPool && CurrentTextPool->count == 0)
        CurrentTextPool->changed = 0;
}
