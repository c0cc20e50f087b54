// Exports a generated 1000-measure, 16-staff score (four notes on every staff
// in every measure, one record of every kind per measure) as a Standard MIDI
// File, each staff track stepping only its own voices' dynamic ramps, and once
// stepping every voice as playback does; reports the times, the file's size
// and whether both files are the same bytes.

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
#include "files/MidiFileExport.h"
#include "midi/MidiServices.h"
#include "model/ScoreModel.h"

namespace {

using bench::Now;
using bench::TempPath;

constexpr int kRounds = 3;

// The best time of `rounds` exports into `path`; negative when one failed.
double Export(const std::wstring& path, int rounds)
{
    double best = 1e30;
    for (int round = 0; round < rounds; ++round) {
        DeleteFileW(path.c_str());
        std::unique_ptr<CWinFile> file(OpenWinFile(path.c_str()));
        if (file->CreateNewFile(1) != kFileOk)
            return -1;
        SeedPerformanceRandom(1);
        const double begin = Now();
        if (WriteMidiFile(file.get()) != 1) {
            std::printf("export failed: status %u\n", FileStatus);
            return -1;
        }
        best = std::min(best, Now() - begin);
    }
    return best;
}

} // namespace

int main()
{
    const std::wstring path = TempPath(L"stv-bench-export.mid");
    const std::wstring plain = TempPath(L"stv-bench-plain.mid");
    GeneratedScoreShape shape;
    if (bench::OpenGeneratedScore(1000, &shape) < 0)
        return 1;

    const double own = Export(path, kRounds);
    MidiExportStepsAllVoices = true;
    const double all = Export(plain, 1);
    MidiExportStepsAllVoices = false;
    if (own < 0 || all < 0)
        return 1;
    const std::vector<char> bytes = bench::ReadWholeFile(path);
    const bool same = bytes == bench::ReadWholeFile(plain);
    std::printf("score: %d staves, %d measures; file of %zu bytes\n", shape.staves, shape.measures, bytes.size());
    std::printf("export, best of %d: %.1f ms stepping each track's own voices; %.1f ms stepping every voice; "
                "files %s\n",
                kRounds, own, all, same ? "identical" : "DIFFER");
    DeleteFileW(path.c_str());
    DeleteFileW(plain.c_str());
    RestoreFontList();
    return same ? 0 : 1;
}
