// Vertical placement of the staff rows of a page.

#include "model/ScoreModel.h"

void PositionPageStaves(uint16_t page)
{
    // interim: vertical placement of staff rows is not built yet; rows keep their positions
    (void)page;
}
