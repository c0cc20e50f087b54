// What every file benchmark starts from: a millisecond clock, a path in the
// temporary folder, and closing every open score between rounds.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "files/ScoreFiles.h"
#include "model/ScoreModel.h"

namespace bench {

// Milliseconds of the performance counter.
inline double Now()
{
    LARGE_INTEGER counter, frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return double(counter.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

inline std::wstring TempPath(const wchar_t* name)
{
    wchar_t folder[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, folder);
    return std::wstring(folder) + name;
}

inline void CloseAll()
{
    for (uint16_t slot = 0; slot < kMaxDocuments; ++slot) {
        if (DocumentSlots[slot]) {
            SelectDocument(slot);
            CloseCurrentDocument();
        }
    }
}

} // namespace bench
