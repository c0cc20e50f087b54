// Look-ups on the events of measures: beam groups and ties of notes, the
// system of a measure, key records, points of multi-point marks and the music
// area of a page.

#include "model/ScoreModel.h"

#include "model/EventTypes.h"
#include "model/LineMarkMemo.h"
#include "model/LiveEvents.h"

#include <algorithm>
#include <iterator>
#include <new>
#include <cstdlib>

namespace {

// The system the last question about a measure's system found. The next
// question starts there when the systems before it still end at or before
// its measure, as they do in numbered lists (each system's first measure
// follows the previous one's measures): loops over measures then ask the
// system list one walk in all.
struct SystemAnswer {
    // Null until a question has been answered. It is compared by address, so an answer found in
    // another document's list is not taken up.
    const SystemNode* head = nullptr;
    const SystemNode* system = nullptr;
    // Position of `system` in the list. 0 is not taken up again, since a walk from the head starts
    // there anyway.
    uint16_t index = 0;
};
SystemAnswer g_lastSystemAnswer;

// The memo created last and still alive, or null when there is none.
LineMarkMemo* g_lineMarkMemo = nullptr;

} // namespace

// Memos nest: each keeps the one it replaces and its destructor puts that one back, so they have
// to be destroyed in the reverse order of their creation, as local variables are.
LineMarkMemo::LineMarkMemo() : m_previous(g_lineMarkMemo)
{
    g_lineMarkMemo = this;
}

LineMarkMemo::~LineMarkMemo()
{
    g_lineMarkMemo = m_previous;
}

LineMarkMemo* LineMarkMemo::Current()
{
    return g_lineMarkMemo;
}

// A slot is matched by measure number and node only, so its list holds just as long as the
// measure's records stay as they were when it was filled. The pointer returned is good until
// another measure that shares the slot is asked for.
const std::vector<uint8_t*>* LineMarkMemo::LineMarksOf(int16_t measure, MeasureNode* node)
{
    // The unsigned cast keeps the slot index from going negative for a negative measure.
    Slot& slot = m_slots[static_cast<uint16_t>(measure) % kSlots];
    if (slot.measure == measure && slot.node == node)
        return &slot.marks;
    // The slot is emptied first and named again only after a complete fill, so a fill that breaks
    // off cannot later pass for an answer.
    slot.measure = -1;
    slot.node = nullptr;
    slot.marks.clear();
    try {
        ForEachLive(node, [&](uint8_t* r) {
            if (IsLineMark(r))
                slot.marks.push_back(r);
        });
    } catch (const std::bad_alloc&) {
        // Not remembered: the measure is walked instead.
        slot.marks.clear();
        return nullptr;
    }
    slot.measure = measure;
    slot.node = node;
    return &slot.marks;
}

// Looks in the measure itself first, then for a group of the previous measure that reaches over to
// the position. Both ends count as inside: a group from 40 to 120 is found at 40 and at 120.
uint8_t* FindBeamGroupAtX(int16_t measure, uint8_t staff, int16_t position, uint8_t voice)
{
    auto ofVoice = [&](const uint8_t* r) {
        return EventKind(r) == KindBeamGroup && EventStaff(r) == staff && EventVoice(r) == voice;
    };
    uint8_t* group = FindLive(DocumentMeasure(measure), [&](const uint8_t* r) {
        // The end x of a group that continues is counted in the next measure and cannot be
        // compared with a position here, so such a group is accepted at any position.
        return ofVoice(r) && ((BeamStartX(r) <= position && BeamEndX(r) >= position) || BeamContinues(r));
    });
    if (group || measure <= 0)
        return group;
    return FindLive(DocumentMeasure(static_cast<int16_t>(measure - 1)), [&](const uint8_t* r) {
        return ofVoice(r) && BeamContinues(r) && BeamEndX(r) >= position;
    });
}

