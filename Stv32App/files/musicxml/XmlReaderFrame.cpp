// The frame of the MusicXML element readers: typed values, attribute groups, text content, the
// child walk, the time cursor and the pairing of spanning elements.
#include "files/musicxml/XmlReaderFrame.h"

#include <cfloat>
#include <charconv>
#include <cstdint>
#include <cwchar>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>

// Turns the parser's DOM into plain values for the element readers and keeps track of musical
// time. Attribute and element texts pass through the same Parse functions, so a number or code is
// read alike wherever it stands. WalkChildren drives the reading by matching child names to
// actions, most of which store a parsed value in a field of the caller. Backup and forward move
// the time cursor held in MusicXmlReader, and the Pair functions stamp that cursor on spanning
// elements as they open and close. The results thus depend on elements being read in document
// order.
static_assert(std::is_same<XMLCh, wchar_t>::value,
              "the parser is built with wchar_t characters, so its texts are wide strings");

namespace {

// A fixed set of six characters, independent of the locale; a no-break space is not among them and
// ends the skipping.
bool IsSpace(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\v' || c == L'\f' || c == L'\r';
}

// ASCII digits only, which keeps the subtraction in AddDigit and the casts to char in ParseNumText
// exact.
bool IsDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

// Adds a digit to a count that stops growing at limit.
int64_t AddDigit(int64_t value, wchar_t digit, int64_t limit)
{
    // The value never exceeds limit, which is at most 2147483648 here, so ten times it plus a
    // digit fits easily in 64 bits. With limit 2147483647, adding 8 to 214748364 gives 2147483648,
    // which is cut to 2147483647; further digits leave it there.
    value = value * 10 + (digit - L'0');
    return value > limit ? limit : value;
}

}  // namespace

// ---------------------------------------------------------------------------
// Typed values

int32_t ParseIntText(const wchar_t* text)
{
    if (!text)
        return 0;
    while (IsSpace(*text))
        ++text;
    bool negative = false;
    if (*text == L'+' || *text == L'-') {
        negative = *text == L'-';
        ++text;
    }
    // The negative side reaches one further, to 2147483648, so "-2147483648" is read exactly. The
    // sum is kept in 64 bits because that magnitude does not fit in an int32_t before it is
    // negated.
    const int64_t limit = negative ? -int64_t(INT32_MIN) : int64_t(INT32_MAX);
    int64_t value = 0;
    // The terminating null is not a digit, so it ends the loop too. "12.7" gives 12 and "abc"
    // gives 0.
    for (; IsDigit(*text); ++text)
        value = AddDigit(value, *text, limit);
    return int32_t(negative ? -value : value);
}

