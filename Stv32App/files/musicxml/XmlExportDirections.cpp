// MusicXML export: one event record at a time: attribute changes, directions
// (text blocks, wedges, pedal lines, metronome marks, symbols), program
// changes, rests, and notes handed to the note writer.
#include "files/musicxml/XmlExport.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "files/ScoreFiles.h"
#include "model/EventTypes.h"
#include "model/LiveEvents.h"
#include "model/NoteRules.h"
#include "model/ScoreModel.h"

// Turns one event record at a time into MusicXML lines. WriteXmlAttributesAndDirections chooses by
// event kind, hands marks on to WriteMark, which chooses again by mark code, and passes notes to
// WriteXmlNote. Wedges and pedal lines need two calls with the same record: the normal call writes
// the start and returns how many measures later the line ends, and a call with kXmlStop writes the
// end. WedgeNumberSlots carries a wedge's number from the first call to the second, and spanner
// marks are only queued in PendingSpannerStarts for a later note or rest.
const uint8_t* WedgeNumberSlots[kWedgeNumberSlots] = {};

namespace {

// Mark codes with their own MusicXML besides the model's.
constexpr uint8_t kWedgeMark = 29;
constexpr uint8_t kPedalLineMark = 31;
// Codes from here up are written as dynamics unless WriteSymbol has a line of its own for them;
// lower codes without such a line become an XML comment.
constexpr uint8_t kFirstDynamicMark = 128;

// Fields of marks. Graphics (wedges among them) keep the heights of their
// frame's two corners at 16 and 22.
constexpr int kFrameFirstY = 16;
constexpr int kFrameSecondY = 22;
constexpr int kWedgeDiminuendo = 26;
constexpr int kTextBlockFramed = 34;
constexpr int kMetronomeFirstUnit = 28;
constexpr int kMetronomeSecondUnit = 29;
constexpr int kMetronomeTempo = 30;
constexpr int kMetronomeStyle = 32;
constexpr int kMidiMarkStatus = 27;
constexpr int kMidiMarkData = 28;
// A text style of three words: font, size, style bits.
constexpr int kStyleSize = 2;
// Offsets inside a style are added to the offset of the style itself: a metronome mark has its
// style at 32, so its size is read at 34 and its bits at 36.
constexpr int kStyleBits = 4;
constexpr uint16_t kStyleBold = 0x01;
constexpr uint16_t kStyleItalic = 0x02;

// Leaves both direction and direction-type open, so each caller must write its content and then
// call CloseDirection with the same mark. A caller that may have nothing to write has to find that
// out before this call. A vertical position of zero counts as above.
void OpenDirection(const uint8_t* mark)
{
    AppendXmlFormat(L"<direction placement=\"%s\">", MarkVertical(mark) < 0 ? L"below" : L"above");
    AppendXmlLine(L"  <direction-type>");
}

// Voice and row are counted from 0 in the record and from 1 in MusicXML. They follow the closed
// direction-type because the schema fixes that order.
void CloseDirection(const uint8_t* mark)
{
    AppendXmlLine(L"  </direction-type>");
    AppendXmlFormat(L"  <voice>%d</voice>", EventVoice(mark) + 1);
    AppendXmlFormat(L"  <staff>%d</staff>", EventRow(mark) + 1);
    AppendXmlLine(L"</direction>");
}

// The characters of the pool's styled text at the index, read within the
// record's stored length; empty for an index outside the pool.
std::wstring PoolPlainText(uint16_t index)
{
    const uint8_t* record = TextPoolRecord(index);
    if (!record)
        return std::wstring();
    // The pool keeps a record's byte length in the two bytes before it, hence the read at record -
    // 2.
    const size_t length = EvU16(record - 2, 0);
    // The two counts read next take up four bytes, so a shorter record has no header to read.
    if (length < 4)
        return std::wstring();
    // The characters come after two counts, a table of 4-byte entries and a table of 6-byte
    // entries. Counts of 1 and 2 put the text at byte 4 + 4 + 12 = 20.
    const size_t head = 4 + 4 * size_t(EvU16(record, 0)) + 6 * size_t(EvU16(record, 2));
    std::wstring text;
    // A header that reaches past the stored length leaves the loop without a pass and the text
    // empty; an odd last byte is not read.
    for (size_t at = head; at + 2 <= length; at += 2) {
        const uint16_t unit = EvU16(record, static_cast<int>(at));
        if (!unit)
            break;
        text += static_cast<wchar_t>(unit);
    }
    return text;
}

// Writes a text block as one words element. The text is fetched from the pool and escaped before
// anything is written, because an empty text must leave no direction behind.
void WriteWords(const uint8_t* block)
{
    const std::wstring text = PoolPlainText(TextBlockPoolIndex(block));
    // The last replacement may begin at unit 32767 and take 6 units, and the terminator follows:
    // 32767 + 6 + 1 = 32774, which is the capacity plus the slack.
    std::vector<wchar_t> escaped(kXmlTextCapacity + kXmlEscapeSlack);
    XmlEscape(escaped.data(), text.c_str(), kXmlTextCapacity);
    if (!escaped[0])
        return;
    // Only the sign counts: 0 is left, positive is centred, negative is right.
    const int16_t alignment = EvI16(block, kTextBlockJustification);
    const uint16_t style = EvU16(block, kTextBlockStyle + kStyleBits);
    // Seven characters of "#RRGGBB" and the terminator.
    wchar_t color[8];
    FormatXmlColor(EventColour(block), color);
    OpenDirection(block);
    AppendXmlFormat(L"    <words justify=\"%s\" font-family=\"%s\" font-style=\"%s\" font-size=\"%d\" "
                    L"font-weight=\"%s\" color=\"%s\" enclosure=\"%s\">%s</words>",
                    alignment == 0 ? L"left" : alignment > 0 ? L"center" : L"right", L"unknown font",
                    style & kStyleItalic ? L"italic" : L"normal", int(EvU16(block, kTextBlockStyle + kStyleSize)),
                    style & kStyleBold ? L"bold" : L"normal", color,
                    block[kTextBlockFramed] & 1 ? L"rectangle" : L"none", escaped.data());
    CloseDirection(block);
}

int EndMeasureOffset(const uint8_t* mark)
{
    return LineMarkEndMeasure(mark);
}

// The slot holding the mark; for no mark the first free slot. The slot count
// when there is none.
int WedgeSlotOf(const uint8_t* mark)
{
    int slot = 0;
    // Free slots hold null, so the same comparison finds a given mark's slot or, for null, the
    // lowest free one.
    while (slot < kWedgeNumberSlots && WedgeNumberSlots[slot] != mark)
        ++slot;
    return slot;
}

// A wedge takes the lowest free number at its start and gives it back at its
// stop. With all six numbers in use a wedge has no number that MusicXML
// allows, and is written neither at its start nor at its stop.
int WriteWedge(const uint8_t* mark, XmlWriteMode mode)
{
    const bool diminuendo = mark[kWedgeDiminuendo] != 0;
    // The opening of the wedge is twice the height difference of the frame's corners, whichever is
    // higher: heights 10 and 16 give 12.
    const int spread = 2 * std::abs(EvI16(mark, kFrameFirstY) - EvI16(mark, kFrameSecondY));
    // The stop finds its number by the mark's address, so it must be called with the very record
    // pointer that the start was given.
    const int slot = WedgeSlotOf(mode == kXmlNormal ? nullptr : mark);
    // Returning before OpenDirection keeps the output free of an empty direction. At a start, the
    // -1 also reports no end measure.
    if (slot == kWedgeNumberSlots)
        return -1;
    // The start claims the slot and the stop frees it, so a later wedge can use the number again.
    WedgeNumberSlots[slot] = mode == kXmlNormal ? mark : nullptr;
    OpenDirection(mark);
    // The spread is written only at the wide end, which is the start of a diminuendo and the stop
    // of a crescendo.
    if (mode == kXmlNormal && diminuendo)
        AppendXmlFormat(L"    <wedge type=\"diminuendo\" number=\"%d\" spread=\"%d\"/>", slot + 1, spread);
    else if (mode == kXmlNormal)
        AppendXmlFormat(L"    <wedge type=\"crescendo\" number=\"%d\"/>", slot + 1);
    else if (diminuendo)
        AppendXmlFormat(L"    <wedge type=\"stop\" number=\"%d\"/>", slot + 1);
    else
        AppendXmlFormat(L"    <wedge type=\"stop\" number=\"%d\" spread=\"%d\"/>", slot + 1, spread);
    CloseDirection(mark);
    return mode == kXmlNormal ? EndMeasureOffset(mark) : -1;
}

// Unlike a wedge, a pedal line is written without a number, so no state is kept between its start
// and its stop.
int WritePedalLine(const uint8_t* mark, XmlWriteMode mode)
{
    OpenDirection(mark);
    AppendXmlFormat(L"    <pedal line=\"yes\" type=\"%s\"/>", mode == kXmlNormal ? L"start" : L"stop");
    CloseDirection(mark);
    return mode == kXmlNormal ? EndMeasureOffset(mark) : -1;
}

// The low seven bits index the table and the top bit adds a dot: 0x82 gives index 2, a quarter,
// followed by the dot line.
void WriteBeatUnit(uint8_t code)
{
    static const wchar_t* const kUnits[] = {L"whole", L"half", L"quarter", L"eighth", L"16th", L"32nd"};
    const unsigned value = code & 0x7F;
    if (value < sizeof kUnits / sizeof kUnits[0])
        AppendXmlFormat(L"      <beat-unit>%s</beat-unit>", kUnits[value]);
    if (code & 0x80)
        AppendXmlLine(L"      <beat-unit-dot/>");
}

void WriteMetronome(const uint8_t* mark)
{
    const uint16_t style = EvU16(mark, kMetronomeStyle + kStyleBits);
    OpenDirection(mark);
    AppendXmlFormat(L"    <metronome font-family=\"%s\" font-style=\"%s\" font-size=\"%d\" font-weight=\"%s\">",
                    L"unknown font", style & kStyleItalic ? L"italic" : L"normal",
                    int(EvU16(mark, kMetronomeStyle + kStyleSize)), style & kStyleBold ? L"bold" : L"normal");
    WriteBeatUnit(mark[kMetronomeFirstUnit]);
    const int16_t tempo = EvI16(mark, kMetronomeTempo);
    // A tempo of zero means the mark equates two note values, so a second beat unit takes the
    // place of the number.
    if (tempo != 0)
        AppendXmlFormat(L"      <per-minute>%d</per-minute>", tempo);
    else
        WriteBeatUnit(mark[kMetronomeSecondUnit]);
    AppendXmlLine(L"    </metronome>");
    CloseDirection(mark);
}

void WriteSound(const uint8_t* mark)
{
    const int data = mark[kMidiMarkData];
    // Only a program change with a zero low half of the status byte is written as a sound. The
    // channel comes from the staff's settings below, not from the status.
    if (mark[kMidiMarkStatus] != 0xC0) {
        AppendXmlFormat(L"<!--=========== UNSUPPORTED MIDI EVENT %d ==================-->", data);
        return;
    }
    const int staff = EventStaff(mark);
    AppendXmlLine(L"  <sound>");
    // The id is built from the staff index counted from 1, so staff 0 refers to P1-I2.
    AppendXmlFormat(L"  <midi-instrument id=\"P%d-I2\">", staff + 1);
    AppendXmlFormat(L"    <midi-channel>%d</midi-channel>", CurrentStaves[staff].channel[0] + 1);
    AppendXmlFormat(L"    <midi-program>%d</midi-program>", data);
    AppendXmlLine(L"  </midi-instrument>");
    AppendXmlLine(L"</sound>");
}

// Gives the XML comment that stands in for a graphic, or null for a code not listed, for which
// WriteMark writes nothing.
const wchar_t* GraphicComment(uint8_t code)
{
    switch (code) {
    case 25: return L"<!--=========== GRAPHIC RECT HERE ==================-->";
    case 26: return L"<!--=========== GRAPHIC RRECT HERE ==================-->";
    case 27: return L"<!--=========== GRAPHIC OVAL HERE ==================-->";
    case 28: return L"<!--=========== GRAPHIC LINE HERE ==================-->";
    case 32: return L"<!--=========== GRAPHIC TEXT NUMBER HERE ==================-->";
    case 36: return L"<!--=========== GRAPHIC THUMB HERE ==================-->";
    case 38: return L"<!--=========== GRAPHIC BARRE HERE ==================-->";
    case 39: return L"<!--=========== GRAPHIC SLIDE HERE ==================-->";
    case 40: return L"<!--=========== GRAPHIC BEND HERE ==================-->";
    case 42: return L"<!--=========== GRAPHIC PREBEND HERE ==================-->";
    case 44: return L"<!--=========== GRAPHIC HOLD HERE ==================-->";
    case 45: return L"<!--=========== GRAPHIC TRILL HERE ==================-->";
    case 46: return L"<!--=========== GRAPHIC VIBRATO HERE ==================-->";
    case 47: return L"<!--=========== GRAPHIC WANGBAR HERE ==================-->";
    case 49: return L"<!--=========== GRAPHIC PAREN HERE ==================-->";
    case 51: return L"<!--=========== GRAPHIC PHRASE HERE ==================-->";
    default: return nullptr;
    }
}

// Codes 128 to 138 index the table directly, so its order must not change: 132 - 128 = 4 gives mf.
// Codes 170 and 171 lie apart and are tested on their own; any other code gives null.
const wchar_t* DynamicLine(uint8_t code)
{
    static const wchar_t* const kDynamics[] = {L"      <ppp/>", L"      <pp/>",  L"      <p/>",   L"      <mp/>",
                                               L"      <mf/>",  L"      <f/>",   L"      <ff/>",  L"      <fff/>",
                                               L"      <sfz/>", L"      <sffz/>", L"      <fp/>"};
    if (code >= kFirstDynamicMark && code - kFirstDynamicMark < int(sizeof kDynamics / sizeof kDynamics[0]))
        return kDynamics[code - kFirstDynamicMark];
    if (code == 170)
        return L"      <fz/>";
    if (code == 171)
        return L"      <sf/>";
    return nullptr;
}

// Symbols: octave shifts, segno, coda, pedal marks and dynamics in a
// direction. Any other symbol becomes a comment of its own, outside the
// direction frame, which may not stand without a direction type.
void WriteSymbol(const uint8_t* mark)
{
    const uint8_t code = MarkCode(mark);
    const wchar_t* line = nullptr;
    switch (code) {
    case 16: line = L"    <octave-shift type=\"up\" size=\"8\"/>"; break;
    // Both codes share one stop line, which does not say whether the shift went up or down.
    case 17:
    case 19: line = L"    <octave-shift type=\"stop\" size=\"8\"/>"; break;
    case 18: line = L"    <octave-shift type=\"down\" size=\"8\"/>"; break;
    case 162: line = L"    <segno/>"; break;
    case 165: line = L"    <pedal line=\"no\" type=\"start\"/>"; break;
    case 166: line = L"    <coda/>"; break;
    case 169: line = L"    <pedal line=\"no\" type=\"stop\"/>"; break;
    default: break;
    }
    // This has to be decided before OpenDirection, since the comment stands alone. Codes from 128
    // up go on even without a line and are treated as dynamics.
    if (!line && code < kFirstDynamicMark) {
        AppendXmlFormat(L"<!--=========== SYMBOL TYPE:%d HERE ==================-->", code);
        return;
    }
    OpenDirection(mark);
    if (line) {
        AppendXmlLine(line);
    } else {
        AppendXmlLine(L"    <dynamics>");
        // A code that DynamicLine does not know leaves the dynamics element empty.
        if (const wchar_t* dynamic = DynamicLine(code))
            AppendXmlLine(dynamic);
        AppendXmlLine(L"    </dynamics>");
    }
    CloseDirection(mark);
}

int WriteMark(const uint8_t* mark, int16_t measure, XmlWriteMode mode)
{
    const uint8_t code = MarkCode(mark);
    // Codes handled here return before the line and graphic tests below can claim them. Only
    // wedges and pedal lines look at the mode; any other mark would be written or queued a second
    // time if called with kXmlStop.
    switch (code) {
    case kMarkTextBlock:
        WriteWords(mark);
        return -1;
    case kWedgeMark:
        return WriteWedge(mark, mode);
    case kPedalLineMark:
    case kMarkPointList:   // a pedal line with notches
        return WritePedalLine(mark, mode);
    case kMarkMetronome:
        WriteMetronome(mark);
        return -1;
    case kMarkMidiEvent:
        WriteSound(mark);
        return -1;
    case 34: case 53: case 54: case 55:   // spanners: on the next note or filling rest
        // Only the pointer is queued, so the record must stay in place until WriteXmlSpannerStart
        // has written it. Adding at the front keeps the list newest first.
        PendingSpannerStarts.push_front(PendingSpannerStart{measure, mark});
        return -1;
    default:
        break;
    }
    if (IsLineMarkCode(code))   // slurs: written on their notes
        return -1;
    if (IsGraphicMarkCode(code)) {
        if (const wchar_t* comment = GraphicComment(code))
            AppendXmlLine(comment);
        return -1;
    }
    WriteSymbol(mark);
    return -1;
}

// The order of duration, voice, type and staff is the one the MusicXML schema demands of a note
// element.
void WriteRest(const uint8_t* rest)
{
    AppendXmlLine(L"<note>");
    AppendXmlLine(L"<rest/>");
    AppendXmlFormat(L"  <duration>%d</duration>", GetEventTicks(rest));
    AppendXmlFormat(L"  <voice>%d</voice>", EventVoice(rest) + 1);
    WriteXmlNoteType(rest);
    AppendXmlFormat(L"  <staff>%d</staff>", EventRow(rest) + 1);
    AppendXmlLine(L"</note>");
}

// The note, then the other notes of its chord, as its members.
void WriteNoteAndChord(const uint8_t* note, int16_t measure)
{
    // The given note goes first and without a chord line, because a chord member in MusicXML
    // attaches to the note before it.
    WriteXmlNote(note, measure, false);
    // The whole measure is searched, so members stored before the given note are found too. A call
    // for another member would write the same chord again; one call per chord is enough.
    ForEachLive(DocumentMeasure(measure), [&](const uint8_t* other) {
        if (other != note && InOneChord(note, other))
            WriteXmlNote(other, measure, true);
    });
}

} // namespace

