// MusicXML import: one parser per import over the parser's platform, the parse of the whole
// file into a DOM tree, the walk into the model, and the conversion of the model into the
// current document.
#include "files/ScoreFiles.h"
#include "files/musicxml/XmlReaderFrame.h"

#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <cwchar>
#include <new>

using xercesc::XMLPlatformUtils;

namespace MusicXML {

xercesc::InputSource* RefusingEntityResolver::resolveEntity(
    xercesc::XMLResourceIdentifier* resource)
{
    ++refused;
    static const XMLByte kNothing[1] = {0};
    const XMLCh* systemId = resource ? resource->getSystemId() : nullptr;
    return new xercesc::MemBufInputSource(kNothing, 0, systemId ? systemId : L"", false);
}

}  // namespace MusicXML

MusicXmlReader::~MusicXmlReader()
{
    EndMusicXmlParser(*this);
}

int InitMusicXmlParser(MusicXmlReader& reader)
{
    try {
        XMLPlatformUtils::Initialize(xercesc::XMLUni::fgXercescDefaultLocale);
    } catch (...) {
        return kXmlPlatformNotReady;
    }
    reader.platformReady = true;
    try {
        reader.parser = std::make_unique<xercesc::XercesDOMParser>(
            nullptr, XMLPlatformUtils::fgMemoryManager, nullptr);
        reader.errorHandler = std::make_unique<MusicXML::XMLErrorHandler>();
        reader.entityResolver = std::make_unique<MusicXML::RefusingEntityResolver>();
        reader.securityManager = std::make_unique<xercesc::SecurityManager>();
    } catch (...) {
        return kXmlParserNotCreated;
    }
    reader.document = nullptr;
    reader.root = nullptr;

    xercesc::XercesDOMParser& parser = *reader.parser;
    parser.setValidationScheme(xercesc::XercesDOMParser::Val_Never);
    parser.setLoadExternalDTD(false);
    parser.setDoSchema(false);
    // Any fatal error fails the import, so the parse ends at the first one; that also ends
    // the expansion of entities past the limit, which the parser reports as a fatal error.
    parser.setExitOnFirstFatalError(true);
    parser.setErrorHandler(reader.errorHandler.get());
    // No external entity is read: the resolver answers with empty text, and the parser has no
    // resolution of its own to fall back on.
    parser.setDisableDefaultEntityResolution(true);
    parser.setXMLEntityResolver(reader.entityResolver.get());
    reader.securityManager->setEntityExpansionLimit(kXmlEntityExpansionLimit);
    parser.setSecurityManager(reader.securityManager.get());

    reader.partwise = 1;
    reader.measureIndex = -1;
    reader.partIndex = -1;
    reader.timeCursor = 0;
    return kXmlStageOk;
}

void EndMusicXmlParser(MusicXmlReader& reader)
{
    reader.document = nullptr;
    reader.root = nullptr;
    reader.parser.reset();
    reader.errorHandler.reset();
    reader.entityResolver.reset();
    reader.securityManager.reset();
    if (reader.platformReady) {
        XMLPlatformUtils::Terminate();
        reader.platformReady = false;
    }
}

int ParseMusicXmlFile(MusicXmlReader& reader, const wchar_t* path)
{
    if (!reader.parser || !path)
        return kXmlParserException;
    return GuardMusicXmlStage([&]() -> int {
        xercesc::XercesDOMParser& parser = *reader.parser;
        parser.resetDocumentPool();
        // A local file by its path: a path that reads like an address is not taken as one.
        const xercesc::LocalFileInputSource source(path);
        parser.parse(source);
        reader.document = parser.getDocument();
        reader.root = reader.document ? reader.document->getDocumentElement() : nullptr;
        parser.getErrorCount();
        if (reader.errorHandler->fatalErrors > 0 || !reader.root)
            return kXmlNotWellFormed;

        // "score-partwise" and any other root are walked as partwise documents.
        if (std::wcscmp(reader.root->getTagName(), L"score-timewise") == 0)
            reader.partwise = 0;
        // Documents of every MusicXML version are read alike.
        AttrText(reader.root, L"version");
        ReadScoreHeader(reader.root, reader);
        return kXmlStageOk;
    });
}

uint16_t RunMusicXmlImport(const wchar_t* path, MusicXmlConversion convert)
{
    MusicXmlReader* reader = new (std::nothrow) MusicXmlReader;
    if (!reader) {
        FileStatus = kFileOutOfMemory;
        return 0;
    }
    uint16_t result = 0;
    int stage = InitMusicXmlParser(*reader);
    bool outOfMemory = stage == kXmlParserNotCreated;
    if (stage == kXmlStageOk) {
        stage = ParseMusicXmlFile(*reader, path);
        outOfMemory = stage == kXmlOutOfMemory;
    }
    if (stage == kXmlStageOk && reader->score.parts.empty())
        stage = kXmlNotWellFormed;

    if (stage == kXmlStageOk) {
        FileStatus = kFileOk;
        result = convert ? convert(reader->score) : 0;
    } else if (outOfMemory) {
        FileStatus = kFileOutOfMemory;
    } else {
        FileStatus = kFileInvalidData;
    }
    EndMusicXmlParser(*reader);
    delete reader;
    return result;
}

uint16_t ImportMusicXml(CFile* file)
{
    return RunMusicXmlImport(file ? file->GetFilePath() : nullptr, ConvertMusicXmlScore);
}
