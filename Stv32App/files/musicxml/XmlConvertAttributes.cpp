// The passes over a measure as a whole: divisions, keys, time signatures and clefs of its
// attributes, the measure header, the barlines, and the shortening of a pickup measure.
#include "files/musicxml/XmlConversion.h"

#include "model/EventKinds.h"
#include "model/ScoreModel.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint8_t kTenorClef = 3;
constexpr int kWholeNoteTicks = 4 * kScoreTicksPerQuarter;

// Reader's sign codes.
constexpr int32_t kSignG = 0;
constexpr int32_t kSignF = 1;
constexpr int32_t kSignC = 2;
constexpr int32_t kSignPercussion = 3;
constexpr int32_t kSignTab = 4;

// The reader's symbol codes that have a sign of their own.
constexpr int32_t kSymbolCommon = 0;
constexpr int32_t kSymbolCut = 1;

// Staff record entry of the first system for a row of the staff, or null.
SystemStaffEntry* FirstSystemEntry(uint8_t staff, int row)
{
    SystemNode* first = GetSystemNode(0);
    const int index = GetStaffRowIndex(staff) + row;
    if (!first || !first->entries || index >= SystemEntryCount(first))
        return nullptr;
    return &first->entries[index];
}

void ConvertKey(XmlPartConversion& state, const MusicXmlKey& key, int16_t measure)
{
    // A key beyond seven flats or sharps has no code the program can show: it is left out.
    if (key.fifths == kNotGiven || key.fifths < -7 || key.fifths > 7)
        return;
    const uint16_t code = KeyCodeFromFifths(key.fifths);
    for (int r = 0; r < state.rows; ++r) {
        if (measure == 0) {
            if (SystemStaffEntry* entry = FirstSystemEntry(state.staff, r))
                entry->key = static_cast<uint8_t>(code);
        } else {
            InsertKeyRecord(measure, StaffRowByte(state.staff, r), static_cast<uint8_t>(code));
        }
        LayOutPageSystems(1);
    }
    state.keyCode = code;
}

void ConvertTime(XmlPartConversion& state, const MusicXmlTime& time)
{
    if (time.beats == kNotGiven)
        return;
    // The header keeps beats and beat note in a byte each; a zero byte would divide by zero.
    if ((time.beats & 0xFF) == 0 || (time.beatType & 0xFF) == 0)
        return;
    state.time.beats = time.beats;
    state.time.beatType = time.beatType;
    state.time.symbol = time.symbol;
    state.time.senzaMisura = time.senzaMisura;
}

void ConvertClef(XmlPartConversion& state, const MusicXmlClef& clef, int16_t measure)
{
    const int row = clef.number > 0 ? clef.number - 1 : 0;
    // A row the staff does not have has no clef and no entry of its own: such a clef is ignored.
    if (row >= state.rows)
        return;
    const uint8_t code = ClefCodeFrom(clef.sign, clef.line, clef.octaveChange);
    state.rowClefs[row] = code;
    const int32_t time = DivisionsToTicks(state, clef.timePosition);

    if (measure == 0) {
        if (SystemStaffEntry* entry = FirstSystemEntry(state.staff, row))
            entry->clef = code;
        CurrentStaves[state.staff].clef[row] = code;
    } else if (uint8_t* record = OpenEventSpace(measure, 0, kClefLength)) {
        // At the start of the measure in time, drawn where the document places it.
        MakeEventRecord(record, kClefLength, KindClef, code, 0, 0, StaffRowByte(state.staff, row));
        const int x = TimeToMeasureX(std::max(time, 0), DocumentMeasure(clef.measureIndex));
        SetEventX(record, static_cast<int16_t>(std::clamp(x, -32767, 32767)));
        SetEvU16(record, 12, code == kTenorClef ? 4 : 2);
    }
    LayOutPageSystems(1);
    state.furthestTime = std::max(state.furthestTime, time);
}

// Beat length and measure length from beats and beat note; the length stays within the ticks
// a measure's records can count.
void SetMeasureLength(MeasureAttributes& attr, int beats, int beatNote)
{
    const int beatTicks = kWholeNoteTicks / beatNote;
    const int length = std::min(beatTicks * beats, static_cast<int>(kMaxConvertedTicks));
    attr.measureTicks = static_cast<uint16_t>(length);
    attr.beatTicks = static_cast<uint16_t>(length / beats);
}

}  // namespace

