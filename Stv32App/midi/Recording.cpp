// Recording: chords played for step entry, and a performance recorded into
// the score. While the clock records, the old content of the rows recorded
// into is cleared as each measure begins, played notes are drawn where the
// clock is, and one measure behind the clock the recorded messages are mapped
// to measures and ticks and written as raw notes and MIDI data events.

#include "midi/PlaybackParts.h"

#include <algorithm>
#include <memory>

#include "editing/Editing.h"
#include "frame/Frame.h"
#include "model/EventTypes.h"
#include "model/LiveEvents.h"
#include "model/NoteRules.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

int32_t StepInputReadPosition = 0;

namespace {

constexpr uint8_t kRawNoteValueCode = 3;
constexpr uint16_t kShownNoteTicks = 240;
// The accidental memory of the notes shown while recording, by staff
// position + kAccidentalMemoryBase.
constexpr int kAccidentalMemorySize = 256;
constexpr int kAccidentalMemoryBase = 35;
// Bytes of the work buffer: pairs of stamp and message.
constexpr size_t kWorkBufferBytes = 65000;
constexpr size_t kWorkPairs = kWorkBufferBytes / 8;
constexpr int32_t kMicrosecondsPerQuarterMinute = 250000;   // 60 000 000 / 240 ticks
constexpr int16_t kRecordOperation = 6;

struct RecordedPair {
    uint32_t time;      // milliseconds from the record start
    uint32_t message;
};

struct RecordingStateRecord {
    bool prepared = false;
    RecordTargets targets = {0, 0, 0, 0};
    uint16_t clef = 0, key = 0;                   // at the record start, record row
    uint16_t splitClef = 0, splitKey = 0;         // the same for the split row
    int16_t startMeasure = 0;
    // Display: where the clock is.
    int16_t recordMeasure = 0;
    uint16_t recordLength = 0;
    int32_t currentTick = 0;
    int32_t displayReadPosition = 0;
    uint8_t accidentalMemory[kAccidentalMemorySize] = {};
};

RecordingStateRecord Recorder;
TranscriptionState Transcription;
std::unique_ptr<RecordedPair[]> WorkBuffer;
size_t WorkCount = 0;

uint8_t Status(uint32_t message) { return static_cast<uint8_t>(message & 0xFF); }
uint8_t Data1(uint32_t message) { return static_cast<uint8_t>((message >> 8) & 0x7F); }
uint8_t Data2(uint32_t message) { return static_cast<uint8_t>((message >> 16) & 0x7F); }

bool IsNoteOn(uint32_t message) { return (Status(message) & 0xF0) == 0x90 && Data2(message) > 0; }
bool IsNoteOff(uint32_t message)
{
    const uint8_t type = Status(message) & 0xF0;
    return type == 0x80 || (type == 0x90 && Data2(message) == 0);
}

bool SingleVoice()
{
    return CurrentView && CurrentView->singleVoiceMode && CurrentView->currentVoice < 8;
}

// The voice notes recorded into a row take (as transcription writes them).
uint8_t RecordedVoice(int16_t row)
{
    if (SingleVoice())
        return static_cast<uint8_t>(CurrentView->currentVoice);
    return row == 1 ? 4 : 0;
}

bool Splitting()
{
    const RecordTargets& t = Recorder.targets;
    return t.splitStaff != t.staff || t.splitRow != t.row;
}

// The staff row a played pitch goes to.
bool GoesToSplitRow(uint8_t pitch)
{
    return Splitting() && pitch < RecordSettings.SplitPitch;
}

// Reads the next waiting message; false when none waits. A ring that lapped
// still hands a valid message.
bool NextMessage(int32_t* position, uint32_t* time, uint32_t* message)
{
    return MidiFunctions.PLGetMIDIEvent(position, time, message) != 0;
}

// The measure-time entry of a stamp. An entry not written yet (the clock is
// still counting in) is the start measure at its first tick.
struct MeasureStart {
    int16_t measure;
    int16_t tempo;
    uint32_t time;
    bool written;
};

MeasureStart MeasureOfStamp(uint32_t time)
{
    const MeasureTimeEntry* entry = MidiFunctions.PLGetMeasureTimeElement(time);
    if (!entry || entry->Time == 0x7F7F7F7Fu || entry->Measure < 0)
        return {Recorder.startMeasure, 120, 0, false};
    return {entry->Measure, entry->Tempo, entry->Time, true};
}

int32_t ClampTempo(int32_t tempo)
{
    return std::clamp<int32_t>(tempo, 10, 400);
}

// The tick within its measure of a stamp, following the measure's tempo
// changes from the tempo the clock entered the measure with. Times run in
// 64-bit microseconds.
int32_t StampTick(const MeasureStart& start, uint32_t time)
{
    if (!start.written)
        return 0;
    int32_t tempo = ClampTempo(start.tempo);
    int64_t segmentMicroseconds = int64_t(start.time) * 1000;
    int32_t segmentTick = 0;
    const int64_t at = int64_t(time) * 1000;
    MeasureNode* node = DocumentMeasure(start.measure);
    bool passed = false;
    ForEachLive(node, [&](uint8_t* ev) {
        if (passed || EventKind(ev) != KindTempo || EventLength(ev) == 0)
            return;
        const int32_t tick = EventTime(ev);
        if (tick < segmentTick)
            return;
        const int64_t boundary =
            segmentMicroseconds + int64_t(tick - segmentTick) * kMicrosecondsPerQuarterMinute / tempo;
        if (boundary >= at) {
            passed = true;
            return;
        }
        tempo = ClampTempo(TempoChangeValue(ev));
        segmentMicroseconds = boundary;
        segmentTick = tick;
    });
    if (at < segmentMicroseconds)
        return 0;
    const int64_t tick = (at - segmentMicroseconds) * tempo / kMicrosecondsPerQuarterMinute + segmentTick;
    // A stamp on the next measure's first tick counts as this measure's last.
    const int32_t length = node && node->attr.measureTicks ? node->attr.measureTicks : 32767;
    return static_cast<int32_t>(std::min<int64_t>(tick, std::min(length - 1, 32767)));
}

void TargetRow(bool split)
{
    const RecordTargets& t = Recorder.targets;
    Transcription.targetStaff = split ? t.splitStaff : t.staff;
    Transcription.targetRow = split ? t.splitRow : t.row;
    Transcription.clef = static_cast<int16_t>(split ? Recorder.splitClef : Recorder.clef);
    Transcription.key = static_cast<int16_t>(split ? Recorder.splitKey : Recorder.key);
}

// Every row of a track: 255 plays, 254 plays all but the solo voice.
void SetRowsPlaying(TrackSettings& settings, uint8_t play)
{
    for (int row = 0; row < 4; ++row)
        settings.Play[row] = play;
}

HWND RecordingPane()
{
    HWND window = MidiFunctions.PLGetMessageWindow ? MidiFunctions.PLGetMessageWindow() : nullptr;
    return window ? GetDlgItem(window, kDisplayPaneId) : nullptr;
}

// A played note drawn at once where the clock is, as a raw note of the
// current voice, with the accidental the key and the notes shown before at
// that staff position during this recording ask for.
void DrawRecordedNote(HDC dc, int16_t staff, int16_t row, uint8_t pitch, uint8_t velocity)
{
    MeasureNode* node = DocumentMeasure(Recorder.recordMeasure);
    SystemNode* system = node ? SystemOfMeasure(Recorder.recordMeasure) : nullptr;
    if (!system || !CurrentView || system->page != CurrentView->currentPage)
        return;
    const int16_t tick = static_cast<int16_t>(std::clamp<int32_t>(Recorder.currentTick, 0, 32767));
    const int16_t x = static_cast<int16_t>(TimeToMeasureX(tick, node));
    uint16_t clef = 0, key = 0;
    GetClefAndKeyAt(static_cast<uint8_t>(row), static_cast<uint8_t>(staff), Recorder.recordMeasure, x, &clef, &key);
    uint8_t note[kNoteLength] = {};
    const uint8_t voice = RecordedVoice(row);
    SetEventTime(note, static_cast<uint16_t>(tick));
    SetEventKindAndVoice(note, KindRawNote, voice);
    note[3] = kNoteLength;
    SetEventStaffRow(note, staff, row);
    SetEventDurationCode(note, kRawNoteValueCode);
    if (CurrentColors)
        note[8] = CurrentColors->choice[6 + voice];
    SetEventX(note, x);
    const int position = PitchToStaffPosition(static_cast<uint8_t>(staff), static_cast<uint8_t>(row), pitch, clef, key);
    SetEventStaffPosition(note, position);
    SetNotePitch(note, pitch);
    SetNotePlayedTicks(note, kShownNoteTicks);
    SetNoteVelocities(note, velocity, 64);
    const uint8_t needed =
        NeededAccidental(static_cast<uint8_t>(staff), static_cast<uint8_t>(row), position, pitch, clef, key);
    const uint8_t inKey = static_cast<uint8_t>(
        KeyAccidentalAt(static_cast<uint8_t>(staff), static_cast<uint8_t>(row), position, static_cast<uint8_t>(key),
                        static_cast<uint8_t>(clef)));
    // Positions outside the memory (very low notes under an octave clef) are not remembered.
    const int slot = position + kAccidentalMemoryBase;
    uint8_t* remembered = slot >= 0 && slot < kAccidentalMemorySize ? &Recorder.accidentalMemory[slot] : nullptr;
    SetNoteAccidental(note, ApplyAccidentalRule(needed, inKey, remembered, false, false));
    DrawEventDirect(dc, Recorder.recordMeasure, note);
}

} // namespace

