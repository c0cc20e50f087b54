// interim: the thru dialog, step entry from played chords, page-row selection and Jump to Measure do nothing; the setup dialogs and score editing complete this
#include "midi/MidiServices.h"

#include "dialogs/Dialogs.h"
#include "editing/Editing.h"
#include "frame/Frame.h"
#include "model/ScoreModel.h"

int RunThruSettingsDialog()
{
    return 0;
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
