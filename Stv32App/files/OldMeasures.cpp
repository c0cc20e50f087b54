// Measures of older score files: the oldest record layout rebuilt into
// byte-length records, and the 16-bit fields of event records and measure
// headers of either layout swapped from the other byte order.

#include "files/OldScoreVersions.h"

#include <algorithm>
#include <cstring>

#include "files/ScoreFiles.h"
#include "model/EventKinds.h"
#include "model/EventTypes.h"

namespace {

// Oldest layout: the length byte holds words in its low five bits and three
// flag bits (picked, deleted, transient) in its top three.
constexpr uint8_t kOldWordMask = 0x1F;
constexpr uint8_t kOldFlagMask = 0xE0;
constexpr size_t kOldRecordHead = 10;      // time, kind, length, staff, code, two flag bytes, x
constexpr size_t kOldBeamEntry = 10;
constexpr size_t kBeamEntry = 16;
constexpr size_t kPreColourBeamHead = 14;  // the current 16-byte head less the colour bytes
constexpr size_t kLargestRecord = 254;     // lengths are one byte, and even
// Below 0x420: notes and raw notes of 22 bytes and text blocks of 32, with the
// colour bytes 24 and 34; widened on conversion.
constexpr size_t kOlderNoteLength = 24;
constexpr size_t kOlderTextBlockLength = 34;
constexpr uint16_t kFirstWideChordVersion = 0x210;

// Rebuilt length of a note, raw note or rest by its tie and slur groups
// (bits 7 and 6 of byte 12).
size_t GroupedLength(const uint8_t* record, size_t length, size_t bare)
{
    const uint8_t groups = length > 12 ? record[12] : 0;
    const int count = ((groups & 0x80) ? 1 : 0) + ((groups & 0x40) ? 1 : 0);
    if (count == 0)
        return bare;
    return count == 1 ? 24 : 26;
}

} // namespace

size_t OldMeasureHeaderLength(uint16_t version)
{
    if (version < kFirstSplitHeaderVersion)
        return 26;
    if (version < kFirstFullHeaderVersion)
        return 34;
    return 54;
}

uint16_t ReadOldMeasures(const uint8_t* area, size_t size, std::vector<uint8_t>* records)
{
    records->clear();
    size_t at = 0;
    while (at + 2 <= size) {
        const uint8_t* old = area + at;
        if (EventTime(old) == kEventListEnd)
            break;
        if (at + 4 > size)
            return kFileInvalidData;
        const size_t words = old[3] & kOldWordMask;
        if (words == 0)
            break;
        const size_t length = 2 * words;
        if (length < kOldRecordHead || at + length > size)
            return kFileInvalidData;

        std::vector<uint8_t> rebuilt;
        const uint8_t kind = EventKind(old);
        if (kind == KindBeamGroup) {
            const size_t count = old[5];
            if (count * kOldBeamEntry > length - 8)
                return kFileInvalidData;
            const size_t oldHead = length - count * kOldBeamEntry;
            const size_t entries = std::max<size_t>(count, 1);
            const size_t newLength = kPreColourBeamHead + kBeamEntry * entries;
            if (newLength > kLargestRecord)
                return kFileInvalidData;
            rebuilt.assign(newLength, 0);
            std::memcpy(rebuilt.data(), old, std::min(oldHead, kPreColourBeamHead));
            for (size_t i = 0; i < count; ++i)
                std::memcpy(rebuilt.data() + kPreColourBeamHead + kBeamEntry * i, old + oldHead + kOldBeamEntry * i,
                            kOldBeamEntry);
            rebuilt[5] = static_cast<uint8_t>(entries);
        } else {
            size_t newLength = length;
            if (kind == KindNote || kind == KindRawNote)
                newLength = GroupedLength(old, length, 22);
            else if (kind == KindRest)
                newLength = GroupedLength(old, length, 18);
            else if (kind == KindMidiData)
                newLength = 10;
            rebuilt.assign(newLength, 0);
            std::memcpy(rebuilt.data(), old, std::min(length, newLength));
        }
        rebuilt[3] = static_cast<uint8_t>(rebuilt.size());
        rebuilt[7] = static_cast<uint8_t>((rebuilt[7] & ~kOldFlagMask) | (old[3] & kOldFlagMask));
        if (records->size() + rebuilt.size() + 2 > kOldMeasureWorkArea)
            return kFileOutOfMemory;
        records->insert(records->end(), rebuilt.begin(), rebuilt.end());
        at += length;
    }
    return kFileOk;
}

