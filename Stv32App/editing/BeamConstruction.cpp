// Beam group construction: the notes and rests the beam commands collect
// become beam-group records, grouped by selection gesture or by the beats of
// the meter, with their beam levels, partial beams, tuplet numbers, the stem
// directions of their notes and the height of the beam line.

#include "editing/Editing.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "model/EventTypes.h"
#include "model/LiveEvents.h"
#include "model/ScoreModel.h"

// Turns collected candidates into beam-group records. Callers fill the global candidate list with
// AddBeamCandidate, and BuildBeamGroups copies it, splits it by gesture or beat, and reloads the
// same list with one group at a time. For each group the record's header is written, the beam line
// is placed, and only then are the levels built, since stems are turned by comparing notes with
// that line. Finished records are held back until all groups have succeeded and are then inserted
// into their measures. The helpers read the list and the row table directly, so both must describe
// the group in hand.
BeamCandidate BeamCandidates[kMaxBeamCandidates];
uint16_t BeamCandidateCount = 0;
// Rows of the staff being beamed, filled by FillBeamRowTable before any position is compared
// across rows. A null row makes RowGap return 0.
SystemStaffEntry* BeamRowTable[4] = {};
// The starting values of these four are what SetBeatGrouping works out for 4/4.
int BeamBeatTicks = 240;
int BeamStandardCount = 1;
int BeamPairSize = 4;
int BeamUnitTicks = 480;
// The problem alert, set by the beam commands where the program has them:
// beam upkeep runs also where no dialog can be shown.
int (*BeamProblemAlert)(int16_t alert, int16_t ending, HWND owner) = nullptr;

namespace {

constexpr int kTicksPerQuarter = 240;
// The duration code less this one is the number of beams: code 4 gives 1, code 5 gives 2, and
// codes up to 3 give none.
constexpr int kQuarterCode = 3;
constexpr int kBeamLevels = 5;
constexpr uint8_t kPartialLength = 6;
constexpr int16_t kBeamTooManyAlert = 76;
constexpr int kMaxRecordLength = kBeamSegmentsAt + kBeamSegmentLength * kMaxBeamSegments;

// Group flags (byte 6).
constexpr uint8_t kGroupFirstHalf = 0x01;
constexpr uint8_t kGroupSecondHalf = 0x02;
constexpr uint8_t kGroupLongNotes = 0x04;
constexpr uint8_t kGroupFirstStemOtherSide = 0x08;
constexpr uint8_t kGroupLastStemOtherSide = 0x10;
constexpr uint8_t kGroupCue = 0x20;
constexpr uint8_t kGroupSubgroups = 0x40;
constexpr uint8_t kGroupChordMembers = 0x80;
constexpr uint8_t kGroupLongEventFlag = 0x02;   // byte 7, beside kGroupLongNotes

// Segment fields and flags.
constexpr int kSegmentTuplet = 9;
// First and last are indexes into the candidate list as it stood when the record was built, so the
// list must be sorted before the levels are made.
constexpr int kSegmentFirst = 10;
constexpr int kSegmentLast = 11;
constexpr int kSegmentPartialLength = 12;
constexpr int kSegmentSide = 13;
constexpr uint8_t kSegmentLevelMask = 0x0F;
constexpr uint8_t kSegmentStartsNext = 0x10;
constexpr uint8_t kSegmentEndsNext = 0x20;
constexpr uint8_t kSegmentPointsBack = 0x40;
constexpr uint8_t kSegmentPartial = 0x80;
constexpr uint8_t kSideTupletLevel = 0x02;
constexpr uint8_t kSideBelowLast = 0x04;
constexpr uint8_t kSideBelowFirst = 0x08;

// Note byte 22.
constexpr uint8_t kNoteMixedCue = 0x02;
constexpr uint8_t kNoteUnderCueGroup = 0x04;
constexpr uint8_t kNoteStemPastBeam = 0x08;

// Set when BuildBeamLevels gave up because a sixteenth segment was needed.
bool SegmentOverflow = false;

bool IsNote(const uint8_t* event) { return EventKind(event) == KindNote; }
bool IsMainNote(const uint8_t* event) { return IsNote(event) && !NoteIsChordMember(event); }
int Code(const uint8_t* event) { return EventDurationCode(event); }
bool ShorterThanQuarter(const uint8_t* event) { return Code(event) > kQuarterCode; }

uint8_t* Segment(uint8_t* record, int k) { return record + BeamSegmentAt(k); }

int Count() { return BeamCandidateCount; }
const uint8_t* EventOf(int i) { return BeamCandidates[i].event; }

// Staff steps from the top of row a down to the top of row b.
int RowGap(int a, int b)
{
    // Rows outside 0..3, rows missing from the table and a zero line space all count as no gap,
    // which also keeps the division below from failing.
    if (a < 0 || a > 3 || b < 0 || b > 3)
        return 0;
    const SystemStaffEntry* ra = BeamRowTable[a];
    const SystemStaffEntry* rb = BeamRowTable[b];
    if (!ra || !rb || ra->lineSpace == 0)
        return 0;
    // A staff step is half a line space, hence the doubling: tops at 100 and 180 with a line space
    // of 8 lie 160 / 8 = 20 steps apart.
    return ((rb->top - ra->top) * 2) / ra->lineSpace;
}

int MeasureLayoutWidth(int16_t measure)
{
    const MeasureNode* node = DocumentMeasure(measure);
    return node ? node->attr.contentWidth : 0;
}

// The x of candidate i counted from the start of the group's measure: one in
// the next measure of a continuing group lies the measure's width further on.
int CandidateX(const uint8_t* record, int i)
{
    int x = EventX(EventOf(i));
    if (BeamCandidates[i].measure > BeamCandidates[0].measure && BeamContinues(record))
        x += MeasureLayoutWidth(BeamCandidates[0].measure);
    return x;
}

// Height of the beam line at x (measured as CandidateX measures).
int BeamHeightAt(const uint8_t* record, int x, int first, int last)
{
    const int x1 = BeamStartX(record);
    int x2 = BeamEndX(record);
    if (BeamContinues(record))
        x2 += MeasureLayoutWidth(BeamCandidates[0].measure);
    // A group whose two ends share one x has no slope to follow, and the division would have a
    // zero divisor.
    if (x2 == x1)
        return first;
    // Straight line between the ends: from 10 at x 100 to 14 at x 200, x 150 gives 10 + 4 * 50 /
    // 100 = 12.
    return first + MulDiv(last - first, x - x1, x2 - x1);
}

int BeamHeightAt(const uint8_t* record, int x)
{
    return BeamHeightAt(record, x, BeamStartHeight(record), BeamEndHeight(record));
}

int GroupRow(const uint8_t* record) { return record[4] >> 6; }

// The position of a candidate on the group's row.
int PositionOnGroupRow(const uint8_t* record, const uint8_t* event)
{
    // Positions grow upward, so a note on a lower row loses the gap: position 6 on a row 20 steps
    // down counts as -14.
    return EventStaffPosition(event) - RowGap(GroupRow(record), EventRow(event));
}

int BeamCountOf(int i, bool longNotes)
{
    int beams = Code(EventOf(i)) - kQuarterCode;
    // In a group with quarters or longer notes the beam that joins them all is one level more than
    // the durations ask for. A quarter gets 1, an eighth next to another short note gets 2, and a
    // short note without a short neighbour gets just the joining beam. LongLike must pick out the
    // same lone notes.
    if (longNotes) {
        if (beams > 0) {
            const bool shortBefore = i > 0 && ShorterThanQuarter(EventOf(i - 1));
            const bool shortAfter = i + 1 < Count() && ShorterThanQuarter(EventOf(i + 1));
            if (!shortBefore && !shortAfter)
                beams = 0;
        }
        beams += 1;
    }
    return beams < 1 ? 1 : beams;
}

// A run of candidates with one tuplet byte that reaches the tuplet's number
// is a whole tuplet; the candidates of each whole tuplet share a subgroup.
void AssignTupletSubgroups()
{
    uint8_t next = 1;
    for (int i = 0; i < Count(); ++i)
        BeamCandidates[i].subgroup = 0;
    int i = 0;
    while (i < Count() - 1) {
        const uint8_t tuplet = EventTuplet(EventOf(i));
        int end = i + 1;
        while (tuplet && end < Count() && EventTuplet(EventOf(end)) == tuplet)
            ++end;
        // The high half of the tuplet byte is its number. Three notes with byte 0x32 reach 3 and
        // share a subgroup; two of them fall short and keep 0, so they cause no break of their
        // own.
        if (tuplet && end - i >= (tuplet >> 4) && (tuplet >> 4) > 0) {
            for (int k = i; k < end; ++k)
                BeamCandidates[k].subgroup = next;
            ++next;
        }
        i = tuplet ? end : i + 1;
    }
}

} // namespace

