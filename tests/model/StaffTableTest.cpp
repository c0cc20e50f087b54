// Staff table edits, shown rows, the linear view and the initial layouts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/MessageBoxSeam.h"
#include "model/EventTypes.h"
#include "model/ScoreModel.h"
#include "OpenScoreFixture.h"
#include "RecordBuilder.h"

namespace {

using Bytes = std::vector<int>;

// Shared helpers for the tests below. They read the model through its globals, CurrentDocument and
// CurrentStaves, so a helper sees whichever document is open when it is called. A typical test
// builds a layout, edits it, compares the per-row byte lists returned by the helpers and ends with
// ExpectConsistent, which checks the system entries against the staff table.
class StaffTable : public OpenScoreFixture {
protected:
    // Returns the live nodes of the list, not copies. Tests write through these pointers, and
    // comparing two results by address tells whether an edit or a view change kept the same nodes.
    static std::vector<SystemNode*> Systems()
    {
        std::vector<SystemNode*> systems;
        for (SystemNode* s = CurrentDocument->header.systemHead.next; s; s = s->next)
            systems.push_back(s);
        return systems;
    }

    // The count comes from the stored size of the node and not from the header's rowCount, so the
    // two can be checked against each other. A size of kSystemNodeStoredSize plus three entries
    // gives 3.
    static int Entries(const SystemNode* system)
    {
        return (system->size - kSystemNodeStoredSize) / int(sizeof(SystemStaffEntry));
    }

    // One connection byte per row, staff after staff in table order. A one-row voice above a
    // two-row piano gives three values, {0, 10, 6}.
    static Bytes Groupings()
    {
        Bytes out;
        for (int s = 0; s < CurrentDocument->header.staffCount; ++s)
            for (int r = 0; r < CurrentStaves[s].rows; ++r)
                out.push_back(CurrentStaves[s].grouping[r]);
        return out;
    }

    // Clefs in entry order, which is the same staff-then-row order that Groupings uses, so both
    // lists can be compared with per-row tables.
    static Bytes EntryClefs(const SystemNode* system)
    {
        Bytes out;
        for (int i = 0; i < Entries(system); ++i)
            out.push_back(system->entries[i].clef);
        return out;
    }

    // Every system has one entry per staff row with the row's staff-and-row
    // byte, its entry pointer points at its own entries, and the header's
    // counts agree with the lists.
    static void ExpectConsistent()
    {
        const ScoreHeader& header = CurrentDocument->header;
        int rows = 0;
        for (int s = 0; s < header.staffCount; ++s)
            rows += CurrentStaves[s].rows;
        EXPECT_EQ(header.rowCount, rows);
        std::vector<SystemNode*> systems = Systems();
        // Systems() walks the list itself, so a node linked in or taken out without the header's
        // count being updated shows up here.
        EXPECT_EQ(size_t(header.systemCount), systems.size());
        for (size_t k = 0; k < systems.size(); ++k) {
            SCOPED_TRACE("system " + std::to_string(k));
            const SystemNode* system = systems[k];
            // This has to be fatal: the loop below indexes entries up to the row total and would
            // read past a node that holds fewer.
            ASSERT_EQ(Entries(system), rows);
            // The entries lie directly behind the node in the same block. A node that moved while
            // its pointer was left alone would still point into its former block, and this
            // comparison catches that.
            EXPECT_EQ(system->entries, reinterpret_cast<const SystemStaffEntry*>(system + 1));
            int index = 0;
            // Index runs on across staves while r starts again for each one. The row sits in the
            // bits from 64 upwards and the staff below them, so row 1 of staff 2 must read 1 * 64
            // + 2 = 66.
            for (int s = 0; s < header.staffCount; ++s)
                for (int r = 0; r < CurrentStaves[s].rows; ++r, ++index)
                    EXPECT_EQ(system->entries[index].staffRow, r * 64 + s) << "entry " << index;
        }
    }

    // A record of the kind on a staff row at a time of measure 0.
    static uint8_t* AddRecord(uint8_t kind, uint8_t length, int staff, int row, uint16_t time, int16_t x = 0)
    {
        uint8_t* r = RecordBuilder(kind).Length(length).Time(time).Staff(staff, row).X(x).AddTo(0);
        // A fatal assertion cannot be used in a function that returns a value, so a failed add is
        // reported here and the null pointer still goes back to the caller.
        EXPECT_NE(r, nullptr);
        return r;
    }

