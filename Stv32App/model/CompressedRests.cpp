// Compressed rests: a run of empty measures folded into one measure that
// stands for all of them, and unfolded again.

#include "model/ScoreModel.h"

#include <cstring>

#include "model/EventKinds.h"
#include "model/EventTypes.h"

namespace {

// Finds runs of empty measures, folds each into its first measure, and unfolds it again.
// ScanEmptyRun walks the current document's measures with IsEmptyMeasure and JoinsRun and yields
// the run's two indexes; RewriteMeasureRun then changes the list in either direction. The first
// measure's extraMeasures keeps the number of measures folded away, and unfolding relies on it.
// ResetMeasureRests only marks old rests as deleted, so the rewriting ends with a reflow and,
// where needed, a compaction.
bool IsWholeRest(const uint8_t* r)
{
    return EventKind(r) == KindRest && EventDurationCode(r) == 1;
}

// Every live event passes the test.
template <typename Test>
bool OnlyLive(MeasureNode* node, Test test)
{
    const uint8_t* area = MeasureEvents(node);
    // A length of 0 ends the walk. Deleted records are stepped over, so a measure without live
    // events passes every test.
    for (size_t at = 0; size_t length = EventRecordAt(area, node->attr.capacity, at); at += length)
        if (!EventDeleted(area + at) && !test(area + at))
            return false;
    return true;
}

// Clefs and keys are allowed here because the first measure of a run stays in the list. JoinsRun
// refuses them in later measures, whose nodes are removed.
bool IsEmptyMeasure(MeasureNode* node)
{
    return OnlyLive(node, [](const uint8_t* r) {
        uint8_t kind = EventKind(r);
        return IsWholeRest(r) || kind == KindClef || kind == KindKey || kind == KindMidiData || kind == KindTempo;
    });
}

// Meter and ending are compared with the run's first measure, the barline with the neighbour. A
// right barline may therefore stand only on the last measure of a run, from where
// RewriteMeasureRun moves it to the first.
bool JoinsRun(MeasureNode* first, MeasureNode* current, MeasureNode* next)
{
    const MeasureAttributes& f = first->attr;
    const MeasureAttributes& n = next->attr;
    bool sameMeter = (n.flags & kMeasureMeterHidden) || (n.beats == f.beats && n.beatValue == f.beatValue);
    return current->attr.rightBarline == 0 && n.leftBarline == 0 && sameMeter && (n.coda[0] & 0x0F) == 0 &&
           n.endingPasses == f.endingPasses && OnlyLive(next, [](const uint8_t* r) {
               uint8_t kind = EventKind(r);
               return IsWholeRest(r) || kind == KindMidiData || kind == KindTempo;
           });
}

// From `start` on: the first empty measure F and the last measure k of the run
// it starts. False when no measure from `start` on is empty.
bool ScanEmptyRun(int start, int* first, int* last)
{
    const int measures = CurrentDocument->header.measureCount;
    int f = start < 0 ? 0 : start;
    MeasureNode* firstNode = nullptr;
    for (; f < measures; ++f) {
        firstNode = DocumentMeasure(f);
        if (firstNode && IsEmptyMeasure(firstNode))
            break;
    }
    if (f >= measures || !firstNode)
        return false;
    int k = f;
    MeasureNode* current = firstNode;
    // With measures 3 to 6 empty and a right barline on 5, measures 4 and 5 join but 6 does not:
    // the run is 3 to 5.
    while (k + 1 < measures && current->next && JoinsRun(firstNode, current, current->next)) {
        current = current->next;
        ++k;
    }
    *first = f;
    *last = k;
    return true;
}

void SetModified()
{
    CurrentDocument->header.modified = 1;
}

} // namespace

int FindEmptyMeasureRun(int16_t start, int16_t* first, int16_t* last)
{
    if (!CurrentDocument || !first || !last)
        return 0;
    int f, k;
    // Only the first empty measure from start on counts: a lone one at 2 gives 0 even when 5 to 7
    // form a run. The outputs are then left as they were.
    if (!ScanEmptyRun(start, &f, &k) || f >= k)
        return 0;
    *first = static_cast<int16_t>(f);
    *last = static_cast<int16_t>(k);
    return 1;
}

void ProcessEmptyMeasureRuns()
{
    if (!CurrentDocument)
        return;
    // A lone empty measure does not end the search: later runs are still
    // compressed.
    int start = 0;
    int f, k;
    while (ScanEmptyRun(start, &f, &k)) {
        if (f < k)
            RewriteMeasureRun(static_cast<int16_t>(f), static_cast<int16_t>(k), 1);
        // Right in both cases: a lone measure is passed, and after folding 2 to 5 the old measure
        // 6 has become 3, which is f + 1.
        start = f + 1;
    }
}

