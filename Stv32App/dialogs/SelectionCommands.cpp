// Playback timing and velocities of the selected notes: Align Playback gives
// notes and rests the times their notation implies, Swing Playback moves the
// off-beats of a swing unit later, Change Velocity sets, scales, ramps or
// shifts the note-on and release velocities. Each runs through the selection
// iterator under an undo snapshot.

#include "dialogs/Dialogs.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "model/EventTypes.h"
#include "model/LiveEvents.h"
#include "model/ScoreModel.h"

SwingSettingsRecord SwingSettings = {667, 120};
VelocitySettingsRecord VelocitySettings = {1, 0, kVelocityPercent, 64, 100, 64, 64, 0};

namespace {

// The ramp of the smooth velocity change, worked out before each walk.
struct VelocityRamp {
    int16_t firstMeasure;
    int32_t start;
    int32_t span;
    int32_t difference;
};
VelocityRamp Ramp = {0, 0, 0, 0};

// Staff measures already treated by the running command: a staff of several
// rows is selected as one range per row, and swinging a measure twice would
// stretch its played lengths again.
std::vector<std::pair<int, int16_t>> TreatedMeasures;

bool FirstVisit(int staff, int16_t measure)
{
    const std::pair<int, int16_t> key(staff, measure);
    if (std::find(TreatedMeasures.begin(), TreatedMeasures.end(), key) != TreatedMeasures.end())
        return false;
    TreatedMeasures.push_back(key);
    return true;
}

// A note or rest of a staff (any row) that takes part in the timing, with
// what the sort needs.
struct TimedEvent {
    uint8_t* record;
    int16_t x;
    uint8_t voice;
    uint8_t staff;
    uint8_t row;
};

bool IsTimed(const uint8_t* record, int staff)
{
    const uint8_t kind = EventKind(record);
    return (kind == KindNote || kind == KindRest) && EventStaff(record) == staff && !EventDeleted(record);
}

bool InsideMeasure(const MeasureNode* node, const uint8_t* record)
{
    const uint8_t* area = MeasureEvents(const_cast<MeasureNode*>(node));
    return record >= area && record < area + node->attr.capacity;
}

// A note that was given a new time carries the end of its beam group and
// the tie ends standing at it along.
void FollowNoteTime(const uint8_t* note, int16_t measure)
{
    if (EventKind(note) != KindNote)
        return;
    const uint16_t time = EventTime(note);
    MeasureNode* node = DocumentMeasure(measure);
    if (NoteBeamed(note)) {
        uint8_t* group = FindBeamGroupAtX(measure, EventStaff(note), EventX(note), EventVoice(note));
        if (group && node && InsideMeasure(node, group) &&
            EventLength(group) >= kBeamSegmentsAt + kBeamSegmentLength) {
            if (BeamStartX(group) == EventX(note))
                SetEventTime(group, time);
            else if (BeamEndX(group) == EventX(note))
                SetBeamLastTime(group, time);
        }
    }
    if (NoteStartsTie(note)) {
        if (uint8_t* tie = FindTieRecord(note, measure, 0, 0))
            SetEventTime(tie, time);
    }
    if (NoteEndsTie(note)) {
        uint8_t* tie = FindTieRecord(note, measure, 1, 0);
        if (!tie && measure > 0)
            tie = FindTieRecord(note, static_cast<int16_t>(measure - 1), 1, 1);
        if (tie)
            SetTieEndTime(tie, time);
    }
}

// Offset within a pair of swing units, swung: the first unit stretched to
// S/500 of itself, the second squeezed into what is left.
int SwungOffset(int offset, int amount, int unit)
{
    if (offset > unit)
        return (offset - unit) * 500 / amount + amount * unit / 500;
    return amount * offset / 500;
}

void EmptyMeasureCallback(int16_t measure, int hit)
{
    (void)measure;
    (void)hit;
}

// Sets up the ramp of the smooth change from the selection's bounds.
void PrepareVelocityRamp()
{
    RecomputeSelectionBounds();
    const SelectionRecord& selection = *CurrentSelection;
    const int first = selection.firstMeasure;
    const int last = selection.lastMeasure;
    int32_t start = 32767;
    int32_t end = 0;
    if (!selection.wholeScore || selection.rangeCount > 0) {
        for (int i = 0; i < selection.rangeCount && i < kMaxSelectionRanges; ++i) {
            const SelectionRange& range = selection.ranges[i];
            if (range.firstMeasure == first && range.startTime < start)
                start = range.startTime;
            if (range.lastMeasure == last && range.endTime > end)
                end = range.endTime;
        }
    } else {
        start = 0;
        const MeasureNode* node = DocumentMeasure(last);
        end = node ? node->attr.measureTicks : 0;
    }
    for (int m = first; m < last; ++m)
        if (const MeasureNode* node = DocumentMeasure(m))
            end += node->attr.measureTicks;
    Ramp.firstMeasure = static_cast<int16_t>(first);
    Ramp.start = start;
    Ramp.span = end - start;
    Ramp.difference = VelocitySettings.rampTo - VelocitySettings.rampFrom;
}

// Ticks from the ramp's start to a time of the measure being walked.
int32_t RampTime(int16_t measure, uint16_t time)
{
    if (measure <= Ramp.firstMeasure)
        return static_cast<int32_t>(time) - Ramp.start;
    const MeasureNode* first = DocumentMeasure(Ramp.firstMeasure);
    int32_t ticks = (first ? first->attr.measureTicks : 0) - Ramp.start;
    for (int m = Ramp.firstMeasure + 1; m < measure; ++m)
        if (const MeasureNode* node = DocumentMeasure(m))
            ticks += node->attr.measureTicks;
    return ticks + time;
}

uint8_t VelocityRange(int value)
{
    return static_cast<uint8_t>(std::clamp(value, 1, 127));
}

} // namespace

