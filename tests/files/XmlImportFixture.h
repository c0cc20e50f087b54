// Helpers of the MusicXML import tests: the test material's paths, small documents written to a
// temporary folder, and one parse walked into a reader that the test can look into.
#pragma once

#include "files/musicxml/XmlReaderFrame.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// The Windows path of a file below tests/data (relative uses '/').
std::wstring TestDataPath(const std::wstring& relative);
// The names of the files in a folder below tests/data that end with suffix, sorted.
std::vector<std::wstring> TestDataFiles(const std::wstring& folder, const std::wstring& suffix);

// Writes text (UTF-8 bytes) as a file in folder and returns its path.
std::wstring WriteXml(const TempFolder& folder, const wchar_t* name, const std::string& text);

// A parser set up as for an import, one document parsed and walked. The reader (with its DOM
// tree and model) lives as long as the object.
struct ParsedXml {
    explicit ParsedXml(const std::wstring& path);
    MusicXmlReader reader;
    int stage = kXmlStageOk;
};

// A document parsed from text by a parser set up as for an import, for tests of single
// elements; root is its document element (null when the text is not well-formed).
struct XmlSnippet {
    explicit XmlSnippet(const std::string& text);
    // The first element below root with this name, in document order; null when there is none.
    const DOMElement* Find(const wchar_t* name) const;
    MusicXmlReader reader;
    const DOMElement* root = nullptr;
};

// A document parsed from text and walked into the reader's model as an import walks a file.
struct WalkedXml : XmlSnippet {
    explicit WalkedXml(const std::string& text);
    const MusicXML::MusicXMLPart& Part(size_t index = 0) const;
    // The measure entry of a part; fails the test (and gives an empty entry) when there is none.
    const MusicXmlMeasure& Measure(size_t index, size_t part = 0) const;
};

// Puts a snippet's reader where a measure's content is read: one part (index 0), the given
// measure index and time cursor. Returns that part.
MusicXML::MusicXMLPart& EnterMeasure(MusicXmlReader& reader, int32_t measureIndex,
                                     int32_t timeCursor);

// Holds the parser's platform open for a whole test suite, so each document's parser starts
// quickly: derive a test fixture from it.
class XmlPlatformHeld : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
};

// A partwise document with the given part elements and nothing else.
std::string Partwise(const std::string& parts);
// A timewise document with the given measure elements and nothing else.
std::string Timewise(const std::string& measures);
