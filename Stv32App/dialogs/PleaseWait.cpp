// The modeless Please Wait box of long operations.

#include "dialogs/Dialogs.h"

void ShowPleaseWait(int textNumber)
{
    // interim: the modeless Please Wait box is not built and nothing is shown; the dialogs' Please Wait box completes this
    (void)textNumber;
}

void ClosePleaseWait()
{
    // interim: no Please Wait box is ever open; the dialogs' Please Wait box completes this
}
