// The chain of version converters: each brings the parts of an older file one
// step nearer the current layout and applies to the versions below its
// threshold, in a fixed order.

#include "files/OldScoreVersions.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "files/ScoreFiles.h"
#include "frame/Frame.h"
#include "model/EventTypes.h"
#include "model/ScoreModel.h"

namespace {

// A record keeps its length in the single byte 3, and rebuilt lengths must be even, so 254 is the
// largest length that fits.
constexpr size_t kLargestRecord = 254;

// Measure attribute offsets (node offset less 6).
constexpr size_t kAttrLeftOffset = 17 - 6;
constexpr size_t kAttrLeftBarline = 18 - 6;
constexpr size_t kAttrRightBarline = 19 - 6;
constexpr size_t kAttrWidth = 22 - 6;
constexpr size_t kAttrNibbles = 25 - 6;
constexpr size_t kAttrPosition = 26 - 6;
constexpr size_t kAttrWeight = 30 - 6;
constexpr size_t kAttrSymbol = 32 - 6;
// The field changes meaning along the chain: ConvertMeasureCounts reads a measure number here and
// leaves the count of extra measures in its place.
constexpr size_t kAttrExtraMeasures = 36 - 6;
constexpr size_t kAttrUsedWidth = 38 - 6;
constexpr size_t kAttrEndingValue = 40 - 6;
constexpr size_t kAttrEndingByte = 42 - 6;
constexpr size_t kAttrEndingLast = 43 - 6;

// System node offsets from its byte 6.
constexpr size_t kSystemLeftIndent = 8 - 6;
constexpr size_t kSystemFirstMeasure = 16 - 6;
constexpr size_t kSystemMeasureCount = 18 - 6;
// Size of the fixed part of a system. The row entries follow it, so it is an offset into the same
// bytes as the ones above.
constexpr size_t kSystemEntries = 26;

using RecordVisitor = std::function<void(uint8_t* record, size_t length)>;
// Produces the new form of a record into `out` (left empty: the record stays
// as it is). False when the new record cannot be made.
using RecordRebuilder = std::function<bool(const uint8_t* record, size_t length, std::vector<uint8_t>& out)>;

// Walks the records by their own length bytes and stops at a zero length or when fewer than four
// bytes remain. The step to the next record reads byte 3 after the visit, so a visitor may edit a
// record in place but must leave its length alone.
void ForEachRecord(OldMeasure& measure, const RecordVisitor& visit)
{
    std::vector<uint8_t>& events = measure.events;
    for (size_t at = 0; at + 4 <= events.size() && events[at + 3]; at += events[at + 3])
        visit(events.data() + at, events[at + 3]);
}

// Builds the new event area beside the old one and swaps it in only when every record has been
// accepted, so a false result leaves this measure's events unchanged. Growing the records in place
// would invalidate the pointers handed to the rebuilder.
bool RebuildRecords(OldMeasure& measure, const RecordRebuilder& rebuild)
{
    std::vector<uint8_t> result;
    result.reserve(measure.events.size());
    const std::vector<uint8_t>& events = measure.events;
    std::vector<uint8_t> made;
    for (size_t at = 0; at + 4 <= events.size() && events[at + 3]; at += events[at + 3]) {
        const size_t length = events[at + 3];
        made.clear();
        if (!rebuild(events.data() + at, length, made))
            return false;
        // An empty result means the rebuilder had nothing to change, and the old bytes are copied
        // as they are.
        if (made.empty()) {
            result.insert(result.end(), events.begin() + at, events.begin() + at + length);
            continue;
        }
        if (made.size() > kLargestRecord || (made.size() & 1))
            return false;
        // The length byte is set here for every remade record, so rebuilders can copy the old
        // header without correcting it.
        made[3] = static_cast<uint8_t>(made.size());
        result.insert(result.end(), made.begin(), made.end());
    }
    // Two bytes of the capacity stay free behind the last record.
    if (result.size() + 2 > kMaxEventAreaCapacity)
        return false;
    measure.events.swap(result);
    return true;
}

bool IsMark(const uint8_t* record) { return EventKind(record) == KindMark; }

// Runs the steps on the caller's parts in place. The version is copied once and never raised, so
// every threshold is tested against the version the file came with, not against the layout reached
// so far.
class ConverterChain {
public:
    explicit ConverterChain(OlderScoreParts* parts) : parts_(*parts), version_(parts->info.version) {}

