// The readers of the score header: work, identification, defaults, credits and the part list
// with its part groups and score parts.
#include "files/musicxml/XmlElementReaders.h"

// ---------------------------------------------------------------------------
// Work and opus

MusicXmlWork ReadWork(const DOMElement* e)
{
    MusicXmlWork work;
    // Each row pairs a child element's name with a handler bound to a field of work, so the walk
    // fills work in place. The record must exist before the table is built and be returned only
    // after the walk. The other record readers here follow the same pattern.
    WalkChildren(e, {
        {L"work-number", TextChild(work.workNumber)},
        {L"work-title", TextChild(work.workTitle)},
        {L"opus", Dropped(ReadOpus)},
    });
    return work;
}

namespace {

// An opus and the opuses inside it; past the limit a nested opus is skipped, so a document
// cannot nest its way through the stack.
void ReadOpusAtDepth(const DOMElement* e, int depth)
{
    WalkChildren(e, {
        {L"title", Skipped()},
        {L"opus", [depth](const DOMElement* c) {
             // The test is on the depth the nested opus would get. With a limit of 3, depths 0, 1
             // and 2 are walked, and an opus inside depth 2 is skipped because 2 + 1 is not below
             // 3.
             if (depth + 1 < kOpusNestingLimit)
                 ReadOpusAtDepth(c, depth + 1);
             else
                 SkipElement(c);
         }},
        {L"opus-link", Dropped(ReadOpusLink)},
        {L"score", Dropped(ReadOpusLink)},
    });
}

}  // namespace

// Starts the depth count at 0 for the outermost opus. Nested ones must go on through
// ReadOpusAtDepth: coming back through here would restart the count and defeat the limit.
void ReadOpus(const DOMElement* e)
{
    ReadOpusAtDepth(e, 0);
}

// Serves both opus-link and score inside an opus. It returns nothing, so neither adds anything to
// the MusicXmlWork.
void ReadOpusLink(const DOMElement* e)
{
    ReadXlinkAttrs(e);
}

// ---------------------------------------------------------------------------
// Identification

MusicXmlIdentification ReadIdentification(const DOMElement* e)
{
    MusicXmlIdentification identification;
    // Creators and rights collect in lists because a document may give several of each, told apart
    // by their type. The same reader serves the header and the identification inside a score-part.
    WalkChildren(e, {
        {L"creator", AppendTo(identification.creators, ReadTypedText)},
        {L"rights", AppendTo(identification.rights, ReadTypedText)},
        {L"encoding", Into(identification.encoding, ReadEncoding)},
        {L"source", Skipped()},
        {L"miscellaneous", Dropped(ReadMiscellaneous)},
    });
    return identification;
}

// The type is kept as the document's own text and not checked against known values, so code using
// it must cope with any string, an empty one included.
MusicXmlTypedText ReadTypedText(const DOMElement* e)
{
    MusicXmlTypedText typed;
    typed.type = AttrText(e, L"type");
    typed.text = ReadTextString(e);
    return typed;
}

MusicXmlEncoding ReadEncoding(const DOMElement* e)
{
    MusicXmlEncoding encoding;
    // Each kind of entry has its own list, so the order among entries of one kind is kept, but not
    // how different kinds were mixed in the document.
    WalkChildren(e, {
        {L"encoding-date", AppendTo(encoding.encodingDates, ReadTextString)},
        {L"encoder", AppendTo(encoding.encoders, ReadEncoder)},
        {L"software", AppendTo(encoding.software, ReadTextString)},
        {L"encoding-description", AppendTo(encoding.encodingDescriptions, ReadTextString)},
        {L"supports", AppendTo(encoding.supports, ReadSupports)},
    });
    return encoding;
}

MusicXmlEncoder ReadEncoder(const DOMElement* e)
{
    MusicXmlEncoder encoder;
    encoder.type = AttrText(e, L"type");
    encoder.text = ReadTextString(e);
    return encoder;
}

// Keeps only the yes/no type and the element name. Two entries that differ only in their other
// attributes therefore come out equal.
MusicXmlSupports ReadSupports(const DOMElement* e)
{
    MusicXmlSupports supports;
    supports.type = AttrFlag(e, L"type");
    supports.element = AttrText(e, L"element");
    return supports;
}

void ReadMiscellaneous(const DOMElement* e)
{
    WalkChildren(e, {{L"miscellaneous-field", Dropped(ReadMiscellaneousField)}});
}

// Takes the name attribute and passes over the content; no field reaches the identification.
void ReadMiscellaneousField(const DOMElement* e)
{
    DropAttrs(e, {L"name"});
    SkipElement(e);
}

// ---------------------------------------------------------------------------
// Defaults

