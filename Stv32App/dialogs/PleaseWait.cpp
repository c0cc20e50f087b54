// The modeless Please Wait box of long operations.

#include "dialogs/Dialogs.h"

void ShowPleaseWait(int textNumber)
{
    // interim: the Please Wait dialog
    (void)textNumber;
}

void ClosePleaseWait()
{
    // interim: the Please Wait dialog
}