    uint16_t Run()
    {
        // The order is part of the conversion. System entries supply the position and width that
        // ConvertMeasureOffsets splits, and both rescaling steps need the used width it derives.
        // Steps before the colour bytes use the short record offsets; those after it find
        // everything from byte 8 on two bytes further.
        if (version_ < kFirstOrderedSystemsVersion)
            ConvertOldSystemEntries();
        if (version_ < 0x29D)
            ConvertMeasureOffsets();
        if (version_ < 0x203)
            RescaleOldMarks();
        if (version_ < 0x210 && !WidenChordSymbols())
            return kFileOutOfMemory;
        if (version_ < kFirstSplitHeaderVersion)
            RescaleOldEventPositions();
        if (version_ < 0x299)
            ConvertLyricHyphens();
        if (version_ < kFirstRowsVersion) {
            ClearRowBits();
            NumberSystemRows();
        }
        if (version_ < kFirstWideEntriesVersion)
            FillRowLinePositions();
        if (version_ < 0x29F)
            ConvertPlaybackDefaults();
        if (version_ < 0x300)
            ClearMeasureSymbols();
        if (version_ < 0x301)
            RemapMarkCodes();
        if (version_ < 0x302)
            ConvertMeasureCounts();
        if (version_ < kFirstFullHeaderVersion)
            SplitMeasureNibbles();
        if (version_ < kFirstColourBytesVersion) {
            ResetStaffMidiBytes();
            if (!InsertEventColourBytes())
                return kFileOutOfMemory;
            RemapNoteFlags();
        }
        if (version_ < kFormatVersion && !WidenTextBlocksAndNotes())
            return kFileOutOfMemory;
        // Every older layout, 0x420 below revision 3 included, kept 8-bit texts.
        if (!WidenEventTexts())
            return kFileOutOfMemory;
        // This step and the text widening have no version test, so the chain must run just once
        // over the same parts: a second run would move the curve points again.
        ConvertCurveMiddlePoints();
        return kFileOk;
    }

private:
    OldMeasure* Measure(size_t index)
    {
        return index < parts_.measures.size() ? &parts_.measures[index] : nullptr;
    }

    void EachRecord(const RecordVisitor& visit)
    {
        for (OldMeasure& measure : parts_.measures)
            ForEachRecord(measure, visit);
    }

    // Stops at the first measure that fails. Measures before it stay rebuilt, so after false the
    // parts hold a mixture of layouts and Run gives up.
    bool EachRebuilt(const RecordRebuilder& rebuild)
    {
        for (OldMeasure& measure : parts_.measures)
            if (!RebuildRecords(measure, rebuild))
                return false;
        return true;
    }

