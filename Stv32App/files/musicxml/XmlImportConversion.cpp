// Conversion of the MusicXML model into the staves, measures and events of the current document.
#include "files/musicxml/XmlImport.h"

uint16_t ConvertMusicXmlScore(const MusicXML::MusicXMLScore&)
{
    // interim: nothing is converted yet (no staves, measures, notes or texts); result 0
    return 0;
}
