// The first page, systems and staves of a new score: single staves, a piano
// staff, or a voice staff above a piano staff.

#include "model/ScoreModel.h"

namespace {

constexpr uint8_t kInitialStaffSize = 2;
constexpr uint8_t kTrebleClef = 0;
constexpr uint8_t kBassClef = 1;

// A two-row staff braced from row 0 to row 1, treble over bass.
void MakePianoStaff(StaffRecord& staff)
{
    staff.grouping[0] = 10;
    staff.grouping[1] = 6;
    staff.clef[0] = kTrebleClef;
    staff.clef[1] = kBassClef;
}

} // namespace

// Sets up the head of the system list, which is no system of the score itself, and empties the
// page head's range of systems. CreateInitialLayout runs it before InsertPage.
void PrepareLayoutHeads(int16_t measuresPerSystem)
{
    if (!CurrentDocument)
        return;
    ScoreHeader& header = CurrentDocument->header;
    SystemNode& model = header.systemHead;
    model.size = kSystemNodeStoredSize;
    model.leftIndent = 0;
    model.y = 40;
    model.rightIndent = 0;
    model.firstMeasure = 0;
    model.measureCount = measuresPerSystem;
    model.flags |= 1;
    // This only drops the pointer and frees nothing, so entries still owned through it have to be
    // released beforehand.
    model.entries = nullptr;
    header.pageHead.firstSystem = 0;
    header.pageHead.systemCount = 0;
}

// `kind` is the number of single staves, except that with `special` set 2 means a piano staff and
// 3 a voice above a piano staff. On 0 after a failed insert, what was already added stays in the
// document.
int CreateInitialLayout(uint16_t kind, int16_t measuresPerSystem, int16_t systemsPerPage, int special)
{
    if (!CurrentDocument || measuresPerSystem < 1 || systemsPerPage < 1)
        return 0;
    const bool piano = special && kind == 2;
    const bool voicePiano = special && kind == 3;
    if (!piano && !voicePiano && (kind < 1 || kind > kMaxStaves))
        return 0;
    ScoreHeader& header = CurrentDocument->header;
    PrepareLayoutHeads(measuresPerSystem);
    if (!InsertPage(0, systemsPerPage))
        return 0;

    if (piano) {
        if (!InsertStaff(0, 2, kInitialStaffSize))
            return 0;
        MakePianoStaff(CurrentStaves[0]);
    } else if (voicePiano) {
        if (!InsertStaff(0, 1, kInitialStaffSize) || !InsertStaff(1, 2, kInitialStaffSize))
            return 0;
        CurrentStaves[0].breakBarlines |= 1;
        MakePianoStaff(CurrentStaves[1]);
    } else {
        for (uint16_t s = 0; s < kind; ++s) {
            if (!InsertStaff(s, 1, kInitialStaffSize))
                return 0;
            CurrentStaves[s].clef[0] = kTrebleClef;
        }
    }

    SystemNode* first = header.systemHead.next;
    if (first)
        first->leftIndent = 40;
    int lastMeasure = -1;
    for (SystemNode* system = first; system; system = system->next) {
        // Entries run staff by staff and row by row: a voice above a piano has entry 0 for the
        // voice, 1 and 2 for the piano. The count keeps the copy inside the entries that exist.
        int index = 0;
        const int count = system->entries ? SystemEntryCount(system) : 0;
        for (int s = 0; s < header.staffCount; ++s)
            for (int r = 0; r < CurrentStaves[s].rows && index < count; ++r)
                system->entries[index++].clef = CurrentStaves[s].clef[r];
        lastMeasure = system->firstMeasure + system->measureCount - 1;
    }

    MeasureStaffNames(0);
    // lastMeasure comes from the last system in the list: one that starts at 8 with 4 measures
    // gives 11. It stays -1 when there are no systems.
    if (lastMeasure >= 0 && !EnsureMeasure(static_cast<uint16_t>(lastMeasure)))
        return 0;
    return 1;
}
