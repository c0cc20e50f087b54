// The selection iterator: walks the selected staff rows and measures, tests
// each record against the selection's window by kind and hands the hits to
// the caller's callbacks.

#include "model/ScoreModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "model/EventTypes.h"
#include "model/NoteRules.h"

namespace {

// Walks the events the selection covers, passes each hit to the event callback in IteratorParams
// and then closes the measure through FinishMeasure. Callers set the operation, callbacks and
// voice filter first and then call ApplyToSelection, which refreshes the measure bounds, takes an
// undo snapshot if asked and goes range by range, or over the whole score without a window. The
// walk keeps its place (staff, row, measure, system, clef, key) in IteratorParams, where callbacks
// can read it; a second walk started from a callback would overwrite it. Other functions build a
// selection, query it or search backwards for a note.
struct Window {
    int startPosition, endPosition;
    int startTime, endTime;
    int lower, upper;
    bool InX(int x) const { return x >= startPosition && x <= endPosition; }
    bool InY(int y) const { return y >= lower && y <= upper; }
};

bool PassesVoice(const uint8_t* r)
{
    return IteratorParams.voiceFilter == kNone16 || EventVoice(r) == IteratorParams.voiceFilter;
}

// Notes the voice of every record passed and the clef and key in force; true
// for a live record of the walked staff row.
bool PassRecord(const uint8_t* r, uint8_t staffByte)
{
    // The voice is noted before the checks below, so deleted records and those of other staff rows
    // count as seen too.
    IteratorParams.voicesSeen[EventVoice(r)] = 1;
    if (EventDeleted(r) || r[4] != staffByte)
        return false;
    // Clef and key change before the record itself is tested or handed on, so a callback that
    // receives a clef already finds the new one in IteratorParams.
    if (EventKind(r) == KindClef)
        IteratorParams.clef = r[5];
    else if (EventKind(r) == KindKey)
        IteratorParams.key = r[5];
    return true;
}

bool HitByKind(const uint8_t* r, const Window& w, const MeasureNode* node)
{
    switch (EventKind(r)) {
    case KindMidiData:
        return EventTime(r) >= w.startTime && EventTime(r) <= w.endTime;
    case KindBeamGroup:
        // A beam group is judged by the midpoint of its two ends: x values 100 and 140 are tested
        // as 120. The length check comes first because bytes 14 to 19 are sure to exist only in
        // records of at least 20 bytes.
        return EventLength(r) >= 20 && w.InX((EvI16(r, 14) + EvI16(r, 16)) / 2) &&
               w.InY((static_cast<int8_t>(r[18]) + static_cast<int8_t>(r[19])) / 2);
    case KindMark: {
        // Marks are compared after taking off the measure's left offset, so x can be negative; a
        // window that starts at 0 accepts those as well.
        int x = EventX(r) - node->attr.leftOffset;
        return (x >= w.startPosition || w.startPosition == 0) && x <= w.endPosition && w.InY(EvI16(r, 12));
    }
    case KindTie:
        return w.InX(EvI16(r, 10)) && w.InY(static_cast<int8_t>(r[14]));
    case KindKey:
        // A key is hit only when the window opens at the measure's start; the window's end and
        // height are not looked at.
        return w.startPosition <= 0;
    default:
        return w.InX(EventX(r)) && w.InY(EventStaffPosition(r));
    }
}

// Walks one measure of a range; returns the hit flag.
bool WalkRangeMeasure(int16_t measure, const Window& window, const SystemStaffEntry* entry, uint8_t staffByte,
                      uint8_t mode)
{
    MeasureNode* node = DocumentMeasure(measure);
    if (!node)
        return false;
    IteratorParams.measureNode = node;
    bool hit = false;
    uint8_t* area = MeasureEvents(node);
    for (size_t at = 0; size_t length = EventRecordAt(area, node->attr.capacity, at); at += length) {
        uint8_t* r = area + at;
        if (!PassRecord(r, staffByte))
            continue;

        bool isHit = false;
        // For lyrics and chord symbols the voice field picks the text line, so they are tested by
        // line height, and only when the voice filter is off or 0.
        const bool lineTest = entry && (EventKind(r) == KindLyric || EventKind(r) == KindChordSymbol) &&
                              (IteratorParams.voiceFilter == kNone16 || IteratorParams.voiceFilter == 0);
        if (lineTest) {
            int value;
            if (EventKind(r) == KindLyric) {
                value = StaffLineY(EventVoice(r), entry);
            } else {
                int spacing = CurrentSettings ? CurrentSettings->chordStyle.word5 : 0;
                value = entry->chordLine + static_cast<int>(std::lround(EventVoice(r) * spacing * 0.36));
            }
            isHit = window.InX(EventX(r)) && window.InY(value);
        } else if (PassesVoice(r)) {
            // In mode 1 a picked record skips the window test. With an event callback it is a hit;
            // without one its picked bit is cleared and it does not count as a hit.
            if (mode == 1 && (r[7] & kEventPicked)) {
                if (IteratorParams.eventCallback)
                    isHit = true;
                else
                    r[7] &= static_cast<uint8_t>(~kEventPicked);
            } else {
                isHit = HitByKind(r, window, node);
            }
        }
        if (!isHit)
            continue;
        hit = true;
        if (IteratorParams.eventCallback) {
            IteratorParams.eventCallback(r, IteratorParams.argument);
            // A callback that rebuilt the measure ends its walk here: the
            // records behind it have moved.
            if (DocumentMeasure(measure) != node)
                break;
        }
    }
    return hit;
}

void FinishMeasure(int16_t measure, bool hit)
{
    if (hit && CurrentDocument)
        CurrentDocument->header.modified = 1;
    if (IteratorParams.measureCallback)
        IteratorParams.measureCallback(measure, hit ? 1 : 0);
    // Sorting waits until the measure's walk is over because it may move records. Both callbacks
    // can ask for it by setting resort, but without a hit the request is dropped.
    if (IteratorParams.resort && hit)
        SortMeasureEvents(measure);
    IteratorParams.resort = 0;
}

} // namespace