// Finds the tie that starts at the note (`end` 0) or ends at it. With `fromPrevious` the measure
// to pass is the one that stores the tie, which is the one before the note's.
uint8_t* FindTieRecord(const uint8_t* note, int16_t measure, int end, int fromPrevious)
{
    if (!note)
        return nullptr;
    int16_t x = EventX(note);
    const int8_t position = EventStaffPosition(note);
    return FindLive(DocumentMeasure(measure), [&](const uint8_t* tie) {
        if (EventKind(tie) != KindTie || tie[4] != note[4] || EventVoice(tie) != EventVoice(note))
            return false;
        if (end == 0)
            return TieStartX(tie) == x && TieStartPosition(tie) == position;
        // Only the staff position, staff byte and voice decide here; the x of the end is not
        // compared.
        if (fromPrevious)
            return TieIntoNextMeasure(tie) && TieEndPosition(tie) == position;
        // The start has to lie left of the note, so a tie whose two ends share one x is not taken
        // as ending here.
        return TieEndX(tie) == x && TieEndPosition(tie) == position && TieStartX(tie) < x;
    });
}

// Finds the note at the tie's end (`direction` 0) or at its start. The note must carry the
// matching tie flag, which keeps an untied note at the same place from being returned.
uint8_t* FindTiedNextNote(const uint8_t* tie, int16_t measure, int direction)
{
    if (!tie)
        return nullptr;
    const uint8_t flag = direction == 0 ? kNoteTieEnds : kNoteTieStarts;
    const int16_t x = direction == 0 ? TieEndX(tie) : TieStartX(tie);
    const int8_t position = direction == 0 ? TieEndPosition(tie) : TieStartPosition(tie);
    auto matches = [&](const uint8_t* r) {
        return IsNoteOrRawNote(r) && r[4] == tie[4] && EventVoice(r) == EventVoice(tie) && (r[6] & flag) &&
               EventX(r) == x && EventStaffPosition(r) == position;
    };
    if (uint8_t* note = FindLive(DocumentMeasure(measure), matches))
        return note;
    // The tie's own measure has been searched in vain, so the note is looked for across the
    // barline: after it for an end, before it for a start.
    int16_t other = static_cast<int16_t>(direction == 0 ? measure + 1 : measure - 1);
    return FindLive(DocumentMeasure(other), matches);
}

// Counts the systems that end at or before the measure. With systems of 4 and 3 measures starting
// at 0 and 4, measure 3 gives 0, measure 4 gives 1, and measure 9 gives 2, the number of systems.
// Callers therefore have to check that the index has a system.
uint16_t MeasureToSystemIndex(int16_t measure)
{
    if (!CurrentDocument)
        return 0;
    const SystemNode* head = &CurrentDocument->header.systemHead;
    uint16_t index = 0;
    const SystemNode* system = head->next;
    const SystemAnswer& last = g_lastSystemAnswer;
    // The remembered node must still stand at its index; after systems were inserted or removed
    // before it the walk starts from the head again.
    if (last.head == head && last.index > 0 && GetSystemNode(static_cast<int16_t>(last.index)) == last.system) {
        const SystemNode* before = GetSystemNode(static_cast<int16_t>(last.index - 1));
        // If the system before ends later than the measure, the answer lies further up the list
        // and starting here would miss it.
        if (before && int(before->firstMeasure) + before->measureCount <= measure) {
            system = last.system;
            index = last.index;
        }
    }
    for (; system; system = system->next, ++index) {
        if (int(system->firstMeasure) + system->measureCount > measure)
            break;
    }
#ifdef STV_CHECK_LIST_POSITIONS
    {
        // Counts again from the head without the shortcut and stops the program when the two
        // results differ.
        uint16_t walked = 0;
        for (const SystemNode* s = head->next; s && int(s->firstMeasure) + s->measureCount <= measure; s = s->next)
            ++walked;
        if (walked != index)
            abort();
    }
#endif
    // A measure behind the last system has no node to remember, so the earlier answer is kept.
    if (system)
        g_lastSystemAnswer = {head, system, index};
    return index;
}

// Unlike MeasureToSystemIndex, gives null when the measure does not exist or its system has no
// staff entries. `index` is written in either case, with 0 for a number out of range.
SystemNode* SystemOfMeasure(int32_t measure, uint16_t* index)
{
    // Checked before the number is narrowed to 16 bits: 65536 would otherwise become measure 0.
    const bool inRange = CurrentDocument && measure >= 0 && measure <= 32767;
    const uint16_t i = inRange ? MeasureToSystemIndex(static_cast<int16_t>(measure)) : 0;
    if (index)
        *index = i;
    if (!inRange || !DocumentMeasure(measure))
        return nullptr;
    SystemNode* system = GetSystemNode(static_cast<int16_t>(i));
    if (!system || system == &CurrentDocument->header.systemHead || !system->entries)
        return nullptr;
    return system;
}

