// Staff table edits: staves and rows inserted, removed and moved, with the
// staff entries of every system and the bracket and brace groups kept in step,
// and rows shown and hidden per system.

#include "model/ScoreModel.h"

#include <cstring>
#include <vector>

#include "model/EventTypes.h"
#include "model/ListEdits.h"
#include "render/Render.h"

namespace {

// Keeps four things in step when a staff or row comes, goes or moves: the staff records, the row
// entries of every system, the hidden flags held by the linear view, and the staff-and-row byte of
// the event records. Entries are found by a row number counted through all staves, so an index
// must be taken before the row counts it rests on change. Inserting allocates the new system
// blocks first, as that step can fail. A staff is inserted as an empty record that gains its rows
// one by one, and it goes when its last row is removed.
constexpr uint8_t kGroupStart = 8;
// In each nibble of a grouping byte the two low bits tell that the row is in a group and of which
// kind; 4 marks the group's end and 8 its start. So 0x0A is a starting row of kind 2 at level 0.
constexpr uint8_t kGroupEnd = 4;
// With this mask FindGroupBoundRow returns the first row that is in a group at all, with or
// without a bound.
constexpr uint8_t kGroupAny = 255;
constexpr int kEntrySize = sizeof(SystemStaffEntry);

void SetModified()
{
    CurrentDocument->header.modified = 1;
}

int StaffCount()
{
    int count = CurrentDocument->header.staffCount;
    return count > kMaxStaves ? kMaxStaves : count;
}

int StaffRows(int staff)
{
    int rows = CurrentStaves[staff].rows;
    return rows < 0 ? 0 : rows > 4 ? 4 : rows;
}

// Every system of the score, also those the linear view holds aside.
std::vector<SystemNode*> AllSystems()
{
    // The pointers are a snapshot: GrowSystems replaces the nodes, so a list taken before it must
    // not be used afterwards.
    std::vector<SystemNode*> systems;
    for (SystemNode* s = CurrentDocument->header.systemHead.next; s; s = *NextSystemLink(s))
        systems.push_back(s);
    return systems;
}

// The hidden-row flags the linear view keeps for the first system's rows, or
// null while the view is off.
uint8_t* HeldHiddenRows()
{
    return CurrentView && CurrentView->linearView ? CurrentView->linearSave.hiddenRows : nullptr;
}

// Writes every entry's staff-and-row byte again, counted along the table.
void RenumberEntries()
{
    const int staves = StaffCount();
    // Row 1 of staff 3 gets 64 + 3 = 67. A system with fewer entries than rows is filled as far as
    // it goes.
    for (SystemNode* system : AllSystems()) {
        const int count = SystemEntryCount(system);
        int index = 0;
        for (int s = 0; s < staves; ++s)
            for (int r = 0; r < StaffRows(s) && index < count; ++r)
                system->entries[index++].staffRow = static_cast<uint8_t>(r * 64 + s);
    }
}

// The connection byte of a row counted among all rows, or null.
uint8_t* GroupingAt(int globalRow)
{
    if (globalRow < 0)
        return nullptr;
    const int staves = StaffCount();
    for (int s = 0; s < staves; ++s) {
        int rows = StaffRows(s);
        if (globalRow < rows)
            return &CurrentStaves[s].grouping[globalRow];
        globalRow -= rows;
    }
    return nullptr;
}

// The row above a row, counted among all rows: the previous row of its staff,
// else the last row of the staff before, else the row itself.
int RowAbove(int globalRow)
{
    return globalRow > 0 ? globalRow - 1 : globalRow;
}

// ---------------------------------------------------------------------------
// Group bounds at one level (0: low nibble, 1: high nibble)

uint8_t Nibble(uint8_t flags, int level)
{
    return static_cast<uint8_t>((flags >> (4 * level)) & 0x0F);
}

bool InGroup(uint8_t flags, int level)
{
    return (Nibble(flags, level) & 3) != 0;
}

void ClearGroupBoundBit(int level, uint8_t bit, int row, int staff)
{
    uint8_t& flags = CurrentStaves[staff].grouping[row];
    if (InGroup(flags, level))
        flags = static_cast<uint8_t>(flags & ~(bit << (4 * level)));
}

// A start goes on the staff's first row, an end on its last. Rows outside a group at this level
// are not marked, so callers can offer a bound to a neighbour without testing it first.
void SetGroupBoundBit(int level, uint8_t bit, int staff)
{
    int rows = StaffRows(staff);
    if (rows < 1)
        return;
    uint8_t& flags = CurrentStaves[staff].grouping[bit == kGroupStart ? 0 : rows - 1];
    if (InGroup(flags, level))
        flags = static_cast<uint8_t>(flags | (bit << (4 * level)));
}

// The row of the staff that carries a group bound, or -1.
int FindGroupBoundRow(int level, int staff, uint8_t bit)
{
    const int rows = StaffRows(staff);
    if (bit == kGroupStart) {
        // A start is searched from the bottom and an end from the top: with several groups in one
        // staff, only the lowest start and the highest end can belong to a group that reaches into
        // the next or the previous staff.
        for (int r = rows - 1; r >= 0; --r) {
            uint8_t flags = CurrentStaves[staff].grouping[r];
            if (InGroup(flags, level) && (Nibble(flags, level) & kGroupStart))
                return r;
        }
        return -1;
    }
    for (int r = 0; r < rows; ++r) {
        uint8_t flags = CurrentStaves[staff].grouping[r];
        if (InGroup(flags, level) && (Nibble(flags, level) & bit))
            return r;
    }
    return -1;
}

// The last row of the upper staff must be in a group that does not end there, and each row down to
// the first of the lower staff must have the same kind. An end on that first row is allowed, as
// the group still reaches it. A staff without rows shares nothing.
bool StavesShareGroup(int level, int a, int b)
{
    const int lo = a < b ? a : b;
    const int hi = a < b ? b : a;
    const int loRows = StaffRows(lo);
    if (loRows < 1 || StaffRows(hi) < 1)
        return false;
    uint8_t last = Nibble(CurrentStaves[lo].grouping[loRows - 1], level);
    if (!(last & 3) || (last & kGroupEnd))
        return false;
    const uint8_t kind = last & 3;
    for (int s = lo + 1; s <= hi; ++s) {
        const int rows = s == hi ? 1 : StaffRows(s);
        for (int r = 0; r < rows; ++r) {
            uint8_t nibble = Nibble(CurrentStaves[s].grouping[r], level);
            if ((nibble & 3) != kind)
                return false;
            if (s < hi && (nibble & kGroupEnd))
                return false;
        }
    }
    return true;
}

// Keeps the groups of a level well formed when staff a moves to index b:
// bounds the staff carries pass to its neighbours, and it takes the bounds of
// a group it moves into.
void FixGroupBoundsForMove(int a, int b, int level)
{
    const int last = StaffCount() - 1;
    // Take a group over staves 0 to 2 and a move from 0 to 2: the start passes from 0 to 1 and the
    // end from 2 to 0, so after the move the order 1, 2, 0 has its bounds at both ends again.
    if (StavesShareGroup(level, a, b)) {
        // The bounds are found before any moves: a bound that a's neighbour
        // takes over (when that neighbour is b) must not travel back to a.
        const int aStart = FindGroupBoundRow(level, a, kGroupStart);
        const int aEnd = FindGroupBoundRow(level, a, kGroupEnd);
        const int bStart = FindGroupBoundRow(level, b, kGroupStart);
        const int bEnd = FindGroupBoundRow(level, b, kGroupEnd);
        if (aStart >= 0 && a != last) {
            ClearGroupBoundBit(level, kGroupStart, aStart, a);
            SetGroupBoundBit(level, kGroupStart, a + 1);
        }
        if (aEnd >= 0 && a != 0) {
            ClearGroupBoundBit(level, kGroupEnd, aEnd, a);
            SetGroupBoundBit(level, kGroupEnd, a - 1);
        }
        if (bStart >= 0) {
            ClearGroupBoundBit(level, kGroupStart, bStart, b);
            SetGroupBoundBit(level, kGroupStart, a);
        }
        if (bEnd >= 0) {
            ClearGroupBoundBit(level, kGroupEnd, bEnd, b);
            SetGroupBoundBit(level, kGroupEnd, a);
        }
        return;
    }
    // Outside a shared group, a leaves its bounds to neighbours that are in a group at this level.
    if (FindGroupBoundRow(level, a, kGroupStart) >= 0 && a != last)
        SetGroupBoundBit(level, kGroupStart, a + 1);
    if (FindGroupBoundRow(level, a, kGroupEnd) >= 0 && a != 0)
        SetGroupBoundBit(level, kGroupEnd, a - 1);
    // A staff that leaves its group becomes a group of its own, with both bounds.
    if (FindGroupBoundRow(level, a, kGroupAny) >= 0) {
        SetGroupBoundBit(level, kGroupStart, a);
        SetGroupBoundBit(level, kGroupEnd, a);
    }
    if (FindGroupBoundRow(level, b, kGroupAny) >= 0 && FindGroupBoundRow(level, b, kGroupStart) < 0) {
        if (b > 0)
            SetGroupBoundBit(level, kGroupEnd, b - 1);
        SetGroupBoundBit(level, kGroupStart, b);
    }
}

// ---------------------------------------------------------------------------
// Rows in the systems

// Index of an entry pointer among a system's `count` entries, or -1.
int EntryIndexIn(const SystemNode* system, int count, const SystemStaffEntry* entry)
{
    if (!entry || !system->entries || entry < system->entries || entry >= system->entries + count)
        return -1;
    return int(entry - system->entries);
}

// Gives every system an entry at index x (of `total` before), reallocating
// each node. Every block is had before anything changes: false, and nothing
// changed, when one cannot be had.
bool GrowSystems(int x, int total, uint8_t size)
{
    const std::vector<SystemNode*> olds = AllSystems();
    std::vector<SystemNode*> grown(olds.size(), nullptr);
    bool ok = true;
    for (size_t i = 0; i < olds.size() && ok; ++i) {
        const SystemNode* old = olds[i];
        // Every system must hold exactly `total` entries, or index x would not name the same row
        // in all of them.
        if (old->size < 1 || SystemEntryCount(old) != total || (total > 0 && !old->entries)) {
            ok = false;
            break;
        }
        grown[i] = static_cast<SystemNode*>(AllocHeapBlock(int32_t(sizeof(SystemNode) + (total + 1) * kEntrySize)));
        ok = grown[i] != nullptr;
    }
    if (!ok) {
        for (SystemNode* node : grown)
            FreeHeapBlock(node);
        return false;
    }

    const StaffSize& dims = StaffSizeTable[0][size];
    const int16_t distance = static_cast<int16_t>(5 * dims.height / 2);
    // Each new block takes its old one's place; the link to the next system
    // is read from the new block, as the old one is freed.
    SystemNode** link = &CurrentDocument->header.systemHead.next;
    for (size_t i = 0; i < grown.size(); ++i, link = NextSystemLink(*link)) {
        SystemNode* old = *link;
        SystemNode* node = grown[i];
        *node = *old;
        // The copied pointer still names the old block; the new entries lie directly behind the
        // node in the same allocation.
        node->entries = reinterpret_cast<SystemStaffEntry*>(node + 1);
        node->size = static_cast<uint16_t>(old->size + kEntrySize);
        SystemStaffEntry* entries = node->entries;
        if (total > 0) {
            memcpy(entries, old->entries, size_t(x) * kEntrySize);
            memcpy(entries + x + 1, old->entries + x, size_t(total - x) * kEntrySize);
        }

        SystemStaffEntry e{};
        int16_t rowDistance = distance;
        if (total > 0) {
            // Clef and key come from the row that was at x before, or from the last row when the
            // new one goes at the end.
            const SystemStaffEntry& model = x == total ? entries[x - 1] : entries[x + 1];
            e.clef = model.clef;
            e.key = model.key;
            if (x == 0) {
                // A new top row takes over the distance of the old top row, which gets the default
                // one instead.
                rowDistance = entries[1].rowDistance;
                entries[1].rowDistance = distance;
            }
        }
        e.size = size;
        e.flags = 1;
        e.chordLine = 14;
        for (int v = 0; v < 8; ++v)
            e.verseLine[v] = static_cast<int8_t>(-4 * (v + 1));
        e.rowDistance = rowDistance;
        e.kind = 0;
        e.lineSpace = dims.lineSpace;
        entries[x] = e;

        *link = node;
        if (CurrentView && CurrentView->currentSystem == old) {
            CurrentView->currentSystem = node;
            // This must happen before the old block is freed, as the index is worked out from the
            // old addresses. An entry at or behind x moves on one place to stay on its row.
            int at = EntryIndexIn(old, total, CurrentView->currentEntry);
            if (at >= 0)
                CurrentView->currentEntry = entries + (at >= x ? at + 1 : at);
        }
        FreeHeapBlock(old);
    }
    ForgetSystemAndPagePositions();
    return true;
}

// Takes entry x (of `total`) out of every system; the blocks keep their size.
void ShrinkSystems(int x, int total)
{
    for (SystemNode* system : AllSystems()) {
        int count = SystemEntryCount(system);
        if (x >= count || !system->entries)
            continue;
        if (count > total)
            count = total;
        memmove(system->entries + x, system->entries + x + 1, size_t(count - x - 1) * kEntrySize);
        system->size = static_cast<uint16_t>(system->size - kEntrySize);
        if (CurrentView && count > 1) {
            int at = EntryIndexIn(system, count, CurrentView->currentEntry);
            // An entry behind x follows its row one place up. If the current entry was the last
            // one and is taken out, the one before it becomes current; elsewhere an entry at x now
            // names the next row.
            if (at > x || at == count - 1)
                CurrentView->currentEntry = system->entries + at - 1;
        }
    }
}

// `total` is the count before the insertion. The new row starts as shown.
void InsertHiddenFlag(int x, int total)
{
    if (uint8_t* hidden = HeldHiddenRows()) {
        memmove(hidden + x + 1, hidden + x, size_t(total - x));
        hidden[x] = 0;
    }
}

// `total` is the count before the removal; the place freed at the end is cleared.
void RemoveHiddenFlag(int x, int total)
{
    if (uint8_t* hidden = HeldHiddenRows()) {
        if (x < total)
            memmove(hidden + x, hidden + x + 1, size_t(total - x - 1));
        hidden[total - 1] = 0;
    }
}

void ClearStaffRecord(StaffRecord& record, uint8_t size)
{
    uint8_t* bytes = reinterpret_cast<uint8_t*>(&record);
    memset(bytes + 8, 0, sizeof(StaffRecord) - 8);
    record.flags = 1;
    for (uint8_t& s : record.size)
        s = size;
    record.tablature = PreferenceTablature;
    record.drumMap = -1;
    record.midiFlags |= 15;
    // InsertStaff has already counted the new staff, so the first staff gets channel 0 and the
    // 17th gets 0 again.
    const int channel = (CurrentDocument->header.staffCount - 1) % 16;
    for (int v = 0; v < 8; ++v) {
        record.channel[v] = static_cast<uint8_t>(channel);
        record.pan[v] = 64;
        record.reverb[v] = 32;
        record.device[v] = 255;
    }
}

// Walks the records of a measure (live or not) with the test and change.
template <typename Visit>
void ForEachRecord(MeasureNode* node, Visit visit)
{
    uint8_t* area = MeasureEvents(node);
    for (size_t at = 0; size_t length = EventRecordAt(area, node->attr.capacity, at); at += length)
        visit(area + at);
}

} // namespace

