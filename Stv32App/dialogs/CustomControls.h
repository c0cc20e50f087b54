// The custom controls' shared state (their window procedures are declared
// in dialogs/Dialogs.h).
#pragma once

#include <cstdint>

// The head a HeadMenu control shows and its menu sets (0 to 7); a dialog that
// places the control sets it before showing and reads it when told.
extern uint16_t HeadMenuChoice;