// Copies the characters that belong to the number into a narrow string and lets std::from_chars
// convert it, which does not depend on the locale. Because from_chars reports overflow and
// underflow with the same error, the scan also tracks the size of the number to tell them apart.
double ParseNumText(const wchar_t* text)
{
    if (!text)
        return 0.0;
    while (IsSpace(*text))
        ++text;
    // The number's characters in the form the standard conversion takes: no '+', ASCII only.
    std::string number;
    if (*text == L'+' || *text == L'-') {
        if (*text == L'-')
            number += '-';
        ++text;
    }
    // Decimal magnitude of the first significant digit, for numbers beyond a double's range.
    int64_t magnitude = 0;
    // Set at the first digit other than zero. Magnitude is then the power of ten in 0.ddd form:
    // "0012.5" gives 2 and "0.003" gives -2.
    bool significant = false;
    bool anyDigit = false;
    for (; IsDigit(*text); ++text) {
        anyDigit = true;
        // Updated before the count, so the first nonzero digit is counted itself while leading
        // zeros are not.
        significant = significant || *text != L'0';
        if (significant)
            magnitude = magnitude < INT32_MAX ? magnitude + 1 : magnitude;
        number += char(*text);
    }
    if (*text == L'.') {
        number += '.';
        for (++text; IsDigit(*text); ++text) {
            anyDigit = true;
            // Here the test comes before significant is updated: only zeros between the point and
            // the first nonzero digit lower the magnitude. "0.5" stays at 0, and the zero in
            // "0.50" changes nothing.
            if (!significant && *text == L'0')
                magnitude = magnitude > INT32_MIN ? magnitude - 1 : magnitude;
            significant = significant || *text != L'0';
            number += char(*text);
        }
    }
    // A lone sign or point is not a number, and an exponent after it is not looked at.
    if (!anyDigit)
        return 0.0;
    // An exponent counts only with at least one digit.
    const wchar_t* exponent = text;
    if (*exponent == L'e' || *exponent == L'E') {
        ++exponent;
        bool negativeExponent = false;
        if (*exponent == L'+' || *exponent == L'-') {
            negativeExponent = *exponent == L'-';
            ++exponent;
        }
        // The "e" is copied only once a digit is known to follow, so "5e" and "5e+" both read as
        // 5.
        if (IsDigit(*exponent)) {
            int64_t power = 0;
            number += negativeExponent ? "e-" : "e";
            for (; IsDigit(*exponent); ++exponent) {
                // Power saturates because it only feeds the magnitude; the conversion itself gets
                // all the digits.
                power = AddDigit(power, *exponent, INT32_MAX);
                number += char(*exponent);
            }
            magnitude += negativeExponent ? -power : power;
        }
    }
    double value = 0.0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    // The value was not set by from_chars in this case, so the magnitude decides. "1e400" has
    // magnitude 401 and gives DBL_MAX, "-1e400" gives -DBL_MAX, and "1e-400" has magnitude -399
    // and gives 0.
    if (result.ec == std::errc::result_out_of_range) {
        const bool negative = number[0] == '-';
        if (!significant || magnitude <= 0)
            return 0.0;
        return negative ? -DBL_MAX : DBL_MAX;
    }
    return result.ec == std::errc() ? value : 0.0;
}

uint8_t ParseFlagText(const wchar_t* text)
{
    return text && std::wcscmp(text, L"yes") == 0 ? 1 : 0;
}

int32_t ParseCodeText(const wchar_t* text, XmlCodeTable table, int32_t otherwise)
{
    if (!text)
        return otherwise;
    for (const XmlCode& entry : table) {
        if (std::wcscmp(text, entry.text) == 0)
            return entry.code;
    }
    return otherwise;
}

// ---------------------------------------------------------------------------
// Attributes

MusicXmlText AttrText(const DOMElement* e, const wchar_t* name)
{
    // Null gives the same empty text as an attribute that is present but empty, so callers cannot
    // tell these cases apart.
    const XMLCh* value = e->getAttribute(name);
    return value ? MusicXmlText(value) : MusicXmlText();
}

int32_t AttrInt(const DOMElement* e, const wchar_t* name)
{
    // An absent attribute and an explicit "0" both give 0; a reader that has to distinguish them
    // must look at AttrText.
    return ParseIntText(e->getAttribute(name));
}

double AttrNum(const DOMElement* e, const wchar_t* name)
{
    return ParseNumText(e->getAttribute(name));
}

uint8_t AttrFlag(const DOMElement* e, const wchar_t* name)
{
    return ParseFlagText(e->getAttribute(name));
}

int32_t AttrCode(const DOMElement* e, const wchar_t* name, XmlCodeTable table, int32_t otherwise)
{
    return ParseCodeText(e->getAttribute(name), table, otherwise);
}

int32_t ReadPlacementAttr(const DOMElement* e)
{
    return AttrCode(e, L"placement", {{L"above", 0}, {L"below", 1}}, 0);
}

int32_t ReadStartStopAttr(const DOMElement* e)
{
    return AttrCode(e, L"type", {{L"start", 0}, {L"stop", 1}, {L"continue", 2}}, kStartStopOther);
}

void DropAttrs(const DOMElement* e, std::initializer_list<const wchar_t*> names)
{
    // The texts are discarded at once, so a name added to or taken from a caller's list does not
    // change the imported data.
    for (const wchar_t* name : names)
        AttrText(e, name);
}

