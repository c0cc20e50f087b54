// Tablature: tablature notes made from the selected notes, and strings and
// frets assigned from a staff's string setup.

#include "model/Tablature.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "model/EventTypes.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

// Copies of the selected notes of the measure being converted.
constexpr int kTabCollectionNotes = 292;
// Whole records are copied instead of pointers kept, so the notes stay readable while
// MakeTabMeasure opens space for new events in the same measure.
uint8_t CollectedNotes[kTabCollectionNotes][kNoteLength];
// Limits the warning beep to one while a measure is collected; MakeTabMeasure clears it after
// converting.
bool CollectionOverflowReported = false;

// The fill count lives in the shared iterator parameters, where both callbacks reach it: one
// raises it and the other sets it back to 0.
uint16_t& CollectedCount() { return IteratorParams.callerField; }

// String count of a staff's setup, bounded by the eight open pitches stored.
int StringCount(uint8_t staff)
{
    int strings = CurrentStaves[staff].tablature.strings;
    return strings < 0 ? 0 : (strings > 8 ? 8 : strings);
}

// String of a tablature note from its staff position, or -1 when damaged.
int StringOf(const uint8_t* tab)
{
    int position = static_cast<int8_t>(tab[12]);
    // Inverse of the position written by PutOnString: 2 gives string 0, 4 gives 1 and 16 gives 7.
    // Position 0 and negative ones come out as -1.
    int string = (position - 2) / 2;
    return string >= 0 && string < 8 ? string : -1;
}

// The pitch must not be below the open string, or the fret byte would wrap. Pitch 64 on string 2
// with open pitch 55 stores position 6 and fret 9.
void PutOnString(uint8_t* tab, int string, const TablatureSetup& setup)
{
    tab[12] = static_cast<uint8_t>((string + 1) * 2);
    tab[13] = static_cast<uint8_t>(tab[15] - setup.pitch[string]);
}

} // namespace

// Orders by x and then by falling pitch, so a chord arrives as one run with its highest note
// first. The string search in CollectTablatureNotes relies on that order.
int CompareTabNotes(const uint8_t* a, const uint8_t* b)
{
    if (EventX(a) != EventX(b))
        return EventX(a) < EventX(b) ? -1 : 1;
    if (a[15] != b[15])
        return a[15] > b[15] ? -1 : 1;
    return 0;
}

// Works through the staff's tablature notes one chord at a time. The transient flag marks notes to
// be placed. With shift 0 they get strings from their pitch and unmarked notes are deleted;
// otherwise marked notes move by `shift` strings and unmarked ones keep theirs. Returns 1 when a
// marked note found no string and was deleted, which tells the caller to compact.
int CollectTablatureNotes(int16_t measure, uint8_t staff, int lowestFret, int shift)
{
    MeasureNode* node = DocumentMeasure(measure);
    if (!node || !CurrentStaves || staff >= kMaxStaves)
        return 0;
    std::vector<uint8_t*> tabs;
    uint8_t* area = MeasureEvents(node);
    for (size_t at = 0; size_t length = EventRecordAt(area, node->attr.capacity, at); at += length) {
        uint8_t* r = area + at;
        if (!EventDeleted(r) && EventKind(r) == KindTabNote && EventStaff(r) == staff &&
            EventLength(r) >= kTabNoteLength && tabs.size() < size_t(kMaxRecordsPerMeasure))
            tabs.push_back(r);
    }
    std::stable_sort(tabs.begin(), tabs.end(),
                     [](const uint8_t* a, const uint8_t* b) { return CompareTabNotes(a, b) < 0; });

    const TablatureSetup& setup = CurrentStaves[staff].tablature;
    const int last = StringCount(staff) - 1;
    int result = 0;
    for (size_t first = 0; first < tabs.size();) {
        size_t end = first;
        while (end < tabs.size() && EventX(tabs[end]) == EventX(tabs[first]))
            ++end;
        // String use is tracked per chord, since one string can sound only one note at a time.
        bool used[8] = {};
        std::vector<uint8_t*> toPlace;
        for (size_t i = first; i < end; ++i) {
            uint8_t* tab = tabs[i];
            if (tab[7] & kEventTransient) {
                // Cleared at once, so a later run sees this note as already placed.
                tab[7] &= static_cast<uint8_t>(~kEventTransient);
                toPlace.push_back(tab);
            } else if (shift == 0) {
                MarkEventDeleted(tab);
            } else if (int string = StringOf(tab); string >= 0) {
                used[string] = true;
            }
        }
        const int n = static_cast<int>(toPlace.size());
        for (int k = 0; k < n; ++k) {
            uint8_t* tab = toPlace[k];
            const int pitch = tab[15];
            if (shift == 0) {
                int found = -1;
                // The start leaves a lower string free for each lower note still to come: of three
                // notes, the highest starts at string 2 and the lowest at 0. A string fits if the
                // fret reaches lowestFret and the next string is taken or would fall below it.
                // With open pitches 40, 45, 50 and lowest fret 5, a single pitch 52 lands on
                // string 1 at fret 7.
                for (int s = n - 1 - k; s <= last && found < 0; ++s)
                    if (!used[s] && pitch >= setup.pitch[s] + lowestFret &&
                        (s == last || pitch < setup.pitch[s + 1] + lowestFret || used[s + 1]))
                        found = s;
                // Second try without the lowest fret. In the same setup pitch 42 fails above,
                // since string 0 would need 45, and is now placed there at fret 2.
                for (int s = n - 1 - k; s <= last && found < 0; ++s)
                    if (!used[s] && pitch >= setup.pitch[s] && (s == last || pitch < setup.pitch[s + 1]))
                        found = s;
                if (found < 0) {
                    MarkEventDeleted(tab);
                    result = 1;
                } else {
                    PutOnString(tab, found, setup);
                    used[found] = true;
                }
            } else {
                int current = StringOf(tab);
                int target = current + shift;
                if (current >= 0 && target >= 0 && target < 8 && !used[target] && pitch >= setup.pitch[target]) {
                    PutOnString(tab, target, setup);
                    used[target] = true;
                } else if (current >= 0) {
                    // A note that cannot move stays where it is and blocks its string for the
                    // notes after it.
                    used[current] = true;
                }
            }
        }
        first = end;
    }
    return result;
}

