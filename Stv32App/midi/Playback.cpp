// The transport: playing the current score from the caret, following an
// external sequencer's song position, and stopping.

#include "midi/PlaybackParts.h"

#include <algorithm>

#include "frame/Frame.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

int32_t SyncSource = 0;
uint8_t PrerollClick = 0;
uint8_t ClickOnlyWhenRecording = 0;
uint8_t PlaybackRunning = 0;

namespace {

// The caret as it was when playing started: put back at the stop.
struct SavedCaret {
    int16_t measure = 0;
    uint16_t time = 0;
    uint16_t staffPosition = 6;
};
SavedCaret Saved;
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
        const int rest = PlayShape(next).length - length;
        return static_cast<int16_t>(std::max(rest, 0));
    }
    return static_cast<int16_t>(length);
}

} // namespace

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
    const int64_t sixteenths = (ticks + 59) / 60;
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
    SaveCaret();
    const int16_t beat = shape.beatTicks > 0 ? static_cast<int16_t>(ticks / shape.beatTicks) : 0;
    StartPlaybackAtMeasure(measure, beat);
}

int StartPlayback(int16_t record)
{
    if (!CurrentDocument || !CurrentView || !MidiLibraryBound() || PlaybackMeasureCount() <= 0)
        return 0;
    // Interim: recording is refused; recording's preparation, record ring and voice filter complete it.
    if (record)
        return 0;
    MidiFunctions.PLSetMessageWindow(ActiveScoreWindow);
    PlaybackDocumentSlot = static_cast<int16_t>(CurrentDocumentIndex);

    SaveCaret();
    CaretPlace caret = CurrentCaret();
    if (SyncSource != 1)
        SendStartPosition(caret.measure);
    // The caret's tick within its beat follows the play start.
    if (caret.shape.beatTicks > 0) {
        caret.tick = static_cast<int16_t>(std::max<int>(PlayStartTick, 0) % caret.shape.beatTicks);
        SetCaret(caret.measure, caret.beat * caret.shape.beatTicks + caret.tick);
    }
    if (SyncSource != 2)
        StartPlaybackAtMeasure(caret.measure, caret.beat);

    int16_t startByte = caret.measure == 0 && PlayStartTick == 0 ? 0xFA : 0xFB;
    if (SyncSource == 1 || SyncSource == 3)
        startByte = 0;
    MidiFunctions.PLClearQueue();
    SavedClick = MidiFunctions.PLClickIsOn();
    const int16_t countIn = PrerollClick && PlayStartTick == 0 ? CountInTicks(caret.measure) : 0;
    if (countIn == 0)
        MidiFunctions.PLTurnOnClick(SavedClick && !ClickOnlyWhenRecording);
    const bool singleVoice = CurrentView->singleVoiceMode != 0 && CurrentView->currentVoice < 8;
    MidiFunctions.PLStartTimer(startByte, countIn, kPlaying, SyncSource != 0 ? 1 : 0,
                               static_cast<uint8_t>(singleVoice ? CurrentView->currentVoice : 0),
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
    if (MidiLibraryBound())
        MidiFunctions.PLStopTimer();
    PlaybackRunning = 0;
    PlaybackDocumentSlot = -1;
    SilenceMidiOutput(0);
    if (!MidiLibraryBound())
        return;
    MidiFunctions.PLTurnOnClick(SavedClick);
    if (CurrentView) {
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
    if (scale != 0.0f) {
        ScaleScoreTempo(scale);
        MidiFunctions.PLClearTempoPlaybackScale();
    }
}
