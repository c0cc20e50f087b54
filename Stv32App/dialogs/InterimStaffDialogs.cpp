// The staff name and staff size dialogs, not built yet: each ends as cancelled.

#include "dialogs/Dialogs.h"

int RunStaffNameDialog(int staff)
{
    // interim: the dialog is not built and ends as cancelled; the Staff Name dialog completes this
    (void)staff;
    return 0;
}

int RunStaffSizeDialog(int staff)
{
    // interim: the dialog is not built and ends as cancelled; the Set Staff Size dialog completes this
    (void)staff;
    return 0;
}