void RecountStaffRows()
{
    if (!CurrentDocument)
        return;
    int total = 0;
    for (int s = 0; s < StaffCount(); ++s)
        total += StaffRows(s);
    CurrentDocument->header.rowCount = static_cast<uint8_t>(total > kMaxStaffRows ? kMaxStaffRows : total);
}

// Returns the kinds of the groups that run on past the row above, without their bounds, so that a
// row inserted there joins them. A byte of 0x0A gives 2; 0x26 gives 0x20, because its level 0
// group ends there. The very first row looks at its own byte.
uint8_t InheritGroupFlags(uint16_t staff, uint16_t row)
{
    if (!CurrentDocument || staff >= StaffCount() || row > 3)
        return 0;
    uint8_t* above = GroupingAt(RowAbove(GetStaffRowIndex(staff) + row));
    if (!above)
        return 0;
    const uint8_t f = *above;
    uint8_t result = 0;
    if ((f & 0x03) && !(f & 0x04))
        result |= f & 0x03;
    if ((f & 0x30) && !(f & 0x40))
        result |= f & 0x30;
    return result;
}

// Runs after the row has left the table, so that `place` names the row that followed it. A start
// passes down to that row and an end passes up to the one above. A row with both bounds was a
// whole group, which disappears with it.
void MoveRowGroupBounds(uint16_t staff, uint16_t row, uint8_t removed)
{
    if (!CurrentDocument || staff > kMaxStaves || row > 3)
        return;
    // The place is counted among all rows, so that it also names the next
    // staff's first row when the row was its staff's last.
    const int place = GetStaffRowIndex(staff) + row;
    for (int level = 0; level < 2; ++level) {
        const uint8_t start = static_cast<uint8_t>(kGroupStart << (4 * level));
        const uint8_t end = static_cast<uint8_t>(kGroupEnd << (4 * level));
        const bool hasStart = (removed & start) != 0;
        const bool hasEnd = (removed & end) != 0;
        if (hasStart && hasEnd)
            continue;
        if (hasStart) {
            if (uint8_t* flags = GroupingAt(place))
                *flags |= start;
        } else if (hasEnd) {
            if (uint8_t* flags = GroupingAt(RowAbove(place)))
                *flags |= end;
        }
    }
}