bool CompareBeamCandidates(const BeamCandidate& a, const BeamCandidate& b)
{
    // The gesture comes first because BuildBeamGroups starts a new group whenever it changes, so
    // one gesture's notes must lie together. The measure comes before x because x starts again in
    // each measure.
    if (a.sortKey != b.sortKey)
        return a.sortKey < b.sortKey;
    if (a.measure != b.measure)
        return a.measure < b.measure;
    return EventX(a.event) < EventX(b.event);
}

namespace {

// Highest (or lowest) position of the notes of the staff and voice at x,
// each on the row's scale.
int ChordExtremePosition(uint8_t staff, int row, uint8_t voice, int16_t x, bool highest, int16_t measure)
{
    // 800 and -800 lie outside real positions and mean that no note was found; PlaceBeam tests for
    // both and falls back on the candidate itself.
    int extreme = highest ? -800 : 800;
    MeasureNode* node = DocumentMeasure(measure);
    if (!node)
        return extreme;
    ForEachLive(node, [&](uint8_t* r) {
        // Chord members are let in here, unlike in the candidate walks, because the beam must
        // clear the outermost note of the chord.
        if (!IsNote(r) || EventStaff(r) != staff || EventVoice(r) != voice || EventX(r) != x)
            return;
        const int p = EventStaffPosition(r) - RowGap(row, EventRow(r));
        extreme = highest ? std::max(extreme, p) : std::min(extreme, p);
    });
    return extreme;
}

int StemLengthOf(const uint8_t* note, bool cue)
{
    int length = NoteStemLength(note);
    // A stored length of 0 stands for the default of 7 steps; cue notes have stems 2 steps
    // shorter.
    if (length == 0)
        length = 7;
    return cue ? length - 2 : length;
}

} // namespace

