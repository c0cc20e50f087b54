// The New Score wizard: the chain of set-up dialogs a new score walks.

#include "dialogs/Dialogs.h"

int32_t NewScoreWizardFlag = 0;