// Returns 1 when the row was added, else 0 with the table and systems unchanged. `row` may equal
// the staff's row count, which adds the row below the others. GrowSystems is the last step that
// can refuse, so the staff record is changed only after it.
int InsertStaffRow(uint16_t staff, uint16_t row, uint8_t size)
{
    if (!CurrentDocument || staff >= StaffCount() || size > 3)
        return 0;
    StaffRecord& record = CurrentStaves[staff];
    const int rows = StaffRows(staff);
    if (rows >= 4 || row > rows)
        return 0;
    const int total = CurrentDocument->header.rowCount;
    if (total >= kMaxStaffRows)
        return 0;
    const int x = GetStaffRowIndex(staff) + row;
    if (x > total || !GrowSystems(x, total, size))
        return 0;
    InsertHiddenFlag(x, total);

    ++CurrentDocument->header.rowCount;
    record.rows = static_cast<int8_t>(rows + 1);
    // Goes from the bottom up, so that no row is overwritten before it has been copied.
    for (int place = 3; place > row; --place) {
        record.grouping[place] = record.grouping[place - 1];
        record.clef[place] = record.clef[place - 1];
        record.size[place] = record.size[place - 1];
    }
    record.size[row] = size;
    SystemNode* first = CurrentDocument->header.systemHead.next;
    record.clef[row] = first && first->entries ? first->entries[x].clef : 0;
    record.grouping[row] = InheritGroupFlags(staff, row);

    // Needs the raised row count, or the last entry would keep its old byte.
    RenumberEntries();
    RecountStaffRows();
    SetModified();
    return 1;
}

