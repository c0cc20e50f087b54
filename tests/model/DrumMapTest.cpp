// Drum-map look-ups on percussion rows.

#include <gtest/gtest.h>

#include <cstring>

#include "midi/MidiServices.h"
#include "model/DrumMaps.h"
#include "model/EventTypes.h"
#include "model/NoteRules.h"
#include "model/ScoreModel.h"
#include "OpenScoreFixture.h"
#include "RecordBuilder.h"

namespace {

// Builds a one-map drum table in global memory, gives it to a single percussion staff and checks
// look-ups in both directions between pitch and staff position. Each map keeps two views: entries
// indexed by pitch, and a slot index giving one pitch per position, which has to be rebuilt or set
// separately when entries change. The second test compares a stored note with its map entry.
class DrumMaps : public OpenScoreFixture {
protected:
    void SetUp() override
    {
        OpenScoreFixture::SetUp();
        SetStaves({1});
        CurrentStaves[0].clef[0] = kPercussionClef;
        CurrentStaves[0].drumMap = 0;
        // Map 0: bass drum (35, 36) at position 2, snare (38) at 6 with head 4, stem up.
        DrumMap map;
        memset(&map, 0, sizeof map);
        // Zero could be read as a real position, so each entry is marked unplaced before the few
        // used pitches are set.
        for (auto& entry : map.entry)
            entry[1] = static_cast<uint8_t>(-2);   // not placed
        map.entry[35][1] = 2;
        map.entry[36][1] = 2;
        map.entry[38][0] = 0x84;
        map.entry[38][1] = 6;
        map.entry[42][1] = static_cast<uint8_t>(-1);
        // Rebuilding keeps a slot whose note is still validly placed, so the slots must start out
        // empty.
        memset(map.slot, -1, sizeof map.slot);
        RebuildDrumMapSlotIndex(&map);
        DrumMapTable = GlobalAlloc(GMEM_MOVEABLE, sizeof map);
        memcpy(GlobalLock(DrumMapTable), &map, sizeof map);
        GlobalUnlock(DrumMapTable);
        DrumMapCount = 1;
    }
    void TearDown() override
    {
        OpenScoreFixture::TearDown();
        // Handle and count are reset together, so no later test sees a count without its table.
        GlobalFree(DrumMapTable);
        DrumMapTable = nullptr;
        DrumMapCount = 0;
    }
    static DrumMap& Map() { return *const_cast<DrumMap*>(StaffDrumMap(0)); }
};

TEST_F(DrumMaps, MappedNotesAndSlots)
{
    ASSERT_NE(StaffDrumMap(0), nullptr);
    // A slot's index is its position plus one: position 2 is slot 3, and -1 is slot 0.
    EXPECT_EQ(Map().slot[3], 35) << "the lowest note at position 2";
    EXPECT_EQ(Map().slot[7], 38);
    EXPECT_EQ(Map().slot[0], 42) << "position -1 is mapped too";

    uint8_t note[kNoteLength] = {};
    note[2] = KindNote;
    for (int pitch : {35, 38, 42}) {
        note[15] = uint8_t(pitch);
        EXPECT_EQ(IsDrumNoteMapped(note), 1) << pitch;
    }
    note[15] = 40;
    EXPECT_EQ(IsDrumNoteMapped(note), 0) << "a pitch the map does not place";
    note[15] = 38;
    // With one map loaded only index 0 exists; these values lie just either side of it.
    for (int8_t index : {int8_t(-1), int8_t(1)}) {
        CurrentStaves[0].drumMap = index;
        EXPECT_EQ(IsDrumMapAssigned(0), 0) << int(index);
        EXPECT_EQ(IsDrumNoteMapped(note), 0) << int(index);
    }
    CurrentStaves[0].drumMap = 0;
    CurrentStaves[0].clef[0] = 0;
    EXPECT_EQ(IsDrumNoteMapped(note), 0) << "only the row's clef at the start of the score counts";
    CurrentStaves[0].clef[0] = kPercussionClef;

    EXPECT_EQ(StaffPositionToPitch(0, 0, 6, 0, 0), 38) << "a percussion row takes the pitch from the map";
    // Slot 3 still holds 35 here, so the answer comes from pitch 36's own entry.
    EXPECT_EQ(PitchToStaffPosition(0, 0, 36, 0, 0), 2);

    SetUsedDrumSlot(2, 36, &Map());
    EXPECT_EQ(Map().slot[3], 36);
    SetUsedDrumSlot(10, 50, &Map());
    EXPECT_EQ(Map().slot[11], -1) << "an empty slot stays empty";
    EXPECT_EQ(IsDrumSlotValid(6, &Map()), 1);
    EXPECT_EQ(IsDrumSlotValid(15, &Map()), 0);

    Map().entry[36][1] = 4;                   // moved to another valid position
    RebuildDrumMapSlotIndex(&Map());
    EXPECT_EQ(Map().slot[3], 36) << "a slot whose note moved to a valid position stays";

    CurrentView->currentDrumMap = &Map();
    DrumPopupPosition = 2;
    // Note 36 now sits at 4, leaving 35 with head 0 at position 2; head 4 exists only at position
    // 6.
    EXPECT_EQ(FindDrumMapEntry(0), 35) << "the lower note number of the same head";
    EXPECT_EQ(FindDrumMapEntry(4), -1);
}

TEST_F(DrumMaps, NotesAgainstTheirMap)
{
    ASSERT_EQ(EnsureMeasure(0), 1);
    // Head 4, stem up (bit 7 of byte 20 clear), as the map says.
    RecordBuilder(KindNote, 0x43).Position(6).Pitch(38).AddTo(0);
    EXPECT_EQ(StaffDiffersFromDrumMap(0), 0);
    // Adding the record marks the document modified, so the flag is cleared to show what the next
    // call does.
    CurrentDocument->header.modified = 0;
    ApplyDrumMapChange(0);
    EXPECT_EQ(CurrentDocument->header.modified, 0) << "an agreeing staff is left untouched";
    // The stem bit has opposite senses: set means up in the map's 0x84, but down in the note
    // record.
    MeasureEvents(GetMeasureNode(0))[20] |= 0x80;
    EXPECT_EQ(StaffDiffersFromDrumMap(0), 1) << "the stem points the other way";
}

} // namespace
