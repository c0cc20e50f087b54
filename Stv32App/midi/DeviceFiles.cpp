// MIDI device definition files: the definitions found in the Devices folders
// and the path of each.
#include "midi/MidiServices.h"

void GetDeviceFilePath(int device, wchar_t* destination)
{
    // interim: the Devices folders are not scanned and no definition has a path; the device definitions complete this
    (void)device;
    if (destination)
        destination[0] = 0;
}
