// The transport: playing the current score from the caret, following an
// external sequencer's song position, and stopping.

#include "midi/PlaybackParts.h"

#include <algorithm>

#include "editing/Editing.h"
#include "frame/Frame.h"
#include "model/NoteRules.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

// Moves the library between stopped and running, and the caret with it. StartPlayback saves the
// caret, queues the first measures through StartPlaybackAtMeasure and then starts the timer;
// StopPlayback stops it, transcribes a recording and settles the caret. PlayStartTick, the tick
// inside the start measure, is read by StartPlayback and not derived there, so SetPlaybackCaret or
// LocateSongPosition has to set it beforehand. SyncSource decides whether a song position is sent,
// whether StartPlayback queues measures itself, and where the caret ends up after a stop.
int32_t SyncSource = 0;
uint8_t PrerollClick = 0;
uint8_t ClickOnlyWhenRecording = 0;
// Set only once the timer has been started; StopPlayback returns at once without it, so a start
// that fails must undo its own steps.
uint8_t PlaybackRunning = 0;

namespace {

// The caret as it was when playing started: put back at the stop.
struct SavedCaret {
    int16_t measure = 0;
    uint16_t time = 0;
    uint16_t staffPosition = 6;
};
SavedCaret Saved;
// The record ring while recording: 16250 words and the measure-time table.
constexpr uint32_t kRecordRingBytes = 65000;
// Set&up > Auto Guess/Beam: the duration guesser runs over a recording at its stop.
constexpr uint8_t kAutoGuessOption = 0x20;
// The library's click setting as read at the start. Playing may switch the click off, so the stop
// puts this value back.
int32_t SavedClick = 0;

// The caret's measure and its beat and tick within the beat. The view keeps
// the caret's time from the measure's start; beats are those the library
// plays the measure in.
struct CaretPlace {
    int16_t measure;
    int16_t beat;
    int16_t tick;
    MeasurePlayShape shape;
};

// The measure is clamped to the score and a time past the measure's end becomes its last tick.
// With 240-tick beats, time 500 gives beat 2, tick 20. Without a view, or in a measure of length
// 0, beat and tick stay 0.
CaretPlace CurrentCaret()
{
    CaretPlace place{0, 0, 0, {0, 0, 0}};
    if (!CurrentView)
        return place;
    const int count = PlaybackMeasureCount();
    place.measure = static_cast<int16_t>(std::clamp<int>(CurrentView->caretMeasure, 0, std::max(count - 1, 0)));
    place.shape = PlayShape(DocumentMeasure(place.measure));
    if (place.shape.beatTicks > 0) {
        const int time = std::min<int>(CurrentView->caretTime, place.shape.length - 1);
        place.beat = static_cast<int16_t>(time / place.shape.beatTicks);
        place.tick = static_cast<int16_t>(time % place.shape.beatTicks);
    }
    return place;
}

// Needs a current view, which the callers check. A negative time becomes 0, because the view's
// field is unsigned and would wrap.
void SetCaret(int16_t measure, int time)
{
    CurrentView->caretMeasure = static_cast<uint16_t>(measure);
    CurrentView->caretTime = static_cast<uint16_t>(std::max(time, 0));
}

void SaveCaret()
{
    Saved.measure = static_cast<int16_t>(CurrentView->caretMeasure);
    Saved.time = CurrentView->caretTime;
    Saved.staffPosition = CurrentView->caretNote[2];
}

// The count-in before playing from a measure start: one measure, or for a
// pickup measure what the pickup lacks of the measure after it.
int16_t CountInTicks(int16_t measure)
{
    const MeasureNode* node = DocumentMeasure(measure);
    if (!node)
        return 0;
    const int length = PlayShape(node).length;
    const MeasureNode* next = measure + 1 < PlaybackMeasureCount() ? DocumentMeasure(measure + 1) : nullptr;
    if ((node->attr.flags & kMeasurePickup) && next) {
        // A 240-tick pickup before a 960-tick measure counts in 720 ticks. A pickup at least as
        // long as its follower gives 0, meaning no count-in.
        const int rest = PlayShape(next).length - length;
        return static_cast<int16_t>(std::max(rest, 0));
    }
    return static_cast<int16_t>(length);
}

} // namespace

