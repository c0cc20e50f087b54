// Slur marks: the side a slur takes from its notes' stems, the places of its
// ends on the notes, the height and lean of its curve, and its insertion;
// following a moved note.

#include "editing/Editing.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "model/EventTypes.h"
#include "model/LiveEvents.h"
#include "model/ScoreModel.h"

namespace {

constexpr uint8_t kMarkSlur = 33;
// The size in bytes of a slur record, stored in its length byte and used for each copy and
// insertion of it.
constexpr uint8_t kSlurLength = 28;
constexpr uint8_t kBeamedBits = 0x18;
constexpr uint8_t kArticulationAbove = 0x80;
constexpr uint8_t kArticulationBelow = 0x40;
constexpr uint8_t kArticulationDistance = 0x1F;
// An articulation this close to a slur end pushes the end out past it.
constexpr int kArticulationReach = 3;
// The arch heights by the distance between the ends.
constexpr int kShortSlur = 45, kMediumSlur = 96, kLongSlur = 198;
// The lean of the peak grows with the ends' height difference up to this.
constexpr int kMostLean = 8;

// Rests are shorter than the stem byte: they count as stemless with the stem up.
bool StemDown(const uint8_t* r)
{
    return EventLength(r) > 20 && NoteStemDown(r);
}

bool HasStem(const uint8_t* r)
{
    return EventLength(r) > 20 && (r[20] & kStemNone) == 0;
}

// A stored length of 0 stands for the default of 7 staff positions.
int StemLength(const uint8_t* r)
{
    const int length = r[20] & kStemLengthMask;
    return length ? length : 7;
}

// Returns null for an index outside the document, so the width helpers below give 0 there and
// loops over measures can stop on it.
MeasureNode* MeasureAt(int index)
{
    return index >= 0 && CurrentDocument && index < CurrentDocument->header.measureCount ? DocumentMeasure(index)
                                                                                           : nullptr;
}

int SpacedWidth(int measure)
{
    const MeasureNode* node = MeasureAt(measure);
    return node ? node->attr.contentWidth : 0;
}

int StartWidth(int measure)
{
    const MeasureNode* node = MeasureAt(measure);
    // The field is read as an unsigned byte, so the start width lies between 0 and 255.
    return node ? static_cast<uint8_t>(node->attr.leftOffset) : 0;
}

// The line spacing of the view's staff row; a view not yet laid out has the
// normal staff's.
int LineSpace()
{
    const int space = CurrentView ? CurrentView->caretLineSpace : 0;
    return space > 0 ? space : StaffSizeTable[kStaffNotes][2].lineSpace;
}

// The edge of an articulation above (or below) a note when it lies within
// reach of `value`; otherwise `value`.
int ClearOfArticulation(const uint8_t* note, bool above, int value)
{
    if (EventLength(note) < kNoteLength)
        return value;
    const int p = EventStaffPosition(note);
    if (above && (note[14] & kArticulationAbove)) {
        const int edge = p + (note[25] & kArticulationDistance) + 1;
        if (std::abs(edge - value) <= kArticulationReach)
            return edge;
    } else if (!above && (note[14] & kArticulationBelow)) {
        const int edge = p - (note[27] & kArticulationDistance) - 1;
        if (std::abs(edge - value) <= kArticulationReach)
            return edge;
    }
    return value;
}

// Tells by address whether a record lies in the measure's event area. The answer holds only until
// events are inserted or moved.
bool InMeasure(const uint8_t* record, int16_t measure)
{
    MeasureNode* node = MeasureAt(measure);
    if (!node)
        return false;
    const uint8_t* area = MeasureEvents(node);
    return record >= area && record < area + node->attr.capacity;
}

// The beam line's height at a beamed note; 0 (after a beep, with the note's
// beam bits cleared) when its group cannot be found.
int BeamHeightAt(uint8_t* note, int16_t measure)
{
    // The group is looked up by the note's x, staff and voice, so the note's position must be up
    // to date before the call.
    const int x = EventX(note);
    const uint8_t* group = FindBeamGroupAtX(measure, EventStaff(note), static_cast<int16_t>(x), EventVoice(note));
    if (!group) {
        MessageBeep(0);
        note[6] &= static_cast<uint8_t>(~kBeamedBits);
        return 0;
    }
    // A group that comes from the previous measure counts this measure's
    // positions past that measure's width.
    const bool fromPrevious = !InMeasure(group, measure);
    const int16_t home = fromPrevious ? static_cast<int16_t>(measure - 1) : measure;
    // Both x values must count from the barline of the measure the group starts in. If that
    // measure is 100 wide, a note at 10 in the next one counts as 110, and the end of a continuing
    // beam is shifted by the same width.
    const int noteX = fromPrevious ? x + SpacedWidth(home) : x;
    int lastX = BeamEndX(group);
    if (BeamContinues(group))
        lastX += SpacedWidth(home);
    // At the two ends the stored heights are used as they are; only notes between them are
    // interpolated.
    if (noteX == BeamStartX(group))
        return BeamStartHeight(group);
    if (noteX == lastX)
        return BeamEndHeight(group);
    return InterpolateLinear(BeamStartX(group), BeamStartHeight(group), lastX, BeamEndHeight(group), noteX);
}

// The x of a slur end at a note, from the measure's barline.
int EndX(const uint8_t* note, int16_t measure, bool stemSide, bool start, int space)
{
    const int x = StartWidth(measure) + EventX(note);
    // On the stem side the end sits at the stem: at the note's left for a stem down, one line
    // space and a point further right for a stem up.
    if (stemSide)
        return StemDown(note) ? x : x + space + 1;
    // Beside the head: half a space in, a point and a half further at the
    // start, half a point back at the end.
    return static_cast<int>(x + space * 0.5 + (start ? 1.5 : -0.5));
}

} // namespace

