// The staff-count prompt of the MIDI and sequencer file readers: a file of more staves than a
// score holds is read in part only with the user's consent.
#include "files/ScoreFiles.h"

#include <windows.h>

#include <cwchar>

#include "dialogs/Dialogs.h"
#include "model/ScoreModel.h"

namespace {

constexpr UINT kTooManyStavesString = 10363;   // "This file has %d staves while only %d are allowed; ..."

}  // namespace

int16_t WarnTooManyStaves(int16_t staves)
{
    if (staves <= kMaxStaves)
        return staves;
    wchar_t format[160];
    if (LoadStringW(GetModuleHandleW(nullptr), kTooManyStavesString, format, 160) <= 0)
        format[0] = 0;
    wchar_t text[200];
    swprintf(text, 200, format, int(staves), kMaxStaves);
    return ShowProgramQuestion(text, MB_OKCANCEL) == IDOK ? static_cast<int16_t>(kMaxStaves) : 0;
}
