// Sequencer file export: the current score's performance as a sequencer file
// of a master track and one track per staff.
#include "files/ScoreFiles.h"

int WriteSequencerFile(CWinFile* file)
{
    // interim: the sequencer file writer (header, master track, staff tracks) is not built; nothing is written
    (void)file;
    return 0;
}
