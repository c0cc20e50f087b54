// Chord layout: stem direction and length, seconds, dots and accidental
// columns of the notes sharing a position, and the articulation slots.

#include "model/ChordLayout.h"

#include <algorithm>
#include <cstdlib>

#include "editing/Editing.h"
#include "model/EventTypes.h"
#include "model/ScoreModel.h"

namespace {

// Rows of the mark table whose placement the layout fixes; the other rows
// come with the drawing table.
MarkTableRow BuildRow(int8_t o0, int8_t o1, int8_t o2, int8_t o3, int32_t rule, int32_t partner)
{
    // Value-initialising the row zeroes the glyph bytes and the count, which this function never
    // fills in.
    MarkTableRow row{};
    row.offset[0] = o0;
    row.offset[1] = o1;
    row.offset[2] = o2;
    row.offset[3] = o3;
    row.rule = rule;
    row.partner = partner;
    return row;
}

// Every row first gets the default: rule 0, zero offsets and partner -1. The fixed rows are then
// written over it, so the loop has to come first.
struct MarkTableData {
    MarkTableRow rows[kMarkTableRows];
    MarkTableData()
    {
        for (MarkTableRow& row : rows)
            row = BuildRow(0, 0, 0, 0, 0, -1);
        rows[0] = BuildRow(7, 2, 1, 8, 0, -1);
        // Rows 19 and 26 name each other as partner and differ only in rule. With the stem up,
        // PlaceArticulation turns an automatic 19 into 26 below the note; with the stem down it
        // turns 26 into 19 above.
        rows[19] = BuildRow(7, 4, 1, 10, 4, 26);
        rows[26] = BuildRow(7, 4, 1, 10, 5, 19);
        for (int code = 56; code <= 63; ++code)
            rows[code] = BuildRow(8, 2, 2, 8, 0, -1);
    }
};

bool PreferenceNoColumns() { return (PreferenceFlags & 0x08) != 0; }
int Position(const uint8_t* n) { return EventStaffPosition(n); }
bool SameRow(const uint8_t* a, const uint8_t* b) { return EventRow(a) == EventRow(b); }
bool ShowsAccidental(const uint8_t* n) { return NoteAccidental(n) != 0; }
int Column(const uint8_t* n) { return NoteAccidentalColumn(n); }
// The column lives in bits 3 to 5 of byte 21, so it is cut to 0 to 7; column 2 is stored as 0x10.
// The head-shift flags in the same byte survive.
void SetColumn(uint8_t* n, int column) { n[21] = static_cast<uint8_t>((n[21] & ~0x38) | ((column & 7) << 3)); }

// Bottom note first; a lower row counts as lower than any position of the row above.
void SortChord(uint8_t** notes, int count)
{
    // A higher row number means a lower row, so it sorts first. The sort is stable, so unisons
    // keep the order in which their records were collected.
    std::stable_sort(notes, notes + count, [](const uint8_t* a, const uint8_t* b) {
        if (EventRow(a) != EventRow(b))
            return EventRow(a) > EventRow(b);
        return Position(a) < Position(b);
    });
}

// Stem up when the note farther from the middle line lies below it.
bool AutomaticUp(uint8_t* const* notes, int count)
{
    // Needs sorted notes and a count of at least one. Position 6 is the middle line. On a tie the
    // bottom note decides: 4 and 8 are both two steps away, so 4 gives stem up. A single note on 6
    // gets its stem down.
    int bottom = Position(notes[0]);
    int top = Position(notes[count - 1]);
    int decider = std::abs(top - 6) > std::abs(bottom - 6) ? top : bottom;
    return decider < 6;
}

// The position of `note` in steps of `stemNote`'s row.
int PositionInRow(const uint8_t* note, const uint8_t* stemNote, int16_t measure, uint8_t staff)
{
    if (SameRow(note, stemNote))
        return Position(note);
    // Without a usable system (none found, or only the list head) the note's own position has to
    // do, as if both rows were one.
    SystemNode* system = GetSystemNode(static_cast<int16_t>(MeasureToSystemIndex(measure)));
    if (!system || (CurrentDocument && system == &CurrentDocument->header.systemHead))
        return Position(note);
    const SystemStaffEntry* own = FindRowEntry(system, staff, EventRow(note));
    const SystemStaffEntry* stem = FindRowEntry(system, staff, EventRow(stemNote));
    // A missing entry or a line space of zero or less would break the divisions below, so the
    // plain position is returned.
    if (!own || !stem || own->lineSpace <= 0 || stem->lineSpace <= 0)
        return Position(note);
    // Two steps make one line space. With line space 8, a stem row at 200 and the note's row at
    // 260, position 5 becomes 5 + 2 * (200 - 260) / 8 = -10.
    if (own->lineSpace == stem->lineSpace)
        return Position(note) + 2 * (stem->lyricLine - own->lyricLine) / stem->lineSpace;
    // With unequal line spaces the note is first turned into a vertical coordinate in its own row,
    // then into steps of the stem's row. Position 5 at line space 8 below a row line of 260 gives
    // y = 240; for a stem row at 200 with line space 6 that is -80 / 6, cut to -13.
    int product = Position(note) * own->lineSpace;
    int y = own->lyricLine - (product >= 0 ? (product + 1) / 2 : product / 2);
    return 2 * (stem->lyricLine - y) / stem->lineSpace;
}

// Stem length of a chord in steps: the distance from the stem note to the
// far end of the chord and the duration's own length.
int StemLength(uint8_t* const* notes, int count, const uint8_t* stemNote, bool up, int16_t measure, uint8_t staff)
{
    // Duration codes 0 and 1 have no stem, hence length 0.
    int code = EventDurationCode(stemNote);
    if (code < 2)
        return 0;
    int bottom = PositionInRow(notes[0], stemNote, measure, staff);
    int top = PositionInRow(notes[count - 1], stemNote, measure, staff);
    // Codes above 5 lengthen the stem by two steps each: 6 adds 2 and 7 adds 4.
    int extra = code > 5 ? 2 * code - 10 : 0;
    int base = 7;
    // Far outside the staff the base grows so that the stem still reaches the middle line. A
    // single note at 16 with the stem down gets 16 - 6 = 10 steps and ends at 6. At the limits 13
    // and -1 the formulas give 7, the normal base, so the length does not jump.
    if (!up && bottom > 13)
        base = bottom - 6;
    else if (up && top < -1)
        base = 6 - top;
    return top - bottom + base + extra;
}

void SetStem(uint8_t* note, bool up, int length)
{
    // Byte 20 holds the length in its low six bits beside the direction flag. Only kStemNone
    // survives from the old value, so callers that want the old length must pass it in again.
    note[20] = static_cast<uint8_t>((note[20] & kStemNone) | (up ? 0 : kStemDown) | (length & 0x3F));
}

bool IsUp(const uint8_t* note) { return !(note[20] & kStemDown); }

// Seconds of a chord: the heads that move to the other side of the stem.
// `samePosition` also treats unisons as seconds; `columns` lets the pair
// take accidental column 2. Returns whether a head moved right.
bool LayOutSeconds(uint8_t** notes, int count, bool up, bool samePosition, bool columns)
{
    bool shiftedRight = false;
    auto isPair = [&](const uint8_t* lower, const uint8_t* upper) {
        int gap = Position(upper) - Position(lower);
        return SameRow(lower, upper) && (gap == 1 || (samePosition && gap == 0));
    };
    if (up) {
        // With the stem up, pairs are taken from the bottom and the upper head moves right.
        // Skipping both notes of a pair keeps a cluster alternating: in 4, 5, 6 only 5 moves.
        for (int i = 0; i + 1 < count;) {
            if (isPair(notes[i], notes[i + 1])) {
                notes[i + 1][21] |= kHeadShiftedRight;
                shiftedRight = true;
                i += 2;
            } else {
                ++i;
            }
        }
        return shiftedRight;
    }
    // With the stem down, pairs are taken from the top and the lower head moves left, so in 4, 5,
    // 6 again only 5 moves.
    for (int i = count - 1; i >= 1;) {
        uint8_t* upper = notes[i];
        uint8_t* lower = notes[i - 1];
        if (!isPair(lower, upper)) {
            --i;
            continue;
        }
        lower[21] |= kHeadShiftedLeft;
        if (columns) {
            if (ShowsAccidental(lower))
                SetColumn(lower, 2);
            if (ShowsAccidental(upper))
                SetColumn(upper, 2);
            // A note one or two steps below the pair also starts from column 2.
            // AssignAccidentalColumns may later replace these values, but with two or three
            // accidentals it builds on some of them.
            if (i >= 2) {
                uint8_t* below = notes[i - 2];
                int gap = Position(lower) - Position(below);
                if (SameRow(below, lower) && gap >= 1 && gap <= 2 && ShowsAccidental(below))
                    SetColumn(below, 2);
            }
        }
        i -= 2;
    }
    // Heads moved left do not widen the gap before the dots, so the stem-down case reports false.
    return false;
}

} // namespace

