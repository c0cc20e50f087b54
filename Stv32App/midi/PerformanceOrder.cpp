// The order in which the measures are performed: measure repeats, repeat
// barlines, endings and the D.C., D.S., To Coda and Fine jumps.

#include "midi/MidiServices.h"

#include <algorithm>
#include <vector>

#include "model/ScoreModel.h"

namespace {

// The barline codes of repeats.
constexpr uint8_t kLeftRepeatStart = 2;
constexpr uint8_t kRightRepeatEnd = 4;
constexpr uint8_t kEndingNumbers = 0x3F;   // endings 1 to 6
constexpr int kEndingCount = 6;

// Extra plays of a measure.
int MeasureRepeatCount(const MeasureNode* measure)
{
    // gap: the stored measure header has no byte for the repeat count and nothing writes one; every measure plays once
    (void)measure;
    return 0;
}

// The index of the first measure from `index` on that carries the marker,
// or -1.
int16_t FindMarkerFrom(int16_t index, JumpMarker marker)
{
    int i = index;
    for (const MeasureNode* node = DocumentMeasure(index); node && i <= 32767; node = node->next, ++i)
        if (MeasureJumpMarker(node) == marker)
            return static_cast<int16_t>(i);
    return -1;
}

// The ending bit of a pass: pass p plays ending p + 1.
uint8_t PassEndingBit(int pass)
{
    return pass >= 0 && pass < kEndingCount ? static_cast<uint8_t>(1u << pass) : 0;
}

} // namespace

JumpMarker MeasureJumpMarker(const MeasureNode* measure)
{
    if (!measure || !(measure->attr.coda[0] & 0x80))
        return kNoJumpMarker;
    const int phrase = measure->attr.coda[0] & 0x0F;
    return phrase <= kCoda ? static_cast<JumpMarker>(phrase) : kNoJumpMarker;
}

int16_t FindRepeatStart(int16_t index)
{
    const MeasureNode* start = DocumentMeasure(index);
    if (!start)
        return -1;
    if (start->attr.leftBarline == kLeftRepeatStart)
        return index;
    // The measures up to the index, to walk back through.
    std::vector<const MeasureNode*> nodes;
    nodes.reserve(static_cast<size_t>(index) + 1);
    for (const MeasureNode* node = DocumentMeasure(0); node && int(nodes.size()) <= index; node = node->next)
        nodes.push_back(node);

    const bool startInEnding = (start->attr.flags & kMeasureEndingFlags) != 0;
    bool passedPlainMeasures = false;
    for (int i = index;; --i) {
        if (i < 1)
            return 0;
        const MeasureNode* node = nodes[i];
        if (MeasureJumpMarker(node) == kCoda)
            return static_cast<int16_t>(i);
        const bool inEnding = (node->attr.flags & kMeasureEndingFlags) != 0;
        if (inEnding && startInEnding && passedPlainMeasures)
            return static_cast<int16_t>(i + 1);   // an earlier group of endings
        if (!inEnding)
            passedPlainMeasures = true;
        const MeasureNode* before = nodes[i - 1];
        if (before->attr.rightBarline == kRightRepeatEnd) {
            // The repeat starts after the previous repeat's end, unless that
            // end closes an earlier ending of the same group.
            const bool sameEndings = startInEnding && !passedPlainMeasures && (before->attr.flags & kMeasureEndingFlags);
            if (!sameEndings)
                return static_cast<int16_t>(i);
        }
        if (before->attr.leftBarline == kLeftRepeatStart)
            return static_cast<int16_t>(i - 1);
    }
}

int16_t NextPerformedMeasure(PerformanceState& state, int16_t index, const MeasureNode* measure)
{
    const int16_t next = static_cast<int16_t>(std::min(index + 1, 32767));
    if (!measure)
        measure = DocumentMeasure(index);
    const ScoreSettings* settings = CurrentSettings;
    if (!measure || (settings && (settings->PlaybackFlags & kPlayNoForm)))
        return next;

    // A measure played more than once.
    if (state.MeasureRepeatsLeft > 0) {
        --state.MeasureRepeatsLeft;
        return index;
    }
    if (state.MeasureRepeatsLeft == 0) {
        state.MeasureRepeatsLeft = -1;
    } else if (const int count = MeasureRepeatCount(measure); count > 0) {
        state.MeasureRepeatsLeft = static_cast<int16_t>(count - 1);
        return index;
    }

    // A jump under way ends at To Coda or Fine.
    const JumpMarker marker = MeasureJumpMarker(measure);
    if (marker != kNoJumpMarker && state.PendingJump != 0) {
        if (marker == kFine && state.PendingJump == kPendingFine)
            return -1;
        if (marker == kToCoda && state.PendingJump == kPendingToCoda) {
            state.PendingJump = 0;
            return index < 32767 ? FindMarkerFrom(next, kCoda) : -1;
        }
        return next;
    }

    const bool lastOfEnding = (measure->attr.flags & kMeasureEndingStops) != 0;
    // The end of a repeat.
    if (measure->attr.rightBarline == kRightRepeatEnd) {
        if (lastOfEnding) {
            // Six endings at most: past the last one the performance goes on.
            if (state.EndingPass >= kEndingCount - 1) {
                state.EndingPass = 0;
                return next;
            }
            ++state.EndingPass;
            return FindRepeatStart(index);
        }
        if (!state.WentBackAtFinalBar) {
            state.WentBackAtFinalBar = 1;
            return FindRepeatStart(index);
        }
        // Passing the barline that sent the performance back: a later
        // repeat is played again.
        state.WentBackAtFinalBar = 0;
        return next;
    }

    // Other barlines: on a later pass, the endings that are not this pass's
    // are skipped.
    if (!lastOfEnding && state.EndingPass != 0) {
        const uint8_t bit = PassEndingBit(state.EndingPass);
        auto skipped = [bit](const MeasureNode* m) {
            const uint8_t endings = m->attr.endingPasses & kEndingNumbers;
            return endings != 0 && !(endings & bit);
        };
        const MeasureNode* following = measure->next;
        if (!following || !skipped(following))
            return next;
        int target = index + 1;
        while (following && skipped(following)) {
            following = following->next;
            ++target;
        }
        if (!following || target > 32767) {
            state.EndingPass = 0;
            return -1;
        }
        return static_cast<int16_t>(target);
    }
    if (lastOfEnding)
        state.EndingPass = 0;

    // Jumps: each D.C. or D.S. of a performance jumps once at most.
    int16_t target = 0;
    int16_t pending = 0;
    switch (marker) {
    case kDaCapoAlCoda:
        pending = kPendingToCoda;
        break;
    case kDaCapoAlFine:
        pending = kPendingFine;
        break;
    case kDaCapo:
        pending = kPendingReturn;
        break;
    case kDalSegnoAlCoda:
    case kDalSegnoAlFine:
    case kDalSegno:
        pending = marker == kDalSegnoAlCoda ? kPendingToCoda : marker == kDalSegnoAlFine ? kPendingFine : kPendingReturn;
        target = -2;   // the Segno, looked up below
        break;
    default:
        return next;
    }
    if (state.JumpTaken)
        return next;
    if (target == -2) {
        target = FindMarkerFrom(0, kSegno);
        if (target < 0)
            return -1;   // D.S. without a Segno: the performance ends
    }
    if (marker == kDaCapo && lastOfEnding)
        ++state.EndingPass;
    state.PendingJump = pending;
    state.JumpTaken = 1;
    return target;
}