size_t OlderEventShortest(const uint8_t* record, size_t available, uint16_t version)
{
    if (available < 6)
        return kEventHeadLength;
    // Lengths below are those of the layouts with the colour bytes.
    const size_t colour = version >= kFirstColourBytesVersion ? 0 : 2;
    const bool older = version < kFormatVersion;
    size_t shortest = 0;
    if (EventKind(record) == KindMark) {
        const MarkCodeRow& mark = FindMarkCode(MarkCode(record));
        shortest = mark.poolIndexAt && older ? kOlderTextBlockLength : mark.length;
        const size_t countAt = mark.pointCountAt - colour;
        if (mark.pointCountAt && available >= countAt + 2)
            shortest = std::max<size_t>(shortest, mark.pointCountAt + 2u + 4u * EvU16(record, int(countAt)));
    } else {
        shortest = ShortestEventLength(record, available);
        if (IsNoteOrRawNote(record) && older)
            shortest = kOlderNoteLength;
        else if (EventKind(record) == KindChordSymbol && version < kFirstWideChordVersion)
            shortest -= 2;
    }
    return shortest - colour;
}

bool SwapEventRecordFields(uint8_t* record, size_t length, uint16_t version)
{
    // The current layout: the fields of the table of event kinds.
    if (version >= kFirstColourBytesVersion)
        return SwapEventWords(record, length);

    // Layouts without the colour bytes.
    bool complete = true;
    auto swap = [&](size_t offset) {
        if (offset + 2 > length) {
            complete = false;
            return;
        }
        std::swap(record[offset], record[offset + 1]);
    };
    auto swapAll = [&](std::initializer_list<size_t> offsets) {
        for (size_t offset : offsets)
            swap(offset);
    };
    if (length < 4)
        return false;
    swap(0);
    const uint8_t kind = EventKind(record);
    const uint8_t code = length > 5 ? record[5] : 0;
    const bool split = version >= kFirstSplitHeaderVersion;
    switch (kind) {
    case KindTempo:
        swap(8);
        if (split)
            swap(10);
        break;
    case KindClef:
        if (split)
            swapAll({8, 10});
        break;
    case KindKey:
        if (split)
            swap(10);
        break;
    case KindTie:
        if (split)
            swapAll({8, 10});
        swap(14);
        break;
    case KindBeamGroup:
        for (size_t i = 0; i < code; ++i) {
            if (split)
                swapAll({12 + 16 * i, 14 + 16 * i, 26 + 16 * i});
            swap(18 + 16 * i);
        }
        break;
    case KindMark:
        if (code == 34) {
            if (split)
                swapAll({8, 10, 12, 14, 18});
            swapAll({20, 16});
            break;
        }
        if (split)
            swapAll({8, 10});
        if (code >= 25 && code <= 55)
            swapAll({12, 14, 16, 18, 20});
        if (code == 30) {
            swapAll({22, 24, 26, 28, 30});
        } else if (code == 33 || code == 35 || code == 41 || code == 43) {
            swap(22);
        } else if (code == 37) {
            swap(26);
            const size_t entries = length >= 28 ? EvU16(record, 26) : 0;
            for (size_t i = 0; i < entries && 32 + 4 * i <= length; ++i)
                swapAll({28 + 4 * i, 30 + 4 * i});
        } else if (code == 50) {
            swapAll({28, 30, 32, 34});
        } else if (code == 52) {
            swapAll({28, 30, 32});
        }
        break;
    case KindLyric:
        if (split)
            swap(8);
        if (version >= kFirstWideEntriesVersion)
            swapAll({10, 12, 14});
        break;
    case KindChordSymbol:
        if (split)
            swap(8);
        swap(12);
        break;
    case KindRest:
    case KindNote:
    case KindRawNote:
        if (split)
            swap(8);
        swap(14);
        break;
    case KindTabNote:
        swap(8);
        break;
    default:
        break;
    }
    return complete;
}