RecordTargets RecordingTargets()
{
    return Recorder.targets;
}

bool RecordingPrepared()
{
    return Recorder.prepared;
}

int ReadMidiInput()
{
    PlayedChord = PlayedChordRecord{};
    if (!MidiFunctions.PLGetMIDIEvent)
        return 0;
    PlayedChordRecord& chord = PlayedChord;
    int32_t position = StepInputReadPosition;
    uint32_t time = 0, message = 0;
    while (NextMessage(&position, &time, &message)) {
        const uint8_t type = Status(message) & 0xF0;
        if (IsNoteOn(message)) {
            if (chord.count < kNoteInputCapacity) {
                chord.pitches[chord.count] = Data1(message);
                chord.velocities[chord.count] = Data2(message);
                chord.releases[chord.count] = 0;
                ++chord.count;
            }
        } else if (IsNoteOff(message)) {
            const uint8_t release = type == 0x80 && Data2(message) ? Data2(message) : 64;
            for (int i = 0; i < chord.count; ++i)
                if (chord.pitches[i] == Data1(message) && chord.releases[i] == 0)
                    chord.releases[i] = release;
        } else if (type == 0xC0) {
            chord.programChange = 1;
            chord.program = Data1(message);
        }
    }
    if (chord.count > 0) {
        for (int i = 0; i < chord.count; ++i)
            if (chord.releases[i] == 0)
                return 0;   // keys still down: the same messages are read again next time
        StepInputReadPosition = position;
        return chord.count;
    }
    // No notes: a program change counts as one; other messages are passed
    // over for good (and a position from an earlier ring comes back as the
    // ring's write position).
    StepInputReadPosition = position;
    return chord.programChange ? 1 : 0;
}