// Adds up the measures before this one in score order, without repeats or jumps, plus
// PlayStartTick.
void SendStartPosition(int16_t measure)
{
    if (!CurrentDocument)
        return;
    int64_t ticks = std::max<int>(PlayStartTick, 0);
    for (int16_t m = 0; m < measure; ++m) {
        const MeasureNode* node = DocumentMeasure(m);
        if (!node)
            break;
        ticks += node->attr.measureTicks;
    }
    // 60 ticks make a sixteenth, and a partial one rounds up: 60 ticks give 1, 61 give 2.
    const int64_t sixteenths = (ticks + 59) / 60;
    // A Song Position Pointer holds 14 bits, so positions past 16383 are not sent.
    if (sixteenths < 16384)
        SendSongPosition(static_cast<int>(sixteenths));
}

void SetPlaybackCaret()
{
    if (!CurrentDocument || !CurrentView || CurrentPlaybackMode() != 0)
        return;
    const CaretPlace caret = CurrentCaret();
    PlayStartTick = static_cast<int16_t>(caret.beat * caret.shape.beatTicks + caret.tick);
    if (SyncSource != 1)
        SendStartPosition(caret.measure);
}

// A MIDI clock is 10 ticks here, 6 of them to a sixteenth. The caret moves up to the next clock,
// carrying into the beat and the measure: in a 240-tick beat, tick 233 becomes tick 0 of the next
// beat.
void RoundPlayStartToClock()
{
    if (!CurrentDocument || !CurrentView)
        return;
    CaretPlace caret = CurrentCaret();
    if (caret.shape.beatTicks <= 0 || caret.tick % 10 == 0)
        return;
    int tick = (caret.tick / 10 + 1) * 10;
    int beat = caret.beat;
    int measure = caret.measure;
    if (tick >= caret.shape.beatTicks) {
        tick = 0;
        if (++beat >= caret.shape.beats) {
            beat = 0;
            if (measure + 1 < PlaybackMeasureCount()) {
                ++measure;
            } else {
                // No measure follows: the caret stays at the last tick.
                SetCaret(caret.measure, caret.shape.length - 1);
                return;
            }
        }
    }
    const MeasurePlayShape shape = measure == caret.measure ? caret.shape : PlayShape(DocumentMeasure(measure));
    SetCaret(static_cast<int16_t>(measure), beat * shape.beatTicks + tick);
}

// Walks the measures in score order, taking off each length. With 960-tick measures, 20 sixteenths
// are 1200 ticks: measure 1, tick 240. A position past the end lands on the last tick of the last
// measure.
void LocateSongPosition(int32_t sixteenths)
{
    if (!CurrentDocument || !CurrentView || PlaybackMeasureCount() <= 0)
        return;
    const int count = PlaybackMeasureCount();
    int16_t measure = 0;
    int64_t ticks = int64_t(std::max(sixteenths, 0)) * 60;
    for (;;) {
        const int length = PlayShape(DocumentMeasure(measure)).length;
        if (ticks < length || measure + 1 >= count)
            break;
        ticks -= length;
        ++measure;
    }
    const MeasurePlayShape shape = PlayShape(DocumentMeasure(measure));
    ticks = std::clamp<int64_t>(ticks, 0, std::max(shape.length - 1, 0));
    PlayStartTick = static_cast<int16_t>(ticks);
    SetCaret(measure, static_cast<int>(ticks));
    if (SyncSource != 1)
        SendStartPosition(measure);
    // Saved after the move, so a later stop works from the located place and not from the earlier
    // caret.
    SaveCaret();
    const int16_t beat = shape.beatTicks > 0 ? static_cast<int16_t>(ticks / shape.beatTicks) : 0;
    StartPlaybackAtMeasure(measure, beat);
}

