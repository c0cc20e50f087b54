// Clefs entered at the caret. Placing a staff row's notes again after its
// clef or drum map changed is in ClefReplacing.cpp, which the model calls
// without the dialogs clef entry may show.

#include "editing/Editing.h"

#include <windows.h>

#include <algorithm>

#include "midi/MidiServices.h"
#include "model/DrumMaps.h"
#include "model/EventTypes.h"
#include "model/NoteRules.h"
#include "model/ScoreModel.h"

namespace {

constexpr uint8_t kTenorClef = 3;
constexpr uint16_t kKeepKey = 0xFFFF;
constexpr uint16_t kToTheEnd = 9999;

bool IsPercussionRow(uint8_t staff, uint8_t row)
{
    return CurrentStaves[staff].clef[row & 3] == kPercussionClef && IsDrumMapAssigned(staff);
}

} // namespace

int InsertClefAtCaret(uint8_t clef)
{
    if (!CurrentDocument || !CurrentView || !CurrentStaves)
        return 0;
    ViewState& view = *CurrentView;
    const uint8_t staff = static_cast<uint8_t>(view.caretStaff);
    if (staff >= CurrentDocument->header.staffCount || staff >= kMaxStaves || clef >= kClefCount)
        return 0;
    const uint8_t row = static_cast<uint8_t>(view.caretRow & 3);
    const int16_t measure = static_cast<int16_t>(view.caretMeasure);
    const int16_t x = static_cast<int16_t>(view.caretPosition);
    StaffRecord& record = CurrentStaves[staff];
    const uint16_t time = GetTimeX(staff, x, 0, measure, 0);

    uint16_t oldClef = record.clef[row];
    bool replace = false;
    if (time == 0 && measure == 0) {
        // The row's clef at the start of the score.
        const bool wasPercussion = IsPercussionRow(staff, row);
        if (SystemStaffEntry* entry = FindRowEntry(GetSystemNode(0), staff, row)) {
            oldClef = entry->clef;
            entry->clef = clef;
        }
        record.clef[row] = clef;
        if (clef == kPercussionClef) {
            const int chosen = RunChooseDrumMapDialog(staff, 0);
            replace = chosen != record.drumMap;
            record.drumMap = static_cast<int8_t>(chosen);
        } else if (wasPercussion) {
            record.drumMap = -1;
            replace = true;
        }
    } else {
        uint16_t key = 0;
        GetClefAndKeyAt(row, staff, measure, x, &oldClef, &key);
        uint8_t* event = OpenEventSpace(measure, time, kClefLength);
        if (!event) {
            LowMemoryFlag = 1;
            return 0;
        }
        event[2] = KindClef;
        event[3] = kClefLength;
        SetEventStaffRow(event, staff, row);
        event[5] = clef;
        SetEventX(event, x);
        SetEvU16(event, 12, clef == kTenorClef ? 4 : 2);
    }

    CurrentDocument->header.modified = 1;
    IteratorParams.clef = clef;
    TransposeRangeLastMeasure = kToTheEnd;
    // The notes after the clef keep their pitches and move to the places
    // the new clef gives them.
    TransposeRange(staff, row, measure, x, 0, 0, kKeepKey, oldClef, 0);
    if (replace) {
        const bool percussion = IsPercussionRow(staff, row);
        RepositionNotesForClef(percussion ? 1 : 0, staff, row);
        if (percussion)
            LoadDrumMap(record.drumMap);
    }
    return 1;
}