void CollectSelectedNoteForTab(uint8_t* event, uint16_t argument)
{
    (void)argument;
    // A note that ends a tie continues one already sounding, so it gets no tablature of its own.
    if (!event || EventKind(event) != KindNote || NoteEndsTie(event))
        return;
    uint16_t& count = CollectedCount();
    if (count >= kTabCollectionNotes) {
        // The buffer is full: further notes of the measure are left out.
        if (!CollectionOverflowReported)
            MessageBeep(0);
        CollectionOverflowReported = true;
        return;
    }
    memcpy(CollectedNotes[count++], event, kNoteLength);
}

// Runs after the notes of a measure have been collected and turns them into tablature on the first
// staff of kind 1, searching from the iterator's staff downwards. Every path sets the count back
// to 0, or the notes would be converted again with the next measure.
void MakeTabMeasure(int16_t measure, int hit)
{
    uint16_t& count = CollectedCount();
    if (!hit || !CurrentDocument) {
        count = 0;
        return;
    }
    int tabStaff = -1;
    for (int s = IteratorParams.staff; s < CurrentDocument->header.staffCount && s < kMaxStaves; ++s) {
        if (CurrentStaves[s].kind == 1) {
            tabStaff = s;
            break;
        }
    }
    if (tabStaff < 0) {
        // Both callbacks are cleared, so they are no longer set for the measures that follow.
        IteratorParams.eventCallback = nullptr;
        IteratorParams.measureCallback = nullptr;
        MessageBeep(0);
        count = 0;
        return;
    }
    std::set<int> cleared;
    bool deletedOld = false, made = false;
    const int notes = count < kTabCollectionNotes ? count : kTabCollectionNotes;
    for (int i = 0; i < notes; ++i) {
        const uint8_t* note = CollectedNotes[i];
        // Tablature made from a note stands 3 points right of it.
        const int x = EventX(note) + 3;
        // Old tablature at an x is removed only for the first note there. Doing it again for the
        // second note of a chord would delete the one just made for the first.
        if (cleared.insert(x).second) {
            if (MeasureNode* node = DocumentMeasure(measure)) {
                uint8_t* area = MeasureEvents(node);
                for (size_t at = 0; size_t length = EventRecordAt(area, node->attr.capacity, at); at += length) {
                    uint8_t* r = area + at;
                    if (!EventDeleted(r) && EventKind(r) == KindTabNote && EventStaff(r) == tabStaff &&
                        EventX(r) == x) {
                        MarkEventDeleted(r);
                        deletedOld = true;
                    }
                }
            }
        }
        uint8_t* tab = OpenEventSpace(measure, EventTime(note), kTabNoteLength);
        if (!tab)
            continue;
        SetEvU16(tab, 0, EventTime(note));
        tab[2] = KindTabNote;
        tab[3] = kTabNoteLength;
        tab[4] = static_cast<uint8_t>(tabStaff);
        // Marks the record for CollectTablatureNotes, which fills in string and fret from the
        // pitch in byte 15.
        tab[7] = kEventTransient;
        SetEvI16(tab, 10, static_cast<int16_t>(x));
        tab[15] = note[15];
        made = true;
    }
    if (made) {
        int lost = CollectTablatureNotes(measure, static_cast<uint8_t>(tabStaff), IteratorParams.argument, 0);
        // Deleted records are only flagged until now, so the measure is compacted when old notes
        // were replaced or new ones found no string.
        if (lost || deletedOld)
            CompactMeasure(measure);
    }
    count = 0;
    CollectionOverflowReported = false;
}

// The iterator parameters must be complete before ApplyToSelection, which uses them to collect and
// convert. In single voice mode only the current voice is taken, otherwise the filter is kNone16.
void AssignTablatureStrings(uint16_t lowestFret)
{
    if (!CurrentView)
        return;
    IteratorParams.operation = 34;
    IteratorParams.eventCallback = CollectSelectedNoteForTab;
    IteratorParams.measureCallback = MakeTabMeasure;
    IteratorParams.voiceFilter = CurrentView->singleVoiceMode ? CurrentView->currentVoice : kNone16;
    IteratorParams.argument = lowestFret;
    CollectedCount() = 0;
    CollectionOverflowReported = false;
    ApplyToSelection(1);
    Notifications.invalidateScore();
}

// Assigns strings again from the stored pitches, with no lowest fret.
void RebuildTablature(int16_t measure, uint8_t staff)
{
    MeasureNode* node = DocumentMeasure(measure);
    if (!node)
        return;
    bool any = false;
    uint8_t* area = MeasureEvents(node);
    for (size_t at = 0; size_t length = EventRecordAt(area, node->attr.capacity, at); at += length) {
        uint8_t* r = area + at;
        if (!EventDeleted(r) && EventKind(r) == KindTabNote && EventStaff(r) == staff) {
            // A note needs the flag to be placed again; with shift 0 an unflagged one would be
            // deleted.
            r[7] ^= kEventTransient;
            any = true;
        }
    }
    // A measure without tablature on this staff is left untouched, and compacting follows only if
    // a note was lost.
    if (any && CollectTablatureNotes(measure, staff, 0, 0))
        CompactMeasure(measure);
}
