// Exports a generated 1000-measure, 16-staff score (four notes on every staff
// in every measure, one record of every kind per measure) as MusicXML several
// times; reports the best time, the file's size and lines, and the share of
// the export spent writing lines: the best time of writing the same lines
// again, one by one, through the export's line writer into another file.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ScoreGenerator.h"
#include "../common/BenchRun.h"
#include "../common/GeneratedBenchScore.h"
#include "files/ScoreFiles.h"
#include "files/musicxml/XmlExport.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

using bench::Now;
using bench::TempPath;

constexpr int kRounds = 5;

// Reads the whole file as 16-bit characters and cuts it at each CR LF, which the returned lines
// leave out. If the file cannot be opened, the result is empty and *size keeps the caller's value.
std::vector<std::wstring> ReadLines(const std::wstring& path, long long* size)
{
    std::vector<std::wstring> lines;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return lines;
    LARGE_INTEGER length = {};
    GetFileSizeEx(file, &length);
    *size = length.QuadPart;
    // The length is in bytes and a Windows wchar_t takes two, so a file of 200 bytes gives 100
    // characters.
    std::wstring text(static_cast<size_t>(length.QuadPart / 2), L'\0');
    DWORD read = 0;
    ReadFile(file, &text[0], static_cast<DWORD>(text.size() * 2), &read, nullptr);
    CloseHandle(file);
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find(L"\r\n", start);
        // A last line without CR LF runs to the end of the text; `start` then passes the end and
        // the loop stops. A CR LF at the very end adds no empty line, but one in the middle does.
        if (end == std::wstring::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

} // namespace

int main()
{
    const std::wstring path = TempPath(L"stv-bench-export.xml");
    const std::wstring again = TempPath(L"stv-bench-lines.xml");

    GeneratedScoreShape shape;
    // Only a negative result means there is no score; a positive one counts refused text blocks
    // and does not matter here.
    if (bench::OpenGeneratedScore(1000, &shape) < 0)
        return 1;
    // The layout is done once, before the rounds, so its cost stays out of the export time.
    ComputePageMetrics();
    LayOutPageSystems(0);

    double exportTime = 1e30;
    for (int round = 0; round < kRounds; ++round) {
        // Removes the previous round's file, so that every round creates its file anew.
        DeleteFileW(path.c_str());
        std::unique_ptr<CWinFile> file(OpenWinFile(path.c_str()));
        if (file->CreateNewFile(1) != kFileOk)
            return 1;
        // The clock starts after the file is created: the figure covers ExportMusicXml alone.
        const double begin = Now();
        if (ExportMusicXml(file.get()) != 1) {
            std::printf("export failed: status %u\n", FileStatus);
            return 1;
        }
        exportTime = std::min(exportTime, Now() - begin);
    }

    long long size = 0;
    const std::vector<std::wstring> lines = ReadLines(path, &size);
    size_t notes = 0;
    // Counts a line only when it is exactly this tag, with no indentation or attributes; the
    // comparison adds 0 or 1.
    for (const std::wstring& line : lines)
        notes += line == L"<note>";

    double linesTime = 1e30;
    // Writes the same lines through AppendXmlLine, without the work of producing them from the
    // score. Reading them back was done beforehand and is not timed either.
    for (int round = 0; round < kRounds; ++round) {
        DeleteFileW(again.c_str());
        std::unique_ptr<CWinFile> file(OpenWinFile(again.c_str()));
        if (file->CreateNewFile(1) != kFileOk || file->OpenExistingFile(1) != kFileOk)
            return 1;
        // AppendXmlLine is given only the text, so the target file has to be set in this global
        // before the first line.
        XmlOutputFile = file.get();
        // Cleared here because the status is looked at once, after all the lines, and an older
        // error would fail the round.
        FileStatus = kFileOk;
        const double begin = Now();
        for (const std::wstring& line : lines)
            AppendXmlLine(line.c_str());
        // Taken before the file is closed, so closing does not count.
        linesTime = std::min(linesTime, Now() - begin);
        file->CloseWinFile();
        // The CWinFile is destroyed at the end of the round; the global must not keep pointing to
        // it.
        XmlOutputFile = nullptr;
        if (FileStatus != kFileOk)
            return 1;
    }

    std::printf("score: %d staves, %d measures; %zu note elements, %zu lines, file of %lld bytes\n", shape.staves,
                shape.measures, notes, lines.size(), size);
    // With an export of 200 ms and 50 ms for the lines, this prints 25%.
    std::printf("best of %d: export %.1f ms; writing its lines alone %.1f ms (%.0f%% of the export)\n", kRounds,
                exportTime, linesTime, 100.0 * linesTime / exportTime);
    DeleteFileW(path.c_str());
    DeleteFileW(again.c_str());
    RestoreFontList();
    return 0;
}