void PlaceBeam(uint8_t* record, int consensus)
{
    int first = -1, last = -1;
    for (int i = 0; i < Count(); ++i)
        if (IsMainNote(EventOf(i))) {
            if (first < 0)
                first = i;
            last = i;
        }
    if (first < 0)
        return;
    bool above;
    // consensus is 1 when all main notes have stems up, -1 when all are down and 0 when they
    // differ.
    if (consensus != 0) {
        above = consensus > 0;
    } else {
        // Without agreement the note farthest from position 6 decides, the first one on a tie.
        // With positions 2 and 9 the distances are 4 and 3, so position 2 wins and the beam goes
        // above. If all notes lie at 6 it goes below.
        int farthest = -1, position = 6;
        for (int i = 0; i < Count(); ++i) {
            if (!IsMainNote(EventOf(i)))
                continue;
            const int p = EventStaffPosition(EventOf(i));
            if (std::abs(p - 6) > farthest) {
                farthest = std::abs(p - 6);
                position = p;
            }
        }
        above = position < 6;
    }
    const uint8_t* fNote = EventOf(first);
    const uint8_t* lNote = EventOf(last);
    const int row = GroupRow(record);
    // The extreme is taken on the side of the beam: the highest note of the chord for a beam
    // above, the lowest for one below.
    int yF = ChordExtremePosition(EventStaff(fNote), row, EventVoice(fNote), EventX(fNote), above,
                                  BeamCandidates[first].measure);
    int yL = ChordExtremePosition(EventStaff(lNote), row, EventVoice(lNote), EventX(lNote), above,
                                  BeamCandidates[last].measure);
    if (yF == 800 || yF == -800)
        yF = PositionOnGroupRow(record, fNote);
    if (yL == 800 || yL == -800)
        yL = PositionOnGroupRow(record, lNote);

    const bool cue = (record[6] & kGroupCue) != 0;
    const bool longNotes = (record[6] & kGroupLongNotes) != 0;
    int stem = CurrentSettings ? CurrentSettings->beamStemLength : 7;
    int hF, hL;
    if (!longNotes) {
        int shortest = 0;
        for (int i = 0; i < Count(); ++i)
            if (IsMainNote(EventOf(i)))
                shortest = std::max(shortest, Code(EventOf(i)));
        // Stems grow by one step for each duration code past 5, to make room for the third and
        // later beams.
        if (shortest > 5)
            stem += shortest - 5;
        if (cue)
            stem -= 2;
        hF = above ? yF + stem : yF + 1 - stem;
        hL = above ? yL + stem : yL + 1 - stem;
    } else {
        // Long notes keep their own stems, so the beam starts where the stem ends if it points to
        // the beam's side, and one step beyond the note head if it points away.
        auto end = [&](const uint8_t* note, int y) {
            const int length = StemLengthOf(note, cue);
            if (above)
                return NoteStemDown(note) ? y + 1 : y + length;
            return NoteStemDown(note) ? y - length : y - 1;
        };
        hF = end(fNote, yF);
        hL = end(lNote, yL);
    }

    // No steeper than two steps.
    if (hL > hF + 1) {
        // The end that already stands farther out stays and the other moves away from the notes,
        // so levelling never brings the beam closer to them. Above, ends of 8 and 13 become 11 and
        // 13.
        if (above)
            hF = hL - 2;
        else
            hL = hF + 2;
    } else if (hL < hF - 1) {
        if (above)
            hL = hF - 2;
        else
            hF = hL + 2;
    }

    // Clear of every candidate.
    for (int i = 0; i < Count(); ++i) {
        const uint8_t* e = EventOf(i);
        int r = PositionOnGroupRow(record, e);
        if (!IsNote(e)) {
            // A rest has no stem, so the beam keeps 3 steps from its position instead.
            r += above ? 3 : -3;
        } else if (!longNotes) {
            r += above ? stem : -stem;
        } else {
            const int length = StemLengthOf(e, cue);
            if (!above && NoteStemDown(e))
                r -= length;
            if (above && !NoteStemDown(e))
                r += length;
        }
        if (longNotes) {
            const int x = CandidateX(record, i);
            // The height is taken at the candidate's own x and both ends move together until it
            // lies strictly beyond r, keeping the slope. The count bounds the loop at 256 steps.
            for (int guard = 0; guard < 256; ++guard) {
                const int h = BeamHeightAt(record, x, hF, hL);
                if (above ? h > r : h < r)
                    break;
                hF += above ? 1 : -1;
                hL += above ? 1 : -1;
            }
        } else if (above) {
            // Here r is compared with the two ends, not with the height at the note, and the beam
            // stops once its higher end reaches r: ends 10 and 12 with r at 14 become 12 and 14.
            while (r > hF && r > hL)
                ++hF, ++hL;
        } else {
            while (hF > r && hL > r)
                --hF, --hL;
        }
    }

    // Down to the middle line (or up to it).
    if (!longNotes) {
        // A beam below never stays above 7 and one above never under 6. If either end breaks the
        // limit both are set to it, so the beam becomes level: 9 and 7 below turn into 7 and 7.
        if (!above && (hF > 7 || hL > 7))
            hF = hL = 7;
        if (above && (hF < 6 || hL < 6))
            hF = hL = 6;
    }
    // The heights are stored as signed bytes, so they are held to -128..127 before the cast.
    record[18] = static_cast<uint8_t>(std::max(-128, std::min(127, hF)));
    record[19] = static_cast<uint8_t>(std::max(-128, std::min(127, hL)));
}