    // The measures of the oldest systems take their position, width and
    // barline bytes from the system's own measure entries.
    void ConvertOldSystemEntries()
    {
        for (size_t s = 0; s < parts_.systems.size(); ++s) {
            const std::vector<uint8_t>& system = parts_.systems[s];
            const std::vector<uint8_t>& entries = parts_.systemMeasureEntries[s];
            // The index is read as unsigned, so that a first measure above 32767 does not turn
            // negative.
            const size_t first = static_cast<uint16_t>(EvI16(system.data(), kSystemFirstMeasure));
            // Only whole 8-byte entries count; a shorter remainder is ignored. Entry k belongs to
            // measure first + k, and the loop ends early when the score has no such measure.
            for (size_t k = 0; 8 * k + 8 <= entries.size(); ++k) {
                OldMeasure* measure = Measure(first + k);
                if (!measure)
                    break;
                const uint8_t* entry = entries.data() + 8 * k;
                PutLittle32(measure->attr + kAttrPosition, EvI16(entry, 0));
                PutLittle16(measure->attr + kAttrWidth, EvI16(entry, 2));
                PutLittle16(measure->attr + kAttrWeight, 200);
                measure->attr[kAttrLeftOffset] = entry[5];
                measure->attr[kAttrLeftBarline] = entry[6];
                measure->attr[kAttrRightBarline] = entry[7];
            }
        }
    }

    // Older measures counted their content from the system's left edge.
    void ConvertMeasureOffsets()
    {
        // Marks the measures already handled as the start of a system. A measure named by two
        // systems is converted only for the first of them, since a second pass would take its new
        // position for an old one.
        std::vector<bool> firstOfSystem(parts_.measures.size(), false);
        for (const std::vector<uint8_t>& system : parts_.systems) {
            const size_t first = static_cast<uint16_t>(EvI16(system.data(), kSystemFirstMeasure));
            OldMeasure* measure = Measure(first);
            if (!measure || firstOfSystem[first])
                continue;
            firstOfSystem[first] = true;
            uint8_t* a = measure->attr;
            // With an indent of 40 the base is 42. A measure stored at 50 with width 200 gets left
            // offset 8, position 42, used width 200 and width 208.
            const int32_t base = EvI16(system.data(), kSystemLeftIndent) + 2;
            const int32_t x = static_cast<int32_t>(a[kAttrPosition] | (a[kAttrPosition + 1] << 8) |
                                                   (a[kAttrPosition + 2] << 16) |
                                                   (uint32_t(a[kAttrPosition + 3]) << 24));
            const int8_t left = static_cast<int8_t>(static_cast<uint8_t>(x - base));
            a[kAttrLeftOffset] = static_cast<uint8_t>(left);
            PutLittle32(a + kAttrPosition, base);
            const int16_t width = EvI16(a, kAttrWidth);
            PutLittle16(a + kAttrUsedWidth, width);
            PutLittle16(a + kAttrWidth, width + left);
        }
        // In the other measures the width already includes the left offset, so only the used width
        // is derived: 208 less 8 gives 200. Both branches leave width = used width + left offset.
        for (size_t m = 0; m < parts_.measures.size(); ++m) {
            if (firstOfSystem[m])
                continue;
            uint8_t* a = parts_.measures[m].attr;
            PutLittle16(a + kAttrUsedWidth, EvI16(a, kAttrWidth) - static_cast<int8_t>(a[kAttrLeftOffset]));
        }
    }

    static bool IsOldScaledMark(uint8_t code) { return code < 11 || (code >= 34 && code <= 43); }

    // Converts byte 8 of the old scaled marks from a fraction of the used width to a fraction of
    // the whole width, and sets the top bit of their code.
    void RescaleOldMarks()
    {
        for (OldMeasure& measure : parts_.measures) {
            const int used = EvI16(measure.attr, kAttrUsedWidth);
            const int left = static_cast<int8_t>(measure.attr[kAttrLeftOffset]);
            const int width = EvI16(measure.attr, kAttrWidth);
            ForEachRecord(measure, [&](uint8_t* r, size_t length) {
                if (!IsMark(r) || length < 10 || !IsOldScaledMark(r[5]))
                    return;
                r[5] |= 0x80;
                // The code bit is set even for a measure without a positive width; only the
                // position is left alone, because the width is the divisor below.
                if (width <= 0)
                    return;
                // With used width 200, left offset 8 and width 208, a stored 128 lies at 92 + 8 +
                // 8 = 108 points, which gives 108 * 256 / 208 = 132. The result is then held
                // within the range of one byte.
                const int scaled = ((used - 16) * r[8] / 256 + left + 8) * 256 / width;
                r[8] = static_cast<uint8_t>(std::min(255, std::max(0, scaled)));
            });
        }
    }