int StartPlayback(int16_t record)
{
    if (!CurrentDocument || !CurrentView || !MidiLibraryBound() || PlaybackMeasureCount() <= 0)
        return 0;
    const int16_t staff = static_cast<int16_t>(CurrentView->caretStaff);
    if (record) {
        // Tablature and rhythm staves cannot be recorded into.
        if (staff >= CurrentDocument->header.staffCount || CurrentStaves[staff].kind != 0) {
            MessageBeep(0);
            return 0;
        }
        // Must come before any measure is queued: the feeder asks RecordingPrepared whether to run
        // on past the score's end or follow repeats and jumps.
        PrepareRecording(staff, static_cast<int16_t>(CurrentView->caretRow),
                         static_cast<int16_t>(std::min<int>(CurrentView->caretMeasure, PlaybackMeasureCount() - 1)));
    }
    MidiFunctions.PLSetMessageWindow(ActiveScoreWindow);
    PlaybackDocumentSlot = static_cast<int16_t>(CurrentDocumentIndex);
    if (record) {
        SetCursor(LoadCursorW(nullptr, IDC_ARROW));
        MidiFunctions.PLGetRecordBuffer(kRecordRingBytes);
    }

    // Taken before SetCaret changes the time below, so both the failure path and the stop can
    // restore the original.
    SaveCaret();
    CaretPlace caret = CurrentCaret();
    if (SyncSource != 1)
        SendStartPosition(caret.measure);
    // The caret's tick within its beat follows the play start.
    if (caret.shape.beatTicks > 0) {
        caret.tick = static_cast<int16_t>(std::max<int>(PlayStartTick, 0) % caret.shape.beatTicks);
        SetCaret(caret.measure, caret.beat * caret.shape.beatTicks + caret.tick);
    }
    // With source 2 nothing is queued here; LocateSongPosition does it when a position arrives.
    if (SyncSource != 2)
        StartPlaybackAtMeasure(caret.measure, caret.beat);
    // Follows StartPlaybackAtMeasure, which sets up every track anew.
    if (record)
        SetTrackVoiceFilter(staff, 1);

    // 0xFA is MIDI Start, from the top of the song; 0xFB is Continue, from the song position sent
    // above.
    int16_t startByte = caret.measure == 0 && PlayStartTick == 0 ? 0xFA : 0xFB;
    if (SyncSource == 1 || SyncSource == 3)
        startByte = 0;
    MidiFunctions.PLClearQueue();
    StepInputReadPosition = 0;
    SavedClick = MidiFunctions.PLClickIsOn();
    // Counted in only from the start of a measure; a start at a later tick begins at once.
    const int16_t countIn = (record || PrerollClick) && PlayStartTick == 0 ? CountInTicks(caret.measure) : 0;
    if (countIn != 0 && record) {
        // Stamps start with the count-in.
        MidiFunctions.PLShutDownMIDI(kPortRecordInput);
        if (MidiFunctions.PLSetupMIDI(kPortRecordInput) != 0) {
            ShowMidiOpenError(nullptr, kPortRecordInput);
            // Nothing of the start stays: the queue, the ring, the track and
            // the caret as they were, and the score's undo kept.
            MidiFunctions.PLStopTimer();
            MidiFunctions.PLGetRecordBuffer(0);
            SetTrackVoiceFilter(staff, 0);
            AbandonRecording();
            NextRenderMeasure = -1;
            PlaybackDocumentSlot = -1;
            SetCaret(Saved.measure, Saved.time);
            CurrentView->caretNote[2] = Saved.staffPosition;
            return 0;
        }
    } else if (countIn == 0) {
        // A recording keeps its click; playing clicks unless only recording does.
        MidiFunctions.PLTurnOnClick(SavedClick && (record || !ClickOnlyWhenRecording));
    }
    if (record) {
        // Recording makes its own undo step at the stop.
        EndPendingEdit();
        UpdateUndoMenuItem();
    }
    const bool singleVoice = CurrentView->singleVoiceMode != 0 && CurrentView->currentVoice < 8;
    // While recording every voice, no voice is the solo voice.
    const uint8_t soloVoice = singleVoice ? static_cast<uint8_t>(CurrentView->currentVoice) : record ? 0xFF : 0;
    MidiFunctions.PLStartTimer(startByte, countIn, record ? kRecording : kPlaying, SyncSource != 0 ? 1 : 0, soloVoice,
                               singleVoice ? 1 : 0);
    PlaybackRunning = 1;
    ResetSelection(1);
    RevealCaret(caret.measure);
    return 1;
}