void AlignMeasurePlayback(int staff, int16_t measure)
{
    MeasureNode* node = DocumentMeasure(measure);
    if (!node)
        return;
    std::vector<TimedEvent> events;
    bool voices[8] = {};
    ForEachLive(node, [&](uint8_t* record) {
        if (!IsTimed(record, staff) || (record[7] & kEventGrace))
            return;
        events.push_back({record, EventX(record), EventVoice(record), EventStaff(record), EventRow(record)});
        voices[EventVoice(record)] = true;
    });
    std::stable_sort(events.begin(), events.end(), [](const TimedEvent& a, const TimedEvent& b) {
        if (a.x != b.x)
            return a.x < b.x;
        if (a.voice != b.voice)
            return a.voice < b.voice;
        if (a.staff != b.staff)
            return a.staff < b.staff;
        return a.row < b.row;
    });

    bool retimed = false;
    for (uint8_t voice = 0; voice < 8; ++voice) {
        if (!voices[voice])
            continue;
        int running = 0;
        const TimedEvent* previous = nullptr;
        for (const TimedEvent& event : events) {
            if (event.voice != voice)
                continue;
            if (previous && event.x != previous->x)
                running += GetEventTicks(previous->record);
            previous = &event;
            const uint16_t time = static_cast<uint16_t>(std::min(running, 0xFFFE));
            if (EventTime(event.record) == time)
                continue;
            SetEventTime(event.record, time);
            FollowNoteTime(event.record, measure);
            retimed = true;
        }
    }
    if (retimed) {
        SortMeasureEvents(measure);
        if (CurrentDocument)
            CurrentDocument->header.modified = 1;
    }
}

