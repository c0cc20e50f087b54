// Helpers of the MusicXML import tests: the test material's paths, small documents written to a
// temporary folder, and one parse walked into a reader that the test can look into.
#pragma once

#include "files/musicxml/XmlReaderFrame.h"

#include "TempFolder.h"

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

// A partwise document with the given part elements and nothing else.
std::string Partwise(const std::string& parts);
// A timewise document with the given measure elements and nothing else.
std::string Timewise(const std::string& measures);
