// MusicXML import inside the files subsystem: the parser, the reader state of one import and
// the document walk down to the children of a measure. What the element readers share is in
// XmlReaderFrame.h, the readers themselves in XmlElementReaders.h; the model they fill is in
// XmlImportModel.h.
#pragma once

#include "files/musicxml/XmlImportModel.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLEntityResolver.hpp>

#include <cstdint>
#include <memory>
#include <new>

using xercesc::DOMElement;
using xercesc::DOMNode;

// Results of the import's stages; every one but kXmlStageOk makes the import fail as a whole.
constexpr int kXmlStageOk = 0;
constexpr int kXmlParserNotCreated = -1;     // InitMusicXmlParser: no parser object
constexpr int kXmlParserException = -1;      // ParseMusicXmlFile: the parser or a reader threw
constexpr int kXmlDomException = -2;
constexpr int kXmlPlatformNotReady = -3;     // the parser's platform did not initialise
constexpr int kXmlUnknownElement = -4;       // IgnoreUnknownElement's answer, never looked at
constexpr int kXmlOtherException = -5;
constexpr int kXmlOutOfMemory = -6;
constexpr int kXmlNotWellFormed = -7;        // a fatal parse error, or no root element

// Expansions of declared entities allowed in one document.
constexpr unsigned kXmlEntityExpansionLimit = 10000;

namespace MusicXML {

// Counts what the parser reports; never throws. A fatal error fails the import.
class XMLErrorHandler : public xercesc::ErrorHandler {
public:
    ~XMLErrorHandler() override = default;
    void warning(const xercesc::SAXParseException&) override { ++warnings; }
    void error(const xercesc::SAXParseException&) override { ++errors; }
    void fatalError(const xercesc::SAXParseException&) override { ++fatalErrors; }
    void resetErrors() override {}

    uint32_t warnings = 0;
    uint32_t errors = 0;
    uint32_t fatalErrors = 0;
};

// Answers every request for an external entity (DTD, parameter or general entity) with empty
// text, so a document reads no file and no address named in it.
class RefusingEntityResolver : public xercesc::XMLEntityResolver {
public:
    xercesc::InputSource* resolveEntity(xercesc::XMLResourceIdentifier* resource) override;
    uint32_t refused = 0;
};

}  // namespace MusicXML

// The state of one import: the parser, the walk's position and the model being filled.
struct MusicXmlReader {
    MusicXmlReader() = default;
    ~MusicXmlReader();   // ends the parser (EndMusicXmlParser) if that has not been done
    MusicXmlReader(const MusicXmlReader&) = delete;
    MusicXmlReader& operator=(const MusicXmlReader&) = delete;

    std::unique_ptr<xercesc::XercesDOMParser> parser;
    uint8_t partwise = 1;        // 0 once the root says score-timewise
    int32_t measureIndex = -1;   // in the part (partwise) or the document (timewise)
    int32_t partIndex = -1;      // in document order
    int32_t timeCursor = 0;      // divisions from the start of the measure
    MusicXmlMeasure currentMeasure;   // attributes of the measure element being read
    MusicXML::MusicXMLScore score;
    xercesc::DOMDocument* document = nullptr;   // owned by the parser
    DOMElement* root = nullptr;

    std::unique_ptr<MusicXML::XMLErrorHandler> errorHandler;
    std::unique_ptr<MusicXML::RefusingEntityResolver> entityResolver;
    std::unique_ptr<xercesc::SecurityManager> securityManager;
    bool platformReady = false;
};

// Starts the parser's platform and creates the parser for one import: no validation, no
// external DTD or entity, a limit on entity expansions, parsing stops at the first fatal error.
// kXmlStageOk, kXmlParserNotCreated or kXmlPlatformNotReady.
int InitMusicXmlParser(MusicXmlReader& reader);
// Deletes the parser (and with it the document) and ends the platform; safe to call twice.
void EndMusicXmlParser(MusicXmlReader& reader);
// Parses the file at path (a local file path, never taken as an address) and walks the
// document into the reader's model. kXmlStageOk or a negative stage result.
int ParseMusicXmlFile(MusicXmlReader& reader, const wchar_t* path);

// Runs one stage of the walk and turns what it throws into a stage result: the parser's
// exceptions -1, DOM exceptions -2, memory kXmlOutOfMemory, anything else -5.
template <class Stage>
int GuardMusicXmlStage(Stage&& stage);

// The import with the conversion given: parses path, walks it into the model and, when that
// succeeded with at least one part, converts the model with convert. Leaves FileStatus 13 for
// a document that cannot be read or has no parts, 8 when memory ran out, otherwise what the
// conversion left; returns the conversion's result, 0 after a failure.
using MusicXmlConversion = uint16_t (*)(const MusicXML::MusicXMLScore& score);
uint16_t RunMusicXmlImport(const wchar_t* path, MusicXmlConversion convert);
// Turns the model into staves, measures and events of the current document, a new score; the
// number of parts converted (at most 64). 0 after a failure, with FileStatus 8 (memory) or 13 (a
// part of more measures than a score holds).
uint16_t ConvertMusicXmlScore(const MusicXML::MusicXMLScore& score);

// The document walk.
void ReadScoreHeader(const DOMElement* root, MusicXmlReader& reader);
void ReadPartwisePart(MusicXmlReader& reader, const DOMElement* part);
void ReadPartwiseMeasure(MusicXmlReader& reader, const DOMElement* measure);
void ReadTimewiseMeasure(const DOMElement* measure, MusicXmlReader& reader);
MusicXmlMeasure ReadMeasureAttributes(const DOMElement* measure);
void ReadMeasureContent(const DOMElement* content, MusicXmlReader& reader);

// The part at the reader's part index and its measure entry at the measure index; null while
// the walk is outside a measure's content.
MusicXML::MusicXMLPart* CurrentPart(MusicXmlReader& reader);
MusicXmlMeasure* CurrentMeasureEntry(MusicXmlReader& reader);

// ---------------------------------------------------------------------------

template <class Stage>
int GuardMusicXmlStage(Stage&& stage)
{
    try {
        return stage();
    } catch (const xercesc::OutOfMemoryException&) {
        return kXmlOutOfMemory;
    } catch (const std::bad_alloc&) {
        return kXmlOutOfMemory;
    } catch (const xercesc::XMLException&) {
        return kXmlParserException;
    } catch (const xercesc::DOMException&) {
        return kXmlDomException;
    } catch (...) {
        return kXmlOtherException;
    }
}
