// MusicXML export: notes, their types and notations, and the spanners that
// start and stop on notes.
#include "files/musicxml/XmlExport.h"

#include <cstdlib>

#include "files/ScoreFiles.h"
#include "model/EventTypes.h"
#include "model/LiveEvents.h"
#include "model/NoteRules.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

// Spanners pass through these two queues. WriteXmlSpannerStart empties the starts on the next note
// written, takes a number and queues the stop; WriteXmlSpannerStop, called for each note, writes
// the stops that are due and frees their numbers. The entries point at the mark records, so these
// must stay in place until the export ends.
std::deque<PendingSpannerStart> PendingSpannerStarts;
std::deque<PendingSpannerStop> PendingSpannerStops;
bool WavyLineNumberSlots[kSpannerNumberSlots] = {};
// Kept apart from the wavy lines, so a glissando and a wavy line may both carry number 1 at the
// same time.
bool GlissandoNumberSlots[kSpannerNumberSlots] = {};

namespace {

// The second flag byte of a beam group: its tuplets show brackets.
constexpr int kBeamGroupFlags = 7;
constexpr uint8_t kBeamTupletBrackets = 0x02;

// Spanner marks: heights of their two ends.
constexpr int kSpannerStartHeight = kLineMarkControlHeight;
constexpr int kSpannerEndHeight = kLineMarkEndHeight;
constexpr uint8_t kTrillLine = 53;   // and 55: a wavy line with a trill mark
constexpr uint8_t kTrillLineOther = 55;

// The slur search of the measure whose notes are being written; prepared once
// per measure, as long as the measure lists stay as they are (one export).
LineMarkSearch g_slurSearch;

// Indexed by the head code. Entry 0 is null and writes no line; neither does a code past the end
// of the table.
const wchar_t* const kNoteheadLines[] = {
    nullptr,
    L"  <notehead>diamond</notehead>",
    L"  <notehead>triangle</notehead>",
    L"  <notehead>square</notehead>",
    L"  <notehead>x</notehead>",
    L"  <notehead>circle-x</notehead>",
    L"  <notehead>cross</notehead>",
    L"  <notehead>slash</notehead>",
    L"  <notehead filled=\"no\">diamond</notehead>",
    L"  <notehead>none</notehead>",
};

const wchar_t* const kAccidentalNames[] = {nullptr, L"sharp", L"flat", L"natural", L"double-sharp", L"flat-flat"};

// ---- Mark codes of notes -------------------------------------------------

enum MarkWrapper { kBare, kOrnaments, kTechnical, kArticulations };

// The lines of one mark code: the wrapper they stand in and up to three lines,
// each with %s for the placement where it has one.
struct MarkLines {
    MarkWrapper wrapper;
    // Entries that a row does not fill are null, and WriteXmlNotations skips them.
    const wchar_t* lines[3];
};

#define ACCENT L"      <accent placement=\"%s\"/>"
#define STRONG_ACCENT L"      <strong-accent placement=\"%s\"/>"
#define STACCATO L"      <staccato placement=\"%s\"/>"
#define TENUTO L"      <tenuto placement=\"%s\"/>"
#define STACCATISSIMO L"      <staccatissimo placement=\"%s\"/>"
#define TRILL_MARK L"      <trill-mark placement=\"%s\"/>"
#define STOPPED L"      <stopped placement=\"%s\"/>"
#define THUMB_POSITION L"      <thumb-position placement=\"%s\"/>"

// The position of a row is its mark code, so rows cannot be moved or removed without changing what
// stored marks mean. Some codes share the same output, such as 20 and 21.
const MarkLines kMarkLines[] = {
    /* 0 */ {kBare, {L"    <accidental-mark placement=\"%s\">flat</accidental-mark>"}},
    /* 1 */ {kBare, {L"    <accidental-mark placement=\"%s\">natural</accidental-mark>"}},
    /* 2 */ {kBare, {L"    <accidental-mark placement=\"%s\">sharp</accidental-mark>"}},
    /* 3 */ {kOrnaments, {L"      <tremolo>3</tremolo>"}},
    /* 4 */ {kOrnaments, {TRILL_MARK}},
    /* 5 */ {kOrnaments, {TRILL_MARK, L"      <accidental-mark placement=\"above\">flat</accidental-mark>"}},
    /* 6 */ {kOrnaments, {TRILL_MARK, L"      <accidental-mark placement=\"above\">sharp</accidental-mark>"}},
    /* 7 */ {kOrnaments, {TRILL_MARK, L"      <accidental-mark placement=\"above\">natural</accidental-mark>"}},
    /* 8 */ {kOrnaments, {L"      <turn placement=\"%s\"/>"}},
    /* 9 */ {kOrnaments, {L"      <wavy-line type=\"start\" placement=\"%s\"/>", L"      <wavy-line type=\"stop\"/>"}},
    /* 10 */ {kOrnaments, {L"      <inverted-mordent long=\"no\" placement=\"%s\"/>"}},
    /* 11 */ {kOrnaments, {L"      <mordent long=\"no\" placement=\"%s\"/>"}},
    /* 12 */ {kOrnaments, {L"      <inverted-mordent long=\"yes\" placement=\"%s\"/>"}},
    /* 13 */ {kTechnical, {L"      <fingering>1</fingering>"}},
    /* 14 */ {kTechnical, {L"      <fingering>2</fingering>"}},
    /* 15 */ {kTechnical, {L"      <fingering>3</fingering>"}},
    /* 16 */ {kTechnical, {L"      <fingering>4</fingering>"}},
    /* 17 */ {kTechnical, {L"      <fingering>5</fingering>"}},
    /* 18 */ {kArticulations, {ACCENT}},
    /* 19 */ {kArticulations, {STRONG_ACCENT}},
    /* 20 */ {kArticulations, {STRONG_ACCENT, STACCATO}},
    /* 21 */ {kArticulations, {STRONG_ACCENT, STACCATO}},
    /* 22 */ {kArticulations, {ACCENT, STACCATO}},
    /* 23 */ {kArticulations, {ACCENT, STACCATO}},
    /* 24 */ {kTechnical, {L"      <up-bow placement=\"%s\"/>"}},
    /* 25 */ {kTechnical, {L"      <down-bow placement=\"%s\"/>"}},
    /* 26 */ {kArticulations, {STRONG_ACCENT}},
    /* 27 */ {kTechnical, {STOPPED}},
    /* 28 */ {kArticulations, {TENUTO}},
    /* 29 */ {kArticulations, {STACCATO}},
    /* 30 */ {kTechnical, {L"      <harmonic placement=\"%s\"/>"}},
    /* 31 */ {kTechnical, {L"      <harmonic placement=\"%s\">", L"        <artificial/>", L"      </harmonic>"}},
    /* 32 */ {kBare, {L"    <fermata type=\"upright\"/>"}},
    /* 33 */ {kBare, {L"    <fermata type=\"inverted\"/>"}},
    /* 34 */ {kArticulations, {ACCENT, TENUTO}},
    /* 35 */ {kArticulations, {ACCENT, TENUTO}},
    /* 36 */ {kArticulations, {TENUTO, STACCATO}},
    /* 37 */ {kArticulations, {TENUTO, STACCATO}},
    /* 38 */ {kArticulations, {STRONG_ACCENT, TENUTO}},
    /* 39 */ {kArticulations, {STRONG_ACCENT, TENUTO}},
    /* 40 */ {kArticulations, {STACCATISSIMO}},
    /* 41 */ {kArticulations, {STACCATISSIMO}},
    /* 42 */ {kArticulations, {ACCENT, STACCATISSIMO}},
    /* 43 */ {kArticulations, {ACCENT, STACCATISSIMO}},
    /* 44 */ {kArticulations, {TENUTO, STACCATISSIMO}},
    /* 45 */ {kArticulations, {TENUTO, STACCATISSIMO}},
    /* 46 */ {kOrnaments, {L"      <delayed-turn placement=\"%s\"/>"}},
    /* 47 */ {kOrnaments, {L"      <mordent long=\"yes\" placement=\"%s\"/>"}},
    /* 48 */ {kTechnical, {STOPPED}},
    /* 49 */ {kTechnical, {L"      <fingering placement=\"%s\">p</fingering>"}},
    /* 50 */ {kTechnical, {L"      <fingering placement=\"%s\">i</fingering>"}},
    /* 51 */ {kTechnical, {L"      <fingering placement=\"%s\">m</fingering>"}},
    /* 52 */ {kTechnical, {L"      <fingering placement=\"%s\">a</fingering>"}},
    /* 53 */ {kTechnical, {L"      <fingering placement=\"%s\">c</fingering>"}},
    /* 54 */ {kTechnical, {L"      <pull-off type=\"start\" placement=\"%s\"/>", L"      <pull-off type=\"stop\"/>"}},
    /* 55 */ {kTechnical, {L"      <hammer-on type=\"start\" placement=\"%s\"/>", L"      <hammer-on type=\"stop\"/>"}},
    /* 56 */ {kTechnical, {L"      <tap placement=\"%s\">T</tap>"}},
    /* 57 */ {kTechnical, {L"      <string>1</string>"}},
    /* 58 */ {kTechnical, {L"      <string>2</string>"}},
    /* 59 */ {kTechnical, {L"      <string>3</string>"}},
    /* 60 */ {kTechnical, {L"      <string>4</string>"}},
    /* 61 */ {kTechnical, {L"      <string>5</string>"}},
    /* 62 */ {kTechnical, {L"      <string>6</string>"}},
    /* 63 */ {kTechnical, {L"      <string>7</string>"}},
    /* 64 */ {kTechnical, {L"      <string>8</string>"}},
    /* 65 */ {kOrnaments, {L"      <tremolo>1</tremolo>"}},
    /* 66 */ {kOrnaments, {L"      <tremolo>2</tremolo>"}},
    /* 67 */ {kOrnaments, {L"      <tremolo>4</tremolo>"}},
    /* 68 */ {kTechnical, {THUMB_POSITION}},
    /* 69 */ {kTechnical, {THUMB_POSITION}},
    /* 70 */ {kTechnical, {L"      <open-string placement=\"%s\"/>"}},
};
constexpr unsigned kMarkLineCodes = sizeof kMarkLines / sizeof kMarkLines[0];
// Catches a missing or extra row, but not two rows that were swapped.
static_assert(kMarkLineCodes == 71, "one row per mark code up to 70");

#undef ACCENT
#undef STRONG_ACCENT
#undef STACCATO
#undef TENUTO
#undef STACCATISSIMO
#undef TRILL_MARK
#undef STOPPED
#undef THUMB_POSITION

// ---- Notes -----------------------------------------------------------------

void WritePitch(const uint8_t* note, int16_t measure)
{
    const NoteSpelling spelling = GetNoteSpelling(note, measure);
    AppendXmlLine(L"  <pitch>");
    AppendXmlFormat(L"    <step>%c</step>", spelling.letter);
    // Only these four accidentals shift the step, by 1, -1, 2 or -2 semitones; with any other
    // value the alter element is left out.
    switch (spelling.accidental) {
    case kAccSharp: AppendXmlLine(L"    <alter>1</alter>"); break;
    case kAccFlat: AppendXmlLine(L"    <alter>-1</alter>"); break;
    case kAccDoubleSharp: AppendXmlLine(L"    <alter>2</alter>"); break;
    case kAccDoubleFlat: AppendXmlLine(L"    <alter>-2</alter>"); break;
    default: break;
    }
    // The spelling counts octaves one lower than MusicXML: 3 here is written as 4, the octave that
    // begins at middle C.
    AppendXmlFormat(L"    <octave>%d</octave>", spelling.octave + 1);
    AppendXmlLine(L"  </pitch>");
}

// Where a note stands in its beam group.
struct BeamPlace {
    const uint8_t* group = nullptr;
    bool begins = false;
    bool ends = false;
};

// Finds the group by staff, position and voice and compares the note's x with the group's two
// edges. The caller uses the returned place again for the tuplet marks, which start and stop where
// the beam does.
BeamPlace WriteBeam(const uint8_t* note, int16_t measure)
{
    BeamPlace place;
    place.group = FindBeamGroupAtX(measure, EventStaff(note), EventX(note), EventVoice(note));
    if (!place.group)
        return place;
    place.begins = EventX(note) == BeamStartX(place.group);
    // If both edges share one x, the note counts as the beginning, because that case is tested
    // first below.
    place.ends = EventX(note) == BeamEndX(place.group);
    if (place.begins)
        AppendXmlLine(L" <beam number=\"1\">begin</beam>");
    else if (place.ends)
        AppendXmlLine(L" <beam number=\"1\">end</beam>");
    else
        AppendXmlLine(L" <beam number=\"1\">continue</beam>");
    return place;
}

// The slurs that end at the note, then those that start there.
void WriteSlurs(const uint8_t* note, int16_t measure)
{
    // Skipped while the notes stay in one measure. ResetXmlSpanners stores -1 here, so a new
    // export cannot go on with the lists of the last one.
    if (g_slurSearch.measure != measure)
        PrepareLineMarkSearch(&g_slurSearch, measure);
    LineMarkRef found[kMaxLineMarksAtNote];
    const int count = CollectLineMarksAtNote(found, note, measure, &g_slurSearch);
    // Goes through the collected marks backwards, so their collected order decides which slur is
    // written first. An end of 0 is a start and 2 a stop; other values write nothing.
    for (int i = count - 1; i >= 0 && FileStatus == kFileOk; --i) {
        if (found[i].end == 0)
            AppendXmlLine(L"    <slur type=\"start\"/>");
        else if (found[i].end == 2)
            AppendXmlLine(L"    <slur type=\"stop\"/>");
    }
}

// ---- Spanners --------------------------------------------------------------

enum SpannerShape { kArpeggio, kGlissando, kWavyLine, kTrill };

// The code decides first, then the drawn shape. Heights of 12 and 4 give a rise of 8: with a run
// of 6 that is an arpeggio, with a run of 40 a glissando. A rise of 0 or 1 makes a wavy line,
// whatever the run.
SpannerShape ClassifySpanner(const uint8_t* mark)
{
    const uint8_t code = MarkCode(mark);
    if (code == kTrillLine || code == kTrillLineOther)
        return kTrill;
    const int rise = std::abs(EvI16(mark, kSpannerStartHeight) - EvI16(mark, kSpannerEndHeight));
    const int run = std::abs(EvI16(mark, kLineMarkStartX) - EvI16(mark, kLineMarkEndX));
    if (rise > 1)
        return run <= 10 ? kArpeggio : kGlissando;
    return kWavyLine;
}

// The lowest free number (1 to 6), now taken; 0 when all six are in use.
int TakeNumber(bool (&slots)[kSpannerNumberSlots])
{
    // Freed numbers are used again: with 1 and 2 taken and 1 given back, the next call returns 1,
    // not 3.
    for (int slot = 0; slot < kSpannerNumberSlots; ++slot) {
        if (!slots[slot]) {
            slots[slot] = true;
            return slot + 1;
        }
    }
    return 0;
}

// The time in the measure from which on a note of the mark's staff and the
// row takes the stop of a spanner ending in this measure: that of the last
// such note at or before the mark's end position, else that of the first such
// note; 0 when the row has no notes in the measure.
int StopTime(const uint8_t* mark, int16_t measure, int row)
{
    MeasureNode* node = DocumentMeasure(measure);
    if (!node)
        return 0;
    // The mark's points count from the barline, the notes' from the content.
    const int end = EvI16(mark, kLineMarkEndX) - node->attr.leftOffset;
    const uint8_t staffRow = StaffRowByte(EventStaff(mark), row);
    // Here -1 means none found yet, since 0 is a valid time. With a left offset of 20 and a mark
    // ending at 120 the limit is 100: notes at x 40, 90 and 130 with times 120, 240 and 480 give
    // 240. For a mark ending at 50 the limit is 30, before all three, and the first time, 120, is
    // used.
    int lastBefore = -1;
    int first = -1;
    ForEachLive(node, [&](const uint8_t* record) {
        if (EventKind(record) != KindNote || EventStaffRowByte(record) != staffRow)
            return;
        const int time = EventTime(record);
        if (first < 0 || time < first)
            first = time;
        if (EventX(record) <= end && time > lastBefore)
            lastBefore = time;
    });
    return lastBefore >= 0 ? lastBefore : first >= 0 ? first : 0;
}

} // namespace