// The distance between two points that are each measured from their own measure's barline. From 80
// in a measure 100 wide, across one of 120, to 30 in the next: 20 + 120 + 30 = 170. The first
// measure must not come after the last.
int MeasureSpanDistance(int16_t first, int x1, int16_t last, int x2)
{
    if (first == last)
        return x2 - x1;
    int distance = SpacedWidth(first) - x1;
    for (int m = first + 1; m < last; ++m)
        distance += SpacedWidth(m);
    return distance + x2;
}

// The height of a slur end in staff positions, where larger is higher. Side 1 is the stem's side,
// any other value the side of the head. The end is first put at the beam, stem tip or head, then
// moved past a near articulation, then one more position away.
int SlurEndPosition(uint8_t* note, int16_t measure, int side)
{
    const int p = EventStaffPosition(note);
    const bool down = StemDown(note);
    if (side != 1) {
        // For a stem up at position 2, the head side gives 1 and finally 0; the stem side with a
        // stem of 7 gives 9 and finally 10.
        int value = down ? p + 1 : p - 1;
        value = ClearOfArticulation(note, down, value);
        return down ? value + 1 : value - 1;
    }
    int value;
    // The length is tested first, because shorter records may not hold all the note fields. A
    // beamed note takes its height from the beam, since its own stem length does not tell where
    // the beam runs.
    if (EventLength(note) >= kNoteLength && (note[6] & kBeamedBits))
        value = BeamHeightAt(note, measure);
    else if (HasStem(note))
        value = down ? p - StemLength(note) : p + StemLength(note);
    else
        value = p;
    value = ClearOfArticulation(note, !down, value);
    return down ? value - 1 : value + 1;
}