MusicXmlDefaults ReadDefaults(const DOMElement* e)
{
    MusicXmlDefaults defaults;
    // Staff layouts form a list since each can carry its own staff number. The font and lyric rows
    // have readers without a result, so they leave defaults untouched.
    WalkChildren(e, {
        {L"scaling", Into(defaults.scaling, ReadScaling)},
        {L"page-layout", Into(defaults.pageLayout, ReadPageLayout)},
        {L"system-layout", Into(defaults.systemLayout, ReadSystemLayout)},
        {L"staff-layout", AppendTo(defaults.staffLayouts, ReadStaffLayout)},
        {L"music-font", Dropped(ReadEmptyFont)},
        {L"word-font", Dropped(ReadEmptyFont)},
        {L"lyric-font", Dropped(ReadLyricFont)},
        {L"lyric-language", Dropped(ReadLyricLanguage)},
    });
    return defaults;
}

// The two numbers are stored as a pair and not divided here: 7 millimeters to 40 tenths stays 7
// and 40. Whoever turns tenths into a length must do the division and guard against zero tenths.
MusicXmlScaling ReadScaling(const DOMElement* e)
{
    MusicXmlScaling scaling;
    WalkChildren(e, {
        {L"millimeters", NumChild(scaling.millimeters)},
        {L"tenths", NumChild(scaling.tenths)},
    });
    return scaling;
}

MusicXmlPageLayout ReadPageLayout(const DOMElement* e)
{
    MusicXmlPageLayout layout;
    WalkChildren(e, {
        {L"page-height", NumChild(layout.pageHeight)},
        {L"page-width", NumChild(layout.pageWidth)},
        // Odd and even margins are not told apart: the last page-margins fills all four.
        {L"page-margins", [&layout](const DOMElement* c) {
             // All four margins are copied from a fresh record, so a later page-margins replaces
             // an earlier one whole: a left margin of 70 followed by one of 90 leaves 90. A margin
             // missing from the later element does not keep its earlier value.
             const MusicXmlPageMargins margins = ReadPageMargins(c);
             layout.leftMargin = margins.left;
             layout.rightMargin = margins.right;
             layout.topMargin = margins.top;
             layout.bottomMargin = margins.bottom;
         }},
    });
    return layout;
}

MusicXmlPageMargins ReadPageMargins(const DOMElement* e)
{
    MusicXmlPageMargins margins;
    // The type attribute is what tells odd, even and both pages apart. It is dropped here, so the
    // caller cannot choose between them.
    DropAttrs(e, {L"type"});
    WalkChildren(e, {
        {L"left-margin", NumChild(margins.left)},
        {L"right-margin", NumChild(margins.right)},
        {L"top-margin", NumChild(margins.top)},
        {L"bottom-margin", NumChild(margins.bottom)},
    });
    return margins;
}

MusicXmlSystemLayout ReadSystemLayout(const DOMElement* e)
{
    MusicXmlSystemLayout layout;
    WalkChildren(e, {
        {L"system-margins", [&layout](const DOMElement* c) {
             // The nested margins are flattened into the layout, beside the distances that the
             // other rows write directly.
             const MusicXmlSystemMargins margins = ReadSystemMargins(c);
             layout.leftMargin = margins.left;
             layout.rightMargin = margins.right;
         }},
        {L"system-distance", NumChild(layout.systemDistance)},
        {L"top-system-distance", NumChild(layout.topSystemDistance)},
    });
    return layout;
}

MusicXmlSystemMargins ReadSystemMargins(const DOMElement* e)
{
    MusicXmlSystemMargins margins;
    WalkChildren(e, {
        {L"left-margin", NumChild(margins.left)},
        {L"right-margin", NumChild(margins.right)},
    });
    return margins;
}

// The number says which staff of the part the distance belongs to, so it has to travel with the
// distance.
MusicXmlStaffLayout ReadStaffLayout(const DOMElement* e)
{
    MusicXmlStaffLayout layout;
    layout.number = AttrInt(e, L"number");
    WalkChildren(e, {{L"staff-distance", NumChild(layout.staffDistance)}});
    return layout;
}

void ReadEmptyFont(const DOMElement* e)
{
    ReadFontAttrs(e);
}

void ReadLyricFont(const DOMElement* e)
{
    DropAttrs(e, {L"number", L"name"});
    ReadFontAttrs(e);
}

void ReadLyricLanguage(const DOMElement* e)
{
    DropAttrs(e, {L"number", L"name", L"xml:lang"});
}

// ---------------------------------------------------------------------------
// Credits

void ReadCredit(const DOMElement* e, std::vector<MusicXmlCreditWords>& creditWords)
{
    // Appends to the caller's list without clearing it, so the words of successive credits gather
    // in one list, with no mark of where one credit ends.
    WalkChildren(e, {{L"credit-words", AppendTo(creditWords, ReadCreditWords)}});
}