PositionAttrs ReadPositionAttrs(const DOMElement* e)
{
    // The values are matched to the fields by position, here and in the other groups returned as a
    // braced list. All of them are texts, so two swapped entries would still compile and fill the
    // wrong fields.
    return {AttrText(e, L"default-x"), AttrText(e, L"default-y"), AttrText(e, L"relative-x"),
            AttrText(e, L"relative-y")};
}

FontAttrs ReadFontAttrs(const DOMElement* e)
{
    return {AttrText(e, L"font-family"), AttrText(e, L"font-style"), AttrText(e, L"font-size"),
            AttrText(e, L"font-weight")};
}

void ReadPrintStyleAttrs(const DOMElement* e, PrintStyleAttrs& style)
{
    style.font = ReadFontAttrs(e);
    style.position = ReadPositionAttrs(e);
    style.color = AttrText(e, L"color");
}

BezierAttrs ReadBezierAttrs(const DOMElement* e)
{
    return {AttrText(e, L"bezier-offset"), AttrText(e, L"bezier-offset2"),
            AttrText(e, L"bezier-x"),      AttrText(e, L"bezier-y"),
            AttrText(e, L"bezier-x2"),     AttrText(e, L"bezier-y2")};
}

LinkAttrs ReadXlinkAttrs(const DOMElement* e)
{
    // The names are looked up as written, prefix included, so attributes under a different prefix
    // for the same namespace are not found.
    return {AttrText(e, L"xmlns:xlink"), AttrText(e, L"xlink:href"),  AttrText(e, L"xlink:type"),
            AttrText(e, L"xlink:role"),  AttrText(e, L"xlink:title"), AttrText(e, L"xlink:show"),
            AttrText(e, L"xlink:actuate")};
}

TrillSoundAttrs ReadTrillSoundAttrs(const DOMElement* e)
{
    return {AttrText(e, L"start-note"), AttrText(e, L"trill-step"), AttrText(e, L"two-note-turn"),
            AttrText(e, L"accelerate"), AttrText(e, L"beats"),      AttrText(e, L"second-beat"),
            AttrText(e, L"last-beat")};
}

BendSoundAttrs ReadBendSoundAttrs(const DOMElement* e)
{
    return {AttrText(e, L"accelerate"), AttrText(e, L"beats"), AttrText(e, L"first-beat"),
            AttrText(e, L"last-beat")};
}

LevelDisplayAttrs ReadLevelDisplayAttrs(const DOMElement* e)
{
    return {AttrText(e, L"parentheses"), AttrText(e, L"bracket"), AttrText(e, L"size")};
}

// ---------------------------------------------------------------------------
// Text content

MusicXmlText ReadTextString(const DOMElement* e)
{
    MusicXmlText text;
    if (!e)
        return text;
    // Document order over the descendants, climbing back through the parents: no recursion.
    const DOMNode* node = e->getFirstChild();
    // For content such as a<b>c</b>d the loop visits a, b, c and d and returns "acd".
    while (node) {
        const DOMNode::NodeType type = node->getNodeType();
        if (type == DOMNode::TEXT_NODE || type == DOMNode::CDATA_SECTION_NODE) {
            if (const XMLCh* value = node->getNodeValue())
                text += value;
        }
        // An entity reference node holds its expansion as children, so its text would be lost if
        // it were not entered. Comments and processing instructions have no branch here and add
        // nothing.
        const bool descend =
            type == DOMNode::ELEMENT_NODE || type == DOMNode::ENTITY_REFERENCE_NODE;
        if (descend && node->getFirstChild()) {
            node = node->getFirstChild();
            continue;
        }
        // Climbs until a node has a next sibling or e is reached. Testing for e first matters,
        // because e may have siblings of its own and their text must not be read. In the example,
        // c has no sibling, so the climb goes to b and the walk goes on with d.
        while (node != e && !node->getNextSibling())
            node = node->getParentNode();
        node = node == e ? nullptr : node->getNextSibling();
    }
    return text;
}