    bool WidenChordSymbols()
    {
        // Chord symbols gain two zero bytes at their end. For other kinds the output stays empty,
        // which keeps them as they are.
        return EachRebuilt([](const uint8_t* r, size_t length, std::vector<uint8_t>& out) {
            if (EventKind(r) == KindChordSymbol) {
                out.assign(r, r + length);
                out.resize(length + 2, 0);
            }
            return true;
        });
    }

    // Positions stored as 1/256 of the measure's used width become points.
    void RescaleOldEventPositions()
    {
        for (OldMeasure& measure : parts_.measures) {
            const int used = EvI16(measure.attr, kAttrUsedWidth);
            auto rescale = [&](uint8_t* r, size_t length, size_t offset) {
                // One byte is read and two are written, so the byte after the old fraction is
                // overwritten. The 16 leaves 8 points at either side: with used width 200, 0
                // becomes 8, 128 becomes 100 and 255 becomes 191.
                if (offset + 2 <= length)
                    PutLittle16(r + offset, (used - 16) * r[offset] / 256 + 8);
            };
            ForEachRecord(measure, [&](uint8_t* r, size_t length) {
                switch (EventKind(r)) {
                case KindNote:
                case KindRest:
                case KindRawNote:
                case KindClef:
                case KindMark:
                    rescale(r, length, 8);
                    break;
                case KindTie:
                    rescale(r, length, 8);
                    rescale(r, length, 10);
                    break;
                case KindBeamGroup:
                    // Byte 5 gives the number of 16-byte elements, each with two positions.
                    // Elements beyond the record's length are skipped by the check in rescale.
                    for (size_t i = 0; i < r[5]; ++i) {
                        rescale(r, length, 12 + 16 * i);
                        rescale(r, length, 14 + 16 * i);
                    }
                    break;
                default:
                    break;
                }
            });
        }
    }

    // Lyric syllables: bit 1 of byte 6 (hyphen before) only on extenders,
    // bit 0 (hyphen after) from the next syllable of the verse.
    void ConvertLyricHyphens()
    {
        const size_t textAt = 18;
        // The latest syllable for each pair of staff and voice, carried across measures so that a
        // word may run over a barline. The pointers stay valid because this step edits bytes and
        // never resizes an event area.
        std::vector<uint8_t*> last(64 * 8, nullptr);
        for (OldMeasure& measure : parts_.measures) {
            ForEachRecord(measure, [&](uint8_t* r, size_t length) {
                if (EventKind(r) != KindLyric || length < 8)
                    return;
                // An extender is a syllable whose whole text is a single underscore.
                const bool extender = length >= textAt + 2 && r[textAt] == '_' && r[textAt + 1] == 0;
                if (!extender)
                    r[6] &= ~0x02;
                // Bit 0 of a syllable can be settled only when its successor is met, and by then
                // the successor's bit 1 has been cleaned. The last syllable of each verse has no
                // successor and keeps the bit 0 it was stored with.
                uint8_t*& previous = last[EventStaff(r) * 8 + EventVoice(r)];
                if (previous) {
                    if (r[6] & 0x02)
                        previous[6] |= 0x01;
                    else
                        previous[6] &= ~0x01;
                }
                previous = r;
            });
        }
    }

    void ClearRowBits()
    {
        parts_.header[61] |= 0x10;
        EachRecord([](uint8_t* r, size_t length) {
            // Clears the top two bits of byte 4 and keeps the lower six.
            r[4] &= 0x3F;
            if (IsMark(r) && (r[5] == 40 || r[5] == 42) && length >= 26)
                PutLittle16(r + 24, 2);
        });
    }