// Only the second record's kind is tested, so the first must already be known to be a note.
bool InOneChord(const uint8_t* note, const uint8_t* other)
{
    // Positions alone do not tell chords apart in a measure not spaced yet,
    // where notes of different times, and grace notes and the note they lead
    // to, can share a position.
    return EventKind(other) == KindNote && EventStaff(other) == EventStaff(note) &&
           EventVoice(other) == EventVoice(note) && EventX(other) == EventX(note) &&
           EventTime(other) == EventTime(note) && (EventFlags(other) & kEventGrace) == (EventFlags(note) & kEventGrace);
}

int XmlKeyFifths(unsigned keyCode)
{
    // The cast comes before the minus sign because negating the unsigned code would wrap around.
    // Code 3 gives -3, three flats.
    if (keyCode <= 7)
        return -static_cast<int>(keyCode);
    // Code 9 gives 9 - 7 = 2, two sharps.
    if (keyCode < kKeyCount)
        return static_cast<int>(keyCode) - 7;
    return 0;   // no key of the program: read as C major
}

int WriteXmlAttributesAndDirections(const uint8_t* record, int16_t measure, XmlWriteMode mode)
{
    // Kinds without an element of their own leave an XML comment in the output, and the kinds
    // under default leave nothing.
    switch (EventKind(record)) {
    case KindClef:
        AppendXmlLine(L"<attributes>");
        WriteXmlClef(EventRow(record) + 1, ClefCode(record));
        AppendXmlLine(L"</attributes>");
        return -1;
    case KindKey:
        AppendXmlLine(L"<attributes>");
        AppendXmlLine(L"  <key>");
        AppendXmlFormat(L"    <fifths>%d</fifths>", XmlKeyFifths(KeyCode(record)));
        AppendXmlLine(L"  </key>");
        AppendXmlLine(L"</attributes>");
        return -1;
    case KindTempo:
        AppendXmlLine(L"<!--=========== TEMPO == WHAT IS THIS?? ==================-->");
        return -1;
    case KindMark:
        return WriteMark(record, measure, mode);
    case KindLyric:
        AppendXmlLine(L"<!--=========== LYRIC HERE ==================-->");
        return -1;
    case KindChordSymbol:
        AppendXmlLine(L"<!--=========== CHORD HERE ==================-->");
        return -1;
    case KindRest:
        WriteRest(record);
        return -1;
    case KindTabNote:
        AppendXmlLine(L"<!--=========== TAB HERE ==================-->");
        return -1;
    case KindNote:
        WriteNoteAndChord(record, measure);
        return -1;
    case KindRawNote:
        AppendXmlLine(L"<!--=========== RAW HERE ==================-->");
        return -1;
    case KindMidiData:
        AppendXmlLine(L"<!--=========== DATA HERE ==================-->");
        return -1;
    default:   // ties and beam groups: written with their notes
        return -1;
    }
}