void UpdateGroupCueFlag(uint8_t* record)
{
    bool allCue = Count() > 0;
    for (int i = 0; i < Count(); ++i) {
        const uint8_t* e = EventOf(i);
        const bool mixed = EventLength(e) > 22 && (e[22] & kNoteMixedCue);
        // The group is cue size only if every candidate is a cue note without the mixed bit; a
        // single rest is enough to prevent it.
        if (!IsNote(e) || !NoteCueSize(e) || mixed)
            allCue = false;
    }
    record[6] = static_cast<uint8_t>(allCue ? record[6] | kGroupCue : record[6] & ~kGroupCue);
    for (int i = 0; i < Count(); ++i) {
        const uint8_t* e = EventOf(i);
        if (!IsNote(e))
            continue;
        // The verdict goes to all notes at the candidate's x in its staff and voice, since chord
        // members are not candidates. Records of 22 bytes or less have no byte 22 and are passed
        // over.
        ForEachLive(DocumentMeasure(BeamCandidates[i].measure), [&](uint8_t* r) {
            if (!IsNoteOrRawNote(r) || EventLength(r) <= 22 || EventStaff(r) != EventStaff(e) ||
                EventVoice(r) != EventVoice(e) || EventX(r) != EventX(e))
                return;
            r[22] = static_cast<uint8_t>(allCue ? r[22] | kNoteUnderCueGroup : r[22] & ~kNoteUnderCueGroup);
        });
    }
}