// The result tells whether the staff row has a key record in the measure, not whether it was
// deleted: a first record with another key is left alone and still gives 1.
int DeleteKeyEventAt(int16_t measure, uint8_t staff, uint8_t row, uint8_t key)
{
    uint8_t* record = FindLive(DocumentMeasure(measure), [&](const uint8_t* r) {
        return EventKind(r) == KindKey && EventStaff(r) == staff && EventRow(r) == row;
    });
    if (!record)
        return 0;
    if (record[5] == key) {
        MarkEventDeleted(record);
        if (CurrentDocument)
            CurrentDocument->header.modified = 1;
    }
    return 1;
}

// A step is half a line space, and positive steps go up, to smaller y. Halves round away from zero
// on both sides: with a line space of 7, step 3 gives 21 and moves 11 up, step -3 moves 11 down.
int StaffLineYFromStep(const SystemStaffEntry* entry, int step)
{
    int product = step * entry->lineSpace;
    int half = product >= 0 ? (product + 1) / 2 : -((-product + 1) / 2);
    return entry->lyricLine - half;
}

// Points are 4 bytes from 30 on: a measure offset counted from the mark's measure, then an x
// within that measure. A point outside the count or the record gives 0.
int32_t GetMarkPointX(const uint8_t* mark, int pointIndex, int16_t measure)
{
    uint16_t count = EvU16(mark, 28);
    int at = 30 + 4 * pointIndex;
    // The count alone is not enough, as the record may end sooner: point 2 starts at 38 and needs
    // a length of 42.
    if (pointIndex < 0 || pointIndex >= count || at + 4 > EventLength(mark))
        return 0;
    MeasureNode* node = DocumentMeasure(static_cast<int16_t>(measure + EvU16(mark, at)));
    int32_t left = node ? ClampScrollOffset(node->attr.position) : 0;
    return left + EvI16(mark, at + 2);
}

// Returns the first point at most 3 units away, not the nearest one: for x 100 that is any from 97
// to 103. -1 when there is none.
int FindMarkPointNearX(const uint8_t* mark, int16_t measure, int32_t x)
{
    uint16_t count = EvU16(mark, 28);
    for (int i = 0; i < count && 30 + 4 * i + 4 <= EventLength(mark); ++i) {
        int32_t distance = GetMarkPointX(mark, i, measure) - x;
        if (distance > -4 && distance < 4)
            return i;
    }
    return -1;
}

// Starts from the view's page frame and takes off the height of the score texts that stand on the
// page. Without a view or settings the frame stays all zero.
void GetPageFrameMetrics(uint16_t page, RECT* frame)
{
    if (!frame)
        return;
    *frame = RECT{};
    if (!CurrentView || !CurrentSettings)
        return;
    frame->left = CurrentView->pageFrame[0];
    frame->top = CurrentView->pageFrame[1];
    frame->right = CurrentView->pageFrame[2];
    frame->bottom = CurrentView->pageFrame[3];
    const ScoreTextItem* items = CurrentSettings->items;
    auto heightOf = [&](int first, int last) {
        int sum = 0;
        // An item without text takes no room.
        for (int i = first; i <= last; ++i)
            if (items[i].text[0])
                sum += items[i].lineHeight;
        return sum;
    };

    // Only page 0 carries these texts. The left and right groups share their height, so the taller
    // one counts: titles of 40 with 15 on the left and 20 on the right give 60, and with the gap
    // of 12 the top moves by 72.
    if (page == 0) {
        int titles = heightOf(kTitleItem, kInstructionsItem - 1);
        int left = heightOf(kInstructionsItem, kComposerItem - 1);
        int right = heightOf(kComposerItem, kHeader1Item - 1);
        int top = titles + (left > right ? left : right);
        if (top > 0)
            frame->top += top + 12;
        frame->bottom -= heightOf(kCopyrightItem, kScoreTextItems - 1);
    }
    int tallestTop = 0;
    int tallestBottom = 0;
    for (int i = kHeader1Item; i <= kFooter2Item; ++i) {
        const ScoreTextItem& item = items[i];
        if (!item.text[0] || int(page) < item.firstPage)
            continue;
        // The item's own setting picks the edge, whichever header or footer it is. At each edge
        // the tallest item counts, not the sum.
        int& tallest = item.atBottom ? tallestBottom : tallestTop;
        if (item.lineHeight > tallest)
            tallest = item.lineHeight;
    }
    frame->top += tallestTop;
    frame->bottom -= tallestBottom;
}

