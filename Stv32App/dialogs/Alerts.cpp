// Alerts and confirmations.

#include "dialogs/Dialogs.h"

#include <windows.h>

#include "frame/Frame.h"

namespace {

constexpr UINT kProgramNameString = 10212;
constexpr UINT kNoUndoQuestionString = 10318;

} // namespace

int ConfirmNoUndo()
{
    HINSTANCE instance = GetModuleHandleW(nullptr);
    wchar_t text[128];
    wchar_t caption[64];
    if (!LoadStringW(instance, kNoUndoQuestionString, text, 128))
        text[0] = 0;
    if (!LoadStringW(instance, kProgramNameString, caption, 64))
        caption[0] = 0;
    MessageBeep(MB_ICONQUESTION);
    int answer = MessageBoxW(WindowTable[kFrameWindow].window, text, caption, MB_YESNO | MB_ICONQUESTION);
    return answer == IDYES ? 0 : 1;
}

int ShowDiskError(int16_t status, const wchar_t* path, int verb)
{
    // interim: the disk-error box and its texts; callers keep the status in FileStatus
    (void)status;
    (void)path;
    (void)verb;
    return IDOK;
}
