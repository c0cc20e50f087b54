// A stand-in printer for the tests: Wine's PostScript driver with a PPD of
// our own (US Letter and A4, 300 dots per inch, 18-point margins), printing
// into a file. Under Wine 8 it reports 300 dpi, a page of 2550 x 3300 dots,
// offsets of 75 dots and the technology "PostScript"; a job reaches the file
// when its document ends.
#pragma once

#include <string>

// The driver every stand-in printer uses.
extern const wchar_t* const kStandInDriverName;   // "Wine PostScript Driver"

// Installs the driver (once) and a printer `name` whose port is the file
// `portPath` (a Windows path); with makeDefault it becomes the default
// printer. False, with nothing half made, when the system refuses a step.
bool InstallStandInPrinter(const std::wstring& name, const std::wstring& portPath, bool makeDefault);
// Deletes the printer and puts back the default printer that was in force
// when it was installed. False when the printer could not be deleted.
bool RemoveStandInPrinter(const std::wstring& name);
