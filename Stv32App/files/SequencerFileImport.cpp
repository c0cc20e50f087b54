// Sequencer file import.
#include "files/ScoreFiles.h"

uint16_t ReadSequencerFile(CFile* file)
{
    // interim: sequencer files are not read yet and are refused as of an unsupported version; the sequencer file reader completes this
    (void)file;
    FileStatus = kFileUnsupported;
    return 0;
}