// Number of rows in the staves before `staff`: with staves of 1, 2 and 1 rows, staff 2 gives 3. A
// staff past the end gives the total, limited to the records of the table.
int GetStaffRowIndex(int staff)
{
    if (!CurrentDocument || staff <= 0)
        return 0;
    if (staff > CurrentDocument->header.staffCount)
        staff = CurrentDocument->header.staffCount;
    if (staff > kStaffTableRecords)
        staff = kStaffTableRecords;
    int rows = 0;
    for (int s = 0; s < staff; ++s)
        rows += CurrentStaves[s].rows;
    return rows;
}

SystemStaffEntry* FindRowEntry(SystemNode* system, uint8_t staff, uint8_t row)
{
    if (!system || !system->entries || !CurrentDocument)
        return nullptr;
    uint8_t wanted = StaffRowByte(staff, row);
    for (int i = 0; i < CurrentDocument->header.rowCount; ++i)
        if (system->entries[i].staffRow == wanted)
            return &system->entries[i];
    return nullptr;
}

// Gathers the line-mark ends near the measure for all staves and voices once, so that
// CollectLineMarksAtNote need only filter them for each note. False when the measure does not
// exist.
bool PrepareLineMarkSearch(LineMarkSearch* search, int16_t measure)
{
    if (!search)
        return false;
    // Only the candidates counted are ever read: the table is not cleared.
    search->measure = measure;
    search->candidateCount = 0;
    search->allCandidates = false;
    std::fill(std::begin(search->earlier), std::end(search->earlier), nullptr);
    search->system = GetSystemNode(static_cast<int16_t>(MeasureToSystemIndex(measure)));
    // The measures searched, nearest first, from one walk of the list.
    const int first = std::max(0, measure - kLineMarkSearchBack);
    MeasureNode* walk = DocumentMeasure(static_cast<int16_t>(first));
    // Indexed by distance: entry 0 is the measure itself, entry 1 the one before. Entries before
    // the first measure stay null.
    for (int m = first; walk && m <= measure; ++m, walk = walk->next)
        search->earlier[measure - m] = walk;
    if (!search->earlier[0])
        return false;
    // In the order the notes' search reports them: starts in the measure,
    // then ends by distance, each in record order.
    bool room = true;
    auto take = [&](uint8_t* r, int16_t m, uint8_t end) {
        // The table counts as overfull only when one more candidate turns up, so an exactly full
        // table is still complete.
        if (search->candidateCount == kLineMarkCandidates) {
            room = false;
            return true;
        }
        search->candidates[search->candidateCount++] = {r, m, end};
        return false;
    };
    // The live line marks of one measure searched, in record order, until
    // `test` answers true.
    LineMarkMemo* memo = LineMarkMemo::Current();
    auto findMark = [&](int back, auto test) {
        MeasureNode* node = search->earlier[back];
        // Without a memo, or when it could not store the list, the records are walked; the order
        // is the same either way.
        const std::vector<uint8_t*>* marks =
            memo && node ? memo->LineMarksOf(static_cast<int16_t>(measure - back), node) : nullptr;
        if (!marks) {
            FindLive(node, [&](const uint8_t* r) { return IsLineMark(r) && test(const_cast<uint8_t*>(r)); });
            return;
        }
        for (uint8_t* r : *marks)
            if (test(r))
                return;
    };
    findMark(0, [&](uint8_t* r) { return take(r, measure, 0); });
    // A mark that starts and ends in this measure is entered twice, here with end 2 and above with
    // end 0.
    for (int back = 0; room && back <= kLineMarkSearchBack && measure - back >= 0; ++back) {
        findMark(back, [&](uint8_t* r) {
            return LineMarkEndMeasure(r) == back && take(r, static_cast<int16_t>(measure - back), 2);
        });
    }
    search->allCandidates = room;
    return true;
}

