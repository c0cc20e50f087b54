// Stand-ins for a disk that fills up, put under the file class's writes.
#pragma once

#include "files/WriteSeam.h"

// Stores only half of what it is given and still reports success, as the
// system does when a disk fills up during a write.
BOOL WINAPI WriteHalf(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD written, LPOVERLAPPED);

// A disk that is full: the system refuses the write.
BOOL WINAPI WriteNothingDiskFull(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD written,
                                 LPOVERLAPPED overlapped);

// Lets the next `writes` writes through, then refuses every later one as a
// full disk does (ERROR_DISK_FULL); armed anew by each call.
void ArmWriteFailure(unsigned writes);
BOOL WINAPI FailAfterArmedWrites(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD written,
                                 LPOVERLAPPED overlapped);

// Puts a stand-in under the writes for as long as it lives.
class WriteSeamScope {
public:
    explicit WriteSeamScope(SystemWriteProc proc) : m_previous(SetSystemWriteProc(proc)) {}
    ~WriteSeamScope() { SetSystemWriteProc(m_previous); }
    WriteSeamScope(const WriteSeamScope&) = delete;
    WriteSeamScope& operator=(const WriteSeamScope&) = delete;

private:
    SystemWriteProc m_previous;
};
