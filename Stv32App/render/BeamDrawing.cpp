// Beam groups: the main beam and the secondary and partial beams on its line,
// groups continued into the next measure or split at a system break, the
// stems of the group's notes from their heads to the beam (across the rows of
// a staff), and the tuplet numbers and brackets over the group.

#include "render/Render.h"
#include "render/RenderState.h"

#include "model/EventTypes.h"
#include "model/LiveEvents.h"
#include "model/ScoreModel.h"

#include <algorithm>

namespace {

// Group head, byte 6.
constexpr uint8_t kGroupSpan = 0x03;
// The three values below share the two bits under kGroupSpan, so they are compared for equality
// after masking. A span of 3 means the next measure, not both halves at once.
constexpr uint8_t kContinuesRight = 0x01;   // first half of a group split at a system break
constexpr uint8_t kContinuesLeft = 0x02;    // second half
constexpr uint8_t kIntoNextMeasure = 0x03;
constexpr uint8_t kLongNotes = 0x04;        // the main beam is not drawn, levels one lower
constexpr uint8_t kFirstStemOtherSide = 0x08;
constexpr uint8_t kLastStemOtherSide = 0x10;
constexpr uint8_t kCueGroup = 0x20;
constexpr uint8_t kSubgroupBreaks = 0x40;
constexpr uint8_t kStemlessJoin = 0x80;
// Group head, byte 7.
constexpr uint8_t kNoTupletNumbers = 0x01;
constexpr uint8_t kTupletBrackets = 0x02;

// Entry fields (from 14 + 16 i).
constexpr int kEntryStartX = 0;
constexpr int kEntryEndX = 2;
constexpr int kEntryStartHeight = 4;
constexpr int kEntryEndHeight = 5;
constexpr int kEntryLevel = 8;
constexpr int kEntryTuplet = 9;
constexpr int kEntryPartialLength = 12;
constexpr int kEntrySide = 13;
// Level byte.
constexpr uint8_t kLevelMask = 0x0F;
// On a secondary entry this bit and kEndsInNext add the next-measure offset to one end. That
// offset is 0 unless the group's span is kIntoNextMeasure.
constexpr uint8_t kStartsInNext = 0x10;
constexpr uint8_t kEndsInNext = 0x20;
constexpr uint8_t kPartialLeft = 0x40;
constexpr uint8_t kPartial = 0x80;
// Side byte.
constexpr uint8_t kBelow = 0x08;
constexpr uint8_t kEndsStemDown = 0x04;
constexpr uint8_t kTupletOtherSide = 0x02;

constexpr uint8_t kStemUpGlyph = 0xC7;
constexpr uint8_t kStemDownGlyph = 0xC8;
constexpr int kMaxTupletSpans = 8;

// Note byte 6 and byte 22.
constexpr uint8_t kOwnStem = 0x08;
constexpr uint8_t kStemless = 0x40;
constexpr int kNoteExtraFlags = 22;
constexpr uint8_t kStemPastBeam = 0x08;

// A decoded copy of one entry, so changing it does not alter the group record. Heights and partial
// length are signed; level and side stay packed and are masked where they are used.
struct Entry {
    int16_t startX, endX;
    int8_t startHeight, endHeight;
    uint8_t level, tuplet, side;
    int8_t partialLength;
};

// There is no bounds check here: i must be below BeamEntryCount(group), which both drawing
// functions establish before their first read.
Entry ReadEntry(const uint8_t* group, int i)
{
    const int at = BeamSegmentAt(i);
    Entry e;
    e.startX = EvI16(group, at + kEntryStartX);
    e.endX = EvI16(group, at + kEntryEndX);
    e.startHeight = static_cast<int8_t>(group[at + kEntryStartHeight]);
    e.endHeight = static_cast<int8_t>(group[at + kEntryEndHeight]);
    e.level = group[at + kEntryLevel];
    e.tuplet = group[at + kEntryTuplet];
    e.partialLength = static_cast<int8_t>(group[at + kEntryPartialLength]);
    e.side = group[at + kEntrySide];
    return e;
}

// The main beam's line in device units.
struct BeamLine {
    int x1, y1, x2, y2;
    // Interpolates along the line and also extends it past either end, which stems and tuplet
    // brackets rely on. The product is formed in 64 bits and the quotient truncates toward zero:
    // from (0,100) to (40,110), x = 10 gives 102. A line without width answers y1 instead of
    // dividing by zero.
    int At(int x) const
    {
        if (x2 == x1)
            return y1;
        return y1 + static_cast<int>(int64_t(y2 - y1) * (x - x1) / (x2 - x1));
    }
};

// Device x of a point x of the measure being drawn.
int MeasureX(int x) { return ScaleWideX(int32_t(RowDrawState.contentLeft) + x); }

// What a point of the next measure is further right than the same point of
// this one (device units); 0 for the last measure of a system.
int NextMeasureOffset()
{
    // The sentinel replaces just the offset, so the content width stays in the result. Both parts
    // are added before scaling, so they are rounded once.
    const int offset = RowDrawState.nextLeftOffset == kLastMeasureOfSystem ? 0 : RowDrawState.nextLeftOffset;
    return ScaleWideX(int32_t(RowDrawState.contentWidth) + offset);
}

// One number or bracket, possibly covering several entries. The owner is the last entry merged in;
// its tuplet value, level and side decide what is drawn.
struct TupletSpan {
    int start, end;   // points from the content left x
    int owner;        // entry index
};

} // namespace

