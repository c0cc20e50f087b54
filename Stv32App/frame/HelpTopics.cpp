// The current help topic, which dialogs and tool windows set while they are
// in use.

#include "frame/Frame.h"

uint32_t HelpContext = 0;
