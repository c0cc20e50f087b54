// interim: playback only starts and stops the library's clock and recording, played input, thru dialog, silencing, step entry from played chords, page-row selection and Jump to Measure do nothing; measure rendering, recording, the setup dialogs and score editing complete this
#include "midi/MidiServices.h"

#include "dialogs/Dialogs.h"
#include "editing/Editing.h"
#include "frame/Frame.h"
#include "model/ScoreModel.h"

uint8_t PlaybackRunning = 0;
int16_t PlayStartTick = 0;
int32_t NextRenderMeasure = -1;

int32_t PlaybackLeadMilliseconds()
{
    return PlaybackLeadTime ? PlaybackLeadTime : 1000;
}

int StartPlayback(int16_t record)
{
    if (!MidiFunctions.PLStartTimer || CurrentDocumentIndex >= kMaxDocuments)
        return 0;
    if (MidiFunctions.PLSetMessageWindow)
        MidiFunctions.PLSetMessageWindow(ActiveScoreWindow);
    PlaybackDocumentSlot = static_cast<int16_t>(CurrentDocumentIndex);
    MidiFunctions.PLStartTimer(0, 0, record ? kRecording : kPlaying, 0, 0, 0);
    PlaybackRunning = 1;
    return 1;
}

void StopPlayback()
{
    if (!PlaybackRunning && CurrentPlaybackMode() == 0)
        return;
    if (MidiFunctions.PLStopTimer)
        MidiFunctions.PLStopTimer();
    PlaybackRunning = 0;
    PlaybackDocumentSlot = -1;
}

void LocateSongPosition(int32_t sixteenths)
{
    (void)sixteenths;
}

void SetPlaybackCaret() {}

void QueueMorePlayback(int32_t milliseconds)
{
    (void)milliseconds;
}

int ReadMidiInput()
{
    return 0;
}

void ClearRecordMeasure(int16_t measure)
{
    (void)measure;
}

void ShowRecordedInput() {}

void TranscribeRecordedMeasures() {}

int16_t RecordTranscriptionMeasure()
{
    return -1;
}

int RunThruSettingsDialog()
{
    return 0;
}

void SilenceMidiOutput(int full)
{
    (void)full;
}

void HandleCaretEdit() {}

void RecognizeChordName() {}

void StepNoteSelection(int key, int extend, int add)
{
    (void)key;
    (void)extend;
    (void)add;
}

void SelectPageRows(HDC dc)
{
    (void)dc;
}

void RunJumpToMeasureDialog() {}