void WriteXmlClef(int number, unsigned clef)
{
    struct ClefLines {
        const wchar_t* sign;
        const wchar_t* line;     // null: none
        const wchar_t* octave;   // null: none
    };
    // The clef code is the index, so rows must keep their place: code 4 is the G clef an octave
    // up, and code 7 is percussion, which has no line.
    static const ClefLines kClefs[] = {
        {L"    <sign>G</sign>", L"    <line>2</line>", nullptr},
        {L"    <sign>F</sign>", L"    <line>4</line>", nullptr},
        {L"    <sign>C</sign>", L"    <line>3</line>", nullptr},
        {L"    <sign>C</sign>", L"    <line>4</line>", nullptr},
        {L"    <sign>G</sign>", L"    <line>2</line>", L"    <clef-octave-change>1</clef-octave-change>"},
        {L"    <sign>G</sign>", L"    <line>2</line>", L"    <clef-octave-change>-1</clef-octave-change>"},
        {L"    <sign>F</sign>", L"    <line>4</line>", L"    <clef-octave-change>-1</clef-octave-change>"},
        {L"    <sign>percussion</sign>", nullptr, nullptr},
        {L"    <sign>TAB</sign>", L"    <line>5</line>", nullptr},
    };
    AppendXmlFormat(L"  <clef number=\"%d\">", number);
    // Any other code gives the clef element without a sign.
    if (clef < sizeof kClefs / sizeof kClefs[0]) {
        // Sign, line and octave change must come in this order in a clef element; null entries are
        // passed over.
        for (const wchar_t* line : {kClefs[clef].sign, kClefs[clef].line, kClefs[clef].octave})
            if (line)
                AppendXmlLine(line);
    }
    AppendXmlLine(L"  </clef>");
}