void PrepareRecording(int16_t staff, int16_t row, int16_t startMeasure)
{
    RecordingStateRecord& r = Recorder;
    r = RecordingStateRecord{};
    r.targets = {staff, row, staff, row};
    const int staves = CurrentDocument ? CurrentDocument->header.staffCount : 0;
    if (RecordSettings.SplitNotes && staff >= 0 && staff < staves && CurrentStaves[staff].rows > 1) {
        int16_t splitStaff = -1, splitRow = 0;
        if (row + 1 < CurrentStaves[staff].rows) {
            splitStaff = staff;
            splitRow = static_cast<int16_t>(row + 1);
        } else if (staff + 1 < staves) {
            splitStaff = static_cast<int16_t>(staff + 1);
        }
        if (splitStaff >= 0 && CurrentStaves[splitStaff].kind == 0) {
            r.targets.splitStaff = splitStaff;
            r.targets.splitRow = splitRow;
        }
    }
    GetClefAndKeyAt(static_cast<uint8_t>(row), static_cast<uint8_t>(staff), startMeasure, 0, &r.clef, &r.key);
    GetClefAndKeyAt(static_cast<uint8_t>(r.targets.splitRow), static_cast<uint8_t>(r.targets.splitStaff),
                    startMeasure, 0, &r.splitClef, &r.splitKey);
    r.startMeasure = startMeasure;
    InitTranscription(Transcription, startMeasure, staff, row, r.targets.splitStaff, r.targets.splitRow,
                      static_cast<int16_t>(r.clef), static_cast<int16_t>(r.key));
    r.recordMeasure = startMeasure;
    const MeasureNode* node = DocumentMeasure(startMeasure);
    r.recordLength = node ? node->attr.measureTicks : 0;
    if (!WorkBuffer)
        WorkBuffer.reset(new (std::nothrow) RecordedPair[kWorkPairs]);
    WorkCount = 0;
    r.prepared = true;
}

