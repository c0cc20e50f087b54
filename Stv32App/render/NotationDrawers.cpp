// The drawers of notes, rests, beams, marks, chord symbols, lyrics and
// graphic objects that the event dispatch hands records to.

#include "render/Render.h"
#include "render/RenderState.h"

#include "model/EventTypes.h"
#include "model/ScoreModel.h"

// interim: draws nothing; the rest drawer (standard, slashed and compressed rests) completes it
void DrawRest(HDC, uint8_t*) {}
// interim: draws nothing; the tablature number drawer completes it
void DrawTabNumber(HDC, uint8_t*) {}
// interim: draws nothing; the symbol-mark drawer (dynamics, octave lines, ornaments) completes it
void DrawSymbolMark(HDC, uint8_t*, int16_t, int16_t, int) {}
// interim: draws nothing; the chord-symbol drawer completes it
void DrawChordSymbol(uint8_t*, SystemStaffEntry*, HDC) {}
// interim: text blocks only; the graphic-object drawer (every object, curves split across systems) completes it
void DrawMarkObject(HDC dc, uint8_t* event, const PageNode*)
{
    if (!IsTextBlock(event))
        return;
    RECT frame, second;
    GetObjectFrame(DrawMeasureIndex, event, &frame, &second, 0, static_cast<uint16_t>(DrawPageIndex));
    DrawGraphicObject(event, dc, &frame, 0);
}