// An export that stopped on an error can leave stops queued and numbers taken. Without this reset
// the next one would follow pointers from the earlier run and begin with fewer free numbers.
void ResetXmlSpanners()
{
    PendingSpannerStarts.clear();
    PendingSpannerStops.clear();
    for (bool& slot : WavyLineNumberSlots)
        slot = false;
    for (bool& slot : GlissandoNumberSlots)
        slot = false;
    g_slurSearch.measure = -1;
}

// The child elements keep the fixed order of the MusicXML DTD, so these steps cannot be moved
// about freely. A chord member gets no beam, slur or tuplet lines; those are written only for a
// note that is not a chord member.
void WriteXmlNote(const uint8_t* note, int16_t measure, bool chordMember)
{
    AppendXmlLine(L"<note>");
    if (chordMember)
        AppendXmlLine(L"  <chord/>");
    WritePitch(note, measure);
    AppendXmlFormat(L"  <duration>%d</duration>", GetEventTicks(note));
    // Ties are written twice: tie is the sounding one, tied further down the drawn one. A note in
    // the middle of a chain carries both the stop and the start.
    if (NoteEndsTie(note))
        AppendXmlLine(L"  <tie type=\"stop\"/>");
    if (NoteStartsTie(note))
        AppendXmlLine(L"  <tie type=\"start\"/>");
    // Voices, like the rows further down, are stored from 0 and written from 1.
    AppendXmlFormat(L"  <voice>%d</voice>", EventVoice(note) + 1);
    WriteXmlNoteType(note);
    for (int dot = 0; dot < EventDots(note); ++dot)
        AppendXmlLine(L"  <dot/>");
    const uint8_t accidental = NoteAccidental(note);
    // Codes outside this range write no accidental, which also keeps the index within the name
    // table.
    if (accidental >= kAccSharp && accidental <= kAccDoubleFlat)
        AppendXmlFormat(L"  <accidental cautionary=\"%s\">%s</accidental>",
                        EventFlags(note) & kEventCautionary ? L"yes" : L"no", kAccidentalNames[accidental]);
    // A tuplet byte lacking one of its counts (from a damaged file) is no
    // ratio: its length is the plain value's.
    const uint8_t tuplet = (EventTuplet(note) >> 4) && (EventTuplet(note) & 0x0F) ? EventTuplet(note) : 0;
    // The high half of the byte is the actual count and the low half the normal one: 0x32 is three
    // notes in the time of two, while 0x30 was turned into 0 above and is skipped.
    if (tuplet) {
        AppendXmlLine(L"  <time-modification>");
        AppendXmlFormat(L"    <actual-notes>%d</actual-notes>", tuplet >> 4);
        AppendXmlFormat(L"    <normal-notes>%d</normal-notes>", tuplet & 0x0F);
        AppendXmlLine(L"  </time-modification>");
    }
    // The no-stem flag is tested first and wins over any direction.
    if (note[20] & kStemNone)
        AppendXmlLine(L"  <stem>none</stem>");
    else if (NoteStemDown(note))
        AppendXmlLine(L"  <stem>down</stem>");
    else
        AppendXmlLine(L"  <stem>up</stem>");
    const uint8_t head = NoteHead(note);
    if (head < sizeof kNoteheadLines / sizeof kNoteheadLines[0] && kNoteheadLines[head])
        AppendXmlLine(kNoteheadLines[head]);
    AppendXmlFormat(L"  <staff>%d</staff>", EventRow(note) + 1);
    BeamPlace beam;
    if (!chordMember && NoteBeamed(note))
        beam = WriteBeam(note, measure);

    AppendXmlLine(L"  <notations>");
    if (NoteEndsTie(note))
        AppendXmlLine(L"    <tied type=\"stop\"/>");
    if (NoteStartsTie(note))
        AppendXmlLine(L"    <tied type=\"start\"/>");
    if (!chordMember)
        WriteSlurs(note, measure);
    // The tuplet opens and closes at the edges of the beam group, so notes inside it write nothing
    // here and notes without a beam carry only the time modification.
    if (tuplet && beam.group) {
        if (beam.begins)
            AppendXmlFormat(L"    <tuplet type=\"start\" bracket=\"%s\" show-number=\"actual\"/>",
                            beam.group[kBeamGroupFlags] & kBeamTupletBrackets ? L"yes" : L"no");
        else if (beam.ends)
            AppendXmlLine(L"    <tuplet type=\"stop\" placement=\"above\"/>");
    }
    // Slot 0 is written as above the note and slot 1 as below; the slot alone decides the
    // placement.
    if (NoteHasArticulation(note, 0))
        WriteXmlNotations(NoteArticulation(note, 0), kXmlAbove);
    if (NoteHasArticulation(note, 1))
        WriteXmlNotations(NoteArticulation(note, 1), kXmlBelow);
    // Starts go before stops, so a spanner that ends on the very note it begins on is queued by
    // the first call and closed by the second. Both calls also run for chord members.
    WriteXmlSpannerStart();
    WriteXmlSpannerStop(measure, EventRow(note), EventTime(note));
    AppendXmlLine(L"  </notations>");
    AppendXmlLine(L"</note>");
}

