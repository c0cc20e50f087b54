// Lyrics in measure spacing: syllables that would run into each other push
// their notes apart, hyphens are centred between their syllables.

#include "model/SpacingPasses.h"

#include <algorithm>
#include <cstring>

#include "editing/Editing.h"

namespace SpacingPasses {

namespace {

// Walks the measure's lyrics one staff, row and voice at a time and remembers the right edge
// reached so far; a syllable that starts left of that edge pushes later positions in the key table
// to the right. The growth is summed in one counter shared by all sequences and added to the
// natural width at the end. Notes move only through their keys, while the shift of a single
// syllable or hyphen goes into its entry's offset. ComputeSpacingPositions must have filled the
// keys, notes and lyric entries before.
bool IsHyphen(const uint8_t* lyric)
{
    return EventLength(lyric) >= 24 && EvU16(lyric, 20) == L'-' && EvU16(lyric, 22) == 0;
}

int LyricSlot(const uint8_t* lyric)
{
    // Staff 2, row 1, voice 3 gives 64 + 8 + 3 = 75; 64 staves of 4 rows and 8 voices fill 0 to
    // 2047.
    return EventStaff(lyric) * 32 + EventRow(lyric) * 8 + EventVoice(lyric);
}

bool IsLastLyricOfVoice(const SpacingWork* work, int32_t index)
{
    const int slot = LyricSlot(work->lyrics[index].lyric);
    for (int32_t j = index + 1; j < work->lyricCount; ++j)
        if (LyricSlot(work->lyrics[j].lyric) == slot)
            return false;
    return true;
}

int32_t KeyPosition(const SpacingWork* work, int32_t key)
{
    // A negative table entry means that the key has no position, so -1 serves for both cases.
    return key >= 0 && key < kKeyCount ? work->keyTable[key] : -1;
}

// Moves the keys from `first` on below the content width right by d.
void MoveKeysFrom(SpacingWork* work, int32_t first, int32_t limit, int32_t d)
{
    for (int32_t k = std::max<int32_t>(first, 0); k <= work->highestKey && k < limit; ++k)
        if (work->keyTable[k] >= 0)
            work->keyTable[k] = static_cast<int16_t>(std::min<int32_t>(32767, work->keyTable[k] + d));
}

// One verse of one staff row: syllables that would run into the previous one
// push their note (and what follows) right, hyphens are centred between
// their syllables, a final hyphen in the room left to the measure's end.
void SpaceLyricSequence(SpacingWork* work, int16_t measure, const MeasureNode* node, int slot, int32_t* extra,
                        uint8_t* flags)
{
    const int32_t width = node->attr.timeWidth, length = node->attr.measureTicks;
    const int32_t startWidth = static_cast<uint8_t>(node->attr.leftOffset);
    int32_t previous = -1, previousNote = -1, pending = -1, r0 = 0, slack = 0, wh = 0, ph = 0;
    for (int32_t j = 0; j < work->lyricCount; ++j) {
        LyricEntry& entry = work->lyrics[j];
        uint8_t* lyric = entry.lyric;
        if (LyricSlot(lyric) != slot) {
            // Notes which other sequences occur, so that AdjustForLyrics runs only those.
            flags[LyricSlot(lyric) & 2047] = 1;
            continue;
        }
        int16_t left = 0, right = 0;
        if (IsHyphen(lyric)) {
            MeasureLyricExtent(lyric, 0, &left, &right);
            wh = right - left;
            pending = j;
            int32_t key = 0;
            if (previous >= 0) {
                // The hyphen hangs on the previous syllable's key. ph is that key's position and
                // is taken off again when the offset is worked out.
                key = EventX(work->lyrics[previous].lyric);
                ph = std::max<int32_t>(0, KeyPosition(work, key));
            } else {
                ph = 0;
                if (KeyPosition(work, 0) < 0)
                    StoreKeyPosition(work, 0, 0);
            }
            SetEvI16(lyric, 10, static_cast<int16_t>(key));
            SetEvU16(lyric, 0, static_cast<uint16_t>(XToMeasureTime(key, measure, 1)));
            if (IsLastLyricOfVoice(work, j)) {
                int32_t start = r0 - 2;
                const int32_t end = start + wh, limit = work->naturalWidth + *extra;
                // With r0 52, wh 6, ph 40 and a limit of 108, start 50 moves by (108 - 56) / 2 to
                // 76 and the offset is 3 - 40 + 76 - 3 = 36. Without that room the measure grows.
                if (end < limit)
                    start += (limit - end) / 2;
                else
                    *extra += end - limit;
                entry.offset = static_cast<int16_t>(wh / 2 - ph + start - 3);
                pending = -1;
            }
            r0 = r0 - 2 + wh;
            continue;
        }
        MeasureLyricExtent(lyric, EventX(lyric), &left, &right);
        const int32_t low = std::max<int32_t>(left, 0), high = std::min<int32_t>(right, width - 1);
        int32_t k = work->noteCount;
        // The first note of the staff whose centre before spacing lies under the syllable claims
        // it; k stays noteCount when none does.
        for (int32_t n = 0; n < work->noteCount; ++n) {
            const uint8_t* note = work->notes[n].note;
            if (EventStaff(note) != EventStaff(lyric))
                continue;
            int16_t fontSize = 0, space = 0;
            GetStaffGlyphMetrics(note, &fontSize, &space);
            const int32_t centre = work->notes[n].oldX + space / 2;
            if (centre >= low && centre <= high) {
                k = n;
                break;
            }
        }
        const int32_t key = k < work->noteCount ? EventX(work->notes[k].note) : EventX(lyric);
        if (key < 0 || key >= kKeyCount)
            continue;
        int32_t x = KeyPosition(work, key);
        if (x < 0) {
            x = (length ? RoundedMulDiv(EventTime(lyric), work->naturalWidth + *extra - 8, length) : 0) + 8;
            StoreKeyPosition(work, key, x);
        } else {
            SetEvI16(lyric, 10, static_cast<int16_t>(key));
            SetEvU16(lyric, 0, static_cast<uint16_t>(XToMeasureTime(key, measure, 1)));
        }
        MeasureLyricExtent(lyric, static_cast<int16_t>(x), &left, &right);
        int32_t l = left, r = right;
        if (l < r0) {
            int32_t d = r0 - l;
            if (r0 == 0 && startWidth > 8) {
                // The first syllable may reach into the left offset beyond 8: l = -10 with an
                // offset of 14 leaves d at 10 - 6 = 4.
                d -= startWidth - 8;
            } else if (slack > 0 && k == previousNote && previous >= 0) {
                // With both syllables on one note, the earlier one gives way to the left first, by
                // no more than the gap it had there.
                const int32_t t = std::min(slack, d);
                work->lyrics[previous].offset = static_cast<int16_t>(work->lyrics[previous].offset - t);
                d -= t;
            }
            if (d > 0) {
                // A shared note stays put: this syllable shifts by itself and only the keys behind
                // it move.
                if (k == previousNote) {
                    entry.offset = static_cast<int16_t>(d);
                    MoveKeysFrom(work, key + 1, width, d);
                } else {
                    MoveKeysFrom(work, key, width, d);
                }
                *extra += d;
                l += d;
                r += d;
            }
            slack = 0;
        } else {
            slack = l - r0;
        }
        if (pending >= 0) {
            // r0 already includes the hyphen, so r0 - wh is its leftmost start. With r0 56, wh 6,
            // ph 40 and l 76 the start becomes 60 and the offset 3 - 40 + 60 - 2 = 21.
            int32_t start = r0 - wh;
            if (l > r0)
                start += (l - r0) / 2;
            work->lyrics[pending].offset = static_cast<int16_t>(wh / 2 - ph + start - 2);
            pending = -1;
        }
        previous = j;
        r0 = r + 2;
        previousNote = k;
    }
}

} // namespace

void AdjustForLyrics(SpacingBuffers& buffers, int16_t measure, const MeasureNode* node)
{
    SpacingWork* work = buffers.work;
    if (work->lyricCount == 0 || !CurrentDocument || !CurrentStaves)
        return;
    // The collision tables serve as scratch space: 4 × 256 × 2 = 2048 bytes, one for each slot.
    // Their contents are lost here.
    uint8_t* flags = reinterpret_cast<uint8_t*>(buffers.collisions);
    memset(flags, 0, 2048);
    int32_t extra = 0;
    for (int s = 0; s < CurrentDocument->header.staffCount && s < 64; ++s) {
        const int rows = std::clamp<int>(CurrentStaves[s].rows, 1, 4);
        for (int r = 0; r < rows; ++r)
            for (int v = 0; v < 8; ++v) {
                const int slot = s * 32 + r * 8 + v;
                // Slot 0 runs unflagged, and that first walk flags the other slots that have
                // lyrics.
                if (slot == 0 || flags[slot])
                    SpaceLyricSequence(work, measure, node, slot, &extra, flags);
            }
    }
    work->naturalWidth += extra;
}

} // namespace SpacingPasses
