// Horizontal positions of events: from times, and stretched when a measure's
// spaced width changes.

#include "model/ScoreModel.h"

#include "model/EventTypes.h"

int16_t StretchSpanStart = 0;
int16_t StretchSpanEnd = 0;

namespace {

template <typename Visit>
void ForEachLive(MeasureNode* node, Visit visit)
{
    if (!node)
        return;
    uint8_t* area = MeasureEvents(node);
    for (size_t offset = 0; size_t length = EventRecordAt(area, node->attr.capacity, offset); offset += length)
        if (!EventDeleted(area + offset))
            visit(area + offset);
}

bool IsMultiPointMark(const uint8_t* record)
{
    return EventKind(record) == KindMark && record[5] >= 25 && record[5] <= 55 && EventLength(record) >= 30;
}

// Stretches the points of a multi-point mark that lie in the measure
// `measureOffset` measures after the mark's own.
void StretchMarkPoints(uint8_t* mark, uint16_t measureOffset, int newWidth, int oldWidth, int shift)
{
    uint16_t count = EvU16(mark, 28);
    for (int i = 0; i < count && 30 + 4 * i + 4 <= EventLength(mark); ++i) {
        int at = 30 + 4 * i;
        if (EvU16(mark, at) == measureOffset)
            SetEvI16(mark, at + 2,
                     static_cast<int16_t>(StretchPosition(EvI16(mark, at + 2), newWidth, oldWidth, shift)));
    }
}

struct StretchFilter {
    uint16_t staff;
    uint16_t row;
    uint16_t voice;
    bool Passes(const uint8_t* r) const
    {
        return (staff == kNone16 || EventStaff(r) == staff) && (row == kNone16 || EventRow(r) == row) &&
               (voice == kNone16 || EventVoice(r) == voice);
    }
};

// Maps the positions of the measure's records (and of the previous measure's
// mark points that lie in it) from the old content span to the new one.
void StretchNeighbours(int16_t measure, const StretchFilter& filter, int oldLeft, int newLeft, int oldWidth,
                       int newWidth)
{
    StretchSpanStart = static_cast<int16_t>(oldLeft);
    StretchSpanEnd = static_cast<int16_t>(oldLeft + oldWidth);
    const int shift = newLeft - oldLeft;
    auto stretch = [&](uint8_t* r, int offset) {
        SetEvI16(r, offset, static_cast<int16_t>(StretchPosition(EvI16(r, offset), newWidth, oldWidth, shift)));
    };

    ForEachLive(DocumentMeasure(measure), [&](uint8_t* r) {
        if (!filter.Passes(r))
            return;
        switch (EventKind(r)) {
        case KindNote:
        case KindRawNote:
        case KindRest:
        case KindLyric:
        case KindTabNote:
        case KindClef:
        case KindChordSymbol:
            stretch(r, 10);
            break;
        case KindTie:
            stretch(r, 10);
            if (!(r[6] & 0x80))
                stretch(r, 12);
            break;
        case KindBeamGroup:
            stretch(r, 14);
            stretch(r, 16);
            break;
        case KindMark:
            if (IsMultiPointMark(r)) {
                StretchMarkPoints(r, 0, newWidth, oldWidth, shift);
            } else {
                // Measured from the left offset.
                int x = EvI16(r, 10) + oldLeft;
                SetEvI16(r, 10, static_cast<int16_t>(StretchTime(x, newWidth, oldWidth) - oldLeft));
            }
            break;
        default:
            break;
        }
    });
    ForEachLive(DocumentMeasure(static_cast<int16_t>(measure - 1)), [&](uint8_t* r) {
        if (filter.Passes(r) && IsMultiPointMark(r))
            StretchMarkPoints(r, 1, newWidth, oldWidth, shift);
    });
}

} // namespace

int StretchTime(int value, int newLength, int oldLength)
{
    if (value < StretchSpanStart)
        return value;
    if (value >= StretchSpanEnd)
        return value + (newLength - oldLength);
    if (oldLength == 0)
        return value;
    return StretchSpanStart + ((value - StretchSpanStart) * newLength + oldLength / 2) / oldLength;
}

int StretchPosition(int value, int newLength, int oldLength, int offset)
{
    return StretchTime(value, newLength, oldLength) + offset;
}

void PositionMeasureEvents(int16_t measure)
{
    MeasureNode* node = DocumentMeasure(measure);
    MeasureNode* next = node ? node->next : nullptr;
    ForEachLive(node, [&](uint8_t* r) {
        switch (EventKind(r)) {
        case KindNote:
        case KindRawNote:
        case KindRest:
            SetEvI16(r, 10, static_cast<int16_t>(TimeToMeasureX(EventTime(r), node)));
            break;
        case KindTie: {
            SetEvI16(r, 10, static_cast<int16_t>(TimeToMeasureX(EventTime(r), node)));
            uint16_t endTime = EvU16(r, 16);
            const MeasureNode* scale = endTime == 0 && next ? next : node;
            SetEvI16(r, 12, static_cast<int16_t>(TimeToMeasureX(endTime, scale)));
            break;
        }
        default:
            break;
        }
    });
}

void SetMeasureWidths(int16_t measure, int16_t spacedWidth, int8_t leftOffset, uint16_t timeWidth)
{
    MeasureNode* node = DocumentMeasure(measure);
    if (!node)
        return;
    int oldWidth = node->attr.contentWidth;
    int oldLeft = node->attr.leftOffset;
    node->attr.contentWidth = spacedWidth;
    node->attr.leftOffset = leftOffset;
    node->attr.timeWidth = timeWidth;
    if (oldWidth != 0)
        StretchNeighbours(measure, StretchFilter{kNone16, kNone16, kNone16}, oldLeft, leftOffset, oldWidth,
                          spacedWidth);
}

void StretchMeasureEvents(int16_t measure, uint16_t staff, uint16_t row, uint16_t voice, uint16_t fourth,
                          int oldWidth, int newWidth)
{
    (void)fourth;   // the staff, row and voice filters decide alone
    MeasureNode* node = DocumentMeasure(measure);
    if (!node)
        return;
    StretchNeighbours(measure, StretchFilter{staff, row, voice}, node->attr.leftOffset, node->attr.leftOffset,
                      oldWidth, newWidth);
}
