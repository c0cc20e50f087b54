// Marks, ties, slurs, dynamics and hairpins of a part: what the notations of each note, the
// directions of each measure and the part's slurs and wedges become.
#include "files/musicxml/XmlConversion.h"

void ConvertNoteMarks(XmlPartConversion& state, const MusicXmlNote& note, uint8_t* record, int16_t measure)
{
    // interim: articulations, ornaments, technical marks, fermatas, dynamics and ties of a note are not converted
    (void)state, (void)note, (void)record, (void)measure;
}

void ConvertMeasureDirections(XmlPartConversion& state, const MusicXmlMeasure& entry, int16_t measure)
{
    // interim: the dynamics of directions are not converted
    (void)state, (void)entry, (void)measure;
}

void ConvertPartSpanners(XmlPartConversion& state, const MusicXML::MusicXMLPart& part)
{
    // interim: slurs and wedges are not built; the slur work list is only emptied
    (void)part;
    state.slurs.clear();
}
