// Export dispatch: the save dialog hands the current document to the writer
// of the chosen export kind.
#include "files/ScoreFiles.h"

#include <windows.h>

#include "frame/Frame.h"
#include "model/ScoreModel.h"

namespace {

constexpr UINT kTempoRefreshMessage = WM_USER + 21;

} // namespace

int ExportFile(int16_t kind)
{
    int result = 0;
    switch (kind) {
    case kKindMidiFile:
        result = WriteMidiFile(CurrentFile);
        break;
    case kKindSequencerFile:
        result = WriteSequencerFile(CurrentFile);
        break;
    case kKindMusicXml:
        result = ExportMusicXml(CurrentFile);
        break;
    default:
        break;
    }
    if (WindowTable[kTempoWindow].open && WindowTable[kTempoWindow].window)
        SendMessageW(WindowTable[kTempoWindow].window, kTempoRefreshMessage, 1, 0);
    return result;
}
