#include "PanelProcess.h"

#include <cstdio>

std::string TestBinFolder()
{
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s(path, n);
    return s.substr(0, s.find_last_of("\\/"));
}

std::string UniqueDeviceName(const char* tag)
{
    return "StvTest" + std::to_string(GetCurrentProcessId()) + tag;
}

PanelProcess::PanelProcess(const std::string& arguments)
{
    std::string command = "\"" + TestBinFolder() + "\\ReWirePanel.exe\" --run-ms 30000 " + arguments;
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    // Under a wineserver loaded by the other tests a start can fail for a moment; a few more tries
    // tell such a moment from a panel that cannot start.
    for (int attempt = 0; attempt < 5 && !started_; ++attempt) {
        if (attempt)
            Sleep(500);
        started_ = CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                  &startup, &info_) != 0;
        if (!started_)
            fprintf(stderr, "starting the panel failed (error %lu)\n", GetLastError());
    }
}

PanelProcess::~PanelProcess()
{
    if (!started_)
        return;
    if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT)
        TerminateProcess(info_.hProcess, 1);
    WaitForSingleObject(info_.hProcess, 5000);
    CloseHandle(info_.hThread);
    CloseHandle(info_.hProcess);
}

bool PanelProcess::Ended(DWORD waitMs) const
{
    return WaitForSingleObject(info_.hProcess, waitMs) == WAIT_OBJECT_0;
}