const MarkTableRow& MarkTable(unsigned code)
{
    // Built once, on the first call, and shared by all callers afterwards.
    static const MarkTableData table;
    // A code beyond the table gets row 0 rather than an access out of bounds.
    return table.rows[code < kMarkTableRows ? code : 0];
}

void PlaceChordDots(uint8_t** notes, int count, bool wideGap)
{
    // Bits 2 to 5 of byte 14 belong to the dots; the articulation flags in bits 6 and 7 must stay.
    for (int i = 0; i < count; ++i)
        notes[i][14] = static_cast<uint8_t>(notes[i][14] & ~0x3C);
    // Runs from the top note down. No row equals -1, so the first note never compares with a
    // previous dot.
    int previousDot = 0;
    int previousRow = -1;
    for (int i = count - 1; i >= 0; --i) {
        uint8_t* note = notes[i];
        int position = Position(note);
        int dot = position + ((position & 1) == 0 ? 1 : 0);
        // Dots in one row may not meet. For notes at 7 and 6, the upper dot takes 7; the lower one
        // also wants 7 and moves down to 5.
        if (EventRow(note) == previousRow && dot >= previousDot)
            dot = previousDot - 2;
        previousDot = dot;
        previousRow = EventRow(note);
        int offset = dot - position;
        // The offset is stored as 6 + offset in three bits, so it must lie between -6 and 1. In
        // dense chords the dot is lifted by whole spaces until it fits, which may put it level
        // with another one.
        while (offset < -6)
            offset += 2;
        note[14] = static_cast<uint8_t>((note[14] & ~0x3C) | (((6 + offset) & 7) << 2) | (wideGap ? 0x20 : 0));
    }
}

