// The stand-in panel application (bin/ReWirePanel.exe) as a child process of a test.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// The folder of the test program, where the project's programs and DLLs are.
std::string TestBinFolder();

// How long a test waits for a started panel to join the link. Starting a process under a
// wineserver busy with the other tests can take many seconds; a working panel joins at once.
constexpr DWORD kPanelStartMs = 60000;

// The stand-in panel's progress word (mc1 offset 4): 2 * turn - 1 while it is inside a turn,
// 2 * turn once it has answered it.
inline int PanelTurnsBegun(int32_t progress)
{
    return (progress + 1) / 2;
}

// A device name no other test run uses at the same time.
std::string UniqueDeviceName(const char* tag);

// Started with the given arguments (and a run time of at most 30 s); ended when destroyed.
class PanelProcess {
public:
    explicit PanelProcess(const std::string& arguments);
    ~PanelProcess();
    PanelProcess(const PanelProcess&) = delete;
    PanelProcess& operator=(const PanelProcess&) = delete;

    bool started() const { return started_; }
    bool Ended(DWORD waitMs) const;

private:
    bool started_ = false;
    PROCESS_INFORMATION info_ = {};
};
