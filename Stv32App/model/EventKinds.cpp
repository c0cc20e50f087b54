// Look-ups in the table of event kinds.

#include "model/EventKinds.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// The row of every kind byte, the first row of the table that names it:
// looked up once per record on every walk over a score.
struct KindIndex {
    // Null for a byte that the table does not name.
    const EventKindRow* rows[256] = {};
    constexpr KindIndex()
    {
        for (const EventKindRow& row : kEventKinds) {
            if (!rows[row.kind])
                rows[row.kind] = &row;
        }
    }
};

// Built at compile time, so look-ups work even during the start-up of other static objects.
constexpr KindIndex g_kindIndex;

} // namespace

const EventKindRow* FindEventKind(uint8_t kind)
{
    return g_kindIndex.rows[kind];
}

// Always yields a row: the first whose range holds the code, else the table's last row, which
// therefore serves all codes outside every range.
const MarkCodeRow& FindMarkCode(uint8_t code)
{
    for (const MarkCodeRow& row : kMarkCodes) {
        if (code >= row.firstCode && code <= row.lastCode)
            return row;
    }
    return kMarkCodes[sizeof kMarkCodes / sizeof kMarkCodes[0] - 1];
}

size_t ShortestEventLength(const uint8_t* record, size_t available)
{
    // The kind and code lie within the first six bytes, so nothing is read from a shorter piece.
    if (available < 6)
        return kEventHeadLength;
    const EventKindRow* row = FindEventKind(EventKind(record));
    if (!row)
        return kEventHeadLength;
    switch (row->rule) {
    case EventLengthRule::BeamSegments:
        // Segment 0 shares the head's last two bytes.
        return std::max<size_t>(row->length, kBeamSegmentsAt + size_t(kBeamSegmentLength) * BeamSegmentCount(record));
    case EventLengthRule::MarkCode: {
        const MarkCodeRow& mark = FindMarkCode(MarkCode(record));
        size_t shortest = mark.length;
        // With pointCountAt 10 and a count of 3 the record needs 10 + 2 + 12 = 24 bytes. The count
        // is read only if its own two bytes are available; the result may exceed available, which
        // the caller has to compare.
        if (mark.pointCountAt && available >= mark.pointCountAt + 2u)
            shortest = std::max<size_t>(shortest, mark.pointCountAt + 2u + 4u * EvU16(record, mark.pointCountAt));
        return shortest;
    }
    default:
        return row->length;
    }
}

bool SwapEventWords(uint8_t* record, size_t length)
{
    return ForEachEventWord(record, length,
                            [record](size_t offset) { std::swap(record[offset], record[offset + 1]); });
}

// 0 means no style, which is unambiguous because offset 0 belongs to the record's head.
int EventStyleOffset(const uint8_t* record)
{
    const size_t length = EventLength(record);
    const EventKindRow* row = length >= 6 ? FindEventKind(EventKind(record)) : nullptr;
    if (!row)
        return 0;
    int at = row->styleAt;
    // For marks the code's row decides, not the kind's.
    if (row->rule == EventLengthRule::MarkCode)
        at = FindMarkCode(MarkCode(record)).styleAt;
    // All six bytes must fit: offset 12 is accepted in a record of 18 bytes but gives 0 in one of
    // 16.
    return at && static_cast<size_t>(at) + 6 <= length ? at : 0;
}

int EventTextOffset(const uint8_t* record)
{
    const size_t length = EventLength(record);
    const EventKindRow* row = length >= 6 ? FindEventKind(EventKind(record)) : nullptr;
    // Only the start of the text has to lie inside the record; its extent is not checked.
    return row && row->textAt && row->textAt < length ? row->textAt : 0;
}

int EventPoolIndexOffset(const uint8_t* record)
{
    const size_t length = EventLength(record);
    if (length < 6 || EventKind(record) != KindMark)
        return 0;
    const int at = FindMarkCode(MarkCode(record)).poolIndexAt;
    return at && static_cast<size_t>(at) + 2 <= length ? at : 0;
}

// Builds a zeroed record with its head filled in and returns its length; the other fields are left
// for the caller to set. extra adds room beyond the length the table gives. On failure it returns
// 0 and out is not written.
size_t MakeEventRecord(uint8_t* out, size_t capacity, uint8_t kind, uint8_t code, uint16_t time, uint8_t voice,
                       uint8_t staffRow, size_t extra)
{
    // The low three bits of kind play no part in the look-up.
    const EventKindRow* row = FindEventKind(kind & 0xF8);
    size_t length = row ? row->length : kEventHeadLength;
    // For this rule code is taken as the number of segments, each adding kBeamSegmentLength bytes.
    if (row && row->rule == EventLengthRule::BeamSegments)
        length += size_t(kBeamSegmentLength) * code;
    else if (row && row->rule == EventLengthRule::MarkCode)
        length = FindMarkCode(code).length;
    length += extra;
    // The length is stored in the single byte 3 and must be even, so 254 is the largest possible.
    if (!out || length > capacity || length > 254 || (length & 1))
        return 0;
    memset(out, 0, length);
    SetEventTime(out, time);
    SetEventKindAndVoice(out, kind, voice);
    out[3] = static_cast<uint8_t>(length);
    out[4] = staffRow;
    out[5] = code;
    return length;
}
