// Horizontal positions of events: from times, and stretched when a measure's
// spaced width changes.

#include "model/ScoreModel.h"

#include "model/EventTypes.h"
#include "model/LiveEvents.h"

#include <vector>

int16_t StretchSpanStart = 0;
int16_t StretchSpanEnd = 0;

namespace {

// Graphic objects (mark codes 25 to 55 other than line marks) span a frame
// from a corner in their own measure (x at 14) to a corner a number of
// measures later (offset at 18, x at 20).
bool IsGraphicMark(const uint8_t* record)
{
    return EventKind(record) == KindMark && record[5] >= 25 && record[5] <= 55 && EventLength(record) >= 24 &&
           !IsLineMark(record);
}

// Stretches the points of a graphic mark that lie in the measure
// `measureOffset` measures after the mark's own. The fields behind the frame
// belong to the kind of object (a text block's style and pool index, a
// mark's font) and are left alone.
void StretchMarkPoints(uint8_t* mark, uint16_t measureOffset, int newWidth, int oldWidth, int shift)
{
    auto stretch = [&](int offset) {
        SetEvI16(mark, offset, static_cast<int16_t>(StretchPosition(EvI16(mark, offset), newWidth, oldWidth, shift)));
    };
    if (measureOffset == 0)
        stretch(14);
    if (EvU16(mark, 18) == measureOffset)
        stretch(20);
    if (mark[5] != kMarkPointList)
        return;
    uint16_t count = EventLength(mark) >= 30 ? EvU16(mark, 28) : 0;
    for (int i = 0; i < count && 30 + 4 * i + 4 <= EventLength(mark); ++i) {
        int at = 30 + 4 * i;
        if (EvU16(mark, at) == measureOffset)
            stretch(at + 2);
    }
}

// Beam groups: entry i (one per beam, the count in byte 5) starts at
// 14 + 16 i with its start x, end x at + 2 and its level and flags at + 8
// (entry 0 keeps the time of the group's last note at + 6); entry 0 is the
// main beam, whose ends are the group's first and last position.
constexpr uint8_t kBeamEntryStartsNext = 0x10;   // its start lies in the next measure
constexpr uint8_t kBeamEntryEndsNext = 0x20;     // its end lies in the next measure

// Stretches the entry ends of a beam group that lie in the stretched measure:
// for a group of the measure itself those not in the next measure, for a group
// of the previous measure those that are.
void StretchBeamEntries(uint8_t* group, bool ofPrevious, int newWidth, int oldWidth, int shift)
{
    for (int i = 0; i < group[5]; ++i) {
        int at = BeamSegmentAt(i);
        if (at + 4 > EventLength(group))
            break;
        uint8_t flags = at + kBeamSegmentLevel < EventLength(group) ? group[at + kBeamSegmentLevel] : 0;
        for (int end = 0; end < 2; ++end) {
            bool inNext = (flags & (end == 0 ? kBeamEntryStartsNext : kBeamEntryEndsNext)) != 0;
            if (inNext != ofPrevious)
                continue;
            int offset = at + 2 * end;
            SetEvI16(group, offset,
                     static_cast<int16_t>(StretchPosition(EvI16(group, offset), newWidth, oldWidth, shift)));
        }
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

// A line-mark point that follows a note: the field at `offset` (its start or
// end position) moves by `delta`.
struct AttachedPoint {
    uint8_t* mark;
    int offset;
    int delta;
};

bool IsAttached(const std::vector<AttachedPoint>& attached, const uint8_t* mark, int offset)
{
    for (const AttachedPoint& point : attached)
        if (point.mark == mark && point.offset == offset)
            return true;
    return false;
}

// Collects, before anything moves, the line-mark points attached to the
// measure's notes, rests and raw notes with the distance each note will move.
// A point attached to several notes (a chord) follows the first.
std::vector<AttachedPoint> CollectAttachedPoints(int16_t measure, const StretchFilter& filter, int newWidth,
                                                 int oldWidth, int shift)
{
    std::vector<AttachedPoint> attached;
    LineMarkSearch search;
    PrepareLineMarkSearch(&search, measure);
    ForEachLive(DocumentMeasure(measure), [&](uint8_t* r) {
        uint8_t kind = EventKind(r);
        if (!filter.Passes(r) || (kind != KindNote && kind != KindRawNote && kind != KindRest))
            return;
        int x = EventX(r);
        int delta = StretchPosition(x, newWidth, oldWidth, shift) - x;
        LineMarkRef refs[kMaxLineMarksAtNote];
        int count = CollectLineMarksAtNote(refs, r, measure, &search);
        for (int i = 0; i < count; ++i) {
            int offset = refs[i].end == 0 ? kLineMarkStartX : kLineMarkEndX;
            if (!IsAttached(attached, refs[i].mark, offset))
                attached.push_back({refs[i].mark, offset, delta});
        }
    });
    return attached;
}

// Line-mark points are kept from the left offset of the measure they lie in;
// one that no note carries follows the span.
void StretchLineMarkPoint(uint8_t* mark, int offset, int oldLeft, int newWidth, int oldWidth)
{
    SetEvI16(mark, offset, static_cast<int16_t>(StretchTime(EvI16(mark, offset) + oldLeft, newWidth, oldWidth) - oldLeft));
}

// Maps the positions of the measure's records (and of the previous measure's
// mark points, line-mark ends and beam entries that lie in it) from the old
// content span to the new one.
void StretchNeighbours(int16_t measure, const StretchFilter& filter, int oldLeft, int newLeft, int oldWidth,
                       int newWidth, int spanStart = 0)
{
    StretchSpanStart = static_cast<int16_t>(oldLeft + spanStart);
    StretchSpanEnd = static_cast<int16_t>(oldLeft + spanStart + oldWidth);
    const int shift = newLeft - oldLeft;
    auto stretch = [&](uint8_t* r, int offset) {
        SetEvI16(r, offset, static_cast<int16_t>(StretchPosition(EvI16(r, offset), newWidth, oldWidth, shift)));
    };

    const std::vector<AttachedPoint> attached = CollectAttachedPoints(measure, filter, newWidth, oldWidth, shift);
    // Points kept from the left offset keep their place against the notes
    // when the offset itself moves.
    for (const AttachedPoint& point : attached)
        SetEvI16(point.mark, point.offset, static_cast<int16_t>(EvI16(point.mark, point.offset) + point.delta - shift));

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
            StretchBeamEntries(r, false, newWidth, oldWidth, shift);
            break;
        case KindMark:
            if (IsGraphicMark(r)) {
                StretchMarkPoints(r, 0, newWidth, oldWidth, shift);
                break;
            }
            if (IsLineMark(r)) {
                if (!IsAttached(attached, r, kLineMarkStartX))
                    StretchLineMarkPoint(r, kLineMarkStartX, oldLeft, newWidth, oldWidth);
                if (LineMarkControlMeasure(r) == 0)
                    StretchLineMarkPoint(r, kLineMarkControlX, oldLeft, newWidth, oldWidth);
                if (LineMarkEndMeasure(r) == 0 && !IsAttached(attached, r, kLineMarkEndX))
                    StretchLineMarkPoint(r, kLineMarkEndX, oldLeft, newWidth, oldWidth);
                break;
            }
            // Measured from the left offset.
            SetEvI16(r, 10, static_cast<int16_t>(StretchTime(EvI16(r, 10) + oldLeft, newWidth, oldWidth) - oldLeft));
            break;
        default:
            break;
        }
    });
    ForEachLive(DocumentMeasure(static_cast<int16_t>(measure - 1)), [&](uint8_t* r) {
        if (!filter.Passes(r))
            return;
        if (IsGraphicMark(r)) {
            StretchMarkPoints(r, 1, newWidth, oldWidth, shift);
        } else if (IsLineMark(r)) {
            if (LineMarkControlMeasure(r) == 1)
                StretchLineMarkPoint(r, kLineMarkControlX, oldLeft, newWidth, oldWidth);
            if (LineMarkEndMeasure(r) == 1 && !IsAttached(attached, r, kLineMarkEndX))
                StretchLineMarkPoint(r, kLineMarkEndX, oldLeft, newWidth, oldWidth);
        } else if (EventKind(r) == KindBeamGroup && BeamContinues(r))
            StretchBeamEntries(r, true, newWidth, oldWidth, shift);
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
    // Stretched while the header still holds the old left offset, which the
    // line marks found at notes are measured from.
    if (oldWidth != 0)
        StretchNeighbours(measure, StretchFilter{kNone16, kNone16, kNone16}, oldLeft, leftOffset, oldWidth,
                          spacedWidth);
    node->attr.contentWidth = spacedWidth;
    node->attr.leftOffset = leftOffset;
    node->attr.timeWidth = timeWidth;
}

void StretchMeasureEvents(int16_t measure, uint16_t staff, uint16_t row, uint16_t voice, uint16_t start,
                          int oldWidth, int newWidth)
{
    MeasureNode* node = DocumentMeasure(measure);
    if (!node)
        return;
    const int spanStart = start == kNone16 ? 0 : static_cast<int16_t>(start);
    StretchNeighbours(measure, StretchFilter{staff, row, voice}, node->attr.leftOffset, node->attr.leftOffset,
                      oldWidth, newWidth, spanStart);
}
