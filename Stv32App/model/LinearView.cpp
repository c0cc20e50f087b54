// The linear view: the whole score on one system, and back to pages.

#include "model/ScoreModel.h"

void ToggleLinearView()
{
    // interim: the linear view is not built yet; the page layout stays
}
