// Every dialog of the program is painted in the button-face colour.

#include "dialogs/Dialogs.h"

#include "frame/Frame.h"

HBRUSH OnCtlColorDialog(HDC dc, HWND dialog)
{
    (void)dialog;
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    return FaceBrush;
}