int32_t ReadTextInt(const DOMElement* e)
{
    return ParseIntText(ReadTextString(e).c_str());
}

double ReadTextNum(const DOMElement* e)
{
    return ParseNumText(ReadTextString(e).c_str());
}

int32_t ReadTextCode(const DOMElement* e, XmlCodeTable table, int32_t otherwise)
{
    // The text is compared with its white space, so " up " does not match "up", whereas
    // ReadTextInt accepts leading spaces.
    return ParseCodeText(ReadTextString(e).c_str(), table, otherwise);
}

void SkipElement(const DOMElement* e)
{
    ReadTextString(e);
}

void ReadPrintStyleOnly(const DOMElement* e)
{
    PrintStyleAttrs dropped;
    ReadPrintStyleAttrs(e, dropped);
}

int IgnoreUnknownElement(const wchar_t*)
{
    return kXmlUnknownElement;
}

// ---------------------------------------------------------------------------
// The child walk

void WalkChildren(const DOMElement* e, std::initializer_list<XmlChildRule> rules)
{
    // Siblings in turn: a node list's item() counts from the first child on every call.
    for (const DOMNode* node = e->getFirstChild(); node; node = node->getNextSibling()) {
        if (node->getNodeType() != DOMNode::ELEMENT_NODE)
            continue;
        // The name includes any namespace prefix, and the rules are compared with it in that form.
        const XMLCh* name = node->getNodeName();
        const XmlChildRule* match = nullptr;
        // The search ends at the first hit, so a second rule with the same name in one table would
        // not run.
        for (const XmlChildRule& rule : rules) {
            if (std::wcscmp(rule.name, name) == 0) {
                match = &rule;
                break;
            }
        }
        if (match)
            match->action(static_cast<const DOMElement*>(node));
        else
            IgnoreUnknownElement(name);
    }
}

XmlChildAction IntChild(int32_t& field)
{
    // The action keeps a reference, not a copy, so the field must outlive it; the same holds for
    // the other actions that take a field. A child that is present but empty stores 0 and so
    // replaces whatever initial value marked the field as not given.
    return [&field](const DOMElement* c) { field = ReadTextInt(c); };
}

XmlChildAction NumChild(double& field)
{
    return [&field](const DOMElement* c) { field = ReadTextNum(c); };
}

XmlChildAction TextChild(MusicXmlText& field)
{
    return [&field](const DOMElement* c) { field = ReadTextString(c); };
}

XmlChildAction PresentFlag(uint8_t& field)
{
    // The content of the child is not looked at; its presence alone sets the flag.
    return [&field](const DOMElement*) { field = 1; };
}

XmlChildAction CountChild(int32_t& field)
{
    return [&field](const DOMElement*) {
        // Signed overflow is undefined, so the count stops at the maximum. It adds to what the
        // field already holds, so the field must be initialised before the walk.
        if (field < INT32_MAX)
            ++field;
    };
}

XmlChildAction Skipped()
{
    return [](const DOMElement* c) { SkipElement(c); };
}

// ---------------------------------------------------------------------------
// Time cursor

void MoveTimeCursor(MusicXmlReader& reader, int64_t delta)
{
    // Added in 64 bits so that the sum of two 32-bit values cannot overflow before it is clamped.
    // A cursor of 2147483000 moved by 1000 would reach 2147484000 and is stored as 2147483647.
    int64_t cursor = int64_t(reader.timeCursor) + delta;
    if (cursor > INT32_MAX)
        cursor = INT32_MAX;
    if (cursor < INT32_MIN)
        cursor = INT32_MIN;
    reader.timeCursor = int32_t(cursor);
}