// Returns 0 as soon as a note of the same staff row and voice between the two ends has its stem
// down, otherwise 1. Rests and deleted events in between do not count.
int SlurStemsAllUp(const SlurWorkEntry* entry)
{
    const uint8_t* first = entry->firstNote;
    if (!first)
        return 1;
    if (EventKind(first) == KindNote && StemDown(first))
        return 0;
    const uint8_t staffRow = EventStaffRowByte(first);
    const uint8_t voice = EventVoice(first);
    // Without a last note, only the first measure is searched, from the first note to the
    // measure's end.
    const int last = entry->lastNote && entry->lastMeasure != kNoSlurEnd ? entry->lastMeasure : entry->firstMeasure;
    for (int m = entry->firstMeasure; m <= last; ++m) {
        MeasureNode* node = MeasureAt(m);
        if (!node)
            break;
        uint8_t* area = MeasureEvents(node);
        // The walk begins at the first note itself, so earlier notes of that measure have no say;
        // later measures are read from their start.
        size_t offset = m == entry->firstMeasure && InMeasure(first, static_cast<int16_t>(m))
                            ? static_cast<size_t>(first - area)
                            : 0;
        for (size_t length; (length = EventRecordAt(area, node->attr.capacity, offset)) != 0; offset += length) {
            const uint8_t* r = area + offset;
            if (!EventDeleted(r) && EventKind(r) == KindNote && EventStaffRowByte(r) == staffRow &&
                EventVoice(r) == voice && StemDown(r))
                return 0;
            // Stops at the slur's last note, so that notes after it in the same measure do not
            // influence the side.
            if (r == entry->lastNote)
                return 1;
        }
    }
    return 1;
}

// Fills in the positions of the entry's record: both ends, the peak and the measures they lie in.
// Both notes must be set and still be where the entry points. Nothing but the record is written,
// apart from what BeamHeightAt may clear in a note.
void ComputeSlurCurve(SlurWorkEntry* entry, int above)
{
    uint8_t* record = entry->record;
    const int space = LineSpace();
    const int16_t firstMeasure = static_cast<int16_t>(entry->firstMeasure);
    const int16_t lastMeasure = static_cast<int16_t>(entry->lastMeasure);

    // An end goes to the stem side when the arch lies on the stem's side.
    auto place = [&](uint8_t* note, int16_t measure, bool start, int& x, int& y) {
        // With the arch above, a stem up makes it the stem side and a stem down the head side;
        // with the arch below it is the reverse. Each end is judged by its own note, so the two
        // can differ.
        const bool stemSide = StemDown(note) != (above != 0);
        y = SlurEndPosition(note, measure, stemSide ? 1 : 0);
        x = EndX(note, measure, stemSide, start, space);
    };
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    place(entry->firstNote, firstMeasure, true, x1, y1);
    place(entry->lastNote, lastMeasure, false, x2, y2);

    const int span = lastMeasure - firstMeasure;
    if (span < 0 || span > CurrentDocument->header.measureCount)
        MessageBeep(0);
    // The last measure is stored relative to the first, which is how FindSlurEndNote and
    // PlaceSlurEndpoints read it back.
    SetEvI16(record, kLineMarkEndMeasure, static_cast<int16_t>(span));

    const int d = MeasureSpanDistance(firstMeasure, x1, lastMeasure, x2);
    // The arch grows in steps: a distance of 44 gives a height of 1, 45 gives 3, 96 gives 4, and
    // 198 or more gives 6.
    const int h = d < kShortSlur ? 1 : d < kMediumSlur ? 3 : d < kLongSlur ? 4 : 6;
    const int m = std::min(std::abs(y1 - y2), kMostLean);
    // Example: ends at heights 10 and 4, 90 apart, arch above: m is 6, e is 90 * 6 / 30 = 18 and h
    // is 3, so the peak is at 13 and lies 45 - 18 = 27 from the start, nearer the higher end. With
    // m at most 8, e stays below half the distance and the peak remains between the ends.
    const int e = d * m / 30;
    const int half = d / 2;
    int controlY, offset;
    if (above) {
        controlY = y1 > y2 ? y1 + h : y2 + h;
        offset = y1 > y2 ? half - e : half + e;
    } else {
        // Below the notes the same holds upside down: the peak lies under the lower end and leans
        // towards it.
        controlY = y1 < y2 ? y1 - h : y2 - h;
        offset = y1 < y2 ? half - e : half + e;
    }

    int controlX = 0, controlMeasure = 0;
    if (span == 0) {
        controlX = x1 + offset;
    } else if (x1 + offset < SpacedWidth(firstMeasure)) {
        controlX = x1 + offset;
    } else {
        // The peak lies past the first measure, so the widths are taken off one after another
        // until the rest falls inside a measure. A start at 80 in a measure 100 wide with an
        // offset of 60 leaves 40; if the next is 120 wide, the peak is stored as x 40 in measure 1
        // after the first.
        offset = offset + x1 - SpacedWidth(firstMeasure);
        for (int k = 1; k <= span; ++k) {
            const int width = SpacedWidth(firstMeasure + k);
            if (offset < width) {
                controlX = offset;
                controlMeasure = k;
                break;
            }
            offset -= width;
        }
    }

    auto clamp16 = [](int v) { return static_cast<int16_t>(std::clamp(v, -32767, 32767)); };
    SetEvI16(record, kLineMarkStartX, clamp16(x1));
    SetEvI16(record, kLineMarkStartHeight, clamp16(y1));
    SetEvI16(record, kLineMarkControlX, clamp16(controlX));
    SetEvI16(record, kLineMarkControlHeight, clamp16(controlY));
    SetEvI16(record, kLineMarkEndX, clamp16(x2));
    SetEvI16(record, kLineMarkEndHeight, clamp16(y2));
    SetEvI16(record, kLineMarkControlMeasure, static_cast<int16_t>(controlMeasure));
}