void RecomputeSelectionBounds()
{
    if (!CurrentSelection || !CurrentDocument)
        return;
    SelectionRecord& s = *CurrentSelection;
    if (s.wholeScore) {
        s.firstMeasure = 0;
        int last = int(CurrentDocument->header.measureCount) - 1;
        // The last system in the list decides: one that starts at measure 40 with 4 measures gives
        // 43. The measure count serves when there are no systems.
        for (SystemNode* system = CurrentDocument->header.systemHead.next; system; system = system->next)
            last = system->firstMeasure + system->measureCount - 1;
        s.lastMeasure = static_cast<uint16_t>(last < 0 ? 0 : last);
        return;
    }
    if (s.rangeCount == 0) {
        s.firstMeasure = s.ranges[0].firstMeasure;
        s.lastMeasure = s.ranges[0].lastMeasure;
        return;
    }
    uint16_t first = 32767, last = 0;
    for (int i = 0; i < s.rangeCount && i < kMaxSelectionRanges; ++i) {
        if (s.ranges[i].firstMeasure < first)
            first = s.ranges[i].firstMeasure;
        if (s.ranges[i].lastMeasure > last)
            last = s.ranges[i].lastMeasure;
    }
    s.firstMeasure = first;
    s.lastMeasure = last;
}

