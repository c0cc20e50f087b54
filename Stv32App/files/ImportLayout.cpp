// The first layout of an imported score (its pages, systems and, for the MIDI readers, its staff
// rows) and the starting clef an imported staff takes from its raw notes.
#include "files/ScoreFiles.h"

#include "model/LiveEvents.h"
#include "model/NoteRules.h"
#include "model/ScoreModel.h"

namespace {

constexpr int16_t kImportMeasuresPerSystem = 3;
constexpr int16_t kFirstSystemIndent = 40;
constexpr uint8_t kImportRowSize = 2;
constexpr uint8_t kTrebleClef = 0;
constexpr uint8_t kBassClef = 1;

// Systems a page: a single staff (or none) gets 8, more staves share ten system heights.
int ImportSystemsPerPage(int staves)
{
    if (staves <= 1)
        return 8;
    const int perPage = 10 / staves;
    return perPage < 1 ? 1 : perPage;
}

// Inserts pages from the front, each with as many systems as the one before and more up to the
// systems-per-page value, counting three measures a system, until the measures are counted.
// Pages that were there before end up behind them, where reflow takes away what is not needed.
bool InsertImportPages(int systemsPerPage)
{
    const int measures = CurrentDocument->header.measureCount;
    int counted = 0;
    for (uint16_t index = 0;; ++index) {
        PageNode* page = InsertPage(index, 0);
        if (!page)
            return false;
        counted += 3 * page->systemCount;
        // The first page holds at least one system, also when there are no measures.
        while (page->systemCount < systemsPerPage && (counted < measures || page->systemCount == 0)) {
            if (!InsertSystem(index, page->systemCount))
                return false;
            counted += 3;
        }
        if (counted >= measures)
            return true;
        AdvanceBusyCursor();
    }
}

}  // namespace

int LayoutImportedScore(int16_t staves, uint8_t withRows)
{
    if (!CurrentDocument)
        return 0;
    ScoreHeader& header = CurrentDocument->header;
    const int count = staves < 1 ? 1 : staves > kMaxStaves ? kMaxStaves : staves;
    const int systemsPerPage = ImportSystemsPerPage(staves);

    PrepareLayoutHeads(kImportMeasuresPerSystem);
    header.staffCount = static_cast<uint8_t>(count);
    if (!InsertImportPages(systemsPerPage))
        return 0;

    if (SystemNode* first = GetSystemNode(0))
        first->leftIndent = kFirstSystemIndent;
    ReflowSystems();

    if (withRows) {
        for (int s = 0; s < count; ++s) {
            if (!InsertStaffRow(static_cast<uint16_t>(s), 0, kImportRowSize))
                return 0;
            AdvanceBusyCursor();
            AssignImportedStaffClef(static_cast<uint16_t>(s));
        }
    }
    header.flags = 1;
    RecountStaffRows();

    MeasureStaffNames(0);
    LayOutPageSystems(1);
    for (uint16_t page = 0; page < header.pageCount; ++page) {
        if (page == 0 && count * systemsPerPage > 4)
            CenterStaves(0);
        PositionPageStaves(page);
    }
    return 1;
}

void AssignImportedStaffClef(uint16_t staff)
{
    if (!CurrentDocument || staff >= CurrentDocument->header.staffCount || staff >= kMaxStaves)
        return;
    const int measures = CurrentDocument->header.measureCount;
    auto ownRawNote = [staff](const uint8_t* record) {
        return EventKind(record) == KindRawNote && EventStaff(record) == staff;
    };

    long sum = 0;
    for (int m = 0; m < measures; ++m)
        ForEachLive(DocumentMeasure(m), [&](const uint8_t* record) {
            if (ownRawNote(record))
                sum += NotePitch(record) - 60;
        });

    unsigned clef = sum < -2 ? kBassClef : kTrebleClef;
    unsigned key = 0;
    CurrentStaves[staff].clef[0] = static_cast<uint8_t>(clef);
    SystemNode* first = GetSystemNode(0);
    const int entry = GetStaffRowIndex(staff);
    if (first && first->entries && entry < SystemEntryCount(first)) {
        first->entries[entry].clef = static_cast<uint8_t>(clef);
        key = first->entries[entry].key;
    }

    for (int m = 0; m < measures; ++m) {
        const int16_t measure = static_cast<int16_t>(m);
        ForEachLive(DocumentMeasure(measure), [&](uint8_t* record) {
            if (EventStaff(record) != staff)
                return;
            if (EventKind(record) == KindClef) {
                clef = ClefCode(record);
            } else if (EventKind(record) == KindKey) {
                key = KeyCode(record);
            } else if (ownRawNote(record)) {
                const int position = PitchToStaffPosition(static_cast<uint8_t>(staff), 0, NotePitch(record), clef, key);
                // The tie is found by the note's place as it was.
                uint8_t* tie = NoteStartsTie(record) ? FindTieRecord(record, measure, 0, 0) : nullptr;
                SetEventStaffPosition(record, position);
                if (tie)
                    SetTiePositions(tie, static_cast<int8_t>(position), static_cast<int8_t>(position));
            }
        });
    }
}
