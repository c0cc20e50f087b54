// The program's own clipboard: a chain of measure copies of the selected
// events with its range, and Cut, Copy and Clear.

#include "model/Clipboard.h"

#include <cstring>
#include <vector>

#include "editing/Editing.h"
#include "model/EditServices.h"
#include "model/EventTypes.h"
#include "model/NoteRules.h"
#include "model/ScoreModel.h"
#include "model/NodePool.h"
#include "render/Render.h"

// Copies selected events into a private chain of measures, deletes them, or does both, working
// through callbacks that ApplyToSelection runs with the shared IteratorParams. Copying takes two
// passes: the callbacks flag events as transient and gather the range in ClipboardChain, then a
// walk over those measures copies the flagged records and takes the flags off again. Text blocks
// bring their text along into the chain's own pool. EditCutCopyClear ties the steps together: the
// undo snapshot comes before any deletion, and Cut deletes only after a successful copy. This
// pointer is an optional hook, tested for null before its call.
void (*ShowPickAfterClear)(int16_t measure, uint8_t staff, uint8_t row) = nullptr;

namespace {

// Limit for the event records of one copy, summed over all its measures. End marks and node
// headers are not counted.
constexpr size_t kClipboardBytes = 24576;
// The latest measure whose end has gone into the range; -1 until MarkForCopy has seen an event.
int16_t LastCopiedMeasure = -1;

// The first-values start high and the last-values at 0, so the first hit replaces them.
// firstMeasure above lastMeasure therefore also means that nothing was hit. No memory is released
// here, so FreeClipboard has to run before it.
void ResetClipboardFields()
{
    MeasureChain& c = ClipboardChain;
    c.firstMeasure = 32767;
    c.startTime = 32767;
    c.startPosition = 32767;
    c.firstStaff = 64;
    c.firstRow = 0;
    c.lastStaff = c.lastRow = c.lastMeasure = c.endTime = c.endPosition = 0;
    c.totalLength = 0;
    c.measureCount = 0;
    memset(c.rowsPerStaff, 0, sizeof c.rowsPerStaff);
    LastCopiedMeasure = -1;
}

void MarkForCopy(uint8_t* event, uint16_t argument)
{
    (void)argument;
    MeasureChain& c = ClipboardChain;
    const int16_t measure = IteratorParams.measure;
    MeasureNode* node = DocumentMeasure(measure);
    if (!node)
        return;
    event[7] |= kEventTransient;
    // A beamed note takes its beam group into the copy. If no group is found, the note's beam bits
    // are cleared in the document itself, so the copy does not claim a beam it lacks.
    if (NoteBeamed(event) && !NoteIsChordMember(event)) {
        if (uint8_t* group = FindBeamGroupAtX(measure, EventStaff(event), EventX(event), EventVoice(event)))
            group[7] |= kEventTransient;
        else
            event[6] = static_cast<uint8_t>(event[6] & ~0x18);
    }
    const SelectionRange& range = CurrentSelection->ranges[IteratorParams.rangeIndex];
    const uint16_t length = node->attr.measureTicks;
    uint16_t startTime, endTime, startPosition, endPosition;
    // With rangeByte1 set the whole measure counts, from tick 0 to its last tick; a measure of
    // length 0 ends at 0 instead of wrapping around.
    if (IteratorParams.rangeByte1) {
        startTime = 0;
        startPosition = 0;
        endTime = static_cast<uint16_t>(length ? length - 1 : 0);
        endPosition = node->attr.timeWidth;
    } else {
        startTime = EventTime(event);
        startPosition = static_cast<uint16_t>(range.startPosition);
        if (measure == range.lastMeasure) {
            bool timed = IsNoteOrRawNote(event) || EventKind(event) == KindRest;
            // The end tick is inclusive: a note at 480 lasting 240 ticks ends at 719. An event
            // that is neither note nor rest counts as two ticks.
            endTime = static_cast<uint16_t>(EventTime(event) + (timed ? GetEventTicks(event) : 2) - 1);
            endPosition = static_cast<uint16_t>(range.endPosition);
        } else {
            endTime = static_cast<uint16_t>(length ? length - 1 : 0);
            endPosition = node->attr.timeWidth;
        }
    }
    // An earlier measure always wins; within the same measure the earlier time does.
    if (measure < int(c.firstMeasure) || (measure == int(c.firstMeasure) && startTime < c.startTime)) {
        if (measure < int(c.firstMeasure))
            c.firstMeasure = static_cast<uint16_t>(measure);
        c.startTime = startTime;
        c.startPosition = startPosition;
    }
    // A later measure replaces the end outright, even with a smaller tick, because ticks count
    // from the start of each measure. Within one measure the end can only grow.
    if (measure > LastCopiedMeasure) {
        LastCopiedMeasure = measure;
        c.endTime = endTime;
        c.endPosition = endPosition;
    } else if (measure == LastCopiedMeasure) {
        if (endTime > c.endTime)
            c.endTime = endTime;
        if (endPosition > c.endPosition)
            c.endPosition = endPosition;
    }
}

void WidenRange(int16_t measure, int hit)
{
    if (!hit)
        return;
    MeasureChain& c = ClipboardChain;
    const uint16_t staff = IteratorParams.staff, row = IteratorParams.row;
    // Staff and row are compared as a pair: the row matters only when the staff is the same.
    if (staff < c.firstStaff || (staff == c.firstStaff && row < c.firstRow)) {
        c.firstStaff = staff;
        c.firstRow = row;
    }
    if (staff > c.lastStaff || (staff == c.lastStaff && row > c.lastRow)) {
        c.lastStaff = staff;
        c.lastRow = row;
    }
    if (measure < int(c.firstMeasure))
        c.firstMeasure = static_cast<uint16_t>(measure);
    if (measure > int(c.lastMeasure))
        c.lastMeasure = static_cast<uint16_t>(measure);
    c.rangeByte = IteratorParams.rangeByte1;
    // The row count is kept for each staff hit, provided it fits the table.
    if (staff < kMaxStaves)
        c.rowsPerStaff[staff] = static_cast<uint8_t>(CurrentStaves[staff].rows);
}

void DeleteSelected(uint8_t* event, uint16_t argument)
{
    (void)argument;
    DeleteEvent(event, IteratorParams.measure, EventStaff(event));
    IteratorParams.resort = 1;
}

// Runs whether or not the measure had a hit.
void TidySelectedMeasure(int16_t measure, int hit)
{
    (void)hit;
    RespellMeasurePitches(static_cast<uint8_t>(IteratorParams.staff), static_cast<uint8_t>(IteratorParams.row),
                          measure, 0);
    RelayoutMeasureBeams(measure, 1, 1);
    CompactMeasure(measure);
}

// A copied text block takes a copy of its text in the clipboard's own pool;
// when that pool is full the copy is flagged deleted.
void CopyBlockText(uint8_t* copy)
{
    // Byte 32 holds the index of the text. It must be looked up before the pools are switched,
    // while CurrentTextPool is still the document's.
    const uint8_t* text = TextPoolRecord(EvU16(copy, 32));
    uint16_t index = kNone16;
    if (text) {
        TextPool* documentPool = CurrentTextPool;
        // TextPoolAdd is pointed at the clipboard by switching the global pool for this one call;
        // it must be switched back, or later text would land in the clipboard.
        CurrentTextPool = &ClipboardChain.textPool;
        index = TextPoolAdd(text, EvU16(text, -2));
        CurrentTextPool = documentPool;
    }
    if (index == kNone16)
        MarkEventDeleted(copy);
    else
        SetEvU16(copy, 32, index);
}

// After Clear of a single picked event: the note or rest before it (a copy,
// with the measure and system where it was found) becomes the picked event and
// the caret moves to it.
void PickPreviousNote(const uint8_t* previous, int16_t measure, uint16_t system)
{
    MeasureNode* node = DocumentMeasure(measure);
    if (!node || !CurrentSelection || !CurrentView)
        return;
    // Byte 4 packs the staff in its low six bits and the row in the top two: 0x45 is staff 5, row
    // 1.
    const uint8_t staffByte = previous[4];
    const uint8_t staff = staffByte & 0x3F;
    const uint8_t row = staffByte >> 6;
    CurrentSelection->rangeCount = 0;
    AddSelectionEntry(staff, static_cast<uint16_t>(measure), system, row);
    if (ShowPickAfterClear)
        ShowPickAfterClear(measure, staff, row);

    // `previous` is only a copy, so the live record is searched for again by staff, row, time,
    // byte 12 and kind. The first match ends the search.
    uint8_t* area = MeasureEvents(node);
    for (size_t at = 0; size_t length = EventRecordAt(area, node->attr.capacity, at); at += length) {
        uint8_t* r = area + at;
        if (EventDeleted(r) || r[4] != staffByte || EventTime(r) != EventTime(previous) || r[12] != previous[12] ||
            (!IsNoteOrRawNote(r) && EventKind(r) != KindRest))
            continue;
        ViewState& view = *CurrentView;
        SystemNode* systemNode = GetSystemNode(static_cast<int16_t>(system));
        SystemStaffEntry* entry = systemNode ? FindRowEntry(systemNode, staff, row) : nullptr;
        // Without a system entry there is no point on the page to go to, but the caret's measure
        // and position are still set below.
        if (entry) {
            // The caret goes to the note's point on the page.
            view.currentSystemIndex = system;
            view.currentSystem = systemNode;
            view.currentEntry = entry;
            const int32_t x = node->attr.position - view.leftOffset + node->attr.leftOffset + EventX(r);
            SetCursorFromPoint(x, StaffLineYFromStep(entry, EventStaffPosition(r)));
        }
        view.caretMeasure = static_cast<uint16_t>(measure);
        view.caretPosition = static_cast<uint16_t>(EventX(r));
        r[7] ^= kEventPicked;
        return;
    }
}

} // namespace

