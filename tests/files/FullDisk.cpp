#include "FullDisk.h"

BOOL WINAPI WriteHalf(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD written, LPOVERLAPPED)
{
    return WriteFile(file, buffer, count / 2, written, nullptr);
}

BOOL WINAPI WriteNothingDiskFull(HANDLE, LPCVOID, DWORD, LPDWORD written, LPOVERLAPPED)
{
    *written = 0;
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
}
