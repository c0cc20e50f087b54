// The beam commands over the selection: Beam Group, Beam on Beat, Subgroup
// and Flatten Beams, and taking the beams off the selected notes.

#include "editing/Editing.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "dialogs/Dialogs.h"
#include "model/EventTypes.h"
#include "model/LiveEvents.h"
#include "model/ScoreModel.h"

// Runs the beam commands by walking the selection with callbacks held in the shared
// IteratorParams, and hands the notes and rests they pick to the beam builder through its
// candidate list. Grouping by gesture gathers a voice's whole walk before building, while grouping
// by beat builds, and removal compacts, as each measure ends. Subgroup first rebuilds copies of
// the chosen groups, then deletes the old records and inserts the copies; flattening changes
// groups in place. The tables these two fill are locals reached through pointers that are set only
// around the walk. Start-up also points BeamProblemAlert at the message dialog.
extern int (*BeamProblemAlert)(int16_t alert, int16_t ending, HWND owner);

namespace {

constexpr uint16_t kBeamingOperation = 17;

// Construction shows its problem alert through the dialogs where the beam
// commands are part of the program.
const bool AlertSet = (BeamProblemAlert = ShowProblemMessage, true);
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
        // Removal adds no candidate: it dissolves the group at once and leaves the compacting to
        // BeamMeasureDone, which runs when the measure has been walked.
        uint8_t* group = FindBeamGroupAtX(IteratorParams.measure, static_cast<uint8_t>(IteratorParams.staff),
                                          EventX(event), EventVoice(event));
        if (group)
            DissolveBeamGroup(group, IteratorParams.measure);
        return;
    }
    if (kind != KindNote && kind != KindRest)
        return;
    // The range's gesture byte becomes the sort key, which later separates one gesture's notes
    // from the next. Byte 7 loses its top three bits only when the candidate was taken; once the
    // list is full the event is left as it is.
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
    // Beat grouping builds each measure by itself with the time starting at 0, so no group made
    // here crosses a barline. The candidates are cleared on success and on failure alike, or they
    // would be built again with the next measure.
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

// The voice passes of the beam commands: the first voice always (with the
// snapshot when asked), a later one only when the first pass met it.
void RunBeamPasses(uint16_t mode, bool onBeat, bool withUndo)
{
    // The callbacks are set once, ahead of the voice loop, so the idle pair that BeamMeasureDone
    // swaps in after a failure is not undone by a later voice pass.
    IteratorParams.argument = mode;
    IteratorParams.eventCallback = CollectBeamCandidate;
    // Building by gesture has no measure callback: candidates pile up over the whole walk and are
    // built once it returns, which is what lets a group reach over a barline.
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
        ApplyToSelection(voice == first && withUndo ? 1 : 0);
        // The voices met are copied after the first pass, because the later passes share the same
        // IteratorParams and the loop must go on testing what the first one saw.
        if (voice == first)
            std::memcpy(seen, IteratorParams.voicesSeen, sizeof seen);
        if (!onBeat && BeamCandidateCount) {
            if (mode == kBuildMode) {
                std::stable_sort(BeamCandidates, BeamCandidates + BeamCandidateCount, CompareBeamCandidates);
                BuildBeamGroups(0, 0);
            } else {
                for (int i = 0; i < BeamCandidateCount; ++i) {
                    bool done = false;
                    for (int k = 0; k < i && !done; ++k)
                        done = BeamCandidates[k].measure == BeamCandidates[i].measure;
                    if (!done)
                        CompactMeasure(BeamCandidates[i].measure);
                }
            }
            ClearBeamCandidates();
        }
    }
    IteratorParams.eventCallback = nullptr;
    IteratorParams.measureCallback = nullptr;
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
        // From the menu the command is a toggle: one beamed note in the selection turns it into
        // removal. Other callers always build, and they get no snapshot and leave the operation
        // number as it was.
        mode = SelectionHasBeamedNotes() ? kRemoveMode : kBuildMode;
    }
    RunBeamPasses(mode, onBeat != 0, fromMenu != 0);
}

// Removal without the toggle and without a snapshot, so a caller that wants the step to be
// undoable has to provide for that itself.
void UnbeamSelection()
{
    if (!CurrentDocument || !CurrentSelection)
        return;
    ClearBeamCandidates();
    IteratorParams.operation = kBeamingOperation;
    RunBeamPasses(kRemoveMode, false, false);
}

// ---------------------------------------------------------------------------
// Subgroup

