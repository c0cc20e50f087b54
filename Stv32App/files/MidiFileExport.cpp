// Standard MIDI File export: the current score's performance as a format 1
// file with a conductor track and one track per staff.
#include "files/ScoreFiles.h"

int WriteMidiFile(CWinFile* file)
{
    // interim: the Standard MIDI File writer (header chunk, conductor and staff tracks) is not built and nothing is written; the Standard MIDI File export completes this
    (void)file;
    return 0;
}
