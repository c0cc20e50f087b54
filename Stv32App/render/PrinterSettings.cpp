// The current printer: its device mode, which new documents copy into their
// PrintRecord.

#include "render/Render.h"

HGLOBAL PrinterDeviceMode = nullptr;
int16_t PrintRecordSize = 0;
