// The element readers that the document walk calls for the score header and a measure's content.
#include "files/musicxml/XmlReaderFrame.h"

MusicXmlWork ReadWork(const DOMElement*)
{
    // interim: work-title, work-number and opus not read; an empty work record
    return {};
}

MusicXmlIdentification ReadIdentification(const DOMElement*)
{
    // interim: creators, rights and encoding not read; an empty identification
    return {};
}

MusicXmlDefaults ReadDefaults(const DOMElement*)
{
    // interim: scaling, layouts and fonts not read; defaults left not given
    return {};
}

void ReadCredit(const DOMElement*, std::vector<MusicXmlCreditWords>&)
{
    // interim: credit-words not read; nothing appended
}

void ReadPartList(const DOMElement*, MusicXML::MusicXMLScore&)
{
    // interim: part-group and score-part not read; the lists stay empty
}

void ReadNote(const DOMElement*, std::vector<MusicXmlChordGroup>&, MusicXmlReader&)
{
    // interim: the note is not read, joins no chord group and leaves the time cursor
}

MusicXmlDirection ReadDirection(const DOMElement*, MusicXmlReader& reader)
{
    MusicXmlDirection direction;
    StampRecord(reader, direction);
    // interim: placement, direction types and sound not read; only the stamp is kept
    return direction;
}

MusicXmlAttributes ReadAttributes(const DOMElement*, MusicXmlReader&)
{
    // interim: divisions, key, time, staves, clefs, staff details and transpose not read
    return {};
}

MusicXmlBarline ReadBarline(const DOMElement*, MusicXmlReader& reader)
{
    MusicXmlBarline barline;
    StampRecord(reader, barline);
    // interim: location, bar style, ending and repeat not read; only the stamp is kept
    return barline;
}

MusicXmlSound ReadSound(const DOMElement*)
{
    // interim: midi-instrument children not read; no instruments
    return {};
}

void ReadHarmony(const DOMElement*)
{
    // interim: attributes and children not walked (nothing of a harmony is kept)
}

void ReadFiguredBass(const DOMElement*)
{
    // interim: attributes and children not walked (nothing of figured bass is kept)
}

void ReadPrint(const DOMElement*)
{
    // interim: attributes and layouts not walked (nothing of a print element is kept)
}

void ReadGrouping(const DOMElement*)
{
    // interim: attributes and features not walked (nothing of a grouping is kept)
}

void ReadLink(const DOMElement*)
{
    // interim: link attributes not read (nothing of a link is kept)
}

void ReadBookmark(const DOMElement*)
{
    // interim: id and name not read (nothing of a bookmark is kept)
}