// Turns a length back into a written value: ticks over ticks per quarter, with the dots divided
// out, give r in quarters. A dotted quarter is 1.5 / 1.5 = 1, which is above 0.5 and so a quarter.
void WriteXmlNoteType(const uint8_t* record)
{
    const uint16_t perQuarter = CurrentDocument ? CurrentDocument->header.ticksPerQuarter : kScoreTicksPerQuarter;
    float r = static_cast<float>(GetEventTicks(record)) / static_cast<float>(perQuarter ? perQuarter : 1);
    switch (EventDots(record)) {
    case 1: r /= 1.5f; break;
    case 2: r /= 1.75f; break;
    // Three dots lengthen a value to 1.875 times; divided by 1.877, such a quarter gives about
    // 0.999, still far above its limit of 0.5.
    case 3: r /= 1.877f; break;
    default: break;
    }
    struct TypeLine {
        float above;
        const wchar_t* line;
    };
    // Each limit is half the plain value and the comparison is strict, so exactly 0.5 falls
    // through to eighth. The room below the plain value takes in tuplets: a triplet quarter of
    // 0.667 is still above 0.5. The rows must stay in falling order, because the first match wins.
    static const TypeLine kTypes[] = {
        {8.0f, L"  <type>long</type>"},      {4.0f, L"  <type>breve</type>"},
        {2.0f, L"  <type>whole</type>"},     {1.0f, L"  <type>half</type>"},
        {0.5f, L"  <type>quarter</type>"},   {0.25f, L"  <type>eighth</type>"},
        {0.125f, L"  <type>16th</type>"},    {0.0625f, L"  <type>32nd</type>"},
        {0.03125f, L"  <type>64th</type>"},  {0.015625f, L"  <type>128th</type>"},
    };
    for (const TypeLine& type : kTypes) {
        if (r > type.above) {
            AppendXmlLine(type.line);
            return;
        }
    }
    // Lengths of 1/64 of a quarter or less end here, 0 included.
    AppendXmlLine(L"  <type>256th</type>");
}