// Opens a gap in the staff table, counts an empty staff there and lets InsertStaffRow add each row
// to the systems. `staff` may equal the count, which adds at the end. Returns 1, or 0 when a limit
// is passed or a row cannot be added.
int InsertStaff(uint16_t staff, uint16_t rows, uint8_t size)
{
    if (!CurrentDocument)
        return 0;
    ScoreHeader& header = CurrentDocument->header;
    const int count = StaffCount();
    if (count >= kMaxStaves || staff >= kMaxStaves || staff > count || rows < 1 || rows > 4 || size > 3 ||
        header.rowCount + rows > kMaxStaffRows)
        return 0;
    // Each added row sets the modified flag, so a failed insertion must put the earlier value
    // back.
    const uint8_t wasModified = header.modified;

    memmove(&CurrentStaves[staff + 1], &CurrentStaves[staff], size_t(count - staff) * sizeof(StaffRecord));
    // Counted before the rows go in, because InsertStaffRow refuses a staff outside the count.
    ++header.staffCount;
    ClearStaffRecord(CurrentStaves[staff], size);

    for (uint16_t r = 0; r < rows; ++r) {
        if (!InsertStaffRow(staff, r, size)) {
            // Out of memory: the rows already added go again, and with the
            // last one the staff itself.
            while (CurrentStaves[staff].rows > 1)
                RemoveStaffRow(staff, 0);
            if (CurrentStaves[staff].rows == 1) {
                RemoveStaffRow(staff, 0);
            } else {
                // RemoveStaffRow ignores a staff without rows, so a record that never got one is
                // taken out here.
                memmove(&CurrentStaves[staff], &CurrentStaves[staff + 1], size_t(count - staff) * sizeof(StaffRecord));
                --header.staffCount;
            }
            RecountStaffRows();
            header.modified = wasModified;
            return 0;
        }
    }
    return 1;
}