void StopPlayback()
{
    if (!PlaybackRunning)
        return;
    // Read before the timer stops, since the mode decides below whether there is a recording to
    // transcribe.
    const int mode = CurrentPlaybackMode();
    if (MidiLibraryBound())
        MidiFunctions.PLStopTimer();
    PlaybackRunning = 0;
    PlaybackDocumentSlot = -1;
    SilenceMidiOutput(0);
    if (!MidiLibraryBound())
        return;
    if (mode == kRecording && RecordingPrepared() && CurrentDocument) {
        const int count = PlaybackMeasureCount();
        const int16_t first = static_cast<int16_t>(std::clamp<int>(Saved.measure, 0, std::max(count - 1, 0)));
        const int16_t last =
            static_cast<int16_t>(std::clamp<int>(MidiFunctions.PLPlaybackMeasure(), first, std::max(count - 1, 0)));
        // Fetched before FinishRecording ends the recording they belong to.
        const RecordTargets targets = RecordingTargets();
        FinishRecording(last);
        // The ring is given back only after the remaining measures are transcribed.
        MidiFunctions.PLGetRecordBuffer(0);
        MarkRecordedRange(first, last);
        const bool split = targets.splitStaff != targets.staff || targets.splitRow != targets.row;
        for (int16_t m = first; m <= last; ++m) {
            SortMeasureEvents(m);
            RespellMeasurePitches(static_cast<uint8_t>(targets.staff), static_cast<uint8_t>(targets.row), m, 1);
            if (split)
                RespellMeasurePitches(static_cast<uint8_t>(targets.splitStaff), static_cast<uint8_t>(targets.splitRow),
                                      m, 1);
        }
        // Bit 0 is the staff's plays flag, so a recorded staff is heard at the next playing.
        CurrentStaves[targets.staff].flags |= 1;
        if (split)
            CurrentStaves[targets.splitStaff].flags |= 1;
        if (PreferenceFlags & kAutoGuessOption) {
            GuessDurationsInRange(first, last, targets.staff, targets.staff, targets.row, targets.row, 0);
            if (split)
                GuessDurationsInRange(first, last, targets.splitStaff, targets.splitStaff, targets.splitRow,
                                      targets.splitRow, 0);
        }
    } else {
        MidiFunctions.PLTurnOnClick(SavedClick);
    }
    if (CurrentView) {
        // Source 0 returns the caret to where playing began; 1 and 3 leave it where it is, rounded
        // to a clock; 2 leaves it alone.
        if (SyncSource == 0) {
            SetCaret(Saved.measure, Saved.time);
            CurrentView->caretNote[2] = Saved.staffPosition;
        } else if (SyncSource == 1 || SyncSource == 3) {
            RoundPlayStartToClock();
        }
    }
    MidiFunctions.PLSetMessageWindow(ActiveScoreWindow);
    float scale = 0;
    MidiFunctions.PLGetTempoPlaybackScale(&scale);
    // A scale of 0 means no tempo change to keep. Otherwise it goes into the score's tempo and is
    // then cleared, or it would apply twice at the next playing.
    if (scale != 0.0f) {
        ScaleScoreTempo(scale);
        MidiFunctions.PLClearTempoPlaybackScale();
    }
}