    void NumberSystemRows()
    {
        for (std::vector<uint8_t>& system : parts_.systems) {
            // Rows are counted from the system's size, which must be at least the 26 fixed bytes
            // because the subtraction is unsigned. An incomplete entry at the end is not counted.
            const size_t rows = (system.size() - kSystemEntries) / sizeof(SystemStaffEntry);
            for (size_t row = 0; row < rows; ++row) {
                uint8_t* entry = system.data() + kSystemEntries + sizeof(SystemStaffEntry) * row;
                entry[7] = 0;
                entry[8] = static_cast<uint8_t>(row);
            }
        }
    }

    // The verse lines of each row entry below the lyric reference line.
    void FillRowLinePositions()
    {
        // A file without settings takes the spacing from the preferences.
        const int verseSpacing = parts_.settings ? parts_.settings->lyricStyle.word5
                                                 : PreferenceTextStyles[kPrefLyric].word5;
        // Every row is taken as a five-line staff.
        const int halfLines = (5 + 1) / 2;
        for (std::vector<uint8_t>& system : parts_.systems) {
            const size_t rows = (system.size() - kSystemEntries) / sizeof(SystemStaffEntry);
            for (size_t row = 0; row < rows; ++row) {
                uint8_t* entry = system.data() + kSystemEntries + sizeof(SystemStaffEntry) * row;
                // The product is formed before the division, so rounding does not add up: with a
                // spacing of 10, verses 0 to 3 lie 0, 3, 6 and 10 below the reference in byte 5.
                for (int i = 0; i < 8; ++i)
                    entry[22 + i] = static_cast<uint8_t>(static_cast<int8_t>(entry[5]) - verseSpacing * i / halfLines);
            }
        }
    }

    void ConvertPlaybackDefaults()
    {
        if (parts_.settings)
            SetDefaultPlaybackSettings(*parts_.settings);
    }

    // The packed measure symbol of older files is dropped rather than read
    // as a coda phrase.
    void ClearMeasureSymbols()
    {
        for (OldMeasure& measure : parts_.measures)
            std::memset(measure.attr + kAttrSymbol, 0, 4);
    }

    void RemapMarkCodes()
    {
        EachRecord([](uint8_t* r, size_t length) {
            if (!IsMark(r) || length < 6)
                return;
            // The tests must stay exclusive. 172 becomes 181, which itself lies in the last range
            // and would move on to 230 if tested again. 173 to 177 become 191 to 195, and 178 to
            // 193 become 227 to 242. InsertEventColourBytes later lowers these codes by 6.
            uint8_t& code = r[5];
            if (code == 172)
                code = 181;
            else if (code >= 173 && code <= 177)
                code = static_cast<uint8_t>(code + 18);
            else if (code >= 178 && code <= 193)
                code = static_cast<uint8_t>(code + 49);
        });
    }

    void ConvertMeasureCounts()
    {
        if (parts_.settings) {
            ScoreSettings& s = *parts_.settings;
            s.tieOffsetY = 3;
            s.compressedRestWidth = 80;
            s.showHide = 0;
            for (int16_t& spacing : s.measureSpacing)
                spacing = 2;
        }
        // Files below this version receive the new settings only; their measure fields are not
        // read as numbers.
        if (version_ < kFirstSplitHeaderVersion || parts_.measures.empty())
            return;
        std::vector<int> numbers;
        for (const OldMeasure& measure : parts_.measures)
            numbers.push_back(static_cast<uint16_t>(EvI16(measure.attr, kAttrExtraMeasures)));
        // The gap between neighbouring numbers gives the extra measures: 1, 2, 6, 7 yields 0, 3, 0
        // for the first three. Repeated or falling numbers give 0.
        for (size_t m = 0; m + 1 < parts_.measures.size(); ++m)
            PutLittle16(parts_.measures[m].attr + kAttrExtraMeasures, std::max(0, numbers[m + 1] - numbers[m] - 1));
        OldMeasure& last = parts_.measures.back();
        int extra = 0;
        bool found = false;
        // The last measure has no successor to compare with, so its count comes from its first
        // rest with 2 in the high half of byte 5. A byte 13 of 4 means 3 extra measures; without
        // such a rest the count is 0.
        ForEachRecord(last, [&](uint8_t* r, size_t length) {
            if (found || EventKind(r) != KindRest || length < 14 || (r[5] >> 4) != 2)
                return;
            found = true;
            extra = std::max(0, r[13] - 1);
        });
        PutLittle16(last.attr + kAttrExtraMeasures, extra);
    }