namespace {

// The duration of a `backup` or `forward` once its children are walked; false without one.
bool ReadMoveDuration(const DOMElement* e, int32_t& duration, bool withVoiceAndStaff)
{
    // Kept apart from the value, so that a duration of 0 and a missing duration can be told apart.
    bool given = false;
    // Takes the staff and voice numbers of a forward, which have no influence on the cursor.
    int32_t dropped = 0;
    // Named rather than written inline because both tables below use it.
    const XmlChildAction durationChild = [&](const DOMElement* c) {
        duration = ReadTextInt(c);
        given = true;
    };
    if (withVoiceAndStaff) {
        WalkChildren(e, {
            {L"duration", durationChild},
            {L"staff", IntChild(dropped)},
            {L"level", Dropped(ReadLevel)},
            {L"footnote", Dropped(ReadFootnote)},
            {L"voice", IntChild(dropped)},
        });
    } else {
        WalkChildren(e, {
            {L"duration", durationChild},
            {L"footnote", Dropped(ReadFootnote)},
            {L"level", Dropped(ReadLevel)},
        });
    }
    return given;
}

}  // namespace

void ReadBackup(const DOMElement* e, MusicXmlReader& reader)
{
    int32_t duration = 0;
    // Widened before the sign is changed, since the negative of INT32_MIN does not fit in 32 bits.
    // At cursor 8 a backup of 8 gives 0, so the next new group starts at 0.
    if (ReadMoveDuration(e, duration, false))
        MoveTimeCursor(reader, -int64_t(duration));
}

void ReadForward(const DOMElement* e, MusicXmlReader& reader)
{
    int32_t duration = 0;
    // Only the cursor moves and no group is added, so a forward leaves a gap between the groups
    // around it.
    if (ReadMoveDuration(e, duration, true))
        MoveTimeCursor(reader, duration);
}

void ReadFootnote(const DOMElement* e)
{
    AttrText(e, L"justify");
    AttrText(e, L"halign");
    AttrText(e, L"valign");
    ReadPrintStyleOnly(e);
    SkipElement(e);
}

void ReadLevel(const DOMElement* e)
{
    AttrText(e, L"reference");
    ReadLevelDisplayAttrs(e);
    SkipElement(e);
}

// ---------------------------------------------------------------------------
// Spanner pairing

namespace {

// Start appends the record to its list, Stop closes an open entry, and Drop does neither.
enum class SpanRole { Start, Stop, Drop };

// Works for any record with a number field. Two records of the same kind that both have number 0
// count as a match.
template <class Record>
bool SameNumber(const Record& a, const Record& b)
{
    return a.number == b.number;
}

// Pedals carry no number: a stop closes the first open pedal.
bool SameNumber(const MusicXmlPedal&, const MusicXmlPedal&)
{
    // An ordinary function is preferred over a template that fits equally well, so pedals get this
    // answer in PairSpanner.
    return true;
}

// The list is passed as a pointer to a member, so one body serves every kind of spanner. The
// record is taken by value and is freed on return unless it was moved into the list. The returned
// pointer does not own its record; it stays valid while the list grows, because the list holds
// pointers and the records themselves do not move.
template <class Record>
Record* PairSpanner(MusicXmlReader& reader, MusicXmlOwnedList<Record> MusicXML::MusicXMLPart::*list,
                    std::unique_ptr<Record> record, SpanRole role)
{
    MusicXML::MusicXMLPart* part = CurrentPart(reader);
    if (!record || !part || role == SpanRole::Drop)
        return nullptr;
    MusicXmlOwnedList<Record>& entries = part->*list;
    if (role == SpanRole::Start) {
        // Stamped before the move, after which record is empty; for the same reason the result is
        // taken from entries.back().
        record->span.startMeasure = reader.measureIndex;
        record->span.startPosition = reader.timeCursor;
        entries.push_back(std::move(record));
        return entries.back().get();
    }
    // A negative endPosition is what marks an entry as open, so records must arrive with one. The
    // search runs from the oldest entry and ends after one hit: with two open wedges of number 1,
    // the first stop closes the earlier and the second stop the later.
    for (const std::unique_ptr<Record>& entry : entries) {
        if (entry->span.endPosition < 0 && SameNumber(*entry, *record)) {
            entry->span.endMeasure = reader.measureIndex;
            entry->span.endPosition = reader.timeCursor;
            break;
        }
    }
    return nullptr;
}

// Kinds whose type code 1 is the stop and every other code a start.
SpanRole StopAtOne(int32_t type)
{
    // Callers pass 0 for a null record, which makes it a start here, but PairSpanner turns null
    // records away before it acts on the role.
    return type == 1 ? SpanRole::Stop : SpanRole::Start;
}

}  // namespace