int32_t DivisionsToTicks(const XmlPartConversion& state, double divisions)
{
    const double ticks = std::trunc(divisions * kScoreTicksPerQuarter / state.divisionsPerQuarter);
    if (ticks >= INT32_MAX)
        return INT32_MAX;
    if (ticks <= INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(ticks);
}

uint16_t KeyCodeFromFifths(int32_t fifths)
{
    return static_cast<uint16_t>(fifths > 0 ? fifths + 7 : -fifths);
}

uint8_t ClefCodeFrom(int32_t sign, int32_t line, int32_t octaveChange)
{
    const int32_t octave = octaveChange == kNotGiven ? 0 : octaveChange;
    switch (sign) {
    case kSignG:
        if (line == 2)
            return octave == 0 ? 0 : octave > 0 ? 4 : 5;
        break;
    case kSignF:
        if (line == 4 && octave <= 0)
            return octave == 0 ? 1 : 6;
        break;
    case kSignC:
        if (line == 3)
            return 2;
        if (line == 4)
            return 3;
        break;
    case kSignPercussion:
        return 7;
    case kSignTab:
        return 8;
    default:
        break;
    }
    return 0;
}

uint8_t BarlineStyleOf(const MusicXmlBarline& barline)
{
    // The repeat decides over the bar style.
    if (barline.repeatTimes != kNotGiven)
        return barline.repeatDirection == 1 ? 4 : 2;
    // By the reader's bar-style code: regular, dotted, dashed, heavy, light-light, light-heavy,
    // heavy-light, heavy-heavy, none.
    static const uint8_t kStyles[] = {0, 8, 8, 7, 3, 5, 1, 1, 255};
    if (barline.barStyle < 0 || barline.barStyle >= int32_t(sizeof kStyles))
        return 0;
    return kStyles[barline.barStyle];
}

void ConvertMeasureAttributes(XmlPartConversion& state, const MusicXmlMeasure& entry, int16_t measure)
{
    for (const MusicXmlAttributes& attributes : entry.attributes) {
        if (attributes.divisions > 0 && attributes.divisions < 16383)
            state.divisionsPerQuarter = attributes.divisions;
        ConvertKey(state, attributes.key, measure);
        ConvertTime(state, attributes.time);
        for (const MusicXmlClef& clef : attributes.clefs)
            ConvertClef(state, clef, measure);
    }
}

void WriteMeasureHeader(const XmlPartConversion& state, int16_t measure)
{
    MeasureNode* node = DocumentMeasure(measure);
    if (!node)
        return;
    MeasureAttributes& attr = node->attr;
    const uint8_t beatNote = static_cast<uint8_t>(state.time.beatType & 0xFF);
    const uint8_t beats = static_cast<uint8_t>(state.time.beats & 0xFF);
    attr.beatValue = beatNote;
    attr.beats = beats;
    SetMeasureLength(attr, beats, beatNote);
    attr.timeSymbol = state.time.symbol == kSymbolCommon ? 'c' : state.time.symbol == kSymbolCut ? 'C' : 0;
    if (state.time.senzaMisura)
        attr.flags |= kMeasureMeterHidden;
}

void ConvertBarlines(const MusicXmlMeasure& entry, int16_t measure)
{
    for (const MusicXmlBarline& barline : entry.barlines) {
        MeasureNode* node = DocumentMeasure(measure);
        if (!node)
            return;
        if (barline.location == L"left")
            node->attr.leftBarline = BarlineStyleOf(barline);
        else if (barline.location == L"right")
            node->attr.rightBarline = BarlineStyleOf(barline);
    }
}

void AdjustPickupMeasure(XmlPartConversion& state, const MusicXmlMeasure& entry, int16_t measure)
{
    if (!entry.implicit || state.furthestTime <= 0)
        return;
    MeasureNode* node = DocumentMeasure(measure);
    if (!node || node->attr.beatValue == 0)
        return;
    MeasureAttributes& attr = node->attr;
    const int64_t furthest = state.furthestTime;
    // Counted in the measure's own beat notes: a measure its content fills is no pickup.
    if (furthest / (kWholeNoteTicks / attr.beatValue) >= attr.beats)
        return;

    // The pickup takes as many beats as its content lasts; content that is not a whole number of
    // beats halves the beat note until it is, down to a 128th, beyond which the beats are rounded
    // up (a lone 128th takes one beat of a 128th).
    int beatNote = attr.beatValue;
    int64_t beats = 0;
    for (;;) {
        const int64_t beatTicks = std::max(kWholeNoteTicks / beatNote, 1);
        const int64_t whole = furthest / beatTicks;
        if (furthest % beatTicks == 0) {
            beats = whole;
            break;
        }
        if (beatNote > 64 || 2 * (whole + 1) > 255) {
            beats = whole + 1;
            break;
        }
        beatNote *= 2;
    }
    beats = std::clamp<int64_t>(beats, 1, 255);
    attr.beats = static_cast<uint8_t>(beats);
    attr.beatValue = static_cast<uint8_t>(beatNote);
    attr.flags |= kMeasurePickup;
    SetMeasureLength(attr, static_cast<int>(beats), beatNote);
    if (MeasureNode* next = DocumentMeasure(measure + 1))
        next->attr.flags |= kMeasureMeterHidden;
    CurrentDocument->header.numbering[0] |= 1;
    LayOutPageSystems(1);
}