uint32_t ClipboardByteCount()
{
    const MeasureChain& c = ClipboardChain;
    // Sums in 64 bits and caps the result at the 32-bit maximum, so it cannot wrap. A negative
    // memory count is taken as 0, and each text adds four bytes for its index entry.
    uint64_t bytes = c.memoryUsed > 0 ? uint64_t(c.memoryUsed) : 0;
    if (c.textPool.total > 0)
        bytes += uint64_t(c.textPool.total) + 4ull * c.textPool.count;
    return bytes > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(bytes);
}

void FreeClipboard()
{
    // The text pool's two blocks are released separately from the measure nodes.
    TextPool pool = ClipboardChain.textPool;
    FreeHeapBlock(pool.items);
    FreeHeapBlock(pool.index);
    FreeMeasureChain(&ClipboardChain);
}

// Returns 0 if there is no document or selection, the copy is too large or memory runs out. An
// empty selection still returns 1, with an empty chain.
int CopySelectionToClipboard()
{
    if (!CurrentDocument || !CurrentSelection)
        return 0;
    FreeClipboard();
    ResetClipboardFields();
    IteratorParams.operation = 1;
    IteratorParams.eventCallback = MarkForCopy;
    IteratorParams.measureCallback = WidenRange;
    IteratorParams.voiceFilter = ViewVoiceFilter();
    ApplyToSelection(0);

    MeasureChain& c = ClipboardChain;
    if (c.firstMeasure > c.lastMeasure) {
        ResetClipboardFields();
        return 1;
    }
    std::vector<uint8_t> work;
    size_t copied = 0;
    // The chain hangs on a head node that holds no measure, so the first copy is linked like the
    // others.
    MeasureNode* tail = &c.head.node;
    for (int m = c.firstMeasure; m <= c.lastMeasure; ++m) {
        MeasureNode* node = DocumentMeasure(m);
        if (!node)
            break;
        work.clear();
        uint8_t* area = MeasureEvents(node);
        bool overflow = false;
        for (size_t at = 0; size_t length = EventRecordAt(area, node->attr.capacity, at); at += length) {
            uint8_t* r = area + at;
            if (EventDeleted(r) || !(r[7] & kEventTransient))
                continue;
            // The flag comes off the document's event whether or not the record still fits. After
            // an overflow the loop goes on for this reason.
            r[7] &= static_cast<uint8_t>(~kEventTransient);
            // The check comes before the bytes: nothing is written that would not fit.
            if (copied + length > kClipboardBytes) {
                overflow = true;
                continue;
            }
            // Kept as an offset, because the vector may move its bytes as it grows.
            size_t start = work.size();
            work.insert(work.end(), r, r + length);
            // The copy drops the top three bits of byte 7, its flags from the document.
            work[start + 7] &= 0x1F;
            copied += length;
            // The text index occupies bytes 32 and 33, so a shorter record cannot hold one.
            if (EventKind(r) == KindMark && r[5] == kMarkTextBlock && length >= 34)
                CopyBlockText(&work[start]);
        }
        // A copy that is too large is dropped as a whole. Measures not yet reached still carry
        // flags from the first pass, which a later copy would pick up, so they are cleared here.
        if (overflow) {
            FreeClipboard();
            ResetClipboardFields();
            MessageBeep(0);
            for (int rest = m + 1; rest <= c.lastMeasure; ++rest)
                if (MeasureNode* later = DocumentMeasure(rest)) {
                    uint8_t* a = MeasureEvents(later);
                    for (size_t at = 0; size_t length = EventRecordAt(a, later->attr.capacity, at); at += length)
                        a[at + 7] &= static_cast<uint8_t>(~kEventTransient);
                }
            return 0;
        }
        // Two 0xFF bytes close the record list and are included in the capacity.
        work.push_back(0xFF);
        work.push_back(0xFF);
        auto* copy = static_cast<MeasureNode*>(AllocMeasureNode(int32_t(sizeof(MeasureNode) + work.size())));
        if (!copy) {
            FreeClipboard();
            ResetClipboardFields();
            return 0;
        }
        copy->next = nullptr;
        copy->attr = node->attr;
        // Must follow the copy of the attributes, which brings the source measure's capacity
        // along.
        copy->attr.capacity = static_cast<uint16_t>(work.size());
        memcpy(MeasureEvents(copy), work.data(), work.size());
        tail->next = copy;
        tail = copy;
        ++c.measureCount;
        c.memoryUsed += int32_t(work.size() + 62);
        c.totalLength += node->attr.measureTicks;
    }
    // Turns the sum of whole measures into the span from start to end tick. Two measures of 960
    // ticks, from 240 in the first to 479 in the second, give 1920 - 240 + 479 - 960 = 1199.
    c.totalLength = c.totalLength - c.startTime + c.endTime - (tail != &c.head.node ? tail->attr.measureTicks : 0);
    return 1;
}