// Takes the row out of the table, the systems and the hidden flags; the event records are left to
// RemoveStaffRowEvents. Any solo setting of the staff ends, even when other rows stay.
void RemoveStaffRow(uint16_t staff, uint16_t row)
{
    if (!CurrentDocument || staff >= StaffCount() || row >= StaffRows(staff))
        return;
    ScoreHeader& header = CurrentDocument->header;
    StaffRecord& record = CurrentStaves[staff];
    const int total = header.rowCount;
    // The index and the group byte are read before the table changes, as the systems still follow
    // the old numbering.
    const int x = GetStaffRowIndex(staff) + row;
    const uint8_t removed = record.grouping[row];
    if (record.solo) {
        record.solo = 0;
        if (header.soloCount > 0)
            --header.soloCount;
    }

    record.rows = static_cast<int8_t>(record.rows - 1);
    if (record.rows == 0) {
        record.grouping[row] = 0;
        const int count = StaffCount();
        // The removed staff is still counted here: with 5 staves and staff 1 going, 5 - 1 - 1 = 3
        // records move up.
        memmove(&CurrentStaves[staff], &CurrentStaves[staff + 1], size_t(count - 1 - staff) * sizeof(StaffRecord));
        --header.staffCount;
    } else {
        for (int place = row; place < 3; ++place) {
            record.grouping[place] = record.grouping[place + 1];
            record.clef[place] = record.clef[place + 1];
            record.size[place] = record.size[place + 1];
        }
    }
    MoveRowGroupBounds(staff, row, removed);

    if (x < total) {
        ShrinkSystems(x, total);
        RemoveHiddenFlag(x, total);
    }
    RecountStaffRows();
    RenumberEntries();
    SetModified();
}