// Expects notes sorted from the bottom up, with the columns left by LayOutSeconds. With a single
// accidental nothing changes.
void AssignAccidentalColumns(uint8_t** notes, int count)
{
    uint8_t* listed[64];
    int n = 0;
    for (int i = 0; i < count && n < 64; ++i)
        if (ShowsAccidental(notes[i]))
            listed[n++] = notes[i];
    // Accidentals fewer than six steps apart in the same row would collide in one column.
    auto within6 = [](const uint8_t* lower, const uint8_t* upper) {
        return SameRow(lower, upper) && Position(upper) - Position(lower) < 6;
    };
    if (n == 2) {
        // The lower accidental goes two columns beyond the upper one. From 0 and 0 it gets 2;
        // after a stem-down second has put both on 2, it gets 4.
        if (within6(listed[0], listed[1]))
            SetColumn(listed[0], (Column(listed[1]) ? Column(listed[1]) : Column(listed[0])) + 2);
    } else if (n == 3) {
        // When all three are close, the middle one goes farthest out and the top one keeps its
        // column. Otherwise only the middle one moves, and only if it is close to a neighbour.
        if (within6(listed[0], listed[2])) {
            SetColumn(listed[1], 4);
            SetColumn(listed[0], 2);
        } else if (within6(listed[0], listed[1]) || within6(listed[1], listed[2])) {
            SetColumn(listed[1], 2);
        }
    } else if (n >= 4) {
        // From the top down.
        uint8_t* top = listed[n - 1];
        // Tests the four highest accidentals. If they crowd together, each gets a column of its
        // own: 0, 4, 6, 2 from the top down. Those below repeat 0, 2, 4.
        if (within6(listed[n - 4], top)) {
            static const int kFirst[4] = {0, 4, 6, 2};
            static const int kCycle[3] = {0, 2, 4};
            for (int k = 0; k < n; ++k)
                SetColumn(listed[n - 1 - k], k < 4 ? kFirst[k] : kCycle[(k - 4) % 3]);
        } else {
            // Here the fourth from the top is clear of the top one, so both can use column 0.
            static const int kFirst[4] = {0, 2, 4, 0};
            int cycle = 0;
            for (int k = 0; k < n; ++k) {
                uint8_t* note = listed[n - 1 - k];
                if (k < 4) {
                    SetColumn(note, kFirst[k]);
                    // After the fourth note cycle is 1, so the fifth starts at column 2 unless it
                    // is too close to the note three above it. In that case it goes to column 6
                    // and the cycle starts again at 0.
                    cycle = (k + 1) % 3;
                } else if (within6(note, listed[n - 1 - k + 3])) {
                    SetColumn(note, 6);
                    cycle = 0;
                } else {
                    SetColumn(note, 2 * cycle);
                    cycle = (cycle + 1) % 3;
                }
            }
        }
    }
}