namespace {

constexpr int kMaxSubgroupGroups = 64;
constexpr int kMaxSubgroupNotes = 32;
// Marks an entry whose group has no rebuilt copy yet; the delete and insert loops of Subgroup pass
// such entries over.
constexpr uint16_t kNotRebuilt = 0xFFFF;
constexpr int16_t kTooManyBeamsAlert = 76;
constexpr int kMaxGroupRecord = kBeamSegmentsAt + kBeamSegmentLength * kMaxBeamSegments;

// A group some selected notes belong to, the notes with the gesture of the
// range that selected each, and its rebuilt copy.
struct SubgroupEntry {
    // Points at the record in the score and also serves as the entry's key, so it must not be used
    // once space has been opened for the copies.
    uint8_t* group;
    uint16_t measure;
    uint16_t noteCount;
    uint8_t* notes[kMaxSubgroupNotes];
    uint8_t gestures[kMaxSubgroupNotes];
    std::vector<uint8_t> rebuilt;
};

// Set only while Subgroup collects; with null here CollectSubgroupNote does nothing.
std::vector<SubgroupEntry>* SubgroupTable = nullptr;

void IgnoreSubgroupEvent(uint8_t*, uint16_t) {}

} // namespace

void CollectSubgroupNote(uint8_t* event, uint16_t argument)
{
    (void)argument;
    if (!SubgroupTable || EventKind(event) != KindNote || EventDeleted(event))
        return;
    uint8_t* group = FindBeamGroupAtX(IteratorParams.measure, EventStaff(event), EventX(event), EventVoice(event));
    if (!group)
        return;
    // The mark is how Subgroup finds the group again when it goes through the measures; it is
    // taken off there, one group at a time.
    group[7] |= kEventTransient;
    std::vector<SubgroupEntry>& table = *SubgroupTable;
    auto entry = std::find_if(table.begin(), table.end(), [&](const SubgroupEntry& e) { return e.group == group; });
    if (entry == table.end()) {
        table.push_back(SubgroupEntry{group, kNotRebuilt, 0, {}, {}, {}});
        entry = table.end() - 1;
    }
    // Selected notes past the 32nd of a group are not recorded, so they are rebuilt like
    // unselected ones, with subgroup 0.
    if (entry->noteCount < kMaxSubgroupNotes) {
        entry->notes[entry->noteCount] = event;
        entry->gestures[entry->noteCount] = IteratorParams.rangeByte2;
        ++entry->noteCount;
    }
    if (table.size() >= static_cast<size_t>(kMaxSubgroupGroups))
        IteratorParams.eventCallback = IgnoreSubgroupEvent;
}