// Visits the rows of each staff over all measures; only the voice filter applies, so the kind of
// an event does not matter here.
void WalkWholeScore()
{
    if (!CurrentDocument)
        return;
    IteratorParams.rangeByte1 = 2;
    const int measures = CurrentDocument->header.measureCount;
    for (uint8_t staff = 0; staff < CurrentDocument->header.staffCount && staff < kMaxStaves; ++staff) {
        for (uint8_t row = 0; row < CurrentStaves[staff].rows && row < 4; ++row) {
            // The row sits in the top two bits: staff 5 in row 2 gives 5 + 128 = 133, the value
            // compared with byte 4 of a record.
            const uint8_t staffByte = static_cast<uint8_t>(staff | (row << 6));
            IteratorParams.staff = staff;
            IteratorParams.row = row;
            IteratorParams.staffByte = staffByte;
            for (int16_t m = 0; m < measures; ++m) {
                IteratorParams.measure = m;
                uint16_t systemIndex;
                IteratorParams.systemNode = SystemOfMeasure(m, &systemIndex);
                IteratorParams.system = systemIndex;
                GetClefAndKeyAt(row, staff, m, 0, &IteratorParams.clef, &IteratorParams.key);
                MeasureNode* node = DocumentMeasure(m);
                bool hit = false;
                if (node) {
                    IteratorParams.measureNode = node;
                    uint8_t* area = MeasureEvents(node);
                    for (size_t at = 0; size_t length = EventRecordAt(area, node->attr.capacity, at); at += length) {
                        uint8_t* r = area + at;
                        if (!PassRecord(r, staffByte) || !PassesVoice(r))
                            continue;
                        hit = true;
                        if (IteratorParams.eventCallback) {
                            IteratorParams.eventCallback(r, IteratorParams.argument);
                            if (DocumentMeasure(m) != node)
                                break;
                        }
                    }
                }
                FinishMeasure(m, hit);
                AdvanceBusyCursor();
            }
        }
    }
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
}

void ApplyToSelection(int takeUndo)
{
    if (!CurrentSelection || !CurrentDocument)
        return;
    RecomputeSelectionBounds();
    // The snapshot comes before any event is touched; if it fails, nothing is walked and no
    // callback runs.
    if (takeUndo && !TakeUndoSnapshot(IteratorParams.operation))
        return;
    SelectionRecord& selection = *CurrentSelection;
    if (selection.wholeScore) {
        if (selection.wholeScoreDisplay)
            WalkWholeScore();
        return;
    }
    for (uint16_t index = 0; index < selection.rangeCount && index < kMaxSelectionRanges; ++index) {
        const SelectionRange& range = selection.ranges[index];
        AdvanceBusyCursor();
        IteratorParams.rangeIndex = index;
        IteratorParams.rangeByte1 = range.rangeByte1;
        IteratorParams.rangeByte2 = range.rangeByte2;
        IteratorParams.system = range.system;
        IteratorParams.staff = range.staff;
        IteratorParams.row = range.row;
        IteratorParams.staffByte = range.staffByte;
        IteratorParams.measure = static_cast<int16_t>(range.firstMeasure);
        if (range.staff >= kMaxStaves || range.row > 3)
            continue;

        // The end stays open until the last measure. A range over measures 4 to 6 from position 30
        // to 50 tests 30 to 32767 in measure 4, 0 to 32767 in 5 and 0 to 50 in 6; times follow the
        // same scheme.
        Window window{range.startPosition, 32767, range.startTime, 32767, range.lowerBound, range.upperBound};
        SystemNode* system = GetSystemNode(static_cast<int16_t>(range.system));
        if (system == &CurrentDocument->header.systemHead)
            system = nullptr;
        const SystemStaffEntry* entry =
            FindRowEntry(system, static_cast<uint8_t>(range.staff), static_cast<uint8_t>(range.row));
        IteratorParams.systemNode = system;
        // Looked up once per range; from here on PassRecord carries clef and key from measure to
        // measure.
        GetClefAndKeyAt(static_cast<uint8_t>(range.row), static_cast<uint8_t>(range.staff),
                        static_cast<int16_t>(range.firstMeasure), 0, &IteratorParams.clef, &IteratorParams.key);

        // An int counter with the 32767 cap keeps the casts to int16_t in range and lets the loop
        // end.
        for (int m = range.firstMeasure; m <= range.lastMeasure && m <= 32767; ++m) {
            if (m == range.lastMeasure) {
                window.endPosition = range.endPosition;
                window.endTime = range.endTime;
            }
            IteratorParams.measure = static_cast<int16_t>(m);
            IteratorParams.resort = 0;
            bool hit = WalkRangeMeasure(static_cast<int16_t>(m), window, entry,
                                        static_cast<uint8_t>(range.staffByte), selection.mode);
            FinishMeasure(static_cast<int16_t>(m), hit);
            // Steps on after a system's last measure: with first measure 8 and 4 measures that is
            // after 11. On the last system the entry stays in use.
            if (system && m + 1 >= system->firstMeasure + system->measureCount && system->next) {
                system = system->next;
                entry = FindRowEntry(system, static_cast<uint8_t>(range.staff), static_cast<uint8_t>(range.row));
                IteratorParams.systemNode = system;
                ++IteratorParams.system;
            }
            // Measures after the first are open from their start, so keys and marks at negative
            // positions can be hit there as well.
            window.startPosition = 0;
            window.startTime = 0;
            AdvanceBusyCursor();
        }
    }
    IteratorParams.rangeIndex = 0;
    IteratorParams.rangeByte2 = 0;
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
}