// Clears old columns and shifts first, so the result does not depend on an earlier layout. Unisons
// are not treated as seconds here, unlike in SetChordStemDirection.
void ShiftChordSeconds(uint8_t** notes, int count, bool up)
{
    for (int i = 0; i < count; ++i)
        notes[i][21] = static_cast<uint8_t>(notes[i][21] & ~(0x38 | kHeadShiftedRight | kHeadShiftedLeft));
    LayOutSeconds(notes, count, up, false, true);
}

namespace {

// The live notes of one chord, with what their layout asks of them.
struct ChordNotes {
    // Pointers straight into the measure's event bytes: writing through them changes the document,
    // and they hold only while the records stay where they are.
    uint8_t* notes[kMaxChordNotes];
    int count = 0;
    int beamed = 0;         // notes flagged beamed
    bool beamUp = true;     // stem direction of the last beamed note
    bool dotted = false;
    bool cue = false;       // a cue-size note
    bool normal = false;    // a normal-size note
};

// Collects the live notes (and raw notes, with rawNotes) at a position of a
// staff and voice of the measure, at most kMaxChordNotes, and takes their
// chord-member and shifted-head flags off: their layout sets them again.
void CollectChordNotes(MeasureNode* node, uint8_t staff, uint8_t voice, int16_t position, bool rawNotes,
                       ChordNotes* chord)
{
    uint8_t* area = MeasureEvents(node);
    // The walk ends at the first record length of zero.
    for (size_t at = 0; size_t length = EventRecordAt(area, node->attr.capacity, at); at += length) {
        uint8_t* r = area + at;
        const bool kind = rawNotes ? IsNoteOrRawNote(r) : EventKind(r) == KindNote;
        if (EventDeleted(r) || !kind || EventStaff(r) != staff || EventVoice(r) != voice || EventX(r) != position ||
            EventLength(r) < kNoteLength || chord->count >= kMaxChordNotes)
            continue;
        if (NoteBeamed(r)) {
            ++chord->beamed;
            chord->beamUp = IsUp(r);
        }
        r[21] = static_cast<uint8_t>(r[21] & ~(kHeadShiftedRight | kHeadShiftedLeft));
        r[6] = static_cast<uint8_t>(r[6] & ~kNoteChordMember);
        chord->dotted = chord->dotted || EventDots(r);
        (r[6] & 0x20 ? chord->cue : chord->normal) = true;
        chord->notes[chord->count++] = r;
    }
}

} // namespace

