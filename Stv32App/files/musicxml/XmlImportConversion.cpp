// Conversion of the MusicXML model into the staves, measures and events of the current document.
#include "files/musicxml/XmlImport.h"

uint16_t ConvertMusicXmlScore(const MusicXML::MusicXMLScore&)
{
    // interim: nothing is converted (no staves, measures, notes or texts) and the result is 0; the MusicXML conversion completes this
    return 0;
}
