// The frame every MusicXML element reader stands on: how texts become typed values, the shared
// attribute groups, the walk over an element's children, time stamps and the time cursor, and
// the pairing of spanning elements. A reader is then a few declarative lines:
//
//     MusicXmlClef ReadClef(const DOMElement* e, MusicXmlReader& r)
//     {
//         MusicXmlClef clef;
//         StampRecord(r, clef);
//         clef.number = AttrInt(e, L"number");
//         WalkChildren(e, {
//             {L"sign", [&](const DOMElement* c) { clef.sign = ReadClefSign(c); }},
//             {L"line", IntChild(clef.line)},
//             {L"clef-octave-change", IntChild(clef.octaveChange)},
//         });
//         return clef;
//     }
//
// Texts stay UTF-16 as the parser gives them. Names of elements and attributes, and the texts of
// enumerations, are compared exactly and case-sensitively.
#pragma once

#include "files/musicxml/XmlImport.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>

// ---------------------------------------------------------------------------
// Typed values

// The int rule: leading white space skipped, an optional sign, the digits up to the first other
// character; no digits (and null) give 0; values beyond 32 bits saturate.
int32_t ParseIntText(const wchar_t* text);
// The num rule: the same for a decimal number with an optional fraction and exponent; values
// beyond the range of a double saturate, values below it give 0.
double ParseNumText(const wchar_t* text);
// The flag rule: 1 only for exactly "yes".
uint8_t ParseFlagText(const wchar_t* text);

// One value of an enumeration; tables are tested in order and the first equal text decides.
struct XmlCode {
    const wchar_t* text;
    int32_t code;
};
using XmlCodeTable = std::initializer_list<XmlCode>;
// The code of text in table; otherwise for any other text and for null.
int32_t ParseCodeText(const wchar_t* text, XmlCodeTable table, int32_t otherwise);

// ---------------------------------------------------------------------------
// Attributes: an absent attribute reads as the empty text.

MusicXmlText AttrText(const DOMElement* e, const wchar_t* name);
int32_t AttrInt(const DOMElement* e, const wchar_t* name);
double AttrNum(const DOMElement* e, const wchar_t* name);
uint8_t AttrFlag(const DOMElement* e, const wchar_t* name);
int32_t AttrCode(const DOMElement* e, const wchar_t* name, XmlCodeTable table, int32_t otherwise);

// Attribute `placement`: 1 for "below", 0 for anything else and absence.
int32_t ReadPlacementAttr(const DOMElement* e);
// Attribute `type`: 0 "start", 1 "stop", 2 "continue"; 3 for absence and any other text, which
// neither starts nor stops anything.
constexpr int32_t kStartStopOther = 3;
int32_t ReadStartStopAttr(const DOMElement* e);

// Reads the named attributes as texts and drops them: for attributes a reader accepts and ignores.
void DropAttrs(const DOMElement* e, std::initializer_list<const wchar_t*> names);

// The attribute groups.
PositionAttrs ReadPositionAttrs(const DOMElement* e);
FontAttrs ReadFontAttrs(const DOMElement* e);
void ReadPrintStyleAttrs(const DOMElement* e, PrintStyleAttrs& style);   // font, position, color
BezierAttrs ReadBezierAttrs(const DOMElement* e);
LinkAttrs ReadXlinkAttrs(const DOMElement* e);
TrillSoundAttrs ReadTrillSoundAttrs(const DOMElement* e);
BendSoundAttrs ReadBendSoundAttrs(const DOMElement* e);
LevelDisplayAttrs ReadLevelDisplayAttrs(const DOMElement* e);

// ---------------------------------------------------------------------------
// Text content: all descendant text joined, white space as it stands, comments and processing
// instructions left out. Gathered without recursion, so any depth of nesting is safe.

MusicXmlText ReadTextString(const DOMElement* e);
int32_t ReadTextInt(const DOMElement* e);
double ReadTextNum(const DOMElement* e);
int32_t ReadTextCode(const DOMElement* e, XmlCodeTable table, int32_t otherwise);
// Reads the text content and drops it: for children that are accepted and ignored.
void SkipElement(const DOMElement* e);
// Reads print-style and drops it.
void ReadPrintStyleOnly(const DOMElement* e);
// The action for a child that a reader does not test for: no effect. Returns kXmlUnknownElement.
int IgnoreUnknownElement(const wchar_t* name);

// ---------------------------------------------------------------------------
// The walk over an element's children

using XmlChildAction = std::function<void(const DOMElement* child)>;
struct XmlChildRule {
    const wchar_t* name;
    XmlChildAction action;
};

