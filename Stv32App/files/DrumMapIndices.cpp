// Drum-map numbers of percussion staves and their positions in a score
// file's DRUM section.
//
// In memory a staff names its drum map by the map's number in the loaded
// table; in a file by the map's position in the file's own list of maps,
// since the reading machine may have loaded its maps in another order.

#include "files/ScoreFiles.h"

#include "midi/MidiServices.h"
#include "model/NoteRules.h"
#include "model/ScoreModel.h"

DrumMapListRecord DrumMapList = {};

namespace {

// The staff's drum-map index when the staff has a row in the percussion clef
// and the index is one a loaded map could have, else -1.
int PercussionDrumIndex(const StaffRecord& staff)
{
    const int rows = staff.rows < 0 ? 0 : staff.rows > 4 ? 4 : staff.rows;
    for (int row = 0; row < rows; ++row) {
        if (staff.clef[row] != kPercussionClef)
            continue;
        const int index = staff.drumMap;
        return index >= 0 && index < DrumMapCount ? index : -1;
    }
    return -1;
}

int StaffCount()
{
    const int count = CurrentDocument->header.staffCount;
    return count > kMaxStaves ? kMaxStaves : count;
}

} // namespace

void CollectDrumMapIndices()
{
    DrumMapList.count = 0;
    if (!CurrentDocument || !CurrentStaves)
        return;
    for (int s = 0; s < StaffCount(); ++s) {
        StaffRecord& staff = CurrentStaves[s];
        const int number = PercussionDrumIndex(staff);
        if (number < 0)
            continue;
        int position = 0;
        while (position < DrumMapList.count && DrumMapList.numbers[position] != number)
            ++position;
        if (position == DrumMapList.count) {
            // At most one map per staff: the list cannot run full.
            if (DrumMapList.count >= kMaxDrumMapList)
                continue;
            DrumMapList.numbers[DrumMapList.count++] = static_cast<uint16_t>(number);
        }
        staff.drumMap = static_cast<int8_t>(position);
    }
}

void RestoreDrumMapIndices()
{
    if (!CurrentDocument || !CurrentStaves)
        return;
    const int listed = DrumMapList.count > kMaxDrumMapList ? kMaxDrumMapList : DrumMapList.count;
    for (int s = 0; s < StaffCount(); ++s) {
        StaffRecord& staff = CurrentStaves[s];
        const int position = PercussionDrumIndex(staff);
        if (position < 0 || position >= listed)
            continue;
        staff.drumMap = static_cast<int8_t>(DrumMapList.numbers[position]);
    }
}
