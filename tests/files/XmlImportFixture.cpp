/*
 * Turns test text or a test-data file into a filled MusicXmlReader, going a different distance in
 * each helper: ParsedXml sets up the parser and runs the file parse, XmlSnippet parses from memory
 * and leaves the model empty, and WalkedXml adds the score walk to that. The reader is a member of
 * each, so DOM pointers and part references taken from it hold only while the object lives. Parser
 * set-up has to succeed before the later steps touch the reader.
 */
#include "XmlImportFixture.h"

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>

std::wstring TestDataPath(const std::wstring& relative)
{
    const std::string root = STV_TEST_DATA_DIR;
    // With the root /src/tests/data, "musicxml/a.xml" becomes Z:\src\tests\data\musicxml\a.xml.
    std::wstring path = L"Z:" + std::wstring(root.begin(), root.end()) + L"/" + relative;
    std::replace(path.begin(), path.end(), L'/', L'\\');
    return path;
}

std::vector<std::wstring> TestDataFiles(const std::wstring& folder, const std::wstring& suffix)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((TestDataPath(folder) + L"\\*").c_str(), &found);
    // A missing folder gives an empty list, not an error, so a caller has to check the count.
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::wstring name = found.cFileName;
        // The size test comes first because the subtraction would wrap for a name shorter than the
        // suffix. The match is case-sensitive.
        if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

std::wstring WriteXml(const TempFolder& folder, const wchar_t* name, const std::string& text)
{
    return folder.WriteFile(name, std::vector<uint8_t>(text.begin(), text.end()));
}

ParsedXml::ParsedXml(const std::wstring& path)
{
    stage = InitMusicXmlParser(reader);
    // Skipping the parse after a failed set-up keeps the first failing code in stage.
    if (stage == kXmlStageOk)
        stage = ParseMusicXmlFile(reader, path.c_str());
}

XmlSnippet::XmlSnippet(const std::string& text)
{
    if (InitMusicXmlParser(reader) != kXmlStageOk)
        return;
    const xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(text.data()),
                                            text.size(), "snippet");
    reader.parser->parse(source);
    reader.document = reader.parser->getDocument();
    // The parser can still hand out a partial document after a fatal error, so the error count
    // decides too.
    if (reader.errorHandler->fatalErrors == 0 && reader.document)
        root = reader.document->getDocumentElement();
}

const DOMElement* XmlSnippet::Find(const wchar_t* name) const
{
    if (!root)
        return nullptr;
    // The list belongs to the document and is not freed here. The root itself is not among its
    // elements.
    xercesc::DOMNodeList* found = root->getElementsByTagName(name);
    return found && found->getLength() > 0 ? static_cast<const DOMElement*>(found->item(0)) : nullptr;
}

WalkedXml::WalkedXml(const std::string& text) : XmlSnippet(text)
{
    if (!root)
        return;
    reader.root = const_cast<DOMElement*>(root);
    // Any root but this exact name keeps the reader's initial setting.
    if (std::wcscmp(root->getTagName(), L"score-timewise") == 0)
        reader.partwise = 0;
    ReadScoreHeader(root, reader);
}

const MusicXML::MusicXMLPart& WalkedXml::Part(size_t index) const
{
    // Static, so the reference returned for a bad index stays valid after the call. EXPECT_LT
    // records the failure and lets the test go on.
    static const MusicXML::MusicXMLPart none{MusicXmlText()};
    EXPECT_LT(index, reader.score.parts.size()) << "no part " << index;
    return index < reader.score.parts.size() ? *reader.score.parts[index] : none;
}

const MusicXmlMeasure& WalkedXml::Measure(size_t index, size_t part) const
{
    static const MusicXmlMeasure none;
    const MusicXML::MusicXMLPart& entry = Part(part);
    EXPECT_LT(index, entry.measures.size()) << "no measure " << index << " in part " << part;
    return index < entry.measures.size() ? entry.measures[index] : none;
}

MusicXML::MusicXMLPart& EnterMeasure(MusicXmlReader& reader, int32_t measureIndex,
                                     int32_t timeCursor)
{
    // A part that is already there is reused, so repeated calls add to the same part.
    if (reader.score.parts.empty())
        reader.score.parts.push_back(std::make_unique<MusicXML::MusicXMLPart>(MusicXmlText()));
    reader.partIndex = 0;
    reader.measureIndex = measureIndex;
    reader.timeCursor = timeCursor;
    return *reader.score.parts[0];
}

void XmlPlatformHeld::SetUpTestSuite()
{
    // Xerces counts these calls: a parser's own start and end inside the suite do not shut the
    // platform down.
    xercesc::XMLPlatformUtils::Initialize();
}

void XmlPlatformHeld::TearDownTestSuite()
{
    xercesc::XMLPlatformUtils::Terminate();
}

std::string Partwise(const std::string& parts)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<score-partwise version=\"3.1\"><part-list/>" + parts + "</score-partwise>\n";
}

std::string Timewise(const std::string& measures)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<score-timewise version=\"3.1\"><part-list/>" + measures + "</score-timewise>\n";
}