// Takes the element children of e in document order (other nodes are skipped) and runs, for
// each, the action of the first rule whose name equals the child's name; a child that matches
// no rule goes to IgnoreUnknownElement.
void WalkChildren(const DOMElement* e, std::initializer_list<XmlChildRule> rules);

// Actions for the common rows. Fields are overwritten by every occurrence, so the last wins.
XmlChildAction IntChild(int32_t& field);        // the child's text by the int rule
XmlChildAction NumChild(double& field);         // by the num rule
XmlChildAction TextChild(MusicXmlText& field);  // as text
XmlChildAction PresentFlag(uint8_t& field);     // 1 when the child is there at all
XmlChildAction CountChild(int32_t& field);      // adds 1 per occurrence
XmlChildAction Skipped();                       // SkipElement

// A reader of a child whose result is dropped.
template <class Result>
XmlChildAction Dropped(Result (*reader)(const DOMElement*))
{
    return [reader](const DOMElement* c) { reader(c); };
}
// A reader of a child whose result replaces a field.
template <class Field>
XmlChildAction Into(Field& field, Field (*reader)(const DOMElement*))
{
    return [&field, reader](const DOMElement* c) { field = reader(c); };
}
// A reader of a child whose result is appended to a list.
template <class Entry, class Result>
XmlChildAction AppendTo(std::vector<Entry>& list, Result (*reader)(const DOMElement*))
{
    return [&list, reader](const DOMElement* c) { list.push_back(reader(c)); };
}

// ---------------------------------------------------------------------------
// Stamps and the time cursor

// Copies the reader's measure index and time cursor into a record's stamp.
template <class Record>
void StampRecord(const MusicXmlReader& reader, Record& record)
{
    record.measureIndex = reader.measureIndex;
    record.timePosition = reader.timeCursor;
}

// Moves the time cursor by delta divisions, saturating at the limits of 32 bits.
void MoveTimeCursor(MusicXmlReader& reader, int64_t delta);

// `backup` and `forward`: the last `duration` child moves the cursor back or on once the
// children are walked; without one the cursor stays.
void ReadBackup(const DOMElement* e, MusicXmlReader& reader);
void ReadForward(const DOMElement* e, MusicXmlReader& reader);
void ReadFootnote(const DOMElement* e);
void ReadLevel(const DOMElement* e);

// ---------------------------------------------------------------------------
// Spanner pairing. Each function takes the record that a reader returned for one spanning
// element of the current part. A start is stamped as start, appended to the part's list of its
// kind (which owns it from then on) and returned, for the record that read it to refer to. A
// stop gives the current measure index and time cursor as the end of the first still open entry
// of the list (for the kinds that match numbers: of the same number), is freed and gives null,
// also when nothing was open. The rest (a pedal "change", a wavy line "continue" or of another
// type) is freed and gives null.
//
//   kind           start                      stop                 numbers
//   wedge          any type but stop (2)      stop                 matched
//   pedal          any type but stop (1) or   stop                 not matched
//                  change (2)
//   octave shift   up (0), down (1)           any other type       matched
//   glissando      any type but stop (1)      stop                 matched
//   tuplet         any type but stop (1)      stop                 matched
//   wavy line      start (0)                  stop (1)             matched
//   hammer-on      any type but stop (1)      stop                 matched, own list
//   pull-off       any type but stop (1)      stop                 matched, own list
MusicXmlWedge* PairWedge(MusicXmlReader& reader, std::unique_ptr<MusicXmlWedge> record);
MusicXmlPedal* PairPedal(MusicXmlReader& reader, std::unique_ptr<MusicXmlPedal> record);
MusicXmlOctaveShift* PairOctaveShift(MusicXmlReader& reader,
                                     std::unique_ptr<MusicXmlOctaveShift> record);
MusicXmlGlissando* PairGlissando(MusicXmlReader& reader, std::unique_ptr<MusicXmlGlissando> record);
MusicXmlTuplet* PairTuplet(MusicXmlReader& reader, std::unique_ptr<MusicXmlTuplet> record);
MusicXmlWavyLine* PairWavyLine(MusicXmlReader& reader, std::unique_ptr<MusicXmlWavyLine> record);
MusicXmlHammerOnPullOff* PairHammerOn(MusicXmlReader& reader,
                                      std::unique_ptr<MusicXmlHammerOnPullOff> record);
MusicXmlHammerOnPullOff* PairPullOff(MusicXmlReader& reader,
                                     std::unique_ptr<MusicXmlHammerOnPullOff> record);