// Collects and sorts the chord, picks a direction, gives one note the stem, and then lays out
// seconds, dots and accidentals in that order, since each step uses the result of the one before.
void SetChordStemDirection(uint8_t staff, int16_t measure, int16_t position, uint8_t voice, int keepDirection,
                           int followBeam, int keepLengths, int keepColumns)
{
    MeasureNode* node = DocumentMeasure(measure);
    if (!node || !CurrentStaves || staff >= kMaxStaves)
        return;
    // Any one of these conditions keeps the direction stored on the bottom note, ahead of both the
    // beam and the automatic choice.
    bool keep = keepDirection || (voice & 3) || CurrentStaves[staff].kind == 2;

    ChordNotes chord;
    CollectChordNotes(node, staff, voice, position, true, &chord);
    uint8_t** notes = chord.notes;
    const int count = chord.count, beamed = chord.beamed;
    const bool beamUp = chord.beamUp, dotted = chord.dotted, cue = chord.cue, normal = chord.normal;
    if (count == 0)
        return;
    SortChord(notes, count);
    uint8_t* bottom = notes[0];
    uint8_t* top = notes[count - 1];
    // With followBeam a single beamed note is enough to make the whole chord count as beamed.
    const bool allBeamed = beamed == count || (followBeam && beamed > 0);

    bool up;
    if (keep)
        up = IsUp(bottom);
    else
        up = allBeamed ? beamUp : AutomaticUp(notes, count);
    // The note at the start of the stem carries its length: the bottom note for stem up, the top
    // note for stem down.
    uint8_t* stemNote = up ? bottom : top;
    if (keep && !up)
        stemNote = top;
    // The loop below passes over the stem note, so its direction must be set here; otherwise
    // keepLengths would leave it with the old one.
    SetStem(bottom, up, bottom[20] & 0x3F);
    SetStem(top, up, top[20] & 0x3F);
    if (!keepLengths)
        SetStem(stemNote, up, StemLength(notes, count, stemNote, up, measure, staff));

    const bool columns = count >= 2 && !keepColumns && !PreferenceNoColumns();
    for (int i = 0; i < count; ++i) {
        uint8_t* n = notes[i];
        if (n != stemNote) {
            // Only the stem note carries a length; the others get 0 unless the stored lengths are
            // to be kept.
            SetStem(n, up, keepLengths ? n[20] & 0x3F : 0);
            n[6] |= kNoteChordMember;
            // One stem means one duration: the low four bits of byte 5 are taken from the stem
            // note.
            n[5] = static_cast<uint8_t>((n[5] & 0xF0) | EventDurationCode(stemNote));
        }
        // The columns start from 0, because LayOutSeconds and AssignAccidentalColumns set only
        // some of them and read others.
        if (columns)
            SetColumn(n, 0);
        n[21] = static_cast<uint8_t>(n[21] & ~(kHeadShiftedRight | kHeadShiftedLeft));
        n[14] = static_cast<uint8_t>(n[14] & ~0x3C);
        if (allBeamed)
            n[6] |= kNoteBeamed;
        else
            n[6] = static_cast<uint8_t>(n[6] & ~0x18);
        // Bit 1 of byte 22 marks a chord that mixes cue-size and normal heads; it is set on all
        // its notes or on none.
        n[22] = static_cast<uint8_t>((n[22] & ~0x02) | (cue && normal ? 0x02 : 0));
    }
    // A head moved to the right stands where the dots would go, so the result becomes the wide-gap
    // flag of PlaceChordDots.
    bool shiftedRight = LayOutSeconds(notes, count, up, true, columns);
    if (dotted)
        PlaceChordDots(notes, count, shiftedRight);
    if (!keepColumns && !PreferenceNoColumns())
        AssignAccidentalColumns(notes, count);
    if (CurrentDocument)
        CurrentDocument->header.modified = 1;
}

