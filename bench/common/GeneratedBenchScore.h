// The file benchmarks' generated score (tests/files/ScoreGenerator): 16 staves, four measures a
// system, five systems a page, four notes on every staff in every measure, in a fresh document
// with the generator's fonts installed; and reading a whole file back.
#pragma once

#include <windows.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "ScoreGenerator.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace bench {

// Opens a document and generates the score into it; the generator's result (records it refused),
// or -1 when no document could be opened. The fonts stay installed until RestoreFontList.
inline int OpenGeneratedScore(int measures, GeneratedScoreShape* used = nullptr)
{
    InstallFontList(std::vector<const wchar_t*>(std::begin(kGeneratedFaces), std::end(kGeneratedFaces)));
    if (OpenDocumentSlot(0) != 1)
        return -1;
    GeneratedScoreShape shape;
    shape.staves = 16;
    shape.measures = measures;
    shape.measuresPerSystem = 4;
    shape.systemsPerPage = 5;
    shape.notesPerStaff = 4;
    if (used)
        *used = shape;
    return GenerateScore(shape);
}

// The bytes of a file, empty when it cannot be read.
inline std::vector<char> ReadWholeFile(const std::wstring& path)
{
    std::vector<char> bytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    LARGE_INTEGER length = {};
    GetFileSizeEx(file, &length);
    bytes.resize(static_cast<size_t>(length.QuadPart));
    DWORD read = 0;
    ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    CloseHandle(file);
    bytes.resize(read);
    return bytes;
}

} // namespace bench
