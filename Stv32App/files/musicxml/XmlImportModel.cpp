// Lifetime of the MusicXML model: a score owns its parts, a part its measures and spanner starts.
#include "files/musicxml/XmlImportModel.h"

#include <utility>

namespace MusicXML {

MusicXMLPart::MusicXMLPart(MusicXmlText partId) : id(std::move(partId)) {}

// The spanner records go first, kind by kind in list order; the members then end in reverse
// order of declaration: the emptied lists, the id, the measures.
MusicXMLPart::~MusicXMLPart()
{
    wavyLines.clear();
    glissandos.clear();
    hammerOns.clear();
    pullOffs.clear();
    tuplets.clear();
    octaveShifts.clear();
    pedals.clear();
    wedges.clear();
}

// Members end in reverse order of declaration: the parts first, then the score parts, part
// groups, credit words, defaults, identification and work.
MusicXMLScore::~MusicXMLScore() = default;

}  // namespace MusicXML
