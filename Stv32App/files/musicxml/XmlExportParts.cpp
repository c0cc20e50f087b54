// MusicXML export: one staff as one part: its measures with their barlines,
// attributes, events, the stops of wedges and pedal lines, and filling rests.
#include "files/musicxml/XmlExport.h"

#include <deque>
#include <string>

#include "files/ScoreFiles.h"
#include "model/EventTypes.h"
#include "model/LiveEvents.h"
#include "model/ScoreModel.h"

namespace {

constexpr uint8_t kRepeatForward = 2;    // left barline
constexpr uint8_t kRepeatBackward = 4;   // right barline

constexpr int kStaffSizeNormal = 2;

// A wedge or pedal line whose stop is written in a later measure of the part
// (or later in its own measure).
struct DeferredStop {
    int target;              // measure number m, counted from 1
    const uint8_t* mark;
};

// Where the part stands: ticks from the start of the current measure, and
// the time signature last written.
struct PartState {
    int position = 0;
    int beats = 0;
    int beatValue = 0;
    std::deque<DeferredStop> stops;   // newest first
};

const wchar_t* BarStyleLine(uint8_t code, bool left)
{
    switch (code) {
    case 1:
    case 2: return L"<bar-style>heavy-light</bar-style>";
    case 3:
    case 6: return L"<bar-style>light-light</bar-style>";
    case 4:
    case 5: return L"<bar-style>light-heavy</bar-style>";
    case 7: return L"<bar-style>heavy</bar-style>";
    case 8: return left ? L"<bar-style>dashed</bar-style>" : L"<bar-style>dotted</bar-style>";
    case 255: return L"<bar-style>none</bar-style>";
    default: return nullptr;
    }
}

// "1, 2" for the ending bits 0 and 1.
std::wstring EndingList(uint8_t bits)
{
    std::wstring list;
    for (int bit = 0; bit < 6; ++bit) {
        if (!(bits & (1 << bit)))
            continue;
        if (!list.empty())
            list += L", ";
        list += static_cast<wchar_t>(L'1' + bit);
    }
    return list;
}

void WriteBarline(const MeasureAttributes& attr, bool left)
{
    const uint8_t code = left ? attr.leftBarline : attr.rightBarline;
    const bool ending = attr.flags & (left ? kMeasureEndingStarts : kMeasureEndingStops);
    if (code == 0 && !ending)
        return;
    AppendXmlLine(left ? L"<barline location=\"left\">" : L"<barline location=\"right\">");
    if (const wchar_t* style = BarStyleLine(code, left))
        AppendXmlLine(style);
    if (ending)
        AppendXmlFormat(left ? L"<ending type=\"start\" number=\"%s\"/>" : L"<ending type=\"stop\" number=\"%s\"/>",
                        EndingList(attr.endingPasses).c_str());
    if (left && code == kRepeatForward)
        AppendXmlLine(L"<repeat direction=\"forward\"/>");
    if (!left && code == kRepeatBackward)
        AppendXmlLine(L"<repeat direction=\"backward\"/>");
    AppendXmlLine(L"</barline>");
}

// The key of the staff at the start of the score: its first row's entry in
// the first system, or the staff record's when the score has no systems.
unsigned StartKey(int staff)
{
    if (SystemNode* first = GetSystemNode(0))
        if (const SystemStaffEntry* entry = FindRowEntry(first, static_cast<uint8_t>(staff), 0))
            return entry->key;
    return CurrentStaves[staff].startKey;
}

void WriteTime(const MeasureNode* node, PartState& part)
{
    // A pickup takes the time signature of the measure that follows it.
    const MeasureAttributes& attr = node->attr;
    const MeasureAttributes& meter = (attr.flags & kMeasurePickup) && node->next ? node->next->attr : attr;
    if (meter.beats == part.beats && meter.beatValue == part.beatValue)
        return;
    part.beats = meter.beats;
    part.beatValue = meter.beatValue;
    if (attr.flags & kMeasureMeterHidden)
        return;
    // The symbols stand for 4/4 and 2/2, but a measure may show one over
    // another meter (an import keeps what its document says): the beats are
    // always the measure's own, so that the measures keep their length.
    if (attr.timeSymbol == 'c')
        AppendXmlLine(L"  <time symbol=\"common\">");
    else if (attr.timeSymbol == 'C')
        AppendXmlLine(L"  <time symbol=\"cut\">");
    else
        AppendXmlLine(L"  <time>");
    AppendXmlFormat(L"    <beats>%d</beats>", meter.beats);
    AppendXmlFormat(L"    <beat-type>%d</beat-type>", meter.beatValue);
    AppendXmlLine(L"  </time>");
}

void WriteAttributes(int staff, const MeasureNode* node, bool first, PartState& part)
{
    const StaffRecord& record = CurrentStaves[staff];
    const int rows = XmlStaffRows(staff);
    AppendXmlLine(L"<attributes>");
    if (first) {
        AppendXmlFormat(L"  <divisions>%d</divisions>", CurrentDocument->header.ticksPerQuarter);
        AppendXmlLine(L"  <key>");
        AppendXmlFormat(L"    <fifths>%d</fifths>", XmlKeyFifths(StartKey(staff)));
        AppendXmlLine(L"  </key>");
    }
    WriteTime(node, part);
    if (first) {
        AppendXmlFormat(L"  <staves>%d</staves>", rows);
        for (int r = 0; r < rows; ++r)
            WriteXmlClef(r + 1, record.clef[r]);
        const bool tablature = record.kind == kStaffTablature;
        for (int r = 0; r < rows; ++r) {
            if (!tablature && record.size[r] == kStaffSizeNormal)
                continue;
            AppendXmlFormat(L"  <staff-details number=\"%d\">", r + 1);
            if (tablature)
                AppendXmlFormat(L"    <staff-lines>%d</staff-lines>", record.tablature.strings);
            switch (record.size[r]) {
            case 0: AppendXmlLine(L"    <staff-size>50</staff-size>"); break;
            case 1: AppendXmlLine(L"    <staff-size>80</staff-size>"); break;
            case 3: AppendXmlLine(L"    <staff-size>150</staff-size>"); break;
            default: break;
            }
            AppendXmlLine(L"  </staff-details>");
        }
        AppendXmlLine(L"  <transpose>");
        AppendXmlFormat(L"    <chromatic>%d</chromatic>", record.transpose);
        AppendXmlLine(L"  </transpose>");
    }
    AppendXmlLine(L"</attributes>");
}

// Moves the part to a time of the measure with a backup or a forward.
void MoveTo(int time, PartState& part)
{
    if (time < part.position) {
        AppendXmlLine(L"<backup>");
        AppendXmlFormat(L"  <duration>%d</duration>", part.position - time);
        AppendXmlLine(L"</backup>");
    } else if (time > part.position) {
        AppendXmlLine(L"<forward>");
        AppendXmlFormat(L"  <duration>%d</duration>", time - part.position);
        AppendXmlLine(L"</forward>");
    }
    part.position = time;
}

// Writes the staff's events of the measure; true when a note or rest was
// among them.
// Whether a note heads its chord: the first of the chord's notes that is not
// flagged a chord member, or, when all are flagged, the first. Only the head
// is written from the measure's walk; it writes the others after it.
bool HeadsItsChord(const uint8_t* note, MeasureNode* node)
{
    const uint8_t* first = nullptr;
    const uint8_t* firstUnflagged = nullptr;
    ForEachLive(node, [&](const uint8_t* other) {
        if (!InOneChord(note, other))
            return;
        if (!first)
            first = other;
        if (!firstUnflagged && !NoteIsChordMember(other))
            firstUnflagged = other;
    });
    return note == (firstUnflagged ? firstUnflagged : first);
}

// Whether an earlier key record of the measure changes another row of the
// staff to the same key at the same time: a MusicXML key holds for every row
// of its part, so that change is written once.
bool KeyWrittenForAnotherRow(const uint8_t* key, MeasureNode* node)
{
    return FindLive(node, [&](const uint8_t* other) {
               return other == key || (EventKind(other) == KindKey && EventStaff(other) == EventStaff(key) &&
                                       EventTime(other) == EventTime(key) && KeyCode(other) == KeyCode(key));
           }) != key;
}

bool WriteEvents(int staff, MeasureNode* node, int16_t index, int m, PartState& part)
{
    bool hasNotes = false;
    ForEachLive(node, [&](const uint8_t* record) {
        const uint8_t kind = EventKind(record);
        if (EventStaff(record) != staff || (kind == KindNote && !HeadsItsChord(record, node)) ||
            (kind == KindKey && KeyWrittenForAnotherRow(record, node)))
            return;
        MoveTo(EventTime(record), part);
        const int ends = WriteXmlAttributesAndDirections(record, index, kXmlNormal);
        if (ends >= 0)
            part.stops.push_front(DeferredStop{m + ends, record});
        if (kind == KindNote || kind == KindRest) {
            part.position += GetEventTicks(record);
            hasNotes = true;
        }
    });
    return hasNotes;
}

// The stops due in measure m, newest first, each at the time its end position
// gives in the measure's spaced width.
void WriteDeferredStops(const MeasureNode* node, int16_t index, int m, PartState& part)
{
    const int length = node->attr.measureTicks;
    const int width = node->attr.contentWidth;
    for (auto entry = part.stops.begin(); entry != part.stops.end() && FileStatus == kFileOk;) {
        if (entry->target != m) {
            ++entry;
            continue;
        }
        // A measure not spaced yet has no width to place the stop in: it
        // goes at the measure's end. A stop never leaves the measure.
        int time = length;
        if (width > 0)
            time = length * EvI16(entry->mark, kLineMarkEndX) / width;
        time = time < 0 ? 0 : time > length ? length : time;
        MoveTo(time, part);
        WriteXmlAttributesAndDirections(entry->mark, index, kXmlStop);
        entry = part.stops.erase(entry);
    }
}

// A rest of the whole measure on every row of a staff without notes or rests
// in it.
void WriteFillingRests(int staff, const MeasureNode* node, int16_t index, PartState& part)
{
    const int length = node->attr.measureTicks;
    for (int r = 1; r <= XmlStaffRows(staff) && FileStatus == kFileOk; ++r) {
        if (part.position != 0) {
            AppendXmlLine(L"<backup>");
            AppendXmlFormat(L"  <duration>%d</duration>", part.position);
            AppendXmlLine(L"</backup>");
        }
        AppendXmlLine(L"<note>");
        AppendXmlLine(L"  <rest/>");
        AppendXmlFormat(L"  <duration>%d</duration>", length);
        AppendXmlFormat(L"  <staff>%d</staff>", r);
        if (!PendingSpannerStarts.empty() || !PendingSpannerStops.empty()) {
            AppendXmlLine(L"  <notations>");
            WriteXmlSpannerStart();
            WriteXmlSpannerStop(index, r - 1, 0);
            AppendXmlLine(L"  </notations>");
        }
        AppendXmlLine(L"</note>");
        part.position = length;
    }
}

} // namespace