int EventInCurrentVoice(const uint8_t* record)
{
    if (!record || EventDeleted(record))
        return 0;
    if (!CurrentView || CurrentView->singleVoiceMode == 0)
        return 1;
    // The voice is masked with singleVoiceMode, not compared whole: with mode 3 and current voice
    // 1, voice 5 passes as well, since 5 & 3 is 1.
    return (EventVoice(record) & CurrentView->singleVoiceMode) == CurrentView->currentVoice ? 1 : 0;
}

namespace {

// Kept outside the callback, which returns nothing; it must be cleared before each walk.
int BeamedNoteFound = 0;

void FindBeamedNote(uint8_t* event, uint16_t argument)
{
    (void)argument;
    if (EventKind(event) == KindNote && NoteBeamed(event))
        BeamedNoteFound = 1;
}

} // namespace

// Replaces the selection with one range per staff row; staves and measures may come in either
// order. If the undo snapshot fails, 0 or its result is returned but the new selection stays.
int SelectStaffMeasureRange(uint16_t operation, int16_t firstMeasure, int16_t lastMeasure, int16_t firstStaff,
                            int16_t lastStaff)
{
    if (!CurrentSelection || !CurrentDocument)
        return 0;
    if (firstMeasure > lastMeasure)
        std::swap(firstMeasure, lastMeasure);
    if (firstStaff > lastStaff)
        std::swap(firstStaff, lastStaff);
    SelectionRecord& s = *CurrentSelection;
    s.firstMeasure = static_cast<uint16_t>(firstMeasure);
    s.lastMeasure = static_cast<uint16_t>(lastMeasure);
    s.wholeScore = 0;
    s.rangeCount = 0;
    // Only the first measure's system is stored; ApplyToSelection steps on from there when the
    // range runs over several systems.
    const uint16_t system = MeasureToSystemIndex(firstMeasure);
    for (int staff = firstStaff < 0 ? 0 : firstStaff; staff <= lastStaff && staff < kMaxStaves; ++staff) {
        for (int row = 0; row < CurrentStaves[staff].rows && row < 4; ++row) {
            if (s.rangeCount >= kMaxSelectionRanges)
                break;
            SelectionRange& range = s.ranges[s.rangeCount++];
            range.system = system;
            range.row = static_cast<uint16_t>(row);
            range.staff = static_cast<uint16_t>(staff);
            range.staffByte = static_cast<uint16_t>(staff + 64 * row);
            range.firstMeasure = static_cast<uint16_t>(firstMeasure);
            range.lastMeasure = static_cast<uint16_t>(lastMeasure);
        }
    }
    return TakeUndoSnapshot(operation);
}