// Makes a slur for each entry that has both ends and skips the others. The side comes from the
// stems: below when all are up, above otherwise, and the opposite when invert is set. The note
// pointers of the entries used are null afterwards.
void BuildSlurRecords(SlurWorkEntry* entries, int count, int invert)
{
    if (!entries || count <= 0 || !CurrentDocument)
        return;
    // Every record is made before any is inserted: an insertion moves the
    // notes the other entries point at.
    for (int i = 0; i < count; ++i) {
        SlurWorkEntry& entry = entries[i];
        if (!entry.firstNote || !entry.lastNote || entry.lastMeasure == kNoSlurEnd)
            continue;
        uint8_t* record = entry.record;
        std::memset(record, 0, kSlurLength);
        // Time, voice and staff row come from the first note, so the mark is filed in that note's
        // measure and at its time.
        SetEventTime(record, EventTime(entry.firstNote));
        SetEventKindAndVoice(record, KindMark, EventVoice(entry.firstNote));
        record[3] = kSlurLength;
        record[4] = EventStaffRowByte(entry.firstNote);
        record[5] = kMarkSlur;
        record[8] = CurrentColors ? CurrentColors->choice[4] : 0;
        int above = SlurStemsAllUp(&entry) ? 0 : 1;
        if (invert)
            above = !above;
        ComputeSlurCurve(&entry, above);
    }
    for (int i = 0; i < count; ++i) {
        SlurWorkEntry& entry = entries[i];
        if (!entry.firstNote || !entry.lastNote || entry.lastMeasure == kNoSlurEnd)
            continue;
        // The pointers are dropped because the insertion below can move the notes; from here on
        // only the finished record, the measure and the time are used.
        entry.firstNote = nullptr;
        entry.lastNote = nullptr;
        uint8_t* slot = OpenEventSpace(static_cast<int16_t>(entry.firstMeasure), EventTime(entry.record), kSlurLength);
        // When no space could be opened, this slur is left out and the rest are still inserted.
        if (slot)
            std::memcpy(slot, entry.record, kSlurLength);
    }
    if (Notifications.invalidateScore)
        Notifications.invalidateScore();
}

