// A canonical text of a whole MusicXML model: every field of every record, one line each, in the
// records' field order. Two models are equal when their dumps are. References to spanner start
// records are written as the index of the record in its part's list.
#pragma once

#include "files/musicxml/XmlImportModel.h"

#include <string>

// withPartIds false leaves out the parts' ids (which depend on the document's form).
std::string DumpMusicXmlScore(const MusicXML::MusicXMLScore& score, bool withPartIds = true);
// The UTF-8 form of a text, for messages and comparisons.
std::string Utf8(const std::wstring& text);