namespace {

// Where a tuplet number stands over candidates first..last: between two
// neighbours, else at the note reached by counting off half their length.
int TupletNumberX(const uint8_t* record, int first, int last, int* carrier)
{
    *carrier = first;
    // With two notes or fewer the number stands midway between the ends, whatever their lengths.
    if (last - first <= 1)
        return (CandidateX(record, first) + CandidateX(record, last)) / 2;
    int total = 0;
    for (int i = first; i <= last; ++i)
        total += GetEventTicks(EventOf(i));
    // Half the length is counted off note by note. Three notes of 80 ticks leave 120, then 40,
    // which is within half of the second, so the number stands on it. Four of 60 run down to 0
    // after the second, so it stands between the second and third.
    int remainder = total / 2;
    for (int i = first; i <= last; ++i) {
        const int ticks = GetEventTicks(EventOf(i));
        if (remainder < 1 && i > first) {
            *carrier = i;
            return (CandidateX(record, i - 1) + CandidateX(record, i)) / 2;
        }
        if (remainder <= ticks / 2) {
            *carrier = i;
            return CandidateX(record, i);
        }
        remainder -= ticks;
    }
    *carrier = last;
    return CandidateX(record, last);
}

bool LongLike(int i, bool longNotes)
{
    if (!longNotes)
        return false;
    if (!ShorterThanQuarter(EventOf(i)))
        return true;
    const bool shorterLeft = i > 0 && ShorterThanQuarter(EventOf(i - 1));
    const bool longRight = i + 1 >= Count() || !ShorterThanQuarter(EventOf(i + 1));
    // Such a note has no short neighbour to share a further beam with, so it is treated like a
    // long one and keeps its own stem direction.
    return !shorterLeft && longRight;
}

void AddBeamSegment(uint8_t* record, int level, int first, int last, int firstNote, int lastNote, bool longNotes)
{
    const int k = record[5];
    record[5] = static_cast<uint8_t>(k + 1);
    uint8_t* s = Segment(record, k);
    // The first segment begins with the start and end x that MakeBeamGroupRecord stored in the
    // header, so only its bytes from 8 on are cleared.
    if (k > 0)
        std::memset(s, 0, kBeamSegmentLength);
    else
        s[8] = s[9] = s[10] = s[11] = s[12] = s[13] = s[14] = s[15] = 0;

    uint8_t levelByte = static_cast<uint8_t>(level);
    if (BeamCandidates[first].measure > BeamCandidates[0].measure)
        levelByte |= kSegmentStartsNext;
    if (BeamCandidates[last].measure > BeamCandidates[0].measure)
        levelByte |= kSegmentEndsNext;
    int startX = EventX(EventOf(first));
    int endX = EventX(EventOf(last));
    // A run that begins or ends on a rest inside the group is cut back to 6 units beyond its outer
    // note: with that note at x 120 the segment starts at 114. At the group's own ends the rest's
    // x is kept.
    if (first != 0 && first != firstNote)
        startX = EventX(EventOf(firstNote)) - kPartialLength;
    if (last != Count() - 1 && last != lastNote)
        endX = EventX(EventOf(lastNote)) + kPartialLength;
    if (first == last) {
        levelByte |= kSegmentPartial;
        s[kSegmentPartialLength] = kPartialLength;
    }
    s[kBeamSegmentLevel] = levelByte;
    SetEvI16(s, kBeamSegmentStartX, static_cast<int16_t>(startX));
    SetEvI16(s, kBeamSegmentEndX, static_cast<int16_t>(endX));
    s[kSegmentFirst] = static_cast<uint8_t>(first);
    s[kSegmentLast] = static_cast<uint8_t>(last);

    // The tuplet number, on the level that the tuplet's notes beam at.
    int tupletFirst = -1, tupletLast = -1;
    bool onThisLevel = false;
    for (int i = first; i <= last; ++i) {
        if (!EventTuplet(EventOf(i)))
            continue;
        if (tupletFirst < 0)
            tupletFirst = i;
        tupletLast = i;
        // The number is written at a level that at least one of the tuplet's notes has as its
        // last, so an eighth triplet carries it on level 1 and a sixteenth triplet on level 2.
        onThisLevel = onThisLevel || BeamCountOf(i, longNotes) == level;
    }
    int carrier = -1;
    if (tupletFirst >= 0 && onThisLevel) {
        s[kSegmentTuplet] = static_cast<uint8_t>(EventTuplet(EventOf(tupletFirst)) >> 4);
        s[kSegmentSide] &= static_cast<uint8_t>(~kSideTupletLevel);
        SetEvI16(s, kBeamSegmentTupletX,
                 static_cast<int16_t>(TupletNumberX(record, tupletFirst, tupletLast, &carrier)));
    }

    // Stems: toward the beam line.
    for (int i = firstNote; i <= lastNote; ++i) {
        uint8_t* e = BeamCandidates[i].event;
        if (!IsNote(e))
            continue;
        const int p = PositionOnGroupRow(record, e);
        const int h = BeamHeightAt(record, CandidateX(record, i));
        const bool below = h < p;
        // The side bits of the first note must be set before the test further down, which compares
        // each later note's side with that of the first.
        if (below && i == lastNote)
            s[kSegmentSide] |= kSideBelowLast;
        if (below && i == firstNote)
            s[kSegmentSide] |= kSideBelowFirst;
        if (LongLike(i, longNotes)) {
            e[6] |= kNoteFlagWithBeam;
            if (k == 0) {
                const bool down = NoteStemDown(e);
                if (i == firstNote) {
                    // Long notes are not turned; the group only records whether the beam lies on
                    // the side away from the stem at its two ends. The first segment is enough for
                    // this, as it is the one joining the whole group.
                    const bool other = ((s[kSegmentSide] & kSideBelowFirst) != 0) != down;
                    record[6] = static_cast<uint8_t>((record[6] & ~kGroupFirstStemOtherSide) |
                                                     (other ? kGroupFirstStemOtherSide : 0));
                }
                if (i == lastNote) {
                    const bool other = ((s[kSegmentSide] & kSideBelowLast) != 0) != down;
                    record[6] = static_cast<uint8_t>((record[6] & ~kGroupLastStemOtherSide) |
                                                     (other ? kGroupLastStemOtherSide : 0));
                }
            }
        } else if (ShorterThanQuarter(e)) {
            e[6] = static_cast<uint8_t>((e[6] & ~kNoteFlagWithBeam) | kNoteBeamed);
            if (EventLength(e) > 22)
                e[22] = static_cast<uint8_t>(e[22] & ~kNoteStemPastBeam);
            e[20] = below ? kStemDown : 0;
            // True when the note lies on the other side of the beam line from the segment's first
            // note.
            const bool otherSide = below ? (s[kSegmentSide] & kSideBelowFirst) == 0
                                         : i != firstNote && (s[kSegmentSide] & kSideBelowFirst) != 0;
            if (otherSide) {
                // The stem has to pass the beams of lower levels, so it gets level - 1 added,
                // which is 1 on the second level. Levels are built in rising order, so the value
                // from the note's last level is the one that stays.
                e[20] = static_cast<uint8_t>((below ? kStemDown : 0) + level - 1);
                if (EventLength(e) > 22)
                    e[22] |= kNoteStemPastBeam;
                if (i == carrier)
                    s[kSegmentSide] |= kSideTupletLevel;
            }
        }
    }
}

bool Dotted(int i) { return i >= 0 && i < Count() && EventDots(EventOf(i)) != 0; }

// Partial beams point back toward the previous note or on to the next one.
void MarkPartialBeams(uint8_t* record)
{
    const int count = record[5];
    for (int k = 1; k < count; ++k) {
        uint8_t* s = Segment(record, k);
        if (!(s[kBeamSegmentLevel] & kSegmentPartial))
            continue;
        const int level = s[kBeamSegmentLevel] & kSegmentLevelMask;
        int parent = 0;
        // Looks for the nearest earlier segment one level down that covers this one; with none
        // found the group's first segment serves as parent.
        for (int j = k - 1; j >= 1; --j) {
            const uint8_t* p = Segment(record, j);
            if ((p[kBeamSegmentLevel] & kSegmentLevelMask) == level - 1 && p[kSegmentFirst] <= s[kSegmentFirst] &&
                p[kSegmentLast] >= s[kSegmentLast]) {
                parent = j;
                break;
            }
        }
        const uint8_t* p = Segment(record, parent);
        // A stub on top of a stub copies its direction, so that stacked partial beams point the
        // same way.
        if (p[kBeamSegmentLevel] & kSegmentPartial) {
            s[kBeamSegmentLevel] = static_cast<uint8_t>((s[kBeamSegmentLevel] & ~kSegmentPointsBack) |
                                                        (p[kBeamSegmentLevel] & kSegmentPointsBack));
            continue;
        }
        const int a = p[kSegmentFirst], b = p[kSegmentLast], c = s[kSegmentFirst];
        if (c >= Count())
            continue;
        bool back = false;
        // At the parent's last note a stub can only point back. Between the ends it points back
        // when it closes its subgroup, or when the note before is dotted and not yet claimed.
        if (c == b) {
            back = true;
        } else if (a < c) {
            const uint8_t sub = BeamCandidates[c].subgroup;
            if (c < b && sub == BeamCandidates[c - 1].subgroup && c + 1 < Count() &&
                sub != BeamCandidates[c + 1].subgroup) {
                back = true;
            } else if (Dotted(c - 1) && !BeamCandidates[c - 1].mark) {
                BeamCandidates[c - 1].mark = 1;
                back = true;
            }
        }
        // A stub pointing forward claims a dotted note after it. In sixteenth, dotted eighth,
        // sixteenth, eighth the first stub claims the dotted note, so the second does not turn
        // back to it.
        if (!back && c < b && Dotted(c + 1) && !BeamCandidates[c + 1].mark)
            BeamCandidates[c + 1].mark = 1;
        if (back)
            s[kBeamSegmentLevel] |= kSegmentPointsBack;
    }
    for (int i = 0; i < Count(); ++i)
        BeamCandidates[i].mark = 0;
}

// Fills the group record from the candidates; the segment count, 0 when they
// make no group, -1 when the group needs too many beams.
int MakeBeamGroupRecord(uint8_t* record, int onBeat)
{
    // Beat groups keep the order in which they were cut from the input, which is already the order
    // in which their time was counted.
    if (!onBeat)
        std::stable_sort(BeamCandidates, BeamCandidates + Count(), CompareBeamCandidates);
    int firstNote = -1, lastNote = -1, notes = 0, consensus = 0;
    bool longNotes = false, agreed = true;
    for (int i = 0; i < Count(); ++i) {
        const uint8_t* e = EventOf(i);
        if (!IsMainNote(e))
            continue;
        const int direction = NoteStemDown(e) ? -1 : 1;
        if (firstNote < 0)
            consensus = direction;
        else if (direction != consensus)
            agreed = false;
        if (firstNote < 0)
            firstNote = i;
        lastNote = i;
        ++notes;
        longNotes = longNotes || Code(e) <= kQuarterCode;
    }
    if (!agreed)
        consensus = 0;
    // A single note may be beamed when the user picks it, for example with rests, but a beat with
    // one note makes no group.
    if (notes == 0 || (onBeat && notes == 1))
        return 0;

    const uint8_t* fNote = EventOf(firstNote);
    // Must come before PlaceBeam and the levels, since both measure notes of other rows against
    // the group's row.
    FillBeamRowTable(BeamCandidates[firstNote].system, EventStaff(fNote));
    for (int i = 0; i < Count(); ++i)
        BeamCandidates[i].event[6] |= kNoteBeamed;
    const uint8_t* start = EventOf(0);
    const uint8_t* end = EventOf(Count() - 1);
    if (onBeat) {
        // Tuplets set the subgroups for beat groups alone; groups by gesture keep 0 throughout, so
        // their inner beams are not broken here.
        AssignTupletSubgroups();
        start = fNote;
        end = EventOf(lastNote);
    }

    std::memset(record, 0, kMaxRecordLength);
    SetEventTime(record, EventTime(start));
    SetEventKindAndVoice(record, KindBeamGroup, EventVoice(fNote));
    // Byte 4 is taken whole because its top two bits are the row that GroupRow reads.
    record[4] = fNote[4];
    record[8] = EventColour(fNote);
    SetEvI16(record, kBeamSegmentsAt + kBeamSegmentStartX, EventX(start));
    SetEvI16(record, kBeamSegmentsAt + kBeamSegmentEndX, EventX(end));
    if (BeamCandidates[0].measure != BeamCandidates[Count() - 1].measure)
        record[6] = kBeamContinues;
    if (longNotes) {
        record[6] |= kGroupLongNotes;
        record[7] |= kGroupLongEventFlag;
    }
    // The order matters: the cue flag shortens the stems in PlaceBeam, and the heights PlaceBeam
    // stores decide the stems in BuildBeamLevels.
    UpdateGroupCueFlag(record);
    PlaceBeam(record, consensus);
    SetBeamLastTime(record, EventTime(EventOf(Count() - 1)));
    SegmentOverflow = false;
    const int segments = BuildBeamLevels(record);
    if (CurrentDocument)
        CurrentDocument->header.modified = 1;
    // BuildBeamLevels returns 0 both for no notes and for too many segments; the flag, cleared
    // just before the call, tells the two apart.
    return SegmentOverflow ? -1 : segments;
}

// Whether two beats' notes join: at the first candidate of an odd beat, when
// the group holds half a pair and the pair's notes are plain notes of the
// meter's own value.
bool PairJoins(const std::vector<BeamCandidate>& input, const std::vector<int>& group, int i, int beat)
{
    // In 4/4 the pair size is 4, so two eighths of beat 0 may join beat 1. Beat 2 is even and
    // starts a new group, which keeps the halves of the measure apart.
    if (static_cast<int>(group.size()) != BeamPairSize / 2 || beat % 2 == 0)
        return false;
    std::vector<int> pair(group.begin(), group.end());
    for (int j = i; static_cast<int>(pair.size()) < BeamPairSize - 1 && j < static_cast<int>(input.size()); ++j)
        pair.push_back(j);
    // All but the last note of the pair are checked. In 4/4 that is three plain eighths; a dot, a
    // tuplet, a rest or another duration among them keeps the beats separate.
    for (int k = 0; k < BeamPairSize - 1 && k < static_cast<int>(pair.size()); ++k) {
        const uint8_t* e = input[pair[k]].event;
        if (!IsNote(e) || Code(e) - kQuarterCode != BeamStandardCount || EventDots(e) || EventTuplet(e))
            return false;
    }
    return true;
}

void ReportTooManyBeams()
{
    if (BeamProblemAlert)
        BeamProblemAlert(kBeamTooManyAlert, -1, nullptr);
    UndoRedo();
    EndPendingEdit();
}

} // namespace