// The bits above the low seven are dropped, so 132 is read as 4, a trill mark. 200 becomes 72,
// past the last row, and leaves only an XML comment in the output.
void WriteXmlNotations(unsigned code, XmlPlacement placement)
{
    code &= 0x7F;
    if (code >= kMarkLineCodes) {
        AppendXmlFormat(L"      <!-- Unsupported Mark Type: %d -->", static_cast<int>(code));
        return;
    }
    const wchar_t* where = placement == kXmlAbove ? L"above" : L"below";
    const MarkLines& mark = kMarkLines[code];
    // Both lists are indexed by MarkWrapper and must keep the order of that enum; null at kBare
    // means no wrapper line.
    static const wchar_t* const kOpen[] = {nullptr, L"    <ornaments>", L"    <technical>", L"    <articulations>"};
    static const wchar_t* const kClose[] = {nullptr, L"    </ornaments>", L"    </technical>", L"    </articulations>"};
    if (kOpen[mark.wrapper])
        AppendXmlLine(kOpen[mark.wrapper]);
    for (const wchar_t* line : mark.lines)
        if (line)
            AppendXmlFormat(line, where);
    if (kClose[mark.wrapper])
        AppendXmlLine(kClose[mark.wrapper]);
}

void WriteXmlSpannerStart()
{
    while (!PendingSpannerStarts.empty() && FileStatus == kFileOk) {
        const PendingSpannerStart entry = PendingSpannerStarts.front();
        PendingSpannerStarts.pop_front();
        const SpannerShape shape = ClassifySpanner(entry.mark);
        // An arpeggio is complete with this one element: it takes no number and queues no stop.
        if (shape == kArpeggio) {
            AppendXmlLine(L"      <arpeggiate/>");
            continue;
        }
        const XmlSpannerKind kind = shape == kGlissando ? kXmlGlissando : kXmlWavyLine;
        // MusicXML numbers these spanners 1 to 6: a seventh at once is left
        // out, at its start and at its stop.
        const int number = TakeNumber(kind == kXmlGlissando ? GlissandoNumberSlots : WavyLineNumberSlots);
        if (number == 0)
            continue;
        if (kind == kXmlGlissando) {
            AppendXmlFormat(L"      <glissando number=\"%d\" type=\"start\"/>", number);
        } else {
            AppendXmlLine(L"    <ornaments>");
            if (shape == kTrill)
                AppendXmlLine(L"      <trill-mark/>");
            AppendXmlFormat(L"      <wavy-line number=\"%d\" type=\"start\"/>", number);
            AppendXmlLine(L"    </ornaments>");
        }
        // The mark gives its end measure relative to its start: one in measure 5 that ends 2
        // measures on gets the target 7. New stops go to the front, so of several due on one note
        // the spanner begun last is closed first.
        PendingSpannerStops.push_front(
            PendingSpannerStop{entry.measure + LineMarkEndMeasure(entry.mark), entry.mark, number, kind});
    }
    // Already empty unless the loop ended on a file error.
    PendingSpannerStarts.clear();
}