// Removes the row first, then walks every measure: records of the row are flagged deleted, and
// those behind it get their new staff or row number. The records still carry the old numbers, so
// each one must be visited exactly once.
void RemoveStaffRowEvents(uint16_t staff, uint16_t row)
{
    if (!CurrentDocument || staff >= StaffCount() || row >= StaffRows(staff))
        return;
    // The staff may be gone after the removal, so whether this was its only row must be known
    // first.
    const bool single = StaffRows(staff) == 1;
    RemoveStaffRow(staff, row);

    // Voice bits of the removed notes by horizontal position, so that the
    // chords that keep notes there are laid out again.
    std::vector<uint8_t> voices;
    const int measures = CurrentDocument->header.measureCount;
    for (int m = 0; m < measures; ++m) {
        MeasureNode* node = DocumentMeasure(m);
        if (!node)
            break;
        AdvanceBusyCursor();
        voices.assign(node->attr.contentWidth > 0 ? size_t(node->attr.contentWidth) : 0, 0);
        ForEachRecord(node, [&](uint8_t* r) {
            if (EventDeleted(r) || r[2] <= 7)
                return;
            const int s = EventStaff(r);
            const int w = EventRow(r);
            if (s == staff && w == row) {
                // Keeps the low five flag bits and adds the deleted flag; the record itself stays
                // in the area.
                r[7] = static_cast<uint8_t>((r[7] & 0x1F) | kEventDeleted);
                const int x = EventX(r);
                if (EventKind(r) == KindNote && x >= 0) {
                    if (size_t(x) >= voices.size())
                        voices.resize(size_t(x) + 1, 0);
                    voices[size_t(x)] |= static_cast<uint8_t>(1 << EventVoice(r));
                }
            } else if (s == staff && w > row) {
                r[4] = static_cast<uint8_t>(((w - 1) << 6) | s);
            } else if (s > staff && single) {
                // Later staves change their number only when the whole staff went.
                r[4] = static_cast<uint8_t>((w << 6) | (s - 1));
            }
        });
        // Waits until the measure has been walked to its end, so that the chords are laid out with
        // all records flagged and renumbered.
        for (size_t x = 0; x < voices.size(); ++x)
            for (int v = 0; v < 8; ++v)
                if (voices[x] & (1 << v))
                    SetChordStemDirection(static_cast<uint8_t>(staff), static_cast<int16_t>(m),
                                          static_cast<int16_t>(x), static_cast<uint8_t>(v), 1, 1, 1, 1);
    }
}

