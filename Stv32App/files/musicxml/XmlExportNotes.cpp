// MusicXML export: notes, their types and notations, and the spanners that
// start and stop on notes.
#include "files/musicxml/XmlExport.h"

#include "model/EventTypes.h"
#include "model/ScoreModel.h"

std::deque<PendingSpannerStart> PendingSpannerStarts;
std::deque<PendingSpannerStop> PendingSpannerStops;

void ResetXmlSpanners()
{
    PendingSpannerStarts.clear();
    PendingSpannerStops.clear();
}

void WriteXmlNote(const uint8_t* note, int16_t measure, bool chordMember)
{
    // interim: the note element (pitch, duration, ties, type, dots, accidental, tuplet, stem, notehead, beam, notations) is not written yet
    (void)note;
    (void)measure;
    (void)chordMember;
}

void WriteXmlNoteType(const uint8_t* record)
{
    const uint16_t perQuarter = CurrentDocument ? CurrentDocument->header.ticksPerQuarter : kScoreTicksPerQuarter;
    float r = static_cast<float>(GetEventTicks(record)) / static_cast<float>(perQuarter ? perQuarter : 1);
    switch (EventDots(record)) {
    case 1: r /= 1.5f; break;
    case 2: r /= 1.75f; break;
    case 3: r /= 1.877f; break;
    default: break;
    }
    struct TypeLine {
        float above;
        const wchar_t* line;
    };
    static const TypeLine kTypes[] = {
        {8.0f, L"  <type>long</type>"},      {4.0f, L"  <type>breve</type>"},
        {2.0f, L"  <type>whole</type>"},     {1.0f, L"  <type>half</type>"},
        {0.5f, L"  <type>quarter</type>"},   {0.25f, L"  <type>eighth</type>"},
        {0.125f, L"  <type>16th</type>"},    {0.0625f, L"  <type>32nd</type>"},
        {0.03125f, L"  <type>64th</type>"},  {0.015625f, L"  <type>128th</type>"},
    };
    for (const TypeLine& type : kTypes) {
        if (r > type.above) {
            AppendXmlLine(type.line);
            return;
        }
    }
    AppendXmlLine(L"  <type>256th</type>");
}

void WriteXmlSpannerStart()
{
    // interim: the arpeggios, glissandi and wavy lines of the pending starts are not written yet; the starts are only taken
    PendingSpannerStarts.clear();
}

void WriteXmlSpannerStop(int16_t measure, int row, int time)
{
    // interim: the stops of wavy lines and glissandi are not written yet
    (void)measure;
    (void)row;
    (void)time;
}
