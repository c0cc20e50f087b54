// Program-wide choices of the palette panels.

#include "frame/Frame.h"

uint16_t PaletteToolValue = 0;
uint8_t CautionaryAccidentalMode = 0;