// Removes the rows of the selected ranges one after another, unless confirmNoUndo returns nonzero.
// It stops when one row is left in the score. After each removal the measures are compacted and
// the ranges still to come are renumbered; the page layout follows once, at the end.
void DeleteStaffCommand()
{
    if (!CurrentDocument || !CurrentSelection)
        return;
    if (Notifications.confirmNoUndo() != 0)
        return;
    EndPendingEdit();

    ScoreHeader& header = CurrentDocument->header;
    SelectionRecord& selection = *CurrentSelection;
    for (int i = 0; i < selection.rangeCount && i < kMaxSelectionRanges; ++i) {
        if (header.rowCount <= 1)
            break;
        const SelectionRange range = selection.ranges[i];
        if (!(range.rangeByte1 & 3) || range.staff >= StaffCount() || range.row >= StaffRows(range.staff))
            continue;
        const int stavesBefore = header.staffCount;
        RemoveStaffRowEvents(range.staff, range.row);
        if (header.measureCount > 0)
            CompactMeasureRange(0, static_cast<int16_t>(header.measureCount - 1));
        const bool staffWent = header.staffCount < stavesBefore;
        // Later ranges still use the old numbers. With ranges on staves 1 and 3 and a single row
        // in staff 1, the second range must become staff 2, or the wrong staff would go next.
        for (int k = i + 1; k < selection.rangeCount && k < kMaxSelectionRanges; ++k) {
            SelectionRange& later = selection.ranges[k];
            if (staffWent && later.staff > range.staff) {
                --later.staff;
                later.staffByte = static_cast<uint16_t>(later.staff + 64 * later.row);
            } else if (!staffWent && later.staff == range.staff && later.row > range.row) {
                --later.row;
                later.staffByte = static_cast<uint16_t>(later.staff + 64 * later.row);
            }
        }
        RecountStaffRows();
    }

    Notifications.invalidateStaffSheet();
    selection.wholeScoreDisplay = 0;
    LayOutPageSystems(0);
    SelectVisibleStaffEntry();
}