void Subgroup()
{
    if (!CurrentDocument || !CurrentSelection)
        return;
    std::vector<SubgroupEntry> table;
    table.reserve(kMaxSubgroupGroups);
    SubgroupTable = &table;
    CollectFromSelection(kBeamingOperation, CollectSubgroupNote);
    SubgroupTable = nullptr;
    if (table.empty())
        return;

    // A group that comes into the selection from the measure before it is
    // rebuilt where it lies.
    const int first = std::max(0, CurrentSelection->firstMeasure - 1);
    const int last = CurrentSelection->lastMeasure;
    bool failed = false;
    for (int m = first; m <= last && !failed; ++m) {
        const int16_t measure = static_cast<int16_t>(m);
        for (;;) {
            uint8_t* group = FindLive(DocumentMeasure(measure), [](const uint8_t* r) {
                return EventKind(r) == KindBeamGroup && (r[7] & kEventTransient);
            });
            if (!group)
                break;
            // Clearing the mark before anything else is what ends the loop: the search starts
            // afresh each time and would find the same group for ever.
            group[7] = static_cast<uint8_t>(group[7] & ~kEventTransient);
            auto entry =
                std::find_if(table.begin(), table.end(), [&](const SubgroupEntry& e) { return e.group == group; });
            if (entry == table.end())
                continue;
            ClearBeamCandidates();
            const uint8_t staff = EventStaff(group);
            const uint8_t voice = EventVoice(group);
            const bool continues = BeamContinues(group);
            for (int step = 0; step < (continues ? 2 : 1); ++step) {
                const int16_t at = static_cast<int16_t>(measure + step);
                SystemNode* system = SystemOfMeasure(at);
                ForEachLive(DocumentMeasure(at), [&](uint8_t* r) {
                    const uint8_t kind = EventKind(r);
                    if ((kind != KindNote && kind != KindRest) || (kind == KindNote && NoteIsChordMember(r)) ||
                        EventStaff(r) != staff || EventVoice(r) != voice)
                        return;
                    const int x = EventX(r);
                    // x starts again in each measure, so a continuing group has no upper bound in
                    // its first one. With start x 300 and end x 40 it takes x >= 300 here and x <=
                    // 40 in the next measure.
                    const bool inside = step == 0 ? x >= BeamStartX(group) && (continues || x <= BeamEndX(group))
                                                  : x <= BeamEndX(group);
                    if (!inside || !AddBeamCandidate(r, at, staff, 0, system))
                        return;
                    // A selected note takes its range's gesture as subgroup and the others keep 0.
                    // Four sixteenths with gestures 1, 1, 2, 2 keep their first beam whole, but
                    // the second beam breaks after the second note.
                    BeamCandidate& c = BeamCandidates[BeamCandidateCount - 1];
                    for (int k = 0; k < entry->noteCount; ++k)
                        if (entry->notes[k] == r)
                            c.subgroup = entry->gestures[k];
                });
            }
            FillBeamRowTable(SystemOfMeasure(measure), staff);
            std::stable_sort(BeamCandidates, BeamCandidates + BeamCandidateCount, CompareBeamCandidates);
            uint8_t copy[kMaxGroupRecord] = {};
            // The levels are rebuilt in a full-size buffer because the result may hold more
            // segments than the old record. The header comes along, so the beam keeps its height
            // and slope.
            std::memcpy(copy, group, std::min<int>(EventLength(group), kMaxGroupRecord));
            const int segments = BuildBeamLevels(copy);
            ClearBeamCandidates();
            if (segments == 0) {
                failed = true;
                break;
            }
            entry->measure = static_cast<uint16_t>(measure);
            entry->rebuilt.assign(copy, copy + EventLength(copy));
            CurrentDocument->header.modified = 1;
        }
    }
    if (failed) {
        ShowProblemMessage(kTooManyBeamsAlert, -1, nullptr);
        UndoRedo();
        EndPendingEdit();
        return;
    }

    int lowest = 32767, highest = -1;
    for (SubgroupEntry& e : table) {
        if (e.measure == kNotRebuilt)
            continue;
        // Every old record is marked before the first OpenEventSpace, so no group pointer is used
        // after space has been opened.
        MarkEventDeleted(e.group);
        lowest = std::min<int>(lowest, e.measure);
        highest = std::max<int>(highest, e.measure);
    }
    for (SubgroupEntry& e : table) {
        if (e.measure == kNotRebuilt)
            continue;
        uint8_t* space = OpenEventSpace(static_cast<int16_t>(e.measure), EventTime(e.rebuilt.data()),
                                        static_cast<uint16_t>(e.rebuilt.size()));
        if (!space) {
            LowMemoryFlag = 1;
            break;
        }
        std::memcpy(space, e.rebuilt.data(), e.rebuilt.size());
    }
    // highest is still -1 when nothing was rebuilt, and then there is no range to compact.
    if (highest >= 0)
        CompactMeasureRange(static_cast<int16_t>(lowest), static_cast<int16_t>(highest));
    if (Notifications.invalidateScore)
        Notifications.invalidateScore();
}

// ---------------------------------------------------------------------------
// Flatten Beams

namespace {

constexpr uint16_t kFlattenOperation = 38;

std::vector<uint8_t*>* FlattenList = nullptr;

} // namespace

void FlattenBeamCollect(uint8_t* event, uint16_t argument)
{
    (void)argument;
    if (!FlattenList || EventKind(event) != KindBeamGroup || EventDeleted(event) ||
        EventLength(event) < kBeamSegmentsAt + kBeamSegmentLength)
        return;
    if (FlattenList->size() == FlattenList->capacity())
        FlattenList->reserve(FlattenList->size() + 10);
    FlattenList->push_back(event);
}

void FlattenBeamMeasure(int16_t measure, int changed)
{
    (void)measure;
    if (!FlattenList || !changed)
        return;
    for (uint8_t* group : *FlattenList) {
        // Heights are signed and grow upward, so the larger one is the higher end: 5 and 9 both
        // become 9, -3 and 2 both become 2. The list keeps the groups of earlier measures, and
        // levelling those again gives the same height.
        const int8_t higher = std::max(BeamStartHeight(group), BeamEndHeight(group));
        group[18] = static_cast<uint8_t>(higher);
        group[19] = static_cast<uint8_t>(higher);
    }
}

int FlattenBeams()
{
    if (!CurrentDocument || !CurrentSelection)
        return 1;
    std::vector<uint8_t*> list;
    FlattenList = &list;
    IteratorParams.operation = kFlattenOperation;
    IteratorParams.eventCallback = FlattenBeamCollect;
    IteratorParams.measureCallback = FlattenBeamMeasure;
    IteratorParams.voiceFilter = ViewVoiceFilter();
    ApplyToSelection(1);
    IteratorParams.eventCallback = nullptr;
    IteratorParams.measureCallback = nullptr;
    FlattenList = nullptr;
    CurrentDocument->header.modified = 1;
    if (Notifications.invalidateScore)
        Notifications.invalidateScore();
    return 1;
}
