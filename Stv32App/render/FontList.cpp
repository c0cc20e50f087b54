// The font list and the faces the program needs: filled at start-up by the
// frame, read by the font cache and by everyone who names a font by index.

#include "render/Render.h"

HGLOBAL FontList = nullptr;
int16_t FontListCount = 0;
int16_t RequiredFaceIndexes[kRequiredFaceCount] = {-1, -1, -1, -1, 0, 0, -1, -1, -1};
int16_t MusicFontIndex = -1;
uint16_t DefaultTextSize = 12;
