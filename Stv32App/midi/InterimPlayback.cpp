// interim: recording, played input and the thru dialog do nothing; recording and the setup dialogs complete this
#include "midi/MidiServices.h"

#include "dialogs/Dialogs.h"
#include "editing/Editing.h"
#include "frame/Frame.h"
#include "model/ScoreModel.h"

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

void RecognizeChordName() {}