MusicXmlCreditWords ReadCreditWords(const DOMElement* e)
{
    MusicXmlCreditWords words;
    words.justify = AttrText(e, L"justify");
    words.halign = AttrText(e, L"halign");
    words.valign = AttrText(e, L"valign");
    // The print style is read for no result; only the three alignment texts above and the words
    // themselves are kept.
    ReadPrintStyleOnly(e);
    DropAttrs(e, {L"xml:lang", L"enclosure"});
    words.text = ReadTextString(e);
    return words;
}

// ---------------------------------------------------------------------------
// Part list

void ReadPartList(const DOMElement* e, MusicXML::MusicXMLScore& score)
{
    // Groups and parts go into separate lists of the score, each in document order. Nothing here
    // ties a group to the parts it spans.
    WalkChildren(e, {
        {L"part-group", AppendTo(score.partGroups, ReadPartGroup)},
        {L"score-part", AppendTo(score.scoreParts, ReadScorePart)},
    });
}

// In MusicXML the start and the stop of a group are separate elements sharing a number. Each
// becomes its own record here, and matching them by type and number is left to the code that uses
// the list.
MusicXmlPartGroup ReadPartGroup(const DOMElement* e)
{
    MusicXmlPartGroup group;
    group.type = AttrText(e, L"type");
    group.number = AttrInt(e, L"number");
    WalkChildren(e, {
        {L"group-name", TextChild(group.groupName)},
        {L"group-abbreviation", TextChild(group.groupAbbreviation)},
        {L"group-symbol", Into(group.groupSymbol, ReadGroupSymbol)},
        {L"group-barline", Into(group.groupBarline, ReadGroupBarline)},
    });
    return group;
}

int32_t ReadGroupSymbol(const DOMElement* e)
{
    ReadPositionAttrs(e);
    DropAttrs(e, {L"color"});
    // Text outside the table, such as "none", gives the last argument, 0; "bracket" gives 3.
    return ReadTextCode(e, {{L"brace", 1}, {L"line", 2}, {L"bracket", 3}}, 0);
}

int32_t ReadGroupBarline(const DOMElement* e)
{
    DropAttrs(e, {L"color"});
    // The code is not a truth value: "yes" is 0, "mensurstrich" is 2, and other text, such as
    // "no", gives 1.
    return ReadTextCode(e, {{L"yes", 0}, {L"mensurstrich", 2}}, 1);
}

// The id is the key by which the score's part elements refer to this entry, so it is kept exactly
// as text.
MusicXmlScorePart ReadScorePart(const DOMElement* e)
{
    MusicXmlScorePart part;
    part.id = AttrText(e, L"id");
    WalkChildren(e, {
        {L"identification", Into(part.identification, ReadIdentification)},
        {L"part-name", TextChild(part.partName)},
        {L"part-abbreviation", TextChild(part.partAbbreviation)},
        {L"group", TextChild(part.group)},
        {L"score-instrument", Into(part.scoreInstrument, ReadScoreInstrument)},
        {L"midi-device", Into(part.midiDevice, ReadMidiDevice)},
        {L"midi-instrument", Into(part.midiInstrument, ReadMidiInstrument)},
    });
    return part;
}

MusicXmlScoreInstrument ReadScoreInstrument(const DOMElement* e)
{
    MusicXmlScoreInstrument instrument;
    instrument.id = AttrText(e, L"id");
    WalkChildren(e, {
        {L"instrument-name", TextChild(instrument.instrumentName)},
        {L"instrument-abbreviation", TextChild(instrument.instrumentAbbreviation)},
    });
    return instrument;
}

// The device name is the element's own text, not a child's, so no walk is needed.
MusicXmlMidiDevice ReadMidiDevice(const DOMElement* e)
{
    MusicXmlMidiDevice device;
    device.port = AttrInt(e, L"port");
    device.deviceName = ReadTextString(e);
    return device;
}

// The id names the score-instrument these settings belong to. MusicXML counts channels from 1 to
// 16 and programs from 1 to 128; this reader makes no shift to the zero-based numbers of MIDI
// messages.
MusicXmlMidiInstrument ReadMidiInstrument(const DOMElement* e)
{
    MusicXmlMidiInstrument instrument;
    instrument.id = AttrText(e, L"id");
    WalkChildren(e, {
        {L"midi-channel", IntChild(instrument.midiChannel)},
        {L"midi-name", TextChild(instrument.midiName)},
        {L"midi-bank", IntChild(instrument.midiBank)},
        {L"midi-program", IntChild(instrument.midiProgram)},
        {L"midi-unpitched", IntChild(instrument.midiUnpitched)},
    });
    return instrument;
}