MusicXmlWedge* PairWedge(MusicXmlReader& reader, std::unique_ptr<MusicXmlWedge> record)
{
    // The role is worked out in its own statement because the call below moves the record away. A
    // wedge stops at code 2, not at 1 as most other kinds do, so StopAtOne does not fit.
    const SpanRole role = record && record->type == 2 ? SpanRole::Stop : SpanRole::Start;
    return PairSpanner(reader, &MusicXML::MusicXMLPart::wedges, std::move(record), role);
}

MusicXmlPedal* PairPedal(MusicXmlReader& reader, std::unique_ptr<MusicXmlPedal> record)
{
    const int32_t type = record ? record->type : 0;
    // Type 2 has to be caught first, as StopAtOne would make it a start and add a second open
    // pedal.
    const SpanRole role = type == 2 ? SpanRole::Drop : StopAtOne(type);
    return PairSpanner(reader, &MusicXML::MusicXMLPart::pedals, std::move(record), role);
}

MusicXmlOctaveShift* PairOctaveShift(MusicXmlReader& reader,
                                     std::unique_ptr<MusicXmlOctaveShift> record)
{
    // The test is turned round here: only the two directions are starts, so every other code
    // closes an open shift.
    const bool start = record && (record->type == 0 || record->type == 1);
    const SpanRole role = start ? SpanRole::Start : SpanRole::Stop;
    return PairSpanner(reader, &MusicXML::MusicXMLPart::octaveShifts, std::move(record), role);
}

MusicXmlGlissando* PairGlissando(MusicXmlReader& reader, std::unique_ptr<MusicXmlGlissando> record)
{
    const SpanRole role = StopAtOne(record ? record->type : 0);
    return PairSpanner(reader, &MusicXML::MusicXMLPart::glissandos, std::move(record), role);
}

MusicXmlTuplet* PairTuplet(MusicXmlReader& reader, std::unique_ptr<MusicXmlTuplet> record)
{
    // The number keeps nested tuplets apart: with number 1 outside and number 2 inside, a stop of
    // number 1 closes the outer one even while the inner is open.
    const SpanRole role = StopAtOne(record ? record->type : 0);
    return PairSpanner(reader, &MusicXML::MusicXMLPart::tuplets, std::move(record), role);
}

MusicXmlWavyLine* PairWavyLine(MusicXmlReader& reader, std::unique_ptr<MusicXmlWavyLine> record)
{
    const int32_t type = record ? record->type : kStartStopOther;
    // A "continue" has code 2 and is dropped, so the line it belongs to stays open until its stop
    // arrives.
    const SpanRole role = type == 0 ? SpanRole::Start : type == 1 ? SpanRole::Stop : SpanRole::Drop;
    return PairSpanner(reader, &MusicXML::MusicXMLPart::wavyLines, std::move(record), role);
}

MusicXmlHammerOnPullOff* PairHammerOn(MusicXmlReader& reader,
                                      std::unique_ptr<MusicXmlHammerOnPullOff> record)
{
    const SpanRole role = StopAtOne(record ? record->type : 0);
    return PairSpanner(reader, &MusicXML::MusicXMLPart::hammerOns, std::move(record), role);
}

MusicXmlHammerOnPullOff* PairPullOff(MusicXmlReader& reader,
                                     std::unique_ptr<MusicXmlHammerOnPullOff> record)
{
    const SpanRole role = StopAtOne(record ? record->type : 0);
    // Pull-offs share their record type with hammer-ons but not their list, so a pull-off stop of
    // number 1 cannot close a hammer-on of number 1.
    return PairSpanner(reader, &MusicXML::MusicXMLPart::pullOffs, std::move(record), role);
}