namespace {

// The search for a caller that brought none for the measure: prepared here,
// in a frame of its own (the search is large, and most callers bring one).
__attribute__((noinline)) int CollectWithOwnSearch(LineMarkRef* out, const uint8_t* note, int16_t measure)
{
    LineMarkSearch own;
    // The result can be ignored: for a missing measure the search holds no node and the call below
    // finds nothing. As the search now names this measure, that call does not come back here.
    PrepareLineMarkSearch(&own, measure);
    return CollectLineMarksAtNote(out, note, measure, &own);
}

} // namespace

// Writes the line-mark ends that touch the note, at most kMaxLineMarksAtNote, so `out` must have
// room for that many. They must be of the note's staff byte and voice.
int CollectLineMarksAtNote(LineMarkRef* out, const uint8_t* note, int16_t measure, const LineMarkSearch* prepared)
{
    if (!out || !note)
        return 0;
    if (!prepared || prepared->measure != measure)
        return CollectWithOwnSearch(out, note, measure);
    const LineMarkSearch* search = prepared;
    SystemStaffEntry* entry = FindRowEntry(search->system, EventStaff(note), EventRow(note));
    int space = entry ? entry->lineSpace : 0;
    int from = EventX(note);
    // Rests have no head-shift byte.
    const uint8_t shift = EventLength(note) > 21 ? note[21] : 0;
    if (shift & 0x40)
        from += space;
    else if (shift & 0x80)
        from -= space;
    // With a line space of 8 a note at 50 takes points from 50 to 59, and up to 67 for duration
    // code 0. Shifted right by flag 0x40 it takes 58 to 67.
    int to = from + space + 1 + (EventDurationCode(note) == 0 ? space : 0);

    auto sameRow = [&](const uint8_t* r) {
        return IsLineMark(r) && r[4] == note[4] && EventVoice(r) == EventVoice(note);
    };
    int found = 0;
    MeasureNode* node = search->earlier[0];
    if (!node)
        return 0;
    // Mark points count from the barline, notes from the start of the content.
    int left = static_cast<uint8_t>(node->attr.leftOffset);
    // A complete table already has the order of the searches below, so the first matches are the
    // same ones. A partial table is not used, since it would lose marks.
    if (search->allCandidates) {
        for (int i = 0; i < search->candidateCount && found < kMaxLineMarksAtNote; ++i) {
            const LineMarkRef& c = search->candidates[i];
            const int x = EvI16(c.mark, c.end == 0 ? kLineMarkStartX : kLineMarkEndX) - left;
            if (sameRow(c.mark) && x >= from && x <= to)
                out[found++] = c;
        }
        return found;
    }
    FindLive(node, [&](const uint8_t* r) {
        int x = EvI16(r, kLineMarkStartX) - left;
        if (found < kMaxLineMarksAtNote && sameRow(r) && x >= from && x <= to)
            out[found++] = {const_cast<uint8_t*>(r), measure, 0};
        return found >= kMaxLineMarksAtNote;
    });
    // Ends come after the starts, and nearer measures first, which decides what is kept when `out`
    // fills up.
    for (int back = 0; back <= kLineMarkSearchBack && found < kMaxLineMarksAtNote; ++back) {
        int16_t m = static_cast<int16_t>(measure - back);
        if (m < 0)
            break;
        FindLive(search->earlier[back], [&](const uint8_t* r) {
            if (found < kMaxLineMarksAtNote && sameRow(r) && LineMarkEndMeasure(r) == back) {
                int x = EvI16(r, kLineMarkEndX) - left;
                if (x >= from && x <= to)
                    out[found++] = {const_cast<uint8_t*>(r), m, 2};
            }
            return found >= kMaxLineMarksAtNote;
        });
    }
    return found;
}