void ClearBeamCandidates()
{
    std::memset(BeamCandidates, 0, sizeof BeamCandidates);
    BeamCandidateCount = 0;
}

int AddBeamCandidate(uint8_t* event, int16_t measure, uint8_t staff, uint8_t sortKey, SystemNode* system)
{
    if (BeamCandidateCount >= kMaxBeamCandidates)
        return 0;
    BeamCandidates[BeamCandidateCount++] = {measure, staff, sortKey, 0, 0, event, system};
    return 1;
}

void FillBeamRowTable(SystemNode* system, uint8_t staff)
{
    const int rows = CurrentStaves && staff < kMaxStaves ? CurrentStaves[staff].rows : 0;
    for (int r = 0; r < 4; ++r)
        BeamRowTable[r] = system && r < rows ? FindRowEntry(system, staff, static_cast<uint8_t>(r)) : nullptr;
}

void SetBeatGrouping(int16_t measure)
{
    const MeasureNode* node = DocumentMeasure(measure);
    const int b = node ? node->attr.beats : 4;
    const int n = node ? node->attr.beatValue : 4;
    const int length = node ? node->attr.measureTicks : 960;
    const bool compound = b >= 3 && b % 3 == 0;
    int beat = n > 0 ? 960 / n : kTicksPerQuarter;
    // In compound meters the beat is three of the written values: 6/8 has 720 ticks and two beats,
    // so 360. 3/4 also divides by three but keeps its quarter of 240.
    if (n >= 5 && compound)
        beat = length / (b / 3);
    // A beat is at least a quarter, so 4/8 groups its eighths by 240 ticks and not by 120.
    BeamBeatTicks = std::max(beat, kTicksPerQuarter);
    const bool small = n == 8 || n == 16 || n == 32;
    BeamStandardCount = n == 8 ? 2 : n == 16 ? 3 : n == 32 ? 4 : 1;
    BeamPairSize = compound && n >= 8 ? 6 : small ? 2 : (b == 1 || b == 3) ? 2 : 4;
    if (n == 8)
        BeamUnitTicks = compound ? 360 : 120;
    else if (n == 16)
        BeamUnitTicks = compound ? 180 : 60;
    else if (n == 32)
        BeamUnitTicks = compound ? 90 : 30;
    else
        BeamUnitTicks = (b == 1 || b == 3) ? 240 : 480;
}