// Limits the count stored in the group to the entries its length can hold, so a reader never runs
// past the record. With 16-byte entries from offset 14, a length of 50 holds (50 - 14) / 16 = 2,
// and a stored count of 3 becomes 2.
int BeamEntryCount(const uint8_t* group)
{
    const int length = EventLength(group);
    if (length < kBeamSegmentsAt + kBeamSegmentLength)
        return 0;
    const int room = (length - kBeamSegmentsAt) / kBeamSegmentLength;
    return std::min<int>(BeamSegmentCount(group), room);
}

// First merges the entries' tuplets into spans, then draws each as a plain number or a bracket.
// The line must be the one DrawBeamGroup has already adjusted, and the font, space and thickness
// must already be reduced for a cue group, because nothing is rescaled here.
void DrawBeamTuplets(HDC dc, uint8_t* group, int x1, int y1, int x2, int y2, int space, int thickness)
{
    const bool noNumbers = (group[7] & kNoTupletNumbers) != 0;
    const bool brackets = (group[7] & kTupletBrackets) != 0;
    if (noNumbers && !brackets)
        return;
    const int count = BeamEntryCount(group);
    if (count == 0)
        return;
    const BeamLine line{x1, y1, x2, y2};
    const int w = GetGlyphWidth(dc, kStemUpGlyph);
    const int S = space, t = thickness;
    const Entry main = ReadEntry(group, 0);

    TupletSpan spans[kMaxTupletSpans];
    int spanCount = 0;
    // Taken over all entries, with or without a tuplet, since it is updated before the skip below.
    // It later decides which spans get a bracket.
    int highest = 0;
    for (int i = 0; i < count; ++i) {
        const Entry e = ReadEntry(group, i);
        highest = std::max<int>(highest, e.level & kLevelMask);
        if (!e.tuplet)
            continue;
        const int a = e.startX, b = e.endX;
        bool joined = false;
        // An entry joins the first span it touches and widens it. End points count as inside, so 0
        // to 40 followed by 20 to 60 becomes one span from 0 to 60, owned by the second entry.
        for (int k = 0; k < spanCount && !joined; ++k) {
            TupletSpan& span = spans[k];
            const bool startInside = a >= span.start && a <= span.end;
            const bool endInside = b >= span.start && b <= span.end;
            const bool contains = a <= span.start && b >= span.end;
            if (startInside || endInside || contains || b == span.end) {
                span.start = std::min(span.start, a);
                span.end = std::max(span.end, b);
                span.owner = i;
                joined = true;
            }
        }
        // The array is fixed, so once eight spans exist a further separate one is left out.
        if (!joined && spanCount < kMaxTupletSpans)
            spans[spanCount++] = {a, b, i};
    }

    const bool groupAbove = !(main.side & kBelow);
    for (int k = 0; k < spanCount; ++k) {
        const TupletSpan& span = spans[k];
        const Entry e = ReadEntry(group, span.owner);
        uint8_t digits[3];
        const int digitCount = TupletDigitGlyphs(e.tuplet, digits);
        int numberWidth = 0;
        for (int i = 0; i < digitCount; ++i)
            numberWidth += GetGlyphWidth(dc, digits[i]);
        const int cx = MeasureX((span.start + span.end) / 2);
        wchar_t text[3];
        // Symbol fonts map their byte codes to the private range at 0xF000, so digit glyph 0x33 is
        // sent as 0xF033.
        for (int i = 0; i < digitCount; ++i)
            text[i] = static_cast<wchar_t>(0xF000 + digits[i]);

        // Even with brackets on, a span whose owner is not at the group's highest level gets a
        // plain number.
        if (!brackets || (e.level & kLevelMask) != highest) {
            if (noNumbers)
                continue;
            // The two bits act as an exclusive or: an entry above gives true, and kTupletOtherSide
            // reverses the answer. True puts the number above the line, false below it.
            const bool beamSide = !(e.side & kBelow) != ((e.side & kTupletOtherSide) != 0);
            int x, y;
            if (beamSide) {
                x = cx + w / 2;
                y = line.At(cx + w) - S / 2;
                if ((group[6] & kSubgroupBreaks) && (main.side & kBelow) && !(e.side & kBelow))
                    y -= t;
            } else {
                x = cx - w / 2;
                y = line.At(cx) + S + t;
                if (groupAbove)
                    y += t;
            }
            TextOutW(dc, x, y, text, digitCount);
            continue;
        }

        // A bracket parallel to the beam with a gap for its number.
        const bool above = !(e.side & kBelow);
        const bool endDown = (e.side & kEndsStemDown) != 0;
        int xs = MeasureX(span.start);
        int xe = MeasureX(span.end);
        if (!(group[6] & kFirstStemOtherSide))
            xs += above ? w / 2 : -w / 4;
        if (!(group[6] & kLastStemOtherSide))
            xe += endDown ? w / 4 : w / 2;
        if (!(group[6] & kLongNotes) && above)
            xs -= w - 1;
        if (PrintingFlag)
            xe += 1;
        // d is subtracted from the line's y, so a positive value lifts the bracket. With S = 8 and
        // t = 4 it runs 8 above, or 12 below to clear the beam's thickness. A single-entry group
        // of long notes has no drawn beam, so there it stays 8 below.
        int d = above ? S : -S;
        if (!above && !(count == 1 && (group[6] & kLongNotes)))
            d -= t;
        // The number is written from cx, not centred on it, so the gap reaches further right. A
        // width of 10 leaves it open from cx - 7 to cx + 17.
        const int gapLeft = cx - numberWidth / 2 - 2;
        const int gapRight = cx + numberWidth * 3 / 2 + 2;
        const int ys = line.At(xs) - d, ye = line.At(xe) - d;
        auto yAt = [&](int x) {
            if (xe == xs)
                return ys;
            return ys + static_cast<int>(int64_t(ye - ys) * (x - xs) / (xe - xs));
        };
        const int pen = 1;
        // Each half is drawn just when some of it remains outside the gap. If the number is wider
        // than the bracket, both halves vanish and the hooks and number are left.
        if (gapLeft > xs)
            DrawPenLine(dc, xs, ys, std::min(gapLeft, xe), yAt(std::min(gapLeft, xe)), pen);
        if (gapRight < xe)
            DrawPenLine(dc, std::max(gapRight, xs), yAt(std::max(gapRight, xs)), xe, ye, pen);
        // Hooks toward the beam; the end hook turns with the end stem.
        DrawPenLine(dc, xs, ys, xs, ys + d / 2, pen);
        // The start hook points toward the beam. The end hook does too when the last stem matches
        // the bracket's side, otherwise it points away: above with d = 8, a stem up gives +4 and a
        // stem down gives -4.
        const int endHook = (endDown == above) ? -d / 2 : d / 2;
        DrawPenLine(dc, xe, ye, xe, ye + endHook, pen);
        if (!noNumbers)
            TextOutW(dc, cx, yAt(cx) + 3 * S / 4, text, digitCount);
    }
}

