// The handlers a press in the score reaches for object drags, placements and
// selection gestures that are not built yet: each notes its call and does
// nothing else.

#include "editing/Editing.h"

InterimClickRecord LastInterimClick = {};

namespace {

void Note(const char* handler, const uint8_t* event, int16_t x, int16_t y, int flag)
{
    LastInterimClick = {handler, event, x, y, flag};
}

} // namespace

void DragBeam(HDC dc, uint8_t* group, int16_t x, int16_t y)
{
    // interim: the beam keeps its slope; the beam drag completes this
    (void)dc;
    Note("DragBeam", group, x, y, 0);
}

void DragTie(HDC dc, uint8_t* tie)
{
    // interim: the tie keeps its curve; bending a tie with the mouse completes this
    (void)dc;
    Note("DragTie", tie, 0, 0, 0);
}

void DragCurveMark(uint8_t* event, HDC dc, int16_t x, int16_t y)
{
    // interim: the curve keeps its points; the curve mark drag completes this
    (void)dc;
    Note("DragCurveMark", event, x, y, 0);
}

void DragGraphicObject(HDC dc, uint8_t* event, int16_t x, int16_t y)
{
    // interim: the object stays where it is; the graphic object drag completes this
    (void)dc;
    Note("DragGraphicObject", event, x, y, 0);
}

void DragSymbolMark(HDC dc, uint8_t* event, int16_t x, int16_t y)
{
    // interim: the mark stays where it is; the symbol mark drag completes this
    (void)dc;
    Note("DragSymbolMark", event, x, y, 0);
}

void DragLyricOrChordSymbol(uint8_t* event, HDC dc, int lyric, int16_t x, int16_t y)
{
    // interim: the syllable or symbol stays where it is; the lyric and chord-symbol drag completes this
    (void)dc;
    Note("DragLyricOrChordSymbol", event, x, y, lyric);
}

void DragEntryLine(HDC dc, int lyric, int16_t x, int16_t y)
{
    // interim: the entry line stays where it is; the lyric and chord line drag completes this
    (void)dc;
    Note("DragEntryLine", nullptr, x, y, lyric);
}

void DragBarline(HDC dc, int16_t measure, int16_t x, int16_t y)
{
    // interim: the barline stays where it is; the barline drag completes this
    (void)dc;
    Note("DragBarline", nullptr, x, y, measure);
}

void DragSystemEdge(HDC dc, int side, int16_t x, int16_t y)
{
    // interim: the system edge stays where it is; the system edge and staff gap drag completes this
    (void)dc;
    Note("DragSystemEdge", nullptr, x, y, side);
}

void DragEndingOrCodaPhrase(HDC dc, uint16_t system, int16_t measure, int part, int16_t x, int16_t y)
{
    // interim: the ending or phrase stays where it is; the ending bracket and coda phrase drag completes this
    (void)dc;
    (void)system;
    (void)measure;
    Note("DragEndingOrCodaPhrase", nullptr, x, y, part);
}

void ClickScoreObject(uint8_t* event, int16_t x, int16_t y)
{
    // interim: nothing is erased; the erase tool completes this
    Note("ClickScoreObject", event, x, y, 0);
}

void TextToolClick(uint8_t* event, HDC dc, int16_t x, int16_t y)
{
    // interim: no text or lyric is entered; the text and lyric tool clicks complete this
    (void)dc;
    Note("TextToolClick", event, x, y, 0);
}

void PlaceGraphicObject(HDC dc, uint8_t code, int16_t x, int16_t y)
{
    // interim: no object is placed; placing a graphic object by dragging completes this
    (void)dc;
    Note("PlaceGraphicObject", nullptr, x, y, code);
}

void EnterSlurOrLine(HDC dc, uint8_t code, int16_t x, int16_t y)
{
    // interim: no slur or line is entered; slur and line entry with the mouse completes this
    (void)dc;
    Note("EnterSlurOrLine", nullptr, x, y, code);
}
