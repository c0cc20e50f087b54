// The folders of the device and drum-map definitions (private to the MIDI
// subsystem).
#pragma once

#include <windows.h>

#include <cwchar>

// The folder of a base folder and the text of a string (which starts and
// ends with a backslash), into folder (MAX_PATH); false when there is no
// base or the whole does not fit.
inline bool DefinitionFolder(const wchar_t* base, UINT string, wchar_t* folder)
{
    wchar_t part[64];
    if (!base || !base[0] || LoadStringW(GetModuleHandleW(nullptr), string, part, 64) <= 0)
        return false;
    if (wcslen(base) + wcslen(part) >= MAX_PATH)
        return false;
    wcscpy(folder, base);
    wcscat(folder, part);
    return true;
}