    void SplitMeasureNibbles()
    {
        for (OldMeasure& measure : parts_.measures) {
            uint8_t* a = measure.attr;
            // The packed byte is saved first because its place is reused below. For example, 0x23
            // gives ending value 3 and ending byte 2.
            const uint8_t packed = a[kAttrNibbles];
            PutLittle16(a + kAttrEndingValue, packed & 0x0F);
            a[kAttrEndingByte] = static_cast<uint8_t>(packed >> 4);
            a[kAttrNibbles] = 1;
            a[kAttrEndingLast] = 0;
        }
    }

    void ResetStaffMidiBytes()
    {
        for (StaffRecord& staff : parts_.staves) {
            staff.bankMsb[0] = 0;
            staff.drumMap = -1;
            staff.midiFlags = 15;
        }
    }

    // Only versions 0x261 and 0x262 draw on the file's colour table: notes, rests, beams and ties
    // by voice from index 6, marks and texts from index 4. All other versions and kinds get 0.
    uint8_t EventColour(const uint8_t* r) const
    {
        if (version_ != 0x261 && version_ != 0x262)
            return 0;
        switch (EventKind(r)) {
        case KindNote:
        case KindRest:
        case KindRawNote:
        case KindBeamGroup:
        case KindTie:
            return parts_.colors[6 + EventVoice(r)];
        case KindMark:
        case KindLyric:
        case KindChordSymbol:
            return parts_.colors[4];
        default:
            return 0;
        }
    }

    bool InsertEventColourBytes()
    {
        return EachRebuilt([this](const uint8_t* r, size_t length, std::vector<uint8_t>& out) {
            // The colour and a zero byte go in at offset 8, so bytes 0 to 7 keep their place and
            // everything later moves by two. The record must have at least 8 bytes, and an even
            // length stays even.
            out.assign(r, r + 8);
            out.push_back(EventColour(r));
            out.push_back(0);
            out.insert(out.end(), r + 8, r + length);
            // Codes above 177 move down by 6, except 255. This expects the codes RemapMarkCodes
            // has produced: 181 becomes 175, and 227 becomes 221.
            if (IsMark(r) && out[5] > 177 && out[5] != 255)
                out[5] = static_cast<uint8_t>(out[5] - 6);
            return true;
        });
    }

    // Copies bit 7 of a note's byte 5 to bit 3 of byte 22, and clears that bit 7 in rests. Byte 22
    // is counted with the colour bytes in place, so this must follow their insertion.
    void RemapNoteFlags()
    {
        EachRecord([this](uint8_t* r, size_t length) {
            if (EventKind(r) == KindNote && version_ >= 0x180 && length > 22)
                r[22] = static_cast<uint8_t>((r[22] & ~0x08) | ((r[5] & 0x80) ? 0x08 : 0));
            else if (EventKind(r) == KindRest)
                r[5] &= 0x7F;
        });
    }

