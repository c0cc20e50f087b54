// The save-file dialog of a score and the filter lists of the file dialogs.

#include "dialogs/Dialogs.h"
#include "dialogs/FileDialogSeam.h"

#include <windows.h>
#include <commdlg.h>

#include <cwchar>
#include <vector>

#include "files/ScoreFiles.h"
#include "frame/Frame.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

constexpr unsigned kSaveTitleString = 10206;     // "Save File"
constexpr unsigned kSaveFilterString = 10247;    // "Stavio Files (*.stv)|*.stv|"
constexpr wchar_t kScoreExtension[] = L".stv";
constexpr int kFilterCapacity = 1024;
constexpr int kFileNameCapacity = 8192;

SaveFileNameProc g_saveFileName = ::GetSaveFileNameW;
DialogErrorProc g_dialogError = ::CommDlgExtendedError;
uint32_t g_lastDialogError = 0;

// The proposed name: the file's path less a four-character extension, or the
// active score window's title; the default extension in place of the name's
// own from its last full stop, or appended.
void ProposeFileName(wchar_t* name, size_t capacity, const wchar_t** folderEnd)
{
    name[0] = 0;
    if (CurrentFile && CurrentFile->GetFilePath())
        wcsncpy(name, CurrentFile->GetFilePath(), capacity - 1);
    name[capacity - 1] = 0;
    size_t length = wcslen(name);
    if (length > 4 && name[length - 4] == L'.')
        name[length -= 4] = 0;
    const wchar_t* slash = wcsrchr(name, L'\\');
    *folderEnd = slash;
    const wchar_t* file = slash ? slash + 1 : name;
    if (!*file && ActiveScoreWindow) {
        const size_t at = size_t(file - name);
        GetWindowTextW(ActiveScoreWindow, name + at, static_cast<int>(capacity - at));
    }
    // Searched in the file name alone: a full stop in a folder's name is no
    // extension.
    wchar_t* stop = wcsrchr(name + (file - name), L'.');
    if (stop)
        *stop = 0;
    length = wcslen(name);
    if (length + wcslen(kScoreExtension) < capacity)
        wcscpy(name + length, kScoreExtension);
}

} // namespace

SaveFileNameProc SetSaveFileNameProc(SaveFileNameProc proc)
{
    SaveFileNameProc previous = g_saveFileName;
    g_saveFileName = proc ? proc : ::GetSaveFileNameW;
    return previous;
}

DialogErrorProc SetDialogErrorProc(DialogErrorProc proc)
{
    DialogErrorProc previous = g_dialogError;
    g_dialogError = proc ? proc : ::CommDlgExtendedError;
    return previous;
}

uint32_t SaveDialogError()
{
    return g_lastDialogError;
}

void LoadFilterString(unsigned id, wchar_t* buffer, int capacity)
{
    if (!buffer || capacity < 2)
        return;
    buffer[0] = buffer[1] = 0;
    // One place is kept for the NUL that ends the list.
    const int length = LoadStringW(GetModuleHandleW(nullptr), id, buffer, capacity - 1);
    if (length <= 0) {
        buffer[0] = 0;
        return;
    }
    const wchar_t separator = buffer[length - 1];
    for (int i = 0; i < length; ++i)
        if (buffer[i] == separator)
            buffer[i] = 0;
    buffer[length] = 0;
    buffer[length + 1 < capacity ? length + 1 : capacity - 1] = 0;
}

int SaveScoreAsDialog(int kind)
{
    // interim: Save and Save As of native scores only; the export and template kinds, the dialog hook, restoring a minimised frame and the recent-file list come with the file dialogs
    g_lastDialogError = 0;
    UpdateToolCursor(1);
    if (!CurrentDocument || (kind != kSaveScore && kind != kSaveScoreAs))
        return 0;
    if (kind == kSaveScore && CurrentFile && ClassifyFileKind(CurrentFile) == kKindNativeScore)
        return WriteScoreFile(1);

    std::vector<wchar_t> name(kFileNameCapacity, 0);
    const wchar_t* folderEnd = nullptr;
    ProposeFileName(name.data(), name.size(), &folderEnd);
    wchar_t folder[MAX_PATH] = {};
    if (folderEnd && size_t(folderEnd - name.data()) < MAX_PATH)
        wcsncpy(folder, name.data(), size_t(folderEnd - name.data()));
    // The dialog is given the file name alone, in the proposed folder.
    if (folderEnd)
        wmemmove(name.data(), folderEnd + 1, wcslen(folderEnd + 1) + 1);

    wchar_t filter[kFilterCapacity];
    LoadFilterString(kSaveFilterString, filter, kFilterCapacity);
    wchar_t title[64] = L"";
    LoadStringW(GetModuleHandleW(nullptr), kSaveTitleString, title, 64);

    OPENFILENAMEW dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = WindowTable[kFrameWindow].window;
    dialog.lpstrFilter = filter;
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = name.data();
    dialog.nMaxFile = static_cast<DWORD>(name.size());
    dialog.lpstrInitialDir = folder[0] ? folder : nullptr;
    dialog.lpstrTitle = title;
    dialog.lpstrDefExt = kScoreExtension + 1;
    dialog.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY;
    if (!g_saveFileName(&dialog)) {
        g_lastDialogError = g_dialogError();
        return 0;
    }
    name.back() = 0;
    const wchar_t* path = name.data();

    CWinFile* file = OpenWinFile(path);
    if (!file) {
        ShowDiskError(3, path, kDiskErrorSaving);
        return 0;
    }
    const uint16_t created = file->CreateNewFile(1);
    if (created != kFileOk && created != kFileExists) {
        FileStatus = created;
        ShowDiskError(static_cast<int16_t>(created), path, kDiskErrorSaving);
        delete file;
        return 0;
    }
    CWinFile* former = *CurrentFileSlot;
    *CurrentFileSlot = file;
    CurrentFile = file;
    if (!WriteScoreFile(1)) {
        // The score stays with the file it had; a file made for the save
        // alone is empty and goes again.
        const uint16_t status = FileStatus;
        *CurrentFileSlot = former;
        CurrentFile = former;
        if (created == kFileOk)
            file->DeleteWinFile();
        delete file;
        FileStatus = status;
        return 0;
    }
    delete former;
    // Its kind is known for the next Save.
    file->ReadFileHead();
    return 1;
}