// The order matters: sizes and font first, then the main beam's end points, because secondary
// beams, tuplets and stems all take their heights from that finished line.
void DrawBeamGroup(HDC dc, uint8_t* group, MeasureNode* measure, SystemStaffEntry* entry)
{
    // The count of the kind byte is held against the record's length.
    const int count = BeamEntryCount(group);
    if (count == 0)
        return;
    const uint8_t flags = group[6];
    const bool cue = (flags & kCueGroup) != 0;
    int S = ScaleY(RowDrawState.staffSpace);
    const int percent = CurrentSettings ? CurrentSettings->beamThickness : 100;
    // Half a staff space, rounded up, times the user's percentage, and at least 1 so that a small
    // staff still shows a beam. S = 10 gives 5 at 100 percent and 3 at 60 percent.
    int t = std::max(1, ((S + 1) / 2 * percent) / 100);
    // The distance from one beam level to the next: a quarter space of white plus one thickness,
    // so 2 + 5 = 7 for S = 10.
    int g = S / 4 + t;
    HFONT previous = nullptr;
    if (cue) {
        previous = SelectScoreFont(MusicFontIndex, dc, StaffSizeMetrics.cueSize, 0);
        // Seven tenths, rounded. The values 10, 5 and 7 become 7, 4 and 5, and a thickness of 1
        // stays 1.
        S = (S * 7 + 5) / 10;
        t = (t * 7 + 5) / 10;
        g = (g * 7 + 5) / 10;
    }
    // Measured after the cue font is selected, so that beam ends and stems fit the smaller glyphs.
    const int wU = GetGlyphWidth(dc, kStemUpGlyph);
    const int wD = GetGlyphWidth(dc, kStemDownGlyph);
    const int span = flags & kGroupSpan;
    const int next = span == kIntoNextMeasure ? NextMeasureOffset() : 0;
    const int extension = S * 3 / 2;

    // The main beam.
    const Entry main = ReadEntry(group, 0);
    const bool mainBelow = (main.side & kBelow) != 0;
    int x1 = MeasureX(main.startX);
    int x2 = MeasureX(main.endX);
    const int y1 = StaffPositionY(main.startHeight);
    const int y2 = StaffPositionY(main.endHeight);
    // At a system break the beam is drawn one and a half spaces past the notes toward its other
    // half. For a group running into the next measure, endX is a point of that measure, so its
    // offset is added.
    if (span == kContinuesRight)
        x2 += extension;
    else if (span == kContinuesLeft)
        x1 -= extension;
    else if (span == kIntoNextMeasure)
        x2 += next;
    if (main.level & kPartial)
        x2 += ScaleX(main.partialLength);
    if (flags & kLongNotes) {
        if (!((main.side & kEndsStemDown) && !(flags & kLastStemOtherSide)))
            x2 += wU;
    } else {
        if (!mainBelow)
            x1 += wU - wD;
        // The drawn bar covers the last stem's glyph width, but x2 is left without it, so the line
        // used for the stems is not stretched.
        const int end = x2 + ((main.side & kEndsStemDown) ? wD : wU);
        DrawThickLine(dc, x1, end, y1, y2, !mainBelow, t);
    }
    const BeamLine line{x1, y1, x2, y2};

    // Secondary and partial beams on the main beam's line.
    for (int i = 1; i < count; ++i) {
        const Entry e = ReadEntry(group, i);
        const bool above = !(e.side & kBelow);
        int xs = MeasureX(e.startX) + ((e.level & kStartsInNext) ? next : 0);
        // Level 2 is the first beam after the main one and lies one step g from the line. With
        // long notes the count drops by one more, so level 2 takes the undrawn main beam's place.
        // Beams above step downward, those below step upward: for g = 7, level 3 gives 14 or -14.
        int level = (e.level & kLevelMask) - ((flags & kLongNotes) ? 2 : 1);
        if (above)
            xs += wU - wD;
        else
            level = -level;
        int xe;
        // A partial beam ignores endX and runs its own length from the start, to the left or
        // right. It gets no extension at a system break.
        if (e.level & kPartial) {
            const int length = ScaleX(e.partialLength);
            xe = (e.level & kPartialLeft) ? xs - length : xs + length;
        } else {
            xe = MeasureX(e.endX) + ((e.level & kEndsInNext) ? next : 0) + ((e.side & kEndsStemDown) ? wD : wU);
            if (span == kContinuesRight)
                xe += extension;
            else if (span == kContinuesLeft)
                xs -= extension;
        }
        int o = level * g;
        // An entry on the opposite side from the main beam is shifted by one thickness: main
        // above, entry below at level 2, g = 7 and t = 5 gives -7 + 5 = -2.
        if (!mainBelow && !above)
            o += t;
        else if (mainBelow && above)
            o -= t;
        DrawThickLine(dc, xs, xe, line.At(xs) + o, line.At(xe) + o, above, t);
    }

    DrawBeamTuplets(dc, group, x1, y1, x2, y2, S, t);

    // Stems from the heads of the group's notes to the beam.
    const uint8_t staff = EventStaff(group);
    const uint8_t groupRow = EventRow(group);
    const uint8_t voice = EventVoice(group);
    const int rows = CurrentStaves && staff < CurrentDocument->header.staffCount ? CurrentStaves[staff].rows : 1;
    auto drawStems = [&](MeasureNode* node, int offset, bool nextMeasure) {
        ForEachLive(node, [&](uint8_t* note) {
            // The row is deliberately not compared, so notes of the same voice in another row of
            // the staff also get stems to this beam.
            if (EventKind(note) != KindNote || EventStaff(note) != staff || EventVoice(note) != voice)
                return;
            const uint8_t noteFlags = note[6];
            if (!(noteFlags & kNoteBeamed) || EventLength(note) < kNoteLength)
                return;
            if ((noteFlags & kStemless) && !(flags & kStemlessJoin))
                return;
            if ((flags & kLongNotes) && (noteFlags & kOwnStem))
                return;
            const int x = EventX(note);
            // In the next measure everything up to endX belongs to the group. In the first measure
            // of such a group there is no right limit, because endX counts from the next measure's
            // start.
            if (nextMeasure) {
                if (x > main.endX)
                    return;
            } else if (x < main.startX || (span != kIntoNextMeasure && x > main.endX)) {
                return;
            }
            const bool down = (note[20] & kStemDown) != 0;
            int p = EventStaffPosition(note);
            const uint8_t shape = NoteHead(note);
            if (shape == 2)
                p -= 1;
            else if (shape == 3 || shape == 4 || shape == 5 || shape == 7)
                p += down ? -1 : 1;
            int rootY = StaffPositionY(p);
            const int row = EventRow(note);
            if (row != groupRow && entry && row < rows) {
                // Rows of a staff are neighbours in the entry array and entry is the group's own
                // row, so the step may be negative. The difference of the two lines moves the
                // stem's foot to the note's row.
                const SystemStaffEntry* other = entry + (row - groupRow);
                rootY += ScaleY(other->lyricLine) - ScaleY(entry->lyricLine);
            }
            // The stem glyphs stand on the head's side by their own design;
            // the beam's height is taken where the stem is.
            const int xs = MeasureX(x) + offset;
            const int stemX = down ? xs : xs + wU - wD;
            int beamY = line.At(stemX);
            // Lengthens the stem beyond the beam, away from the head, in beam steps. With length
            // 2, g = 7, the head at 100 and the beam at 60, it ends at 46.
            if (note[kNoteExtraFlags] & kStemPastBeam) {
                const int past = (note[20] & kStemLengthMask) * g;
                beamY += rootY > beamY ? -past : past;
            }
            DrawStemGlyphs(dc, xs, rootY, beamY, cue);
        });
    };
    drawStems(measure, 0, false);
    // The next measure's notes are drawn from here just when that measure stands on the same
    // system.
    if (span == kIntoNextMeasure && measure && RowDrawState.nextLeftOffset != kLastMeasureOfSystem)
        drawStems(measure->next, next, true);

    // Set for cue groups alone, so the caller gets its own font back.
    if (previous)
        SelectObject(dc, previous);
}