void ClearRecordMeasure(int16_t measure)
{
    if (!Recorder.prepared || !CurrentDocument)
        return;
    MeasureNode* node = DocumentMeasure(measure);
    if (!node || measure < 0 || measure >= CurrentDocument->header.measureCount)
        return;
    const RecordTargets& t = Recorder.targets;
    const bool single = SingleVoice();
    bool removed = false;
    uint8_t* area = MeasureEvents(node);
    for (size_t at = 0; size_t length = EventRecordAt(area, node->attr.capacity, at); at += length) {
        uint8_t* ev = area + at;
        switch (EventKind(ev)) {
        case KindNote:
        case KindRest:
        case KindRawNote:
        case KindMidiData:
        case KindBeamGroup:
        case KindTie:
        case KindLyric:
            break;
        default:
            continue;
        }
        const int staff = EventStaff(ev);
        const int row = EventRow(ev);
        if (staff != t.staff && staff != t.splitStaff)
            continue;
        // One voice recorded: that voice goes, on every row of the staves.
        // All voices: the rows recorded into are cleared.
        const bool taken = single ? EventVoice(ev) == CurrentView->currentVoice
                                  : (staff == t.staff && row == t.row) || (staff == t.splitStaff && row == t.splitRow);
        if (!taken)
            continue;
        if (!(ev[7] & (kEventDeleted | kEventRecorded))) {
            ev[7] |= kEventDeleted | kEventRecorded;   // restored by Undo
            removed = true;
        } else if (!EventDeleted(ev)) {
            ev[7] = static_cast<uint8_t>((ev[7] | kEventDeleted) & ~kEventRecorded);
            removed = true;
        } else {
            ev[7] = static_cast<uint8_t>(ev[7] & ~kEventRecorded);
        }
    }
    if (!removed)
        return;
    InvalidateVisibleRect(measure, static_cast<uint8_t>(t.staff), static_cast<uint8_t>(t.row));
    if (Splitting())
        InvalidateVisibleRect(measure, static_cast<uint8_t>(t.splitStaff), static_cast<uint8_t>(t.splitRow));
    if (HWND pane = RecordingPane())
        UpdateWindow(pane);
}