// Makes the staff row under the point, or else the nearest one on the current page, the view's
// current one. When the page has no row to offer, the view keeps its old choice.
void FindStaffAtPoint(int32_t x, int32_t y)
{
    if (!CurrentView || !CurrentDocument)
        return;
    ViewState& view = *CurrentView;
    PageNode* page = GetPageNode(static_cast<int16_t>(view.currentPage));
    if (!page || page == &CurrentDocument->header.pageHead)
        return;
    int64_t best = INT64_MAX;
    SystemNode* bestSystem = nullptr;
    SystemStaffEntry* bestEntry = nullptr;
    uint16_t bestIndex = 0;
    for (uint16_t i = 0; i < page->systemCount; ++i) {
        uint16_t index = static_cast<uint16_t>(page->firstSystem + i);
        SystemNode* system = GetSystemNode(static_cast<int16_t>(index));
        if (!system || !system->entries)
            break;
        int32_t left = ClampScrollOffset(SystemLeftEdge(system));
        int32_t right = ClampScrollOffset(SystemRightEdge(system));
        // 0 between the system's edges, so there only the height decides.
        int64_t dx = x < left ? left - x : (x > right ? x - right : 0);
        for (int r = 0; r < CurrentDocument->header.rowCount; ++r) {
            SystemStaffEntry& entry = system->entries[r];
            // Rows without this flag cannot be chosen.
            if (!(entry.flags & 1))
                continue;
            if (dx == 0 && y >= entry.top && y <= entry.bottom) {
                bestSystem = system;
                bestEntry = &entry;
                bestIndex = index;
                // Lower than any squared distance, which also ends the loop over the systems.
                best = -1;
                break;
            }
            int64_t dy = y - (entry.top + entry.bottom) / 2;
            int64_t distance = dx * dx + dy * dy;   // squared: the order is the same
            if (distance < best) {
                best = distance;
                bestSystem = system;
                bestEntry = &entry;
                bestIndex = index;
            }
        }
        if (best < 0)
            break;
    }
    if (bestEntry) {
        // Index, system and entry are set together so that they keep describing the same row.
        view.currentSystemIndex = bestIndex;
        view.currentSystem = bestSystem;
        view.currentEntry = bestEntry;
    }
}

// Returns 1 only when `second` is filled. A 0 does not mean failure: `frame` may still hold the
// whole object, and it is empty when nothing could be placed or its system is on another page.
int GetObjectFrame(int16_t measure, const uint8_t* mark, RECT* frame, RECT* second, int flag, uint16_t page)
{
    (void)flag;
    if (frame)
        *frame = RECT{};
    if (second)
        *second = RECT{};
    if (!frame || !second || !mark || !CurrentDocument || !CurrentView || EventLength(mark) < 24)
        return 0;
    struct Corner {
        SystemNode* system;
        uint16_t systemIndex;
        int32_t referenceLine;
        POINT point;
    };
    auto locate = [&](int32_t index, int16_t dx, int16_t dy, Corner* corner) {
        MeasureNode* node = DocumentMeasure(index);
        if (!node)
            return false;
        corner->systemIndex = MeasureToSystemIndex(static_cast<int16_t>(index));
        corner->system = GetSystemNode(static_cast<int16_t>(corner->systemIndex));
        if (!corner->system || corner->system == &CurrentDocument->header.systemHead)
            return false;
        const SystemStaffEntry* entry = FindRowEntry(corner->system, EventStaff(mark), EventRow(mark));
        // Without an entry for the mark's row, heights count from the system's own y.
        corner->referenceLine = entry ? entry->lyricLine : corner->system->y;
        corner->point.x = ClampScrollOffset(node->attr.position) + dx;
        corner->point.y = corner->referenceLine + dy;
        return true;
    };
    Corner first{}, last{};
    if (!locate(measure, EvI16(mark, 14), EvI16(mark, 16), &first) ||
        !locate(int32_t(measure) + EvI16(mark, 18), EvI16(mark, 20), EvI16(mark, 22), &last))
        return 0;
    const bool firstShown = first.system->page == page;
    const bool lastShown = last.system->page == page;
    if (last.systemIndex <= first.systemIndex) {
        if (firstShown)
            *frame = RECT{first.point.x, first.point.y, last.point.x, last.point.y};
        // Both corners are in one system, or the last in an earlier one, so one frame is enough.
        // The corners are not sorted: left may be greater than right.
        return 0;
    }
    // The object runs on into a later system: the frame goes on past the
    // right edge of the first system, the second frame is the same shape
    // moved onto the later system.
    const int32_t across = CurrentView->pageFrame[2];
    const int32_t down = last.referenceLine - first.referenceLine;
    const RECT whole{first.point.x, first.point.y, last.point.x + across, last.point.y - down};
    if (firstShown)
        *frame = whole;
    // Each part is given only for the page its system is on, so when the systems are on different
    // pages the second frame can come with an empty first one.
    if (!lastShown)
        return 0;
    *second = RECT{whole.left - across, whole.top + down, whole.right - across, whole.bottom + down};
    return 1;
}