// Finds the note or rest under a slur's start (which is 0) or end by its stored x, as the record
// holds no link to its notes. Staff, row and voice must match the slur's. Returns null when
// nothing lies there.
uint8_t* FindSlurEndNote(const uint8_t* slur, int16_t startMeasure, int which)
{
    if (!slur || EventLength(slur) < kSlurLength)
        return nullptr;
    const int measure = startMeasure + (which ? EvI16(slur, kLineMarkEndMeasure) : 0);
    MeasureNode* node = MeasureAt(measure);
    if (!node)
        return nullptr;
    const int x = EvI16(slur, which ? kLineMarkEndX : kLineMarkStartX);
    const int space = LineSpace();
    const int offset = static_cast<uint8_t>(node->attr.leftOffset);
    return FindLive(node, [&](const uint8_t* r) {
        const uint8_t kind = EventKind(r);
        if ((kind != KindNote && kind != KindRest && kind != KindRawNote) || EventStaff(r) != EventStaff(slur) ||
            EventRow(r) != EventRow(slur) || EventVoice(r) != EventVoice(slur))
            return false;
        // The head's extent with a point of slack on each side. A note at 20 with a space of 6
        // covers 19 to 27, or 19 to 33 with duration code 0; a head shifted to the other side of
        // the stem moves the range by one space. The measure's start width is added before
        // comparing, as slur positions include it.
        int left = EventX(r) - 1;
        if (EventLength(r) >= kNoteLength && kind != KindRest) {
            if (r[21] & kHeadShiftedRight)
                left += space;
            else if (r[21] & kHeadShiftedLeft)
                left -= space;
        }
        int right = space + left + 2;
        if (EventDurationCode(r) == 0)
            right += space;
        return left + offset <= x && x <= right + offset;
    });
}

