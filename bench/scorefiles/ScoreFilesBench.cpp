// Saves and opens a generated 16-staff score of the measure count given (1000
// when none; notes on every staff, one record of every kind per measure, text
// blocks in several fonts) and copies its file with the system's plain file
// copy, several times each; reports the best times and their ratios, each
// figure also as a line "figure: <what> = <value> <unit>" for bench/growth.sh.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "ScoreGenerator.h"
#include "../common/BenchRun.h"
#include "../common/GeneratedBenchScore.h"
#include "files/ScoreFiles.h"
#include "model/EventTypes.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

using bench::CloseAll;
using bench::Now;
using bench::TempPath;

constexpr int kRounds = 7;

// Text blocks of the open score: those kept, and all.
void CountTextBlocks(int* live, int* all)
{
    *live = *all = 0;
    for (MeasureNode* m = CurrentDocument->header.measureHead.node.next; m; m = m->next) {
        const uint8_t* area = MeasureEvents(m);
        for (size_t at = 0; size_t length = EventRecordAt(area, m->attr.capacity, at); at += length) {
            if (EventKind(area + at) != KindMark || area[at + 5] != kMarkTextBlock)
                continue;
            ++*all;
            if (!EventDeleted(area + at))
                ++*live;
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    const int measures = argc > 1 ? std::atoi(argv[1]) : 1000;
    if (measures < 16 || measures > 32000) {
        std::fprintf(stderr, "the measure count must be from 16 to 32000\n");
        return 1;
    }
    const std::wstring path = TempPath(L"stv-bench-score.stv");
    const std::wstring copy = TempPath(L"stv-bench-copy.stv");

    GeneratedScoreShape shape;
    const int refused = bench::OpenGeneratedScore(measures, &shape);
    if (refused < 0)
        return 1;
    // Saved as the program saves a score: laid out by the edit that made it.
    ComputePageMetrics();
    LayOutPageSystems(0);
    *CurrentFileSlot = OpenWinFile(path.c_str());
    CurrentFile = *CurrentFileSlot;

    double save = 1e30, open = 1e30, plain = 1e30;
    int liveBlocks = 0, allBlocks = 0;
    for (int round = 0; round < kRounds; ++round) {
        const double begin = Now();
        if (WriteScoreFile(1) != 1) {
            std::printf("save failed: status %u\n", FileStatus);
            return 1;
        }
        save = std::min(save, Now() - begin);
    }
    CloseAll();
    for (int round = 0; round < kRounds; ++round) {
        const double begin = Now();
        CWinFile* file = OpenWinFile(path.c_str());
        if (ReadScoreFile(file, 0, 0) != 1) {
            std::printf("open failed: status %u\n", FileStatus);
            return 1;
        }
        open = std::min(open, Now() - begin);
        if (round == kRounds - 1)
            CountTextBlocks(&liveBlocks, &allBlocks);
        CloseAll();
    }
    for (int round = 0; round < kRounds; ++round) {
        const double begin = Now();
        if (!CopyFileW(path.c_str(), copy.c_str(), FALSE))
            return 1;
        plain = std::min(plain, Now() - begin);
    }

    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    LARGE_INTEGER size = {};
    GetFileSizeEx(file, &size);
    CloseHandle(file);
    std::printf("score: %d staves, %d measures, file of %lld bytes\n", shape.staves, shape.measures,
                static_cast<long long>(size.QuadPart));
    std::printf("best of %d: save %.2f ms, open %.2f ms, plain copy %.2f ms\n", kRounds, save, open, plain);
    std::printf("ratio to the plain copy: save %.1f, open %.1f\n", save / plain, open / plain);
    std::printf("figure: save = %.3f ms\n", save);
    std::printf("figure: open = %.3f ms\n", open);
    std::printf("figure: plain copy = %.3f ms\n", plain);
    std::printf("figure: save / plain copy = %.2f x\n", save / plain);
    std::printf("figure: open / plain copy = %.2f x\n", open / plain);
    std::printf("text blocks: %d made, %d more refused when made (the text pool's %u-byte limit); "
                "%d of the %d made kept on opening (the others lie off the page)\n",
                allBlocks, refused, unsigned(kTextPoolLimit), liveBlocks, allBlocks);
    DeleteFileW(path.c_str());
    DeleteFileW(copy.c_str());
    RestoreFontList();
    return 0;
}
