// The end of in-place text-block editing and lyric entry.

#include "render/Render.h"

void FinishTextEdit()
{
    // interim: no text-block editor exists yet; the text-block editor completes this
}

void FinishLyricEntry()
{
    // interim: no lyric editor exists yet; the in-place lyric entry completes this
}