int BuildBeamLevels(uint8_t* record)
{
    bool anyNote = false;
    for (int i = 0; i < Count(); ++i)
        anyNote = anyNote || IsNote(EventOf(i));
    if (!anyNote)
        return 0;
    record[6] = static_cast<uint8_t>(record[6] & ~kGroupChordMembers);
    record[5] = 0;
    const bool longNotes = (record[6] & kGroupLongNotes) != 0;

    auto closeRun = [&](int level, int first, int last, bool bySubgroup) -> bool {
        int firstNote = -1, lastNote = -1;
        for (int i = first; i <= last; ++i)
            if (IsNote(EventOf(i))) {
                if (firstNote < 0)
                    firstNote = i;
                lastNote = i;
            }
        // A run of rests alone gets no beam, but it is no failure and building goes on.
        if (firstNote < 0)
            return true;
        if (record[5] >= kMaxBeamSegments) {
            SegmentOverflow = true;
            return false;
        }
        AddBeamSegment(record, level, first, last, firstNote, lastNote, longNotes);
        if (bySubgroup)
            record[6] |= kGroupSubgroups;
        return true;
    };

    for (int level = 1; level <= kBeamLevels; ++level) {
        bool any = false;
        for (int i = 0; i < Count() && !any; ++i)
            any = BeamCountOf(i, longNotes) >= level;
        if (!any)
            break;
        // A run is a stretch of neighbours that all have this many beams. An eighth and two
        // sixteenths give a run of three on level 1 and a run of the last two on level 2.
        int runStart = -1;
        for (int i = 0; i < Count(); ++i) {
            if (BeamCountOf(i, longNotes) < level) {
                if (runStart >= 0 && !closeRun(level, runStart, i - 1, false))
                    return 0;
                runStart = -1;
                continue;
            }
            if (runStart < 0)
                runStart = i;
            const bool last = i == Count() - 1;
            // Subgroups break levels above the first only, so the outer beam holds the group
            // together.
            const bool subgroupBreak =
                level > 1 && !last && BeamCandidates[i].subgroup != BeamCandidates[i + 1].subgroup;
            if (last || subgroupBreak) {
                if (!closeRun(level, runStart, i, subgroupBreak))
                    return 0;
                runStart = -1;
            }
        }
    }
    // Waits until all segments exist, because each stub takes its direction from a segment of the
    // level before.
    MarkPartialBeams(record);
    record[3] = static_cast<uint8_t>(record[5] * kBeamSegmentLength + kBeamSegmentsAt);
    if (CurrentDocument)
        CurrentDocument->header.modified = 1;
    return record[5];
}