void WriteXmlPart(int staff)
{
    AppendXmlFormat(L"<part id=\"P%d\">", staff + 1);
    MeasureNode* first = DocumentMeasure(0);
    const bool pickupFirst = first && (first->attr.flags & kMeasurePickup);
    const int count = CurrentDocument->header.measureCount;
    PartState part;
    int m = 1;
    for (MeasureNode* node = first; node && m <= count && FileStatus == kFileOk; node = node->next, ++m) {
        const int16_t index = static_cast<int16_t>(m - 1);
        const MeasureAttributes& attr = node->attr;
        AppendXmlFormat(L"<measure %s number=\"%d\">", attr.flags & kMeasurePickup ? L"implicit=\"yes\"" : L"",
                        pickupFirst ? m - 1 : m);
        WriteBarline(attr, true);
        WriteAttributes(staff, node, m == 1, part);

        part.position = 0;
        const bool hasNotes = WriteEvents(staff, node, index, m, part);
        WriteDeferredStops(node, index, m, part);
        if (!hasNotes)
            WriteFillingRests(staff, node, index, part);
        WriteBarline(attr, false);
        AppendXmlLine(L"</measure>");
    }
    AppendXmlLine(L"</part>");
    // Spanners never reach into the next part.
    ResetXmlSpanners();
}
