// Range checks of dialog fields: an entry out of range is corrected in place
// instead of being reported.

#include "dialogs/Dialogs.h"

#include <windows.h>

int ClampDlgItemInt(HWND dialog, int field, int16_t minimum, int16_t maximum)
{
    BOOL number = FALSE;
    int value = static_cast<int>(GetDlgItemInt(dialog, field, &number, TRUE));
    if (!number)
        value = 0;
    if (value >= minimum && value <= maximum)
        return 0;
    const bool below = value < minimum;
    const bool hadText = GetWindowTextLengthW(GetDlgItem(dialog, field)) > 0;
    SetDlgItemInt(dialog, field, static_cast<UINT>(static_cast<int>(below ? minimum : maximum)), TRUE);
    if (hadText)
        MessageBeep(0);
    SendDlgItemMessageW(dialog, field, EM_SETSEL, 0, -1);
    SetFocus(GetDlgItem(dialog, field));
    return below ? -1 : 1;
}