// Replaces the rests of a measure with one per staff row: a whole rest for count below 1, else a
// compressed rest standing for count measures. The result tells the caller whether deleted records
// were left behind that need compacting.
int ResetMeasureRests(int16_t measure, int16_t count)
{
    MeasureNode* node = DocumentMeasure(measure);
    if (!CurrentDocument || !node)
        return 0;
    int held = 0;
    uint8_t* area = MeasureEvents(node);
    for (size_t at = 0; size_t length = EventRecordAt(area, node->attr.capacity, at); at += length) {
        if (!EventDeleted(area + at) && EventKind(area + at) == KindRest) {
            area[at + 7] |= kEventDeleted;
            held = 1;
        }
    }
    static const uint8_t kRowVoice[4] = {0, 4, 6, 7};
    // Centred on the width that times map to, as spacing places rests.
    const int16_t x = static_cast<int16_t>(node->attr.timeWidth / 2);
    for (int staff = 0; staff < CurrentDocument->header.staffCount && staff < kMaxStaves; ++staff) {
        int rows = CurrentStaves[staff].rows;
        for (int row = 0; row < rows && row < 4; ++row) {
            uint8_t* rest = OpenEventSpace(measure, 0, kRestLength);
            if (!rest)
                return held;
            // The compressed mark sits in the high four bits of the code; the number of measures
            // goes into byte 15.
            const uint8_t code = count < 1 ? 1 : kRestCompressed << 4;
            MakeEventRecord(rest, kRestLength, KindRest, code, 0, kRowVoice[row], StaffRowByte(staff, row));
            SetEventX(rest, x);
            SetEventStaffPosition(rest, 6);
            if (count >= 1)
                rest[15] = static_cast<uint8_t>(count);
            SetNotePlayedTicks(rest, GetEventTicks(rest));
        }
    }
    return held;
}

// Does not check that the measures are empty: folding drops the nodes from first + 1 to last with
// their events, so the range must come from a scan. Unfolding takes its count from extraMeasures,
// not from last.
void RewriteMeasureRun(int16_t first, int16_t last, int compress)
{
    if (!CurrentDocument || first < 0 || last < first)
        return;
    MeasureNode* f = DocumentMeasure(first);
    MeasureNode* l = DocumentMeasure(last);
    if (!f || !l)
        return;
    ScoreHeader& header = CurrentDocument->header;
    int held;
    if (compress) {
        int n = last - first + 1;
        // Measures 4 to 7 give n = 4 and extraMeasures = 3. What is needed from the last measure
        // is read before the loop below removes its node.
        f->attr.extraMeasures = static_cast<uint16_t>(n - 1);
        f->attr.rightBarline = l->attr.rightBarline;
        if (f->attr.endingPasses && (l->attr.flags & kMeasureEndingStops)) {
            bool same = true;
            for (MeasureNode* m = f->next; m && m != l->next; m = m->next)
                same = same && m->attr.endingPasses == f->attr.endingPasses;
            if (same)
                f->attr.flags |= kMeasureEndingStops;
        }
        held = ResetMeasureRests(first, static_cast<int16_t>(n));
        for (int i = 1; i < n; ++i) {
            if (!DocumentMeasure(first + 1))
                break;
            // The same index each time, because the measures behind it move down by one.
            RemoveMeasureNode(static_cast<int16_t>(first + 1));
            --header.measureCount;
        }
    } else {
        int extra = f->attr.extraMeasures;
        f->attr.extraMeasures = 0;
        held = ResetMeasureRests(first, 0);
        for (int i = 0; i < extra; ++i) {
            // Each new measure goes directly behind the first, pushing earlier ones back. The one
            // made at i = 0 thus ends up last: with first 4 and extra 3 it becomes measure 7, so
            // it takes over the right barline and the end of the ending.
            MeasureNode* added = InsertMeasureNode(kDocumentList, static_cast<int16_t>(first + 1), 2);
            if (!added)
                break;
            ++header.measureCount;
            f = DocumentMeasure(first);
            MeasureAttributes& a = added->attr;
            ClearMeasureMarkings(a, true);
            a.timeSymbol = f->attr.timeSymbol;
            a.beats = f->attr.beats;
            a.beatValue = f->attr.beatValue;
            a.beatTicks = f->attr.beatTicks;
            a.measureTicks = f->attr.measureTicks;
            if (f->attr.endingPasses) {
                if (i == 0) {
                    a.flags |= f->attr.flags & kMeasureEndingStops;
                    f->attr.flags &= static_cast<uint8_t>(~kMeasureEndingStops);
                    if (!(f->attr.flags & kMeasureEndingStarts))
                        f->attr.flags |= kMeasureEndingInside;
                } else {
                    a.flags |= kMeasureEndingInside;
                }
                a.endingPasses = f->attr.endingPasses;
                memcpy(a.endingDisplay, f->attr.endingDisplay, sizeof a.endingDisplay);
                memcpy(a.endingText, f->attr.endingText, sizeof a.endingText);
                a.flags |= f->attr.flags & kMeasureEndingText;
            }
            if (i == 0) {
                a.rightBarline = f->attr.rightBarline;
                f->attr.rightBarline = 0;
            }
            ResetMeasureRests(static_cast<int16_t>(first + 1), 0);
        }
    }
    ReflowSystems();
    if (held)
        CompactMeasureRange(first, last);
    SetModified();
}
