/*
 * Each function here has the signature of a system write, so WriteSeamScope can put it under the
 * file class; the last one counts down a number set beforehand.
 */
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

namespace {
unsigned g_writesLeft = 0;
}

void ArmWriteFailure(unsigned writes)
{
    g_writesLeft = writes;
}

BOOL WINAPI FailAfterArmedWrites(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD written,
                                 LPOVERLAPPED overlapped)
{
    // Tested before the decrement, so the unsigned count cannot wrap below 0.
    if (g_writesLeft == 0)
        return WriteNothingDiskFull(file, buffer, count, written, overlapped);
    --g_writesLeft;
    return WriteFile(file, buffer, count, written, nullptr);
}
