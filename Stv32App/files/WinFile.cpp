// The file class over the Win32 file calls, and the program-wide file status.
#include "files/ScoreFiles.h"
#include "files/WriteSeam.h"

#include <windows.h>

#include <cstring>
#include <cwchar>
#include <new>

uint16_t FileStatus = 0;

namespace {

SystemWriteProc g_systemWrite = ::WriteFile;

DWORD AccessFor(int readWrite)
{
    return readWrite ? (GENERIC_READ | GENERIC_WRITE) : GENERIC_READ;
}

// Files are opened without sharing, with normal attributes.
HANDLE OpenPath(const wchar_t* path, DWORD access, DWORD disposition)
{
    return CreateFileW(path, access, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

SystemWriteProc SetSystemWriteProc(SystemWriteProc proc)
{
    SystemWriteProc previous = g_systemWrite;
    g_systemWrite = proc ? proc : ::WriteFile;
    return previous;
}

uint16_t MapFileError()
{
    const DWORD code = GetLastError();
    switch (code) {
    case ERROR_SUCCESS:
        return kFileOk;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return kFileNotFound;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return kFileExists;
    default:
        // A code that the 16-bit status cannot hold (one whose low bits are 0
        // would read as success) or that reads as an unsupported version is a
        // failure of the system all the same.
        if (code >= kFileUnsupported)
            return kFileSystemFailure;
        return static_cast<uint16_t>(code);
    }
}

CWinFile::CWinFile(const wchar_t* path)
    : m_head{}, m_path(nullptr), m_handle(INVALID_HANDLE_VALUE)
{
    if (!path)
        path = L"";
    const size_t length = wcslen(path);
    m_path = new (std::nothrow) wchar_t[length + 1];
    if (!m_path)
        return;
    wmemcpy(m_path, path, length + 1);

    HANDLE handle = OpenPath(m_path, GENERIC_READ, OPEN_EXISTING);
    if (handle == INVALID_HANDLE_VALUE)
        return;
    m_handle = handle;
    // A short file leaves the rest of the head at zero; its end-of-file status
    // is of no interest here, and neither is a failure to close.
    ReadFileHead();
    CloseWinFile();
}

CWinFile::~CWinFile()
{
    CloseWinFile();
    delete[] m_path;
}

CWinFile* OpenWinFile(const wchar_t* path)
{
    CWinFile* file = new (std::nothrow) CWinFile(path);
    if (file && !file->GetFilePath()[0] && path && path[0]) {
        // The path could not be copied.
        delete file;
        return nullptr;
    }
    return file;
}

uint16_t CWinFile::CreateNewFile(int readWrite)
{
    // A handle still open is closed first, not lost.
    CloseWinFile();
    HANDLE handle = OpenPath(GetFilePath(), AccessFor(readWrite), CREATE_NEW);
    if (handle == INVALID_HANDLE_VALUE)
        return MapFileError();
    m_handle = handle;
    return CloseWinFile();
}

uint16_t CWinFile::DeleteWinFile()
{
    if (!DeleteFileW(GetFilePath()))
        return MapFileError();
    return kFileOk;
}

uint16_t CWinFile::OpenExistingFile(int readWrite)
{
    // A handle still open is closed first, not lost.
    CloseWinFile();
    HANDLE handle = OpenPath(GetFilePath(), AccessFor(readWrite), OPEN_EXISTING);
    if (handle == INVALID_HANDLE_VALUE)
        return MapFileError();
    m_handle = handle;
    return kFileOk;
}

uint16_t CWinFile::CloseWinFile()
{
    if (m_handle == INVALID_HANDLE_VALUE)
        return kFileOk;
    const BOOL closed = CloseHandle(m_handle);
    m_handle = INVALID_HANDLE_VALUE;
    return closed ? kFileOk : MapFileError();
}

uint16_t CWinFile::GetFileLength(uint64_t* length)
{
    LARGE_INTEGER size;
    if (!GetFileSizeEx(m_handle, &size))
        return MapFileError();
    if (length)
        *length = static_cast<uint64_t>(size.QuadPart);
    return kFileOk;
}

uint16_t CWinFile::SetFileEnd()
{
    if (!SetEndOfFile(m_handle))
        return MapFileError();
    return kFileOk;
}

uint16_t CWinFile::SeekFile(uint64_t position)
{
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(position);
    if (!SetFilePointerEx(m_handle, to, nullptr, FILE_BEGIN))
        return MapFileError();
    return kFileOk;
}

uint16_t CWinFile::GetFilePosition(uint64_t* position)
{
    LARGE_INTEGER zero;
    zero.QuadPart = 0;
    LARGE_INTEGER now;
    if (!SetFilePointerEx(m_handle, zero, &now, FILE_CURRENT))
        return MapFileError();
    if (position)
        *position = static_cast<uint64_t>(now.QuadPart);
    return kFileOk;
}

uint16_t CWinFile::SeekFileRelative(int64_t offset)
{
    uint64_t position = 0;
    const uint16_t status = GetFilePosition(&position);
    if (status != kFileOk)
        return status;
    const int64_t target = static_cast<int64_t>(position) + offset;
    if (target < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return MapFileError();
    }
    return SeekFile(static_cast<uint64_t>(target));
}

uint16_t CWinFile::ReadFileBytes(uint32_t count, void* buffer, uint32_t* countRead)
{
    DWORD done = 0;
    const BOOL ok = ReadFile(m_handle, buffer, count, &done, nullptr);
    const uint16_t status = ok ? kFileOk : MapFileError();
    if (countRead)
        *countRead = done;
    if (status != kFileOk)
        return status;
    return done < count ? kFileEndOfFile : kFileOk;
}

uint16_t CWinFile::WriteFileBytes(uint32_t count, const void* buffer, uint32_t* countWritten)
{
    DWORD done = 0;
    const BOOL ok = g_systemWrite(m_handle, buffer, count, &done, nullptr);
    const uint16_t status = ok ? kFileOk : MapFileError();
    if (countWritten)
        *countWritten = done;
    if (status != kFileOk)
        return status;
    // The system may store fewer bytes than asked and still report success
    // when the disk fills up; that is a full disk too.
    return done < count ? kFileDiskFull : kFileOk;
}

uint16_t CWinFile::ReadFileHead()
{
    uint64_t saved = 0;
    uint16_t status = GetFilePosition(&saved);
    if (status == kFileOk)
        status = SeekFile(0);
    if (status != kFileOk)
        return status;

    uint8_t head[8] = {};
    status = ReadFileBytes(sizeof head, head, nullptr);
    memcpy(m_head, head, sizeof m_head);
    const uint16_t back = SeekFile(saved);
    return status != kFileOk ? status : back;
}

void CWinFile::GetFileHead(uint8_t head[8]) const
{
    memcpy(head, m_head, sizeof m_head);
}

const wchar_t* CWinFile::GetFilePath() const
{
    return m_path ? m_path : L"";
}