void SwingMeasure(int staff, int16_t measure)
{
    const int amount = SwingSettings.amount;
    const int unit = SwingSettings.unit;
    MeasureNode* node = DocumentMeasure(measure);
    if (amount == 500 || amount <= 0 || unit <= 0 || !node)
        return;
    const int length = node->attr.measureTicks;
    const int pair = 2 * unit;
    std::vector<uint8_t*> swung;
    ForEachLive(node, [&](uint8_t* record) {
        if (!IsTimed(record, staff))
            return;
        const int t = EventTime(record);
        const int ticks = GetEventTicks(record);
        if (t % unit != 0 || ticks % unit != 0)
            return;
        const int base = t / pair * pair;
        const int newTime = base + SwungOffset(t - base, amount, unit);
        SetEventTime(record, static_cast<uint16_t>(std::clamp(newTime, 0, 0xFFFE)));
        if (EventKind(record) == KindNote) {
            const int played = NotePlayedTicks(record) ? NotePlayedTicks(record) : ticks;
            const int end = length > 0 ? (t + played) % length : t + played;
            const int endBase = end / pair * pair;
            const int newPlayed = (t + played - end) + endBase + SwungOffset(end - endBase, amount, unit) - newTime;
            SetNotePlayedTicks(record, static_cast<uint16_t>(std::clamp(newPlayed, 1, 0xFFFF)));
        }
        swung.push_back(record);
    });
    for (uint8_t* record : swung)
        FollowNoteTime(record, measure);
    SortMeasureEvents(measure);
    if (!swung.empty() && CurrentDocument)
        CurrentDocument->header.modified = 1;
}

void AlignPlaybackCallback(int16_t measure, int hit)
{
    (void)hit;
    if (FirstVisit(IteratorParams.staff, measure))
        AlignMeasurePlayback(IteratorParams.staff, measure);
}

void SwingMeasureCallback(int16_t measure, int hit)
{
    (void)hit;
    if (!FirstVisit(IteratorParams.staff, measure))
        return;
    AlignMeasurePlayback(IteratorParams.staff, measure);
    SwingMeasure(IteratorParams.staff, measure);
}

// Walks the selection's measures once each (every voice) with the callback,
// an undo snapshot first.
static void WalkSelectedMeasuresOnce(uint16_t operation, MeasureCallback callback)
{
    if (!CurrentDocument || !CurrentSelection)
        return;
    IteratorParams.operation = operation;
    IteratorParams.argument = 1;
    IteratorParams.voiceFilter = kNone16;
    IteratorParams.eventCallback = nullptr;
    IteratorParams.measureCallback = callback;
    TreatedMeasures.clear();
    ApplyToSelection(1);
    TreatedMeasures.clear();
}

void AlignPlayback()
{
    WalkSelectedMeasuresOnce(kAlignPlaybackOperation, AlignPlaybackCallback);
}

void ApplySwingPlayback()
{
    WalkSelectedMeasuresOnce(kSwingPlaybackOperation, SwingMeasureCallback);
}

void VelocityEventCallback(uint8_t* event, uint16_t argument)
{
    (void)argument;
    if (!IsNoteOrRawNote(event) || EventLength(event) < kNoteLength)
        return;
    const VelocitySettingsRecord& s = VelocitySettings;
    int on = NoteVelocity(event);
    int off = NoteReleaseVelocity(event);
    switch (s.mode) {
    case kVelocitySet:
        on = off = s.setValue;
        break;
    case kVelocityPercent:
        on = MulDiv(s.percent, on, 100);
        off = MulDiv(s.percent, off, 100);
        break;
    case kVelocityRamp:
        on = off = s.rampFrom + MulDiv(Ramp.difference, RampTime(IteratorParams.measure, EventTime(event)), Ramp.span);
        break;
    case kVelocityAdd:
        on += s.add;
        off += s.add;
        break;
    default:
        return;
    }
    SetNoteVelocities(event, s.changeOn ? VelocityRange(on) : NoteVelocity(event),
                      s.changeOff ? VelocityRange(off) : NoteReleaseVelocity(event));
}

void ApplyVelocityChange()
{
    if (!CurrentDocument || !CurrentSelection)
        return;
    if (VelocitySettings.mode == kVelocityRamp)
        PrepareVelocityRamp();
    IteratorParams.operation = kChangeVelocityOperation;
    IteratorParams.argument = 0;
    IteratorParams.voiceFilter = ViewVoiceFilter();
    IteratorParams.eventCallback = VelocityEventCallback;
    IteratorParams.measureCallback = EmptyMeasureCallback;
    ApplyToSelection(1);
}