// Within the target measure the stop waits for a note of the mark's row that has reached StopTime.
// Once that measure is past, the next note written takes it whatever its row, which covers a row
// that had no notes there.
void WriteXmlSpannerStop(int16_t measure, int row, int time)
{
    for (auto entry = PendingSpannerStops.begin(); entry != PendingSpannerStops.end() && FileStatus == kFileOk;) {
        // With a stop time of 240, notes at 0 and 120 leave the entry queued and the one at 240
        // closes it.
        const bool due = entry->target < measure ||
                         (entry->target == measure && EventRow(entry->mark) == row &&
                          time >= StopTime(entry->mark, measure, row));
        if (!due) {
            ++entry;
            continue;
        }
        if (entry->kind == kXmlWavyLine) {
            AppendXmlLine(L"    <ornaments>");
            AppendXmlFormat(L"      <wavy-line number=\"%d\" type=\"stop\"/>", entry->number);
            AppendXmlLine(L"    </ornaments>");
            // Numbers run from 1 and slots from 0. Once freed here, the number can go to the next
            // spanner.
            WavyLineNumberSlots[entry->number - 1] = false;
        } else {
            AppendXmlFormat(L"      <glissando number=\"%d\" type=\"stop\"/>", entry->number);
            GlissandoNumberSlots[entry->number - 1] = false;
        }
        // Erasing invalidates the old iterator; the returned one already stands on the next entry,
        // so this path has no increment.
        entry = PendingSpannerStops.erase(entry);
    }
}
