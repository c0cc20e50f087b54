// interim: chord names from played chords do nothing; score editing completes this
#include "midi/MidiServices.h"

#include "dialogs/Dialogs.h"
#include "editing/Editing.h"
#include "frame/Frame.h"
#include "model/ScoreModel.h"

void RecognizeChordName() {}

