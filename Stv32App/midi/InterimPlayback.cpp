// interim: the thru dialog and chord names from played chords do nothing; the setup dialogs and score editing complete this
#include "midi/MidiServices.h"

#include "dialogs/Dialogs.h"
#include "editing/Editing.h"
#include "frame/Frame.h"
#include "model/ScoreModel.h"

int RunThruSettingsDialog()
{
    return 0;
}

void RecognizeChordName() {}