void ShowRecordedInput()
{
    if (!Recorder.prepared || !MidiFunctions.PLGetMIDIEvent)
        return;
    HWND pane = RecordingPane();
    HDC dc = nullptr;
    uint32_t time = 0, message = 0;
    while (NextMessage(&Recorder.displayReadPosition, &time, &message)) {
        Recorder.recordMeasure = MidiFunctions.PLPlaybackMeasure();
        const MeasureNode* node = DocumentMeasure(Recorder.recordMeasure);
        Recorder.recordLength = node ? node->attr.measureTicks : 0;
        const int beatTicks = node ? node->attr.beatTicks : 0;
        Recorder.currentTick = MidiFunctions.PLPlaybackBeat() * beatTicks + MidiFunctions.PLPlaybackClock();
        if (!IsNoteOn(message) || !RecordSettings.RecordNotes || !pane)
            continue;
        if (!dc) {
            HideCaret(pane);
            dc = GetDC(pane);
            if (!dc)
                break;
            SetTextAlign(dc, TA_BASELINE);
            SetBkMode(dc, TRANSPARENT);
        }
        const bool split = GoesToSplitRow(Data1(message));
        const RecordTargets& t = Recorder.targets;
        DrawRecordedNote(dc, split ? t.splitStaff : t.staff, split ? t.splitRow : t.row, Data1(message),
                         Data2(message));
    }
    if (dc) {
        SelectStockObjects(dc);
        ReleaseDC(pane, dc);
        ShowCaret(pane);
    }
}

int16_t RecordTranscriptionMeasure()
{
    return Recorder.prepared ? Transcription.measure : -1;
}

int CollectRecordedNotes()
{
    WorkCount = 0;
    if (!Recorder.prepared || !WorkBuffer || !MidiFunctions.PLGetMIDIEvent)
        return 0;
    uint32_t time = 0, message = 0;
    for (;;) {
        if (WorkCount >= kWorkPairs)
            break;
        const int32_t before = Transcription.readPosition;
        if (!NextMessage(&Transcription.readPosition, &time, &message))
            break;
        if (MeasureOfStamp(time).measure > Transcription.measure) {
            Transcription.readPosition = before;   // a later measure's: read next time
            break;
        }
        WorkBuffer[WorkCount++] = {time, message};
    }
    std::stable_sort(WorkBuffer.get(), WorkBuffer.get() + WorkCount,
                     [](const RecordedPair& a, const RecordedPair& b) { return a.time < b.time; });
    return static_cast<int>(WorkCount);
}

void TranscribeRecordedMeasures()
{
    if (!Recorder.prepared || !CurrentDocument)
        return;
    const int count = CollectRecordedNotes();
    // Data events go to the row of the last note (the record row before any).
    for (int i = 0; i < count; ++i) {
        const RecordedPair pair = WorkBuffer[i];
        const MeasureStart start = MeasureOfStamp(pair.time);
        const int16_t measure = start.measure;
        const int16_t tick = static_cast<int16_t>(StampTick(start, pair.time));
        const uint8_t status = Status(pair.message);
        const uint8_t data1 = Data1(pair.message);
        const uint8_t data2 = Data2(pair.message);
        if (!AcceptRecordedMessage(status, data1))
            continue;
        const uint8_t type = status & 0xF0;
        if (type == 0x80 || type == 0x90) {
            TargetRow(GoesToSplitRow(data1));
            if (IsNoteOn(pair.message))
                AddPendingNote(Transcription, measure, tick, data1, data2, status & 0x0F);
            else
                EndPendingNote(Transcription, data1, status & 0x0F, type == 0x80 ? data2 : 0, measure, tick);
        } else {
            AddMidiDataEvent(Transcription, measure, tick, type, data1, type == 0xC0 || type == 0xD0 ? 0 : data2);
        }
    }
    Transcription.accumulatedTicks += Transcription.length;
    ++Transcription.measure;
    Transcription.node = DocumentMeasure(Transcription.measure);
    Transcription.length = Transcription.node && Transcription.measure < CurrentDocument->header.measureCount
                               ? Transcription.node->attr.measureTicks
                               : 0;
}

