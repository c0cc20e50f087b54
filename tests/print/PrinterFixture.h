// The printing tests' bench: the stand-in PostScript printer installed under
// a name of this test run, its job file, the program's printer read from it
// (or no printer), and recorders of alerts and of the calls of a print job.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "../render/RenderFixture.h"

// The stand-in printer of this test program and its job file (Windows path).
const std::wstring& StandInPrinterName();
const std::wstring& StandInJobFile();
// A second stand-in printer with its own job file, for a change of printer.
const std::wstring& OtherPrinterName();
const std::wstring& OtherJobFile();

// The program's printer: the system default (the stand-in), or none.
void UsePrinter();
void UseNoPrinter();

// The text of a file (empty when there is none) and its removal.
std::string ReadJobFile(const std::wstring& path);
void RemoveJobFile(const std::wstring& path);

// Message boxes shown since the recorder was installed.
struct ShownAlert {
    std::wstring text;
    std::wstring caption;
};
std::vector<ShownAlert>& ShownAlerts();

// Runs `step` on the first dialog window of this thread that has the
// caption, while a modal dialog loop runs (from a timer). The step usually
// fills fields and ends the dialog.
void OnDialog(const wchar_t* caption, std::function<void(HWND)> step);
void StopDialogWatch();

class PrinterFixture : public RenderFixture {
protected:
    void SetUp() override;
    void TearDown() override;
};