    bool WidenTextBlocksAndNotes()
    {
        if (!EachRebuilt([](const uint8_t* r, size_t length, std::vector<uint8_t>& out) {
                if (IsMark(r) && r[5] == kMarkTextBlock && length == 34) {
                    out.assign(r, r + length);
                    out.resize(kTextBlockLength, 0);
                    // Four 32-bit values are set to 1, then the low two bits of the first are
                    // cleared, so it ends as 0 and the other three stay 1. The clearing has to
                    // come after the loop.
                    for (int i = 0; i < 4; ++i)
                        PutLittle32(out.data() + 34 + 4 * i, 1);
                    out[50] = 1;
                    out[34] &= ~0x03;
                } else if (IsNoteOrRawNote(r) && length < kNoteLength) {
                    // Shorter notes are padded with zeros to the full length; longer ones are kept
                    // unchanged.
                    out.assign(r, r + length);
                    out.resize(kNoteLength, 0);
                }
                return true;
            }))
            return false;
        // A final measure with no right barline code is given code 5; a code already present is
        // kept.
        if (!parts_.measures.empty() && parts_.measures.back().attr[kAttrRightBarline] == 0)
            parts_.measures.back().attr[kAttrRightBarline] = 5;
        return true;
    }

    // 8-bit texts of chord symbols (at 16) and lyrics (at 20) become UTF-16.
    bool WidenEventTexts()
    {
        const bool otherOrder = parts_.info.otherOrder;
        return EachRebuilt([otherOrder](const uint8_t* r, size_t length, std::vector<uint8_t>& out) {
            size_t textAt = 0;
            if (EventKind(r) == KindChordSymbol)
                textAt = 16;
            else if (EventKind(r) == KindLyric)
                textAt = 20;
            if (!textAt || length <= textAt)
                return true;
            const size_t room = length - textAt;
            // The extra unit leaves space for an end mark even when the old text fills its whole
            // room.
            std::vector<wchar_t> wide(room + 1);
            const size_t units = WidenOldText(r + textAt, room, wide.data(), room + 1, otherOrder);
            out.assign(r, r + textAt);
            // The loop includes the unit after the counted ones, so the end mark is stored too.
            // Two characters take 6 bytes, low byte first, and a lyric record becomes 26 bytes
            // long.
            for (size_t i = 0; i <= units; ++i) {
                out.push_back(static_cast<uint8_t>(wide[i]));
                out.push_back(static_cast<uint8_t>(wide[i] >> 8));
            }
            // A text that no longer fits one record is not shortened; it makes the whole
            // conversion fail. A lyric has 234 bytes after its header, enough for 116 units and
            // the end mark.
            return out.size() <= kLargestRecord;
        });
    }

    // A curve's middle point beyond both ends on one side moves outwards by
    // half its distance from the nearer end.
    void ConvertCurveMiddlePoints()
    {
        EachRecord([](uint8_t* r, size_t length) {
            if (!IsMark(r) || length < 24)
                return;
            const uint8_t code = r[5];
            if (code != 33 && code != 35 && code != 41 && code != 43 && code != 48)
                return;
            // The offsets are those of the layout with colour bytes. With ends 10 and 20, a middle
            // of 40 is 20 beyond the nearer end and moves to 50; a middle of -10 moves to -20. A
            // middle level with an end or between the two stays.
            const int a = EvI16(r, 12), middle = EvI16(r, 16), b = EvI16(r, 22);
            if (middle > a && middle > b) {
                const int nearer = std::max(a, b);
                PutLittle16(r + 16, middle + (middle - nearer) / 2);
            } else if (middle < a && middle < b) {
                const int nearer = std::min(a, b);
                PutLittle16(r + 16, middle - (nearer - middle) / 2);
            }
        });
    }

    OlderScoreParts& parts_;
    uint16_t version_;
};

} // namespace

// Converts the parts in place and returns kFileOk, kFileInvalidData for null, or kFileOutOfMemory
// when a rebuilding step fails. That last code also covers records or event areas that grow too
// large, and the parts are then only partly converted.
uint16_t RunOldVersionConverters(OlderScoreParts* parts)
{
    if (!parts)
        return kFileInvalidData;
    return ConverterChain(parts).Run();
}