int SelectionHasBeamedNotes()
{
    const uint16_t operation = IteratorParams.operation;
    IteratorParams.operation = 1;
    IteratorParams.eventCallback = FindBeamedNote;
    IteratorParams.measureCallback = nullptr;
    IteratorParams.voiceFilter = ViewVoiceFilter();
    BeamedNoteFound = 0;
    ApplyToSelection(0);
    IteratorParams.operation = operation;
    return BeamedNoteFound;
}

uint16_t ViewVoiceFilter()
{
    return CurrentView && CurrentView->singleVoiceMode ? CurrentView->currentVoice : kNone16;
}

void CollectFromSelection(uint16_t operation, EventCallback callback)
{
    IteratorParams.operation = operation;
    IteratorParams.eventCallback = callback;
    IteratorParams.measureCallback = nullptr;
    IteratorParams.voiceFilter = ViewVoiceFilter();
    ApplyToSelection(1);
    // Cleared so that a later walk does not call a callback meant for this one.
    IteratorParams.eventCallback = nullptr;
}

// Finds the rightmost live note or rest of the staff row at or before position, going back measure
// by measure. The outputs change only on success.
uint8_t* FindPreviousNote(const uint8_t* skip, uint8_t staffByte, int16_t position, int16_t* measure,
                          uint16_t* system)
{
    if (!measure || !CurrentDocument)
        return nullptr;
    bool limited = true;
    // The position limit applies to the starting measure alone; in earlier ones the rightmost
    // record wins, wherever it lies. Clearing limited in the loop header makes that hold also
    // after a missing measure.
    for (int m = *measure; m >= 0; --m, limited = false) {
        MeasureNode* node = DocumentMeasure(m);
        if (!node)
            continue;
        uint8_t* best = nullptr;
        uint8_t* area = MeasureEvents(node);
        for (size_t at = 0; size_t length = EventRecordAt(area, node->attr.capacity, at); at += length) {
            uint8_t* r = area + at;
            if (r == skip || EventDeleted(r) || r[4] != staffByte ||
                (EventKind(r) != KindNote && EventKind(r) != KindRest))
                continue;
            if (limited && EventX(r) > position)
                continue;
            // With equal positions the record met first stays.
            if (!best || EventX(r) > EventX(best))
                best = r;
        }
        if (best) {
            *measure = static_cast<int16_t>(m);
            if (system)
                *system = MeasureToSystemIndex(static_cast<int16_t>(m));
            return best;
        }
    }
    return nullptr;
}

// Returns 1 once a picked event is found in a selection of one range within one measure. The
// buffer is filled only if a note or rest precedes that event; otherwise measure and system name
// the range's own.
int GetSingleRangeSelection(uint8_t* buffer, size_t capacity, int16_t* measure, uint16_t* system)
{
    if (!CurrentSelection || CurrentSelection->rangeCount != 1)
        return 0;
    const SelectionRange& range = CurrentSelection->ranges[0];
    if (range.firstMeasure != range.lastMeasure)
        return 0;
    MeasureNode* node = DocumentMeasure(range.firstMeasure);
    if (!node)
        return 0;
    uint8_t* picked = nullptr;
    uint8_t* area = MeasureEvents(node);
    // No break here: of several picked records the last one counts.
    for (size_t at = 0; size_t length = EventRecordAt(area, node->attr.capacity, at); at += length)
        if (!EventDeleted(area + at) && (area[at + 7] & kEventPicked) && area[at + 4] == range.staffByte)
            picked = area + at;
    if (!picked)
        return 0;
    int16_t m = static_cast<int16_t>(range.firstMeasure);
    uint16_t s = range.system;
    if (uint8_t* previous = FindPreviousNote(picked, picked[4], EventX(picked), &m, &s)) {
        if (buffer)
            memcpy(buffer, previous, EventLength(previous) < capacity ? EventLength(previous) : capacity);
    }
    if (measure)
        *measure = m;
    if (system)
        *system = s;
    return 1;
}