// Carries the staff to its new index through swaps of neighbours, so that every staff between
// shifts by one. The event records are renumbered in a single walk afterwards, directly from old
// to new number.
void MoveStaffInTable(uint16_t from, uint16_t to)
{
    if (!CurrentDocument || from == to || from >= StaffCount() || to >= StaffCount())
        return;
    const int a = from;
    const int b = to;
    const int step = a < b ? 1 : -1;
    // Both levels are adjusted while a and b still name the old places.
    FixGroupBoundsForMove(a, b, 0);
    FixGroupBoundsForMove(a, b, 1);

    for (int i = a; i != b; i += step) {
        // From 1 to 3 this swaps 1 with 2, then 2 with 3. From 3 to 1 it swaps 2 with 3, then 1
        // with 2.
        const int lo = step > 0 ? i : i - 1;
        const int hi = lo + 1;
        const int loRows = StaffRows(lo);
        const int hiRows = StaffRows(hi);
        const int first = GetStaffRowIndex(lo);
        // The two staves' entries change places in every system: each row
        // keeps its clef and key at the system start, its size and whether it
        // is shown. The row distances stay with the places.
        for (SystemNode* system : AllSystems()) {
            if (first + loRows + hiRows > SystemEntryCount(system) || !system->entries)
                continue;
            SystemStaffEntry* e = system->entries + first;
            SystemStaffEntry moved[8];
            int n = 0;
            // The lower staff's rows are gathered first, which puts them on top. Working through a
            // copy lets the two staves have different row counts.
            for (int r = 0; r < hiRows; ++r)
                moved[n++] = e[loRows + r];
            for (int r = 0; r < loRows; ++r)
                moved[n++] = e[r];
            for (int k = 0; k < n; ++k) {
                const int16_t distance = e[k].rowDistance;
                e[k] = moved[k];
                e[k].rowDistance = distance;
            }
        }
        if (uint8_t* hidden = HeldHiddenRows()) {
            uint8_t moved[8];
            int n = 0;
            for (int r = 0; r < hiRows; ++r)
                moved[n++] = hidden[first + loRows + r];
            for (int r = 0; r < loRows; ++r)
                moved[n++] = hidden[first + r];
            memcpy(hidden + first, moved, size_t(n));
        }
        SwapBlocks(&CurrentStaves[lo], &CurrentStaves[hi], sizeof(StaffRecord));
    }
    RenumberEntries();

    for (MeasureNode* node = CurrentDocument->header.measureHead.node.next; node; node = node->next) {
        ForEachRecord(node, [&](uint8_t* r) {
            int s = EventStaff(r);
            // From 1 to 3, staff 1 becomes 3, 2 becomes 1 and 3 becomes 2. The row in the top two
            // bits is kept, so 0x42 becomes 0x41.
            if (s == a)
                s = b;
            else if (step > 0 && s > a && s <= b)
                --s;
            else if (step < 0 && s >= b && s < a)
                ++s;
            r[4] = static_cast<uint8_t>((r[4] & 0xC0) | s);
        });
    }
    SetModified();
}

// Bit 0 of an entry's flags tells whether its row is shown. Hiding clears it for the selected
// rows, while showing sets it for all rows of each system reached. Hiding with the whole score
// selected does nothing.
void ShowHideStaves(int hide)
{
    if (!CurrentDocument || !CurrentSelection)
        return;
    SelectionRecord& selection = *CurrentSelection;
    if (hide && selection.wholeScore)
        return;
    const int total = CurrentDocument->header.rowCount;
    std::vector<SystemNode*> systems;
    // The ranges use their system number as an index into this list, so its order matters.
    for (SystemNode* s = CurrentDocument->header.systemHead.next; s; s = s->next)
        systems.push_back(s);

    auto shownRows = [](SystemNode* system, int count) {
        int shown = 0;
        for (int i = 0; i < count; ++i)
            shown += system->entries[i].flags & 1;
        return shown;
    };
    auto handle = [&](SystemNode* system, int rowIndex) {
        int count = SystemEntryCount(system);
        if (count > total)
            count = total;
        if (!system->entries)
            return;
        if (!hide) {
            for (int i = 0; i < count; ++i)
                system->entries[i].flags |= 1;
        } else if (rowIndex >= 0 && rowIndex < count && shownRows(system, count) > 1) {
            // Reached only while more than one row is shown, so hiding never takes the last shown
            // row of a system.
            system->entries[rowIndex].flags &= static_cast<uint8_t>(~1);
        }
    };

    if (selection.wholeScore) {
        for (SystemNode* system : systems)
            handle(system, -1);
    } else {
        for (int i = 0; i < selection.rangeCount && i < kMaxSelectionRanges; ++i) {
            const SelectionRange& range = selection.ranges[i];
            if (!(range.rangeByte1 & 3) || range.system >= systems.size() || range.staff >= StaffCount() ||
                range.row >= StaffRows(range.staff))
                continue;
            const int rowIndex = GetStaffRowIndex(range.staff) + range.row;
            // With five systems and a range at system 2, bit 2 of the range byte makes it cover
            // systems 2 to 4; without it only system 2 is handled.
            const size_t last = (range.rangeByte1 & 2) ? systems.size() - 1 : range.system;
            for (size_t k = range.system; k <= last; ++k)
                handle(systems[k], rowIndex);
        }
    }

    Notifications.resetSelection(0);
    PositionPageStaves(CurrentView ? CurrentView->currentPage : 0);
    // The current row may be one of those just hidden.
    if (hide)
        SelectVisibleStaffEntry();
    SetModified();
}
