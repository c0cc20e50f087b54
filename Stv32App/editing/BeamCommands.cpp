// The beam commands: Beam Group and Beam on Beat over the selection.

#include "editing/Editing.h"

#include <algorithm>
#include <cstring>

#include "model/EventTypes.h"
#include "model/ScoreModel.h"

namespace {

constexpr uint16_t kBeamingOperation = 17;
constexpr uint16_t kBuildMode = 0;
constexpr uint16_t kRemoveMode = 1;

// Build: every note and rest of the walk becomes a candidate. Remove: the
// group of every beamed note goes.
void CollectBeamCandidate(uint8_t* event, uint16_t mode)
{
    const uint8_t kind = EventKind(event);
    if (mode == kRemoveMode) {
        if (kind != KindNote || !NoteBeamed(event))
            return;
        uint8_t* group = FindBeamGroupAtX(IteratorParams.measure, static_cast<uint8_t>(IteratorParams.staff),
                                          EventX(event), EventVoice(event));
        if (group)
            DissolveBeamGroup(group, IteratorParams.measure);
        return;
    }
    if (kind != KindNote && kind != KindRest)
        return;
    if (AddBeamCandidate(event, IteratorParams.measure, static_cast<uint8_t>(IteratorParams.staff),
                         IteratorParams.rangeByte2, IteratorParams.systemNode))
        event[7] &= 0x1F;
}

void IgnoreEvent(uint8_t*, uint16_t) {}
void IgnoreMeasure(int16_t, int) {}

void BeamMeasureDone(int16_t measure, int hit)
{
    (void)hit;
    if (IteratorParams.argument == kRemoveMode) {
        CompactMeasure(measure);
        return;
    }
    if (BuildBeamGroups(1, 0)) {
        IteratorParams.resort = 1;
        ClearBeamCandidates();
        return;
    }
    // The score is back as it was: the rest of the selection is passed over.
    IteratorParams.eventCallback = IgnoreEvent;
    IteratorParams.measureCallback = IgnoreMeasure;
    ClearBeamCandidates();
}

} // namespace

void BeamGroup(int16_t onBeat, int16_t fromMenu)
{
    if (!CurrentDocument || !CurrentSelection)
        return;
    ClearBeamCandidates();
    uint16_t mode = kBuildMode;
    if (fromMenu) {
        IteratorParams.operation = kBeamingOperation;
        mode = SelectionHasBeamedNotes() ? kRemoveMode : kBuildMode;
    }
    IteratorParams.argument = mode;
    IteratorParams.eventCallback = CollectBeamCandidate;
    IteratorParams.measureCallback = onBeat || mode == kRemoveMode ? BeamMeasureDone : nullptr;

    const bool oneVoice = CurrentView && CurrentView->singleVoiceMode;
    const int first = oneVoice ? CurrentView->currentVoice & 7 : 0;
    const int last = oneVoice ? CurrentView->currentVoice & 7 : 7;
    std::memset(IteratorParams.voicesSeen, 0, sizeof IteratorParams.voicesSeen);
    uint8_t seen[8] = {};
    for (int voice = first; voice <= last; ++voice) {
        if (voice != first && !seen[voice])
            continue;
        IteratorParams.voiceFilter = static_cast<uint16_t>(voice);
        ApplyToSelection(voice == first && fromMenu ? 1 : 0);
        if (voice == first)
            std::memcpy(seen, IteratorParams.voicesSeen, sizeof seen);
        if (!onBeat && BeamCandidateCount) {
            if (mode == kBuildMode) {
                std::stable_sort(BeamCandidates, BeamCandidates + BeamCandidateCount,
                                 [](const BeamCandidate& a, const BeamCandidate& b) {
                                     if (a.sortKey != b.sortKey)
                                         return a.sortKey < b.sortKey;
                                     if (a.measure != b.measure)
                                         return a.measure < b.measure;
                                     return EventX(a.event) < EventX(b.event);
                                 });
                BuildBeamGroups(0, 0);
            }
            ClearBeamCandidates();
        }
    }
    IteratorParams.eventCallback = nullptr;
    IteratorParams.measureCallback = nullptr;
}