// Makes a slur follow one of its notes. The shifts are subtracted, so a positive shiftX means the
// note went left and a positive shiftY that it went down. The note must already be at its new
// place, since the curve is computed from it, while the slur still holds the old positions.
void PlaceSlurEndpoints(uint8_t* moved, int shiftX, int shiftY, int flag, uint8_t* slur, int which,
                        int16_t startMeasure)
{
    if (!moved || !slur || EventLength(slur) < kSlurLength)
        return;
    const bool movedLast = which != 0;
    const int span = EvI16(slur, kLineMarkEndMeasure);
    const int16_t movedMeasure = static_cast<int16_t>(startMeasure + (movedLast ? span : 0));
    const int16_t otherMeasure = static_cast<int16_t>(startMeasure + (movedLast ? 0 : span));
    // The end that did not move is still where the slur says, so its note can be found by the
    // stored x.
    uint8_t* other = FindSlurEndNote(slur, startMeasure, movedLast ? 0 : 1);
    auto clamp16 = [](int v) { return static_cast<int16_t>(std::clamp(v, -32767, 32767)); };
    const int startX = EvI16(slur, kLineMarkStartX);
    const int endX = EvI16(slur, kLineMarkEndX);
    int controlX = EvI16(slur, kLineMarkControlX);
    const int controlMeasure = EvI16(slur, kLineMarkControlMeasure);

    if (!other) {
        // The other end has no note: only the moved end follows.
        if (!movedLast) {
            const int newStart = startX - shiftX;
            const int width = SpacedWidth(startMeasure);
            // An end that would leave its measure keeps its old x; the height below is adjusted in
            // either case.
            if (shiftX != 0 && newStart > 0 && newStart < width) {
                SetEvI16(slur, kLineMarkStartX, clamp16(newStart));
                // The peak is adjusted only when it lies in the same measure as the moved end,
                // because only then do their x values share an origin.
                if (controlMeasure == 0) {
                    // In a slur within one measure the peak follows only if it would otherwise sit
                    // too far from the middle. With the start going from 20 to 10, the end at 60
                    // and the peak at 45, the peak is nearer the end and moves to 35, halfway
                    // again.
                    const bool follow = span != 0 ||
                                        (shiftX > 0 && std::abs(controlX - endX) < std::abs(controlX - newStart)) ||
                                        (shiftX < 0 && std::abs(controlX - newStart) < std::abs(controlX - endX));
                    if (follow)
                        controlX -= shiftX;
                    if (controlX <= newStart)
                        controlX = newStart + 1;
                    if (controlX > width)
                        controlX = width;
                    SetEvI16(slur, kLineMarkControlX, clamp16(controlX));
                }
            }
            SetEvI16(slur, kLineMarkStartHeight, clamp16(EvI16(slur, kLineMarkStartHeight) - shiftY));
        } else {
            const int newEnd = endX - shiftX;
            const int width = SpacedWidth(movedMeasure);
            if (shiftX != 0 && newEnd > 0 && newEnd < width) {
                SetEvI16(slur, kLineMarkEndX, clamp16(newEnd));
                if (controlMeasure == span) {
                    // The mirror of the start's case: with the start at 20, the end going from 60
                    // to 50 and the peak at 45, the peak is nearer the end and moves to 35.
                    const bool follow = span != 0 ||
                                        (shiftX > 0 && std::abs(controlX - newEnd) < std::abs(controlX - startX)) ||
                                        (shiftX < 0 && std::abs(controlX - startX) < std::abs(controlX - newEnd));
                    if (follow)
                        controlX -= shiftX;
                    if (controlX < 0)
                        controlX = 0;
                    if (controlX >= newEnd)
                        controlX -= 1;
                    SetEvI16(slur, kLineMarkControlX, clamp16(controlX));
                }
            }
            SetEvI16(slur, kLineMarkEndHeight, clamp16(EvI16(slur, kLineMarkEndHeight) - shiftY));
        }
        return;
    }

    // With both notes known, the curve is computed anew in a working copy; the slur itself is not
    // written until the side is settled.
    SlurWorkEntry entry{};
    entry.firstMeasure = static_cast<uint16_t>(movedLast ? otherMeasure : movedMeasure);
    entry.firstNote = movedLast ? other : moved;
    entry.lastMeasure = static_cast<uint16_t>(movedLast ? movedMeasure : otherMeasure);
    entry.lastNote = movedLast ? moved : other;
    std::memcpy(entry.record, slur, kSlurLength);
    // The default side: above as soon as one of the two end notes has its stem down.
    int above = StemDown(entry.firstNote) || StemDown(entry.lastNote) ? 1 : 0;

    // Keep the side the slur arches to now, unless an end (the moved one
    // where it is now) pokes through its peak.
    const bool keepSide = (flag == 0 && StemDown(moved)) || (flag != 0 && !StemDown(moved));
    if (keepSide) {
        int y1 = EvI16(slur, kLineMarkStartHeight);
        int y2 = EvI16(slur, kLineMarkEndHeight);
        (movedLast ? y2 : y1) -= shiftY;
        const int peak = EvI16(slur, kLineMarkControlHeight);
        // The arch counts as above when its peak is not lower than the middle of the ends: ends at
        // 4 and 8 with a peak at 9 give 18 against 12. If the moved end is now at 12, it is higher
        // than the peak and the slur turns below.
        above = 2 * peak >= y1 + y2 ? 1 : 0;
        if (above && (y1 > peak || y2 > peak))
            above = 0;
        else if (!above && (y1 < peak || y2 < peak))
            above = 1;
    }
    ComputeSlurCurve(&entry, above);
    // After a purely sideways move on the kept side, only the x values and measures are taken
    // over, so heights the slur already had stay as they were.
    if (keepSide && shiftY == 0) {
        for (int field : {kLineMarkStartX, kLineMarkControlX, kLineMarkEndX, kLineMarkControlMeasure,
                          kLineMarkEndMeasure})
            SetEvI16(slur, field, EvI16(entry.record, field));
        return;
    }
    // The first ten bytes, with time, kind, staff row and colour, stay as they are; the positions
    // after them are replaced.
    std::memcpy(slur + 10, entry.record + 10, kSlurLength - 10);
}
