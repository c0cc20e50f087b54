// MIDI dialogs of the menus that are not built yet: each ends as cancelled.

#include "midi/MidiServices.h"

int16_t RunStaffMidiDialog(HWND owner, int staff)
{
    // interim: the dialog is not built and the command ends as cancelled; the staff MIDI dialog completes this
    (void)owner;
    (void)staff;
    return 0;
}

int RunChooseDrumMapDialog(int staff, int voice)
{
    // interim: the dialog is not built and the command ends as cancelled; the drum map dialogs complete this
    (void)staff;
    (void)voice;
    return -1;
}