void FinishRecording(int16_t last)
{
    if (!Recorder.prepared)
        return;
    // Beats the program has not answered yet leave measures behind: every
    // measure up to the one the clock stopped in is transcribed.
    for (int guard = 0; Transcription.measure <= last && guard < 32767; ++guard)
        TranscribeRecordedMeasures();
    AbandonRecording();
}

void AbandonRecording()
{
    Recorder.prepared = false;
    WorkBuffer.reset();
    WorkCount = 0;
}

void MarkRecordedRange(int16_t first, int16_t last)
{
    if (!CurrentDocument)
        return;
    const RecordTargets& t = Recorder.targets;
    const int16_t firstStaff = std::min(t.staff, t.splitStaff);
    const int16_t lastStaff = std::max(t.staff, t.splitStaff);
    auto ours = [&](const uint8_t* ev) {
        const int staff = EventStaff(ev);
        return staff == t.staff || staff == t.splitStaff;
    };
    auto eachRecord = [&](MeasureNode* node, auto visit) {
        if (!node)
            return;
        uint8_t* area = MeasureEvents(node);
        for (size_t at = 0; size_t length = EventRecordAt(area, node->attr.capacity, at); at += length)
            if (ours(area + at))
                visit(area + at);
    };
    SelectStaffMeasureRange(kRecordOperation, first, last, firstStaff, lastStaff);
    // The snapshot holds the recording: turned back, it is the score as it was.
    if (CurrentUndo && CurrentUndo->holdsUndo && CurrentUndoChain) {
        for (int16_t i = 0; i < static_cast<int16_t>(CurrentUndoChain->measureCount); ++i)
            eachRecord(GetChainMeasureNode(2, i), [](uint8_t* ev) {
                if (!(ev[7] & kEventRecorded))
                    return;
                ev[7] = static_cast<uint8_t>((ev[7] ^ kEventDeleted) & ~kEventRecorded);
            });
    }
    const int16_t count = static_cast<int16_t>(CurrentDocument->header.measureCount);
    for (int16_t m = std::max<int16_t>(first - 1, 0); m <= last + 1 && m < count; ++m)
        eachRecord(DocumentMeasure(m), [](uint8_t* ev) { ev[7] = static_cast<uint8_t>(ev[7] & ~kEventRecorded); });
}

void SetTrackVoiceFilter(int16_t staff, int recording)
{
    if (!MidiFunctions.PLGetTrackSettings || staff < 0 || staff >= kTrackCount)
        return;
    TrackSettings settings = {};
    MidiFunctions.PLGetTrackSettings(staff, &settings);
    if (!recording) {
        SetRowsPlaying(settings, 255);
        MidiFunctions.PLSetupTrack(staff, &settings);
        return;
    }
    // 254: every voice plays but the solo voice, the view's current voice.
    const RecordTargets& t = Recorder.targets;
    const bool single = SingleVoice();
    const bool splitting = RecordSettings.SplitNotes && Splitting();
    SetRowsPlaying(settings, 254);
    if (!single) {
        settings.Play[t.row & 3] = 0;
        if (splitting && t.splitStaff == staff)
            settings.Play[t.splitRow & 3] = 0;
    }
    MidiFunctions.PLSetupTrack(staff, &settings);
    if (splitting && t.splitStaff != staff && t.splitStaff >= 0 && t.splitStaff < kTrackCount) {
        TrackSettings split = {};
        MidiFunctions.PLGetTrackSettings(t.splitStaff, &split);
        SetRowsPlaying(split, 254);
        if (!single)
            split.Play[t.splitRow & 3] = 0;
        MidiFunctions.PLSetupTrack(t.splitStaff, &split);
    }
}