void ClearSelection()
{
    IteratorParams.operation = 2;
    IteratorParams.eventCallback = DeleteSelected;
    IteratorParams.measureCallback = TidySelectedMeasure;
    IteratorParams.voiceFilter = ViewVoiceFilter();
    ApplyToSelection(0);
    Notifications.repaintScore();
}

// Mode 0 cuts, mode 2 clears and any other mode copies.
void EditCutCopyClear(int mode)
{
    EndPendingEdit();
    if (mode == 0 || mode == 2) {
        RecomputeSelectionBounds();
        // If no undo snapshot can be taken, nothing is deleted or copied.
        if (!TakeUndoSnapshot(static_cast<uint16_t>(mode)))
            return;
    }
    if (mode == 2) {
        // Starts as zeros, so a length of 0 after the call means that no earlier note or rest was
        // found.
        uint8_t previous[kNoteLength] = {};
        int16_t measure = 0;
        uint16_t system = 0;
        // Has to be asked before ClearSelection, while the selection and its events still exist.
        const bool single = GetSingleRangeSelection(previous, sizeof previous, &measure, &system) != 0;
        ClearSelection();
        if (single && EventLength(previous) != 0)
            PickPreviousNote(previous, measure, system);
    } else {
        // A failed copy has emptied the clipboard: Cut then deletes nothing.
        if (!CopySelectionToClipboard()) {
            ClipboardChain.holdsContent = 0;
        } else {
            if (mode == 0)
                ClearSelection();
            // Set only after a successful copy, together with the mode that made it.
            ClipboardChain.holdsContent = 1;
            ClipboardChain.mode = static_cast<uint16_t>(mode);
        }
    }
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
}
