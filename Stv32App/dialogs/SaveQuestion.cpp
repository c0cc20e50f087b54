// The question whether to save the current score first: before its window
// closes, before the program quits, before parts are extracted and before a
// score of an older format is used as it is.

#include "dialogs/Dialogs.h"

#include <cstring>

#include "files/ScoreFiles.h"
#include "frame/Frame.h"
#include "model/LabelTexts.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

constexpr UINT kSaveChangesString = 10204;     // "Do you wish to save changes to '%s' before %s?"
constexpr UINT kSaveForeignString = 10230;     // "Do you wish to save "%s" as an Stavio file before %s?"
constexpr UINT kProgramNameString = 10212;
constexpr UINT kOlderFormatString = 15082;

UINT VerbString(int reason)
{
    switch (reason) {
    case kSaveBeforeClosing: return 10210;     // "closing"
    case kSaveBeforeQuitting: return 10211;    // "quitting"
    case kSaveBeforeExtracting: return 10248;  // "extracting parts"
    default: return 0;
    }
}

bool IsForeignFile(const CWinFile* file)
{
    if (!file)
        return false;
    const int16_t kind = ClassifyFileKind(file);
    return kind == kKindMidiFile || kind == kKindSequencerFile;
}

} // namespace

int QuerySaveChanges(HWND window, int reason)
{
    if (!CurrentDocument)
        return 1;
    const CWinFile* file = CurrentDocument->file;
    const bool foreign = IsForeignFile(file);
    const bool ask = CurrentDocument->header.modified || foreign ||
                     (!file && (reason == kSaveBeforeExtracting || reason == kSaveOlderFormat));
    if (!ask)
        return 1;
    if (window && IsIconic(window))
        SendMessageW(GetParent(window), WM_MDIRESTORE, reinterpret_cast<WPARAM>(window), 0);

    // The name: the file's path, else the stored title, else the window's title.
    wchar_t name[MAX_PATH] = L"";
    if (file && file->GetFilePath()) {
        wcsncpy(name, file->GetFilePath(), MAX_PATH - 1);
    } else if (CurrentDocument->header.scoreTitle[0]) {
        const char* title = CurrentDocument->header.scoreTitle;
        size_t i = 0;
        for (; i < sizeof CurrentDocument->header.scoreTitle && title[i]; ++i)
            name[i] = static_cast<unsigned char>(title[i]);
        name[i] = 0;
    } else if (ActiveScoreWindow) {
        GetWindowTextW(ActiveScoreWindow, name, MAX_PATH);
    }

    HINSTANCE instance = GetModuleHandleW(nullptr);
    wchar_t text[1024] = L"";
    if (reason == kSaveOlderFormat) {
        LoadStringW(instance, kOlderFormatString, text, 1024);
    } else {
        wchar_t format[256] = L"";
        wchar_t verb[64] = L"";
        LoadStringW(instance, foreign ? kSaveForeignString : kSaveChangesString, format, 256);
        LoadStringW(instance, VerbString(reason), verb, 64);
        FormatString(text, 1024, format, name, verb);
    }
    wchar_t caption[64] = L"";
    LoadStringW(instance, kProgramNameString, caption, 64);

    EnableToolWindows(0);
    const int answer = ShowMessageBox(WindowTable[kFrameWindow].window, text, caption,
                                      MB_YESNOCANCEL | MB_ICONEXCLAMATION);
    int result = 0;
    if (answer == IDYES)
        result = SaveScoreAsDialog(kSaveScore) ? 1 : 0;
    else if (answer == IDNO)
        result = 1;
    EnableToolWindows(1);
    return result;
}
