// The New Score wizard: the chain of set-up dialogs a new score walks.

#include "dialogs/Dialogs.h"

int32_t NewScoreWizardFlag = 0;

int RunKeySignatureDialog()
{
    // interim: the Key Signature dialog is not built and the step ends as cancelled; the key and time signature dialogs complete this
    return 0;
}