int BuildBeamGroups(int onBeat, int startTime)
{
    const int n = BeamCandidateCount;
    if (n <= 0)
        return 1;
    // The list is copied because closing a group overwrites the global one with that group's
    // candidates.
    const std::vector<BeamCandidate> input(BeamCandidates, BeamCandidates + n);
    SetBeatGrouping(input[0].measure);

    struct Made {
        int16_t measure;
        std::vector<uint8_t> record;
    };
    // Records wait here until every group has been made, so a group with too many beams stops the
    // run before any is inserted.
    std::vector<Made> made;
    std::vector<int> group;
    bool secondHalfNext = false;
    bool failed = false;

    auto close = [&](bool firstHalf) {
        if (group.empty())
            return;
        BeamCandidateCount = static_cast<uint16_t>(group.size());
        for (size_t k = 0; k < group.size(); ++k)
            BeamCandidates[k] = input[group[k]];
        uint8_t record[kMaxRecordLength];
        const int segments = MakeBeamGroupRecord(record, onBeat);
        if (segments < 0) {
            failed = true;
            return;
        }
        if (segments == 0)
            return;
        if (firstHalf)
            record[6] = static_cast<uint8_t>((record[6] & ~kBeamSpanMask) | kGroupFirstHalf);
        else if (secondHalfNext)
            record[6] = static_cast<uint8_t>((record[6] & ~kBeamSpanMask) | kGroupSecondHalf);
        secondHalfNext = firstHalf;
        const int keepLengths = (record[6] & kGroupLongNotes) ? 1 : 0;
        for (int k = 0; k < BeamCandidateCount; ++k) {
            const BeamCandidate& c = BeamCandidates[k];
            // Candidates leave out chord members, so the call is made per candidate with its
            // staff, voice and x, and with the lengths kept when the group has long notes.
            SetChordStemDirection(c.staff, c.measure, EventX(c.event), EventVoice(c.event), 0, 1, keepLengths, 0);
        }
        made.push_back({BeamCandidates[0].measure, std::vector<uint8_t>(record, record + EventLength(record))});
    };

    int lastBeat = -1;
    long t = startTime;
    for (int i = 0; i < n && !failed; ++i) {
        const uint8_t* e = input[i].event;
        const bool note = IsNote(e);
        // Passed over before the time advances, so a chord counts its length once.
        if (note && NoteIsChordMember(e))
            continue;
        int beams = note ? Code(e) - kQuarterCode : 0;
        bool brk = false, firstHalf = false;
        if (onBeat) {
            if (!note)
                beams = -1;
            const int beat = static_cast<int>(t / BeamBeatTicks);
            t += GetEventTicks(e);
            // The 1 taken off lets an event end exactly on the next beat: 120 ticks from 120 end
            // at 240 and stay in beat 0, while 240 ticks from 120 reach into beat 1. An event that
            // crosses is not tested for a break.
            const bool crosses = (t - 1) / BeamBeatTicks != beat;
            if (lastBeat != -1 && !crosses) {
                // A skipped beat, a rest or an unbeamed note ends the group; the very next beat
                // ends it too unless PairJoins allows the two together.
                if (beat > lastBeat + 1)
                    brk = true;
                else if (beams < 1)
                    brk = true;
                else if (beat == lastBeat + 1)
                    brk = !PairJoins(input, group, i, beat);
            }
            lastBeat = beat;
        } else {
            // By gesture everything selected belongs to the group, so rests and long notes count
            // as beamed.
            if (!note || beams < 1)
                beams = 1;
            if (!group.empty()) {
                const BeamCandidate& head = input[group.front()];
                // Measures are compared with the group's first candidate, not the previous one, so
                // a group spans two measures at most.
                if (input[i].sortKey != head.sortKey || input[i].measure > head.measure + 1) {
                    brk = true;
                    firstHalf = input[i].measure == head.measure + 1 &&
                                MeasureToSystemIndex(input[i].measure) != MeasureToSystemIndex(head.measure);
                }
            }
        }
        if (brk) {
            close(firstHalf);
            group.clear();
        }
        // Only beat grouping reaches this with less than 1: its rests and its quarters or longer
        // notes end a group without entering the next.
        if (beams >= 1)
            group.push_back(i);
    }
    if (!failed)
        close(false);
    BeamCandidateCount = 0;
    if (failed) {
        ReportTooManyBeams();
        return 0;
    }
    for (const Made& m : made) {
        uint8_t* space = OpenEventSpace(m.measure, EventTime(m.record.data()), static_cast<uint16_t>(m.record.size()));
        // Without room the low-memory flag is raised and 0 returned, which makes BeamMeasureDone
        // pass over the rest of the selection.
        if (!space) {
            LowMemoryFlag = 1;
            return 0;
        }
        std::memcpy(space, m.record.data(), m.record.size());
    }
    return 1;
}