// Needs sorted notes; an empty chord counts as stem up. Returns 1 for up and 0 for down.
int DecideChordStem(uint8_t** notes, int count, int16_t measure)
{
    if (count <= 0)
        return 1;
    bool up = AutomaticUp(notes, count);
    uint8_t* stemNote = up ? notes[0] : notes[count - 1];
    const uint8_t staff = EventStaff(stemNote);
    for (int i = 0; i < count; ++i)
        SetStem(notes[i], up, 0);
    SetStem(stemNote, up, StemLength(notes, count, stemNote, up, measure, staff));
    // Comes after the stems are stored, because PlaceArticulation reads direction and duration
    // from the note itself.
    for (int i = 0; i < count; ++i)
        if (notes[i][14] & 0xC0)
            UpdateArticulationsForStem(notes[i]);
    return up ? 1 : 0;
}

// The note only names the chord by its staff, voice and x position. Raw notes at that place are
// left out, and a stored stem or beam direction has no say.
void NormalizeChordStem(uint8_t* note, int16_t measure)
{
    MeasureNode* node = DocumentMeasure(measure);
    if (!node || !note)
        return;
    ChordNotes chord;
    CollectChordNotes(node, EventStaff(note), EventVoice(note), EventX(note), false, &chord);
    uint8_t** notes = chord.notes;
    const int count = chord.count;
    const bool dotted = chord.dotted, cue = chord.cue, normal = chord.normal;
    if (count == 0)
        return;
    SortChord(notes, count);
    bool up = DecideChordStem(notes, count, measure) != 0;
    // Must pick the same note as DecideChordStem, which has just stored the length there.
    uint8_t* stemNote = up ? notes[0] : notes[count - 1];
    for (int i = 0; i < count; ++i) {
        if (notes[i] != stemNote) {
            notes[i][6] |= kNoteChordMember;
            notes[i][5] = static_cast<uint8_t>((notes[i][5] & 0xF0) | EventDurationCode(stemNote));
        }
        notes[i][22] = static_cast<uint8_t>((notes[i][22] & ~0x02) | (cue && normal ? 0x02 : 0));
    }
    // Clears the columns, so it has to run before AssignAccidentalColumns.
    ShiftChordSeconds(notes, count, up);
    if (dotted) {
        // ShiftChordSeconds returns nothing, so the wide gap is read back from the head flags.
        bool shifted = false;
        for (int i = 0; i < count; ++i)
            shifted = shifted || (notes[i][21] & kHeadShiftedRight);
        PlaceChordDots(notes, count, shifted);
    }
    AssignAccidentalColumns(notes, count);
    if (CurrentDocument)
        CurrentDocument->header.modified = 1;
}

// Request 0 lets the code's rule choose the side, 1 forces above and 2 forces below. For any other
// request a nonzero code goes above.
void PlaceArticulation(uint8_t* note, int request, uint8_t code)
{
    if (!note)
        return;
    code &= 0x7F;
    const MarkTableRow& row = MarkTable(code);
    // A row without a valid partner stands in for itself, so a swap cannot lead outside the table.
    const uint8_t partner = row.partner >= 0 && row.partner < kMarkTableRows ? static_cast<uint8_t>(row.partner) : code;
    const bool up = IsUp(note);
    bool above;
    uint8_t placed = code;
    if (request == 0) {
        switch (row.rule) {
        case 0: above = true; break;
        case 1: above = false; break;
        case 2: above = !up; break;
        case 3: above = up; break;
        case 4: above = !up; placed = up ? partner : code; break;
        case 5: above = !up; placed = up ? code : partner; break;
        default: above = code != 0; break;
        }
    } else if (request == 1) {
        above = true;
        // A forced side also swaps a pair to the matching member: 26 forced above becomes 19, and
        // 19 forced below becomes 26.
        placed = row.rule == 5 ? partner : code;
    } else if (request == 2) {
        above = false;
        placed = row.rule == 4 ? partner : code;
    } else {
        above = code != 0;
    }
    // The offsets come from the code actually placed, which may be the partner.
    const MarkTableRow& used = MarkTable(placed);
    const int duration = EventDurationCode(note);
    // Shorter durations push a mark at the stem end farther out: code 5 adds 1, code 6 adds 2 and
    // code 7 adds 6. Row 0 above an upward stem thus gives 7 + 6 = 13.
    auto longStemOffset = [&](int base) {
        return base + (duration > 4 ? 1 : 0) + (duration > 5 ? 1 : 0) + (duration > 6 ? 4 : 0);
    };
    if (above) {
        note[14] |= 0x80;
        note[24] = static_cast<uint8_t>((note[24] & 0x80) | placed);
        // The stem-end offset applies only if the stem points this way and exists at all; codes 0
        // and 1 have none.
        int offset = up && duration > 1 ? longStemOffset(used.offset[0]) : used.offset[2];
        note[25] = static_cast<uint8_t>((note[25] & 0xE0) | (offset & 0x1F));
    } else {
        note[14] |= 0x40;
        note[26] = static_cast<uint8_t>((note[26] & 0x80) | placed);
        int offset = !up && duration >= 2 ? longStemOffset(used.offset[3]) : used.offset[1];
        note[27] = static_cast<uint8_t>((note[27] & 0xE0) | (offset & 0x1F));
    }
}

