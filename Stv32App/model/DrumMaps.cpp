// Drum-map look-ups: which notes of a percussion row a map places, the slot
// of each staff position, and bringing percussion staves into line after a
// map changed.

#include "model/DrumMaps.h"

#include "editing/Editing.h"
#include "midi/MidiServices.h"
#include "model/EventTypes.h"
#include "model/NoteRules.h"
#include "model/ScoreModel.h"

// Answers where a drum map places a note and whether a staff agrees with its map. A map's entry
// table is indexed by note: byte 0 has the head in its low four bits and stem-up in bit 7, byte 1
// the signed staff position. Its slot table is indexed by position + 1 and holds a note, or -1
// when empty. ApplyDrumMapChange visits the open documents by selecting them in turn, and
// repositions rows where StaffDiffersFromDrumMap finds a disagreement.
int16_t DrumPopupPosition = 0;

namespace {

// The pointer leads into the shared table, so it must not be kept across a reallocation of that
// table.
const DrumMap* MapAt(int index)
{
    if (!DrumMapTable || index < 0 || index >= DrumMapCount || index >= kMaxDrumMaps)
        return nullptr;
    // Index 3 needs room for four whole maps; a smaller block gives null instead of a read past
    // its end.
    if (GlobalSize(DrumMapTable) < size_t(index + 1) * sizeof(DrumMap))
        return nullptr;
    const DrumMap* maps = static_cast<const DrumMap*>(GlobalLock(DrumMapTable));
    if (!maps)
        return nullptr;
    GlobalUnlock(DrumMapTable);   // a moveable block stays where it is until it is reallocated
    return maps + index;
}

// The position byte is signed, so 0xFF means -1. The mask keeps the index within 0 to 127.
int EntryPosition(const DrumMap& map, int note) { return static_cast<int8_t>(map.entry[note & 0x7F][1]); }

bool SlotHolds(const DrumMap& map, int position)
{
    // Positions -1 to 14 use slots 0 to 15. The range is tested first, so the index cannot leave
    // the table.
    return position >= -1 && position <= 14 && map.slot[position + 1] != -1;
}

} // namespace

const DrumMap* StaffDrumMap(uint8_t staff)
{
    if (!CurrentStaves || staff >= kMaxStaves)
        return nullptr;
    return MapAt(CurrentStaves[staff].drumMap);
}

int IsDrumMapAssigned(uint8_t staff)
{
    return StaffDrumMap(staff) ? 1 : 0;
}

int IsDrumNoteMapped(const uint8_t* note)
{
    if (!note || !CurrentStaves)
        return 0;
    const uint8_t staff = EventStaff(note);
    if (CurrentStaves[staff].clef[EventRow(note)] != kPercussionClef)
        return 0;
    const DrumMap* map = StaffDrumMap(staff);
    if (!map)
        return 0;
    int position = EntryPosition(*map, note[15]);
    // One unsigned comparison covers both ends: position -2 becomes 65535 and fails, 14 becomes 15
    // and passes, 15 becomes 16 and fails.
    return static_cast<uint16_t>(position + 1) <= 15 && map->slot[position + 1] != -1 ? 1 : 0;
}

int FindDrumMapEntry(uint8_t head)
{
    if (!CurrentView || !CurrentView->currentDrumMap)
        return -1;
    const DrumMap& map = *CurrentView->currentDrumMap;
    for (int note = 0; note < 128; ++note)
        if ((map.entry[note][0] & 0x0F) == head && EntryPosition(map, note) == DrumPopupPosition)
            return note;
    return -1;
}

void SetUsedDrumSlot(int position, int note, DrumMap* map)
{
    if (map && SlotHolds(*map, position))
        map->slot[position + 1] = static_cast<int8_t>(note);
}

int IsDrumSlotValid(int position, const DrumMap* map)
{
    return map && SlotHolds(*map, position) ? 1 : 0;
}