    // The staff-and-row bytes of the live records of measure 0 by time, and
    // of every record when `withDeleted`.
    static Bytes RecordStaves(bool withDeleted = false)
    {
        Bytes out;
        MeasureNode* node = DocumentMeasure(0);
        uint8_t* area = MeasureEvents(node);
        // The records vary in length, so each step advances by the length just read, and a length
        // of 0 ends the walk. Byte 4 of a record is its staff-and-row byte.
        for (size_t at = 0; size_t length = EventRecordAt(area, node->attr.capacity, at); at += length)
            if (withDeleted || !EventDeleted(area + at))
                out.push_back(area[at + 4]);
        return out;
    }
};

// ---------------------------------------------------------------------------
// Initial layouts

TEST_F(StaffTable, InitialLayouts)
{
    struct Row {
        const char* what;
        uint16_t kind;
        // Decides how the staff number is laid out. With it set, 2 gives one staff of two rows and
        // 3 gives a single row above a two-row staff; without it the same numbers give separate
        // one-row staves. A single staff comes out as one row even with it set.
        int special;
        Bytes rows;        // per staff
        Bytes groupings;   // per row
        Bytes clefs;       // per row
        int breakBits;     // staff 0
    } rows[] = {
        {"piano", 2, 1, {2}, {10, 6}, {0, 1}, 0},
        {"voice and piano", 3, 1, {1, 2}, {0, 10, 6}, {0, 0, 1}, 1},
        {"three single staves", 3, 0, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, 0},
        {"two single staves", 2, 0, {1, 1}, {0, 0}, {0, 0}, 0},
        {"one staff", 1, 1, {1}, {0}, {0}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each case starts from a freshly opened slot, so no staves, pages or measures of the case
        // before it can add to the counts checked below.
        CloseAllDocuments();
        ASSERT_EQ(OpenDocumentSlot(0), 1);
        // The arguments after the kind are 4 measures per system and 3 systems per page, which is
        // where the 12 measures expected below come from.
        ASSERT_EQ(CreateInitialLayout(row.kind, 4, 3, row.special), 1);
        const ScoreHeader& header = CurrentDocument->header;
        // Fatal, because the loop below uses the expected staff total to index the staff table.
        ASSERT_EQ(header.staffCount, row.rows.size());
        for (size_t s = 0; s < row.rows.size(); ++s) {
            EXPECT_EQ(CurrentStaves[s].rows, row.rows[s]);
            // Channels wrap after 16 staves; the layouts in this table have at most three, so the
            // values seen here are 0, 1 and 2.
            EXPECT_EQ(CurrentStaves[s].channel[0], s % 16);
            EXPECT_EQ(CurrentStaves[s].flags, 1);
            EXPECT_EQ(CurrentStaves[s].drumMap, -1);
            EXPECT_EQ(CurrentStaves[s].size[0], 2);
        }
        EXPECT_EQ(Groupings(), row.groupings);
        EXPECT_EQ(CurrentStaves[0].breakBarlines, row.breakBits);
        EXPECT_EQ(header.pageCount, 1);
        EXPECT_EQ(header.systemCount, 3);
        EXPECT_EQ(header.measureCount, 12);
        ExpectConsistent();
        std::vector<SystemNode*> systems = Systems();
        // Staff names are measured after: unnamed staves leave the bracket and brace room.
        EXPECT_EQ(systems[0]->leftIndent, ComputeSystemIndent(systems[0]));
        for (SystemNode* system : systems) {
            EXPECT_EQ(system->measureCount, 4);
            EXPECT_EQ(system->flags & 1, 1);
            EXPECT_EQ(EntryClefs(system), row.clefs);
            for (int i = 0; i < Entries(system); ++i) {
                const SystemStaffEntry& e = system->entries[i];
                EXPECT_EQ(e.size, 2);
                // A quarter of the staff height, as a five-line staff has four spaces: 24 / 4 = 6
                // for size code 2.
                EXPECT_EQ(e.lineSpace, 6);
                EXPECT_EQ(e.rowDistance, 60);   // 5/2 of a 24-point staff
                EXPECT_EQ(e.flags, 1);
                EXPECT_EQ(e.chordLine, 14);
                // Verse lines step down by 4 for each verse, so the eighth one, at index 7, lies
                // at 8 * -4 = -32.
                EXPECT_EQ(e.verseLine[0], -4);
                EXPECT_EQ(e.verseLine[7], -32);
            }
        }
    }
}

TEST_F(StaffTable, InitialLayoutRefusesWhatCannotBeBuilt)
{
    EXPECT_EQ(CreateInitialLayout(0, 4, 3, 0), 0);     // no staves
    EXPECT_EQ(CreateInitialLayout(65, 4, 3, 0), 0);    // more than 64 staves
    EXPECT_EQ(CreateInitialLayout(2, 0, 3, 1), 0);     // no measures per system
    EXPECT_EQ(CreateInitialLayout(2, 4, 0, 1), 0);     // no systems per page
    // The refusals must come before anything is built: after four failed calls the document still
    // has neither staves nor pages.
    EXPECT_EQ(CurrentDocument->header.staffCount, 0);
    EXPECT_EQ(CurrentDocument->header.pageCount, 0);
}

// ---------------------------------------------------------------------------
// Rows and staves inserted

TEST_F(StaffTable, InsertedRowsContinueTheGroupAbove)
{
    // A connection byte holds two nesting levels, level 0 in the low four bits and level 1 in the
    // high four. In each, 1 is a bracket, 2 a brace, 4 marks the last row of the group and 8 the
    // first. So 10 = 8 + 2 starts a brace and 6 = 4 + 2 ends it, while 0x9A starts a level-1
    // bracket and a level-0 brace on the same row.
    struct Row {
        const char* what;
        Bytes before;      // connection bytes of staff 0's rows
        uint16_t at;
        Bytes after;
    } rows[] = {
        {"below a brace that ends at the row above", {10, 6}, 2, {10, 6, 0}},
        {"inside a brace", {10, 6}, 1, {10, 2, 6}},
        {"inside groups of both levels", {0x9A, 0x16}, 1, {0x9A, 0x12, 0x16}},
        {"below a level-1 end inside a level-0 bracket", {0xA9, 0x61}, 2, {0xA9, 0x61, 0x01}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CloseAllDocuments();
        ASSERT_EQ(OpenDocumentSlot(0), 1);
        ASSERT_EQ(CreateInitialLayout(2, 4, 2, 1), 1);
        for (size_t r = 0; r < row.before.size(); ++r)
            CurrentStaves[0].grouping[r] = uint8_t(row.before[r]);
        // The new row takes over a level only if the row above leaves that group open. Below 0x61
        // the level-1 brace has ended, as 6 contains 4, but the level-0 bracket goes on, so the
        // new row gets 0x01. Start and end bits are not copied: between 10 and 6 the new row is a
        // plain 2.
        ASSERT_EQ(InsertStaffRow(0, row.at, 1), 1);
        EXPECT_EQ(Groupings(), row.after);
        // The last argument of InsertStaffRow is the size code. It is 1 here, unlike the 2 of the
        // initial layout, so a row that merely kept its neighbour's size would fail.
        EXPECT_EQ(CurrentStaves[0].size[row.at], 1);
        ExpectConsistent();
    }
}

TEST_F(StaffTable, NewRowTakesClefKeyAndDistanceFromItsPlace)
{
    ASSERT_EQ(CreateInitialLayout(2, 4, 2, 1), 1);   // treble over bass
    // The two rows get different keys, and the top row a distance that no size would produce, so
    // each value found later can be traced to the row it came from.
    for (SystemNode* system : Systems()) {
        system->entries[0].key = 9;
        system->entries[1].key = 10;
        system->entries[0].rowDistance = 77;
    }

    // A new last row copies the row before it.
    ASSERT_EQ(InsertStaffRow(0, 2, 2), 1);
    SystemNode* first = Systems()[0];
    EXPECT_EQ(first->entries[2].clef, 1);
    EXPECT_EQ(first->entries[2].key, 10);
    // The clef is kept both in the staff table and in the entries of each system, and an insertion
    // has to fill in both.
    EXPECT_EQ(CurrentStaves[0].clef[2], 1);

    // A new top row keeps the system's first distance; the former top row
    // gets 5/2 of the new row's staff height (size 0: 16 points).
    ASSERT_EQ(InsertStaffRow(0, 0, 0), 1);
    for (SystemNode* system : Systems()) {
        EXPECT_EQ(system->entries[0].rowDistance, 77);
        // A row's distance depends on the row above it: 16 * 5 / 2 = 40. The old 77 belongs to the
        // top position and stays there instead of moving down with its former row.
        EXPECT_EQ(system->entries[1].rowDistance, 40);
        // With no row above to copy, the new top row takes clef and key from the row it pushed
        // down, here clef 0 and key 9.
        EXPECT_EQ(system->entries[0].clef, 0);
        EXPECT_EQ(system->entries[0].key, 9);
        // The line space follows the new row's own size and is not copied from the neighbour: 16 /
        // 4 = 4 instead of 6.
        EXPECT_EQ(system->entries[0].lineSpace, 4);
    }
    EXPECT_EQ(CurrentStaves[0].rows, 4);
    EXPECT_EQ(CurrentDocument->header.rowCount, 4);
    ExpectConsistent();
}

TEST_F(StaffTable, InsertRefusals)
{
    ASSERT_EQ(CreateInitialLayout(2, 4, 2, 1), 1);
    // These two insertions bring the two-row staff to four rows, the most a staff can have, so the
    // next one has to be refused.
    ASSERT_EQ(InsertStaffRow(0, 2, 2), 1);
    ASSERT_EQ(InsertStaffRow(0, 3, 2), 1);
    EXPECT_EQ(InsertStaffRow(0, 0, 2), 0) << "a fifth row";
    EXPECT_EQ(InsertStaffRow(1, 0, 2), 0) << "a staff that does not exist";
    EXPECT_EQ(InsertStaff(0, 1, 4), 0) << "a size code past the table";
    EXPECT_EQ(InsertStaff(2, 1, 2), 0) << "an index past the staves";
    EXPECT_EQ(InsertStaff(0, 0, 2), 0) << "no rows";
    EXPECT_EQ(InsertStaff(0, 5, 2), 0) << "five rows";
    EXPECT_EQ(CurrentDocument->header.staffCount, 1);
    ExpectConsistent();

    // Staff 0 already has four rows, and 63 more one-row staves fill the table to its 64 places.
    // That makes 4 + 63 = 67 rows.
    for (int s = 1; s < kMaxStaves; ++s)
        ASSERT_EQ(InsertStaff(uint16_t(s), 1, 2), 1) << s;
    EXPECT_EQ(InsertStaff(64, 1, 2), 0) << "a 65th staff";
    // A full table refuses an insertion between existing staves just as it does one at the end.
    EXPECT_EQ(InsertStaff(3, 1, 2), 0) << "a 65th staff";
    EXPECT_EQ(CurrentDocument->header.rowCount, 67);
    ExpectConsistent();
}

TEST_F(StaffTable, RowCountStaysWithinItsByte)
{
    ASSERT_EQ(CreateInitialLayout(63, 1, 1, 0), 1);
    // Every one of the 63 staves grows from one row to four, which gives 63 * 4 = 252 rows with
    // one staff place still free.
    for (int s = 0; s < 63; ++s)
        for (int r = 1; r < 4; ++r)
            ASSERT_EQ(InsertStaffRow(uint16_t(s), uint16_t(r), 2), 1);
    ASSERT_EQ(CurrentDocument->header.rowCount, 252);
    EXPECT_EQ(InsertStaff(63, 4, 2), 0) << "256 rows would not fit the header's count";
    // Three rows bring the total to exactly 255, the largest value that fits in a byte.
    ASSERT_EQ(InsertStaff(63, 3, 2), 1);
    EXPECT_EQ(CurrentDocument->header.rowCount, 255);
    // The staff itself has room for a fourth row here; it is the total for the score that forbids
    // it.
    EXPECT_EQ(InsertStaffRow(63, 3, 2), 0);
    ExpectConsistent();
}

TEST_F(StaffTable, FailedInsertChangesNothing)
{
    ASSERT_EQ(CreateInitialLayout(2, 4, 3, 1), 1);
    // Cleared so that the check at the end can tell whether a refused edit still marked the score
    // as changed.
    CurrentDocument->header.modified = 0;
    std::vector<SystemNode*> before = Systems();
    // The last system is damaged: it cannot take the new row, so none may.
    before[2]->size = static_cast<uint16_t>(before[2]->size - sizeof(SystemStaffEntry));

    // The damaged node is the last in the list, so an insertion that grew the systems one by one
    // would already have altered the first two before failing. The three calls cover a row inside
    // a staff, a staff on top and a staff at the end.
    EXPECT_EQ(InsertStaffRow(0, 1, 2), 0);
    EXPECT_EQ(InsertStaff(0, 2, 2), 0);
    EXPECT_EQ(InsertStaff(1, 1, 2), 0);
    // Comparing the pointers shows that the same nodes are still linked, in the same order.
    EXPECT_EQ(Systems(), before);
    // The first system could have taken the row, so its unchanged size of two entries shows that
    // nothing was applied halfway. ExpectConsistent is not used because the last system was
    // deliberately cut to one entry.
    EXPECT_EQ(before[0]->size, kSystemNodeStoredSize + 2 * sizeof(SystemStaffEntry));
    EXPECT_EQ(CurrentDocument->header.staffCount, 1);
    EXPECT_EQ(CurrentDocument->header.rowCount, 2);
    EXPECT_EQ(CurrentStaves[0].rows, 2);
    EXPECT_EQ(Groupings(), (Bytes{10, 6}));
    EXPECT_EQ(CurrentDocument->header.modified, 0);
}

// ---------------------------------------------------------------------------
// Rows and staves removed

TEST_F(StaffTable, RemovingATopRowPassesItsGroupStartOn)
{
    ASSERT_EQ(CreateInitialLayout(2, 4, 2, 1), 1);
    // The lower row gets its own size and key so the checks can tell whether its values moved up
    // to row 0 along with its clef.
    CurrentStaves[0].size[1] = 3;
    for (SystemNode* system : Systems())
        system->entries[1].key = 12;

    RemoveStaffRow(0, 0);
    EXPECT_EQ(CurrentStaves[0].rows, 1);
    EXPECT_EQ(CurrentStaves[0].clef[0], 1);
    EXPECT_EQ(CurrentStaves[0].size[0], 3);
    // The removed row held 10, the brace start, and the remaining one 6, its end. Adding the start
    // bit 8 gives 14, a brace that begins and ends on the same row.
    EXPECT_EQ(Groupings(), (Bytes{6 | 8}));
    for (SystemNode* system : Systems())
        EXPECT_EQ(system->entries[0].key, 12);
    ExpectConsistent();
}

TEST_F(StaffTable, RemovingAGroupEndPassesItToTheRowAbove)
{
    ASSERT_EQ(CreateInitialLayout(3, 4, 1, 0), 1);
    CurrentStaves[0].grouping[0] = 0x09;   // bracket over the three staves
    CurrentStaves[1].grouping[0] = 0x01;
    CurrentStaves[2].grouping[0] = 0x05;
    // This is the staff's only row, so the whole staff leaves the table. Its end bit goes to the
    // row above: 0x01 becomes 0x05, and the bracket stays closed.
    RemoveStaffRow(2, 0);
    EXPECT_EQ(CurrentDocument->header.staffCount, 2);
    EXPECT_EQ(Groupings(), (Bytes{0x09, 0x05}));
    ExpectConsistent();
}

TEST_F(StaffTable, RemovingAStaffRenumbersTheEventsBelow)
{
    ASSERT_EQ(CreateInitialLayout(4, 2, 1, 0), 1);
    AddRecord(KindNote, kNoteLength, 1, 0, 0, 20);
    AddRecord(KindNote, kNoteLength, 2, 0, 0, 20);
    AddRecord(KindRest, kRestLength, 2, 0, 240, 40);
    AddRecord(KindNote, kNoteLength, 3, 0, 240, 40);
    AddRecord(KindLyric, 16, 3, 0, 480, 60);
    AddRecord(KindTempo, kTempoLength, 3, 0, 720);

    // Removes the row from the table and also deals with the events. The two records of staff 2
    // are deleted, and the note and the lyric of staff 3 are renumbered to 2.
    RemoveStaffRowEvents(2, 0);
    EXPECT_EQ(CurrentDocument->header.staffCount, 3);
    EXPECT_EQ(RecordStaves(), (Bytes{1, 2, 2, 3})) << "the tempo change keeps its staff byte";
    CompactMeasureRange(0, 1);
    // After compaction the list that includes deleted records is the same as the list of live
    // ones, so the two deleted records have left the measure's event area.
    EXPECT_EQ(RecordStaves(true), (Bytes{1, 2, 2, 3}));
    ExpectConsistent();
}

TEST_F(StaffTable, RemovingARowMovesTheLaterRowsUp)
{
    ASSERT_EQ(CreateInitialLayout(3, 2, 1, 1), 1);   // voice, then piano
    ASSERT_EQ(InsertStaffRow(1, 2, 2), 1);
    AddRecord(KindNote, kNoteLength, 1, 0, 0, 20);
    AddRecord(KindNote, kNoteLength, 1, 1, 10, 20);
    AddRecord(KindNote, kNoteLength, 1, 2, 20, 20);
    AddRecord(KindNote, kNoteLength, 0, 0, 30, 20);

    // The record on row 1 goes. The one on row 2 changes from 1 + 2 * 64 = 129 to 1 + 64 = 65,
    // while row 0 of this staff and the staff above keep their bytes.
    RemoveStaffRowEvents(1, 1);
    EXPECT_EQ(CurrentDocument->header.staffCount, 2);
    EXPECT_EQ(CurrentStaves[1].rows, 2);
    EXPECT_EQ(RecordStaves(), (Bytes{1, 1 + 64, 0}));
    ExpectConsistent();
}

// ---------------------------------------------------------------------------
// Staves moved

TEST_F(StaffTable, MovingAStaffRenumbersEventsAndCarriesItsRecord)
{
    struct Row {
        const char* what;
        // The target is the index the staff has after the move. Moving 0 to 2 shifts staves 1 and
        // 2 up by one and leaves staff 3 alone.
        uint16_t from, to;
        Bytes staffOf;     // new staff of the records of staves 0, 1, 2, 3
        Bytes names;       // first letter of each staff's name after the move
    } rows[] = {
        {"down", 0, 2, {2, 0, 1, 3}, {'B', 'C', 'A', 'D'}},
        {"up", 3, 1, {0, 2, 3, 1}, {'A', 'D', 'B', 'C'}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CloseAllDocuments();
        ASSERT_EQ(OpenDocumentSlot(0), 1);
        ASSERT_EQ(CreateInitialLayout(4, 2, 2, 0), 1);
        for (int s = 0; s < 4; ++s) {
            // Name, clef and size are all derived from the old index, so each staff can be
            // recognised wherever it ends up.
            CurrentStaves[s].name[0] = wchar_t('A' + s);
            CurrentStaves[s].clef[0] = uint8_t(s);
            for (SystemNode* system : Systems()) {
                system->entries[s].clef = uint8_t(s);
                system->entries[s].size = uint8_t(s);
            }
            // A live record and a deleted one per staff.
            AddRecord(KindNote, kNoteLength, s, 0, uint16_t(s * 10), 20);
            // Deleted records must be renumbered as well. This one sits on row 1, so the check
            // also shows that the row bits survive when the staff bits change.
            uint8_t* gone = AddRecord(KindRest, kRestLength, s, 1, uint16_t(s * 10 + 1), 20);
            gone[7] |= kEventDeleted;
        }
        MoveStaffInTable(row.from, row.to);
        Bytes expected;
        // The times rise with the old staff index, so the records keep their order and only their
        // bytes change. Moving 0 to 2 gives 2, 66, 0, 64, 1, 65, 3, 67.
        for (int s = 0; s < 4; ++s) {
            expected.push_back(row.staffOf[s]);
            expected.push_back(row.staffOf[s] + 64);
        }
        EXPECT_EQ(RecordStaves(true), expected);
        Bytes names, clefs;
        for (int s = 0; s < 4; ++s) {
            names.push_back(CurrentStaves[s].name[0]);
            clefs.push_back(CurrentStaves[s].clef[0]);
        }
        EXPECT_EQ(names, row.names);
        for (SystemNode* system : Systems()) {
            EXPECT_EQ(EntryClefs(system), clefs) << "the start clefs travel with their staves";
            // Sizes were set to the same numbers as the clefs, so the clef list serves as the
            // expected order for both.
            for (int s = 0; s < 4; ++s)
                EXPECT_EQ(system->entries[s].size, clefs[s]) << "and so do the row sizes";
        }
        ExpectConsistent();
    }
}

TEST_F(StaffTable, MovingAStaffOutOfAGroupKeepsTheGroupsWellFormed)
{
    ASSERT_EQ(CreateInitialLayout(4, 2, 1, 0), 1);
    // A bracket over staves 0-2.
    CurrentStaves[0].grouping[0] = 0x09;
    CurrentStaves[1].grouping[0] = 0x01;
    CurrentStaves[2].grouping[0] = 0x05;
    // The bracket's start bit passes to the next staff, so 0x01 becomes 0x09. The moved byte gains
    // an end bit, 0x09 + 4 = 0x0D, since a start without an end would leave a group open at the
    // bottom of the score. The ungrouped staff 3 moves up to index 2 and keeps its 0.
    MoveStaffInTable(0, 3);
    // Staff 1 now starts the bracket that ends at staff 2; the staff that left
    // is a bracket of its own.
    EXPECT_EQ(Groupings(), (Bytes{0x09, 0x05, 0x00, 0x0D}));
}

TEST_F(StaffTable, MovingAStaffWithinItsGroupKeepsTheBounds)
{
    ASSERT_EQ(CreateInitialLayout(3, 2, 1, 0), 1);
    CurrentStaves[0].grouping[0] = 0x0A;   // brace over the three staves
    CurrentStaves[1].grouping[0] = 0x02;
    CurrentStaves[2].grouping[0] = 0x06;
    const struct {
        uint16_t from, to;
    } moves[] = {{0, 2}, {2, 1}, {0, 1}, {1, 0}, {2, 0}};
    // The moves build on one another without a fresh layout. Start and end belong to the positions
    // here and not to the staves, so every move must leave the same three bytes for the next one.
    for (const auto& move : moves) {
        MoveStaffInTable(move.from, move.to);
        EXPECT_EQ(Groupings(), (Bytes{0x0A, 0x02, 0x06})) << move.from << " to " << move.to;
    }
}

// ---------------------------------------------------------------------------
// Shown rows

TEST_F(StaffTable, ShowAndHide)
{
    ASSERT_EQ(CreateInitialLayout(3, 2, 3, 0), 1);
    // Bit 0 of an entry's flags tells whether that row is shown in that system.
    auto shown = [](SystemNode* system) {
        Bytes out;
        for (int i = 0; i < Entries(system); ++i)
            out.push_back(system->entries[i].flags & 1);
        return out;
    };
    // Appends a range to the selection. The slot is reset first, because emptying the selection
    // may leave old values in it. The last argument sets the reach: 1 is the given system only, 2
    // runs from it to the end of the score.
    auto select = [](uint16_t system, uint16_t staff, uint8_t byte1) {
        SelectionRange& range = CurrentSelection->ranges[CurrentSelection->rangeCount++];
        range = SelectionRange{};
        range.system = system;
        range.staff = staff;
        range.staffByte = staff;
        range.rangeByte1 = byte1;
    };

    select(1, 0, 2);   // staff 0 from system 1 to the end
    select(0, 2, 1);   // staff 2 in system 0 only
    // An argument of 1 hides the selected rows and 0 shows them.
    ShowHideStaves(1);
    std::vector<SystemNode*> systems = Systems();
    EXPECT_EQ(shown(systems[0]), (Bytes{1, 1, 0}));
    EXPECT_EQ(shown(systems[1]), (Bytes{0, 1, 1}));
    EXPECT_EQ(shown(systems[2]), (Bytes{0, 1, 1}));
    EXPECT_EQ(CurrentSelection->rangeCount, 0) << "the selection is emptied";

    // The last shown row of a system stays.
    select(1, 1, 1);
    select(1, 2, 1);
    ShowHideStaves(1);
    // Staff 0 was already hidden here and the first range hides staff 1, so the range for staff 2
    // meets the last visible row and has no effect.
    EXPECT_EQ(shown(systems[1]), (Bytes{0, 0, 1}));

    // Hiding is refused while the whole score is selected; showing shows all.
    CurrentSelection->wholeScore = 1;
    ShowHideStaves(1);
    EXPECT_EQ(shown(systems[1]), (Bytes{0, 0, 1}));
    // Set again so that this call does not depend on whether the refused one left the flag in
    // place.
    CurrentSelection->wholeScore = 1;
    ShowHideStaves(0);
    for (SystemNode* system : systems)
        EXPECT_EQ(shown(system), (Bytes{1, 1, 1}));

    // A range on a row that does not exist is passed over.
    select(0, 7, 1);
    ShowHideStaves(1);
    EXPECT_EQ(shown(systems[0]), (Bytes{1, 1, 1}));
}

// ---------------------------------------------------------------------------
// The linear view

class LinearView : public StaffTable {
protected:
    void SetUp() override
    {
        // The base set-up has to run first, since the layout below is built in the current
        // document. A fatal failure in here keeps the test body from running.
        StaffTable::SetUp();
        // Three pages of two systems of three measures, voice and piano.
        ASSERT_EQ(CreateInitialLayout(3, 3, 2, 1), 1);
        ASSERT_NE(InsertPage(1, 2), nullptr);
        ASSERT_NE(InsertPage(2, 2), nullptr);
        // Measure indexes start at 0, so 17 is the last of 3 * 2 * 3 = 18 measures.
        ASSERT_EQ(EnsureMeasure(17), 1);
        RenumberSystemsAndPages();
        // The view starts on the last page and system, so a toggle that failed to reset or restore
        // the position would be noticed.
        CurrentView->currentPage = 2;
        CurrentView->currentSystemIndex = 5;
        // Row 1 hidden in the first system, row 0 in the last.
        Systems()[0]->entries[1].flags &= uint8_t(~1);
        Systems()[5]->entries[0].flags &= uint8_t(~1);
    }

    static Bytes Shown(const SystemNode* system)
    {
        Bytes out;
        for (int i = 0; i < Entries(system); ++i)
            out.push_back(system->entries[i].flags & 1);
        return out;
    }

    static Bytes MeasureCounts()
    {
        Bytes out;
        for (SystemNode* system : Systems())
            out.push_back(system->measureCount);
        return out;
    }
};

TEST_F(LinearView, OnAndOffRestoresTheLayout)
{
    // Kept to compare addresses after the second toggle: the original nodes have to come back, not
    // new ones with equal contents.
    std::vector<SystemNode*> before = Systems();
    ToggleLinearView();
    ASSERT_EQ(CurrentView->linearView, 1);
    EXPECT_EQ(Systems().size(), 1u);
    // The line takes the measures of all six systems: 6 * 3 = 18.
    EXPECT_EQ(Systems()[0]->measureCount, 18);
    EXPECT_EQ(CurrentDocument->header.systemCount, 1);
    EXPECT_EQ(CurrentDocument->header.pageHead.next->systemCount, 1);
    EXPECT_EQ(CurrentDocument->header.pageHead.next->next, nullptr);
    EXPECT_EQ(CurrentView->currentPage, 0);
    EXPECT_EQ(CurrentView->currentSystemIndex, 0);
    EXPECT_EQ(Shown(Systems()[0]), (Bytes{1, 1, 1})) << "every row shows on the line";

    ToggleLinearView();
    EXPECT_EQ(CurrentView->linearView, 0);
    EXPECT_EQ(Systems(), before);
    EXPECT_EQ(MeasureCounts(), (Bytes{3, 3, 3, 3, 3, 3}));
    EXPECT_EQ(CurrentDocument->header.systemCount, 6);
    EXPECT_EQ(CurrentDocument->header.pageCount, 3);
    EXPECT_EQ(CurrentView->currentPage, 2);
    EXPECT_EQ(CurrentView->currentSystemIndex, 5);
    // Showing every row on the line must not write to the systems held aside; their own hidden
    // rows are still hidden on return.
    EXPECT_EQ(Shown(before[0]), (Bytes{1, 0, 1}));
    EXPECT_EQ(Shown(before[5]), (Bytes{0, 1, 1}));
    ExpectConsistent();
}

TEST_F(LinearView, StaffTableEditsReachTheSystemsHeldAside)
{
    ToggleLinearView();
    // A staff on top, a row inside the piano staff, one row removed and a
    // staff moved, all while the view is on.
    ASSERT_EQ(InsertStaff(0, 1, 2), 1);
    ASSERT_EQ(InsertStaffRow(2, 1, 2), 1);
    RemoveStaffRow(2, 2);
    MoveStaffInTable(0, 1);
    ToggleLinearView();

    EXPECT_EQ(CurrentDocument->header.staffCount, 3);
    EXPECT_EQ(CurrentDocument->header.rowCount, 4);
    EXPECT_EQ(MeasureCounts(), (Bytes{3, 3, 3, 3, 3, 3}));
    ExpectConsistent();
    // The hidden row of the first system followed its row down one place.
    EXPECT_EQ(Shown(Systems()[0]), (Bytes{1, 1, 0, 1}));
    // The voice, hidden in the last system, went down one place with the insertion and came back
    // up with the move, so the 0 is first again. The inserted rows start out shown.
    EXPECT_EQ(Shown(Systems()[5]), (Bytes{0, 1, 1, 1}));
}

TEST_F(LinearView, MeasuresAddedOnTheLineAreReflowedBack)
{
    ToggleLinearView();
    ASSERT_EQ(EnsureMeasure(19), 1);
    ReflowSystems();
    // On the line the two new measures join the single system, 18 + 2 = 20. Turning the view off
    // then keeps the six old systems at three measures and puts the remaining two in a seventh.
    EXPECT_EQ(Systems()[0]->measureCount, 20);
    ToggleLinearView();
    EXPECT_EQ(MeasureCounts(), (Bytes{3, 3, 3, 3, 3, 3, 2}));
    ExpectConsistent();
}

TEST_F(LinearView, ClosingTheScoreOnTheLineFreesWhatIsHeldAside)
{
    ToggleLinearView();
    // Called directly instead of a second toggle: it must by itself clear the view flag, link the
    // held systems and pages back in and correct the header counts.
    RejoinLinearViewLists();
    EXPECT_EQ(CurrentView->linearView, 0);
    EXPECT_EQ(Systems().size(), 6u);
    EXPECT_EQ(CurrentDocument->header.systemCount, 6);
    EXPECT_EQ(CurrentDocument->header.pageCount, 3);
}

} // namespace

namespace {

// Answers the question box asked before an edit that cannot be undone, through
// the message-box seam, and keeps what the box showed.
class QuestionAnswerer {
public:
    // The message-box hook is a plain function without an object, so the answer and the record of
    // the call are static and shared by all instances. They are reset here so that nothing carries
    // over from an earlier test, and two instances should not overlap.
    explicit QuestionAnswerer(int answer)
    {
        answer_ = answer;
        asked_ = 0;
        caption_.clear();
        type_ = 0;
        previous_ = SetMessageBoxProc(&QuestionAnswerer::Answer);
    }
    // Puts back the hook found at construction. The tests give the object a block of its own so
    // that this happens as soon as the command has returned.
    ~QuestionAnswerer() { SetMessageBoxProc(previous_); }
    // The box was shown once, as a Yes/No question under the program's name.
    bool answered() const { return asked_ == 1 && caption_ == L"Stavio" && (type_ & MB_YESNO) == MB_YESNO; }

private:
    // Stands in for the real box: it records the call and returns the chosen answer at once, so
    // the test never waits for a user.
    static int WINAPI Answer(HWND, LPCWSTR, LPCWSTR caption, UINT type)
    {
        ++asked_;
        caption_ = caption ? caption : L"";
        type_ = type;
        return answer_;
    }

    static int answer_;
    static int asked_;
    static std::wstring caption_;
    static UINT type_;
    MessageBoxProc previous_;
};

int QuestionAnswerer::answer_ = 0;
int QuestionAnswerer::asked_ = 0;
std::wstring QuestionAnswerer::caption_;
UINT QuestionAnswerer::type_ = 0;

class DeleteStaff : public StaffTable {
protected:
    void SetUp() override
    {
        StaffTable::SetUp();
        // Staff 0 one row, staff 1 a piano staff, staff 2 one row.
        ASSERT_EQ(CreateInitialLayout(3, 2, 2, 0), 1);
        // Staff 1 now has two rows, so the loops below add four notes in all, at times 0, 100, 110
        // and 200.
        ASSERT_EQ(InsertStaffRow(1, 1, 2), 1);
        for (int s = 0; s < 3; ++s)
            for (int r = 0; r < CurrentStaves[s].rows; ++r)
                AddRecord(KindNote, kNoteLength, s, r, uint16_t(s * 100 + r * 10), 20);
    }

    // Appends a range for one row, running from system 0 to the end. The staff is stored both
    // alone and combined with the row: staff 1, row 1 gives 1 + 64 = 65.
    static void SelectRow(uint16_t staff, uint16_t row)
    {
        SelectionRange& range = CurrentSelection->ranges[CurrentSelection->rangeCount++];
        range = SelectionRange{};
        range.staff = staff;
        range.row = row;
        range.staffByte = uint16_t(staff + 64 * row);
        range.rangeByte1 = 2;
    }
};

TEST_F(DeleteStaff, RemovesTheSelectedRowsWithTheirEvents)
{
    // Staff 0, staff 2 and the piano staff's second row: the later ranges
    // follow the staves that go before them.
    SelectRow(0, 0);
    SelectRow(2, 0);
    // Once staff 0 is gone, the range for staff 2 has to mean staff 1 and this one staff 0, row 1.
    // Using the stored numbers unchanged would remove the wrong rows or miss them.
    SelectRow(1, 1);
    {
        QuestionAnswerer yes(IDYES);
        DeleteStaffCommand();
        EXPECT_TRUE(yes.answered());
    }
    EXPECT_EQ(CurrentDocument->header.staffCount, 1);
    EXPECT_EQ(CurrentStaves[0].rows, 1);
    EXPECT_EQ(RecordStaves(), (Bytes{0})) << "only the piano staff's first row is left, now staff 0";
    EXPECT_EQ(RecordStaves(true), (Bytes{0})) << "the measures are compacted";
    ExpectConsistent();
}

TEST_F(DeleteStaff, NeverRemovesTheLastRow)
{
    // Four ranges on the same row, as many as the score has rows. Three rows go, and the last one
    // must stay although a range is left for it.
    for (uint16_t i = 0; i < 4; ++i)
        SelectRow(0, 0);
    {
        QuestionAnswerer yes(IDYES);
        DeleteStaffCommand();
    }
    EXPECT_EQ(CurrentDocument->header.rowCount, 1);
    EXPECT_EQ(CurrentDocument->header.staffCount, 1);
    ExpectConsistent();
}

TEST_F(DeleteStaff, TheModelAloneAsksNobodyAndDeletesNothing)
{
    const ModelNotifications connected = Notifications;
    // The question reaches the user through these notifications, so replacing them with the silent
    // set leaves the command without an answer, and it must then take that as a refusal.
    Notifications = SilentNotifications();
    SelectRow(0, 0);
    {
        QuestionAnswerer yes(IDYES);
        DeleteStaffCommand();
        // A non-fatal check, so the function goes on to restore the notifications even when it
        // fails; otherwise the silent set would stay in place for later tests.
        EXPECT_FALSE(yes.answered());
    }
    Notifications = connected;
    EXPECT_EQ(CurrentDocument->header.staffCount, 3);
    EXPECT_EQ(RecordStaves().size(), 4u);
}

TEST_F(DeleteStaff, AnsweringNoChangesNothing)
{
    SelectRow(0, 0);
    {
        QuestionAnswerer no(IDNO);
        DeleteStaffCommand();
        // Confirms that the question was really shown, so the unchanged counts below result from
        // the answer and not from a command that stopped earlier.
        EXPECT_TRUE(no.answered());
    }
    EXPECT_EQ(CurrentDocument->header.staffCount, 3);
    EXPECT_EQ(CurrentDocument->header.rowCount, 4);
    EXPECT_EQ(RecordStaves().size(), 4u);
}

} // namespace
