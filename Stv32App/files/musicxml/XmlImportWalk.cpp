// The walk over a MusicXML document down to the children of a measure: the score header, parts
// and measures of partwise and timewise documents, and the measure content handed to the
// element readers.
#include "files/musicxml/XmlElementReaders.h"

#include <utility>

namespace {

// The part at index, with empty parts before it for indexes no element has reached, so that
// parts keep the positions the walk addresses them by.
MusicXML::MusicXMLPart& EnsurePartEntry(MusicXmlReader& reader, int32_t index,
                                       const XMLCh* id)
{
    auto& parts = reader.score.parts;
    while (parts.size() < size_t(index))
        parts.push_back(std::make_unique<MusicXML::MusicXMLPart>(MusicXmlText()));
    if (parts.size() == size_t(index))
        parts.push_back(std::make_unique<MusicXML::MusicXMLPart>(MusicXmlText(id ? id : L"")));
    return *parts[size_t(index)];
}

// The part's measure entry at index: a copy of the reader's current measure, with empty entries
// before it for measures in which the part had no content.
MusicXmlMeasure& EnsureMeasureEntry(MusicXmlReader& reader, MusicXML::MusicXMLPart& part,
                                    int32_t index)
{
    auto& measures = part.measures;
    while (measures.size() < size_t(index))
        measures.emplace_back();
    if (measures.size() == size_t(index))
        measures.push_back(reader.currentMeasure);
    return measures[size_t(index)];
}

// A reader of measure content whose record is appended to a list of the current measure entry.
// The entry is looked up when the record is complete: readers may grow the part's lists.
template <class Record>
XmlChildAction AppendToEntry(MusicXmlReader& reader, std::vector<Record> MusicXmlMeasure::*list,
                             Record (*read)(const DOMElement*, MusicXmlReader&))
{
    return [&reader, list, read](const DOMElement* c) {
        Record record = read(c, reader);
        (CurrentMeasureEntry(reader)->*list).push_back(std::move(record));
    };
}

}  // namespace

MusicXML::MusicXMLPart* CurrentPart(MusicXmlReader& reader)
{
    auto& parts = reader.score.parts;
    if (reader.partIndex < 0 || size_t(reader.partIndex) >= parts.size())
        return nullptr;
    return parts[size_t(reader.partIndex)].get();
}

MusicXmlMeasure* CurrentMeasureEntry(MusicXmlReader& reader)
{
    MusicXML::MusicXMLPart* part = CurrentPart(reader);
    if (!part || reader.measureIndex < 0 || size_t(reader.measureIndex) >= part->measures.size())
        return nullptr;
    return &part->measures[size_t(reader.measureIndex)];
}

void ReadScoreHeader(const DOMElement* root, MusicXmlReader& reader)
{
    MusicXML::MusicXMLScore& score = reader.score;
    WalkChildren(root, {
        {L"work", Into(score.work, ReadWork)},
        {L"movement-number", Skipped()},
        {L"movement-title", Skipped()},
        {L"identification", Into(score.identification, ReadIdentification)},
        {L"defaults", Into(score.defaults, ReadDefaults)},
        {L"credit", [&](const DOMElement* c) { ReadCredit(c, score.creditWords); }},
        {L"part-list", [&](const DOMElement* c) { ReadPartList(c, score); }},
        {L"part", [&](const DOMElement* c) {
             if (reader.partwise)
                 ReadPartwisePart(reader, c);
         }},
        {L"measure", [&](const DOMElement* c) {
             if (!reader.partwise)
                 ReadTimewiseMeasure(c, reader);
         }},
    });
}

void ReadPartwisePart(MusicXmlReader& reader, const DOMElement* part)
{
    ++reader.partIndex;
    reader.measureIndex = -1;
    for (const DOMNode* node = part->getFirstChild(); node; node = node->getNextSibling()) {
        if (node->getNodeType() == DOMNode::ELEMENT_NODE &&
            std::wcscmp(node->getNodeName(), L"measure") == 0)
            ReadPartwiseMeasure(reader, static_cast<const DOMElement*>(node));
    }
    // A part without measures still has its place, so the next part gets the next index.
    EnsurePartEntry(reader, reader.partIndex, nullptr);
}

void ReadPartwiseMeasure(MusicXmlReader& reader, const DOMElement* measure)
{
    ++reader.measureIndex;
    reader.timeCursor = 0;
    reader.currentMeasure = ReadMeasureAttributes(measure);
    ReadMeasureContent(measure, reader);
}

void ReadTimewiseMeasure(const DOMElement* measure, MusicXmlReader& reader)
{
    ++reader.measureIndex;
    reader.partIndex = -1;
    reader.currentMeasure = ReadMeasureAttributes(measure);
    for (const DOMNode* node = measure->getFirstChild(); node; node = node->getNextSibling()) {
        if (node->getNodeType() == DOMNode::ELEMENT_NODE &&
            std::wcscmp(node->getNodeName(), L"part") == 0) {
            ++reader.partIndex;
            reader.timeCursor = 0;
            ReadMeasureContent(static_cast<const DOMElement*>(node), reader);
        }
    }
    // Parts that this measure left out get an empty entry for it, so their later measures keep
    // their indexes.
    for (auto& part : reader.score.parts)
        EnsureMeasureEntry(reader, *part, reader.measureIndex);
}

MusicXmlMeasure ReadMeasureAttributes(const DOMElement* measure)
{
    MusicXmlMeasure attributes;
    attributes.number = AttrInt(measure, L"number");
    attributes.implicit = AttrFlag(measure, L"implicit");
    attributes.nonControlling = AttrFlag(measure, L"non-controlling");
    attributes.width = AttrNum(measure, L"width");
    return attributes;
}

void ReadMeasureContent(const DOMElement* content, MusicXmlReader& reader)
{
    if (reader.partIndex < 0 || reader.measureIndex < 0)
        return;
    MusicXML::MusicXMLPart& part =
        EnsurePartEntry(reader, reader.partIndex, content->getAttribute(L"id"));
    EnsureMeasureEntry(reader, part, reader.measureIndex);

    WalkChildren(content, {
        {L"note", [&reader](const DOMElement* c) {
             ReadNote(c, CurrentMeasureEntry(reader)->chordGroups, reader);
         }},
        {L"backup", [&reader](const DOMElement* c) { ReadBackup(c, reader); }},
        {L"forward", [&reader](const DOMElement* c) { ReadForward(c, reader); }},
        {L"direction", AppendToEntry(reader, &MusicXmlMeasure::directions, ReadDirection)},
        {L"attributes", AppendToEntry(reader, &MusicXmlMeasure::attributes, ReadAttributes)},
        {L"harmony", Dropped(ReadHarmony)},
        {L"figured-bass", Dropped(ReadFiguredBass)},
        {L"print", Dropped(ReadPrint)},
        {L"sound", Dropped(ReadSound)},
        {L"barline", AppendToEntry(reader, &MusicXmlMeasure::barlines, ReadBarline)},
        {L"grouping", Dropped(ReadGrouping)},
        {L"link", Dropped(ReadLink)},
        {L"bookmark", Dropped(ReadBookmark)},
    });
}
