// Saving the current score: the whole file is written as the next numbered
// backup in the program's folder, and only a complete backup replaces the
// target, through a flushed temporary copy beside it, so that the previous
// file stays whole whatever fails.

#include "files/ScoreFiles.h"
#include "files/ScoreFormat.h"

#include <shlobj.h>

#include <cwchar>

#include "dialogs/Dialogs.h"
#include "frame/Frame.h"
#include "model/LabelTexts.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

uint16_t ScoreBackupCounter = 1;

namespace {

constexpr UINT kCompanyFolderString = 15062;   // "\Wexa"
constexpr UINT kProductFolderString = 15063;   // "\Stavio 5"
constexpr uint16_t kBackupsInTurn = 19;
constexpr uint16_t kWriteProtected = 19;
constexpr uint32_t kCopyBlock = 65536;

// Appends a string-table text to a path; false when it does not fit.
bool AppendString(wchar_t* path, size_t capacity, UINT id)
{
    wchar_t part[64];
    if (LoadStringW(GetModuleHandleW(nullptr), id, part, 64) <= 0)
        return false;
    const size_t length = wcslen(path);
    if (length + wcslen(part) >= capacity)
        return false;
    wcscpy(path + length, part);
    return true;
}

bool EnsureFolder(const wchar_t* path)
{
    return CreateDirectoryW(path, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

// The backup folder, each level created when missing; 0 or a status.
uint16_t BuildBackupFolder(wchar_t* folder, size_t capacity)
{
    if (capacity < MAX_PATH ||
        FAILED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, folder)))
        return kFileNotFound;
    if (!AppendString(folder, capacity, kCompanyFolderString) || !EnsureFolder(folder))
        return MapFileError() ? MapFileError() : kFileNotFound;
    if (!AppendString(folder, capacity, kProductFolderString) || !EnsureFolder(folder))
        return MapFileError() ? MapFileError() : kFileNotFound;
    return kFileOk;
}

// The next backup's path; the counter runs 1 to 19 and starts again.
uint16_t NextBackupPath(wchar_t* path, size_t capacity)
{
    wchar_t folder[MAX_PATH] = {};
    if (const uint16_t status = BuildBackupFolder(folder, MAX_PATH))
        return status;
    if (ScoreBackupCounter < 1 || ScoreBackupCounter > kBackupsInTurn)
        ScoreBackupCounter = 1;
    const int length = FormatString(path, capacity, L"%s\\ScoreBackup_%d.stv", folder, ScoreBackupCounter);
    if (++ScoreBackupCounter > kBackupsInTurn)
        ScoreBackupCounter = 1;
    if (length <= 0 || size_t(length) + 1 >= capacity)
        return kFileNotFound;
    return kFileOk;
}

// Writes every piece of the file in order; 0 or the first failure's status.
uint16_t WritePieces(CFile* file, uint8_t* fontUse)
{
    ScoreHeader& header = CurrentDocument->header;
    if (!WriteScoreHeader(file))
        return FileStatus;
    AdvanceBusyCursor();
    if (!WriteStaffTable(file))
        return FileStatus;
    AdvanceBusyCursor();
    if (!WritePageAndSystemChunks(file))
        return FileStatus;
    // Records flagged as deleted never reach the file.
    if (header.measureCount)
        CompactMeasureRange(0, static_cast<int16_t>(header.measureCount - 1));
    if (!WriteMeasureChunks(file, fontUse) || !WritePrintSection(file) || !WriteTitleSection(file, fontUse) ||
        !WriteTextSection(file) || !WriteFontSection(file, fontUse) || !WriteColorSection(file) ||
        !WriteDrumSection(file) || !WriteWindowSection(file))
        return FileStatus;
    return kFileOk;
}

// Whether a backup name is held by another running copy of the program that
// is writing or copying its own backup of that number.
bool HeldElsewhere(DWORD error)
{
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_FILE_EXISTS ||
           error == ERROR_ALREADY_EXISTS || error == ERROR_ACCESS_DENIED;
}

// Makes the next backup file and opens it for reading and writing. A name
// another copy of the program holds open is passed over for the next number,
// so that two programs saving at once never write into one backup.
uint16_t OpenNextBackup(CWinFile** opened, wchar_t* backupPath, size_t capacity)
{
    uint16_t status = kFileOk;
    for (uint16_t tries = 0; tries < kBackupsInTurn; ++tries) {
        if ((status = NextBackupPath(backupPath, capacity)))
            return status;
        if (!DeleteFileW(backupPath) && GetLastError() != ERROR_FILE_NOT_FOUND && HeldElsewhere(GetLastError())) {
            status = MapFileError();
            continue;
        }
        CWinFile* backup = OpenWinFile(backupPath);
        if (!backup)
            return kFileOutOfMemory;
        status = backup->CreateNewFile(1);
        if (!status)
            status = backup->OpenExistingFile(1);
        if (!status) {
            *opened = backup;
            return kFileOk;
        }
        const DWORD error = GetLastError();
        delete backup;
        if (!HeldElsewhere(error))
            return status;
    }
    return status;
}

// Writes the whole file under the next backup name. The backup stays open
// (and so held against other copies of the program) for the caller to copy
// it over the target and close it.
uint16_t WriteBackup(uint8_t* fontUse, wchar_t* backupPath, size_t capacity, bool* drumListBuilt, CWinFile** opened)
{
    CWinFile* backup = nullptr;
    uint16_t status = OpenNextBackup(&backup, backupPath, capacity);
    if (!status) {
        CollectDrumMapIndices();
        *drumListBuilt = true;
        status = WritePieces(backup, fontUse);
        if (status) {
            backup->CloseWinFile();
            delete backup;
            backup = nullptr;
        }
    }
    *opened = backup;
    return status;
}

// Copies an open file from its start onto another file through the file
// class, block by block.
uint16_t CopyFileContent(CFile* source, const wchar_t* to)
{
    CWinFile* target = OpenWinFile(to);
    uint8_t* block = static_cast<uint8_t*>(AllocHeapBlock(kCopyBlock));
    uint16_t status = target && block ? kFileOk : kFileOutOfMemory;
    if (!status)
        status = source->SeekFile(0);
    if (!status)
        status = target->OpenExistingFile(1);
    uint64_t remaining = 0;
    if (!status)
        status = source->GetFileLength(&remaining);
    while (!status && remaining) {
        const uint32_t count = remaining < kCopyBlock ? static_cast<uint32_t>(remaining) : kCopyBlock;
        status = source->ReadFileBytes(count, block, nullptr);
        if (!status)
            status = target->WriteFileBytes(count, block, nullptr);
        remaining -= count;
    }
    if (!status)
        status = target->SetFileEnd();
    if (target) {
        const uint16_t closed = target->CloseWinFile();
        if (!status)
            status = closed;
    }
    FreeHeapBlock(block);
    delete target;
    return status;
}

uint16_t FlushFile(const wchar_t* path)
{
    HANDLE handle = CreateFileW(path, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return MapFileError();
    uint16_t status = FlushFileBuffers(handle) ? kFileOk : MapFileError();
    if (!CloseHandle(handle) && !status)
        status = MapFileError();
    return status;
}

// Puts a copy of the finished backup in the target's place: the copy is
// made from the open backup and flushed beside the target (on the same
// volume), the backup is closed, then the copy replaces the target in one
// step, or takes a new name. Until that step the target is not touched; a
// failure leaves no temporary file behind.
uint16_t ReplaceTarget(CWinFile* backup, const wchar_t* targetPath)
{
    wchar_t folder[MAX_PATH];
    const wchar_t* slash = wcsrchr(targetPath, L'\\');
    if (const wchar_t* other = wcsrchr(targetPath, L'/'))
        slash = !slash || other > slash ? other : slash;
    if (slash) {
        const size_t length = size_t(slash - targetPath) + 1;
        if (length >= MAX_PATH)
            return ERROR_FILENAME_EXCED_RANGE;
        wmemcpy(folder, targetPath, length);
        folder[length] = 0;
    } else {
        wcscpy(folder, L".");
    }
    wchar_t temporary[MAX_PATH];
    if (!GetTempFileNameW(folder, L"STV", 0, temporary))
        return MapFileError();

    uint16_t status = CopyFileContent(backup, temporary);
    if (!status)
        status = FlushFile(temporary);
    // The target may be the backup itself (a backup opened and saved again).
    const uint16_t closed = backup->CloseWinFile();
    if (!status)
        status = closed;
    if (!status) {
        BOOL replaced;
        if (GetFileAttributesW(targetPath) != INVALID_FILE_ATTRIBUTES)
            replaced = ReplaceFileW(targetPath, temporary, nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr);
        else
            replaced = MoveFileExW(temporary, targetPath, MOVEFILE_WRITE_THROUGH);
        if (!replaced)
            status = MapFileError() ? MapFileError() : kFileAccessDenied;
    }
    if (status)
        DeleteFileW(temporary);
    return status;
}

} // namespace

bool IsSavableDrive()
{
    if (!CurrentFile)
        return true;
    const wchar_t* path = CurrentFile->GetFilePath();
    wchar_t root[MAX_PATH] = {};
    size_t length = 0;
    if (path[0] == L'\\') {
        // \\server\ : up to the next backslash after the first two characters.
        length = 2;
        while (path[length] && path[length] != L'\\' && length + 2 < MAX_PATH)
            ++length;
        if (path[length] == L'\\')
            ++length;
    } else {
        while (length < 3 && path[length])
            ++length;
    }
    wmemcpy(root, path, length);
    root[length] = 0;
    return GetDriveTypeW(root) != DRIVE_CDROM;
}

int WriteScoreFile(int rename)
{
    ScoreDocument* doc = CurrentDocument;
    if (!doc || !CurrentFile) {
        FileStatus = kFileNotFound;
        return 0;
    }
    const wchar_t* targetPath = CurrentFile->GetFilePath();
    ScoreHeader& header = doc->header;
    FileStatus = kFileOk;

    const size_t fonts = FontListCount > 0 ? size_t(FontListCount) : 1;
    auto* fontUse = static_cast<uint8_t*>(AllocHeapBlock(static_cast<int32_t>(fonts)));
    if (!fontUse) {
        FileStatus = kFileOutOfMemory;
        ShowDiskError(static_cast<int16_t>(FileStatus), targetPath, kDiskErrorSaving);
        return 0;
    }
    CheckLowMemory();
    const uint8_t wasModified = header.modified;
    header.version = kFormatVersion;
    header.modified = kFileRevision;
    header.sizeKB = EstimateDocumentSizeKB();

    if (!IsSavableDrive()) {
        header.modified = wasModified;
        FreeHeapBlock(fontUse);
        FileStatus = kWriteProtected;
        ShowDiskError(kWriteProtected, targetPath, kDiskErrorSaving);
        return 0;
    }

    UpdateToolCursor(1);
    // The page layout is what the file stores.
    const bool wasLinear = CurrentView->linearView != 0;
    if (wasLinear)
        ToggleLinearView();
    AdvanceBusyCursor();
    ShowPleaseWait(0);

    wchar_t backupPath[MAX_PATH + 64] = {};
    bool drumListBuilt = false;
    CWinFile* backup = nullptr;
    uint16_t status = WriteBackup(fontUse, backupPath, MAX_PATH + 64, &drumListBuilt, &backup);
    if (drumListBuilt)
        RestoreDrumMapIndices();
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    ClosePleaseWait();

    if (!status)
        status = ReplaceTarget(backup, targetPath);
    if (backup) {
        backup->CloseWinFile();
        delete backup;
    }
    if (status) {
        header.modified = wasModified;
        ShowDiskError(static_cast<int16_t>(status), targetPath, kDiskErrorSaving);
    } else if (rename) {
        SetScoreWindowTitle();
        header.modified = 0;
    }

    if (wasLinear) {
        ToggleLinearView();
        PositionPageStaves(CurrentView->currentPage);
        InvalidateScore();
    }
    if (WindowTable[kTempoWindow].open && WindowTable[kTempoWindow].window)
        SendMessageW(WindowTable[kTempoWindow].window, WM_USER + 21, 0, 0);
    FreeHeapBlock(fontUse);
    FileStatus = status;
    return status ? 0 : 1;
}
