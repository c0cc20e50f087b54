// What the frame keeps for the score window.

#include "frame/Frame.h"

uint8_t QwertyNoteEntry = 0;
