// Sequencer file export: the current score's performance as a sequencer file
// of a master track and one track per staff.
#include "files/ScoreFiles.h"

int WriteSequencerFile(CWinFile* file)
{
    // interim: the sequencer file writer (header, master track, staff tracks) is not built and nothing is written; the sequencer file export completes this
    (void)file;
    return 0;
}