void UpdateArticulationsForStem(uint8_t* note)
{
    if (!note)
        return;
    // Flags and codes of both slots are read before anything is placed, because a mark may change
    // sides and write into the other slot.
    bool hadAbove = note[14] & 0x80;
    bool hadBelow = note[14] & 0x40;
    uint8_t aboveCode = note[24] & 0x7F;
    uint8_t belowCode = note[26] & 0x7F;
    note[14] = static_cast<uint8_t>(note[14] & ~0xC0);
    // Request 0 lets the rule choose the side again. A 19 stored above moves below as 26 once the
    // stem points up.
    if (hadAbove)
        PlaceArticulation(note, 0, aboveCode);
    if (hadBelow)
        PlaceArticulation(note, 0, belowCode);
}

// A `which` of 0 searches both slots, 1 the one above and 2 the one below. Returns 1 if a mark was
// removed, otherwise 0.
int RemoveArticulation(uint8_t* note, uint8_t code, int which)
{
    if (!note)
        return 0;
    const MarkTableRow& row = MarkTable(code);
    // One slot: its presence bit in byte 14, its code byte, and the rule under which the
    // code's partner sits in that slot.
    auto clearSlot = [&](uint8_t bit, int codeByte, int partnerRule) {
        if (!(note[14] & bit))
            return 0;
        const uint8_t held = note[codeByte] & 0x7F;
        // A paired code may have been stored as its partner: removing 26 also finds a 19 above,
        // and removing 19 finds a 26 below.
        if (held != code && !(row.rule == partnerRule && held == row.partner))
            return 0;
        // Only the presence bit goes; the code and offset bytes keep their old values.
        note[14] = static_cast<uint8_t>(note[14] & ~bit);
        return 1;
    };
    int removed = 0;
    if (which == 0 || which == 1)
        removed |= clearSlot(0x80, 24, 5);
    if (which == 0 || which == 2)
        removed |= clearSlot(0x40, 26, 4);
    return removed;
}

namespace {

void NormalizeSelectedNote(uint8_t* event, uint16_t argument)
{
    (void)argument;
    if (EventKind(event) != KindNote)
        return;
    const int16_t measure = IteratorParams.measure;
    const bool beamed = NoteBeamed(event);
    const int16_t x = EventX(event);
    const uint8_t voice = EventVoice(event);
    const uint8_t staff = EventStaff(event);
    NormalizeChordStem(event, measure);
    // The stems may have turned, so the beam group at this position is flagged before the measure
    // callback, LayoutMeasureBeams, has its turn.
    if (beamed)
        if (uint8_t* group = FindBeamGroupAtX(measure, staff, x, voice))
            group[7] |= kEventTransient;
}

} // namespace

// IteratorParams is shared by all selection operations, so the callbacks and the voice filter must
// be set before ApplyToSelection runs.
void NormalizeStems(int snapshot)
{
    IteratorParams.operation = 21;
    IteratorParams.eventCallback = NormalizeSelectedNote;
    IteratorParams.measureCallback = LayoutMeasureBeams;
    IteratorParams.voiceFilter = ViewVoiceFilter();
    ApplyToSelection(snapshot);
}