// Fills empty slots with the lowest note placed at their position. A filled slot keeps its note,
// which SetUsedDrumSlot may have recorded, unless the map now puts that note outside -1 to 14.
void RebuildDrumMapSlotIndex(DrumMap* map)
{
    if (!map)
        return;
    auto lowestAt = [&](int position) {
        for (int note = 0; note < 128; ++note)
            if (EntryPosition(*map, note) == position)
                return note;
        return -1;
    };
    for (int k = 0; k < 16; ++k) {
        int8_t& slot = map->slot[k];
        if (slot < 0) {
            // Slot k stands for position k - 1: if notes 38 and 40 are both at position 4, an
            // empty slot 5 receives 38.
            int note = lowestAt(k - 1);
            if (note >= 0)
                slot = static_cast<int8_t>(note);
        } else {
            int position = EntryPosition(*map, slot);
            if (position < -1 || position > 14)
                slot = static_cast<int8_t>(lowestAt(k - 1));
        }
    }
}

int StaffDiffersFromDrumMap(uint8_t staff)
{
    const DrumMap* map = StaffDrumMap(staff);
    if (!map || !CurrentDocument)
        return 0;
    for (MeasureNode* m = CurrentDocument->header.measureHead.node.next; m; m = m->next) {
        const uint8_t* area = MeasureEvents(m);
        for (size_t at = 0; size_t length = EventRecordAt(area, m->attr.capacity, at); at += length) {
            const uint8_t* r = area + at;
            // The length test protects the reads of bytes 12 and 15 below.
            if (EventDeleted(r) || !IsNoteOrRawNote(r) || EventStaff(r) != staff || length < kNoteLength)
                continue;
            const uint8_t head = r[5] >> 4;
            const int position = EntryPosition(*map, r[15]);
            if (SlotHolds(*map, position)) {
                const uint8_t entry = map->entry[r[15] & 0x7F][0];
                const bool entryUp = (entry & 0x80) != 0;
                const bool noteDown = NoteStemDown(r);
                // Equality means disagreement here, as one flag says down and the other up. Entry
                // 0x83 asks for head 3 with the stem up, so a note with its stem down differs.
                if (static_cast<int8_t>(r[12]) != position || head != (entry & 0x0F) || noteDown == entryUp)
                    return 1;
            } else if (head != 15) {
                // A note without a filled slot agrees with the map only when it has head 15.
                return 1;
            }
        }
        AdvanceBusyCursor();
    }
    return 0;
}

namespace {

void ApplyToCurrentScore(int mapIndex)
{
    for (uint8_t staff = 0; staff < CurrentDocument->header.staffCount && staff < kMaxStaves; ++staff) {
        const StaffRecord& record = CurrentStaves[staff];
        if (record.drumMap != mapIndex || !StaffDrumMap(staff))
            continue;
        for (uint8_t row = 0; row < record.rows && row < 4; ++row) {
            // The check covers the whole staff and is repeated for each row: once an earlier row's
            // repositioning has brought the staff into line, later rows are left alone.
            if (record.clef[row] == kPercussionClef && StaffDiffersFromDrumMap(staff)) {
                RepositionNotesForClef(1, staff, row);
                CurrentDocument->header.modified = 1;
            }
        }
    }
}

} // namespace

void ApplyDrumMapChange(int mapIndex)
{
    // Remembered because the loop changes the current document; it is selected again at the end if
    // its slot is still filled.
    const uint16_t start = CurrentDocumentIndex;
    if (CurrentDocument)
        ApplyToCurrentScore(mapIndex);
    for (uint16_t slot = 0; slot < kMaxDocuments; ++slot) {
        if (slot == start || !DocumentSlots[slot])
            continue;
        SelectDocument(slot);
        if (CurrentDocument)
            ApplyToCurrentScore(mapIndex);
    }
    if (start < kMaxDocuments && DocumentSlots[start])
        SelectDocument(start);
}
