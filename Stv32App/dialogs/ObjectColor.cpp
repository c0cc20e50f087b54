// The colours the Color panel gives: a colour chosen in the system dialog and
// a colour index given to the selection.

#include "dialogs/PanelDialogs.h"

#include <commdlg.h>

#include "model/ScoreModel.h"

int32_t ChooseCustomColor(HWND owner, COLORREF initial)
{
    // interim: no hook centres the dialog on its owner; the object colour services complete this
    COLORREF custom[16] = {};
    if (CurrentColors)
        for (int i = 0; i < 16; ++i)
            custom[i] = CurrentColors->custom[i];
    CHOOSECOLORW choose = {};
    choose.lStructSize = sizeof choose;
    choose.hwndOwner = owner;
    choose.rgbResult = initial;
    choose.lpCustColors = custom;
    choose.Flags = CC_RGBINIT;
    if (!ChooseColorW(&choose))
        return -1;
    return static_cast<int32_t>(choose.rgbResult & 0xFFFFFF);
}

void SetSelectionColor(uint8_t colourIndex)
{
    // interim: the selected objects keep their colours; the object colour services complete this
    (void)colourIndex;
}
