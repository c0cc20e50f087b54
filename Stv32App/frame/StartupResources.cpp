// Program-wide resources found at start-up: the font list and the faces the
// program needs.

#include "frame/Frame.h"

HGLOBAL FontList = nullptr;
int16_t FontListCount = 0;
int16_t RequiredFaceIndexes[kRequiredFaceCount] = {-1, -1, -1, -1, 0, 0, -1, -1, -1};
int16_t MusicFontIndex = -1;
uint16_t DefaultTextSize = 12;
IntlSettingsRecord IntlSettings = {0, 0, L"/", L":", L"AM", L"PM"};
